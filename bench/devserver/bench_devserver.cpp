// The development server under load, in-process on 127.0.0.1. From the
// game's own address, 127.0.0.1, all along the run and each coming back once
// the server has ended its connection:
//   keep-alive clients  that post a gateway batch, keep the connection and
//                       think a second before the next;
//   slow heads          that send their request head a byte every half second;
//   slow bodies         that send a whole head announcing 60000 bytes, then
//                       the body a byte a second;
// and beside them
//   a greedy client     that opens more connections from 127.0.0.9 than one
//                       client may hold, and sends nothing;
//   a burst             of clients connecting at the same moment, each with a
//                       whole request, from five addresses.
// Probes, ordinary requests one after the other from 127.0.0.1 (a gateway
// batch and a hot-update file in turn), measure the latency the game sees:
// first alone, the reference, then under the load. Prints both side by side,
// and what each group of clients got.
//
// Then the hostile batch: a visitor posts gateway batches of 10,000
// "player.getinfo" one after the other while another player makes his
// ordinary gateway requests; prints how long each refusal took and the other
// player's latency beside the same requests made alone in the same run.
//
// Last the purchases: several players, each on a thread of its own, post
// batches of purchases (an order and its receipt's exchange, several to a
// batch) one after the other, first to a server whose store is a file (each
// batch on disk before its reply), then to one whose store is in memory;
// prints the batches and purchases a second and the p99 of a batch for both.
//
//   bench_devserver [--seconds=12] [--reference_seconds=4] [--keepalive=500] [--slow_head=200]
//                   [--slow_body=70] [--greedy=200] [--burst=500] [--file_kb=256]
//                   [--batch_seconds=6] [--batch=10000] [--buyers=4] [--purchase_seconds=6]
//                   [--purchases_per_batch=3] [--purchases_only=0]
#include "tools/devserver/DevServer.h"

#include "bench/support/devserver_client.h"
#include "game/foundation/crypto/GatewaySecrets.h"
#include "game/foundation/json/JsonBox.h"
#include "support/gateway_body.h"

#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

using JsonBox::JsonArray;
using JsonBox::JsonValue;
using Clock = std::chrono::steady_clock;
using namespace benchsupport;

