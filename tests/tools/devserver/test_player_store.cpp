// The development server's players on disk: what a run made (accounts,
// sessions, records, mail, credited receipts, the clock's leap) comes back
// after a restart, a batch is on disk before its reply, the store's schema
// is migrated or refused, a record an older server filled with receipts
// loads, a server killed with SIGKILL loses no answered request, a store
// the server cannot take whole is refused at start and left as it was (also
// one another server holds, through a link; one that cannot be written, for
// its own cause), a fresh start is refused while another server holds the
// store and otherwise empties it, the first-purchase gift is not given
// again by a server started anew, the files are private and keep no password
// in clear (not even after a migration killed at any step), and times and
// receipts go out and are known in one form.
#include "tools/devserver/DevServer.h"
#include "tools/devserver/InputRules.h"
#include "tools/devserver/PasswordHash.h"
#include "tools/devserver/core/PlayerStore.h"

#include "game/foundation/crypto/GatewaySecrets.h"
#include "game/foundation/crypto/MD5.h"
#include "game/foundation/crypto/RequestCodec.h"
#include "game/foundation/json/JsonBox.h"
#include "game/foundation/net/NetModule.h"
#include "support/control_token.h"
#include "support/dev_server_process.h"
#include "support/gateway_body.h"
#include "support/http_client.h"
#include "support/store_receipt.h"
#include "tests/tools/devserver/store_test_kit.h"
#include "tools/fixtures/Files.h"

#include <curl/curl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace storetest {

class PlayerStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }

    // A server on the store file, as a fresh process would start it.
    void startServer()
    {
        server_.reset();
        devserver::DevServerOptions options;
        options.contentDir = VM_DEVSERVER_CONTENT_DIR;
        options.storePath = storeFile_;
        options.replyMode = devserver::ReplyMode::Plain;
        options.controlToken = vmtest::kControlToken;
        options.passwordHashIterations = vmtest::kTestPasswordHashIterations;
        options.logSink = [this](const std::string& line) { lines_.push_back(line); };
        server_.reset(new devserver::DevServer(options));
        ASSERT_TRUE(server_->start()) << (lines_.empty() ? "" : lines_.back());
        client_.reset(new Client(server_->baseUrl()));
    }

    void TearDown() override { server_.reset(); }

    fixtures::TempDir dir_;
    std::string storeFile_ = dir_.file("players.sqlite");
    std::vector<std::string> lines_;
    std::unique_ptr<devserver::DevServer> server_;
    std::unique_ptr<Client> client_;
};

TEST_F(PlayerStoreTest, AccountsSessionsRecordsReceiptsAndTheClockComeBackAfterARestart)
{
    startServer();
    const std::string uid = client_->logIn("visitor_login.php", "mac=device%2D1");
    const std::string sid = client_->sid();
    ASSERT_EQ(client_->buy(vmtest::storeReceipt("t-restart"))["result"].intOrZero(), 1);
    ASSERT_EQ(client_->one(R"(["mail.send_mail", "kept", "a letter to keep"])")["result"].intOrZero(), 1);
    const JsonValue registered = postJson(
        server_->baseUrl() + "/account/register.php", "email=later%40example.com&password=secret9&mac=other");
    const std::string emailUid = registered["data"]["uid"].stringOrEmpty();
    ASSERT_FALSE(emailUid.empty());
    ASSERT_TRUE(server_->advanceClock(7200));
    JsonValue before;
    ASSERT_TRUE(server_->playerSnapshot(uid, before));

    startServer();
    JsonValue after;
    ASSERT_TRUE(server_->playerSnapshot(uid, after)) << "the record is read from the store";
    EXPECT_TRUE(after == before);
    EXPECT_TRUE(hasMailTitled(after, "kept"));
    EXPECT_GE(server_->now() - (long long)std::time(nullptr), 7200 - 5) << "the clock keeps its leap";

    // The game that was playing goes on with its session.
    client_->useSid(sid);
    const JsonValue info = client_->one(R"(["player.getinfo"])");
    EXPECT_EQ(info["user"]["uid"].stringOrEmpty(), uid) << info;
    EXPECT_EQ(info["user"]["gold"].intOrZero(), before["user"]["gold"].intOrZero());
    // The device's visitor and the e-mail account log in as before.
    EXPECT_EQ(client_->logIn("visitor_login.php", "mac=device%2D1"), uid);
    Client other(server_->baseUrl());
    EXPECT_EQ(other.logIn("login.php", "email=later%40example.com&password=secret9&mac=m"), emailUid);
    // The receipt stays credited: sent again, it reads as the credit it was.
    const JsonValue again = client_->buy(vmtest::storeReceipt("t-restart"));
    EXPECT_EQ(again["result"].intOrZero(), 1);
    EXPECT_EQ(again["data"]["credited_before"].intOrZero(), 1) << again;
    JsonValue last;
    ASSERT_TRUE(server_->playerSnapshot(uid, last));
    EXPECT_EQ(last["user"]["gold"].intOrZero(), before["user"]["gold"].intOrZero());
    // New accounts take uids no earlier account holds.
    const std::string fresh = Client(server_->baseUrl()).logIn("visitor_login.php", "mac=device%2D2");
    EXPECT_GT(std::stoll(fresh), std::stoll(emailUid));
}

// The first-purchase gift comes once for a player's life: the store's
// record decides, so a server started again on it gives nothing for the
// receipt sent again nor for a new purchase.
TEST_F(PlayerStoreTest, TheFirstPurchaseGiftComesOnceAndNotAgainAfterARestart)
{
    startServer();
    const std::string uid = client_->logIn("visitor_login.php", "mac=device%2Dgift");
    const std::size_t waitingAtStart = recordOnDisk(storeFile_, uid)["tmp_backpack"].size();
    const JsonValue first = client_->buy(vmtest::storeReceipt("t-gift-1"));
    ASSERT_EQ(first["result"].intOrZero(), 1) << first;
    EXPECT_EQ(first["base_data"]["tmp_backpack"].size(), 5u) << first;
    const JsonValue bought = recordOnDisk(storeFile_, uid);
    EXPECT_EQ(bought["tmp_backpack"].size(), waitingAtStart + 5);
    EXPECT_EQ(bought["user"]["is_buy_gold"].intOrZero(), 1);

    startServer();
    ASSERT_EQ(client_->logIn("visitor_login.php", "mac=device%2Dgift"), uid);
    const JsonValue replayed = client_->buy(vmtest::storeReceipt("t-gift-1"));
    EXPECT_EQ(replayed["data"]["credited_before"].intOrZero(), 1) << replayed;
    const JsonValue second = client_->buy(vmtest::storeReceipt("t-gift-2"));
    ASSERT_EQ(second["result"].intOrZero(), 1) << second;
    EXPECT_FALSE(second["base_data"].hasMember("tmp_backpack")) << second;
    const JsonValue after = recordOnDisk(storeFile_, uid);
    EXPECT_TRUE(after["tmp_backpack"] == bought["tmp_backpack"]);
    EXPECT_EQ(after["user"]["gold"].intOrZero(), bought["user"]["gold"].intOrZero() + 60);
}

