#pragma once
// What the transition families share (CCTransitionMoves.cpp,
// CCTransitionEffects.cpp): a transition made and initialised, the actions
// chained, the window's size, the tile grid, and the call-backs that end a
// transition or swap its scenes.
#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCDirector.h"
#include "engine/transitions/CCTransition.h"

namespace engine {

// Constructs, initialises through the virtual initialiser, and autoreleases;
// null (the object destroyed) when initialisation fails.
template <class T> inline T* makeTransition(float duration, CCScene* scene)
{
    T* transition = new T();
    if (!transition->initWithTime(duration, scene)) {
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

template <class T> inline T* makeOriented(float duration, CCScene* scene, tOrientation orientation)
{
    T* transition = new T();
    if (!transition->initWithTime(duration, scene, orientation)) {
        delete transition;
        return nullptr;
    }
    transition->autorelease();
    return transition;
}

inline CCActionInterval* sequence(CCFiniteTimeAction* first, CCFiniteTimeAction* second)
{
    return CCSequence::createWithTwoActions(first, second);
}

inline CCActionInterval* sequence(CCFiniteTimeAction* a, CCFiniteTimeAction* b, CCFiniteTimeAction* c)
{
    return sequence(sequence(a, b), c);
}

inline CCActionInterval* sequence(
    CCFiniteTimeAction* a, CCFiniteTimeAction* b, CCFiniteTimeAction* c, CCFiniteTimeAction* d)
{
    return sequence(sequence(a, b, c), d);
}

inline CCActionInterval* spawn(CCFiniteTimeAction* a, CCFiniteTimeAction* b)
{
    return CCSpawn::createWithTwoActions(a, b);
}

inline CCActionInterval* spawn(CCFiniteTimeAction* a, CCFiniteTimeAction* b, CCFiniteTimeAction* c)
{
    return spawn(spawn(a, b), c);
}

inline CCSize winSize()
{
    return CCDirector::sharedDirector()->getWinSize();
}

// The tile grid of the tile transitions: 12 rows, square cells.
inline ccGridSize tileGrid()
{
    const CCSize size = winSize();
    const float aspect = size.height > 0 ? size.width / size.height : 1.0f;
    return ccg(static_cast<int>(12.0f * aspect), 12);
}

}  // namespace engine

#define CC_COMPLETE(transition)                                                                              \
    CCCallFunc::create(transition, CC_CALLFUNC_HANDLER(CCTransitionScene::completeTransition))
#define CC_SHOW_IN_HIDE_OUT(transition)                                                                      \
    CCCallFunc::create(transition, CC_CALLFUNC_HANDLER(CCTransitionScene::showIncomingHideOutgoing))
