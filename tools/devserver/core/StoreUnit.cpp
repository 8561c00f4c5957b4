// The players in memory and the unit of work that carries a request's
// changes to the store whole, or undoes them whole.
#include "tools/devserver/core/StoreUnit.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <set>

namespace devserver {

using JsonBox::JsonValue;

namespace {

size_t textHash(const std::string& text)
{
    return std::hash<std::string>()(text);
}

}  // namespace

StoreUnit::StoreUnit(std::vector<Account>& accounts, long long& nextUid, std::atomic<long long>& clockOffset)
    : accounts_(accounts), nextUid_(nextUid), clockOffset_(clockOffset)
{ }

StoreUnit::~StoreUnit() = default;

bool StoreUnit::open(const std::string& path, std::string& why, const StoreOpening& how)
{
    // The store makes its own folder, the owner's alone.
    const std::string where = path.empty() ? std::string(":memory:") : path;
    store_ = PlayerStore::open(where, why, how);
    return store_ != nullptr;
}

const std::string& StoreUnit::path() const
{
    static const std::string none;
    return store_ ? store_->path() : none;
}

std::map<std::string, long long> StoreUnit::settings() const
{
    return {{"seeded", 1}, {"next_uid", nextUid_}, {"clock_offset", clockOffset_.load()}};
}

bool StoreUnit::load(
    bool anew, const std::function<void(StoreContents&)>& content, long long machineNow, std::string& why)
{
    StoreContents contents;
    if (!store_->load(contents, why)) {
        why = "the store " + path() + " cannot be read: " + why;
        return false;
    }
    const bool fresh = anew || !contents.settings.count("seeded");
    if (fresh) {
        contents = StoreContents();
        content(contents);
    }
    // Receipts an older record kept are the server's to keep now.
    std::set<std::string> moved;
    std::map<std::string, std::string> movedReceipts;
    for (auto& player : contents.players)
        if (moveRecordReceipts(player.first, player.second, movedReceipts))
            moved.insert(player.first);
    for (const auto& receipt : movedReceipts)
        contents.receipts.emplace(receipt.first, receipt.second);
    // Sessions that ran out are forgotten.
    std::vector<std::string> expired;
    for (auto it = contents.sessions.begin(); it != contents.sessions.end();) {
        if (it->second.expires <= machineNow) {
            expired.push_back(it->first);
            it = contents.sessions.erase(it);
        } else {
            ++it;
        }
    }
    // Uids go on from the highest one known.
    const auto setting = [&](const char* name) {
        auto found = contents.settings.find(name);
        return found == contents.settings.end() ? 0LL : found->second;
    };
    long long nextUid = std::max(20001LL, setting("next_uid"));
    for (const Account& account : contents.accounts)
        if (!account.uid.empty() && account.uid.find_first_not_of("0123456789") == std::string::npos &&
            account.uid.size() < 18)
            nextUid = std::max(nextUid, std::atoll(account.uid.c_str()) + 1);
    const std::map<std::string, long long> settings = {
        {"seeded", 1}, {"next_uid", nextUid}, {"clock_offset", setting("clock_offset")}};

    // The store first, in one transaction: a fresh start empties it as the
    // content comes in; otherwise only what loading changed is written.
    std::map<std::string, size_t> hashes;
    {
        PlayerStore::Transaction transaction(*store_);
        if (fresh)
            transaction.clearAll();
        for (const Account& account : contents.accounts)
            if (fresh)
                transaction.putAccount(account);
        for (const auto& player : contents.players) {
            const std::string text = player.second.toCompactString();
            hashes[player.first] = textHash(text);
            if (fresh || moved.count(player.first))
                transaction.putPlayer(player.first, text);
        }
        for (const auto& session : contents.sessions)
            if (fresh)
                transaction.putSession(session.first, session.second);
        for (const std::string& sid : expired)
            transaction.dropSession(sid);
        for (const auto& receipt : contents.receipts)
            if (fresh || movedReceipts.count(receipt.first))
                transaction.putReceipt(receipt.first, receipt.second);
        for (const auto& value : settings)
            if (fresh || setting(value.first.c_str()) != value.second ||
                !contents.settings.count(value.first))
                transaction.putSetting(value.first, value.second);
        if (!transaction.commit(why)) {
            why = "the store " + path() + " refused a write: " + why;
            return false;
        }
    }

    // Memory takes what the store holds now.
    storedAccounts_.clear();
    for (const Account& account : contents.accounts)
        storedAccounts_[account.uid] = account;
    storedRecords_ = std::move(hashes);
    storedSettings_ = settings;
    accounts_ = std::move(contents.accounts);
    players_ = std::move(contents.players);
    sessions_ = std::move(contents.sessions);
    receipts_.replace(std::move(contents.receipts));
    nextUid_ = nextUid;
    clockOffset_ = settings.at("clock_offset");
    forgetUnit();
    return true;
}

JsonValue& StoreUnit::player(const std::string& uid)
{
    auto found = players_.find(uid);
    if (!playersBefore_.count(uid)) {
        Before before;
        before.existed = found != players_.end();
        if (before.existed)
            before.record = found->second;
        playersBefore_.emplace(uid, std::move(before));
    }
    return found != players_.end() ? found->second : players_[uid];
}

const StoreUnit::Session* StoreUnit::useSession(const std::string& sid, int serverId, long long machineNow)
{
    auto session = sessions_.find(sid);
    if (session == sessions_.end() || session->second.serverId != serverId)
        return nullptr;
    const bool ranOut = session->second.expires <= machineNow;
    // Renewed, and so written, at most once a minute.
    const bool renewed = !ranOut && session->second.expires - machineNow < kSessionSeconds - 60;
    if (ranOut || renewed)
        sessionsBefore_.emplace(sid, std::unique_ptr<Session>(new Session(session->second)));
    if (ranOut) {
        sessions_.erase(session);
        return nullptr;
    }
    if (renewed)
        session->second.expires = machineNow + kSessionSeconds;
    return &session->second;
}

void StoreUnit::startSession(const std::string& sid, Session session, long long machineNow)
{
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->second.expires <= machineNow) {
            sessionsBefore_.emplace(it->first, std::unique_ptr<Session>(new Session(it->second)));
            it = sessions_.erase(it);
        } else {
            ++it;
        }
    }
    auto held = sessions_.find(sid);
    sessionsBefore_.emplace(
        sid, held == sessions_.end() ? nullptr : std::unique_ptr<Session>(new Session(held->second)));
    session.expires = machineNow + kSessionSeconds;
    sessions_[sid] = std::move(session);
}

