// Writes the seed corpus of every fuzz target, one folder per target under
// the folder given, from the same fixture writers the tests use. Small
// well-formed inputs: the fuzzer mutates from real structure, not from noise.
#include "fuzz/game_seeds.h"
#include "tools/fixtures/Animations.h"
#include "tools/fixtures/Compression.h"
#include "tools/fixtures/DataTables.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Fonts.h"
#include "tools/fixtures/Hierarchies.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/Particles.h"
#include "tools/fixtures/Plists.h"
#include "tools/fixtures/TileMaps.h"
#include "tools/layout/LayoutWriter.h"

#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

using namespace fixtures;

// fuzz/seeds_devserver.cpp
bool devserverSeeds(const std::string& root);

namespace {

// Shared by the helpers below: main sets the root before the first seed, and g_ok, once false,
// stays false and decides the exit status.
std::string g_root;
bool g_ok = true;

void seed(const std::string& target, const std::string& name, const Bytes& bytes)
{
    // The write comes first in the && so that one failure does not stop the later seeds from being
    // written.
    g_ok = writeFile(g_root + "/" + target + "/" + name, bytes) && g_ok;
}

void seed(const std::string& target, const std::string& name, const std::string& text)
{
    seed(target, name, bytesOf(text));
}

// Two frames side by side: a.png is plain, while b.png starts at x 8 and has what a reader must
// undo or look up. It is 4 by 6 cut from a 6 by 8 source, shifted by an offset, rotated, and also
// known as "bee".
std::vector<SheetFrame> sheetFrames()
{
    SheetFrame a;
    a.name = "a.png";
    a.width = 8;
    a.height = 8;
    SheetFrame b;
    b.name = "b.png";
    b.x = 8;
    b.width = 4;
    b.height = 6;
    b.offsetX = 1;
    b.sourceWidth = 6;
    b.sourceHeight = 8;
    b.rotated = true;
    b.aliases = {"bee"};
    return {a, b};
}

// A first byte that picks how the target uses the rest, then the rest.
Bytes tagged(unsigned char tag, const Bytes& rest)
{
    Bytes bytes {tag};
    bytes.insert(bytes.end(), rest.begin(), rest.end());
    return bytes;
}

// A plain gateway message: the 32-byte header "ok,<flag>,<length>,<crc>"
// padded with spaces, then the body; the CRC is that of the payload
// before compression.
Bytes plainMessage(int flag, const Bytes& body, const std::string& payload)
{
    // The checksum covers the payload before compression, while the length written below is that
    // of the body as sent. For a compressed message the two therefore describe different bytes;
    // for flag 0 they describe the same ones.
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(payload.data()),
        static_cast<uInt>(payload.size()));
    std::string header = "ok," + std::to_string(flag) + "," + std::to_string(body.size()) + "," +
        std::to_string(static_cast<unsigned long>(crc));
    // resize would also cut a longer header, but with a one-digit flag and ten digits each for
    // length and checksum the text is 26 characters, so it only ever pads here.
    header.resize(32, ' ');
    Bytes bytes = bytesOf(header);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

// Encodes a layout description and stores the result. A description the encoder rejects is
// reported by name on stderr and fails the run, but no file is written for it and the later seeds
// go on.
void layoutSeed(const std::string& name, const std::string& description)
{
    layoutwriter::Bytes bytes;
    std::string error;
    if (!layoutwriter::encodeLayout(description, &bytes, &error)) {
        std::fprintf(stderr, "vm_fuzz_seeds: %s: %s\n", name.c_str(), error.c_str());
        g_ok = false;
        return;
    }
    // Copied element by element, so the layout writer's byte type need not be the one the fixtures
    // use.
    seed("fuzz_layout", name, Bytes(bytes.begin(), bytes.end()));
}

void hierarchySeeds()
{
    // The three rectangles fill the sheet's width without overlap: 16 for the body, then 8 for
    // each arm, the last ending at 32. The hierarchies below draw on the names "body" and
    // "arm/left", so a rename has to be made in both places.
    SheetFile sheet = sheetOfRects("sheet.png", 32, 32,
        {{"body", 0, 0, 16, 16}, {"arm/left", 16, 0, 8, 16}, {"arm/right", 24, 0, 8, 16}});
    seed("fuzz_hierarchies", "sheet.sprites", sheetXml(sheet));
    seed("fuzz_hierarchies", "still.hanims", hierarchyXml(stillHierarchy(24, 3, {"body", "arm/left"})));

    // Two layers, a motion tween between key frames, a dyed item, events
    // and two ranges.
    HierarchyFile file;
    file.frameRate = 30;
    file.items = {{"body", 0, 0, -1, {}}, {"arm/left", -4, 8, 0, {}}};
    file.symbols = {{"torso", 0, {}}, {"arm", 1, {}}};
    // The two ranges, 0 to 5 and 6 to 9, cover ten frames together, and the events at 2 and 7 fall
    // one in each. The layer durations below must add up to the same ten.
    file.animations = {{"walk", 0, 5, true, {}}, {"wave", 6, 9, false, {}}};
    file.events = {{2, "step", {}}, {7, "hello", {}}};
    HierarchyElement torso;
    HierarchyElement arm;
    // Index into file.symbols above: 1 is the second entry, "arm". Reordering that list would
    // silently change what this element shows.
    arm.symbolIndex = 1;
    arm.x = 6;
    arm.rotation = 30;
    arm.depth = 1;
    arm.alphaPercent = 0.5f;
    arm.redAmount = 20;
    HierarchyKeyFrame still;
    // One key holds the torso for all ten frames, while the arm's layer splits them into 5 and 5,
    // so both layers end together.
    still.duration = 10;
    still.elements = {torso};
    HierarchyKeyFrame swingStart;
    swingStart.duration = 5;
    swingStart.isMotion = true;
    swingStart.elements = {arm};
    HierarchyKeyFrame swingEnd;
    // The second key begins where the first ends: frames 0 to 4 belong to swingStart, so this one
    // is numbered 5.
    swingEnd.id = 5;
    swingEnd.duration = 5;
    // swingStart already holds its own copy of the arm, so these changes reach the end key alone.
    // The tween thus runs from rotation 30 to -30 while scale and skew change too.
    arm.rotation = -30;
    arm.scaleX = 1.5f;
    arm.skewY = 10;
    swingEnd.elements = {arm};
    file.layers = {{"torso", {still}, {}}, {"arm", {swingStart, swingEnd}, {}}};
    seed("fuzz_hierarchies", "tween.hanims", hierarchyXml(file));
}

void tmxSeeds()
{
    TmxTileset inner;
    // Spacing and margin are not zero, so tile positions are not plain multiples of 8: the second
    // tile in a row starts at x 2 + 8 + 1 = 11.
    inner.tileWidth = inner.tileHeight = 8;
    inner.spacing = 1;
    inner.margin = 2;
    inner.image = "tiles.png";
    inner.imageWidth = 64;
    inner.imageHeight = 32;
    inner.tiles = {{0, {{"solid", "true"}}}, {3, {{"name", "door"}}}};

    TmxMap map;
    map.width = 3;
    map.height = 2;
    map.tileWidth = map.tileHeight = 8;
    map.properties = {{"title", "town"}};
    map.tilesets = {inner};
    // Six cells for the 3 by 2 layers, row by row: 1, 2, empty, then 4, a flipped 1, and 3. In the
    // TMX format 0 means no tile and the top bit of a gid marks a horizontal flip. Keep the count
    // equal to width times height when changing either.
    const std::vector<std::uint32_t> gids {1, 2, 0, 4, 0x80000001u, 3};
    // The same grid is written in five encodings, so the files differ only in how the cells are
    // stored; the first of each pair goes into the file name.
    const std::pair<const char*, TmxEncoding> encodings[] = {{"xml", TmxEncoding::Xml},
        {"csv", TmxEncoding::Csv}, {"base64", TmxEncoding::Base64}, {"zlib", TmxEncoding::Base64Zlib},
        {"gzip", TmxEncoding::Base64Gzip}};
    for (const auto& encoding : encodings) {
        TmxLayer layer;
        layer.name = "ground";
        layer.width = 3;
        layer.height = 2;
        layer.gids = gids;
        layer.encoding = encoding.second;
        layer.attributes = {{"opacity", "0.5"}, {"visible", "1"}};
        layer.properties = {{"depth", "2"}};
        // Each pass works on a copy, so the shared map stays without layers for the orientation
        // loop further down.
        TmxMap encoded = map;
        encoded.layers = {layer};
        seed("fuzz_tmx", std::string("layer-") + encoding.first + ".tmx", tmxText(encoded));
    }

    // Objects and properties on every level, in the other orientations.
    TmxObject door;
    door.attributes = {
        {"name", "a"}, {"type", "door"}, {"x", "8"}, {"y", "0"}, {"width", "8"}, {"height", "8"}};
    door.properties = {{"target", "castle"}};
    TmxObject tile;
    // Unlike the door, this object takes its look from a tile: it has a gid and gives no width or
    // height.
    tile.attributes = {{"gid", "2"}, {"x", "16"}, {"y", "8"}};
    TmxObjectGroup group;
    group.attributes = {{"x", "4"}, {"y", "4"}};
    group.properties = {{"layer", "top"}};
    group.objects = {door, tile};
    for (const char* orientation : {"isometric", "hexagonal"}) {
        TmxMap objects = map;
        objects.orientation = orientation;
        TmxLayer layer;
        layer.width = 3;
        layer.height = 2;
        layer.gids = gids;
        objects.layers = {layer};
        objects.objectGroups = {group};
        seed("fuzz_tmx", std::string(orientation) + "-objects.tmx", tmxText(objects));
    }
}

void particleSeeds(const Bytes& png)
{
    // The target reads the first byte as its mode: 0 the whole property
    // list, 1 the rest as the embedded image text, 2 its Base64, 3 the
    // Base64 of its zlib stream.
    ParticleFile gravity;
    gravity.maxParticles = 20;
    gravity.speed = 40;
    gravity.speedVariance = 10;
    gravity.gravityy = -30;
    gravity.angleVariance = 180;
    gravity.particleLifespan = 0.5f;
    gravity.finishParticleSize = 2;
    gravity.textureImageData = embeddedImage(png);
    seed("fuzz_particles", "gravity.plist", tagged(0, bytesOf(plistXml(particleFile(gravity)))));
    ParticleFile radius;
    // Type 1 selects the radius emitter of the particle format, which is driven by radii and
    // rotation per second where the other list uses speed and gravity.
    radius.emitterType = 1;
    radius.maxParticles = 12;
    radius.maxRadius = 40;
    radius.minRadius = 5;
    radius.rotatePerSecond = 90;
    radius.duration = 0.2f;
    radius.textureImageData = embeddedImage(png, false);
    seed("fuzz_particles", "radius.plist", tagged(0, bytesOf(plistXml(particleFile(radius)))));
    seed("fuzz_particles", "image-text", tagged(1, bytesOf(embeddedImage(png))));
    // The rest is the bare PNG in both of these seeds, not encoded text, since the mode byte tells
    // the target which encoding to apply. Mutations therefore reach the image itself.
    seed("fuzz_particles", "image-raw", tagged(2, png));
    seed("fuzz_particles", "image-deflated", tagged(3, png));
}

void jsonSeeds()
{
    // One row with a value of each kind: text with a non-ASCII character, quotes and a line break
    // that need escaping, a whole number, a fraction, a boolean, an empty value and a list. The
    // second row below leaves most columns out and has a negative cost.
    Json row = Json::object({{"ID", "1"}, {"name_sc", "\u8d64 \"red\"\n"}, {"cost", 120}, {"rate", 0.25},
        {"open", true}, {"parent", Json()}, {"tags", Json::array({"a", "b"})}});
    seed("fuzz_json", "table.json",
        dataTable("items", "item", {row, Json::object({{"ID", "2"}, {"cost", -3}})}).text());
    // The gold of 1e12 and the time value go through the number path with different C++ types, a
    // double and a long long; 1e12 is also more than 32 bits can hold.
    seed("fuzz_json", "reply.json",
        Json::object(
            {{"result",
                 Json::array({Json::object({{"err", 0}, {"gold", 1e12}}), Json::object({{"err", -1}})})},
                {"t", 1700000000LL}})
            .text());
    // Edge cases of writing and reading back: negative zero, a number that needs an exponent, an
    // empty string, and a string whose backslash and tab must be escaped.
    seed("fuzz_json", "scalars.json", Json::array({0, -0.0, 1.5e-7, "", "\\/\t", false, Json()}).text());
}

void requestCodecSeeds()
{
    // The target reads the first byte as its mode: even, the rest is a plain
    // message that it seals itself; odd, the rest is taken as it stands.
    const std::string payload = R"({"result":[{"err":0,"gold":120,"items":[1,2,3]}],"t":1700000000})";
    // Flags 0, 1 and 2 go with a body that is stored, zlib and gzip. The payload is the same each
    // time, so the three headers carry the same checksum and differ in flag and length.
    seed("fuzz_request_codec", "plain", tagged(0, plainMessage(0, bytesOf(payload), payload)));
    seed("fuzz_request_codec", "zlib", tagged(0, plainMessage(1, zlibBytes(bytesOf(payload)), payload)));
    seed("fuzz_request_codec", "gzip", tagged(0, plainMessage(2, gzipBytes(bytesOf(payload)), payload)));
    // An odd first byte, so the target takes this gzip stream as it stands, without a header in
    // front.
    seed("fuzz_request_codec", "gzip-stream", tagged(1, gzipBytes(bytesOf(payload))));
}

// The inputs a target once stopped on, kept in fuzz/findings/<target>/ of
// the source tree: each run of the target replays them first, so a fault
// mended there stays mended.
void keptFindings()
{
    namespace fs = std::filesystem;
    // The error_code forms report a listing failure here instead of throwing. A missing findings
    // folder sets it too, and the last line then fails the run.
    std::error_code error;
    const fs::path kept = fs::path(VM_SOURCE_DIR) / "fuzz" / "findings";
    for (fs::directory_iterator target(kept, error), end; !error && target != end; target.increment(error)) {
        // Loose files beside the target folders are skipped, as the folder's name is what tells
        // which target an input belongs to.
        if (!target->is_directory())
            continue;
        std::error_code inner;
        for (fs::directory_iterator file(target->path(), inner); !inner && file != end;
             file.increment(inner)) {
            const Bytes bytes = readFile(file->path().string());
            // Empty contents count as a failed read, so a kept input of zero bytes would fail the
            // whole run.
            if (bytes.empty())
                g_ok = false;
            else
                seed(
                    target->path().filename().string(), "finding-" + file->path().filename().string(), bytes);
        }
        // A folder that could not be listed to its end fails the run, but the outer loop goes on
        // with the next target.
        g_ok = !inner && g_ok;
    }
    g_ok = !error && g_ok;
}

}  // namespace

