#include "tools/devserver/DevServer.h"

#include "game/foundation/GatewaySecrets.h"
#include "game/foundation/MD5.h"
#include "game/foundation/RequestCodec.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/rand.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonObject;
using JsonBox::JsonValue;
namespace fs = std::filesystem;

namespace {

// Filled by the handler, read by the request logger on the same thread.
thread_local std::string t_note;
// Set by a handler whose error reply must go out without a body.
thread_local bool t_emptyBody = false;

struct NamedFault {
    const char* name;
    Fault fault;
};
const NamedFault kFaults[] = {
    {"none", Fault::None},
    {"http500", Fault::Http500},
    {"stall", Fault::Stall},
    {"garbage", Fault::Garbage},
    {"no_result", Fault::NoResult},
    {"short_result", Fault::ShortResult},
    {"long_result", Fault::LongResult},
    {"err_id", Fault::ErrId},
    {"bad_crc", Fault::BadCrc},
    {"bad_md5", Fault::BadMd5},
    {"cut_short", Fault::CutShort},
    {"result_not_array", Fault::ResultNotArray},
};

const char* const kEndpoints[] = {"config", "count_install", "can_visitor", "login", "visitor_login",
    "register", "forgot_password", "verify_email", "game_login", "hot_list", "hot_file", "gateway"};

const char kGarbage[] = "\x89\x50garbage\xff\xfe<html>not a reply</html>\x01\x02";

long long nowSeconds()
{
    return (long long)std::time(nullptr);
}

std::string randomHex(size_t bytes)
{
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&raw[0]), int(bytes)) != 1) {
        std::random_device device;
        for (char& c : raw)
            c = char(device());
    }
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : raw) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Form text "a=1&b=x%20y". '+' stays a plus: the client encodes spaces as
// %20 and sends some fields raw. An empty piece (a leading "&") is skipped;
// a piece without "=" or a broken escape makes the whole form malformed.
bool parseForm(const std::string& body, std::map<std::string, std::string>& form, std::string& why)
{
    size_t at = 0;
    while (at <= body.size()) {
        size_t amp = body.find('&', at);
        if (amp == std::string::npos)
            amp = body.size();
        const std::string piece = body.substr(at, amp - at);
        at = amp + 1;
        if (piece.empty())
            continue;
        size_t eq = piece.find('=');
        if (eq == std::string::npos || eq == 0) {
            why = "form field without a name or '='";
            return false;
        }
        std::string value;
        for (size_t i = eq + 1; i < piece.size(); ++i) {
            if (piece[i] != '%') {
                value.push_back(piece[i]);
                continue;
            }
            int hi = i + 1 < piece.size() ? hexValue(piece[i + 1]) : -1;
            int lo = i + 2 < piece.size() ? hexValue(piece[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                why = "broken %-escape in form field " + piece.substr(0, eq);
                return false;
            }
            value.push_back(char(hi * 16 + lo));
            i += 2;
        }
        form.emplace(piece.substr(0, eq), value);
    }
    return true;
}

bool requireFields(
    const std::map<std::string, std::string>& form, const std::vector<const char*>& names, std::string& why)
{
    for (const char* name : names) {
        if (!form.count(name)) {
            why = std::string("missing form field ") + name;
            return false;
        }
    }
    return true;
}

std::string gzipText(const std::string& text)
{
    z_stream s;
    std::memset(&s, 0, sizeof s);
    if (deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out(deflateBound(&s, uLong(text.size())) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    s.avail_in = uInt(text.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = uInt(out.size());
    int rc = deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return rc == Z_STREAM_END ? out : std::string();
}

void freshIv(unsigned char iv[16])
{
    if (RAND_bytes(iv, 16) != 1) {
        std::random_device device;
        for (int i = 0; i < 16; ++i)
            iv[i] = static_cast<unsigned char>(device());
    }
}

bool readFile(const fs::path& path, std::string& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A body that announces `bytes.size()` but delivers only its first half,
// then drops the connection.
void cutShort(httplib::Response& res, const std::string& bytes, const char* contentType)
{
    auto shared = std::make_shared<std::string>(bytes);
    res.set_content_provider(
        shared->size(), contentType, [shared](size_t offset, size_t, httplib::DataSink& sink) {
            const size_t half = shared->size() / 2;
            if (offset < half)
                sink.write(shared->data() + offset, half - offset);
            return offset < half;  // false past the half: connection dropped
        });
}

// The request object belongs to the library's connection loop and is not
// const there; clearing its parsed ranges keeps a reply whole.
void dropRanges(const httplib::Request& req)
{
    const_cast<httplib::Request&>(req).ranges.clear();
}

constexpr size_t kLogLineLength = 1024;
constexpr size_t kLoggedPathLength = 200;
constexpr size_t kLoggedMethodLength = 16;

// Text for a log line: control bytes escaped (a "%0a" in a path must not
// start a line of its own), cut to about `limit` bytes.
std::string printable(const std::string& text, size_t limit)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        if (out.size() >= limit) {
            out += "...";
            break;
        }
        if (c < 0x20 || c == 0x7f) {
            out += "\\x";
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 15]);
        } else {
            out.push_back(char(c));
        }
    }
    return out;
}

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

}  // namespace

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

