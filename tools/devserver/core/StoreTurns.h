#pragma once

#include "tools/devserver/core/StoreUnit.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

namespace devserver {

// Turns at the players: one request at a time changes them (the server's
// lock), a unit being written holds back the next changes until it is on
// disk, and the requests that came meanwhile share the next unit, written
// once for all of them, each answered by its outcome (a group commit: one
// write to disk serves every player that waited for it).
class StoreTurns {
public:
    StoreTurns(std::mutex& mutex, StoreUnit& unit) : mutex_(mutex), unit_(unit) { }

    // The lock, held from when no unit is being written; every request that
    // changes the players takes it. A turn that ends without commit() while
    // the unit it leaves waits to be written, with no turn after it, writes it.
    class Turn {
    public:
        explicit Turn(StoreTurns& turns);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;
        // The unit's changes on disk: true once they are; false, every
        // change of the unit undone and the reason in `why`, when the store
        // refused them. When more turns wait to join the unit, the last of
        // them writes it and this one waits for the outcome.
        bool commit(std::string& why);

    private:
        StoreTurns& turns_;
        std::unique_lock<std::mutex> lock_;
        bool committed_ = false;
    };

    // Turns waiting now for the unit being written to be on disk, and the
    // units written since the start: what the tests of the group commit
    // look at. Each takes the lock.
    int waiting() const;
    int unitsWritten() const;

private:
    struct Outcome {
        bool done = false;
        bool written = false;
        std::string why;
    };
    bool writeUnit(std::unique_lock<std::mutex>& lock, std::string& why);

    std::mutex& mutex_;
    StoreUnit& unit_;
    std::condition_variable changed_;
    bool writing_ = false;
    int waiting_ = 0;  // turns waiting for the unit being written
    bool joined_ = false;  // a turn waits for the open unit to be written
    int written_ = 0;  // units written (or refused) since the start
    std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
};

}  // namespace devserver
