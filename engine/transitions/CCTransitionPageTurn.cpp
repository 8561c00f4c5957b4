/*
 * Runs a page-turning grid action on whichever scene is drawn on top. The direction flag m_bBack
 * is stored before the base initialiser runs and then settles the drawing order, whether the
 * action is reversed and which scene it runs on. On entry the action plays, the transition
 * completes, and the grid is stopped last.
 */
#include "engine/transitions/CCTransitionPageTurn.h"

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/effects/CCActionGrid.h"
#include "engine/effects/CCActionGrid3D.h"
#include "engine/scene/CCDirector.h"

namespace engine {

CCTransitionPageTurn* CCTransitionPageTurn::create(float duration, CCScene* scene, bool backwards)
{
    CCTransitionPageTurn* transition = new CCTransitionPageTurn();
    if (!transition->initWithTime(duration, scene, backwards)) {
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

bool CCTransitionPageTurn::initWithTime(float duration, CCScene* scene, bool backwards)
{
    // Set first: the base initialiser orders the scenes by it.
    m_bBack = backwards;
    return CCTransitionScene::initWithTime(duration, scene);
}

void CCTransitionPageTurn::orderScenes()
{
    m_bIsInSceneOnTop = m_bBack;
}

CCActionInterval* CCTransitionPageTurn::actionWithSize(const ccGridSize& size)
{
    CCPageTurn3D* page = CCPageTurn3D::create(size, m_fDuration);
    // A failed page is passed on as null rather than wrapped in CCReverseTime.
    if (!page || !m_bBack)
        return page;
    return CCReverseTime::create(page);
}

void CCTransitionPageTurn::onSceneEnter()
{
    CCTransitionScene::onSceneEnter();
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    // The longer side gets 16 cells: 480 by 320 gives 16 by 12. A square window takes the 12 by 16
    // grid.
    const ccGridSize grid = size.width > size.height ? ccg(16, 12) : ccg(12, 16);
    CCActionInterval* action = actionWithSize(grid);
    CCFiniteTimeAction* complete =
        CCCallFunc::create(this, CC_CALLFUNC_HANDLER(CCTransitionScene::completeTransition));
    if (!m_bBack) {
        m_pOutScene->runAction(CCSequence::create(action, complete, CCStopGrid::create(), nullptr));
    } else {
        // Hidden until the sequence starts with CCShow, so the incoming scene is not seen lying
        // flat before its page action begins.
        m_pInScene->setVisible(false);
        m_pInScene->runAction(
            CCSequence::create(CCShow::create(), action, complete, CCStopGrid::create(), nullptr));
    }
}

}  // namespace engine
