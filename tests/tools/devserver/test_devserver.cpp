#include "tools/devserver/DevServer.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/InputRules.h"

#include "game/foundation/crypto/GatewaySecrets.h"
#include "game/foundation/crypto/MD5.h"
#include "game/foundation/crypto/RequestCodec.h"
#include "game/foundation/json/JsonBox.h"
#include "game/foundation/net/NetModule.h"
#include "support/control_token.h"
#include "support/gateway_body.h"
#include "support/heap_in_use.h"
#include "support/http_client.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using JsonBox::JsonArray;
using JsonBox::JsonValue;

extern char** environ;

namespace {

struct Reply : vmtest::HttpReply {
    Reply(vmtest::HttpReply reply) : vmtest::HttpReply(std::move(reply)) { }
    JsonValue json() const { return JsonValue::parseString(body); }
};

Reply post(const std::string& url, const std::string& body, long timeoutMs = 10000)
{
    return vmtest::httpPost(url, body, timeoutMs);
}
Reply get(const std::string& url, const std::vector<std::string>& headers = {})
{
    return vmtest::httpGet(url, headers);
}

// A control post as the roads send it: a JSON body with its type, the
// token in its header; `headers` replace or add to them.
Reply controlPost(const std::string& url, const std::string& json,
    std::vector<std::string> headers = {"Content-Type: application/json", vmtest::controlTokenLine()})
{
    return vmtest::httpTransfer(url, &json, headers);
}

using vmtest::gatewayBody;

JsonValue request(const char* name)
{
    JsonArray r;
    r.push_back(name);
    return JsonValue(r);
}

// A connection to 127.0.0.1:port, from the loopback address `from` (any
// 127.x.y.z is this machine, and the server tells clients apart by it).
int connectTo(int port, const char* from = "127.0.0.1")
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    sockaddr_in source {};
    source.sin_family = AF_INET;
    ::inet_pton(AF_INET, from, &source.sin_addr);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(uint16_t(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&source), sizeof source) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string& bytes)
{
    size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += size_t(n);
    }
    return true;
}

// What arrives on the socket (or pipe) until the other end closes it or
// `limitMs` pass.
std::string readUntilClosed(int fd, int limitMs)
{
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    std::vector<char> buffer(65536);
    while (std::chrono::steady_clock::now() < until) {
        pollfd p {fd, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0)
            continue;
        const ssize_t n = ::read(fd, buffer.data(), buffer.size());
        if (n <= 0)
            break;
        got.append(buffer.data(), size_t(n));
    }
    return got;
}

// Sends raw request bytes (from a second thread, so a server that answers
// early is heard) and returns the raw answer.
std::string rawExchange(
    int port, const std::string& bytes, int limitMs = 10000, const char* from = "127.0.0.1")
{
    const int fd = connectTo(port, from);
    if (fd < 0)
        return "";
    std::thread sender([fd, &bytes] {
        size_t sent = 0;
        while (sent < bytes.size()) {
            const ssize_t n =
                ::send(fd, bytes.data() + sent, std::min<size_t>(65536, bytes.size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += size_t(n);
        }
    });
    const std::string answer = readUntilClosed(fd, limitMs);
    ::shutdown(fd, SHUT_RDWR);
    sender.join();
    ::close(fd);
    return answer;
}

std::string gzipBytes(const std::string& text)
{
    z_stream s;
    std::memset(&s, 0, sizeof s);
    deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, uLong(text.size())) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    s.avail_in = uInt(text.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = uInt(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

std::string chunked(const std::string& body, size_t piece)
{
    std::string out;
    char size[32];
    for (size_t at = 0; at < body.size(); at += piece) {
        const size_t n = std::min(piece, body.size() - at);
        std::snprintf(size, sizeof size, "%zx\r\n", n);
        out += size + body.substr(at, n) + "\r\n";
    }
    return out + "0\r\n\r\n";
}

class DevServerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }

    void SetUp() override { startServer(devserver::DevServerOptions()); }

    void startServer(std::map<std::string, devserver::Fault> faults)
    {
        devserver::DevServerOptions options;
        options.faults = std::move(faults);
        startServer(options);
    }

    void startServer(devserver::DevServerOptions options)
    {
        if (server_)
            server_->stop();
        if (options.contentDir.empty())
            options.contentDir = VM_DEVSERVER_CONTENT_DIR;
        options.stallMilliseconds = 60000;  // ended early when the server stops
        if (options.controlToken.empty())
            options.controlToken = vmtest::kControlToken;
        options.passwordHashIterations = vmtest::kTestPasswordHashIterations;
        options.logSink = [](const std::string&) {};
        server_.reset(new devserver::DevServer(options));
        ASSERT_TRUE(server_->start());
        base_ = server_->baseUrl();
    }

    void TearDown() override { server_->stop(); }

    std::string account(const char* path) const { return base_ + "/account" + path; }

    JsonValue loginTester()
    {
        Reply r = post(account("/login.php"),
            "email=tester%40example.com&password=secret1&mac=dev1&platform=appstore"
            "&machine=pc&idfa=0&from_third_platform=0");
        EXPECT_EQ(r.status, 200);
        return r.json();
    }

    // Logs the tester in to server 1 and returns the game-server login reply.
    JsonValue gameLogin(std::string* gameBase = nullptr) { return gameLogin(loginTester(), gameBase); }

    // Logs the account of an account endpoint's reply in to server 1.
    JsonValue gameLogin(JsonValue login, std::string* gameBase)
    {
        JsonValue& server = login["data"]["game_server"][0];
        std::ostringstream playerData;
        playerData << login["data"]["player_data"];
        const std::string body =
            "select_token=" + NetModule::urlEncode(server["select_token"].stringOrEmpty()) +
            "&sns_url=" + NetModule::urlEncode(login["data"]["sns_url"].stringOrEmpty()) +
            "&player_data=" + NetModule::urlEncode(playerData.str());
        if (gameBase)
            *gameBase = server["game_base_url"].stringOrEmpty();
        Reply r = post(server["game_base_url"].stringOrEmpty(), body);
        EXPECT_EQ(r.status, 200);
        return r.json();
    }

    // POST /_control/<what> with the JSON object `body`, answered 200.
    void control(const std::string& what, const std::string& body)
    {
        Reply r = controlPost(base_ + "/_control/" + what, body);
        ASSERT_EQ(r.status, 200) << what << " " << body << ": " << r.body;
    }

    bool logHas(const std::string& text) const
    {
        for (const std::string& line : server_->logLines())
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::unique_ptr<devserver::DevServer> server_;
    std::string base_;
};

TEST_F(DevServerTest, ConfigurationAndAccountEndpoints)
{
    Reply config = post(base_ + "/router.php", "ver=1.0.0");
    ASSERT_EQ(config.status, 200);
    EXPECT_EQ(config.json()["result"].intOrZero(), 1);
    EXPECT_EQ(config.json()["data"]["url"].stringOrEmpty(), base_ + "/account");

    // Run in order: later rows see what earlier rows created.
    struct Row {
        const char* path;
        std::string body;
        int result;
        const char* codeKey;  // member holding the code, or null
        int code;
    } rows[] = {
        {"/count_install.php", "mac=dev1&idfa=0&machine=pc&from_third_platform=0", 1, nullptr, 0},
        {"/can_visitor.php", "&mac=visitor%2Ddevice%2D1", 1, "data", 1},
        {"/can_visitor.php", "&mac=fresh", 1, "data", 0},
        {"/login.php", "email=tester%40example.com&password=wrong&mac=m", 0, "data", 1},
        {"/visitor_login.php", "mac=fresh&platform=appstore&machine=pc&idfa=0&from_third_platform=0", 1,
            nullptr, 0},
        {"/can_visitor.php", "&mac=fresh", 1, "data", 1},
        {"/register.php", "email=&password=x&from_third_platform=0&mac=m", 0, "data", 0},
        {"/register.php", "email=tester@example.com&password=secret9&mac=m", 0, "data", 1},
        {"/register.php", "email=nobody&password=secret9&mac=m", 0, "data", 2},
        {"/register.php", "email=new@example.com&password=123&mac=m", 0, "data", 3},
        {"/register.php", "email=new@example.com&password=secret9&bind=1&mac=unknown", 0, "data", 4},
        {"/register.php", "email=new@example.com&password=secret9&bind=1&mac=fresh&idfa=0&machine=pc", 1,
            nullptr, 0},
        {"/can_visitor.php", "&mac=fresh", 1, "data", 0},  // the visitor became an e-mail account
        {"/login.php", "email=new%40example.com&password=secret9&mac=fresh", 1, nullptr, 0},
        {"/forgot_password.php", "email=&mac=m&platform=appstore&machine=pc", 0, "data", 10000},
        {"/forgot_password.php", "email=ghost@example.com&mac=m", 0, "data", 10001},
        {"/forgot_password.php", "email=tester@example.com&mac=m", 1, "data", 10004},
        {"/verify_email.php", "uid=10001&server_id=1&email=", 0, "err_id", 1},
        {"/verify_email.php", "uid=99999&server_id=1&email=v3@example.com", 0, "err_id", 3},
        // No game session of that uid: no account of the asker's.
        {"/verify_email.php", "uid=10001&server_id=1&email=v4@example.com", 0, "err_id", 3},
    };
    for (const Row& row : rows) {
        Reply r = post(account(row.path), row.body);
        ASSERT_EQ(r.status, 200) << row.path << " " << row.body;
        JsonValue reply = r.json();
        ASSERT_TRUE(reply.holdsObject()) << r.body;
        EXPECT_EQ(reply["result"].intOrZero(), row.result) << row.path << " " << row.body;
        if (row.codeKey)
            EXPECT_EQ(reply[row.codeKey].intOrZero(), row.code) << row.path << " " << row.body;
    }

    JsonValue login = loginTester();
    EXPECT_EQ(login["result"].intOrZero(), 1);
    EXPECT_EQ(login["data"]["player_data"]["uid"].stringOrEmpty(), "10001");
    EXPECT_TRUE(login["data"]["client_upgrade"]["current_version"].holdsString());
    const JsonValue& servers = login["data"]["game_server"];
    ASSERT_EQ(servers.size(), 3u);
    for (const JsonValue& s : servers.arrayOrEmpty()) {
        EXPECT_FALSE(s["select_token"].stringOrEmpty().empty());
        EXPECT_EQ(s["game_base_url"].stringOrEmpty(),
            base_ + "/game/" + std::to_string(s["server_id"].intOrZero()) + "/");
    }
}

TEST_F(DevServerTest, SocialAndChannelTokensNameTheirOwnAccounts)
{
    // One account per platform and token: the same token logs the same
    // account in again, the same token of another platform is another one.
    const struct {
        const char* path;
        std::string body;
        const char* sameAs;  // the row whose account this is, or null for a new one
    } rows[] = {
        {"/login_facebook.php", "mac=m&platform=facebook&token=T1&machine=pc&idfa=0&from_third_platform=0",
            nullptr},
        {"/login_facebook.php",
            "mac=other&platform=facebook&token=T1&machine=pc&idfa=0&from_third_platform=0",
            "/login_facebook.php"},
        {"/login_360.php",
            "mac=m&access=access&platform=qihoo&token=T1&machine=pc&idfa=0&from_third_platform=0", nullptr},
        {"/login_channel.php", "tokenKey=T1&mac=m&idfa=0&from_third_platform=0&machine=pc&machine_sys=ios",
            nullptr},
    };
    std::map<std::string, std::string> uids;
    std::set<std::string> seen;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.body);
        Reply r = post(account(row.path), row.body);
        ASSERT_EQ(r.status, 200);
        JsonValue reply = r.json();
        EXPECT_EQ(reply["result"].intOrZero(), 1);
        // The kinds the client reads: the uid a text, "is_visitor" a number,
        // the servers an array of objects, the version a text.
        const JsonValue& data = reply["data"];
        ASSERT_TRUE(data["player_data"]["uid"].holdsString());
        EXPECT_TRUE(data["player_data"]["is_visitor"].holdsInt());
        EXPECT_EQ(data["player_data"]["is_visitor"].intOrZero(), 0);
        EXPECT_TRUE(data["client_upgrade"]["current_version"].holdsString());
        ASSERT_EQ(data["game_server"].size(), 3u);
        EXPECT_TRUE(data["game_server"][0]["server_id"].holdsInt());
        EXPECT_TRUE(data["game_server"][0]["select_token"].holdsString());
        const std::string uid = data["player_data"]["uid"].stringOrEmpty();
        if (row.sameAs) {
            EXPECT_EQ(uid, uids[row.sameAs]);
        } else {
            EXPECT_TRUE(seen.insert(uid).second) << uid;
            uids[row.path] = uid;
        }
    }
    for (const char* path : {"/login_facebook.php", "/login_360.php"})
        EXPECT_EQ(post(account(path), "mac=m&token=").status, 400) << path;
    EXPECT_EQ(post(account("/login_channel.php"), "tokenKey=&mac=m").status, 400);
}

// The game logs in to the server it picks with the select token of its last
// account login: a fresh one works, again too after a try whose answer was
// lost; one that later logins of the account ended, or another server's,
// is refused as a login no longer good.
TEST_F(DevServerTest, TheGameLogsInWithItsAccountsNewestSelectToken)
{
    const JsonValue first = loginTester();
    JsonValue second;
    for (size_t later = 0; later < devserver::kSelectTokensPerAccount; ++later)
        second = loginTester();
    const auto gameLoginWith = [&](const JsonValue& server, const std::string& token) {
        return post(server["game_base_url"].stringOrEmpty(),
            "select_token=" + NetModule::urlEncode(token) + "&sns_url=x&player_data=%7B%7D")
            .json();
    };
    const JsonValue& one = second["data"]["game_server"][0];
    const JsonValue& two = second["data"]["game_server"][1];
    ASSERT_NE(one["server_id"].intOrZero(), two["server_id"].intOrZero());
    const struct {
        const char* why;
        const JsonValue& server;
        std::string token;
    } refusals[] = {
        {"ended by the later logins", one, first["data"]["game_server"][0]["select_token"].stringOrEmpty()},
        {"another server's", one, two["select_token"].stringOrEmpty()},
        {"ended, on its own server", two, first["data"]["game_server"][1]["select_token"].stringOrEmpty()}};
    for (const auto& refusal : refusals) {
        const JsonValue reply = gameLoginWith(refusal.server, refusal.token);
        EXPECT_EQ(reply["result"].intOrZero(), 0) << refusal.why << ": " << reply;
        EXPECT_EQ(reply["data"].intOrZero(), 15001) << refusal.why << ": " << reply;
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        const JsonValue reply = gameLoginWith(one, one["select_token"].stringOrEmpty());
        EXPECT_EQ(reply["result"].intOrZero(), 1) << "attempt " << attempt << ": " << reply;
        EXPECT_EQ(reply["data"]["sid"].stringOrEmpty().size(), 32u);
    }
    EXPECT_EQ(gameLoginWith(two, two["select_token"].stringOrEmpty())["result"].intOrZero(), 1);
}

TEST_F(DevServerTest, GameServerLoginAndHotUpdate)
{
    const long long before = (long long)std::time(nullptr);
    JsonValue reply = gameLogin();
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    const JsonValue& data = reply["data"];
    EXPECT_EQ(data["sid"].stringOrEmpty().size(), 32u);
    EXPECT_GE(data["gmt"].intOrZero(), before);
    const std::string listUrl = data["resouces"]["file"].stringOrEmpty();
    const std::string fileBase = data["resouces"]["url"].stringOrEmpty();

    // Refusals: an unknown token, and a server under maintenance.
    JsonValue login = loginTester();
    const JsonValue& closed = login["data"]["game_server"][2];
    ASSERT_EQ(closed["maintenance"].intOrZero(), 1);
    for (const std::string& body : {std::string("select_token=nope&sns_url=x&player_data=%7B%7D"),
             "select_token=" + closed["select_token"].stringOrEmpty() + "&sns_url=x&player_data=%7B%7D"}) {
        Reply refused = post(closed["game_base_url"].stringOrEmpty(), body);
        EXPECT_EQ(refused.status, 200);
        EXPECT_EQ(refused.json()["result"].intOrZero(), 0);
        EXPECT_EQ(refused.json()["data"].intOrZero(), 15001);
    }

    Reply list = get(listUrl);
    ASSERT_EQ(list.status, 200);
    JsonValue entries = list.json();
    EXPECT_EQ(entries["version"].intOrZero(), 3);
    ASSERT_GE(entries["data"].size(), 2u);
    for (const JsonValue& entry : entries["data"].arrayOrEmpty()) {
        const std::string path = entry["path"].stringOrEmpty();
        Reply file = get(fileBase + path);
        ASSERT_EQ(file.status, 200) << path;
        EXPECT_EQ(md5Hex(file.body), entry["md5"].stringOrEmpty()) << path;

        // Resuming after 3 bytes: 206 with the rest and its Content-Range.
        Reply rest = get(fileBase + path, {"Range: bytes=3-"});
        EXPECT_EQ(rest.status, 206) << path;
        EXPECT_EQ(rest.body, file.body.substr(3)) << path;
        EXPECT_EQ(rest.headers["content-range"],
            "bytes 3-" + std::to_string(file.body.size() - 1) + "/" + std::to_string(file.body.size()));

        Reply past = get(fileBase + path, {"Range: bytes=" + std::to_string(file.body.size()) + "-"});
        EXPECT_EQ(past.status, 416) << path;
        // Nothing the game would append to its partial file.
        EXPECT_EQ(past.body, "") << path;
    }
    const Reply missing = get(fileBase + "json/missing.json");
    EXPECT_EQ(missing.status, 404);
    EXPECT_EQ(missing.body, "");
}

TEST_F(DevServerTest, GatewayBatchAnsweredByPositionInEveryReplyMode)
{
    std::string gameBase;
    const std::string sid = gameLogin(&gameBase)["data"]["sid"].stringOrEmpty();
    JsonArray requests;
    requests.push_back(request("player.init"));
    requests.push_back(request("notification.get_current_notification"));
    requests.push_back(request("no.such_request"));

    for (const char* mode : {"plain", "encrypted", "gzip"}) {
        control("reply", std::string(R"({"mode":")") + mode + "\"}");
        const long long now = (long long)std::time(nullptr);
        Reply r = post(gameBase + "gateway.php", gatewayBody(sid, requests, GatewaySecrets::kSignatureSalt));
        ASSERT_EQ(r.status, 200) << mode << ": " << r.body;

        RequestCodec::Frame frame;
        const bool framed = RequestCodec::openFrame(r.body, frame);
        EXPECT_EQ(framed, std::string(mode) != "plain") << mode;
        if (framed)
            EXPECT_EQ(frame.flag != 0, std::string(mode) == "gzip") << mode;

        JsonValue reply = JsonValue::parseString(RequestCodec::decode(r.body));
        ASSERT_EQ(reply["result"].size(), 3u) << mode;
        const JsonValue& init = reply["result"][0]["data"];
        EXPECT_EQ(init["user"]["uid"].stringOrEmpty(), "10001") << mode;
        EXPECT_EQ(init["city"]["hq"]["lv"].intOrZero(), 5) << mode;
        const JsonValue& window = reply["result"][1]["data"];
        EXPECT_EQ(window["result"].intOrZero(), 1) << mode;
        EXPECT_GT(window["base_data"]["notification"]["end_time"].intOrZero(), now) << mode;
        EXPECT_EQ(reply["result"][2]["data"]["result"].intOrZero(), 0);
        EXPECT_EQ(reply["result"][2]["data"]["data"].intOrZero(), devserver::kErrorUnknownRequest);
    }

    // Handlers added by later features are reached by name.
    server_->handlers().add("test.echo", [](devserver::GatewayContext& c) {
        JsonValue data;
        data["echo"] = c.request[1];
        data["coin"] = c.player["user"]["coin"];
        return data;
    });
    JsonArray echo;
    echo.push_back("test.echo");
    echo.push_back(42);
    JsonArray one;
    one.push_back(JsonValue(echo));
    JsonValue reply = JsonValue::parseString(RequestCodec::decode(
        post(gameBase + "gateway.php", gatewayBody(sid, one, GatewaySecrets::kSignatureSalt)).body));
    EXPECT_EQ(reply["result"][0]["data"]["echo"].intOrZero(), 42);
    EXPECT_EQ(reply["result"][0]["data"]["coin"].intOrZero(), 5200);
}

// A post longer than any the game sends is refused whole before any of its
// requests runs; a result that would make the reply too large is refused
// and its changes are undone, while the rest of the batch is answered.
TEST_F(DevServerTest, GatewayBatchesAreBoundedInCountAndReplySize)
{
    devserver::DevServerOptions options;
    options.maxGatewayReplyBytes = 4096;
    startServer(options);
    std::string gameBase;
    const std::string sid = gameLogin(&gameBase)["data"]["sid"].stringOrEmpty();
    int handled = 0;
    server_->handlers().add("test.count", [&handled](devserver::GatewayContext& c) {
        ++handled;
        c.player["user"]["coin"] = c.player["user"]["coin"].intOrZero() + 1;
        JsonValue data;
        data["coin"] = c.player["user"]["coin"];
        data["pad"] = std::string(size_t(c.request[1].intOrZero()), 'x');
        return data;
    });
    auto send = [&](size_t count, int pad) {
        JsonArray requests;
        for (size_t i = 0; i < count; ++i) {
            JsonValue one = request("test.count");
            one[1] = pad;
            requests.push_back(one);
        }
        return post(gameBase + "gateway.php", gatewayBody(sid, requests, GatewaySecrets::kSignatureSalt));
    };

    for (size_t count : {devserver::kMaxGatewayRequests + 1, size_t(10000)}) {
        const Reply refused = send(count, 0);
        EXPECT_EQ(refused.status, 413) << count;
        EXPECT_EQ(handled, 0) << count;
    }
    EXPECT_TRUE(logHas("refused: a batch of more than 16 requests"));
    EXPECT_TRUE(logHas("refused: body of"));

    Reply r = send(devserver::kMaxGatewayRequests, 0);
    ASSERT_EQ(r.status, 200);
    JsonValue reply = JsonValue::parseString(RequestCodec::decode(r.body));
    EXPECT_EQ(reply["result"].size(), devserver::kMaxGatewayRequests);
    EXPECT_EQ(handled, int(devserver::kMaxGatewayRequests));
    const int coin = reply["result"][devserver::kMaxGatewayRequests - 1]["data"]["coin"].intOrZero();

    // 1500 bytes a result: the third would pass 4096, and the fourth too.
    r = send(4, 1500);
    ASSERT_EQ(r.status, 200);
    reply = JsonValue::parseString(RequestCodec::decode(r.body));
    ASSERT_EQ(reply["result"].size(), 4u);
    EXPECT_EQ(reply["result"][1]["data"]["coin"].intOrZero(), coin + 2);
    for (int i : {2, 3}) {
        EXPECT_EQ(reply["result"][i]["data"]["result"].intOrZero(), 0);
        EXPECT_EQ(reply["result"][i]["data"]["data"].intOrZero(), devserver::kErrorReplyTooLarge);
    }
    r = send(1, 0);
    EXPECT_EQ(JsonValue::parseString(RequestCodec::decode(r.body))["result"][0]["data"]["coin"].intOrZero(),
        coin + 3);
}

// The process's peak resident memory is set back to what it holds now;
// false where the kernel does not allow it.
bool resetPeakMemory()
{
    std::ofstream out("/proc/self/clear_refs");
    out << "5";
    out.flush();
    return bool(out);
}

// A figure of /proc/self/status in bytes ("VmHWM", "VmRSS").
size_t statusBytes(const char* name)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    const std::string prefix = std::string(name) + ":";
    while (std::getline(in, line))
        if (line.compare(0, prefix.size(), prefix) == 0)
            return size_t(std::strtoull(line.c_str() + prefix.size(), nullptr, 10)) * 1024;
    return 0;
}

