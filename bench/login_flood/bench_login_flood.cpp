// Ordinary gateway batches beside a flood of wrong-password logins, and
// beside a flood of registrations, the development server in-process on
// 127.0.0.1 with the password hash's real iterations (50,000, tens of
// milliseconds of CPU each).
//
// Players, each on a thread of its own, post a gateway batch from 127.0.0.1
// ("player.getinfo", as the game's) and think 50 ms before the next: first
// alone, the reference, then beside flood clients, each from an address of
// its own (127.0.x.y) and each posting wrong passwords to the accounts made
// for the run, one after the other as fast as they are answered. Each flood
// runs with the server's failed-login bounds (10 an account from one
// address, 100 an account, 30 an address a minute) and again with none,
// where every login costs a hash. Then, with the bounds, the registration
// flood: clients all from one address (127.0.3.10), posting registrations
// one after the other, every other one an e-mail address already taken and
// the rest new ones, while a player logs in from 127.0.0.1 with the right
// password, e-mail login and game login, 20 times over the stretch. Prints,
// side by side, the batches' p99 beside each flood over the p99 alone, what
// the flood clients got and the hashes the server made a second, and the
// player's logins that ended with a session. A client does not wait after
// a refusal: the server holds a refused post's answer. First of all, the
// hashing pool alone (HashingPool.h: its threads, at their niceness): the
// wrong passwords it checks a second against a kept hash at the server's
// iterations, fed by twice as many callers as it has threads, beside one
// check's time on a thread of its own, with the machine's load meanwhile
// (--pool_only stops there).
//
//   bench_login_flood [--seconds=10] [--players=8] [--floods=32,200] [--accounts=64]
//                     [--registering=200] [--logins=20] [--hash_seconds=10] [--pool_only]
#include "tools/devserver/DevServer.h"
#include "tools/devserver/PasswordHash.h"

#include "bench/support/devserver_client.h"
#include "game/foundation/json/JsonBox.h"

#include <sched.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using JsonBox::JsonValue;
using Clock = std::chrono::steady_clock;
using namespace benchsupport;

