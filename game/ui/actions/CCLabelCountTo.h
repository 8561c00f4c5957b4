#pragma once

#include <cstdint>

#include "engine/actions/CCActionInterval.h"

// Counts a label's number from the value it shows when the action starts to
// a target value, rewriting the text every frame (down as well as up). The
// node that runs it must be a label; on any other node it does nothing.
class CCLabelCountTo : public engine::CCActionInterval {
public:
    static CCLabelCountTo* create(float duration, int target);
    bool initWithDuration(float duration, int target);

    engine::CCObject* copyWithZone(engine::CCZone* zone) override;
    // The start value is the number the label's text begins with (0 when
    // it begins with none).
    void startWithTarget(engine::CCNode* target) override;
    void update(float t) override;

    int getTargetValue() const { return m_targetValue; }
    int getStartValue() const { return m_startValue; }

protected:
    int32_t m_targetValue = 0;
    int32_t m_startValue = 0;
};
