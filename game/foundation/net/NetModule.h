#pragma once

#include "engine/scene/CCNode.h"
#include "game/foundation/json/JsonBox.h"

#include <cstddef>
#include <map>
#include <string>
#include <vector>

namespace engine {
namespace extension {
class CCHttpClient;
class CCHttpResponse;
}  // namespace extension
}  // namespace engine

class NetModule;

// A reply handler: called on its target with the module and the reply
// {"request": the queued request, "response": the server's "data" for it, or
// {"err": -1} when the exchange failed}.
typedef void (engine::CCObject::*NetReplyHandler)(NetModule*, JsonBox::JsonValue&);
#define NET_REPLY_HANDLER(method) static_cast<NetReplyHandler>(&method)

// Carries one batch of game requests to the game server's gateway in one
// signed, encoded envelope and hands each handler its result, matched by
// position. A reply is taken only for the batch that was sent: it echoes the
// batch's stamp (the head's "seconds.µs", unique in the run) and each result
// may name its request; a reply for another batch fails as an unreadable
// one. A failed exchange restarts the game from the title screen, and
// elsewhere gives every handler the error reply and makes the next batch
// refresh the player's data first. A server "err_id" always restarts
// (unless the module answers failures itself: answerFailuresHere). A
// reply whose "result" is no list, or a shorter list than the batch, gives
// each request left without a result the error reply and makes the next
// batch refresh too, on any screen.
//
// A request that may have spent or granted something (mayChangeRecord) and
// whose reply could not be read may well have gone through on the server:
// before its handler hears of the failure (so while the panel still waits,
// its overlay up), the player's data is read again ("player.getinfo") and
// replaces the game's, kPlayerDataReplaced is posted (every view of the
// player's data on the screen shows it again, the panel that asked among
// them), and the handler's error reply carries kRecordReread, whose
// words say the action may have gone through and the figures are the
// server's; kRecordUnknown when the data could not be read either.
//
// Use: create -> addRequest / addRequestWithValues -> send. The module lives
// while its request is under way; it keeps its owner and every target alive
// until the targets have been answered (or the module goes).
class NetModule : public engine::CCNode {
public:
    // Mode 1 (the first request of a session) forgets an earlier failure;
    // any other mode, after a failure, queues "player.getinfo" first.
    static NetModule* create(engine::CCObject* owner, int mode);
    ~NetModule() override;

    // Queues [name, parameters...] (texts; the list ends at the first null).
    // A null target leaves the request without a handler.
    void addRequest(engine::CCObject* target, NetReplyHandler handler, const char* name, ...);
    // The same with JSON values (copied): parameters may be numbers, arrays
    // or objects. The list ends at the first null pointer.
    void addRequestWithValues(
        engine::CCObject* target, NetReplyHandler handler, const JsonBox::JsonValue* name, ...);

    // From now on a failed exchange, an unreadable reply and a server
    // "err_id" reach this module's handlers as the error reply on every
    // screen, the title's included, instead of restarting the game: for a
    // caller on the title that shows the failure itself and offers the way
    // back (a restart says nothing, and a road that logs in again at once
    // would go round for ever).
    void answerFailuresHere() { m_answersFailures = true; }

    // Builds, signs, encodes and posts the envelope. The argument is not read.
    void send(int unused = 0);

    // The largest reply is the player's whole record ("player.init",
    // "player.getinfo"): a generous one (300 samurai, a bag of 1,000 items,
    // 600 levels played, 100 messages, 400 tasks, families, arena) holds
    // about 20,000 values in under 300 KB of text. A reply may be five to
    // seven times that, in bytes before and after inflating and in values
    // read; beyond, it is refused as a failed exchange before it costs more
    // time or memory.
    static constexpr std::size_t kMaxReplyBytes = std::size_t(2) << 20;
    static constexpr std::size_t kMaxReplyValues = 100000;

    // The reply's JSON document; null, with one log line, when the body
    // exceeds kMaxReplyBytes, decodes or inflates to more, is not JSON or
    // holds more than kMaxReplyValues values.
    static JsonBox::JsonValue readReply(const std::vector<char>& body);

    // The HTTP client's callback, on the main thread.
    void onHttpResponse(engine::extension::CCHttpClient* client, engine::extension::CCHttpResponse* response);
    // Gives every queued request the error reply {"err": -1}, then asks the
    // next batch to refresh the player's data.
    void failAllRequests();

