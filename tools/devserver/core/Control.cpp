// What a test steers: injected faults, the reply mode, and the control
// endpoints that set them.
#include "tools/devserver/core/ServerCommon.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>

using JsonBox::JsonValue;

namespace devserver {

namespace {

// One row ties the text name a test sends to its Fault value. parseFault reads the table one way
// and faultName the other.
struct NamedFault {
    const char* name;
    Fault fault;
};
// Each fault needs exactly one row here. Without a row a fault can't be set by name, and faultName
// would report it as "none" in the log and in the "fired" reply.
const NamedFault kFaults[] = {
    {"none", Fault::None},
    {"http500", Fault::Http500},
    {"stall", Fault::Stall},
    {"garbage", Fault::Garbage},
    {"no_result", Fault::NoResult},
    {"short_result", Fault::ShortResult},
    {"long_result", Fault::LongResult},
    {"err_id", Fault::ErrId},
    {"bad_crc", Fault::BadCrc},
    {"bad_md5", Fault::BadMd5},
    {"cut_short", Fault::CutShort},
    {"result_not_array", Fault::ResultNotArray},
    {"http502", Fault::Http502},
    {"http503", Fault::Http503},
    {"http504", Fault::Http504},
    {"http408", Fault::Http408},
    {"http429", Fault::Http429},
    {"long_body", Fault::LongBody},
    {"slow", Fault::Slow},
    {"other_reply", Fault::OtherReply},
    {"no_stamp", Fault::NoStamp},
};

// The names a fault may be set for. faultApplies turns down whatever is not listed, so a new
// endpoint has to be added here before setFault accepts it.
const char* const kEndpoints[] = {"config", "count_install", "can_visitor", "login", "visitor_login",
    "login_facebook", "login_360", "login_channel", "register", "forgot_password", "verify_email",
    "game_login", "hot_list", "hot_file", "gateway"};

// Kept as an array, not a pointer, so that sizeof gives its length. applyTransportFault sends
// sizeof minus 1 bytes, which leaves out the closing NUL.
const char kGarbage[] = "\x89\x50garbage\xff\xfe<html>not a reply</html>\x01\x02";

}  // namespace

// On an unknown name this returns false and leaves `fault` as it was, so a caller must not read it
// then.
bool parseFault(const std::string& name, Fault& fault)
{
    for (const NamedFault& f : kFaults) {
        if (name == f.name) {
            fault = f.fault;
            return true;
        }
    }
    return false;
}

const char* faultName(Fault fault)
{
    for (const NamedFault& f : kFaults)
        if (f.fault == fault)
            return f.name;
    return "none";
}

// Decides which pairs of endpoint and fault make sense, so that a test can't set a fault that
// would never show. The switch has no default label, which lets a compiler with switch warnings
// point out an enumerator nobody placed.
bool faultApplies(const std::string& endpoint, Fault fault)
{
    if (!isEndpointName(endpoint))
        return false;
    switch (fault) {
    // These faults fit every known endpoint, since they do not depend on what the reply holds.
    // CutShort is the one here that applyTransportFault leaves to its caller, through its default
    // case.
    case Fault::None:
    case Fault::Http500:
    case Fault::Stall:
    case Fault::Garbage:
    case Fault::CutShort:
    case Fault::Http502:
    case Fault::Http503:
    case Fault::Http504:
    case Fault::Http408:
    case Fault::Http429:
    case Fault::Slow:
        return true;
    case Fault::LongBody:
        // The hot-update list and files are streamed as they are.
        return endpoint != "hot_list" && endpoint != "hot_file";
    case Fault::OtherReply:
    case Fault::NoStamp:
        return endpoint == "gateway";
    case Fault::NoResult:
        // The hot-update list and files carry no "result".
        return endpoint != "hot_list" && endpoint != "hot_file";
    case Fault::ShortResult:
    case Fault::LongResult:
    case Fault::ErrId:
    case Fault::BadCrc:
    case Fault::ResultNotArray:
        return endpoint == "gateway";
    case Fault::BadMd5:
        return endpoint == "hot_file";
    }
    return false;
}

bool parseReplyMode(const std::string& name, ReplyMode& mode)
{
    if (name == "plain")
        mode = ReplyMode::Plain;
    else if (name == "encrypted")
        mode = ReplyMode::Encrypted;
    else if (name == "gzip")
        mode = ReplyMode::Gzip;
    else
        return false;
    return true;
}

bool isEndpointName(const std::string& name)
{
    for (const char* e : kEndpoints)
        if (name == e)
            return true;
    return false;
}

// Checks first and changes nothing on a refusal. On success the new setting replaces the
// endpoint's old one and its own count starts again at 0. A negative `times` means no limit, and
// an empty `requests` means every request. Setting Fault::None switches off one endpoint without
// ending the round, so requests already held by a stall go on waiting.
bool DevServer::setFault(
    const std::string& endpoint, Fault fault, int times, const std::vector<std::string>& requests)
{
    if (!faultApplies(endpoint, fault) || (!requests.empty() && endpoint != "gateway"))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    faults_[endpoint] = FaultSetting {fault, times, requests};
    faultFirings_[endpoint] = FaultFiring {fault, 0};
    return true;
}

void DevServer::clearFaults()
{
    std::lock_guard<std::mutex> lock(mutex_);
    endFaultRoundLocked();
}

// The caller must already hold the lock over the fault maps; clearFaults takes mutex_ for it.
// stallMutex_ is taken inside that lock, so code holding stallMutex_ must never go on to take
// mutex_, or the two could deadlock.
void DevServer::endFaultRoundLocked()
{
    faults_.clear();
    faultFirings_.clear();
    faultsFired_ = 0;
    {
        // Under the stall lock too: a request between its look at the
        // faults and its wait sees the round end, and is woken by it.
        std::lock_guard<std::mutex> stall(stallMutex_);
        ++faultRound_;
    }
    // All waiters share this one condition variable, so all are woken, and each compares its own
    // round with the new one. Notifying after the stall lock is released spares them from waking
    // only to block on it.
    stallCv_.notify_all();
}

// Tells a request that met a fault whether its round is over, and if so fills in the final 503
// reply. A request without a fault is let through first, because takeFault leaves `round` unset
// when it returns Fault::None and there is nothing to compare.
bool DevServer::faultRoundEnded(Fault fault, unsigned round, httplib::Response& res)
{
    if (fault == Fault::None || faultRound_.load() == round)
        return false;
    res.status = 503;
    t_emptyBody = true;
    t_note += "met its fault before a reset or clear: not carried out";
    return true;
}

// Returns a copy, so the "fired" endpoint can walk the map without holding the lock.
std::map<std::string, DevServer::FaultFiring> DevServer::faultFirings() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return faultFirings_;
}

