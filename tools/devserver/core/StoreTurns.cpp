// Turns at the players, and the group commit of their units.
#include "tools/devserver/core/StoreTurns.h"

namespace devserver {

StoreTurns::Turn::Turn(StoreTurns& turns) : turns_(turns), lock_(turns.mutex_)
{
    ++turns_.waiting_;
    turns_.changed_.wait(lock_, [this] { return !turns_.writing_; });
    --turns_.waiting_;
}

StoreTurns::Turn::~Turn()
{
    // The last turn of a unit others wait on writes it, whatever it did.
    if (!committed_ && turns_.joined_ && turns_.waiting_ == 0) {
        std::string why;
        turns_.writeUnit(lock_, why);
    }
}

bool StoreTurns::Turn::commit(std::string& why)
{
    committed_ = true;
    if (turns_.waiting_ == 0)
        return turns_.writeUnit(lock_, why);
    // More turns wait to join this unit: the last of them writes it.
    std::shared_ptr<Outcome> outcome = turns_.outcome_;
    turns_.joined_ = true;
    turns_.changed_.wait(lock_, [&] { return outcome->done; });
    why = outcome->why;
    return outcome->written;
}

int StoreTurns::waiting() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
}

int StoreTurns::unitsWritten() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

bool StoreTurns::writeUnit(std::unique_lock<std::mutex>& lock, std::string& why)
{
    std::shared_ptr<Outcome> outcome = outcome_;
    outcome_ = std::make_shared<Outcome>();
    joined_ = false;
    writing_ = true;
    const std::unique_ptr<StoreUnit::Writes> writes = unit_.prepare();
    // Written without the lock: what does not change the players (logs,
    // faults, snapshots) goes on meanwhile, and the turns that come gather
    // for the next unit.
    lock.unlock();
    const bool written = unit_.write(*writes, why);
    lock.lock();
    unit_.finish(*writes, written);
    ++written_;
    writing_ = false;
    outcome->done = true;
    outcome->written = written;
    outcome->why = why;
    changed_.notify_all();
    return written;
}

}  // namespace devserver
