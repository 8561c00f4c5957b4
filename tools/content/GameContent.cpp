#include "tools/content/GameContent.h"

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

// A picture's "size" and either its "art" (a template of art/ and the
// template's parameters, the entry's other members) or a plain "colour" and
// optional "label" (by default `name` and the size). Drawn as it is read, so
// that a template that fails stops the run before anything is written.
struct Picture {
    int width = 0, height = 0;
    fixtures::Rgba colour;
    std::string label;
    fixtures::Image image;
};

// Members of an entry that are not a template's parameters.
const std::set<std::string> kEntryMembers = {
    "name", "size", "art", "frameRate", "frames", "animations", "places", "drift", "fade"};

bool readPicture(const rapidjson::Value& entry, const std::string& name, const std::string& place,
    const ArtLibrary& art, Picture* picture, std::string* error)
{
    if (!entry.HasMember("size") || !entry["size"].IsArray() || entry["size"].Size() != 2 ||
        !positiveInt(entry["size"][0], kLargestSide, &picture->width) ||
        !positiveInt(entry["size"][1], kLargestSide, &picture->height)) {
        *error = place + ".size: expected [width, height], whole numbers from 1 to " +
            std::to_string(kLargestSide);
        return false;
    }
    if (entry.HasMember("art")) {
        std::string why;
        if (!entry["art"].IsString()) {
            *error = place + ".art: expected the name of a template in art/";
            return false;
        }
        if (!art.draw(entry["art"].GetString(), entry, kEntryMembers, picture->width, picture->height,
                &picture->image, &why)) {
            *error = place + (why.compare(0, 4, "art/") == 0 ? ": " : ".") + why;
            return false;
        }
        return true;
    }
    if (!entry.HasMember("colour") || !entry["colour"].IsString() ||
        !fixtures::parseRgba(entry["colour"].GetString(), picture->colour)) {
        *error = place + ".colour: expected \"RRGGBB\" or \"RRGGBBAA\" in hexadecimal";
        return false;
    }
    picture->label = name + "\n" + std::to_string(picture->width) + " x " + std::to_string(picture->height);
    if (entry.HasMember("label")) {
        if (!entry["label"].IsString()) {
            *error = place + ".label: expected a text";
            return false;
        }
        picture->label = entry["label"].GetString();
    }
    picture->image =
        fixtures::placeholderImage(picture->width, picture->height, picture->colour, picture->label);
    return true;
}

const fixtures::Image& drawPicture(const Picture& picture)
{
    return picture.image;
}

bool collectImages(
    const fs::path& contentDir, const ArtLibrary& art, std::vector<Output>* outputs, std::string* error)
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
            Picture picture;
            if (!entryName(entry, {".png", ".jpg", ".jpeg"}, place, &name, error) ||
                !readPicture(entry, name, place, art, &picture, error))
                return false;
            const bool jpeg = !endsWith(lower(name), ".png");
            outputs->push_back({name, source, [=](const std::string& full, std::string*) {
                                    const fixtures::Image& image = drawPicture(picture);
                                    return jpeg ? fixtures::writeJpeg(full, image, 90)
                                                : fixtures::writePng(full, image);
                                }});
        }
    }
    return true;
}