TEST_F(PlayerStoreTest, ABatchIsOnDiskBeforeItsReplyAndAResetStartsTheStoreAnew)
{
    startServer();
    const std::string uid = client_->logIn("visitor_login.php", "mac=device%2D3");
    EXPECT_EQ(countOnDisk(storeFile_, "SELECT COUNT(*) FROM accounts WHERE uid = '" + uid + "'"), 1)
        << "the account is written before the login's reply";
    for (const char* title : {"first", "second"}) {
        ASSERT_EQ(client_->one(std::string(R"(["mail.send_mail", ")") + title + R"(", "body"])")["result"]
                      .intOrZero(),
            1);
        // Read by another connection the moment the reply is in: a server
        // killed now loses nothing the game saw.
        EXPECT_TRUE(hasMailTitled(recordOnDisk(storeFile_, uid), title)) << title;
    }
    ASSERT_EQ(client_->buy(vmtest::storeReceipt("t-disk"))["result"].intOrZero(), 1);
    EXPECT_EQ(countOnDisk(storeFile_, "SELECT COUNT(*) FROM receipts WHERE uid = '" + uid + "'"), 1);
    EXPECT_FALSE(recordOnDisk(storeFile_, uid).hasMember("credited_receipts"))
        << "receipts are the server's, not the record's";

    // A reset makes the accounts anew from the content, in the store too.
    const std::string none = "{}";
    ASSERT_EQ(vmtest::httpTransfer(server_->baseUrl() + "/_control/reset", &none,
                  {"Content-Type: application/json", vmtest::controlTokenLine()})
                  .status,
        200);
    EXPECT_TRUE(recordOnDisk(storeFile_, uid).holdsNull());
    EXPECT_EQ(countOnDisk(storeFile_, "SELECT COUNT(*) FROM receipts"), 0);
    EXPECT_EQ(countOnDisk(storeFile_, "SELECT COUNT(*) FROM accounts"), 3) << "the content's accounts";
    startServer();
    JsonValue record;
    EXPECT_FALSE(server_->playerSnapshot(uid, record));
    EXPECT_TRUE(server_->playerSnapshot("10001", record)) << "the content's numbered record";
}

// A session is kept a day after its last request: the store holds its
// expiry, and one that ran out is unknown after a restart (the game logs
// in again) and gone from the file.
TEST_F(PlayerStoreTest, ASessionRunsOutADayAfterItsLastRequest)
{
    startServer();
    client_->logIn("visitor_login.php", "mac=device%2D4");
    const std::string sid = client_->sid();
    // The store knows the session by its id's digest.
    const std::string whereSid = " WHERE sid = '" + devserver::keptDigest(sid) + "'";
    const std::string ofSid = " FROM sessions" + whereSid;
    const long long expires = countOnDisk(storeFile_, "SELECT expires" + ofSid);
    const long long now = (long long)std::time(nullptr);
    EXPECT_GE(expires, now + devserver::kSessionSeconds - 5);
    EXPECT_LE(expires, now + devserver::kSessionSeconds + 5);
    server_.reset();

    // The day passes while no server runs.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(storeFile_.c_str(), &db), SQLITE_OK);
    const std::string ranOut = "UPDATE sessions SET expires = " + std::to_string(now - 1) + whereSid;
    ASSERT_EQ(sqlite3_exec(db, ranOut.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    startServer();
    EXPECT_EQ(countOnDisk(storeFile_, "SELECT COUNT(*)" + ofSid), 0);
    client_->useSid(sid);
    const JsonValue refused = client_->reply({R"(["player.getinfo"])"});
    EXPECT_EQ(refused["err_id"].intOrZero(), 2) << refused;
    EXPECT_FALSE(refused.hasMember("result"));
}

// A record an older server kept its credited receipts in, grown to its
// bound: it loads, signs in, and the receipts are the server's table's,
// each still credited to that player alone.
TEST_F(PlayerStoreTest, ARecordFullOfReceiptsLoadsSignsInAndKeepsThemCredited)
{
    startServer();
    const std::string uid = client_->logIn("login.php", "email=tester%40example.com&password=secret1&mac=d");
    server_.reset();
    {
        std::string why;
        std::unique_ptr<devserver::PlayerStore> store = devserver::PlayerStore::open(storeFile_, why);
        ASSERT_TRUE(store) << why;
        devserver::StoreContents contents;
        ASSERT_TRUE(store->load(contents, why)) << why;
        JsonValue record = contents.players.at(uid);
        const std::string kept = devserver::sha256Hex("id:t-old");
        record["credited_receipts"][kept] = 1;
        // About 70 bytes each ("<64 digits>":1,), past the bound.
        const size_t count = devserver::kMaxPlayerRecordBytes / 69 + 100;
        for (size_t i = 0; i < count; ++i)
            record["credited_receipts"][devserver::sha256Hex("old " + std::to_string(i))] = 1;
        ASSERT_GT(record.toCompactString().size(), devserver::kMaxPlayerRecordBytes);
        devserver::PlayerStore::Transaction transaction(*store);
        transaction.putPlayer(uid, record.toCompactString());
        ASSERT_TRUE(transaction.commit(why)) << why;
    }

    startServer();
    EXPECT_EQ(client_->logIn("login.php", "email=tester%40example.com&password=secret1&mac=d"), uid);
    const JsonValue init = client_->one(R"(["player.init"])");
    EXPECT_EQ(init["user"]["uid"].stringOrEmpty(), uid) << "the whole record, not a refusal";
    EXPECT_FALSE(init.hasMember("credited_receipts"));
    JsonValue record;
    ASSERT_TRUE(server_->playerSnapshot(uid, record));
    EXPECT_LT(record.toCompactString().size(), size_t(200000));
    EXPECT_FALSE(recordOnDisk(storeFile_, uid).hasMember("credited_receipts"));
    EXPECT_GT(countOnDisk(storeFile_, "SELECT COUNT(*) FROM receipts WHERE uid = '" + uid + "'"), 10000);

    const int gold = record["user"]["gold"].intOrZero();
    const JsonValue mine = client_->buy(vmtest::storeReceipt("t-old"));
    EXPECT_EQ(mine["result"].intOrZero(), 1);
    EXPECT_EQ(mine["data"]["credited_before"].intOrZero(), 1) << mine;
    Client stranger(server_->baseUrl());
    stranger.logIn("visitor_login.php", "mac=stranger");
    const JsonValue theirs = stranger.buy(vmtest::storeReceipt("t-old"));
    EXPECT_EQ(theirs["result"].intOrZero(), 0);
    EXPECT_EQ(theirs["err"].intOrZero(), devserver::kErrorReceiptUsed) << theirs;
    ASSERT_TRUE(server_->playerSnapshot(uid, record));
    EXPECT_EQ(record["user"]["gold"].intOrZero(), gold);
}

// The store refusing every write, as a full disk would: a trigger on each
// of its tables aborts the statement, through the server's own connection.
void refuseWrites(const std::string& file, bool refuse)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    std::string sql;
    for (const char* table : {"accounts", "players", "sessions", "receipts", "settings"}) {
        const std::string name = std::string("refuse_") + table;
        sql += refuse ? "CREATE TRIGGER " + name + " BEFORE INSERT ON " + table +
                " BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END;"
                      : "DROP TRIGGER " + name + ";";
    }
    ASSERT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
    sqlite3_close(db);
}

// A write the store refuses changes nothing, in memory or on disk: the
// batch is answered as failed (503, as the game takes a server that cannot
// answer now), and the same batch sent again once the store writes applies
// once.
TEST_F(PlayerStoreTest, AWriteTheStoreRefusesChangesNothingAndTheSameBatchAppliesOnceLater)
{
    startServer();
    const std::string uid = client_->logIn("visitor_login.php", "mac=device%2D5");
    const std::string order = client_->one(R"(["shop.place_order", "1"])")["transaction_id"].stringOrEmpty();
    JsonValue before;
    ASSERT_TRUE(server_->playerSnapshot(uid, before));
    const std::string onDisk = recordOnDisk(storeFile_, uid).toCompactString();
    ASSERT_EQ(onDisk, before.toCompactString());

    JsonArray batch;
    for (const std::string& request : {std::string(R"(["shop.buy_exchange", {"receipt": ")") +
                 vmtest::storeReceipt("t-full") + R"(", "transaction_id": ")" + order + R"("}])",
             std::string(R"(["mail.send_mail", "refused", "while the disk was full"])"),
             std::string(R"(["player.set_user_name", "Refused Name"])")})
        batch.push_back(JsonValue::parseString(request));
    const std::string body = vmtest::gatewayBody(client_->sid(), batch, GatewaySecrets::kSignatureSalt);
    const std::string gateway = server_->baseUrl() + "/game/1/gateway.php";

    refuseWrites(storeFile_, true);
    const vmtest::HttpReply refused = vmtest::httpPost(gateway, body);
    EXPECT_EQ(refused.status, 503) << refused.body;
    EXPECT_TRUE(refused.body.empty()) << refused.body;
    JsonValue after;
    ASSERT_TRUE(server_->playerSnapshot(uid, after));
    EXPECT_EQ(after.toCompactString(), before.toCompactString()) << "memory as it was";
    EXPECT_EQ(recordOnDisk(storeFile_, uid).toCompactString(), onDisk) << "the store as it was";
    EXPECT_EQ(countOnDisk(storeFile_, "SELECT COUNT(*) FROM receipts"), 0);
    // A new account refused the same way is not made in memory either.
    const std::string refusedDevice =
        "SELECT COUNT(*) FROM accounts WHERE mac = '" + devserver::keptDigest("refused-device") + "'";
    EXPECT_EQ(
        vmtest::httpPost(server_->baseUrl() + "/account/visitor_login.php", "mac=refused%2Ddevice").status,
        503);
    EXPECT_EQ(countOnDisk(storeFile_, refusedDevice), 0);
    // Nor does a later write carry any of it to the store.
    refuseWrites(storeFile_, false);
    const std::string other = Client(server_->baseUrl()).logIn("visitor_login.php", "mac=other%2Ddevice");
    EXPECT_EQ(recordOnDisk(storeFile_, uid).toCompactString(), onDisk);
    EXPECT_EQ(countOnDisk(storeFile_, "SELECT COUNT(*) FROM receipts"), 0);
    EXPECT_EQ(countOnDisk(storeFile_, refusedDevice), 0);
    EXPECT_EQ(std::stoll(other), std::stoll(uid) + 1) << "the refused account's uid is handed out again";

    // The same batch, sent again, applies once; a third time credits nothing
    // more (its order is finished).
    int gold[2] = {0, 0};
    for (int round = 0; round < 2; ++round) {
        const vmtest::HttpReply applied = vmtest::httpPost(gateway, body);
        ASSERT_EQ(applied.status, 200) << applied.body;
        const JsonValue results = JsonValue::parseString(applied.body)["result"];
        EXPECT_EQ(results[0]["data"]["result"].intOrZero(), round == 0 ? 1 : 0) << results;
        EXPECT_FALSE(results[0]["data"]["data"].hasMember("credited_before")) << results;
        ASSERT_TRUE(server_->playerSnapshot(uid, after));
        gold[round] = after["user"]["gold"].intOrZero();
    }
    EXPECT_GT(gold[0], before["user"]["gold"].intOrZero());
    EXPECT_EQ(gold[1], gold[0]) << "credited once";
    EXPECT_EQ(after["user"]["username"].stringOrEmpty(), "Refused Name");
    EXPECT_EQ(recordOnDisk(storeFile_, uid).toCompactString(), after.toCompactString());
    EXPECT_EQ(countOnDisk(storeFile_, "SELECT COUNT(*) FROM receipts WHERE uid = '" + uid + "'"), 1);
}

