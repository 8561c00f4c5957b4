// Ordinary gateway batches beside a flood of wrong-password logins, the
// development server in-process on 127.0.0.1 with the password hash's real
// iterations (50,000, tens of milliseconds of CPU each).
//
// Players, each on a thread of its own, post a gateway batch from 127.0.0.1
// ("player.getinfo", as the game's) and think 50 ms before the next: first
// alone, the reference, then beside flood clients, each from an address of
// its own (127.0.x.y) and each posting wrong passwords to the accounts made
// for the run, one after the other as fast as they are answered. Each flood
// runs with the server's failed-login bounds (10 an account, 30 an address a
// minute) and again with none, where every login costs a hash. Prints, side
// by side, the batches' p99 beside each flood over the p99 alone, what the
// flood clients got and the hashes the server made a second. A client
// does not wait after a refusal: the server holds a refused login's answer.
//
//   bench_login_flood [--seconds=10] [--players=8] [--floods=32,200] [--accounts=64]
#include "tools/devserver/DevServer.h"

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
    int logins = 0;
    double seconds = 0;
    size_t hashes = 0;  // passwords the server checked meanwhile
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
        return "logged in";
    const int code = reply["data"].intOrZero();
    if (code == 1)
        return "wrong password";
    return "refused " + std::to_string(code);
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

// `clients` flood clients post wrong passwords while the players post their
// batches; returns the players' figures and fills `flood`.
Batches beside(int port, const std::vector<std::string>& sessions, int clients, const FloodSettings& settings,
    const devserver::HashingPool& pool, Flood& flood)
{
    std::atomic<bool> stop {false};
    std::mutex mutex;
    std::vector<std::thread> flooding;
    flood.clients = clients;
    const size_t hashesBefore = pool.done();
    const auto start = Clock::now();
    for (int c = 0; c < clients; ++c)
        flooding.emplace_back([&, c] {
            const std::string from = floodAddress(c);
            std::map<std::string, int> mine;
            int logins = 0;
            for (int n = c; !stop; ++n) {
                const std::string form = "email=" + victimEmail(n % settings.accounts) + "&password=guess-" +
                    std::to_string(n) +
                    "&mac=flood&platform=appstore&machine=pc&idfa=0&from_third_platform=0";
                ++mine[outcomeOf(fetch(port, postRequest("/account/login.php", form), from.c_str()))];
                ++logins;
            }
            std::lock_guard<std::mutex> lock(mutex);
            for (const auto& o : mine)
                flood.outcomes[o.first] += o.second;
            flood.logins += logins;
        });
    // The flood in full swing before the players measure.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    Batches batches = playBatches(port, sessions, settings.seconds);
    stop = true;
    for (std::thread& client : flooding)
        client.join();
    flood.seconds = msSince(start) / 1000;
    flood.hashes = pool.done() - hashesBefore;
    return batches;
}

std::string outcomes(const Flood& flood)
{
    std::string text;
    for (const auto& o : flood.outcomes)
        text += (text.empty() ? "" : ", ") + std::to_string(o.second) + " " + o.first;
    return text.empty() ? "none" : text;
}

// One server: its bounds, the accounts the flood guesses at, the players;
// the batches alone, then beside each flood. False when the server fails
// the ordinary batches or the target.
bool runServer(const char* what, int perAccount, int perAddress, const FloodSettings& settings)
{
    auto pool = std::make_shared<devserver::HashingPool>(
        devserver::kPasswordHashThreads, size_t(devserver::kPasswordHashQueue));
    devserver::DevServerOptions options;
    options.contentDir = VM_DEVSERVER_CONTENT_DIR;
    options.failedLoginsPerAccount = perAccount;
    options.failedLoginsPerAddress = perAddress;
    options.accountsPerMinute = 0;  // the run's own accounts and players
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
    const Batches alone = playBatches(port, sessions, settings.seconds);
    const double aloneP99 = percentile(alone.ms, 0.99);
    std::printf("  alone                %s; %s\n", statusCounts(alone.answers).c_str(),
        percentiles(alone.ms).c_str());
    bool met = alone.answers.size() == 1 && alone.answers.count(200);
    for (int clients : settings.floods) {
        Flood flood;
        const Batches loaded = beside(port, sessions, clients, settings, *pool, flood);
        const double p99 = percentile(loaded.ms, 0.99);
        const double ratio = aloneP99 > 0 ? p99 / aloneP99 : 0;
        const bool within = loaded.answers.size() == 1 && loaded.answers.count(200) && ratio <= 2.0;
        met = met && within;
        std::printf("  beside %3d clients   %s; %s\n", clients, statusCounts(loaded.answers).c_str(),
            percentiles(loaded.ms).c_str());
        std::printf("    p99 %.1f ms beside %.1f ms alone: %.2f x (%s)\n", p99, aloneP99, ratio,
            within ? "within 2 x" : "OVER 2 x");
        std::printf("    the flood: %.0f logins/s (%s); %.1f hashes/s\n",
            flood.logins / std::max(flood.seconds, 0.001), outcomes(flood).c_str(),
            double(flood.hashes) / std::max(flood.seconds, 0.001));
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
        } else if (readFlag(argv[i], "--floods", value)) {
            settings.floods.clear();
            for (size_t at = 0; at < value.size();) {
                const size_t comma = value.find(',', at);
                settings.floods.push_back(std::max(1, std::atoi(value.substr(at, comma - at).c_str())));
                at = comma == std::string::npos ? value.size() : comma + 1;
            }
        } else {
            std::fprintf(stderr,
                "usage: bench_login_flood [--seconds=10] [--players=8] [--floods=32,200] [--accounts=64]\n");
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
                "own; passwords hashed at %d iterations on %d threads, %d waiting at most; %d cores\n",
        settings.players, settings.seconds, settings.accounts, devserver::kPasswordHashIterations,
        devserver::kPasswordHashThreads, devserver::kPasswordHashQueue, cores);
    const std::string bounded = "with the failed-login bounds (" +
        std::to_string(devserver::kFailedLoginsPerAccount) + " an account, " +
        std::to_string(devserver::kFailedLoginsPerAddress) + " an address a minute):";
    const bool withBounds = runServer(
        bounded.c_str(), devserver::kFailedLoginsPerAccount, devserver::kFailedLoginsPerAddress, settings);
    const bool without = runServer("without bounds (every login hashed):", 0, 0, settings);
    std::printf("%s\n",
        withBounds && without ? "every batch answered, p99 beside every flood within 2 x alone"
                              : "BATCHES FAILED OR P99 BESIDE A FLOOD OVER 2 x ALONE");
    return 0;
}
