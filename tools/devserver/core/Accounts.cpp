// The configuration address, the account server and the game-server login.
#include "tools/devserver/core/ServerCommon.h"

#include "tools/devserver/ErrorCodes.h"
#include "tools/devserver/InputRules.h"
#include "tools/devserver/PasswordHash.h"
#include "tools/devserver/handlers/StandIns.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonValue;

// ---------------------------------------------------------------- configuration

namespace {

// The endpoints a test may answer itself (handleForm).
const char* const kFormEndpoints[] = {"config", "count_install", "can_visitor", "login", "visitor_login",
    "login_facebook", "login_360", "login_channel", "register", "forgot_password", "verify_email"};

// The reply to an account the address's quota refused: nothing was made.
JsonValue tooManyAccounts(const std::string& peer)
{
    t_note += "refused: " + peer + " made its accounts of the minute";
    JsonValue reply;
    reply["result"] = 0;
    reply["data"] = kErrorTooManyAccounts;
    return reply;
}

// The reply to a login or registration the failed-login bounds refused
// (`what` says which count was full): no password was hashed or checked.
JsonValue tooManyFailed(const std::string& what)
{
    t_note += "refused: too many " + what + " within a minute";
    JsonValue reply;
    reply["result"] = 0;
    reply["data"] = kErrorTooManyFailedLogins;
    return reply;
}

// The reply to a login or registration whose password found the hashing
// threads' queue full, or its address's share of it taken, held `hold`
// milliseconds: 503 without a body, nothing done.
void hashingBusy(httplib::Response& res, int hold)
{
    res.status = 503;
    res.set_header("Retry-After", "1");
    t_emptyBody = true;
    t_holdMilliseconds = hold;
    t_note += "refused: the password hashing queue is full, or its address's share";
}

}  // namespace

bool DevServer::handleForm(const std::string& endpoint, FormHandler handler)
{
    bool known = false;
    for (const char* name : kFormEndpoints)
        known = known || endpoint == name;
    if (!known)
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    if (handler)
        formHandlers_[endpoint] = std::move(handler);
    else
        formHandlers_.erase(endpoint);
    return true;
}

bool DevServer::answerWithFormHandler(
    const std::string& endpoint, const httplib::Request& req, httplib::Response& res)
{
    FormHandler handler;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = formHandlers_.find(endpoint);
        if (found == formHandlers_.end())
            return false;
        handler = found->second;
    }
    // Called without the lock: the test's handler may ask the server things.
    int status = 200;
    std::string reply;
    handler(req.body, status, reply);
    t_note += "answered by the test";
    res.status = status;
    res.set_content(reply, "application/json");
    return true;
}

void DevServer::handleConfig(const httplib::Request& req, httplib::Response& res)
{
    Fault fault = takeFault("config");
    if (applyTransportFault(fault, res))
        return;
    if (answerWithFormHandler("config", req, res))
        return;
    std::map<std::string, std::string> form;
    std::string why;
    if (!parseForm(req.body, form, why) || !requireFields(form, {"ver"}, why))
        return badRequest(res, why);
    t_note += "ver " + form["ver"];
    JsonValue reply;
    reply["result"] = 1;
    reply["data"]["url"] = baseUrl() + "/account";
    replyJson(res, reply, fault);
}

// ---------------------------------------------------------------- accounts

const DevServer::Account* DevServer::findAccountByEmail(const std::string& email) const
{
    return store_.accounts().byEmail(email);
}

const DevServer::Account* DevServer::findVisitor(const std::string& mac) const
{
    return store_.accounts().byDevice(keptDigest(mac));
}

const DevServer::Account* DevServer::findAccountByUid(const std::string& uid) const
{
    return store_.accounts().byUid(uid);
}

const DevServer::Account& DevServer::accountOfToken(const std::string& platform, const std::string& token)
{
    const std::string key = keptThirdParty(platform + ":" + token);
    if (const Account* known = store_.accounts().byThirdParty(key))
        return *known;
    Account fresh;
    fresh.uid = store_.newUid();
    fresh.thirdParty = key;
    return store_.putAccount(fresh);
}

bool DevServer::hasSession(const std::string& uid, const std::string& serverId, const std::string& peer) const
{
    // The server named by its decimal text alone ("07" names none).
    const long long id = std::strtoll(serverId.c_str(), nullptr, 10);
    return id >= 0 && id <= INT_MAX && std::to_string(id) == serverId &&
        store_.sessions().holds(uid, int(id), peer);
}

