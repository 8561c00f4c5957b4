// The server's life cycle, its log and its content.
#include "tools/devserver/GameTables.h"
#include "tools/devserver/PasswordHash.h"
#include "tools/devserver/StartRecords.h"
#include "tools/devserver/core/ServerCommon.h"

#include "game/foundation/crypto/MD5.h"

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>
#include <vector>

namespace devserver {

using JsonBox::JsonValue;
namespace fs = std::filesystem;

namespace {

// The digest read in pieces: a hot-update file is never held whole.
bool fileDigest(const fs::path& path, std::string& md5)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    MD5_CTX context;
    std::vector<char> piece(1 << 16);
    while (in) {
        in.read(piece.data(), std::streamsize(piece.size()));
        if (in.gcount() > 0)
            context.update(piece.data(), unsigned(in.gcount()));
    }
    if (in.bad())
        return false;
    unsigned char digest[16];
    context.finish(digest);
    md5 = md5DigestToHex(digest);
    return true;
}

}  // namespace

DevServer::DevServer(DevServerOptions options)
    : options_(std::move(options)),
      server_(new GuardedServer(*this, options_)),
      replyMode_(options_.replyMode)
{
    for (const auto& f : options_.faults)
        faults_[f.first] = FaultSetting {f.second, -1};
}

DevServer::~DevServer()
{
    stop();
}

std::string DevServer::baseUrl() const
{
    return "http://" + options_.host + ":" + std::to_string(port_);
}

void DevServer::log(const std::string& text)
{
    // One request never makes more than one line, nor a line of any length.
    std::string line = printable(text, kLogLineLength);
    {
        std::lock_guard<std::mutex> lock(logMutex_);
        logLines_.push_back(line);
        while (logLines_.size() > options_.logLinesKept)
            logLines_.pop_front();
    }
    if (options_.logSink)
        options_.logSink(line);
    else
        std::fprintf(stderr, "[devserver] %s\n", line.c_str());
}

std::vector<std::string> DevServer::logLines() const
{
    std::lock_guard<std::mutex> lock(logMutex_);
    return std::vector<std::string>(logLines_.begin(), logLines_.end());
}

void DevServer::logRequest(const std::string& method, const std::string& path, const std::string& rest)
{
    // A query's values stay out of the log: nothing secret goes in a line.
    const size_t query = path.find('?');
    const std::string logged = query == std::string::npos ? path : path.substr(0, query) + "?...";
    log(printable(method, kLoggedMethodLength) + " " + printable(logged, kLoggedPathLength) + " " + rest);
}

std::vector<std::string> DevServer::gatewayBodies() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<std::string>(gatewayBodies_.begin(), gatewayBodies_.end());
}

void DevServer::clearGatewayBodies()
{
    std::lock_guard<std::mutex> lock(mutex_);
    gatewayBodies_.clear();
}

std::vector<FormPost> DevServer::formPosts() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<FormPost>(formPosts_.begin(), formPosts_.end());
}

void DevServer::clearFormPosts()
{
    std::lock_guard<std::mutex> lock(mutex_);
    formPosts_.clear();
}

long long DevServer::now() const
{
    return nowSeconds() + clockOffset_.load();
}

bool DevServer::advanceClock(long long seconds)
{
    // Checked and moved in one step, so two leaps at once cannot both pass.
    long long offset = clockOffset_.load();
    do {
        if (seconds < 0 || seconds > kMostClockLeapSeconds || offset > kMostClockLeapSeconds - seconds)
            return false;
    } while (!clockOffset_.compare_exchange_weak(offset, offset + seconds));
    // The leap stays with the store: the timers its records hold were set
    // on the leapt clock.
    std::lock_guard<std::mutex> lock(mutex_);
    commitLocked();
    return true;
}

bool DevServer::reloadContent()
{
    std::lock_guard<std::mutex> lock(mutex_);
    accountQuota_.clear();
    return loadContentLocked(true);
}