bool parseFault(const std::string& name, Fault& fault)
{
    for (const NamedFault& f : kFaults) {
        if (name == f.name) {
            fault = f.fault;
            return true;
        }
    }
    return false;
}

const char* faultName(Fault fault)
{
    for (const NamedFault& f : kFaults)
        if (f.fault == fault)
            return f.name;
    return "none";
}

bool faultApplies(const std::string& endpoint, Fault fault)
{
    if (!isEndpointName(endpoint))
        return false;
    switch (fault) {
    case Fault::None:
    case Fault::Http500:
    case Fault::Stall:
    case Fault::Garbage:
    case Fault::CutShort:
        return true;
    case Fault::NoResult:
        // The hot-update list and files carry no "result".
        return endpoint != "hot_list" && endpoint != "hot_file";
    case Fault::ShortResult:
    case Fault::LongResult:
    case Fault::ErrId:
    case Fault::BadCrc:
    case Fault::ResultNotArray:
        return endpoint == "gateway";
    case Fault::BadMd5:
        return endpoint == "hot_file";
    }
    return false;
}

bool parseReplyMode(const std::string& name, ReplyMode& mode)
{
    if (name == "plain")
        mode = ReplyMode::Plain;
    else if (name == "encrypted")
        mode = ReplyMode::Encrypted;
    else if (name == "gzip")
        mode = ReplyMode::Gzip;
    else
        return false;
    return true;
}

bool isEndpointName(const std::string& name)
{
    for (const char* e : kEndpoints)
        if (name == e)
            return true;
    return false;
}

DevServer::DevServer(DevServerOptions options)
    : options_(std::move(options)),
      server_(new GuardedServer(*this, options_)),
      replyMode_(options_.replyMode)
{
    for (const auto& f : options_.faults)
        faults_[f.first] = FaultSetting {f.second, -1};
}

DevServer::~DevServer()
{
    stop();
}

std::string DevServer::baseUrl() const
{
    return "http://" + options_.host + ":" + std::to_string(port_);
}

void DevServer::log(const std::string& text)
{
    // One request never makes more than one line, nor a line of any length.
    std::string line = printable(text, kLogLineLength);
    {
        std::lock_guard<std::mutex> lock(mutex_);
        logLines_.push_back(line);
        while (logLines_.size() > options_.logLinesKept)
            logLines_.pop_front();
    }
    if (options_.logSink)
        options_.logSink(line);
    else
        std::fprintf(stderr, "[devserver] %s\n", line.c_str());
}

std::vector<std::string> DevServer::logLines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::vector<std::string>(logLines_.begin(), logLines_.end());
}

void DevServer::logRequest(const std::string& method, const std::string& path, const std::string& rest)
{
    log(printable(method, kLoggedMethodLength) + " " + printable(path, kLoggedPathLength) + " " + rest);
}

std::vector<std::string> DevServer::gatewayBodies() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return gatewayBodies_;
}

bool DevServer::reloadContent()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return loadContentLocked();
}