// Neither clearing the faults nor a reset puts the mode back; it stays until it is set again.
void DevServer::setReplyMode(ReplyMode mode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    replyMode_ = mode;
}

// Looks up, counts and uses up the endpoint's fault in one locked step, so two requests at once
// can't both take the last firing. `round` is written only when a fault is returned; the caller
// hands it on to applyTransportFault.
Fault DevServer::takeFault(const std::string& endpoint, unsigned& round,
    const std::function<std::vector<std::string>()>& requestNames)
{
    Fault fault = Fault::None;
    std::string met;  // the batch's names, for a fault set for some requests
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = faults_.find(endpoint);
        if (it == faults_.end() || it->second.fault == Fault::None)
            return Fault::None;
        // requestNames is called only for a fault limited to some requests, which spares other
        // requests the work. It runs with mutex_ held, so it must not call anything that takes
        // mutex_ again.
        if (!it->second.requests.empty()) {
            // Set for some requests: a batch that holds none of them passes.
            const std::vector<std::string> names = requestNames ? requestNames() : std::vector<std::string>();
            // Builds the log's suffix: the names a and b give " [a,b]". With no names the opening
            // bracket is missing, but then nothing matches below and the text is never used.
            for (const std::string& name : names)
                met += (met.empty() ? " [" : ",") + name;
            met += "]";
            const std::vector<std::string>& wanted = it->second.requests;
            // One wanted name in the batch is enough. An empty batch matches nothing, so it passes
            // without using up a firing.
            const bool named = std::any_of(names.begin(), names.end(), [&](const std::string& name) {
                return std::find(wanted.begin(), wanted.end(), name) != wanted.end();
            });
            if (!named)
                return Fault::None;
        }
        // Copied out now, because the entry may be erased a few lines below.
        fault = it->second.fault;
        // Counted in the round it was met in, under the lock a reset or
        // clear takes: a count of the round before never reaches the next.
        round = faultRound_.load();
        // Kept apart from faults_, so a fault that has used up its times still shows its count in
        // the "fired" reply.
        ++faultFirings_[endpoint].fired;
        // The total of the round over all endpoints. Setting a fault again restarts only that
        // endpoint's count, so the total can exceed the sum of the counts shown.
        ++faultsFired_;
        // With times 2 the first request leaves 1, the second reaches 0 and erases the entry, and
        // the third finds no fault. A value of -1 fails the first test and is never counted down.
        if (it->second.times > 0 && --it->second.times == 0)
            faults_.erase(it);
    }
    // Logged at once: a stalled or cut reply is logged only when it ends.
    log(std::string("fault ") + faultName(fault) + " on " + endpoint + met);
    // Called after mutex_ is released, so the callback may itself use methods that take that lock,
    // such as setFault or clearFaults.
    if (options_.faultMet)
        options_.faultMet(endpoint, fault);
    return fault;
}

