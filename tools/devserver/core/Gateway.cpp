// The gateway: the envelope checked and opened, each request answered by
// its handler, the reply sealed in the current mode (or as a fault makes it).
#include "tools/devserver/core/ServerCommon.h"

#include "tools/devserver/HandlerKit.h"
#include "tools/devserver/InputRules.h"

#include "game/foundation/crypto/GatewaySecrets.h"
#include "game/foundation/crypto/MD5.h"
#include "game/foundation/crypto/RequestCodec.h"

#include <openssl/rand.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <random>

namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

std::string gzipText(const std::string& text)
{
    z_stream s;
    std::memset(&s, 0, sizeof s);
    if (deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    std::string out(deflateBound(&s, uLong(text.size())) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    s.avail_in = uInt(text.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = uInt(out.size());
    int rc = deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return rc == Z_STREAM_END ? out : std::string();
}

void freshIv(unsigned char iv[16])
{
    if (RAND_bytes(iv, 16) != 1) {
        std::random_device device;
        for (int i = 0; i < 16; ++i)
            iv[i] = static_cast<unsigned char>(device());
    }
}

// Skips the JSON value starting at `at` (strings, numbers, words, objects
// and arrays alike), without building it: the index after it, or npos when
// the text ends first.
size_t skipValue(const std::string& text, size_t at)
{
    int depth = 0;
    for (size_t i = at; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            for (++i; i < text.size() && text[i] != '"'; ++i)
                if (text[i] == '\\')
                    ++i;
            if (i >= text.size())
                return std::string::npos;
            if (depth == 0)
                return i + 1;
        } else if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (depth == 0)
                return i;  // a scalar ended by its container
            if (--depth == 0)
                return i + 1;
        } else if (depth == 0 && (c == ',' || c == ' ' || c == '\t' || c == '\n' || c == '\r')) {
            return i;
        }
    }
    return depth == 0 ? text.size() : std::string::npos;
}

size_t skipSpace(const std::string& text, size_t at)
{
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\n' || text[at] == '\r'))
        ++at;
    return at;
}

// Counts the requests of a batch "[head, [request, ...]]" without parsing
// it, stopping at the first one past `most`: the count, at most `most` + 1;
// 0 when the text is no such batch (the parser then says why).
size_t countRequests(const std::string& text, size_t most)
{
    size_t at = skipSpace(text, 0);
    if (at >= text.size() || text[at] != '[')
        return 0;
    at = skipValue(text, skipSpace(text, at + 1));
    if (at == std::string::npos)
        return 0;
    at = skipSpace(text, at);
    if (at >= text.size() || text[at] != ',')
        return 0;
    at = skipSpace(text, at + 1);
    if (at >= text.size() || text[at] != '[')
        return 0;
    size_t count = 0;
    at = skipSpace(text, at + 1);
    while (at < text.size() && text[at] != ']') {
        at = skipValue(text, at);
        if (at == std::string::npos || ++count > most)
            return count;
        at = skipSpace(text, at);
        if (at < text.size() && text[at] == ',')
            at = skipSpace(text, at + 1);
        else
            break;
    }
    return count;
}

// Whether `after` is past the record bound and larger than `before`.
bool grewPastBound(const JsonValue& before, const JsonValue& after)
{
    const size_t size = after.toCompactString().size();
    return size > kMaxPlayerRecordBytes && size > before.toCompactString().size();
}

void tooLarge(httplib::Response& res, const char* why)
{
    res.status = 413;
    res.set_header("Connection", "close");
    JsonValue body;
    body["result"] = 0;
    body["error"] = why;
    res.set_content(body.toCompactString(), "application/json");
}

// Merges the members of `from` into `into`, at any depth. A member both
// hold (and not an object in both) keeps `into`'s value unless `replace`.
void mergeMembers(JsonValue& into, const JsonValue& from, bool replace)
{
    for (const auto& member : from.objectOrEmpty()) {
        const JsonValue* held = into.findMember(member.first);
        if (held && held->holdsObject() && member.second.holdsObject())
            mergeMembers(into[member.first], member.second, replace);
        else if (!held || replace)
            into[member.first] = member.second;
    }
}

// The names of the requests a gateway body holds, in order; none when it
// cannot be read (its faults and refusals are the handler's to find).
std::vector<std::string> requestNamesOf(const std::string& body)
{
    std::vector<std::string> names;
    RequestCodec::Frame frame;
    if (!RequestCodec::openFrame(body, frame) || frame.flag != 0 || frame.length < 0 ||
        frame.length > (long long)frame.body.size())
        return names;
    const JsonValue envelope = JsonValue::parseString(frame.body.substr(0, size_t(frame.length)));
    const JsonValue batch = JsonValue::parseString(envelope["data"].stringOrEmpty());
    for (const JsonValue& request : batch[1].arrayOrEmpty())
        names.push_back(request[0].stringOrEmpty());
    return names;
}

// Requests answered with the player's whole record.
bool answersWholeRecord(const std::string& name)
{
    return name == "player.init" || name == "player.getinfo";
}

// The game's background poll: its reply's "base_data" is merged into the
// player's data without a word on the screen, so what the server settled
// waits for the reply to something the player did, which the screen shows.
bool polledInTheBackground(const std::string& name)
{
    return name == "notification.get_current_notification";
}

// Puts the results in the reply as the gateway's fault (if any) shapes them.
void shapeResults(JsonValue& reply, JsonArray results, Fault fault)
{
    if (fault == Fault::ShortResult && !results.empty())
        results.pop_back();
    if (fault == Fault::LongResult) {
        JsonValue extra;
        extra["data"]["result"] = 1;
        extra["data"]["unasked"] = 1;
        results.push_back(extra);
    }
    if (fault == Fault::NoResult) {
        reply["ok"] = 1;
    } else if (fault == Fault::ResultNotArray) {
        // The same results keyed by position: an object, not an array.
        JsonValue keyed;
        for (size_t i = 0; i < results.size(); ++i)
            keyed[std::to_string(i)] = results[i];
        reply["result"] = keyed.holdsObject() ? keyed : JsonValue(JsonBox::JsonObject());
    } else {
        reply["result"] = JsonValue(std::move(results));
    }
    if (fault == Fault::ErrId)
        reply["err_id"] = 1;
}

// Adds what the request took of the player's gold to his "user"
// "gold_cost", the gold he has spent. Kept only by the server: nothing the
// game shows reads it but the board.
void tallyGoldSpent(const JsonValue& before, JsonValue& player)
{
    const JsonValue& after = player;
    const long long taken =
        static_cast<long long>(intOf(before["user"]["gold"])) - intOf(after["user"]["gold"]);
    if (taken > 0 && after["user"].holdsObject())
        player["user"]["gold_cost"] = clampedSum(std::max(0, intOf(after["user"]["gold_cost"])), taken);
}

}  // namespace