bool DevServer::loadContentLocked()
{
    const fs::path root(options_.contentDir);
    JsonValue world = JsonValue::parseFile((root / "world.json").string());
    JsonValue accounts = JsonValue::parseFile((root / "accounts.json").string());
    JsonValue tmpl = JsonValue::parseFile((root / "players" / "default.json").string());
    if (!world.holdsObject() || !tmpl.holdsObject()) {
        log("content folder " + options_.contentDir + " lacks world.json or players/default.json");
        return false;
    }
    world_ = world;
    playerTemplate_ = tmpl;
    players_.clear();
    accounts_.clear();
    selectTokens_.clear();
    sessions_.clear();
    hotFiles_.clear();
    hotOrder_.clear();

    for (const JsonValue& a : accounts.arrayOrEmpty()) {
        Account account;
        account.email = a["email"].stringOrEmpty();
        account.password = a["password"].stringOrEmpty();
        account.uid = a["uid"].stringOrEmpty();
        account.mac = a["mac"].stringOrEmpty();
        account.visitor = a["visitor"].boolOrFalse();
        account.verified = a["verified"].boolOrFalse();
        if (!account.uid.empty())
            accounts_.push_back(account);
    }
    std::error_code ec;
    for (fs::directory_iterator it(root / "players", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".json" || it->path().stem() == "default")
            continue;
        JsonValue record = JsonValue::parseFile(it->path().string());
        if (record.holdsObject())
            players_[it->path().stem().string()] = record;
    }
    const fs::path hot = root / "hotupdate";
    for (fs::recursive_directory_iterator it(hot, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        HotFile file;
        if (!readFile(it->path(), file.bytes))
            continue;
        file.md5 = md5Hex(file.bytes);
        const std::string path = it->path().lexically_relative(hot).generic_string();
        hotFiles_[path] = file;
        hotOrder_.push_back(path);
    }
    std::sort(hotOrder_.begin(), hotOrder_.end());
    return true;
}

bool DevServer::bind()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!loadContentLocked())
            return false;
    }
    setupRoutes();
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port(options_.host);
        if (port_ <= 0) {
            log("cannot bind " + options_.host);
            return false;
        }
    } else {
        if (!server_->bind_to_port(options_.host, options_.port)) {
            log("cannot bind " + options_.host + ":" + std::to_string(options_.port));
            return false;
        }
        port_ = options_.port;
    }
    return true;
}