std::string defaultStorePath()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    std::string folder;
    if (dataHome && dataHome[0] == '/')
        folder = dataHome;
    else if (home && home[0])
        folder = std::string(home) + "/.local/share";
    else
        folder = "/tmp";
    return folder + "/vastmerel/devserver-players.sqlite";
}

bool DevServer::contentStore(StoreContents& contents)
{
    const fs::path root(options_.contentDir);
    contents = StoreContents();
    JsonValue accounts = JsonValue::parseFile((root / "accounts.json").string());
    for (const JsonValue& a : accounts.arrayOrEmpty()) {
        Account account;
        account.email = a["email"].stringOrEmpty();
        account.password = keptContentPassword(a["password"].stringOrEmpty());
        account.uid = a["uid"].stringOrEmpty();
        account.mac = a["mac"].stringOrEmpty();
        account.visitor = a["visitor"].boolOrFalse();
        account.verified = a["verified"].boolOrFalse();
        if (!account.uid.empty())
            contents.accounts.push_back(account);
    }
    std::error_code ec;
    for (fs::directory_iterator it(root / "players", ec), end; !ec && it != end; it.increment(ec)) {
        // Only numbered records are players; the others are records new accounts start from.
        const std::string stem = it->path().stem().string();
        if (it->path().extension() != ".json" || stem.empty() ||
            stem.find_first_not_of("0123456789") != std::string::npos)
            continue;
        JsonValue record = JsonValue::parseFile(it->path().string());
        if (record.holdsObject())
            contents.players[stem] = record;
    }
    contents.settings["seeded"] = 1;
    return true;
}

