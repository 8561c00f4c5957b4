// The server's life cycle, its log and its content.
#include "tools/devserver/GameTables.h"
#include "tools/devserver/PasswordHash.h"
#include "tools/devserver/StartRecords.h"
#include "tools/devserver/core/ServerCommon.h"
#include "tools/devserver/handlers/StandIns.h"

#include "game/foundation/crypto/MD5.h"
#include "game/foundation/device/TerminalText.h"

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
      replyMode_(options_.replyMode),
      hashing_(options_.hashingPool
              ? options_.hashingPool
              : std::make_shared<HashingPool>(options_.passwordHashThreads, options_.passwordHashQueue))
{
    for (const auto& f : options_.faults) {
        faults_[f.first] = FaultSetting {f.second, -1, {}};
        faultFirings_[f.first] = FaultFiring {f.second, 0};
    }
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
    std::string line = terminalText(text, kLogLineLength);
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
    log(terminalText(method, kLoggedMethodLength) + " " + terminalText(logged, kLoggedPathLength) + " " +
        rest);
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
    // Checked and moved under the lock, so two leaps at once cannot both
    // pass, and a leap the store refuses is undone alone.
    StoreTurns::Turn turn(turns_);
    const long long offset = clockOffset_.load();
    if (seconds < 0 || seconds > kMostClockLeapSeconds || offset > kMostClockLeapSeconds - seconds)
        return false;
    clockOffset_ = offset + seconds;
    // The leap stays with the store: the timers its records hold were set
    // on the leapt clock.
    return commit(turn);
}

bool DevServer::reloadContent()
{
    StoreTurns::Turn turn(turns_);
    return reloadContentLocked();
}

bool DevServer::reset()
{
    StoreTurns::Turn turn(turns_);
    // The round ends before the counts are forgotten: a login of the round
    // that counts a failure after them finds its round ended and takes the
    // count back.
    endFaultRoundLocked();
    return reloadContentLocked();
}

bool DevServer::reloadContentLocked()
{
    accountQuota_.clear();
    loginGuard_.clear();
    return loadContentLocked(true);
}

std::string defaultStorePath(const std::string& newPlayerRecord)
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
    const bool own = newPlayerRecord.empty() || newPlayerRecord == "road";
    return folder + "/vastmerel/devserver-players" + (own ? "" : "-" + newPlayerRecord) + ".sqlite";
}

void DevServer::contentStore(StoreContents& contents)
{
    const fs::path root(options_.contentDir);
    JsonValue accounts = JsonValue::parseFile((root / "accounts.json").string());
    for (const JsonValue& a : accounts.arrayOrEmpty()) {
        Account account;
        account.email = a["email"].stringOrEmpty();
        // Hashed once a process; on the hashing threads all the same.
        hashing_->runWaiting([&] {
            account.password =
                keptContentPassword(a["password"].stringOrEmpty(), options_.passwordHashIterations);
        });
        account.uid = a["uid"].stringOrEmpty();
        account.mac = keptDigest(a["mac"].stringOrEmpty());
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
    StoreOpening how;
    how.fresh = options_.freshStore;
    how.note = [this](const std::string& line) { log(line); };
    if (!store_.isOpen() && !store_.open(options_.storePath, why, how)) {
        log(why);
        return false;
    }
    if (!store_.load(
            anew, [this](StoreContents& contents) { contentStore(contents); }, nowSeconds(), why)) {
        log(why);
        return false;
    }
    world_ = world;
    store_.reserveUids(standInUids(world_));
    playerTemplate_ = tmpl;
    unshown_.clear();
    selectTokens_.clear();
    hotFiles_.clear();
    hotOrder_.clear();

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

bool DevServer::commit(StoreTurns::Turn& turn)
{
    std::string why;
    if (turn.commit(why))
        return true;
    log("the store " + store_.path() + " refused a write (the request undone): " + why);
    return false;
}

void DevServer::storeFailure(httplib::Response& res)
{
    res.status = 503;
    t_emptyBody = true;
    t_note += " refused: the store cannot be written";
}

bool DevServer::bind()
{
    if (!controlTokenUsable())
        return false;
    {
        StoreTurns::Turn turn(turns_);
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
        store_.path());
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
    // ./run.sh (scripts/start-devserver.sh) takes the server as ready at
    // this line, and the tests' server processes read their address in it.
    log("listening on " + baseUrl() + " with content " + options_.contentDir + ", players in " +
        store_.path());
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