// A gateway body is bounded before anything of it is opened: past the bound
// it is answered 413 at its head (never decoded, never decrypted), and a
// batch is read only up to its first request too many.
TEST_F(DevServerTest, AGatewayBodyIsBoundedBeforeItIsOpened)
{
    std::string gameBase;
    const std::string sid = gameLogin(&gameBase)["data"]["sid"].stringOrEmpty();
    ASSERT_FALSE(sid.empty());
    const int port = server_->port();
    const std::string path = gameBase.substr(gameBase.find("/game/")) + "gateway.php";
    const std::string over(devserver::kMaxGatewayBodyBytes + 1, 'A');
    const std::string head = "POST " + path + " HTTP/1.1\r\nHost: x\r\n";
    struct Case {
        const char* name;
        std::string request;
    } cases[] = {
        {"announced", head + "Content-Length: " + std::to_string(over.size()) + "\r\n\r\n" + over},
        {"chunked", head + "Transfer-Encoding: chunked\r\n\r\n" + chunked(over, 4096)},
        {"escaped path",
            "POST " + path.substr(0, path.size() - 4) + "%2Ephp HTTP/1.1\r\nHost: x\r\n" +
                "Content-Length: " + std::to_string(over.size()) + "\r\n\r\n" + over},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = rawExchange(port, c.request);
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 413") << answer.substr(0, 300);
    }
    EXPECT_FALSE(logHas("body is not an encoded envelope")) << "opened before its bound";

    // Seventeen requests, then text no parser takes: the count stops at the
    // seventeenth, and the batch is never parsed.
    int handled = 0;
    server_->handlers().add("test.count", [&handled](devserver::GatewayContext&) {
        ++handled;
        return JsonValue();
    });
    std::string data = R"([["10001","5000001700000000","1700000000.5",""],[)";
    for (size_t i = 0; i <= devserver::kMaxGatewayRequests; ++i)
        data += R"(["test.count"],)";
    data += "{{{ not json";
    JsonValue envelope;
    envelope["data"] = data;
    envelope["sid"] = sid;
    envelope["sig"] = md5Hex(GatewaySecrets::kSignatureSalt + data);
    const Reply refused = post(gameBase + "gateway.php", RequestCodec::encode(envelope.toCompactString()));
    EXPECT_EQ(refused.status, 413) << refused.body;
    EXPECT_EQ(handled, 0);
}

