#pragma once

#include <initializer_list>
#include <string>

#include "support/http_client.h"

namespace vmtest {

// The account and game-server logins the game flow does, against the
// development server at `baseUrl`, their replies stored in the data module
// where the network module reads them. Fails the test (fatally) when a
// login is refused.
void logInToDevServer(const std::string& baseUrl);

// A visitor's session on game server 1 of the development server at
// `baseUrl`, made as the game makes it (the visitor login, then the
// game-server login), the data module left alone: the gateway's address
// and the session's id, both empty when a login was refused.
struct VisitorSession {
    std::string gateway;
    std::string sid;
};
VisitorSession visitorSession(const std::string& baseUrl, const std::string& mac);
// One batch of the requests `names` (no parameters) posted under `session`,
// as the game posts it.
HttpReply postGatewayBatch(const VisitorSession& session, std::initializer_list<const char*> names);

}  // namespace vmtest
