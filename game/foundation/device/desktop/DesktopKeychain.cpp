/*
 * Keeps the items of all services in one JSON file and reads that file afresh for each load, save
 * or remove. A change is made on the parsed object, and then the whole file is written again, so
 * other services' items are carried over from what was read. Reading is bounded in size and treats
 * a bad file as holding nothing. The file path can be overridden, and each request is logged
 * before it is carried out.
 */
#include "game/foundation/device/desktop/DesktopKeychain.h"

#include "engine/base/CCCommon.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "game/foundation/json/JsonBox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string& overridePath()
{
    static std::string path;
    return path;
}

std::vector<std::string>& callLog()
{
    static std::vector<std::string> log;
    return log;
}

// The file's bytes, up to the bound; false (with one log line when the file
// is there) when it cannot be read whole.
bool readFileBounded(const std::string& path, std::string& bytes)
{
    // Non-blocking: a pipe placed at the path must not hang the caller.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // A missing file is the normal state before the first save, so it is not logged.
        if (errno != ENOENT)
            engine::CCConsoleLog("Keychain: cannot read %s: %s", path.c_str(), std::strerror(errno));
        return false;
    }
    struct stat info { };
    // The open descriptor is asked, not the path, so the check is about the same file that is read
    // below.
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (!ok)
        engine::CCConsoleLog("Keychain: %s is not a file; ignored", path.c_str());
    // The size is checked again while reading: the file may grow meanwhile.
    const size_t limit = DesktopKeychain::kMaxFileBytes;
    if (ok && static_cast<unsigned long long>(info.st_size) > limit) {
        engine::CCConsoleLog("Keychain: %s holds %lld bytes, more than %zu; ignored", path.c_str(),
            static_cast<long long>(info.st_size), limit);
        ok = false;
    }
    if (ok) {
        // One byte more than allowed, so that growth shows: with a limit of 1048576, a file that
        // grew fills 1048577 bytes and is refused, while one of exactly the limit passes.
        bytes.resize(limit + 1);
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, &bytes[done], bytes.size() - done);
            // A signal interrupted the read before any byte came; it is tried again.
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0) {
                // 0 is the end of the file and a success; a negative count is a read error.
                ok = n == 0;
                break;
            }
            done += static_cast<size_t>(n);
        }
        bytes.resize(done);
        if (!ok)
            engine::CCConsoleLog("Keychain: cannot read %s", path.c_str());
        else if (done > limit) {
            engine::CCConsoleLog("Keychain: %s grew past %zu bytes; ignored", path.c_str(), limit);
            ok = false;
        }
    }
    ::close(fd);
    return ok;
}

// Once per folder and process, before the keychain is first used there:
// writes killed midway leave their temporary files beside the keychain.
void removeStaleFilesOnce(const std::string& path)
{
    // Holds the last folder cleaned, so calls that stay in one folder clean it once, while a
    // change of folder cleans again.
    static std::string cleaned;
    const size_t slash = path.find_last_of('/');
    // The slash is kept: "/a/b/keychain.json" gives "/a/b/", and a bare file name gives the
    // current folder.
    const std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
    if (folder == cleaned)
        return;
    cleaned = folder;
    engine::CCFileUtils::removeStaleTemporaryFilesBelow(folder, 0);
}

// The whole file as one JSON object of items; null when absent or unreadable.
JsonBox::JsonValue readAll()
{
    removeStaleFilesOnce(DesktopKeychain::filePath());
    std::string bytes;
    if (!readFileBounded(DesktopKeychain::filePath(), bytes))
        return JsonBox::JsonValue();
    JsonBox::JsonValue all = JsonBox::JsonValue::parseString(bytes);
    if (!all.holdsObject())
        return JsonBox::JsonValue();
    return all;
}

bool writeAll(const JsonBox::JsonValue& all)
{
    const std::string path = DesktopKeychain::filePath();
    const size_t slash = path.find_last_of('/');
    // A file directly under "/" or without a folder needs none made. The result of mkdir is not
    // looked at, since the folder usually exists already; if it is still absent, the write below
    // fails and is reported.
    if (slash != std::string::npos && slash > 0)
        ::mkdir(path.substr(0, slash).c_str(), 0700);  // the folder itself; its parents exist
    const std::string bytes = all.toCompactString();
    return engine::CCFileUtils::writeFileAtomically(path, bytes.data(), bytes.size(), 0600);
}

}  // namespace

std::string DesktopKeychain::filePath()
{
    if (!overridePath().empty())
        return overridePath();
    return engine::CCFileUtilsDesktop::writablePath() + "keychain.json";
}

void DesktopKeychain::setFilePath(const std::string& path)
{
    overridePath() = path;
}

bool DesktopKeychain::load(const std::string& service, Item& out)
{
    callLog().push_back("load " + service);
    const JsonBox::JsonValue all = readAll();
    const JsonBox::JsonValue* item = all.findMember(service);
    if (!item || !item->holdsObject())
        return false;
    // Collected apart and moved to `out` at the end, so `out` changes only on success. Entries
    // that are not texts are skipped.
    Item result;
    for (const auto& entry : item->objectOrEmpty()) {
        if (entry.second.holdsString())
            result[entry.first] = entry.second.stringOrEmpty();
    }
    out = std::move(result);
    return true;
}

bool DesktopKeychain::save(const std::string& service, const Item& item)
{
    callLog().push_back("save " + service);
    JsonBox::JsonValue all = readAll();
    // Starts as an object, not null, so an item without entries is still found by load(), which
    // accepts objects only.
    JsonBox::JsonValue value(JsonBox::JsonObject {});
    for (const auto& entry : item)
        value[entry.first] = JsonBox::JsonValue(entry.second);
    all[service] = value;
    return writeAll(all);
}

bool DesktopKeychain::remove(const std::string& service)
{
    callLog().push_back("delete " + service);
    JsonBox::JsonValue all = readAll();
    // Nothing to remove counts as success and leaves the disk alone, so removing never creates the
    // file.
    if (!all.holdsObject() || !all.hasMember(service))
        return true;
    all.objectRef().erase(service);
    return writeAll(all);
}

const std::vector<std::string>& DesktopKeychain::calls()
{
    return callLog();
}

void DesktopKeychain::clearCalls()
{
    callLog().clear();
}
