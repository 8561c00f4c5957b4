/*
 * Checks and reads JSON descriptions for the collectors. A collector lists a folder with
 * jsonFilesBelow, parses each file with parseDescription, takes its array with listOf, then checks
 * the entries with entryName and positiveInt. Failure shows in the return value; functions that
 * take an error pointer also write the place and the reason there, so it must not be null.
 */
#include "tools/content/ContentSources.h"

#include "tools/fixtures/Files.h"

#include <rapidjson/error/en.h>

#include <algorithm>
#include <system_error>

namespace fs = std::filesystem;

namespace content {

using fixtures::readText;

// A relative path that stays inside the tree: no empty, "." or ".."
// segment, no backslash, not absolute.
bool isSafeRelativePath(const std::string& path)
{
    if (path.empty() || path[0] == '/' || path.find('\\') != std::string::npos)
        return false;
    std::stringstream segments(path);
    std::string segment;
    size_t count = 0;
    while (std::getline(segments, segment, '/')) {
        if (segment.empty() || segment == "." || segment == "..")
            return false;
        ++count;
    }
    // getline gives no empty segment after a final slash, so "a/b/" leaves the loop with two good
    // segments and is refused only here.
    return count > 0 && path.back() != '/';
}

bool endsWith(const std::string& text, const std::string& end)
{
    // The size test comes first: with a text shorter than the end, the unsigned subtraction would
    // wrap round.
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string lower(std::string text)
{
    // tolower is undefined for negative values, which a plain char above 0x7F can be, hence the
    // unsigned char.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

// The files below `folder` ending in ".json", sorted, as paths relative to it.
std::vector<std::string> jsonFilesBelow(const fs::path& folder, bool recursive)
{
    std::vector<std::string> files;
    std::error_code ec;
    // A missing folder counts as one without descriptions, not as an error.
    if (!fs::is_directory(folder, ec))
        return files;
    auto add = [&](const fs::directory_entry& entry) {
        if (entry.is_regular_file() && entry.path().extension() == ".json")
            files.push_back(entry.path().lexically_relative(folder).generic_string());
    };
    if (recursive) {
        for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
            add(entry);
    } else {
        for (const auto& entry : fs::directory_iterator(folder, ec))
            add(entry);
    }
    // Directory iteration has no fixed order; sorting keeps the outputs, and the first error
    // reported, the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// Reads the description, naming it in the message when it is not JSON.
bool parseDescription(const fs::path& file, const std::string& name, rapidjson::Document& document,
    std::string* text, std::string* error)
{
    *text = readText(file);
    document.Parse(text->c_str(), text->size());
    if (document.HasParseError()) {
        *error = name + ": not JSON at byte " + std::to_string(document.GetErrorOffset()) + ": " +
            rapidjson::GetParseError_En(document.GetParseError());
        return false;
    }
    return true;
}

// The array `key` of the description's top-level object.
const rapidjson::Value* listOf(
    const rapidjson::Document& document, const char* key, const std::string& name, std::string* error)
{
    // RapidJSON's operator[] asserts on a missing member, so HasMember has to be asked first.
    if (!document.IsObject() || !document.HasMember(key) || !document[key].IsArray()) {
        *error = name + ": expected an object with an array \"" + key + "\"";
        return nullptr;
    }
    // Points into the document, which must outlive every use of the list.
    return &document[key];
}

bool positiveInt(const rapidjson::Value& value, int largest, int* out)
{
    // IsInt refuses 3.0 and numbers beyond the int range. On failure `out` keeps its old value.
    if (!value.IsInt() || value.GetInt() <= 0 || value.GetInt() > largest)
        return false;
    *out = value.GetInt();
    return true;
}

// The entry's "name": a safe relative path with one of the extensions.
bool entryName(const rapidjson::Value& entry, const std::vector<std::string>& extensions,
    const std::string& place, std::string* name, std::string* error)
{
    if (!entry.IsObject() || !entry.HasMember("name") || !entry["name"].IsString() ||
        !isSafeRelativePath(entry["name"].GetString())) {
        *error = place + ".name: expected a relative file path inside the resources";
        return false;
    }
    *name = entry["name"].GetString();
    // Only the name is lowered for the comparison, so the extensions must be given in lower case;
    // the stored name keeps its own.
    for (const std::string& extension : extensions)
        if (endsWith(lower(*name), extension))
            return true;
    std::string list;
    for (const std::string& extension : extensions)
        list += (list.empty() ? "" : ", ") + extension;
    *error = place + ".name: expected a file ending in " + list;
    return false;
}

}  // namespace content
