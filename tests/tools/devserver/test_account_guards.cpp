// What guards the development server's accounts: passwords kept as salted,
// slow hashes and checked in constant time, a bound on the accounts one
// address makes a minute, a bound on the failed logins of an account and of
// an address, and account posts a web page sent refused.
#include "tools/devserver/AccountQuota.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/HashingPool.h"
#include "tools/devserver/LoginGuard.h"
#include "tools/devserver/PasswordHash.h"

#include "game/foundation/json/JsonBox.h"
#include "support/control_token.h"
#include "support/http_client.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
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

// What it holds is the addresses of the last minute: those whose minute ran
// out go as new accounts are made, a few at each, the first to run out
// first; an address that comes back after its minute starts afresh, and one
// still inside it keeps its count, however many others come and go.
TEST(AccountQuota, AddressesLeaveAsTheirMinuteRunsOut)
{
    using Clock = devserver::AccountQuota::Clock;
    devserver::AccountQuota quota(1);
    const Clock::time_point start = Clock::now();
    const auto address = [](const char* side, int n) {
        return std::string(side) + "." + std::to_string(n / 250) + "." + std::to_string(n % 250);
    };
    // 5,000 addresses, one every 10 ms.
    for (int n = 0; n < 5000; ++n)
        ASSERT_TRUE(quota.take(address("10.1", n), start + std::chrono::milliseconds(10 * n)));
    EXPECT_EQ(quota.addressesKept(), 5000u);
    EXPECT_FALSE(quota.take(address("10.1", 4999), start + std::chrono::seconds(59)));
    EXPECT_EQ(quota.addressesKept(), 5000u) << "nothing has run out yet";

    // At 100 s the 4,001 made by 40 s have run out, the last 999 have not.
    // New addresses sweep out a few each, more than the one they add, until
    // only the addresses of the last minute are held.
    const Clock::time_point later = start + std::chrono::seconds(100);
    const std::size_t ranOut = 4001, live = 999;
    for (std::size_t n = 0; n < 1500; ++n) {
        ASSERT_TRUE(quota.take(address("10.2", int(n)), later));
        const std::size_t swept =
            std::min(ranOut, (n + 1) * std::size_t(devserver::kAccountQuotaSweptPerTake));
        ASSERT_EQ(quota.addressesKept(), live + (n + 1) + (ranOut - swept)) << n;
    }
    EXPECT_FALSE(quota.take(address("10.1", 4999), later)) << "inside its minute: its count holds";
    EXPECT_TRUE(quota.take(address("10.1", 7), later)) << "its minute ran out: it starts afresh";
    EXPECT_FALSE(quota.take(address("10.1", 7), later + std::chrono::seconds(59)));
}

// The server's clock moved on moves the quota's minute on with it; moved
// back (a leap the store refused, undone), no count is lost.
TEST(AccountQuota, TheMinuteIsTheServersClocks)
{
    using Clock = devserver::AccountQuota::Clock;
    std::atomic<long long> leap {0};
    devserver::AccountQuota quota(2, &leap);
    const Clock::time_point start = Clock::now();
    EXPECT_TRUE(quota.take("10.0.0.1", start));
    EXPECT_TRUE(quota.take("10.0.0.1", start));
    EXPECT_FALSE(quota.take("10.0.0.1", start + std::chrono::seconds(1)));
    leap = 60;
    EXPECT_TRUE(quota.take("10.0.0.1", start + std::chrono::seconds(1))) << "the minute has passed";
    leap = 0;
    EXPECT_TRUE(quota.take("10.0.0.1", start + std::chrono::seconds(2)));
    EXPECT_FALSE(quota.take("10.0.0.1", start + std::chrono::seconds(3)))
        << "the account made on the leapt clock still counts";
    EXPECT_TRUE(quota.take("10.0.0.1", start + std::chrono::seconds(62)))
        << "the one made at 2 s ran out, the leapt one did not";
    EXPECT_FALSE(quota.take("10.0.0.1", start + std::chrono::seconds(63)));
}

