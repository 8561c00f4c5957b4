#ifndef ENGINE_BASE_CCCLOCK_H
#define ENGINE_BASE_CCCLOCK_H

#include "engine/base/CCTime.h"

namespace engine {

// The time source behind ccGetTimeOfDay. It follows the system clock until a
// caller sets it; from then on it stands still and moves only by advance()
// (tests, the display-link driver's manual steps) until useSystemTime().
class CCClock {
public:
    static void now(ccTimeValue* out);

    static void set(long seconds, int microseconds);
    // Freezes the clock at the current system time (when not already set).
    static void freeze();
    // Moves a set clock forward (or back, for negative seconds); freezes a
    // running one first.
    static void advance(double seconds);
    static void useSystemTime();
    static bool isSet();
};

}  // namespace engine

#endif
