/*
 * Changes the pace of an interval action: a wrapper receives progress t, bends it through its
 * curve and hands the result to the inner action's update. The create methods go through makeEase,
 * which builds, initialises and autoreleases the wrapper, while initWithAction retains the inner
 * action, takes over its duration and stores a rate or period where the class has one. Start and
 * halt are forwarded by CCActionEase, so a curve class mainly supplies its update. Copying
 * duplicates the inner action instead of sharing it, and reversing wraps the inner action's own
 * reverse in the opposite curve.
 */
#include "engine/actions/CCActionEase.h"

#include <cmath>
#include <memory>

#include "engine/actions/ActionCopying.h"

namespace engine {

using actions_detail::autoreleasedCopy;
using actions_detail::copyTarget;
using actions_detail::kHalfPi;
using actions_detail::kPi;

namespace {

// One full turn. The elastic curves scale it by 1 / period, so progress equal to one period makes
// one oscillation.
const float kTwoPi = kPi * 2.0f;
// The period used where a caller gave 0.
const float kZeroPeriodFallback = 0.3f * 1.5f;

// The curve classes copy into the object a subclass passed down, or into a
// new one of their own class; the interval level (and so the tag) is skipped.
template <class T> T* curveCopyTarget(CCZone* zone)
{
    // Filling the object made at a subclass level keeps the copy of the subclass's type; a second
    // object here would leave that one empty.
    if (zone && zone->m_pCopyObject)
        return static_cast<T*>(zone->m_pCopyObject);
    // Not autoreleased here: the new object's reference passes to whoever asked for the copy.
    return new T();
}

// Without an inner action there is nothing to ease: no wrapper is made.
template <class T, class... Params> T* makeEase(CCActionInterval* action, Params... params)
{
    // Must come before initWithAction, which reads the action's duration at once.
    if (!action)
        return nullptr;
    T* ease = new T();
    // The number of extra arguments picks the overload: none for the plain curves, one for a rate
    // or an elastic period.
    ease->initWithAction(action, params...);
    // The creation reference is given up here, so a caller that keeps the wrapper longer than the
    // autorelease pool must retain it.
    ease->autorelease();
    return ease;
}

// A sine wave whose envelope grows from 2^-10 to 1. With period 0.3, t = 0.7 gives v = -0.3, an
// envelope of 0.125 and a sine of -1, so 0.125; t = 0.85 gives about -0.354, below the start.
float elasticIn(float t, float period)
{
    // The ends are exact and return before the division, so a period of 0 does no harm there.
    if (t == 0.0f || t == 1.0f)
        return t;
    // A quarter period of shift puts the sine at -1 when v is 0, which is what makes the curve
    // arrive at 1.
    float s = period / 4.0f;
    float v = t - 1.0f;
    return -std::exp2(10.0f * v) * std::sin((v - s) * kTwoPi / period);
}

// The mirror of elasticIn: it overshoots early and settles on 1. With period 0.3, t = 0.15 gives 1
// + 2^-1.5, about 1.354, and t = 0.3 swings back to 0.875.
float elasticOut(float t, float period)
{
    if (t == 0.0f || t == 1.0f)
        return t;
    float s = period / 4.0f;
    return std::exp2(-10.0f * t) * std::sin((t - s) * kTwoPi / period) + 1.0f;
}

// Joins a half-height elasticIn to a half-height elasticOut. With period 0.3, t = 0.35 gives
// 0.0625 and t = 0.65 gives 0.9375.
float elasticInOut(float t, float period)
{
    if (t == 0.0f || t == 1.0f)
        return t;
    float s = period / 4.0f;
    // v runs from -1 to 1, twice as fast as t, so one oscillation takes only half a period of t.
    // At v = 0 the second formula gives 0.5, where the first one also ends.
    float v = 2.0f * t - 1.0f;
    if (v < 0.0f)
        return -0.5f * std::exp2(10.0f * v) * std::sin((v - s) * kTwoPi / period);
    return std::exp2(-10.0f * v) * std::sin((v - s) * kTwoPi / period) * 0.5f + 1.0f;
}

}  // namespace

// ---------------------------------------------------------------------------
// CCActionEase

CCActionEase::~CCActionEase()
{
    // Balances the retain in initWithAction; the pointer is null if no action was ever set.
    if (m_inner)
        m_inner->release();
}

CCActionEase* CCActionEase::create(CCActionInterval* action)
{
    return makeEase<CCActionEase>(action);
}

// The action must not be null. This has to run before the wrapper is started, updated, halted,
// copied or reversed, since those all use the inner action. A second call replaces the action.
bool CCActionEase::initWithAction(CCActionInterval* action)
{
    initWithTime(action->getDuration());
    // Retained before the old one is released, so setting the same action again cannot destroy it
    // in between.
    action->retain();
    if (m_inner)
        m_inner->release();
    m_inner = action;
    return true;
}

CCObject* CCActionEase::copyWithZone(CCZone* zone)
{
    // Lives until the method returns, so a zone stored in it stays valid for the interval level's
    // call below.
    std::unique_ptr<CCZone> own;
    CCActionEase* copy = copyTarget<CCActionEase>(zone, own);
    CCActionInterval::copyWithZone(zone);
    // The inner copy is autoreleased and then retained by initWithAction, which leaves the new
    // wrapper as its holder.
    copy->initWithAction(autoreleasedCopy(m_inner));
    return copy;
}

// The identity curve. Subclasses replace this to bend t first.
void CCActionEase::update(float t)
{
    m_inner->update(t);
}

// The inner action gets the same target, because it does the visible work while the wrapper only
// keeps time.
void CCActionEase::startWithTarget(CCNode* target)
{
    CCActionInterval::startWithTarget(target);
    m_inner->startWithTarget(target);
}

// Stops in the opposite order to startWithTarget: the inner action first, then the wrapper's own
// level.
void CCActionEase::halt()
{
    m_inner->halt();
    CCActionInterval::halt();
}

CCActionInterval* CCActionEase::reverse()
{
    // An inner action without a reverse gives null, which is passed on instead of wrapping
    // nothing.
    CCActionInterval* reversed = m_inner->reverse();
    return reversed ? create(reversed) : nullptr;
}

// ---------------------------------------------------------------------------
// Rate family

CCEaseRateAction* CCEaseRateAction::create(CCActionInterval* action, float rate)
{
    return makeEase<CCEaseRateAction>(action, rate);
}

// Duration and retain are handled one level down; the rate is stored as given, without a range
// check.
bool CCEaseRateAction::initWithAction(CCActionInterval* action, float rate)
{
    CCActionEase::initWithAction(action);
    m_rate = rate;
    return true;
}

CCObject* CCEaseRateAction::copyWithZone(CCZone* zone)
{
    CCEaseRateAction* copy = curveCopyTarget<CCEaseRateAction>(zone);
    // The duration is not copied but read again from the copied inner action.
    copy->initWithAction(autoreleasedCopy(m_inner), m_rate);
    return copy;
}

CCActionInterval* CCEaseRateAction::reverse()
{
    CCActionInterval* reversed = m_inner->reverse();
    // The reciprocal rate undoes the power: a rate of 2 reverses to 0.5.
    return reversed ? create(reversed, 1.0f / m_rate) : nullptr;
}

// Generates create, copyWithZone and reverse for one rate curve. They are repeated per class
// because each must name its own type; inherited versions would produce a plain CCEaseRateAction
// and lose the curve. ReverseRate is an expression evaluated inside reverse, so it can use m_rate.
#define VM_RATE_EASE(Class, ReverseRate)                                                                     \
    Class* Class::create(CCActionInterval* action, float rate)                                               \
    {                                                                                                        \
        return makeEase<Class>(action, rate);                                                                \
    }                                                                                                        \
    CCObject* Class::copyWithZone(CCZone* zone)                                                              \
    {                                                                                                        \
        Class* copy = curveCopyTarget<Class>(zone);                                                          \
        copy->initWithAction(autoreleasedCopy(m_inner), m_rate);                                             \
        return copy;                                                                                         \
    }                                                                                                        \
    CCActionInterval* Class::reverse()                                                                       \
    {                                                                                                        \
        CCActionInterval* reversed = m_inner->reverse();                                                     \
        return reversed ? create(reversed, ReverseRate) : nullptr;                                           \
    }

// In and out curves keep their class and invert the rate. The in-out curve is symmetric about its
// midpoint, so it is its own mirror and keeps the rate.
VM_RATE_EASE(CCEaseIn, 1.0f / m_rate)
VM_RATE_EASE(CCEaseOut, 1.0f / m_rate)
VM_RATE_EASE(CCEaseInOut, m_rate)
#undef VM_RATE_EASE

void CCEaseIn::update(float t)
{
    // With rate 2, t = 0.5 gives 0.25: a slow start for rates above 1, a fast one below, linear at
    // 1.
    m_inner->update(std::pow(t, m_rate));
}

void CCEaseOut::update(float t)
{
    // The inverse function of CCEaseIn at the same rate: with rate 2, t = 0.25 gives 0.5.
    m_inner->update(std::pow(t, 1.0f / m_rate));
}

void CCEaseInOut::update(float t)
{
    // Each half of t is stretched to a full 0..1 run and squeezed into half the output. With rate
    // 2, t = 0.25 gives 0.125 and t = 0.75 gives 0.875; both branches meet at 0.5.
    float u = t * 2.0f;
    if (u < 1.0f)
        m_inner->update(0.5f * std::pow(u, m_rate));
    else
        m_inner->update(1.0f - 0.5f * std::pow(2.0f - u, m_rate));
}

// ---------------------------------------------------------------------------
// Curves without a parameter

#define VM_PLAIN_EASE(Class, Reverse)                                                                        \
    Class* Class::create(CCActionInterval* action)                                                           \
    {                                                                                                        \
        return makeEase<Class>(action);                                                                      \
    }                                                                                                        \
    CCObject* Class::copyWithZone(CCZone* zone)                                                              \
    {                                                                                                        \
        Class* copy = curveCopyTarget<Class>(zone);                                                          \
        copy->initWithAction(autoreleasedCopy(m_inner));                                                     \
        return copy;                                                                                         \
    }                                                                                                        \
    CCActionInterval* Class::reverse()                                                                       \
    {                                                                                                        \
        CCActionInterval* reversed = m_inner->reverse();                                                     \
        return reversed ? Reverse::create(reversed) : nullptr;                                               \
    }

// In and out curves name each other as reverse because they mirror each other, g(t) = 1 - f(1 -
// t), closely for the exponential pair. The in-out curves are their own mirrors. A new curve must
// be paired the same way or its reverse will not retrace the motion.
VM_PLAIN_EASE(CCEaseExponentialIn, CCEaseExponentialOut)
VM_PLAIN_EASE(CCEaseExponentialOut, CCEaseExponentialIn)
VM_PLAIN_EASE(CCEaseExponentialInOut, CCEaseExponentialInOut)
VM_PLAIN_EASE(CCEaseSineIn, CCEaseSineOut)
VM_PLAIN_EASE(CCEaseSineOut, CCEaseSineIn)
VM_PLAIN_EASE(CCEaseSineInOut, CCEaseSineInOut)
VM_PLAIN_EASE(CCEaseBackIn, CCEaseBackOut)
VM_PLAIN_EASE(CCEaseBackOut, CCEaseBackIn)
VM_PLAIN_EASE(CCEaseBackInOut, CCEaseBackInOut)
VM_PLAIN_EASE(CCEaseBounce, CCEaseBounce)
VM_PLAIN_EASE(CCEaseBounceIn, CCEaseBounceOut)
VM_PLAIN_EASE(CCEaseBounceOut, CCEaseBounceIn)
VM_PLAIN_EASE(CCEaseBounceInOut, CCEaseBounceInOut)
#undef VM_PLAIN_EASE

void CCEaseExponentialIn::update(float t)
{
    // Ends 0.1 % short of 1.
    m_inner->update(t == 0.0f ? 0.0f : std::exp2(10.0f * (t - 1.0f)) - 0.001f);
}

void CCEaseExponentialOut::update(float t)
{
    // The formula alone would stop at 1 - 2^-10, about 0.999, so the end is set exactly. Half the
    // way is done by t = 0.1.
    m_inner->update(t == 1.0f ? 1.0f : 1.0f - std::exp2(-10.0f * t));
}

void CCEaseExponentialInOut::update(float t)
{
    // Both halves meet at 0.5 when u is 1. The ends come from the formula too: about 0.0005 at t =
    // 0 and 0.9995 at t = 1.
    float u = t * 2.0f;
    if (u < 1.0f)
        m_inner->update(0.5f * std::exp2(10.0f * (u - 1.0f)));
    else
        m_inner->update(0.5f * (2.0f - std::exp2(-10.0f * (u - 1.0f))));
}

void CCEaseSineIn::update(float t)
{
    // A quarter of a cosine wave: t = 0.5 gives about 0.293.
    m_inner->update(1.0f - std::cos(t * kHalfPi));
}

void CCEaseSineOut::update(float t)
{
    // A quarter of a sine wave: t = 0.5 gives about 0.707, as far from 1 as CCEaseSineIn is from
    // 0.
    m_inner->update(std::sin(t * kHalfPi));
}

void CCEaseSineInOut::update(float t)
{
    // Half a cosine wave, flipped and scaled to 0..1: t = 0.25 gives about 0.146 and t = 0.5 gives
    // 0.5.
    m_inner->update(-0.5f * (std::cos(kPi * t) - 1.0f));
}

void CCEaseBackIn::update(float t)
{
    // Negative until t is about 0.63, so the inner action must accept progress below 0: t = 0.5
    // gives about -0.088. The two factors differ by 1, which makes the curve end at 1.
    m_inner->update(t * t * (2.70158f * t - 1.70158f));
}

void CCEaseBackOut::update(float t)
{
    // Shifting to v = t - 1 runs the CCEaseBackIn cubic from the far end, so the overshoot lies
    // above 1: t = 0.5 gives about 1.088.
    float v = t - 1.0f;
    m_inner->update(v * v * (2.70158f * v + 1.70158f) + 1.0f);
}

void CCEaseBackInOut::update(float t)
{
    float u = t * 2.0f;
    if (u < 1.0f) {
        // t = 0.25 gives about -0.1, and u near 1 gives 0.5.
        m_inner->update(u * u * (3.5949094f * u - 2.5949094f) * 0.5f);
    } else {
        // v runs from -1 to 0, so this half starts at 0.5, passes above 1 and ends at exactly 1.
        float v = u - 2.0f;
        m_inner->update(v * v * (3.5949094f * v + 2.5949094f) * 0.5f + 1.0f);
    }
}

// ---------------------------------------------------------------------------
// Bounce

float CCEaseBounce::bounceProgress(float t)
{
    // Compared in double, so the segment limits are not rounded to float.
    const double wide = t;
    if (wide < 1.0 / 2.75)
        return 7.5625f * t * t;
    // From here on each parabola is centred in its segment and touches 1 at both edges, so the
    // curve has no jumps. This one dips to 0.75: t = 0.5 gives about 0.766.
    if (wide < 2.0 / 2.75) {
        float u = t - 0.54545456f;
        return 7.5625f * u * u + 0.75f;
    }
    if (wide < 2.5 / 2.75) {
        float u = t - 0.8181818f;
        return 7.5625f * u * u + 0.9375f;
    }
    // Last and smallest dip, to 0.984375. It reaches 1 at t = 1 and goes on rising for larger t.
    float u = t - 0.95454544f;
    return 7.5625f * u * u + 0.984375f;
}

void CCEaseBounceIn::update(float t)
{
    // The bounce curve flipped in both directions, so the small bounces come first.
    m_inner->update(1.0f - bounceProgress(1.0f - t));
}

void CCEaseBounceOut::update(float t)
{
    m_inner->update(bounceProgress(t));
}

void CCEaseBounceInOut::update(float t)
{
    // The first half is a CCEaseBounceIn at half height, the second a CCEaseBounceOut lifted by
    // 0.5: t = 0.25 gives about 0.117 and t = 0.75 about 0.883.
    if (t < 0.5f)
        m_inner->update((1.0f - bounceProgress(1.0f - t * 2.0f)) * 0.5f);
    else
        m_inner->update(bounceProgress(t * 2.0f - 1.0f) * 0.5f + 0.5f);
}

// ---------------------------------------------------------------------------
// Elastic

CCEaseElastic* CCEaseElastic::create(CCActionInterval* action, float period)
{
    return makeEase<CCEaseElastic>(action, period);
}

// A period of 0 is accepted and stored as it is; the curves replace it later, in update.
bool CCEaseElastic::initWithAction(CCActionInterval* action, float period)
{
    CCActionEase::initWithAction(action);
    m_period = period;
    return true;
}

CCObject* CCEaseElastic::copyWithZone(CCZone* zone)
{
    CCEaseElastic* copy = curveCopyTarget<CCEaseElastic>(zone);
    copy->initWithAction(autoreleasedCopy(m_inner), m_period);
    return copy;
}

CCActionInterval* CCEaseElastic::reverse()
{
    return nullptr;
}

// The elastic counterpart of the macros above: the copy and the reverse both carry the period
// over.
#define VM_ELASTIC_EASE(Class, Reverse)                                                                      \
    Class* Class::create(CCActionInterval* action, float period)                                             \
    {                                                                                                        \
        return makeEase<Class>(action, period);                                                              \
    }                                                                                                        \
    CCObject* Class::copyWithZone(CCZone* zone)                                                              \
    {                                                                                                        \
        Class* copy = curveCopyTarget<Class>(zone);                                                          \
        copy->initWithAction(autoreleasedCopy(m_inner), m_period);                                           \
        return copy;                                                                                         \
    }                                                                                                        \
    CCActionInterval* Class::reverse()                                                                       \
    {                                                                                                        \
        CCActionInterval* reversed = m_inner->reverse();                                                     \
        return reversed ? Reverse::create(reversed, m_period) : nullptr;                                     \
    }

// The elastic in and out curves are exact mirrors at equal periods, so swapping the class is
// enough.
VM_ELASTIC_EASE(CCEaseElasticIn, CCEaseElasticOut)
VM_ELASTIC_EASE(CCEaseElasticOut, CCEaseElasticIn)
VM_ELASTIC_EASE(CCEaseElasticInOut, CCEaseElasticInOut)
#undef VM_ELASTIC_EASE

// A zero period would divide by zero; all three curves fall back to the
// same value and keep it.
void CCEaseElasticIn::update(float t)
{
    // At t = 0 and t = 1 the curve returns before it divides, so a stored 0 stays until a value in
    // between arrives.
    if (m_period == 0.0f && t != 0.0f && t != 1.0f)
        m_period = kZeroPeriodFallback;
    m_inner->update(elasticIn(t, m_period));
}

void CCEaseElasticOut::update(float t)
{
    // Same condition as in CCEaseElasticIn; the stored fallback is then also what getPeriod,
    // copies and reverses see.
    if (m_period == 0.0f && t != 0.0f && t != 1.0f)
        m_period = kZeroPeriodFallback;
    m_inner->update(elasticOut(t, m_period));
}

void CCEaseElasticInOut::update(float t)
{
    // The fallback is set here because elasticInOut gets the period by value and could not store
    // it.
    if (m_period == 0.0f && t != 0.0f && t != 1.0f)
        m_period = kZeroPeriodFallback;
    m_inner->update(elasticInOut(t, m_period));
}

}  // namespace engine