// "friends.code" finds the player whose recommendation code it names
// through the server's index: another player's is taken, the player's own
// and an unknown one refused; a new player's code a refused write undid is
// unknown, and known once the same game login is made again.
TEST_F(PlayerStoreTest, ARecommendationCodeNamesAnotherPlayerAndARefusedRecordsCodeNone)
{
    startServer();
    const std::string uid = client_->logIn("visitor_login.php", "mac=code%2Da");
    Client other(server_->baseUrl());
    const std::string otherUid = other.logIn("visitor_login.php", "mac=code%2Db");
    JsonValue record;
    ASSERT_TRUE(server_->playerSnapshot(otherUid, record));
    ASSERT_EQ(record["code"].stringOrEmpty(), "VM" + otherUid);
    const auto named = [](Client& client, const std::string& code) {
        return client.one(R"(["friends.code", ")" + code + R"("])");
    };
    EXPECT_EQ(named(*client_, "VM" + uid)["data"].intOrZero(), devserver::kErrorOwnCode);
    EXPECT_EQ(named(*client_, "VM99999")["data"].intOrZero(), devserver::kErrorUnknownCode);
    EXPECT_EQ(named(*client_, "VM" + otherUid)["result"].intOrZero(), 1);
    ASSERT_TRUE(server_->playerSnapshot(uid, record));
    EXPECT_EQ(record["code_from"].stringOrEmpty(), "VM" + otherUid);

    // A third player whose game login the store refused has no record, and
    // so no code, until the same login is made again.
    const JsonValue login = postJson(server_->baseUrl() + "/account/visitor_login.php", "mac=code%2Dc");
    const std::string thirdUid = login["data"]["player_data"]["uid"].stringOrEmpty();
    const JsonValue& server = login["data"]["game_server"][0];
    const std::string gameLogin =
        "select_token=" + NetModule::urlEncode(server["select_token"].stringOrEmpty()) +
        "&sns_url=x&player_data=%7B%7D";
    refuseWrites(storeFile_, true);
    EXPECT_EQ(vmtest::httpPost(server["game_base_url"].stringOrEmpty(), gameLogin).status, 503);
    refuseWrites(storeFile_, false);
    EXPECT_FALSE(server_->playerSnapshot(thirdUid, record));
    EXPECT_EQ(named(other, "VM" + thirdUid)["data"].intOrZero(), devserver::kErrorUnknownCode);
    EXPECT_EQ(postJson(server["game_base_url"].stringOrEmpty(), gameLogin)["result"].intOrZero(), 1)
        << "the same token, again after the refusal";
    EXPECT_EQ(named(other, "VM" + thirdUid)["result"].intOrZero(), 1);
}

// The store's one home: the executable names it (./run.sh asks it with
// --print-store-path), in the game's writable folder, one a start record.
TEST(PlayerStorePath, TheExecutableNamesTheStoreOfEachStartRecord)
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::string kept = dataHome ? dataHome : "";
    const struct {
        const char* dataHome;
        const char* record;
        const char* path;
    } cases[] = {
        {"/data", "road", "/data/vastmerel/devserver-players.sqlite"},
        {"/data", "", "/data/vastmerel/devserver-players.sqlite"},
        {"/data", "veteran", "/data/vastmerel/devserver-players-veteran.sqlite"},
        {"relative", "road", "/home/player/.local/share/vastmerel/devserver-players.sqlite"},
    };
    const char* home = std::getenv("HOME");
    const std::string keptHome = home ? home : "";
    setenv("HOME", "/home/player", 1);
    for (const auto& c : cases) {
        setenv("XDG_DATA_HOME", c.dataHome, 1);
        EXPECT_EQ(devserver::defaultStorePath(c.record), c.path) << c.dataHome << " " << c.record;
    }
    // The executable says the same.
    setenv("XDG_DATA_HOME", "/data", 1);
    FILE* out =
        popen(VM_BINARY_DIR "/tools/devserver/devserver --new-player veteran --print-store-path", "r");
    ASSERT_TRUE(out);
    char line[512] = {0};
    EXPECT_TRUE(std::fgets(line, sizeof line, out));
    EXPECT_EQ(pclose(out), 0);
    EXPECT_EQ(std::string(line), "/data/vastmerel/devserver-players-veteran.sqlite\n");
    setenv("HOME", keptHome.c_str(), 1);
    if (dataHome)
        setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        unsetenv("XDG_DATA_HOME");
}

// What a file holds before a server opens it, and what opening it does.
TEST(PlayerStoreSchema, AnOlderStoreIsMigratedAndANewerOrForeignOneRefused)
{
    fixtures::TempDir dir;
    auto sql = [](const std::string& file, const char* text) {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, text, nullptr, nullptr, nullptr), SQLITE_OK) << text;
        sqlite3_close(db);
    };
    std::string why;
    // A new file and a store of version 0 (its version and nothing else)
    // are brought to the current schema.
    sql(dir.file("zero.sqlite"),
        "CREATE TABLE store_version (version INTEGER NOT NULL);"
        "INSERT INTO store_version VALUES (0);");
    for (const char* name : {"new.sqlite", "zero.sqlite"}) {
        std::unique_ptr<devserver::PlayerStore> store = devserver::PlayerStore::open(dir.file(name), why);
        ASSERT_TRUE(store) << name << ": " << why;
        EXPECT_EQ(store->schemaVersion(), devserver::PlayerStore::kSchemaVersion) << name;
        devserver::StoreContents contents;
        EXPECT_TRUE(store->load(contents, why)) << name << ": " << why;
    }

    sql(dir.file("newer.sqlite"),
        "CREATE TABLE store_version (version INTEGER NOT NULL);"
        "INSERT INTO store_version VALUES (99);");
    sql(dir.file("foreign.sqlite"), "CREATE TABLE notes (text TEXT);");
    std::ofstream(dir.file("text.sqlite")) << "these are no database pages, only a line of text\n"
                                           << std::string(4096, 'x');
    const struct {
        const char* name;
        const char* said;
    } refusals[] = {
        {"newer.sqlite", "version 99, newer than this server's"},
        {"foreign.sqlite", "no store_version"},
        {"text.sqlite", "cannot be used"},
    };
    for (const auto& refusal : refusals) {
        why.clear();
        EXPECT_FALSE(devserver::PlayerStore::open(dir.file(refusal.name), why)) << refusal.name;
        EXPECT_NE(why.find(refusal.said), std::string::npos) << refusal.name << ": " << why;
    }
    // The newer store stays as it was.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dir.file("newer.sqlite").c_str(), &db), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, "SELECT version FROM store_version", -1, &statement, nullptr);
    ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(statement, 0), 99);
    sqlite3_finalize(statement);
    sqlite3_close(db);

    // A server does not start on it, and says why.
    std::vector<std::string> lines;
    devserver::DevServerOptions options;
    options.contentDir = VM_DEVSERVER_CONTENT_DIR;
    options.storePath = dir.file("newer.sqlite");
    options.logSink = [&lines](const std::string& line) { lines.push_back(line); };
    devserver::DevServer server(options);
    EXPECT_FALSE(server.start());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("newer than this server's"), std::string::npos) << lines.back();

    // One server holds a store at a time.
    std::unique_ptr<devserver::PlayerStore> held = devserver::PlayerStore::open(dir.file("new.sqlite"), why);
    ASSERT_TRUE(held) << why;
    EXPECT_FALSE(devserver::PlayerStore::open(dir.file("new.sqlite"), why));
    EXPECT_NE(why.find("in use by another development server"), std::string::npos) << why;
}

