/*
 * Runs the dojo's building panel. The layout loader first binds buttons and members by name, with
 * names unknown here passed on to BuildingPanel, and nodeDidLoad then fills the panel in. Entering
 * the scene may put an introduction beside the panel, and either station button swaps the panel
 * for the station menu.
 */
#include "game/city/CMDojo.h"

#include <cstring>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "game/city/CityReplies.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/guides/CMTutorialSingleFunc.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelMembers.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

// The family table must hold a row for this key, since the lookup's result is dereferenced at
// once.
CMDojo::CMDojo() : BuildingPanel(*findBuildingFamilyRow("CMDojo"))
{ }

CMDojo::~CMDojo()
{
    CC_SAFE_RELEASE(m_pMenuItemStation);
    CC_SAFE_RELEASE(m_pMenuItemStationSamuri);
}

CMDojo* CMDojo::create()
{
    return createPanelWithOwnInit<CMDojo>();
}

CCMenuHandler CMDojo::resolveMenuItemSelector(CCObject* target, const char* name)
{
    if (target != this || !name)
        return nullptr;
    if (std::strcmp(name, "onButtonStation") == 0 || std::strcmp(name, "onButtonStationSamuri") == 0)
        return CC_MENU_HANDLER(CMDojo::onButtonStation);
    return BuildingPanel::resolveMenuItemSelector(target, name);
}

bool CMDojo::assignMemberVariable(CCObject* target, const char* name, CCNode* node)
{
    if (target != this || !name)
        return false;
    PANEL_MEMBER_OR_NOT(m_pMenuItemStation)
    PANEL_MEMBER_OR_NOT(m_pMenuItemStationSamuri)
    return BuildingPanel::assignMemberVariable(target, name, node);
}

void CMDojo::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    showIntro();
    showLevel();
    showUpgradeSection();
    const JsonValue& props = buildingData()["props"];
    // The array is checked before its first entry is read. Nothing here hides the button, so
    // without a "sid" in that entry it keeps the visibility the layout gave it.
    if (m_pMenuItemStationSamuri && !props.arrayOrEmpty().empty() && !props[0]["sid"].stringOrEmpty().empty())
        m_pMenuItemStationSamuri->setVisible(true);
}

void CMDojo::onSceneEnter()
{
    NUIForm::onSceneEnter();
    // The mark is read but not written here, so the introduction comes up at each entry until the
    // player data holds a nonzero value.
    if (cityreplies::player()["tutorial"]["dojo"].intOrZero() != 0)
        return;
    CCNode* parent = getParent();
    if (!parent)
        return;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, "CMTutorialSingleFunc");
    CCNode* node = loadCCBPanel(CMTutorialSingleFunc::kLayoutFile, this, library, nullptr);
    // dynamic_cast passes null through, so a failed load and a root of another class leave by the
    // same check.
    CMTutorialSingleFunc* introduction = dynamic_cast<CMTutorialSingleFunc*>(node);
    if (!introduction)
        return;
    centerPanel(introduction);
    introduction->setFeatureKey("dojo");
    parent->addChild(introduction, kIntroductionTag, kIntroductionTag);
}

void CMDojo::onButtonStation(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    CCNode* parent = getParent();
    if (!parent)
        return;
    registerPanelLoader(CCNodeLoaderLibrary::sharedLoaderLibrary(), "MStationDojo");
    openPanel(parent, "menu_station_dojo.ccbi");
    // Comes last because it may destroy the panel; the parent was fetched beforehand, as a removed
    // node has none.
    removeFromParentAndCleanup(true);
}
