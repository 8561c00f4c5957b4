// The HTTP side of the server: the routes, one framing per request, bodies
// read under the size limit and the JSON replies.
#include "tools/devserver/core/ServerCommon.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

namespace devserver {

using JsonBox::JsonValue;

namespace {

// A body is framed by one Content-Length or by chunked transfer coding, never
// by both or twice: two readers that each pick another framing would
// disagree on where the request ends.
bool oneFraming(const httplib::Request& req, std::string& why)
{
    const size_t lengths = req.get_header_value_count("Content-Length");
    const size_t codings = req.get_header_value_count("Transfer-Encoding");
    if (lengths > 1) {
        why = "more than one Content-Length header";
        return false;
    }
    if (lengths && codings) {
        why = "Content-Length together with Transfer-Encoding";
        return false;
    }
    if (codings > 1 ||
        (codings && ::strcasecmp(req.get_header_value("Transfer-Encoding").c_str(), "chunked"))) {
        why = "Transfer-Encoding other than one chunked";
        return false;
    }
    const std::string length = req.get_header_value("Content-Length");
    if (lengths && (length.empty() || length.find_first_not_of("0123456789") != std::string::npos)) {
        why = "Content-Length " + length + " is not a number";
        return false;
    }
    return true;
}

}  // namespace

void DevServer::badRequest(httplib::Response& res, const std::string& why)
{
    t_note += "malformed: " + why;
    res.status = 400;
    JsonValue body;
    body["result"] = 0;
    body["error"] = why;
    res.set_content(body.toCompactString(), "application/json");
}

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
    else if (fault == Fault::LongBody)
        longBody(res, text, "application/json");
    else
        res.set_content(text, "application/json");
}