// The `devserver` executable started on `store` with the options `more`,
// its stderr written to `log`; its process id, or -1 when it could not be
// started.
pid_t spawnServer(const std::string& store, const std::string& log, const std::vector<std::string>& more = {})
{
    std::vector<std::string> args = {"--port", "0", "--reply", "plain", "--store", store};
    args.insert(args.end(), more.begin(), more.end());
    return vmtest::spawnDevserver(args, log);
}

// The executable on a store file, killed with SIGKILL after its replies:
// started again on the file, it has every change those replies told of.
class ServerProcess {
public:
    ServerProcess(const std::string& store, const std::string& log, const std::vector<std::string>& more = {})
    {
        pid_ = spawnServer(store, log, more);
        const std::string marker = "listening on ";
        for (int i = 0; pid_ > 0 && i < 3000 && url_.empty(); ++i) {
            const std::string text = fixtures::readText(log);
            const size_t at = text.find(marker);
            const size_t end = at == std::string::npos ? at : text.find(' ', at + marker.size());
            if (end != std::string::npos)
                url_ = text.substr(at + marker.size(), end - at - marker.size());
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~ServerProcess() { kill(SIGTERM); }
    void kill(int signal)
    {
        if (pid_ <= 0)
            return;
        ::kill(pid_, signal);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    const std::string& url() const { return url_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string url_;
};

TEST(PlayerStoreProcess, AServerKilledWithSigkillLosesNoAnsweredRequest)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    fixtures::TempDir dir;
    const std::string store = dir.file("players.sqlite");
    std::string uid, sid;
    int gold = 0;
    {
        ServerProcess server(store, dir.file("first.log"));
        ASSERT_FALSE(server.url().empty());
        Client client(server.url());
        uid = client.logIn("visitor_login.php", "mac=killed%2Ddevice");
        sid = client.sid();
        ASSERT_EQ(client.buy(vmtest::storeReceipt("t-killed"))["result"].intOrZero(), 1);
        const std::vector<JsonValue> replies =
            client.batch({R"(["mail.send_mail", "before the kill", "body"])", R"(["player.getinfo"])"});
        ASSERT_EQ(replies[0]["result"].intOrZero(), 1);
        gold = replies[1]["user"]["gold"].intOrZero();
        server.kill(SIGKILL);
    }
    ServerProcess server(store, dir.file("second.log"));
    ASSERT_FALSE(server.url().empty());
    Client client(server.url());
    client.useSid(sid);
    const JsonValue info = client.one(R"(["player.getinfo"])");
    EXPECT_EQ(info["user"]["uid"].stringOrEmpty(), uid) << "the session goes on";
    EXPECT_EQ(info["user"]["gold"].intOrZero(), gold);
    EXPECT_TRUE(hasMailTitled(info, "before the kill")) << info;
    EXPECT_EQ(client.logIn("visitor_login.php", "mac=killed%2Ddevice"), uid);
    EXPECT_EQ(client.buy(vmtest::storeReceipt("t-killed"))["data"]["credited_before"].intOrZero(), 1);
}

// What a killed server left in its store file, read through a connection
// of its own (which recovers the write-ahead log as the next server would).
struct KilledStore {
    std::string integrity;
    std::map<std::string, JsonValue> records;  // uid -> record
};

KilledStore readKilledStore(const std::string& file)
{
    KilledStore out;
    sqlite3* db = nullptr;
    if (sqlite3_open(file.c_str(), &db) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr);
        if (sqlite3_step(statement) == SQLITE_ROW)
            out.integrity = reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
        sqlite3_finalize(statement);
        sqlite3_prepare_v2(db, "SELECT uid, record FROM players", -1, &statement, nullptr);
        while (sqlite3_step(statement) == SQLITE_ROW)
            out.records[reinterpret_cast<const char*>(sqlite3_column_text(statement, 0))] =
                JsonValue::parseString(reinterpret_cast<const char*>(sqlite3_column_text(statement, 1)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return out;
}

// Players post [mail, rename] batches from threads of their own, each batch
// numbered, while the server is killed with SIGKILL at a moment of chance:
// every batch is on disk whole (its mail and its name) or not at all, every
// batch answered is there, and the file passes its integrity check.
TEST(PlayerStoreProcess, ServersKilledUnderLoadLeaveEveryBatchWholeOrAbsent)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    fixtures::TempDir dir;
    const std::string store = dir.file("players.sqlite");
    constexpr int kPlayers = 4;
    std::vector<std::string> uids(kPlayers);
    std::vector<int> answered(kPlayers, 0);  // the last batch answered, by player
    std::vector<int> onDisk(kPlayers, 0);  // the last batch in the store, by player
    std::mt19937 chance(117);
    int batches = 0;
    for (int round = 0; round < 4; ++round) {
        ServerProcess server(store, dir.file("round" + std::to_string(round) + ".log"));
        ASSERT_FALSE(server.url().empty());
        std::vector<std::string> sids(kPlayers);
        for (int p = 0; p < kPlayers; ++p) {
            Client client(server.url());
            uids[p] = client.logIn("visitor_login.php", "mac=load%2D" + std::to_string(p));
            sids[p] = client.sid();
        }
        std::atomic<int> posted {0};
        std::vector<std::thread> players;
        for (int p = 0; p < kPlayers; ++p)
            players.emplace_back([&, p] {
                for (int n = onDisk[p] + 1;; ++n) {
                    JsonArray batch;
                    batch.push_back(JsonValue::parseString(
                        R"(["mail.send_mail", "b)" + std::to_string(n) + R"(", "a numbered batch"])"));
                    batch.push_back(JsonValue::parseString(R"(["player.set_user_name", "p)" +
                        std::to_string(p) + "-" + std::to_string(n) + R"("])"));
                    const vmtest::HttpReply reply = vmtest::httpPost(server.url() + "/game/1/gateway.php",
                        vmtest::gatewayBody(sids[p], batch, GatewaySecrets::kSignatureSalt));
                    const JsonValue results = JsonValue::parseString(reply.body)["result"];
                    if (reply.status != 200 || results[0]["data"]["result"].intOrZero() != 1 ||
                        results[1]["data"]["result"].intOrZero() != 1)
                        return;  // the server is gone
                    answered[p] = n;
                    ++posted;
                }
            });
        // Killed at a moment of chance once the batches run.
        while (posted < 8)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        std::this_thread::sleep_for(
            std::chrono::milliseconds(std::uniform_int_distribution<int>(20, 300)(chance)));
        server.kill(SIGKILL);
        for (std::thread& player : players)
            player.join();
        batches += posted;

        const KilledStore killed = readKilledStore(store);
        EXPECT_EQ(killed.integrity, "ok") << "round " << round;
        for (int p = 0; p < kPlayers; ++p) {
            const JsonValue& record =
                killed.records.count(uids[p]) ? killed.records.at(uids[p]) : JsonValue();
            const std::string name = record["user"]["username"].stringOrEmpty();
            const std::string prefix = "p" + std::to_string(p) + "-";
            const int named = name.rfind(prefix, 0) == 0 ? std::atoi(name.c_str() + prefix.size()) : 0;
            EXPECT_GE(named, answered[p])
                << "round " << round << ": an answered batch of player " << p << " lost";
            EXPECT_TRUE(named == 0 || hasMailTitled(record, "b" + std::to_string(named)))
                << "round " << round << ": player " << p << " renamed by batch " << named
                << " without its mail";
            EXPECT_FALSE(hasMailTitled(record, "b" + std::to_string(named + 1)))
                << "round " << round << ": player " << p << " has the mail of batch " << named + 1
                << " without its name";
            onDisk[p] = named;
        }
    }
    EXPECT_GT(batches, 4 * 8);
}

// ---------------------------------------------------------------- refusals at start

bool fileExists(const std::string& file)
{
    struct stat status { };
    return ::stat(file.c_str(), &status) == 0;
}

unsigned modeOf(const std::string& file)
{
    struct stat status { };
    return ::stat(file.c_str(), &status) == 0 ? unsigned(status.st_mode & 07777) : 0u;
}

// The tables of a version-1 store, as the server that wrote them made them
// (its passwords in clear).
const char* const kVersionOneTables =
    "CREATE TABLE store_version (version INTEGER NOT NULL); INSERT INTO store_version VALUES (1);"
    "CREATE TABLE accounts (uid TEXT PRIMARY KEY, email TEXT NOT NULL, password TEXT NOT NULL,"
    " mac TEXT NOT NULL, third_party TEXT NOT NULL, visitor INTEGER NOT NULL,"
    " verified INTEGER NOT NULL, pending_email TEXT NOT NULL);"
    "CREATE TABLE sessions (sid TEXT PRIMARY KEY, uid TEXT NOT NULL, server_id INTEGER NOT NULL,"
    " peer TEXT NOT NULL, expires INTEGER NOT NULL);"
    "CREATE TABLE players (uid TEXT PRIMARY KEY, record TEXT NOT NULL);"
    "CREATE TABLE receipts (digest TEXT PRIMARY KEY, uid TEXT NOT NULL);"
    "CREATE TABLE settings (name TEXT PRIMARY KEY, value INTEGER NOT NULL);";

// A store as the server leaves it: the content's accounts, a visitor with
// mail and a registered e-mail account, every write folded into the file.
void writeStore(const std::string& file)
{
    {
        devserver::DevServerOptions options;
        options.contentDir = VM_DEVSERVER_CONTENT_DIR;
        options.storePath = file;
        options.replyMode = devserver::ReplyMode::Plain;
        options.passwordHashIterations = vmtest::kTestPasswordHashIterations;
        options.logSink = [](const std::string&) {};
        devserver::DevServer server(options);
        ASSERT_TRUE(server.start());
        Client client(server.baseUrl());
        client.logIn("visitor_login.php", "mac=stored%2Ddevice");
        ASSERT_EQ(client.one(R"(["mail.send_mail", "stored", "a letter"])")["result"].intOrZero(), 1);
        postJson(
            server.baseUrl() + "/account/register.php", "email=kept%40example.com&password=secret9&mac=k");
    }
    ASSERT_FALSE(fileExists(file + "-wal")) << "a server that stops folds its log into the file";
}

// The `devserver` executable started on `store` until it ends by itself
// (20 s at most): its exit status and what it wrote to stderr.
struct Exit {
    int status = -1;
    std::string said;
};
Exit runServerUntilItEnds(
    const std::string& store, const std::string& log, const std::vector<std::string>& more = {})
{
    pid_t pid = spawnServer(store, log, more);
    Exit exit;
    int status = 0;
    for (int i = 0; pid > 0 && i < 2000; ++i) {
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            exit.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            pid = -1;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pid > 0) {  // still serving: the store was taken
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    exit.said = fixtures::readText(log);
    return exit;
}

// Random bytes (the same at every run) over `count` pages of `file` from
// page `first` (1 the first), past `skip` bytes of the first: a file
// damaged as a failing disk or a stray write would damage it.
void scribble(const std::string& file, long long first, long long count, long long skip = 0)
{
    const long long pageSize = countOnDisk(file, "PRAGMA page_size");
    ASSERT_GT(pageSize, skip);
    std::mt19937 random(20261216);
    std::string bytes(size_t(count * pageSize - skip), '\0');
    for (char& byte : bytes)
        byte = char(random());
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.seekp((first - 1) * pageSize + skip);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << file;
}

// Random bytes (the same at every run) over the SQLite file header, the
// first 100 bytes of `file`.
void scribbleHeader(const std::string& file)
{
    std::mt19937 random(20261217);
    std::string bytes(100, '\0');
    for (char& byte : bytes)
        byte = char(random());
    std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    ASSERT_TRUE(out.good()) << file;
}

// A killed server's log of a visitor made, beside the store `file`.
void leaveKilledServersLog(const std::string& file)
{
    ServerProcess server(file, file + ".killed.log");
    ASSERT_FALSE(server.url().empty());
    Client(server.url()).logIn("visitor_login.php", "mac=logged%2Ddevice");
    server.kill(SIGKILL);
    ASSERT_GT(fixtures::readText(file + "-wal").size(), 0u);
}

// Each store the server cannot take whole and writable stops it at start,
// exit status 1, with one line naming the file and what is wrong, and the
// file is left byte for byte as it was: nothing of it is cleared, migrated
// or folded in. Only a file that is another program's is advised away
// (started anew or removed): a store of ours, damaged even in its header,
// holds players that may yet be saved.
TEST(PlayerStoreRefusals, EachDamagedStoreIsRefusedAtStartAndLeftAsItWas)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    fixtures::TempDir dir;
    const struct {
        const char* name;
        std::function<void(const std::string& file)> damage;
        const char* said;
        bool othersFile = false;
    } cases[] = {
        {"settings gone", [](const std::string& file) { runSql(file, "DELETE FROM settings;"); },
            "lacks its settings (seeded, next_uid, clock_offset)"},
        {"the seeded row gone",
            [](const std::string& file) { runSql(file, "DELETE FROM settings WHERE name = 'seeded';"); },
            "lacks its settings (seeded)"},
        {"a corrupt page",
            [](const std::string& file) {
                // The players' table's first page overwritten: the header
                // and the schema still read, the records do not.
                const long long root =
                    countOnDisk(file, "SELECT rootpage FROM sqlite_master WHERE name = 'players'");
                const long long pageSize = countOnDisk(file, "PRAGMA page_size");
                ASSERT_GT(root, 1);
                std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
                out.seekp((root - 1) * pageSize);
                const std::string garbage(size_t(pageSize), '\xA5');
                out.write(garbage.data(), std::streamsize(garbage.size()));
            },
            "damaged: its integrity check"},
        // Random bytes over pages 2 and 3 (the store_version table's and
        // the accounts'): damage, whatever table it lands in.
        {"random bytes over pages 2-3", [](const std::string& file) { scribble(file, 2, 2); },
            "it is damaged: its integrity check"},
        {"random bytes over pages 2-3, a log beside",
            [](const std::string& file) {
                leaveKilledServersLog(file);
                scribble(file, 2, 2);
            },
            "it is damaged: its integrity check"},
        // The header gone, SQLite's mark with it: the schema's pages past
        // it still hold our tables.
        {"random bytes over the header", [](const std::string& file) { scribbleHeader(file); },
            "it is damaged: its header (the first 100 bytes) does not begin as an SQLite database's, yet the "
            "file or its -wal holds a development server store's tables"},
        {"random bytes over the header, a log beside",
            [](const std::string& file) {
                leaveKilledServersLog(file);
                scribbleHeader(file);
            },
            "it is damaged: its header (the first 100 bytes) does not begin"},
        {"the header's page size",
            [](const std::string& file) {
                std::fstream out(file, std::ios::in | std::ios::out | std::ios::binary);
                out.seekp(16);
                out.write("\x00\x03", 2);
            },
            "it is damaged: its header names a page size SQLite has none of (3)"},
        {"random bytes over the schema's page", [](const std::string& file) { scribble(file, 1, 1, 100); },
            "it is damaged: its schema cannot be read"},
        {"read-only", [](const std::string& file) { ::chmod(file.c_str(), 0444); }, "read-only (mode 0444)"},
        {"newer", [](const std::string& file) { runSql(file, "UPDATE store_version SET version = 99;"); },
            "version 99, newer than this server's"},
        {"foreign",
            [](const std::string& file) {
                std::remove(file.c_str());
                runSql(file, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('mine');");
            },
            "not a development server store", true},
        {"no database", [](const std::string& file) { std::ofstream(file) << std::string(8192, 'x'); },
            "not a development server store", true},
    };
    int index = 0;
    for (const auto& c : cases) {
        const std::string file = dir.file("store" + std::to_string(index++) + ".sqlite");
        writeStore(file);
        c.damage(file);
        const std::string before = fixtures::readText(file);
        const bool hadLog = fileExists(file + "-wal");
        const std::string logBefore = fixtures::readText(file + "-wal");
        const unsigned mode = modeOf(file);
        const Exit exit = runServerUntilItEnds(file, file + ".log");
        EXPECT_EQ(exit.status, 1) << c.name << ": " << exit.said;
        EXPECT_NE(exit.said.find("the store " + file + " cannot be used: "), std::string::npos)
            << c.name << ": " << exit.said;
        EXPECT_NE(exit.said.find(c.said), std::string::npos) << c.name << ": " << exit.said;
        EXPECT_EQ(exit.said.find("remove it") != std::string::npos, c.othersFile)
            << c.name << ": " << exit.said;
        EXPECT_EQ(exit.said.find("--fresh-store") != std::string::npos, c.othersFile)
            << c.name << ": " << exit.said;
        EXPECT_EQ(exit.said.find("listening"), std::string::npos) << c.name;
        EXPECT_TRUE(fixtures::readText(file) == before) << c.name << ": the file changed";
        EXPECT_EQ(modeOf(file), mode) << c.name;
        EXPECT_EQ(fileExists(file + "-wal"), hadLog) << c.name;
        EXPECT_TRUE(fixtures::readText(file + "-wal") == logBefore) << c.name << ": its log changed";
    }

    // An absent or empty file starts anew.
    std::ofstream(dir.file("empty.sqlite")).close();
    for (const char* name : {"absent.sqlite", "empty.sqlite"}) {
        std::string why;
        std::unique_ptr<devserver::PlayerStore> store = devserver::PlayerStore::open(dir.file(name), why);
        EXPECT_TRUE(store) << name << ": " << why;
    }
}

// One server a store, by the file itself: a second one reaching it through
// a symbolic link or a hard link is refused, and the file and its log stay
// as the first server wrote them.
TEST(PlayerStoreRefusals, ASecondServerThroughALinkIsRefused)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    fixtures::TempDir dir;
    const std::string file = dir.file("players.sqlite");
    ServerProcess first(file, dir.file("first.log"));
    ASSERT_FALSE(first.url().empty());
    Client(first.url()).logIn("visitor_login.php", "mac=held%2Ddevice");
    ASSERT_EQ(::symlink(file.c_str(), dir.file("symbolic.sqlite").c_str()), 0);
    ASSERT_EQ(::link(file.c_str(), dir.file("hard.sqlite").c_str()), 0);
    const std::string before = fixtures::readText(file);
    const std::string logBefore = fixtures::readText(file + "-wal");
    for (const char* name : {"symbolic.sqlite", "hard.sqlite", "players.sqlite"}) {
        const Exit exit = runServerUntilItEnds(dir.file(name), dir.file(name) + ".log");
        EXPECT_EQ(exit.status, 1) << name << ": " << exit.said;
        EXPECT_NE(exit.said.find("in use by another development server"), std::string::npos)
            << name << ": " << exit.said;
        EXPECT_TRUE(fixtures::readText(file) == before) << name;
        EXPECT_TRUE(fixtures::readText(file + "-wal") == logBefore) << name;
    }
    // The first goes on serving.
    EXPECT_FALSE(Client(first.url()).logIn("visitor_login.php", "mac=held%2Ddevice").empty());
}

// The causes of a store the server cannot write, each named as it is: the
// first of them that holds, whatever else holds too.
TEST(PlayerStoreRefusals, AStoreThatCannotBeWrittenIsRefusedForItsOwnCause)
{
    const std::string file = "/data/players.sqlite";
    using Facts = devserver::StoreWriteFacts;
    const auto with = [](std::function<void(Facts&)> set) {
        Facts facts;
        set(facts);
        return facts;
    };
    const struct {
        const char* name;
        Facts facts;
        const char* said;  // empty: taken
    } cases[] = {
        {"writable", Facts(), ""},
        {"absent, in a writable folder", with([](Facts& f) { f.exists = false; }), ""},
        {"a read-only mount", with([](Facts& f) { f.readOnlyMount = true; }),
            "the file system holding it is mounted read-only"},
        {"a read-only mount before the mode and the flags", with([](Facts& f) {
             f.readOnlyMount = f.immutable = true;
             f.mode = 0444;
             f.writable = f.folderWritable = false;
         }),
            "the file system holding it is mounted read-only"},
        {"absent, on a read-only mount", with([](Facts& f) {
             f.exists = false;
             f.readOnlyMount = true;
             f.folderWritable = false;
         }),
            "the file system holding its folder /data is mounted read-only"},
        {"immutable", with([](Facts& f) { f.immutable = true; }), "the file is immutable (chattr +i)"},
        {"immutable before the mode", with([](Facts& f) {
             f.immutable = true;
             f.mode = 0400;
             f.writable = false;
         }),
            "the file is immutable (chattr +i)"},
        {"append-only", with([](Facts& f) { f.appendOnly = true; }), "the file is append-only (chattr +a)"},
        {"a mode without a write", with([](Facts& f) { f.mode = 0444; }),
            "the file is read-only (mode 0444)"},
        {"another user's", with([](Facts& f) {
             f.mode = 0644;
             f.owner = 1234;
             f.user = 1000;
             f.writable = false;
         }),
            "the server's user (uid 1000) may not write it (mode 0644, owner uid 1234)"},
        {"an immutable folder", with([](Facts& f) {
             f.folderImmutable = true;
             f.folderWritable = false;
         }),
            "its folder /data is immutable"},
        {"a read-only folder", with([](Facts& f) { f.folderWritable = false; }),
            "its folder /data is read-only (the store writes its -wal and -shm files there)"},
        {"absent, in a read-only folder", with([](Facts& f) {
             f.exists = false;
             f.folderWritable = false;
         }),
            "its folder /data is read-only"},
        {"absent: the file's own facts do not count", with([](Facts& f) {
             f.exists = false;
             f.immutable = true;
             f.mode = 0;
             f.writable = false;
         }),
            ""},
    };
    for (const auto& c : cases) {
        const std::string why = devserver::storeWriteRefusal(file, c.facts);
        if (!*c.said) {
            EXPECT_EQ(why, "") << c.name;
            continue;
        }
        EXPECT_NE(why.find(c.said), std::string::npos) << c.name << ": " << why;
        EXPECT_NE(why.find("; name another with --store"), std::string::npos) << c.name << ": " << why;
    }
}

// An immutable flag on the store or its folder, set on real files (root
// may set it; elsewhere the test is skipped), is named as the cause, and
// the file is left as it was; so is a read-only mount, made for the server
// alone in a mount namespace of its own.
TEST(PlayerStoreRefusals, AnImmutableFileOrFolderAndAReadOnlyMountAreNamed)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    fixtures::TempDir dir;
    const std::string folder = dir.file("kept");
    ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
    const std::string file = folder + "/players.sqlite";
    writeStore(file);
    const std::string before = fixtures::readText(file);
    EXPECT_EQ(devserver::storeWriteRefusal(file, devserver::storeWriteFacts(file)), "");

    // Sets or lifts the immutable flag; false when this machine does not let it.
    const auto immutable = [](const std::string& path, bool on) {
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        int flags = 0;
        bool done = fd >= 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        if (fd >= 0)
            ::close(fd);
        return done;
    };
    const struct {
        std::string flagged;
        const char* said;
    } cases[] = {
        {file, "the file is immutable (chattr +i)"},
        {folder, "is immutable (chattr +i; the store makes its -wal and -shm files there)"},
    };
    bool flagged = false;
    for (const auto& c : cases) {
        if (!immutable(c.flagged, true))
            continue;
        flagged = true;
        const Exit exit = runServerUntilItEnds(file, dir.file("immutable.log"));
        // Lifted before anything can stop the test, or the folder stays.
        ASSERT_TRUE(immutable(c.flagged, false));
        EXPECT_EQ(exit.status, 1) << c.flagged << ": " << exit.said;
        EXPECT_NE(exit.said.find("the store " + file + " cannot be used: "), std::string::npos) << exit.said;
        EXPECT_NE(exit.said.find(c.said), std::string::npos) << c.flagged << ": " << exit.said;
        EXPECT_TRUE(fixtures::readText(file) == before) << c.flagged;
        EXPECT_FALSE(fileExists(file + "-wal")) << c.flagged;
    }

    // The folder mounted read-only over itself, seen by the server alone.
    const std::string program = VM_BINARY_DIR "/tools/devserver/devserver";
    const std::string script = "mount --bind '" + folder + "' '" + folder +
        "' && mount -o remount,bind,ro '" + folder + "' '" + folder + "' || exit 99; exec '" + program +
        "' --port 0 --store '" + file + "'";
    const std::string command = "unshare --mount sh -c \"" + script + "\" 2>'" + dir.file("mount.log") + "'";
    const int status = std::system(command.c_str());
    const std::string said = fixtures::readText(dir.file("mount.log"));
    std::string skipped;
    if (!flagged)
        skipped = "this machine lets no immutable flag be set (not root, or the file system keeps none); ";
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 99 || said.find("unshare:") != std::string::npos) {
        skipped += "no mount namespace to mount the folder read-only in: " + said;
    } else {
        EXPECT_EQ(WEXITSTATUS(status), 1) << said;
        EXPECT_NE(said.find("the store " + file +
                      " cannot be used: the file system holding it is mounted read-only"),
            std::string::npos)
            << said;
        EXPECT_TRUE(fixtures::readText(file) == before);
    }
    if (!skipped.empty())
        GTEST_SKIP() << skipped;
}

// ---------------------------------------------------------------- starting anew

// A fresh start is the server's, under the store's lock: while another
// server holds the store, another process or another server of this one,
// it is refused with the holder named, nothing of the store is removed, and
// the holder goes on writing into the file.
TEST(PlayerStoreFresh, AFreshStartWhileAnotherServerHoldsTheStoreIsRefusedAndRemovesNothing)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    fixtures::TempDir dir;
    const std::string file = dir.file("players.sqlite");
    ServerProcess holder(file, dir.file("holder.log"));
    ASSERT_FALSE(holder.url().empty());
    Client client(holder.url());
    const std::string uid = client.logIn("visitor_login.php", "mac=holder%2Ddevice");
    ASSERT_EQ(client.one(R"(["mail.send_mail", "before", "held"])")["result"].intOrZero(), 1);
    const std::string before = fixtures::readText(file);
    const std::string logBefore = fixtures::readText(file + "-wal");
    ASSERT_FALSE(logBefore.empty());
    ASSERT_TRUE(fileExists(file + "-shm"));
    const std::string said = "the store " + file + " is in use by another development server, process " +
        std::to_string(holder.pid()) + " (devserver); it was not started anew";

