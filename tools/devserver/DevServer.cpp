/*
 * Serves the game's HTTP endpoints from a content folder, with faults that can be injected per
 * endpoint. A client passes through them in order: the configuration names the account URL, a
 * login hands out a select token per game server, the game login trades a token for a session id,
 * and the gateway accepts that id. Content, accounts, tokens, sessions, faults and log lines are
 * shared between worker threads under mutex_. bind() loads the content and sets the routes before
 * it takes the port; start() then serves on its own thread, run() on the caller's.
 */
#include "tools/devserver/DevServer.h"

#include "game/foundation/GatewaySecrets.h"
#include "game/foundation/MD5.h"
#include "game/foundation/RequestCodec.h"

#include <httplib.h>
#include <openssl/rand.h>
#include <zlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>

namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonObject;
using JsonBox::JsonValue;
namespace fs = std::filesystem;

namespace {

// Filled by the handler, read by the request logger on the same thread.
thread_local std::string t_note;

// One spelling of a fault, read in both directions by parseFault() and faultName(), so the word a
// control request sends is also the word the log prints.
struct NamedFault {
    const char* name;
    Fault fault;
};
// A Fault value needs a row here to be usable by name: without one parseFault() cannot produce it
// and faultName() logs it as "none".
const NamedFault kFaults[] = {
    {"none", Fault::None},
    {"http500", Fault::Http500},
    {"stall", Fault::Stall},
    {"garbage", Fault::Garbage},
    {"no_result", Fault::NoResult},
    {"short_result", Fault::ShortResult},
    {"err_id", Fault::ErrId},
    {"bad_crc", Fault::BadCrc},
    {"bad_md5", Fault::BadMd5},
    {"cut_short", Fault::CutShort},
};

// The names setFault() accepts. Each must equal the string its handler passes to takeFault(); for
// the account endpoints that is the name in the URL, so "login" here is /account/login.php. A name
// spelled differently would accept a fault that no request takes.
const char* const kEndpoints[] = {"config", "count_install", "can_visitor", "login", "visitor_login",
    "register", "forgot_password", "verify_email", "game_login", "hot_list", "hot_file", "gateway"};

const char kGarbage[] = "\x89\x50garbage\xff\xfe<html>not a reply</html>\x01\x02";

long long nowSeconds()
{
    return (long long)std::time(nullptr);
}

// Gives two hex digits per byte, so 12 bytes make a 24-character select token and 16 bytes a
// 32-character session id. If OpenSSL's generator fails, the bytes are drawn from
// std::random_device instead and the length stays the same.
std::string randomHex(size_t bytes)
{
    std::string raw(bytes, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(&raw[0]), int(bytes)) != 1) {
        std::random_device device;
        for (char& c : raw)
            c = char(device());
    }
    static const char digits[] = "0123456789abcdef";
    std::string out;
    // Read as unsigned char, because a negative char would shift to a negative index. The byte
    // 0x9c gives digits[9] and digits[12], "9c".
    for (unsigned char c : raw) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

// Returns 0 to 15 for a digit of either case and -1 otherwise. parseForm() uses the same -1 for a
// digit that would lie past the end of the piece.
int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Form text "a=1&b=x%20y". '+' stays a plus: the client encodes spaces as
// %20 and sends some fields raw. An empty piece (a leading "&") is skipped;
// a piece without "=" or a broken escape makes the whole form malformed.
bool parseForm(const std::string& body, std::map<std::string, std::string>& form, std::string& why)
{
    size_t at = 0;
    // `at` equals the size for an empty body or after a closing "&"; the piece is then empty and
    // skipped, and amp + 1 passes the size and ends the loop. An empty body is therefore a valid
    // form without fields.
    while (at <= body.size()) {
        size_t amp = body.find('&', at);
        if (amp == std::string::npos)
            amp = body.size();
        const std::string piece = body.substr(at, amp - at);
        at = amp + 1;
        if (piece.empty())
            continue;
        size_t eq = piece.find('=');
        if (eq == std::string::npos || eq == 0) {
            why = "form field without a name or '='";
            return false;
        }
        std::string value;
        for (size_t i = eq + 1; i < piece.size(); ++i) {
            if (piece[i] != '%') {
                value.push_back(piece[i]);
                continue;
            }
            // "b=%20" gives hi 2 and lo 0, so 2 * 16 + 0 = 32, a space. In "b=%2" the second digit
            // lies past the piece and counts as -1, so the form is refused.
            int hi = i + 1 < piece.size() ? hexValue(piece[i + 1]) : -1;
            int lo = i + 2 < piece.size() ? hexValue(piece[i + 2]) : -1;
            if (hi < 0 || lo < 0) {
                why = "broken %-escape in form field " + piece.substr(0, eq);
                return false;
            }
            value.push_back(char(hi * 16 + lo));
            // Moves to the second digit; the loop's own increment then goes on to the character
            // after the escape.
            i += 2;
        }
        // emplace() keeps the first value when a name comes twice: "a=1&a=2" leaves a as 1. The
        // name is stored as sent, since escapes are decoded in values alone.
        form.emplace(piece.substr(0, eq), value);
    }
    return true;
}

// Tests that the names are present, not that they have content: "mac=" passes with an empty value,
// so an endpoint that needs text checks for it itself. The first absent name is the one reported.
bool requireFields(
    const std::map<std::string, std::string>& form, const std::vector<const char*>& names, std::string& why)
{
    for (const char* name : names) {
        if (!form.count(name)) {
            why = std::string("missing form field ") + name;
            return false;
        }
    }
    return true;
}

// Compresses the whole text in one deflate() call; an empty string means zlib failed. That cannot
// be confused with an empty text, whose gzip form still has a header and a trailer.
std::string gzipText(const std::string& text)
{
    z_stream s;
    std::memset(&s, 0, sizeof s);
    // The window bits are 15, zlib's largest window, plus 16, which asks for a gzip header and
    // trailer instead of zlib's own: 31.
    if (deflateInit2(&s, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return {};
    // deflateBound() gives the largest size this stream can need, so the single Z_FINISH call has
    // room to end it. The resize below cuts the unused tail, using total_out while the stream is
    // still open.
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

// Fills the whole IV anew for one sealed frame, from OpenSSL's generator or, if that fails, from
// std::random_device.
void freshIv(unsigned char iv[16])
{
    if (RAND_bytes(iv, 16) != 1) {
        std::random_device device;
        for (int i = 0; i < 16; ++i)
            iv[i] = static_cast<unsigned char>(device());
    }
}

bool readFile(const fs::path& path, std::string& bytes)
{
    // Opened as binary so that no line ends are translated: the MD5 in the hot list is taken over
    // these bytes, and a resumed download counts its offset in them.
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A body that announces `bytes.size()` but delivers only its first half,
// then drops the connection.
void cutShort(httplib::Response& res, const std::string& bytes, const char* contentType)
{
    // The library calls the provider after the handler has returned, when the caller's bytes may
    // be gone, so the lambda shares ownership of a copy.
    auto shared = std::make_shared<std::string>(bytes);
    res.set_content_provider(
        shared->size(), contentType, [shared](size_t offset, size_t, httplib::DataSink& sink) {
            // For 11 bytes half is 5: the call at offset 0 writes bytes 0 to 4 and returns true,
            // and the call at offset 5 writes nothing and returns false, while the header has
            // announced 11.
            const size_t half = shared->size() / 2;
            if (offset < half)
                sink.write(shared->data() + offset, half - offset);
            return offset < half;  // false past the half: connection dropped
        });
}

// The request object belongs to the library's connection loop and is not
// const there; clearing its parsed ranges keeps a reply whole.
void dropRanges(const httplib::Request& req)
{
    const_cast<httplib::Request&>(req).ranges.clear();
}

}  // namespace

// Matches the whole name, case included. On an unknown name `fault` keeps its earlier value, so
// the caller must look at the result first.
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

// The pointer is to a string literal and stays valid for the life of the program.
const char* faultName(Fault fault)
{
    for (const NamedFault& f : kFaults)
        if (f.fault == fault)
            return f.name;
    return "none";
}

// On an unknown name `mode` is left as it was; handleControl() passes an unset variable and relies
// on the false to keep it from being used.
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

// Lets setFault() report a misspelt endpoint instead of storing a fault under a name that no
// handler asks for.
bool isEndpointName(const std::string& name)
{
    for (const char* e : kEndpoints)
        if (name == e)
            return true;
    return false;
}

// replyMode_ reads options_, not the parameter, which has been moved from by then. Members are
// built in the order the class declares them, so options_ must stay declared before replyMode_.
DevServer::DevServer(DevServerOptions options)
    : options_(std::move(options)), server_(new httplib::Server), replyMode_(options_.replyMode)
{
    // The -1 means no countdown: takeFault() counts down positive values alone, so these faults
    // stay until they are replaced or cleared.
    for (const auto& f : options_.faults)
        faults_[f.first] = FaultSetting {f.second, -1};
}

// The serving thread uses this object's members, so it has to be joined before they go; destroying
// a std::thread that is still joinable would also end the program.
DevServer::~DevServer()
{
    stop();
}

// Meaningful once bind() has set port_. The URLs sent to clients are built from this, so with
// option port 0 they carry the port that was actually taken.
std::string DevServer::baseUrl() const
{
    return "http://" + options_.host + ":" + std::to_string(port_);
}

void DevServer::log(const std::string& line)
{
    {
        // Held for the list alone; the sink or stderr is used after this block, so slow output
        // does not keep handlers waiting for mutex_.
        std::lock_guard<std::mutex> lock(mutex_);
        logLines_.push_back(line);
    }
    if (options_.logSink)
        options_.logSink(line);
    else
        std::fprintf(stderr, "[devserver] %s\n", line.c_str());
}

// Returns a copy, because worker threads may add lines while the caller reads.
std::vector<std::string> DevServer::logLines() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return logLines_;
}

// Holds mutex_ for the whole load, so a handler that holds it sees the old content or the new and
// no mix of the two.
bool DevServer::reloadContent()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return loadContentLocked();
}

// Replaces the world, the accounts, the player records and the hot-update files with what the
// content folder holds. The caller holds mutex_, as the name says, because handlers on other
// threads read the same members.
bool DevServer::loadContentLocked()
{
    const fs::path root(options_.contentDir);
    JsonValue world = JsonValue::parseFile((root / "world.json").string());
    JsonValue accounts = JsonValue::parseFile((root / "accounts.json").string());
    JsonValue tmpl = JsonValue::parseFile((root / "players" / "default.json").string());
    if (!world.holdsObject() || !tmpl.holdsObject()) {
        log("content folder " + options_.contentDir + " lacks world.json or players/default.json");
        return false;
    }
    world_ = world;
    playerTemplate_ = tmpl;
    // Tokens and sessions name the uids of the accounts and players being replaced, so they are
    // dropped with them. A client that still uses an old session id is answered err_id 2 by the
    // gateway.
    players_.clear();
    accounts_.clear();
    selectTokens_.clear();
    sessions_.clear();
    hotFiles_.clear();
    hotOrder_.clear();

    for (const JsonValue& a : accounts.arrayOrEmpty()) {
        Account account;
        account.email = a["email"].stringOrEmpty();
        account.password = a["password"].stringOrEmpty();
        account.uid = a["uid"].stringOrEmpty();
        account.mac = a["mac"].stringOrEmpty();
        account.visitor = a["visitor"].boolOrFalse();
        account.verified = a["verified"].boolOrFalse();
        // The uid is the key through which tokens, sessions and player records find their player,
        // so an entry without one is left out.
        if (!account.uid.empty())
            accounts_.push_back(account);
    }
    std::error_code ec;
    for (fs::directory_iterator it(root / "players", ec), end; !ec && it != end; it.increment(ec)) {
        if (it->path().extension() != ".json" || it->path().stem() == "default")
            continue;
        JsonValue record = JsonValue::parseFile(it->path().string());
        if (record.holdsObject())
            players_[it->path().stem().string()] = record;
    }
    const fs::path hot = root / "hotupdate";
    for (fs::recursive_directory_iterator it(hot, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        HotFile file;
        if (!readFile(it->path(), file.bytes))
            continue;
        file.md5 = md5Hex(file.bytes);
        // The key is relative to the hotupdate folder and uses "/" on every platform, so
        // hotupdate/ui/a.png is both listed and requested as ui/a.png.
        const std::string path = it->path().lexically_relative(hot).generic_string();
        hotFiles_[path] = file;
        hotOrder_.push_back(path);
    }
    // Directory iteration has no promised order; sorting gives clients the same list after each
    // load of the same files.
    std::sort(hotOrder_.begin(), hotOrder_.end());
    return true;
}

// Loads the content, sets the routes and takes the port, in that order, so that no connection can
// arrive before there is something to answer it. With option port 0 the library picks a free port,
// which port_ then records. It adds the routes on each call, so a server goes through it once, by
// way of start() or run().
bool DevServer::bind()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!loadContentLocked())
            return false;
    }
    setupRoutes();
    if (options_.port == 0) {
        port_ = server_->bind_to_any_port(options_.host);
        if (port_ <= 0) {
            log("cannot bind " + options_.host);
            return false;
        }
    } else {
        if (!server_->bind_to_port(options_.host, options_.port)) {
            log("cannot bind " + options_.host + ":" + std::to_string(options_.port));
            return false;
        }
        port_ = options_.port;
    }
    return true;
}

