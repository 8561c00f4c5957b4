#pragma once
// The development server for panel tests, in-process on a free port of
// 127.0.0.1: content of its own (a copy of the server's content folder, so a
// test can change the player's record; its player has signed in today
// already), request handlers a test may replace, and the gateway requests
// it received, decoded.

#include <memory>
#include <string>
#include <vector>

#include "game/foundation/json/JsonBox.h"
#include "tools/devserver/DevServer.h"
#include "tools/fixtures/Files.h"

namespace vmtest {

// One request of a gateway batch: its name and the values after the name.
struct GatewayRequest {
    std::string name;
    JsonBox::JsonValue params;  // an array, empty when the request has none
};

// The requests of one gateway body (the encoded, signed envelope the game
// posts), in batch order; none when the body cannot be decoded.
std::vector<GatewayRequest> decodeGatewayRequests(const std::string& body);

class GameServer {
public:
    // The account the game logs in with, and its player's id.
    static constexpr const char* kPlayerUid = "10001";

    GameServer();
    ~GameServer();  // stops
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Serves on a free port. False when the content cannot be read or no
    // port can be bound.
    bool start();
    bool isRunning() const { return m_running; }
    std::string baseUrl() const;

    // Merges `delta` into the player's record as the game merges a reply
    // (DatModule::mergeJson). A running server reads its content again,
    // which ends every session: log in afresh. False when the record cannot
    // be written or read back.
    bool seedPlayer(const JsonBox::JsonValue& delta);
    // The player's record as the content holds it.
    JsonBox::JsonValue seededPlayer() const;

    // Answers the gateway request `name` with `handler` from now on (in
    // place of the built-in one, if any). Only between exchanges.
    void handle(const std::string& name, devserver::GatewayHandler handler);

    // The requests the gateway received since the last forgetRequests(),
    // oldest first, the batches one after the other.
    std::vector<GatewayRequest> requests() const;
    void forgetRequests();

    // The plain form posts (configuration, account server, unknown paths)
    // since the server started, oldest first; forgetRequests() forgets them too.
    std::vector<devserver::FormPost> formPosts() const { return m_server->formPosts(); }
    // The bodies posted to paths ending in `pathEnd` ("/router.php").
    std::vector<std::string> formBodies(const std::string& pathEnd) const;
    // Answers the configuration ("config") or an account endpoint with
    // `handler`; null restores the server's own answer.
    bool handleForm(const std::string& endpoint, devserver::FormHandler handler)
    {
        return m_server->handleForm(endpoint, std::move(handler));
    }

    devserver::DevServer& server() { return *m_server; }
    // The server's own copy of its content folder (hot-update files, player
    // records); reloadContent() reads changes, ending every session.
    std::string contentPath() const { return m_content.path(); }

private:
    std::string playerFile() const;

    fixtures::TempDir m_content;
    std::unique_ptr<devserver::DevServer> m_server;
    bool m_running = false;
};

}  // namespace vmtest
