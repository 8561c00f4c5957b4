#include "tools/content/GameContent.h"

#include "tools/fixtures/Audio.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/Placeholders.h"
#include "tools/layout/LayoutWriter.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace content {

namespace {

const char kManifest[] = ".content-files";
const int kLargestSide = 4096;
const int kLongestSound = 60000;  // milliseconds

// One file of the tree: where it goes, which description asked for it, and
// how it is made at the full path it is given.
struct Output {
    std::string path;
    std::string source;
    std::function<bool(const std::string& full, std::string* error)> write;
};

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
    return count > 0 && path.back() != '/';
}

bool endsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The files below `folder` ending in ".json", sorted, as paths relative to it.
std::vector<std::string> jsonFilesBelow(const fs::path& folder, bool recursive)
{
    std::vector<std::string> files;
    std::error_code ec;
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
    if (!document.IsObject() || !document.HasMember(key) || !document[key].IsArray()) {
        *error = name + ": expected an object with an array \"" + key + "\"";
        return nullptr;
    }
    return &document[key];
}

bool positiveInt(const rapidjson::Value& value, int largest, int* out)
{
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
    for (const std::string& extension : extensions)
        if (endsWith(lower(*name), extension))
            return true;
    std::string list;
    for (const std::string& extension : extensions)
        list += (list.empty() ? "" : ", ") + extension;
    *error = place + ".name: expected a file ending in " + list;
    return false;
}

bool collectImages(const fs::path& contentDir, std::vector<Output>* outputs, std::string* error)
{
    for (const std::string& file : jsonFilesBelow(contentDir / "images", false)) {
        const std::string source = "images/" + file;
        rapidjson::Document document;
        std::string text;
        if (!parseDescription(contentDir / "images" / file, source, document, &text, error))
            return false;
        const rapidjson::Value* list = listOf(document, "images", source, error);
        if (!list)
            return false;
        for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
            const rapidjson::Value& entry = (*list)[i];
            const std::string place = source + ": images[" + std::to_string(i) + "]";
            std::string name;
            if (!entryName(entry, {".png", ".jpg", ".jpeg"}, place, &name, error))
                return false;
            int width = 0, height = 0;
            if (!entry.HasMember("size") || !entry["size"].IsArray() || entry["size"].Size() != 2 ||
                !positiveInt(entry["size"][0], kLargestSide, &width) ||
                !positiveInt(entry["size"][1], kLargestSide, &height)) {
                *error = place + ".size: expected [width, height], whole numbers from 1 to " +
                    std::to_string(kLargestSide);
                return false;
            }
            fixtures::Rgba colour;
            if (!entry.HasMember("colour") || !entry["colour"].IsString() ||
                !fixtures::parseRgba(entry["colour"].GetString(), colour)) {
                *error = place + ".colour: expected \"RRGGBB\" or \"RRGGBBAA\" in hexadecimal";
                return false;
            }
            std::string label = name + "\n" + std::to_string(width) + " x " + std::to_string(height);
            if (entry.HasMember("label")) {
                if (!entry["label"].IsString()) {
                    *error = place + ".label: expected a text";
                    return false;
                }
                label = entry["label"].GetString();
            }
            const bool jpeg = !endsWith(lower(name), ".png");
            outputs->push_back(
                {name, source, [=](const std::string& full, std::string*) {
                     const fixtures::Image image = fixtures::placeholderImage(width, height, colour, label);
                     return jpeg ? fixtures::writeJpeg(full, image, 90) : fixtures::writePng(full, image);
                 }});
        }
    }
    return true;
}

bool collectSounds(const fs::path& contentDir, std::vector<Output>* outputs, std::string* error)
{
    for (const std::string& file : jsonFilesBelow(contentDir / "sounds", false)) {
        const std::string source = "sounds/" + file;
        rapidjson::Document document;
        std::string text;
        if (!parseDescription(contentDir / "sounds" / file, source, document, &text, error))
            return false;
        const rapidjson::Value* list = listOf(document, "sounds", source, error);
        if (!list)
            return false;
        for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
            const rapidjson::Value& entry = (*list)[i];
            const std::string place = source + ": sounds[" + std::to_string(i) + "]";
            std::string name;
            if (!entryName(entry, {".wav"}, place, &name, error))
                return false;
            int millis = 0;
            if (!entry.HasMember("milliseconds") ||
                !positiveInt(entry["milliseconds"], kLongestSound, &millis)) {
                *error = place + ".milliseconds: expected a whole number from 1 to " +
                    std::to_string(kLongestSound);
                return false;
            }
            double frequency = 440;
            if (entry.HasMember("frequency")) {
                if (!entry["frequency"].IsNumber() || entry["frequency"].GetDouble() < 0 ||
                    entry["frequency"].GetDouble() > 20000) {
                    *error = place + ".frequency: expected a number of Hz from 0 (silence) to 20000";
                    return false;
                }
                frequency = entry["frequency"].GetDouble();
            }
            outputs->push_back({name, source, [=](const std::string& full, std::string*) {
                                    return fixtures::writeFile(
                                        full, fixtures::wavBytes(fixtures::sineTone(millis, frequency)));
                                }});
        }
    }
    return true;
}