// Takes effect for stalls that begin later. One already waiting keeps the length that
// applyTransportFault copied before its wait.
void DevServer::setStallMilliseconds(int milliseconds)
{
    std::lock_guard<std::mutex> lock(stallMutex_);
    options_.stallMilliseconds = milliseconds;
}

// Waits for the given time, or less if the server stops or the round ends. True means the round
// ended; a timeout or a stopping server gives false, and the request is then answered normally.
bool DevServer::holdReply(int milliseconds, unsigned round)
{
    // The round the fault was met in, not the one the wait begins in: a
    // reset that came between the two has ended this request already.
    std::unique_lock<std::mutex> lock(stallMutex_);
    // The condition is tested before the first wait as well as after each wake-up, so a round that
    // ended earlier costs no wait and a spurious wake-up does not cut the stall short.
    stallCv_.wait_for(lock, std::chrono::milliseconds(milliseconds),
        [&] { return stopping_.load() || faultRound_.load() != round; });
    // The round is compared again because the result of wait_for would also be true for a stopping
    // server.
    return faultRound_.load() != round;
}

// True means `res` is already the final reply and the handler must add nothing. False means the
// handler goes on to answer, either because the delay is over or because the fault is one it has
// to apply itself.
bool DevServer::applyTransportFault(Fault fault, unsigned round, httplib::Response& res)
{
    switch (fault) {
    case Fault::Http500:
        // No body at all: a client must judge the reply by its status.
        res.status = 500;
        t_emptyBody = true;
        return true;
    case Fault::Garbage:
        res.status = 200;
        res.set_content(std::string(kGarbage, sizeof kGarbage - 1), "application/octet-stream");
        return true;
    case Fault::Http502:
    case Fault::Http503:
    case Fault::Http504:
    case Fault::Http408:
    case Fault::Http429: {
        // Must hold every fault named in the case labels above, since at() throws for a missing
        // one.
        static const std::map<Fault, int> statuses = {{Fault::Http502, 502}, {Fault::Http503, 503},
            {Fault::Http504, 504}, {Fault::Http408, 408}, {Fault::Http429, 429}};
        res.status = statuses.at(fault);
        t_emptyBody = true;
        return true;
    }
    case Fault::Stall:
    case Fault::Slow: {
        int milliseconds = kSlowMilliseconds;
        // The stall length can be changed while requests run, so it is read under its lock. The
        // lock ends with this block, before holdReply takes the same mutex.
        if (fault == Fault::Stall) {
            std::lock_guard<std::mutex> lock(stallMutex_);
            milliseconds = options_.stallMilliseconds;
        }
        // Then answered normally: a stall too late for the client, a slow
        // reply in time. Unless a reset or clear came meanwhile: the request
        // was the last round's, and what it asked is not carried out on
        // what came after.
        if (!holdReply(milliseconds, round))
            return false;
        // Reached only when the round has ended, so this fills in the 503 and returns true, which
        // keeps the handler from carrying out the request.
        return faultRoundEnded(fault, round, res);
    }
    default:
        return false;
    }
}

// Copies the record out under the lock, so the caller can use it while other requests change the
// store. `record` is left alone when there is no such player.
bool DevServer::playerSnapshot(const std::string& uid, JsonValue& record) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = store_.players().find(uid);
    if (it == store_.players().end())
        return false;
    record = it->second;
    return true;
}

