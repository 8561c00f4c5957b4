// The secrets a store only needs to recognise are kept as digests: no
// session id, device id or social token is in the file or its log in
// clear, and a store an older server wrote is migrated so that its players
// stay logged in, with the session the game holds, from their device, with
// their token.
#include "tools/devserver/DevServer.h"
#include "tools/devserver/PasswordHash.h"
#include "tools/devserver/core/PlayerStore.h"

#include "game/foundation/json/JsonBox.h"
#include "support/control_token.h"
#include "tests/tools/devserver/store_test_kit.h"
#include "tools/fixtures/Files.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

using JsonBox::JsonValue;

namespace storesecrets {

using storetest::Client;
using storetest::countOnDisk;

class StoreSecretsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }

    void startServer()
    {
        server_.reset();
        devserver::DevServerOptions options;
        options.contentDir = VM_DEVSERVER_CONTENT_DIR;
        options.storePath = file_;
        options.replyMode = devserver::ReplyMode::Plain;
        options.passwordHashIterations = vmtest::kTestPasswordHashIterations;
        options.logSink = [this](const std::string& line) { lines_.push_back(line); };
        server_.reset(new devserver::DevServer(options));
        ASSERT_TRUE(server_->start()) << (lines_.empty() ? "" : lines_.back());
    }

    // The secrets none of the store's files holds in clear.
    void expectNoneInTheFiles(const std::vector<std::string>& secrets, const char* when)
    {
        for (const char* suffix : {"", "-wal"}) {
            const std::string bytes = fixtures::readText(file_ + suffix);
            for (const std::string& secret : secrets)
                EXPECT_EQ(bytes.find(secret), std::string::npos)
                    << when << ": " << secret << " in " << suffix;
        }
    }

    fixtures::TempDir dir_;
    std::string file_ = dir_.file("players.sqlite");
    std::vector<std::string> lines_;
    std::unique_ptr<devserver::DevServer> server_;
};

TEST_F(StoreSecretsTest, SessionIdsDeviceIdsAndTokensAreKeptAsDigests)
{
    startServer();
    Client visitor(server_->baseUrl());
    const std::string uid = visitor.logIn("visitor_login.php", "mac=secret%2Ddevice%2D1");
    ASSERT_EQ(visitor.one(R"(["mail.send_mail", "kept", "a letter"])")["result"].intOrZero(), 1);
    Client social(server_->baseUrl());
    const std::string socialUid =
        social.logIn("login_facebook.php", "token=secret%2Dtoken%2D1&mac=secret%2Ddevice%2D2");
    const std::vector<std::string> secrets = {
        visitor.sid(), social.sid(), "secret-device-1", "secret-device-2", "secret-token-1"};
    // The log holds the writes while the server runs, the file once it stops.
    expectNoneInTheFiles(secrets, "running");
    EXPECT_EQ(countOnDisk(file_,
                  "SELECT COUNT(*) FROM sessions WHERE sid = '" + devserver::keptDigest(visitor.sid()) +
                      "' AND uid = '" + uid + "'"),
        1);
    EXPECT_EQ(countOnDisk(file_,
                  "SELECT COUNT(*) FROM accounts WHERE mac = '" + devserver::keptDigest("secret-device-1") +
                      "' AND visitor = 1"),
        1);

    // A server on the file knows them all by what the game sends.
    startServer();
    expectNoneInTheFiles(secrets, "stopped");
    Client game(server_->baseUrl());
    game.useSid(visitor.sid());
    EXPECT_EQ(game.one(R"(["player.getinfo"])")["user"]["uid"].stringOrEmpty(), uid);
    EXPECT_EQ(Client(server_->baseUrl()).logIn("visitor_login.php", "mac=secret%2Ddevice%2D1"), uid);
    EXPECT_EQ(Client(server_->baseUrl()).logIn("login_facebook.php", "token=secret%2Dtoken%2D1&mac=other"),
        socialUid);
    EXPECT_EQ(countOnDisk(file_, "SELECT COUNT(*) FROM accounts"), 3 + 2) << "the content's and these two";
}

