#pragma once

// What hears each of the road's taps (tapAt), before its touches and after
// them: the check that presses an action's button again during its reveal
// (SecondPresses) is one.
#include "engine/base/CCGeometry.h"

namespace roadkit {

class PressWatch {
public:
    // `at`: the tap's point in design points.
    virtual void beforePress(const engine::CCPoint& at) = 0;
    virtual void afterPress(const engine::CCPoint& at) = 0;

protected:
    ~PressWatch() = default;
};

// While `watch` is set, every tap of the road is handed to it;
// unwatchPresses stops it when `watch` is still the one set.
void watchPresses(PressWatch* watch);
void unwatchPresses(const PressWatch* watch);
// The watch set; null when none is.
PressWatch* pressWatch();

// While one lives, the road's taps are handed to no watch: a look's own
// taps, which hold themselves against what they change.
class UnwatchedPresses {
public:
    UnwatchedPresses();
    ~UnwatchedPresses();
    UnwatchedPresses(const UnwatchedPresses&) = delete;
    UnwatchedPresses& operator=(const UnwatchedPresses&) = delete;

private:
    PressWatch* m_watch;
};

}  // namespace roadkit
