// The game content's pictures: the images, the sprite sheets and the
// hierarchical sprites its descriptions ask for, drawn from the art
// templates or as plain placeholders as they are read.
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

namespace {

// A picture's "size" and either its "art" (a template of art/ and the
// template's parameters, the entry's other members) or a plain "colour" and
// optional "label" (by default `name` and the size). Drawn as it is read, so
// that a template that fails stops the run before anything is written.
struct Picture {
    int width = 0, height = 0;
    fixtures::Rgba colour;
    std::string label;
    // Filled by readPicture whichever way the entry describes its picture; what writes the files
    // only copies pixels from here.
    fixtures::Image image;
};

// Members of an entry that are not a template's parameters.
const std::set<std::string> kEntryMembers = {
    "name", "size", "art", "frameRate", "frames", "animations", "places", "drift", "fade"};

// Reads the size first, since both ways of drawing need it, then draws from the template or as a
// placeholder. The entry must already be known to be an object, because rapidjson asserts when
// HasMember is called on anything else. `name` serves only the default label, and `place` opens
// each error message.
bool readPicture(const rapidjson::Value& entry, const std::string& name, const std::string& place,
    const ArtLibrary& art, Picture* picture, std::string* error)
{
    // Each HasMember and type test stands before the read that relies on it, as rapidjson asserts
    // on a missing member or a wrong type.
    if (!entry.HasMember("size") || !entry["size"].IsArray() || entry["size"].Size() != 2 ||
        !positiveInt(entry["size"][0], kLargestSide, &picture->width) ||
        !positiveInt(entry["size"][1], kLargestSide, &picture->height)) {
        *error = place + ".size: expected [width, height], whole numbers from 1 to " +
            std::to_string(kLargestSide);
        return false;
    }
    // "art" wins over "colour": once it is present the placeholder branch below is not reached,
    // even when the template fails.
    if (entry.HasMember("art")) {
        std::string why;
        if (!entry["art"].IsString()) {
            *error = place + ".art: expected the name of a template in art/";
            return false;
        }
        // The whole entry goes along with the names to leave out, so the template can take its
        // parameters from the other members. A reason that starts with "art/" speaks of the
        // template and follows a colon; another is joined with a dot, so that it reads as a member
        // of the entry.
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
    // For a picture "ui/box.png" of 64 x 32 the label has two lines, "ui/box.png" and "64 x 32". A
    // "label" in the entry replaces both.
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

// Draws nothing any more: it hands out the image made by readPicture, as a reference that lasts no
// longer than `picture`.
const fixtures::Image& drawPicture(const Picture& picture)
{
    return picture.image;
}

}  // namespace

// Appends one output for each entry of the descriptions in "images". The first fault ends the
// reading with false, and outputs added before it stay in the list, so a caller must go by the
// result and not by what the list holds.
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
            // The name has passed entryName with three extensions allowed, so what does not end in
            // ".png" is written as a JPEG.
            const bool jpeg = !endsWith(lower(name), ".png");
            // Captured by value, because `picture` and `jpeg` end with this turn of the loop while
            // the output keeps the function to write the file later.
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
            // `width` is both the left edge of the next frame and the width so far; `height`
            // becomes that of the tallest frame.
            int width = 0, height = 0;
            for (rapidjson::SizeType k = 0; k < entry["frames"].Size(); ++k) {
                const rapidjson::Value& frameEntry = entry["frames"][k];
                const std::string framePlace = place + ".frames[" + std::to_string(k) + "]";
                std::string frameName;
                Picture picture;
                // Frames take the same members as single pictures, so a frame may come from a
                // template or be a plain placeholder.
                if (!entryName(frameEntry, {".png"}, framePlace, &frameName, error) ||
                    !readPicture(frameEntry, frameName, framePlace, art, &picture, error))
                    return false;
                // Tested before the frame is added, so the sheet stays within kLargestSide in
                // width. Its height needs no test here, since readPicture has limited that of each
                // frame.
                if (width + picture.width > kLargestSide) {
                    *error = framePlace + ".size: the frames side by side are wider than " +
                        std::to_string(kLargestSide);
                    return false;
                }
                fixtures::SheetFrame frame;
                frame.name = frameName;
                // Frames 64, 32 and 48 wide start at x = 0, 64 and 96 and make a sheet 144 wide.
                frame.x = static_cast<float>(width);
                frame.width = static_cast<float>(picture.width);
                frame.height = static_cast<float>(picture.height);
                frames.push_back(frame);
                // Kept in step with `frames`: the picture writer below takes the place from one
                // list and the pixels from the other by the same index.
                pictures.push_back(picture);
                width += picture.width;
                height = std::max(height, picture.height);
            }
            // Six is the length of ".plist", which entryName has required: "ui/icons.plist" gives
            // "ui/icons.png".
            const std::string imageName = name.substr(0, name.size() - 6) + ".png";
            // The property list names its picture without the folder, as the two lie side by side.
            const std::string imageFile = fs::path(imageName).filename().string();
            outputs->push_back({name, source, [=](const std::string& full, std::string*) {
                                    return fixtures::writePlist(
                                        full, fixtures::spriteSheet(2, frames, imageFile));
                                }});
            outputs->push_back(
                {imageName, source, [=](const std::string& full, std::string*) {
                     // Starts out transparent, so the space under a frame shorter than the tallest
                     // stays clear.
                     fixtures::Image sheet = fixtures::Image::solid(width, height, {0, 0, 0, 0});
                     for (size_t k = 0; k < frames.size(); ++k) {
                         const fixtures::Image& piece = drawPicture(pictures[k]);
                         const size_t left = static_cast<size_t>(frames[k].x);
                         // A pixel is four bytes. With a sheet 144 wide, row 1 of a frame at left
                         // = 64 goes to byte (144 + 64) * 4 = 832. Frames are aligned at the top,
                         // and the sums are done in size_t.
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

namespace {

// A pair of numbers [x, y] within +-kLargestSide.
bool readPoint(const rapidjson::Value& value, EffectPlace* out)
{
    // Leaves `out` as it was when the value is refused, so an optional point keeps its default.
    if (!value.IsArray() || value.Size() != 2 || !value[0].IsNumber() || !value[1].IsNumber())
        return false;
    const double x = value[0].GetDouble(), y = value[1].GetDouble();
    // The limits themselves are allowed, and so are negative values and fractions.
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
    // "places" decides whether there is motion at all. Without it `motion` is left untouched, and
    // its empty list of places is what later makes collectHierarchies build a still picture.
    const bool moving = entry.HasMember("places");
    // Refused and not passed over, since a drift or fade without places would have no effect and
    // the mistake would go unnoticed.
    if (!moving && (entry.HasMember("drift") || entry.HasMember("fade"))) {
        *error = place + ": \"drift\" and \"fade\" go with \"places\"";
        return false;
    }
    if (!moving)
        return true;
    const rapidjson::Value& places = entry["places"];
    // An empty array is an error because an empty list already stands for a still picture.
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
        // Adds to what is there, so the caller must pass a motion without places;
        // readHierarchyTiming resets its timing first.
        motion->places.push_back(at);
    }
    if (entry.HasMember("drift") && !readPoint(entry["drift"], &motion->drift)) {
        *error = place + ".drift: expected [x, y] in pixels";
        return false;
    }
    // Without "fade" the flag keeps the default that EffectMotion gives it.
    if (entry.HasMember("fade")) {
        const rapidjson::Value& fade = entry["fade"];
        if (!fade.IsString() ||
            (std::string(fade.GetString()) != "alpha" && std::string(fade.GetString()) != "all")) {
            *error = place + ".fade: expected \"all\" or \"alpha\"";
            return false;
        }
        // Only the two words get this far, so anything but "all" is "alpha" here.
        motion->fadeColour = std::string(fade.GetString()) == "all";
    }
    return true;
}

}  // namespace

// The row's timing and motion, checked.
bool readHierarchyTiming(
    const rapidjson::Value& entry, const std::string& place, HierarchyTiming* timing, std::string* error)
{
    *timing = HierarchyTiming();
    // The checks run in a fixed order: the frame count has to be known before the animations,
    // whose ends are held against it. Since the timing was reset above, nothing from an earlier
    // entry shows through, but after a failure it may be filled in part.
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
        // Both ends count as part of the range: with 30 frames, 0 to 29 is the longest animation
        // allowed, and start = end is a single frame. The type tests come first, so GetInt is
        // called only on integers.
        if (!range.IsObject() || !range.HasMember("name") || !range["name"].IsString() ||
            !range.HasMember("start") || !range["start"].IsInt() || !range.HasMember("end") ||
            !range["end"].IsInt() || range["start"].GetInt() < 0 ||
            range["start"].GetInt() > range["end"].GetInt() || range["end"].GetInt() >= timing->frames ||
            (range.HasMember("loop") && !range["loop"].IsBool())) {
            *error = place + ".animations[" + std::to_string(k) +
                "]: expected {\"name\", \"start\", \"end\", " + "\"loop\"} with 0 <= start <= end < frames";
            return false;
        }
        // A missing "loop" means false; its type was checked above, so GetBool is sound here.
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
    // Each entry becomes three outputs that share one base name. An entry's outputs are added only
    // after all its parts have been read and its hierarchy built, so a faulty entry leaves none of
    // its own behind.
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
            // The name carries no extension because three are appended below. The IsObject test
            // also covers what readPicture and readHierarchyTiming need of the entry.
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
            // For "effects/spark" the picture is "spark.png" and the item "spark". Sheet and
            // hierarchy must use the same item name, for that is how the hierarchy refers to the
            // picture.
            const std::string imageFile = fs::path(name).filename().string() + ".png";
            const std::string item = fs::path(name).filename().string();
            // One rectangle from (0, 0) that covers the whole picture.
            const fixtures::SheetFile sheet = fixtures::sheetOfRects(
                imageFile, picture.width, picture.height, {{item, 0, 0, picture.width, picture.height}});
            fixtures::HierarchyFile hierarchy;
            // Places mean copies of the picture in motion, built by effectMotionHierarchy, which
            // can still refuse the combination; its reason is passed on with the entry's place.
            if (!timing.motion.places.empty()) {
                std::string why;
                if (!effectMotionHierarchy(timing.frameRate, timing.frames, timing.animations, item,
                        picture.width, picture.height, timing.motion, &hierarchy, &why)) {
                    *error = place + ": " + why;
                    return false;
                }
            } else {
                hierarchy = fixtures::stillHierarchy(timing.frameRate, timing.frames, {item});
                // Set afterwards, since stillHierarchy is given only the rate, the frame count and
                // the item.
                hierarchy.animations = timing.animations;
                // Centred on the origin, so that the sprite's position is the
                // picture's middle (the file's y axis points down).
                fixtures::HierarchyElement& element = hierarchy.layers[0].keyFrames[0].elements[0];
                // A 64 x 32 picture gets x = -32 and y = 16. Only the first element is moved,
                // which is enough for a hierarchy made from a single item.
                element.x = -picture.width * 0.5f;
                element.y = picture.height * 0.5f;
            }
            // Each of the three functions captures a copy of just the value it writes, so they do
            // not depend on this loop or on one another.
            outputs->push_back({name + ".sprites", source, [sheet](const std::string& full, std::string*) {
                                    return fixtures::writeSheet(full, sheet);
                                }});
            outputs->push_back({name + ".hanims", source, [hierarchy](const std::string& full, std::string*) {
                                    return fixtures::writeHierarchy(full, hierarchy);
                                }});
            // Written under the full name, which puts it in the same folder as the ".sprites" file
            // that refers to it.
            outputs->push_back({name + ".png", source, [picture](const std::string& full, std::string*) {
                                    return fixtures::writePng(full, drawPicture(picture));
                                }});
        }
    }
    return true;
}

}  // namespace content
