/*
 * Declares the easing wrappers as a small tree: CCActionEase holds the inner action and forwards
 * to it, one level below adds a rate, an elastic period or the bounce function, and the leaf
 * classes each override update with one curve. Leaf classes also override copyWithZone and
 * reverse, so that both yield the right class. Objects from the create methods are autoreleased,
 * and those methods return null for a null action.
 */
#ifndef ENGINE_ACTIONS_CCACTIONEASE_H
#define ENGINE_ACTIONS_CCACTIONEASE_H

#include "engine/actions/CCActionInterval.h"

namespace engine {

// Wraps an interval action and changes its pace: the progress t of the
// wrapper is passed to the inner action as f(t). The wrapper has the inner
// action's duration and runs on the same target; the inner action only
// receives updates, so it may be a composite as well.
//
// Copies of the curve classes start untagged; only a plain CCActionEase
// copies its tag. A reverse is null when the inner action has none.
class CCActionEase : public CCActionInterval {
public:
    ~CCActionEase() override;

    static CCActionEase* create(CCActionInterval* action);
    // Needs a non-null action; takes a reference to it and adopts its duration.
    bool initWithAction(CCActionInterval* action);

    // Borrowed: the wrapper keeps its own reference, so retain the result to hold it longer.
    CCActionInterval* getInnerAction() const { return m_inner; }

    CCObject* copyWithZone(CCZone* zone) override;
    // The one method a new curve has to change; t is the wrapper's linear progress.
    void update(float t) override;
    void startWithTarget(CCNode* target) override;
    void halt() override;
    CCActionInterval* reverse() override;

protected:
    CCActionInterval* m_inner = nullptr;  // retained
};

// Stores an exponent for the power curves. It has no update of its own, so used directly it passes
// progress on unchanged.
class CCEaseRateAction : public CCActionEase {
public:
    static CCEaseRateAction* create(CCActionInterval* action, float rate);
    bool initWithAction(CCActionInterval* action, float rate);
    using CCActionEase::initWithAction;

    float getRate() const { return m_rate; }
    // The power curves read the rate at every update, so a change during a run applies from the
    // next one and may make the motion jump.
    void setRate(float rate) { m_rate = rate; }

    CCObject* copyWithZone(CCZone* zone) override;
    CCActionInterval* reverse() override;

protected:
    // Set by the two-argument initWithAction or by setRate; the one-argument overload leaves it
    // alone.
    float m_rate = 0.0f;
};

// The period is in progress units per oscillation. A period of 0 is taken
// as 0.45 (and stored) the first time a curve needs it.
class CCEaseElastic : public CCActionEase {
public:
    static CCEaseElastic* create(CCActionInterval* action, float period = 0.3f);
    bool initWithAction(CCActionInterval* action, float period);
    using CCActionEase::initWithAction;

    float getPeriod() const { return m_period; }
    // Setting 0 during a run makes the next update between the ends store the fallback period.
    void setPeriod(float period) { m_period = period; }

    CCObject* copyWithZone(CCZone* zone) override;
    // Null: the plain elastic wrapper has no reverse.
    CCActionInterval* reverse() override;

protected:
    // This default holds when only the one-argument initWithAction is used.
    float m_period = 0.3f;
};

// Supplies bounceProgress to the three bounce curves. Without an update of its own it eases
// nothing and is its own reverse.
class CCEaseBounce : public CCActionEase {
public:
    static CCEaseBounce* create(CCActionInterval* action);

    // The bounce curve: four parabolas of shrinking height ending at 1.
    float bounceProgress(float t);

    CCObject* copyWithZone(CCZone* zone) override;
    CCActionInterval* reverse() override;
};

// Nearly still at first, then doubles its progress with every tenth of the time.
class CCEaseExponentialIn : public CCActionEase {
public:
    static CCEaseExponentialIn* create(CCActionInterval* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Rushes off and then halves the remaining distance with every tenth of the time.
class CCEaseExponentialOut : public CCActionEase {
public:
    static CCEaseExponentialOut* create(CCActionInterval* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Slow at both ends, with almost all of the movement around the middle.
class CCEaseExponentialInOut : public CCActionEase {
public:
    static CCEaseExponentialInOut* create(CCActionInterval* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Gentle start that reaches full speed at the end.
class CCEaseSineIn : public CCActionEase {
public:
    static CCEaseSineIn* create(CCActionInterval* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Starts at full speed and eases to a stop.
class CCEaseSineOut : public CCActionEase {
public:
    static CCEaseSineOut* create(CCActionInterval* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Gentle start and stop, symmetric about the midpoint.
class CCEaseSineInOut : public CCActionEase {
public:
    static CCEaseSineInOut* create(CCActionInterval* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Pulls back behind the start before moving forward, so the inner action sees progress below 0.
class CCEaseBackIn : public CCActionEase {
public:
    static CCEaseBackIn* create(CCActionInterval* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Shoots past the end and comes back, so the inner action sees progress above 1.
class CCEaseBackOut : public CCActionEase {
public:
    static CCEaseBackOut* create(CCActionInterval* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Pulls back at the start and overshoots at the end; progress leaves 0..1 on both sides.
class CCEaseBackInOut : public CCActionEase {
public:
    static CCEaseBackInOut* create(CCActionInterval* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Progress to the power of the rate; rates above 1 start slowly.
class CCEaseIn : public CCEaseRateAction {
public:
    static CCEaseIn* create(CCActionInterval* action, float rate);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Progress to the power of 1 / rate; rates above 1 start fast and slow down.
class CCEaseOut : public CCEaseRateAction {
public:
    static CCEaseOut* create(CCActionInterval* action, float rate);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Applies the rate to both halves, so the midpoint stays at 0.5 for any positive rate.
class CCEaseInOut : public CCEaseRateAction {
public:
    static CCEaseInOut* create(CCActionInterval* action, float rate);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Swings with growing strength around the start, then snaps to the end; progress also goes below
// 0.
class CCEaseElasticIn : public CCEaseElastic {
public:
    static CCEaseElasticIn* create(CCActionInterval* action, float period = 0.3f);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Jumps past the end and swings around it until it settles; progress also goes above 1.
class CCEaseElasticOut : public CCEaseElastic {
public:
    static CCEaseElasticOut* create(CCActionInterval* action, float period = 0.3f);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Swings around the start in the first half and around the end in the second.
class CCEaseElasticInOut : public CCEaseElastic {
public:
    static CCEaseElasticInOut* create(CCActionInterval* action, float period = 0.3f);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Bounces near the start with growing height before reaching the end.
class CCEaseBounceIn : public CCEaseBounce {
public:
    static CCEaseBounceIn* create(CCActionInterval* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Hits the end early and bounces off it with shrinking height, like a dropped ball.
class CCEaseBounceOut : public CCEaseBounce {
public:
    static CCEaseBounceOut* create(CCActionInterval* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Bounces at both ends, each in its own half of the run.
class CCEaseBounceInOut : public CCEaseBounce {
public:
    static CCEaseBounceInOut* create(CCActionInterval* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

}  // namespace engine

#endif
