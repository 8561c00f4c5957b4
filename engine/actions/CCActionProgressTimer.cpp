/*
 * Animates the percentage of a progress timer, either from its value at the start or between two
 * fixed values. Starting an action settles the range, and each update then sets the timer by
 * linear interpolation over progress from 0 to 1. The target's type is checked at each use, so
 * other nodes are left alone.
 */
#include "engine/actions/CCActionProgressTimer.h"

#include <memory>

#include "engine/actions/ActionCopying.h"
#include "engine/sprites/CCProgressTimer.h"

namespace engine {

using actions_detail::copyTarget;

namespace {

// dynamic_cast passes a null node through as null, so callers need only the one test on the
// result.
CCProgressTimer* timerOf(CCNode* node)
{
    return dynamic_cast<CCProgressTimer*>(node);
}

}  // namespace

CCProgressTo* CCProgressTo::create(float duration, float percent)
{
    CCProgressTo* action = new CCProgressTo();
    if (!action->initWithDuration(duration, percent)) {
        // A new object starts with one reference, held here. On failure it is given back directly;
        // on success autorelease takes charge of it, so the caller must retain the action to keep
        // it.
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CCProgressTo::initWithDuration(float duration, float percent)
{
    if (!CCActionInterval::initWithTime(duration))
        return false;
    m_fTo = percent;
    return true;
}

CCObject* CCProgressTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCProgressTo* copy = copyTarget<CCProgressTo>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_fTo);
    return copy;
}

// Reading the percentage at the start lets a rerun continue from wherever the timer then stands.
void CCProgressTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    if (CCProgressTimer* timer = timerOf(target)) {
        m_fFrom = timer->getPercentage();
        // A full timer starts again from empty.
        if (m_fFrom == 100.0f)
            m_fFrom = 0.0f;
    }
}

void CCProgressTo::update(float time)
{
    // A range from 20 to 80 gives 50 at half time; a target below the start makes the timer run
    // down.
    if (CCProgressTimer* timer = timerOf(m_target))
        timer->setPercentage(m_fFrom + (m_fTo - m_fFrom) * time);
}

CCProgressFromTo* CCProgressFromTo::create(float duration, float fromPercentage, float toPercentage)
{
    CCProgressFromTo* action = new CCProgressFromTo();
    if (!action->initWithDuration(duration, fromPercentage, toPercentage)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CCProgressFromTo::initWithDuration(float duration, float fromPercentage, float toPercentage)
{
    if (!CCActionInterval::initWithTime(duration))
        return false;
    m_fFrom = fromPercentage;
    m_fTo = toPercentage;
    return true;
}

CCObject* CCProgressFromTo::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCProgressFromTo* copy = copyTarget<CCProgressFromTo>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithDuration(m_duration, m_fFrom, m_fTo);
    return copy;
}

// Reads nothing from the timer, as both ends were given at creation. Every run therefore covers
// the same range, and the first update moves the timer to the start value.
void CCProgressFromTo::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
}

void CCProgressFromTo::update(float time)
{
    if (CCProgressTimer* timer = timerOf(m_target))
        timer->setPercentage(m_fFrom + (m_fTo - m_fFrom) * time);
}

// Swaps the two ends: a run from 0 to 75 becomes one from 75 to 0.
CCActionInterval* CCProgressFromTo::reverse()
{
    return CCProgressFromTo::create(m_duration, m_fTo, m_fFrom);
}

}  // namespace engine