JsonValue DevServer::answerRequest(
    const std::string& uid, const JsonValue& request, long long now, size_t& replyBytes)
{
    JsonValue result;
    const std::string name = request[0].stringOrEmpty();
    if (request[0].holdsString())
        result["name"] = name;  // which request the result answers
    const GatewayHandler* handler = request.holdsArray() ? handlers_.find(name) : nullptr;
    if (!handler) {
        result["data"]["result"] = 0;
        result["data"]["data"] =
            request.holdsArray() && request[0].holdsString() ? kErrorUnknownRequest : kErrorBadRequest;
        replyBytes += result.toCompactString().size();
        return result;
    }
    JsonValue& player = playerRecord(uid);
    const JsonValue before = player;
    const size_t credits = store_.receipts().mark();
    GatewayContext context {player, world_, request, now};
    context.codeHolder = [this](const std::string& code) { return store_.codeHolder(code); };
    context.receipts = &store_.receipts();
    context.chargeListedPrices = chargeListedPrices_.load();
    context.withholdFirstPurchaseGift = withholdFirstPurchaseGift_.load();
    // Upgrades that ended are settled first: the request sees the level
    // they reached, and the first reply that carries "base_data" (or the
    // whole record) shows it.
    const JsonValue settled = settleFinishedUpgrades(context);
    if (settled.size() > 0)
        mergeMembers(unshown_[uid], settled, true);
    result["data"] = (*handler)(context);
    size_t size = result.toCompactString().size();
    // A request refused whole changes nothing.
    const auto refuse = [&](int code, const std::string& why) {
        player = before;
        store_.receipts().takeBack(credits);
        result["data"] = JsonValue();
        result["data"]["result"] = 0;
        result["data"]["data"] = code;
        t_note += " " + why;
        size = result.toCompactString().size();
    };
    // A record past its bound takes nothing more: the request that would
    // grow it further is refused.
    if (player.size() != 0 && grewPastBound(before, player))
        refuse(kErrorRecordFull, "record of uid " + uid + " full after " + name);
    // Too much to send: the request is answered as refused.
    if (replyBytes + size > options_.maxGatewayReplyBytes)
        refuse(kErrorReplyTooLarge, "reply of " + name + " too large (" + std::to_string(size) + " bytes)");
    // The gold a request took is tallied as spent, for the board of gold
    // spent: every handler that charges gold is counted, whatever it sells.
    tallyGoldSpent(before, player);
    // An upgrade the request itself ended (a speed-up) is settled at once,
    // and shown with what the request changed.
    const JsonValue ended = settleFinishedUpgrades(context);
    if (ended.size() > 0)
        mergeMembers(unshown_[uid], ended, true);
    // A refusal shows nothing: what was settled waits for the next reply
    // that shows the record's changes.
    auto unshown = unshown_.find(uid);
    const JsonValue& data = static_cast<const JsonValue&>(result)["data"];
    const bool succeeded = intOf(data["result"]) != 0;
    if (unshown != unshown_.end() && succeeded && answersWholeRecord(name)) {
        unshown_.erase(unshown);
    } else if (unshown != unshown_.end() && succeeded && data["base_data"].holdsObject() &&
        !polledInTheBackground(name)) {
        // What the handler set itself stays as it set it.
        mergeMembers(result["data"]["base_data"], unshown->second, false);
        unshown_.erase(unshown);
        size = result.toCompactString().size();
    }
    replyBytes += size;
    return result;
}

