/*
 * Serves fixed routes on a loopback port, over HTTP or HTTPS, that answer well or badly on
 * purpose: slow, stalled, cut short, or with ranges ignored. Both ways of starting prepare a
 * server and meet in listen(), which sets up the routes, binds a port and runs the accept loop on
 * its own thread. Handlers log each routed request before answering it, and the test reads that
 * log under the same mutex. Stopping wakes the waiting handlers first, so that the thread can be
 * joined.
 */
#include "support/http_test_server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <openssl/evp.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace vmtest {

namespace {

using Clock = std::chrono::steady_clock;

const int kSlowBytes = 300;  // a byte every 100 ms: 30 s in all
const auto kStallLimit = std::chrono::seconds(60);

// A body that announces 64 bytes and delivers 32.
const size_t kCutAnnounced = 64;
const size_t kCutSent = 32;

// A body that announces 10 GB and delivers 1 MB.
const size_t kHugeAnnounced = size_t(10) << 30;
const size_t kHugeSent = size_t(1) << 20;

// Accepts just the open form with one start: "bytes=200-" gives 200, while "bytes=200-300",
// "bytes=-5" and "bytes=-" are refused. On refusal `start` keeps its value. An empty header fails
// the prefix comparison, so back() is not reached for it.
bool parseRangeStart(const std::string& header, size_t& start)
{
    const std::string prefix = "bytes=";
    if (header.compare(0, prefix.size(), prefix) != 0 || header.back() != '-')
        return false;
    const std::string digits = header.substr(prefix.size(), header.size() - prefix.size() - 1);
    if (digits.empty() || digits.find_first_not_of("0123456789") != std::string::npos)
        return false;
    start = std::strtoul(digits.c_str(), nullptr, 10);
    return true;
}

// The library answers ranges on its own after a handler; a handler that
// answered the range itself clears them so its reply goes out as it is.
void dropRanges(const httplib::Request& req)
{
    const_cast<httplib::Request&>(req).ranges.clear();
}

// Owns both objects, so the early returns in makeSelfSigned leak nothing. Either may still be
// null, which the OpenSSL free functions accept.
struct KeyAndCertificate {
    EVP_PKEY* key = nullptr;
    X509* certificate = nullptr;
    ~KeyAndCertificate()
    {
        X509_free(certificate);
        EVP_PKEY_free(key);
    }
};

// Makes a P-256 key and a certificate for it, in memory. On false `out` may be half filled and is
// of use only for destruction.
bool makeSelfSigned(KeyAndCertificate& out)
{
    out.key = EVP_EC_gen("P-256");
    out.certificate = X509_new();
    if (!out.key || !out.certificate)
        return false;
    X509* cert = out.certificate;
    // The field counts from zero: 2 means X.509 version 3, which the extension below requires.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Validity begins an hour in the past, so a client whose clock runs slightly behind still
    // accepts it, and ends a day from now.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, out.key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // Issuer and subject are the same name, as a self-signed certificate needs.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // Clients that check the host match an IP address against this entry, not against a DNS name.
    X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, &ctx, NID_subject_alt_name, "IP:127.0.0.1");
    if (!san)
        return false;
    // The certificate takes a copy of the extension, so this one is freed here.
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
    // Signing comes last because the signature covers all the fields set above. The call returns
    // the signature's length, or 0 on failure.
    return X509_sign(cert, out.key, EVP_sha256()) > 0;
}

}  // namespace

// State shared by the test's thread and the threads that run handlers. A handler can hold a
// pointer to it while it waits, so it must outlive the server's thread; stop() joins that thread
// first.
struct HttpTestServer::Impl {
    std::unique_ptr<httplib::Server> server;
    std::thread thread;

    std::mutex mutex;
    std::condition_variable wake;
    bool stopping = false;  // under mutex
    std::vector<SeenRequest> seen;  // under mutex

    void record(const httplib::Request& req)
    {
        std::lock_guard<std::mutex> lock(mutex);
        seen.push_back(SeenRequest {req.method, req.path, req.get_header_value("Range"), req.body});
    }

    // Waits up to `limit`; true when the server is stopping.
    bool waitForStop(std::chrono::milliseconds limit)
    {
        std::unique_lock<std::mutex> lock(mutex);
        // The predicate is checked before sleeping too, so a handler that arrives after the stop
        // began returns at once, and a spurious wakeup does not end the wait.
        return wake.wait_for(lock, limit, [this] { return stopping; });
    }

