/*
 * Guards calls on nodes a layout may lack, reaches a few shared objects, and rearranges children
 * for buttons and empty lists. No variable holds a list's empty note: listEmptyNote finds it again
 * among the list's siblings, by tag and by the list pointer in its user data. showListEmptyNote
 * relies on that search to clear the old note before it adds a new one, so list and note must stay
 * under the same parent.
 */
#include "game/ui/panels/PanelHelpers.h"

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"

using namespace engine;
using namespace engine::extension;

CCNodeLoaderLibrary* library()
{
    return CCNodeLoaderLibrary::sharedLoaderLibrary();
}

void showNode(CCNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

void enable(CCMenuItem* item, bool enabled)
{
    if (item)
        item->setEnabled(enabled);
}

void setText(CCLabelTTF* label, const std::string& text)
{
    if (label)
        label->setString(text.c_str());
}

float contentScale()
{
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    return scale > 0.0f ? scale : 1.0f;
}

void playClickSound()
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
}

void dropUnusedPictures()
{
    // Frames go first: a cached frame holds a reference to its texture, so in the other order that
    // texture would still count as used.
    CCSpriteFrameCache::sharedSpriteFrameCache()->removeUnusedSpriteFrames();
    CCTextureCache::sharedTextureCache()->removeUnusedTextures();
}

void askFirst(CCControlButton* button)
{
    CCNode* parent = button ? button->getParent() : nullptr;
    if (!parent)
        return;
    button->setHandlerPriority(-128);
    // The parent may hold the only reference, so without this retain the removal could destroy the
    // button before it is added back.
    button->retain();
    button->removeFromParentAndCleanup(true);
    parent->addChild(button);
    button->release();
}

namespace {

// The note of an empty list, among the list's siblings.
constexpr int kListEmptyNoteTag = 0x454d5054;

}  // namespace

CCLabelTTF* listEmptyNote(CCNode* list)
{
    CCNode* parent = list ? list->getParent() : nullptr;
    CCArray* siblings = parent ? parent->getChildren() : nullptr;
    for (unsigned int i = 0; siblings && i < siblings->count(); ++i) {
        CCNode* sibling = static_cast<CCNode*>(siblings->objectAtIndex(i));
        if (sibling->getTag() == kListEmptyNoteTag && sibling->getUserData() == list)
            return dynamic_cast<CCLabelTTF*>(sibling);
    }
    return nullptr;
}

void showListEmptyNote(CCNode* list, bool empty, const char* key, const ccColor3B& colour)
{
    CCNode* parent = list ? list->getParent() : nullptr;
    if (!parent)
        return;
    // A parent may hold several lists: a note is known by its tag and by the
    // list it stands for.
    while (CCLabelTTF* old = listEmptyNote(list))
        old->removeFromParentAndCleanup(true);
    // The old note is gone by now, so `empty` false only clears, and a repeated call with true
    // replaces the note instead of stacking another.
    if (!empty)
        return;
    // This box is in the parent's coordinates, the same the note is placed in. A box 500 wide
    // gives a text width of 400; the height of 0 lets wrapped lines grow downwards freely.
    const CCRect box = list->boundingBox();
    constexpr float kNoteFontSize = 22.0f;
    CCLabelTTF* note = CCLabelTTF::create(getLocalizedString(key).c_str(),
        DatModule::sharedDatModule()->getFontName().c_str(), kNoteFontSize, CCSize(box.size.width * 0.8f, 0),
        kCCTextAlignmentCenter);
    if (!note)
        return;
    note->setColor(colour);
    note->setPosition(ccp(box.getMidX(), box.getMidY()));
    note->setUserData(list);
    parent->addChild(note, list->getZOrder() + 1, kListEmptyNoteTag);
}
