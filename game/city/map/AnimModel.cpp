/*
 * Keeps a node registered for touches between onSceneEnter() and onSceneExit(). The touch methods
 * here claim a touch and then do nothing with it, which leaves its meaning to subclasses.
 */
#include "game/city/map/AnimModel.h"

#include "engine/input/CCTouchDispatcher.h"
#include "engine/scene/CCDirector.h"

using namespace engine;

AnimModel::~AnimModel()
{
    removeAllChildrenWithCleanup(true);
}

bool AnimModel::init()
{
    return true;
}

void AnimModel::onSceneEnter()
{
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, kTouchPriority, true);
    CCNode::onSceneEnter();
}

void AnimModel::onSceneExit()
{
    CCDirector::sharedDirector()->getTouchDispatcher()->removeHandler(this);
    CCNode::onSceneExit();
}

// Claiming the touch, with the `true` given at registration, also swallows it.
bool AnimModel::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void AnimModel::touchMoved(CCTouch*, CCEvent*)
{ }

void AnimModel::touchEnded(CCTouch*, CCEvent*)
{ }

void AnimModel::touchCancelled(CCTouch*, CCEvent*)
{ }
