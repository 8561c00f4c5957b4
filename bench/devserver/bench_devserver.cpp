// The development server under load, in-process on 127.0.0.1. At once:
//   slow clients   that send their request head a byte every half second
//                  (half of them) or nothing at all (the other half), from
//                  two addresses;
//   a greedy client that opens more connections from one address than one
//                  client may hold, and sends nothing;
//   a burst        of clients connecting at the same moment, each with a
//                  whole request (a gateway batch or a hot-update file), from
//                  five addresses;
//   probes         ordinary requests one after the other from 127.0.0.1, a
//                  gateway batch and a hot-update file in turn.
// Prints what each group got (answers, refusals) and the latency of the burst
// and of the probes; the probes should be answered within a second.
//
//   bench_devserver [--seconds=12] [--burst=500] [--slow=200] [--greedy=200] [--file_kb=256]
#include "tools/devserver/DevServer.h"

#include "game/foundation/crypto/GatewaySecrets.h"
#include "game/foundation/crypto/MD5.h"
#include "game/foundation/crypto/RequestCodec.h"
#include "game/foundation/json/JsonBox.h"
#include "game/foundation/net/NetModule.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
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

namespace {

// Longest wait for any one answer; past it a request counts as failed.
constexpr int kGiveUpMilliseconds = 20000;

struct Settings {
    int seconds = 12;
    int burst = 500;
    int slow = 200;
    int greedy = 200;
    int fileKb = 256;
};

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A non-blocking socket from loopback address `from`, connecting to the
// server; -1 when it cannot even start.
int startConnect(const char* from, int port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in source {};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &source.sin_addr);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What a client keeps of an answer: its head and the count of its bytes (a
// client that kept the bodies would measure its own copying).
struct Answer {
    std::string head;
    size_t bytes = 0;
    void add(const char* data, size_t size)
    {
        if (head.size() < 4096)
            head.append(data, std::min(size, 4096 - head.size()));
        bytes += size;
    }
};

// The status of an answer, 0 when there is no status line; `whole` tells
// whether the body has the length its header announced.
int statusOf(const Answer& answer, bool& whole)
{
    whole = false;
    const std::string& head = answer.head;
    if (head.compare(0, 9, "HTTP/1.1 ") != 0 || head.size() < 12)
        return 0;
    const size_t end = head.find("\r\n\r\n");
    if (end != std::string::npos) {
        const size_t at = head.substr(0, end).find("Content-Length: ");
        if (at != std::string::npos)
            whole = std::strtoull(head.c_str() + at + 16, nullptr, 10) == answer.bytes - end - 4;
    }
    return std::atoi(head.c_str() + 9);
}

// One request on a connection of its own: connect, send, read to the close.
struct Exchange {
    int status = 0;  // 0: no answer
    bool whole = false;
    double ms = 0;
};

// Sends `request` on the connecting socket `fd`, then hands what comes back
// to `take(data, size)` until the server closes, the socket fails or `until`.
template <class Take> void converse(int fd, const std::string& request, Clock::time_point until, Take take)
{
    size_t sent = 0;
    char buffer[65536];
    while (Clock::now() < until) {
        pollfd p {fd, short(sent < request.size() ? POLLOUT : POLLIN), 0};
        const int left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        if (::poll(&p, 1, std::max(left, 1)) <= 0)
            continue;
        if (sent < request.size()) {
            const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN)
                break;
            sent += size_t(std::max<ssize_t>(n, 0));
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n == 0 || (n < 0 && errno != EAGAIN))
            break;
        if (n > 0)
            take(buffer, size_t(n));
    }
}

Exchange exchange(const char* from, int port, const std::string& request)
{
    Exchange result;
    const auto start = Clock::now();
    const int fd = startConnect(from, port);
    if (fd < 0)
        return result;
    Answer answer;
    converse(fd, request, start + std::chrono::milliseconds(kGiveUpMilliseconds),
        [&](const char* data, size_t size) { answer.add(data, size); });
    ::close(fd);
    result.ms = msSince(start);
    result.status = statusOf(answer, result.whole);
    return result;
}

std::string percentiles(std::vector<double> values)
{
    if (values.empty())
        return "none";
    std::sort(values.begin(), values.end());
    auto at = [&](double q) {
        return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
    };
    char text[160];
    std::snprintf(text, sizeof text, "p50 %.1f  p90 %.1f  p99 %.1f  max %.1f ms", at(0.5), at(0.9), at(0.99),
        values.back());
    return text;
}

std::string statusCounts(const std::map<int, int>& counts)
{
    std::string text;
    for (const auto& c : counts)
        text += (text.empty() ? "" : ", ") + std::to_string(c.second) + " " +
            (c.first ? "answered " + std::to_string(c.first) : std::string("without an answer"));
    return text.empty() ? "none" : text;
}

std::string postRequest(const std::string& path, const std::string& body)
{
    return "POST " + path +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
        "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string bodyOf(const std::string& answer)
{
    const size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// A blocking exchange that keeps the answer, for the logins.
std::string fetch(int port, const std::string& request)
{
    const int fd = startConnect("127.0.0.1", port);
    if (fd < 0)
        return "";
    std::string answer;
    converse(fd, request, Clock::now() + std::chrono::milliseconds(kGiveUpMilliseconds),
        [&](const char* data, size_t size) { answer.append(data, size); });
    ::close(fd);
    return answer;
}

// The session of the content's tester on game server 1.
std::string logIn(int port)
{
    const JsonValue login = JsonValue::parseString(bodyOf(fetch(port,
        postRequest("/account/login.php",
            "email=tester%40example.com&password=secret1&mac=bench&platform=appstore&machine=pc&idfa=0"
            "&from_third_platform=0"))));
    const JsonValue& server = login["data"]["game_server"][0];
    const std::string body = "select_token=" + NetModule::urlEncode(server["select_token"].stringOrEmpty()) +
        "&sns_url=" + NetModule::urlEncode(login["data"]["sns_url"].stringOrEmpty()) +
        "&player_data=" + NetModule::urlEncode(login["data"]["player_data"].toCompactString());
    const JsonValue game = JsonValue::parseString(bodyOf(fetch(port, postRequest("/game/1/", body))));
    return game["data"]["sid"].stringOrEmpty();
}

// The envelope the game posts: one "player.getinfo", signed and encoded.
std::string gatewayBody(const std::string& sid)
{
    JsonArray head;
    head.push_back("10001");
    head.push_back("5000001700000000");
    head.push_back("1700000000.500000");
    head.push_back("");
    JsonArray request;
    request.push_back("player.getinfo");
    JsonArray requests;
    requests.push_back(JsonValue(request));
    JsonArray batch;
    batch.push_back(JsonValue(head));
    batch.push_back(JsonValue(requests));
    const std::string data = JsonValue(batch).toCompactString();
    JsonValue envelope;
    envelope["data"] = data;
    envelope["hotver"] = 3;
    envelope["sid"] = sid;
    envelope["sig"] = md5Hex(std::string(GatewaySecrets::kSignatureSalt) + data);
    envelope["subver"] = "1.0.0";
    envelope["ver"] = "1.0.0";
    return RequestCodec::encode(envelope.toCompactString());
}

// Clients that hold their connections: the slow ones and the greedy one.
// What each got by the end.
struct Holders {
    int connected = 0;
    int refusedAtOnce = 0;  // 503 within a second of connecting
    std::map<int, int> answers;  // status -> count, for the others answered
    int stillOpen = 0;
};

struct Holder {
    int fd;
    bool slow;
    bool trickle;
    size_t sent = 0;
    Clock::time_point opened;
    Answer answer;
    bool done = false;
};

void holdClients(std::vector<Holder>& clients, const std::atomic<bool>& stop, Holders& slow, Holders& greedy)
{
    const std::string head = "POST /router.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n\r\nver=1";
    auto nextByte = Clock::now();
    std::vector<pollfd> polled(clients.size());
    while (!stop) {
        const bool due = Clock::now() >= nextByte;
        if (due)
            nextByte += std::chrono::milliseconds(500);
        for (size_t i = 0; i < clients.size(); ++i) {
            Holder& c = clients[i];
            polled[i] = pollfd {c.done ? -1 : c.fd, POLLIN, 0};
            if (!c.done && due && c.trickle && c.sent < head.size() &&
                ::send(c.fd, head.data() + c.sent, 1, MSG_NOSIGNAL) == 1)
                ++c.sent;
        }
        if (::poll(polled.data(), nfds_t(polled.size()), 50) <= 0)
            continue;
        char buffer[4096];
        for (size_t i = 0; i < clients.size(); ++i) {
            Holder& c = clients[i];
            if (c.done || !polled[i].revents)
                continue;
            const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
            if (n > 0) {
                c.answer.add(buffer, size_t(n));
                continue;
            }
            if (n < 0 && errno == EAGAIN)
                continue;
            c.done = true;
            bool whole;
            const int status = statusOf(c.answer, whole);
            Holders& group = c.slow ? slow : greedy;
            if (status == 503 && msSince(c.opened) < 1000)
                ++group.refusedAtOnce;
            else
                ++group.answers[status];
        }
    }
    for (size_t i = 0; i < clients.size(); ++i) {
        if (!clients[i].done)
            ++(clients[i].slow ? slow : greedy).stillOpen;
        ::close(clients[i].fd);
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

bool readFlag(const char* arg, const char* name, int& value)
{
    const size_t length = std::strlen(name);
    if (std::strncmp(arg, name, length) != 0 || arg[length] != '=')
        return false;
    value = std::atoi(arg + length + 1);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        if (!readFlag(argv[i], "--seconds", settings.seconds) &&
            !readFlag(argv[i], "--burst", settings.burst) && !readFlag(argv[i], "--slow", settings.slow) &&
            !readFlag(argv[i], "--greedy", settings.greedy) &&
            !readFlag(argv[i], "--file_kb", settings.fileKb)) {
            std::fprintf(stderr,
                "usage: bench_devserver [--seconds=12] [--burst=500] [--slow=200] [--greedy=200] "
                "[--file_kb=256]\n");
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

    std::atomic<int> logged408 {0}, logged503 {0};
    devserver::DevServerOptions options;
    options.contentDir = content.string();
    options.logSink = [&](const std::string& line) {
        if (line.find("-> 408") != std::string::npos)
            ++logged408;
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
    const std::vector<std::string> requests = {
        postRequest("/game/1/gateway.php", gatewayBody(sid)),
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
        "devserver under load: %d s; %d slow clients, a greedy one with %d connections, a burst of %d, "
        "probes from 127.0.0.1; hot-update file %d KB\n",
        settings.seconds, settings.slow, settings.greedy, settings.burst, settings.fileKb);

    auto start = Clock::now();
    // Slow clients from 127.0.0.2 and .3, the greedy one from .9, one after
    // the other as each connection is made.
    std::vector<Holder> holders;
    Holders slow, greedy;
    for (int i = 0; i < settings.slow + settings.greedy; ++i) {
        const bool isSlow = i < settings.slow;
        const char* from = isSlow ? (i % 2 ? "127.0.0.3" : "127.0.0.2") : "127.0.0.9";
        const int fd = startConnect(from, port);
        pollfd p {fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        if (fd < 0 || ::poll(&p, 1, 3000) != 1 ||
            ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        holders.push_back(Holder {fd, isSlow, isSlow && i % 4 < 2, 0, Clock::now(), Answer(), false});
        ++(isSlow ? slow : greedy).connected;
    }
    std::atomic<bool> stopHolding {false};
    std::thread holding([&] { holdClients(holders, stopHolding, slow, greedy); });
    const double holdersMs = msSince(start);
    start = Clock::now();

    // Probes all along; the burst after a second, when the slow clients are in place.
    std::vector<double> probeMs[2];
    std::map<int, int> probeAnswers;
    int probeWrong = 0;
    std::thread probing([&] {
        const auto end = start + std::chrono::seconds(settings.seconds);
        for (size_t n = 0; Clock::now() < end; ++n) {
            const Exchange e = exchange("127.0.0.1", port, requests[n % 2]);
            ++probeAnswers[e.status];
            if (e.status == 200 && !e.whole)
                ++probeWrong;
            if (e.status)
                probeMs[n % 2].push_back(e.ms);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    std::this_thread::sleep_for(std::chrono::seconds(1));
    Burst burstResult;
    std::thread bursting([&] { burst(settings.burst, port, requests, burstResult); });

    probing.join();
    bursting.join();
    stopHolding = true;
    holding.join();
    const double ranMs = msSince(start);

    auto printHolders = [](const char* name, const Holders& h) {
        std::printf("%-14s %d connected; %d refused at once (503); %s; %d still open at the end\n", name,
            h.connected, h.refusedAtOnce, statusCounts(h.answers).c_str(), h.stillOpen);
    };
    std::printf("holders        connected in %.0f ms before the run\n", holdersMs);
    printHolders("slow clients", slow);
    printHolders("greedy client", greedy);
    std::printf("burst          %s; %d of the 200s cut short\n", statusCounts(burstResult.answers).c_str(),
        burstResult.wrongLength);
    std::printf("               latency from the common start: %s\n", percentiles(burstResult.ms).c_str());
    std::vector<double> allProbes = probeMs[0];
    allProbes.insert(allProbes.end(), probeMs[1].begin(), probeMs[1].end());
    const long overASecond =
        std::count_if(allProbes.begin(), allProbes.end(), [](double ms) { return ms > 1000; });
    std::printf("probes         %s; %d of the 200s cut short; %ld over 1 s\n",
        statusCounts(probeAnswers).c_str(), probeWrong, overASecond);
    std::printf("               gateway:  %s\n", percentiles(probeMs[0]).c_str());
    std::printf("               hot file: %s\n", percentiles(probeMs[1]).c_str());
    std::printf(
        "server log     %d lines of 408 (head deadline), %d of 503 (connections per client); run %.1f s\n",
        logged408.load(), logged503.load(), ranMs / 1000);

    const auto stopping = Clock::now();
    server.stop();
    std::printf("server stopped in %.0f ms\n", msSince(stopping));
    fs::remove_all(content);
    const bool answered = probeAnswers.size() == 1 && probeAnswers.count(200) && overASecond == 0;
    std::printf("%s\n", answered ? "every probe answered within a second" : "SOME PROBES SLOW OR UNANSWERED");
    return 0;
}
