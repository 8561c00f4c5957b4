#include "engine/actions/CCActionInterval.h"

#include <cfloat>
#include <cmath>
#include <memory>

#include "engine/actions/ActionCopying.h"
#include "engine/actions/CCActionInstant.h"
#include "engine/base/CCArray.h"
#include "engine/scene/CCNode.h"

namespace engine {

using actions_detail::autoreleasedCopy;
using actions_detail::copyTarget;

namespace {

float storedDuration(float duration)
{
    return duration == 0.0f ? FLT_EPSILON : duration;
}

template <class T> void replaceRetained(T*& slot, T* value)
{
    if (value)
        value->retain();
    if (slot)
        slot->release();
    slot = value;
}

}  // namespace

// ---------------------------------------------------------------------------
// CCActionInterval

CCActionInterval* CCActionInterval::create(float duration)
{
    CCActionInterval* action = new CCActionInterval();
    action->initWithTime(duration);
    action->autorelease();
    return action;
}

bool CCActionInterval::initWithTime(float duration)
{
    m_duration = storedDuration(duration);
    m_elapsed = 0.0f;
    m_firstTick = true;
    return true;
}

CCObject* CCActionInterval::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCActionInterval* copy = copyTarget<CCActionInterval>(zone, own);
    CCFiniteTimeAction::copyWithZone(zone);
    copy->initWithTime(m_duration);
    return copy;
}

bool CCActionInterval::isDone()
{
    return m_elapsed >= m_duration;
}

void CCActionInterval::startWithTarget(CCNode* target)
{
    CCFiniteTimeAction::startWithTarget(target);
    m_elapsed = 0.0f;
    m_firstTick = true;
}

void CCActionInterval::tick(float dt)
{
    if (m_firstTick) {
        m_firstTick = false;
        m_elapsed = 0.0f;
    } else {
        m_elapsed += dt;
    }

    float progress = m_elapsed / std::fmax(m_duration, FLT_EPSILON);
    // Written so that a progress that is not a number counts as finished.
    if (!(progress < 1.0f))
        progress = 1.0f;
    else if (!(progress > 0.0f))
        progress = 0.0f;
    update(progress);
}

CCActionInterval* CCActionInterval::reverse()
{
    return nullptr;
}

void CCActionInterval::setAmplitudeRate(float rate)
{
    (void)rate;
}

float CCActionInterval::getAmplitudeRate()
{
    return 0.0f;
}

// ---------------------------------------------------------------------------
// CCSequence

namespace {

template <class Composite> CCFiniteTimeAction* foldList(CCFiniteTimeAction* first, va_list args)
{
    if (!first)
        return nullptr;
    CCFiniteTimeAction* result = first;
    while (CCFiniteTimeAction* next = va_arg(args, CCFiniteTimeAction*))
        result = Composite::createWithTwoActions(result, next);
    return result;
}

template <class Composite> CCFiniteTimeAction* foldArray(CCArray* actions)
{
    if (!actions || actions->count() == 0)
        return nullptr;
    CCFiniteTimeAction* result = static_cast<CCFiniteTimeAction*>(actions->objectAtIndex(0));
    for (unsigned int i = 1; i < actions->count(); ++i)
        result = Composite::createWithTwoActions(
            result, static_cast<CCFiniteTimeAction*>(actions->objectAtIndex(i)));
    return result;
}

}  // namespace

CCSequence::~CCSequence()
{
    if (m_actions[0])
        m_actions[0]->release();
    if (m_actions[1])
        m_actions[1]->release();
}

CCSequence* CCSequence::createWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two)
{
    if (!one || !two)
        return nullptr;
    CCSequence* sequence = new CCSequence();
    sequence->initWithTwoActions(one, two);
    sequence->autorelease();
    return sequence;
}

CCFiniteTimeAction* CCSequence::create(CCFiniteTimeAction* first, ...)
{
    va_list args;
    va_start(args, first);
    CCFiniteTimeAction* result = foldList<CCSequence>(first, args);
    va_end(args);
    return result;
}

CCFiniteTimeAction* CCSequence::createWithVariableList(CCFiniteTimeAction* first, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    CCFiniteTimeAction* result = foldList<CCSequence>(first, copy);
    va_end(copy);
    return result;
}