bool DevServer::start()
{
    if (!bind())
        return false;
    // Owned jointly by this function and the thread, because the thread writes the flag when the
    // accept loop ends, normally long after start() has returned.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread_ = std::thread([this, ended] {
        server_->listen_after_bind();
        *ended = true;
    });
    // Requests can be made as soon as the socket is bound; wait until the
    // accept loop runs so that stop() right after start() is never lost. An
    // accept loop that ends at once would leave nothing to wait for.
    while (!server_->is_running()) {
        if (*ended) {
            // The accept loop has already ended, so this join returns promptly and leaves thread_
            // not joinable, a state that stop() passes over.
            thread_.join();
            log("cannot serve on " + baseUrl());
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    log("listening on " + baseUrl() + " with content " + options_.contentDir);
    return true;
}

// Serves on the calling thread and so returns when the accept loop ends, for example after stop()
// is called from another thread. The result is the library's own.
bool DevServer::run()
{
    if (!bind())
        return false;
    log("listening on " + baseUrl() + " with content " + options_.contentDir);
    return server_->listen_after_bind();
}

// Wakes stalled replies first: the accept loop waits for its workers when it ends, so a sleeping
// stall would hold the join below for up to options_.stallMilliseconds. A second call, such as the
// destructor's after an explicit one, finds no thread left to join.
void DevServer::stop()
{
    {
        // Set under the stall lock so a stall between its check and its wait
        // still sees the wake-up.
        std::lock_guard<std::mutex> lock(stallMutex_);
        stopping_ = true;
    }
    stallCv_.notify_all();
    if (server_)
        server_->stop();
    if (thread_.joinable())
        thread_.join();
}

// Replaces whatever fault the endpoint had. A positive `times` is the number of requests it will
// hit; zero or less keeps it until it is replaced or cleared. Setting Fault::None turns an
// endpoint back to normal, since takeFault() treats it as no entry.
bool DevServer::setFault(const std::string& endpoint, Fault fault, int times)
{
    if (!isEndpointName(endpoint))
        return false;
    std::lock_guard<std::mutex> lock(mutex_);
    faults_[endpoint] = FaultSetting {fault, times};
    return true;
}

// Drops the faults given in the options as well as those set later, and a content reload does not
// bring them back.
void DevServer::clearFaults()
{
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
}

// Applies to gateway requests that copy the mode after this; one that has already read it under
// the lock finishes in its old mode.
void DevServer::setReplyMode(ReplyMode mode)
{
    std::lock_guard<std::mutex> lock(mutex_);
    replyMode_ = mode;
}

// Gives the fault for this request and uses up one of its times. With times 2 the first call
// leaves 1, the second reaches 0 and erases the entry, and the third returns None. It locks mutex_
// itself, and again through log(), so handlers call it before taking the lock. A request that
// later proves malformed has used up a time as well.
Fault DevServer::takeFault(const std::string& endpoint)
{
    Fault fault = Fault::None;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = faults_.find(endpoint);
        if (it == faults_.end() || it->second.fault == Fault::None)
            return Fault::None;
        fault = it->second.fault;
        if (it->second.times > 0 && --it->second.times == 0)
            faults_.erase(it);
    }
    // Logged at once: a stalled or cut reply is logged only when it ends.
    log(std::string("fault ") + faultName(fault) + " on " + endpoint);
    return fault;
}

