/*
 * Turns the content's art templates into encoded pictures and sheet files, gathered in a map from
 * download path to bytes. The sheet builders draw their pictures, work out rectangles and
 * keyframes, and pass them to one helper that stores the .png, .sprites and .hanims entries
 * together. Troop sheets reduce their frames to distinct poses before drawing, while effect sheets
 * draw one picture and animate it. The campaign pass has to run once the map holds PNGs to
 * replace, because it takes both paths and sizes from them. A failed draw returns false with the
 * failing path put before the message, so `error` must not be null.
 */
#include "tools/devserver/hotcontent/BattleArt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <tuple>
#include <vector>

#include "tools/fixtures/BattleRecords.h"
#include "tools/fixtures/DataTables.h"
#include "tools/fixtures/Hierarchies.h"
#include "tools/fixtures/Images.h"

namespace hotcontent {

namespace {

// Goes into the troop and battle effect hierarchies; map effects bring their own rate in
// MapEffectLook.
const int kFrameRate = 24;
const int kSheetColumns = 8;

// A soldier's pose: the soldier template's pose parameters.
struct Pose {
    // The values poseOf gives stay within -1 to 1 for stride, -110 to 50 for arm, -16 to 14 for
    // lean, 0 to 90 for fallen and 0 to 0.9 for flash.
    double stride = 0, arm = 0, lean = 0, fallen = 0, flash = 0;
    bool operator<(const Pose& o) const
    {
        // Poses are map keys in addTroopSheet, compared exactly. A field added to Pose must join
        // both ties, or poses differing only in that field would share one picture.
        return std::tie(stride, arm, lean, fallen, flash) <
            std::tie(o.stride, o.arm, o.lean, o.fallen, o.flash);
    }
};

// The pose of frame `i` of an animation of `count` frames.
Pose poseOf(const std::string& animation, int i, int count)
{
    // `t` reaches 1 on the last frame, for actions that play to an end. `turn` stops one step
    // short of a full circle, so a looping animation does not show its first frame twice. The
    // guards keep a count of 1 from dividing by zero.
    const double t = count > 1 ? static_cast<double>(i) / (count - 1) : 0.0;
    const double turn = 2.0 * M_PI * i / std::max(1, count);
    Pose p;
    if (animation == "idle") {
        // Breathing: the weapon rises and sinks a little.
        p.arm = std::round(6.0 * std::sin(turn));
        // Rounding here and in the other branches makes near-equal frames compare equal, which
        // keeps the sheet small. With 24 frames, frames 2 and 10 both come to arm 3 and lean 1 and
        // share a picture.
        p.lean = std::round(2.0 * std::sin(turn));
    } else if (animation == "atk") {
        // Raised back, then struck down and forward, then back to guard.
        static const double kArm[] = {-20, -60, -95, -110, -40, 35, 50, 15};
        static const double kLean[] = {-2, -6, -10, -12, 4, 14, 12, 4};
        // Stretches the eight table entries over however many frames there are. With 15 frames,
        // frame 7 has t = 0.5, and 3.5 rounds away from zero to k = 4: arm -40, lean 4, and the
        // legs apart from there on.
        const int k = std::min(7, static_cast<int>(std::lround(t * 7)));
        p.arm = kArm[k];
        p.lean = kLean[k];
        p.stride = k >= 4 ? 0.5 : 0.0;
    } else if (animation == "hit") {
        // Whitened by the blow and thrown back, then steady again.
        p.flash = std::round(std::max(0.0, 0.9 - 1.5 * t) * 10) / 10;
        p.lean = std::round(-16.0 * (1.0 - t));
        p.arm = std::round(-30.0 * (1.0 - t));
    } else if (animation == "die") {
        p.flash = i == 0 ? 0.6 : 0.0;
        p.lean = std::round(-10.0 * t);
        // The factor 1.15 lays the soldier flat at about t = 0.87, so the last frames hold him at
        // 90 degrees instead of arriving there only at the end.
        p.fallen = std::round(90.0 * std::min(1.0, t * 1.15));
        p.arm = std::round(-40.0 * t);
    } else {
        // The walks: legs swinging, leaning into the step.
        p.stride = std::round(std::sin(turn) * 10) / 10;
        p.lean = 6;
        p.arm = std::round(8.0 * std::cos(turn));
    }
    return p;
}

// The text goes into the template's JSON unquoted through Json::raw. The %g format drops trailing
// zeros, giving "0.5" or "-110", and its six significant digits are ample for the rounded pose
// values.
std::string number(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return text;
}

// Copies pixels with their alpha and does no blending or clipping of its own, so the caller picks
// a place where the whole piece fits.
void paste(fixtures::Image& sheet, const fixtures::Image& piece, int left, int top)
{
    for (int y = 0; y < piece.height; ++y)
        for (int x = 0; x < piece.width; ++x)
            sheet.set(left + x, top + y, piece.at(x, y));
}

// Draws over `under` what `over` holds where it is opaque, blending its edges.
void blendOver(fixtures::Image& under, const fixtures::Image& over, int top)
{
    // Rows and columns past the lower and right edges of `under` are dropped. `top` has no such
    // check and must not be negative.
    for (int y = 0; y < over.height && top + y < under.height; ++y)
        for (int x = 0; x < over.width && x < under.width; ++x) {
            const fixtures::Rgba a = over.at(x, y);
            const fixtures::Rgba b = under.at(x, top + y);
            auto mix = [&](std::uint8_t p, std::uint8_t q) {
                // Weighs both colours by the upper pixel's alpha in int arithmetic: 200 over 100
                // at alpha 128 gives 38300 / 255 = 150. Alpha 0 keeps the lower colour and 255
                // takes the upper one.
                return static_cast<std::uint8_t>((p * a.a + q * (255 - a.a)) / 255);
            };
            // The result is written opaque and the lower pixel's own alpha is ignored, so `under`
            // has to be an opaque picture.
            under.set(x, top + y, fixtures::Rgba {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), 255});
        }
}

// Entries already stored under the same stem are replaced. Callers give the sheet the picture name
// stem + ".png", which has to agree with the path stored here.
void addSheetFiles(const std::string& stem, const fixtures::Image& picture, const fixtures::SheetFile& sheet,
    const fixtures::HierarchyFile& hierarchy, HotFiles& files)
{
    const fixtures::Bytes png = fixtures::pngBytes(picture);
    files["anim/" + stem + ".png"] = std::string(png.begin(), png.end());
    files["anim/" + stem + ".sprites"] = fixtures::sheetXml(sheet);
    files["anim/" + stem + ".hanims"] = fixtures::hierarchyXml(hierarchy);
}

}  // namespace