// A 60 MB post costs the server next to nothing, wherever it is sent: it
// is refused at its head, before its body is gathered (the gateway's bound
// for the gateway, a form's for every other path, served or not).
TEST_F(DevServerTest, ASixtyMegabytePostStaysFarUnderItsSizeInMemory)
{
    std::string gameBase;
    gameLogin(&gameBase);
    const size_t size = size_t(60) << 20;
    const struct {
        const char* method;
        std::string path;
    } cases[] = {
        {"POST", gameBase.substr(gameBase.find("/game/")) + "gateway.php"},
        {"POST", "/account/login.php"},
        {"POST", "/_control/fault"},
        {"POST", "/nothing.php"},
        {"PUT", "/nothing.php"},
        {"GET", "/hot/hot_update_file.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.path);
        if (!resetPeakMemory())
            GTEST_SKIP() << "the peak memory cannot be set back here";
        const size_t before = statusBytes("VmRSS");
        const int fd = connectTo(server_->port());
        ASSERT_GE(fd, 0);
        std::thread sender([fd, &c] {
            std::string piece = std::string(c.method) + " " + c.path +
                " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(size) + "\r\n\r\n";
            sendAll(fd, piece);
            piece.assign(size_t(1) << 20, 'A');
            for (size_t sent = 0; sent < size; sent += piece.size())
                if (!sendAll(fd, piece))
                    break;  // answered and closed
        });
        const std::string answer = readUntilClosed(fd, 30000);
        ::shutdown(fd, SHUT_RDWR);
        sender.join();
        ::close(fd);
        const size_t peak = statusBytes("VmHWM");
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 413") << answer.substr(0, 200);
        EXPECT_LT(peak, before + (size_t(64) << 20))
            << "peak memory rose " << (peak - before) / (1 << 20) << " MB for a 60 MB post";
    }
}

// A player's record has a bound: a request that would grow it past the
// bound is refused (kErrorRecordFull) and changes nothing, while one that
// does not grow it is still answered.
TEST_F(DevServerTest, APlayersRecordStopsGrowingAtItsBound)
{
    std::string gameBase;
    const std::string sid = gameLogin(&gameBase)["data"]["sid"].stringOrEmpty();
    server_->handlers().add("test.grow", [](devserver::GatewayContext& c) {
        JsonBox::JsonArray& pile = c.player["pile"].holdsArray()
            ? c.player["pile"].arrayRef()
            : (c.player["pile"] = JsonBox::JsonArray()).arrayRef();
        pile.push_back(JsonValue(std::string(300000, 'p')));
        return devserver::ok();
    });
    server_->handlers().add("test.size", [](devserver::GatewayContext& c) {
        JsonValue data = devserver::ok();
        data["size"] = int(static_cast<const JsonValue&>(c.player).toCompactString().size());
        return data;
    });
    auto send = [&](const char* name) {
        const Reply r = post(gameBase + "gateway.php",
            gatewayBody(sid, JsonArray {request(name)}, GatewaySecrets::kSignatureSalt));
        return JsonValue::parseString(RequestCodec::decode(r.body))["result"][0]["data"];
    };
    int refusedAt = 0;
    for (int i = 1; i <= 10 && !refusedAt; ++i)
        if (send("test.grow")["result"].intOrZero() == 0)
            refusedAt = i;
    EXPECT_GT(refusedAt, 1);
    EXPECT_EQ(send("test.grow")["data"].intOrZero(), devserver::kErrorRecordFull);
    const JsonValue size = send("test.size");
    EXPECT_EQ(size["result"].intOrZero(), 1);
    EXPECT_LE(size_t(size["size"].intOrZero()), devserver::kMaxPlayerRecordBytes);
}

// "verify_email" acts on the asker's own account: the uid of a game
// session opened from the asking address. The address it is given waits
// beside the login address and never replaces it.
TEST_F(DevServerTest, EmailVerificationActsOnTheSessionsOwnAccountOnly)
{
    auto verify = [this](const std::string& uid, const std::string& email) {
        return post(account("/verify_email.php"), "uid=" + uid + "&server_id=1&email=" + email).json();
    };
    // Another's uid, with no session of it: refused, and its owner still
    // logs in with his own address.
    JsonValue reply = verify("10001", "intruder@example.com");
    EXPECT_EQ(reply["result"].intOrZero(), 0);
    EXPECT_EQ(reply["err_id"].intOrZero(), 3);
    EXPECT_EQ(loginTester()["result"].intOrZero(), 1);

    gameLogin(loginTester(), nullptr);
    // Logged in to server 1 only: server 2 is another session.
    reply = post(account("/verify_email.php"), "uid=10001&server_id=2&email=mine@example.com").json();
    EXPECT_EQ(reply["err_id"].intOrZero(), 3);
    const struct {
        const char* email;
        int result;
        int code;
    } rows[] = {
        {"verified@example.com", 0, 4},
        {"mine@example.com", 1, 0},
        {"mine@example.com", 0, 5},
        {"tester@example.com", 0, 5},
    };
    for (const auto& row : rows) {
        reply = verify("10001", row.email);
        EXPECT_EQ(reply["result"].intOrZero(), row.result) << row.email;
        EXPECT_EQ(reply["err_id"].intOrZero(), row.code) << row.email;
    }
    EXPECT_EQ(loginTester()["result"].intOrZero(), 1) << "the login address stays";

    Reply verified = post(account("/login.php"), "email=verified%40example.com&password=secret2&mac=m");
    gameLogin(verified.json(), nullptr);
    EXPECT_EQ(verify("10003", "v2@example.com")["err_id"].intOrZero(), 2);
    Reply visitor = post(account("/visitor_login.php"), "mac=visitor%2Ddevice%2D1");
    gameLogin(visitor.json(), nullptr);
    EXPECT_EQ(verify("10002", "visitor@example.com")["result"].intOrZero(), 1);
}

// Every field an account keeps is bounded as the game's own fields are and
// is UTF-8 text: a 40 MB device id or a broken byte is refused, not kept.
TEST_F(DevServerTest, AccountFieldsAreBoundedAndText)
{
    const std::string longId(devserver::kMaxDeviceIdBytes + 1, 'd');
    const struct {
        const char* path;
        std::string body;
    } refused[] = {
        {"/visitor_login.php", "mac=" + longId},
        {"/visitor_login.php", "mac=%C0%AF"},
        {"/register.php", "email=" + std::string(300, 'e') + "@x.y&password=secret9&mac=m"},
        {"/register.php", "email=a@b.c&password=" + std::string(200, 'p') + "&mac=m"},
        {"/login_channel.php", "tokenKey=" + std::string(5000, 't') + "&mac=m"},
        {"/login.php", "email=tester%40example.com&password=secret1&mac=%ED%A0%80"},
    };
    for (const auto& c : refused) {
        const Reply r = post(account(c.path), c.body);
        EXPECT_EQ(r.status, 400) << c.path << " " << c.body.substr(0, 80);
    }
    // A form past its bound is refused at its head, unread.
    const std::string huge = "mac=" + std::string(devserver::kMaxFormBodyBytes, 'd');
    const std::string answer = rawExchange(server_->port(),
        "POST /account/visitor_login.php HTTP/1.1\r\nHost: x\r\nContent-Length: " +
            std::to_string(huge.size()) + "\r\n\r\n" + huge);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 413") << answer.substr(0, 200);
    EXPECT_EQ(post(account("/can_visitor.php"), "&mac=" + longId.substr(1)).json()["data"].intOrZero(), 0)
        << "no visitor was made";
    EXPECT_EQ(post(account("/visitor_login.php"), "mac=" + longId.substr(1)).json()["result"].intOrZero(), 1);
}

TEST_F(DevServerTest, FeatureHandlersShareThePlayersRecordAndTestsCanReplaceOne)
{
    std::string gameBase;
    const std::string sid = gameLogin(&gameBase)["data"]["sid"].stringOrEmpty();
    auto batch = [&](std::initializer_list<const char*> names) {
        JsonArray requests;
        for (const char* name : names)
            requests.push_back(request(name));
        Reply r = post(gameBase + "gateway.php", gatewayBody(sid, requests, GatewaySecrets::kSignatureSalt));
        EXPECT_EQ(r.status, 200) << r.body;
        return JsonValue::parseString(RequestCodec::decode(r.body))["result"];
    };

    // The window handed out by the notification feature stays in the record
    // that the player feature answers with, within the batch and after it.
    JsonValue results = batch({"player.getinfo", "notification.get_current_notification", "player.getinfo"});
    ASSERT_EQ(results.size(), 3u);
    EXPECT_EQ(results[0]["data"]["notification"]["end_time"].intOrZero(), 0);
    const JsonValue window = results[1]["data"]["base_data"]["notification"];
    EXPECT_GT(window["end_time"].intOrZero(), 0);
    EXPECT_TRUE(results[2]["data"]["notification"] == window);
    EXPECT_TRUE(batch({"player.init"})[0]["data"]["notification"] == window);

    // A test's handler takes the place of a feature's under the same name;
    // the feature's other handlers stay.
    server_->handlers().add("player.getinfo", [](devserver::GatewayContext&) {
        JsonValue data;
        data["replaced"] = 1;
        return data;
    });
    results = batch({"player.getinfo", "player.init"});
    EXPECT_EQ(results[0]["data"]["replaced"].intOrZero(), 1);
    EXPECT_FALSE(results[0]["data"]["user"].holdsObject());
    EXPECT_EQ(results[1]["data"]["user"]["uid"].stringOrEmpty(), "10001");
}

// A start record's arena season runs to the end of the week and its
// challenge to the end of the day, whenever the account is made; a record
// without an arena gets none.
TEST_F(DevServerTest, ArenaPayOffTimesOfANewAccountComeFromTheClock)
{
    constexpr long long kDay = 86400, kWeek = 7 * kDay, kMondayAfterEpoch = 4 * kDay;
    // A visitor's first login makes a new account from the start record.
    auto playerInfo = [&] {
        Reply visitor = post(account("/visitor_login.php"),
            "mac=fresh&platform=appstore&machine=pc&idfa=0&from_third_platform=0");
        EXPECT_EQ(visitor.status, 200);
        std::string gameBase;
        const std::string sid = gameLogin(visitor.json(), &gameBase)["data"]["sid"].stringOrEmpty();
        JsonArray requests;
        requests.push_back(request("player.getinfo"));
        Reply r = post(gameBase + "gateway.php", gatewayBody(sid, requests, GatewaySecrets::kSignatureSalt));
        EXPECT_EQ(r.status, 200) << r.body;
        return JsonValue::parseString(RequestCodec::decode(r.body))["result"][0]["data"];
    };
    EXPECT_FALSE(playerInfo().hasMember("arena"));

    devserver::DevServerOptions options;
    options.newPlayerRecord = "veteran";
    startServer(options);
    const long long before = static_cast<long long>(std::time(nullptr));
    const JsonValue arena = playerInfo()["arena"];
    const long long after = static_cast<long long>(std::time(nullptr));

    const long long league = arena["payoff_time"].intOrZero();
    EXPECT_GT(league, before);
    EXPECT_LE(league, after + kWeek);
    EXPECT_EQ((league - kMondayAfterEpoch) % kWeek, 0) << league << " is not a Monday midnight";

    const long long challenge = arena["challenge"]["payoff_time"].intOrZero();
    EXPECT_GT(challenge, before);
    EXPECT_LE(challenge, after + kDay);
    EXPECT_EQ(challenge % kDay, 0) << challenge << " is not a midnight";
}

// An upgrade's level rises when its time is up on the server's clock (which
// "/_control/clock" moves on), whatever the player asks next: the whole
// record shows it, or else the next reply that carries "base_data" (a
// refusal shows nothing), and the next upgrade is priced from the new level.
// A session's start signs the player in once a day: "signin"."num" counts
// the days, however many sessions a day has.
TEST_F(DevServerTest, ASessionsStartSignsThePlayerInOnceADay)
{
    startServer(devserver::DevServerOptions());
    Reply visitor = post(account("/visitor_login.php"),
        "mac=sign-in&platform=appstore&machine=pc&idfa=0&from_third_platform=0");
    std::string gameBase;
    const std::string sid = gameLogin(visitor.json(), &gameBase)["data"]["sid"].stringOrEmpty();
    const auto days = [&] {
        JsonArray requests;
        requests.push_back(JsonValue::parseString(R"(["player.init"])"));
        Reply r = post(gameBase + "gateway.php", gatewayBody(sid, requests, GatewaySecrets::kSignatureSalt));
        EXPECT_EQ(r.status, 200) << r.body;
        return JsonValue::parseString(RequestCodec::decode(r.body))["result"][0]["data"]["signin"]["num"]
            .intOrZero();
    };
    EXPECT_EQ(days(), 1);
    EXPECT_EQ(days(), 1) << "a second session the same day";
    control("clock", R"({"seconds":86400})");
    EXPECT_EQ(days(), 2);
}

// Each new day's first session deals the day's flip cards: nine of the
// daily bonuses, one flip a day of the run signed in on end (at most
// three); a flip used grants its card, and a second session the same day
// deals nothing more.
TEST_F(DevServerTest, ANewDayDealsTheDailyFlipCards)
{
    startServer(devserver::DevServerOptions());
    Reply visitor = post(account("/visitor_login.php"),
        "mac=flip-cards&platform=appstore&machine=pc&idfa=0&from_third_platform=0");
    std::string gameBase;
    const std::string sid = gameLogin(visitor.json(), &gameBase)["data"]["sid"].stringOrEmpty();
    const auto call = [&](const std::string& json) {
        JsonArray requests;
        requests.push_back(JsonValue::parseString(json));
        Reply r = post(gameBase + "gateway.php", gatewayBody(sid, requests, GatewaySecrets::kSignatureSalt));
        EXPECT_EQ(r.status, 200) << r.body;
        return JsonValue::parseString(RequestCodec::decode(r.body))["result"][0];
    };
    const int expectedFlips[] = {1, 2, 3, 3};
    for (int day = 0; day < 4; ++day) {
        if (day > 0)
            control("clock", R"({"seconds":86400})");
        const JsonValue record = call(R"(["player.init"])")["data"];
        EXPECT_EQ(record["series_login_days"].intOrZero(), day + 1);
        EXPECT_EQ(record["can_get_daily_bonus_num"].intOrZero(), expectedFlips[day]) << "day " << day;
        EXPECT_EQ(record["daily_bonus_num"].intOrZero(), 0);
        const JsonArray& dealt = record["new_daily_bonus"].arrayOrEmpty();
        ASSERT_EQ(dealt.size(), 9u);
        std::set<int> distinct;
        for (const JsonValue& card : dealt)
            distinct.insert(card.intOrZero());
        EXPECT_EQ(distinct.size(), 9u) << "nine different cards";
        // Every flip of the day used: the next session that day deals nothing.
        for (int flip = 0; flip < expectedFlips[day]; ++flip) {
            const JsonValue reply = call(R"(["player.get_daily_bonus_record", )" +
                std::to_string(dealt[static_cast<std::size_t>(flip)].intOrZero()) + "]");
            EXPECT_EQ(reply["data"]["data"]["daily_bonus_num"].intOrZero(), flip + 1)
                << reply.toCompactString();
        }
        const JsonValue again = call(R"(["player.init"])")["data"];
        EXPECT_EQ(again["daily_bonus_num"].intOrZero(), expectedFlips[day]) << "the day's flips stay used";
    }
    // A day missed starts the run again.
    control("clock", R"({"seconds":172800})");
    EXPECT_EQ(call(R"(["player.init"])")["data"]["can_get_daily_bonus_num"].intOrZero(), 1);
}

TEST_F(DevServerTest, AFinishedUpgradeShowsInTheNextReplyAndPricesTheNextOne)
{
    devserver::DevServerOptions options;
    options.newPlayerRecord = "road";  // barrack 2: level 3 for 1800 in 120 s, level 4 for 3200
    startServer(options);
    auto call = [&](const std::string& gameBase, const std::string& sid, const char* json) {
        JsonArray requests;
        requests.push_back(JsonValue::parseString(json));
        Reply r = post(gameBase + "gateway.php", gatewayBody(sid, requests, GatewaySecrets::kSignatureSalt));
        EXPECT_EQ(r.status, 200) << r.body;
        return JsonValue::parseString(RequestCodec::decode(r.body))["result"][0]["data"];
    };
    struct Case {
        std::vector<const char*> afterTheTime;  // the requests once the time is up
        const char* shownBy;  // the one whose reply first shows the level: its path
    };
    const Case cases[] = {
        {{R"(["player.getinfo"])"}, "city"},
        {{R"(["task.get_task_list"])"}, "base_data"},
        {{R"(["barrack.collect", "cost", "0"])", R"(["task.get_task_list"])"}, "base_data"},
        // The background poll's reply is merged without a word on the
        // screen: the level waits for the reply to what the player does.
        {{R"(["notification.get_current_notification"])", R"(["task.get_task_list"])"}, "base_data"},
    };
    int visitors = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.afterTheTime.front());
        Reply visitor = post(account("/visitor_login.php"),
            "mac=clock" + std::to_string(++visitors) +
                "&platform=appstore&machine=pc&idfa=0&from_third_platform=0");
        std::string gameBase;
        const std::string sid = gameLogin(visitor.json(), &gameBase)["data"]["sid"].stringOrEmpty();

        JsonValue reply = call(gameBase, sid, R"(["barrack.upgrade"])");
        ASSERT_EQ(reply["result"].intOrZero(), 1);
        EXPECT_EQ(reply["base_data"]["user"]["coin"].intOrZero(), 5000 - 1800);
        EXPECT_EQ(reply["base_data"]["city"]["barrack"]["lv"].intOrZero(), 2);
        // Two seconds short, then past: the server counts whole seconds of
        // the machine's clock, which may tick over between two requests.
        control("clock", R"({"seconds":118})");
        EXPECT_EQ(call(gameBase, sid, R"(["player.getinfo"])")["city"]["barrack"]["lv"].intOrZero(), 2);
        control("clock", R"({"seconds":2})");

        const std::string uid = visitor.json()["data"]["player_data"]["uid"].stringOrEmpty();
        auto kept = [&] {
            return controlPost(base_ + "/_control/player", R"({"uid":")" + uid + "\"}").json();
        };
        for (std::size_t i = 0; i + 1 < c.afterTheTime.size(); ++i) {
            reply = call(gameBase, sid, c.afterTheTime[i]);
            const bool poll = std::string(c.afterTheTime[i]).find("notification") != std::string::npos;
            EXPECT_EQ(reply["result"].intOrZero(), poll ? 1 : 0) << c.afterTheTime[i];
            EXPECT_FALSE(reply["base_data"]["city"].holdsObject()) << c.afterTheTime[i];
            // Settled, but the player has not been told: the control read
            // names it, so a check of the screen knows the old level is right.
            const JsonValue read = kept();
            EXPECT_EQ(read["player"]["city"]["barrack"]["lv"].intOrZero(), 3);
            EXPECT_EQ(read["unshown"]["city"]["barrack"]["lv"].intOrZero(), 3)
                << read["unshown"].toCompactString();
        }
        reply = call(gameBase, sid, c.afterTheTime.back());
        const JsonValue& shown = std::string(c.shownBy) == "city" ? reply : reply["base_data"];
        EXPECT_EQ(shown["city"]["barrack"]["lv"].intOrZero(), 3);
        EXPECT_TRUE(kept()["unshown"].holdsObject());
        EXPECT_EQ(kept()["unshown"].size(), 0u) << "shown now";
        EXPECT_EQ(call(gameBase, sid, R"(["player.init"])")["city"]["barrack"]["lv"].intOrZero(), 3);

        reply = call(gameBase, sid, R"(["barrack.upgrade"])");
        ASSERT_EQ(reply["result"].intOrZero(), 1);
        EXPECT_EQ(reply["base_data"]["user"]["coin"].intOrZero(), 5000 - 1800 - 3200);
    }
    // A speed-up that ends the upgrade shows the level in its own reply.
    Reply visitor = post(account("/visitor_login.php"),
        "mac=clock-speed-up&platform=appstore&machine=pc&idfa=0&from_third_platform=0");
    std::string gameBase;
    const std::string sid = gameLogin(visitor.json(), &gameBase)["data"]["sid"].stringOrEmpty();
    ASSERT_EQ(call(gameBase, sid, R"(["barrack.upgrade"])")["result"].intOrZero(), 1);
    JsonValue bought = call(gameBase, sid, R"(["shop.buy_normal", "12"])");  // the speed-up that ends it
    ASSERT_EQ(bought["result"].intOrZero(), 1) << bought.toCompactString();
    std::string item;
    for (const auto& entry : bought["base_data"]["item"].objectOrEmpty())
        if (entry.second["iid"].stringOrEmpty() == "301003")
            item = entry.first;
    ASSERT_FALSE(item.empty()) << bought.toCompactString();
    const JsonValue sped = call(
        gameBase, sid, (R"(["backpack.use_item", ")" + item + R"(", {"building_name": "barrack"}])").c_str());
    ASSERT_EQ(sped["result"].intOrZero(), 1) << sped.toCompactString();
    EXPECT_EQ(sped["base_data"]["city"]["barrack"]["lv"].intOrZero(), 3) << sped.toCompactString();

    // The clock moves on only.
    EXPECT_EQ(controlPost(base_ + "/_control/clock", R"({"seconds":-5})").status, 400);
    EXPECT_EQ(controlPost(base_ + "/_control/clock", R"({"seconds":"soon"})").status, 400);
    EXPECT_EQ(controlPost(base_ + "/_control/clock", R"({"seconds":1.5})").status, 400);
    // The reply names the server's clock: read before and after it, as the
    // machine's second may tick between.
    const long long before = server_->now();
    const long long now =
        controlPost(base_ + "/_control/clock", R"({"seconds":0})").json()["now"].wholeOrZero();
    EXPECT_GE(now, before);
    EXPECT_LE(now, server_->now());
    EXPECT_GE(now, static_cast<long long>(std::time(nullptr)) + 3 * 120);
}