CCFiniteTimeAction* CCSequence::create(CCArray* actions)
{
    return foldArray<CCSequence>(actions);
}

bool CCSequence::initWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two)
{
    initWithTime(one->getDuration() + two->getDuration());
    replaceRetained(m_actions[0], one);
    replaceRetained(m_actions[1], two);
    return true;
}

CCObject* CCSequence::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCSequence* copy = copyTarget<CCSequence>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithTwoActions(autoreleasedCopy(m_actions[0]), autoreleasedCopy(m_actions[1]));
    return copy;
}

void CCSequence::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_split = m_actions[0]->getDuration() / m_duration;
    m_last = -1;
}

void CCSequence::halt()
{
    if (m_last != -1)
        m_actions[m_last]->halt();
    CCActionInterval::halt();
}

void CCSequence::update(float t)
{
    int found = 0;
    float local = 0.0f;

    if (t < m_split) {
        local = m_split != 0.0f ? t / m_split : 1.0f;
    } else {
        found = 1;
        local = m_split == 1.0f ? 1.0f : (t - m_split) / (1.0f - m_split);

        // The first action finishes before the second one starts, even when
        // it never ran or the step jumped over the split.
        if (m_last == -1) {
            m_actions[0]->startWithTarget(m_target);
            m_actions[0]->update(1.0f);
            m_actions[0]->halt();
        } else if (m_last == 0) {
            m_actions[0]->update(1.0f);
            m_actions[0]->halt();
        }
    }

    if (found == m_last && m_actions[found]->isDone())
        return;
    if (found != m_last)
        m_actions[found]->startWithTarget(m_target);
    m_actions[found]->update(local);
    m_last = found;
}

CCActionInterval* CCSequence::reverse()
{
    CCFiniteTimeAction* second = m_actions[1]->reverse();
    CCFiniteTimeAction* first = m_actions[0]->reverse();
    if (!first || !second)
        return nullptr;
    return createWithTwoActions(second, first);
}

// ---------------------------------------------------------------------------
// CCRepeat

CCRepeat::~CCRepeat()
{
    if (m_innerAction)
        m_innerAction->release();
}

CCRepeat* CCRepeat::create(CCFiniteTimeAction* action, unsigned int times)
{
    if (!action)
        return nullptr;
    CCRepeat* repeat = new CCRepeat();
    repeat->initWithAction(action, times);
    repeat->autorelease();
    return repeat;
}

bool CCRepeat::initWithAction(CCFiniteTimeAction* action, unsigned int times)
{
    initWithTime(static_cast<float>(times) * action->getDuration());
    m_times = times;
    replaceRetained(m_innerAction, action);
    // An instant action has no time of its own: the update runs it `times`
    // times at the step that crosses its (zero) boundary.
    m_actionInstant = dynamic_cast<CCActionInstant*>(action) != nullptr;
    m_total = 0;
    return true;
}

CCObject* CCRepeat::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCRepeat* copy = copyTarget<CCRepeat>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithAction(autoreleasedCopy(m_innerAction), m_times);
    return copy;
}

bool CCRepeat::isDone()
{
    return m_total == m_times;
}

void CCRepeat::startWithTarget(CCNode* target)
{
    m_total = 0;
    m_nextDt = m_innerAction->getDuration() / m_duration;
    CCActionInterval::startWithTarget(target);
    m_innerAction->startWithTarget(target);
}

void CCRepeat::halt()
{
    m_innerAction->halt();
    CCActionInterval::halt();
}

void CCRepeat::update(float t)
{
    const float share = m_innerAction->getDuration() / m_duration;

    if (t < m_nextDt && t < 1.0f) {
        m_innerAction->update(std::fmod(t * static_cast<float>(m_times), 1.0f));
        return;
    }

    while (t > m_nextDt && m_total < m_times) {
        m_innerAction->update(1.0f);
        ++m_total;
        m_innerAction->halt();
        m_innerAction->startWithTarget(m_target);
        m_nextDt += share;
    }

    // The accumulated boundaries carry rounding errors: once the progress
    // reaches 1 the remaining repetitions are counted out.
    if (t >= 1.0f && m_total < m_times)
        ++m_total;

    if (m_actionInstant)
        return;

    if (m_total == m_times) {
        m_innerAction->update(1.0f);
        m_innerAction->halt();
    } else {
        m_innerAction->update((t - (m_nextDt - share)) / share);
    }
}

