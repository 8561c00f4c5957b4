#pragma once

#include "tools/devserver/AccountQuota.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HashingPool.h"
#include "tools/devserver/LoginGuard.h"
#include "tools/devserver/PasswordHash.h"
#include "tools/devserver/SelectTokens.h"
#include "tools/devserver/core/StoreTurns.h"
#include "tools/devserver/core/StoreUnit.h"

#include "game/foundation/json/JsonBox.h"
#include "game/foundation/net/ControlHeader.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace httplib {
class ContentReader;
struct Request;
struct Response;
}  // namespace httplib

namespace devserver {

// How gateway replies are sent.
enum class ReplyMode { Plain, Encrypted, Gzip };

// Faults a test can make an endpoint show.
enum class Fault {
    None,
    Http500,  // status 500
    Stall,  // hold the reply past the client's time-out
    Garbage,  // status 200 with bytes that are no reply at all
    NoResult,  // JSON reply without "result"
    ShortResult,  // gateway: one result fewer than requests
    LongResult,  // gateway: one result more than requests
    ErrId,  // gateway: reply with "err_id"
    BadCrc,  // gateway: compressed reply whose header has a wrong CRC
    BadMd5,  // hot-update file: wrong bytes, so its digest does not match
    CutShort,  // the body ends before its announced length
    ResultNotArray,  // gateway: "result" is an object, not an array
    Http502,  // status 502, empty body (and the same for the four below)
    Http503,
    Http504,
    Http408,
    Http429,
    LongBody,  // the body runs on past its announced length
    Slow,  // the reply held a moment (kSlowMilliseconds), then answered as usual
    OtherReply,  // gateway: the reply carries the stamp of the batch before (another request's)
    NoStamp,  // gateway: the reply carries no stamp, as a gateway that does not echo one
};
// How long a slow reply is held: within any client's time-out.
constexpr int kSlowMilliseconds = 1500;

bool parseFault(const std::string& name, Fault& fault);
// Whether the endpoint can show the fault: a fault that would never fire
// there is refused when it is set.
bool faultApplies(const std::string& endpoint, Fault fault);
const char* faultName(Fault fault);
bool parseReplyMode(const std::string& name, ReplyMode& mode);

// Endpoint names used to select faults.
//   config, count_install, can_visitor, login, visitor_login, login_facebook,
//   login_360, login_channel, register, forgot_password, verify_email,
//   game_login, hot_list, hot_file, gateway
bool isEndpointName(const std::string& name);

// Connections the kernel holds for the server while none is being accepted:
// enough for a burst of 500 clients connecting at once.
constexpr int kListenBacklog = 512;
// Connections one client (one peer address) may hold while their requests
// arrive.
constexpr int kConnectionsPerClient = 128;
// Gateway bodies kept for gatewayBodies(), newest last.
constexpr size_t kGatewayBodiesKept = 32;
// Form posts kept for formPosts(), newest last.
constexpr size_t kFormPostsKept = 32;
// Bytes of one gateway reply's results (kMaxGatewayRequests, the requests
// of one post, is beside the handler table).
constexpr size_t kMaxGatewayReplyBytes = size_t(4) << 20;
// Bytes of one form post (configuration, account, game-server login).
constexpr size_t kMaxFormBodyBytes = size_t(64) << 10;
// The least length of a control token the server takes (its header:
// kControlTokenHeader).
constexpr size_t kMinControlTokenLength = 16;
// Accounts one address may make a minute (DevServerOptions::accountsPerMinute):
// the roads and tests, which make a new player for each round, make a few
// a minute between resets; a client making them in a loop is stopped.
constexpr int kAccountsPerMinute = 120;
// Failed logins a minute (DevServerOptions::failedLoginsPerAccountAddress,
// failedLoginsPerAccount, failedLoginsPerAddress; LoginGuard.h); a player
// who mistypes a password a few times, or a few players behind one address,
// never meet them. One account from one address: a guesser gets ten
// guesses at an account a minute, not a hundred a second, and locks it out
// from his own address alone. One address, to every account and with its
// registrations: thirty. One account from every address together: a
// hundred, ten times the pair's, so that locking the owner out takes ten
// addresses guessing together (ten /64s), while guesses spread over any
// number of addresses stay within 144,000 a day for an account.
constexpr int kFailedLoginsPerAccountAddress = 10;
constexpr int kFailedLoginsPerAccount = 100;
constexpr int kFailedLoginsPerAddress = 30;
// How long the answer to a refused login (past a bound, or the hashing
// queue full) is held before the client gets it
// (DevServerOptions::refusedLoginHoldMilliseconds).
constexpr int kRefusedLoginHoldMilliseconds = 1000;
// The farthest the server's clock may be moved on, all leaps together: ten
// years, more than any road needs and far from where a 32-bit time ends.
constexpr long long kMostClockLeapSeconds = 10LL * 36525 * 86400 / 100;

// A plain form post the server received: to the configuration, to an account
// endpoint or to a path it does not serve (the gateway keeps its own).
struct FormPost {
    std::string path;
    std::string body;  // as it arrived, still URL-encoded
};

// A test's own answer to the configuration or an account endpoint, in place
// of the built-in one: it gets the body as it arrived and sets the reply's
// status (200 when left alone) and body.
using FormHandler = std::function<void(const std::string& body, int& status, std::string& reply)>;

class GuardedServer;

struct DevServerOptions {
    std::string host = "127.0.0.1";
    int port = 0;  // 0: any free port
    std::string contentDir;
    // The hot-update files; empty: contentDir + "/hotupdate".
    std::string hotUpdateDir;
    // The record new accounts start from: contentDir + "/players/" + this + ".json".
    std::string newPlayerRecord = "default";
    ReplyMode replyMode = ReplyMode::Encrypted;
    int stallMilliseconds = 130000;  // beyond the client's 120 s transfer limit
    std::map<std::string, Fault> faults;
    // A fault for the roads' ledger to catch (devserver
    // --charge-listed-prices): the store's goods are charged their listed
    // price even while on sale, above the price the store's page shows.
    bool chargeListedPrices = false;
    // A fault for the roads' ledger to catch (devserver
    // --withhold-first-purchase-gift): the first purchase of gold brings
    // none of the first-purchase offer's items.
    bool withholdFirstPurchaseGift = false;
    // Receives one line per request; by default lines go to stderr.
    std::function<void(const std::string&)> logSink;
    // Lines kept in memory for logLines(), oldest dropped first.
    size_t logLinesKept = 1000;
    // Largest request body taken, after transfer and content decoding;
    // more is answered 413 without being read whole.
    size_t maxBodyBytes = size_t(64) << 20;
    // Time a request has, from its first byte, to arrive whole (line,
    // headers and body); a connection that stays silent is given as long
    // from connecting. Past it the client is answered 408 and dropped.
    int requestDeadlineMilliseconds = 10000;
    // The least rate at which a body must come, once its head is whole and
    // the grace has passed: a body behind it is answered 408 and dropped
    // before the deadline.
    int minBodyBytesPerSecond = 1024;
    int bodyGraceMilliseconds = 1000;
    // Bytes of requests being gathered at once, all connections together:
    // a connection whose bytes would pass it is answered 503 and dropped.
    size_t maxGatheredBytes = size_t(256) << 20;
    // Requests answered at once. A request reaches a worker only once it
    // has arrived whole, body and all, so slow clients hold none.
    int workerThreads = 64;
    // Connections one peer address may hold while their requests arrive
    // (those being answered do not count); one more is answered 503 at once
    // and closed.
    int maxConnectionsPerClient = kConnectionsPerClient;
    // Addresses without that limit: the game on this machine connects from
    // them, and everything on a development machine shares them. Clients
    // there are bounded by the deadline and the body rate alone.
    std::vector<std::string> uncappedAddresses = {"127.0.0.1", "::1", "::ffff:127.0.0.1"};
    // The clock the cap's refusals are logged by: the first of an address
    // whole, the rest counted and written as one line once a second
    // (core/RefusalLines.h). Null: the machine's steady clock; a test moves
    // its own.
    std::function<std::chrono::steady_clock::time_point()> refusalLogClock;
    int listenBacklog = kListenBacklog;
    // Whether gateway bodies are kept for gatewayBodies() (tests that check
    // what the client sent), and how many of the newest.
    bool keepGatewayBodies = false;
    size_t gatewayBodiesKept = kGatewayBodiesKept;
    // The same for the plain form posts (formPosts()).
    bool keepFormPosts = false;
    size_t formPostsKept = kFormPostsKept;
    // Requests one gateway post may hold: the game sends one to three, the
    // rest is margin. A longer batch is refused whole (413) before any of
    // its requests is handled.
    size_t maxGatewayRequests = kMaxGatewayRequests;
    // Bytes of one gateway body (kMaxGatewayBodyBytes); a longer one is
    // answered 413 before any of it is read on, decoded or opened.
    size_t maxGatewayBodyBytes = kMaxGatewayBodyBytes;
    // Bytes of a form post to the configuration, an account endpoint, the
    // game-server login or a control endpoint, and of any body sent where
    // nothing takes one (kMaxFormBodyBytes): its fields are a few short
    // texts, so a longer body is answered 413 at its head.
    size_t maxFormBodyBytes = kMaxFormBodyBytes;
    // Bytes of one gateway reply's results, before sealing. A request whose
    // result would pass it is answered kErrorReplyTooLarge and its changes
    // to the player's record are undone.
    size_t maxGatewayReplyBytes = kMaxGatewayReplyBytes;
    // The SQLite file that keeps the accounts, sessions, player records and
    // credited receipts between runs (core/PlayerStore.h); ":memory:", the
    // default, keeps them as long as the server runs. A new file starts from
    // the content's accounts and numbered player records.
    std::string storePath = ":memory:";
    // The store started anew at start (devserver --fresh-store, which
    // ./run.sh --fresh-store passes): emptied once the server holds its
    // lock, so a store another server holds is refused, with the holder
    // named, and nothing of it is removed.
    bool freshStore = false;
    // The control endpoints (/_control/*) are served only with a token:
    // empty, they answer 404. With one, a control post is taken only when
    // it carries the token in kControlTokenHeader, a JSON body
    // (Content-Type: application/json, which no page can send to another
    // site without asking first), and a Host and an Origin (when it has
    // one) naming this server on a loopback address; anything else is
    // answered 403 and changes nothing. Printable ASCII, at least
    // kMinControlTokenLength bytes.
    std::string controlToken;
    // Accounts one address may make within any minute of the server's clock
    // (kAccountsPerMinute; 0: no bound): a visitor's first login, a
    // registration or a social or channel token's first login past it is
    // refused with kErrorTooManyAccounts and makes nothing. A reset forgets
    // the counts (AccountQuota.h).
    int accountsPerMinute = kAccountsPerMinute;
    // Failed logins (a wrong password, or an e-mail address no account
    // has) within any minute of the server's clock (0: no bound) to one
    // account (the e-mail address a login names) from one address, to one
    // account from every address, and from one address to every account,
    // its registrations counted there too: a login past any of them, or a
    // registration past the address's, is refused with
    // kErrorTooManyFailedLogins before a password is hashed or checked, so
    // it costs no hash. A login that succeeds, or a registration that makes
    // its account, does not count; a reset forgets the counts (LoginGuard.h).
    int failedLoginsPerAccountAddress = kFailedLoginsPerAccountAddress;
    int failedLoginsPerAccount = kFailedLoginsPerAccount;
    int failedLoginsPerAddress = kFailedLoginsPerAddress;
    // A refused login's or registration's answer (the bounds above, or
    // the hashing queue full) is held this long by the connection thread, which holds no
    // worker: a client that posts again as soon as it is answered posts a
    // few times a second, not thousands, and the player sees the refusal
    // a moment later. 0: at once.
    int refusedLoginHoldMilliseconds = kRefusedLoginHoldMilliseconds;
    // Iterations of the hash of a password this server keeps (a new
    // account's, a content account's) and checks an unknown address
    // against. A hash names its own count, so a server checks those made
    // at any other. Tests lower it: under the address checker each of the
    // hash's rounds costs checked allocations, and every test that logs in
    // paid for 50,000 of them.
    int passwordHashIterations = kPasswordHashIterations;
    // The threads that hash and check every password, apart from the
    // workers (HashingPool.h), and the hashes that may wait for them: a
    // login or registration that finds the queue full is answered 503 with
    // an empty body (the game says the server cannot be reached now).
    int passwordHashThreads = kPasswordHashThreads;
    size_t passwordHashQueue = kPasswordHashQueue;
    // A pool the server hashes in, shared with whoever made it (a test
    // that holds it busy); null: the server makes its own from the two
    // figures above.
    std::shared_ptr<HashingPool> hashingPool;
    // Called on a request's worker once the request has met a fault of
    // `endpoint`, before the fault holds its reply or the request is
    // carried out: a test pauses it there to send a reset or a clear
    // between the two. Null: nothing.
    std::function<void(const std::string& endpoint, Fault fault)> faultMet;
};

// The store the `devserver` executable keeps its players in when no
// --store names one: in the game's writable folder ($XDG_DATA_HOME, else
// ~/.local/share, else /tmp; then "vastmerel/"), beside the game's own
// files: devserver-players.sqlite for new players starting as the
// executable's own record ("road"), devserver-players-NAME.sqlite for those
// starting as another (`newPlayerRecord`). `./run.sh` asks the executable
// for it (--print-store-path).
std::string defaultStorePath(const std::string& newPlayerRecord = "road");

// The record a new account `uid` starts with at `now`, made from a start
// record of content/players: its uid and recommendation code set, the
// upgrades its "running_upgrades" names started, the arena's pay-off times
// taken from the clock.
JsonBox::JsonValue startingRecord(const JsonBox::JsonValue& start, const std::string& uid, long long now);

// The server. Every address it hands out (account base, game bases, hot
// update) points back at itself. Paths:
//   POST /router.php                     configuration
//   POST /account/<name>.php             account server
//   POST /game/<server_id>/              game-server login
//   POST /game/<server_id>/gateway.php   gateway
//   GET  /hot/hot_update_file.json       hot-update list (Range: bytes=N-)
//   GET  /hot/files/<path>               hot-update files (Range: bytes=N-)
// and, with a control token (DevServerOptions::controlToken), the control
// endpoints, whose fields come as a JSON object (or in the query):
//   POST /_control/fault                 {"endpoint": name, "kind": fault[, "times": N][, "requests": "a,b"]}
//   POST /_control/reply                 {"mode": "plain"|"encrypted"|"gzip"}
//   POST /_control/reset                 faults cleared, content reloaded, players made anew, in one step;
//                                        a request that met a fault before it is ended with 503
//   POST /_control/clear                 faults cleared, a request that met one ended with 503 (the
//                                        players and sessions kept)
//   POST /_control/fired                 {"result": 1, "fired": faults fired since the last clear,
//                                         "faults": {endpoint: {"kind": K, "fired": n}}}
//   POST /_control/clock                 {"seconds": N}: the server's clock moved on
//   POST /_control/player                {"uid": U}: the player's record
class DevServer {
public:
    explicit DevServer(DevServerOptions options);
    ~DevServer();
    DevServer(const DevServer&) = delete;
    DevServer& operator=(const DevServer&) = delete;