// Sleeps for the configured time or until stop() sets stopping_. The predicate sends a spurious
// wake-up back to waiting and returns at once if the server is already stopping.
void DevServer::stall()
{
    std::unique_lock<std::mutex> lock(stallMutex_);
    stallCv_.wait_for(
        lock, std::chrono::milliseconds(options_.stallMilliseconds), [this] { return stopping_.load(); });
}

// Covers the faults that need no knowledge of the endpoint. True means the reply is filled in and
// the handler must return; false means it goes on to answer. Kinds such as CutShort or BadMd5 also
// give false, and the handler works them into its own reply; one that a handler has no code for,
// such as BadCrc on login, changes nothing there.
bool DevServer::applyTransportFault(Fault fault, httplib::Response& res)
{
    switch (fault) {
    case Fault::Http500:
        res.status = 500;
        res.set_content("injected failure", "text/plain");
        return true;
    case Fault::Garbage:
        res.status = 200;
        // sizeof counts the literal's closing zero byte, which is left out of the reply.
        res.set_content(std::string(kGarbage, sizeof kGarbage - 1), "application/octet-stream");
        return true;
    case Fault::Stall:
        stall();
        return false;  // then answer normally, too late for the client
    default:
        return false;
    }
}

// Sends the reason to the client and also to the log line through t_note. It returns nothing,
// which lets a handler refuse a request and leave in one statement.
void DevServer::badRequest(httplib::Response& res, const std::string& why)
{
    t_note += "malformed: " + why;
    res.status = 400;
    JsonValue body;
    body["result"] = 0;
    body["error"] = why;
    res.set_content(body.toCompactString(), "application/json");
}