CCActionInterval* CCRepeat::reverse()
{
    CCFiniteTimeAction* reversed = m_innerAction->reverse();
    return reversed ? create(reversed, m_times) : nullptr;
}

// ---------------------------------------------------------------------------
// CCRepeatForever

CCRepeatForever::~CCRepeatForever()
{
    if (m_innerAction)
        m_innerAction->release();
}

CCRepeatForever* CCRepeatForever::create(CCActionInterval* action)
{
    if (!action)
        return nullptr;
    CCRepeatForever* repeat = new CCRepeatForever();
    repeat->initWithAction(action);
    repeat->autorelease();
    return repeat;
}

bool CCRepeatForever::initWithAction(CCActionInterval* action)
{
    replaceRetained(m_innerAction, action);
    return true;
}

void CCRepeatForever::setInnerAction(CCActionInterval* action)
{
    if (action != m_innerAction)
        replaceRetained(m_innerAction, action);
}

CCObject* CCRepeatForever::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCRepeatForever* copy = copyTarget<CCRepeatForever>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithAction(autoreleasedCopy(m_innerAction));
    return copy;
}

bool CCRepeatForever::isDone()
{
    return false;
}

void CCRepeatForever::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_innerAction->startWithTarget(target);
}

void CCRepeatForever::tick(float dt)
{
    m_innerAction->tick(dt);
    if (m_innerAction->isDone()) {
        // Carry the frame's overshoot into the next cycle to keep the pace.
        float overshoot = m_innerAction->getElapsed() - m_innerAction->getDuration();
        m_innerAction->startWithTarget(m_target);
        m_innerAction->tick(0.0f);
        m_innerAction->tick(overshoot);
    }
}

CCActionInterval* CCRepeatForever::reverse()
{
    CCActionInterval* reversed = m_innerAction->reverse();
    return reversed ? create(reversed) : nullptr;
}

// ---------------------------------------------------------------------------
// CCSpawn

CCSpawn::~CCSpawn()
{
    if (m_one)
        m_one->release();
    if (m_two)
        m_two->release();
}

CCSpawn* CCSpawn::createWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two)
{
    if (!one || !two)
        return nullptr;
    CCSpawn* spawn = new CCSpawn();
    spawn->initWithTwoActions(one, two);
    spawn->autorelease();
    return spawn;
}

CCFiniteTimeAction* CCSpawn::create(CCFiniteTimeAction* first, ...)
{
    va_list args;
    va_start(args, first);
    CCFiniteTimeAction* result = foldList<CCSpawn>(first, args);
    va_end(args);
    return result;
}

CCFiniteTimeAction* CCSpawn::createWithVariableList(CCFiniteTimeAction* first, va_list args)
{
    va_list copy;
    va_copy(copy, args);
    CCFiniteTimeAction* result = foldList<CCSpawn>(first, copy);
    va_end(copy);
    return result;
}

CCFiniteTimeAction* CCSpawn::create(CCArray* actions)
{
    return foldArray<CCSpawn>(actions);
}

bool CCSpawn::initWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two)
{
    const float d1 = one->getDuration();
    const float d2 = two->getDuration();
    initWithTime(std::fmax(d1, d2));

    if (d1 > d2)
        two = CCSequence::createWithTwoActions(two, CCDelayTime::create(d1 - d2));
    else if (d1 < d2)
        one = CCSequence::createWithTwoActions(one, CCDelayTime::create(d2 - d1));

    replaceRetained(m_one, one);
    replaceRetained(m_two, two);
    return true;
}

CCObject* CCSpawn::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCSpawn* copy = copyTarget<CCSpawn>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithTwoActions(autoreleasedCopy(m_one), autoreleasedCopy(m_two));
    return copy;
}

void CCSpawn::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_one->startWithTarget(target);
    m_two->startWithTarget(target);
}