// Works in two passes: the first gives each frame a keyframe and numbers the distinct poses, the
// second draws those poses into a grid. `files` is touched only after the last draw, so a failure
// leaves no partial sheet behind.
bool addTroopSheet(const content::ArtLibrary& art, const std::string& stem, const TroopLook& look,
    HotFiles& files, std::string* error)
{
    const int size = kSoldierFrameSize;
    fixtures::HierarchyFile file;
    file.frameRate = kFrameRate;
    fixtures::HierarchyLayer layer;
    layer.name = "body";
    // Each pose is drawn once, however many frames show it.
    std::map<Pose, int> poses;
    std::vector<Pose> order;
    for (const fixtures::BattleAnimationRange& range : fixtures::battleAnimationRanges()) {
        file.animations.push_back({range.name, range.start, range.end, false, {}});
        // `end` is inclusive: a range from 10 to 17 holds 8 frames.
        const int count = range.end - range.start + 1;
        for (int i = 0; i < count; ++i) {
            const Pose pose = poseOf(range.name, i, count);
            // The candidate index is the pose's place in `order`. If the pose is already known,
            // emplace changes nothing and returns the earlier entry, so the frame reuses that
            // symbol.
            auto found = poses.emplace(pose, static_cast<int>(order.size()));
            if (found.second)
                order.push_back(pose);
            fixtures::HierarchyElement element;
            element.symbolIndex = found.first->second;
            fixtures::HierarchyKeyFrame key;
            // Frame ids count along one timeline shared by the animations, not from zero within
            // each.
            key.id = range.start + i;
            key.duration = 1;
            key.elements = {element};
            layer.keyFrames.push_back(key);
        }
    }
    // Keyframes were added range by range, so sorting puts them in timeline order whatever order
    // the ranges are listed in. It must come before the layer is copied into the file.
    std::sort(layer.keyFrames.begin(), layer.keyFrames.end(),
        [](const fixtures::HierarchyKeyFrame& a, const fixtures::HierarchyKeyFrame& b) {
            return a.id < b.id;
        });
    file.layers.push_back(layer);

    // Fewer than eight poses make a single row just wide enough. With 19 poses there are 8 columns
    // and (19 + 7) / 8 = 3 rows, and the unused cells stay transparent.
    const int columns = std::min<int>(kSheetColumns, static_cast<int>(order.size()));
    const int rows = (static_cast<int>(order.size()) + columns - 1) / columns;
    fixtures::Image sheet = fixtures::Image::solid(columns * size, rows * size, {0, 0, 0, 0});
    std::vector<fixtures::NamedRect> rects;
    // Rectangle, item and symbol k are added in the same pass and in the order of `order`, which
    // is what makes the symbolIndex values set above point at the right pose. Skipping or
    // reordering a pose here would break that link.
    for (std::size_t k = 0; k < order.size(); ++k) {
        const Pose& p = order[k];
        const std::string parameters =
            fixtures::Json::object({
                                       {"kind", look.kind},
                                       {"colour", look.colour},
                                       {"facing", "left"},
                                       {"stride", fixtures::Json::raw(number(p.stride))},
                                       {"arm", fixtures::Json::raw(number(p.arm))},
                                       {"lean", fixtures::Json::raw(number(p.lean))},
                                       {"fallen", fixtures::Json::raw(number(p.fallen))},
                                       {"flash", fixtures::Json::raw(number(p.flash))},
                                   })
                .text();
        fixtures::Image frame;
        if (!art.draw("soldier", parameters, size, size, &frame, error)) {
            *error = "anim/" + stem + ".png: " + *error;
            return false;
        }
        // Cells fill row by row: with 8 columns of 64 pixels, pose 10 goes to left 128, top 64.
        const int left = static_cast<int>(k) % columns * size;
        const int top = static_cast<int>(k) / columns * size;
        paste(sheet, frame, left, top);
        const std::string name = "pose" + std::to_string(k);
        rects.push_back({name + ".png", left, top, size, size});
        // Standing on the sprite's origin.
        file.items.push_back({name + ".png", -size / 2.0f, 0.0f, -1, {}});
        file.symbols.push_back({name, static_cast<int>(k), {}});
    }
    addSheetFiles(
        stem, sheet, fixtures::sheetOfRects(stem + ".png", sheet.width, sheet.height, rects), file, files);
    return true;
}