bool DevServer::start()
{
    if (!bind())
        return false;
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([this, ended] {
        server_->listen_after_bind();
        *ended = true;
    });
    // Requests can be made as soon as the socket is bound; wait until the
    // accept loop runs so that stop() right after start() is never lost. An
    // accept loop that ends at once would leave nothing to wait for.
    while (!server_->is_running()) {
        if (*ended) {
            thread_.join();
            log("cannot serve on " + baseUrl());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    log("listening on " + baseUrl() + " with content " + options_.contentDir);
    return true;
}

bool DevServer::run()
{
    if (!bind())
        return false;
    log("listening on " + baseUrl() + " with content " + options_.contentDir);
    return server_->listen_after_bind();
}

void DevServer::stop()
{
    {
        // Set under the stall lock so a stall between its check and its wait
        // still sees the wake-up.
        std::lock_guard<std::mutex> lock(stallMutex_);
        stopping_ = true;
    }
    stallCv_.notify_all();
    if (server_)
        server_->stop();
    if (thread_.joinable())
        thread_.join();
}

bool DevServer::setFault(const std::string& endpoint, Fault fault, int times)
{
    if (!faultApplies(endpoint, fault))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    faults_[endpoint] = FaultSetting {fault, times};
    return true;
}

void DevServer::clearFaults()
{
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
}

void DevServer::setReplyMode(ReplyMode mode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    replyMode_ = mode;
}

Fault DevServer::takeFault(const std::string& endpoint)
{
    Fault fault = Fault::None;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = faults_.find(endpoint);
        if (it == faults_.end() || it->second.fault == Fault::None)
            return Fault::None;
        fault = it->second.fault;
        if (it->second.times > 0 && --it->second.times == 0)
            faults_.erase(it);
    }
    // Logged at once: a stalled or cut reply is logged only when it ends.
    log(std::string("fault ") + faultName(fault) + " on " + endpoint);
    return fault;
}

void DevServer::stall()
{
    std::unique_lock<std::mutex> lock(stallMutex_);
    stallCv_.wait_for(
        lock, std::chrono::milliseconds(options_.stallMilliseconds), [this] { return stopping_.load(); });
}

bool DevServer::applyTransportFault(Fault fault, httplib::Response& res)
{
    switch (fault) {
    case Fault::Http500:
        // No body at all: a client must judge the reply by its status.
        res.status = 500;
        t_emptyBody = true;
        return true;
    case Fault::Garbage:
        res.status = 200;
        res.set_content(std::string(kGarbage, sizeof kGarbage - 1), "application/octet-stream");
        return true;
    case Fault::Stall:
        stall();
        return false;  // then answer normally, too late for the client
    default:
        return false;
    }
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

// ---------------------------------------------------------------- configuration

void DevServer::handleConfig(const httplib::Request& req, httplib::Response& res)
{
    Fault fault = takeFault("config");
    if (applyTransportFault(fault, res))
        return;
    std::map<std::string, std::string> form;
    std::string why;
    if (!parseForm(req.body, form, why) || !requireFields(form, {"ver"}, why))
        return badRequest(res, why);
    t_note += "ver " + form["ver"];
    JsonValue reply;
    reply["result"] = 1;
    reply["data"]["url"] = baseUrl() + "/account";
    replyJson(res, reply, fault);
}

// ---------------------------------------------------------------- accounts

DevServer::Account* DevServer::findAccountByEmail(const std::string& email)
{
    for (Account& a : accounts_)
        if (!a.visitor && a.email == email)
            return &a;
    return nullptr;
}

DevServer::Account* DevServer::findVisitor(const std::string& mac)
{
    for (Account& a : accounts_)
        if (a.visitor && a.mac == mac)
            return &a;
    return nullptr;
}

DevServer::Account* DevServer::findAccountByUid(const std::string& uid)
{
    for (Account& a : accounts_)
        if (a.uid == uid)
            return &a;
    return nullptr;
}

const JsonValue* DevServer::findServer(int serverId) const
{
    for (const JsonValue& server : world_["servers"].arrayOrEmpty())
        if (server["server_id"].intOrZero() == serverId)
            return &server;
    return nullptr;
}

JsonValue& DevServer::playerRecord(const std::string& uid)
{
    auto it = players_.find(uid);
    if (it != players_.end())
        return it->second;
    JsonValue& record = players_[uid];
    record = playerTemplate_;
    record["user"]["uid"] = uid;
    return record;
}

JsonValue DevServer::loginReply(const Account& account)
{
    JsonValue reply;
    reply["result"] = 1;
    JsonValue& data = reply["data"];
    JsonArray servers;
    for (const JsonValue& server : world_["servers"].arrayOrEmpty()) {
        JsonValue entry = server;
        const std::string token = randomHex(12);
        selectTokens_[token] = account.uid;
        entry["select_token"] = token;
        entry["game_base_url"] = baseUrl() + "/game/" + std::to_string(server["server_id"].intOrZero()) + "/";
        servers.push_back(entry);
    }
    data["game_server"] = JsonValue(std::move(servers));
    data["sns_url"] = baseUrl() + "/sns/";
    data["client_upgrade"] = world_["client_upgrade"];
    JsonValue& player = data["player_data"];
    player["uid"] = account.uid;
    player["email"] = account.email;
    player["is_visitor"] = account.visitor ? 1 : 0;
    return reply;
}

namespace {

// Reply codes of the account endpoints, as the client reads them from "data"
// (or "err_id" for the e-mail verification) when "result" is 0.
enum LoginCode { kLoginWrongCredentials = 1 };
enum VisitorCode { kVisitorNone = 0, kVisitorKnown = 1, kVisitorRefused = 2 };
enum RegisterCode {
    kRegisterEmptyField = 0,
    kRegisterEmailTaken = 1,
    kRegisterBadEmail = 2,
    kRegisterShortPassword = 3,
    kRegisterNoVisitorToBind = 4,
};
enum ForgotCode { kForgotEmptyEmail = 10000, kForgotUnknownEmail = 10001, kForgotMailSent = 10004 };
enum VerifyCode {
    kVerifyMissingField = 1,
    kVerifyAlreadyVerified = 2,
    kVerifyNoAccount = 3,
    kVerifyEmailTaken = 4,
    kVerifyAlreadyWaiting = 5,
};

const size_t kMinimumPasswordLength = 6;

JsonValue failure(const char* field, int code)
{
    JsonValue reply;
    reply["result"] = 0;
    reply[field] = code;
    return reply;
}

}  // namespace

void DevServer::handleAccount(const std::string& name, const httplib::Request& req, httplib::Response& res)
{
    using Form = std::map<std::string, std::string>;
    // An endpoint: its name, the form fields it needs and what it answers.
    // Handlers run under the server's lock; a handler that refuses the
    // request as malformed sets `why` and returns null.
    struct Endpoint {
        const char* name;
        std::vector<const char*> fields;
        JsonValue (*answer)(DevServer& server, Form& form, std::string& why);
    };
    static const Endpoint endpoints[] = {
        {"count_install", {"mac"},
            [](DevServer&, Form&, std::string&) {
                JsonValue reply;
                reply["result"] = 1;
                return reply;
            }},
        {"can_visitor", {"mac"},
            [](DevServer& server, Form& form, std::string&) {
                JsonValue reply;
                reply["result"] = 1;
                const JsonValue& allowed = server.world_["visitor_allowed"];
                if (allowed.holdsBool() && !allowed.boolOrFalse())
                    reply["data"] = kVisitorRefused;
                else
                    reply["data"] = server.findVisitor(form["mac"]) ? kVisitorKnown : kVisitorNone;
                return reply;
            }},
        {"login", {"email", "password", "mac"},
            [](DevServer& server, Form& form, std::string&) {
                Account* account = server.findAccountByEmail(form["email"]);
                if (!account || account->password != form["password"]) {
                    t_note += "wrong e-mail or password";
                    return failure("data", kLoginWrongCredentials);
                }
                t_note += "uid " + account->uid;
                return server.loginReply(*account);
            }},
        {"visitor_login", {"mac"},
            [](DevServer& server, Form& form, std::string& why) {
                if (form["mac"].empty()) {
                    why = "empty device id";
                    return JsonValue();
                }
                Account* account = server.findVisitor(form["mac"]);
                if (!account) {
                    Account fresh;
                    fresh.uid = std::to_string(server.nextUid_++);
                    fresh.mac = form["mac"];
                    fresh.visitor = true;
                    server.accounts_.push_back(fresh);
                    account = &server.accounts_.back();
                }
                t_note += "uid " + account->uid;
                return server.loginReply(*account);
            }},
        {"register", {"email", "password", "mac"},
            [](DevServer& server, Form& form, std::string&) {
                const std::string& email = form["email"];
                const std::string& password = form["password"];
                const bool bindVisitor = form.count("bind") && form["bind"] == "1";
                if (email.empty() || password.empty())
                    return failure("data", kRegisterEmptyField);
                if (server.findAccountByEmail(email))
                    return failure("data", kRegisterEmailTaken);
                if (email.find('@') == std::string::npos)
                    return failure("data", kRegisterBadEmail);
                if (password.size() < kMinimumPasswordLength)
                    return failure("data", kRegisterShortPassword);
                Account* account = bindVisitor ? server.findVisitor(form["mac"]) : nullptr;
                if (bindVisitor && !account)
                    return failure("data", kRegisterNoVisitorToBind);
                if (!account) {
                    Account fresh;
                    fresh.uid = std::to_string(server.nextUid_++);
                    server.accounts_.push_back(fresh);
                    account = &server.accounts_.back();
                }
                account->email = email;
                account->password = password;
                account->visitor = false;
                account->mac = form["mac"];
                JsonValue reply;
                reply["result"] = 1;
                reply["data"]["uid"] = account->uid;
                t_note += "uid " + account->uid + (bindVisitor ? " (bound)" : "");
                return reply;
            }},
        {"forgot_password", {"email"},
            [](DevServer& server, Form& form, std::string&) {
                const std::string& email = form["email"];
                if (email.empty())
                    return failure("data", kForgotEmptyEmail);
                if (!server.findAccountByEmail(email))
                    return failure("data", kForgotUnknownEmail);
                JsonValue reply;
                reply["result"] = 1;
                reply["data"] = kForgotMailSent;
                return reply;
            }},
        {"verify_email", {"uid", "server_id", "email"},
            [](DevServer& server, Form& form, std::string&) {
                Account* account = server.findAccountByUid(form["uid"]);
                Account* other = server.findAccountByEmail(form["email"]);
                if (form["uid"].empty() || form["email"].empty())
                    return failure("err_id", kVerifyMissingField);
                if (!account)
                    return failure("err_id", kVerifyNoAccount);
                if (account->verified)
                    return failure("err_id", kVerifyAlreadyVerified);
                if (other && other != account)
                    return failure("err_id", kVerifyEmailTaken);
                if (account->email == form["email"] && !account->visitor)
                    return failure("err_id", kVerifyAlreadyWaiting);
                account->email = form["email"];
                JsonValue reply;
                reply["result"] = 1;
                return reply;
            }},
    };

    const Endpoint* endpoint = nullptr;
    for (const Endpoint& candidate : endpoints) {
        if (name == candidate.name)
            endpoint = &candidate;
    }
    if (!endpoint) {
        res.status = 404;
        t_note += "no account endpoint " + name;
        return;
    }
    Fault fault = takeFault(name);
    if (applyTransportFault(fault, res))
        return;

    Form form;
    std::string why;
    if (!parseForm(req.body, form, why) || !requireFields(form, endpoint->fields, why))
        return badRequest(res, why);

    std::lock_guard<std::mutex> lock(mutex_);
    JsonValue reply = endpoint->answer(*this, form, why);
    if (!why.empty())
        return badRequest(res, why);
    replyJson(res, reply, fault);
}

// ---------------------------------------------------------------- game-server login

void DevServer::handleGameLogin(int serverId, const httplib::Request& req, httplib::Response& res)
{
    Fault fault = takeFault("game_login");
    if (applyTransportFault(fault, res))
        return;
    std::map<std::string, std::string> form;
    std::string why;
    if (!parseForm(req.body, form, why) ||
        !requireFields(form, {"select_token", "sns_url", "player_data"}, why))
        return badRequest(res, why);
    if (!JsonValue::parseString(form["player_data"]).holdsObject())
        return badRequest(res, "player_data is not a JSON object");

    std::lock_guard<std::mutex> lock(mutex_);
    const JsonValue* server = findServer(serverId);
    if (!server) {
        res.status = 404;
        t_note += "no game server " + std::to_string(serverId);
        return;
    }
    JsonValue reply;
    auto token = selectTokens_.find(form["select_token"]);
    if (token == selectTokens_.end() || (*server)["maintenance"].intOrZero() == 1) {
        reply["result"] = 0;
        reply["data"] = 15001;
        t_note += token == selectTokens_.end() ? "unknown select_token" : "server under maintenance";
        return replyJson(res, reply, fault);
    }
    const std::string sid = randomHex(16);
    sessions_[sid] = Session {token->second, serverId};
    playerRecord(token->second);
    reply["result"] = 1;
    reply["data"]["sid"] = sid;
    reply["data"]["gmt"] = nowSeconds();
    reply["data"]["resouces"]["file"] = baseUrl() + "/hot/hot_update_file.json";
    reply["data"]["resouces"]["url"] = baseUrl() + "/hot/files/";
    t_note += "uid " + token->second + " server " + std::to_string(serverId);
    replyJson(res, reply, fault);
}

// ---------------------------------------------------------------- hot update

void DevServer::handleHotList(const httplib::Request& req, httplib::Response& res)
{
    Fault fault = takeFault("hot_list");
    if (applyTransportFault(fault, res))
        return dropRanges(req);
    JsonValue list;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        list["version"] = world_["hot_update_version"].intOrZero();
        JsonArray entries;
        for (const std::string& path : hotOrder_) {
            JsonValue entry;
            entry["path"] = path;
            entry["md5"] = hotFiles_[path].md5;
            entries.push_back(entry);
        }
        list["data"] = JsonValue(std::move(entries));
    }
    if (fault == Fault::CutShort) {
        dropRanges(req);
        return replyJson(res, list, fault);
    }
    // Resumed like the files it lists.
    serveRanged(req, res, list.toCompactString(), "application/json");
}

void DevServer::handleHotFile(const std::string& path, const httplib::Request& req, httplib::Response& res)
{
    Fault fault = takeFault("hot_file");
    if (applyTransportFault(fault, res))
        return dropRanges(req);
    std::string bytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = hotFiles_.find(path);
        if (it == hotFiles_.end()) {
            dropRanges(req);
            res.status = 404;
            t_note += "no hot-update file " + printable(path, kLoggedPathLength);
            return;
        }
        bytes = it->second.bytes;
    }
    if (fault == Fault::BadMd5) {
        if (bytes.empty())
            bytes = "x";
        for (size_t i = 0; i < bytes.size(); i += 7)
            bytes[i] = char(bytes[i] ^ 0x5a);
    }
    if (fault == Fault::CutShort) {
        dropRanges(req);
        res.status = 200;
        return cutShort(res, bytes, "application/octet-stream");
    }
    serveRanged(req, res, bytes, "application/octet-stream");
}