// Each side counts on its own within any 60 seconds: an account's failures
// from one address, an account's from every address, an address's to any
// account; a stranger's guesses lock the account out from his own address,
// not from the owner's, until guesses spread over several addresses reach
// the account's ceiling. A login taken back (its password matched) never
// counts; a key with nothing left in the window is free again.
TEST(LoginGuard, FailuresAreBoundedPerAccountAndAddressPerAccountAndPerAddress)
{
    devserver::LoginGuard guard({2, 5, 4});
    const long long t = 1000000;
    // A stranger's two guesses at a@x lock it out from his address alone:
    // the owner's address is free, and so are the stranger's other guesses.
    EXPECT_TRUE(guard.take("a@x", "10.0.0.9", t));
    EXPECT_TRUE(guard.take("a@x", "10.0.0.9", t + 10));
    EXPECT_FALSE(guard.take("a@x", "10.0.0.9", t + 11));
    EXPECT_TRUE(guard.take("a@x", "10.0.0.1", t + 11)) << "the owner's address is not locked out";
    guard.forgive("a@x", "10.0.0.1", t + 11);  // the owner's password matched
    EXPECT_TRUE(guard.take("b@x", "10.0.0.9", t + 12));
    EXPECT_TRUE(guard.take("c@x", "10.0.0.9", t + 13));
    // 10.0.0.9 has four: refused for every account, while 10.0.0.2 is not.
    EXPECT_FALSE(guard.take("d@x", "10.0.0.9", t + 14));
    EXPECT_TRUE(guard.take("d@x", "10.0.0.2", t + 14));
    // Guesses at a@x spread over addresses: two from the stranger, three
    // more from three others reach its ceiling of five, which holds from
    // every address, the owner's too.
    EXPECT_TRUE(guard.take("a@x", "10.0.0.3", t + 15));
    EXPECT_TRUE(guard.take("a@x", "10.0.0.4", t + 16));
    EXPECT_TRUE(guard.take("a@x", "10.0.0.5", t + 17));
    EXPECT_FALSE(guard.take("a@x", "10.0.0.1", t + 18)) << "the ceiling holds for the owner too";
    EXPECT_FALSE(guard.take("a@x", "10.0.0.6", t + 18));
    // A refused login counted nothing: b@x from 10.0.0.2 still has room.
    EXPECT_TRUE(guard.take("b@x", "10.0.0.2", t + 18));
    // The stranger's first guess leaves the minute at t + 60: the ceiling
    // has room for one more, his address for one guess at a@x.
    EXPECT_FALSE(guard.take("a@x", "10.0.0.1", t + 59));
    EXPECT_TRUE(guard.take("a@x", "10.0.0.9", t + 60));
    EXPECT_FALSE(guard.take("a@x", "10.0.0.1", t + 61));
    guard.clear();
    EXPECT_TRUE(guard.take("a@x", "10.0.0.1", t + 62)) << "a reset forgets the counts";

    devserver::LoginGuard unbounded({0, 0, 0});
    for (int i = 0; i < 1000; ++i)
        ASSERT_TRUE(unbounded.take("a@x", "10.0.0.1", t));
    EXPECT_EQ(unbounded.pairsKept() + unbounded.accountsKept() + unbounded.addressesKept(), 0u)
        << "nothing to remember";
}

