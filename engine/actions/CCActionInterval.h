#ifndef ENGINE_ACTIONS_CCACTIONINTERVAL_H
#define ENGINE_ACTIONS_CCACTIONINTERVAL_H

#include <cstdarg>
#include <cstdint>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCAction.h"

namespace engine {

class CCArray;
class CCAnimation;
class CCSpriteFrame;

// An action that runs over a duration. Each tick turns the time elapsed since
// the start into a progress in [0, 1] and hands it to update(). The delta of
// the first tick after a start is dropped, so a fresh action always shows
// progress 0 first.
class CCActionInterval : public CCFiniteTimeAction {
public:
    // A plain interval action: it only waits.
    static CCActionInterval* create(float duration);
    // A duration of exactly 0 is stored as FLT_EPSILON.
    bool initWithTime(float duration);

    float getElapsed() const { return m_elapsed; }

    CCObject* copyWithZone(CCZone* zone) override;
    bool isDone() override;
    void startWithTarget(CCNode* target) override;
    void tick(float dt) override;
    CCActionInterval* reverse() override;

    // Hooks for the amplitude actions: an action with an amplitude of its
    // own scales it by the rate; a plain interval action ignores it.
    virtual void setAmplitudeRate(float rate);
    virtual float getAmplitudeRate();

protected:
    float m_elapsed = 0.0f;
    bool m_firstTick = true;
};

// Runs one action, then the other.
class CCSequence : public CCActionInterval {
public:
    ~CCSequence() override;

    static CCSequence* createWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two);
    // Null-terminated list, folded from the left. Null for a null first
    // action; a single action comes back as itself, which is why the result
    // is not typed as a sequence.
    static CCFiniteTimeAction* create(CCFiniteTimeAction* first, ...);
    static CCFiniteTimeAction* createWithVariableList(CCFiniteTimeAction* first, va_list args);
    // The array must hold at least one action.
    static CCFiniteTimeAction* create(CCArray* actions);

    bool initWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    void startWithTarget(CCNode* target) override;
    void halt() override;
    // Null when either action has no reverse.
    CCActionInterval* reverse() override;

protected:
    CCFiniteTimeAction* m_actions[2] = {nullptr, nullptr};  // retained
    float m_split = 0.0f;
    int m_last = -1;
};

// Runs an action a number of times.
class CCRepeat : public CCActionInterval {
public:
    ~CCRepeat() override;

    static CCRepeat* create(CCFiniteTimeAction* action, unsigned int times);
    bool initWithAction(CCFiniteTimeAction* action, unsigned int times);

    CCFiniteTimeAction* getInnerAction() const { return m_innerAction; }
    unsigned int getTimes() const { return m_times; }

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    bool isDone() override;
    void startWithTarget(CCNode* target) override;
    void halt() override;
    CCActionInterval* reverse() override;

protected:
    unsigned int m_times = 0;
    unsigned int m_total = 0;
    float m_nextDt = 0.0f;
    bool m_actionInstant = false;
    CCFiniteTimeAction* m_innerAction = nullptr;  // retained
};

// Runs an interval action over and over; only removal ends it.
class CCRepeatForever : public CCActionInterval {
public:
    ~CCRepeatForever() override;

    static CCRepeatForever* create(CCActionInterval* action);
    bool initWithAction(CCActionInterval* action);

    CCActionInterval* getInnerAction() const { return m_innerAction; }
    void setInnerAction(CCActionInterval* action);

    CCObject* copyWithZone(CCZone* zone) override;
    bool isDone() override;
    void startWithTarget(CCNode* target) override;
    void tick(float dt) override;
    CCActionInterval* reverse() override;

protected:
    CCActionInterval* m_innerAction = nullptr;  // retained
};

// Runs two actions side by side; the shorter one is padded with a delay.
class CCSpawn : public CCActionInterval {
public:
    ~CCSpawn() override;

    static CCSpawn* createWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two);
    // Same folding rules as CCSequence::create.
    static CCFiniteTimeAction* create(CCFiniteTimeAction* first, ...);
    static CCFiniteTimeAction* createWithVariableList(CCFiniteTimeAction* first, va_list args);
    static CCFiniteTimeAction* create(CCArray* actions);

    bool initWithTwoActions(CCFiniteTimeAction* one, CCFiniteTimeAction* two);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    void startWithTarget(CCNode* target) override;
    void halt() override;
    // Null when either action has no reverse.
    CCActionInterval* reverse() override;

