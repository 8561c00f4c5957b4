#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/CCArray.h"
#include "engine/base/CCGeometry.h"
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

// Whether a press that began at `from` and is now at `to` has become a
// drag: it went more than 20 whole points from its start along either
// axis. Until then it is a tap: a row's button fires and the list under it
// keeps its place.
inline bool hgPastDragThreshold(const engine::CCPoint& from, const engine::CCPoint& to)
{
    constexpr int kMostTapPoints = 20;
    return std::abs(static_cast<int>(to.x - from.x)) > kMostTapPoints ||
        std::abs(static_cast<int>(to.y - from.y)) > kMostTapPoints;
}

// The resting place nearest `target`, on the axis where the content rests
// anywhere from `low` to `high`: one of those two ends or one of the rows'
// stops (`stopOf(row)`, where the content rests with that row at the list's
// edge; a stop past an end rests at that end), taking only those at or past
// `target` in `direction` (+1 upwards, -1 downwards, 0 either way), the
// first one found winning a tie. `target` itself, kept within the ends,
// when none lies that way.
template <class StopOf>
float hgNearestStop(engine::CCArray* rows, float target, int direction, float low, float high, StopOf stopOf)
{
    float best = target;
    bool found = false;
    const auto consider = [&](float stop) {
        stop = std::min(std::max(stop, low), high);
        if ((direction > 0 && stop < target) || (direction < 0 && stop > target))
            return;
        if (!found || std::fabs(stop - target) < std::fabs(best - target)) {
            best = stop;
            found = true;
        }
    };
    engine::CCObject* each = nullptr;
    CCARRAY_FOREACH(rows, each)
    consider(stopOf(static_cast<engine::CCNode*>(each)));
    consider(low);
    consider(high);
    return std::min(std::max(best, low), high);
}