void DevServer::serveRanged(
    const httplib::Request& req, httplib::Response& res, const std::string& bytes, const char* contentType)
{
    // Only the resume form "bytes=N-" is honoured; anything else is malformed.
    const std::string range = req.get_header_value("Range");
    long long from = 0;
    if (!range.empty()) {
        const char* p = range.c_str();
        char* end = nullptr;
        if (std::strncmp(p, "bytes=", 6) == 0)
            from = std::strtoll(p + 6, &end, 10);
        if (!end || end == p + 6 || std::strcmp(end, "-") != 0 || from < 0) {
            dropRanges(req);
            return badRequest(res, "unsupported Range " + range);
        }
        if (from == 0 && bytes.empty()) {
            // "From the start" of nothing: the whole, empty body; a 206
            // would need a range of bytes that do not exist.
            dropRanges(req);
            res.status = 200;
            res.set_content(bytes, contentType);
            t_note += "empty, whole";
            return;
        }
        if (from >= (long long)bytes.size()) {
            dropRanges(req);
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(bytes.size()));
            t_note += "range past the end";
            return;
        }
        t_note += "from " + std::to_string(from);
    }
    // The HTTP library cuts the body to the requested range and writes
    // Content-Range itself when the status is 206.
    res.status = range.empty() ? 200 : 206;
    res.set_content(bytes, contentType);
}

