// The interval actions that replay or redirect another: a repeat, a repeat
// for ever, a reversal in time and an action run on another target.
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

// Requires a non-null action, which create checks beforehand. The total duration covers all
// repetitions: an action of 2 seconds repeated 3 times gets 6.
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
    // The inner action is copied too, because it holds the state of a run: two repeats sharing one
    // would overwrite each other's start values.
    copy->initWithAction(autoreleasedCopy(m_innerAction), m_times);
    return copy;
}

// Completion goes by the count of finished repetitions and not by elapsed time, so update must
// bring m_total up to m_times by the last step. With m_times at 0 it is done at once.
bool CCRepeat::isDone()
{
    return m_total == m_times;
}

// m_nextDt is the progress at which the current repetition ends. It starts at one repetition's
// share of the whole: 2 seconds out of 6 gives 1/3.
void CCRepeat::startWithTarget(CCNode* target)
{
    m_total = 0;
    m_nextDt = m_innerAction->getDuration() / m_duration;
    CCActionInterval::startWithTarget(target);
    m_innerAction->startWithTarget(target);
}

// The inner action is halted before the repeat itself, so it is still attached to a running parent
// while it stops.
void CCRepeat::halt()
{
    m_innerAction->halt();
    CCActionInterval::halt();
}

// Maps the overall progress onto the repetition it falls in. With 3 repetitions, a step straight
// to t = 0.7 finishes two of them in the loop, moves m_nextDt from 1/3 to 1, and leaves the third
// at (0.7 - 2/3) / (1/3), about 0.1.
void CCRepeat::update(float t)
{
    const float share = m_innerAction->getDuration() / m_duration;

    if (t < m_nextDt && t < 1.0f) {
        // Still inside the current repetition, so the fraction after scaling by the count is its
        // own progress: t = 0.25 of 3 repetitions gives 0.75.
        m_innerAction->update(std::fmod(t * static_cast<float>(m_times), 1.0f));
        return;
    }

    // A long frame can cross several boundaries, so each repetition is taken to its end before the
    // next starts; a relative action then begins where the previous one stopped. The test on
    // m_total also ends the loop for an instant action, whose share is 0 and never moves the
    // boundary.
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

    // The loop has already run an instant action, and the updates below would run it again.
    if (m_actionInstant)
        return;

    // After the last repetition the loop may have restarted the inner action, so it is put at its
    // end state once more before being halted. Otherwise the rest of this step goes to the
    // repetition in progress.
    if (m_total == m_times) {
        m_innerAction->update(1.0f);
        m_innerAction->halt();
    } else {
        m_innerAction->update((t - (m_nextDt - share)) / share);
    }
}

// Reverses one repetition and keeps the count. An inner action that gives no reverse makes this
// null, so callers have to check.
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

// Sets no duration, since this action has no end; the inner action's own duration sets the length
// of a cycle.
bool CCRepeatForever::initWithAction(CCActionInterval* action)
{
    replaceRetained(m_innerAction, action);
    return true;
}

// Setting the action already held is skipped, so its reference is left untouched. A new action is
// only stored here and not started, which is the job of startWithTarget.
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

// Passes the time to the inner action directly instead of going through update, because progress
// from 0 to 1 has no meaning without an end. At most one restart happens per call.
void CCRepeatForever::tick(float dt)
{
    m_innerAction->tick(dt);
    if (m_innerAction->isDone()) {
        // Carry the frame's overshoot into the next cycle to keep the pace.
        float overshoot = m_innerAction->getElapsed() - m_innerAction->getDuration();
        // The overshoot is read before this restart, since afterwards the elapsed time belongs to
        // the new cycle. A 1 second action that has reached 1.03 hands 0.03 on to the next cycle.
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

// Takes over the duration of the held action unchanged; only the direction of its progress is
// altered, in update.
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

// The held action starts in the normal way, so it captures its start values from the target as it
// is now. The playback then begins at that action's end state: a move from 0 to 100 first puts the
// node at 100.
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
    // Progress runs backwards: t = 0.25 shows the held action at 0.75, and t = 1 shows it at its
    // start.
    if (m_other)
        m_other->update(1.0f - t);
}

CCActionInterval* CCReverseTime::reverse()
{
    // The held action may be instant; only an interval one fits the result.
    CCActionInterval* copy = dynamic_cast<CCActionInterval*>(m_other);
    // Reversing a reversal gives a copy of the held action instead of a second wrapper. As it is a
    // copy, it can run independently of this one.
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

// The target may be null, which startWithTarget allows for, but the action's duration is read, so
// the action must exist.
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
    // The copy acts on the same forced target, while the action gets a copy of its own to keep its
    // running state separate.
    copy->initWithTarget(m_forcedTarget, autoreleasedCopy(m_action));
    return copy;
}

void CCTargetedAction::startWithTarget(CCNode* target)
{
    // Starting the base class with the forced target makes m_target the node acted on, or null if
    // there is none. halt and update test m_target for this reason, so an action that was never
    // started here is not driven either.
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

// The new node takes effect at the next startWithTarget, which reads this field.
void CCTargetedAction::setForcedTarget(CCNode* target)
{
    if (target != m_forcedTarget)
        replaceRetained(m_forcedTarget, target);
}

}  // namespace engine
