// Connections: the listening socket, the thread that accepts connections and
// gathers their request heads, and the workers that answer whole requests.
//
// A worker is taken only once a head has arrived whole. A client that sends
// its head a byte at a time, or nothing at all, costs one entry in the poll
// set until its deadline, so a crowd of them cannot keep the others waiting;
// one peer address holding too many connections is refused at the door.
#include "tools/devserver/core/ServerCommon.h"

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

// Limits of a request's line and headers. The library has its own, but
// refuses without saying what was asked; these are checked first, so every
// refusal is logged with the method and the path.
constexpr size_t kMaxRequestLine = 8192;
constexpr size_t kMaxHeaderLine = 8192;
constexpr size_t kMaxHead = 65536;
constexpr size_t kReadPiece = 16384;
// A refused or answered connection is closed after reading, for at most this
// long, what the client still sends: closing with unread bytes would reset
// the connection and could destroy the answer on its way.
constexpr int kLingerMilliseconds = 500;
// Out of descriptors, accept() fails at once and the listening socket stays
// readable; it rests this long instead of spinning.
constexpr int kAcceptPauseMilliseconds = 100;

enum class HeadState { NeedMore, Complete, LineTooLong, HeadersTooLarge, BareLf, EmptyRequestLine };

// A request head as it arrives, each line checked once when it ends.
struct HeadReader {
    std::string bytes;  // what arrived: the head, perhaps the body's start
    size_t lineStart = 0;
    bool firstLine = true;

    HeadState check()
    {
        for (;;) {
            const size_t end = bytes.find('\n', lineStart);
            if (end == std::string::npos) {
                const size_t partial = bytes.size() - lineStart;
                if (firstLine && partial > kMaxRequestLine)
                    return HeadState::LineTooLong;
                if (partial > kMaxHeaderLine || bytes.size() > kMaxHead)
                    return HeadState::HeadersTooLarge;
                return HeadState::NeedMore;
            }
            // Lines end in CR LF. A bare LF is refused at once: taken as a
            // line end by some readers and not by others, it would leave
            // this one waiting for a head that has already ended.
            if (end == lineStart || bytes[end - 1] != '\r')
                return HeadState::BareLf;
            const size_t length = end - 1 - lineStart;
            if (firstLine && length > kMaxRequestLine)
                return HeadState::LineTooLong;
            if ((!firstLine && length > kMaxHeaderLine) || end + 1 > kMaxHead)
                return HeadState::HeadersTooLarge;
            lineStart = end + 1;
            if (length == 0)
                return firstLine ? HeadState::EmptyRequestLine : HeadState::Complete;
            firstLine = false;
        }
    }
};

// The method and the path of a request line, as far as they arrived.
void splitRequestLine(const std::string& head, std::string& method, std::string& path)
{
    const std::string line = head.substr(0, head.find_first_of("\r\n"));
    const size_t space = line.find(' ');
    method = line.substr(0, space);
    if (space == std::string::npos)
        return;
    const size_t next = line.find(' ', space + 1);
    path = line.substr(space + 1, next == std::string::npos ? std::string::npos : next - space - 1);
}

// Ends a connection after its answer, on a worker (see kLingerMilliseconds).
void lingeringClose(int sock)
{
    ::shutdown(sock, SHUT_WR);
    const auto until = Clock::now() + std::chrono::milliseconds(kLingerMilliseconds);
    char sink[4096];
    while (Clock::now() < until) {
        pollfd p {sock, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0 && ::recv(sock, sink, sizeof sink, 0) <= 0)
            break;
    }
    ::close(sock);
}

bool waitFor(int sock, short events, time_t seconds, time_t microseconds)
{
    pollfd p {sock, events, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, int(seconds * 1000 + microseconds / 1000));
    } while (rc < 0 && errno == EINTR);
    return rc > 0 && (p.revents & (events | POLLHUP | POLLERR)) != 0;
}

std::string addressText(const sockaddr_storage& address, int* port)
{
    char text[INET6_ADDRSTRLEN] = "";
    int number = 0;
    if (address.ss_family == AF_INET) {
        const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        number = ntohs(in->sin_port);
    } else if (address.ss_family == AF_INET6) {
        const sockaddr_in6* in = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
        number = ntohs(in->sin6_port);
    }
    if (port)
        *port = number;
    return text;
}

void addressOf(int sock, bool peer, std::string& ip, int& port)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    const int rc = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                        : ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    port = 0;
    ip = rc == 0 ? addressText(address, &port) : std::string();
}

