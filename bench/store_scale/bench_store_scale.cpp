// The development server's store as it grows: stores of 10, 10,000 and
// 100,000 accounts (visitors, as the account endpoint makes them), made
// through the store's own interface, each then served by a server in this
// process and measured through its HTTP endpoints on 127.0.0.1:
//   purchases     players buying gold in gateway batches, as bench_devserver's
//                 (benchsupport::buyGold): purchases a second and a batch's p99;
//   new accounts  clients making visitors of new devices (the account
//                 endpoint), a second;
//   logins        clients logging known visitors in (the account endpoint and
//                 the game-server login, a session each), a second, and p99;
//   memory        the heap the server holds with its store loaded, and per
//                 account beyond the smallest store's.
// Prints the stores side by side, and the largest store's purchases beside
// the smallest's: the store's work follows the request, so they should stay
// within 0.8 × the purchases a second and 1.5 × the p99.
//
// Then visitors from ever-new addresses under the per-address account quota
// (each request from a loopback address no earlier one used, so the quota
// holds one more address at each account), on a new store, over two
// minutes of the server's clock: the first minute's N real seconds, the
// clock leapt to the minute's end, and the second minute's N seconds, in
// which the first minute's addresses run out one after the other as they
// would at a real pace. The quota's cost follows its work, not the
// addresses it holds, so the second minute's accounts a second should stay
// within 0.8 × the first's; a server without the quota, measured alike in
// the same run, is the reference. --quota_seconds=60 plays the minutes at
// their real length, without a leap; 0 leaves the case out, --sizes=none
// the stores.
//
//   bench_store_scale [--sizes=10,10000,100000|none] [--purchase_seconds=6] [--buyers=4]
//                     [--purchases_per_batch=3] [--account_seconds=3] [--login_seconds=3]
//                     [--clients=4] [--quota_seconds=10]
#include "tools/devserver/DevServer.h"
#include "tools/devserver/core/PlayerStore.h"

#include "bench/support/devserver_client.h"
#include "game/foundation/json/JsonBox.h"

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using JsonBox::JsonValue;
namespace fs = std::filesystem;

using benchsupport::readFlag;

namespace {

struct Settings {
    std::vector<long> sizes = {10, 10000, 100000};
    int purchaseSeconds = 6;
    int buyers = 4;
    int purchasesPerBatch = 3;
    int accountSeconds = 3;
    int loginSeconds = 3;
    int clients = 4;
    int quotaSeconds = 10;
};

// The first uid of the store's visitors.
constexpr long kFirstUid = 100000;
// Known visitors the login clients log in, spread over the store.
constexpr long kLoggedInVisitors = 256;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::string deviceOf(long visitor)
{
    return "scale-device-" + std::to_string(visitor);
}

// Bytes of heap in use, every thread's (one arena: M_ARENA_MAX is 1).
double heapBytes()
{
    const struct mallinfo2 info = mallinfo2();
    return double(info.uordblks + info.hblkhd);
}

// A store of `count` visitors, written in one transaction as a server
// would have written them one by one. False with a line on stderr when the
// store cannot be made.
bool makeStore(const std::string& file, long count)
{
    std::string why;
    std::unique_ptr<devserver::PlayerStore> store = devserver::PlayerStore::open(file, why);
    if (!store) {
        std::fprintf(stderr, "bench_store_scale: %s\n", why.c_str());
        return false;
    }
    devserver::PlayerStore::Transaction transaction(*store);
    for (long i = 0; i < count; ++i) {
        devserver::StoredAccount visitor;
        visitor.uid = std::to_string(kFirstUid + i);
        visitor.mac = devserver::keptDigest(deviceOf(i));
        visitor.visitor = true;
        transaction.putAccount(visitor);
    }
    transaction.putSetting("seeded", 1);
    transaction.putSetting("next_uid", kFirstUid + count);
    transaction.putSetting("clock_offset", 0);
    if (!transaction.commit(why)) {
        std::fprintf(stderr, "bench_store_scale: %s\n", why.c_str());
        return false;
    }
    return true;
}

// Requests of one kind from `clients` threads, each one after the other,
// for `seconds`: `request(client, n)` makes the n-th of a client and says
// whether it was answered as it should be.
struct Rate {
    long done = 0;
    long failed = 0;
    std::vector<double> ms;
    double seconds = 0;
    double perSecond() const { return seconds > 0 ? done / seconds : 0; }
};

template <typename Request> Rate measure(int clients, int seconds, Request request)
{
    Rate out;
    std::mutex mutex;
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            Rate mine;
            for (long n = 0; Clock::now() < end; ++n) {
                const auto sent = Clock::now();
                const bool ok = request(c, n);
                mine.ms.push_back(secondsSince(sent) * 1000);
                ++(ok ? mine.done : mine.failed);
            }
            std::lock_guard<std::mutex> lock(mutex);
            out.done += mine.done;
            out.failed += mine.failed;
            out.ms.insert(out.ms.end(), mine.ms.begin(), mine.ms.end());
        });
    for (std::thread& thread : threads)
        thread.join();
    out.seconds = secondsSince(start);
    return out;
}

