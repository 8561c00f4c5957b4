#ifndef BENCH_SUPPORT_DEVSERVER_CLIENT_H
#define BENCH_SUPPORT_DEVSERVER_CLIENT_H
// The clients of the development server's benchmarks: plain sockets from a
// chosen loopback address (127.0.0.x, so that a benchmark's clients come
// from as many peers as it wants), one request a connection, the game's
// account login, game login and gateway envelope, players buying gold, and
// the figures every such benchmark prints.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace benchsupport {

// Longest wait for any one answer; past it a request counts as failed.
constexpr int kGiveUpMilliseconds = 20000;

double msSince(std::chrono::steady_clock::time_point start);

// A non-blocking socket from loopback address `from`, connecting to the
// server on 127.0.0.1; -1 when it cannot even start.
int startConnect(const char* from, int port);

// What a client keeps of an answer: its head and the count of its bytes (a
// client that kept the bodies would measure its own copying).
struct Answer {
    std::string head;
    size_t bytes = 0;
    void add(const char* data, size_t size);
};

// The status of an answer, 0 when there is no status line; `whole` tells
// whether the body has the length its header announced.
int statusOf(const Answer& answer, bool& whole);

// Sends `request` on the connecting socket `fd`, then hands what comes back
// to `take(data, size)` until the server closes, the socket fails or `until`.
void converse(int fd, const std::string& request, std::chrono::steady_clock::time_point until,
    const std::function<void(const char*, size_t)>& take);

// One request on a connection of its own: connect, send, read to the close.
struct Exchange {
    int status = 0;  // 0: no answer
    bool whole = false;
    double ms = 0;
};
Exchange exchange(const char* from, int port, const std::string& request);

// A blocking exchange from `from` that keeps the whole answer, head and body.
std::string fetch(int port, const std::string& request, const char* from = "127.0.0.1");

// A form post to `path`, the connection closed after its answer.
std::string postRequest(const std::string& path, const std::string& body);
// The body of a whole answer.
std::string bodyOf(const std::string& answer);

// The session on game server 1 of the account an account endpoint's reply
// names: the content's tester, or a visitor of device `mac`. Empty when a
// step fails.
std::string logIn(int port, const char* mac = nullptr);
// The envelope the game posts: `count` "player.getinfo", signed and encoded.
std::string gatewayBody(const std::string& sid, int count = 1);

// The value at fraction `q` of `values` (0 for none), and the line of
// p50, p90, p99 and max in milliseconds.
double percentile(std::vector<double> values, double q);
std::string percentiles(std::vector<double> values);
// "N answered S, ..." by status: 0 without an answer, < 0 not connected.
std::string statusCounts(const std::map<int, int>& counts);

// What players buying gold got from one server: each a thread of its own,
// a visitor of its own, posting batches of purchases (an order of package 1
// and its receipt's exchange, "shop.buy_exchange", `perBatch` of them to a
// batch) one after the other for `seconds`.
struct Purchases {
    int batches = 0;
    int purchases = 0;  // exchanges credited
    int failed = 0;  // batches not answered 200, or an exchange not credited
    std::vector<double> ms;  // each batch, from connecting to the whole answer
    double seconds = 0;
    double perSecond() const { return seconds > 0 ? purchases / seconds : 0; }
};
// `devicePrefix` names the buyers' devices (a buyer of an earlier run on
// the same store would find its receipts credited).
Purchases buyGold(int port, int buyers, int seconds, int perBatch, const std::string& devicePrefix);

// A command-line flag "NAME=VALUE": true, with `value` read from it, when
// `arg` is that flag.
bool readFlag(const char* arg, const char* name, int& value);
bool readFlag(const char* arg, const char* name, std::string& value);

}  // namespace benchsupport

#endif
