#pragma once
// The connection cap's refusals in the log, one line a second per address
// at most: a client stuck on connecting from one address was refused tens
// of thousands of times a minute, a line each (a gigabyte of log an hour).
// The first refusal of an address is written whole; those after it are
// counted, and once its second is over the count is written in one line
// ("refused 812 more connections from 10.0.0.7 in the last second ..."),
// which starts the next second. An address not refused for a whole second
// starts again with a whole line.

#include <chrono>
#include <functional>
#include <map>
#include <string>

namespace devserver {

class RefusalLines {
public:
    using Clock = std::chrono::steady_clock;
    using Now = std::function<Clock::time_point()>;
    using Write = std::function<void(const std::string&)>;

    // `now` null: the machine's steady clock. `why` ends every count's line
    // (": 128 connections from that address ...").
    RefusalLines(Now now, Write write, std::string why);

    // One refusal of `peer`, whose whole line is `line`: written, or counted.
    void refused(const std::string& peer, const std::string& line);
    // Writes the counts of the seconds that are over.
    void settle();
    // How long until the next count falls due; Clock::duration::max() when
    // none is pending.
    Clock::duration untilDue() const;

private:
    struct Second {
        Clock::time_point start;
        long long counted = 0;
    };
    // Ends `peer`'s second when it is over at `now`: its count written and
    // the next second begun, or the address forgotten after a second
    // without refusals. False when it was forgotten.
    bool settlePeer(std::map<std::string, Second>::iterator& it, Clock::time_point now);
    Clock::time_point time() const;

    Now now_;
    Write write_;
    std::string why_;
    std::map<std::string, Second> peers_;
};

}  // namespace devserver
