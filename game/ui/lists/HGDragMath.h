#pragma once

#include <cmath>

#include "engine/base/CCArray.h"
#include "engine/base/CCTime.h"
#include "engine/scene/CCNode.h"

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

// The stop nearest `target` among the rows' stops (`stopOf(row)`, where the
// container rests with that row at the list's edge), taking only those at
// or past it in `direction` (+1 upwards, -1 downwards, 0 either way);
// `target` itself when no row has one.
template <class StopOf> float hgNearestStop(engine::CCArray* rows, float target, int direction, StopOf stopOf)
{
    float best = target;
    bool found = false;
    engine::CCObject* each = nullptr;
    CCARRAY_FOREACH(rows, each)
    {
        const float stop = stopOf(static_cast<engine::CCNode*>(each));
        if ((direction > 0 && stop < target) || (direction < 0 && stop > target))
            continue;
        if (!found || std::fabs(stop - target) < std::fabs(best - target)) {
            best = stop;
            found = true;
        }
    }
    return best;
}