// The animation lies wholly in the keyframes, which scale and fade one picture, so the sheet is
// that picture with a single rectangle covering it.
bool addEffectSheet(const content::ArtLibrary& art, const std::string& stem, const std::string& kind,
    const std::string& colour, int size, HotFiles& files, std::string* error)
{
    fixtures::Image picture;
    const std::string parameters = fixtures::Json::object({{"kind", kind}, {"colour", colour}}).text();
    if (!art.draw("effect", parameters, size, size, &picture, error)) {
        *error = "anim/" + stem + ".png: " + *error;
        return false;
    }
    fixtures::HierarchyFile file;
    file.frameRate = kFrameRate;
    // Centred on the sprite's origin.
    file.items.push_back({"effect.png", -size / 2.0f, size / 2.0f, -1, {}});
    file.symbols.push_back({"effect", 0, {}});
    fixtures::HierarchyLayer layer;
    layer.name = "effect";
    // Uses the same ranges as the troop sheets, so animation names and frame numbers agree between
    // the two.
    for (const fixtures::BattleAnimationRange& range : fixtures::battleAnimationRanges()) {
        file.animations.push_back({range.name, range.start, range.end, false, {}});
        const int count = range.end - range.start + 1;
        for (int i = 0; i < count; ++i) {
            // A range of one frame counts as finished (t = 1), unlike in poseOf, where it counts
            // as the start.
            const float t = count > 1 ? static_cast<float>(i) / (count - 1) : 1.0f;
            fixtures::HierarchyElement element;
            // Grows from 0.6 to 1.1 times the drawn size.
            element.scaleX = element.scaleY = 0.6f + 0.5f * t;
            // The value is a fraction of 1, despite the field's name. It holds at 1 through the
            // first half, is 0.6 at t = 0.75 and ends at 0.1. The outer min is needed just past
            // the middle, where the formula gives up to 1.1.
            element.alphaPercent = std::min(1.0f, t < 0.5f ? 1.0f : 2.0f * (1.0f - t) + 0.1f);
            fixtures::HierarchyKeyFrame key;
            key.id = range.start + i;
            key.elements = {element};
            layer.keyFrames.push_back(key);
        }
    }
    std::sort(layer.keyFrames.begin(), layer.keyFrames.end(),
        [](const fixtures::HierarchyKeyFrame& a, const fixtures::HierarchyKeyFrame& b) {
            return a.id < b.id;
        });
    file.layers.push_back(layer);
    addSheetFiles(stem, picture,
        fixtures::sheetOfRects(stem + ".png", size, size, {{"effect.png", 0, 0, size, size}}), file, files);
    return true;
}