    // Loads the content, binds and serves on a background thread. False, with
    // a log line, when the content cannot be read or the port cannot be bound
    // (a port another server listens on is never shared).
    bool start();
    // Serves on the calling thread until stop() (for the executable).
    bool run();
    void stop();

    int port() const { return port_; }
    std::string baseUrl() const;

    // times < 0: until cleared; otherwise for that many requests. False for
    // an unknown endpoint or a fault the endpoint cannot show. `requests`
    // (the gateway's only): the fault meets only a batch that holds a request
    // of one of these names; every other batch passes as if none were set,
    // and neither counts as fired nor uses up a time. Empty: every batch.
    bool setFault(const std::string& endpoint, Fault fault, int times = -1,
        const std::vector<std::string>& requests = {});
    // Clears the faults and ends, in the same step, every request that met
    // one of them: a reply a fault holds (a stall, a slow reply) is ended at
    // once, and a request still on its way is stopped before it is carried
    // out; both are answered 503 with no body. A request that comes later
    // meets no fault.
    void clearFaults();
    // How long a stalled reply is held from now on (DevServerOptions::stallMilliseconds).
    void setStallMilliseconds(int milliseconds);
    // Faults that fired since the start or the last clearFaults().
    int faultsFired() const { return faultsFired_.load(); }
    // Each fault set since the start or the last clearFaults(), by its
    // endpoint: its kind and how often it fired. A fault its times used up
    // stays listed; a fault set on an endpoint again starts its count anew.
    struct FaultFiring {
        Fault fault = Fault::None;
        int fired = 0;
    };
    std::map<std::string, FaultFiring> faultFirings() const;
    // Whether goods on sale are charged their listed price from now on
    // (DevServerOptions::chargeListedPrices).
    void setChargeListedPrices(bool listed) { chargeListedPrices_ = listed; }
    // Whether the first purchase of gold withholds the offer's gift from
    // now on (DevServerOptions::withholdFirstPurchaseGift).
    void setWithholdFirstPurchaseGift(bool withheld) { withholdFirstPurchaseGift_ = withheld; }
    void setReplyMode(ReplyMode mode);
    // Reads the content again and makes the accounts and players anew from
    // it (the store too): every account, session, record and credited
    // receipt of the run is gone.
    bool reloadContent();
    // The test controls' reset: clearFaults() and reloadContent() as one
    // step under the server's lock, so that a request either met a fault
    // before it (and is ended with 503, never carried out on what the reset
    // made) or meets no fault and the accounts and players made anew.
    bool reset();
    // The record of the player `uid` as the server keeps it; false when no
    // player has that uid.
    bool playerSnapshot(const std::string& uid, JsonBox::JsonValue& record) const;
    // The members of that record the server settled (an upgrade whose time
    // ended) that no reply has shown the player yet: the game still shows
    // their earlier values, rightly, until a reply carries them. An empty
    // object when there are none.
    JsonBox::JsonValue unshownMembers(const std::string& uid) const;

