#pragma once

// What the parts of the server core share: the per-request note of the log
// line, form parsing, log-safe text and the reply helpers.

#include "tools/devserver/DevServer.h"

#include <httplib.h>

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace devserver {

// Filled by the handler, read by the request logger on the same thread.
extern thread_local std::string t_note;
// Set by a handler whose error reply must go out without a body.
extern thread_local bool t_emptyBody;

constexpr size_t kLogLineLength = 1024;
constexpr size_t kLoggedPathLength = 200;
constexpr size_t kLoggedMethodLength = 16;

long long nowSeconds();
std::string randomHex(size_t bytes);

// Form text "a=1&b=x%20y". '+' stays a plus: the client encodes spaces as
// %20 and sends some fields raw. An empty piece (a leading "&") is skipped;
// a piece without "=" or a broken escape makes the whole form malformed.
bool parseForm(const std::string& body, std::map<std::string, std::string>& form, std::string& why);
bool requireFields(
    const std::map<std::string, std::string>& form, const std::vector<const char*>& names, std::string& why);

bool readFile(const std::filesystem::path& path, std::string& bytes);

// A body that announces `bytes.size()` but delivers only its first half,
// then drops the connection.
void cutShort(httplib::Response& res, const std::string& bytes, const char* contentType);

// The request object belongs to the library's connection loop and is not
// const there; clearing its parsed ranges keeps a reply whole.
void dropRanges(const httplib::Request& req);

// Text for a log line: control bytes escaped (a "%0a" in a path must not
// start a line of its own), cut to about `limit` bytes.
std::string printable(const std::string& text, size_t limit);

// The HTTP server with the guard on each connection's head (core/Http.cpp).
std::unique_ptr<httplib::Server> makeGuardedServer(DevServer& owner, const DevServerOptions& options);

}  // namespace devserver