const JsonValue* DevServer::findServer(int serverId) const
{
    for (const JsonValue& server : world_["servers"].arrayOrEmpty())
        if (server["server_id"].intOrZero() == serverId)
            return &server;
    return nullptr;
}

JsonValue startingRecord(const JsonValue& start, const std::string& uid, long long now)
{
    JsonValue record = start;
    record["user"]["uid"] = uid;
    // Every player hands on a recommendation code of his own.
    if (record.hasMember("code"))
        record["code"] = "VM" + uid;
    // "running_upgrades" (building -> seconds) starts those upgrades as the
    // account is made: a start record cannot hold a time to come.
    const JsonBox::JsonObject running =
        static_cast<const JsonValue&>(record)["running_upgrades"].objectOrEmpty();
    if (!running.empty()) {
        record.objectRef().erase("running_upgrades");
        for (const auto& upgrade : running)
            if (static_cast<const JsonValue&>(record)["city"][upgrade.first].holdsObject())
                record["city"][upgrade.first]["estimated"] = now + upgrade.second.intOrZero();
    }
    // The arena pays off at the end of the running week and the challenge at
    // the end of the day: a start record's own pay-off times would lie years
    // away or long past, so a record that has them gets them from the clock.
    if (static_cast<const JsonValue&>(record)["arena"].holdsObject()) {
        JsonValue& arena = record["arena"];
        if (arena.hasMember("payoff_time"))
            arena["payoff_time"] = endOfWeek(now);
        if (static_cast<const JsonValue&>(arena)["challenge"].hasMember("payoff_time"))
            arena["challenge"]["payoff_time"] = endOfDay(now);
    }
    return record;
}

JsonValue& DevServer::playerRecord(const std::string& uid)
{
    JsonValue& record = store_.player(uid);
    if (record.holdsNull()) {
        record = startingRecord(playerTemplate_, uid, now());
        redealStartRivals(record, world_, now());
        // A code names one player, even beside a record of the content or a
        // store written by hand that took the new uid's.
        if (record.hasMember("code"))
            record["code"] = store_.unheldCode(record["code"].stringOrEmpty(), uid);
    }
    return record;
}

JsonValue DevServer::loginReply(const Account& account)
{
    JsonValue reply;
    reply["result"] = 1;
    JsonValue& data = reply["data"];
    JsonArray servers;
    const long long machineNow = nowSeconds();
    for (const JsonValue& server : world_["servers"].arrayOrEmpty()) {
        JsonValue entry = server;
        const std::string token = randomHex(12);
        // Good on its own server for a while, beside the account's newest.
        selectTokens_.give(token, account.uid, server["server_id"].intOrZero(), machineNow);
        entry["select_token"] = token;
        entry["game_base_url"] = baseUrl() + "/game/" + std::to_string(server["server_id"].intOrZero()) + "/";
        servers.push_back(entry);
    }
    data["game_server"] = JsonValue(std::move(servers));
    data["sns_url"] = baseUrl() + "/sns/";
    data["client_upgrade"] = world_["client_upgrade"];
    if (!data["client_upgrade"]["current_version"].holdsString())
        data["client_upgrade"]["current_version"] = VM_GAME_VERSION;
    JsonValue& player = data["player_data"];
    player["uid"] = account.uid;
    player["email"] = account.email;
    player["is_visitor"] = account.visitor ? 1 : 0;
    return reply;
}

JsonValue DevServer::tokenLogin(const std::string& platform, const std::string& token, const std::string& mac,
    const std::string& peer, std::string& why)
{
    if (token.empty()) {
        why = "empty token";
        return JsonValue();
    }
    const bool known = store_.accounts().byThirdParty(keptThirdParty(platform + ":" + token)) != nullptr;
    if (!known && !accountQuota_.take(peer))
        return tooManyAccounts(peer);
    const Account* account = &accountOfToken(platform, token);
    if (account->mac.empty() && !mac.empty()) {
        Account withDevice = *account;
        withDevice.mac = keptDigest(mac);
        account = &store_.putAccount(withDevice);
    }
    t_note += "uid " + account->uid + " (" + platform + ")";
    return loginReply(*account);
}

