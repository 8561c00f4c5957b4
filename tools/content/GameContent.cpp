/*
 * Turns a folder of content descriptions into the game's resource tree. writeGameContent runs the
 * collectors, which check the descriptions and append Outputs whose write functions run later, so
 * a faulty description stops the run before a file is written. It then refuses two outputs with
 * one path, writes them all, removes what an earlier run made and this one does not, and stores
 * the new list of files in a manifest. The collectors share the outputs vector, and collectLayouts
 * also fills the FontNeeds that collectFonts draws from. readHierarchyRows stands apart and gives
 * its caller the hierarchy descriptions as plain rows.
 */
#include "tools/content/GameContent.h"

#include "tools/content/ContentSources.h"

#include "tools/content/Art.h"
#include "tools/content/BitmapFonts.h"
#include "tools/content/EffectMotion.h"

#include "tools/fixtures/Audio.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Hierarchies.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/Placeholders.h"
#include "tools/fixtures/Plists.h"
#include "tools/layout/LayoutWriter.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace content {

using fixtures::readText;

namespace {

// Lies at the root of the output folder and holds one relative path a line. It does not list
// itself.
const char kManifest[] = ".content-files";

// Scripts the game runs, copied byte for byte to the same path.
bool collectScripts(const fs::path& contentDir, std::vector<Output>* outputs, std::string*)
{
    const fs::path folder = contentDir / "scripts";
    std::error_code ec;
    // Content without scripts is valid, so a missing folder adds nothing and succeeds.
    if (!fs::is_directory(folder, ec))
        return true;
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".lua")
            files.push_back(entry.path().lexically_relative(folder).generic_string());
    // Sorted so that the outputs come in the same order whatever order the file system lists them
    // in.
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        // The text is read now and captured by value, because the write function runs after this
        // loop is gone. The "scripts" folder itself is dropped from the target: scripts/ui/a.lua
        // is written to ui/a.lua.
        const std::string text = readText(folder / file);
        outputs->push_back({file, "scripts/" + file,
            [text](const std::string& full, std::string*) { return fixtures::writeFile(full, text); }});
    }
    return true;
}

// Sounds are synthesized from their descriptions. One file can describe several, and each goes
// where its "name" says; the description's own file name serves only for messages.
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
            // The prefix for messages about this entry, counted from zero: the third entry of
            // a.json gives "sounds/a.json: sounds[2]".
            const std::string place = source + ": sounds[" + std::to_string(i) + "]";
            std::string name;
            if (!entryName(entry, {".wav"}, place, &name, error))
                return false;
            int millis = 0;
            // The member must be known to exist before entry["milliseconds"] is evaluated, since
            // RapidJSON asserts on a missing one.
            if (!entry.HasMember("milliseconds") ||
                !positiveInt(entry["milliseconds"], kLongestSound, &millis)) {
                *error = place + ".milliseconds: expected a whole number from 1 to " +
                    std::to_string(kLongestSound);
                return false;
            }
            // Used when the entry gives no frequency. A given one must be a number, and both 0 and
            // 20000 are accepted.
            double frequency = 440;
            if (entry.HasMember("frequency")) {
                if (!entry["frequency"].IsNumber() || entry["frequency"].GetDouble() < 0 ||
                    entry["frequency"].GetDouble() > 20000) {
                    *error = place + ".frequency: expected a number of Hz from 0 (silence) to 20000";
                    return false;
                }
                frequency = entry["frequency"].GetDouble();
            }
            // Captures just the length and the frequency; the samples are computed when the file
            // is written, so collected sounds take little memory.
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
    // Subfolders are kept: tables/a/b.json goes to json/a/b.json.
    for (const std::string& file : jsonFilesBelow(contentDir / "tables", true)) {
        const std::string source = "tables/" + file;
        rapidjson::Document document;
        std::string text;
        // Parsing only proves that the table is JSON. Its shape is not checked, and the document
        // is dropped while the text is kept for the copy.
        if (!parseDescription(contentDir / "tables" / file, source, document, &text, error))
            return false;
        // Copied byte for byte: the game's reader sees the file as written.
        outputs->push_back({"json/" + file, source,
            [text](const std::string& full, std::string*) { return fixtures::writeFile(full, text); }});
    }
    return true;
}

// What the bitmap fonts must hold: the characters of every text a layout
// or the string table gives, and the fonts the layouts name, each with the
// first description that names it.
struct FontNeeds {
    // May hold more than the labels show, since the walks add every string value they meet.
    std::set<char32_t> characters;
    // From font name to the description naming it first, which collectFonts gives as the source in
    // messages and outputs.
    std::map<std::string, std::string> fonts;
};