// What one store size gave.
struct Figures {
    long accounts = 0;
    double madeSeconds = 0;
    double loadSeconds = 0;
    double heap = 0;  // bytes the server holds with its store loaded
    benchsupport::Purchases purchases;
    Rate newAccounts;
    Rate logins;
    bool whole = false;
};

Figures run(const std::string& contentDir, const fs::path& folder, long count, const Settings& settings)
{
    Figures figures;
    figures.accounts = count;
    const std::string file = (folder / ("players-" + std::to_string(count) + ".sqlite")).string();
    const auto making = Clock::now();
    if (!makeStore(file, count))
        return figures;
    figures.madeSeconds = secondsSince(making);

    devserver::DevServerOptions options;
    options.contentDir = contentDir;
    options.storePath = file;
    options.replyMode = devserver::ReplyMode::Plain;
    options.accountsPerMinute = 0;  // the new accounts' clients make thousands
    options.logSink = [](const std::string&) {};
    const double heapBefore = heapBytes();
    const auto loading = Clock::now();
    devserver::DevServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "bench_store_scale: the server did not start on %s\n", file.c_str());
        return figures;
    }
    figures.loadSeconds = secondsSince(loading);
    figures.heap = heapBytes() - heapBefore;
    const int port = server.port();

    figures.purchases = benchsupport::buyGold(port, settings.buyers, settings.purchaseSeconds,
        settings.purchasesPerBatch, "scale-buyer-" + std::to_string(count) + "-");

    // Known visitors, spread over the store; each logged in once first, so
    // that every timed login finds its record made.
    const long logged = std::min(count, kLoggedInVisitors);
    const auto visitor = [&](long n) { return deviceOf(n % logged * (count / logged)); };
    bool warm = true;
    for (long n = 0; n < logged; ++n)
        warm = !benchsupport::logIn(port, visitor(n).c_str()).empty() && warm;
    figures.logins = measure(settings.clients, settings.loginSeconds, [&](int client, long n) {
        return !benchsupport::logIn(port, visitor(n * settings.clients + client).c_str()).empty();
    });

    const std::string fresh = "scale-new-" + std::to_string(count) + "-";
    figures.newAccounts = measure(settings.clients, settings.accountSeconds, [&](int client, long n) {
        const std::string answer = benchsupport::fetch(port,
            benchsupport::postRequest("/account/visitor_login.php",
                "mac=" + fresh + std::to_string(client) + "-" + std::to_string(n) +
                    "&platform=appstore&machine=pc&idfa=0&from_third_platform=0"));
        return JsonValue::parseString(benchsupport::bodyOf(answer))["result"].intOrZero() == 1;
    });
    server.stop();
    figures.whole = warm && figures.purchases.batches > 0 && figures.purchases.failed == 0 &&
        figures.logins.failed == 0 && figures.newAccounts.failed == 0;
    return figures;
}