    // Extension point for request handlers.
    GatewayHandlerTable& handlers() { return handlers_; }

    // The server's clock, in seconds: the machine's, moved on by every
    // advanceClock (the "/_control/clock" endpoint) since the start or the
    // last reloadContent. Timers, game logins and new records read it.
    long long now() const;
    // Moves the server's clock on by `seconds` (from 0 up): the player's
    // waits pass at once. False, and the clock left alone, for less than 0
    // or for a leap that would take the clock more than
    // kMostClockLeapSeconds past the machine's.
    bool advanceClock(long long seconds);

    std::vector<std::string> logLines() const;
    // The newest gateway request bodies as they arrived, oldest first (also
    // those the server refused); empty unless keepGatewayBodies is set.
    std::vector<std::string> gatewayBodies() const;
    // Forgets the bodies kept so far, so a test that reads them batch by
    // batch never meets the bound on how many are kept.
    void clearGatewayBodies();
    // The newest form posts, oldest first; empty unless keepFormPosts is set.
    std::vector<FormPost> formPosts() const;
    void clearFormPosts();
    // Answers `endpoint` ("config" or an account endpoint's name, as for
    // faults) with `handler` from now on; a null handler restores the
    // built-in answer. Faults set on the endpoint still come first. False for
    // a name that is no such endpoint.
    bool handleForm(const std::string& endpoint, FormHandler handler);

