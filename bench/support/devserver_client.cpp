/*
 * Talks HTTP to a game server on loopback and turns the answers into benchmark figures. A request
 * goes out through startConnect and converse; exchange keeps just the head and the byte count of
 * what comes back, while fetch keeps all of it for bodyOf and the JSON parser. logIn chains two
 * such fetches to get a session id, which each buyGold thread then puts in its batches. An answer
 * ends when the server closes the connection, so the requests built here ask for that.
 */
#include "bench/support/devserver_client.h"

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
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

using JsonBox::JsonArray;
using JsonBox::JsonValue;
using Clock = std::chrono::steady_clock;

namespace benchsupport {

double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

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
    // The port is chosen at connect(), for this one server: bound first,
    // the kernel searches every port the address has in use or waiting to
    // close, which grows with a client that connects hundreds of times a
    // second from one address and takes the cores the server is measured on.
    const int late = 1;
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &late, sizeof late);
    // EINPROGRESS is the usual outcome of a non-blocking connect(): the connection completes
    // later, and converse learns of it when the socket becomes writable.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 && errno != EINPROGRESS)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void Answer::add(const char* data, size_t size)
{
    // The head is capped at 4096 bytes while the count takes in everything: with 4000 bytes held
    // and 1000 arriving, 96 are appended and `bytes` grows by 1000.
    if (head.size() < 4096)
        head.append(data, std::min(size, 4096 - head.size()));
    bytes += size;
}

int statusOf(const Answer& answer, bool& whole)
{
    whole = false;
    const std::string& head = answer.head;
    // The prefix is 9 characters long and the status has three digits, hence the minimum of 12.
    if (head.compare(0, 9, "HTTP/1.1 ") != 0 || head.size() < 12)
        return 0;
    const size_t end = head.find("\r\n\r\n");
    if (end != std::string::npos) {
        // Looks only before the blank line, so that text in the body can't pass for the header.
        // `whole` stays false when the blank line lies beyond the kept bytes or no length was
        // announced.
        const size_t at = head.substr(0, end).find("Content-Length: ");
        // 16 is the length of "Content-Length: ", and 4 that of the blank line's "\r\n\r\n". With
        // the head ending at 100 and 250 bytes received, the body has 146 bytes, which must equal
        // the announced number.
        if (at != std::string::npos)
            whole = std::strtoull(head.c_str() + at + 16, nullptr, 10) == answer.bytes - end - 4;
    }
    return std::atoi(head.c_str() + 9);
}

void converse(int fd, const std::string& request, Clock::time_point until,
    const std::function<void(const char*, size_t)>& take)
{
    size_t sent = 0;
    char buffer[65536];
    while (Clock::now() < until) {
        // One direction at a time: the socket is polled for writing until the whole request is
        // out, and only then for reading.
        pollfd p {fd, short(sent < request.size() ? POLLOUT : POLLIN), 0};
        const int left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now()).count());
        // Less than a millisecond left truncates to 0, which would make poll() return at once and
        // the loop spin, so the wait is at least 1 ms. A wait that ends without an event goes back
        // to the deadline check.
        if (::poll(&p, 1, std::max(left, 1)) <= 0)
            continue;
        if (sent < request.size()) {
            // With MSG_NOSIGNAL a connection the server has closed shows up as an error here
            // instead of a SIGPIPE that would end the process.
            const ssize_t n = ::send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno != EAGAIN)
                break;
            // On EAGAIN n is -1, which must count as nothing sent rather than move `sent` back.
            sent += size_t(std::max<ssize_t>(n, 0));
            continue;
        }
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // 0 is the server's close, the normal end of an answer; EAGAIN just means polling again.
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
    // The deadline runs from the same instant as the measured time, so connecting counts in both.
    // When time runs out after the head has arrived, the status is still set and only `whole`
    // tells that the body is short.
    converse(fd, request, start + std::chrono::milliseconds(kGiveUpMilliseconds),
        [&](const char* data, size_t size) { answer.add(data, size); });
    ::close(fd);
    result.ms = msSince(start);
    result.status = statusOf(answer, result.whole);
    return result;
}

std::string fetch(int port, const std::string& request, const char* from)
{
    const int fd = startConnect(from, port);
    if (fd < 0)
        return "";
    std::string answer;
    converse(fd, request, Clock::now() + std::chrono::milliseconds(kGiveUpMilliseconds),
        [&](const char* data, size_t size) { answer.append(data, size); });
    ::close(fd);
    return answer;
}

