// What guards the development server's accounts: passwords kept as salted,
// slow hashes and checked in constant time, a bound on the accounts one
// address makes a minute, and account posts a web page sent refused.
#include "tools/devserver/AccountQuota.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/PasswordHash.h"

#include "game/foundation/json/JsonBox.h"
#include "support/control_token.h"
#include "support/http_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using JsonBox::JsonValue;

namespace accountguards {

TEST(PasswordHash, AKeptFormIsSaltedAndChecksOnlyItsPassword)
{
    const std::string kept = devserver::hashPassword("secret9", 1000);
    EXPECT_EQ(kept.rfind("pbkdf2-sha256$1000$", 0), 0u) << kept;
    EXPECT_EQ(kept.find("secret9"), std::string::npos);
    EXPECT_TRUE(devserver::isPasswordHash(kept));
    EXPECT_TRUE(devserver::passwordMatches("secret9", kept));
    EXPECT_NE(devserver::hashPassword("secret9", 1000), kept) << "each hash has a salt of its own";
    EXPECT_EQ(devserver::hashPassword("secret9").rfind(
                  "pbkdf2-sha256$" + std::to_string(devserver::kPasswordHashIterations) + "$", 0),
        0u);

    std::string otherDigest = kept;
    otherDigest.back() = otherDigest.back() == '0' ? '1' : '0';
    const struct {
        const char* name;
        std::string password;
        std::string kept;
    } refused[] = {
        {"another password", "secret8", kept},
        {"another case", "SECRET9", kept},
        {"the password in clear", "secret9", "secret9"},
        {"a digest changed", "secret9", otherDigest},
        {"no salt", "secret9", "pbkdf2-sha256$1000$$" + kept.substr(kept.rfind('$') + 1)},
        {"iterations past the bound", "secret9", "pbkdf2-sha256$999999999$" + kept.substr(19)},
        {"another scheme", "secret9", "md5$1000$" + kept.substr(19)},
        {"nothing", "", ""},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(devserver::passwordMatches(r.password, r.kept)) << r.name;
    EXPECT_FALSE(devserver::isPasswordHash("secret9"));
}

// Kept forms made by another PBKDF2 with HMAC-SHA-256 (Python's hashlib):
// a password longer than the hash's block is hashed into its key, an empty
// one is a key of zeros, one round is the first alone.
TEST(PasswordHash, KeptFormsMadeElsewhereAreChecked)
{
    const struct {
        std::string password;
        std::string kept;
    } forms[] = {
        {"secret9",
            "pbkdf2-sha256$1000$00112233445566778899aabbccddeeff$"
            "185f950f5dd8900c17388c28773ed8e65128bb0ea4e4203bfde1a009b47f17b3"},
        {std::string(70, 'x'),
            "pbkdf2-sha256$3$0f0e0d0c0b0a09080706050403020100$"
            "329f79602c33a1674ce5594eb30f18bdef4055090ce37c51c71dd05d07176277"},
        {"", "pbkdf2-sha256$1$ab$36082b413853542afd6adfbf591ac3a1947ddf3a0797fbc929bcdd47fb0a002b"},
    };
    for (const auto& form : forms) {
        EXPECT_TRUE(devserver::passwordMatches(form.password, form.kept)) << form.kept;
        EXPECT_FALSE(devserver::passwordMatches(form.password + "!", form.kept)) << form.kept;
    }
}

TEST(AccountQuota, AnAddressMakesItsBoundInAnyMinute)
{
    using Clock = devserver::AccountQuota::Clock;
    devserver::AccountQuota quota(2);
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(quota.take("10.0.0.1", start));
    EXPECT_TRUE(quota.take("10.0.0.1", start + std::chrono::seconds(30)));
    EXPECT_FALSE(quota.take("10.0.0.1", start + std::chrono::seconds(31)));
    EXPECT_TRUE(quota.take("10.0.0.2", start + std::chrono::seconds(31))) << "each address its own";
    EXPECT_FALSE(quota.take("10.0.0.1", start + std::chrono::seconds(59)));
    EXPECT_TRUE(quota.take("10.0.0.1", start + std::chrono::seconds(60))) << "the first has left the minute";
    EXPECT_FALSE(quota.take("10.0.0.1", start + std::chrono::seconds(61)));
    quota.clear();
    EXPECT_TRUE(quota.take("10.0.0.1", start + std::chrono::seconds(61)));

    devserver::AccountQuota unbounded(0);
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(unbounded.take("10.0.0.1", start));
}

class AccountGuardsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }

    void start(int accountsPerMinute)
    {
        devserver::DevServerOptions options;
        options.contentDir = VM_DEVSERVER_CONTENT_DIR;
        options.replyMode = devserver::ReplyMode::Plain;
        options.controlToken = "account-guards-control-token";
        options.accountsPerMinute = accountsPerMinute;
        options.passwordHashIterations = vmtest::kTestPasswordHashIterations;
        options.logSink = [this](const std::string& line) { lines_.push_back(line); };
        server_.reset(new devserver::DevServer(options));
        ASSERT_TRUE(server_->start());
    }

    vmtest::HttpReply post(
        const std::string& endpoint, const std::string& form, const std::vector<std::string>& headers = {})
    {
        return vmtest::httpTransfer(server_->baseUrl() + "/account/" + endpoint, &form, headers);
    }

    JsonValue answer(const std::string& endpoint, const std::string& form)
    {
        const vmtest::HttpReply reply = post(endpoint, form);
        EXPECT_EQ(reply.status, 200) << endpoint << " " << form << ": " << reply.body;
        return JsonValue::parseString(reply.body);
    }

    std::vector<std::string> lines_;
    std::unique_ptr<devserver::DevServer> server_;
};

// Past its bound an address makes no account, by any endpoint that makes
// one, with the code whose string-table row says why; the accounts it has
// still log in, and a reset (the roads' rounds) starts the count anew.
TEST_F(AccountGuardsTest, AccountsPastTheBoundAreRefusedAndNoneMade)
{
    start(3);
    std::vector<std::string> uids;
    for (const char* mac : {"quota-1", "quota-2", "quota-3"}) {
        const JsonValue made = answer("visitor_login.php", std::string("mac=") + mac);
        ASSERT_EQ(made["result"].intOrZero(), 1) << made;
        uids.push_back(made["data"]["player_data"]["uid"].stringOrEmpty());
    }
    const struct {
        const char* endpoint;
        const char* form;
    } making[] = {
        {"visitor_login.php", "mac=quota-4"},
        {"register.php", "email=quota%40example.com&password=secret9&mac=quota-4"},
        {"login_facebook.php", "token=quota-token&mac=quota-4"},
        {"login_channel.php", "tokenKey=quota-key&mac=quota-4"},
    };
    for (const auto& m : making) {
        const JsonValue refused = answer(m.endpoint, m.form);
        EXPECT_EQ(refused["result"].intOrZero(), 0) << m.endpoint << ": " << refused;
        EXPECT_EQ(refused["data"].intOrZero(), devserver::kErrorTooManyAccounts) << m.endpoint;
    }
    ASSERT_NE(devserver::findErrorCode(devserver::kErrorTooManyAccounts), nullptr);
    // Nothing was made: the address's accounts log in as they were, and the
    // refused e-mail address is free.
    EXPECT_EQ(
        answer("visitor_login.php", "mac=quota-2")["data"]["player_data"]["uid"].stringOrEmpty(), uids[1]);
    EXPECT_EQ(
        answer("login.php", "email=tester%40example.com&password=secret1&mac=t")["result"].intOrZero(), 1);
    EXPECT_EQ(answer("forgot_password.php", "email=quota%40example.com")["data"].intOrZero(), 10001)
        << "no account of that address";

    const std::string none = "{}";
    ASSERT_EQ(vmtest::httpTransfer(server_->baseUrl() + "/_control/reset", &none,
                  {"Content-Type: application/json", "X-Control-Token: account-guards-control-token"})
                  .status,
        200);
    EXPECT_EQ(answer("visitor_login.php", "mac=quota-4")["result"].intOrZero(), 1);
}