    // One line about a request: control characters escaped, the path cut.
    void logRequest(const std::string& method, const std::string& path, const std::string& rest);

private:
    friend class GuardedServer;  // logs the refusals of connections

    using Account = StoredAccount;
    using Session = StoredSession;
    // Served from its file, never held in memory.
    struct HotFile {
        std::string file;
        std::string md5;
    };
    struct FaultSetting {
        Fault fault = Fault::None;
        int times = -1;
        std::vector<std::string> requests;  // empty: every request
    };

    bool bind();
    void setupRoutes();
    // `anew`: the accounts and players made from the content, the store
    // cleared; otherwise they are the store's (a store new to the server is
    // filled from the content).
    bool loadContentLocked(bool anew);
    // Under a store turn: the counts of registrations and failed logins
    // forgotten, and the content loaded anew (reloadContent, reset).
    bool reloadContentLocked();
    // The unit of work of the request that holds `turn`, written to the
    // store; false (with a log line, every change of the unit undone) when
    // the store refused it.
    bool commit(StoreTurns::Turn& turn);
    // The reply to a request whose changes the store refused: 503, no body
    // (the game tells the player the server could not answer, and tries
    // again; nothing of the request was kept).
    void storeFailure(httplib::Response& res);
    // The content's accounts and numbered player records, as a new store holds them.
    void contentStore(StoreContents& contents);
    void log(const std::string& line);