// Sprite sheets: the property list at "name" and, beside it under the same
// name ending in ".png", one picture holding the frames side by side.
bool collectSheets(
    const fs::path& contentDir, const ArtLibrary& art, std::vector<Output>* outputs, std::string* error)
{
    for (const std::string& file : jsonFilesBelow(contentDir / "sheets", false)) {
        const std::string source = "sheets/" + file;
        rapidjson::Document document;
        std::string text;
        if (!parseDescription(contentDir / "sheets" / file, source, document, &text, error))
            return false;
        const rapidjson::Value* list = listOf(document, "sheets", source, error);
        if (!list)
            return false;
        for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
            const rapidjson::Value& entry = (*list)[i];
            const std::string place = source + ": sheets[" + std::to_string(i) + "]";
            std::string name;
            if (!entryName(entry, {".plist"}, place, &name, error))
                return false;
            if (!entry.HasMember("frames") || !entry["frames"].IsArray() || entry["frames"].Empty()) {
                *error = place + ".frames: expected an array of frames";
                return false;
            }
            std::vector<fixtures::SheetFrame> frames;
            std::vector<Picture> pictures;
            int width = 0, height = 0;
            for (rapidjson::SizeType k = 0; k < entry["frames"].Size(); ++k) {
                const rapidjson::Value& frameEntry = entry["frames"][k];
                const std::string framePlace = place + ".frames[" + std::to_string(k) + "]";
                std::string frameName;
                Picture picture;
                if (!entryName(frameEntry, {".png"}, framePlace, &frameName, error) ||
                    !readPicture(frameEntry, frameName, framePlace, art, &picture, error))
                    return false;
                if (width + picture.width > kLargestSide) {
                    *error = framePlace + ".size: the frames side by side are wider than " +
                        std::to_string(kLargestSide);
                    return false;
                }
                fixtures::SheetFrame frame;
                frame.name = frameName;
                frame.x = static_cast<float>(width);
                frame.width = static_cast<float>(picture.width);
                frame.height = static_cast<float>(picture.height);
                frames.push_back(frame);
                pictures.push_back(picture);
                width += picture.width;
                height = std::max(height, picture.height);
            }
            const std::string imageName = name.substr(0, name.size() - 6) + ".png";
            const std::string imageFile = fs::path(imageName).filename().string();
            outputs->push_back({name, source, [=](const std::string& full, std::string*) {
                                    return fixtures::writePlist(
                                        full, fixtures::spriteSheet(2, frames, imageFile));
                                }});
            outputs->push_back(
                {imageName, source, [=](const std::string& full, std::string*) {
                     fixtures::Image sheet = fixtures::Image::solid(width, height, {0, 0, 0, 0});
                     for (size_t k = 0; k < frames.size(); ++k) {
                         const fixtures::Image& piece = drawPicture(pictures[k]);
                         const size_t left = static_cast<size_t>(frames[k].x);
                         const size_t rowBytes = static_cast<size_t>(piece.width) * 4;
                         for (int y = 0; y < piece.height; ++y)
                             std::copy_n(&piece.pixels[y * rowBytes], rowBytes,
                                 &sheet.pixels[(y * static_cast<size_t>(sheet.width) + left) * 4]);
                     }
                     return fixtures::writePng(full, sheet);
                 }});
        }
    }
    return true;
}

// A pair of numbers [x, y] within +-kLargestSide.
bool readPoint(const rapidjson::Value& value, EffectPlace* out)
{
    if (!value.IsArray() || value.Size() != 2 || !value[0].IsNumber() || !value[1].IsNumber())
        return false;
    const double x = value[0].GetDouble(), y = value[1].GetDouble();
    if (std::fabs(x) > kLargestSide || std::fabs(y) > kLargestSide)
        return false;
    *out = {static_cast<float>(x), static_cast<float>(y)};
    return true;
}

// A hierarchy's "places" (copies of its picture in turn), "drift" and
// "fade"; no "places": one still picture.
bool readEffectMotion(
    const rapidjson::Value& entry, const std::string& place, EffectMotion* motion, std::string* error)
{
    const bool moving = entry.HasMember("places");
    if (!moving && (entry.HasMember("drift") || entry.HasMember("fade"))) {
        *error = place + ": \"drift\" and \"fade\" go with \"places\"";
        return false;
    }
    if (!moving)
        return true;
    const rapidjson::Value& places = entry["places"];
    if (!places.IsArray() || places.Empty() || places.Size() > 64) {
        *error = place + ".places: expected 1 to 64 places [x, y]";
        return false;
    }
    for (rapidjson::SizeType k = 0; k < places.Size(); ++k) {
        EffectPlace at;
        if (!readPoint(places[k], &at)) {
            *error = place + ".places[" + std::to_string(k) + "]: expected [x, y] in pixels";
            return false;
        }
        motion->places.push_back(at);
    }
    if (entry.HasMember("drift") && !readPoint(entry["drift"], &motion->drift)) {
        *error = place + ".drift: expected [x, y] in pixels";
        return false;
    }
    if (entry.HasMember("fade")) {
        const rapidjson::Value& fade = entry["fade"];
        if (!fade.IsString() ||
            (std::string(fade.GetString()) != "alpha" && std::string(fade.GetString()) != "all")) {
            *error = place + ".fade: expected \"all\" or \"alpha\"";
            return false;
        }
        motion->fadeColour = std::string(fade.GetString()) == "all";
    }
    return true;
}

