/*
 * Shows a building's level, upgrade section and research cooldown, and opens the research panel in
 * its own place. Loading fills the figures once and then starts the timers; updateOwnCountdown
 * works out the cooldown afresh from the stored end time at each call, so no remaining time is
 * kept between calls.
 */
#include "game/city/buildings/ResearchBuildingPanel.h"

#include <string>

#include "engine/base/CCCommon.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

ResearchBuildingPanel::ResearchBuildingPanel(const BuildingFamilyRow& family, int researchType)
    : BuildingPanel(family), m_researchType(researchType)
{ }

PANEL_BINDINGS(ResearchBuildingPanel, BuildingPanel, PANEL_MEMBER(ResearchBuildingPanel, m_pMenuItemTech),
    PANEL_MEMBER(ResearchBuildingPanel, m_pLabelTechCooldownTitle),
    PANEL_MEMBER(ResearchBuildingPanel, m_pLabelTechCooldown),
    PANEL_MEMBER(ResearchBuildingPanel, m_pMenuItemInfo),
    PANEL_MENU(ResearchBuildingPanel, "onButtonTech", onButtonTech))

void ResearchBuildingPanel::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    showIntro();
    // The level, the upgrade section and the research cooldown as they stand.
    showPlayerData();
    scheduleTimers();
}

void ResearchBuildingPanel::updateOwnCountdown()
{
    // A cooldown that ends now is over: "00:00:00" never shows.
    const long long remaining = getSecondsSinceServerTime(buildingData()["next_research_time"].wholeOrZero());
    // The difference is negative while the end lies ahead: 90 seconds to go give -90, shown as
    // "00:01:30". At 0 both labels are hidden.
    const bool running = remaining < 0;
    if (m_pLabelTechCooldownTitle)
        m_pLabelTechCooldownTitle->setVisible(running);
    if (m_pLabelTechCooldown) {
        m_pLabelTechCooldown->setVisible(running);
        if (running)
            m_pLabelTechCooldown->setString(formatTimeHMS(-remaining).c_str());
    }
}

void ResearchBuildingPanel::onButtonTech(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    // The loader has to be known to the library before the layout that names it is read.
    registerPanelLoader(library, "MTempleTech");
    CCNode* research = loadCCBPanel("menu_tech.ccbi", this, library, nullptr);
    if (!research) {
        // The panel stays, so the player is never left with nothing open.
        CCConsoleLog("menu_tech.ccbi cannot be shown: the building panel stays");
        return;
    }
    centerPanel(research);
    // The research panel must learn its building type before it joins the parent, so that it
    // already knows it when it enters the scene.
    EquipmentLinks::get().setTechBuildingType(research, m_researchType);
    parent->addChild(research, kTechTag, kTechTag);
    // Removal may destroy this object, so nothing may touch a member after it.
    removeFromParentAndCleanup(true);
}
