/*
 * Turns the popup's menu off when its layout has loaded and on again 1.2 seconds after it enters
 * the scene, through a delayed call to enableMenu. Closing runs a 0.05 second shrink and then the
 * removal as one sequence, so the close handler returns while the popup is still on screen.
 */
#include "game/battle/map/CMResult.h"

#include <cstring>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/menus/CCMenu.h"
#include "game/ui/actions/CCRemove.h"
#include "game/ui/panels/PanelHelpers.h"

using namespace engine;
using namespace engine::extension;

CMResult::~CMResult() = default;

PANEL_BINDINGS(CMResult, PanelBinding, PANEL_MEMBER(CMResult, m_pScreenMenu),
    PANEL_MEMBER_UNSTORED("mAnimationManager"), PANEL_MENU(CMResult, "onButtonClose", onButtonClose))

CMResult* CMResult::create()
{
    return createPanelWithLayerInit<CMResult>();
}

void CMResult::setAnimationManager(CCBAnimationManager* manager)
{
    keepTimelines(mAnimationManager, manager);
}

void CMResult::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pScreenMenu)
        m_pScreenMenu->setEnabled(false);
}

void CMResult::onSceneEnter()
{
    CCLayer::onSceneEnter();
    runAction(CCSequence::createWithTwoActions(CCDelayTime::create(kTapGuardSeconds),
        CCCallFunc::create(this, CC_CALLFUNC_HANDLER(CMResult::enableMenu))));
}

void CMResult::enableMenu()
{
    if (m_pScreenMenu)
        m_pScreenMenu->setEnabled(true);
}

void CMResult::onButtonClose(CCObject*)
{
    playClickSound();
    runAction(CCSequence::createWithTwoActions(CCScaleTo::create(kShrinkSeconds, 0.0f), CCRemove::create()));
}

void CMResult::onSceneExit()
{
    CCLayer::onSceneExit();
    // Passing null through the setter lets go of the held animation manager without taking
    // another, so none outlasts the popup's time on screen.
    setAnimationManager(nullptr);
}
