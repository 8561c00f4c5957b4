/*
 * Loads a local game server with real HTTP exchanges, from a single post up to many buyers at
 * once. Each request gets its own socket: fetch opens it, converse sends the request and gathers
 * the reply until the server closes, and bodyOf cuts off the head so that the JSON can be parsed.
 * logInToGame does this twice to get a session id, and buyGold runs one thread per buyer, which
 * logs in first and then puts that id in each batch. The threads write to one common total,
 * guarded by a mutex.
 */
#include "bench/support/devserver_clients.h"

#include "game/foundation/crypto/GatewaySecrets.h"
#include "game/foundation/json/JsonBox.h"
#include "game/foundation/net/NetModule.h"
#include "support/gateway_body.h"
#include "support/store_receipt.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <thread>

namespace benchsupport {

using Clock = std::chrono::steady_clock;
using JsonBox::JsonArray;
using JsonBox::JsonValue;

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
    // The source port is left at 0, so the kernel picks one at bind(). EINPROGRESS is no failure:
    // a non-blocking connect() normally finishes later.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void converse(int fd, const std::string& request, Clock::time_point until,
    const std::function<void(const char* data, size_t size)>& take)
{
    size_t sent = 0;
    char buffer[65536];
    while (Clock::now() < until) {
        // Waits for writability until `sent` reaches the request's size, then for readability. The
        // first wait also covers the connection still being set up.
        pollfd p {fd, short(sent < request.size() ? POLLOUT : POLLIN), 0};
        const int left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        // The floor of 1 ms keeps the loop from spinning when the time left truncates to 0.
        if (::poll(&p, 1, std::max(left, 1)) <= 0)
            continue;
        if (sent < request.size()) {
            // A peer that has closed must give an error here, not a SIGPIPE that ends the whole
            // benchmark.
            const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN)
                break;
            // send() may take only part of the request; the next round continues from the new
            // offset. An EAGAIN's -1 counts as 0.
            sent += size_t(std::max<ssize_t>(n, 0));
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // The server's close (0) ends the answer, which is why postRequest asks for "Connection:
        // close".
        if (n == 0 || (n < 0 && errno != EAGAIN))
            break;
        if (n > 0)
            take(buffer, size_t(n));
    }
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
    // Skips the 4 characters of the blank line; an answer without one, such as fetch's empty
    // string, gives an empty body.
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

std::string fetch(int port, const std::string& request)
{
    const int fd = startConnect("127.0.0.1", port);
    if (fd < 0)
        return "";
    std::string answer;
    // When the time runs out, what has arrived so far is returned, so an answer may be cut short.
    converse(fd, request, Clock::now() + std::chrono::milliseconds(kDevServerGiveUpMilliseconds),
        [&](const char* data, size_t size) { answer.append(data, size); });
    ::close(fd);
    return answer;
}

std::string logInToGame(int port, const char* mac)
{
    const JsonValue login = JsonValue::parseString(bodyOf(fetch(port,
        mac ? postRequest("/account/visitor_login.php",
                  std::string("mac=") + mac + "&platform=appstore&machine=pc&idfa=0&from_third_platform=0")
            : postRequest("/account/login.php",
                  "email=tester%40example.com&password=secret1&mac=bench&platform=appstore&machine=pc&idfa=0"
                  "&from_third_platform=0"))));
    const JsonValue& server = login["data"]["game_server"][0];
    // Without a game server entry in the first reply there is nothing to log in to, so the second
    // request is not sent.
    if (!server.holdsObject())
        return "";
    // Encoded because a raw & or = inside a value would break up the form; the player data is
    // returned to the server as JSON text.
    const std::string body = "select_token=" + NetModule::urlEncode(server["select_token"].stringOrEmpty()) +
        "&sns_url=" + NetModule::urlEncode(login["data"]["sns_url"].stringOrEmpty()) +
        "&player_data=" + NetModule::urlEncode(login["data"]["player_data"].toCompactString());
    const JsonValue game = JsonValue::parseString(bodyOf(fetch(port, postRequest("/game/1/", body))));
    return game["data"]["sid"].stringOrEmpty();
}

double percentile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // The index is truncated and capped at the last value: of 4 values, q = 0.5 picks index 2, and
    // q = 1 picks 3 instead of running past the end.
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

std::string percentiles(std::vector<double> values)
{
    if (values.empty())
        return "none";
    std::sort(values.begin(), values.end());
    // The same pick as percentile, but on values already sorted, so that one sort serves the whole
    // line.
    auto at = [&](double q) {
        return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
    };
    char text[160];
    std::snprintf(text, sizeof text, "p50 %.1f  p90 %.1f  p99 %.1f  max %.1f ms", at(0.5), at(0.9), at(0.99),
        values.back());
    return text;
}

namespace {

double devServerMsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

Purchases buyGold(int port, int buyers, int seconds, int perBatch, const std::string& devicePrefix)
{
    Purchases out;
    std::mutex mutex;
    std::vector<std::thread> threads;
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    // A thread needs its own copy of `b`, which the loop goes on changing. The other locals are
    // used by reference and outlive the threads thanks to the joins below.
    for (int b = 0; b < buyers; ++b)
        threads.emplace_back([&, b] {
            const std::string name = devicePrefix + std::to_string(b);
            const std::string sid = logInToGame(port, name.c_str());
            Purchases mine;
            // `end` was fixed before the login, so a slow login leaves less time for buying. A
            // batch under way at `end` is completed.
            for (int order = 1; Clock::now() < end;) {
                JsonArray requests;
                // `order` is not reset between batches, so a buyer's receipts stay distinct; the
                // device name in them keeps buyers apart.
                for (int p = 0; p < perBatch; ++p, ++order) {
                    JsonArray place;
                    place.push_back("shop.place_order");
                    place.push_back("1");
                    requests.push_back(JsonValue(place));
                    JsonValue parameters;
                    parameters["receipt"] = vmtest::storeReceipt(name + "-" + std::to_string(order));
                    parameters["transaction_id"] = "T" + std::to_string(order);
                    JsonArray exchange;
                    exchange.push_back("shop.buy_exchange");
                    exchange.push_back(parameters);
                    requests.push_back(JsonValue(exchange));
                }
                const auto sent = Clock::now();
                const std::string answer = fetch(port,
                    postRequest("/game/1/gateway.php",
                        vmtest::gatewayBody(sid, requests, GatewaySecrets::kSignatureSalt)));
                mine.ms.push_back(devServerMsSince(sent));
                ++mine.batches;
                const JsonValue reply = JsonValue::parseString(bodyOf(answer));
                const JsonBox::JsonArray& results = reply["result"].arrayOrEmpty();
                int credited = 0;
                // Results follow the order of the requests, where each order is followed by its
                // exchange, so only the odd indexes are read: 1, 3 and 5 for perBatch 3.
                for (size_t i = 1; i < results.size(); i += 2)
                    credited += results[i]["data"]["result"].intOrZero() == 1 ? 1 : 0;
                mine.purchases += credited;
                // A batch is good only with a 200 and every exchange credited; a partly credited
                // one adds to both `purchases` and `failed`.
                if (answer.compare(0, 12, "HTTP/1.1 200") != 0 || credited != perBatch)
                    ++mine.failed;
            }
            // Taken once per buyer, after its last batch, so that the lock never delays a measured
            // exchange.
            std::lock_guard<std::mutex> lock(mutex);
            out.batches += mine.batches;
            out.purchases += mine.purchases;
            out.failed += mine.failed;
            out.ms.insert(out.ms.end(), mine.ms.begin(), mine.ms.end());
        });
    for (std::thread& thread : threads)
        thread.join();
    // The real duration up to the last join, which can exceed `seconds`.
    out.seconds = devServerMsSince(start) / 1000;
    return out;
}

}  // namespace benchsupport