protected:
    CCFiniteTimeAction* m_one = nullptr;  // retained
    CCFiniteTimeAction* m_two = nullptr;  // retained
};

// Waits.
class CCDelayTime : public CCActionInterval {
public:
    static CCDelayTime* create(float duration);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

// Runs an action backwards in time.
class CCReverseTime : public CCActionInterval {
public:
    ~CCReverseTime() override;

    static CCReverseTime* create(CCFiniteTimeAction* action);
    bool initWithAction(CCFiniteTimeAction* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    void startWithTarget(CCNode* target) override;
    void halt() override;
    CCActionInterval* reverse() override;

protected:
    CCFiniteTimeAction* m_other = nullptr;  // retained
};

// Runs an action on another node than the one it was started on.
class CCTargetedAction : public CCActionInterval {
public:
    ~CCTargetedAction() override;

    static CCTargetedAction* create(CCNode* target, CCFiniteTimeAction* action);
    bool initWithTarget(CCNode* target, CCFiniteTimeAction* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    // Starts on the forced target; the node given stays the original target.
    void startWithTarget(CCNode* target) override;
    void halt() override;

    CCNode* getForcedTarget() const { return m_forcedTarget; }
    void setForcedTarget(CCNode* target);

protected:
    CCNode* m_forcedTarget = nullptr;  // retained
    CCFiniteTimeAction* m_action = nullptr;  // retained
};

// ---------------------------------------------------------------------------
// Property actions. To actions store the end value and work out the change
// when they start; By actions store the change.

class CCMoveTo : public CCActionInterval {
public:
    static CCMoveTo* create(float duration, const CCPoint& position);
    bool initWithDuration(float duration, const CCPoint& position);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;

protected:
    CCPoint m_endPosition;
    CCPoint m_startPosition;
    CCPoint m_delta;
};

class CCMoveBy : public CCMoveTo {
public:
    static CCMoveBy* create(float duration, const CCPoint& delta);
    bool initWithDuration(float duration, const CCPoint& delta);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    CCActionInterval* reverse() override;
};

// Turns the shortest way to an angle in degrees.
class CCRotateTo : public CCActionInterval {
public:
    static CCRotateTo* create(float duration, float angle);
    bool initWithDuration(float duration, float angle);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;

protected:
    float m_dstAngle = 0.0f;
    float m_startAngle = 0.0f;
    float m_diffAngle = 0.0f;
};

class CCRotateBy : public CCActionInterval {
public:
    static CCRotateBy* create(float duration, float angle);
    bool initWithDuration(float duration, float angle);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;
    CCActionInterval* reverse() override;

protected:
    float m_angle = 0.0f;
    float m_startAngle = 0.0f;
};

class CCScaleTo : public CCActionInterval {
public:
    static CCScaleTo* create(float duration, float scale);
    static CCScaleTo* create(float duration, float scaleX, float scaleY);
    bool initWithTime(float duration, float scale);
    bool initWithTime(float duration, float scaleX, float scaleY);
    using CCActionInterval::initWithTime;

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;

protected:
    float m_startScaleX = 1.0f;
    float m_startScaleY = 1.0f;
    float m_endScaleX = 1.0f;
    float m_endScaleY = 1.0f;
    float m_deltaX = 0.0f;
    float m_deltaY = 0.0f;
};

// The end scales hold the factors.
class CCScaleBy : public CCScaleTo {
public:
    static CCScaleBy* create(float duration, float scale);
    static CCScaleBy* create(float duration, float scaleX, float scaleY);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    CCActionInterval* reverse() override;
};

class CCSkewTo : public CCActionInterval {
public:
    static CCSkewTo* create(float duration, float skewX, float skewY);
    using CCActionInterval::initWithTime;
    virtual bool initWithTime(float duration, float skewX, float skewY);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;

protected:
    float m_skewX = 0.0f;
    float m_skewY = 0.0f;
    float m_startSkewX = 0.0f;
    float m_startSkewY = 0.0f;
    float m_endSkewX = 0.0f;
    float m_endSkewY = 0.0f;
    float m_deltaX = 0.0f;
    float m_deltaY = 0.0f;
};

class CCSkewBy : public CCSkewTo {
public:
    static CCSkewBy* create(float duration, float deltaSkewX, float deltaSkewY);
    using CCSkewTo::initWithTime;
    bool initWithTime(float duration, float deltaSkewX, float deltaSkewY) override;

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    CCActionInterval* reverse() override;
};

// Hops `jumps` parabolas of the given height while moving by the change.
class CCJumpBy : public CCActionInterval {
public:
    static CCJumpBy* create(float duration, const CCPoint& position, float height, unsigned int jumps);
    bool initWithDuration(float duration, const CCPoint& position, float height, unsigned int jumps);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;
    CCActionInterval* reverse() override;

protected:
    CCPoint m_startPosition;
    CCPoint m_delta;
    float m_height = 0.0f;
    unsigned int m_jumps = 0;
};

// Every start works from the end position it was created with, so a
// restarted jump (inside a repeat) lands there each time.
class CCJumpTo : public CCJumpBy {
public:
    static CCJumpTo* create(float duration, const CCPoint& position, float height, unsigned int jumps);
    bool initWithDuration(float duration, const CCPoint& position, float height, unsigned int jumps);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;

protected:
    CCPoint m_endPosition;
};

// A cubic Bezier curve: end point and two control points.
struct ccBezierConfig {
    CCPoint endPosition;
    CCPoint controlPoint_1;
    CCPoint controlPoint_2;
};

// The configuration is relative to the start position.
class CCBezierBy : public CCActionInterval {
public:
    static CCBezierBy* create(float duration, const ccBezierConfig& config);
    bool initWithDuration(float duration, const ccBezierConfig& config);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;
    CCActionInterval* reverse() override;

protected:
    ccBezierConfig m_config;
    CCPoint m_startPosition;
};

// The configuration holds absolute positions; every start works from the
// configuration it was created with.
class CCBezierTo : public CCBezierBy {
public:
    static CCBezierTo* create(float duration, const ccBezierConfig& config);
    bool initWithDuration(float duration, const ccBezierConfig& config);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;

protected:
    ccBezierConfig m_toConfig;
};

// Hidden in the first half of every slice, visible in the second.
class CCBlink : public CCActionInterval {
public:
    static CCBlink* create(float duration, unsigned int times);
    bool initWithDuration(float duration, unsigned int times);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;

protected:
    unsigned int m_times = 0;
};

// Fades and tints change targets with the RGBA protocol and leave others alone.
class CCFadeIn : public CCActionInterval {
public:
    static CCFadeIn* create(float duration);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

class CCFadeOut : public CCActionInterval {
public:
    static CCFadeOut* create(float duration);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCActionInterval* reverse() override;
};

class CCFadeTo : public CCActionInterval {
public:
    static CCFadeTo* create(float duration, uint8_t opacity);
    bool initWithDuration(float duration, uint8_t opacity);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;

protected:
    uint8_t m_toOpacity = 0;
    uint8_t m_fromOpacity = 0;
};

class CCTintTo : public CCActionInterval {
public:
    static CCTintTo* create(float duration, uint8_t red, uint8_t green, uint8_t blue);
    bool initWithDuration(float duration, uint8_t red, uint8_t green, uint8_t blue);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;

protected:
    ccColor3B m_to = {0, 0, 0};
    ccColor3B m_from = {0, 0, 0};
};

// Channels are not clamped: a result outside 0..255 keeps its low 8 bits.
class CCTintBy : public CCActionInterval {
public:
    static CCTintBy* create(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);
    bool initWithDuration(float duration, int16_t deltaRed, int16_t deltaGreen, int16_t deltaBlue);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;
    CCActionInterval* reverse() override;

protected:
    int16_t m_deltaR = 0;
    int16_t m_deltaG = 0;
    int16_t m_deltaB = 0;
    int16_t m_fromR = 0;
    int16_t m_fromG = 0;
    int16_t m_fromB = 0;
};

// Plays the frames of an animation on a sprite. At most one frame changes
// per update, so frames lag behind when the frame rate is lower than the
// animation's.
class CCAnimate : public CCActionInterval {
public:
    CCAnimate();
    ~CCAnimate() override;

    static CCAnimate* create(CCAnimation* animation);
    bool initWithAnimation(CCAnimation* animation);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void halt() override;
    void update(float t) override;
    CCActionInterval* reverse() override;

    CCAnimation* getAnimation() const { return m_animation; }
    virtual void setAnimation(CCAnimation* animation);

protected:
    CCAnimation* m_animation = nullptr;  // retained
    // Per frame, the share of one loop taken by the frames before it.
    std::vector<float> m_splitTimes;
    int m_nextFrame = 0;
    CCSpriteFrame* m_origFrame = nullptr;  // retained
    unsigned int m_executedLoops = 0;
};

}  // namespace engine

#endif
