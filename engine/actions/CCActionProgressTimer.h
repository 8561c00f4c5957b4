#ifndef ENGINE_ACTIONS_CCACTIONPROGRESSTIMER_H
#define ENGINE_ACTIONS_CCACTIONPROGRESSTIMER_H

#include "engine/actions/CCActionInterval.h"

namespace engine {

// Actions on a progress timer's percentage; on any other node they do
// nothing.

// From the timer's percentage at the start (a full timer counts as empty)
// to the given one.
class CCProgressTo : public CCActionInterval {
public:
    static CCProgressTo* create(float duration, float percent);
    bool initWithDuration(float duration, float percent);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
    void startWithTarget(CCNode* target) override;

protected:
    float m_fTo = 0.0f;
    float m_fFrom = 0.0f;
};

class CCProgressFromTo : public CCActionInterval {
public:
    static CCProgressFromTo* create(float duration, float fromPercentage, float toPercentage);
    bool initWithDuration(float duration, float fromPercentage, float toPercentage);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float time) override;
    void startWithTarget(CCNode* target) override;
    CCActionInterval* reverse() override;

protected:
    float m_fTo = 0.0f;
    float m_fFrom = 0.0f;
};

}  // namespace engine

#endif
