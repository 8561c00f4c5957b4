#ifndef BENCH_SUPPORT_DEVSERVER_CLIENTS_H
#define BENCH_SUPPORT_DEVSERVER_CLIENTS_H

// The clients the development server's benchmarks load it with, over real
// connections to 127.0.0.1: requests on a connection each, the logins the
// game makes, and players buying gold in gateway batches.

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace benchsupport {

// Longest wait for any one answer; past it a request counts as failed.
constexpr int kDevServerGiveUpMilliseconds = 20000;

// A non-blocking socket from loopback address `from`, connecting to the
// server's `port`; -1 when it cannot even start.
int startConnect(const char* from, int port);

// Sends `request` on the connecting socket `fd`, then hands what comes back
// to `take(data, size)` until the server closes, the socket fails or `until`.
void converse(int fd, const std::string& request, std::chrono::steady_clock::time_point until,
    const std::function<void(const char* data, size_t size)>& take);

// A POST of a form body on a connection of its own ("Connection: close").
std::string postRequest(const std::string& path, const std::string& body);
// The body of a whole answer (after its head).
std::string bodyOf(const std::string& answer);
// A blocking exchange from 127.0.0.1 that keeps the whole answer.
std::string fetch(int port, const std::string& request);

// The session on game server 1 of the visitor of device `mac` (made at its
// first login), or of the content's tester when `mac` is null: the account
// endpoint's login and the game-server login, as the game makes them.
// Empty when either is refused.
std::string logInToGame(int port, const char* mac = nullptr);

// The value below which a share `q` of `values` lies (0 for none).
double percentile(std::vector<double> values, double q);
// "p50 … p90 … p99 … max … ms" of `values`.
std::string percentiles(std::vector<double> values);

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

}  // namespace benchsupport

#endif