    const Exit exit = runServerUntilItEnds(file, dir.file("fresh.log"), {"--fresh-store"});
    EXPECT_EQ(exit.status, 1) << exit.said;
    EXPECT_NE(exit.said.find(said), std::string::npos) << exit.said;
    std::vector<std::string> lines;
    {
        devserver::DevServerOptions options;
        options.contentDir = VM_DEVSERVER_CONTENT_DIR;
        options.storePath = file;
        options.freshStore = true;
        options.logSink = [&lines](const std::string& line) { lines.push_back(line); };
        devserver::DevServer second(options);
        EXPECT_FALSE(second.start());
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(said), std::string::npos) << lines.back();
    EXPECT_TRUE(fixtures::readText(file) == before) << "the store changed";
    EXPECT_TRUE(fixtures::readText(file + "-wal") == logBefore) << "its log changed";
    EXPECT_TRUE(fileExists(file + "-shm"));

    // What the holder answers after is in the file.
    ASSERT_EQ(client.one(R"(["mail.send_mail", "after", "held"])")["result"].intOrZero(), 1);
    holder.kill(SIGKILL);
    const JsonValue record = recordOnDisk(file, uid);
    EXPECT_TRUE(hasMailTitled(record, "before")) << record;
    EXPECT_TRUE(hasMailTitled(record, "after")) << record;
}