// The control reset makes every account anew from its start record: a
// visitor who comes back finds the start record, not what he changed, and
// a session of before the reset is over. (The tour plays each of its rounds
// on such a fresh account.)
TEST_F(DevServerTest, ResetMakesAVisitorsAccountAnewFromItsStartRecord)
{
    devserver::DevServerOptions options;
    options.newPlayerRecord = "veteran";
    startServer(options);
    std::string gameBase;
    auto visit = [&]() -> std::string {
        Reply visitor = post(account("/visitor_login.php"),
            "mac=tour&platform=appstore&machine=pc&idfa=0&from_third_platform=0");
        EXPECT_EQ(visitor.status, 200);
        return gameLogin(visitor.json(), &gameBase)["data"]["sid"].stringOrEmpty();
    };
    auto send = [&](const std::string& sid, const JsonValue& one) {
        JsonArray requests;
        requests.push_back(one);
        Reply r = post(gameBase + "gateway.php", gatewayBody(sid, requests, GatewaySecrets::kSignatureSalt));
        EXPECT_EQ(r.status, 200) << r.body;
        return JsonValue::parseString(RequestCodec::decode(r.body));
    };
    auto locked = [&](const std::string& sid) {
        return send(sid, request("player.getinfo"))["result"][0]["data"]["samuri"]["v9"]["is_locked"]
            .intOrZero();
    };
    JsonArray lock;
    lock.push_back("samurai.samurai_locked");
    lock.push_back("v9");
    lock.push_back(1);

    const std::string first = visit();
    ASSERT_EQ(locked(first), 0);
    send(first, JsonValue(lock));
    ASSERT_EQ(locked(visit()), 1) << "the same visitor keeps his account";

    control("reset", "{}");
    EXPECT_EQ(send(first, request("player.getinfo"))["err_id"].intOrZero(), 2);
    EXPECT_EQ(locked(visit()), 0);
}

// The roads' ledger check reads the player's record as the server keeps it.
TEST_F(DevServerTest, ThePlayersRecordCanBeReadByUid)
{
    Reply visitor = post(account("/visitor_login.php"),
        "mac=ledger&platform=appstore&machine=pc&idfa=0&from_third_platform=0");
    ASSERT_EQ(visitor.status, 200);
    const std::string uid = visitor.json()["data"]["player_data"]["uid"].stringOrEmpty();
    ASSERT_FALSE(uid.empty());
    // No record before the game-server login makes it.
    EXPECT_EQ(controlPost(base_ + "/_control/player", R"({"uid":")" + uid + "\"}").status, 404);
    gameLogin(visitor.json(), nullptr);
    for (const std::string& asked : {"/_control/player?uid=" + uid, std::string("/_control/player")}) {
        Reply record = controlPost(
            base_ + asked, asked.find('?') == std::string::npos ? R"({"uid":")" + uid + "\"}" : "");
        ASSERT_EQ(record.status, 200) << asked << ": " << record.body;
        EXPECT_EQ(record.json()["player"]["user"]["uid"].stringOrEmpty(), uid);
        EXPECT_TRUE(record.json()["player"]["user"]["coin"].holdsInt());
    }
    EXPECT_EQ(controlPost(base_ + "/_control/player", R"({"uid":"nobody"})").status, 404);
    EXPECT_EQ(controlPost(base_ + "/_control/player", "").status, 400);
}

// A page the player visits may post to the server on this machine, or reach
// it through a name of its own that points here (DNS rebinding): none of
// that reaches a control endpoint. Each refusal is 403 with its reason in the
// log and changes nothing; the player's record is still there.
TEST_F(DevServerTest, ControlPostsAPageCouldSendAreRefusedAndChangeNothing)
{
    Reply visitor = post(account("/visitor_login.php"),
        "mac=guarded&platform=appstore&machine=pc&idfa=0&from_third_platform=0");
    ASSERT_EQ(visitor.status, 200);
    const std::string uid = visitor.json()["data"]["player_data"]["uid"].stringOrEmpty();
    std::string gameBase;
    const std::string sid = gameLogin(visitor.json(), &gameBase)["data"]["sid"].stringOrEmpty();
    JsonValue record;
    ASSERT_TRUE(server_->playerSnapshot(uid, record));
    const long long clock = server_->now();

    const std::string port = std::to_string(server_->port());
    const std::string json = "Content-Type: application/json";
    const std::string token = vmtest::controlTokenLine();
    const struct {
        const char* what;
        std::string path;
        std::string body;
        std::vector<std::string> headers;
        const char* reason;
    } cases[] = {
        // A page's own post: text/plain from its origin, no token.
        {"a page's text/plain post", "/_control/reset", "x",
            {"Origin: http://evil.example", "Content-Type: text/plain"}, "Origin http://evil.example"},
        {"a form post with the token", "/_control/reset", "a=1",
            {"Content-Type: application/x-www-form-urlencoded", token},
            "Content-Type application/x-www-form-urlencoded"},
        {"text/plain with the token", "/_control/reset", "{}",
            {"Content-Type: text/plain;charset=UTF-8", token}, "Content-Type text/plain"},
        {"no content type", "/_control/reset", "{}", {"Content-Type:", token}, "Content-Type none"},
        {"no token", "/_control/reset", "{}", {json}, "no control token"},
        {"a wrong token", "/_control/reset", "{}",
            {json, vmtest::controlTokenLine("test-control-token-0123456788")}, "wrong control token"},
        {"a prefix of the token", "/_control/reset", "{}", {json, vmtest::controlTokenLine("test-control")},
            "wrong control token"},
        {"another site's origin", "/_control/reset", "{}", {json, token, "Origin: http://evil.example"},
            "Origin http://evil.example"},
        {"an opaque origin", "/_control/reset", "{}", {json, token, "Origin: null"}, "Origin null"},
        {"this server's address on another port", "/_control/reset", "{}",
            {json, token, "Origin: http://127.0.0.1:1"}, "Origin http://127.0.0.1:1"},
        // DNS rebinding: the page's own name, resolved to this machine.
        {"a rebound name", "/_control/reset", "{}", {json, token, "Host: evil.example:" + port},
            "Host evil.example"},
        {"a rebound read", "/_control/player?uid=" + uid, "", {json, token, "Host: evil.example:" + port},
            "Host evil.example"},
        {"a host without the port", "/_control/reset", "{}", {json, token, "Host: 127.0.0.1"},
            "Host 127.0.0.1"},
        {"a clock leap", "/_control/clock", R"({"seconds":86400})", {"Content-Type: text/plain", token},
            "Content-Type text/plain"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> headers = c.headers;
        // The client names the server's own address unless a case names another.
        const bool ownHost = std::none_of(
            headers.begin(), headers.end(), [](const std::string& h) { return h.rfind("Host:", 0) == 0; });
        const Reply refused =
            vmtest::httpTransfer((ownHost ? base_ : "http://127.0.0.1:" + port) + c.path, &c.body, headers);
        EXPECT_EQ(refused.status, 403) << refused.body;
        EXPECT_NE(refused.json()["error"].stringOrEmpty().find(c.reason), std::string::npos) << refused.body;
        EXPECT_TRUE(logHas(std::string("-> 403")) && logHas(std::string("refused: ") + c.reason));
        JsonValue still;
        ASSERT_TRUE(server_->playerSnapshot(uid, still));
        EXPECT_EQ(still, record);
    }
    EXPECT_LT(server_->now() - clock, 60) << "no leap was taken";
    JsonArray requests;
    requests.push_back(request("player.getinfo"));
    EXPECT_EQ(JsonValue::parseString(RequestCodec::decode(
                  post(gameBase + "gateway.php", gatewayBody(sid, requests, GatewaySecrets::kSignatureSalt))
                      .body))["err_id"]
                  .intOrZero(),
        0)
        << "the session lives on";

    // The roads' own post, by every loopback name of this server: taken.
    for (const std::string& host : {"localhost:" + port, "LocalHost:" + port, "127.0.0.1:" + port}) {
        const std::string body = R"({"uid":")" + uid + "\"}";
        const Reply read = controlPost(
            base_ + "/_control/player", body, {json, token, "Host: " + host, "Origin: http://" + host});
        EXPECT_EQ(read.status, 200) << host << ": " << read.body;
    }
    const Reply reset = controlPost(base_ + "/_control/reset", "{}");
    EXPECT_EQ(reset.status, 200) << reset.body;
    EXPECT_FALSE(server_->playerSnapshot(uid, record)) << "the reset made the accounts anew";
}