bool readSizes(const char* arg, std::vector<long>& sizes)
{
    const char* flag = "--sizes=";
    if (std::strncmp(arg, flag, std::strlen(flag)) != 0)
        return false;
    sizes.clear();
    if (std::strcmp(arg + std::strlen(flag), "none") == 0)
        return true;
    for (const char* at = arg + std::strlen(flag); *at;) {
        char* end = nullptr;
        const long size = std::strtol(at, &end, 10);
        if (end == at || size < 1)
            return false;
        sizes.push_back(size);
        at = *end == ',' ? end + 1 : end;
    }
    return !sizes.empty();
}

void printRow(
    const char* what, const std::vector<Figures>& all, double (*figure)(const Figures&), const char* format)
{
    std::printf("  %-22s", what);
    for (const Figures& f : all) {
        char cell[32];
        std::snprintf(cell, sizeof cell, format, figure(f));
        std::printf(" %16s", cell);
    }
    std::printf("\n");
}

// The stores side by side; whether every request was answered as it should be.
bool printStores(const std::vector<Figures>& all)
{
    std::printf("  %-22s", "accounts in the store");
    for (const Figures& f : all)
        std::printf(" %16ld", f.accounts);
    std::printf("\n");
    printRow(
        "store made (s)", all, [](const Figures& f) { return f.madeSeconds; }, "%.2f");
    printRow(
        "server started (s)", all, [](const Figures& f) { return f.loadSeconds; }, "%.2f");
    printRow(
        "purchases/s", all, [](const Figures& f) { return f.purchases.perSecond(); }, "%.1f");
    printRow(
        "purchase batch p50 ms", all,
        [](const Figures& f) { return benchsupport::percentile(f.purchases.ms, 0.5); }, "%.1f");
    printRow(
        "purchase batch p99 ms", all,
        [](const Figures& f) { return benchsupport::percentile(f.purchases.ms, 0.99); }, "%.1f");
    printRow(
        "new accounts/s", all, [](const Figures& f) { return f.newAccounts.perSecond(); }, "%.1f");
    printRow(
        "new account p99 ms", all,
        [](const Figures& f) { return benchsupport::percentile(f.newAccounts.ms, 0.99); }, "%.1f");
    printRow(
        "logins/s", all, [](const Figures& f) { return f.logins.perSecond(); }, "%.1f");
    printRow(
        "login p99 ms", all, [](const Figures& f) { return benchsupport::percentile(f.logins.ms, 0.99); },
        "%.1f");
    printRow(
        "server heap (MB)", all, [](const Figures& f) { return f.heap / 1048576; }, "%.1f");
    std::printf("  %-22s", "heap per account (B)");
    for (const Figures& f : all) {
        const Figures& least = all.front();
        if (f.accounts > least.accounts)
            std::printf(" %16.0f", (f.heap - least.heap) / double(f.accounts - least.accounts));
        else
            std::printf(" %16s", "-");
    }
    std::printf("\n");

    bool whole = true;
    for (const Figures& f : all)
        whole = whole && f.whole;
    std::printf("%s\n", whole ? "every request answered as it should be" : "REQUESTS FAILED");
    if (all.size() >= 2) {
        const Figures& least = all.front();
        const Figures& most = all.back();
        const double rate = most.purchases.perSecond() / std::max(least.purchases.perSecond(), 0.001);
        const double p99 = benchsupport::percentile(most.purchases.ms, 0.99) /
            std::max(benchsupport::percentile(least.purchases.ms, 0.99), 0.001);
        std::printf(
            "with %ld accounts beside %ld: purchases/s %.2f x (at least 0.8), p99 %.2f x (at most 1.5): "
            "%s\n",
            most.accounts, least.accounts, rate, p99, rate >= 0.8 && p99 <= 1.5 ? "met" : "NOT MET");
    }
    return whole;
}

// ---------------------------------------------------------------- the account quota's minutes

// The k-th new address: 127.10.0.1 on, none the game's own 127.0.0.1 and
// none another benchmark client's.
std::string newAddress(long k)
{
    return "127." + std::to_string(10 + k / 62500) + "." + std::to_string(1 + k / 250 % 250) + "." +
        std::to_string(1 + k % 250);
}

