/*
 * Supplies the time of day, either from gettimeofday or from a stored value that callers set and
 * move by hand. One ClockState, shared by all callers and used without locking, decides which:
 * while set is true, now() reads micros instead of the system. Time is kept as a single
 * microsecond count and split into seconds and microseconds only on output.
 */
#include "engine/base/CCClock.h"

#include <cmath>
#include <sys/time.h>

namespace engine {

namespace {

struct ClockState {
    bool set = false;
    long long micros = 0;  // since the epoch, while set
};

ClockState& clockState()
{
    static ClockState s;
    return s;
}

long long systemMicros()
{
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return static_cast<long long>(tv.tv_sec) * 1000000LL + tv.tv_usec;
}

}  // namespace

void CCClock::now(ccTimeValue* out)
{
    if (out == nullptr) {
        return;
    }
    const ClockState& s = clockState();
    long long micros = s.set ? s.micros : systemMicros();
    long long sec = micros / 1000000LL;
    long long usec = micros % 1000000LL;
    // Division truncates toward zero, so times before the epoch need a borrow to keep tv_usec
    // within 0 to 999999: -250000 becomes -1 s and 750000 us.
    if (usec < 0) {
        usec += 1000000LL;
        sec -= 1;
    }
    out->tv_sec = static_cast<long>(sec);
    out->tv_usec = static_cast<int>(usec);
}

void CCClock::set(long seconds, int microseconds)
{
    ClockState& s = clockState();
    s.set = true;
    // The microseconds may exceed a second, since now() splits the sum again: 5 s and 1500000 us
    // read back as 6 s and 500000 us.
    s.micros = static_cast<long long>(seconds) * 1000000LL + microseconds;
}

void CCClock::freeze()
{
    ClockState& s = clockState();
    if (!s.set) {
        s.micros = systemMicros();
        s.set = true;
    }
}

void CCClock::advance(double seconds)
{
    freeze();
    clockState().micros += std::llround(seconds * 1e6);
}

void CCClock::useSystemTime()
{
    clockState().set = false;
}

bool CCClock::isSet()
{
    return clockState().set;
}

int ccGetTimeOfDay(ccTimeValue* time, void* zone)
{
    (void)zone;
    if (time != nullptr) {
        CCClock::now(time);
    }
    return 0;
}

// Gives b minus a in seconds, negative when b is earlier. From 1 s 900000 us to 3 s 100000 us it
// is 2 - 0.8 = 1.2.
double ccTimeDifference(const ccTimeValue& a, const ccTimeValue& b)
{
    return static_cast<double>(b.tv_sec - a.tv_sec) + (b.tv_usec - a.tv_usec) / 1000000.0;
}

}  // namespace engine
