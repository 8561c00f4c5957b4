// The HTTP side of the server: the guard that checks each request's head
// before the library reads it, the routes, bodies read under the size limit
// and the JSON replies.
#include "tools/devserver/core/ServerCommon.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace devserver {

using JsonBox::JsonValue;

namespace {

// Limits of a request's line and headers. The library has its own, but
// refuses without saying what was asked; these are checked first, so every
// refusal is logged with the method and the path.
constexpr size_t kMaxRequestLine = 8192;
constexpr size_t kMaxHeaderLine = 8192;
constexpr size_t kMaxHead = 65536;

enum class HeadCheck { Complete, LineTooLong, HeadersTooLarge, TimedOut, Closed };

// Waits, without consuming anything, until the socket holds a whole request
// head, the head breaks a limit, the client gives up or the deadline passes.
// `head` receives what arrived.
HeadCheck peekHead(int sock, std::chrono::steady_clock::time_point deadline, std::string& head)
{
    std::vector<char> buffer(kMaxHead + 1);
    size_t seen = 0;
    for (;;) {
        const ssize_t n = ::recv(sock, buffer.data(), buffer.size(), MSG_PEEK | MSG_DONTWAIT);
        if (n == 0)
            return HeadCheck::Closed;
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            return HeadCheck::Closed;
        if (n > 0 && size_t(n) > seen) {
            seen = size_t(n);
            head.assign(buffer.data(), seen);
            const size_t end = head.find("\r\n\r\n");
            const std::string section = head.substr(0, end);
            size_t lineStart = 0;
            for (bool first = true; lineStart <= section.size(); first = false) {
                size_t lineEnd = section.find('\n', lineStart);
                const bool whole = lineEnd != std::string::npos || end != std::string::npos;
                if (lineEnd == std::string::npos)
                    lineEnd = section.size();
                const size_t length = lineEnd - lineStart;
                if (first && length > kMaxRequestLine)
                    return HeadCheck::LineTooLong;
                if (!first && length > kMaxHeaderLine)
                    return HeadCheck::HeadersTooLarge;
                if (!whole)
                    break;
                lineStart = lineEnd + 1;
            }
            if (end != std::string::npos)
                return HeadCheck::Complete;
            if (seen > kMaxHead)
                return HeadCheck::HeadersTooLarge;
        }
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline)
            return HeadCheck::TimedOut;
        const int left =
            int(std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count()) + 1;
        if (n > 0) {
            // Bytes are waiting but no new ones came: poll would return at
            // once, so look again a little later.
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 10)));
        } else {
            pollfd p {sock, POLLIN, 0};
            ::poll(&p, 1, left);
        }
    }
}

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

// Ends a connection after its answer: what the client still sends is read
// (briefly) first, so a reset does not destroy the answer on its way.
void lingeringClose(int sock)
{
    ::shutdown(sock, SHUT_WR);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    char sink[4096];
    while (std::chrono::steady_clock::now() < until) {
        pollfd p {sock, POLLIN, 0};
        if (::poll(&p, 1, 50) > 0 && ::recv(sock, sink, sizeof sink, 0) <= 0)
            break;
    }
    ::close(sock);
}

// Answers on the raw socket and closes it.
void refuseAndClose(int sock, int status, const char* reason)
{
    const std::string reply = "HTTP/1.1 " + std::to_string(status) + " " + reason +
        "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
    ::send(sock, reply.data(), reply.size(), MSG_NOSIGNAL);
    lingeringClose(sock);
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
    char text[INET6_ADDRSTRLEN] = "";
    port = 0;
    if (rc == 0 && address.ss_family == AF_INET) {
        const sockaddr_in* in = reinterpret_cast<const sockaddr_in*>(&address);
        ::inet_ntop(AF_INET, &in->sin_addr, text, sizeof text);
        port = ntohs(in->sin_port);
    } else if (rc == 0 && address.ss_family == AF_INET6) {
        const sockaddr_in6* in = reinterpret_cast<const sockaddr_in6*>(&address);
        ::inet_ntop(AF_INET6, &in->sin6_addr, text, sizeof text);
        port = ntohs(in->sin6_port);
    }
    ip = text;
}

// One connection's socket for the library's request processing.
class ConnectionStream : public httplib::Stream {
public:
    ConnectionStream(
        int sock, time_t readSeconds, time_t readMicroseconds, time_t writeSeconds, time_t writeMicroseconds)
        : sock_(sock),
          readSeconds_(readSeconds),
          readMicroseconds_(readMicroseconds),
          writeSeconds_(writeSeconds),
          writeMicroseconds_(writeMicroseconds)
    { }