// Held by no other, a fresh start empties the store, whatever it held (the
// players of earlier runs, or a file no server can take) and whatever log
// was left beside it, and starts from the content; the server after it
// finds the new store.
TEST(PlayerStoreFresh, AFreshStartEmptiesTheStoreAndItsLogsAndStartsFromTheContent)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    fixtures::TempDir dir;
    const std::string kept = dir.file("kept.sqlite");
    writeStore(kept);
    const std::string damaged = dir.file("damaged.sqlite");
    std::ofstream(damaged) << std::string(8192, 'x');
    std::ofstream(damaged + "-wal") << std::string(4096, 'y');
    for (const std::string& file : {kept, damaged}) {
        {
            ServerProcess server(file, file + ".log", {"--fresh-store"});
            ASSERT_FALSE(server.url().empty()) << file << ": " << fixtures::readText(file + ".log");
            EXPECT_EQ(countOnDisk(file, "SELECT COUNT(*) FROM accounts WHERE email = 'kept@example.com'"), 0)
                << file;
            EXPECT_GT(countOnDisk(file, "SELECT COUNT(*) FROM accounts"), 0) << file << ": the content's";
            EXPECT_EQ(fixtures::readText(file + "-wal").find("yyyy"), std::string::npos) << file;
            EXPECT_EQ(modeOf(file), 0600u) << file;
            Client(server.url()).logIn("visitor_login.php", "mac=after%2Dfresh");
        }
        // A start without it keeps what the fresh one began.
        ServerProcess again(file, file + ".again.log");
        ASSERT_FALSE(again.url().empty()) << file << ": " << fixtures::readText(file + ".again.log");
        EXPECT_EQ(
            countOnDisk(file,
                "SELECT COUNT(*) FROM accounts WHERE mac = '" + devserver::keptDigest("after-fresh") + "'"),
            1)
            << file;
    }
}