// Walks a layout description for its texts and the bitmap fonts it names.
bool noteLayoutNeeds(
    const rapidjson::Value& value, const std::string& source, FontNeeds* needs, std::string* error)
{
    // Any string value counts as text, even a type or a file name, because nothing here tells them
    // apart. The length is passed so that a NUL inside the string does not cut it short.
    if (value.IsString()) {
        addCharacters(std::string(value.GetString(), value.GetStringLength()), &needs->characters);
    } else if (value.IsArray()) {
        for (const rapidjson::Value& element : value.GetArray())
            if (!noteLayoutNeeds(element, source, needs, error))
                return false;
    } else if (value.IsObject()) {
        // A font reference is an object such as {"type": "FntFile", "value": "<font name>"}. Each
        // type is tested before it is read, as other objects may use the same keys differently.
        if (value.HasMember("type") && value["type"].IsString() &&
            std::string(value["type"].GetString()) == "FntFile" && value.HasMember("value") &&
            value["value"].IsString()) {
            const std::string name = value["value"].GetString();
            // A size of zero means the name is not a font the build can make. Refusing it here
            // lets collectFonts rely on every name it gets.
            if (!bitmapFontSize(name)) {
                *error = source + ": the bitmap font \"" + name + "\" is not one the build makes (" +
                    bitmapFontName(kSmallestBitmapFont) + " to " + bitmapFontName(kLargestBitmapFont) + ")";
                return false;
            }
            // emplace leaves an existing entry alone, so the first source stays when several
            // layouts name the font.
            needs->fonts.emplace(name, source);
        }
        // Only the values are walked; member names add no characters.
        for (const auto& member : value.GetObject())
            if (!noteLayoutNeeds(member.value, source, needs, error))
                return false;
    }
    return true;
}

// The bitmap fonts the layouts name, drawn with every character of the
// string table and of the layouts besides printable ASCII, each a
// descriptor and its page picture beside it.
bool collectFonts(
    const fs::path& contentDir, FontNeeds needs, std::vector<Output>* outputs, std::string* error)
{
    // Needs the result of collectLayouts. Without a named font there is nothing to draw, and the
    // string table need not be read.
    if (needs.fonts.empty())
        return true;
    // From space to tilde; 0x7F is a control character and stays out.
    for (char32_t c = 0x20; c < 0x7F; ++c)
        needs.characters.insert(c);
    const fs::path strings = contentDir / "tables" / "stringlist.json";
    std::error_code ec;
    // The string table is optional; without it the fonts hold the layouts' characters and ASCII.
    if (fs::is_regular_file(strings, ec)) {
        rapidjson::Document document;
        std::string text;
        if (!parseDescription(strings, "tables/stringlist.json", document, &text, error))
            return false;
        // Keys are ASCII; every other text is one a label may show.
        std::function<void(const rapidjson::Value&)> walk = [&](const rapidjson::Value& value) {
            if (value.IsString())
                addCharacters(std::string(value.GetString(), value.GetStringLength()), &needs.characters);
            else if (value.IsArray())
                for (const rapidjson::Value& element : value.GetArray())
                    walk(element);
            else if (value.IsObject())
                for (const auto& member : value.GetObject())
                    walk(member.value);
        };
        walk(document);
    }
    for (const auto& font : needs.fonts) {
        const std::string& name = font.first;
        // Swaps the last four characters, the extension, for ".png". The descriptor is given only
        // the file name of the page, as both files lie in the same folder.
        const std::string page = name.substr(0, name.size() - 4) + ".png";
        // Shared by the two write functions below, so that the descriptor and the page come from
        // the same drawing, which lives until both are gone.
        auto drawn = std::make_shared<DrawnFont>();
        std::string why;
        // Drawn during collection rather than in the write function, so that a failure stops the
        // run before any file is written.
        if (!drawBitmapFont(bitmapFontSize(name), needs.characters, fs::path(page).filename().string(),
                drawn.get(), &why)) {
            *error = font.second + ": " + name + ": " + why;
            return false;
        }
        // Missing characters only give a warning and the font is still made. At most eight codes
        // are printed: with eleven missing, the line shows the count 11, eight codes and " ...".
        if (!drawn->missing.empty()) {
            std::string codes;
            for (size_t i = 0; i < drawn->missing.size() && i < 8; ++i) {
                // Room for " U+", up to eight hex digits and the final NUL, twelve characters at
                // most.
                char code[16];
                std::snprintf(code, sizeof code, " U+%04X", static_cast<unsigned>(drawn->missing[i]));
                codes += code;
            }
            std::fprintf(stderr, "vm-content: %s: %zu characters no installed font draws:%s%s\n",
                name.c_str(), drawn->missing.size(), codes.c_str(), drawn->missing.size() > 8 ? " ..." : "");
        }
        outputs->push_back({name, font.second, [drawn](const std::string& full, std::string*) {
                                return fixtures::writeFile(full, fixtures::fntText(drawn->descriptor));
                            }});
        outputs->push_back({page, font.second, [drawn](const std::string& full, std::string*) {
                                return fixtures::writePng(full, drawn->page);
                            }});
    }
    return true;
}

