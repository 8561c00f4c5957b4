#pragma once

// The development server's control endpoints (/_control/*), as the roads
// and the tour's rounds reach them: one plain HTTP/1.1 POST to the server's
// loopback address, answered whole before it returns, its fields a JSON
// object and the server's control token in its header. The server serves
// these endpoints only when it was started with that token; ./run.sh gives
// both the server and the game one for a road (VM_CONTROL_TOKEN).
#include <string>

#include "game/foundation/json/JsonBox.h"

class ServerControl {
public:
    // `serverUrl`: "http://HOST:PORT/..." (HOST 127.0.0.1, localhost or
    // [::1]); another or none reaches nothing. `token`: the control token.
    ServerControl(const std::string& serverUrl, std::string token);
    // The one of the game's configuration address (VM_SERVER_URL) and the
    // run's control token (VM_CONTROL_TOKEN).
    static ServerControl fromEnvironment();
    // The one of `serverUrl` with the run's control token.
    static ServerControl ofServer(const std::string& serverUrl);

    bool reachable() const { return m_port > 0; }
    // POST /_control/<what> with `fields` (an object); true on status 200,
    // the body in `reply`. A refusal's body says why.
    bool post(const std::string& what, const JsonBox::JsonValue& fields, std::string* reply = nullptr) const;
    // The player's record as the server keeps it; false when it cannot be read.
    // `unshown`, when given, gets the members the server settled that no
    // reply has shown the player yet (an upgrade whose time ended): the game
    // rightly shows their earlier values until a reply brings them.
    bool playerRecord(
        const std::string& uid, JsonBox::JsonValue& record, JsonBox::JsonValue* unshown = nullptr) const;
    // How often the fault set on `endpoint` as `kind` fired since it was
    // set: 0 when no such fault is set (a reset or a clear forgets it), -1
    // when the server cannot say.
    int faultFired(const std::string& endpoint, const std::string& kind) const;
    // Moves the server's clock `seconds` on; false when it cannot.
    bool advanceClock(long long seconds) const;
    // The server's clock now; -1 when unknown.
    long long serverNow() const;

private:
    std::string m_host;  // as the Host header names it
    std::string m_address;  // as the socket connects to it
    int m_port = 0;
    std::string m_token;
};