// Without a control token the control endpoints are not served at all, and a
// token too short to guard them is refused at the start.
TEST(DevServerControl, WithoutATokenTheControlEndpointsAreNotServed)
{
    std::vector<std::string> lines;
    std::mutex linesMutex;
    devserver::DevServerOptions options;
    options.contentDir = VM_DEVSERVER_CONTENT_DIR;
    options.logSink = [&](const std::string& line) {
        std::lock_guard<std::mutex> lock(linesMutex);
        lines.push_back(line);
    };
    devserver::DevServer server(options);
    ASSERT_TRUE(server.start());
    for (const char* what : {"reset", "fault", "player", "clock", "fired"}) {
        const Reply answer = controlPost(server.baseUrl() + "/_control/" + what, "{}");
        EXPECT_EQ(answer.status, 404) << what;
    }
    EXPECT_EQ(post(server.baseUrl() + "/router.php", "ver=1.0.0").status, 200) << "the rest is served";
    server.stop();
    {
        std::lock_guard<std::mutex> lock(linesMutex);
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(),
            [](const std::string& line) { return line.find("control endpoints off") != std::string::npos; }));
    }

    for (const char* weak : {"short", "a token with spaces in it", "tab\tseparated-token-1234"}) {
        options.controlToken = weak;
        devserver::DevServer refused(options);
        EXPECT_FALSE(refused.start()) << weak;
    }
}

// The clock moves on at most ten years in all: a leap past 2^31 seconds, or
// leaps that add up past the bound, are refused with the reason and leave
// the clock where it was.
TEST_F(DevServerTest, ClockLeapsAreBoundedToTenYears)
{
    const long long tenYears = devserver::kMostClockLeapSeconds;
    EXPECT_GE(tenYears, 10LL * 365 * 86400);
    EXPECT_LT(tenYears, 11LL * 365 * 86400);
    const long long before = server_->now();
    const Reply refused = controlPost(base_ + "/_control/clock", R"({"seconds":2147483648})");
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.json()["error"].stringOrEmpty().find("ten years"), std::string::npos) << refused.body;
    EXPECT_TRUE(logHas("ten years"));
    EXPECT_FALSE(server_->advanceClock(1LL << 31));
    EXPECT_FALSE(server_->advanceClock(-1));
    EXPECT_LT(server_->now() - before, 60);

    // Up to the bound in two leaps; a second more is refused.
    ASSERT_TRUE(server_->advanceClock(tenYears - 100));
    const Reply last = controlPost(base_ + "/_control/clock", R"({"seconds":100})");
    ASSERT_EQ(last.status, 200) << last.body;
    EXPECT_GE(last.json()["now"].wholeOrZero(), before + tenYears);
    EXPECT_FALSE(server_->advanceClock(1));
    EXPECT_EQ(controlPost(base_ + "/_control/clock", R"({"seconds":1})").status, 400);
    EXPECT_EQ(controlPost(base_ + "/_control/clock", R"({"seconds":0})").status, 200)
        << "reading it still works";
}

TEST_F(DevServerTest, MalformedRequestsGet400AndALogLine)
{
    std::string gameBase;
    const std::string sid = gameLogin(&gameBase)["data"]["sid"].stringOrEmpty();
    JsonArray requests;
    requests.push_back(request("player.getinfo"));
    const std::string good = gatewayBody(sid, requests, GatewaySecrets::kSignatureSalt);
    std::string flipped = good;
    flipped[20] = char(flipped[20] ^ 0x40);  // garbles the header block

    struct Case {
        std::string url;
        std::string body;
        const char* why;  // expected in the log line
    } cases[] = {
        {gameBase + "gateway.php", gatewayBody(sid, requests, "wrongsalt"), "bad signature"},
        {gameBase + "gateway.php", "{\"data\":\"[]\"}", "not an encoded envelope"},
        {gameBase + "gateway.php", flipped, "malformed"},
        {gameBase + "gateway.php", RequestCodec::encode("not json at all"), "not a JSON object"},
        {gameBase + "gateway.php", RequestCodec::encode(std::string(8000, '[')), "not a JSON object"},
        {gameBase + "gateway.php", good.substr(0, good.size() - 5), "not an encoded envelope"},
        {gameBase, "select_token=x&sns_url=y", "missing form field player_data"},
        {gameBase, "select_token=x&sns_url=y&player_data=%7Bnot", "not a JSON object"},
        {account("/login.php"), "email=a%ZZ&password=b&mac=c", "broken %-escape"},
        {account("/register.php"), std::string("\0\xff\x01=", 4), "malformed"},
        {base_ + "/router.php", "", "missing form field ver"},
        {base_ + "/_control/fault", R"({"endpoint":"gateway","kind":"meteor"})", "unknown fault"},
        {base_ + "/_control/fault", R"({"endpoint":"login","kind":"http500","requests":"mail.get_all_mail"})",
            "requests are named for the gateway only"},
        {base_ + "/_control/fault", R"({"endpoint":"gateway","kind":"http500","requests":"a,,b"})",
            "bad requests a,,b"},
        {base_ + "/_control/fault", R"({"endpoint":"gateway","kind":"http500","requests":""})",
            "bad requests"},
        {base_ + "/_control/fault", R"(["endpoint","gateway"])", "no JSON object"},
        {base_ + "/_control/fault", R"({"endpoint":"gateway","kind":["http500"]})",
            "field kind is neither text nor a whole number"},
    };
    for (const Case& c : cases) {
        Reply r =
            c.url.find("/_control/") == std::string::npos ? post(c.url, c.body) : controlPost(c.url, c.body);
        EXPECT_EQ(r.status, 400) << c.why << ": " << r.body;
        EXPECT_TRUE(logHas(c.why)) << c.why;
    }
    // A Range header that cannot be read is malformed too; a readable one
    // past the end of the file is not (416, see the hot-update test).
    for (const char* range : {"bytes=abc", "bytes=5-2", "lines=1-"}) {
        Reply r = get(base_ + "/hot/files/json/item_base.json", {std::string("Range: ") + range});
        EXPECT_EQ(r.status, 400) << range;
        EXPECT_TRUE(logHas(std::string("Range")) && logHas(range)) << range;
    }

    // An unknown session is no malformed request: the client is told to start over.
    Reply stale =
        post(gameBase + "gateway.php", gatewayBody("stale", requests, GatewaySecrets::kSignatureSalt));
    EXPECT_EQ(stale.status, 200);
    EXPECT_EQ(JsonValue::parseString(RequestCodec::decode(stale.body))["err_id"].intOrZero(), 2);

    // Still serving after all of that.
    EXPECT_EQ(post(base_ + "/router.php", "ver=1").status, 200);
}