bool collectLayouts(
    const fs::path& contentDir, std::vector<Output>* outputs, FontNeeds* fontNeeds, std::string* error)
{
    const fs::path layouts = contentDir / "layouts";
    std::error_code ec;
    if (!fs::is_directory(layouts, ec))
        return true;
    std::vector<std::string> features;
    for (const auto& entry : fs::directory_iterator(layouts, ec)) {
        // Each folder directly below "layouts" is a feature. A description lying beside them would
        // otherwise be passed over in silence, so it is an error; other loose files are ignored.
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
            // The encoder hands back only bytes, so the text is parsed once more for the walk over
            // its strings and fonts.
            rapidjson::Document document;
            document.Parse(text.c_str(), text.size());
            if (!document.HasParseError() && !noteLayoutNeeds(document, source, fontNeeds, error))
                return false;
            // Cuts ".json", which jsonFilesBelow guarantees. The feature's folder is not part of
            // the target: layouts/shop/main.json becomes ccb_sc/main.ccbi. Two features with the
            // same relative file therefore clash, which writeGameContent reports.
            const std::string ccbi = file.substr(0, file.size() - 5) + ".ccbi";
            // Every language folder gets its own copy, made from the same text.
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
    // A collector that reads a new folder needs its name here and in the message below, or the run
    // stops at this check.
    static const std::set<std::string> known = {
        "README.md", "art", "images", "sheets", "hierarchies", "sounds", "tables", "layouts", "scripts"};
    std::error_code ec;
    if (!fs::is_directory(contentDir, ec)) {
        *error = contentDir.string() + ": no such folder";
        return false;
    }
    for (const auto& entry : fs::directory_iterator(contentDir, ec)) {
        const std::string name = entry.path().filename().string();
        if (!known.count(name)) {
            *error = name +
                ": not a content folder (art, images, sheets, hierarchies, sounds, tables, layouts, scripts)";
            return false;
        }
    }
    return true;
}

std::vector<std::string> readManifest(const fs::path& outDir)
{
    std::vector<std::string> paths;
    // Without a manifest, as on a first run, the stream does not open, the loop ends at once and
    // nothing counts as stale.
    std::ifstream in(outDir / kManifest);
    std::string line;
    // The listed paths may be deleted, so a line that is absolute or climbs out with ".." is
    // skipped.
    while (std::getline(in, line))
        if (isSafeRelativePath(line))
            paths.push_back(line);
    return paths;
}

// Removes a file an earlier run wrote, and the folders it leaves empty.
void removeStale(const fs::path& outDir, const std::string& path)
{
    // The error_code overloads keep a failed removal from throwing; a file already gone is no
    // error either.
    std::error_code ec;
    fs::path file = outDir / path;
    fs::remove(file, ec);
    // Climbs from the file's folder towards outDir and stops at the first folder that still holds
    // something. For a/b/c.png it tries a/b, then a. outDir itself is kept, and has_relative_path
    // ends the climb at a root or an empty path.
    for (fs::path folder = file.parent_path(); folder != outDir && folder.has_relative_path();
         folder = folder.parent_path()) {
        if (!fs::is_empty(folder, ec) || ec || !fs::remove(folder, ec))
            break;
    }
}

}  // namespace

// The endings of the "ccb" folders that layouts are written to. Each suffix added here makes one
// more copy of every layout.
std::vector<std::string> layoutLanguageSuffixes()
{
    return {"_sc"};
}