// A registration counts on its address's side alone, with the failed
// logins from there: it names no account to lock out. One forgiven (its
// account made) leaves the count as it was.
TEST(LoginGuard, RegistrationsCountAgainstTheirAddressAlone)
{
    devserver::LoginGuard guard({1, 1, 3});
    const long long t = 2000000;
    EXPECT_TRUE(guard.takeRegistration("10.0.0.1", t));
    guard.forgiveRegistration("10.0.0.1", t);
    EXPECT_TRUE(guard.takeRegistration("10.0.0.1", t + 1));
    EXPECT_TRUE(guard.take("a@x", "10.0.0.1", t + 2));
    EXPECT_TRUE(guard.takeRegistration("::ffff:10.0.0.1", t + 3)) << "the same address";
    EXPECT_FALSE(guard.takeRegistration("10.0.0.1", t + 4));
    EXPECT_FALSE(guard.take("b@x", "10.0.0.1", t + 4)) << "registrations and failed logins share the bound";
    EXPECT_TRUE(guard.takeRegistration("10.0.0.2", t + 4));
    EXPECT_EQ(guard.accountsKept(), 1u) << "a@x alone: registrations name no account";
    EXPECT_EQ(guard.pairsKept(), 1u);
    EXPECT_TRUE(guard.takeRegistration("10.0.0.1", t + 61)) << "the first left the minute";
}

// One client holds a whole IPv6 /64: its addresses count as one, an IPv4
// address as itself however it is written.
TEST(LoginGuard, AnIPv6AddressCountsWithItsSlash64)
{
    const struct {
        const char* address;
        const char* key;
    } keys[] = {
        {"10.0.0.1", "10.0.0.1"},
        {"::ffff:10.0.0.1", "10.0.0.1"},
        {"2001:db8:1:2:3:4:5:6", "2001:db8:1:2::/64"},
        {"2001:db8:1:2:ffff::1", "2001:db8:1:2::/64"},
        {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
        {"::1", "::/64"},
        {"not an address", "not an address"},
    };
    for (const auto& k : keys)
        EXPECT_EQ(devserver::LoginGuard::addressKey(k.address), k.key) << k.address;

    devserver::LoginGuard guard({0, 0, 2});
    EXPECT_TRUE(guard.take("a@x", "2001:db8:1:2::10", 100));
    EXPECT_TRUE(guard.take("b@x", "2001:db8:1:2::11", 100));
    EXPECT_FALSE(guard.take("c@x", "2001:db8:1:2:abcd::12", 100));
    EXPECT_TRUE(guard.take("c@x", "2001:db8:1:3::12", 100));
}

// Failures from ever new addresses to ever new e-mail addresses keep the
// guard within its keys on every side, the one whose newest failure is
// oldest forgotten first; a minute after the last failure the next one
// sweeps out the rest.
TEST(LoginGuard, AFloodOfNewKeysKeepsTheGuardWithinItsKeys)
{
    devserver::LoginGuard guard({2, 2, 2}, 100);
    const long long t = 5000;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_TRUE(guard.take("flood-" + std::to_string(i), "10.1." + std::to_string(i), t + i / 100));
        ASSERT_TRUE(guard.takeRegistration("10.3." + std::to_string(i), t + i / 100));
        ASSERT_LE(guard.pairsKept(), 100u);
        ASSERT_LE(guard.accountsKept(), 100u);
        ASSERT_LE(guard.addressesKept(), 100u);
    }
    EXPECT_EQ(guard.pairsKept(), 100u);
    EXPECT_EQ(guard.accountsKept(), 100u);
    EXPECT_EQ(guard.addressesKept(), 100u);
    // The newest is kept: one more failure fills its bound of two.
    EXPECT_TRUE(guard.take("flood-999", "10.2.0.1", t + 9));
    EXPECT_FALSE(guard.take("flood-999", "10.2.0.2", t + 9));
    // The oldest was forgotten: it has its two again.
    EXPECT_TRUE(guard.take("flood-0", "10.2.0.3", t + 9));
    EXPECT_TRUE(guard.take("flood-0", "10.2.0.4", t + 9));
    EXPECT_FALSE(guard.take("flood-0", "10.2.0.5", t + 9));
    EXPECT_TRUE(guard.take("late", "10.4.0.1", t + 70));
    EXPECT_EQ(guard.pairsKept(), 1u);
    EXPECT_EQ(guard.accountsKept(), 1u);
    EXPECT_EQ(guard.addressesKept(), 1u);
}

class AccountGuardsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { curl_global_init(CURL_GLOBAL_DEFAULT); }

    void start(int accountsPerMinute, devserver::DevServerOptions options = {})
    {
        options.contentDir = VM_DEVSERVER_CONTENT_DIR;
        options.replyMode = devserver::ReplyMode::Plain;
        options.controlToken = "account-guards-control-token";
        options.accountsPerMinute = accountsPerMinute;
        options.passwordHashIterations = vmtest::kTestPasswordHashIterations;
        options.logSink = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(linesMutex_);
            lines_.push_back(line);
        };
        server_.reset(new devserver::DevServer(options));
        ASSERT_TRUE(server_->start());
    }

    bool reset()
    {
        const std::string none = "{}";
        return vmtest::httpTransfer(server_->baseUrl() + "/_control/reset", &none,
                   {"Content-Type: application/json", "X-Control-Token: account-guards-control-token"})
                   .status == 200;
    }

    // A post from the loopback address `from` (empty: 127.0.0.1).
    vmtest::HttpReply post(const std::string& endpoint, const std::string& form,
        const std::vector<std::string>& headers = {}, const std::string& from = "")
    {
        return vmtest::httpTransfer(server_->baseUrl() + "/account/" + endpoint, &form, headers, 10000, from);
    }

    JsonValue answer(const std::string& endpoint, const std::string& form, const std::string& from = "")
    {
        const vmtest::HttpReply reply = post(endpoint, form, {}, from);
        EXPECT_EQ(reply.status, 200) << endpoint << " " << form << " from " << from << ": " << reply.body;
        return JsonValue::parseString(reply.body);
    }

    // What a post was answered: 0 for a success, else its code.
    int codeOf(const std::string& endpoint, const std::string& form, const std::string& from = "")
    {
        const JsonValue reply = answer(endpoint, form, from);
        return reply["result"].intOrZero() == 1 ? 0 : reply["data"].intOrZero();
    }

    bool logged(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(linesMutex_);
        for (const std::string& line : lines_)
            if (line.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::mutex linesMutex_;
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

    // The minute is the server's clock's: half of it moved on, the address
    // is still refused; the other half, and it may make one more.
    ASSERT_TRUE(server_->advanceClock(30));
    EXPECT_EQ(
        answer("visitor_login.php", "mac=quota-4")["data"].intOrZero(), devserver::kErrorTooManyAccounts);
    ASSERT_TRUE(server_->advanceClock(30));
    EXPECT_EQ(answer("visitor_login.php", "mac=quota-4")["result"].intOrZero(), 1);
    EXPECT_EQ(answer("visitor_login.php", "mac=quota-5")["result"].intOrZero(), 1);

    ASSERT_TRUE(reset());
    EXPECT_EQ(answer("visitor_login.php", "mac=quota-6")["result"].intOrZero(), 1);
}

// Past an account's bound a login is refused with the code whose row says
// why, the right password too, and its password is not checked (no hash is
// spent); logins that succeed never count; a minute of the server's clock,
// or a reset, makes room again. An address's bound holds across accounts.
TEST_F(AccountGuardsTest, FailedLoginsPastTheBoundAreRefusedWithoutAHash)
{
    auto pool = std::make_shared<devserver::HashingPool>(1, 4);
    devserver::DevServerOptions options;
    options.failedLoginsPerAccount = 3;
    options.failedLoginsPerAddress = 5;
    options.refusedLoginHoldMilliseconds = 0;  // held answers have their own test
    options.hashingPool = pool;
    start(0, options);
    const std::string wrong = "email=tester%40example.com&password=wrong9&mac=t";
    const std::string right = "email=tester%40example.com&password=secret1&mac=t";
    auto code = [&](const std::string& form) {
        const JsonValue reply = answer("login.php", form);
        return reply["result"].intOrZero() == 1 ? 0 : reply["data"].intOrZero();
    };
    const int wrongCredentials = 1;
    EXPECT_EQ(code(wrong), wrongCredentials);
    EXPECT_EQ(code(wrong), wrongCredentials);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(code(right), 0) << "a login that succeeds does not count";
    EXPECT_EQ(code(wrong), wrongCredentials);

    const size_t hashes = pool->done();
    EXPECT_EQ(code(wrong), devserver::kErrorTooManyFailedLogins);
    EXPECT_EQ(code(right), devserver::kErrorTooManyFailedLogins) << "the bound holds for the owner too";
    EXPECT_EQ(pool->done(), hashes) << "a refused login checks no password";
    const devserver::ErrorCode* refusal = devserver::findErrorCode(devserver::kErrorTooManyFailedLogins);
    ASSERT_NE(refusal, nullptr);
    EXPECT_NE(std::string(refusal->text).find("登录"), std::string::npos) << refusal->text;

    ASSERT_TRUE(server_->advanceClock(60));
    EXPECT_EQ(code(right), 0) << "the failures left the minute of the server's clock";

    // Five failures from this address, to three accounts (an unknown
    // address among them), none past its own bound: the address is refused
    // for every account.
    for (const char* form : {"email=verified%40example.com&password=wrong9&mac=t",
             "email=verified%40example.com&password=wrong8&mac=t",
             "email=nobody%40example.com&password=x&mac=t", "email=nobody%40example.com&password=y&mac=t",
             "email=tester%40example.com&password=z&mac=t"})
        EXPECT_EQ(code(form), wrongCredentials) << form;
    EXPECT_EQ(
        code("email=verified%40example.com&password=secret2&mac=t"), devserver::kErrorTooManyFailedLogins);
    ASSERT_TRUE(reset());
    EXPECT_EQ(code("email=verified%40example.com&password=secret2&mac=t"), 0) << "a reset forgets the counts";
}

// A stranger's guesses lock an account out from the stranger's address
// alone: its owner, from another address, logs in with the right password
// meanwhile. Guesses spread over several addresses reach the account's
// ceiling, which holds from every address; refused logins spend no hash.
TEST_F(AccountGuardsTest, AStrangerCannotLockTheOwnerOut)
{
    auto pool = std::make_shared<devserver::HashingPool>(1, 4);
    devserver::DevServerOptions options;
    options.failedLoginsPerAccountAddress = 3;
    options.failedLoginsPerAccount = 7;
    options.failedLoginsPerAddress = 30;
    options.refusedLoginHoldMilliseconds = 0;
    options.hashingPool = pool;
    start(0, options);
    const std::string wrong = "email=tester%40example.com&password=wrong9&mac=t";
    const std::string right = "email=tester%40example.com&password=secret1&mac=t";
    const int wrongCredentials = 1;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(codeOf("login.php", wrong, "127.0.0.2"), wrongCredentials) << i;
    size_t hashes = pool->done();
    EXPECT_EQ(codeOf("login.php", wrong, "127.0.0.2"), devserver::kErrorTooManyFailedLogins);
    EXPECT_EQ(codeOf("login.php", right, "127.0.0.2"), devserver::kErrorTooManyFailedLogins)
        << "the stranger's address is locked out of the account, the right password too";
    EXPECT_EQ(pool->done(), hashes) << "a refused login checks no password";
    EXPECT_EQ(codeOf("login.php", right), 0) << "the owner, from another address, logs in";
    EXPECT_EQ(codeOf("login.php", "email=verified%40example.com&password=secret2&mac=t", "127.0.0.2"), 0)
        << "the stranger's address is locked out of that account alone";

    // Four more guesses from two more addresses: seven in all, the ceiling.
    for (const char* from : {"127.0.0.3", "127.0.0.3", "127.0.0.4", "127.0.0.4"})
        EXPECT_EQ(codeOf("login.php", wrong, from), wrongCredentials) << from;
    hashes = pool->done();
    for (const char* from : {"127.0.0.1", "127.0.0.5"})
        EXPECT_EQ(codeOf("login.php", right, from), devserver::kErrorTooManyFailedLogins) << from;
    EXPECT_EQ(pool->done(), hashes);

    ASSERT_TRUE(server_->advanceClock(60));
    EXPECT_EQ(codeOf("login.php", right), 0) << "the guesses left the minute of the server's clock";
}

// A registration runs its cheap checks and takes its address's quota of
// accounts before its password is hashed, so a refused one spends no hash;
// every registration counts against its address's bound, with the failed
// logins from there, until it has made its account. Past the bound a
// registration is refused as a failed login is, without a look at its form.
TEST_F(AccountGuardsTest, RegistrationsAreCheckedAndCountedBeforeAnyHash)
{
    auto pool = std::make_shared<devserver::HashingPool>(1, 4);
    devserver::DevServerOptions options;
    options.failedLoginsPerAddress = 5;
    options.refusedLoginHoldMilliseconds = 0;
    options.hashingPool = pool;
    start(2, options);
    ASSERT_EQ(answer("visitor_login.php", "mac=visitor-to-bind")["result"].intOrZero(), 1);
    const struct {
        const char* name;
        const char* form;
        int code;
    } refused[] = {
        {"an empty field", "email=&password=secret9&mac=r", 0},
        {"an e-mail address taken", "email=tester%40example.com&password=secret9&mac=r", 1},
        {"an e-mail address without @", "email=nobody&password=secret9&mac=r", 2},
        {"a short password", "email=short%40example.com&password=123&mac=r", 3},
        {"a binding without a visitor", "email=bind%40example.com&password=secret9&bind=1&mac=none", 4},
    };
    size_t hashes = pool->done();
    for (const auto& r : refused) {
        EXPECT_EQ(codeOf("register.php", r.form, "127.0.0.2"), r.code) << r.name;
        EXPECT_EQ(pool->done(), hashes) << r.name << ": no hash";
    }
    // Five refused from 127.0.0.2: its bound. A registration that would
    // pass every check is refused now, unhashed, and makes nothing.
    EXPECT_EQ(codeOf("register.php", "email=later%40example.com&password=secret9&mac=r", "127.0.0.2"),
        devserver::kErrorTooManyFailedLogins);
    EXPECT_EQ(codeOf("register.php", "email=tester%40example.com&password=secret9&mac=r", "127.0.0.2"),
        devserver::kErrorTooManyFailedLogins);
    EXPECT_EQ(codeOf("login.php", "email=verified%40example.com&password=wrong&mac=r", "127.0.0.2"),
        devserver::kErrorTooManyFailedLogins)
        << "the failed logins from that address share its bound";
    EXPECT_EQ(pool->done(), hashes);
    EXPECT_EQ(codeOf("forgot_password.php", "email=later%40example.com"), 10001) << "nothing was made";

    // From 127.0.0.3: two accounts made (the quota of two) and a visitor
    // bound, each hashed once and none counted; the third new account is
    // refused by the quota, unhashed, and counts.
    for (const char* form :
        {"email=one%40example.com&password=secret9&mac=a", "email=two%40example.com&password=secret9&mac=b",
            "email=bound%40example.com&password=secret9&bind=1&mac=visitor-to-bind"})
        EXPECT_EQ(codeOf("register.php", form, "127.0.0.3"), 0) << form;
    EXPECT_EQ(pool->done(), hashes + 3);
    EXPECT_EQ(codeOf("register.php", "email=three%40example.com&password=secret9&mac=c", "127.0.0.3"),
        devserver::kErrorTooManyAccounts);
    EXPECT_EQ(pool->done(), hashes + 3);
    // One count, and four failed logins, make its five.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(codeOf("login.php", "email=one%40example.com&password=wrong&mac=a", "127.0.0.3"), 1) << i;
    EXPECT_EQ(codeOf("login.php", "email=one%40example.com&password=secret9&mac=a", "127.0.0.3"),
        devserver::kErrorTooManyFailedLogins);
    EXPECT_EQ(codeOf("login.php", "email=one%40example.com&password=secret9&mac=a"), 0) << "made, and bound";
    EXPECT_EQ(codeOf("login.php", "email=bound%40example.com&password=secret9&mac=a"), 0);
}

// A login or a registration that finds the hashing threads busy and their
// queue full is answered 503 without a body and does nothing (it is not
// counted as a failed login); once the threads are free the same posts go
// through.
TEST_F(AccountGuardsTest, PasswordsFindingTheHashingQueueFullAreAnsweredBusy)
{
    auto pool = std::make_shared<devserver::HashingPool>(1, 0);
    devserver::DevServerOptions options;
    options.failedLoginsPerAccount = 1;
    options.refusedLoginHoldMilliseconds = 0;
    options.hashingPool = pool;
    start(0, options);
    std::mutex mutex;
    std::condition_variable changed;
    bool holding = false, release = false;
    std::thread holder([&] {
        pool->run([&] {
            std::unique_lock<std::mutex> lock(mutex);
            holding = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        });
    });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return holding; });
    }
    const std::string login = "email=tester%40example.com&password=secret1&mac=t";
    const std::string registration = "email=busy%40example.com&password=secret9&mac=busy";
    for (int i = 0; i < 2; ++i) {
        const vmtest::HttpReply busy = post("login.php", login);
        EXPECT_EQ(busy.status, 503) << busy.body;
        EXPECT_EQ(busy.body, "");
    }
    const vmtest::HttpReply busy = post("register.php", registration);
    EXPECT_EQ(busy.status, 503) << busy.body;
    {
        std::lock_guard<std::mutex> lock(mutex);
        release = true;
    }
    changed.notify_all();
    holder.join();

    EXPECT_EQ(answer("forgot_password.php", "email=busy%40example.com")["data"].intOrZero(), 10001)
        << "the busy registration made nothing";
    EXPECT_EQ(answer("login.php", login)["result"].intOrZero(), 1) << "busy logins were not failures";
    EXPECT_EQ(answer("register.php", registration)["result"].intOrZero(), 1);
}

