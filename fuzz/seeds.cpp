// Writes the seed corpus of every fuzz target, one folder per target under
// the folder given, from the same fixture writers the tests use. Small
// well-formed inputs: the fuzzer mutates from real structure, not from noise.
#include "tools/fixtures/Animations.h"
#include "tools/fixtures/Compression.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Fonts.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/Plists.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace fixtures;

namespace {

std::string g_root;
bool g_ok = true;

void seed(const std::string& target, const std::string& name, const Bytes& bytes)
{
    g_ok = writeFile(g_root + "/" + target + "/" + name, bytes) && g_ok;
}

void seed(const std::string& target, const std::string& name, const std::string& text)
{
    seed(target, name, bytesOf(text));
}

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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: vm_fuzz_seeds FOLDER\n");
        return 2;
    }
    g_root = argv[1];
    const Image picture = Image::checker(8, 8, Rgba {200, 30, 30, 255}, Rgba {20, 20, 220, 128}, 2);

    seed("fuzz_image", "rgba.png", pngBytes(picture));
    seed("fuzz_image", "grey.png", pngBytes(picture, PngKind::Gray));
    seed("fuzz_image", "photo.jpg", jpegBytes(picture, 80));
    const std::string tiff = g_root + "/fuzz_image/alpha.tiff";
    g_ok = writeTiff(tiff, picture, true) && g_ok;

    seed("fuzz_pvr", "rgba8888.pvr", pvrV2Image(4, 4, 0x12, 3));
    seed("fuzz_pvr", "rgb565.pvr", pvrV2Image(8, 2, 0x13));
    seed("fuzz_pvr", "pvrtc4.pvr", pvrV2Image(8, 8, 0x19, 2));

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

    seed("fuzz_sax", "map.xml",
        "<?xml version=\"1.0\"?>\n<map width=\"2\" height=\"1\"><layer name=\"l\"><data>1,2</data></layer>"
        "<!-- note --><![CDATA[raw <text>]]></map>\n");
    seed("fuzz_sax", "plist.xml", plistXml(atlas));

    seed("fuzz_plist", "sheet.plist", plistXml(spriteSheet(2, sheetFrames(), "atlas.png")));
    seed("fuzz_tga", "rle.tga", tgaBytes(picture, TgaOptions {10, 32, false}));
    seed("fuzz_tga", "grey.tga", tgaBytes(picture, TgaOptions {3, 8, true}));
    seed("fuzz_ccz", "pattern.ccz", cczBytes(patternBytes(256)));
    seed("fuzz_ccz", "pattern.gz", gzipBytes(patternBytes(256)));
    seed("fuzz_fnt", "grid.fnt", fntText(gridFont("AV01", 8, 8, 9, 10)));

    if (!g_ok)
        std::fprintf(stderr, "vm_fuzz_seeds: could not write every seed under %s\n", g_root.c_str());
    return g_ok ? 0 : 1;
}