    // The fault set on `endpoint`, counted as fired, and in `round` the
    // fault round it was met in (faultRound_). `requestNames` gives the
    // names of the request's batch; it is called only when the fault is set
    // for some names.
    Fault takeFault(const std::string& endpoint, unsigned& round,
        const std::function<std::vector<std::string>()>& requestNames = nullptr);
    // Applies the transport faults of `endpoint`; true when the reply is made.
    bool applyTransportFault(Fault fault, unsigned round, httplib::Response& res);
    // Holds the reply `milliseconds` (or until the server stops); true
    // when the fault round `round` ended meanwhile, and the request is then
    // not to be carried out.
    bool holdReply(int milliseconds, unsigned round);
    // True, with the reply made (503, no body), when the request met
    // `fault` in a round a reset or clear has ended since: it is not carried
    // out. Asked under the server's lock, where the round ends.
    bool faultRoundEnded(Fault fault, unsigned round, httplib::Response& res);
    // Under mutex_: the faults cleared and their round ended, the requests
    // that met them woken.
    void endFaultRoundLocked();
    void replyJson(httplib::Response& res, const JsonBox::JsonValue& value, Fault fault);
    void badRequest(httplib::Response& res, const std::string& why);
    // Serves `bytes` whole, or from N on for "Range: bytes=N-".
    void serveRanged(const httplib::Request& req, httplib::Response& res, const std::string& bytes,
        const char* contentType);
    // Reads "Range: bytes=N-" against a body of `size` bytes. False when the
    // reply is made (a malformed or unsatisfiable range, or an empty body
    // asked from its start); otherwise `from` is where the body starts and a
    // 206 with its Content-Range is set up when a range was asked.
    bool startRanged(const httplib::Request& req, httplib::Response& res, unsigned long long size,
        unsigned long long& from, const char* contentType);
    // A POST handler that gets the body read under its path's bound
    // (bodyLimitFor).
    std::function<void(const httplib::Request&, httplib::Response&, const httplib::ContentReader&)> withBody(
        std::function<void(const httplib::Request&, httplib::Response&)> handler);