// A refused login's or registration's answer is held by the connection
// thread, not by a worker: with one worker, other posts are answered while
// it is held, and it comes with its refusal (here when the server stops).
TEST_F(AccountGuardsTest, ARefusedLoginsAnswerIsHeldWithoutAWorker)
{
    const std::string wrong = "email=tester%40example.com&password=wrong9&mac=t";
    const struct {
        const char* endpoint;
        std::string form;
        int firstCode;
        const char* logged;
    } posts[] = {
        {"login.php", wrong, 1, "too many failed logins"},
        {"register.php", "email=tester%40example.com&password=secret9&mac=t", 1, "too many registrations"},
    };
    for (const auto& p : posts) {
        SCOPED_TRACE(p.endpoint);
        devserver::DevServerOptions options;
        options.failedLoginsPerAccount = 1;
        options.failedLoginsPerAddress = 1;
        options.workerThreads = 1;
        options.refusedLoginHoldMilliseconds = 600000;
        start(0, options);
        EXPECT_EQ(answer(p.endpoint, p.form)["data"].intOrZero(), p.firstCode);
        vmtest::HttpReply refused;
        std::atomic<bool> answered {false};
        std::thread client([&] {
            refused = post(p.endpoint, p.form);
            answered = true;
        });
        // Logged as it is refused, before its answer is held.
        while (!logged(p.logged))
            std::this_thread::yield();
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(answer("forgot_password.php", "email=nobody%40example.com")["data"].intOrZero(), 10001);
        EXPECT_FALSE(answered.load()) << "still held";
        server_->stop();
        client.join();
        EXPECT_EQ(refused.status, 200);
        EXPECT_EQ(
            JsonValue::parseString(refused.body)["data"].intOrZero(), devserver::kErrorTooManyFailedLogins)
            << refused.body;
    }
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
