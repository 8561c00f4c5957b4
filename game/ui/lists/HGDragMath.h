#pragma once

#include <cmath>

#include "engine/base/CCTime.h"

// Arithmetic the lists and the page view share.

// Offset d of a drag that would carry a content start position past a limit:
// the part beyond the limit moves at 0.3 of the finger's pace.
inline float hgDampedOffset(float d, float start, float limit)
{
    const float a = std::trunc(limit - start);
    return a + (d - a) * 0.3f;
}

// Average speed of a gesture that covered `distance` since `since`, in points
// per second on the engine clock. A gesture with no time (or a clock set
// back) throws nothing, rather than infinitely far.
inline float hgGestureSpeed(float distance, const engine::ccTimeValue& since)
{
    engine::ccTimeValue now = {0, 0};
    engine::ccGetTimeOfDay(&now, nullptr);
    const double seconds = engine::ccTimeDifference(since, now);
    if (!(seconds > 0.0))
        return 0.0f;
    return static_cast<float>(distance / seconds);
}
