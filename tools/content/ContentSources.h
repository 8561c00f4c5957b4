#pragma once
// What the game content's collectors share: where a description's file
// goes and how it is made, and the reading of descriptions and their
// entries. GameContent.cpp collects the scripts, sounds, tables, fonts and
// layouts and writes the tree; ContentPictures.cpp collects the pictures,
// the sheets and the hierarchical sprites.
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "tools/content/GameContent.h"

namespace content {

class ArtLibrary;

// The largest side of a picture, and the longest sound, in milliseconds.
constexpr int kLargestSide = 4096;
constexpr int kLongestSound = 60000;

// One file of the tree: where it goes, which description asked for it, and
// how it is made at the full path it is given.
struct Output {
    std::string path;
    std::string source;
    std::function<bool(const std::string& full, std::string* error)> write;
};

// A relative path that stays inside the tree: no empty, "." or ".."
// segment, no backslash, not absolute.
bool isSafeRelativePath(const std::string& path);
bool endsWith(const std::string& text, const std::string& end);
std::string lower(std::string text);
// The files below `folder` ending in ".json", sorted, as paths relative to it.
std::vector<std::string> jsonFilesBelow(const std::filesystem::path& folder, bool recursive);
// Reads the description, naming it in the message when it is not JSON.
bool parseDescription(const std::filesystem::path& file, const std::string& name,
    rapidjson::Document& document, std::string* text, std::string* error);
// The array `key` of the description's top-level object.
const rapidjson::Value* listOf(
    const rapidjson::Document& document, const char* key, const std::string& name, std::string* error);
bool positiveInt(const rapidjson::Value& value, int largest, int* out);
// The entry's "name": a safe relative path with one of the extensions.
bool entryName(const rapidjson::Value& entry, const std::vector<std::string>& extensions,
    const std::string& place, std::string* name, std::string* error);

// The pictures (ContentPictures.cpp): the images, the sprite sheets and the
// hierarchical sprites the content describes, drawn as they are read.
bool collectImages(const std::filesystem::path& contentDir, const ArtLibrary& art,
    std::vector<Output>* outputs, std::string* error);
bool collectSheets(const std::filesystem::path& contentDir, const ArtLibrary& art,
    std::vector<Output>* outputs, std::string* error);
bool collectHierarchies(const std::filesystem::path& contentDir, const ArtLibrary& art,
    std::vector<Output>* outputs, std::string* error);
// A hierarchy row's timing and motion, checked.
bool readHierarchyTiming(
    const rapidjson::Value& entry, const std::string& place, HierarchyTiming* timing, std::string* error);

}  // namespace content