namespace {

struct FloodSettings {
    // Some 1,500 batches a stretch: the p99 is not a handful of them.
    int seconds = 10;
    int players = 8;
    std::vector<int> floods = {32, 200};
    int accounts = 64;
    int registering = 200;  // the registration flood's clients (0: none)
    int logins = 20;  // the player's logins beside it
    int hashSeconds = 10;  // the hashing pool measured alone
    bool poolOnly = false;
};

// The players' batches over one stretch.
struct Batches {
    std::vector<double> ms;
    std::map<int, int> answers;
};

// What the flood clients got over one stretch.
struct Flood {
    int clients = 0;
    std::map<std::string, int> outcomes;  // "wrong password", "refused 1007", "answered 503", ...
    int posts = 0;
    double seconds = 0;
    size_t hashes = 0;  // passwords the server hashed or checked meanwhile
};

// What a flood client posts: its address, and its `n`th post.
struct FloodPosts {
    std::function<std::string(int client)> address;
    std::function<std::string(int client, int n)> post;
};

// The player's e-mail logins beside a flood: those that ended with a
// session, and how long each took.
struct Logins {
    int tried = 0;
    int withSession = 0;
    std::vector<double> ms;
};

std::string victimEmail(int n)
{
    return "victim-" + std::to_string(n) + "%40example.com";
}

// The flood client `c`'s own address: 127.0.1.10 on, two hundred to a
// third byte, none the game's own 127.0.0.1.
std::string floodAddress(int c)
{
    return "127.0." + std::to_string(1 + c / 200) + "." + std::to_string(10 + c % 200);
}

// The registration flood's address: one for all its clients.
const char kRegisteringAddress[] = "127.0.3.10";

std::string outcomeOf(const std::string& answer)
{
    Answer head;
    head.add(answer.data(), answer.size());
    bool whole;
    const int status = statusOf(head, whole);
    if (status != 200)
        return status == 0 ? "without an answer" : "answered " + std::to_string(status);
    const JsonValue reply = JsonValue::parseString(bodyOf(answer));
    if (reply["result"].intOrZero() == 1)
        return "answered 1";
    return "refused " + std::to_string(reply["data"].intOrZero());
}

// The players post their batches for `seconds`; what they measured.
Batches playBatches(int port, const std::vector<std::string>& sessions, int seconds)
{
    Batches out;
    std::mutex mutex;
    std::vector<std::thread> players;
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (const std::string& sid : sessions)
        players.emplace_back([&, sid] {
            const std::string batch = postRequest("/game/1/gateway.php", gatewayBody(sid));
            Batches mine;
            while (Clock::now() < end) {
                const Exchange e = exchange("127.0.0.1", port, batch);
                ++mine.answers[e.status];
                if (e.status)
                    mine.ms.push_back(e.ms);
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            std::lock_guard<std::mutex> lock(mutex);
            out.ms.insert(out.ms.end(), mine.ms.begin(), mine.ms.end());
            for (const auto& a : mine.answers)
                out.answers[a.first] += a.second;
        });
    for (std::thread& player : players)
        player.join();
    return out;
}

// `clients` flood clients post as `posts` says while the players post their
// batches, and, when `logins` is set, the player logs in that many times
// spread over the stretch; returns the players' figures and fills `flood`.
Batches beside(int port, const std::vector<std::string>& sessions, int clients, const FloodPosts& posts,
    const FloodSettings& settings, const devserver::HashingPool& pool, Flood& flood, Logins* logins = nullptr)
{
    std::atomic<bool> stop {false};
    std::mutex mutex;
    std::vector<std::thread> flooding;
    flood.clients = clients;
    const size_t hashesBefore = pool.done();
    const auto start = Clock::now();
    for (int c = 0; c < clients; ++c)
        flooding.emplace_back([&, c] {
            const std::string from = posts.address(c);
            std::map<std::string, int> mine;
            int sent = 0;
            for (int n = c; !stop; ++n) {
                ++mine[outcomeOf(fetch(port, posts.post(c, n), from.c_str()))];
                ++sent;
            }
            std::lock_guard<std::mutex> lock(mutex);
            for (const auto& o : mine)
                flood.outcomes[o.first] += o.second;
            flood.posts += sent;
        });
    // The flood in full swing before the players measure.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::thread player;
    if (logins)
        player = std::thread([&] {
            const auto first = Clock::now();
            const auto spacing =
                std::chrono::milliseconds(settings.seconds * 1000 / std::max(1, settings.logins));
            for (int i = 0; i < settings.logins; ++i) {
                std::this_thread::sleep_until(first + i * spacing);
                const auto at = Clock::now();
                const bool session = !logIn(port).empty();
                logins->ms.push_back(msSince(at));
                ++logins->tried;
                logins->withSession += session ? 1 : 0;
            }
        });
    Batches batches = playBatches(port, sessions, settings.seconds);
    if (player.joinable())
        player.join();
    stop = true;
    for (std::thread& client : flooding)
        client.join();
    flood.seconds = msSince(start) / 1000;
    flood.hashes = pool.done() - hashesBefore;
    return batches;
}

// The flood of wrong passwords: each client from an address of its own,
// guessing at the run's accounts in turn.
FloodPosts wrongPasswords(const FloodSettings& settings)
{
    return FloodPosts {floodAddress, [&settings](int, int n) {
                           return postRequest("/account/login.php",
                               "email=" + victimEmail(n % settings.accounts) + "&password=guess-" +
                                   std::to_string(n) +
                                   "&mac=flood&platform=appstore&machine=pc&idfa=0&from_third_platform=0");
                       }};
}

// The flood of registrations: every client from one address, every other
// post an e-mail address an account has, the others new ones.
FloodPosts registrations()
{
    return FloodPosts {[](int) { return std::string(kRegisteringAddress); },
        [](int c, int n) {
            const std::string email = n % 2 == 0
                ? victimEmail(0)
                : "flood-" + std::to_string(c) + "-" + std::to_string(n) + "%40example.com";
            return postRequest("/account/register.php",
                "email=" + email + "&password=flood-" + std::to_string(n) +
                    "&from_third_platform=0&mac=flood-" + std::to_string(c) + "&idfa=0&machine=pc");
        }};
}

std::string outcomes(const Flood& flood)
{
    std::string text;
    for (const auto& o : flood.outcomes)
        text += (text.empty() ? "" : ", ") + std::to_string(o.second) + " " + o.first;
    return text.empty() ? "none" : text;
}

// The first line of `file` holding `key` ("model name" of /proc/cpuinfo),
// past its colon; or the file's first line.
std::string machineLine(const char* file, const char* key)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (!*key || line.compare(0, std::strlen(key), key) == 0)
            return line.find(':') != std::string::npos && *key ? line.substr(line.find(':') + 2) : line;
    return "unknown";
}

// The hashing pool alone, as a server makes it: the wrong passwords its
// threads check a second for `seconds`, each caller handing it the next as
// soon as its last was checked.
void measurePool(int seconds)
{
    const std::string kept = devserver::hashPassword("the right password");
    const auto alone = Clock::now();
    const bool matched = devserver::passwordMatches("a guess", kept);
    const double oneMs = msSince(alone);
    devserver::HashingPool pool(devserver::kPasswordHashThreads, size_t(devserver::kPasswordHashQueue));
    std::atomic<bool> stop {false};
    std::atomic<int> refused {0};
    std::vector<std::thread> callers;
    const std::string loadBefore = machineLine("/proc/loadavg", "");
    const auto start = Clock::now();
    for (int c = 0; c < 2 * devserver::kPasswordHashThreads; ++c)
        callers.emplace_back([&] {
            while (!stop)
                if (!pool.run([&] { devserver::passwordMatches("a guess", kept); }))
                    ++refused;
        });
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    stop = true;
    for (std::thread& caller : callers)
        caller.join();
    const double elapsed = msSince(start) / 1000;
    std::printf("the hashing pool alone: %d threads (niceness +%d) checked %.1f passwords a second at %d "
                "iterations over %.1f s (%zu checks%s); one check on a thread of its own %.1f ms%s\n"
                "  machine: %s; load average before %s, after %s\n",
        devserver::kPasswordHashThreads, devserver::kPasswordHashNiceness, double(pool.done()) / elapsed,
        devserver::kPasswordHashIterations, elapsed, pool.done(),
        refused ? (", " + std::to_string(refused.load()) + " refused").c_str() : "", oneMs,
        matched ? " (A WRONG PASSWORD MATCHED)" : "", machineLine("/proc/cpuinfo", "model name").c_str(),
        loadBefore.c_str(), machineLine("/proc/loadavg", "").c_str());
}

// One server: its bounds, the accounts the flood guesses at, the players;
// the batches alone, then beside each flood. False when the server fails
// the ordinary batches or the target.
bool runServer(const char* what, bool bounded, const FloodSettings& settings)
{
    auto pool = std::make_shared<devserver::HashingPool>(
        devserver::kPasswordHashThreads, size_t(devserver::kPasswordHashQueue));
    devserver::DevServerOptions options;
    options.contentDir = VM_DEVSERVER_CONTENT_DIR;
    if (!bounded) {
        options.failedLoginsPerAccountAddress = 0;
        options.failedLoginsPerAccount = 0;
        options.failedLoginsPerAddress = 0;
        options.accountsPerMinute = 0;
    }
    options.hashingPool = pool;
    options.logSink = [](const std::string&) {};
    devserver::DevServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "bench_login_flood: the server did not start\n");
        return false;
    }
    const int port = server.port();
    for (int a = 0; a < settings.accounts; ++a) {
        const std::string form = "email=" + victimEmail(a) + "&password=right-" + std::to_string(a) +
            "&mac=victim-" + std::to_string(a) + "&from_third_platform=0";
        const JsonValue made =
            JsonValue::parseString(bodyOf(fetch(port, postRequest("/account/register.php", form))));
        if (made["result"].intOrZero() != 1) {
            std::fprintf(
                stderr, "bench_login_flood: account %d not made: %s\n", a, made.toCompactString().c_str());
            return false;
        }
    }
    std::vector<std::string> sessions;
    for (int p = 0; p < settings.players; ++p) {
        const std::string mac = "bench-player-" + std::to_string(p);
        sessions.push_back(logIn(port, mac.c_str()));
        if (sessions.back().empty()) {
            std::fprintf(stderr, "bench_login_flood: no session for a player\n");
            return false;
        }
    }

    std::printf("%s\n", what);
    std::printf("  alone\n");
    const Batches alone = playBatches(port, sessions, settings.seconds);
    const double aloneP99 = percentile(alone.ms, 0.99);
    std::printf("    batches %s; %s\n", statusCounts(alone.answers).c_str(), percentiles(alone.ms).c_str());
    bool met = alone.answers.size() == 1 && alone.answers.count(200);
    // The batches beside a flood, against the reference alone.
    const auto report = [&](const Batches& loaded, const Flood& flood, const char* posts) {
        const double p99 = percentile(loaded.ms, 0.99);
        const double ratio = aloneP99 > 0 ? p99 / aloneP99 : 0;
        const bool within = loaded.answers.size() == 1 && loaded.answers.count(200) && ratio <= 2.0;
        std::printf(
            "    batches %s; %s\n", statusCounts(loaded.answers).c_str(), percentiles(loaded.ms).c_str());
        std::printf("    p99 %.1f ms beside %.1f ms alone: %.2f x (%s)\n", p99, aloneP99, ratio,
            within ? "within 2 x" : "OVER 2 x");
        std::printf("    the flood: %.0f %s/s (%s); %.1f hashes/s\n",
            flood.posts / std::max(flood.seconds, 0.001), posts, outcomes(flood).c_str(),
            double(flood.hashes) / std::max(flood.seconds, 0.001));
        return within;
    };
    for (int clients : settings.floods) {
        Flood flood;
        const Batches loaded =
            beside(port, sessions, clients, wrongPasswords(settings), settings, *pool, flood);
        std::printf("  beside %d clients guessing, each from an address of its own\n", clients);
        met = report(loaded, flood, "logins") && met;
    }
    if (bounded && settings.registering > 0) {
        Flood flood;
        Logins logins;
        const Batches loaded =
            beside(port, sessions, settings.registering, registrations(), settings, *pool, flood, &logins);
        std::printf(
            "  beside %d clients registering, all from %s\n", settings.registering, kRegisteringAddress);
        met = report(loaded, flood, "registrations") && met;
        const bool answered = logins.withSession == logins.tried && logins.tried == settings.logins;
        std::printf("    the right password from 127.0.0.1: %d of %d logins with a session (%s); %s\n",
            logins.withSession, logins.tried, answered ? "every one" : "NOT EVERY ONE",
            percentiles(logins.ms).c_str());
        met = met && answered;
    }
    server.stop();
    return met;
}

}  // namespace