    // Registers the handler for GET and POST alike. The request is recorded before the handler
    // runs, so a test can already see one whose reply is still stalled.
    void route(const std::string& pattern, httplib::Server::Handler handler)
    {
        auto recorded = [this, handler](const httplib::Request& req, httplib::Response& res) {
            record(req);
            handler(req, res);
        };
        server->Get(pattern, recorded);
        server->Post(pattern, recorded);
    }

    void setupRoutes()
    {
        route("/plain", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(
                req.method == "POST" ? "posted " + req.body : std::string("plain reply"), "text/plain");
        });
        route("/resource", [](const httplib::Request& req, httplib::Response& res) {
            const std::string& bytes = resourceBytes();
            size_t start = 0;
            // The resource has 1000 bytes: "bytes=990-" gets 206 with "bytes 990-999/1000" and the
            // last ten bytes, while "bytes=1000-" gets 416. A POST or another form of range gets
            // the whole resource.
            if (req.method == "GET" && parseRangeStart(req.get_header_value("Range"), start)) {
                dropRanges(req);
                if (start >= bytes.size()) {
                    res.status = 416;
                    return;
                }
                res.status = 206;
                res.set_header("Content-Range",
                    "bytes " + std::to_string(start) + "-" + std::to_string(bytes.size() - 1) + "/" +
                        std::to_string(bytes.size()));
                res.set_content(bytes.substr(start), "application/octet-stream");
                return;
            }
            dropRanges(req);
            res.set_content(bytes, "application/octet-stream");
        });
        // Claims a partial reply whatever was asked, and sets no Content-Range to say which part
        // it is.
        route("/partial", [](const httplib::Request& req, httplib::Response& res) {
            dropRanges(req);
            res.status = 206;
            res.set_content("partial", "text/plain");
        });
        route("/redirect",
            [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/plain", 302); });
        route(R"(/status/(\d{3}))", [](const httplib::Request& req, httplib::Response& res) {
            res.status = std::atoi(req.matches[1].str().c_str());
            res.set_content("status " + req.matches[1].str(), "text/plain");
        });
        // Each call waits 100 ms and then sends one byte, with `offset` counting those already
        // sent. A stop cuts the wait short, and returning false ends the reply unfinished.
        route("/slow", [this](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("text/plain", [this](size_t offset, httplib::DataSink& sink) {
                if (offset >= static_cast<size_t>(kSlowBytes)) {
                    sink.done();
                    return true;
                }
                if (waitForStop(std::chrono::milliseconds(100)))
                    return false;
                return sink.write(".", 1);
            });
        });
        // Sends nothing until the limit passes or the server stops, so a client with a shorter
        // timeout gives up first.
        route("/stall", [this](const httplib::Request&, httplib::Response& res) {
            waitForStop(std::chrono::duration_cast<std::chrono::milliseconds>(kStallLimit));
            res.set_content("too late", "text/plain");
        });
        // The pattern's nine digits cap the size at 999999999 bytes. Ranges are left to the
        // library here, whereas the next route clears them and sends everything with status 200.
        route(R"(/sized/(\d{1,9}))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(std::string(std::strtoul(req.matches[1].str().c_str(), nullptr, 10), 's'),
                "application/octet-stream");
        });
        route(R"(/whole/(\d{1,9}))", [](const httplib::Request& req, httplib::Response& res) {
            dropRanges(req);
            res.status = 200;
            res.set_content(std::string(std::strtoul(req.matches[1].str().c_str(), nullptr, 10), 'w'),
                "application/octet-stream");
        });
        // Sends a body without announcing its length. For 40000 bytes the pieces are 16384, 16384
        // and 7232; the next call finds the offset at the total and finishes.
        route(R"(/chunked/(\d{1,9}))", [](const httplib::Request& req, httplib::Response& res) {
            const size_t total = std::strtoul(req.matches[1].str().c_str(), nullptr, 10);
            res.set_chunked_content_provider(
                "application/octet-stream", [total](size_t offset, httplib::DataSink& sink) {
                    static const std::string chunk(16384, 'k');
                    if (offset >= total) {
                        sink.done();
                        return true;
                    }
                    return sink.write(chunk.data(), std::min(chunk.size(), total - offset));
                });
        });
        route("/huge", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(kHugeAnnounced, "application/octet-stream",
                [](size_t offset, size_t, httplib::DataSink& sink) {
                    static const std::string chunk(65536, 'h');
                    if (offset >= kHugeSent)
                        return false;  // drops the connection
                    // Sixteen pieces of 65536 bytes make up the 1 MB; the next call gives up.
                    return sink.write(chunk.data(), chunk.size());
                });
        });
        route("/cut", [](const httplib::Request&, httplib::Response& res) {
            res.set_content_provider(
                kCutAnnounced, "text/plain", [](size_t offset, size_t, httplib::DataSink& sink) {
                    static const std::string half(kCutSent, 'c');
                    if (offset >= kCutSent)
                        return false;  // drops the connection
                    return sink.write(half.data() + offset, kCutSent - offset);
                });
        });
    }
};