    JsonBox::JsonValue loginReply(const Account& account);
    JsonBox::JsonValue& playerRecord(const std::string& uid);
    // The accounts found through the store's indexes; a change to one goes
    // through store_.putAccount.
    const Account* findAccountByEmail(const std::string& email) const;
    const Account* findVisitor(const std::string& mac) const;
    const Account* findAccountByUid(const std::string& uid) const;
    // The account of a social or channel token, made at its first login.
    const Account& accountOfToken(const std::string& platform, const std::string& token);
    // The login reply of a social or channel token; null with `why` set when
    // the request is malformed. A token seen the first time makes an
    // account, within `peer`'s quota.
    JsonBox::JsonValue tokenLogin(const std::string& platform, const std::string& token,
        const std::string& mac, const std::string& peer, std::string& why);
    const JsonBox::JsonValue* findServer(int serverId) const;
    // Whether `uid` holds a game session on server `serverId` (decimal text)
    // opened from `peer`.
    bool hasSession(const std::string& uid, const std::string& serverId, const std::string& peer) const;

    // The credential step of an account endpoint that spends a password
    // hash (a login; a registration, a visitor's binding among them): its
    // cheap checks and bounds, each refusal answered without a hash, then
    // the hash on the hashing threads. Run without the server's lock,
    // before the endpoint's answer, which gets what the step found.
    struct Credential;
    using AccountForm = std::map<std::string, std::string>;
    void loginCredential(AccountForm& form, const std::string& peer, Credential& credential);
    void registerCredential(AccountForm& form, const std::string& peer, Credential& credential);
    // A registration's cheap checks, under the lock: the refusal of an
    // empty field, an e-mail address taken or without "@", a short
    // password or a binding with no visitor to bind; null when it passes.
    JsonBox::JsonValue registrationRefusal(const AccountForm& form) const;