// ---------------------------------------------------------------- secrets

// The store's folder, made by the server, is 0700 and its files 0600 (an
// older store's 0644 narrowed when it opens); no password is in the file
// in clear, only its salted hash, and the password still logs in.
TEST(PlayerStoreSecrets, TheFilesArePrivateAndPasswordsKeptAsSaltedHashes)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    fixtures::TempDir dir;
    const std::string folder = dir.file("made/by/the/server");
    const std::string file = folder + "/players.sqlite";
    {
        ServerProcess server(file, dir.file("server.log"));
        ASSERT_FALSE(server.url().empty());
        const JsonValue registered = postJson(server.url() + "/account/register.php",
            "email=private%40example.com&password=Unguessable7&mac=p");
        ASSERT_EQ(registered["result"].intOrZero(), 1) << registered;
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_EQ(modeOf(dir.file("made")), 0700u);
        for (const char* suffix : {"", "-wal", "-shm"})
            EXPECT_EQ(modeOf(file + suffix), 0600u) << suffix;
        for (const char* suffix : {"", "-wal"})
            EXPECT_EQ(fixtures::readText(file + suffix).find("Unguessable7"), std::string::npos) << suffix;
        server.kill(SIGKILL);
    }
    EXPECT_EQ(countOnDisk(file,
                  "SELECT COUNT(*) FROM accounts WHERE password NOT LIKE 'pbkdf2-sha256$%$%$%'"
                  " AND password != ''"),
        0)
        << "every password, the content's too, is a hash";
    EXPECT_EQ(countOnDisk(file, "SELECT COUNT(DISTINCT password) FROM accounts WHERE password != ''"),
        countOnDisk(file, "SELECT COUNT(*) FROM accounts WHERE password != ''"))
        << "each salted on its own";
    EXPECT_EQ(countOnDisk(file,
                  "SELECT COUNT(*) FROM accounts WHERE email = 'private@example.com' AND password LIKE "
                  "'pbkdf2-sha256$" +
                      std::to_string(devserver::kPasswordHashIterations) + "$%'"),
        1)
        << "the server's own count of iterations";

    ::chmod(file.c_str(), 0644);
    ServerProcess again(file, dir.file("again.log"));
    ASSERT_FALSE(again.url().empty());
    EXPECT_EQ(modeOf(file), 0600u) << "an older store's mode is narrowed";
    Client client(again.url());
    EXPECT_FALSE(
        client.logIn("login.php", "email=private%40example.com&password=Unguessable7&mac=p").empty());
    const JsonValue wrong = postJson(
        again.url() + "/account/login.php", "email=private%40example.com&password=unguessable7&mac=p");
    EXPECT_EQ(wrong["result"].intOrZero(), 0) << wrong;
}

// A store the last version of the server wrote (its passwords in clear) is
// migrated when it opens: its players stay, their passwords become hashes,
// and each logs in with the password it had.
TEST_F(PlayerStoreTest, AStoreOfTheLastVersionKeepsItsPlayersAndTheirLogins)
{
    runSql(storeFile_,
        std::string(kVersionOneTables) +
            "INSERT INTO accounts VALUES ('30001', 'old@example.com', 'oldsecret1', 'm1', '', 0, 0, '');"
            "INSERT INTO accounts VALUES ('30002', '', '', 'old-device', '', 1, 0, '');"
            "INSERT INTO players VALUES ('30001', '{\"user\":{\"uid\":\"30001\",\"gold\":4321}}');"
            "INSERT INTO settings VALUES ('seeded', 1), ('next_uid', 30003), ('clock_offset', 0);");
    startServer();
    // The file itself holds only the hash from the start on, as a server
    // killed now would leave it.
    for (const char* suffix : {"", "-wal"})
        EXPECT_EQ(fixtures::readText(storeFile_ + suffix).find("oldsecret1"), std::string::npos) << suffix;
    Client client(server_->baseUrl());
    EXPECT_EQ(client.logIn("login.php", "email=old%40example.com&password=oldsecret1&mac=m1"), "30001");
    EXPECT_EQ(client.one(R"(["player.getinfo"])")["user"]["gold"].intOrZero(), 4321);
    EXPECT_EQ(Client(server_->baseUrl()).logIn("visitor_login.php", "mac=old%2Ddevice"), "30002");
    EXPECT_EQ(
        countOnDisk(storeFile_, "SELECT version FROM store_version"), devserver::PlayerStore::kSchemaVersion);
    EXPECT_EQ(countOnDisk(storeFile_, "SELECT COUNT(*) FROM accounts WHERE password = 'oldsecret1'"), 0);
    EXPECT_EQ(
        countOnDisk(storeFile_, "SELECT COUNT(*) FROM accounts WHERE password LIKE 'pbkdf2-sha256$%'"), 1);
}

