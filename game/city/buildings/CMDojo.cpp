/*
 * Shows the dojo's level, upgrade section and station buttons, and introduces the feature to a
 * player who has not seen it. The figures are filled as soon as the layout has loaded; the
 * introduction waits until the panel enters the scene, because it is added to the panel's parent.
 */
#include "game/city/buildings/CMDojo.h"

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "game/ui/guides/CMTutorialSingleFunc.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

CMDojo::CMDojo() : BuildingPanel(*findBuildingFamilyRow("CMDojo"))
{ }

PANEL_BINDINGS(CMDojo, BuildingPanel, PANEL_MEMBER(CMDojo, m_pMenuItemStation),
    PANEL_MEMBER(CMDojo, m_pMenuItemStationSamuri), PANEL_MENU(CMDojo, "onButtonStation", onButtonStation),
    PANEL_MENU(CMDojo, "onButtonStationSamuri", onButtonStation))

CMDojo* CMDojo::create()
{
    return createPanelWithOwnInit<CMDojo>();
}

void CMDojo::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    showIntro();
    showPlayerData();
}

void CMDojo::showPlayerData()
{
    showLevel();
    showUpgradeSection();
    const JsonValue& props = buildingData()["props"];
    // Only the first entry of props decides, and the list is tested for emptiness before that
    // entry is read. A first entry with a non-empty "sid" shows the button.
    if (m_pMenuItemStationSamuri && !props.arrayOrEmpty().empty() && !props[0]["sid"].stringOrEmpty().empty())
        m_pMenuItemStationSamuri->setVisible(true);
}

void CMDojo::onSceneEnter()
{
    // Runs ahead of the early returns, so the form's own entering is done on every path.
    NUIForm::onSceneEnter();
    // A missing mark reads as 0 and counts as not yet introduced.
    if (playerData()["tutorial"]["dojo"].intOrZero() != 0)
        return;
    CCNode* parent = getParent();
    if (!parent)
        return;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, "CMTutorialSingleFunc");
    CCNode* node = loadCCBPanel(CMTutorialSingleFunc::kLayoutFile, this, library, nullptr);
    // A failed load and a layout whose root is of another class both end as null here.
    CMTutorialSingleFunc* introduction = dynamic_cast<CMTutorialSingleFunc*>(node);
    if (!introduction)
        return;
    centerPanel(introduction);
    // Set before the introduction is added, so it knows its feature by the time it enters the
    // scene.
    introduction->setFeatureKey("dojo");
    parent->addChild(introduction, kIntroductionTag, kIntroductionTag);
}

// Both station buttons are bound to this handler, so the samurai entry opens the same panel.
void CMDojo::onButtonStation(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    registerPanelLoader(CCNodeLoaderLibrary::sharedLoaderLibrary(), "MStationDojo");
    openPanel(parent, "menu_station_dojo.ccbi");
    removeFromParentAndCleanup(true);
}
