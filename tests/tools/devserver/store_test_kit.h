#pragma once
// What the tests of the development server's store share: a client of one
// server (account endpoints, game-server login, gateway batches) and reads
// and writes of a store file through a connection of their own.
#include "game/foundation/crypto/GatewaySecrets.h"
#include "game/foundation/json/JsonBox.h"
#include "game/foundation/net/NetModule.h"
#include "support/gateway_body.h"
#include "support/http_client.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <sstream>
#include <string>
#include <vector>

namespace storetest {

using JsonBox::JsonArray;
using JsonBox::JsonValue;

inline JsonValue postJson(const std::string& url, const std::string& body)
{
    const vmtest::HttpReply reply = vmtest::httpPost(url, body);
    EXPECT_EQ(reply.status, 200) << url << " " << body << ": " << reply.body;
    return JsonValue::parseString(reply.body);
}

// A client of one server at `base`: the account endpoints, the game-server
// login and gateway batches (the server answers plain JSON).
class Client {
public:
    explicit Client(std::string base) : base_(std::move(base)), gameBase_(base_ + "/game/1/") { }

    // Logs the account of `endpoint` ("visitor_login.php", "login.php") in
    // to game server 1; its uid.
    std::string logIn(const std::string& endpoint, const std::string& form)
    {
        JsonValue login = postJson(base_ + "/account/" + endpoint, form);
        EXPECT_EQ(login["result"].intOrZero(), 1) << endpoint << " " << form;
        JsonValue& server = login["data"]["game_server"][0];
        std::ostringstream playerData;
        playerData << login["data"]["player_data"];
        gameBase_ = server["game_base_url"].stringOrEmpty();
        const JsonValue game = postJson(gameBase_,
            "select_token=" + NetModule::urlEncode(server["select_token"].stringOrEmpty()) +
                "&sns_url=" + NetModule::urlEncode(login["data"]["sns_url"].stringOrEmpty()) +
                "&player_data=" + NetModule::urlEncode(playerData.str()));
        sid_ = game["data"]["sid"].stringOrEmpty();
        EXPECT_FALSE(sid_.empty()) << game;
        return login["data"]["player_data"]["uid"].stringOrEmpty();
    }

    // The "data" of each request of the batch, in order.
    std::vector<JsonValue> batch(const std::vector<std::string>& requests)
    {
        const JsonValue results = reply(requests)["result"];
        std::vector<JsonValue> out;
        for (const JsonValue& result : results.arrayOrEmpty())
            out.push_back(result["data"]);
        EXPECT_EQ(out.size(), requests.size()) << results;
        out.resize(requests.size());
        return out;
    }
    JsonValue one(const std::string& request) { return batch({request})[0]; }

    // The gateway's whole reply to a batch.
    JsonValue reply(const std::vector<std::string>& requests)
    {
        JsonArray list;
        for (const std::string& request : requests)
            list.push_back(JsonValue::parseString(request));
        const vmtest::HttpReply reply = vmtest::httpPost(
            gameBase_ + "gateway.php", vmtest::gatewayBody(sid_, list, GatewaySecrets::kSignatureSalt));
        EXPECT_EQ(reply.status, 200) << reply.body;
        return JsonValue::parseString(reply.body);
    }

    // An order of package 1 exchanged for `receipt`: the exchange's reply.
    JsonValue buy(const std::string& receipt)
    {
        const std::string order = one(R"(["shop.place_order", "1"])")["transaction_id"].stringOrEmpty();
        return one(R"(["shop.buy_exchange", {"receipt": ")" + receipt + R"(", "transaction_id": ")" + order +
            R"("}])");
    }

    const std::string& sid() const { return sid_; }
    void useSid(const std::string& sid) { sid_ = sid; }

private:
    std::string base_;
    std::string gameBase_;
    std::string sid_;
};

// The player's record as the store file holds it, read through a second
// connection of its own (null when the file has none).
inline JsonValue recordOnDisk(const std::string& file, const std::string& uid)
{
    sqlite3* db = nullptr;
    JsonValue record;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "SELECT record FROM players WHERE uid = ?", -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, uid.c_str(), -1, SQLITE_TRANSIENT);
        if (sqlite3_step(statement) == SQLITE_ROW)
            record = JsonValue::parseString(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return record;
}

// One number a query on the store file answers, through a second connection.
inline long long countOnDisk(const std::string& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    long long value = -1;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int64(statement, 0);
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return value;
}

inline bool hasMailTitled(const JsonValue& record, const std::string& title)
{
    for (const JsonValue& mail : record["mail"].arrayOrEmpty())
        if (mail["title"].stringOrEmpty() == title)
            return true;
    return false;
}

// Runs `text` on the store file through a connection of its own.
inline void runSql(const std::string& file, const std::string& text)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    char* message = nullptr;
    EXPECT_EQ(sqlite3_exec(db, text.c_str(), nullptr, nullptr, &message), SQLITE_OK)
        << text << ": " << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

}  // namespace storetest