bool collectTables(const fs::path& contentDir, std::vector<Output>* outputs, std::string* error)
{
    for (const std::string& file : jsonFilesBelow(contentDir / "tables", true)) {
        const std::string source = "tables/" + file;
        rapidjson::Document document;
        std::string text;
        if (!parseDescription(contentDir / "tables" / file, source, document, &text, error))
            return false;
        // Copied byte for byte: the game's reader sees the file as written.
        outputs->push_back({"json/" + file, source,
            [text](const std::string& full, std::string*) { return fixtures::writeFile(full, text); }});
    }
    return true;
}

bool collectLayouts(const fs::path& contentDir, std::vector<Output>* outputs, std::string* error)
{
    const fs::path layouts = contentDir / "layouts";
    std::error_code ec;
    if (!fs::is_directory(layouts, ec))
        return true;
    std::vector<std::string> features;
    for (const auto& entry : fs::directory_iterator(layouts, ec)) {
        if (entry.is_directory()) {
            features.push_back(entry.path().filename().string());
        } else if (entry.path().extension() == ".json") {
            *error = "layouts/" + entry.path().filename().string() +
                ": a layout description goes in its feature's folder, layouts/<feature>/";
            return false;
        }
    }
    std::sort(features.begin(), features.end());
    for (const std::string& feature : features) {
        for (const std::string& file : jsonFilesBelow(layouts / feature, true)) {
            const std::string source = "layouts/" + feature + "/" + file;
            std::string text = readText(layouts / feature / file);
            // The writer's own check, so that a wrong description stops the
            // run before anything is written.
            layoutwriter::Bytes bytes;
            std::string why;
            if (!layoutwriter::encodeLayout(text, &bytes, &why)) {
                *error = source + ": " + why;
                return false;
            }
            const std::string ccbi = file.substr(0, file.size() - 5) + ".ccbi";
            for (const std::string& suffix : layoutLanguageSuffixes()) {
                outputs->push_back(
                    {"ccb" + suffix + "/" + ccbi, source, [text](const std::string& full, std::string* e) {
                         return layoutwriter::writeLayoutFile(text, full, e);
                     }});
            }
        }
    }
    return true;
}

// The entries of the content folder that hold descriptions; anything else
// there but the README is most likely a misspelt folder.
bool checkTopLevel(const fs::path& contentDir, std::string* error)
{
    static const std::set<std::string> known = {"README.md", "images", "sounds", "tables", "layouts"};
    std::error_code ec;
    if (!fs::is_directory(contentDir, ec)) {
        *error = contentDir.string() + ": no such folder";
        return false;
    }
    for (const auto& entry : fs::directory_iterator(contentDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!known.count(name)) {
            *error = name + ": not a content folder (images, sounds, tables, layouts)";
            return false;
        }
    }
    return true;
}

std::vector<std::string> readManifest(const fs::path& outDir)
{
    std::vector<std::string> paths;
    std::ifstream in(outDir / kManifest);
    std::string line;
    while (std::getline(in, line))
        if (isSafeRelativePath(line))
            paths.push_back(line);
    return paths;
}

// Removes a file an earlier run wrote, and the folders it leaves empty.
void removeStale(const fs::path& outDir, const std::string& path)
{
    std::error_code ec;
    fs::path file = outDir / path;
    fs::remove(file, ec);
    for (fs::path folder = file.parent_path(); folder != outDir && folder.has_relative_path();
         folder = folder.parent_path()) {
        if (!fs::is_empty(folder, ec) || ec || !fs::remove(folder, ec))
            break;
    }
}

}  // namespace

std::vector<std::string> layoutLanguageSuffixes()
{
    return {"_sc"};
}

bool writeGameContent(const std::string& contentDir, const std::string& outDir, std::string* error,
    std::vector<std::string>* written)
{
    std::string ignored;
    std::string& message = error ? *error : ignored;
    const fs::path content(contentDir);
    std::vector<Output> outputs;
    if (!checkTopLevel(content, &message) || !collectImages(content, &outputs, &message) ||
        !collectSounds(content, &outputs, &message) || !collectTables(content, &outputs, &message) ||
        !collectLayouts(content, &outputs, &message))
        return false;

    std::map<std::string, std::string> sources;
    for (const Output& output : outputs) {
        auto placed = sources.emplace(output.path, output.source);
        if (!placed.second) {
            message = output.source + ": " + output.path + " is already made by " + placed.first->second;
            return false;
        }
    }

    const fs::path out(outDir);
    std::error_code ec;
    fs::create_directories(out, ec);
    for (const Output& output : outputs) {
        std::string why;
        if (!output.write((out / output.path).string(), &why)) {
            message = output.source + ": cannot write " + output.path + (why.empty() ? "" : ": " + why);
            return false;
        }
        if (written)
            written->push_back(output.path);
    }

    for (const std::string& path : readManifest(out))
        if (!sources.count(path))
            removeStale(out, path);
    std::string manifest;
    for (const auto& entry : sources)
        manifest += entry.first + "\n";
    if (!fixtures::writeFile((out / kManifest).string(), manifest)) {
        message = (out / kManifest).string() + ": cannot write the list of written files";
        return false;
    }
    return true;
}

}  // namespace content
