/*
 * Logs in over HTTP in two steps: the account login's reply lists the game servers, and the
 * game-server login sends back the select token found there. The test player's path keeps both
 * replies in the shared data module and stops at the first refusal. The visitor's path keeps them
 * in local values and returns a session, which a gateway batch is then posted under.
 */
#include "support/dev_server_login.h"

#include <gtest/gtest.h>

#include "game/foundation/crypto/GatewaySecrets.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/net/NetModule.h"
#include "support/gateway_body.h"
#include "support/http_client.h"

using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace vmtest {

namespace {

JsonValue postForm(const std::string& url, const std::string& body)
{
    return JsonValue::parseString(httpPost(url, body).body);
}

}  // namespace

void logInToDevServer(const std::string& baseUrl)
{
    DatModule* data = DatModule::sharedDatModule();
    data->_loginData = postForm(baseUrl + "/account/login.php",
        "email=tester%40example.com&password=secret1&mac=dev1&platform=appstore&machine=pc&idfa=0"
        "&from_third_platform=0");
    ASSERT_EQ(data->_loginData["result"].intOrZero(), 1);
    // The index and the entry must name the same server, here the first of the list.
    data->_currentServerIndex = 0;
    data->_currentServer = data->_loginData["data"]["game_server"][0];
    const std::string body =
        "select_token=" + NetModule::urlEncode(data->_currentServer["select_token"].stringOrEmpty()) +
        "&sns_url=" + NetModule::urlEncode(data->_loginData["data"]["sns_url"].stringOrEmpty()) +
        "&player_data=" + NetModule::urlEncode(data->_loginData["data"]["player_data"].toCompactString());
    data->_serverLoginData = postForm(data->_currentServer["game_base_url"].stringOrEmpty(), body);
    ASSERT_EQ(data->_serverLoginData["result"].intOrZero(), 1);
}

VisitorSession visitorSession(const std::string& baseUrl, const std::string& mac)
{
    JsonValue login = postForm(baseUrl + "/account/visitor_login.php",
        "mac=" + NetModule::urlEncode(mac) + "&platform=appstore&machine=pc&idfa=0&from_third_platform=0");
    JsonValue& entry = login["data"]["game_server"][0];
    const std::string base = entry["game_base_url"].stringOrEmpty();
    // A refused login leaves no address, so the second post is not tried.
    if (base.empty())
        return {};
    // The player data sent here is an empty JSON object, URL-encoded.
    JsonValue game = postForm(base,
        "select_token=" + NetModule::urlEncode(entry["select_token"].stringOrEmpty()) +
            "&sns_url=x&player_data=%7B%7D");
    const std::string sid = game["data"]["sid"].stringOrEmpty();
    // The file name is appended as it stands, so the base address has to end in a slash.
    return sid.empty() ? VisitorSession {} : VisitorSession {base + "gateway.php", sid};
}

HttpReply postGatewayBatch(const VisitorSession& session, std::initializer_list<const char*> names)
{
    // Each request is an array with its name first: the names a and b give [["a"],["b"]].
    JsonArray requests;
    for (const char* name : names) {
        JsonArray request;
        request.push_back(JsonValue(name));
        requests.push_back(JsonValue(request));
    }
    return httpPost(session.gateway, gatewayBody(session.sid, requests, GatewaySecrets::kSignatureSalt));
}

}  // namespace vmtest