// An account without a password (a social or channel login's, which has
// no e-mail address either) is no one's to log into by e-mail: an empty
// address and password, or any password, are wrong credentials, as for an
// address no account has; the account still logs in by its token.
TEST_F(AccountGuardsTest, AnAccountWithoutAPasswordIsNotLoggedIntoByEMail)
{
    start(0);
    const JsonValue social = answer("login_facebook.php", "token=no-password-token&mac=s");
    ASSERT_EQ(social["result"].intOrZero(), 1) << social;
    const std::string uid = social["data"]["player_data"]["uid"].stringOrEmpty();
    for (const char* form :
        {"email=&password=&mac=s", "email=&password=x&mac=s", "email=nobody%40example.com&password=&mac=s"}) {
        const JsonValue login = answer("login.php", form);
        EXPECT_EQ(login["result"].intOrZero(), 0) << form << ": " << login;
        EXPECT_EQ(login["data"].intOrZero(), 1) << form << ": wrong e-mail or password";
    }
    EXPECT_EQ(answer("login_facebook.php", "token=no-password-token&mac=s")["data"]["player_data"]["uid"]
                  .stringOrEmpty(),
        uid);
}

// A post a web page could send (a form or a script of any site, or of a
// name made to point at this machine) is refused before its body is read
// and makes nothing; the game's own posts carry neither header and pass.
TEST_F(AccountGuardsTest, AnAccountPostAWebPageSentIsRefused)
{
    start(devserver::kAccountsPerMinute);
    const std::string port = std::to_string(server_->port());
    const std::string form = "email=page%40example.com&password=secret9&mac=page";
    const struct {
        const char* name;
        std::vector<std::string> headers;
    } pages[] = {
        {"another site", {"Origin: https://evil.example"}},
        {"a sandboxed page", {"Origin: null"}},
        {"a name pointed here", {"Origin: http://evil.example:" + port}},
        {"a fetch of another site", {"Sec-Fetch-Site: cross-site"}},
        {"a fetch of a sibling site", {"Sec-Fetch-Site: same-site"}},
        {"two origins", {"Origin: http://127.0.0.1:" + port, "Origin: https://evil.example"}},
    };
    for (const auto& page : pages) {
        for (const char* endpoint : {"register.php", "login.php", "visitor_login.php"}) {
            const vmtest::HttpReply reply = post(endpoint, form, page.headers);
            EXPECT_EQ(reply.status, 403) << page.name << " " << endpoint << ": " << reply.body;
        }
        EXPECT_NE(lines_.back().find("refused: "), std::string::npos) << lines_.back();
    }
    // Nothing was made: the e-mail address is free.
    EXPECT_EQ(answer("forgot_password.php", "email=page%40example.com")["data"].intOrZero(), 10001);

    const struct {
        const char* name;
        std::vector<std::string> headers;
    } own[] = {
        {"the game's own client", {}},
        {"this server's own origin", {"Origin: http://127.0.0.1:" + port}},
        {"a request the user typed", {"Sec-Fetch-Site: none"}},
    };
    int n = 0;
    for (const auto& o : own) {
        const std::string mac = "own-" + std::to_string(n++);
        const vmtest::HttpReply reply = post("visitor_login.php", "mac=" + mac, o.headers);
        EXPECT_EQ(reply.status, 200) << o.name << ": " << reply.body;
        EXPECT_EQ(JsonValue::parseString(reply.body)["result"].intOrZero(), 1) << o.name;
    }
    EXPECT_EQ(answer("register.php", form)["result"].intOrZero(), 1);
    EXPECT_EQ(answer("login.php", form)["result"].intOrZero(), 1);
}

}  // namespace accountguards