namespace {

struct Settings {
    int seconds = 12;
    int referenceSeconds = 4;
    int keepAlive = 500;
    int slowHead = 200;
    int slowBody = 70;
    int greedy = 200;
    int burst = 500;
    int fileKb = 256;
    int batchSeconds = 6;
    int batch = 10000;
    int buyers = 4;
    int purchaseSeconds = 6;
    int purchasesPerBatch = 3;
    int purchasesOnly = 0;
};

// Clients that come back: each reconnects once the server has ended its
// connection, so the pressure holds for the whole run.
enum Kind { kKeepAlive, kSlowHead, kSlowBody, kGreedy, kKinds };

struct Attacker {
    Attacker(Kind k, const char* address) : kind(k), from(address) { }
    Kind kind;
    const char* from;
    int fd = -1;
    bool connected = false;
    size_t sent = 0;
    Clock::time_point opened {};
    Clock::time_point nextByte {};
    Clock::time_point reconnectAt {};
    Answer answer;
};

struct KindResult {
    int clients = 0;
    int connections = 0;
    std::map<int, int> answers;  // status -> count; 0: closed without an answer
    std::vector<double> endedMs;  // from connecting to the server's answer or close
    int stillOpen = 0;
};

struct AttackRequests {
    std::string keepAlive;  // a whole request, sent at once
    std::string slowHead;  // sent a byte every half second
    std::string slowBodyHead;  // sent at once, then its body a byte a second
};

void attack(std::vector<Attacker>& attackers, int port, const AttackRequests& requests,
    const std::atomic<bool>& stop, KindResult (&results)[kKinds])
{
    for (const Attacker& a : attackers)
        ++results[a.kind].clients;
    std::vector<pollfd> polled(attackers.size());
    char buffer[65536];
    auto end = [&](Attacker& a, Clock::time_point now) {
        bool whole;
        KindResult& result = results[a.kind];
        const int status = a.connected ? statusOf(a.answer, whole) : -1;
        ++result.answers[status];
        result.endedMs.push_back(std::chrono::duration<double, std::milli>(now - a.opened).count());
        ::close(a.fd);
        a.fd = -1;
        // A keep-alive client thinks a second before its next request; a
        // refused one waits as long before it tries again.
        const bool pause = a.kind == kKeepAlive || status == 503 || status < 0;
        a.reconnectAt = now + std::chrono::milliseconds(pause ? 1000 : 10);
    };
    while (!stop) {
        const Clock::time_point now = Clock::now();
        for (size_t i = 0; i < attackers.size(); ++i) {
            Attacker& a = attackers[i];
            if (a.fd < 0 && now >= a.reconnectAt) {
                a = Attacker(a.kind, a.from);
                a.fd = startConnect(a.from, port);
                a.opened = now;
                a.nextByte = now;
                if (a.fd < 0)
                    a.reconnectAt = now + std::chrono::milliseconds(100);
                else
                    ++results[a.kind].connections;
            }
            // What each kind sends, and when.
            if (a.fd >= 0 && a.connected) {
                const std::string* bytes = nullptr;
                size_t count = 0;
                switch (a.kind) {
                case kKeepAlive:
                    bytes = &requests.keepAlive;
                    count = bytes->size() - std::min(a.sent, bytes->size());
                    break;
                case kSlowHead:
                    bytes = &requests.slowHead;
                    count = now >= a.nextByte && a.sent < bytes->size() ? 1 : 0;
                    break;
                case kSlowBody:
                    bytes = &requests.slowBodyHead;
                    if (a.sent < bytes->size())
                        count = bytes->size() - a.sent;
                    break;
                default:
                    break;
                }
                if (count > 0) {
                    const ssize_t n =
                        ::send(a.fd, bytes->data() + a.sent, count, MSG_NOSIGNAL | MSG_DONTWAIT);
                    if (n > 0)
                        a.sent += size_t(n);
                    if (a.kind == kSlowHead)
                        a.nextByte = now + std::chrono::milliseconds(500);
                } else if (a.kind == kSlowBody && now >= a.nextByte) {
                    if (::send(a.fd, "v", 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1)
                        ++a.sent;
                    a.nextByte = now + std::chrono::seconds(1);
                }
            }
            polled[i] = pollfd {a.fd, short(a.connected ? POLLIN : POLLOUT), 0};
        }
        if (::poll(polled.data(), nfds_t(polled.size()), 20) <= 0)
            continue;
        const Clock::time_point after = Clock::now();
        for (size_t i = 0; i < attackers.size(); ++i) {
            Attacker& a = attackers[i];
            if (a.fd < 0 || !polled[i].revents)
                continue;
            if (!a.connected) {
                int error = 0;
                socklen_t size = sizeof error;
                if (::getsockopt(a.fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
                    end(a, after);
                else
                    a.connected = true;
                continue;
            }
            const ssize_t n = ::recv(a.fd, buffer, sizeof buffer, 0);
            if (n > 0)
                a.answer.add(buffer, size_t(n));
            else if (n == 0 || errno != EAGAIN)
                end(a, after);
        }
    }
    for (Attacker& a : attackers) {
        if (a.fd >= 0) {
            ++results[a.kind].stillOpen;
            ::close(a.fd);
        }
    }
}

// Ordinary requests one after the other from 127.0.0.1, as the game makes
// them: a gateway batch and a hot-update file in turn.
struct Probes {
    std::vector<double> ms[2];  // gateway, hot file
    std::map<int, int> answers;
    int wrongLength = 0;
    std::vector<double> all() const
    {
        std::vector<double> both = ms[0];
        both.insert(both.end(), ms[1].begin(), ms[1].end());
        return both;
    }
};

void probe(int port, const std::vector<std::string>& requests, int seconds, Probes& out)
{
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (size_t n = 0; Clock::now() < end; ++n) {
        const Exchange e = exchange("127.0.0.1", port, requests[n % 2]);
        ++out.answers[e.status];
        if (e.status == 200 && !e.whole)
            ++out.wrongLength;
        if (e.status)
            out.ms[n % 2].push_back(e.ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// The burst: every client connects at the same moment and sends its whole
// request as soon as it is connected.
struct Burst {
    std::map<int, int> answers;
    int wrongLength = 0;
    std::vector<double> ms;
};

void burst(int count, int port, const std::vector<std::string>& requests, Burst& out)
{
    struct Client {
        int fd;
        const std::string* request;
        size_t sent = 0;
        Answer answer;
        bool done = false;
    };
    std::vector<Client> clients;
    const auto start = Clock::now();
    for (int i = 0; i < count; ++i) {
        const std::string from = "127.0.0." + std::to_string(4 + i % 5);
        clients.push_back(Client {startConnect(from.c_str(), port), &requests[size_t(i) % requests.size()]});
    }
    const auto until = start + std::chrono::milliseconds(kGiveUpMilliseconds);
    std::vector<pollfd> polled(clients.size());
    size_t open = clients.size();
    auto finish = [&](Client& c) {
        c.done = true;
        --open;
        ::close(c.fd);
        bool whole;
        const int status = statusOf(c.answer, whole);
        ++out.answers[status];
        if (status == 200 && !whole)
            ++out.wrongLength;
        if (status)
            out.ms.push_back(msSince(start));
    };
    for (Client& c : clients) {
        if (c.fd < 0)
            finish(c);
    }
    char buffer[65536];
    while (open > 0 && Clock::now() < until) {
        for (size_t i = 0; i < clients.size(); ++i) {
            const Client& c = clients[i];
            polled[i] = pollfd {c.done ? -1 : c.fd, short(c.sent < c.request->size() ? POLLOUT : POLLIN), 0};
        }
        if (::poll(polled.data(), nfds_t(polled.size()), 100) <= 0)
            continue;
        for (size_t i = 0; i < clients.size(); ++i) {
            Client& c = clients[i];
            if (c.done || !polled[i].revents)
                continue;
            if (c.sent < c.request->size()) {
                const ssize_t n =
                    ::send(c.fd, c.request->data() + c.sent, c.request->size() - c.sent, MSG_NOSIGNAL);
                if (n > 0)
                    c.sent += size_t(n);
                else if (errno != EAGAIN)
                    finish(c);
                continue;
            }
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0)
                c.answer.add(buffer, size_t(n));
            else if (n == 0 || errno != EAGAIN)
                finish(c);
        }
    }
    for (Client& c : clients)
        if (!c.done)
            finish(c);
}

// `buyers` players, a thread each, post batches of `perBatch` purchases
// (the order of package 1, then its receipt's exchange) for `seconds` to a
// server on `storePath`.
Purchases purchase(const std::string& contentDir, const std::string& storePath, const Settings& settings)
{
    devserver::DevServerOptions options;
    options.contentDir = contentDir;
    options.storePath = storePath;
    options.replyMode = devserver::ReplyMode::Plain;
    options.logSink = [](const std::string&) {};
    devserver::DevServer server(options);
    if (!server.start())
        return Purchases();
    const Purchases out = buyGold(
        server.port(), settings.buyers, settings.purchaseSeconds, settings.purchasesPerBatch, "bench-buyer-");
    server.stop();
    return out;
}

void printPurchases(const char* what, const Purchases& p)
{
    const double seconds = std::max(p.seconds, 0.001);
    std::printf("  %-16s %6.1f batches/s, %6.1f purchases/s, p99 %.1f ms (%s); %d of %d batches failed\n",
        what, p.batches / seconds, p.purchases / seconds, percentile(p.ms, 0.99), percentiles(p.ms).c_str(),
        p.failed, p.batches);
}

// The purchases, on a store file and in memory in turn; true when every
// batch was answered and every purchase credited.
bool runPurchases(const std::string& contentDir, const Settings& settings)
{
    namespace fs = std::filesystem;
    const fs::path folder =
        fs::temp_directory_path() / ("bench-devserver-store-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::printf("purchases: %d players, a thread each, posting batches of %d purchases (order and exchange) "
                "for %d s\n",
        settings.buyers, settings.purchasesPerBatch, settings.purchaseSeconds);
    const Purchases onDisk = purchase(contentDir, (folder / "players.sqlite").string(), settings);
    const Purchases inMemory = purchase(contentDir, ":memory:", settings);
    fs::remove_all(folder);
    printPurchases("store on disk", onDisk);
    printPurchases("store in memory", inMemory);
    std::printf("  on disk %.1f purchases/s, p99 %.1f ms beside %.1f purchases/s, p99 %.1f ms in memory\n",
        onDisk.purchases / std::max(onDisk.seconds, 0.001), percentile(onDisk.ms, 0.99),
        inMemory.purchases / std::max(inMemory.seconds, 0.001), percentile(inMemory.ms, 0.99));
    const bool whole =
        onDisk.batches > 0 && inMemory.batches > 0 && onDisk.failed == 0 && inMemory.failed == 0;
    std::printf("%s\n", whole ? "every purchase batch answered and credited" : "PURCHASE BATCHES FAILED");
    return whole;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        if (!readFlag(argv[i], "--seconds", settings.seconds) &&
            !readFlag(argv[i], "--reference_seconds", settings.referenceSeconds) &&
            !readFlag(argv[i], "--keepalive", settings.keepAlive) &&
            !readFlag(argv[i], "--slow_head", settings.slowHead) &&
            !readFlag(argv[i], "--slow_body", settings.slowBody) &&
            !readFlag(argv[i], "--greedy", settings.greedy) &&
            !readFlag(argv[i], "--burst", settings.burst) &&
            !readFlag(argv[i], "--file_kb", settings.fileKb) &&
            !readFlag(argv[i], "--batch_seconds", settings.batchSeconds) &&
            !readFlag(argv[i], "--batch", settings.batch) &&
            !readFlag(argv[i], "--buyers", settings.buyers) &&
            !readFlag(argv[i], "--purchase_seconds", settings.purchaseSeconds) &&
            !readFlag(argv[i], "--purchases_per_batch", settings.purchasesPerBatch) &&
            !readFlag(argv[i], "--purchases_only", settings.purchasesOnly)) {
            std::fprintf(stderr,
                "usage: bench_devserver [--seconds=12] [--reference_seconds=4] [--keepalive=500] "
                "[--slow_head=200] [--slow_body=70] [--greedy=200] [--burst=500] [--file_kb=256] "
                "[--batch_seconds=6] [--batch=10000] [--buyers=4] [--purchase_seconds=6] "
                "[--purchases_per_batch=3] [--purchases_only=0]\n");
            return 2;
        }
    }
    // Both ends of every connection live in this process.
    rlimit files {};
    ::getrlimit(RLIMIT_NOFILE, &files);
    files.rlim_cur = files.rlim_max;
    ::setrlimit(RLIMIT_NOFILE, &files);

    namespace fs = std::filesystem;
    const fs::path content = fs::temp_directory_path() / ("bench-devserver-" + std::to_string(::getpid()));
    fs::remove_all(content);
    fs::copy(VM_DEVSERVER_CONTENT_DIR, content, fs::copy_options::recursive);
    fs::create_directories(content / "hotupdate" / "bench");
    std::string file(size_t(settings.fileKb) << 10, '\0');
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = char((i * 2654435761u) >> 11);
    std::ofstream(content / "hotupdate" / "bench" / "large.bin", std::ios::binary)
        .write(file.data(), std::streamsize(file.size()));
    if (settings.purchasesOnly) {
        runPurchases(content.string(), settings);
        fs::remove_all(content);
        return 0;
    }

    std::atomic<int> logged408Head {0}, logged408Body {0}, logged503 {0};
    devserver::DevServerOptions options;
    options.contentDir = content.string();
    options.logSink = [&](const std::string& line) {
        if (line.find("-> 408 refused: request head") != std::string::npos)
            ++logged408Head;
        else if (line.find("-> 408") != std::string::npos)
            ++logged408Body;
        if (line.find("-> 503") != std::string::npos)
            ++logged503;
    };
    devserver::DevServer server(options);
    if (!server.start()) {
        std::fprintf(stderr, "bench_devserver: the server did not start\n");
        return 1;
    }
    const int port = server.port();
    const std::string sid = logIn(port);
    if (sid.empty()) {
        std::fprintf(stderr, "bench_devserver: no session from the server\n");
        return 1;
    }
    const std::string gateway = gatewayBody(sid);
    const std::vector<std::string> requests = {
        postRequest("/game/1/gateway.php", gateway),
        "GET /hot/files/bench/large.bin HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n",
    };
    {
        bool whole;
        for (const std::string& r : requests) {
            Answer answer;
            const std::string got = fetch(port, r);
            answer.add(got.data(), got.size());
            if (statusOf(answer, whole) != 200 || !whole) {
                std::fprintf(stderr, "bench_devserver: a normal request fails before any load\n");
                return 1;
            }
        }
    }
    std::printf(
        "devserver under load: %d s; from 127.0.0.1, the game's own address: %d keep-alive clients, %d slow "
        "heads, %d slow bodies; a greedy client with %d connections from 127.0.0.9; a burst of %d from "
        "127.0.0.4-8; hot-update file %d KB\n",
        settings.seconds, settings.keepAlive, settings.slowHead, settings.slowBody, settings.greedy,
        settings.burst, settings.fileKb);

    // The reference: the same probes with nothing else going on.
    Probes reference;
    probe(port, requests, settings.referenceSeconds, reference);

    AttackRequests attackRequests;
    attackRequests.keepAlive = "POST /game/1/gateway.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
        std::to_string(gateway.size()) + "\r\nConnection: keep-alive\r\n\r\n" + gateway;
    attackRequests.slowHead =
        "POST /router.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nver=1";
    attackRequests.slowBodyHead =
        "POST /router.php HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 60000\r\n\r\n";
    std::vector<Attacker> attackers;
    for (int i = 0; i < settings.keepAlive; ++i)
        attackers.emplace_back(kKeepAlive, "127.0.0.1");
    for (int i = 0; i < settings.slowHead; ++i)
        attackers.emplace_back(kSlowHead, "127.0.0.1");
    for (int i = 0; i < settings.slowBody; ++i)
        attackers.emplace_back(kSlowBody, "127.0.0.1");
    for (int i = 0; i < settings.greedy; ++i)
        attackers.emplace_back(kGreedy, "127.0.0.9");
    // Spread out the keep-alive clients' first requests over their second of
    // thought, as clients that came one by one would be.
    for (size_t i = 0; i < attackers.size(); ++i) {
        if (attackers[i].kind == kKeepAlive)
            attackers[i].reconnectAt = Clock::now() + std::chrono::milliseconds(i * 1000 / attackers.size());
    }
    KindResult results[kKinds];
    std::atomic<bool> stopAttack {false};
    const auto start = Clock::now();
    std::thread attacking([&] { attack(attackers, port, attackRequests, stopAttack, results); });
    // The slow ones in place, the probes go on all along; the burst a second later.
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Probes loaded;
    std::thread probing([&] { probe(port, requests, settings.seconds, loaded); });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Burst burstResult;
    std::thread bursting([&] { burst(settings.burst, port, requests, burstResult); });
    probing.join();
    bursting.join();
    stopAttack = true;
    attacking.join();
    const double ranMs = msSince(start);

    const std::vector<double> referenceAll = reference.all();
    const std::vector<double> loadedAll = loaded.all();
    const long overASecond =
        std::count_if(loadedAll.begin(), loadedAll.end(), [](double ms) { return ms > 1000; });
    std::printf("ordinary requests from 127.0.0.1, one after the other:\n");
    std::printf("  alone          %s; %d of the 200s cut short\n", statusCounts(reference.answers).c_str(),
        reference.wrongLength);
    std::printf("                 all:      %s\n", percentiles(referenceAll).c_str());
    std::printf("  under load     %s; %d of the 200s cut short; %ld over 1 s\n",
        statusCounts(loaded.answers).c_str(), loaded.wrongLength, overASecond);
    std::printf("                 all:      %s\n", percentiles(loadedAll).c_str());
    std::printf("                 gateway:  %s\n", percentiles(loaded.ms[0]).c_str());
    std::printf("                 hot file: %s\n", percentiles(loaded.ms[1]).c_str());
    std::printf("  p99 under load %.1f ms beside %.1f ms alone\n", percentile(loadedAll, 0.99),
        percentile(referenceAll, 0.99));

    const char* names[kKinds] = {"keep-alive", "slow heads", "slow bodies", "greedy"};
    const char* ended[kKinds] = {"answered after", "ended after", "ended after", "ended after"};
    for (int k = 0; k < kKinds; ++k) {
        const KindResult& r = results[k];
        std::printf("%-14s %d clients, %d connections: %s; %d still open at the end\n", names[k], r.clients,
            r.connections, statusCounts(r.answers).c_str(), r.stillOpen);
        std::printf("               %s %s\n", ended[k], percentiles(r.endedMs).c_str());
    }
    std::printf("burst          %s; %d of the 200s cut short\n", statusCounts(burstResult.answers).c_str(),
        burstResult.wrongLength);
    std::printf("               latency from the common start: %s\n", percentiles(burstResult.ms).c_str());
    std::printf("server log     %d lines of 408 for a head, %d of 408 for a body, %d of 503; run %.1f s\n",
        logged408Head.load(), logged408Body.load(), logged503.load(), ranMs / 1000);

    // The hostile batch. The other player's requests are the gateway probe
    // alone, first with nothing else going on, then beside the batches.
    const std::string visitor = logIn(port, "bench-hostile");
    const std::string hostile = postRequest("/game/1/gateway.php", gatewayBody(visitor, settings.batch));
    const std::vector<std::string> ordinary = {requests[0], requests[0]};
    Probes alone;
    probe(port, ordinary, settings.batchSeconds, alone);
    std::atomic<bool> stopBatches {false};
    std::map<int, int> batchAnswers;
    std::vector<double> batchMs;
    std::thread batching([&] {
        while (!stopBatches) {
            const Exchange e = exchange("127.0.0.1", port, hostile);
            ++batchAnswers[e.status];
            batchMs.push_back(e.ms);
        }
    });
    Probes beside;
    probe(port, ordinary, settings.batchSeconds, beside);
    stopBatches = true;
    batching.join();
    const double besideP99 = percentile(beside.all(), 0.99);
    std::printf("hostile batch: %d requests in one post (%zu bytes) from a visitor, posted again and again\n",
        settings.batch, hostile.size());
    std::printf("  the batches    %s\n", statusCounts(batchAnswers).c_str());
    std::printf("                 refused after: %s\n", percentiles(batchMs).c_str());
    std::printf("  another player alone       %s; %s\n", statusCounts(alone.answers).c_str(),
        percentiles(alone.all()).c_str());
    std::printf("  another player beside them %s; %s\n", statusCounts(beside.answers).c_str(),
        percentiles(beside.all()).c_str());
    std::printf(
        "  p99 beside the batches %.1f ms beside %.1f ms alone\n", besideP99, percentile(alone.all(), 0.99));
    const bool batchesRefused = batchAnswers.size() == 1 && batchAnswers.count(413) &&
        beside.answers.size() == 1 && beside.answers.count(200) && besideP99 < 1000;
    std::printf("%s\n",
        batchesRefused ? "every batch refused, the other player answered, p99 under a second"
                       : "BATCHES NOT REFUSED OR THE OTHER PLAYER SLOW");

    const auto stopping = Clock::now();
    server.stop();
    std::printf("server stopped in %.0f ms\n", msSince(stopping));
    runPurchases(content.string(), settings);
    fs::remove_all(content);
    const bool answered =
        loaded.answers.size() == 1 && loaded.answers.count(200) && percentile(loadedAll, 0.99) < 1000;
    std::printf("%s\n",
        answered ? "every ordinary request answered, p99 under a second"
                 : "ORDINARY REQUESTS SLOW OR UNANSWERED");
    return 0;
}