void DevServer::setupRoutes()
{
    httplib::Server& s = *server_;
    s.set_payload_max_length(options_.maxBodyBytes);
    // Logged just before the reply is written, so a client that has its
    // reply can already find the line.
    s.set_post_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        std::string rest = "-> " + std::to_string(res.status) + " (" +
            std::to_string(res.body.empty() ? res.content_length_ : res.body.size()) + " bytes)";
        if (!t_note.empty())
            rest += " " + t_note;
        t_note.clear();
        t_emptyBody = false;
        logRequest(req.method, req.path, rest);
    });
    s.set_error_handler([](const httplib::Request& req, httplib::Response& res) {
        // The library refuses a Range header it cannot parse with 416 before
        // any route runs; that is a malformed request, not a range past the end.
        if (res.status == 416 && t_note.empty() && req.has_header("Range")) {
            res.status = 400;
            t_note = "malformed: Range header " + req.get_header_value("Range");
        }
        if (t_note.empty() && res.body.empty() && res.content_length_ == 0)
            t_note = res.status == 404 ? "no such path" : "rejected";
        // A refused hot-update response carries no body: the game appends
        // whatever a failed download brings to its partial file and resumes
        // after it, while an empty reply makes it start the file afresh (a
        // partial file that already holds the whole file is answered 416 and
        // so recovers). An injected 500 has no body anywhere.
        if (req.path.compare(0, 5, "/hot/") == 0 || t_emptyBody) {
            res.body.clear();
            return;
        }
        if (res.body.empty() && res.content_length_ == 0) {
            res.set_content(
                "{\"result\":0,\"error\":\"" + std::to_string(res.status) + "\"}", "application/json");
        }
    });

    // The HTTP library cuts every reply to the request's Range header. Only
    // hot-update files are served in ranges, and only with status 206.
    s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
        if (req.path.compare(0, 11, "/hot/files/") != 0 && req.path != "/hot/hot_update_file.json")
            dropRanges(req);
        std::string why;
        if (!oneFraming(req, why)) {
            dropRanges(req);
            badRequest(res, why);
            return httplib::Server::HandlerResponse::Handled;
        }
        // A body announced over the limit is refused before any of it is read.
        const std::string announced = req.get_header_value("Content-Length");
        const size_t limit = bodyLimitFor(options_, req.path);
        if (!announced.empty() && std::strtoull(announced.c_str(), nullptr, 10) > (unsigned long long)limit) {
            res.status = 413;
            res.set_header("Connection", "close");
            t_note = "refused: body of " + announced + " bytes over " + std::to_string(limit);
            return httplib::Server::HandlerResponse::Handled;
        }
        // A control request that may not reach its endpoint is answered
        // before its body is read.
        if (req.path.compare(0, 10, "/_control/") == 0 && refuseControl(req, res))
            return httplib::Server::HandlerResponse::Handled;
        // An account post a web page sent (a form or a script of a page the
        // player visits, even one under a name made to point here) would
        // make accounts or try passwords in the player's name: refused
        // before its body is read, as a control post is.
        if (req.path.compare(0, 9, "/account/") == 0 && sentByAWebPage(req, port_, why)) {
            refuseUnread(res, why);
            return httplib::Server::HandlerResponse::Handled;
        }
        // The library caps form bodies at 8 KB and parses them itself; the
        // game posts gateway envelopes with that content type too, and every
        // form is parsed here. Reading the body as plain bytes lifts the cap.
        auto& headers = const_cast<httplib::Request&>(req).headers;
        auto type = headers.find("Content-Type");
        if (type != headers.end() && type->second.find("application/x-www-form-urlencoded") == 0)
            type->second = "application/octet-stream";
        return httplib::Server::HandlerResponse::Unhandled;
    });

    s.Post("/router.php",
        withBody([this](const httplib::Request& req, httplib::Response& res) { handleConfig(req, res); }));
    s.Post(R"(/account/([a-z0-9_]+)\.php)",
        withBody([this](const httplib::Request& req, httplib::Response& res) {
            handleAccount(req.matches[1], req, res);
        }));
    s.Post(R"(/game/(\d{1,9})/)", withBody([this](const httplib::Request& req, httplib::Response& res) {
        handleGameLogin(std::stoi(req.matches[1]), req, res);
    }));
    s.Post(R"(/game/(\d{1,9})/gateway\.php)",
        withBody([this](const httplib::Request& req, httplib::Response& res) {
            handleGateway(std::stoi(req.matches[1]), req, res);
        }));
    s.Get("/hot/hot_update_file.json",
        [this](const httplib::Request& req, httplib::Response& res) { handleHotList(req, res); });
    s.Get(R"(/hot/files/(.+))", [this](const httplib::Request& req, httplib::Response& res) {
        handleHotFile(req.matches[1], req, res);
    });
    s.Post(R"(/_control/([a-z]+))", withBody([this](const httplib::Request& req, httplib::Response& res) {
        handleControl(req.matches[1], req, res);
    }));
    // Last: a body sent anywhere else is read under the same limit (the
    // library would read it whole) before the 404.
    auto nowhere = [this](const httplib::Request& req, httplib::Response& res,
                       const httplib::ContentReader& reader) {
        withBody([](const httplib::Request&, httplib::Response& r) { r.status = 404; })(req, res, reader);
    };
    s.Post(".*", nowhere);
    s.Put(".*", nowhere);
    s.Patch(".*", nowhere);
    s.Delete(".*", nowhere);
}

std::function<void(const httplib::Request&, httplib::Response&, const httplib::ContentReader&)>
DevServer::withBody(std::function<void(const httplib::Request&, httplib::Response&)> handler)
{
    // The library hands the body over decoded (chunks joined, gzip or
    // brotli inflated) piece by piece; counting the pieces bounds what a
    // small compressed or endless chunked upload can make the server hold.
    return [this, handler](
               const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        const size_t limit = bodyLimitFor(options_, req.path);
        std::string body;
        bool tooLarge = false;
        const bool whole = reader([&](const char* data, size_t length) {
            if (length > limit - body.size()) {
                tooLarge = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        if (tooLarge) {
            res.status = 413;
            res.set_header("Connection", "close");
            t_note += "refused: decoded body over " + std::to_string(limit) + " bytes";
            return;
        }
        if (!whole)
            return badRequest(res, "body not readable");
        const_cast<httplib::Request&>(req).body = std::move(body);
        keepFormPost(req);
        handler(req, res);
    };
}

void DevServer::keepFormPost(const httplib::Request& req)
{
    const std::string& path = req.path;
    if (!options_.keepFormPosts || req.method != "POST" || isGatewayPath(path) ||
        path.compare(0, 10, "/_control/") == 0)
        return;
    std::lock_guard<std::mutex> lock(mutex_);
    formPosts_.push_back(FormPost {path, req.body});
    while (formPosts_.size() > options_.formPostsKept)
        formPosts_.pop_front();
}

}  // namespace devserver