// The row's timing and motion, checked.
bool readHierarchyTiming(
    const rapidjson::Value& entry, const std::string& place, HierarchyTiming* timing, std::string* error)
{
    *timing = HierarchyTiming();
    if (!entry.HasMember("frameRate") || !positiveInt(entry["frameRate"], 120, &timing->frameRate)) {
        *error = place + ".frameRate: expected frames per second, 1 to 120";
        return false;
    }
    if (!entry.HasMember("frames") || !positiveInt(entry["frames"], 10000, &timing->frames)) {
        *error = place + ".frames: expected the number of frames, 1 to 10000";
        return false;
    }
    if (!entry.HasMember("animations") || !entry["animations"].IsArray() || entry["animations"].Empty()) {
        *error = place + ".animations: expected an array of animations";
        return false;
    }
    for (rapidjson::SizeType k = 0; k < entry["animations"].Size(); ++k) {
        const rapidjson::Value& range = entry["animations"][k];
        if (!range.IsObject() || !range.HasMember("name") || !range["name"].IsString() ||
            !range.HasMember("start") || !range["start"].IsInt() || !range.HasMember("end") ||
            !range["end"].IsInt() || range["start"].GetInt() < 0 ||
            range["start"].GetInt() > range["end"].GetInt() || range["end"].GetInt() >= timing->frames ||
            (range.HasMember("loop") && !range["loop"].IsBool())) {
            *error = place + ".animations[" + std::to_string(k) +
                "]: expected {\"name\", \"start\", \"end\", " + "\"loop\"} with 0 <= start <= end < frames";
            return false;
        }
        timing->animations.push_back({range["name"].GetString(), range["start"].GetInt(),
            range["end"].GetInt(), range.HasMember("loop") && range["loop"].GetBool(), {}});
    }
    return readEffectMotion(entry, place, &timing->motion, error);
}

// Hierarchical sprites: "name" + ".sprites" (a sheet of one picture),
// ".hanims" (that picture centred on the origin on every frame, with the
// animations given) and ".png" (the picture, which the sheet names by its
// file name: the game reads it from the sheet's folder).
bool collectHierarchies(
    const fs::path& contentDir, const ArtLibrary& art, std::vector<Output>* outputs, std::string* error)
{
    for (const std::string& file : jsonFilesBelow(contentDir / "hierarchies", false)) {
        const std::string source = "hierarchies/" + file;
        rapidjson::Document document;
        std::string text;
        if (!parseDescription(contentDir / "hierarchies" / file, source, document, &text, error))
            return false;
        const rapidjson::Value* list = listOf(document, "hierarchies", source, error);
        if (!list)
            return false;
        for (rapidjson::SizeType i = 0; i < list->Size(); ++i) {
            const rapidjson::Value& entry = (*list)[i];
            const std::string place = source + ": hierarchies[" + std::to_string(i) + "]";
            if (!entry.IsObject() || !entry.HasMember("name") || !entry["name"].IsString() ||
                !isSafeRelativePath(entry["name"].GetString())) {
                *error = place + ".name: expected a relative path inside the resources, without extension";
                return false;
            }
            const std::string name = entry["name"].GetString();
            Picture picture;
            if (!readPicture(entry, name, place, art, &picture, error))
                return false;
            HierarchyTiming timing;
            if (!readHierarchyTiming(entry, place, &timing, error))
                return false;
            const std::string imageFile = fs::path(name).filename().string() + ".png";
            const std::string item = fs::path(name).filename().string();
            const fixtures::SheetFile sheet = fixtures::sheetOfRects(
                imageFile, picture.width, picture.height, {{item, 0, 0, picture.width, picture.height}});
            fixtures::HierarchyFile hierarchy;
            if (!timing.motion.places.empty()) {
                std::string why;
                if (!effectMotionHierarchy(timing.frameRate, timing.frames, timing.animations, item,
                        picture.width, picture.height, timing.motion, &hierarchy, &why)) {
                    *error = place + ": " + why;
                    return false;
                }
            } else {
                hierarchy = fixtures::stillHierarchy(timing.frameRate, timing.frames, {item});
                hierarchy.animations = timing.animations;
                // Centred on the origin, so that the sprite's position is the
                // picture's middle (the file's y axis points down).
                fixtures::HierarchyElement& element = hierarchy.layers[0].keyFrames[0].elements[0];
                element.x = -picture.width * 0.5f;
                element.y = picture.height * 0.5f;
            }
            outputs->push_back({name + ".sprites", source, [sheet](const std::string& full, std::string*) {
                                    return fixtures::writeSheet(full, sheet);
                                }});
            outputs->push_back({name + ".hanims", source, [hierarchy](const std::string& full, std::string*) {
                                    return fixtures::writeHierarchy(full, hierarchy);
                                }});
            outputs->push_back({name + ".png", source, [picture](const std::string& full, std::string*) {
                                    return fixtures::writePng(full, drawPicture(picture));
                                }});
        }
    }
    return true;
}