    // The codes of the error reply's "err": the exchange failed
    // (kFailedExchange); a request that may have changed the player's record
    // went unanswered and the record was read again since (kRecordReread),
    // or could not be (kRecordUnknown). Every one of them is a failure of
    // the exchange, not a refusal by the server.
    static constexpr int kFailedExchange = -1;
    static constexpr int kRecordReread = -2;
    static constexpr int kRecordUnknown = -3;
    static bool isExchangeFailure(int code) { return code < 0; }
    // Whether the request of that name may spend or grant anything (change
    // the player's record): every request but the quiet ones, which only
    // read or bring up to date what is neither spent nor granted
    // (QuietRequests.h).
    static bool mayChangeRecord(const std::string& requestName);
    // Posted (without a sender) once the player's data, read again whole,
    // replaced the game's (after an unread reply to a change, or once a
    // building's upgrade time came since it was read: RecordRefresh): what
    // shows the player's figures shows them again.
    static constexpr const char* kPlayerDataReplaced = "vm.player_data_replaced";
    // Handler of the refresh request: its reply replaces the player's data.
    void onPlayerInfoResponse(NetModule* module, JsonBox::JsonValue& reply);
    // The player's data of `reply` (a whole record, "player.init" or
    // "player.getinfo", sent by this module) replaces the game's, read as of
    // the moment this module sent its batch; false, and nothing changes,
    // when the reply holds none.
    bool takePlayerData(const JsonBox::JsonValue& reply);
    // Whether a reply's "response" is the player's data (an object without
    // "err", and not refused: "result" 0): only such a response replaces the
    // data the city is built from.
    static bool holdsPlayerData(const JsonBox::JsonValue& response);

    // The string-table key of what the title owes the player after the
    // game restarted because the server ended the session ("err_id"), ""
    // when nothing is owed; taking it forgets it.
    static std::string takeRestartNotice();

    // Letters and digits stay; every other byte becomes %XX (upper case).
    static std::string urlEncode(const std::string& text);
    // What to tell the player about a failed reply: the string table's
    // "sys_error<n>" for a server code n > 0, its "item_hint_061" for a failed
    // exchange (-1), "net_reply_unread_reread" and "net_reply_unread_unknown"
    // for kRecordReread and kRecordUnknown, `defaultText` for any other
    // code; a text still empty
    // with a non-zero code becomes "Unknown Error Code <n>!" (so a server
    // code without a row reads as unknown, and no code with no default
    // text gives "").
    static std::string getErrorText(JsonBox::JsonValue& response, const std::string& defaultText);
    // The same text for a code the caller has already read from its reply.
    static std::string getErrorTextOfCode(int code, const std::string& defaultText);

    // How many requests of each name the game has sent in the run, every
    // batch counted as it goes out (a refresh queued ahead of a batch
    // included): what sent a request twice, a second press among them,
    // can be told from what sent it once.
    static const std::map<std::string, unsigned>& sentRequests();

    // The gateway address of the chosen game server.
    static std::string getGatewayUrl();
    // The envelope text of the queued requests at time (seconds, µs): the
    // body before encoding.
    std::string buildEnvelope(long seconds, long microseconds) const;

    const JsonBox::JsonArray& getQueue() const { return m_queue; }
    engine::CCObject* getOwner() const { return m_owner; }

private:
    explicit NetModule(engine::CCObject* owner);
    NetModule(const NetModule&) = delete;
    NetModule& operator=(const NetModule&) = delete;

    void enqueue(engine::CCObject* target, NetReplyHandler handler, JsonBox::JsonValue request);
    void deliver(std::size_t index, JsonBox::JsonValue& reply);
    void releaseTargets();
    void restartGame(const char* noticeKey = nullptr);
    // The requests from `first` on are left without a result: each gets the
    // error reply, after the player's data is read again when one of them
    // may have changed it.
    void failFrom(std::size_t first);
    void deliverErrors(std::size_t first, int code);
    void onRereadReply(NetModule* module, JsonBox::JsonValue& reply);
    // The reply echoes this batch's stamp (or none at all), and each result
    // that names its request names this batch's request at its position.
    bool answersThisBatch(const JsonBox::JsonValue& reply) const;

    engine::CCObject* m_owner;
    JsonBox::JsonArray m_queue;
    std::vector<engine::CCObject*> m_targets;
    std::vector<NetReplyHandler> m_handlers;
    bool m_answersFailures = false;
    // The batch's own identity: the stamp its head carries ("seconds.µs"),
    // unique in the run, which the gateway's reply echoes as "stamp".
    std::string m_stamp;
    // When the batch was sent, on the server's clock as the game takes it.
    long long m_sentAt = 0;
    // The first request still waiting for the player's data read again.
    std::size_t m_firstUnanswered = 0;
    bool m_rereading = false;
};