struct StoreUnit::Writes {
    struct Record {
        std::string uid;
        std::string text;
        size_t hash;
    };
    std::vector<Account> accounts;
    std::vector<Record> records;
    std::vector<std::pair<std::string, std::unique_ptr<Session>>> sessions;  // null: dropped
    std::vector<std::pair<std::string, std::string>> receipts;
    std::vector<std::pair<std::string, long long>> settings;
    bool empty() const
    {
        return accounts.empty() && records.empty() && sessions.empty() && receipts.empty() &&
            settings.empty();
    }
};

std::unique_ptr<StoreUnit::Writes> StoreUnit::prepare()
{
    std::unique_ptr<Writes> writes(new Writes());
    for (const Account& account : accounts_) {
        auto stored = storedAccounts_.find(account.uid);
        if (stored == storedAccounts_.end() || stored->second != account)
            writes->accounts.push_back(account);
    }
    for (const auto& taken : playersBefore_) {
        auto player = players_.find(taken.first);
        if (player == players_.end())
            continue;
        std::string text = player->second.toCompactString();
        const size_t hash = textHash(text);
        auto stored = storedRecords_.find(taken.first);
        if (stored == storedRecords_.end() || stored->second != hash)  // read, not changed: not written
            writes->records.push_back(Writes::Record {taken.first, std::move(text), hash});
    }
    for (const auto& taken : sessionsBefore_) {
        auto session = sessions_.find(taken.first);
        writes->sessions.emplace_back(taken.first,
            session == sessions_.end() ? nullptr : std::unique_ptr<Session>(new Session(session->second)));
    }
    writes->receipts = receipts_.added();
    for (const auto& setting : settings()) {
        auto stored = storedSettings_.find(setting.first);
        if (stored == storedSettings_.end() || stored->second != setting.second)
            writes->settings.push_back(setting);
    }
    return writes;
}

bool StoreUnit::write(const Writes& writes, std::string& why)
{
    if (!store_ || writes.empty())
        return true;
    PlayerStore::Transaction transaction(*store_);
    for (const Account& account : writes.accounts)
        transaction.putAccount(account);
    for (const Writes::Record& record : writes.records)
        transaction.putPlayer(record.uid, record.text);
    for (const auto& session : writes.sessions) {
        if (session.second)
            transaction.putSession(session.first, *session.second);
        else
            transaction.dropSession(session.first);
    }
    for (const auto& receipt : writes.receipts)
        transaction.putReceipt(receipt.first, receipt.second);
    for (const auto& setting : writes.settings)
        transaction.putSetting(setting.first, setting.second);
    return transaction.commit(why);
}

void StoreUnit::finish(const Writes& writes, bool written)
{
    if (!written)
        return undo();
    for (const Account& account : writes.accounts)
        storedAccounts_[account.uid] = account;
    for (const Writes::Record& record : writes.records)
        storedRecords_[record.uid] = record.hash;
    for (const auto& setting : writes.settings)
        storedSettings_[setting.first] = setting.second;
    forgetUnit();
}

bool StoreUnit::commit(std::string& why)
{
    const std::unique_ptr<Writes> writes = prepare();
    const bool written = write(*writes, why);
    finish(*writes, written);
    return written;
}

void StoreUnit::undo()
{
    for (auto& taken : playersBefore_) {
        if (taken.second.existed)
            players_[taken.first] = std::move(taken.second.record);
        else
            players_.erase(taken.first);
    }
    for (auto& taken : sessionsBefore_) {
        if (taken.second)
            sessions_[taken.first] = *taken.second;
        else
            sessions_.erase(taken.first);
    }
    receipts_.takeBack(0);
    // The accounts as the store holds them: new ones go, changed ones come back.
    accounts_.erase(std::remove_if(accounts_.begin(), accounts_.end(),
                        [&](const Account& account) { return !storedAccounts_.count(account.uid); }),
        accounts_.end());
    for (Account& account : accounts_)
        account = storedAccounts_.at(account.uid);
    nextUid_ = storedSettings_.at("next_uid");
    clockOffset_ = storedSettings_.at("clock_offset");
    forgetUnit();
}

void StoreUnit::forgetUnit()
{
    playersBefore_.clear();
    sessionsBefore_.clear();
    receipts_.forgetAdded();
}

// ---------------------------------------------------------------- turns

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
    writing_ = false;
    outcome->done = true;
    outcome->written = written;
    outcome->why = why;
    changed_.notify_all();
    return written;
}

}  // namespace devserver
