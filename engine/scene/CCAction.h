#ifndef ENGINE_ACTIONS_CCACTION_H
#define ENGINE_ACTIONS_CCACTION_H

#include "engine/base/CCGeometry.h"
#include "engine/base/CCObject.h"

namespace engine {

class CCNode;

// Tag of an action that has none.
const int kCCActionTagInvalid = -1;

// Something that changes a node over time: started on a target, ticked once
// per frame with the frame's delta, asked whether it is done, then halted.
class CCAction : public CCObject {
public:
    CCAction();
    ~CCAction() override;

    CCObject* copyWithZone(CCZone* zone) override;

    // Applies the state of a progress value in [0, 1].
    virtual void update(float progress) override;
    virtual bool isDone();
    virtual void startWithTarget(CCNode* target);
    virtual void halt();
    // Advances by one frame's delta time in seconds.
    virtual void tick(float delta);

    int getTag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    CCNode* getTarget() const { return m_target; }
    void setTarget(CCNode* target) { m_target = target; }
    CCNode* getOriginalTarget() const { return m_originalTarget; }
    void setOriginalTarget(CCNode* target) { m_originalTarget = target; }

protected:
    CCNode* m_originalTarget = nullptr;  // not retained
    CCNode* m_target = nullptr;  // not retained
    int m_tag = kCCActionTagInvalid;
};

// An action with a duration; interval and instant actions derive from it.
class CCFiniteTimeAction : public CCAction {
public:
    float getDuration() const { return m_duration; }
    void setDuration(float duration) { m_duration = duration; }

    // A new autoreleased action doing this one backwards, or null.
    virtual CCFiniteTimeAction* reverse();

protected:
    CCFiniteTimeAction() = default;

    float m_duration = 0.0f;
};

// Runs another action faster (speed > 1) or slower.
class CCSpeed : public CCAction {
public:
    ~CCSpeed() override;

    static CCSpeed* create(CCFiniteTimeAction* action, float speed);
    bool initWithAction(CCFiniteTimeAction* action, float speed);

    float getSpeed() const { return m_speed; }
    void setSpeed(float speed) { m_speed = speed; }
    CCFiniteTimeAction* getInnerAction() const { return m_innerAction; }
    void setInnerAction(CCFiniteTimeAction* action);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void halt() override;
    void tick(float delta) override;
    bool isDone() override;
    virtual CCAction* reverse();

protected:
    float m_speed = 0.0f;
    CCFiniteTimeAction* m_innerAction = nullptr;  // retained
};

// Keeps a followed node in the middle of the screen by moving the target
// (usually the layer that holds it), optionally within a boundary.
class CCFollow : public CCAction {
public:
    ~CCFollow() override;

    // A rect equal to the zero rect means no boundary.
    static CCFollow* create(CCNode* followedNode, const CCRect& rect = ccZeroRect);
    bool initWithFollowedNode(CCNode* followedNode, const CCRect& rect = ccZeroRect);

    bool isBoundarySet() const { return m_boundarySet; }
    void setBoudarySet(bool value) { m_boundarySet = value; }

    CCObject* copyWithZone(CCZone* zone) override;
    void tick(float delta) override;
    bool isDone() override;
    void halt() override;

protected:
    CCNode* m_followedNode = nullptr;  // retained
    bool m_boundarySet = false;
    bool m_boundaryFullyCovered = false;
    CCPoint m_halfScreenSize;
    CCPoint m_fullScreenSize;
    float m_leftBoundary = 0.0f;
    float m_rightBoundary = 0.0f;
    float m_topBoundary = 0.0f;
    float m_bottomBoundary = 0.0f;
};

}  // namespace engine

#endif