namespace {

// Reply codes of the account endpoints, as the client reads them from "data"
// (or "err_id" for the e-mail verification) when "result" is 0.
enum LoginCode { kLoginWrongCredentials = 1 };
enum VisitorCode { kVisitorNone = 0, kVisitorKnown = 1, kVisitorRefused = 2 };
enum RegisterCode {
    kRegisterEmptyField = 0,
    kRegisterEmailTaken = 1,
    kRegisterBadEmail = 2,
    kRegisterShortPassword = 3,
    kRegisterNoVisitorToBind = 4,
};
enum ForgotCode { kForgotEmptyEmail = 10000, kForgotUnknownEmail = 10001, kForgotMailSent = 10004 };
enum VerifyCode {
    kVerifyMissingField = 1,
    kVerifyAlreadyVerified = 2,
    kVerifyNoAccount = 3,
    kVerifyEmailTaken = 4,
    kVerifyAlreadyWaiting = 5,
};

const size_t kMinimumPasswordLength = 6;

// Field -> the most bytes it may hold; every kept text is strict UTF-8.
bool withinAccountBounds(const std::map<std::string, std::string>& form, std::string& why)
{
    static const struct {
        const char* field;
        size_t most;
    } bounds[] = {{"mac", kMaxDeviceIdBytes}, {"email", kMaxEmailBytes}, {"password", kMaxPasswordBytes},
        {"token", kMaxTokenBytes}, {"tokenKey", kMaxTokenBytes}, {"uid", 20}, {"server_id", 10}};
    for (const auto& bound : bounds) {
        auto field = form.find(bound.field);
        if (field == form.end())
            continue;
        if (field->second.size() > bound.most) {
            why = std::string(bound.field) + " longer than " + std::to_string(bound.most) + " bytes";
            return false;
        }
        if (!isStrictUtf8(field->second)) {
            why = std::string(bound.field) + " is not UTF-8 text";
            return false;
        }
    }
    return true;
}

JsonValue accountFailure(const char* field, int code)
{
    JsonValue reply;
    reply["result"] = 0;
    reply[field] = code;
    return reply;
}

// The value of `name` in `form`; empty when it has none.
const std::string& fieldOf(const std::map<std::string, std::string>& form, const char* name)
{
    static const std::string none;
    const auto found = form.find(name);
    return found == form.end() ? none : found->second;
}

bool bindsVisitor(const std::map<std::string, std::string>& form)
{
    return fieldOf(form, "bind") == "1";
}

// Whose share of the hashing threads' places a post from `peer` takes: its
// address, counted as the failed-login guard counts it; no one's for the
// addresses every program on this machine shares (the game's own), which
// the connections' bound leaves alone too.
std::string hashingOwner(const DevServerOptions& options, const std::string& peer)
{
    const std::vector<std::string>& shared = options.uncappedAddresses;
    return std::find(shared.begin(), shared.end(), peer) != shared.end() ? std::string()
                                                                         : LoginGuard::addressKey(peer);
}

}  // namespace

// What an endpoint's credential step did, for the post and for the
// endpoint's answer.
struct DevServer::Credential {
    enum Outcome {
        Hashed,  // every check and bound passed and the hash is done: the answer runs
        Refused,  // refused before any hash: `reply` goes out, held `holdMilliseconds`
        Busy,  // the hashing queue was full: 503, nothing done
    };
    Outcome outcome = Hashed;
    JsonValue reply;
    int holdMilliseconds = 0;
    // register: the password's kept form.
    std::string kept;
    // login: the uid whose password the post's is; empty when none.
    std::string matchedUid;
    // Where and when the failed-login guard counted the post: forgiven
    // once it succeeded.
    enum Counted { None, Login, Registration };
    Counted counted = None;
    std::string account;  // a login's
    std::string address;
    long long countedAt = 0;

    void refuse(JsonValue refusal, int hold = 0)
    {
        outcome = Refused;
        reply = std::move(refusal);
        holdMilliseconds = hold;
    }
};

JsonValue DevServer::registrationRefusal(const AccountForm& form) const
{
    const std::string& email = fieldOf(form, "email");
    const std::string& password = fieldOf(form, "password");
    if (email.empty() || password.empty())
        return accountFailure("data", kRegisterEmptyField);
    if (findAccountByEmail(email))
        return accountFailure("data", kRegisterEmailTaken);
    if (email.find('@') == std::string::npos)
        return accountFailure("data", kRegisterBadEmail);
    if (password.size() < kMinimumPasswordLength)
        return accountFailure("data", kRegisterShortPassword);
    if (bindsVisitor(form) && !findVisitor(fieldOf(form, "mac")))
        return accountFailure("data", kRegisterNoVisitorToBind);
    return JsonValue();
}