bool addMapEffectSheet(const content::ArtLibrary& art, const std::string& stem, const std::string& kind,
    const std::string& colour, const MapEffectLook& look, HotFiles& files, std::string* error)
{
    fixtures::Image picture;
    const std::string parameters = fixtures::Json::object({{"kind", kind}, {"colour", colour}}).text();
    fixtures::HierarchyFile file;
    // The hierarchy is built only if the picture could be drawn, and either failure gets the same
    // prefix. The name "effect.png" given here must match the rectangle's name below, since that
    // ties the keyframes to the picture.
    if (!art.draw("effect", parameters, look.width, look.height, &picture, error) ||
        !content::effectMotionHierarchy(look.frameRate, look.frames, look.animations, "effect.png",
            look.width, look.height, look.motion, &file, error)) {
        *error = "anim/" + stem + ".png: " + *error;
        return false;
    }
    addSheetFiles(stem, picture,
        fixtures::sheetOfRects(
            stem + ".png", look.width, look.height, {{"effect.png", 0, 0, look.width, look.height}}),
        file, files);
    return true;
}

bool addBattleBackground(const content::ArtLibrary& art, const std::string& picture, int variant,
    HotFiles& files, std::string* error)
{
    struct Field {
        const char* ground;
        const char* land;
        const char* sky;
        const char* scene;
    };
    static const Field kFields[] = {
        {"grass", "5f7f3a", "6a9ac8", "castle"},
        {"dirt", "7a6a48", "8aa0b8", "mountains"},
        {"sand", "a08a5a", "7aa8c8", "sea"},
        {"grass", "4e6e36", "5a86b0", "village"},
        {"snow", "a8b0b8", "9aa8b8", "mountains"},
    };
    // The cast to unsigned keeps the index in range for a negative variant too. Variant 7 gives 7
    // % 5 = 2, the sand field.
    const Field& field = kFields[static_cast<unsigned>(variant) % (sizeof kFields / sizeof kFields[0])];
    const int width = 960, height = 640, horizon = 250;
    fixtures::Image ground, view;
    if (!art.draw("terrain", fixtures::Json::object({{"kind", field.ground}, {"colour", field.land}}).text(),
            width, height, &ground, error) ||
        !art.draw("landscape",
            fixtures::Json::object({{"sky", field.sky}, {"land", field.land}, {"scene", field.scene}}).text(),
            width, horizon, &view, error)) {
        *error = "battle/" + picture + ": " + *error;
        return false;
    }
    // The landscape's own foreground fades into the ground below it.
    for (int y = horizon * 3 / 4; y < horizon; ++y) {
        const int fade = 255 * (horizon - y) / (horizon / 4);
        for (int x = 0; x < width; ++x) {
            fixtures::Rgba p = view.at(x, y);
            p.a = static_cast<std::uint8_t>(p.a * fade / 255);
            view.set(x, y, p);
        }
    }
    // The landscape covers rows 0 to 249; below that the terrain shows alone. `ground` now holds
    // the finished picture.
    blendOver(ground, view, 0);
    // The last four characters, with their case kept. "field.jpeg" yields "jpeg", which is why the
    // second literal has no dot.
    const std::string lower = picture.size() > 4 ? picture.substr(picture.size() - 4) : picture;
    const bool jpeg = lower == ".jpg" || lower == "jpeg";
    const fixtures::Bytes bytes = jpeg ? fixtures::jpegBytes(ground, 85) : fixtures::pngBytes(ground);
    files["battle/" + picture] = std::string(bytes.begin(), bytes.end());
    return true;
}

