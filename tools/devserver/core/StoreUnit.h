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
#include <functional>
#include <map>
#include <memory>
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
    // folder made when missing; false with the reason in `why`.
    bool open(const std::string& path, std::string& why);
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

}  // namespace devserver