void DevServer::loginCredential(AccountForm& form, const std::string& peer, Credential& credential)
{
    // Counted as failed until the password matches: logins under way
    // together cannot pass the bounds, and a refused one costs no hash.
    const std::string& email = form["email"];
    const long long at = now();
    if (!loginGuard_.take(email, peer, at))
        return credential.refuse(tooManyFailed("failed logins from " + peer + " or for that account"),
            options_.refusedLoginHoldMilliseconds);
    credential.counted = Credential::Login;
    credential.account = email;
    credential.address = peer;
    credential.countedAt = at;
    std::string uid, kept;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (const Account* account = findAccountByEmail(email)) {
            uid = account->uid;
            kept = account->password;
        }
    }
    // An unknown address, or an account without a password (a social or
    // channel login's), costs as much as a wrong password and matches no
    // password, the empty one neither.
    const bool keeps = !uid.empty() && !kept.empty();
    bool matches = false;
    const bool checked = hashing_->run(
        [&] {
            matches = passwordMatches(
                form["password"], keeps ? kept : keptUnknownPassword(options_.passwordHashIterations));
        },
        hashingOwner(options_, peer));
    if (!checked) {
        loginGuard_.forgive(email, peer, at);
        credential.outcome = Credential::Busy;
        return;
    }
    credential.matchedUid = keeps && matches ? uid : "";
}

void DevServer::registerCredential(AccountForm& form, const std::string& peer, Credential& credential)
{
    // Every registration counts against its address from its start, until
    // it has made its account: one address flooding them, with e-mail
    // addresses taken or new, is soon refused without a look at its form.
    const long long at = now();
    if (!loginGuard_.takeRegistration(peer, at))
        return credential.refuse(tooManyFailed("registrations and failed logins from " + peer),
            options_.refusedLoginHoldMilliseconds);
    credential.counted = Credential::Registration;
    credential.address = peer;
    credential.countedAt = at;
    {
        // The cheap checks, and the address's quota of new accounts (a
        // binding makes none), before the hash.
        std::lock_guard<std::mutex> lock(mutex_);
        JsonValue refusal = registrationRefusal(form);
        if (refusal.holdsNull() && !bindsVisitor(form) && !accountQuota_.take(peer))
            refusal = tooManyAccounts(peer);
        if (!refusal.holdsNull())
            return credential.refuse(std::move(refusal));
    }
    // A registration that finds the queue full (or its address's share of
    // it taken) keeps its place in the quota: it is an attempt all the
    // same, and it is not a failure.
    if (!hashing_->run(
            [&] { credential.kept = hashPassword(form["password"], options_.passwordHashIterations); },
            hashingOwner(options_, peer))) {
        loginGuard_.forgiveRegistration(peer, at);
        credential.outcome = Credential::Busy;
    }
}