namespace {

// The width and height a PNG's header gives, 0 × 0 for anything else.
std::pair<int, int> pngSize(const std::string& bytes)
{
    // A PNG starts with an 8-byte signature whose letters begin at byte 1, then the IHDR chunk's
    // length and type, then width and height, which end at byte 23. Checking the length first
    // keeps the compare and the reads inside the string.
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0)
        return {0, 0};
    auto word = [&](std::size_t at) {
        // PNG numbers are big-endian: 00 00 03 C0 reads as 960. Without the casts to unsigned
        // char, bytes from 0x80 up could be sign-extended and spoil the other bits.
        return static_cast<int>(static_cast<unsigned char>(bytes[at]) << 24 |
            static_cast<unsigned char>(bytes[at + 1]) << 16 | static_cast<unsigned char>(bytes[at + 2]) << 8 |
            static_cast<unsigned char>(bytes[at + 3]));
    };
    return {word(16), word(20)};
}

// The entry is replaced only after a successful draw, so on failure `path` keeps whatever it held.
bool drawPng(const content::ArtLibrary& art, const std::string& path, const std::string& templateName,
    const std::string& parameters, int width, int height, HotFiles& files, std::string* error)
{
    fixtures::Image image;
    if (!art.draw(templateName, parameters, width, height, &image, error)) {
        *error = path + ": " + *error;
        return false;
    }
    const fixtures::Bytes bytes = fixtures::pngBytes(image);
    files[path] = std::string(bytes.begin(), bytes.end());
    return true;
}

}  // namespace