// Sends the value with two faults worked in: NoResult takes out the top-level "result", and
// CutShort breaks the body off half-way. Other kinds do not alter it.
void DevServer::replyJson(httplib::Response& res, const JsonValue& value, Fault fault)
{
    res.status = 200;
    std::string text;
    if (fault == Fault::NoResult) {
        JsonValue without = value;
        without.objectRef().erase("result");
        text = without.toCompactString();
    } else {
        text = value.toCompactString();
    }
    if (fault == Fault::CutShort)
        cutShort(res, text, "application/json");
    else
        res.set_content(text, "application/json");
}

void DevServer::setupRoutes()
{
    httplib::Server& s = *server_;
    // 64 shifted left by 20 bits is 64 MiB, the largest request body the library will read.
    s.set_payload_max_length(size_t(64) << 20);
    // Logged just before the reply is written, so a client that has its
    // reply can already find the line.
    s.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        // A reply sent through a content provider, as by cutShort(), has an empty body, so its
        // announced length is logged in place of the body's size.
        std::string line = req.method + " " + req.path + " -> " + std::to_string(res.status) + " (" +
            std::to_string(res.body.empty() ? res.content_length_ : res.body.size()) + " bytes)";
        if (!t_note.empty())
            line += " " + t_note;
        // The note is kept per thread and a worker serves many requests, so without this the next
        // request on the thread would log this one's note as its own.
        t_note.clear();
        log(line);
    });
    s.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // The library refuses a Range header it cannot parse with 416 before
        // any route runs; that is a malformed request, not a range past the end.
        if (res.status == 416 && t_note.empty() && req.has_header("Range")) {
            res.status = 400;
            t_note = "malformed: Range header " + req.get_header_value("Range");
        }
        // A handler that refuses a request leaves a note or a body. With neither, the library
        // turned the request away itself, and the log gets a general reason.
        if (t_note.empty() && res.body.empty() && res.content_length_ == 0)
            t_note = res.status == 404 ? "no such path" : "rejected";
        // A refused hot-update file carries no body: the game appends whatever
        // a failed download brings to its partial file and resumes after it,
        // while an empty reply makes it start the file afresh (a partial file
        // that already holds the whole file is answered 416 and so recovers).
        // An injected 500 keeps its body.
        if (req.path.compare(0, 11, "/hot/files/") == 0 && res.status != 500) {
            res.body.clear();
            return;
        }
        // Handlers that set just a status, such as the gateway's 404 for an unknown server, get
        // their body here: "result" 0 and the status as text, "404", in "error".
        if (res.body.empty() && res.content_length_ == 0) {
            res.set_content(
                "{\"result\":0,\"error\":\"" + std::to_string(res.status) + "\"}", "application/json");
        }
    });

    // The HTTP library cuts every reply to the request's Range header. Only
    // hot-update files are served in ranges, and only with status 206.
    s.set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        if (req.path.compare(0, 11, "/hot/files/") != 0)
            dropRanges(req);
        // The library caps form bodies at 8 KB and parses them itself; the
        // game posts gateway envelopes with that content type too, and every
        // form is parsed here. Reading the body as plain bytes lifts the cap.
        auto& headers = const_cast<httplib::Request&>(req).headers;
        auto type = headers.find("Content-Type");
        // A match at position 0 tests the beginning of the header, so a type followed by
        // parameters, such as a charset, is replaced too.
        if (type != headers.end() && type->second.find("application/x-www-form-urlencoded") == 0)
            type->second = "application/octet-stream";
        return httplib::Server::HandlerResponse::Unhandled;
    });

    s.Post("/router.php",
        [this](const httplib::Request& req, httplib::Response& res) { handleConfig(req, res); });
    // The pattern lets through any lower-case name; handleAccount() looks it up in its table and
    // answers 404 itself when it is not there.
    s.Post(R"(/account/([a-z_]+)\.php)", [this](const httplib::Request& req, httplib::Response& res) {
        handleAccount(req.matches[1], req, res);
    });
    // Nine digits at most keep std::stoi() in range: 999999999 is below 2147483647, the limit of a
    // 32-bit int. A longer number matches no route and ends as a 404.
    s.Post(R"(/game/(\d{1,9})/)", [this](const httplib::Request& req, httplib::Response& res) {
        handleGameLogin(std::stoi(req.matches[1]), req, res);
    });
    s.Post(R"(/game/(\d{1,9})/gateway\.php)", [this](const httplib::Request& req, httplib::Response& res) {
        handleGateway(std::stoi(req.matches[1]), req, res);
    });
    s.Get("/hot/hot_update_file.json",
        [this](const httplib::Request&, httplib::Response& res) { handleHotList(res); });
    // The rest of the path, slashes included, is looked up as a key of hotFiles_; nothing is
    // opened on disk at this point.
    s.Get(R"(/hot/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        handleHotFile(req.matches[1], req, res);
    });
    s.Post(R"(/_control/([a-z]+))", [this](const httplib::Request& req, httplib::Response& res) {
        handleControl(req.matches[1], req, res);
    });
}

// ---------------------------------------------------------------- configuration

void DevServer::handleConfig(const httplib::Request& req, httplib::Response& res)
{
    Fault fault = takeFault("config");
    if (applyTransportFault(fault, res))
        return;
    std::map<std::string, std::string> form;
    std::string why;
    if (!parseForm(req.body, form, why) || !requireFields(form, {"ver"}, why))
        return badRequest(res, why);
    // The version is required and logged but does not change the answer, which is the address of
    // the account endpoints on this same server.
    t_note += "ver " + form["ver"];
    JsonValue reply;
    reply["result"] = 1;
    reply["data"]["url"] = baseUrl() + "/account";
    replyJson(res, reply, fault);
}

