// The players in memory and the unit of work that carries a request's
// changes to the store whole, or undoes them whole.
#include "tools/devserver/core/StoreUnit.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <vector>

namespace devserver {

using JsonBox::JsonValue;

namespace {

// `wanted`, or when `taken` says it is taken, the first of wanted-2,
// wanted-3, ... it does not.
std::string freeCodeLike(const std::string& wanted, const std::function<bool(const std::string&)>& taken)
{
    if (!taken(wanted))
        return wanted;
    for (unsigned long long n = 2;; ++n) {
        std::string code = wanted + "-" + std::to_string(n);
        if (!taken(code))
            return code;
    }
}

// Each code two or more records hold left with the first uid, the others
// given one no record holds; the uids whose records changed.
std::vector<std::string> mendSharedCodes(std::map<std::string, JsonValue>& players)
{
    std::set<std::string> codes;
    bool shared = false;
    for (const auto& player : players) {
        const std::string code = player.second["code"].stringOrEmpty();
        shared = (!code.empty() && !codes.insert(code).second) || shared;
    }
    std::vector<std::string> mended;
    if (!shared)
        return mended;
    std::set<std::string> seen;
    for (auto& player : players) {
        const std::string code = static_cast<const JsonValue&>(player.second)["code"].stringOrEmpty();
        if (code.empty() || seen.insert(code).second)
            continue;
        const std::string own = freeCodeLike(code, [&](const std::string& c) { return codes.count(c) > 0; });
        codes.insert(own);
        seen.insert(own);
        player.second["code"] = own;
        mended.push_back(player.first);
    }
    return mended;
}

}  // namespace

StoreUnit::StoreUnit(std::atomic<long long>& clockOffset) : clockOffset_(clockOffset)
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
    std::set<std::string> rewritten;
    std::map<std::string, std::string> movedReceipts;
    for (auto& player : contents.players)
        if (moveRecordReceipts(player.first, player.second, movedReceipts))
            rewritten.insert(player.first);
    // A code names one player: a code a store written by hand gave twice
    // stays with the first uid, the others get one of their own.
    for (const std::string& uid : mendSharedCodes(contents.players))
        rewritten.insert(uid);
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
    {
        PlayerStore::Transaction transaction(*store_);
        if (fresh)
            transaction.clearAll();
        for (const Account& account : contents.accounts)
            if (fresh)
                transaction.putAccount(account);
        for (const auto& player : contents.players)
            if (fresh || rewritten.count(player.first))
                transaction.putPlayer(player.first, player.second.toCompactString());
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
    storedSettings_ = settings;
    accounts_.replace(std::move(contents.accounts));
    players_ = std::move(contents.players);
    codes_.clear();
    for (const auto& player : players_)
        codes_.put(player.first, player.second["code"].stringOrEmpty());
    sessions_.replace(contents.sessions);
    receipts_.replace(std::move(contents.receipts));
    nextUid_ = nextUid;
    clockOffset_ = settings.at("clock_offset");
    forgetUnit();
    return true;
}

const StoreUnit::Account& StoreUnit::putAccount(const Account& account)
{
    if (!accountsBefore_.count(account.uid)) {
        const Account* held = accounts_.byUid(account.uid);
        accountsBefore_.emplace(account.uid, held ? std::optional<Account>(*held) : std::nullopt);
    }
    return accounts_.put(account);
}

std::string StoreUnit::newUid()
{
    // A stand-in's uid lies in the count's way (the 10,001st account would
    // meet 30001); a record or an account a store written by hand holds
    // beyond the count may too.
    for (;;) {
        std::string uid = std::to_string(nextUid_++);
        if (!reservedUids_.count(uid) && !accounts_.byUid(uid) && !players_.count(uid))
            return uid;
    }
}

JsonValue& StoreUnit::player(const std::string& uid)
{
    auto found = players_.find(uid);
    if (!playersBefore_.count(uid))
        playersBefore_.emplace(
            uid, found != players_.end() ? std::optional<JsonValue>(found->second) : std::nullopt);
    return found != players_.end() ? found->second : players_[uid];
}

void StoreUnit::takeSession(const std::string& keptSid)
{
    if (sessionsBefore_.count(keptSid))
        return;
    const Session* held = sessions_.find(keptSid);
    sessionsBefore_.emplace(keptSid, held ? std::optional<Session>(*held) : std::nullopt);
}

std::string StoreUnit::codeHolder(const std::string& code) const
{
    if (code.empty())
        return std::string();
    // The records the open unit took may hold other codes than the index
    // saw at the last commit; the others hold what it saw.
    for (const auto& taken : playersBefore_) {
        auto record = players_.find(taken.first);
        if (record != players_.end() && record->second["code"].stringOrEmpty() == code)
            return taken.first;
    }
    const std::string* holder = codes_.holder(code);
    return holder && !playersBefore_.count(*holder) ? *holder : std::string();
}

std::string StoreUnit::unheldCode(const std::string& wanted, const std::string& uid) const
{
    return freeCodeLike(wanted, [&](const std::string& code) {
        const std::string holder = codeHolder(code);
        return !holder.empty() && holder != uid;
    });
}

const StoreUnit::Session* StoreUnit::useSession(const std::string& sid, int serverId, long long machineNow)
{
    const std::string kept = keptDigest(sid);
    const Session* session = sessions_.find(kept);
    if (!session || session->serverId != serverId)
        return nullptr;
    const bool ranOut = session->expires <= machineNow;
    // Renewed, and so written, at most once a minute.
    const bool renewed = !ranOut && session->expires - machineNow < kSessionSeconds - 60;
    if (ranOut || renewed)
        takeSession(kept);
    if (ranOut) {
        sessions_.erase(kept);
        return nullptr;
    }
    if (renewed) {
        Session longer = *session;
        longer.expires = machineNow + kSessionSeconds;
        sessions_.put(kept, longer);
    }
    return sessions_.find(kept);
}

void StoreUnit::startSession(const std::string& sid, Session session, long long machineNow)
{
    for (int swept = 0; swept < kSessionsSweptPerLogin; ++swept) {
        const std::string ranOut = sessions_.firstRunOut(machineNow);
        if (ranOut.empty())
            break;
        takeSession(ranOut);
        sessions_.erase(ranOut);
    }
    for (const std::string& older :
        sessions_.beyondNewest(session.uid, session.serverId, kSessionsPerPlayer - 1)) {
        takeSession(older);
        sessions_.erase(older);
    }
    const std::string kept = keptDigest(sid);
    takeSession(kept);
    session.expires = machineNow + kSessionSeconds;
    sessions_.put(kept, session);
}

std::unique_ptr<StoreUnit::Writes> StoreUnit::prepare()
{
    // What the unit took and changed, compared with what it was: memory
    // held what the store holds when the unit began.
    std::unique_ptr<Writes> writes(new Writes());
    for (const auto& taken : accountsBefore_) {
        const Account* account = accounts_.byUid(taken.first);
        if (account && (!taken.second || *taken.second != *account))
            writes->accounts.push_back(*account);
    }
    for (const auto& taken : playersBefore_) {
        auto player = players_.find(taken.first);
        if (player == players_.end())
            continue;
        if (!taken.second || !(*taken.second == player->second))  // read, not changed: not written
            writes->records.push_back(Writes::Record {taken.first, player->second.toCompactString()});
    }
    for (const auto& taken : sessionsBefore_) {
        const Session* session = sessions_.find(taken.first);
        writes->sessions.emplace_back(taken.first, session ? std::optional<Session>(*session) : std::nullopt);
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
    for (const auto& setting : writes.settings)
        storedSettings_[setting.first] = setting.second;
    // The codes of the records the unit took, as the store holds them now.
    for (const auto& taken : playersBefore_) {
        const auto record = static_cast<const Players&>(players_).find(taken.first);
        codes_.put(
            taken.first, record == players_.end() ? std::string() : record->second["code"].stringOrEmpty());
    }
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
        if (taken.second)
            players_[taken.first] = std::move(*taken.second);
        else
            players_.erase(taken.first);
    }
    for (const auto& taken : sessionsBefore_) {
        if (taken.second)
            sessions_.put(taken.first, *taken.second);
        else
            sessions_.erase(taken.first);
    }
    for (const auto& taken : accountsBefore_) {
        if (taken.second)
            accounts_.put(*taken.second);
        else
            accounts_.erase(taken.first);
    }
    receipts_.takeBack(0);
    nextUid_ = storedSettings_.at("next_uid");
    clockOffset_ = storedSettings_.at("clock_offset");
    forgetUnit();
}

void StoreUnit::forgetUnit()
{
    accountsBefore_.clear();
    playersBefore_.clear();
    sessionsBefore_.clear();
    receipts_.forgetAdded();
}

}  // namespace devserver