HttpTestServer::HttpTestServer() : m_impl(new Impl)
{ }

HttpTestServer::~HttpTestServer()
{
    stop();
}

// One server at a time: a second start is refused until stop() has cleared the first.
bool HttpTestServer::start()
{
    if (m_impl->server)
        return false;
    m_tls = false;
    m_impl->server.reset(new httplib::Server);
    return listen();
}

bool HttpTestServer::startTls()
{
    if (m_impl->server)
        return false;
    // The pair lives only for this call.
    KeyAndCertificate pair;
    if (!makeSelfSigned(pair))
        return false;
    // The server keeps its own references to the certificate and key.
    std::unique_ptr<httplib::SSLServer> server(new httplib::SSLServer(pair.certificate, pair.key));
    if (!server->is_valid())
        return false;
    m_tls = true;
    m_impl->server = std::move(server);
    return listen();
}

// Binding comes before the thread starts, so the port is known, and a failure to bind is reported,
// before anything runs.
bool HttpTestServer::listen()
{
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        // A flag left from an earlier run would end the slow and stalled replies at once. The log
        // is cleared here and not in stop(), so it can still be read after the server has stopped.
        m_impl->stopping = false;
        m_impl->seen.clear();
    }
    m_impl->setupRoutes();
    m_port = m_impl->server->bind_to_any_port("127.0.0.1");
    if (m_port <= 0) {
        // Without a server object a later start can try again.
        m_impl->server.reset();
        return false;
    }
    // The thread holds a plain pointer, which stays valid because stop() joins the thread before
    // it destroys the server.
    httplib::Server* server = m_impl->server.get();
    m_impl->thread = std::thread([server] { server->listen_after_bind(); });
    // The socket already accepts connections; wait for the accept loop so
    // that a stop right after the start is never lost.
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (!server->is_running() && Clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server->is_running();
}

// Does nothing without a server, so the destructor can call it after a test already has. The order
// matters: if the handlers were not woken first, the join could wait out a stalled reply of up to
// 60 seconds.
void HttpTestServer::stop()
{
    if (!m_impl->server)
        return;
    {
        std::lock_guard<std::mutex> lock(m_impl->mutex);
        // Set under the mutex so that a handler between its check and its sleep cannot miss the
        // wakeup.
        m_impl->stopping = true;
    }
    m_impl->wake.notify_all();
    m_impl->server->stop();
    if (m_impl->thread.joinable())
        m_impl->thread.join();
    m_impl->server.reset();
}

// The path is appended as it is and must begin with a slash. The port is known only after a
// successful start.
std::string HttpTestServer::url(const std::string& path) const
{
    return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port) + path;
}

// Returns a copy, since handlers may add to the log as soon as the lock is released.
std::vector<HttpTestServer::SeenRequest> HttpTestServer::seen() const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    return m_impl->seen;
}

// Searches from the newest request back. When none had this path, the result is an empty
// SeenRequest.
HttpTestServer::SeenRequest HttpTestServer::lastSeen(const std::string& path) const
{
    std::lock_guard<std::mutex> lock(m_impl->mutex);
    for (auto it = m_impl->seen.rbegin(); it != m_impl->seen.rend(); ++it)
        if (it->path == path)
            return *it;
    return SeenRequest {};
}

// Built once and the same in every run, so tests can compare against it. The letters go a, h, o,
// v, c and so on, and repeat only after 26, because 7 and 26 share no factor; a piece resumed a
// few bytes off therefore does not match.
const std::string& HttpTestServer::resourceBytes()
{
    static const std::string bytes = [] {
        std::string out;
        for (int i = 0; i < 1000; ++i)
            out.push_back(static_cast<char>('a' + (i * 7) % 26));
        return out;
    }();
    return bytes;
}

int refusedLocalPort()
{
    // Bound and never listening, and kept so for the whole process: nothing
    // else can take the port, and every connection to it is refused.
    static const int port = [] {
        const int fd = socket(AF_INET, SOCK_STREAM, 0);
        if (fd < 0)
            return 0;
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free one; getsockname then tells which it was.
        address.sin_port = 0;
        socklen_t length = sizeof address;
        if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            close(fd);
            // A failure gives 0, and being kept in the static it is the answer for the rest of the
            // process.
            return 0;
        }
        return static_cast<int>(ntohs(address.sin_port));
    }();
    return port;
}

}  // namespace vmtest
