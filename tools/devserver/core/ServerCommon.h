#pragma once

// What the parts of the server core share: the per-request note of the log
// line, form parsing, log-safe text and the reply helpers.

#include "tools/devserver/DevServer.h"
#include "tools/devserver/core/RefusalLines.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace devserver {

// Filled by the handler, read by the request logger on the same thread.
extern thread_local std::string t_note;
// Set by a handler whose error reply must go out without a body.
extern thread_local bool t_emptyBody;
// Set by a handler whose reply the client gets only this long after it is
// made (a refused login): the connection thread holds it, no worker waits,
// so a client that posts again as soon as it is answered is slowed down and
// nothing else is.
extern thread_local int t_holdMilliseconds;

constexpr size_t kLogLineLength = 1024;
constexpr size_t kLoggedPathLength = 200;
constexpr size_t kLoggedMethodLength = 16;

long long nowSeconds();
// The first second of the next day (UTC midnight) and of the next week
// (Monday, UTC midnight) after `now`.
long long endOfDay(long long now);
long long endOfWeek(long long now);
std::string randomHex(size_t bytes);
// The value of one hexadecimal digit; -1 for any other character.
int hexValue(char c);

// The most body bytes a request to `path` may bring: a gateway post's own
// bound, a form post's everywhere else. Every reader of a body asks here.
bool isGatewayPath(const std::string& path);
size_t bodyLimitFor(const DevServerOptions& options, const std::string& path);
// The same from the three bounds: a gateway post's, a form post's (every
// other path: the configuration, the account endpoints, the game-server
// login, the control endpoints, and paths nothing serves) and the general
// one, which holds the other two too.
size_t bodyLimitForPath(const std::string& path, size_t general, size_t gateway, size_t form);

// Form text "a=1&b=x%20y". '+' stays a plus: the client encodes spaces as
// %20 and sends some fields raw. An empty piece (a leading "&") is skipped;
// a piece without "=" or a broken escape makes the whole form malformed.
bool parseForm(const std::string& body, std::map<std::string, std::string>& form, std::string& why);
bool requireFields(
    const std::map<std::string, std::string>& form, const std::vector<const char*>& names, std::string& why);

// A body that announces `bytes.size()` but delivers only its first half,
// then drops the connection.
void cutShort(httplib::Response& res, const std::string& bytes, const char* contentType);
// Announces half the length of `bytes` and sends them all.
void longBody(httplib::Response& res, const std::string& bytes, const char* contentType);

std::string lowerCase(std::string text);
// Whether `authority` ("host:port") names this server on a loopback
// address: what a page that reached the server through a name of its own
// (DNS rebinding) cannot send.
bool isOwnLoopback(const std::string& authority, int port);
// Whether the request carries an Origin other than this server's loopback
// address; `why` says which.
bool foreignOrigin(const httplib::Request& req, int port, std::string& why);
// Whether a web page sent the request, by what every browser adds to a
// post and no page can leave out: an Origin other than this server's
// loopback address, or a Sec-Fetch-Site naming another site. The game's own
// client sends neither. `why` says which.
bool sentByAWebPage(const httplib::Request& req, int port, std::string& why);

// A post refused before its body is read: 403, {"result": 0, "error": why},
// the connection closed.
void refuseUnread(httplib::Response& res, const std::string& why);

// The request object belongs to the library's connection loop and is not
// const there; clearing its parsed ranges keeps a reply whole.
void dropRanges(const httplib::Request& req);

// The reply to an account the address's quota refused: nothing was made
// (core/Accounts.cpp).
JsonBox::JsonValue tooManyAccounts(const std::string& peer);

// The library's server behind a front of our own (core/Connections.cpp and
// its thread's loop, core/ConnectionLoop.cpp): one
// thread accepts connections and gathers each request whole, head and body,
// refusing what breaks a limit, and only a whole request reaches a worker,
// where the library reads it from what was gathered and the routes answer
// it. The same thread closes the answered connections. The listening socket
// is the server's alone.
class GuardedServer : public httplib::Server {
public:
    GuardedServer(DevServer& owner, const DevServerOptions& options);
    ~GuardedServer() override;
    GuardedServer(const GuardedServer&) = delete;
    GuardedServer& operator=(const GuardedServer&) = delete;

    // Listens on host:port (0: a free port). The bound port, or -1 with the
    // reason in `why`.
    int bindExclusive(const std::string& host, int port, std::string& why);
    // Accepts and answers until shutdown(); false when nothing is bound.
    bool serve();
    // Ends serve() from any thread, also before it runs.
    void shutdown();

private:
    struct Connection;
    // An answer the connection thread sends once it is due (t_holdMilliseconds).
    struct Held {
        int sock;
        std::string reply;
        std::chrono::steady_clock::time_point due;
    };
    void answer(Connection& connection);
    // Counts a connection of `peer`; false when the peer holds its most.
    bool admit(const std::string& peer);
    void release(const std::string& peer);
    // Hands an answered connection back to the connection thread, which
    // closes it once the client has gone or the linger has passed.
    void handBack(int sock);
    std::vector<int> takeHandedBack();
    // Hands over an answer the connection thread sends at `due`, then ends
    // the connection as one handed back.
    void hold(int sock, std::string reply, std::chrono::steady_clock::time_point due);
    std::vector<Held> takeHeld();

    DevServer& owner_;
    const DevServerOptions& options_;
    int perClient_;
    int backlog_;
    int listenSocket_ = -1;
    int wake_ = -1;
    std::atomic<bool> stopping_ {false};
    std::map<std::string, int> peers_;  // connections still arriving, by peer address
    // The lines of connections refused at their address's cap; the
    // connection thread's alone.
    RefusalLines capRefusals_;
    std::mutex handedBackMutex_;
    std::vector<int> handedBack_;
    std::vector<Held> held_;  // guarded by handedBackMutex_ too
};

}  // namespace devserver