int main(int argc, char** argv)
{
    FloodSettings settings;
    for (int i = 1; i < argc; ++i) {
        std::string value;
        if (readFlag(argv[i], "--seconds", value)) {
            settings.seconds = std::max(1, std::atoi(value.c_str()));
        } else if (readFlag(argv[i], "--players", value)) {
            settings.players = std::max(1, std::atoi(value.c_str()));
        } else if (readFlag(argv[i], "--accounts", value)) {
            settings.accounts = std::max(1, std::atoi(value.c_str()));
        } else if (readFlag(argv[i], "--registering", value)) {
            settings.registering = std::max(0, std::atoi(value.c_str()));
        } else if (readFlag(argv[i], "--logins", value)) {
            settings.logins = std::max(1, std::atoi(value.c_str()));
        } else if (readFlag(argv[i], "--hash_seconds", value)) {
            settings.hashSeconds = std::max(1, std::atoi(value.c_str()));
        } else if (std::strcmp(argv[i], "--pool_only") == 0) {
            settings.poolOnly = true;
        } else if (readFlag(argv[i], "--floods", value)) {
            settings.floods.clear();
            for (size_t at = 0; at < value.size();) {
                const size_t comma = value.find(',', at);
                settings.floods.push_back(std::max(1, std::atoi(value.substr(at, comma - at).c_str())));
                at = comma == std::string::npos ? value.size() : comma + 1;
            }
        } else {
            std::fprintf(stderr,
                "usage: bench_login_flood [--seconds=10] [--players=8] [--floods=32,200] [--accounts=64]\n"
                "                         [--registering=200] [--logins=20] [--hash_seconds=10] "
                "[--pool_only]\n");
            return 2;
        }
    }
    // Both ends of every connection live in this process.
    rlimit files {};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);

    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = ::sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 0;
    std::printf("login flood: %d players posting gateway batches from 127.0.0.1 (50 ms between), %d s a "
                "stretch; flood clients posting wrong passwords to %d accounts, each from an address of its "
                "own; %d clients registering from one address beside %d right-password logins; passwords "
                "hashed at %d iterations on %d threads, %d waiting at most; %d cores\n",
        settings.players, settings.seconds, settings.accounts, settings.registering, settings.logins,
        devserver::kPasswordHashIterations, devserver::kPasswordHashThreads, devserver::kPasswordHashQueue,
        cores);
    measurePool(settings.hashSeconds);
    if (settings.poolOnly)
        return 0;
    const std::string bounded = "with the failed-login bounds (" +
        std::to_string(devserver::kFailedLoginsPerAccountAddress) + " an account from one address, " +
        std::to_string(devserver::kFailedLoginsPerAccount) + " an account, " +
        std::to_string(devserver::kFailedLoginsPerAddress) + " an address a minute; " +
        std::to_string(devserver::kAccountsPerMinute) + " new accounts an address a minute; " +
        std::to_string(devserver::kPasswordHashesPerOwner) + " hashes under way an address):";
    const bool withBounds = runServer(bounded.c_str(), true, settings);
    const bool without = runServer("without bounds (every login hashed):", false, settings);
    std::printf("%s\n",
        withBounds && without
            ? "every batch answered, p99 beside every flood within 2 x alone, every login beside the "
              "registrations with a session"
            : "BATCHES FAILED, P99 BESIDE A FLOOD OVER 2 x ALONE OR A LOGIN WITHOUT A SESSION");
    return 0;
}