// ---------------------------------------------------------------- accounts

DevServer::Account* DevServer::findAccountByEmail(const std::string& email)
{
    // Visitors are passed over, even one that verify_email has given an address, so such an
    // account cannot log in by e-mail until register binds it. The pointer leads into accounts_
    // and is good under the lock until that container changes.
    for (Account& a : accounts_)
        if (!a.visitor && a.email == email)
            return &a;
    return nullptr;
}

DevServer::Account* DevServer::findVisitor(const std::string& mac)
{
    // Once register has bound a visitor it no longer matches here, so the next visitor login from
    // the same device makes a new account.
    for (Account& a : accounts_)
        if (a.visitor && a.mac == mac)
            return &a;
    return nullptr;
}

DevServer::Account* DevServer::findAccountByUid(const std::string& uid)
{
    for (Account& a : accounts_)
        if (a.uid == uid)
            return &a;
    return nullptr;
}

// The pointer leads into world_, which a reload replaces, so it is to be used under the lock it
// was found under.
const JsonValue* DevServer::findServer(int serverId) const
{
    for (const JsonValue& server : world_["servers"].arrayOrEmpty())
        if (server["server_id"].intOrZero() == serverId)
            return &server;
    return nullptr;
}

// Makes the record on first use, as a copy of the template with its own uid, and returns the
// stored one afterwards. As it is a reference, changes made through it last until the content is
// reloaded. The caller holds mutex_.
JsonValue& DevServer::playerRecord(const std::string& uid)
{
    auto it = players_.find(uid);
    if (it != players_.end())
        return it->second;
    JsonValue& record = players_[uid];
    record = playerTemplate_;
    record["user"]["uid"] = uid;
    return record;
}

// Builds the answer for both the e-mail and the visitor login. Each listed server gets its own
// token, remembered in selectTokens_ as standing for this account: with three servers a login adds
// three tokens for one uid. The tokens of earlier logins stay valid until a reload. The caller
// holds mutex_.
JsonValue DevServer::loginReply(const Account& account)
{
    JsonValue reply;
    reply["result"] = 1;
    JsonValue& data = reply["data"];
    JsonArray servers;
    for (const JsonValue& server : world_["servers"].arrayOrEmpty()) {
        // A copy, so that the token and the URL added below do not end up in world_ and in the
        // next player's reply.
        JsonValue entry = server;
        const std::string token = randomHex(12);
        selectTokens_[token] = account.uid;
        entry["select_token"] = token;
        entry["game_base_url"] = baseUrl() + "/game/" + std::to_string(server["server_id"].intOrZero()) + "/";
        servers.push_back(entry);
    }
    data["game_server"] = JsonValue(std::move(servers));
    data["sns_url"] = baseUrl() + "/sns/";
    data["client_upgrade"] = world_["client_upgrade"];
    JsonValue& player = data["player_data"];
    player["uid"] = account.uid;
    player["email"] = account.email;
    player["is_visitor"] = account.visitor ? 1 : 0;
    return reply;
}

namespace {

// Reply codes of the account endpoints, as the client reads them from "data"
// (or "err_id" for the e-mail verification) when "result" is 0.
enum LoginCode { kLoginWrongCredentials = 1 };
// can_visitor sends these in "data" with "result" 1, kVisitorRefused included: it reports a state,
// not a failure.
enum VisitorCode { kVisitorNone = 0, kVisitorKnown = 1, kVisitorRefused = 2 };
// Zero is a real reason here, an empty field, so "result" and not the code tells success from
// failure.
enum RegisterCode {
    kRegisterEmptyField = 0,
    kRegisterEmailTaken = 1,
    kRegisterBadEmail = 2,
    kRegisterShortPassword = 3,
    kRegisterNoVisitorToBind = 4,
};
// kForgotMailSent goes out with "result" 1, the other two through failure() with 0.
enum ForgotCode { kForgotEmptyEmail = 10000, kForgotUnknownEmail = 10001, kForgotMailSent = 10004 };
enum VerifyCode {
    kVerifyMissingField = 1,
    kVerifyAlreadyVerified = 2,
    kVerifyNoAccount = 3,
    kVerifyEmailTaken = 4,
    kVerifyAlreadyWaiting = 5,
};

// Compared with size(), so it counts bytes: a password of six passes and one of five is refused.
const size_t kMinimumPasswordLength = 6;

JsonValue failure(const char* field, int code)
{
    JsonValue reply;
    reply["result"] = 0;
    reply[field] = code;
    return reply;
}

}  // namespace