void CCSpawn::halt()
{
    m_one->halt();
    m_two->halt();
    CCActionInterval::halt();
}

void CCSpawn::update(float t)
{
    if (m_one)
        m_one->update(t);
    if (m_two)
        m_two->update(t);
}

CCActionInterval* CCSpawn::reverse()
{
    CCFiniteTimeAction* one = m_one->reverse();
    CCFiniteTimeAction* two = m_two->reverse();
    if (!one || !two)
        return nullptr;
    return createWithTwoActions(one, two);
}

// ---------------------------------------------------------------------------
// CCDelayTime

CCDelayTime* CCDelayTime::create(float duration)
{
    CCDelayTime* delay = new CCDelayTime();
    delay->initWithTime(duration);
    delay->autorelease();
    return delay;
}

CCObject* CCDelayTime::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCDelayTime* copy = copyTarget<CCDelayTime>(zone, own);
    CCActionInterval::copyWithZone(zone);
    return copy;
}

void CCDelayTime::update(float t)
{
    (void)t;
}

CCActionInterval* CCDelayTime::reverse()
{
    return create(m_duration);
}

// ---------------------------------------------------------------------------
// CCReverseTime

CCReverseTime::~CCReverseTime()
{
    if (m_other)
        m_other->release();
}

CCReverseTime* CCReverseTime::create(CCFiniteTimeAction* action)
{
    if (!action)
        return nullptr;
    CCReverseTime* reverse = new CCReverseTime();
    reverse->initWithAction(action);
    reverse->autorelease();
    return reverse;
}

bool CCReverseTime::initWithAction(CCFiniteTimeAction* action)
{
    initWithTime(action->getDuration());
    replaceRetained(m_other, action);
    return true;
}

CCObject* CCReverseTime::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCReverseTime* copy = copyTarget<CCReverseTime>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithAction(autoreleasedCopy(m_other));
    return copy;
}

void CCReverseTime::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_other->startWithTarget(target);
}

void CCReverseTime::halt()
{
    m_other->halt();
    CCActionInterval::halt();
}

void CCReverseTime::update(float t)
{
    if (m_other)
        m_other->update(1.0f - t);
}

CCActionInterval* CCReverseTime::reverse()
{
    // The held action may be instant; only an interval one fits the result.
    CCActionInterval* copy = dynamic_cast<CCActionInterval*>(m_other);
    return autoreleasedCopy(copy);
}

// ---------------------------------------------------------------------------
// CCTargetedAction

CCTargetedAction::~CCTargetedAction()
{
    if (m_forcedTarget)
        m_forcedTarget->release();
    if (m_action)
        m_action->release();
}

CCTargetedAction* CCTargetedAction::create(CCNode* target, CCFiniteTimeAction* action)
{
    if (!action)
        return nullptr;
    CCTargetedAction* targeted = new CCTargetedAction();
    targeted->initWithTarget(target, action);
    targeted->autorelease();
    return targeted;
}

bool CCTargetedAction::initWithTarget(CCNode* target, CCFiniteTimeAction* action)
{
    initWithTime(action->getDuration());
    replaceRetained(m_forcedTarget, target);
    replaceRetained(m_action, action);
    return true;
}

CCObject* CCTargetedAction::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCTargetedAction* copy = copyTarget<CCTargetedAction>(zone, own);
    CCActionInterval::copyWithZone(zone);
    copy->initWithTarget(m_forcedTarget, autoreleasedCopy(m_action));
    return copy;
}

void CCTargetedAction::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(m_forcedTarget);
    // The action manager files an action under its original target: keep the
    // node it was run on there, or the finished action could never be dropped.
    m_originalTarget = target;
    // Without a forced target there is nothing to run the action on.
    if (m_forcedTarget)
        m_action->startWithTarget(m_forcedTarget);
}

void CCTargetedAction::halt()
{
    if (m_target)
        m_action->halt();
}

void CCTargetedAction::update(float t)
{
    if (m_target)
        m_action->update(t);
}

void CCTargetedAction::setForcedTarget(CCNode* target)
{
    if (target != m_forcedTarget)
        replaceRetained(m_forcedTarget, target);
}

}  // namespace engine