// A player without an entry gets an empty object, so the "player" reply holds an object either
// way.
JsonValue DevServer::unshownMembers(const std::string& uid) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = unshown_.find(uid);
    if (it == unshown_.end() || !it->second.holdsObject())
        return JsonValue(JsonBox::JsonObject {});
    return it->second;
}

// ---------------------------------------------------------------- control

namespace {

// Compares every byte whatever the first difference, so the time a refusal
// takes tells nothing of how much of a guess was right.
bool sameToken(const std::string& given, const std::string& token)
{
    // Differing lengths mark the result at once, but the loop still runs over the whole token. The
    // token abc against the guess abcd matches in all three bytes and is refused by this mark
    // alone.
    unsigned char differ = given.size() == token.size() ? 0 : 1;
    // Differences are gathered with OR, so a later match can't wipe out an earlier mismatch. Past
    // the end of a short guess a zero stands in, which keeps the index in range.
    for (size_t i = 0; i < token.size(); ++i)
        differ |= static_cast<unsigned char>(token[i] ^ (i < given.size() ? given[i] : 0));
    return differ == 0;
}

// The media type of a Content-Type value, without its parameters.
std::string mediaType(const std::string& contentType)
{
    // Without a semicolon find gives npos and substr keeps the whole value. For "application/json
    // ; charset=utf-8" the cut leaves a trailing space, which the loops below trim.
    std::string type = lowerCase(contentType.substr(0, contentType.find(';')));
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
        type.pop_back();
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t'))
        type.erase(0, 1);
    return type;
}

// The fields of a control post's JSON object: texts as they are, whole
// numbers in decimal. False, with `why`, for anything else.
bool controlFields(const std::string& body, std::map<std::string, std::string>& fields, std::string& why)
{
    // A blank body counts as no fields, not as an error, so endpoints without fields, or with them
    // in the query, need no JSON.
    if (body.find_first_not_of(" \t\r\n") == std::string::npos)
        return true;
    const JsonValue object = JsonValue::parseString(body);
    if (!object.holdsObject()) {
        why = "the body is no JSON object";
        return false;
    }
    for (const auto& member : object.objectOrEmpty()) {
        const std::string name(member.first.view());
        const JsonValue& value = member.second;
        if (value.holdsString()) {
            fields[name] = value.stringOrEmpty();
        } else if (value.holdsInt() || value.wholeOrZero() != 0 ||
            (value.holdsDouble() && value.doubleOrZero() == 0)) {
            // Written as text, so 3 and "3" in the JSON, or times=3 in the query, reach the
            // handlers alike.
            fields[name] = std::to_string(value.wholeOrZero());
        } else {
            why = "field " + name + " is neither text nor a whole number";
            return false;
        }
    }
    return true;
}

}  // namespace

// Checked by bind before content is loaded or a socket opened. An empty token is usable: it means
// the control endpoints are off, and refuseControl then answers 404.
bool DevServer::controlTokenUsable()
{
    // Nothing is logged when the token is usable: the first line the server
    // logs names its address, and scripts read it.
    const std::string& token = options_.controlToken;
    if (token.empty())
        return true;
    // Accepts the codes 33 to 126. Bytes above 127 fail whether char is signed or not, being
    // negative in one case and too large in the other.
    const bool printable = std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 127; });
    if (token.size() < kMinControlTokenLength || !printable) {
        log("control token refused: it must be at least " + std::to_string(kMinControlTokenLength) +
            " printable ASCII characters without spaces");
        return false;
    }
    return true;
}