bool drawCampaignPictures(const content::ArtLibrary& art, HotFiles& files, std::string* error)
{
    struct Land {
        const char* ground;
        const char* colour;
        const char* scene;
    };
    static const Land kLands[] = {{"grass", "5f7f3a", "castle"}, {"dirt", "7a6a48", "mountains"},
        {"town", "5a7a44", "village"}, {"sand", "a08a5a", "sea"}, {"grass", "4e6e36", "castle"},
        {"dirt", "6a5a44", "mountains"}, {"snow", "a8b0b8", "mountains"}, {"town", "6a6a44", "village"}};
    int index = 0;
    std::vector<std::pair<std::string, std::string>> stand;
    for (const auto& file : files)
        stand.push_back(file);
    for (const auto& file : stand) {
        const std::string& path = file.first;
        const std::pair<int, int> size = pngSize(file.second);
        if (size.first <= 0 || size.second <= 0)
            continue;
        const bool level = path.compare(0, 6, "level/") == 0;
        const auto ends = [&](const std::string& end) {
            return path.size() > end.size() && path.compare(path.size() - end.size(), end.size(), end) == 0;
        };
        if (level && ends("/background.png")) {
            // Backgrounds take the lands in turn, in the map's path order, and the ninth starts
            // again at the first. A level added earlier in that order shifts the lands of those
            // after it.
            const Land& land = kLands[index++ % (sizeof kLands / sizeof kLands[0])];
            if (!drawPng(art, path, "terrain",
                    fixtures::Json::object({{"kind", land.ground}, {"colour", land.colour}}).text(),
                    size.first, size.second, files, error))
                return false;
        } else if (level && ends("/icon.png")) {
            // Chosen by the path's hash and not by `index`, so an icon need not show the same land
            // as its level's background. std::hash may give other values under another standard
            // library.
            const Land& land = kLands[std::hash<std::string> {}(path) % (sizeof kLands / sizeof kLands[0])];
            if (!drawPng(art, path, "landscape",
                    fixtures::Json::object({{"land", land.colour}, {"scene", land.scene}}).text(), size.first,
                    size.second, files, error))
                return false;
        } else if (path.compare(0, 10, "char/head_") == 0) {
            // The lord in blue, the enemies in their ranks' colours.
            const bool lord = path.find("nobunaga") != std::string::npos;
            // When several words match, lord goes before boss and boss before general: a path with
            // both "boss" and "general" gets 8a2a2a and rarity 5.
            const bool boss = path.find("boss") != std::string::npos;
            const bool general = path.find("general") != std::string::npos;
            const std::string parameters = fixtures::Json::object({
                                                                      {"colour",
                                                                          lord          ? "2a4a8a"
                                                                              : boss    ? "8a2a2a"
                                                                              : general ? "7a4a2a"
                                                                                        : "5a5a70"},
                                                                      {"rarity",
                                                                          lord || boss  ? "5"
                                                                              : general ? "3"
                                                                                        : "1"},
                                                                  })
                                               .text();
            if (!drawPng(art, path, "portrait", parameters, size.first, size.second, files, error))
                return false;
        }
    }
    return true;
}

bool addItemPicture(const content::ArtLibrary& art, const std::string& picture, const std::string& kind,
    const std::string& plate, HotFiles& files, std::string* error)
{
    static const char* const kWords[][2] = {{"katana", "weapon"}, {"sword", "weapon"}, {"equip", "weapon"},
        {"armour", "armour"}, {"horse", "horse"}, {"crest", "crest"}, {"scroll", "scroll"},
        {"potion", "consumable"}, {"card", "skill"}, {"coin", "coin"}, {"gold", "gold"}, {"gem", "gem"},
        {"food", "food"}};
    std::string drawn = kind;
    // The first matching row wins, because `drawn` is no longer empty afterwards, so the order of
    // kWords matters: "equip_horse.png" is drawn as a weapon. A given `kind` skips the search, and
    // a name with no known word becomes a chest.
    for (const auto& word : kWords)
        if (drawn.empty() && picture.find(word[0]) != std::string::npos)
            drawn = word[1];
    // The `plate` argument is passed as the template's "back"; the template's own "plate"
    // parameter is fixed at "round".
    return drawPng(art, "item/" + picture, "item",
        fixtures::Json::object({{"kind", drawn.empty() ? std::string("chest") : drawn}, {"plate", "round"},
                                   {"colour", "f0e0c0"}, {"back", plate}})
            .text(),
        80, 80, files, error);
}

}  // namespace hotcontent