// ---------------------------------------------------------------- gateway

void DevServer::handleGateway(int serverId, const httplib::Request& req, httplib::Response& res)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        gatewayBodies_.push_back(req.body);
    }
    Fault fault = takeFault("gateway");
    if (applyTransportFault(fault, res))
        return;

    RequestCodec::Frame frame;
    if (!RequestCodec::openFrame(req.body, frame))
        return badRequest(res, "body is not an encoded envelope");
    if (frame.flag != 0)
        return badRequest(res, "compressed request");
    if (frame.length < 0 || frame.length > (long long)frame.body.size())
        return badRequest(res, "header length beyond the message");
    // Cipher padding after the announced length is not part of the envelope.
    const std::string payload = frame.body.substr(0, size_t(frame.length));
    if (RequestCodec::crc32Of(payload.data(), payload.size()) != frame.crc)
        return badRequest(res, "CRC mismatch");

    JsonValue envelope = JsonValue::parseString(payload);
    if (!envelope.holdsObject())
        return badRequest(res, "envelope is not a JSON object");
    const JsonValue& data = envelope["data"];
    const JsonValue& sig = envelope["sig"];
    if (!data.holdsString() || !sig.holdsString())
        return badRequest(res, "envelope lacks data or sig");
    const std::string salted = std::string(GatewaySecrets::kSignatureSalt) + data.stringOrEmpty();
    if (md5Hex(salted) != sig.stringOrEmpty())
        return badRequest(res, "bad signature");
    JsonValue batch = JsonValue::parseString(data.stringOrEmpty());
    if (!batch.holdsArray() || batch.size() != 2 || !batch[0].holdsArray() || !batch[1].holdsArray())
        return badRequest(res, "data is not [head, requests]");

    JsonValue reply;
    ReplyMode mode;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        mode = replyMode_;
        if (!findServer(serverId)) {
            res.status = 404;
            t_note += "no game server " + std::to_string(serverId);
            return;
        }
        auto session = sessions_.find(envelope["sid"].stringOrEmpty());
        if (session == sessions_.end() || session->second.serverId != serverId) {
            reply["err_id"] = 2;  // unknown session: the client starts over
            t_note += "unknown sid";
        } else {
            JsonValue& player = playerRecord(session->second.uid);
            const long long now = nowSeconds();
            JsonArray results;
            std::string names;
            for (const JsonValue& request : batch[1].arrayOrEmpty()) {
                JsonValue result;
                const std::string name = request[0].stringOrEmpty();
                names += (names.empty() ? "" : ",") + name;
                const GatewayHandler* handler = request.holdsArray() ? handlers_.find(name) : nullptr;
                if (handler) {
                    GatewayContext context {player, world_, request, now};
                    result["data"] = (*handler)(context);
                } else {
                    result["data"]["result"] = 0;
                    result["data"]["data"] = request.holdsArray() && request[0].holdsString()
                        ? kErrorUnknownRequest
                        : kErrorBadRequest;
                }
                results.push_back(result);
            }
            t_note += "uid " + session->second.uid + " [" + names + "]";
            if (fault == Fault::ShortResult && !results.empty())
                results.pop_back();
            if (fault == Fault::LongResult) {
                JsonValue extra;
                extra["data"]["result"] = 1;
                extra["data"]["unasked"] = 1;
                results.push_back(extra);
            }
            if (fault == Fault::NoResult) {
                reply["ok"] = 1;
            } else if (fault == Fault::ResultNotArray) {
                // The same results keyed by position: an object, not an array.
                JsonValue keyed;
                for (size_t i = 0; i < results.size(); ++i)
                    keyed[std::to_string(i)] = results[i];
                reply["result"] = keyed.holdsObject() ? keyed : JsonValue(JsonBox::JsonObject());
            } else {
                reply["result"] = JsonValue(std::move(results));
            }
            if (fault == Fault::ErrId)
                reply["err_id"] = 1;
        }
    }

    const std::string text = reply.toCompactString();
    std::string body;
    if (fault == Fault::BadCrc || mode == ReplyMode::Gzip) {
        unsigned char iv[16];
        freshIv(iv);
        uint32_t crc = RequestCodec::crc32Of(text.data(), text.size());
        if (fault == Fault::BadCrc)
            crc ^= 0x1u;
        body = RequestCodec::sealFrame(1, gzipText(text), crc, iv);
    } else if (mode == ReplyMode::Encrypted) {
        // Spaces fill the last cipher block: the decoded reply is JSON with
        // trailing blanks, which any parser reads, where padding bytes would
        // break a strict one.
        std::string padded = text;
        padded.append((16 - padded.size() % 16) % 16, ' ');
        body = RequestCodec::encode(padded);
    } else {
        body = text;
    }
    res.status = 200;
    if (fault == Fault::CutShort)
        cutShort(res, body, "application/octet-stream");
    else
        res.set_content(body, "application/octet-stream");
}

