#pragma once
// A local HTTP server for tests of network clients: binds 127.0.0.1 on a
// free port and serves on its own threads until stopped.
//
// Paths (GET and POST unless noted):
//   /plain         200 "plain reply"; a POST gets "posted " and its body
//   /resource      GET: 200 with resourceBytes(), or 206 with its tail from
//                  N for "Range: bytes=N-"; POST: 200, the whole bytes
//   /partial       206 "partial" whatever was asked
//   /redirect      302 to /plain
//   /status/404    404;  /status/500  500
//   /slow          200, a byte every 100 ms, until the client gives up
//   /stall         no answer until the server stops
//   /cut           announces 64 bytes, sends 32 and drops the connection
//   /sized/N       200 with N bytes and their Content-Length
//   /whole/N       200 with N bytes whatever range was asked for
//   /chunked/N     200 with N bytes in chunks, no length announced
//   /huge          announces 10 GB, sends 1 MB and drops the connection

#include <memory>
#include <string>
#include <vector>

namespace vmtest {

class HttpTestServer {
public:
    struct SeenRequest {
        std::string method;
        std::string path;
        std::string range;  // the Range header, empty when none was sent
        std::string body;
    };

    HttpTestServer();
    ~HttpTestServer();  // stops
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    // Plain HTTP. False when no port could be bound.
    bool start();
    // HTTPS with a fresh self-signed certificate for 127.0.0.1, which no
    // certificate authority vouches for.
    bool startTls();
    // Releases stalled and slow replies, then stops serving.
    void stop();

    int port() const { return m_port; }
    // "http://127.0.0.1:<port><path>" ("https://…" for a TLS server).
    std::string url(const std::string& path) const;

    // Every request that reached a handler, oldest first.
    std::vector<SeenRequest> seen() const;
    // The last request for the path; an empty record when there was none.
    SeenRequest lastSeen(const std::string& path) const;

    static const std::string& resourceBytes();

private:
    struct Impl;
    bool listen();
    std::unique_ptr<Impl> m_impl;
    int m_port = 0;
    bool m_tls = false;
};

// A port on 127.0.0.1 on which nothing listens, so connecting is refused.
int refusedLocalPort();

}  // namespace vmtest
