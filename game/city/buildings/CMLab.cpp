/*
 * Puts the laboratory on the shared research panel; loading shows the intro, fills the figures and
 * only then starts the timers.
 */
#include "game/city/buildings/CMLab.h"

using namespace engine;
using namespace engine::extension;

CMLab::CMLab() : ResearchBuildingPanel(*findBuildingFamilyRow("CMLab"), kResearchType)
{ }

CMLab* CMLab::create()
{
    return createPanelWithOwnInit<CMLab>();
}

PANEL_BINDINGS(CMLab, ResearchBuildingPanel, PANEL_MENU(CMLab, "onDoNothing", onDoNothing))

void CMLab::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    showIntro();
    refreshInfo();
    scheduleTimers();
}

void CMLab::refreshInfo()
{
    showPlayerData();
}

void CMLab::onDoNothing(CCObject*)
{ }
