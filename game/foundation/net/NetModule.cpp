#include "game/foundation/net/NetModule.h"

#include "engine/base/CCCommon.h"
#include "engine/base/CCTime.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/transitions/CCTransition.h"
#include "game/foundation/crypto/GatewaySecrets.h"
#include "game/foundation/crypto/MD5.h"
#include "game/foundation/crypto/RequestCodec.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/foundation/net/QuietRequests.h"

#include "engine/base/CCNotificationCenter.h"

#include <cstdarg>
#include <cstdio>

using engine::CCObject;
using engine::extension::CCHttpClient;
using engine::extension::CCHttpRequest;
using engine::extension::CCHttpResponse;
using JsonBox::JsonArray;
using JsonBox::JsonValue;

#ifndef VM_APP_VERSION
#define VM_APP_VERSION "0.0.0"
#endif

namespace {

// Set when a batch failed: the next module (other than the first of a
// session) refreshes the player's data before anything else.
bool needRefreshUserData = false;

// The stamp of the last batch sent: a batch sent within the same
// microsecond (a clock a test holds still) takes the next one, so that every
// batch of a run has a stamp of its own for its reply to echo.
long lastStampSeconds = 0;
long lastStampMicroseconds = -1;

// Every request sent in the run, by name (sentRequests).
std::map<std::string, unsigned>& sentRequestsByName()
{
    static std::map<std::string, unsigned> sent;
    return sent;
}

// What the title tells the player after a restart the server caused.
std::string restartNotice;
// The server ended the session: the player logs in again.
const char* const kSessionEndedKey = "sys_error15001";

// The application's version as the gateway expects it in "ver" and "subver".
const char* appVersion()
{
    return VM_APP_VERSION;
}

JsonValue errorReply(const JsonValue& request, int code)
{
    JsonValue reply;
    reply["request"] = request;
    reply["response"]["err"] = code;
    return reply;
}

}  // namespace

NetModule* NetModule::create(CCObject* owner, int mode)
{
    NetModule* module = new NetModule(owner);
    module->autorelease();
    if (mode == 1)
        needRefreshUserData = false;
    else if (needRefreshUserData)
        module->addRequest(
            module, NET_REPLY_HANDLER(NetModule::onPlayerInfoResponse), "player.getinfo", nullptr);
    return module;
}

NetModule::NetModule(CCObject* owner) : m_owner(owner)
{
    if (m_owner)
        m_owner->retain();
}

NetModule::~NetModule()
{
    releaseTargets();
    if (m_owner)
        m_owner->release();
}

void NetModule::enqueue(CCObject* target, NetReplyHandler handler, JsonValue request)
{
    if (!target) {
        target = this;
        handler = nullptr;
    }
    // The module never keeps itself: its own refresh request would otherwise
    // hold it for ever after a failed batch.
    if (target != this)
        target->retain();
    m_queue.push_back(std::move(request));
    m_targets.push_back(target);
    m_handlers.push_back(handler);
}

void NetModule::addRequest(CCObject* target, NetReplyHandler handler, const char* name, ...)
{
    JsonArray request;
    va_list args;
    va_start(args, name);
    for (const char* part = name; part; part = va_arg(args, const char*))
        request.push_back(JsonValue(part));
    va_end(args);
    enqueue(target, handler, JsonValue(std::move(request)));
}

void NetModule::addRequestWithValues(CCObject* target, NetReplyHandler handler, const JsonValue* name, ...)
{
    JsonArray request;
    va_list args;
    va_start(args, name);
    for (const JsonValue* part = name; part; part = va_arg(args, const JsonValue*))
        request.push_back(*part);
    va_end(args);
    enqueue(target, handler, JsonValue(std::move(request)));
}

std::string NetModule::getGatewayUrl()
{
    const JsonValue& server = DatModule::sharedDatModule()->_currentServer;
    std::string url = server["game_base_url"].stringOrEmpty();
    if (!url.empty() && url.back() != '/')
        url += '/';
    return url + "gateway.php";
}