// One server's two minutes of new visitors.
struct QuotaMinutes {
    // Accounts made in each real second, the first minute's then the
    // second's.
    std::vector<long> first, second;
    long failed = 0;
    std::size_t addresses = 0;
    static double rate(const std::vector<long>& seconds)
    {
        long made = 0;
        for (long n : seconds)
            made += n;
        return seconds.empty() ? 0 : double(made) / double(seconds.size());
    }
};

// `settings.clients` clients make visitors, each from a new address, for
// `settings.quotaSeconds` real seconds of each of two minutes of the
// server's clock; the server's quota `perMinute` (0: none).
QuotaMinutes quotaMinutes(
    const std::string& contentDir, const fs::path& folder, int perMinute, const Settings& settings)
{
    QuotaMinutes out;
    devserver::DevServerOptions options;
    options.contentDir = contentDir;
    options.storePath = (folder / ("quota-" + std::to_string(perMinute) + ".sqlite")).string();
    options.replyMode = devserver::ReplyMode::Plain;
    options.accountsPerMinute = perMinute;
    options.logSink = [](const std::string&) {};
    devserver::DevServer server(options);
    if (!server.start()) {
        std::fprintf(
            stderr, "bench_store_scale: the server did not start on %s\n", options.storePath.c_str());
        out.failed = 1;
        return out;
    }
    const int port = server.port();
    std::atomic<long> next {0}, made {0}, failed {0};
    const auto minute = [&](std::vector<long>& perSecond) {
        std::atomic<bool> stop {false};
        std::vector<std::thread> clients;
        for (int c = 0; c < settings.clients; ++c)
            clients.emplace_back([&] {
                while (!stop) {
                    const long k = next++;
                    const std::string answer = benchsupport::fetch(port,
                        benchsupport::postRequest("/account/visitor_login.php",
                            "mac=quota-" + std::to_string(perMinute) + "-" + std::to_string(k) +
                                "&platform=appstore&machine=pc&idfa=0&from_third_platform=0"),
                        newAddress(k).c_str());
                    const bool ok =
                        JsonValue::parseString(benchsupport::bodyOf(answer))["result"].intOrZero() == 1;
                    ++(ok ? made : failed);
                }
            });
        const auto start = Clock::now();
        long before = made;
        for (int second = 1; second <= settings.quotaSeconds; ++second) {
            std::this_thread::sleep_until(start + std::chrono::seconds(second));
            const long now = made;
            perSecond.push_back(now - before);
            before = now;
        }
        stop = true;
        for (std::thread& client : clients)
            client.join();
    };
    minute(out.first);
    // The first minute ends: from here on its addresses run out as the
    // second goes, the first made first.
    if (settings.quotaSeconds < 60 && !server.advanceClock(60 - settings.quotaSeconds)) {
        std::fprintf(stderr, "bench_store_scale: the server's clock did not move on\n");
        ++failed;
    }
    minute(out.second);
    server.stop();
    out.failed = failed;
    out.addresses = std::size_t(next.load());
    return out;
}

// The middle second's accounts: a stall of the machine's disk or of
// another program moves it less than the mean.
double medianSecond(const std::vector<long>& perSecond)
{
    return benchsupport::percentile(std::vector<double>(perSecond.begin(), perSecond.end()), 0.5);
}

std::string secondsLine(const std::vector<long>& perSecond)
{
    std::string line;
    for (long n : perSecond)
        line += (line.empty() ? "" : " ") + std::to_string(n);
    return line;
}

