// Connections: the listening socket, the thread that accepts connections and
// gathers their requests, and the workers that answer whole requests.
//
// A worker is taken only once a request has arrived whole, body and all, and
// gives its connection back to the connection thread as soon as its answer is
// written. A client that sends its request a byte at a time, or nothing at
// all, costs one entry in the poll set until its deadline, or until its body
// falls behind the least rate, so a crowd of them cannot keep the others
// waiting. One peer address holding too many connections that are still
// arriving is refused at the door, unless it is the address the game itself
// connects from.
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

// Ends a connection after its answer on the worker, when the connection
// thread has stopped (see kLingerMilliseconds).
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

void addressOf(int sock, bool peer, std::string& ip, int& port)
{
    sockaddr_storage address {};
    socklen_t length = sizeof address;
    const int rc = peer ? ::getpeername(sock, reinterpret_cast<sockaddr*>(&address), &length)
                        : ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length);
    port = 0;
    ip = rc == 0 ? addressText(address, &port) : std::string();
}

// One connection's socket for the library's request processing. The request
// was gathered whole before: the library reads it from there, and finds the
// end of the bytes where it would read on (it then refuses the request
// instead of waiting on the socket).
class ConnectionStream : public httplib::Stream {
public:
    // An answer whose handler asked to hold it (t_holdMilliseconds) is
    // written to `held` instead of the socket.
    ConnectionStream(
        int sock, const std::string& taken, time_t writeSeconds, time_t writeMicroseconds, std::string& held)
        : sock_(sock),
          taken_(taken),
          writeSeconds_(writeSeconds),
          writeMicroseconds_(writeMicroseconds),
          held_(held)
    { }

    bool is_readable() const override { return at_ < taken_.size(); }
    bool is_writable() const override { return waitFor(sock_, POLLOUT, writeSeconds_, writeMicroseconds_); }
    ssize_t read(char* ptr, size_t size) override
    {
        const size_t n = std::min(size, taken_.size() - at_);
        std::memcpy(ptr, taken_.data() + at_, n);
        at_ += n;
        return ssize_t(n);
    }
    ssize_t write(const char* ptr, size_t size) override
    {
        if (t_holdMilliseconds > 0) {
            held_.append(ptr, size);
            return ssize_t(size);
        }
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
    time_t writeSeconds_;
    time_t writeMicroseconds_;
    std::string& held_;
};

}  // namespace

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

GuardedServer::GuardedServer(DevServer& owner, const DevServerOptions& options)
    : owner_(owner),
      options_(options),
      perClient_(std::max(1, options.maxConnectionsPerClient)),
      backlog_(std::max(1, options.listenBacklog)),
      capRefusals_(
          options.refusalLogClock, [this](const std::string& line) { owner_.log(line); },
          ": " + std::to_string(perClient_) +
              " connections from that address are still sending their requests, the most one client may hold")
{
    const size_t workers = size_t(std::max(1, options.workerThreads));
    new_task_queue = [workers] { return new WorkerPool(workers); };
    wake_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
}

GuardedServer::~GuardedServer()
{
    if (listenSocket_ >= 0)
        ::close(listenSocket_);
    if (wake_ >= 0)
        ::close(wake_);
    for (int sock : handedBack_)
        ::close(sock);
    for (const Held& h : held_)
        ::close(h.sock);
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
    int& open = peers_[peer];
    if (open >= perClient_)
        return false;
    ++open;
    return true;
}

void GuardedServer::release(const std::string& peer)
{
    auto it = peers_.find(peer);
    if (it != peers_.end() && --it->second <= 0)
        peers_.erase(it);
}

void GuardedServer::handBack(int sock)
{
    ::shutdown(sock, SHUT_WR);
    {
        std::lock_guard<std::mutex> lock(handedBackMutex_);
        handedBack_.push_back(sock);
    }
    const uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) {
        // The counter is full: the loop wakes anyway.
    }
}

std::vector<int> GuardedServer::takeHandedBack()
{
    std::lock_guard<std::mutex> lock(handedBackMutex_);
    std::vector<int> taken;
    taken.swap(handedBack_);
    return taken;
}

void GuardedServer::hold(int sock, std::string reply, Clock::time_point due)
{
    {
        std::lock_guard<std::mutex> lock(handedBackMutex_);
        held_.push_back(Held {sock, std::move(reply), due});
    }
    const uint64_t one = 1;
    if (::write(wake_, &one, sizeof one) < 0) {
        // The counter is full: the loop wakes anyway.
    }
}

std::vector<GuardedServer::Held> GuardedServer::takeHeld()
{
    std::lock_guard<std::mutex> lock(handedBackMutex_);
    std::vector<Held> taken;
    taken.swap(held_);
    return taken;
}

void GuardedServer::answer(Connection& connection)
{
    t_holdMilliseconds = 0;
    std::string held;
    ConnectionStream stream(connection.sock, connection.taken, write_timeout_sec_, write_timeout_usec_, held);
    bool closed = false;
    process_request(stream, true, closed, [&](httplib::Request& req) {
        stream.get_remote_ip_and_port(req.remote_addr, req.remote_port);
        req.set_header("REMOTE_ADDR", req.remote_addr);
        req.set_header("REMOTE_PORT", std::to_string(req.remote_port));
    });
    const int holdFor = t_holdMilliseconds;
    t_holdMilliseconds = 0;
    // A held answer waits in the connection thread, not on this worker.
    if (!held.empty() && !stopping_)
        return hold(connection.sock, std::move(held), Clock::now() + std::chrono::milliseconds(holdFor));
    if (!held.empty())
        stream.write(held.data(), held.size());
    // The worker is free as soon as its answer is written; a client that
    // keeps its connection open costs the connection thread a poll entry.
    if (stopping_)
        lingeringClose(connection.sock);
    else
        handBack(connection.sock);
}

}  // namespace devserver
