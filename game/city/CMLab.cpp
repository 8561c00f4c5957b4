/*
 * Runs the CMLab building's panel on top of ResearchBuildingPanel, adding one menu handler that
 * does nothing and the order in which a loaded panel is filled.
 */
#include "game/city/CMLab.h"

#include <cstring>

using namespace engine;
using namespace engine::extension;

CMLab::CMLab() : ResearchBuildingPanel(*findBuildingFamilyRow("CMLab"), kResearchType)
{ }

CMLab* CMLab::create()
{
    return createPanelWithOwnInit<CMLab>();
}

CCMenuHandler CMLab::resolveMenuItemSelector(CCObject* target, const char* name)
{
    if (target == this && name && std::strcmp(name, "onDoNothing") == 0)
        return CC_MENU_HANDLER(CMLab::onDoNothing);
    return ResearchBuildingPanel::resolveMenuItemSelector(target, name);
}

void CMLab::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    showIntro();
    refreshInfo();
    scheduleTimers();
}

void CMLab::refreshInfo()
{
    // Redraws the figures only; the timers are scheduled in nodeDidLoad.
    showFigures();
}

void CMLab::onDoNothing(CCObject*)
{ }