// True only when all files and the manifest are written. `error` and `written` may be null;
// `written` is appended to, not cleared, and after a failed write it lists the files finished
// before it.
bool writeGameContent(const std::string& contentDir, const std::string& outDir, std::string* error,
    std::vector<std::string>* written)
{
    // Gives the collectors a valid string to write to when the caller passes no `error`.
    std::string ignored;
    std::string& message = error ? *error : ignored;
    const fs::path content(contentDir);
    std::vector<Output> outputs;
    ArtLibrary art;
    FontNeeds fontNeeds;
    // The order matters: the art is loaded before the pictures that use it, and the layouts come
    // before the fonts because they fill fontNeeds. The first failure skips the rest, leaving its
    // message.
    if (!checkTopLevel(content, &message) || !art.load((content / "art").string(), &message) ||
        !collectImages(content, art, &outputs, &message) ||
        !collectSheets(content, art, &outputs, &message) ||
        !collectHierarchies(content, art, &outputs, &message) ||
        !collectSounds(content, &outputs, &message) || !collectTables(content, &outputs, &message) ||
        !collectLayouts(content, &outputs, &fontNeeds, &message) ||
        !collectFonts(content, fontNeeds, &outputs, &message) || !collectScripts(content, &outputs, &message))
        return false;

    // Finds two descriptions asking for the same path, where one file would silently overwrite the
    // other. The map is also the set of current files for the clean-up and the manifest below.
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
    // A failure in this loop leaves the files already written, and the old manifest too, so the
    // next run still knows what the earlier one made.
    for (const Output& output : outputs) {
        std::string why;
        if (!output.write((out / output.path).string(), &why)) {
            message = output.source + ": cannot write " + output.path + (why.empty() ? "" : ": " + why);
            return false;
        }
        if (written)
            written->push_back(output.path);
    }

    // Has to come before the manifest is overwritten, since the old list is the only record of
    // earlier files. Files that it does not list, such as ones put there by hand, are left alone.
    for (const std::string& path : readManifest(out))
        if (!sources.count(path))
            removeStale(out, path);
    // The map is ordered by path, so the same content gives the same manifest whatever order the
    // collectors ran in.
    std::string manifest;
    for (const auto& entry : sources)
        manifest += entry.first + "\n";
    if (!fixtures::writeFile((out / kManifest).string(), manifest)) {
        message = (out / kManifest).string() + ": cannot write the list of written files";
        return false;
    }
    return true;
}

// Appends to `rows` and stops at the first faulty entry, so after a failure the rows read before
// it are still there. Nothing is drawn or written.
bool readHierarchyRows(const std::string& contentDir, std::vector<HierarchyRow>* rows, std::string* error)
{
    const fs::path folder = fs::path(contentDir) / "hierarchies";
    for (const std::string& file : jsonFilesBelow(folder, false)) {
        const std::string source = "hierarchies/" + file;
        rapidjson::Document document;
        std::string text;
        if (!parseDescription(folder / file, source, document, &text, error))
            return false;
        const rapidjson::Value* list = listOf(document, "hierarchies", source, error);
        if (!list)
            return false;
        for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
            const rapidjson::Value& entry = (*list)[i];
            const std::string place = source + ": hierarchies[" + std::to_string(i) + "]";
            // Gives an empty string both for a missing member and for one that is not a string.
            // HasMember needs an object, so it may be called only once IsObject has held.
            auto member = [&entry](const char* key) {
                return entry.HasMember(key) && entry[key].IsString() ? std::string(entry[key].GetString())
                                                                     : std::string();
            };
            HierarchyRow row;
            // IsObject comes first so that member() is not reached for an entry that is a number
            // or an array.
            if (!entry.IsObject() || (row.name = member("name")).empty()) {
                *error = place + ".name: expected a relative path inside the resources, without extension";
                return false;
            }
            // Exactly two whole numbers, each from 1 to kLargestSide: [64, 32] passes, [64], [64,
            // 0] and [64.5, 32] do not.
            if (!entry.HasMember("size") || !entry["size"].IsArray() || entry["size"].Size() != 2 ||
                !positiveInt(entry["size"][0], kLargestSide, &row.width) ||
                !positiveInt(entry["size"][1], kLargestSide, &row.height)) {
                *error = place + ".size: expected [width, height] in pixels";
                return false;
            }
            // These three are optional here: a missing one stays empty and is left for the caller
            // to judge.
            row.art = member("art");
            row.kind = member("kind");
            row.colour = member("colour");
            if (!readHierarchyTiming(entry, place, &row.timing, error))
                return false;
            rows->push_back(row);
        }
    }
    return true;
}

}  // namespace content