// Returns true once it has answered with a refusal, and the caller must then not run the endpoint.
// The checks go from Host to origin to token to content type, and the first to fail gives the
// reason.
bool DevServer::refuseControl(const httplib::Request& req, httplib::Response& res)
{
    if (options_.controlToken.empty()) {
        res.status = 404;
        res.set_header("Connection", "close");  // its body is left unread
        t_note = "control endpoints off (no control token)";
        return true;
    }
    std::string why;
    const std::string host = req.get_header_value("Host");
    const std::string type = mediaType(req.get_header_value("Content-Type"));
    // Exactly one Host header is required because get_header_value gives a single value; with two,
    // the one checked might not be the only one sent. The token header is held to the same rule.
    if (req.get_header_value_count("Host") != 1 || !isOwnLoopback(host, port_))
        why =
            "Host " + (host.empty() ? std::string("none") : host) + " is not this server's loopback address";
    else if (!foreignOrigin(req, port_, why)) {
        if (req.get_header_value_count(kControlTokenHeader) != 1 ||
            !sameToken(req.get_header_value(kControlTokenHeader), options_.controlToken))
            why = std::string(req.has_header(kControlTokenHeader) ? "wrong" : "no") + " control token";
        else if (type != "application/json")
            why = "Content-Type " + (type.empty() ? std::string("none") : type) + ", not application/json";
    }
    // `why` alone carries the verdict, so each check that refuses has to leave text in it,
    // foreignOrigin included.
    if (why.empty())
        return false;
    refuseUnread(res, why);
    return true;
}

