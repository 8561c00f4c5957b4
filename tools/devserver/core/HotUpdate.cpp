// The hot-update list and files, both resumable from an offset.
#include "tools/devserver/core/ServerCommon.h"

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonValue;

void DevServer::handleHotList(const httplib::Request& req, httplib::Response& res)
{
    Fault fault = takeFault("hot_list");
    if (applyTransportFault(fault, res))
        return dropRanges(req);
    JsonValue list;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        list["version"] = world_["hot_update_version"].intOrZero();
        JsonArray entries;
        for (const std::string& path : hotOrder_) {
            JsonValue entry;
            entry["path"] = path;
            entry["md5"] = hotFiles_[path].md5;
            entries.push_back(entry);
        }
        list["data"] = JsonValue(std::move(entries));
    }
    if (fault == Fault::CutShort) {
        dropRanges(req);
        return replyJson(res, list, fault);
    }
    // Resumed like the files it lists.
    serveRanged(req, res, list.toCompactString(), "application/json");
}

void DevServer::handleHotFile(const std::string& path, const httplib::Request& req, httplib::Response& res)
{
    Fault fault = takeFault("hot_file");
    if (applyTransportFault(fault, res))
        return dropRanges(req);
    std::string bytes;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto it = hotFiles_.find(path);
        if (it == hotFiles_.end()) {
            dropRanges(req);
            res.status = 404;
            t_note += "no hot-update file " + printable(path, kLoggedPathLength);
            return;
        }
        bytes = it->second.bytes;
    }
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
    serveRanged(req, res, bytes, "application/octet-stream");
}

void DevServer::serveRanged(
    const httplib::Request& req, httplib::Response& res, const std::string& bytes, const char* contentType)
{
    // Only the resume form "bytes=N-" is honoured; anything else is malformed.
    const std::string range = req.get_header_value("Range");
    long long from = 0;
    if (!range.empty()) {
        const char* p = range.c_str();
        char* end = nullptr;
        if (std::strncmp(p, "bytes=", 6) == 0)
            from = std::strtoll(p + 6, &end, 10);
        if (!end || end == p + 6 || std::strcmp(end, "-") != 0 || from < 0) {
            dropRanges(req);
            return badRequest(res, "unsupported Range " + range);
        }
        if (from == 0 && bytes.empty()) {
            // "From the start" of nothing: the whole, empty body; a 206
            // would need a range of bytes that do not exist.
            dropRanges(req);
            res.status = 200;
            res.set_content(bytes, contentType);
            t_note += "empty, whole";
            return;
        }
        if (from >= (long long)bytes.size()) {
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
    res.set_content(bytes, contentType);
}

}  // namespace devserver
