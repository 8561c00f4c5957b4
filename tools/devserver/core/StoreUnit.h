#pragma once

// What the server keeps of its players in memory, and the one way a
// request's changes reach the store: a unit of work. A request (a gateway
// batch whole, an account endpoint, a game login, a clock leap) changes the
// records, sessions and receipts through the unit, which remembers what
// each was before; commit() writes them in one transaction, or, when the
// store refuses it, puts every one of them back as it was, so memory and
// the store never part. The accounts and the next uid stay with the account
// endpoints: the unit writes those of them that differ from what the store
// holds, and puts them back the same way. One unit is open at a time (the
// server's lock), from one commit to the next.

#include "tools/devserver/ReceiptBook.h"
#include "tools/devserver/core/PlayerStore.h"

#include "game/foundation/json/JsonBox.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace devserver {

// How long a game session is known after its last request (machine time).
constexpr long long kSessionSeconds = 24 * 3600;

class StoreUnit {
public:
    using Account = StoredAccount;
    using Session = StoredSession;
    using Players = std::map<std::string, JsonBox::JsonValue>;

    StoreUnit(std::vector<Account>& accounts, long long& nextUid, std::atomic<long long>& clockOffset);
    ~StoreUnit();
    StoreUnit(const StoreUnit&) = delete;
    StoreUnit& operator=(const StoreUnit&) = delete;

    // Opens the store at `path` (":memory:" or empty: one in memory), its
    // folder made when missing, as `how` says (PlayerStore::open); false
    // with the reason in `why`.
    bool open(const std::string& path, std::string& why, const StoreOpening& how = StoreOpening());
    bool isOpen() const { return store_ != nullptr; }
    const std::string& path() const;

    // Takes what the store holds, or, when `anew` or the store was never
    // filled, what `content` fills in (the store emptied first). Receipts an
    // older record kept move to the receipt book, sessions that ran out by
    // `machineNow` are dropped. Memory takes it only once the store has it;
    // false, nothing taken and the reason in `why`, otherwise.
    bool load(bool anew, const std::function<void(StoreContents&)>& content, long long machineNow,
        std::string& why);

    // The record of `uid`, taken into the unit: what the request does to it
    // is written at the commit or put back at a refusal. A player the server
    // does not know yet gets a null record to fill.
    JsonBox::JsonValue& player(const std::string& uid);
    const Players& players() const { return players_; }
    // The session `sid` on server `serverId`, its time renewed (at most once
    // a minute) in the unit; null when there is none or it ran out.
    const Session* useSession(const std::string& sid, int serverId, long long machineNow);
    // A new session, known for kSessionSeconds; those that ran out go.
    void startSession(const std::string& sid, Session session, long long machineNow);
    const std::map<std::string, Session>& sessions() const { return sessions_; }
    // The receipts credited on the whole server; a credit is part of the unit.
    ReceiptBook& receipts() { return receipts_; }

    // The unit's changes to the store in one transaction, and a new unit
    // begun. False when the store refused them: every change of the unit is
    // undone in memory as well, and `why` says what the store said.
    bool commit(std::string& why);

    // commit() in three steps, so that the writing needs no lock: what the
    // unit writes, taken from memory; the writing, which touches the store
    // alone; and memory brought in line with the outcome (what the store
    // holds noted, or the unit undone), a new unit begun.
    struct Writes;
    std::unique_ptr<Writes> prepare();
    bool write(const Writes& writes, std::string& why);
    void finish(const Writes& writes, bool written);

private:
    struct Before {
        bool existed = false;
        JsonBox::JsonValue record;
    };
    std::map<std::string, long long> settings() const;
    void undo();
    void forgetUnit();

    std::vector<Account>& accounts_;
    long long& nextUid_;
    std::atomic<long long>& clockOffset_;
    std::unique_ptr<PlayerStore> store_;
    Players players_;
    std::map<std::string, Session> sessions_;
    ReceiptBook receipts_;
    // What the store holds: a hash of each record's text, the accounts and
    // the settings.
    std::map<std::string, size_t> storedRecords_;
    std::map<std::string, Account> storedAccounts_;
    std::map<std::string, long long> storedSettings_;
    // The unit: the records and sessions it took, each as it was before.
    std::map<std::string, Before> playersBefore_;
    std::map<std::string, std::unique_ptr<Session>> sessionsBefore_;
};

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
    std::shared_ptr<Outcome> outcome_ = std::make_shared<Outcome>();
};

}  // namespace devserver
