// The guarded server's connection thread: it accepts connections, gathers
// each request whole while the others wait in the poll set, refuses what
// breaks a limit at the door, hands whole requests to the workers, and closes
// the connections they hand back.
#include "tools/devserver/core/Connections.h"
#include "tools/devserver/core/RequestGatherer.h"
#include "tools/devserver/core/ServerCommon.h"
#include "tools/devserver/core/WorkerPool.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace devserver {

namespace {

using Clock = std::chrono::steady_clock;

constexpr size_t kReadPiece = 65536;
// Out of descriptors, accept() fails at once and the listening socket stays
// readable; it rests this long instead of spinning.
constexpr int kAcceptPauseMilliseconds = 100;

// A connection whose request is still coming.
struct Waiting {
    int sock;
    std::string peer;
    bool capped;  // counted against its peer's limit
    Clock::time_point deadline;
    Clock::time_point headEnded;
    RequestGatherer request;
};

// A refused or answered connection on its way out (see kLingerMilliseconds).
struct Closing {
    int sock;
    Clock::time_point until;
};

// Answers on the raw socket and lets the connection linger in `closing`.
// The answer is small and the socket fresh: it fits the send buffer.
void refuse(int sock, int status, const char* reason, std::vector<Closing>& closing)
{
    const std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason +
        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    ::send(sock, reply.data(), reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    ::shutdown(sock, SHUT_WR);
    closing.push_back(Closing {sock, Clock::now() + std::chrono::milliseconds(kLingerMilliseconds)});
}

int millisecondsUntil(Clock::time_point when, Clock::time_point now)
{
    if (when <= now)
        return 0;
    return int(std::chrono::duration_cast<std::chrono::milliseconds>(when - now).count()) + 1;
}

}  // namespace

bool GuardedServer::serve()
{
    if (listenSocket_ < 0)
        return false;
    std::unique_ptr<httplib::TaskQueue> workers(new_task_queue());
    std::vector<Waiting> waiting;
    std::vector<Closing> closing;
    std::vector<Held> held;
    std::vector<pollfd> polled;
    Clock::time_point acceptResumes {};
    bool acceptFailing = false;
    bool ok = true;
    size_t gathered = 0;  // bytes held by `waiting`, all together
    const auto deadline = std::chrono::milliseconds(std::max(1, options_.requestDeadlineMilliseconds));
    const auto grace = std::chrono::milliseconds(std::max(0, options_.bodyGraceMilliseconds));
    const double rate = double(options_.minBodyBytesPerSecond);

    // When a body that came to `w` is behind the least rate, if nothing more
    // comes.
    auto behindAt = [&](const Waiting& w) {
        if (!w.request.headWhole() || rate <= 0)
            return Clock::time_point::max();
        const double seconds = double(w.request.bodyBytes() + 1) / rate;
        return w.headEnded + grace +
            std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    };
    auto uncapped = [&](const std::string& peer) {
        return std::find(options_.uncappedAddresses.begin(), options_.uncappedAddresses.end(), peer) !=
            options_.uncappedAddresses.end();
    };
    auto forget = [&](Waiting& w) {
        if (w.capped)
            release(w.peer);
        gathered -= w.request.bytes().size();
    };

    while (!stopping_) {
        Clock::time_point now = Clock::now();
        const bool accepting = now >= acceptResumes;
        polled.clear();
        polled.push_back(pollfd {wake_, POLLIN, 0});
        polled.push_back(pollfd {accepting ? listenSocket_ : -1, POLLIN, 0});
        Clock::time_point next = Clock::time_point::max();
        if (!accepting)
            next = acceptResumes;
        for (const Waiting& w : waiting) {
            polled.push_back(pollfd {w.sock, POLLIN, 0});
            next = std::min({next, w.deadline, behindAt(w)});
        }
        for (const Closing& c : closing) {
            polled.push_back(pollfd {c.sock, POLLIN, 0});
            next = std::min(next, c.until);
        }
        for (const Held& h : held)
            next = std::min(next, h.due);
        // A count of refusals is written once its second is over, even when
        // its address has stopped connecting.
        const Clock::duration refusalsDue = capRefusals_.untilDue();
        if (refusalsDue != Clock::duration::max())
            next = std::min(next, now + refusalsDue);
        const int timeout = next == Clock::time_point::max() ? -1 : millisecondsUntil(next, now);
        if (::poll(polled.data(), nfds_t(polled.size()), timeout) < 0 && errno != EINTR) {
            owner_.log(std::string("connections: poll failed: ") + std::strerror(errno));
            ok = false;
            break;
        }
        if (polled[0].revents) {
            uint64_t count;
            while (::read(wake_, &count, sizeof count) > 0) { }
        }
        now = Clock::now();
        capRefusals_.settle();

        // Requests on their way. Polled in order after the wake-up and the
        // listening socket, then the connections on their way out.
        const size_t polledWaiting = waiting.size();
        const size_t polledClosing = closing.size();
        std::vector<Waiting> still;
        still.reserve(waiting.size());
        for (size_t i = 0; i < polledWaiting; ++i) {
            Waiting& w = waiting[i];
            RequestGatherer& request = w.request;
            if (polled[2 + i].revents) {
                char piece[kReadPiece];
                const ssize_t n = ::recv(w.sock, piece, std::min(request.room(), sizeof piece), 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    // The client gave up before its request was whole.
                    forget(w);
                    ::close(w.sock);
                    continue;
                }
                if (n > 0) {
                    if (!request.hasStarted())
                        w.deadline = now + deadline;
                    const size_t before = request.bytes().size();
                    const bool hadHead = request.headWhole();
                    request.add(piece, size_t(n));
                    gathered += request.bytes().size() - before;
                    if (!hadHead && request.headWhole())
                        w.headEnded = now;
                    if (request.takeContinue()) {
                        static const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                        ::send(w.sock, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
                    }
                }
            }
            const RequestGatherer::State state = request.state();
            std::string method, path;
            if (state == RequestGatherer::State::NeedMore) {
                std::string why;
                if (gathered > options_.maxGatheredBytes) {
                    forget(w);
                    request.requestLine(method, path);
                    owner_.logRequest(method, path,
                        "-> 503 refused: requests being received hold over " +
                            std::to_string(options_.maxGatheredBytes) + " bytes");
                    refuse(w.sock, 503, "Service Unavailable", closing);
                    continue;
                }
                if (now >= w.deadline) {
                    why = request.headWhole() ? "request body not complete within "
                                              : "request head not complete within ";
                    why += std::to_string(deadline.count()) + " ms (" +
                        std::to_string(request.bytes().size()) + " bytes came)";
                } else if (now >= behindAt(w)) {
                    why = "request body slower than " + std::to_string(options_.minBodyBytesPerSecond) +
                        " bytes a second (" + std::to_string(request.bodyBytes()) + " bytes in " +
                        std::to_string(
                            std::chrono::duration_cast<std::chrono::milliseconds>(now - w.headEnded)
                                .count()) +
                        " ms)";
                } else {
                    still.push_back(std::move(w));
                    continue;
                }
                forget(w);
                request.requestLine(method, path);
                owner_.logRequest(method, path, "-> 408 refused: " + why);
                refuse(w.sock, 408, "Request Timeout", closing);
                continue;
            }
            forget(w);
            if (state == RequestGatherer::State::Whole) {
                auto connection = std::make_shared<Connection>(Connection {w.sock, request.takeBytes()});
                workers->enqueue([this, connection] { answer(*connection); });
                continue;
            }
            request.requestLine(method, path);
            switch (state) {
            case RequestGatherer::State::LineTooLong:
                owner_.logRequest(method, path,
                    "-> 414 refused: request line over " + std::to_string(RequestGatherer::kMaxRequestLine) +
                        " bytes");
                refuse(w.sock, 414, "URI Too Long", closing);
                break;
            case RequestGatherer::State::HeadersTooLarge:
                owner_.logRequest(method, path,
                    "-> 431 refused: a header line over " + std::to_string(RequestGatherer::kMaxHeaderLine) +
                        " bytes or headers over " + std::to_string(RequestGatherer::kMaxHead) + " bytes");
                refuse(w.sock, 431, "Request Header Fields Too Large", closing);
                break;
            case RequestGatherer::State::BareLf:
                owner_.logRequest(method, path, "-> 400 malformed: a line of the head ends in a bare LF");
                refuse(w.sock, 400, "Bad Request", closing);
                break;
            case RequestGatherer::State::EmptyRequestLine:
                owner_.logRequest(method, path, "-> 400 malformed: empty request line");
                refuse(w.sock, 400, "Bad Request", closing);
                break;
            default:
                owner_.logRequest(method, path, "-> 400 malformed: a chunk of the body is not framed as one");
                refuse(w.sock, 400, "Bad Request", closing);
                break;
            }
        }
        waiting.swap(still);

        // Connections on their way out; those refused or handed back just
        // now were not polled.
        std::vector<Closing> open;
        open.reserve(closing.size());
        for (size_t i = 0; i < closing.size(); ++i) {
            const Closing& c = closing[i];
            bool done = now >= c.until;
            if (!done && i < polledClosing && polled[2 + polledWaiting + i].revents) {
                char sink[4096];
                const ssize_t n = ::recv(c.sock, sink, sizeof sink, 0);
                done = n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
            }
            if (done)
                ::close(c.sock);
            else
                open.push_back(c);
        }
        closing.swap(open);
        for (int sock : takeHandedBack())
            closing.push_back(Closing {sock, now + std::chrono::milliseconds(kLingerMilliseconds)});
        // Held answers that are due: small, into a socket that has sent
        // nothing since, so they fit its buffer; then they end as answered.
        for (Held& h : takeHeld())
            held.push_back(std::move(h));
        std::vector<Held> notDue;
        for (Held& h : held) {
            if (now < h.due) {
                notDue.push_back(std::move(h));
                continue;
            }
            ::send(h.sock, h.reply.data(), h.reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            ::shutdown(h.sock, SHUT_WR);
            closing.push_back(Closing {h.sock, now + std::chrono::milliseconds(kLingerMilliseconds)});
        }
        held.swap(notDue);

        // New connections.
        if (accepting && (polled[1].revents & POLLIN)) {
            for (;;) {
                sockaddr_storage address {};
                socklen_t length = sizeof address;
                const int sock = ::accept4(listenSocket_, reinterpret_cast<sockaddr*>(&address), &length,
                    SOCK_NONBLOCK | SOCK_CLOEXEC);
                if (sock < 0) {
                    if (errno == EINTR || errno == ECONNABORTED)
                        continue;
                    if (errno != EAGAIN && errno != EWOULDBLOCK) {
                        if (!acceptFailing)
                            owner_.log(
                                std::string("connections: accept failed, pausing: ") + std::strerror(errno));
                        acceptFailing = true;
                        acceptResumes = now + std::chrono::milliseconds(kAcceptPauseMilliseconds);
                    }
                    break;
                }
                acceptFailing = false;
                std::string peer = addressText(address, nullptr);
                const bool capped = !uncapped(peer);
                if (capped && !admit(peer)) {
                    capRefusals_.refused(peer,
                        "connection from " + peer + " -> 503 refused: " + std::to_string(perClient_) +
                            " connections from that address are still sending their requests, the most one "
                            "client may hold (more refusals from it are counted, a line a second)");
                    refuse(sock, 503, "Service Unavailable", closing);
                    continue;
                }
                const int yes = 1;
                ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                waiting.push_back(Waiting {sock, std::move(peer), capped, now + deadline, Clock::time_point(),
                    RequestGatherer(
                        options_.maxBodyBytes, options_.maxGatewayBodyBytes, options_.maxFormBodyBytes)});
            }
        }
    }

    svr_sock_ = INVALID_SOCKET;
    ::close(listenSocket_);
    listenSocket_ = -1;
    for (Waiting& w : waiting) {
        forget(w);
        ::close(w.sock);
    }
    for (const Closing& c : closing)
        ::close(c.sock);
    // Requests already handed over are answered first, held answers at once.
    workers->shutdown();
    for (int sock : takeHandedBack())
        ::close(sock);
    for (Held& h : takeHeld())
        held.push_back(std::move(h));
    for (const Held& h : held) {
        ::send(h.sock, h.reply.data(), h.reply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        ::close(h.sock);
    }
    return ok;
}

}  // namespace devserver
