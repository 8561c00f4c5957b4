/*
 * Sends one blocking HTTP/1.1 POST to a development server on a loopback address and reads what it
 * answers as JSON. The constructor takes the URL apart once; unless every part passes, the port
 * stays 0, and post then returns false without opening a socket. The other requests all go through
 * post, which builds the text, has exchangeWithServer carry it over a socket of its own and cuts
 * the body from the reply. No connection is kept between calls.
 */
#include "app/desktop/roadkit/ServerControl.h"

#include "game/foundation/net/ControlHeader.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

using JsonBox::JsonValue;

namespace {

// One request to `address`:`port` (IPv4 or IPv6), its reply read until the
// server closes: the reply whole, or empty when it could not be had.
std::string exchangeWithServer(const std::string& address, int port, const std::string& request)
{
    // Large enough for either family's address, so both branches fill the same storage and connect
    // gets only the length that belongs to the family.
    sockaddr_storage storage {};
    socklen_t length = 0;
    int family = AF_INET;
    if (address.find(':') != std::string::npos) {
        auto* six = reinterpret_cast<sockaddr_in6*>(&storage);
        six->sin6_family = family = AF_INET6;
        six->sin6_port = htons(static_cast<uint16_t>(port));
        if (::inet_pton(AF_INET6, address.c_str(), &six->sin6_addr) != 1)
            return "";
        length = sizeof *six;
    } else {
        auto* four = reinterpret_cast<sockaddr_in*>(&storage);
        four->sin_family = AF_INET;
        four->sin_port = htons(static_cast<uint16_t>(port));
        if (::inet_pton(AF_INET, address.c_str(), &four->sin_addr) != 1)
            return "";
        length = sizeof *four;
    }
    const int fd = ::socket(family, SOCK_STREAM, 0);
    if (fd < 0)
        return "";
    // Ten seconds for each single send or receive, not for the exchange as a whole.
    timeval limit {10, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::string reply;
    // MSG_NOSIGNAL makes a connection the server has closed an error here instead of a SIGPIPE
    // that would end the process. A request sent only in part counts as not sent, and the reply
    // stays empty.
    if (::connect(fd, reinterpret_cast<sockaddr*>(&storage), length) == 0 &&
        ::send(fd, request.data(), request.size(), MSG_NOSIGNAL) == ssize_t(request.size())) {
        char buffer[4096];
        // The loop ends when the server closes, which is why post asks for "Connection: close"; on
        // a connection kept open it would sit until the receive limit.
        for (ssize_t n; (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0;)
            reply.append(buffer, size_t(n));
    }
    ::close(fd);
    return reply;
}

}  // namespace

ServerControl::ServerControl(const std::string& serverUrl, std::string token) : m_token(std::move(token))
{
    // http://HOST:PORT/... with HOST a loopback address: the server takes
    // control posts only there.
    const std::string scheme = "http://";
    // Finding the scheme at position 0 is a prefix test. Each early return from here on leaves
    // m_port at 0, so reachable() is false.
    if (serverUrl.rfind(scheme, 0) != 0)
        return;
    const std::size_t hostAt = scheme.size();
    const std::size_t slash = std::min(serverUrl.find('/', hostAt), serverUrl.size());
    const std::string authority = serverUrl.substr(hostAt, slash - hostAt);
    // The last colon, since an IPv6 host has colons of its own: "[::1]:8080" splits into "[::1]"
    // and "8080".
    const std::size_t colon = authority.rfind(':');
    if (colon == std::string::npos)
        return;
    const std::string host = authority.substr(0, colon);
    const std::string port = authority.substr(colon + 1);
    // inet_pton reads numeric addresses only and no brackets, so localhost becomes a number and
    // "[::1]" loses its brackets.
    if (host == "127.0.0.1" || host == "localhost")
        m_address = "127.0.0.1";
    else if (host == "[::1]")
        m_address = "::1";
    else
        return;
    char* end = nullptr;
    const long number = std::strtol(port.c_str(), &end, 10);
    // "80a" fails on the character left at end, and a number too large for a long comes back as
    // LONG_MAX, which the upper bound refuses.
    if (port.empty() || *end || number <= 0 || number > 65535)
        return;
    m_host = authority;
    m_port = int(number);
}

ServerControl ServerControl::ofServer(const std::string& serverUrl)
{
    const char* token = std::getenv("VM_CONTROL_TOKEN");
    return ServerControl(serverUrl, token ? token : "");
}

ServerControl ServerControl::fromEnvironment()
{
    const char* url = std::getenv("VM_SERVER_URL");
    return ofServer(url ? url : "");
}

bool ServerControl::post(const std::string& what, const JsonValue& fields, std::string* body) const
{
    if (m_port <= 0)
        return false;
    // A value that holds no object, such as the empty one faultFired passes, goes out as "{}".
    const std::string content = fields.holdsObject() ? fields.toCompactString() : "{}";
    const std::string request = "POST /_control/" + what + " HTTP/1.1\r\nHost: " + m_host +
        "\r\nContent-Type: application/json\r\n" + kControlTokenHeader + ": " + m_token +
        "\r\nContent-Length: " + std::to_string(content.size()) + "\r\nConnection: close\r\n\r\n" + content;
    const std::string reply = exchangeWithServer(m_address, m_port, request);
    // The body is handed over whatever the status, so a caller can read a refusal's reason;
    // without a blank line in the reply it is set to empty.
    if (body) {
        const std::size_t at = reply.find("\r\n\r\n");
        *body = at == std::string::npos ? std::string() : reply.substr(at + 4);
    }
    return reply.rfind("HTTP/1.1 200", 0) == 0;
}

bool ServerControl::playerRecord(const std::string& uid, JsonValue& record, JsonValue* unshown) const
{
    std::string body;
    JsonValue fields;
    fields["uid"] = uid;
    // An empty uid is turned down before anything is sent. On each false return record and unshown
    // keep what they held.
    if (uid.empty() || !post("player", fields, &body))
        return false;
    JsonValue reply = JsonValue::parseString(body);
    if (reply["result"].intOrZero() != 1 || !reply["player"].holdsObject())
        return false;
    record = reply["player"];
    if (unshown)
        *unshown = reply["unshown"].holdsObject() ? reply["unshown"] : JsonValue(JsonBox::JsonObject {});
    return true;
}

int ServerControl::faultFired(const std::string& endpoint, const std::string& kind) const
{
    std::string body;
    if (!post("fired", JsonValue(), &body))
        return -1;
    const JsonValue reply = JsonValue::parseString(body);
    const JsonValue& faults = reply["faults"];
    if (reply["result"].intOrZero() != 1 || !faults.holdsObject())
        return -1;
    const JsonValue& fault = faults[endpoint];
    // A fault of another kind on the same endpoint gives 0, not -1.
    return fault["kind"].stringOrEmpty() == kind ? fault["fired"].intOrZero() : 0;
}

bool ServerControl::advanceClock(long long seconds) const
{
    JsonValue fields;
    fields["seconds"] = seconds;
    return post("clock", fields);
}

long long ServerControl::serverNow() const
{
    std::string body;
    JsonValue fields;
    // Zero seconds leave the clock where it is, so the endpoint that advanceClock uses only tells
    // the time.
    fields["seconds"] = 0;
    if (!post("clock", fields, &body))
        return -1;
    const JsonValue reply = JsonValue::parseString(body);
    const JsonValue& now = reply["now"];
    // An integer is taken as it is, 0 included; anything else counts only when it reads as a whole
    // number above 0.
    return now.holdsInt() || now.wholeOrZero() > 0 ? now.wholeOrZero() : -1;
}