void DevServer::handleGateway(int serverId, const httplib::Request& req, httplib::Response& res)
{
    if (options_.keepGatewayBodies) {
        std::lock_guard<std::mutex> lock(mutex_);
        gatewayBodies_.push_back(req.body.substr(0, options_.maxGatewayBodyBytes));
        while (gatewayBodies_.size() > options_.gatewayBodiesKept)
            gatewayBodies_.pop_front();
    }
    // The bound comes first: a body past it is never opened.
    const size_t bodyLimit = bodyLimitFor(options_, req.path);
    if (req.body.size() > bodyLimit) {
        t_note += "refused: gateway body of " + std::to_string(req.body.size()) + " bytes, at most " +
            std::to_string(bodyLimit);
        return tooLarge(res, "gateway body too large");
    }
    unsigned round = 0;
    Fault fault = takeFault("gateway", round, [&] { return requestNamesOf(req.body); });
    if (applyTransportFault(fault, round, res))
        return;

    RequestCodec::Frame frame;
    if (!RequestCodec::openFrame(req.body, frame))
        return badRequest(res, "body is not an encoded envelope");
    if (frame.flag != 0)
        return badRequest(res, "compressed request");
    if (frame.length < 0 || frame.length > (long long)frame.body.size())
        return badRequest(res, "header length beyond the message");
    // Cipher padding after the announced length is not part of the envelope.
    const std::string payload = frame.body.substr(0, size_t(frame.length));
    if (RequestCodec::crc32Of(payload.data(), payload.size()) != frame.crc)
        return badRequest(res, "CRC mismatch");

    JsonValue envelope = JsonValue::parseString(payload);
    if (!envelope.holdsObject())
        return badRequest(res, "envelope is not a JSON object");
    const JsonValue& data = envelope["data"];
    const JsonValue& sig = envelope["sig"];
    if (!data.holdsString() || !sig.holdsString())
        return badRequest(res, "envelope lacks data or sig");
    const std::string salted = std::string(GatewaySecrets::kSignatureSalt) + data.stringOrEmpty();
    if (md5Hex(salted) != sig.stringOrEmpty())
        return badRequest(res, "bad signature");
    // A batch longer than any the game sends is refused whole, before any
    // of its requests is handled or the player is looked up: the requests
    // are counted as the text is read, up to the first one too many, and
    // the batch is parsed only when they are few enough.
    const std::string& batchText = data.stringOrEmpty();
    const size_t counted = countRequests(batchText, options_.maxGatewayRequests);
    if (counted > options_.maxGatewayRequests) {
        t_note +=
            "refused: a batch of more than " + std::to_string(options_.maxGatewayRequests) + " requests";
        return tooLarge(res, "too many requests in one post");
    }
    JsonValue batch = JsonValue::parseString(batchText);
    if (!batch.holdsArray() || batch.size() != 2 || !batch[0].holdsArray() || !batch[1].holdsArray())
        return badRequest(res, "data is not [head, requests]");
    const JsonBox::JsonArray& requests = batch[1].arrayOrEmpty();
    if (requests.size() > options_.maxGatewayRequests)
        return tooLarge(res, "too many requests in one post");

    JsonValue reply;
    ReplyMode mode;
    {
        // The batch is one unit of work: it runs whole under the lock, and
        // its changes are in the store before its reply, all of them, or
        // none is kept in memory either.
        StoreTurns::Turn turn(turns_);
        if (faultRoundEnded(fault, round, res))
            return;
        mode = replyMode_;
        if (!findServer(serverId)) {
            res.status = 404;
            t_note += "no game server " + std::to_string(serverId);
            return;
        }
        const Session* session = store_.useSession(envelope["sid"].stringOrEmpty(), serverId, nowSeconds());
        const std::string uid = session ? session->uid : std::string();
        const auto unshown = unshown_.find(uid);
        const JsonValue unshownBefore = unshown == unshown_.end() ? JsonValue() : unshown->second;
        if (!session) {
            reply["err_id"] = 2;  // unknown session: the client starts over
            t_note += "unknown sid";
        } else {
            JsonArray results;
            std::string names;
            size_t replyBytes = 0;
            const long long now = this->now();
            for (const JsonValue& request : requests) {
                names += (names.empty() ? "" : ",") + request[0].stringOrEmpty();
                results.push_back(answerRequest(uid, request, now, replyBytes));
            }
            t_note += "uid " + uid + " [" + names + "]";
            shapeResults(reply, std::move(results), fault);
            // The batch the reply answers: its head's stamp, echoed.
            if (batch[0][2].holdsString())
                reply["stamp"] = batch[0][2];
        }
        if (!commit(turn)) {
            // Nothing the batch did stays, what it showed neither.
            if (unshownBefore.holdsNull())
                unshown_.erase(uid);
            else
                unshown_[uid] = unshownBefore;
            return storeFailure(res);
        }
        // Read without inserting: a reply without a stamp (an unknown
        // session's) stays without one.
        const std::string stamp = static_cast<const JsonValue&>(reply)["stamp"].stringOrEmpty();
        if (fault == Fault::OtherReply) {
            // Answered as the batch before (or, when there was none or it
            // was this batch sent again, another): its stamp on this reply.
            reply["stamp"] =
                lastGatewayStamp_.empty() || lastGatewayStamp_ == stamp ? "0.0" : lastGatewayStamp_;
        } else if (!stamp.empty()) {
            lastGatewayStamp_ = stamp;
        }
    }
    if (fault == Fault::NoStamp && reply.holdsObject())
        reply.objectRef().erase("stamp");
    const std::string text = reply.toCompactString();
    std::string body;
    if (fault == Fault::BadCrc || mode == ReplyMode::Gzip) {
        unsigned char iv[16];
        freshIv(iv);
        uint32_t crc = RequestCodec::crc32Of(text.data(), text.size());
        if (fault == Fault::BadCrc)
            crc ^= 0x1u;
        body = RequestCodec::sealFrame(1, gzipText(text), crc, iv);
    } else if (mode == ReplyMode::Encrypted) {
        // Spaces fill the last cipher block: the decoded reply is JSON with
        // trailing blanks, which any parser reads, where padding bytes would
        // break a strict one.
        std::string padded = text;
        padded.append((16 - padded.size() % 16) % 16, ' ');
        body = RequestCodec::encode(padded);
    } else {
        body = text;
    }
    res.status = 200;
    if (fault == Fault::CutShort)
        cutShort(res, body, "application/octet-stream");
    else if (fault == Fault::LongBody)
        longBody(res, body, "application/octet-stream");
    else
        res.set_content(body, "application/octet-stream");
}

}  // namespace devserver