void DevServer::handleAccount(const std::string& name, const httplib::Request& req, httplib::Response& res)
{
    using Form = AccountForm;
    // An endpoint: its name, the form fields it needs, its credential step
    // (an endpoint that spends a password hash) and what it answers. The
    // answers run under the server's lock, with what the credential step
    // found; one that refuses the request as malformed sets `why` and
    // returns null.
    struct Endpoint {
        const char* name;
        std::vector<const char*> fields;
        void (DevServer::*credential)(Form& form, const std::string& peer, Credential& credential);
        JsonValue (*answer)(DevServer& server, Form& form, const Credential& credential,
            const std::string& peer, std::string& why);
    };
    static const Endpoint endpoints[] = {
        {"count_install", {"mac"}, nullptr,
            [](DevServer&, Form&, const Credential&, const std::string&, std::string&) {
                JsonValue reply;
                reply["result"] = 1;
                return reply;
            }},
        {"can_visitor", {"mac"}, nullptr,
            [](DevServer& server, Form& form, const Credential&, const std::string&, std::string&) {
                JsonValue reply;
                reply["result"] = 1;
                const JsonValue& allowed = server.world_["visitor_allowed"];
                if (allowed.holdsBool() && !allowed.boolOrFalse())
                    reply["data"] = kVisitorRefused;
                else
                    reply["data"] = server.findVisitor(form["mac"]) ? kVisitorKnown : kVisitorNone;
                return reply;
            }},
        {"login", {"email", "password", "mac"}, &DevServer::loginCredential,
            [](DevServer& server, Form& form, const Credential& credential, const std::string&,
                std::string&) {
                const Account* account = server.findAccountByEmail(form["email"]);
                if (!account || credential.matchedUid.empty() || account->uid != credential.matchedUid) {
                    t_note += "wrong e-mail or password";
                    return accountFailure("data", kLoginWrongCredentials);
                }
                t_note += "uid " + account->uid;
                return server.loginReply(*account);
            }},
        {"visitor_login", {"mac"}, nullptr,
            [](DevServer& server, Form& form, const Credential&, const std::string& peer, std::string& why) {
                if (form["mac"].empty()) {
                    why = "empty device id";
                    return JsonValue();
                }
                const Account* account = server.findVisitor(form["mac"]);
                if (!account) {
                    if (!server.accountQuota_.take(peer))
                        return tooManyAccounts(peer);
                    Account fresh;
                    fresh.uid = server.store_.newUid();
                    fresh.mac = keptDigest(form["mac"]);
                    fresh.visitor = true;
                    account = &server.store_.putAccount(fresh);
                }
                t_note += "uid " + account->uid;
                return server.loginReply(*account);
            }},
        // Social and channel logins: the token names the account, one is
        // made for a token seen the first time.
        {"login_facebook", {"token", "mac"}, nullptr,
            [](DevServer& server, Form& form, const Credential&, const std::string& peer, std::string& why) {
                return server.tokenLogin("facebook", form["token"], form["mac"], peer, why);
            }},
        {"login_360", {"token", "mac"}, nullptr,
            [](DevServer& server, Form& form, const Credential&, const std::string& peer, std::string& why) {
                return server.tokenLogin("qihoo", form["token"], form["mac"], peer, why);
            }},
        {"login_channel", {"tokenKey", "mac"}, nullptr,
            [](DevServer& server, Form& form, const Credential&, const std::string& peer, std::string& why) {
                return server.tokenLogin("channel", form["tokenKey"], form["mac"], peer, why);
            }},
        // The checks ran before the hash, the quota taken there; they run
        // again here, as another registration may have taken the e-mail
        // address, or bound the visitor, while this one was hashed.
        {"register", {"email", "password", "mac"}, &DevServer::registerCredential,
            [](DevServer& server, Form& form, const Credential& credential, const std::string&,
                std::string& why) {
                const JsonValue refusal = server.registrationRefusal(form);
                if (!refusal.holdsNull())
                    return refusal;
                if (credential.kept.empty()) {
                    why = "the password could not be hashed";
                    return JsonValue();
                }
                const bool bindVisitor = bindsVisitor(form);
                Account account;
                if (bindVisitor)
                    account = *server.findVisitor(form["mac"]);
                else
                    account.uid = server.store_.newUid();
                account.email = form["email"];
                account.password = credential.kept;
                account.visitor = false;
                account.mac = keptDigest(form["mac"]);
                server.store_.putAccount(account);
                JsonValue reply;
                reply["result"] = 1;
                reply["data"]["uid"] = account.uid;
                t_note += "uid " + account.uid + (bindVisitor ? " (bound)" : "");
                return reply;
            }},
        {"forgot_password", {"email"}, nullptr,
            [](DevServer& server, Form& form, const Credential&, const std::string&, std::string&) {
                const std::string& email = form["email"];
                if (email.empty())
                    return accountFailure("data", kForgotEmptyEmail);
                if (!server.findAccountByEmail(email))
                    return accountFailure("data", kForgotUnknownEmail);
                JsonValue reply;
                reply["result"] = 1;
                reply["data"] = kForgotMailSent;
                return reply;
            }},
        // Acts on the account of a game session only: the uid must be
        // logged in to that game server, from the address asking. The
        // address waits for its check beside the login address, which it
        // never replaces, so no one can lock an owner out of an account.
        {"verify_email", {"uid", "server_id", "email"}, nullptr,
            [](DevServer& server, Form& form, const Credential&, const std::string& peer, std::string&) {
                if (form["uid"].empty() || form["email"].empty())
                    return accountFailure("err_id", kVerifyMissingField);
                const Account* account = server.findAccountByUid(form["uid"]);
                if (!account || !server.hasSession(form["uid"], form["server_id"], peer)) {
                    t_note += "no session of uid " + form["uid"] + " from " + peer;
                    return accountFailure("err_id", kVerifyNoAccount);
                }
                if (form["email"].size() > kMaxEmailBytes || !isStrictUtf8(form["email"]))
                    return accountFailure("err_id", kVerifyMissingField);
                const Account* other = server.findAccountByEmail(form["email"]);
                if (account->verified)
                    return accountFailure("err_id", kVerifyAlreadyVerified);
                if (other && other != account)
                    return accountFailure("err_id", kVerifyEmailTaken);
                if (account->pendingEmail == form["email"] ||
                    (account->email == form["email"] && !account->visitor))
                    return accountFailure("err_id", kVerifyAlreadyWaiting);
                Account waiting = *account;
                waiting.pendingEmail = form["email"];
                server.store_.putAccount(waiting);
                JsonValue reply;
                reply["result"] = 1;
                return reply;
            }},
    };

    const Endpoint* endpoint = nullptr;
    for (const Endpoint& candidate : endpoints) {
        if (name == candidate.name)
            endpoint = &candidate;
    }
    if (!endpoint) {
        res.status = 404;
        t_note += "no account endpoint " + name;
        return;
    }
    Fault fault = takeFault(name);
    if (applyTransportFault(fault, res))
        return;
    if (answerWithFormHandler(name, req, res))
        return;

    Form form;
    std::string why;
    if (!parseForm(req.body, form, why) || !requireFields(form, endpoint->fields, why))
        return badRequest(res, why);
    // Every field an account keeps within what the game's own fields hold.
    if (!withinAccountBounds(form, why))
        return badRequest(res, why);
    // A password is hashed or checked on the hashing threads, before the
    // server's lock is taken: it is slow on purpose, and other players'
    // requests go on meanwhile, on cores the hashing leaves them.
    Credential credential;
    if (endpoint->credential) {
        (this->*endpoint->credential)(form, req.remote_addr, credential);
        if (credential.outcome == Credential::Busy)
            return hashingBusy(res, options_.refusedLoginHoldMilliseconds);
        if (credential.outcome == Credential::Refused) {
            t_holdMilliseconds = credential.holdMilliseconds;
            return replyJson(res, credential.reply, fault);
        }
    }

    StoreTurns::Turn turn(turns_);
    JsonValue reply = endpoint->answer(*this, form, credential, req.remote_addr, why);
    if (!why.empty())
        return badRequest(res, why);
    // A post that succeeded (the password matched, the account was made)
    // was no failure, whether or not the store keeps what it did.
    if (credential.counted != Credential::None && reply["result"].intOrZero() == 1) {
        if (credential.counted == Credential::Registration)
            loginGuard_.forgiveRegistration(credential.address, credential.countedAt);
        else
            loginGuard_.forgive(credential.account, credential.address, credential.countedAt);
    }
    // An account the reply names is on disk before the reply goes out.
    if (!commit(turn))
        return storeFailure(res);
    replyJson(res, reply, fault);
}