// A store of version 2 (session ids, device ids and tokens in clear): the
// migration leaves none of them in the files, and each player goes on as
// before: the game's session still valid, the visitor's device and the
// social token finding their accounts, the e-mail account logging in.
TEST_F(StoreSecretsTest, AVersion2StoresPlayersStayLoggedIn)
{
    const std::string sid = "0123456789abcdef0123456789abcdef";
    const std::string expires = std::to_string((long long)std::time(nullptr) + 3600);
    storetest::runSql(file_,
        "CREATE TABLE store_version (version INTEGER NOT NULL); INSERT INTO store_version VALUES (2);"
        "CREATE TABLE accounts (uid TEXT PRIMARY KEY, email TEXT NOT NULL, password TEXT NOT NULL,"
        " mac TEXT NOT NULL, third_party TEXT NOT NULL, visitor INTEGER NOT NULL,"
        " verified INTEGER NOT NULL, pending_email TEXT NOT NULL);"
        "CREATE TABLE sessions (sid TEXT PRIMARY KEY, uid TEXT NOT NULL, server_id INTEGER NOT NULL,"
        " peer TEXT NOT NULL, expires INTEGER NOT NULL);"
        "CREATE TABLE players (uid TEXT PRIMARY KEY, record TEXT NOT NULL);"
        "CREATE TABLE receipts (digest TEXT PRIMARY KEY, uid TEXT NOT NULL);"
        "CREATE TABLE settings (name TEXT PRIMARY KEY, value INTEGER NOT NULL);"
        "INSERT INTO accounts VALUES ('30001', 'old@example.com', '" +
            devserver::hashPassword("oldsecret1", vmtest::kTestPasswordHashIterations) +
            "', 'old-mail-device', '', 0, 0, '');"
            "INSERT INTO accounts VALUES ('30002', '', '', 'old-device', '', 1, 0, '');"
            "INSERT INTO accounts VALUES ('30003', '', '', 'old-social-device', 'facebook:old-token', 0, 0, "
            "'');"
            "INSERT INTO sessions VALUES ('" +
            sid + "', '30002', 1, '127.0.0.1', " + expires +
            ");"
            "INSERT INTO players VALUES ('30002', '{\"user\":{\"uid\":\"30002\",\"gold\":4321}}');"
            "INSERT INTO settings VALUES ('seeded', 1), ('next_uid', 30004), ('clock_offset', 0);");
    startServer();
    EXPECT_EQ(
        countOnDisk(file_, "SELECT version FROM store_version"), devserver::PlayerStore::kSchemaVersion);
    // From the start on, as a server killed now would leave them.
    const std::vector<std::string> secrets = {sid, "old-device", "old-token", "old-mail-device"};
    expectNoneInTheFiles(secrets, "migrated");

    Client game(server_->baseUrl());
    game.useSid(sid);
    const JsonValue info = game.one(R"(["player.getinfo"])");
    EXPECT_EQ(info["user"]["uid"].stringOrEmpty(), "30002") << "the session the game holds goes on";
    EXPECT_EQ(info["user"]["gold"].intOrZero(), 4321);
    EXPECT_EQ(Client(server_->baseUrl()).logIn("visitor_login.php", "mac=old%2Ddevice"), "30002");
    EXPECT_EQ(Client(server_->baseUrl()).logIn("login_facebook.php", "token=old%2Dtoken&mac=m"), "30003");
    EXPECT_EQ(
        Client(server_->baseUrl()).logIn("login.php", "email=old%40example.com&password=oldsecret1&mac=m"),
        "30001");
    EXPECT_EQ(countOnDisk(file_, "SELECT COUNT(*) FROM accounts"), 3) << "no account made anew";
    server_.reset();
    expectNoneInTheFiles(secrets, "stopped");
}

}  // namespace storesecrets