    bool is_readable() const override { return waitFor(sock_, POLLIN, readSeconds_, readMicroseconds_); }
    bool is_writable() const override { return waitFor(sock_, POLLOUT, writeSeconds_, writeMicroseconds_); }
    ssize_t read(char* ptr, size_t size) override
    {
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
    time_t readSeconds_;
    time_t readMicroseconds_;
    time_t writeSeconds_;
    time_t writeMicroseconds_;
};

// The library's server with a guard in front of each connection: the head
// must arrive whole within the deadline and within the size limits before
// the library reads it. A connection serves one request, so every request
// passes the guard.
class GuardedServer : public httplib::Server {
public:
    explicit GuardedServer(DevServer& owner, const DevServerOptions& options)
        : owner_(owner), deadline_(options.headDeadlineMilliseconds)
    {
        const size_t workers = size_t(std::max(1, options.workerThreads));
        new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
    }

private:
    bool process_and_close_socket(socket_t sock) override
    {
        std::string head;
        const HeadCheck check =
            peekHead(sock, std::chrono::steady_clock::now() + std::chrono::milliseconds(deadline_), head);
        if (check == HeadCheck::Complete) {
            ConnectionStream stream(
                sock, read_timeout_sec_, read_timeout_usec_, write_timeout_sec_, write_timeout_usec_);
            bool closed = false;
            const bool ok = process_request(stream, true, closed, [&](httplib::Request& req) {
                stream.get_remote_ip_and_port(req.remote_addr, req.remote_port);
                req.set_header("REMOTE_ADDR", req.remote_addr);
                req.set_header("REMOTE_PORT", std::to_string(req.remote_port));
            });
            lingeringClose(sock);
            return ok;
        }
        std::string method, path;
        splitRequestLine(head, method, path);
        switch (check) {
        case HeadCheck::LineTooLong:
            owner_.logRequest(method, path,
                "-> 414 refused: request line over " + std::to_string(kMaxRequestLine) + " bytes");
            refuseAndClose(sock, 414, "URI Too Long");
            break;
        case HeadCheck::HeadersTooLarge:
            owner_.logRequest(method, path,
                "-> 431 refused: a header line over " + std::to_string(kMaxHeaderLine) +
                    " bytes or headers over " + std::to_string(kMaxHead) + " bytes");
            refuseAndClose(sock, 431, "Request Header Fields Too Large");
            break;
        case HeadCheck::TimedOut:
            owner_.logRequest(method, path,
                "-> 408 refused: request head not complete within " + std::to_string(deadline_) + " ms (" +
                    std::to_string(head.size()) + " bytes came)");
            refuseAndClose(sock, 408, "Request Timeout");
            break;
        default:
            ::close(sock);
            break;
        }
        return false;
    }

    DevServer& owner_;
    int deadline_;
};

}  // namespace

std::unique_ptr<httplib::Server> makeGuardedServer(DevServer& owner, const DevServerOptions& options)
{
    return std::unique_ptr<httplib::Server>(new GuardedServer(owner, options));
}

void DevServer::badRequest(httplib::Response& res, const std::string& why)
{
    t_note += "malformed: " + why;
    res.status = 400;
    JsonValue body;
    body["result"] = 0;
    body["error"] = why;
    res.set_content(body.toCompactString(), "application/json");
}

void DevServer::replyJson(httplib::Response& res, const JsonValue& value, Fault fault)
{
    res.status = 200;
    std::string text;
    if (fault == Fault::NoResult) {
        JsonValue without = value;
        without.objectRef().erase("result");
        text = without.toCompactString();
    } else {
        text = value.toCompactString();
    }
    if (fault == Fault::CutShort)
        cutShort(res, text, "application/json");
    else
        res.set_content(text, "application/json");
}