bool DevServer::loadContentLocked(bool anew)
{
    const fs::path root(options_.contentDir);
    JsonValue world = JsonValue::parseFile((root / "world.json").string());
    const std::string recordName = options_.newPlayerRecord.empty() ? "default" : options_.newPlayerRecord;
    JsonValue tmpl = loadStartRecord(options_.contentDir, recordName, GameTables::game());
    if (!world.holdsObject() || !tmpl.holdsObject()) {
        log("content folder " + options_.contentDir + " lacks world.json or players/" + recordName + ".json");
        return false;
    }
    std::string why;
    if (!store_) {
        const std::string path = options_.storePath.empty() ? std::string(":memory:") : options_.storePath;
        store_ = PlayerStore::open(path, why);
        if (!store_) {
            log(why);
            return false;
        }
    }
    StoreContents contents;
    if (!store_->load(contents, why)) {
        log("the store " + store_->path() + " cannot be read: " + why);
        return false;
    }
    const bool fromContent = anew || !contents.settings.count("seeded");
    if (fromContent)
        contentStore(contents);
    // Receipts an older record kept are the server's to keep now.
    std::set<std::string> moved;
    std::map<std::string, std::string> movedReceipts;
    for (auto& player : contents.players)
        if (moveRecordReceipts(player.first, player.second, movedReceipts))
            moved.insert(player.first);
    // Sessions that ran out are forgotten.
    const long long machineNow = nowSeconds();
    std::set<std::string> expired;
    for (auto it = contents.sessions.begin(); it != contents.sessions.end();) {
        if (it->second.expires <= machineNow) {
            expired.insert(it->first);
            it = contents.sessions.erase(it);
        } else {
            ++it;
        }
    }

    world_ = world;
    playerTemplate_ = tmpl;
    players_ = std::move(contents.players);
    accounts_ = std::move(contents.accounts);
    sessions_ = std::move(contents.sessions);
    receipts_.replace(std::move(contents.receipts));
    for (const auto& receipt : movedReceipts)
        receipts_.credit(receipt.first, receipt.second);
    unshown_.clear();
    selectTokens_.clear();
    hotFiles_.clear();
    hotOrder_.clear();
    clockOffset_ = contents.settings.count("clock_offset") ? contents.settings["clock_offset"] : 0;
    // Uids go on from the highest one known.
    nextUid_ = std::max(20001LL, contents.settings.count("next_uid") ? contents.settings["next_uid"] : 0);
    for (const Account& account : accounts_)
        if (!account.uid.empty() && account.uid.find_first_not_of("0123456789") == std::string::npos &&
            account.uid.size() < 18)
            nextUid_ = std::max(nextUid_, std::atoll(account.uid.c_str()) + 1);

    // What the store holds now; what differs from it is written below.
    dirtySessions_.clear();
    storedRecordHashes_.clear();
    storedAccounts_.clear();
    storedSettings_ = contents.settings;
    dirtyPlayers_ = moved;
    droppedSessions_ = expired;
    if (fromContent) {
        // A fresh start: everything the store held goes as the content's
        // accounts and players come in, in one transaction.
        clearStoreFirst_ = true;
        storedSettings_.clear();
        droppedSessions_.clear();
        for (const auto& player : players_)
            dirtyPlayers_.insert(player.first);
    } else {
        for (const Account& account : accounts_)
            storedAccounts_[account.uid] = account;
        for (const auto& player : players_)
            if (!moved.count(player.first))
                storedRecordHashes_[player.first] = std::hash<std::string>()(player.second.toCompactString());
    }
    if (!commitLocked())
        return false;

    std::error_code ec;
    const fs::path hot = options_.hotUpdateDir.empty() ? root / "hotupdate" : fs::path(options_.hotUpdateDir);
    for (fs::recursive_directory_iterator it(hot, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        HotFile file;
        file.file = it->path().string();
        if (!fileDigest(it->path(), file.md5))
            continue;
        const std::string path = it->path().lexically_relative(hot).generic_string();
        hotFiles_[path] = file;
        hotOrder_.push_back(path);
    }
    std::sort(hotOrder_.begin(), hotOrder_.end());
    return true;
}

bool DevServer::commitLocked()
{
    if (!store_)
        return true;
    std::vector<const Account*> accounts;
    for (const Account& account : accounts_) {
        auto stored = storedAccounts_.find(account.uid);
        if (stored == storedAccounts_.end() || stored->second != account)
            accounts.push_back(&account);
    }
    std::vector<std::pair<std::string, std::string>> records;  // uid, text
    std::vector<size_t> hashes;
    for (const std::string& uid : dirtyPlayers_) {
        auto player = players_.find(uid);
        if (player == players_.end())
            continue;
        std::string text = player->second.toCompactString();
        const size_t hash = std::hash<std::string>()(text);
        auto stored = storedRecordHashes_.find(uid);
        if (stored != storedRecordHashes_.end() && stored->second == hash)
            continue;  // read, not changed
        records.emplace_back(uid, std::move(text));
        hashes.push_back(hash);
    }
    const std::map<std::string, long long> settings = {
        {"seeded", 1}, {"next_uid", nextUid_}, {"clock_offset", clockOffset_.load()}};
    std::vector<std::pair<std::string, long long>> changedSettings;
    for (const auto& setting : settings) {
        auto stored = storedSettings_.find(setting.first);
        if (stored == storedSettings_.end() || stored->second != setting.second)
            changedSettings.push_back(setting);
    }
    if (!clearStoreFirst_ && accounts.empty() && records.empty() && dirtySessions_.empty() &&
        droppedSessions_.empty() && receipts_.added().empty() && changedSettings.empty()) {
        dirtyPlayers_.clear();
        return true;
    }

    PlayerStore::Transaction transaction(*store_);
    if (clearStoreFirst_)
        transaction.clearAll();
    for (const Account* account : accounts)
        transaction.putAccount(*account);
    for (const auto& record : records)
        transaction.putPlayer(record.first, record.second);
    for (const std::string& sid : droppedSessions_)
        transaction.dropSession(sid);
    for (const std::string& sid : dirtySessions_) {
        auto session = sessions_.find(sid);
        if (session != sessions_.end())
            transaction.putSession(sid, session->second);
    }
    for (const auto& receipt : receipts_.added())
        transaction.putReceipt(receipt.first, receipt.second);
    for (const auto& setting : changedSettings)
        transaction.putSetting(setting.first, setting.second);
    std::string why;
    if (!transaction.commit(why)) {
        log("the store " + store_->path() + " refused a write (kept for the next): " + why);
        return false;
    }
    for (const Account* account : accounts)
        storedAccounts_[account->uid] = *account;
    for (size_t i = 0; i < records.size(); ++i)
        storedRecordHashes_[records[i].first] = hashes[i];
    for (const auto& setting : changedSettings)
        storedSettings_[setting.first] = setting.second;
    dirtyPlayers_.clear();
    dirtySessions_.clear();
    droppedSessions_.clear();
    receipts_.forgetAdded();
    clearStoreFirst_ = false;
    return true;
}

void DevServer::storeFailure(httplib::Response& res)
{
    res.status = 503;
    t_emptyBody = true;
    t_note += " refused: the store cannot be written";
}

void DevServer::startSessionLocked(const std::string& sid, Session session)
{
    const long long machineNow = nowSeconds();
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->second.expires <= machineNow) {
            droppedSessions_.insert(it->first);
            dirtySessions_.erase(it->first);
            it = sessions_.erase(it);
        } else {
            ++it;
        }
    }
    session.expires = machineNow + kSessionSeconds;
    sessions_[sid] = std::move(session);
    dirtySessions_.insert(sid);
}