// Prints both servers' minutes; whether every visitor was made and the
// quota's second minute kept 0.8 × its first's rate.
bool runQuotaMinutes(const std::string& contentDir, const fs::path& folder, const Settings& settings)
{
    std::printf("account quota: %d clients making visitors, each from a new address, for %d s of each of two "
                "minutes of the server's clock%s\n",
        settings.clients, settings.quotaSeconds,
        settings.quotaSeconds < 60 ? " (leapt to the first minute's end between them)" : "");
    std::fflush(stdout);
    bool whole = true;
    double rates[2][2] = {};  // [quota on, off][first, second minute]
    for (const int perMinute : {devserver::kAccountsPerMinute, 0}) {
        const QuotaMinutes m = quotaMinutes(contentDir, folder, perMinute, settings);
        double* rate = rates[perMinute ? 0 : 1];
        rate[0] = QuotaMinutes::rate(m.first);
        rate[1] = QuotaMinutes::rate(m.second);
        whole = whole && m.failed == 0 && !m.first.empty();
        std::printf("  %-26s %zu addresses, %ld failed\n",
            perMinute ? "quota on (120 a minute):" : "quota off (the reference):", m.addresses, m.failed);
        std::printf("    first minute   %8.1f accounts/s (median second %.0f); each second: %s\n", rate[0],
            medianSecond(m.first), secondsLine(m.first).c_str());
        std::printf(
            "    second minute  %8.1f accounts/s (%.2f x the first; median second %.0f); each second: %s\n",
            rate[1], rate[1] / std::max(rate[0], 0.001), medianSecond(m.second),
            secondsLine(m.second).c_str());
        std::fflush(stdout);
    }
    const double ratio = rates[0][1] / std::max(rates[0][0], 0.001);
    std::printf("the quota beside the reference: first minute %.2f x, second minute %.2f x\n",
        rates[0][0] / std::max(rates[1][0], 0.001), rates[0][1] / std::max(rates[1][1], 0.001));
    std::printf("with the quota, the second minute's accounts/s %.2f x the first's (at least 0.8): %s\n",
        ratio, ratio >= 0.8 ? "met" : "NOT MET");
    return whole;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        if (!readSizes(argv[i], settings.sizes) &&
            !readFlag(argv[i], "--purchase_seconds", settings.purchaseSeconds) &&
            !readFlag(argv[i], "--buyers", settings.buyers) &&
            !readFlag(argv[i], "--purchases_per_batch", settings.purchasesPerBatch) &&
            !readFlag(argv[i], "--account_seconds", settings.accountSeconds) &&
            !readFlag(argv[i], "--login_seconds", settings.loginSeconds) &&
            !readFlag(argv[i], "--clients", settings.clients) &&
            !readFlag(argv[i], "--quota_seconds", settings.quotaSeconds)) {
            std::fprintf(stderr,
                "usage: bench_store_scale [--sizes=10,10000,100000|none] [--purchase_seconds=6] [--buyers=4] "
                "[--purchases_per_batch=3] [--account_seconds=3] [--login_seconds=3] [--clients=4] "
                "[--quota_seconds=10]\n");
            return 2;
        }
    }
    // As the devserver executable runs: one heap arena for every thread,
    // which is also what lets mallinfo2 count the whole heap.
    mallopt(M_ARENA_MAX, 1);
    rlimit files {};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);

    const fs::path folder = fs::temp_directory_path() / ("bench-store-scale-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    bool whole = true;
    if (!settings.sizes.empty()) {
        std::printf("store scale: stores of visitors made through the store, each served in-process on "
                    "127.0.0.1 (store in %s)\n",
            folder.c_str());
        std::printf(
            "  purchases: %d players, a thread each, batches of %d (order and exchange) for %d s; logins: %d "
            "clients for %d s; new accounts: %d clients for %d s\n",
            settings.buyers, settings.purchasesPerBatch, settings.purchaseSeconds, settings.clients,
            settings.loginSeconds, settings.clients, settings.accountSeconds);
        std::vector<Figures> all;
        for (long size : settings.sizes) {
            all.push_back(run(VM_DEVSERVER_CONTENT_DIR, folder, size, settings));
            std::fflush(stdout);
        }
        whole = printStores(all);
    }
    if (settings.quotaSeconds > 0)
        whole = runQuotaMinutes(VM_DEVSERVER_CONTENT_DIR, folder, settings) && whole;
    fs::remove_all(folder);
    return whole ? 0 : 1;
}