void DevServer::setupRoutes()
{
    httplib::Server& s = *server_;
    s.set_payload_max_length(options_.maxBodyBytes);
    // Logged just before the reply is written, so a client that has its
    // reply can already find the line.
    s.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        std::string rest = "-> " + std::to_string(res.status) + " (" +
            std::to_string(res.body.empty() ? res.content_length_ : res.body.size()) + " bytes)";
        if (!t_note.empty())
            rest += " " + t_note;
        t_note.clear();
        t_emptyBody = false;
        logRequest(req.method, req.path, rest);
    });
    s.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // The library refuses a Range header it cannot parse with 416 before
        // any route runs; that is a malformed request, not a range past the end.
        if (res.status == 416 && t_note.empty() && req.has_header("Range")) {
            res.status = 400;
            t_note = "malformed: Range header " + req.get_header_value("Range");
        }
        if (t_note.empty() && res.body.empty() && res.content_length_ == 0)
            t_note = res.status == 404 ? "no such path" : "rejected";
        // A refused hot-update response carries no body: the game appends
        // whatever a failed download brings to its partial file and resumes
        // after it, while an empty reply makes it start the file afresh (a
        // partial file that already holds the whole file is answered 416 and
        // so recovers). An injected 500 has no body anywhere.
        if (req.path.compare(0, 5, "/hot/") == 0 || t_emptyBody) {
            res.body.clear();
            return;
        }
        if (res.body.empty() && res.content_length_ == 0) {
            res.set_content(
                "{\"result\":0,\"error\":\"" + std::to_string(res.status) + "\"}", "application/json");
        }
    });

    // The HTTP library cuts every reply to the request's Range header. Only
    // hot-update files are served in ranges, and only with status 206.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.path.compare(0, 11, "/hot/files/") != 0 && req.path != "/hot/hot_update_file.json")
            dropRanges(req);
        // A body announced over the limit is refused before any of it is read.
        const std::string announced = req.get_header_value("Content-Length");
        if (!announced.empty() &&
            std::strtoull(announced.c_str(), nullptr, 10) > (unsigned long long)options_.maxBodyBytes) {
            res.status = 413;
            res.set_header("Connection", "close");
            t_note = "refused: body of " + announced + " bytes over " + std::to_string(options_.maxBodyBytes);
            return httplib::Server::HandlerResponse::Handled;
        }
        // The library caps form bodies at 8 KB and parses them itself; the
        // game posts gateway envelopes with that content type too, and every
        // form is parsed here. Reading the body as plain bytes lifts the cap.
        auto& headers = const_cast<httplib::Request&>(req).headers;
        auto type = headers.find("Content-Type");
        if (type != headers.end() && type->second.find("application/x-www-form-urlencoded") == 0)
            type->second = "application/octet-stream";
        return httplib::Server::HandlerResponse::Unhandled;
    });

    s.Post("/router.php",
        withBody([this](const httplib::Request& req, httplib::Response& res) { handleConfig(req, res); }));
    s.Post(
        R"(/account/([a-z_]+)\.php)", withBody([this](const httplib::Request& req, httplib::Response& res) {
            handleAccount(req.matches[1], req, res);
        }));
    s.Post(R"(/game/(\d{1,9})/)", withBody([this](const httplib::Request& req, httplib::Response& res) {
        handleGameLogin(std::stoi(req.matches[1]), req, res);
    }));
    s.Post(R"(/game/(\d{1,9})/gateway\.php)",
        withBody([this](const httplib::Request& req, httplib::Response& res) {
            handleGateway(std::stoi(req.matches[1]), req, res);
        }));
    s.Get("/hot/hot_update_file.json",
        [this](const httplib::Request& req, httplib::Response& res) { handleHotList(req, res); });
    s.Get(R"(/hot/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        handleHotFile(req.matches[1], req, res);
    });
    s.Post(R"(/_control/([a-z]+))", withBody([this](const httplib::Request& req, httplib::Response& res) {
        handleControl(req.matches[1], req, res);
    }));
    // Last: a body sent anywhere else is read under the same limit (the
    // library would read it whole) before the 404.
    auto nowhere = [this](const httplib::Request& req, httplib::Response& res,
                       const httplib::ContentReader& reader) {
        withBody([](const httplib::Request&, httplib::Response& r) { r.status = 404; })(req, res, reader);
    };
    s.Post(".*", nowhere);
    s.Put(".*", nowhere);
    s.Patch(".*", nowhere);
    s.Delete(".*", nowhere);
}

std::function<void(const httplib::Request&, httplib::Response&, const httplib::ContentReader&)>
DevServer::withBody(std::function<void(const httplib::Request&, httplib::Response&)> handler)
{
    // The library hands the body over decoded (chunks joined, gzip or
    // brotli inflated) piece by piece; counting the pieces bounds what a
    // small compressed or endless chunked upload can make the server hold.
    return [this, handler](
               const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        const size_t limit = options_.maxBodyBytes;
        std::string body;
        bool tooLarge = false;
        const bool whole = reader([&](const char* data, size_t length) {
            if (length > limit - body.size()) {
                tooLarge = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        if (tooLarge) {
            res.status = 413;
            res.set_header("Connection", "close");
            t_note += "refused: decoded body over " + std::to_string(limit) + " bytes";
            return;
        }
        if (!whole)
            return badRequest(res, "body not readable");
        const_cast<httplib::Request&>(req).body = std::move(body);
        handler(req, res);
    };
}

}  // namespace devserver