// One connection's socket for the library's request processing, after the
// bytes the head reader already took from it.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(int sock, const std::string& taken, time_t readSeconds, time_t readMicroseconds,
        time_t writeSeconds, time_t writeMicroseconds)
        : sock_(sock),
          taken_(taken),
          readSeconds_(readSeconds),
          readMicroseconds_(readMicroseconds),
          writeSeconds_(writeSeconds),
          writeMicroseconds_(writeMicroseconds)
    { }

    bool is_readable() const override
    {
        return at_ < taken_.size() || waitFor(sock_, POLLIN, readSeconds_, readMicroseconds_);
    }
    bool is_writable() const override { return waitFor(sock_, POLLOUT, writeSeconds_, writeMicroseconds_); }
    ssize_t read(char* ptr, size_t size) override
    {
        if (at_ < taken_.size()) {
            const size_t n = std::min(size, taken_.size() - at_);
            std::memcpy(ptr, taken_.data() + at_, n);
            at_ += n;
            return ssize_t(n);
        }
        if (!is_readable())
            return -1;
        ssize_t n;
        do {
            n = ::recv(sock_, ptr, size, 0);
        } while (n < 0 && errno == EINTR);
        return n;
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable())
            return -1;
        ssize_t n;
        do {
            n = ::send(sock_, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        addressOf(sock_, true, ip, port);
    }
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        addressOf(sock_, false, ip, port);
    }
    socket_t socket() const override { return sock_; }

private:
    int sock_;
    const std::string& taken_;
    size_t at_ = 0;
    time_t readSeconds_;
    time_t readMicroseconds_;
    time_t writeSeconds_;
    time_t writeMicroseconds_;
};

// A connection whose head is still coming.
struct Waiting {
    int sock;
    std::string peer;
    Clock::time_point deadline;
    HeadReader head;
};

// A refused connection on its way out (see kLingerMilliseconds).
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

struct GuardedServer::Connection {
    int sock;
    std::string peer;
    std::string taken;
};