// ---------------------------------------------------------------- game-server login

void DevServer::handleGameLogin(int serverId, const httplib::Request& req, httplib::Response& res)
{
    Fault fault = takeFault("game_login");
    if (applyTransportFault(fault, res))
        return;
    std::map<std::string, std::string> form;
    std::string why;
    if (!parseForm(req.body, form, why) ||
        !requireFields(form, {"select_token", "sns_url", "player_data"}, why))
        return badRequest(res, why);
    if (!JsonValue::parseString(form["player_data"]).holdsObject())
        return badRequest(res, "player_data is not a JSON object");

    StoreTurns::Turn turn(turns_);
    const JsonValue* server = findServer(serverId);
    if (!server) {
        res.status = 404;
        t_note += "no game server " + std::to_string(serverId);
        return;
    }
    JsonValue reply;
    // A token of this server's, not yet ended by later logins of its
    // account nor run out; the game asks with it again after a failed try.
    const std::string uid = selectTokens_.holder(form["select_token"], serverId, nowSeconds());
    if (uid.empty() || (*server)["maintenance"].intOrZero() == 1) {
        reply["result"] = 0;
        reply["data"] = 15001;
        t_note += uid.empty() ? "unknown, ended or expired select_token" : "server under maintenance";
        return replyJson(res, reply, fault);
    }
    const std::string sid = randomHex(16);
    store_.startSession(sid, Session {uid, serverId, req.remote_addr}, nowSeconds());
    playerRecord(uid);
    if (!commit(turn))
        return storeFailure(res);
    reply["result"] = 1;
    reply["data"]["sid"] = sid;
    reply["data"]["gmt"] = now();
    reply["data"]["resouces"]["file"] = baseUrl() + "/hot/hot_update_file.json";
    reply["data"]["resouces"]["url"] = baseUrl() + "/hot/files/";
    t_note += "uid " + uid + " server " + std::to_string(serverId);
    replyJson(res, reply, fault);
}

}  // namespace devserver
