// The hot-update list and files, both resumable from an offset.
#include "tools/devserver/core/ServerCommon.h"

#include "game/foundation/device/TerminalText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace devserver {

using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

// Read and sent a piece at a time: a download costs one piece of memory,
// whatever the file's size and however many download it at once.
constexpr size_t kFilePiece = 1 << 16;
// The bad_md5 fault flips every seventh byte with this.
constexpr char kSpoiler = 0x5a;

// A hot-update file open for one reply, closed with it.
struct OpenFile {
    int fd = -1;
    std::vector<char> piece;
    ~OpenFile()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Sends `length` bytes of the file from `from` on. Past `deliver` bytes the
// connection is dropped (a reply cut short); `spoil` flips every seventh byte
// of the file, counted from its start.
void streamFile(httplib::Response& res, std::shared_ptr<OpenFile> file, unsigned long long from,
    unsigned long long length, unsigned long long deliver, bool spoil, const char* contentType)
{
    res.set_content_provider(size_t(length), contentType,
        [file, from, deliver, spoil](size_t offset, size_t wanted, httplib::DataSink& sink) {
            if (offset >= deliver)
                return false;
            const size_t size = size_t(std::min<unsigned long long>({wanted, kFilePiece, deliver - offset}));
            file->piece.resize(size);
            const ssize_t n = ::pread(file->fd, file->piece.data(), size, off_t(from + offset));
            if (n <= 0)
                return false;  // the file was cut since it was opened
            if (spoil) {
                for (size_t i = 0; i < size_t(n); ++i)
                    if ((from + offset + i) % 7 == 0)
                        file->piece[i] = char(file->piece[i] ^ kSpoiler);
            }
            return sink.write(file->piece.data(), size_t(n));
        });
}

}  // namespace

void DevServer::handleHotList(const httplib::Request& req, httplib::Response& res)
{
    unsigned round = 0;
    Fault fault = takeFault("hot_list", round);
    if (applyTransportFault(fault, round, res))
        return dropRanges(req);
    JsonValue list;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (faultRoundEnded(fault, round, res))
            return dropRanges(req);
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
    unsigned round = 0;
    Fault fault = takeFault("hot_file", round);
    if (applyTransportFault(fault, round, res))
        return dropRanges(req);
    std::string name;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (faultRoundEnded(fault, round, res))
            return dropRanges(req);
        auto it = hotFiles_.find(path);
        if (it != hotFiles_.end())
            name = it->second.file;
    }
    auto file = std::make_shared<OpenFile>();
    struct stat info { };
    if (!name.empty())
        file->fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    if (file->fd < 0 || ::fstat(file->fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        dropRanges(req);
        res.status = 404;
        t_note += (name.empty() ? "no hot-update file " : "hot-update file gone from the disk: ") +
            terminalText(path, kLoggedPathLength);
        return;
    }
    const unsigned long long size = (unsigned long long)info.st_size;
    const char* type = "application/octet-stream";
    if (size == 0 && (fault == Fault::BadMd5 || fault == Fault::CutShort)) {
        // Nothing to spoil or to cut: the faults work on a body of their own.
        if (fault == Fault::CutShort) {
            dropRanges(req);
            res.status = 200;
            return cutShort(res, std::string(), type);
        }
        return serveRanged(req, res, std::string(1, char('x' ^ kSpoiler)), type);
    }
    if (fault == Fault::CutShort) {
        dropRanges(req);
        res.status = 200;
        return streamFile(res, file, 0, size, size / 2, false, type);
    }
    unsigned long long from = 0;
    if (!startRanged(req, res, size, from, type))
        return;
    if (size == 0)
        res.set_content(std::string(), type);
    else
        streamFile(res, file, from, size - from, size - from, fault == Fault::BadMd5, type);
}

bool DevServer::startRanged(const httplib::Request& req, httplib::Response& res, unsigned long long size,
    unsigned long long& from, const char* contentType)
{
    // The body is cut here; the library must not cut it again.
    dropRanges(req);
    from = 0;
    const std::string range = req.get_header_value("Range");
    if (range.empty()) {
        res.status = 200;
        return true;
    }
    // Only the resume form "bytes=N-" is honoured; anything else is malformed.
    const char* p = range.c_str();
    char* end = nullptr;
    long long start = -1;
    if (std::strncmp(p, "bytes=", 6) == 0)
        start = std::strtoll(p + 6, &end, 10);
    if (!end || end == p + 6 || std::strcmp(end, "-") != 0 || start < 0) {
        badRequest(res, "unsupported Range " + range);
        return false;
    }
    from = (unsigned long long)start;
    if (from == 0 && size == 0) {
        // "From the start" of nothing: the whole, empty body; a 206 would
        // need a range of bytes that do not exist.
        res.status = 200;
        res.set_content(std::string(), contentType);
        t_note += "empty, whole";
        return false;
    }
    if (from >= size) {
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(size));
        t_note += "range past the end";
        return false;
    }
    t_note += "from " + std::to_string(from);
    res.status = 206;
    res.set_header("Content-Range",
        "bytes " + std::to_string(from) + "-" + std::to_string(size - 1) + "/" + std::to_string(size));
    return true;
}

void DevServer::serveRanged(
    const httplib::Request& req, httplib::Response& res, const std::string& bytes, const char* contentType)
{
    unsigned long long from = 0;
    if (startRanged(req, res, bytes.size(), from, contentType))
        res.set_content(bytes.substr(size_t(from)), contentType);
}

}  // namespace devserver