TEST_F(DevServerTest, InjectedFaults)
{
    devserver::DevServerOptions options;
    options.keepGatewayBodies = true;
    startServer(options);
    std::string gameBase;
    const std::string sid = gameLogin(&gameBase)["data"]["sid"].stringOrEmpty();
    JsonArray two;
    two.push_back(request("player.getinfo"));
    two.push_back(request("notification.get_current_notification"));
    const std::string batch = gatewayBody(sid, two, GatewaySecrets::kSignatureSalt);
    const std::string gateway = gameBase + "gateway.php";

    Reply list = get(base_ + "/hot/hot_update_file.json");
    const JsonValue firstEntry = list.json()["data"][0];
    const std::string fileUrl = base_ + "/hot/files/" + firstEntry["path"].stringOrEmpty();

    struct Case {
        const char* endpoint;
        const char* kind;
        std::function<Reply()> send;
        std::function<void(const Reply&)> check;
    } cases[] = {
        {"config", "http500", [&] { return post(base_ + "/router.php", "ver=1"); },
            [](const Reply& r) { EXPECT_EQ(r.status, 500); }},
        {"login", "garbage", [&] { return post(account("/login.php"), "email=a&password=b&mac=c"); },
            [](const Reply& r) {
                EXPECT_EQ(r.status, 200);
                EXPECT_TRUE(r.json().holdsNull());
            }},
        {"gateway", "garbage", [&] { return post(gateway, batch); },
            [](const Reply& r) {
                EXPECT_EQ(r.status, 200);
                EXPECT_TRUE(JsonValue::parseString(RequestCodec::decode(r.body)).holdsNull());
            }},
        {"login", "no_result",
            [&] { return post(account("/login.php"), "email=tester%40example.com&password=secret1&mac=c"); },
            [](const Reply& r) {
                JsonValue v = r.json();
                EXPECT_TRUE(v["data"]["game_server"].holdsArray());
                EXPECT_FALSE(v.hasMember("result"));
            }},
        {"gateway", "no_result", [&] { return post(gateway, batch); },
            [](const Reply& r) {
                JsonValue v = JsonValue::parseString(RequestCodec::decode(r.body));
                EXPECT_TRUE(v.holdsObject());
                EXPECT_FALSE(v.hasMember("result"));
            }},
        {"gateway", "short_result", [&] { return post(gateway, batch); },
            [](const Reply& r) {
                JsonValue v = JsonValue::parseString(RequestCodec::decode(r.body));
                EXPECT_EQ(v["result"].size(), 1u);
            }},
        {"gateway", "long_result", [&] { return post(gateway, batch); },
            [](const Reply& r) {
                JsonValue v = JsonValue::parseString(RequestCodec::decode(r.body));
                EXPECT_EQ(v["result"].size(), 3u);
            }},
        {"gateway", "err_id", [&] { return post(gateway, batch); },
            [](const Reply& r) {
                JsonValue v = JsonValue::parseString(RequestCodec::decode(r.body));
                EXPECT_FALSE(v["err_id"].holdsNull());
            }},
        {"gateway", "bad_crc", [&] { return post(gateway, batch); },
            [](const Reply& r) {
                RequestCodec::Frame frame;
                ASSERT_TRUE(RequestCodec::openFrame(r.body, frame));
                EXPECT_NE(frame.flag, 0);
                EXPECT_EQ(RequestCodec::decode(r.body), r.body);  // rejected by the CRC check
            }},
        {"hot_file", "bad_md5", [&] { return get(fileUrl); },
            [&](const Reply& r) {
                EXPECT_EQ(r.status, 200);
                EXPECT_NE(md5Hex(r.body), firstEntry["md5"].stringOrEmpty());
            }},
        {"hot_list", "cut_short", [&] { return get(base_ + "/hot/hot_update_file.json"); },
            [&](const Reply& r) {
                EXPECT_EQ(r.code, CURLE_PARTIAL_FILE);
                EXPECT_LT(r.body.size(), list.body.size());
            }},
        {"gateway", "cut_short", [&] { return post(gateway, batch); },
            [](const Reply& r) { EXPECT_EQ(r.code, CURLE_PARTIAL_FILE); }},
        {"game_login", "stall",
            [&] { return post(gameBase, "select_token=x&sns_url=y&player_data=%7B%7D", 300); },
            [](const Reply& r) { EXPECT_EQ(r.code, CURLE_OPERATION_TIMEDOUT); }},
        // The other error statuses: the status alone, no body.
        {"config", "http504", [&] { return post(base_ + "/router.php", "ver=1"); },
            [](const Reply& r) {
                EXPECT_EQ(r.status, 504);
                EXPECT_TRUE(r.body.empty());
            }},
        {"login", "http503", [&] { return post(account("/login.php"), "email=a&password=b&mac=c"); },
            [](const Reply& r) { EXPECT_EQ(r.status, 503); }},
        {"game_login", "http408",
            [&] { return post(gameBase, "select_token=x&sns_url=y&player_data=%7B%7D"); },
            [](const Reply& r) { EXPECT_EQ(r.status, 408); }},
        {"hot_list", "http502", [&] { return get(base_ + "/hot/hot_update_file.json"); },
            [](const Reply& r) { EXPECT_EQ(r.status, 502); }},
        {"gateway", "http429", [&] { return post(gateway, batch); },
            [](const Reply& r) {
                EXPECT_EQ(r.status, 429);
                EXPECT_TRUE(r.body.empty());
            }},
        // A body longer than it says: the client reads what is announced, a
        // reply cut in half.
        {"login", "long_body", [&] { return post(account("/login.php"), "email=a&password=b&mac=c"); },
            [](const Reply& r) { EXPECT_TRUE(r.json().holdsNull()) << r.body; }},
        // Slow, yet answered as usual, echoing the batch's stamp.
        {"gateway", "slow", [&] { return post(gateway, batch); },
            [](const Reply& r) {
                JsonValue v = JsonValue::parseString(RequestCodec::decode(r.body));
                EXPECT_EQ(v["stamp"].stringOrEmpty(), "1700000000.500000");
                EXPECT_EQ(v["result"].size(), 2u);
            }},
        // Another request's reply: not this batch's stamp.
        {"gateway", "other_reply", [&] { return post(gateway, batch); },
            [](const Reply& r) {
                JsonValue v = JsonValue::parseString(RequestCodec::decode(r.body));
                EXPECT_TRUE(v.holdsObject());
                EXPECT_NE(v["stamp"].stringOrEmpty(), "1700000000.500000");
            }},
    };
    for (const Case& c : cases) {
        control("fault",
            std::string(R"({"endpoint":")") + c.endpoint + R"(","kind":")" + c.kind + R"(","times":1})");
        SCOPED_TRACE(std::string(c.endpoint) + " " + c.kind);
        c.check(c.send());
        EXPECT_TRUE(logHas(std::string("fault ") + c.kind));
    }

    // Each fault was for one request: the gateway answers normally again,
    // the reply echoing the batch's stamp and each result naming its request.
    JsonValue normal = JsonValue::parseString(RequestCodec::decode(post(gateway, batch).body));
    EXPECT_EQ(normal["result"].size(), 2u);
    EXPECT_EQ(normal["stamp"].stringOrEmpty(), "1700000000.500000");
    EXPECT_EQ(normal["result"][0]["name"].stringOrEmpty(), "player.getinfo");
    EXPECT_EQ(normal["result"][1]["name"].stringOrEmpty(), "notification.get_current_notification");
    // Every gateway body was kept as it arrived, faulted ones included.
    const std::vector<std::string> bodies = server_->gatewayBodies();
    ASSERT_GE(bodies.size(), 8u);
    EXPECT_EQ(bodies.back(), batch);

    // A fault set without a count stays until reset.
    control("fault", R"({"endpoint":"count_install","kind":"http500"})");
    EXPECT_EQ(post(account("/count_install.php"), "mac=a").status, 500);
    EXPECT_EQ(post(account("/count_install.php"), "mac=a").status, 500);
    control("reset", "{}");
    EXPECT_EQ(post(account("/count_install.php"), "mac=a").status, 200);
}

// A fault set for some requests meets only the batches that hold one: the
// city's own requests sent meanwhile pass untouched, and neither count as
// fired nor use the fault up.
TEST_F(DevServerTest, AFaultSetForNamedRequestsMeetsOnlyTheirBatches)
{
    startServer(devserver::DevServerOptions());
    std::string gameBase;
    const std::string sid = gameLogin(&gameBase)["data"]["sid"].stringOrEmpty();
    const std::string gateway = gameBase + "gateway.php";
    auto batchOf = [&](std::initializer_list<const char*> names) {
        JsonArray requests;
        for (const char* name : names)
            requests.push_back(request(name));
        return gatewayBody(sid, requests, GatewaySecrets::kSignatureSalt);
    };
    const std::string poll = batchOf({"notification.get_current_notification"});
    const std::string mail = batchOf({"mail.get_all_mail"});
    const std::string both = batchOf({"player.getinfo", "mail.get_all_mail"});
    auto fired = [&] { return controlPost(base_ + "/_control/fired", "").json()["fired"].intOrZero(); };

    control("fault",
        R"({"endpoint":"gateway","kind":"http503","times":1,"requests":"mail.send_mail,mail.get_all_mail"})");
    EXPECT_EQ(post(gateway, poll).status, 200);
    EXPECT_EQ(fired(), 0);
    EXPECT_EQ(post(gateway, mail).status, 503);
    EXPECT_EQ(fired(), 1);
    EXPECT_TRUE(logHas("fault http503 on gateway [mail.get_all_mail]"));
    EXPECT_EQ(post(gateway, mail).status, 200) << "the one time was used up";

    // A batch that holds a named request among others meets it; a body that
    // cannot be read names none, and is refused as before.
    control("fault", R"({"endpoint":"gateway","kind":"http500","requests":"mail.get_all_mail"})");
    EXPECT_EQ(post(gateway, both).status, 500);
    EXPECT_EQ(post(gateway, RequestCodec::encode("not json at all")).status, 400);
    EXPECT_EQ(post(gateway, poll).status, 200);
    EXPECT_EQ(fired(), 2);

    // Without names, every batch meets it.
    control("fault", R"({"endpoint":"gateway","kind":"http500"})");
    EXPECT_EQ(post(gateway, poll).status, 500);
    EXPECT_EQ(fired(), 3);
}

TEST_F(DevServerTest, FaultsChosenAtStart)
{
    startServer({{"can_visitor", devserver::Fault::Http500}});
    EXPECT_EQ(post(account("/can_visitor.php"), "&mac=x").status, 500);
    EXPECT_EQ(post(account("/can_visitor.php"), "&mac=x").status, 500);
    EXPECT_EQ(post(account("/count_install.php"), "mac=x").status, 200);
}

TEST_F(DevServerTest, BodiesAreLimitedAfterTheirTransferAndContentDecoding)
{
    devserver::DevServerOptions options;
    options.maxBodyBytes = 1 << 20;
    options.maxFormBodyBytes = options.maxBodyBytes;
    startServer(options);
    const int port = server_->port();
    const std::string zeros(5 << 20, '\0');  // inflates from about 5 KB
    const std::string bomb = gzipBytes(zeros);
    const std::string smallForm = gzipBytes("ver=1");
    const std::string head = "POST /router.php HTTP/1.1\r\nHost: x\r\n";
    struct Case {
        const char* name;
        std::string request;
        const char* status;
        const char* logged;
    } cases[] = {
        {"gzip body inflating past the limit",
            head + "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(bomb.size()) + "\r\n\r\n" +
                bomb,
            "HTTP/1.1 413", "refused: decoded body over 1048576 bytes"},
        {"chunked upload past the limit",
            head + "Transfer-Encoding: chunked\r\n\r\n" + chunked(std::string(3 << 20, 'v'), 65536),
            "HTTP/1.1 413", "refused: decoded body over 1048576 bytes"},
        {"announced past the limit", head + "Content-Length: 10000000000\r\n\r\nver=1", "HTTP/1.1 413",
            "refused: body of 10000000000 bytes over 1048576"},
        {"chunked upload to no endpoint",
            "PUT /router.php HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n" +
                chunked(std::string(3 << 20, 'v'), 65536),
            "HTTP/1.1 413", "refused: decoded body over 1048576 bytes"},
        {"small gzip body",
            head + "Content-Encoding: gzip\r\nContent-Length: " + std::to_string(smallForm.size()) +
                "\r\n\r\n" + smallForm,
            "HTTP/1.1 200", "ver 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = rawExchange(port, c.request);
        EXPECT_EQ(answer.substr(0, 12), c.status) << answer.substr(0, 200);
        const std::vector<std::string> lines = server_->logLines();
        ASSERT_FALSE(lines.empty());
        const std::string method = c.request.substr(0, c.request.find(' '));
        EXPECT_EQ(lines.back().find(method + " /router.php -> " + std::string(c.status).substr(9)), 0u)
            << lines.back();
        EXPECT_NE(lines.back().find(c.logged), std::string::npos) << lines.back();
    }
    EXPECT_EQ(post(base_ + "/router.php", "ver=1").status, 200) << "still serving";
}

TEST_F(DevServerTest, SlowClientsDoNotDelayANormalRequestAndAreCutOffAtTheHeadDeadline)
{
    devserver::DevServerOptions options;
    options.requestDeadlineMilliseconds = 2500;
    startServer(options);
    // Sixteen clients each send a byte of a request head every two seconds.
    const std::string head = "POST /router.php HTTP/1.1\r\nHost: x\r\n";
    std::atomic<bool> stop {false};
    std::vector<std::string> answers(16);
    std::vector<std::thread> slow;
    for (size_t i = 0; i < answers.size(); ++i) {
        slow.emplace_back([&, i] {
            const int fd = connectTo(server_->port());
            if (fd < 0)
                return;
            size_t at = 0;
            auto next = std::chrono::steady_clock::now();
            while (!stop && at < head.size()) {
                if (std::chrono::steady_clock::now() >= next) {
                    if (::send(fd, head.data() + at++, 1, MSG_NOSIGNAL) != 1)
                        break;
                    next += std::chrono::seconds(2);
                }
                pollfd p {fd, POLLIN, 0};
                if (::poll(&p, 1, 20) > 0) {
                    answers[i] = readUntilClosed(fd, 1000);
                    break;
                }
            }
            ::close(fd);
        });
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    const auto before = std::chrono::steady_clock::now();
    const Reply normal = post(base_ + "/router.php", "ver=1", 2000);
    EXPECT_EQ(normal.code, CURLE_OK);
    EXPECT_EQ(normal.status, 200);
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(2000));

    // Past the deadline every slow client has been answered and dropped.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(8);
    for (std::thread& t : slow) {
        while (std::chrono::steady_clock::now() < deadline && t.joinable()) {
            t.join();
        }
    }
    stop = true;
    for (const std::string& answer : answers)
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 408") << answer;
    EXPECT_TRUE(logHas("-> 408 refused: request head not complete within 2500 ms"));
}

TEST_F(DevServerTest, HeadsArriveWithoutHoldingAWorker)
{
    devserver::DevServerOptions options;
    options.workerThreads = 2;
    options.requestDeadlineMilliseconds = 60000;
    startServer(options);
    // Three times as many clients as workers: half have sent part of a head,
    // half nothing at all.
    const std::string request = "POST /router.php HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nver=1";
    std::vector<int> slow;
    for (int i = 0; i < 6; ++i) {
        const int fd = connectTo(server_->port());
        ASSERT_GE(fd, 0);
        if (i % 2 == 0)
            ASSERT_TRUE(sendAll(fd, request.substr(0, 20)));
        slow.push_back(fd);
    }
    const Reply normal = post(base_ + "/router.php", "ver=1", 5000);
    EXPECT_EQ(normal.code, CURLE_OK);
    EXPECT_EQ(normal.status, 200);

    // The slow ones were only waited for: each is answered once its request
    // is whole.
    for (size_t i = 0; i < slow.size(); ++i) {
        ASSERT_TRUE(sendAll(slow[i], i % 2 == 0 ? request.substr(20) : request));
        const std::string answer = readUntilClosed(slow[i], 5000);
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << i << ": " << answer;
        ::close(slow[i]);
    }
}

TEST_F(DevServerTest, OneClientHoldsAtMostItsShareOfConnections)
{
    devserver::DevServerOptions options;
    options.maxConnectionsPerClient = 3;
    options.requestDeadlineMilliseconds = 60000;
    startServer(options);
    const int port = server_->port();
    const std::string request = "POST /router.php HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nver=1";
    std::vector<int> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(connectTo(port, "127.0.0.2"));
        ASSERT_GE(held.back(), 0);
    }
    // One more from the same address is refused at once, before it says a thing.
    const int extra = connectTo(port, "127.0.0.2");
    ASSERT_GE(extra, 0);
    const std::string refused = readUntilClosed(extra, 5000);
    ::close(extra);
    EXPECT_EQ(refused.substr(0, 12), "HTTP/1.1 503") << refused;
    EXPECT_TRUE(logHas("connection from 127.0.0.2 -> 503 refused: 3 connections"));

    // Another client is served meanwhile.
    EXPECT_EQ(rawExchange(port, request, 5000, "127.0.0.3").substr(0, 12), "HTTP/1.1 200");

    // The held connections are served, and once they are done the client
    // has its share again.
    for (int fd : held) {
        ASSERT_TRUE(sendAll(fd, request));
        EXPECT_EQ(readUntilClosed(fd, 5000).substr(0, 12), "HTTP/1.1 200");
        ::close(fd);
    }
    EXPECT_EQ(rawExchange(port, request, 5000, "127.0.0.2").substr(0, 12), "HTTP/1.1 200");
}

// A client stuck connecting past its address's cap does not fill the log:
// its first refusal is a line, the others of each second one line with
// their count, written once the second is over (also when the client has
// stopped), and an address left alone for a second starts again with a
// whole line. The seconds are the test's own clock's.
TEST_F(DevServerTest, RefusalsAtTheCapAreLoggedOnceASecondWithTheirCount)
{
    auto moved = std::make_shared<std::atomic<long long>>(0);
    const auto start = std::chrono::steady_clock::now();
    devserver::DevServerOptions options;
    options.maxConnectionsPerClient = 2;
    options.requestDeadlineMilliseconds = 60000;
    options.refusalLogClock = [moved, start] { return start + std::chrono::milliseconds(moved->load()); };
    startServer(options);
    const int port = server_->port();
    std::vector<int> held;
    for (int i = 0; i < 2; ++i) {
        held.push_back(connectTo(port, "127.0.0.2"));
        ASSERT_GE(held.back(), 0);
    }
    // Each refusal read whole before the next: the server has logged or
    // counted it.
    const auto refuse = [port](int times) {
        for (int i = 0; i < times; ++i) {
            const int fd = connectTo(port, "127.0.0.2");
            ASSERT_GE(fd, 0);
            const std::string answer = readUntilClosed(fd, 10000);
            ::close(fd);
            ASSERT_EQ(answer.substr(0, 12), "HTTP/1.1 503") << answer;
        }
    };
    const auto linesWith = [this](const std::string& text) {
        int count = 0;
        for (const std::string& line : server_->logLines())
            count += line.find(text) != std::string::npos ? 1 : 0;
        return count;
    };
    const std::string whole = "connection from 127.0.0.2 -> 503 refused: 2 connections";
    const std::string counted =
        " from 127.0.0.2 in the last second: 2 connections from that address are still "
        "sending their requests, the most one client may hold";
    const auto moveTo = [&moved, &linesWith](long long ms, const std::string& awaited) {
        *moved = ms;
        // Written when the server next looks: at the latest when its wait
        // for the second's end runs out, traffic or none.
        for (int i = 0; i < 1000 && !awaited.empty() && linesWith(awaited) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };

    refuse(50);
    EXPECT_EQ(linesWith(whole), 1);
    EXPECT_EQ(linesWith(counted), 0) << "the second is not over";

    moveTo(1000, "refused 49 more connections" + counted);
    EXPECT_EQ(linesWith("refused 49 more connections" + counted), 1);
    // The next second counts on.
    refuse(1);
    moveTo(2000, "refused 1 more connection" + counted);
    EXPECT_EQ(linesWith("refused 1 more connection" + counted), 1);
    EXPECT_EQ(linesWith(whole), 1);

    // A second without refusals: the address starts again with a whole line.
    moveTo(3000, "");
    refuse(3);
    EXPECT_EQ(linesWith(whole), 2);
    EXPECT_EQ(linesWith(counted), 2);
    for (int fd : held)
        ::close(fd);
}

TEST_F(DevServerTest, OnlyRequestsStillArrivingCountAgainstTheirAddress)
{
    devserver::DevServerOptions options;
    options.maxConnectionsPerClient = 1;
    startServer(options);
    const int port = server_->port();
    const std::string request = "POST /router.php HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nver=1";
    // A request being answered (held on its worker) leaves its address free
    // for the next one.
    ASSERT_TRUE(server_->setFault("config", devserver::Fault::Stall, 1));
    const int stalled = connectTo(port, "127.0.0.2");
    ASSERT_TRUE(sendAll(stalled, request));
    for (int i = 0; i < 100 && !logHas("fault stall on config"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(rawExchange(port, request, 5000, "127.0.0.2").substr(0, 12), "HTTP/1.1 200");
    ::close(stalled);

    // The game's own address has no such limit: everything on this machine
    // connects from it, and a crowd of silent connections there must not
    // lock the game out.
    std::vector<int> silent;
    for (int i = 0; i < 20; ++i) {
        silent.push_back(connectTo(port));
        ASSERT_GE(silent.back(), 0);
    }
    const Reply normal = post(base_ + "/router.php", "ver=1", 5000);
    EXPECT_EQ(normal.code, CURLE_OK);
    EXPECT_EQ(normal.status, 200);
    EXPECT_FALSE(logHas("connection from 127.0.0.1 -> 503"));
    for (int fd : silent)
        ::close(fd);
}

TEST_F(DevServerTest, SlowBodiesAreCutWith408AndHoldNoWorker)
{
    struct Case {
        const char* name;
        int deadlineMs;
        int minRate;
        const char* logged;
    } cases[] = {
        {"behind the least rate", 60000, 1024,
            "-> 408 refused: request body slower than 1024 bytes a second"},
        {"past the deadline", 1500, 0, "-> 408 refused: request body not complete within 1500 ms"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        devserver::DevServerOptions options;
        options.workerThreads = 2;
        options.requestDeadlineMilliseconds = c.deadlineMs;
        options.minBodyBytesPerSecond = c.minRate;
        options.bodyGraceMilliseconds = 500;
        startServer(options);
        const int port = server_->port();
        // Three times as many as workers, each with a whole head and a body
        // that comes a byte every 200 ms.
        const std::string head = "POST /router.php HTTP/1.1\r\nHost: x\r\nContent-Length: 60000\r\n\r\n";
        std::vector<int> slow;
        for (int i = 0; i < 6; ++i) {
            slow.push_back(connectTo(port));
            ASSERT_GE(slow.back(), 0);
            ASSERT_TRUE(sendAll(slow.back(), head + "v"));
        }
        const Reply normal = post(base_ + "/router.php", "ver=1", 5000);
        EXPECT_EQ(normal.code, CURLE_OK);
        EXPECT_EQ(normal.status, 200);

        std::vector<std::string> answers(slow.size());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        size_t open = slow.size();
        while (open && std::chrono::steady_clock::now() < until) {
            for (size_t i = 0; i < slow.size(); ++i) {
                if (slow[i] < 0)
                    continue;
                pollfd p {slow[i], POLLIN, 0};
                if (::poll(&p, 1, 0) > 0) {
                    answers[i] = readUntilClosed(slow[i], 1000);
                    ::close(slow[i]);
                    slow[i] = -1;
                    --open;
                } else {
                    ::send(slow[i], "v", 1, MSG_NOSIGNAL);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        for (size_t i = 0; i < slow.size(); ++i) {
            EXPECT_EQ(answers[i].substr(0, 12), "HTTP/1.1 408") << i << ": " << answers[i];
            if (slow[i] >= 0)
                ::close(slow[i]);
        }
        EXPECT_TRUE(logHas(c.logged));
    }
}

TEST_F(DevServerTest, RequestsBeingReceivedHoldABoundedAmountOfMemory)
{
    devserver::DevServerOptions options;
    options.maxGatheredBytes = 4096;
    options.requestDeadlineMilliseconds = 60000;
    startServer(options);
    const int port = server_->port();
    // One client has sent 3000 bytes of a body and goes on: the next bytes
    // that would take the server past its bound end that client's request.
    const std::string head = "POST /router.php HTTP/1.1\r\nHost: x\r\nContent-Length: 10000\r\n\r\n";
    const int big = connectTo(port, "127.0.0.2");
    ASSERT_TRUE(sendAll(big, head + std::string(3000, 'v')));
    // A small whole request still fits.
    const std::string request = "POST /router.php HTTP/1.1\r\nHost: x\r\nContent-Length: 5\r\n\r\nver=1";
    EXPECT_EQ(rawExchange(port, request, 5000).substr(0, 12), "HTTP/1.1 200");
    ASSERT_TRUE(sendAll(big, std::string(2000, 'v')));
    const std::string refused = readUntilClosed(big, 5000);
    ::close(big);
    EXPECT_EQ(refused.substr(0, 12), "HTTP/1.1 503") << refused;
    EXPECT_TRUE(logHas("POST /router.php -> 503 refused: requests being received hold over 4096 bytes"));
    EXPECT_EQ(rawExchange(port, request, 5000).substr(0, 12), "HTTP/1.1 200") << "the bound is free again";
}

TEST_F(DevServerTest, AnsweredConnectionsLeftOpenHoldNoWorker)
{
    devserver::DevServerOptions options;
    options.workerThreads = 1;
    startServer(options);
    // Each client keeps its connection after its answer, as a client that
    // hopes to send another request on it does. The server closes its side
    // and waits for the client's without a worker: the next client is
    // answered at once, not after the last one's linger.
    const std::string request =
        "POST /router.php HTTP/1.1\r\nHost: x\r\nConnection: keep-alive\r\nContent-Length: 5\r\n\r\nver=1";
    std::vector<int> kept;
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < 10; ++i) {
        kept.push_back(connectTo(server_->port()));
        ASSERT_TRUE(sendAll(kept.back(), request));
        std::string answer;
        char buffer[4096];
        while (answer.find("\r\n\r\n") == std::string::npos) {
            pollfd p {kept.back(), POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0)
                break;
            const ssize_t n = ::recv(kept.back(), buffer, sizeof buffer, 0);
            if (n <= 0)
                break;
            answer.append(buffer, size_t(n));
        }
        EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << i;
    }
    // Ten lingers one after the other would take five seconds.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(2500));
    for (int fd : kept)
        ::close(fd);
}

TEST_F(DevServerTest, AClientThatWaitsForContinueGetsItOnce)
{
    const int fd = connectTo(server_->port());
    ASSERT_GE(fd, 0);
    ASSERT_TRUE(sendAll(
        fd, "POST /router.php HTTP/1.1\r\nHost: x\r\nExpect: 100-continue\r\nContent-Length: 5\r\n\r\n"));
    std::string interim;
    char buffer[256];
    pollfd p {fd, POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 5000), 1) << "no answer before the body";
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    ASSERT_GT(n, 0);
    interim.assign(buffer, size_t(n));
    EXPECT_EQ(interim, "HTTP/1.1 100 Continue\r\n\r\n");
    ASSERT_TRUE(sendAll(fd, "ver=1"));
    const std::string answer = readUntilClosed(fd, 5000);
    ::close(fd);
    EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 200") << answer;
    EXPECT_EQ(answer.find("100 Continue"), std::string::npos) << answer;
}

TEST_F(DevServerTest, LineEndsAndBodyFramingAreUnambiguousOrRefusedAtOnce)
{
    devserver::DevServerOptions options;
    options.requestDeadlineMilliseconds = 60000;  // a head that is not seen to end would hang
    startServer(options);
    const std::string post = "POST /router.php HTTP/1.1\r\nHost: x\r\n";
    struct Case {
        const char* name;
        std::string request;
        const char* status;
        const char* logged;
    } cases[] = {
        {"request line ending in LF", "GET /hot/hot_update_file.json HTTP/1.1\n\n", "HTTP/1.1 400",
            "bare LF"},
        {"every line ending in LF", "GET /hot/hot_update_file.json HTTP/1.1\nHost: x\n\n", "HTTP/1.1 400",
            "bare LF"},
        {"a header line ending in LF", "GET /hot/hot_update_file.json HTTP/1.1\r\nHost: x\n\r\n",
            "HTTP/1.1 400", "bare LF"},
        {"two equal lengths", post + "Content-Length: 5\r\nContent-Length: 5\r\n\r\nver=1", "HTTP/1.1 400",
            "more than one Content-Length"},
        {"two lengths", post + "Content-Length: 5\r\nContent-Length: 3\r\n\r\nver=1", "HTTP/1.1 400",
            "more than one Content-Length"},
        {"a list for a length", post + "Content-Length: 5, 5\r\n\r\nver=1", "HTTP/1.1 400", "not a number"},
        {"length and chunks",
            post + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n" + chunked("ver=1", 5),
            "HTTP/1.1 400", "Content-Length together with Transfer-Encoding"},
        {"chunks and length",
            post + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n" + chunked("ver=1", 5),
            "HTTP/1.1 400", "Content-Length together with Transfer-Encoding"},
        {"an unknown coding", post + "Transfer-Encoding: gzip\r\n\r\nver=1", "HTTP/1.1 400",
            "Transfer-Encoding other than one chunked"},
        {"one length", post + "Content-Length: 5\r\n\r\nver=1", "HTTP/1.1 200", "ver 1"},
        {"chunks alone", post + "Transfer-Encoding: chunked\r\n\r\n" + chunked("ver=1", 2), "HTTP/1.1 200",
            "ver 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string answer = rawExchange(server_->port(), c.request, 5000);
        EXPECT_EQ(answer.substr(0, 12), c.status) << answer.substr(0, 200);
        const std::vector<std::string> lines = server_->logLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_NE(lines.back().find(c.logged), std::string::npos) << lines.back();
        EXPECT_NE(lines.back().find(std::string("-> ") + (c.status + 9)), std::string::npos) << lines.back();
    }
}

TEST_F(DevServerTest, APortIsServedByOneServerOnly)
{
    std::vector<std::string> lines;
    devserver::DevServerOptions options;
    options.contentDir = VM_DEVSERVER_CONTENT_DIR;
    options.port = server_->port();
    options.logSink = [&lines](const std::string& line) { lines.push_back(line); };
    devserver::DevServer second(options);
    EXPECT_FALSE(second.start());
    const std::string taken =
        "cannot bind 127.0.0.1:" + std::to_string(server_->port()) + ": Address already in use";
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find(taken), std::string::npos) << lines.back();

    // The executable says so and ends with a failure.
    int out[2];
    ASSERT_EQ(::pipe(out), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    const std::string program = VM_BINARY_DIR "/tools/devserver/devserver";
    const std::string port = std::to_string(server_->port());
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--port"),
        const_cast<char*>(port.c_str()), const_cast<char*>("--store"), const_cast<char*>(":memory:"),
        nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0) << program;
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    const std::string said = readUntilClosed(out[0], 15000);
    ::close(out[0]);
    // Its output ends as it exits; it is given a moment to be done.
    int status = 0;
    pid_t ended = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (ended == 0) {
        ::kill(pid, SIGTERM);
        ::waitpid(pid, &status, 0);
        ADD_FAILURE() << "a second server kept running on a taken port: " << said;
    }
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 0) << said;
    EXPECT_NE(said.find(taken), std::string::npos) << said;
    EXPECT_NE(said.find("devserver: not serving on 127.0.0.1:" + port), std::string::npos) << said;

    EXPECT_EQ(post(base_ + "/router.php", "ver=1").status, 200) << "the first goes on";
}

// The most connections the kernel queues for the listening socket on `port`
// of this process (-1 when there is none).
int listenBacklogOf(int port)
{
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        const int fd = std::atoi(entry.path().filename().c_str());
        int listening = 0;
        socklen_t size = sizeof listening;
        sockaddr_in address {};
        socklen_t length = sizeof address;
        if (::getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) != 0 || !listening ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
            address.sin_family != AF_INET || ntohs(address.sin_port) != port)
            continue;
        tcp_info info {};
        socklen_t infoSize = sizeof info;
        // For a listening socket the kernel reports its queue's bound here.
        if (::getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &infoSize) == 0)
            return int(info.tcpi_sacked);
    }
    return -1;
}

TEST_F(DevServerTest, TheListenQueueHoldsABurstOfClients)
{
    EXPECT_GE(listenBacklogOf(server_->port()), 500);
    devserver::DevServerOptions options;
    options.listenBacklog = 40;
    startServer(options);
    EXPECT_EQ(listenBacklogOf(server_->port()), 40);
}

TEST_F(DevServerTest, HotUpdateFilesAreStreamedFromTheirFiles)
{
    const std::filesystem::path content =
        std::filesystem::temp_directory_path() / ("devserver-stream-" + std::to_string(::getpid()));
    std::filesystem::remove_all(content);
    std::filesystem::copy(VM_DEVSERVER_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
    std::string big(32 << 20, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = char((i * 2654435761u) >> 13);
    std::ofstream(content / "hotupdate" / "big.bin", std::ios::binary)
        .write(big.data(), std::streamsize(big.size()));
    devserver::DevServerOptions options;
    options.contentDir = content.string();
    startServer(options);
    const std::string bigMd5 = md5Hex(big);
    bool listed = false;
    const JsonValue list = get(base_ + "/hot/hot_update_file.json").json();
    for (const JsonValue& entry : list["data"].arrayOrEmpty())
        listed |= entry["path"].stringOrEmpty() == "big.bin" && entry["md5"].stringOrEmpty() == bigMd5;
    EXPECT_TRUE(listed);

    // Four downloads under way at once, each read only as far as its start:
    // the server holds a small piece of each, not the file.
    const size_t before = vmtest::heapInUse();
    std::vector<int> downloads;
    std::vector<std::string> received(4);
    for (size_t i = 0; i < received.size(); ++i) {
        const int fd = connectTo(server_->port());
        ASSERT_GE(fd, 0);
        ASSERT_TRUE(sendAll(fd, "GET /hot/files/big.bin HTTP/1.1\r\nHost: x\r\n\r\n"));
        char piece[65536];
        while (received[i].size() < sizeof piece) {
            const ssize_t n = ::recv(fd, piece, sizeof piece, 0);
            ASSERT_GT(n, 0);
            received[i].append(piece, size_t(n));
        }
        downloads.push_back(fd);
    }
    const size_t during = vmtest::heapInUse();
    EXPECT_LT(during, before + (8 << 20)) << "held for four downloads of a 32 MB file: " << (during - before);
    std::vector<std::thread> readers;
    for (size_t i = 0; i < downloads.size(); ++i)
        readers.emplace_back([&, i] { received[i] += readUntilClosed(downloads[i], 30000); });
    for (size_t i = 0; i < downloads.size(); ++i) {
        readers[i].join();
        ::close(downloads[i]);
        const size_t body = received[i].find("\r\n\r\n");
        ASSERT_NE(body, std::string::npos);
        EXPECT_EQ(md5Hex(received[i].substr(body + 4)), bigMd5) << i;
    }

    // Resumed far in, spoiled and cut short as before.
    const Reply rest = get(base_ + "/hot/files/big.bin", {"Range: bytes=20000000-"});
    EXPECT_EQ(rest.status, 206);
    EXPECT_EQ(rest.headers.at("content-range"), "bytes 20000000-33554431/33554432");
    EXPECT_TRUE(rest.body == big.substr(20000000));
    control("fault", R"({"endpoint":"hot_file","kind":"bad_md5","times":1})");
    const size_t nearEnd = 7 * 4793485;  // every seventh byte of the file is spoiled
    const Reply spoiled =
        get(base_ + "/hot/files/big.bin", {"Range: bytes=" + std::to_string(nearEnd) + "-"});
    ASSERT_EQ(spoiled.body.size(), big.size() - nearEnd);
    EXPECT_EQ(spoiled.body[0], char(big[nearEnd] ^ 0x5a));
    EXPECT_EQ(spoiled.body.substr(1, 6), big.substr(nearEnd + 1, 6));
    EXPECT_EQ(spoiled.body[7], char(big[nearEnd + 7] ^ 0x5a));
    control("fault", R"({"endpoint":"hot_file","kind":"cut_short","times":1})");
    const Reply cut = get(base_ + "/hot/files/big.bin");
    EXPECT_EQ(cut.code, CURLE_PARTIAL_FILE);
    EXPECT_TRUE(cut.body == big.substr(0, big.size() / 2));
    std::filesystem::remove_all(content);
}

TEST_F(DevServerTest, GatewayBodiesAreKeptOnlyWhenAskedAndOnlyTheNewest)
{
    std::string gameBase;
    std::string sid = gameLogin(&gameBase)["data"]["sid"].stringOrEmpty();
    auto send = [&](const char* name) {
        JsonArray one;
        one.push_back(request(name));
        const std::string body = gatewayBody(sid, one, GatewaySecrets::kSignatureSalt);
        EXPECT_EQ(post(gameBase + "gateway.php", body).status, 200);
        return body;
    };
    send("player.getinfo");
    EXPECT_TRUE(server_->gatewayBodies().empty());

    devserver::DevServerOptions options;
    options.keepGatewayBodies = true;
    options.gatewayBodiesKept = 2;
    startServer(options);
    sid = gameLogin(&gameBase)["data"]["sid"].stringOrEmpty();
    send("player.getinfo");
    const std::string second = send("player.init");
    const std::string third = send("notification.get_current_notification");
    const std::vector<std::string> bodies = server_->gatewayBodies();
    ASSERT_EQ(bodies.size(), 2u);
    EXPECT_TRUE(bodies[0] == second);
    EXPECT_TRUE(bodies[1] == third);
}

TEST_F(DevServerTest, FormPostsAreKeptAsSentAndTestsCanAnswerThemThemselves)
{
    post(base_ + "/router.php", "ver=1%2E0");
    EXPECT_TRUE(server_->formPosts().empty());

    devserver::DevServerOptions options;
    options.keepFormPosts = true;
    options.formPostsKept = 3;
    startServer(options);
    EXPECT_FALSE(server_->handleForm("gateway", nullptr));
    ASSERT_TRUE(
        server_->handleForm("can_visitor", [](const std::string& body, int& status, std::string& reply) {
            status = 200;
            reply = R"({"result": "1", "echo": ")" + body + "\"}";
        }));
    EXPECT_EQ(post(base_ + "/router.php", "ver=1%2E0").json()["result"], JsonValue(1));
    EXPECT_EQ(post(account("/can_visitor.php"), "&mac=D%2D1").json()["echo"], JsonValue("&mac=D%2D1"));
    EXPECT_EQ(post(base_ + "/gone/count_install.php", "mac=x").status, 404);
    EXPECT_EQ(post(account("/count_install.php"), "mac=y").status, 200);
    std::string sid = gameLogin()["data"]["sid"].stringOrEmpty();
    EXPECT_FALSE(sid.empty());

    // The newest three, gateway and control posts aside; the game-server
    // login is a form too.
    const std::vector<devserver::FormPost> posts = server_->formPosts();
    ASSERT_EQ(posts.size(), 3u);
    EXPECT_EQ(posts[0].path, "/account/count_install.php");
    EXPECT_EQ(posts[0].body, "mac=y");
    EXPECT_EQ(posts[1].path, "/account/login.php");
    EXPECT_EQ(posts[2].path, "/game/1/");

    // Without the test's answer the server's own comes back; a fault still
    // comes first.
    ASSERT_TRUE(server_->handleForm("can_visitor", nullptr));
    EXPECT_EQ(post(account("/can_visitor.php"), "&mac=D%2D1").json()["result"], JsonValue(1));
    ASSERT_TRUE(server_->handleForm("config", [](const std::string&, int& status, std::string& reply) {
        status = 200;
        reply = "{}";
    }));
    ASSERT_TRUE(server_->setFault("config", devserver::Fault::Http500, 1));
    EXPECT_EQ(post(base_ + "/router.php", "ver=1").status, 500);
    EXPECT_EQ(post(base_ + "/router.php", "ver=1").body, "{}");
    server_->clearFormPosts();
    EXPECT_TRUE(server_->formPosts().empty());
}

TEST_F(DevServerTest, LogIsABoundedRingOfEscapedLinesThatNameRefusals)
{
    devserver::DevServerOptions options;
    options.logLinesKept = 20;
    startServer(options);
    const int port = server_->port();
    // A path that decodes to a line break must not forge a second line.
    get(base_ + "/hot/files/a%0aGET%20/forged%0d");
    // Refusals of the line and the headers, with what was asked.
    const std::string longPath = "/hot/files/" + std::string(20000, 'p');
    const std::string longLine = rawExchange(port, "GET " + longPath + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(longLine.substr(0, 12), "HTTP/1.1 414") << longLine;
    const std::string bigHeader = rawExchange(
        port, "GET /hot/hot_update_file.json HTTP/1.1\r\nX-Big: " + std::string(10000, 'h') + "\r\n\r\n");
    EXPECT_EQ(bigHeader.substr(0, 12), "HTTP/1.1 431") << bigHeader;
    get(base_ + "/hot/files/" + std::string(3000, 'q'));

    bool forged = false, escaped = false, line414 = false, line431 = false, cut = false;
    for (const std::string& line : server_->logLines()) {
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << line;
        EXPECT_LE(line.size(), 1100u);
        forged |= line.compare(0, 11, "GET /forged") == 0;
        escaped |= line.find("GET /hot/files/a\\nGET /forged\\r -> 404") == 0;
        line414 |= line.find("GET /hot/files/ppp") == 0 &&
            line.find("-> 414 refused: request line over 8192 bytes") != std::string::npos;
        line431 |= line.find("GET /hot/hot_update_file.json -> 431 refused") == 0;
        cut |= line.find("GET /hot/files/qqq") == 0 && line.find("...") != std::string::npos &&
            line.find("-> 404") != std::string::npos && line.size() < 600;
    }
    EXPECT_FALSE(forged);
    EXPECT_TRUE(escaped);
    EXPECT_TRUE(line414);
    EXPECT_TRUE(line431);
    EXPECT_TRUE(cut) << ::testing::PrintToString(server_->logLines());

    for (int i = 0; i < 30; ++i)
        get(base_ + "/hot/files/ring" + std::to_string(i));
    const std::vector<std::string> lines = server_->logLines();
    ASSERT_EQ(lines.size(), 20u);
    EXPECT_EQ(lines.front().find("GET /hot/files/ring10 "), 0u) << lines.front();
    EXPECT_EQ(lines.back().find("GET /hot/files/ring29 "), 0u) << lines.back();
}

TEST_F(DevServerTest, ProtocolPointsForAClientWrittenFromTheText)
{
    // Content with an empty hot-update file.
    const std::filesystem::path content =
        std::filesystem::temp_directory_path() / ("devserver-content-" + std::to_string(::getpid()));
    std::filesystem::remove_all(content);
    std::filesystem::copy(VM_DEVSERVER_CONTENT_DIR, content, std::filesystem::copy_options::recursive);
    std::ofstream(content / "hotupdate" / "empty.bin").close();
    devserver::DevServerOptions options;
    options.contentDir = content.string();
    startServer(options);

    // An encrypted, uncompressed reply is filled out with spaces.
    std::string gameBase;
    const std::string sid = gameLogin(&gameBase)["data"]["sid"].stringOrEmpty();
    JsonArray one;
    one.push_back(request("player.getinfo"));
    const std::string batch = gatewayBody(sid, one, GatewaySecrets::kSignatureSalt);
    const std::string decoded = RequestCodec::decode(post(gameBase + "gateway.php", batch).body);
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(decoded.size() % 16, 0u);
    const size_t end = decoded.find_last_not_of(' ');
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(decoded[end], '}') << "nothing but spaces after the JSON text";
    EXPECT_TRUE(JsonValue::parseString(decoded.substr(0, end + 1)).holdsObject());

    // The hot-update list is resumed like the files.
    const std::string listUrl = base_ + "/hot/hot_update_file.json";
    const Reply list = get(listUrl);
    ASSERT_EQ(list.status, 200);
    const Reply rest = get(listUrl, {"Range: bytes=5-"});
    EXPECT_EQ(rest.status, 206);
    EXPECT_EQ(rest.body, list.body.substr(5));
    EXPECT_EQ(rest.headers.at("content-range"),
        "bytes 5-" + std::to_string(list.body.size() - 1) + "/" + std::to_string(list.body.size()));
    const Reply past = get(listUrl, {"Range: bytes=" + std::to_string(list.body.size()) + "-"});
    EXPECT_EQ(past.status, 416);
    EXPECT_EQ(past.body, "");

    // An empty file asked from its start: the whole of it, nothing else.
    const Reply empty = get(base_ + "/hot/files/empty.bin", {"Range: bytes=0-"});
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body, "");
    EXPECT_EQ(empty.headers.count("content-range"), 0u);
    EXPECT_EQ(empty.headers.at("content-length"), "0");

    // An injected 500 has no body, wherever it fires.
    control("fault", R"({"endpoint":"config","kind":"http500","times":1})");
    const Reply failed = post(base_ + "/router.php", "ver=1");
    EXPECT_EQ(failed.status, 500);
    EXPECT_EQ(failed.body, "");
    control("fault", R"({"endpoint":"hot_file","kind":"http500","times":1})");
    EXPECT_EQ(get(base_ + "/hot/files/empty.bin").body, "");

    // A fault the endpoint cannot show is refused with the reason.
    struct Refusal {
        const char* request;
        const char* reason;
    } refusals[] = {
        {R"({"endpoint":"gateway","kind":"bad_md5"})", "fault bad_md5 does not apply to gateway"},
        {R"({"endpoint":"login","kind":"short_result"})", "fault short_result does not apply to login"},
        {R"({"endpoint":"hot_list","kind":"no_result"})", "fault no_result does not apply to hot_list"},
        {R"({"endpoint":"hot_file","kind":"result_not_array"})",
            "fault result_not_array does not apply to hot_file"},
    };
    for (const Refusal& r : refusals) {
        SCOPED_TRACE(r.request);
        const Reply refused = controlPost(base_ + "/_control/fault", r.request);
        EXPECT_EQ(refused.status, 400);
        EXPECT_EQ(refused.json()["error"].stringOrEmpty(), r.reason);
    }
    EXPECT_FALSE(server_->setFault("gateway", devserver::Fault::BadMd5));

    // A fault kind gives "result" that is no array.
    control("fault", R"({"endpoint":"gateway","kind":"result_not_array","times":1})");
    const JsonValue odd =
        JsonValue::parseString(RequestCodec::decode(post(gameBase + "gateway.php", batch).body));
    EXPECT_TRUE(odd["result"].holdsObject());
    EXPECT_EQ(odd["result"]["0"]["data"]["user"]["uid"].stringOrEmpty(), "10001");
    std::filesystem::remove_all(content);
}

}  // namespace