// Exits with 2 for a wrong call, 1 when a seed failed and 0 when all were written. Steps do not
// stop at a failure, so a run that ends with 1 may still leave a usable part of the corpus behind.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vm_fuzz_seeds FOLDER\n");
        return 2;
    }
    g_root = argv[1];
    // One colour is opaque and the other has alpha 128, so formats that keep transparency have
    // something to store. The picture is shared by the image, TGA and particle seeds.
    const Image picture = Image::checker(8, 8, Rgba {200, 30, 30, 255}, Rgba {20, 20, 220, 128}, 2);

    seed("fuzz_image", "rgba.png", pngBytes(picture));
    seed("fuzz_image", "grey.png", pngBytes(picture, PngKind::Gray));
    seed("fuzz_image", "photo.jpg", jpegBytes(picture, 80));
    const std::string tiff = g_root + "/fuzz_image/alpha.tiff";
    // writeTiff takes a path and writes the file itself, so this seed goes round seed() and has to
    // add its result to g_ok by hand.
    g_ok = writeTiff(tiff, picture, true) && g_ok;

    seed("fuzz_pvr", "rgba8888.pvr", pvrV2Image(4, 4, 0x12, 3));
    seed("fuzz_pvr", "rgb565.pvr", pvrV2Image(8, 2, 0x13));
    seed("fuzz_pvr", "pvrtc4.pvr", pvrV2Image(8, 8, 0x19, 2));

    // The same two frames in formats 0 to 3, so the files show a reader each arrangement of equal
    // content.
    for (int format = 0; format <= 3; ++format)
        seed("fuzz_sprite_sheet", "format" + std::to_string(format) + ".plist",
            plistXml(spriteSheet(format, sheetFrames(), format == 0 ? "" : "atlas.png")));

    AnimationEntry walk;
    walk.name = "walk";
    walk.steps = {
        AnimationStep("a.png"), AnimationStep("b.png", 2, {{"event", "step"}}), AnimationStep("c.png")};
    walk.loops = 2;
    walk.restore = 1;
    for (int format : {0, 1, 2})
        seed("fuzz_animations", "format" + std::to_string(format) + ".plist",
            plistXml(animationList(format, {walk}, {"sheet.plist"})));

    // firstChar 48 is the code of '0', matching the digits the texture is named for. The same list
    // is used again as a SAX seed below.
    PlistValue atlas = PlistValue::dict();
    atlas.set("version", PlistValue::integer(1))
        .set("textureFilename", PlistValue::string("digits.png"))
        .set("itemWidth", PlistValue::integer(16))
        .set("itemHeight", PlistValue::integer(24))
        .set("firstChar", PlistValue::integer(48));
    seed("fuzz_char_atlas", "digits.plist", plistXml(atlas));

    seed("fuzz_user_default", "settings.xml",
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<userDefaultRoot><level>3</level><sound>true</sound>"
        "<name>a &amp; b</name><volume>0.500000</volume></userDefaultRoot>\n");
    seed("fuzz_user_default", "empty.xml", "<?xml version=\"1.0\"?>\n<userDefaultRoot/>\n");
    // Numbers no int holds, where the target converts them.
    seed("fuzz_user_default", "out-of-range.xml",
        "<?xml version=\"1.0\"?>\n<userDefaultRoot><level>2147483647</level><sound>true</sound>"
        "<volume>1e300</volume></userDefaultRoot>\n");
    // Common C number parsing accepts "nan" as a double, yet it has no int value and compares
    // false with every bound.
    seed("fuzz_user_default", "not-a-number.xml",
        "<?xml version=\"1.0\"?>\n<userDefaultRoot><volume>nan</volume></userDefaultRoot>\n");

    // Packs attributes, nested elements, text, a comment and a CDATA section with angle brackets
    // into one small document.
    seed("fuzz_sax", "map.xml",
        "<?xml version=\"1.0\"?>\n<map width=\"2\" height=\"1\"><layer name=\"l\"><data>1,2</data></layer>"
        "<!-- note --><![CDATA[raw <text>]]></map>\n");
    seed("fuzz_sax", "plist.xml", plistXml(atlas));

    seed("fuzz_plist", "sheet.plist", plistXml(spriteSheet(2, sheetFrames(), "atlas.png")));
    // Image type 10 is run-length encoded true colour and type 3 is uncompressed grey, so the two
    // seeds take different decoding paths.
    seed("fuzz_tga", "rle.tga", tgaBytes(picture, TgaOptions {10, 32, false}));
    seed("fuzz_tga", "grey.tga", tgaBytes(picture, TgaOptions {3, 8, true}));
    // The same 256 bytes in two containers, both for the one target.
    seed("fuzz_ccz", "pattern.ccz", cczBytes(patternBytes(256)));
    seed("fuzz_ccz", "pattern.gz", gzipBytes(patternBytes(256)));
    seed("fuzz_fnt", "grid.fnt", fntText(gridFont("AV01", 8, 8, 9, 10)));

    hierarchySeeds();
    tmxSeeds();
    particleSeeds(pngBytes(picture));
    jsonSeeds();
    requestCodecSeeds();
    // These two writers live in other files and cannot reach g_ok, so they return their result.
    // Calling them left of && keeps them running after an earlier failure.
    g_ok = devserverSeeds(g_root) && g_ok;
    g_ok = writeGameSeeds(g_root) && g_ok;
    keptFindings();
    // Layout files with every standard loader the reader has without a
    // resource, a timeline and a nested file it cannot find.
    layoutSeed("nodes.ccbi", R"({
      "sequences": [{"name": "open", "id": 0, "duration": 1, "chained": 1}, {"name": "idle", "id": 1}],
      "autoPlay": 0,
      "root": {"class": "CCLayer", "properties": [{"type": "Size", "name": "contentSize", "value": [480, 320]}],
        "children": [
          {"class": "CCLayerColor", "member": "shade", "properties": [
            {"type": "Color3", "name": "color", "value": [10, 20, 30]},
            {"type": "Byte", "name": "opacity", "value": 128},
            {"type": "BlendFunc", "name": "blendFunc", "value": [770, 771]},
            {"type": "Size", "name": "contentSize", "value": [50, 50], "sizeType": 1}]},
          {"class": "CCLayerGradient", "properties": [
            {"type": "Color3", "name": "startColor", "value": [255, 0, 0]},
            {"type": "Point", "name": "vector", "value": [0, -1]}]},
          {"class": "CCSprite", "member": "mover",
           "timelines": [{"sequence": 0, "properties": [
             {"name": "position", "type": "Position", "keyframes": [
               {"time": 0, "value": [0, 0]}, {"time": 0.5, "easing": "elasticOut", "option": 0.3, "value": [100, 0]}]},
             {"name": "opacity", "type": "Byte", "keyframes": [{"time": 0.25, "value": 0}, {"time": 0.75, "value": 255}]},
             {"name": "rotation", "type": "Degrees", "keyframes": [{"time": 0, "value": 350}]}]}],
           "properties": [
             {"type": "Position", "name": "position", "value": [10, 20], "positionType": 4},
             {"type": "ScaleLock", "name": "scale", "value": [1.5, 2], "scaleType": 1},
             {"type": "Flip", "name": "flip", "value": [true, false]},
             {"type": "SpriteFrame", "name": "displayFrame", "value": ["", "missing.png"]}]},
          {"class": "CCLabelTTF", "properties": [
            {"type": "Text", "name": "string", "value": "Edo"},
            {"type": "FontTTF", "name": "fontName", "value": "Sans"},
            {"type": "FloatScale", "name": "fontSize", "value": 12},
            {"type": "IntegerLabeled", "name": "horizontalAlignment", "value": 1}]},
          {"class": "CCMenu", "children": [
            {"class": "CCMenuItemImage", "member": "close", "properties": [
              {"type": "Block", "name": "block", "value": {"selector": "onClose", "target": "owner"}},
              {"type": "Check", "name": "isEnabled", "value": false}]}]},
          {"class": "CCBFile", "properties": [{"type": "CCBFile", "name": "ccbFile", "value": "parts/row.ccbi"}]},
          {"class": "CCNode", "extraProperties": [{"type": "String", "name": "kind", "value": "gate"}],
           "properties": [{"type": "Integer", "name": "tag", "value": -7}]}]}})");
    // Sets "floats" to "raw", which the layout above leaves out, and adds a control button, a
    // scroll view and a particle system. The paired types carry two values at once: life has two
    // numbers, and startColor has eight, which is four channels twice.
    layoutSeed("controls.ccbi", R"({"floats": "raw", "root": {"class": "CCNode", "children": [
      {"class": "CCControlButton", "properties": [
        {"type": "String", "name": "title|1", "value": "OK"},
        {"type": "Color3", "name": "titleColor|1", "value": [1, 2, 3]},
        {"type": "BlockCCControl", "name": "ccControl", "value": {"selector": "onPress", "events": 32}}]},
      {"class": "CCScrollView", "properties": [
        {"type": "Size", "name": "contentSize", "value": [100, 200]},
        {"type": "IntegerLabeled", "name": "direction", "value": 1},
        {"type": "Float", "name": "zoom", "value": 1}]},
      {"class": "CCParticleSystemQuad", "properties": [
        {"type": "IntegerLabeled", "name": "emitterMode", "value": 0},
        {"type": "Integer", "name": "totalParticles", "value": 10},
        {"type": "FloatVar", "name": "life", "value": [1, 0.5]},
        {"type": "Color4FVar", "name": "startColor", "value": [1, 1, 1, 1, 0, 0, 0, 0]}]}]}})");

    if (!g_ok)
        std::fprintf(stderr, "vm_fuzz_seeds: could not write every seed under %s\n", g_root.c_str());
    return g_ok ? 0 : 1;
}
