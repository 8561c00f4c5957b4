#ifndef ENGINE_BASE_CCTIME_H
#define ENGINE_BASE_CCTIME_H

namespace engine {

// Seconds and microseconds since the epoch.
struct ccTimeValue {
    long tv_sec;
    int tv_usec;
};

// Fills time (when not null) from the engine clock (see CCClock); the zone is
// ignored. Always 0.
int ccGetTimeOfDay(ccTimeValue* time, void* zone);

// b - a in seconds.
double ccTimeDifference(const ccTimeValue& a, const ccTimeValue& b);

}  // namespace engine

#endif