std::string NetModule::buildEnvelope(long seconds, long microseconds) const
{
    DatModule* data = DatModule::sharedDatModule();
    const JsonValue& login = data->_loginData;
    const JsonValue& serverLogin = data->_serverLoginData;

    char stamp1[48];
    char stamp2[48];
    std::snprintf(stamp1, sizeof stamp1, "%ld%ld", microseconds, seconds);
    std::snprintf(stamp2, sizeof stamp2, "%ld.%ld", seconds, microseconds);
    JsonArray head;
    head.push_back(JsonValue(login["data"]["player_data"]["uid"].stringOrEmpty()));
    head.push_back(JsonValue(stamp1));
    head.push_back(JsonValue(stamp2));
    head.push_back(JsonValue(""));
    JsonArray batch;
    batch.push_back(JsonValue(std::move(head)));
    batch.push_back(JsonValue(m_queue));
    const std::string text = JsonValue(std::move(batch)).toCompactString();

    const std::string salted =
        std::string(GatewaySecrets::kSignatureSalt, GatewaySecrets::kSignatureSaltLength) + text;
    JsonValue envelope;
    envelope["data"] = text;
    envelope["hotver"] = data->_hotUpdateVersion;
    envelope["sid"] = serverLogin["data"]["sid"].stringOrEmpty();
    envelope["sig"] = md5Hex(salted);
    envelope["subver"] = appVersion();
    envelope["ver"] = appVersion();
    return envelope.toCompactString();
}

void NetModule::send(int unused)
{
    (void)unused;
    engine::ccTimeValue now {};
    engine::ccGetTimeOfDay(&now, nullptr);
    long seconds = now.tv_sec;
    long microseconds = now.tv_usec;
    if (seconds == lastStampSeconds && microseconds <= lastStampMicroseconds) {
        microseconds = lastStampMicroseconds + 1;
        if (microseconds >= 1000000) {
            microseconds = 0;
            ++seconds;
        }
    }
    lastStampSeconds = seconds;
    lastStampMicroseconds = microseconds;
    m_stamp = std::to_string(seconds) + "." + std::to_string(microseconds);
    m_sentAt = getSecondsSinceServerTime(0);
    const std::string body = RequestCodec::encode(buildEnvelope(seconds, microseconds));

    CCHttpRequest* request = new CCHttpRequest();
    request->setRequestUrl(getGatewayUrl().c_str());
    request->setMethod(engine::extension::CCHttpMethodPost);
    request->setCompletionHandler(this, CC_HTTP_RESPONSE_HANDLER(NetModule::onHttpResponse));
    request->setBody(body.data(), static_cast<unsigned int>(body.size()));
    CCHttpClient::sharedHttpClient()->enqueueRequest(request);
    request->release();
    for (const JsonValue& queued : m_queue)
        ++sentRequestsByName()[queued[0].stringOrEmpty()];
}

const std::map<std::string, unsigned>& NetModule::sentRequests()
{
    return sentRequestsByName();
}

void NetModule::deliver(std::size_t index, JsonValue& reply)
{
    CCObject* target = m_targets[index];
    NetReplyHandler handler = m_handlers[index];
    if (target && handler)
        (target->*handler)(this, reply);
}

void NetModule::releaseTargets()
{
    for (CCObject*& target : m_targets) {
        if (target && target != this)
            target->release();
        target = nullptr;
    }
}

JsonValue NetModule::readReply(const std::vector<char>& body)
{
    if (body.size() > kMaxReplyBytes) {
        engine::CCConsoleLog(
            "gateway reply of %zu bytes refused: more than %zu", body.size(), kMaxReplyBytes);
        return JsonValue();
    }
    // A reply that is not an encoded message is taken as plain text.
    std::string text;
    if (RequestCodec::decodeWithin(std::string(body.begin(), body.end()), text, kMaxReplyBytes) ==
        RequestCodec::Decoded::TooLarge) {
        engine::CCConsoleLog("gateway reply refused: it decodes to more than %zu bytes", kMaxReplyBytes);
        return JsonValue();
    }
    std::string error;
    JsonValue reply = JsonValue::parseString(text.data(), text.size(), &error, kMaxReplyValues);
    if (!error.empty())
        engine::CCConsoleLog("gateway reply unreadable: %s", error.c_str());
    return reply;
}