    void handleConfig(const httplib::Request& req, httplib::Response& res);
    void handleAccount(const std::string& name, const httplib::Request& req, httplib::Response& res);
    void handleGameLogin(int serverId, const httplib::Request& req, httplib::Response& res);
    void handleGateway(int serverId, const httplib::Request& req, httplib::Response& res);
    // One request of a batch, under the lock, in the batch's unit of work:
    // its result, and its bytes added to `replyBytes`. A request refused
    // whole (the record full, the reply too large) changes nothing.
    JsonBox::JsonValue answerRequest(
        const std::string& uid, const JsonBox::JsonValue& request, long long now, size_t& replyBytes);
    void handleHotList(const httplib::Request& req, httplib::Response& res);
    void handleHotFile(const std::string& path, const httplib::Request& req, httplib::Response& res);
    void handleControl(const std::string& what, const httplib::Request& req, httplib::Response& res);
    // Whether the control token, when one is set, is one the server takes
    // (a log line says why not).
    bool controlTokenUsable();
    // Answers a request to a control endpoint that may not reach it (no
    // token set: 404; otherwise a missing or wrong token, a body of another
    // type than JSON, a Host or Origin other than this server's loopback
    // address: 403) before its body is read; true when it did.
    bool refuseControl(const httplib::Request& req, httplib::Response& res);
    void keepFormPost(const httplib::Request& req);
    // Answers with the test's handler of `endpoint`; false when it has none.
    bool answerWithFormHandler(
        const std::string& endpoint, const httplib::Request& req, httplib::Response& res);

    DevServerOptions options_;
    std::unique_ptr<GuardedServer> server_;
    std::thread thread_;
    int port_ = 0;
    GatewayHandlerTable handlers_;

    mutable std::mutex mutex_;  // guards everything below
    std::map<std::string, FaultSetting> faults_;
    std::atomic<int> faultsFired_ {0};
    std::map<std::string, FaultFiring> faultFirings_;
    ReplyMode replyMode_;
    JsonBox::JsonValue world_;
    JsonBox::JsonValue playerTemplate_;
    // The account logins' tokens for the game-server login, a few for each
    // account and server at most.
    SelectTokens selectTokens_;
    std::map<std::string, HotFile> hotFiles_;  // list path -> file
    std::vector<std::string> hotOrder_;
    std::atomic<long long> clockOffset_ {0};
    std::atomic<bool> chargeListedPrices_ {options_.chargeListedPrices};
    std::atomic<bool> withholdFirstPurchaseGift_ {options_.withholdFirstPurchaseGift};
    std::deque<std::string> gatewayBodies_;
    std::string lastGatewayStamp_;  // the stamp of the last batch answered, for OtherReply
    std::deque<FormPost> formPosts_;
    std::map<std::string, FormHandler> formHandlers_;
    // The accounts, players, sessions and receipts, and the unit of work
    // that takes a request's changes to the store.
    AccountQuota accountQuota_ {options_.accountsPerMinute, &clockOffset_};
    // Its own lock: a login is refused or counted before mutex_ is taken.
    LoginGuard loginGuard_ {LoginBounds {options_.failedLoginsPerAccountAddress,
        options_.failedLoginsPerAccount, options_.failedLoginsPerAddress}};
    // Every password hashed or checked, off the workers.
    std::shared_ptr<HashingPool> hashing_;
    StoreUnit store_ {clockOffset_};
    StoreTurns turns_ {mutex_, store_};
    // By uid: what the server changed of its own accord (a finished
    // upgrade's level) that no reply has carried yet.
    std::map<std::string, JsonBox::JsonValue> unshown_;

    // A lock of its own: the accepting thread logs refusals without waiting
    // for a handler, and a line can be logged while mutex_ is held.
    mutable std::mutex logMutex_;
    std::deque<std::string> logLines_;

    std::mutex stallMutex_;
    std::condition_variable stallCv_;
    std::atomic<bool> stopping_ {false};
    // The resets and clears so far: a request that met a fault notes it,
    // and is not carried out once it has moved on. Changed under mutex_ and
    // stallMutex_ both, so it is read in step with the faults under the one
    // and with a held reply's wait under the other.
    std::atomic<unsigned> faultRound_ {0};
};

}  // namespace devserver
