/*
 * Reads and checks the list of downloadable files, then works out what differs between a fresh
 * list and the installed one. Reading from disk ends in the same parse as bytes already in memory,
 * so both get the same limits and path rules. A refusal comes back as a null value with the reason
 * in `why`, which stays untouched on success. Comparing works on two parsed lists and touches no
 * files.
 */
#include "game/flow/account/HotUpdateList.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "engine/base/CCCommon.h"

using JsonBox::JsonValue;

namespace {

const char kResumeSuffix[] = ".part";
const char kTemporaryMark[] = ".tmp";

bool endsWith(std::string_view text, std::string_view tail)
{
    // The size test comes first, as the subtraction would wrap around for a text shorter than the
    // tail.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// "<name>.tmp<digits>-…": what the atomic writer names its temporary files,
// which the start-up clean-up removes.
bool looksTemporary(std::string_view segment)
{
    // Looks at later marks too, so "a.tmpx.tmp3-b" is caught at its second one.
    for (std::size_t at = segment.find(kTemporaryMark); at != std::string_view::npos;
         at = segment.find(kTemporaryMark, at + 1)) {
        // sizeof counts the terminating zero, hence the minus one: the digits start four
        // characters after the mark's dot.
        std::size_t digit = at + sizeof kTemporaryMark - 1;
        const std::size_t first = digit;
        while (digit < segment.size() && segment[digit] >= '0' && segment[digit] <= '9')
            ++digit;
        // At least one digit and then a "-" are needed: "a.tmp12-x" matches, "a.tmp-x" and
        // "a.tmp12" do not.
        if (digit > first && digit < segment.size() && segment[digit] == '-')
            return true;
    }
    return false;
}

JsonBox::JsonText pathOf(const JsonValue& entry)
{
    const JsonValue* path = entry.holdsObject() ? entry.findMember("path") : nullptr;
    return path ? path->stringOrEmpty() : JsonBox::JsonText();
}

JsonBox::JsonText md5Of(const JsonValue& entry)
{
    const JsonValue* md5 = entry.holdsObject() ? entry.findMember("md5") : nullptr;
    return md5 ? md5->stringOrEmpty() : JsonBox::JsonText();
}

const JsonBox::JsonArray& entriesOf(const JsonValue& list)
{
    // Static, so that the reference returned for a list without "data" stays valid.
    static const JsonBox::JsonArray none;
    const JsonValue* data = list.holdsObject() ? list.findMember("data") : nullptr;
    return data ? data->arrayOrEmpty() : none;
}

JsonValue refuse(std::string* why, const std::string& reason)
{
    if (why)
        *why = reason;
    return JsonValue();
}

}  // namespace

// Accepts only a relative path with "/" between its parts. Two dots in a row are refused wherever
// they stand, so a name like "a..b" fails as well.
bool HotUpdateList::isSafeListPath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path.find("..") != std::string::npos ||
        path.find('\\') != std::string::npos)
        return false;
    // The cast matters where char is signed: bytes of UTF-8 names would be negative there and be
    // taken for control characters.
    for (char c : path)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return false;
    std::size_t start = 0;
    for (;;) {
        const std::size_t slash = path.find('/', start);
        const std::string_view segment(
            path.data() + start, (slash == std::string::npos ? path.size() : slash) - start);
        // The empty test catches "a//b" and a path ending in "/". The endings kept for partial and
        // temporary files are refused in folder names as well as in the file name.
        if (segment.empty() || segment == "." || endsWith(segment, kResumeSuffix) || looksTemporary(segment))
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

// The size is checked before any parsing and the number of entries before any entry is looked at,
// so an oversized list costs little. `badEntry` decides whether a bad path refuses the whole list
// or only drops its entry.
JsonValue HotUpdateList::parse(const char* bytes, std::size_t size, std::string* why, BadEntry badEntry)
{
    if (size > kMaxBytes)
        return refuse(why, std::to_string(size) + " bytes, more than " + std::to_string(kMaxBytes));
    std::string error;
    JsonValue list = JsonValue::parseString(bytes, size, &error, kMaxValues);
    if (!list.holdsObject())
        return refuse(why, error.empty() ? "not an object" : error);
    const JsonValue* data = list.findMember("data");
    if (!data || !data->holdsArray())
        return refuse(why, "no \"data\" array");
    if (data->size() > kMaxEntries)
        return refuse(
            why, std::to_string(data->size()) + " entries, more than " + std::to_string(kMaxEntries));
    // Indexes of the entries to drop, in rising order; the array is not changed while the loop
    // walks it.
    std::vector<std::size_t> bad;
    for (std::size_t i = 0; i < data->size(); ++i) {
        const JsonValue& entry = data->arrayOrEmpty()[i];
        const JsonValue* path = entry.holdsObject() ? entry.findMember("path") : nullptr;
        std::string fault;
        if (!path || !path->holdsString())
            fault = "an entry without a path";
        else if (!isSafeListPath(path->stringOrEmpty()))
            fault = "the path \"" + path->stringOrEmpty() + "\" is not a file of the download folder";
        if (fault.empty())
            continue;
        if (badEntry == BadEntry::kRefusesList)
            return refuse(why, fault);
        engine::CCConsoleLog("hot-update list: %s; that entry is skipped", fault.c_str());
        bad.push_back(i);
    }
    if (!bad.empty()) {
        JsonBox::JsonArray& entries = list["data"].arrayRef();
        // Erasing from the back keeps the remaining indexes right: with 1 and 3 marked, erasing 1
        // first would move the old entry 3 to place 2.
        for (auto at = bad.rbegin(); at != bad.rend(); ++at)
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(*at));
    }
    return list;
}

