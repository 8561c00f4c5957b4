// The configuration address, the accounts kept and the game-server login
// (the account server's forms are AccountForms.cpp).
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

}  // namespace

// The reply to an account the address's quota refused: nothing was made.
JsonValue tooManyAccounts(const std::string& peer)
{
    t_note += "refused: " + peer + " made its accounts of the minute";
    JsonValue reply;
    reply["result"] = 0;
    reply["data"] = kErrorTooManyAccounts;
    return reply;
}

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
    unsigned round = 0;
    Fault fault = takeFault("config", round);
    if (applyTransportFault(fault, round, res) || faultRoundEnded(fault, round, res))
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

// ---------------------------------------------------------------- game-server login

void DevServer::handleGameLogin(int serverId, const httplib::Request& req, httplib::Response& res)
{
    unsigned round = 0;
    Fault fault = takeFault("game_login", round);
    if (applyTransportFault(fault, round, res))
        return;
    std::map<std::string, std::string> form;
    std::string why;
    if (!parseForm(req.body, form, why) ||
        !requireFields(form, {"select_token", "sns_url", "player_data"}, why))
        return badRequest(res, why);
    if (!JsonValue::parseString(form["player_data"]).holdsObject())
        return badRequest(res, "player_data is not a JSON object");

    StoreTurns::Turn turn(turns_);
    if (faultRoundEnded(fault, round, res))
        return;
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
