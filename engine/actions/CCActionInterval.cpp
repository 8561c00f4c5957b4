/*
 * Turns elapsed time into a progress from 0 to 1 and combines finite actions into larger timed
 * ones. The base class does the timing in tick() and leaves the effect to update(); the sequence
 * divides that progress between its two children, while the spawn passes it unchanged to both.
 * Longer lists become nested pairs, so each composite only has to handle two children. Composites
 * drive their children through startWithTarget(), update() and halt() rather than tick(), and
 * startWithTarget() has to come before update() because it sets the target and the split that
 * update() uses.
 */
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

using actions_detail::replaceRetained;

namespace {

// Keeps a zero duration usable as a divisor, as in CCSequence::startWithTarget(). Only an exact
// zero is replaced; a negative duration passes through unchanged.
float storedDuration(float duration)
{
    return duration == 0.0f ? FLT_EPSILON : duration;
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
    // Running the initialiser again gives the copy the same duration but fresh timing, so copying
    // a half-finished action yields one that starts from the beginning.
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

// With a duration of 2 and three ticks of 0.5, the progress values are 0, 0.25 and 0.5. The
// elapsed time itself is not capped; only the progress handed to update() is.
void CCActionInterval::tick(float dt)
{
    if (m_firstTick) {
        m_firstTick = false;
        m_elapsed = 0.0f;
    } else {
        m_elapsed += dt;
    }

    // The floor keeps the divisor positive even when the duration is negative.
    float progress = m_elapsed / std::fmax(m_duration, FLT_EPSILON);
    // Written so that a progress that is not a number counts as finished.
    if (!(progress < 1.0f))
        progress = 1.0f;
    else if (!(progress > 0.0f))
        progress = 0.0f;
    update(progress);
}

// Null means that there is no reverse. CCSequence and CCSpawn test for it and then return null
// themselves.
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

// Three actions a, b, c become ((a, b), c). The list carries no count, so the terminating null is
// the only thing that stops the reading; a null first action returns before any argument is read.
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
    // The casts are unchecked, so every element must really be a CCFiniteTimeAction.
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
    // The initialiser reads both durations without a check, so null has to be turned away here.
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
    // The fold consumes the copy, which leaves the caller's own list at its position; the caller
    // still has to end that one.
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
    // The children are copied as well, because they carry state of their own run, such as target
    // and start position, which two sequences must not share.
    copy->initWithTwoActions(autoreleasedCopy(m_actions[0]), autoreleasedCopy(m_actions[1]));
    return copy;
}

void CCSequence::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    // The split is the share of the total that belongs to the first action: durations 1 and 3 give
    // 0.25. Neither child is started here; update() starts each when its turn comes.
    m_split = m_actions[0]->getDuration() / m_duration;
    m_last = -1;
}

void CCSequence::halt()
{
    // At -1 no child has been started yet. Otherwise only the child last updated needs halting,
    // since update() halts the first one when it moves on to the second.
    if (m_last != -1)
        m_actions[m_last]->halt();
    CCActionInterval::halt();
}

// Rescales the overall progress to the child whose turn it is. With a split of 0.25, t = 0.1 gives
// the first action 0.4, and t = 0.5 gives the second (0.5 - 0.25) / 0.75, about 0.33.
void CCSequence::update(float t)
{
    int found = 0;
    float local = 0.0f;

    if (t < m_split) {
        local = m_split != 0.0f ? t / m_split : 1.0f;
    } else {
        found = 1;
        // A split of 1 means the second action takes no time. It is reached only at t = 1, where
        // the division would be 0 / 0, so it goes straight to its end.
        local = m_split == 1.0f ? 1.0f : (t - m_split) / (1.0f - m_split);

        // The first action finishes before the second one starts, even when
        // it never ran or the step jumped over the split.
        if (m_last == -1) {
            // A first action of duration 0 also takes this path: the split is 0, so the very first
            // update already belongs to the second action.
            m_actions[0]->startWithTarget(m_target);
            m_actions[0]->update(1.0f);
            m_actions[0]->halt();
        } else if (m_last == 0) {
            m_actions[0]->update(1.0f);
            m_actions[0]->halt();
        }
    }

    // Children get update() but no tick(), so the elapsed time of an interval child stays 0 and
    // the base isDone() remains false for a positive duration. The early return therefore concerns
    // children that decide on being done in another way.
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
    // Both the order and the actions are reversed: a then b becomes reversed b, then reversed a.
    return createWithTwoActions(second, first);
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

    // Both children must last equally long, because update() gives them the same progress. For
    // durations 3 and 1, the second becomes a sequence of itself and a delay of 2. Equal durations
    // need no padding.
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
    // The stored children already include the padding, so their durations match up to rounding and
    // the full delay is not added again.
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
    // A padded child reverses into delay first, action second, so the shorter action now ends
    // together with the longer one, mirroring the forward run.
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

// Nothing to apply: the waiting comes from the time counted by tick(), or from the share of
// progress a composite gives this action.
void CCDelayTime::update(float t)
{
    (void)t;
}

CCActionInterval* CCDelayTime::reverse()
{
    // A delay is its own reverse. Returning a new one instead of the base class's null keeps
    // sequences and padded spawns reversible.
    return create(m_duration);
}

}  // namespace engine