const DevServer::Session* DevServer::useSessionLocked(const std::string& sid, int serverId)
{
    auto session = sessions_.find(sid);
    if (session == sessions_.end() || session->second.serverId != serverId)
        return nullptr;
    const long long machineNow = nowSeconds();
    if (session->second.expires <= machineNow) {
        droppedSessions_.insert(sid);
        dirtySessions_.erase(sid);
        sessions_.erase(session);
        return nullptr;
    }
    // Renewed, and so written, at most once a minute.
    if (session->second.expires - machineNow < kSessionSeconds - 60) {
        session->second.expires = machineNow + kSessionSeconds;
        dirtySessions_.insert(sid);
    }
    return &session->second;
}

bool DevServer::bind()
{
    if (!controlTokenUsable())
        return false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!loadContentLocked(false))
            return false;
    }
    setupRoutes();
    std::string why;
    port_ = server_->bindExclusive(options_.host, options_.port, why);
    if (port_ <= 0) {
        port_ = 0;
        log("cannot bind " + options_.host + ":" + std::to_string(options_.port) + ": " + why);
        return false;
    }
    return true;
}

bool DevServer::start()
{
    if (!bind())
        return false;
    // The socket listens already: requests made from here on wait in its
    // queue, and a stop() before the loop runs ends it at once.
    thread_ = std::thread([this] { server_->serve(); });
    log("listening on " + baseUrl() + " with content " + options_.contentDir + ", players in " +
        store_->path());
    return true;
}

bool DevServer::run()
{
    // Every client whose request is still arriving holds a descriptor; the
    // usual soft limit of 1024 would stop accepting long before the limits
    // of the connection thread do.
    rlimit files {};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    if (!bind())
        return false;
    log("listening on " + baseUrl() + " with content " + options_.contentDir + ", players in " +
        store_->path());
    return server_->serve();
}

void DevServer::stop()
{
    {
        // Set under the stall lock so a stall between its check and its wait
        // still sees the wake-up.
        std::lock_guard<std::mutex> lock(stallMutex_);
        stopping_ = true;
    }
    stallCv_.notify_all();
    if (server_)
        server_->shutdown();
    if (thread_.joinable())
        thread_.join();
}

}  // namespace devserver