GuardedServer::GuardedServer(DevServer& owner, const DevServerOptions& options)
    : owner_(owner),
      deadline_(options.headDeadlineMilliseconds),
      perClient_(std::max(1, options.maxConnectionsPerClient)),
      backlog_(std::max(1, options.listenBacklog))
{
    const size_t workers = size_t(std::max(1, options.workerThreads));
    new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

GuardedServer::~GuardedServer()
{
    if (listenSocket_ >= 0)
        ::close(listenSocket_);
    if (wake_ >= 0)
        ::close(wake_);
}

int GuardedServer::bindExclusive(const std::string& host, int port, std::string& why)
{
    addrinfo hints {};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const int rc = ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    if (rc != 0) {
        why = ::gai_strerror(rc);
        return -1;
    }
    int sock = -1;
    for (addrinfo* a = found; a && sock < 0; a = a->ai_next) {
        sock = ::socket(a->ai_family, a->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, a->ai_protocol);
        if (sock < 0) {
            why = std::strerror(errno);
            continue;
        }
        // SO_REUSEADDR lets a restarted server take its port while the last
        // run's connections wait out TIME_WAIT, yet never lets a second
        // server listen beside a running one. The library's default is
        // SO_REUSEPORT, under which both would listen and the kernel would
        // split the connections between them.
        const int yes = 1;
        ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (::bind(sock, a->ai_addr, a->ai_addrlen) != 0 || ::listen(sock, backlog_) != 0) {
            why = std::strerror(errno);
            if (errno == EADDRINUSE)
                why += " (another server listens on it)";
            ::close(sock);
            sock = -1;
        }
    }
    ::freeaddrinfo(found);
    if (sock < 0)
        return -1;
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    int bound = 0;
    if (::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        addressText(address, &bound);
    listenSocket_ = sock;
    // The library reads this to tell whether the server is shutting down
    // while it streams a reply.
    svr_sock_ = sock;

    int most = 0;
    std::ifstream("/proc/sys/net/core/somaxconn") >> most;
    if (most > 0 && most < backlog_) {
        owner_.log("listen backlog cut to " + std::to_string(most) + " by net.core.somaxconn (asked " +
            std::to_string(backlog_) + ")");
    }
    return bound;
}

void GuardedServer::shutdown()
{
    stopping_ = true;
    const uint64_t one = 1;
    if (wake_ >= 0 && ::write(wake_, &one, sizeof one) < 0) {
        // Already signalled: the counter is full, the loop wakes anyway.
    }
}

bool GuardedServer::admit(const std::string& peer)
{
    std::lock_guard<std::mutex> lock(peersMutex_);
    int& open = peers_[peer];
    if (open >= perClient_)
        return false;
    ++open;
    return true;
}

void GuardedServer::release(const std::string& peer)
{
    std::lock_guard<std::mutex> lock(peersMutex_);
    auto it = peers_.find(peer);
    if (it != peers_.end() && --it->second <= 0)
        peers_.erase(it);
}

void GuardedServer::answer(Connection& connection)
{
    ConnectionStream stream(connection.sock, connection.taken, read_timeout_sec_, read_timeout_usec_,
        write_timeout_sec_, write_timeout_usec_);
    bool closed = false;
    process_request(stream, true, closed, [&](httplib::Request& req) {
        stream.get_remote_ip_and_port(req.remote_addr, req.remote_port);
        req.set_header("REMOTE_ADDR", req.remote_addr);
        req.set_header("REMOTE_PORT", std::to_string(req.remote_port));
    });
    // Released before the lingering close: a client that has read its
    // answer to the end may connect again at once.
    release(connection.peer);
    lingeringClose(connection.sock);
}

bool GuardedServer::serve()
{
    if (listenSocket_ < 0)
        return false;
    std::unique_ptr<httplib::TaskQueue> workers(new_task_queue());
    std::vector<Waiting> waiting;
    std::vector<Closing> closing;
    std::vector<pollfd> polled;
    Clock::time_point acceptResumes {};
    bool acceptFailing = false;
    bool ok = true;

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
            next = std::min(next, w.deadline);
        }
        for (const Closing& c : closing) {
            polled.push_back(pollfd {c.sock, POLLIN, 0});
            next = std::min(next, c.until);
        }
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

        // Heads on their way. Polled in order after the wake-up and the
        // listening socket, then the refused connections.
        const size_t polledWaiting = waiting.size();
        const size_t polledClosing = closing.size();
        std::vector<Waiting> still;
        still.reserve(waiting.size());
        for (size_t i = 0; i < polledWaiting; ++i) {
            Waiting& w = waiting[i];
            if (!polled[2 + i].revents && now < w.deadline) {
                still.push_back(std::move(w));
                continue;
            }
            if (polled[2 + i].revents) {
                char piece[kReadPiece];
                const size_t room = kMaxHead + 1 - std::min(kMaxHead + 1, w.head.bytes.size());
                const ssize_t n = ::recv(w.sock, piece, std::min(room, sizeof piece), 0);
                if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                    // The client gave up before its head was whole.
                    release(w.peer);
                    ::close(w.sock);
                    continue;
                }
                if (n > 0)
                    w.head.bytes.append(piece, size_t(n));
            }
            const HeadState state = w.head.check();
            if (state == HeadState::NeedMore && now < w.deadline) {
                still.push_back(std::move(w));
                continue;
            }
            if (state == HeadState::Complete) {
                // Still counted for its peer: the worker releases it.
                auto connection = std::make_shared<Connection>(
                    Connection {w.sock, std::move(w.peer), std::move(w.head.bytes)});
                workers->enqueue([this, connection] { answer(*connection); });
                continue;
            }
            release(w.peer);
            std::string method, path;
            splitRequestLine(w.head.bytes, method, path);
            switch (state) {
            case HeadState::LineTooLong:
                owner_.logRequest(method, path,
                    "-> 414 refused: request line over " + std::to_string(kMaxRequestLine) + " bytes");
                refuse(w.sock, 414, "URI Too Long", closing);
                break;
            case HeadState::HeadersTooLarge:
                owner_.logRequest(method, path,
                    "-> 431 refused: a header line over " + std::to_string(kMaxHeaderLine) +
                        " bytes or headers over " + std::to_string(kMaxHead) + " bytes");
                refuse(w.sock, 431, "Request Header Fields Too Large", closing);
                break;
            case HeadState::BareLf:
                owner_.logRequest(method, path, "-> 400 malformed: a line of the head ends in a bare LF");
                refuse(w.sock, 400, "Bad Request", closing);
                break;
            case HeadState::EmptyRequestLine:
                owner_.logRequest(method, path, "-> 400 malformed: empty request line");
                refuse(w.sock, 400, "Bad Request", closing);
                break;
            default:
                owner_.logRequest(method, path,
                    "-> 408 refused: request head not complete within " + std::to_string(deadline_) +
                        " ms (" + std::to_string(w.head.bytes.size()) + " bytes came)");
                refuse(w.sock, 408, "Request Timeout", closing);
                break;
            }
        }
        waiting.swap(still);

        // Refused connections on their way out; those refused just now were
        // not polled.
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
                const std::string peer = addressText(address, nullptr);
                if (!admit(peer)) {
                    owner_.log("connection from " + peer + " -> 503 refused: " + std::to_string(perClient_) +
                        " connections from that address are open, the most one client may hold");
                    refuse(sock, 503, "Service Unavailable", closing);
                    continue;
                }
                const int yes = 1;
                ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
                waiting.push_back(
                    Waiting {sock, peer, now + std::chrono::milliseconds(deadline_), HeadReader()});
            }
        }
    }

    svr_sock_ = INVALID_SOCKET;
    ::close(listenSocket_);
    listenSocket_ = -1;
    for (const Waiting& w : waiting) {
        release(w.peer);
        ::close(w.sock);
    }
    for (const Closing& c : closing)
        ::close(c.sock);
    // Requests already handed over are answered first.
    workers->shutdown();
    return ok;
}

}  // namespace devserver