void NetModule::onHttpResponse(CCHttpClient* client, CCHttpResponse* response)
{
    (void)client;
    const bool onTitle = !m_answersFailures &&
        isSceneOfKind(engine::CCDirector::sharedDirector()->getRunningScene(), SceneKind::Title);

    if (!response || !response->succeeded()) {
        if (onTitle)
            restartGame();
        else
            failFrom(0);
        return;
    }

    JsonValue reply = readReply(*response->getBody());
    // Looked at without inserting members: a null reply stays null.
    const JsonValue& read = reply;
    if (!read["err_id"].holdsNull()) {
        engine::CCConsoleLog("gateway reply with err_id %d", read["err_id"].intOrZero());
        if (m_answersFailures)
            failAllRequests();
        else
            restartGame(kSessionEndedKey);
        return;
    }
    if (read.holdsNull() || read["result"].holdsNull()) {
        if (!read.holdsNull())
            engine::CCConsoleLog("gateway reply without result");
        if (onTitle)
            restartGame();
        else
            failFrom(0);
        return;
    }

    if (!answersThisBatch(read)) {
        // A reply meant for another batch: nothing in it is this batch's,
        // and what the player's data became is unknown.
        if (onTitle)
            restartGame();
        else
            failFrom(0);
        return;
    }

    // Results are matched by position; those beyond the queue answer nothing
    // that was asked. Each is handed over, not copied: the reply goes after.
    JsonValue& result = reply["result"];
    JsonArray noResults;
    JsonArray& results = result.holdsArray() ? result.arrayRef() : noResults;
    const std::size_t answered = results.size() < m_queue.size() ? results.size() : m_queue.size();
    for (std::size_t i = 0; i < answered; ++i) {
        JsonValue handed;
        handed["request"] = m_queue[i];
        handed["response"] = std::move(results[i]["data"]);
        deliver(i, handed);
    }
    if (answered < m_queue.size()) {
        // The requests left without a result are answered as after a failed
        // exchange, so that no handler waits for ever; the flag is set first,
        // so that a handler that asks again refreshes the player's data.
        engine::CCConsoleLog("gateway reply with %s: %zu of %zu requests without a result",
            result.holdsArray() ? "too few results" : "a result that is no list", m_queue.size() - answered,
            m_queue.size());
        failFrom(answered);
        if (m_rereading)
            return;  // the targets wait for the player's data read again
    }
    releaseTargets();
}

bool NetModule::answersThisBatch(const JsonValue& reply) const
{
    // A gateway that echoes no stamp is taken at its word, as before stamps
    // were echoed; a stamp that is not this batch's is another batch's reply.
    const JsonValue& stamp = reply["stamp"];
    if (!stamp.holdsNull() && (!stamp.holdsString() || stamp.stringOrEmpty() != m_stamp)) {
        engine::CCConsoleLog("gateway reply for another batch: stamp %s, this batch's %s",
            stamp.holdsString() ? stamp.stringOrEmpty().c_str() : "(none)", m_stamp.c_str());
        return false;
    }
    const JsonValue& result = reply["result"];
    const std::size_t count = result.holdsArray() ? result.size() : 0;
    for (std::size_t i = 0; i < count && i < m_queue.size(); ++i) {
        const JsonValue& name = result[i]["name"];
        if (!name.holdsNull() && !(name == m_queue[i][0])) {
            engine::CCConsoleLog("gateway reply for another batch: result %zu answers %s, not %s", i,
                name.toCompactString().c_str(), m_queue[i][0].toCompactString().c_str());
            return false;
        }
    }
    return true;
}

void NetModule::failAllRequests()
{
    deliverErrors(0, kFailedExchange);
    needRefreshUserData = true;
}

void NetModule::failFrom(std::size_t first)
{
    bool changing = false;
    for (std::size_t i = first; i < m_queue.size() && !changing; ++i)
        changing = mayChangeRecord(m_queue[i][0].stringOrEmpty());
    NetModule* reread = changing && !m_answersFailures ? NetModule::create(nullptr, 1) : nullptr;
    if (!reread) {
        // The flag is set first, so that a handler that asks again
        // refreshes the player's data.
        needRefreshUserData = true;
        deliverErrors(first, kFailedExchange);
        return;
    }
    // The handlers hear of the failure once the player's data is read
    // again: the reading module keeps this one (its target) until then.
    m_firstUnanswered = first;
    m_rereading = true;
    engine::CCConsoleLog("gateway reply unread for a request that may have changed the player's record: "
                         "the player's data is read again");
    reread->addRequest(this, NET_REPLY_HANDLER(NetModule::onRereadReply), "player.getinfo", nullptr);
    reread->send();
}

