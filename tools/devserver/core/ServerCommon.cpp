/*
 * Shared helpers for answering requests: day and week boundaries, random hex, form parsing, body
 * limits by path, checks on a request's origin, and replies that refuse or deliberately break
 * their announced length. A body limit is chosen from the path as decoded, so an escaped spelling
 * gets the same bound as the plain one. The form and origin checks return a bool and write `why`
 * only when they find something wrong; refuseUnread puts such a reason into both the log note and
 * the reply. The thread_local variables carry a handler's side results to code that later runs on
 * the same thread.
 */
#include "tools/devserver/core/ServerCommon.h"

#include <openssl/rand.h>

#include <algorithm>
#include <ctime>
#include <random>

namespace devserver {

thread_local std::string t_note;
thread_local bool t_emptyBody = false;
thread_local int t_holdMilliseconds = 0;

long long nowSeconds()
{
    return (long long)std::time(nullptr);
}

namespace {
constexpr long long kDay = 86400;
constexpr long long kWeek = 7 * kDay;
// The epoch fell on a Thursday; the Monday after it began four days later.
constexpr long long kFirstMonday = 4 * kDay;
}  // namespace

// Strictly later than `now`, even at midnight itself: 86400 gives (1 + 1) * 86400 = 172800.
long long endOfDay(long long now)
{
    return (now / kDay + 1) * kDay;
}

// Shifting by the first Monday makes the division count whole weeks from a Monday, and adding it
// back returns to epoch time. From 345600, a Monday midnight, it gives 1 * 604800 + 345600 =
// 950400, the Monday after.
long long endOfWeek(long long now)
{
    return ((now - kFirstMonday) / kWeek + 1) * kWeek + kFirstMonday;
}

// The text is twice `bytes` long, two lowercase digits for each byte.
std::string randomHex(size_t bytes)
{
    std::string raw(bytes, '\0');
    // When OpenSSL cannot deliver, every byte is drawn anew from the system's random device, so
    // nothing of the failed attempt is kept.
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&raw[0]), int(bytes)) != 1) {
        std::random_device device;
        for (char& c : raw)
            c = char(device());
    }
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Read as unsigned, so that the shift yields an index from 0 to 15 where a plain char could be
    // negative: 0xA7 becomes "a7".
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

namespace {

// A path read as the router will: escapes decoded, the query left off.
std::string routedPath(const std::string& path)
{
    // Decodes once: "%2e" becomes 2 * 16 + 14 = 46, a dot. The query is looked for in the raw text
    // only, so an escaped "%3F" stays part of the path, and an incomplete or broken escape is kept
    // as it stands.
    std::string decoded;
    for (size_t i = 0; i < path.size() && path[i] != '?' && path[i] != '#'; ++i) {
        if (path[i] == '%' && i + 2 < path.size() && hexValue(path[i + 1]) >= 0 &&
            hexValue(path[i + 2]) >= 0) {
            decoded.push_back(char(hexValue(path[i + 1]) * 16 + hexValue(path[i + 2])));
            i += 2;
        } else {
            decoded.push_back(path[i]);
        }
    }
    return decoded;
}

}  // namespace

bool isGatewayPath(const std::string& path)
{
    const std::string decoded = routedPath(path);
    static const std::string gateway = "/gateway.php";
    // A match on the ending, so "/a/gateway.php?x=1" counts too. The length is compared first
    // because the subtraction would wrap around on a shorter path.
    return decoded.size() >= gateway.size() &&
        decoded.compare(decoded.size() - gateway.size(), gateway.size(), gateway) == 0;
}

// The general limit caps both others, so a bound of size_t(-1), RequestGatherer's default, leaves
// the general one in force.
size_t bodyLimitForPath(const std::string& path, size_t general, size_t gateway, size_t form)
{
    if (isGatewayPath(path))
        return std::min(gateway, general);
    // Every other body is a form of a few short fields (the configuration,
    // the account endpoints, the game-server login, the control endpoints)
    // or is read only to be refused (a path nothing serves, a body on a
    // GET): none needs more than a form's bound.
    return std::min(form, general);
}

size_t bodyLimitFor(const DevServerOptions& options, const std::string& path)
{
    return bodyLimitForPath(
        path, options.maxBodyBytes, options.maxGatewayBodyBytes, options.maxFormBodyBytes);
}

