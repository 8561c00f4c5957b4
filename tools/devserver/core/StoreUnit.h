#pragma once

// What the server keeps of its players in memory, and the one way a
// request's changes reach the store: a unit of work. A request (a gateway
// batch whole, an account endpoint, a game login, a clock leap) changes the
// accounts, records, sessions and receipts through the unit, which
// remembers what each it touched was before; commit() writes those that
// changed in one transaction, or, when the store refuses it, puts every one
// of them back as it was, indexes and all, so memory and the store never
// part. Nothing else is looked at: a commit's work follows what its
// requests touched, whatever the store holds. One unit is open at a time
// (the server's lock), from one commit to the next.

#include "tools/devserver/ReceiptBook.h"
#include "tools/devserver/core/AccountBook.h"
#include "tools/devserver/core/CodeBook.h"
#include "tools/devserver/core/PlayerStore.h"
#include "tools/devserver/core/SessionBook.h"

#include "game/foundation/json/JsonBox.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace devserver {

// How long a game session is known after its last request (machine time).
constexpr long long kSessionSeconds = 24 * 3600;
// Sessions that ran out, dropped at most by one new session: more than one,
// so those that run out never pile up, and few, so a login costs the same
// whatever the store holds.
constexpr int kSessionsSweptPerLogin = 8;
// Sessions a player keeps on one game server: the newest, enough for a few
// devices at once. A new one past them ends the one that runs out first, so
// a flood of game logins makes no more.
constexpr std::size_t kSessionsPerPlayer = 4;

class StoreUnit {
public:
    using Account = StoredAccount;
    using Session = StoredSession;
    using Players = std::map<std::string, JsonBox::JsonValue>;

    explicit StoreUnit(std::atomic<long long>& clockOffset);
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

    // The accounts, found through their indexes (AccountBook).
    const AccountBook& accounts() const { return accounts_; }
    // `account` kept as it is (a new uid added, a known one replaced),
    // taken into the unit: written at the commit, put back at a refusal.
    const Account& putAccount(const Account& account);
    // A uid for a new account: the next of the count, passing over every
    // uid in use (an account's, a record's, one reserved), so the cost is
    // the few it passes, whatever the store holds. The count moves on in
    // the unit.
    std::string newUid();
    // Uids no new account takes: those the world's stand-ins use.
    void reserveUids(std::set<std::string> uids) { reservedUids_ = std::move(uids); }

    // The record of `uid`, taken into the unit: what the request does to it
    // is written at the commit or put back at a refusal. A player the server
    // does not know yet gets a null record to fill.
    JsonBox::JsonValue& player(const std::string& uid);
    const Players& players() const { return players_; }
    // The uid whose record holds the recommendation code `code` as memory
    // holds it now; empty when none does. Found through the codes' index
    // and, for the records the open unit took, in those records themselves:
    // never by walking the others.
    std::string codeHolder(const std::string& code) const;
    // `wanted` when no record but `uid`'s holds it; otherwise a code made
    // from it that none holds, so that a code names one player.
    std::string unheldCode(const std::string& wanted, const std::string& uid) const;

    // The session of `sid` (as the game holds it) on server `serverId`, its
    // time renewed (at most once a minute) in the unit; null when there is
    // none or it ran out.
    const Session* useSession(const std::string& sid, int serverId, long long machineNow);
    // A new session of `sid`, known for kSessionSeconds; a few of those that
    // ran out go (kSessionsSweptPerLogin), and the player's oldest on that
    // server beyond kSessionsPerPlayer.
    void startSession(const std::string& sid, Session session, long long machineNow);
    const SessionBook& sessions() const { return sessions_; }

    // The receipts credited on the whole server; a credit is part of the unit.
    ReceiptBook& receipts() { return receipts_; }

    // The unit's changes to the store in one transaction, and a new unit
    // begun. False when the store refused them: every change of the unit is
    // undone in memory as well, and `why` says what the store said.
    bool commit(std::string& why);

    // commit() in three steps, so that the writing needs no lock: what the
    // unit writes, taken from memory; the writing, which touches the store
    // alone; and memory brought in line with the outcome (the unit forgotten,
    // or undone), a new unit begun.
    struct Writes {
        struct Record {
            std::string uid;
            std::string text;
        };
        std::vector<Account> accounts;
        std::vector<Record> records;
        std::vector<std::pair<std::string, std::optional<Session>>> sessions;  // none: dropped
        std::vector<std::pair<std::string, std::string>> receipts;
        std::vector<std::pair<std::string, long long>> settings;
        bool empty() const
        {
            return accounts.empty() && records.empty() && sessions.empty() && receipts.empty() &&
                settings.empty();
        }
    };
    std::unique_ptr<Writes> prepare();
    bool write(const Writes& writes, std::string& why);
    void finish(const Writes& writes, bool written);

private:
    std::map<std::string, long long> settings() const;
    // The session `keptSid` taken into the unit (its state before, once).
    void takeSession(const std::string& keptSid);
    void undo();
    void forgetUnit();

    std::atomic<long long>& clockOffset_;
    long long nextUid_ = 20001;
    std::set<std::string> reservedUids_;
    std::unique_ptr<PlayerStore> store_;
    AccountBook accounts_;
    Players players_;
    // The records' codes as the store holds them: put in step at each
    // commit, untouched by an undo.
    CodeBook codes_;
    SessionBook sessions_;
    ReceiptBook receipts_;
    // The settings as the store holds them.
    std::map<std::string, long long> storedSettings_;
    // The unit: what it took, each as it was before (none: it was not there).
    std::unordered_map<std::string, std::optional<Account>> accountsBefore_;
    std::unordered_map<std::string, std::optional<JsonBox::JsonValue>> playersBefore_;
    std::unordered_map<std::string, std::optional<Session>> sessionsBefore_;
};

}  // namespace devserver
