// The account server's forms: login, visitor login, registration, the
// forgotten password and the e-mail verification, each within the bounds of
// its fields, the failed-login counts and the password hashing queue.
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

namespace {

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
    unsigned round = 0;
    Fault fault = takeFault(name, round);
    if (applyTransportFault(fault, round, res))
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
    // A post that met a fault in a round a reset or clear has ended since
    // is not carried out, and its count among the failed logins, made
    // before or after the reset forgot the counts, is taken back.
    const auto roundEnded = [&] {
        if (!faultRoundEnded(fault, round, res))
            return false;
        if (credential.counted == Credential::Login)
            loginGuard_.forgive(credential.account, credential.address, credential.countedAt);
        else if (credential.counted == Credential::Registration)
            loginGuard_.forgiveRegistration(credential.address, credential.countedAt);
        return true;
    };
    if (endpoint->credential) {
        (this->*endpoint->credential)(form, req.remote_addr, credential);
        if (credential.outcome == Credential::Busy)
            return hashingBusy(res, options_.refusedLoginHoldMilliseconds);
        if (credential.outcome == Credential::Refused) {
            if (roundEnded())
                return;
            t_holdMilliseconds = credential.holdMilliseconds;
            return replyJson(res, credential.reply, fault);
        }
    }

    StoreTurns::Turn turn(turns_);
    if (roundEnded())
        return;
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

}  // namespace devserver