bool parseForm(const std::string& body, std::map<std::string, std::string>& form, std::string& why)
{
    size_t at = 0;
    // The last piece sets `at` to size + 1, which ends the loop; an empty body passes through once
    // as an empty piece and parses as a form without fields.
    while (at <= body.size()) {
        size_t amp = body.find('&', at);
        if (amp == std::string::npos)
            amp = body.size();
        const std::string piece = body.substr(at, amp - at);
        at = amp + 1;
        if (piece.empty())
            continue;
        // The first '=' splits, so a value may itself contain '=' and may be empty, while a name
        // may not.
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
            // An escape cut off by the end of the piece counts as broken, like one with a wrong
            // digit.
            int hi = i + 1 < piece.size() ? hexValue(piece[i + 1]) : -1;
            int lo = i + 2 < piece.size() ? hexValue(piece[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                why = "broken %-escape in form field " + piece.substr(0, eq);
                return false;
            }
            value.push_back(char(hi * 16 + lo));
            i += 2;
        }
        // The name is stored undecoded, and emplace keeps the first of two fields with the same
        // name. Fields stored before a later piece fails stay in `form`, so its content counts
        // only when the result is true.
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

void cutShort(httplib::Response& res, const std::string& bytes, const char* contentType)
{
    // The provider runs after the handler has returned, so the lambda shares ownership of a copy
    // of the bytes.
    auto shared = std::make_shared<std::string>(bytes);
    res.set_content_provider(
        shared->size(), contentType, [shared](size_t offset, size_t, httplib::DataSink& sink) {
            // With 5 bytes, 5 are announced and 2 sent; the next call comes at offset 2 and
            // returns false.
            const size_t half = shared->size() / 2;
            if (offset < half)
                sink.write(shared->data() + offset, half - offset);
            return offset < half;  // false past the half: connection dropped
        });
}

void longBody(httplib::Response& res, const std::string& bytes, const char* contentType)
{
    auto shared = std::make_shared<std::string>(bytes);
    res.set_content_provider(
        shared->size() / 2, contentType, [shared](size_t offset, size_t, httplib::DataSink& sink) {
            // All of it at once, past the half announced.
            if (offset == 0)
                sink.write(shared->data(), shared->size());
            return offset == 0;
        });
}

void dropRanges(const httplib::Request& req)
{
    const_cast<httplib::Request&>(req).ranges.clear();
}

std::string lowerCase(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return text;
}

// The whole text must match, port included: "localhost" alone or with another port is not this
// server.
bool isOwnLoopback(const std::string& authority, int port)
{
    const std::string lower = lowerCase(authority);
    const std::string at = ":" + std::to_string(port);
    for (const char* host : {"127.0.0.1", "localhost", "[::1]"})
        if (lower == host + at)
            return true;
    return false;
}

bool foreignOrigin(const httplib::Request& req, int port, std::string& why)
{
    if (!req.has_header("Origin"))
        return false;
    const std::string origin = req.get_header_value("Origin");
    if (req.get_header_value_count("Origin") == 1 && lowerCase(origin).rfind("http://", 0) == 0 &&
        isOwnLoopback(origin.substr(7), port))
        return false;
    why = "Origin " + origin + " is not this server";
    return true;
}

bool sentByAWebPage(const httplib::Request& req, int port, std::string& why)
{
    if (foreignOrigin(req, port, why))
        return true;
    if (req.has_header("Sec-Fetch-Site")) {
        const std::string site = lowerCase(req.get_header_value("Sec-Fetch-Site"));
        // "same-site" is refused too: another port on the same host is the same site but not the
        // same origin.
        if (req.get_header_value_count("Sec-Fetch-Site") != 1 || (site != "same-origin" && site != "none")) {
            why = "Sec-Fetch-Site " + site + ": sent by another site's page";
            return true;
        }
    }
    return false;
}

void refuseUnread(httplib::Response& res, const std::string& why)
{
    res.status = 403;
    // Unread body bytes would otherwise be taken for the start of the next request on this
    // connection.
    res.set_header("Connection", "close");  // its body is left unread
    t_note = "refused: " + why;
    JsonBox::JsonValue body;
    body["result"] = 0;
    body["error"] = why;
    res.set_content(body.toCompactString(), "application/json");
}

}  // namespace devserver