JsonValue HotUpdateList::read(const std::string& path, std::string* why, BadEntry badEntry)
{
    struct stat info { };
    // A folder or a device at this path counts as no file.
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return refuse(why, "no such file");
    // Checked before the buffer is made, so a huge file does not claim memory.
    if (static_cast<unsigned long long>(info.st_size) > kMaxBytes)
        return refuse(why,
            std::to_string(static_cast<long long>(info.st_size)) + " bytes, more than " +
                std::to_string(kMaxBytes));
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (!file)
        return refuse(why, "cannot be opened");
    // One byte more than the size tells a file that grew since.
    std::string bytes(std::min<std::size_t>(static_cast<std::size_t>(info.st_size), kMaxBytes) + 1, '\0');
    // The buffer shrinks to what was read. A file that was exactly at the limit and has grown
    // since yields one byte too many, which parse refuses by its size.
    bytes.resize(std::fread(&bytes[0], 1, bytes.size(), file));
    // The error flag belongs to the open file, so it is read before closing.
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (failed)
        return refuse(why, "cannot be read");
    return parse(bytes.data(), bytes.size(), why, badEntry);
}

// Matches entries by path and compares their md5 texts. With a:1, b:2 in the fresh list and a:1,
// b:9, c:3 in the installed one, `unchanged` is true, false and `gone` holds c.
HotUpdateList::Comparison HotUpdateList::compare(const JsonValue& fresh, const JsonValue& installed)
{
    const JsonBox::JsonArray& freshEntries = entriesOf(fresh);
    const JsonBox::JsonArray& installedEntries = entriesOf(installed);

    // The first entry of a path counts, as a reader going down the list
    // would find it.
    std::unordered_map<std::string_view, std::string_view> installedDigest;
    installedDigest.reserve(installedEntries.size());
    for (const JsonValue& entry : installedEntries)
        installedDigest.emplace(pathOf(entry), md5Of(entry));

    Comparison result;
    result.unchanged.reserve(freshEntries.size());
    std::unordered_set<std::string_view> named;
    named.reserve(freshEntries.size());
    for (const JsonValue& entry : freshEntries) {
        const JsonBox::JsonText path = pathOf(entry);
        named.insert(path);
        const auto found = installedDigest.find(path);
        // One flag is added for each fresh entry, repeated paths included, so `unchanged` lines up
        // with the fresh list by index.
        result.unchanged.push_back(found != installedDigest.end() && found->second == md5Of(entry));
    }

    std::unordered_set<std::string_view> listedGone;
    for (const JsonValue& entry : installedEntries) {
        const JsonBox::JsonText path = pathOf(entry);
        // A path the installed list should never have held is left alone.
        if (named.count(path) || !isSafeListPath(path) || !listedGone.insert(path).second)
            continue;
        // Reached once per path, since the insert above fails for a repeated one.
        result.gone.push_back(path);
    }
    return result;
}