// A version-1 store as a server of that version left it when it was killed:
// e-mail accounts with their passwords in clear, each written and then
// written again (a verification) in transactions of their own, the last of
// them still in the write-ahead log.
void writeVersionOneStore(const std::string& file, const std::vector<std::string>& passwords)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    const auto run = [db](const std::string& sql) {
        char* message = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message), SQLITE_OK)
            << sql << ": " << (message ? message : "");
        sqlite3_free(message);
    };
    run(std::string("PRAGMA journal_mode=WAL;") + kVersionOneTables +
        "INSERT INTO settings VALUES ('seeded', 1), ('next_uid', 40000), ('clock_offset', 0);");
    for (size_t i = 0; i < passwords.size(); ++i) {
        const std::string uid = std::to_string(30000 + i);
        run("INSERT INTO accounts VALUES ('" + uid + "', 'p" + uid + "@example.com', '" + passwords[i] +
            "', 'm" + uid + "', '', 0, 0, '');");
        run("INSERT INTO players VALUES ('" + uid + "', '{\"user\":{\"uid\":\"" + uid + "\"}}');");
    }
    run("PRAGMA wal_checkpoint(TRUNCATE);");
    for (size_t i = 0; i < passwords.size(); ++i)
        run("INSERT OR REPLACE INTO accounts VALUES ('" + std::to_string(30000 + i) + "', 'p" +
            std::to_string(30000 + i) + "@example.com', '" + passwords[i] + "', 'm', '', 0, 1, '');");
    sqlite3_close(db);
    ASSERT_TRUE(fileExists(file + "-wal"));
}

// Whether any of `passwords` is in the store file or its log, byte for byte.
std::string clearPasswordIn(const std::string& file, const std::vector<std::string>& passwords)
{
    for (const char* suffix : {"", "-wal"}) {
        const std::string bytes = fixtures::readText(file + suffix);
        for (const std::string& password : passwords)
            if (bytes.find(password) != std::string::npos)
                return password + " in " + file + suffix;
    }
    return std::string();
}

// A migration killed with SIGKILL at each point of each of its steps (the
// step's work done but not committed, and committed) leaves no password in
// clear once the store is opened again: not in the file, not in its log,
// even while that server runs (and could be killed in turn); and every
// account keeps its password.
TEST(PlayerStoreSecrets, NoPasswordInClearOutlivesAMigrationKilledAtAnyStep)
{
    fixtures::TempDir dir;
    std::vector<std::string> passwords;
    for (int i = 0; i < 3; ++i)
        passwords.push_back("ClearSecret" + std::to_string(1000 + i));
    // Whether a kill after the hashes' commit left a password in clear in the
    // file, as it did before the open made the file clean: the fault the test
    // is about, met.
    bool leftInClear = false;
    // Every step a version-1 store (the first to hold passwords) runs, to
    // whatever version this server writes.
    for (int version = 2; version <= devserver::PlayerStore::kSchemaVersion; ++version)
        for (bool committed : {false, true}) {
            const std::string point =
                "version " + std::to_string(version) + (committed ? ", committed" : ", before its commit");
            const std::string file =
                dir.file("killed-" + std::to_string(version) + (committed ? "c" : "w") + ".sqlite");
            writeVersionOneStore(file, passwords);
            ASSERT_FALSE(clearPasswordIn(file, passwords).empty())
                << "the fixture keeps its passwords in clear";
            const pid_t child = ::fork();
            ASSERT_GE(child, 0);
            if (child == 0) {
                devserver::StoreOpening how;
                how.atMigrationPoint = [version, committed](int at, bool done) {
                    if (at == version && done == committed)
                        ::raise(SIGKILL);
                };
                std::string why;
                devserver::PlayerStore::open(file, why, how);
                ::_exit(3);  // the point never came
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << point << ": status " << status;
            EXPECT_EQ(
                countOnDisk(file, "SELECT version FROM store_version"), committed ? version : version - 1)
                << point;
            leftInClear = leftInClear || (committed && !clearPasswordIn(file, passwords).empty());

            std::string why;
            std::unique_ptr<devserver::PlayerStore> store = devserver::PlayerStore::open(file, why);
            ASSERT_TRUE(store) << point << ": " << why;
            EXPECT_EQ(store->schemaVersion(), devserver::PlayerStore::kSchemaVersion) << point;
            EXPECT_EQ(clearPasswordIn(file, passwords), "") << point;
            devserver::StoreContents contents;
            ASSERT_TRUE(store->load(contents, why)) << point << ": " << why;
            ASSERT_EQ(contents.accounts.size(), passwords.size()) << point;
            for (const devserver::StoredAccount& account : contents.accounts)
                EXPECT_TRUE(devserver::passwordMatches(
                    passwords.at(std::stoul(account.uid) - 30000), account.password))
                    << point << ": " << account.uid;
        }
    EXPECT_TRUE(leftInClear) << "no kill left a password in clear: the test shows nothing";
}

// ---------------------------------------------------------------- one form

// A time past 2^31 in a record goes out as a whole number, as the record
// holds it; a receipt sent again in another case or with space around its
// id is the credit it was, also one an earlier server kept by its id as sent.
TEST_F(PlayerStoreTest, BigTimesGoOutWholeAndAReceiptIsKnownInOneForm)
{
    startServer();
    const std::string uid = client_->logIn("visitor_login.php", "mac=one%2Dform");
    const std::string sid = client_->sid();
    server_.reset();
    JsonValue record = recordOnDisk(storeFile_, uid);
    record["user"]["far_time"] = 2158994771LL;
    {
        std::string why;
        std::unique_ptr<devserver::PlayerStore> store = devserver::PlayerStore::open(storeFile_, why);
        ASSERT_TRUE(store) << why;
        devserver::PlayerStore::Transaction transaction(*store);
        transaction.putPlayer(uid, record.toCompactString());
        transaction.putReceipt(devserver::sha256Hex("id:Old-Receipt"), uid);
        ASSERT_TRUE(transaction.commit(why)) << why;
    }
    startServer();
    client_->useSid(sid);
    JsonArray list;
    list.push_back(JsonValue::parseString(R"(["player.getinfo"])"));
    const vmtest::HttpReply info = vmtest::httpPost(server_->baseUrl() + "/game/1/gateway.php",
        vmtest::gatewayBody(sid, list, GatewaySecrets::kSignatureSalt));
    EXPECT_NE(info.body.find("\"far_time\":2158994771"), std::string::npos) << info.body;
    EXPECT_EQ(info.body.find("2158994771.0"), std::string::npos) << info.body;

    ASSERT_EQ(client_->buy(vmtest::storeReceipt("t-case"))["result"].intOrZero(), 1);
    JsonValue before;
    ASSERT_TRUE(server_->playerSnapshot(uid, before));
    // (An earlier server's credit is known by the id exactly as it was sent.)
    for (const char* id : {"T-CASE", "t-case ", " T-Case\\t", "Old-Receipt"}) {
        const JsonValue again = client_->buy(vmtest::storeReceipt(id));
        EXPECT_EQ(again["result"].intOrZero(), 1) << id << ": " << again;
        EXPECT_EQ(again["data"]["credited_before"].intOrZero(), 1) << id << ": " << again;
    }
    JsonValue after;
    ASSERT_TRUE(server_->playerSnapshot(uid, after));
    EXPECT_EQ(after["user"]["gold"].intOrZero(), before["user"]["gold"].intOrZero());
    Client stranger(server_->baseUrl());
    stranger.logIn("visitor_login.php", "mac=one%2Dform%2Dstranger");
    EXPECT_EQ(stranger.buy(vmtest::storeReceipt("T-Case"))["err"].intOrZero(), devserver::kErrorReceiptUsed);
}

}  // namespace storetest