std::string postRequest(const std::string& path, const std::string& body)
{
    // The length is in bytes, as size() gives it. "Connection: close" is what lets converse stop
    // at the end of the answer instead of waiting for its deadline.
    return "POST " + path +
        " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/x-www-form-urlencoded\r\n" +
        "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

std::string bodyOf(const std::string& answer)
{
    const size_t end = answer.find("\r\n\r\n");
    return end == std::string::npos ? std::string() : answer.substr(end + 4);
}

// Logs in twice: the account endpoint's reply supplies the select token, sns_url and player data,
// and the game server takes these in exchange for the sid. `mac` goes into the form as it is, so
// it must not hold characters that a form would need encoded.
std::string logIn(int port, const char* mac)
{
    const JsonValue login = JsonValue::parseString(bodyOf(fetch(port,
        mac ? postRequest("/account/visitor_login.php",
                  std::string("mac=") + mac + "&platform=appstore&machine=pc&idfa=0&from_third_platform=0")
            : postRequest("/account/login.php",
                  "email=tester%40example.com&password=secret1&mac=bench&platform=appstore&machine=pc&idfa=0"
                  "&from_third_platform=0"))));
    const JsonValue& server = login["data"]["game_server"][0];
    // These values are spliced into a form body, where a raw & or = would split them, hence the
    // encoding. The player data goes back as JSON text.
    const std::string body = "select_token=" + NetModule::urlEncode(server["select_token"].stringOrEmpty()) +
        "&sns_url=" + NetModule::urlEncode(login["data"]["sns_url"].stringOrEmpty()) +
        "&player_data=" + NetModule::urlEncode(login["data"]["player_data"].toCompactString());
    const JsonValue game = JsonValue::parseString(bodyOf(fetch(port, postRequest("/game/1/", body))));
    return game["data"]["sid"].stringOrEmpty();
}

std::string gatewayBody(const std::string& sid, int count)
{
    JsonArray request;
    request.push_back("player.getinfo");
    JsonArray requests;
    // The entries are copies of the same one-element call, so a count of 3 asks for the same thing
    // three times in one envelope.
    for (int i = 0; i < count; ++i)
        requests.push_back(JsonValue(request));
    return vmtest::gatewayBody(sid, requests, GatewaySecrets::kSignatureSalt);
}

double percentile(std::vector<double> values, double q)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    // Takes an actual value without interpolating: for 10 values q = 0.5 picks index 5, the sixth
    // smallest. q = 1 would give index 10, which the cap brings back to 9.
    return values[std::min(values.size() - 1, size_t(q * double(values.size())))];
}

std::string percentiles(std::vector<double> values)
{
    if (values.empty())
        return "none";
    // Sorted once for all four figures; `at` then picks by the same index rule as percentile, and
    // the last value is the maximum.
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
    // A map goes through its keys in ascending order, so failures come first: {-1: 2, 0: 1, 200:
    // 5} gives "2 not connected, 1 without an answer, 5 answered 200".
    for (const auto& c : counts)
        text += (text.empty() ? "" : ", ") + std::to_string(c.second) + " " +
            (c.first > 0           ? "answered " + std::to_string(c.first)
                    : c.first == 0 ? std::string("without an answer")
                                   : std::string("not connected"));
    return text.empty() ? "none" : text;
}

Purchases buyGold(int port, int buyers, int seconds, int perBatch, const std::string& devicePrefix)
{
    Purchases out;
    std::mutex mutex;
    std::vector<std::thread> threads;
    // Taken before the threads start, so the buyers' logins use up part of the run time.
    const auto start = Clock::now();
    const auto end = start + std::chrono::seconds(seconds);
    // `b` is captured by value because the loop changes it while the threads run; the rest is
    // captured by reference, which holds because the threads are joined before this function
    // returns.
    for (int b = 0; b < buyers; ++b)
        threads.emplace_back([&, b] {
            const std::string name = devicePrefix + std::to_string(b);
            const std::string sid = logIn(port, name.c_str());
            Purchases mine;
            // The deadline is checked only between batches, so one begun in time is finished.
            // `order` carries on from batch to batch: with perBatch 3 the second batch uses 4 to
            // 6, and no receipt name repeats for a buyer.
            for (int order = 1; Clock::now() < end;) {
                JsonArray requests;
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
                // Recorded for failed batches too, and it includes building the signed body, since
                // `sent` is taken before that.
                mine.ms.push_back(msSince(sent));
                ++mine.batches;
                const JsonValue reply = JsonValue::parseString(bodyOf(answer));
                const JsonBox::JsonArray& results = reply["result"].arrayOrEmpty();
                int credited = 0;
                // Each purchase adds an order and then its exchange, so the exchanges' results sit
                // at the odd indexes: 1 and 3 for perBatch 2.
                for (size_t i = 1; i < results.size(); i += 2)
                    credited += results[i]["data"]["result"].intOrZero() == 1 ? 1 : 0;
                mine.purchases += credited;
                // An empty answer fails this comparison as well. One uncredited exchange fails the
                // batch, though its credited ones still count as purchases.
                if (answer.compare(0, 12, "HTTP/1.1 200") != 0 || credited != perBatch)
                    ++mine.failed;
            }
            // Each thread adds up its own figures and takes the lock once, at its end, so buyers
            // don't wait for each other between batches.
            std::lock_guard<std::mutex> lock(mutex);
            out.batches += mine.batches;
            out.purchases += mine.purchases;
            out.failed += mine.failed;
            out.ms.insert(out.ms.end(), mine.ms.begin(), mine.ms.end());
        });
    for (std::thread& thread : threads)
        thread.join();
    // Measured after the joins, so it includes batches that ran past the deadline, and perSecond
    // divides by the real duration.
    out.seconds = msSince(start) / 1000;
    return out;
}

bool readFlag(const char* arg, const char* name, std::string& value)
{
    const size_t length = std::strlen(name);
    // The '=' must follow the name directly, so "--port" does not match "--ports=1". Reading
    // arg[length] stays within the string because the prefix has matched by then. `value` is left
    // alone when the flag is another one.
    if (std::strncmp(arg, name, length) != 0 || arg[length] != '=')
        return false;
    value = arg + length + 1;
    return true;
}

bool readFlag(const char* arg, const char* name, int& value)
{
    std::string text;
    if (!readFlag(arg, name, text))
        return false;
    // atoi gives 0 for text that is no number, and the flag still counts as read.
    value = std::atoi(text.c_str());
    return true;
}

}  // namespace benchsupport