// ---------------------------------------------------------------- control

void DevServer::handleControl(const std::string& what, const httplib::Request& req, httplib::Response& res)
{
    std::map<std::string, std::string> form;
    std::string why;
    if (!parseForm(req.body, form, why))
        return badRequest(res, why);
    if (what == "fault") {
        Fault fault;
        if (!requireFields(form, {"endpoint", "kind"}, why))
            return badRequest(res, why);
        if (!parseFault(form["kind"], fault))
            return badRequest(res, "unknown fault " + form["kind"]);
        int times = -1;
        if (form.count("times")) {
            char* end = nullptr;
            long n = std::strtol(form["times"].c_str(), &end, 10);
            if (!end || *end || n <= 0 || n > 1000000)
                return badRequest(res, "bad times " + form["times"]);
            times = int(n);
        }
        if (!isEndpointName(form["endpoint"]))
            return badRequest(res, "unknown endpoint " + form["endpoint"]);
        if (!setFault(form["endpoint"], fault, times))
            return badRequest(res, "fault " + form["kind"] + " does not apply to " + form["endpoint"]);
        t_note += form["endpoint"] + " -> " + form["kind"];
    } else if (what == "reply") {
        ReplyMode mode;
        if (!requireFields(form, {"mode"}, why) || !parseReplyMode(form["mode"], mode))
            return badRequest(res, "mode must be plain, encrypted or gzip");
        setReplyMode(mode);
        t_note += "reply mode " + form["mode"];
    } else if (what == "reset") {
        clearFaults();
        if (!reloadContent()) {
            res.status = 500;
            t_note += "content reload failed";
            return;
        }
    } else {
        res.status = 404;
        t_note += "no control " + what;
        return;
    }
    res.status = 200;
    res.set_content("{\"result\":1}", "application/json");
}

}  // namespace devserver
