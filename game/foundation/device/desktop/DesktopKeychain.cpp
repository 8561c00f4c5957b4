#include "game/foundation/device/desktop/DesktopKeychain.h"

#include "engine/base/CCCommon.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "game/foundation/json/JsonBox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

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

// The whole file as one JSON object of items; null when absent or unreadable.
JsonBox::JsonValue readAll()
{
    JsonBox::JsonValue all;
    std::ifstream in(DesktopKeychain::filePath(), std::ios::binary);
    if (!in)
        return all;
    std::stringstream text;
    text << in.rdbuf();
    all = JsonBox::JsonValue::parseString(text.str());
    if (!all.holdsObject())
        return JsonBox::JsonValue();
    return all;
}

bool writeAll(const JsonBox::JsonValue& all)
{
    const std::string path = DesktopKeychain::filePath();
    const std::string temp = path + ".tmp";
    const size_t slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0)
        ::mkdir(path.substr(0, slash).c_str(), 0700);  // the folder itself; its parents exist
    const std::string bytes = all.toCompactString();
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        engine::CCConsoleLog("Keychain: cannot write %s", temp.c_str());
        return false;
    }
    ::fchmod(fd, 0600);  // an older temporary file may have had other bits
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        engine::CCConsoleLog("Keychain: cannot write %s", path.c_str());
        std::remove(temp.c_str());
        return false;
    }
    return true;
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