// Gathers the fields of body and query into one form, finds the endpoint named `what` in a table
// and lets it act. An endpoint that returns false has already set its own status and reply.
void DevServer::handleControl(const std::string& what, const httplib::Request& req, httplib::Response& res)
{
    using Form = std::map<std::string, std::string>;
    // An endpoint: its name and what it does; it answers a refusal itself
    // and returns false, or returns true for {"result": 1} (a reply of its
    // own set, true leaves it).
    struct Endpoint {
        const char* name;
        bool (*act)(DevServer& server, Form& form, httplib::Response& res);
    };
    // The lambdas capture nothing, so they convert to plain function pointers, and the server is
    // passed in as an argument. The table is built once and shared by all requests.
    static const Endpoint endpoints[] = {
        {"fault",
            [](DevServer& server, Form& form, httplib::Response& res) {
                std::string why;
                Fault fault;
                // The comma expressions in these returns write the refusal first and then yield
                // false, which tells the code below to leave the reply alone.
                if (!requireFields(form, {"endpoint", "kind"}, why))
                    return server.badRequest(res, why), false;
                if (!parseFault(form["kind"], fault))
                    return server.badRequest(res, "unknown fault " + form["kind"]), false;
                // Without a times field the fault stays until it is replaced or the round ends.
                int times = -1;
                if (form.count("times")) {
                    char* end = nullptr;
                    long n = std::strtol(form["times"].c_str(), &end, 10);
                    // "3x" is refused because parsing stops at the x, and an empty text because it
                    // gives 0. A number too large for long comes back as the largest long and
                    // fails the upper limit, so the cast to int below can't overflow.
                    if (!end || *end || n <= 0 || n > 1000000)
                        return server.badRequest(res, "bad times " + form["times"]), false;
                    times = int(n);
                }
                // setFault would refuse an unknown endpoint too, but testing it here gives the
                // caller a message that names the real mistake.
                if (!isEndpointName(form["endpoint"]))
                    return server.badRequest(res, "unknown endpoint " + form["endpoint"]), false;
                // requests=a,b: the gateway's fault meets only batches holding one of them.
                std::vector<std::string> requests;
                if (form.count("requests")) {
                    const std::string& list = form["requests"];
                    // For "a,b" this takes a from 0 to 1, then b from 2 to 3, and ends with `from`
                    // at 4. The loop also runs when `from` equals the size, so an empty list or a
                    // trailing comma gives an empty name and is refused. A list that was sent thus
                    // never ends up as an empty vector, which setFault would read as every
                    // request.
                    for (std::size_t from = 0; from <= list.size();) {
                        const std::size_t comma = std::min(list.find(',', from), list.size());
                        if (comma == from)
                            return server.badRequest(res, "bad requests " + list), false;
                        requests.push_back(list.substr(from, comma - from));
                        from = comma + 1;
                    }
                    if (form["endpoint"] != "gateway")
                        return server.badRequest(res, "requests are named for the gateway only"), false;
                }
                // The endpoint and the use of requests are checked by now, so a refusal here means
                // that the fault does not fit the endpoint.
                if (!server.setFault(form["endpoint"], fault, times, requests))
                    return server.badRequest(
                               res, "fault " + form["kind"] + " does not apply to " + form["endpoint"]),
                           false;
                t_note += form["endpoint"] + " -> " + form["kind"];
                if (!requests.empty())
                    t_note += " for " + form["requests"];
                return true;
            }},
        {"reply",
            [](DevServer& server, Form& form, httplib::Response& res) {
                std::string why;
                ReplyMode mode;
                if (!requireFields(form, {"mode"}, why) || !parseReplyMode(form["mode"], mode))
                    return server.badRequest(res, "mode must be plain, encrypted or gzip"), false;
                server.setReplyMode(mode);
                t_note += "reply mode " + form["mode"];
                return true;
            }},
        {"fired",
            [](DevServer& server, Form&, httplib::Response& res) {
                JsonValue reply;
                reply["result"] = 1;
                reply["fired"] = server.faultsFired();
                JsonValue& faults = reply["faults"];
                // Set to an empty object first, so that with no faults set the reply still carries
                // an object.
                faults = JsonValue(JsonBox::JsonObject {});
                for (const auto& firing : server.faultFirings()) {
                    faults[firing.first]["kind"] = faultName(firing.second.fault);
                    faults[firing.first]["fired"] = firing.second.fired;
                }
                res.set_content(reply.toCompactString(), "application/json");
                return true;
            }},
        {"clear",
            [](DevServer& server, Form&, httplib::Response&) {
                server.clearFaults();
                t_note += "faults cleared";
                return true;
            }},
        {"clock",
            [](DevServer& server, Form& form, httplib::Response& res) {
                // seconds=N: the server's clock moves on N seconds (0 reads it).
                char* end = nullptr;
                // Without the field strtoll is not called and `end` stays null, which the check
                // below refuses.
                const long long seconds =
                    form.count("seconds") ? std::strtoll(form["seconds"].c_str(), &end, 10) : -1;
                // An empty text needs its own test, because strtoll reads it as 0 with nothing
                // left over. A number too large becomes the largest long long, passes here and is
                // refused by the range check in advanceClock.
                if (!end || *end || form["seconds"].empty() || seconds < 0)
                    return server.badRequest(res, "seconds must be a whole number from 0 up"), false;
                if (!server.advanceClock(seconds))
                    return server.badRequest(res,
                               "a leap of " + form["seconds"] + " s would take the clock more than " +
                                   std::to_string(kMostClockLeapSeconds) +
                                   " s (ten years) past the machine's, or the store refused it"),
                           false;
                t_note += "clock +" + std::to_string(seconds) + " s";
                res.set_content(
                    "{\"result\":1,\"now\":" + std::to_string(server.now()) + "}", "application/json");
                return true;
            }},
        {"player",
            [](DevServer& server, Form& form, httplib::Response& res) {
                std::string why;
                JsonValue body;
                if (!requireFields(form, {"uid"}, why))
                    return server.badRequest(res, why), false;
                // A missing player is answered with 404 and a note in the log, and returning false
                // keeps the default reply from replacing it.
                if (!server.playerSnapshot(form["uid"], body["player"])) {
                    res.status = 404;
                    t_note += "no player " + form["uid"];
                    return false;
                }
                body["unshown"] = server.unshownMembers(form["uid"]);
                body["result"] = 1;
                res.set_content(body.toCompactString(), "application/json");
                return true;
            }},
        {"reset",
            [](DevServer& server, Form&, httplib::Response& res) {
                // Ends the fault round as well as reloading the content, so requests held by a
                // stall are woken and refused. If the reload fails the round has ended all the
                // same.
                if (server.reset())
                    return true;
                res.status = 500;
                t_note += "content reload failed";
                return false;
            }},
    };

    // Body fields go in first, and emplace below never overwrites. With uid 7 in the body and
    // uid=9 in the query, the form holds 7.
    Form form;
    std::string why;
    if (!controlFields(req.body, form, why))
        return badRequest(res, why);
    // Fields may come in the query too (/_control/player?uid=U).
    for (const auto& param : req.params)
        form.emplace(param.first, param.second);
    for (const Endpoint& endpoint : endpoints) {
        if (what != endpoint.name)
            continue;
        if (endpoint.act(*this, form, res)) {
            res.status = 200;
            // An endpoint that wrote its own body, such as "fired" or "clock", keeps it; the
            // others get the plain success reply.
            if (res.body.empty())
                res.set_content("{\"result\":1}", "application/json");
        }
        return;
    }
    res.status = 404;
    t_note += "no control " + what;
}

}  // namespace devserver