void NetModule::deliverErrors(std::size_t first, int code)
{
    for (std::size_t i = first; i < m_queue.size(); ++i) {
        JsonValue reply = errorReply(m_queue[i], code);
        deliver(i, reply);
    }
}

void NetModule::onRereadReply(NetModule* module, JsonValue& reply)
{
    const bool reread = module && module->takePlayerData(reply);
    if (reread)
        engine::CCNotificationCenter::sharedNotificationCenter()->postNotification(kPlayerDataReplaced);
    else
        needRefreshUserData = true;
    m_rereading = false;
    deliverErrors(m_firstUnanswered, reread ? kRecordReread : kRecordUnknown);
    releaseTargets();
}

bool NetModule::takePlayerData(const JsonValue& reply)
{
    const JsonValue& response = reply["response"];
    if (!holdsPlayerData(response))
        return false;
    DatModule* data = DatModule::sharedDatModule();
    data->_userDataServer = response;
    data->_recordReads.noteWholeRead(data->_userDataServer, m_sentAt);
    needRefreshUserData = false;
    return true;
}

void NetModule::onPlayerInfoResponse(NetModule* module, JsonValue& reply)
{
    if (module)
        module->takePlayerData(reply);
}

bool NetModule::mayChangeRecord(const std::string& requestName)
{
    return !findQuietRequest(requestName);
}

bool NetModule::holdsPlayerData(const JsonValue& response)
{
    // A refusal ({"result": 0, "data": code}) is an object too, and holds
    // nothing of the player's.
    const JsonValue& result = response["result"];
    return response.holdsObject() && !response.hasMember("err") &&
        !(result.holdsInt() && result.intOrZero() == 0);
}

std::string NetModule::takeRestartNotice()
{
    std::string notice;
    notice.swap(restartNotice);
    return notice;
}

void NetModule::restartGame(const char* noticeKey)
{
    restartNotice = noticeKey ? noticeKey : "";
    engine::CCScene* reload = createSceneOfKind(SceneKind::Reload);
    if (!reload) {
        engine::CCConsoleLog("no reload scene to restart the game: the requests fail instead");
        failAllRequests();
        return;
    }
    engine::CCDirector::sharedDirector()->replaceScene(
        engine::CCTransitionFade::create(1.0f, reload, engine::ccc3(0, 0, 0)));
}

std::string NetModule::urlEncode(const std::string& text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size() * 3);
    for (unsigned char c : text) {
        if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

std::string NetModule::getErrorText(JsonValue& response, const std::string& defaultText)
{
    int code = response["data"].intOrZero();
    // What is known of an unread reply is this module's own word, in "err";
    // a server's refusal carrying such a number says nothing of the kind.
    if (code == kRecordReread || code == kRecordUnknown)
        return defaultText.empty() ? "Unknown Error Code " + std::to_string(code) + "!" : defaultText;
    if (code == 0)
        code = response["err"].intOrZero();
    return getErrorTextOfCode(code, defaultText);
}

std::string NetModule::getErrorTextOfCode(int code, const std::string& defaultText)
{
    // A server code is the table's row for it, even when the table has none:
    // such a code then reads as unknown, not as the caller's text.
    std::string text = defaultText;
    if (code > 0)
        text = getLocalizedString("sys_error" + std::to_string(code));
    else if (code == kFailedExchange)
        text = getLocalizedString("item_hint_061");
    else if (code == kRecordReread)
        text = getLocalizedString("net_reply_unread_reread");
    else if (code == kRecordUnknown)
        text = getLocalizedString("net_reply_unread_unknown");
    if (text.empty() && code != 0)
        text = "Unknown Error Code " + std::to_string(code) + "!";
    return text;
}