void DevServer::handleAccount(const std::string& name, const httplib::Request& req, httplib::Response& res)
{
    using Form = std::map<std::string, std::string>;
    // An endpoint: its name, the form fields it needs and what it answers.
    // Handlers run under the server's lock; a handler that refuses the
    // request as malformed sets `why` and returns null.
    struct Endpoint {
        const char* name;
        std::vector<const char*> fields;
        // A plain function pointer suffices because the handlers capture nothing and are given the
        // server, so one static table serves every DevServer object. Being written inside a member
        // function, they can still reach its private members.
        JsonValue (*answer)(DevServer& server, Form& form, std::string& why);
    };
    static const Endpoint endpoints[] = {
        {"count_install", {"mac"},
            [](DevServer&, Form&, std::string&) {
                JsonValue reply;
                reply["result"] = 1;
                return reply;
            }},
        {"can_visitor", {"mac"},
            [](DevServer& server, Form& form, std::string&) {
                JsonValue reply;
                reply["result"] = 1;
                const JsonValue& allowed = server.world_["visitor_allowed"];
                // Refuses just when world.json holds the boolean false; a value of another type
                // counts as allowed.
                if (allowed.holdsBool() && !allowed.boolOrFalse())
                    reply["data"] = kVisitorRefused;
                else
                    reply["data"] = server.findVisitor(form["mac"]) ? kVisitorKnown : kVisitorNone;
                return reply;
            }},
        {"login", {"email", "password", "mac"},
            [](DevServer& server, Form& form, std::string&) {
                Account* account = server.findAccountByEmail(form["email"]);
                // An unknown address and a wrong password get the same code, and the log note does
                // not tell them apart either.
                if (!account || account->password != form["password"]) {
                    t_note += "wrong e-mail or password";
                    return failure("data", kLoginWrongCredentials);
                }
                t_note += "uid " + account->uid;
                return server.loginReply(*account);
            }},
        {"visitor_login", {"mac"},
            [](DevServer& server, Form& form, std::string& why) {
                // requireFields() accepts "mac=", and with an empty id all clients that send none
                // would share one visitor account. Setting `why` makes handleAccount() drop the
                // null reply and answer 400.
                if (form["mac"].empty()) {
                    why = "empty device id";
                    return JsonValue();
                }
                Account* account = server.findVisitor(form["mac"]);
                if (!account) {
                    Account fresh;
                    fresh.uid = std::to_string(server.nextUid_++);
                    fresh.mac = form["mac"];
                    fresh.visitor = true;
                    server.accounts_.push_back(fresh);
                    // Points at the stored copy, because `fresh` ends with this block while the
                    // account is still used below.
                    account = &server.accounts_.back();
                }
                t_note += "uid " + account->uid;
                return server.loginReply(*account);
            }},
        {"register", {"email", "password", "mac"},
            [](DevServer& server, Form& form, std::string&) {
                const std::string& email = form["email"];
                const std::string& password = form["password"];
                const bool bindVisitor = form.count("bind") && form["bind"] == "1";
                // The first check that fails decides the code: with an address lacking "@" and a
                // short password as well, the client hears about the address alone.
                if (email.empty() || password.empty())
                    return failure("data", kRegisterEmptyField);
                if (server.findAccountByEmail(email))
                    return failure("data", kRegisterEmailTaken);
                if (email.find('@') == std::string::npos)
                    return failure("data", kRegisterBadEmail);
                if (password.size() < kMinimumPasswordLength)
                    return failure("data", kRegisterShortPassword);
                // Binding turns the device's visitor account into a registered one in place. The
                // uid stays the same, so the player record under it is kept; without "bind" a new
                // uid is handed out and the player starts from the template.
                Account* account = bindVisitor ? server.findVisitor(form["mac"]) : nullptr;
                if (bindVisitor && !account)
                    return failure("data", kRegisterNoVisitorToBind);
                if (!account) {
                    Account fresh;
                    fresh.uid = std::to_string(server.nextUid_++);
                    server.accounts_.push_back(fresh);
                    account = &server.accounts_.back();
                }
                account->email = email;
                account->password = password;
                account->visitor = false;
                account->mac = form["mac"];
                JsonValue reply;
                reply["result"] = 1;
                reply["data"]["uid"] = account->uid;
                t_note += "uid " + account->uid + (bindVisitor ? " (bound)" : "");
                return reply;
            }},
        {"forgot_password", {"email"},
            [](DevServer& server, Form& form, std::string&) {
                const std::string& email = form["email"];
                if (email.empty())
                    return failure("data", kForgotEmptyEmail);
                if (!server.findAccountByEmail(email))
                    return failure("data", kForgotUnknownEmail);
                JsonValue reply;
                reply["result"] = 1;
                reply["data"] = kForgotMailSent;
                return reply;
            }},
        {"verify_email", {"uid", "server_id", "email"},
            [](DevServer& server, Form& form, std::string&) {
                Account* account = server.findAccountByUid(form["uid"]);
                Account* other = server.findAccountByEmail(form["email"]);
                if (form["uid"].empty() || form["email"].empty())
                    return failure("err_id", kVerifyMissingField);
                if (!account)
                    return failure("err_id", kVerifyNoAccount);
                if (account->verified)
                    return failure("err_id", kVerifyAlreadyVerified);
                // The account's own address is no clash. It goes on to the next check, which
                // answers that the address is already waiting if the account is a registered one.
                if (other && other != account)
                    return failure("err_id", kVerifyEmailTaken);
                if (account->email == form["email"] && !account->visitor)
                    return failure("err_id", kVerifyAlreadyWaiting);
                account->email = form["email"];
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
    // Taken after the name is known to be in the table, so an unknown endpoint is a plain 404 that
    // uses up no fault.
    Fault fault = takeFault(name);
    if (applyTransportFault(fault, res))
        return;

    Form form;
    std::string why;
    if (!parseForm(req.body, form, why) || !requireFields(form, endpoint->fields, why))
        return badRequest(res, why);

    // Held until the reply is built, because the handlers keep pointers into accounts_ that
    // another request's change or a reload would make invalid.
    std::lock_guard<std::mutex> lock(mutex_);
    JsonValue reply = endpoint->answer(*this, form, why);
    // The null value that goes with `why` stops here and does not reach replyJson(), which may
    // erase a member from the object it is given.
    if (!why.empty())
        return badRequest(res, why);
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
    // Checked for its form alone; which player logs in is decided by the select token, not by this
    // field.
    if (!JsonValue::parseString(form["player_data"]).holdsObject())
        return badRequest(res, "player_data is not a JSON object");

    std::lock_guard<std::mutex> lock(mutex_);
    const JsonValue* server = findServer(serverId);
    if (!server) {
        res.status = 404;
        t_note += "no game server " + std::to_string(serverId);
        return;
    }
    JsonValue reply;
    auto token = selectTokens_.find(form["select_token"]);
    // Both refusals send the client the same code with status 200; the log note is what tells an
    // unknown token from a server under maintenance.
    if (token == selectTokens_.end() || (*server)["maintenance"].intOrZero() == 1) {
        reply["result"] = 0;
        reply["data"] = 15001;
        t_note += token == selectTokens_.end() ? "unknown select_token" : "server under maintenance";
        return replyJson(res, reply, fault);
    }
    const std::string sid = randomHex(16);
    // Ties the id to this server, and handleGateway() treats it as unknown under another server's
    // path. The token is not used up, so a client may log in with it again.
    sessions_[sid] = Session {token->second, serverId};
    // Called for its effect: the player's record exists from the login on, even before the first
    // gateway request.
    playerRecord(token->second);
    reply["result"] = 1;
    reply["data"]["sid"] = sid;
    reply["data"]["gmt"] = nowSeconds();
    reply["data"]["resouces"]["file"] = baseUrl() + "/hot/hot_update_file.json";
    reply["data"]["resouces"]["url"] = baseUrl() + "/hot/files/";
    t_note += "uid " + token->second + " server " + std::to_string(serverId);
    replyJson(res, reply, fault);
}

// ---------------------------------------------------------------- hot update

void DevServer::handleHotList(httplib::Response& res)
{
    Fault fault = takeFault("hot_list");
    if (applyTransportFault(fault, res))
        return;
    JsonValue list;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        list["version"] = world_["hot_update_version"].intOrZero();
        JsonArray entries;
        for (const std::string& path : hotOrder_) {
            JsonValue entry;
            entry["path"] = path;
            // The lookup finds an entry for each path, because loading fills hotOrder_ and
            // hotFiles_ together. The MD5 is that of the unaltered bytes, which is what makes a
            // download under the BadMd5 fault fail to match.
            entry["md5"] = hotFiles_[path].md5;
            entries.push_back(entry);
        }
        list["data"] = JsonValue(std::move(entries));
    }
    replyJson(res, list, fault);
}

void DevServer::handleHotFile(const std::string& path, const httplib::Request& req, httplib::Response& res)
{
    Fault fault = takeFault("hot_file");
    // When the fault has filled the reply, the ranges go, or the library could cut the injected
    // body to the part asked for. A stall returns false and keeps them, since the file is still
    // served afterwards.
    if (applyTransportFault(fault, res))
        return dropRanges(req);
    std::string bytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = hotFiles_.find(path);
        if (it == hotFiles_.end()) {
            dropRanges(req);
            res.status = 404;
            t_note += "no hot-update file " + path;
            return;
        }
        // Copied so that the lock is free while the reply is built and a reload cannot change the
        // bytes under it; the faults below also alter this copy and not the stored file.
        bytes = it->second.bytes;
    }
    // Changes every seventh byte from the first on, which keeps the length but not the MD5. An
    // empty file has nothing to change, so it first gets one byte: "x" is 0x78, and 0x78 ^ 0x5a
    // gives 0x22.
    if (fault == Fault::BadMd5) {
        if (bytes.empty())
            bytes = "x";
        for (size_t i = 0; i < bytes.size(); i += 7)
            bytes[i] = char(bytes[i] ^ 0x5a);
    }
    if (fault == Fault::CutShort) {
        dropRanges(req);
        res.status = 200;
        return cutShort(res, bytes, "application/octet-stream");
    }

    // Only the resume form "bytes=N-" is honoured; anything else gets the whole file.
    const std::string range = req.get_header_value("Range");
    long long from = 0;
    if (!range.empty()) {
        const char* p = range.c_str();
        char* end = nullptr;
        if (std::strncmp(p, "bytes=", 6) == 0)
            from = std::strtoll(p + 6, &end, 10);
        // `end` stays null without the "bytes=" prefix and equals p + 6 when no number follows;
        // after the number just "-" may remain. So "bytes=100-" sets from to 100, while
        // "bytes=100-199" and "bytes=-5" are answered 400.
        if (!end || end == p + 6 || std::strcmp(end, "-") != 0 || from < 0) {
            dropRanges(req);
            return badRequest(res, "unsupported Range " + range);
        }
        // In a file of 10 bytes, 9 still gives the last byte and 10 is past the end. Position 0 of
        // an empty file is exempt, though 0 is not below its size.
        if (from >= (long long)bytes.size() && !(from == 0 && bytes.empty())) {
            dropRanges(req);
            res.status = 416;
            res.set_header("Content-Range", "bytes */" + std::to_string(bytes.size()));
            t_note += "range past the end";
            return;
        }
        t_note += "from " + std::to_string(from);
    }
    // The HTTP library cuts the body to the requested range and writes
    // Content-Range itself when the status is 206.
    res.status = range.empty() ? 200 : 206;
    res.set_content(bytes, "application/octet-stream");
}

// ---------------------------------------------------------------- gateway

void DevServer::handleGateway(int serverId, const httplib::Request& req, httplib::Response& res)
{
    Fault fault = takeFault("gateway");
    if (applyTransportFault(fault, res))
        return;

    // The message is opened layer by layer, each checked before the next is used: frame, length,
    // CRC, envelope, signature, batch. A refusal in any of them is a 400 given before the session
    // is looked up or a player touched.
    RequestCodec::Frame frame;
    if (!RequestCodec::openFrame(req.body, frame))
        return badRequest(res, "body is not an encoded envelope");
    if (frame.flag != 0)
        return badRequest(res, "compressed request");
    // The length comes from the client. A negative one would turn into a huge size_t in the
    // substr() below, and one beyond the body would be cut short without a word.
    if (frame.length < 0 || frame.length > (long long)frame.body.size())
        return badRequest(res, "header length beyond the message");
    // Cipher padding after the announced length is not part of the envelope.
    const std::string payload = frame.body.substr(0, size_t(frame.length));
    // The checksum covers the payload without its padding, so the cut above has to come first.
    if (RequestCodec::crc32Of(payload.data(), payload.size()) != frame.crc)
        return badRequest(res, "CRC mismatch");

    JsonValue envelope = JsonValue::parseString(payload);
    if (!envelope.holdsObject())
        return badRequest(res, "envelope is not a JSON object");
    const JsonValue& data = envelope["data"];
    const JsonValue& sig = envelope["sig"];
    if (!data.holdsString() || !sig.holdsString())
        return badRequest(res, "envelope lacks data or sig");
    // The signature is the MD5 of the salt followed by the text of "data" exactly as sent. It is
    // compared before that text is parsed, because JSON written out again could differ in spacing
    // or key order.
    const std::string salted = std::string(GatewaySecrets::kSignatureSalt) + data.stringOrEmpty();
    if (md5Hex(salted) != sig.stringOrEmpty())
        return badRequest(res, "bad signature");
    // "data" is JSON text held in a JSON string, hence the second parse. The head, batch[0], is
    // checked for its form and not read further; batch[1] lists the requests, each an array that
    // begins with its name.
    JsonValue batch = JsonValue::parseString(data.stringOrEmpty());
    if (!batch.holdsArray() || batch.size() != 2 || !batch[0].holdsArray() || !batch[1].holdsArray())
        return badRequest(res, "data is not [head, requests]");

    JsonValue reply;
    ReplyMode mode;
    {
        // One lock spans the whole batch, so the handlers work on the player's record without
        // another request coming in between. The mode is copied because it is needed after the
        // lock is released.
        std::lock_guard<std::mutex> lock(mutex_);
        mode = replyMode_;
        if (!findServer(serverId)) {
            res.status = 404;
            t_note += "no game server " + std::to_string(serverId);
            return;
        }
        auto session = sessions_.find(envelope["sid"].stringOrEmpty());
        // A session opened on another server counts as unknown here too.
        if (session == sessions_.end() || session->second.serverId != serverId) {
            reply["err_id"] = 2;  // unknown session: the client starts over
            t_note += "unknown sid";
        } else {
            JsonValue& player = playerRecord(session->second.uid);
            // Read once, so that every request of the batch works with the same time.
            const long long now = nowSeconds();
            JsonArray results;
            std::string names;
            for (const JsonValue& request : batch[1].arrayOrEmpty()) {
                JsonValue result;
                const std::string name = request[0].stringOrEmpty();
                names += (names.empty() ? "" : ",") + name;
                const GatewayHandler* handler = request.holdsArray() ? handlers_.find(name) : nullptr;
                if (handler) {
                    GatewayContext context {player, world_, request, now};
                    result["data"] = (*handler)(context);
                } else {
                    // A request that cannot be handled is answered in its own place and the rest
                    // of the batch goes on, so results keep the order and number of the requests.
                    // A named one without a handler is unknown; one that is no array, or has no
                    // text as its name, is bad.
                    result["data"]["result"] = 0;
                    result["data"]["data"] = request.holdsArray() && request[0].holdsString()
                        ? kErrorUnknownRequest
                        : kErrorBadRequest;
                }
                results.push_back(result);
            }
            t_note += "uid " + session->second.uid + " [" + names + "]";
            // Cut after the handlers have run, so what they changed in the player's record stands
            // although the client misses the last result: three requests bring back two.
            if (fault == Fault::ShortResult && !results.empty())
                results.pop_back();
            if (fault != Fault::NoResult)
                reply["result"] = JsonValue(std::move(results));
            else
                reply["ok"] = 1;
            // Set beside the results, which stay in the reply, unlike the unknown session above,
            // whose reply has err_id alone.
            if (fault == Fault::ErrId)
                reply["err_id"] = 1;
        }
    }

    const std::string text = reply.toCompactString();
    std::string body;
    // A BadCrc reply takes the sealed form whatever the mode, so there is a checksum to spoil even
    // when replies are plain.
    if (fault == Fault::BadCrc || mode == ReplyMode::Gzip) {
        unsigned char iv[16];
        freshIv(iv);
        // Taken over the plain text and not the compressed bytes. Flipping its lowest bit below is
        // enough to make it wrong while the frame stays otherwise intact.
        uint32_t crc = RequestCodec::crc32Of(text.data(), text.size());
        if (fault == Fault::BadCrc)
            crc ^= 0x1u;
        body = RequestCodec::sealFrame(1, gzipText(text), crc, iv);
    } else if (mode == ReplyMode::Encrypted) {
        body = RequestCodec::encode(text);
    } else {
        body = text;
    }
    res.status = 200;
    if (fault == Fault::CutShort)
        cutShort(res, body, "application/octet-stream");
    else
        res.set_content(body, "application/octet-stream");
}

// ---------------------------------------------------------------- control

void DevServer::handleControl(const std::string& what, const httplib::Request& req, httplib::Response& res)
{
    // Control requests take no fault themselves, so faults set on the other endpoints cannot keep
    // them from being cleared.
    std::map<std::string, std::string> form;
    std::string why;
    if (!parseForm(req.body, form, why))
        return badRequest(res, why);
    if (what == "fault") {
        Fault fault;
        if (!requireFields(form, {"endpoint", "kind"}, why))
            return badRequest(res, why);
        if (!parseFault(form["kind"], fault))
            return badRequest(res, "unknown fault " + form["kind"]);
        // Stays -1 when "times" is not given, which keeps the fault in force until it is replaced
        // or cleared.
        int times = -1;
        if (form.count("times")) {
            char* end = nullptr;
            long n = std::strtol(form["times"].c_str(), &end, 10);
            // A remaining character refuses text such as "3x", and n <= 0 also catches an empty
            // value, for which strtol() gives 0. The upper bound makes the conversion to int below
            // exact.
            if (!end || *end || n <= 0 || n > 1000000)
                return badRequest(res, "bad times " + form["times"]);
            times = int(n);
        }
        if (!setFault(form["endpoint"], fault, times))
            return badRequest(res, "unknown endpoint " + form["endpoint"]);
        t_note += form["endpoint"] + " -> " + form["kind"];
    } else if (what == "reply") {
        ReplyMode mode;
        if (!requireFields(form, {"mode"}, why) || !parseReplyMode(form["mode"], mode))
            return badRequest(res, "mode must be plain, encrypted or gzip");
        setReplyMode(mode);
        t_note += "reply mode " + form["mode"];
    } else if (what == "reset") {
        // A reset clears the faults and loads the content again, so accounts made since, sessions
        // and tokens are gone; the reply mode and the collected log lines stay as they are.
        clearFaults();
        if (!reloadContent()) {
            res.status = 500;
            t_note += "content reload failed";
            return;
        }
    } else {
        res.status = 404;
        t_note += "no control " + what;
        return;
    }
    res.status = 200;
    res.set_content("{\"result\":1}", "application/json");
}

}  // namespace devserver