// Scripts the game runs, copied byte for byte to the same path.
bool collectScripts(const fs::path& contentDir, std::vector<Output>* outputs, std::string*)
{
    const fs::path folder = contentDir / "scripts";
    std::error_code ec;
    if (!fs::is_directory(folder, ec))
        return true;
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file() && entry.path().extension() == ".lua")
            files.push_back(entry.path().lexically_relative(folder).generic_string());
    std::sort(files.begin(), files.end());
    for (const std::string& file : files) {
        const std::string text = readText(folder / file);
        outputs->push_back({file, "scripts/" + file,
            [text](const std::string& full, std::string*) { return fixtures::writeFile(full, text); }});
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

// What the bitmap fonts must hold: the characters of every text a layout
// or the string table gives, and the fonts the layouts name, each with the
// first description that names it.
struct FontNeeds {
    std::set<char32_t> characters;
    std::map<std::string, std::string> fonts;
};

// Walks a layout description for its texts and the bitmap fonts it names.
bool noteLayoutNeeds(
    const rapidjson::Value& value, const std::string& source, FontNeeds* needs, std::string* error)
{
    if (value.IsString()) {
        addCharacters(std::string(value.GetString(), value.GetStringLength()), &needs->characters);
    } else if (value.IsArray()) {
        for (const rapidjson::Value& element : value.GetArray())
            if (!noteLayoutNeeds(element, source, needs, error))
                return false;
    } else if (value.IsObject()) {
        if (value.HasMember("type") && value["type"].IsString() &&
            std::string(value["type"].GetString()) == "FntFile" && value.HasMember("value") &&
            value["value"].IsString()) {
            const std::string name = value["value"].GetString();
            if (!bitmapFontSize(name)) {
                *error = source + ": the bitmap font \"" + name + "\" is not one the build makes (" +
                    bitmapFontName(kSmallestBitmapFont) + " to " + bitmapFontName(kLargestBitmapFont) + ")";
                return false;
            }
            needs->fonts.emplace(name, source);
        }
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
    if (needs.fonts.empty())
        return true;
    for (char32_t c = 0x20; c < 0x7F; ++c)
        needs.characters.insert(c);
    const fs::path strings = contentDir / "tables" / "stringlist.json";
    std::error_code ec;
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
        const std::string page = name.substr(0, name.size() - 4) + ".png";
        auto drawn = std::make_shared<DrawnFont>();
        std::string why;
        if (!drawBitmapFont(bitmapFontSize(name), needs.characters, fs::path(page).filename().string(),
                drawn.get(), &why)) {
            *error = font.second + ": " + name + ": " + why;
            return false;
        }
        if (!drawn->missing.empty()) {
            std::string codes;
            for (size_t i = 0; i < drawn->missing.size() && i < 8; ++i) {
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
            rapidjson::Document document;
            document.Parse(text.c_str(), text.size());
            if (!document.HasParseError() && !noteLayoutNeeds(document, source, fontNeeds, error))
                return false;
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
    ArtLibrary art;
    FontNeeds fontNeeds;
    if (!checkTopLevel(content, &message) || !art.load((content / "art").string(), &message) ||
        !collectImages(content, art, &outputs, &message) ||
        !collectSheets(content, art, &outputs, &message) ||
        !collectHierarchies(content, art, &outputs, &message) ||
        !collectSounds(content, &outputs, &message) || !collectTables(content, &outputs, &message) ||
        !collectLayouts(content, &outputs, &fontNeeds, &message) ||
        !collectFonts(content, fontNeeds, &outputs, &message) || !collectScripts(content, &outputs, &message))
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
            auto member = [&entry](const char* key) {
                return entry.HasMember(key) && entry[key].IsString() ? std::string(entry[key].GetString())
                                                                     : std::string();
            };
            HierarchyRow row;
            if (!entry.IsObject() || (row.name = member("name")).empty()) {
                *error = place + ".name: expected a relative path inside the resources, without extension";
                return false;
            }
            if (!entry.HasMember("size") || !entry["size"].IsArray() || entry["size"].Size() != 2 ||
                !positiveInt(entry["size"][0], kLargestSide, &row.width) ||
                !positiveInt(entry["size"][1], kLargestSide, &row.height)) {
                *error = place + ".size: expected [width, height] in pixels";
                return false;
            }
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
