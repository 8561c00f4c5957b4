/*
 * Small helpers for crest panels that open one another. The composing panel marks a panel it opens
 * with the text "compose" as user object; openedByCompose recognises that mark, and reopenCompose
 * loads the composing panel afresh. The others look up a crest kind and swap a sprite's picture.
 */
#include "game/equipment/crests/FamilyMarkPanels.h"

#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/sprites/CCSprite.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace familymarkpanels {

const JsonValue& kindRow(const std::string& kind)
{
    // The result refers into the shared table or to the shared null value, so callers need no null
    // check before reading fields.
    const JsonValue& marks = static_cast<const JsonValue&>(DatModule::sharedDatModule()->_markList);
    const JsonValue* row = getRowById(marks["base"]["mark"], kind);
    return row ? *row : sharedNullValue();
}

bool showPicture(CCNode* target, const std::string& name)
{
    CCSprite* sprite = dynamic_cast<CCSprite*>(target);
    if (!sprite || name.empty())
        return false;
    CCSprite* picture = CCSprite::create(getDownloadPath("item/" + name).c_str());
    if (!picture)
        return false;
    // The new sprite serves just to load the file; the target takes over its frame and keeps its
    // own place and children.
    sprite->setDisplayFrame(picture->displayFrame());
    return true;
}

void reopenCompose(CCNode* parent)
{
    if (!parent)
        return;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, "MFamilyMarkCompose");
    CCBAnimationManager* manager = nullptr;
    CCNode* compose = loadCCBPanel("menu_familymark_compose.ccbi", parent, library, &manager);
    if (!compose)
        return;
    centerPanel(compose);
    parent->addChild(compose, 1001, 1001);
    EquipmentLinks::get().setFamilyMarkComposeAnimationManager(compose, manager);
}

bool openedByCompose(CCNode* node)
{
    CCString* text = node ? dynamic_cast<CCString*>(node->getUserObject()) : nullptr;
    return text && std::string(text->getCString()) == "compose";
}

}  // namespace familymarkpanels
