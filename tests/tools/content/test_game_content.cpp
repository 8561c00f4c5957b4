// The content writer: every kind of description turned into its file,
// pictures drawn from templates with their parameters, files no description
// names any more removed, faults in descriptions named and nothing changed by
// them, and the tree the build wrote for the game holding every file the
// game's own tables name.
#include "tools/content/GameContent.h"

#include "tools/content/Art.h"
#include "tools/content/BitmapFonts.h"

#include "engine/hierarchies/CCHierarchiesSpriteAnimation.h"
#include "engine/hierarchies/CCHierarchiesSpriteSheet.h"
#include "engine/platform/CCImage.h"
#include "engine/text/CCBMFontConfiguration.h"
#include "game/foundation/json/JsonBox.h"
#include "tools/fixtures/Audio.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"
#include "tools/layout/LayoutWriter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A template with a parameter of every kind: an inset rectangle of `colour`
// with a darker edge, round or square, and a label fitted to it.
const char kSwatch[] = R"(<!--parameters {"colour": {"colour": "204080"}, "label": {"text": ""},
  "kind": {"choice": ["square", "round"]}, "inset": {"number": 2, "min": 0, "max": 10}} -->
<svg xmlns="http://www.w3.org/2000/svg" width="{{w}}" height="{{h}}" class="{{kind}}">
  <style>.square .round { display: none } .round .square { display: none }</style>
  <rect class="square" x="{{inset}}" y="{{inset}}" width="{{w - 2 * inset}}" height="{{h - 2 * inset}}"
        fill="{{colour}}" stroke="{{colour.dark}}" stroke-width="{{(inset > 0) * 2}}"/>
  <circle class="round" cx="{{w / 2}}" cy="{{h / 2}}" r="{{min(w, h) / 2 - inset}}" fill="{{colour}}"/>
  <text id="label" x="{{w / 2}}" y="{{h / 2}}" dominant-baseline="central" text-anchor="middle"
        font-family="{{font}}" font-weight="bold" font-size="{{fit(label, w - 2 * inset - 4, h - 4)}}"
        fill="{{colour.ink}}">{{label}}</text>
</svg>)";

// The smallest layout the tests need: a root with one named child. The same text serves as a good
// layout in its feature's folder and as a misplaced one directly under layouts.
const char kPanel[] =
    R"({"root": {"class": "CCNode", "children": [{"class": "CCLayerColor", "member": "m_pBack"}]}})";

// Every file below `folder`, relative, the writer's list of them included.
std::set<std::string> filesBelow(const std::string& folder)
{
    // With the error code passed in, a folder that does not exist gives an empty set instead of an
    // exception. Paths use forward slashes, so they compare with the names written in the tests.
    std::set<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file())
            files.insert(entry.path().lexically_relative(folder).generic_string());
    return files;
}

// Reads and decodes a file and checks its pixel size. An empty file fails before the decoder is
// asked. The caller owns the image and can read its pixels after a true result; a size mismatch
// returns false although the picture was decoded.
bool decodes(const std::string& path, engine::CCImage::EImageFormat format, int width, int height,
    engine::CCImage* image)
{
    const fixtures::Bytes bytes = fixtures::readFile(path);
    return !bytes.empty() &&
        image->initWithEncodedData(bytes.data(), static_cast<int>(bytes.size()), format) &&
        image->getPixelWidth() == width && image->getPixelHeight() == height;
}

// A small source tree with at least one valid description of each kind, and a separate output
// folder, both fresh for each test. A test adds or changes one part and calls run, so a failure
// points at that part and not at the rest of the tree.
class GameContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // One picture for each of the two formats. The folder decides how a description is read,
        // not the file name: images, sounds and sheets each have a ui.json.
        write("images/ui.json",
            R"({"images": [{"name": "ui/box.png", "size": [64, 32], "colour": "204080", "label": "BOX"},
                           {"name": "photo.jpg", "size": [20, 10], "colour": "ffffff"}]})");
        // A frequency of 0 asks for silence of the given length, which the first test compares
        // with zero samples.
        write("sounds/ui.json",
            R"({"sounds": [{"name": "sound/click.wav", "milliseconds": 50, "frequency": 1000},
                                              {"name": "sound/quiet.wav", "milliseconds": 20, "frequency": 0}]})");
        // The newline at the end matters: the first test expects the table copied byte for byte,
        // not parsed and written anew.
        write("tables/story.json", "{\"base\": {\"base\": []}}\n");
        // A table below subfolders keeps them: this one must come out as json/level/1/data.json.
        write("tables/level/1/data.json", "[1, 2]");
        // The feature folder title is dropped from the output path and deeper folders are kept:
        // these become ccb_sc/panel.ccbi and ccb_sc/parts/row.ccbi.
        write("layouts/title/panel.json", kPanel);
        write("layouts/title/parts/row.json", kPanel);
        // Two frames of different height, the first a single transparent pixel, so the packed
        // picture shows both where a frame is placed and that its alpha survives.
        write("sheets/ui.json", R"({"sheets": [{"name": "ui/parts.plist", "frames": [
            {"name": "dot.png", "size": [1, 1], "colour": "00000000", "label": ""},
            {"name": "bar.png", "size": [30, 6], "colour": "ff0000"}]}]})");
        // Twelve frames have indices 0 to 11 and an animation's end is included, so run covers the
        // whole length. Only idle asks to loop.
        write("hierarchies/fx.json", R"({"hierarchies": [{"name": "anim/fx_ring", "size": [20, 10],
            "colour": "ffd96a50", "label": "", "frameRate": 24, "frames": 12,
            "animations": [{"name": "run", "start": 0, "end": 11}, {"name": "idle", "start": 2, "end": 5, "loop": true}]}]})");
        write("scripts/router.lua", "routerURL = os.getenv(\"X\")\n");
        // A template makes no file by itself; it is drawn only when a description names it as its
        // art.
        write("art/swatch.svg", kSwatch);
        // A file at the top of the source tree, outside the content folders, must be neither an
        // error nor copied.
        write("README.md", "not read");
    }

    void write(const std::string& name, const std::string& text)
    {
        // A fatal failure here leaves only this helper; the calling test goes on and fails later
        // on the missing file.
        ASSERT_TRUE(fixtures::writeFile(source.file(name), text));
    }
    std::string in(const std::string& name) const { return out.file("res/" + name); }

    // Each call writes into the same res folder, so a second call in a test meets the output of
    // the first. The tests of changed and removed files depend on that. Both pointers may be null
    // when a test does not need the message or the list.
    bool run(std::string* error = nullptr, std::vector<std::string>* written = nullptr)
    {
        return content::writeGameContent(source.path(), out.file("res"), error, written);
    }

    // Both temporary folders belong to the fixture object, and Google Test makes a new one for
    // each test, so no output is left for the next.
    fixtures::TempDir source;
    fixtures::TempDir out;
};

// Runs the writer once over the tree of SetUp, then checks the list of files, and after that the
// content of each kind with the decoder or reader the engine uses, or against the exact bytes
// expected.
TEST_F(GameContentTest, EveryDescriptionBecomesItsFile)
{
    std::string error;
    std::vector<std::string> written;
    ASSERT_TRUE(run(&error, &written)) << error;
    // One description can make several files: a sheet gives a list and a picture, a hierarchical
    // sprite gives its sheet, its animations and a picture.
    const std::set<std::string> expected = {"ui/box.png", "photo.jpg", "sound/click.wav", "sound/quiet.wav",
        "json/story.json", "json/level/1/data.json", "ccb_sc/panel.ccbi", "ccb_sc/parts/row.ccbi",
        "ui/parts.plist", "ui/parts.png", "anim/fx_ring.sprites", "anim/fx_ring.hanims", "anim/fx_ring.png",
        "router.lua"};
    // Compared as sets, so the order in which the writer reports its files does not matter.
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), expected);
    std::set<std::string> onDisk = expected;
    // The writer's own record is on disk but is not reported among the written files.
    onDisk.insert(".content-files");
    EXPECT_EQ(filesBelow(out.file("res")), onDisk);

    // Pictures: the colour inside a darker border, the label in white on a
    // dark colour.
    engine::CCImage box;
    ASSERT_TRUE(decodes(in("ui/box.png"), engine::CCImage::kFormatPNG, 64, 32, &box));
    // Four bytes a pixel, rows of 64 pixels from the top: pixel (4, 4) starts at byte (4 * 64 + 4)
    // * 4 = 1040.
    auto pixel = [&](int x, int y) { return box.getPixelData() + (static_cast<size_t>(y) * 64 + x) * 4; };
    // The border is three fifths of the colour in whole numbers: red 32 * 3 / 5 = 19 and blue 128
    // * 3 / 5 = 76. Pixel (4, 4) already lies inside it and has the full blue of 128.
    EXPECT_EQ(pixel(0, 0)[0], 0x20 * 3 / 5);
    EXPECT_EQ(pixel(0, 0)[2], 0x80 * 3 / 5);
    EXPECT_EQ(pixel(4, 4)[2], 0x80);
    // Counts bright pixels. The fill has red 32 and green 64 and the border is darker still, so
    // values over 200 can only come from the label.
    int ink = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ink += pixel(x, y)[0] > 200 && pixel(x, y)[1] > 200;
    EXPECT_GT(ink, 10);
    engine::CCImage photo;
    // Only the size is checked, because JPEG is lossy and its pixels need not match the colour
    // exactly.
    EXPECT_TRUE(decodes(in("photo.jpg"), engine::CCImage::kFormatJPEG, 20, 10, &photo));

    // Sounds, tables and layout files: what their writers make, bytes as given.
    EXPECT_EQ(fixtures::readFile(in("sound/click.wav")), fixtures::wavBytes(fixtures::sineTone(50, 1000)));
    // The tone of frequency 0 is used only for its length: the file must hold as many samples as
    // 20 milliseconds take, each of them 0.
    EXPECT_EQ(fixtures::readFile(in("sound/quiet.wav")),
        fixtures::wavBytes(std::vector<std::int16_t>(fixtures::sineTone(20, 0).size(), 0)));
    EXPECT_EQ(fixtures::readFile(in("json/story.json")), fixtures::bytesOf("{\"base\": {\"base\": []}}\n"));
    layoutwriter::Bytes layout;
    // The expected bytes come from the layout writer called directly on the same text, so this
    // checks that the content writer passes a layout through without changing its result.
    ASSERT_TRUE(layoutwriter::encodeLayout(kPanel, &layout, &error));
    EXPECT_EQ(fixtures::readFile(in("ccb_sc/parts/row.ccbi")), layout);
    EXPECT_EQ(fixtures::readFile(in("router.lua")), fixtures::bytesOf("routerURL = os.getenv(\"X\")\n"));

    // A sheet: its frames side by side in the picture it names.
    const fixtures::Bytes list = fixtures::readFile(in("ui/parts.plist"));
    const std::string listText(list.begin(), list.end());
    // The list names its picture without the ui folder, although both files are written into it.
    EXPECT_NE(listText.find("<string>parts.png</string>"), std::string::npos);
    EXPECT_NE(listText.find("<key>dot.png</key>"), std::string::npos);
    // The dot takes column 0, so the bar starts at x 1 with its own size of 30 by 6. Together they
    // make a picture 31 wide, as high as the taller frame.
    EXPECT_NE(listText.find("{{1,0},{30,6}}"), std::string::npos);
    engine::CCImage parts;
    ASSERT_TRUE(decodes(in("ui/parts.png"), engine::CCImage::kFormatPNG, 31, 6, &parts));
    EXPECT_EQ(parts.getPixelData()[3], 0);  // the transparent dot
    // Row 3, column 15 is pixel 3 * 31 + 15 = 108, whose red byte is at 432. It lies well inside
    // the bar.
    EXPECT_EQ(parts.getPixelData()[(3 * 31 + 15) * 4], 0xff);  // the red bar

    // A hierarchical sprite: one picture, centred on the origin, on every
    // frame, with the animations described.
    const fixtures::Bytes sheetBytes = fixtures::readFile(in("anim/fx_ring.sprites"));
    engine::CCHierarchiesSpriteSheet sheet;
    sheet.readData(sheetBytes.data(), sheetBytes.size());
    // As with the sheet, the picture is named without its folder.
    EXPECT_EQ(sheet.getImageName(), "fx_ring.png");
    engine::CCHierarchiesSpriteSheet::SpriteDefinition ring;
    // The sprite goes by the last part of the description's name, so anim/fx_ring is looked up as
    // fx_ring.
    ASSERT_TRUE(sheet.getSpriteDefinition("fx_ring", ring));
    EXPECT_EQ(ring.w, 20);
    EXPECT_EQ(ring.h, 10);
    const fixtures::Bytes animationBytes = fixtures::readFile(in("anim/fx_ring.hanims"));
    engine::CCHierarchiesSpriteAnimation animation;
    animation.readData(animationBytes.data(), animationBytes.size());
    EXPECT_EQ(animation.getFrameRate(), 24);
    engine::CCHierarchiesSpriteAnimation::AnimationInfo run, idle;
    ASSERT_TRUE(animation.getAnimation("run", run));
    ASSERT_TRUE(animation.getAnimation("idle", idle));
    EXPECT_EQ(run.startFrameIndex, 0);
    EXPECT_EQ(run.endFrameIndex, 11);
    EXPECT_TRUE(idle.loop);
    std::vector<std::vector<engine::CCHierarchiesSpriteAnimation::Element>> frame;
    // Frame 11 is the last of the twelve, so finding the picture there shows that it lasts to the
    // end. The ASSERT also guards the indexing below.
    ASSERT_EQ(animation.getFrameElements(11, frame), 1);
    // A sprite of 20 by 10 centred on the origin is placed at minus half its width, -10, and half
    // its height, 5.
    EXPECT_FLOAT_EQ(frame[0][0].x, -10.0f);
    EXPECT_FLOAT_EQ(frame[0][0].y, 5.0f);
    engine::CCImage picture;
    EXPECT_TRUE(decodes(in("anim/fx_ring.png"), engine::CCImage::kFormatPNG, 20, 10, &picture));
}

// The RGBA bytes of one pixel of a decoded picture.
std::vector<int> rgbaAt(const engine::CCImage& image, int x, int y)
{
    // The row length comes from the image itself. Coordinates are not checked, so callers first
    // make sure of the size with decodes.
    const unsigned char* p = image.getPixelData() + (static_cast<size_t>(y) * image.getPixelWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Draws one template through each kind of description that takes art, and reads single pixels at
// places where the size, a parameter or a default must show.
TEST_F(GameContentTest, TemplatesDrawAtTheAskedSizeWithTheirParameters)
{
    // Each picture changes only some parameters, so the others must fall back to the template's
    // defaults: red.png keeps the inset of 2, and plain.png also keeps the colour 204080.
    write("images/art.json", R"({"images": [
        {"name": "art/red.png", "size": [40, 20], "art": "swatch", "colour": "ff0000"},
        {"name": "art/plain.png", "size": [30, 30], "art": "swatch"},
        {"name": "art/round.png", "size": [30, 30], "art": "swatch", "kind": "round", "colour": "00ff00", "inset": 0},
        {"name": "art/word.png", "size": [60, 20], "art": "swatch", "colour": "202020", "label": "ATTACK"}]})");
    // A plain frame beside a drawn one, to show that both kinds can share a sheet. The drawn frame
    // covers columns 10 to 29 of the picture.
    write("sheets/art.json", R"({"sheets": [{"name": "art/sheet.plist", "frames": [
        {"name": "a.png", "size": [10, 10], "colour": "ffffff"},
        {"name": "b.png", "size": [20, 10], "art": "swatch", "colour": "0000ff", "inset": 0}]}]})");
    write("hierarchies/art.json", R"({"hierarchies": [{"name": "art/fx", "size": [16, 16], "art": "swatch",
        "colour": "ffff00", "frameRate": 12, "frames": 2, "animations": [{"name": "run", "start": 0, "end": 1}]}]})");
    std::string error;
    ASSERT_TRUE(run(&error)) << error;

    // The points follow from the template. With an inset of 2 the edge line is 2 wide and covers 1
    // to 3, so pixel (0, 0) stays clear. The circle in round.png has radius 15 around (15, 15),
    // and pixel (1, 1) is about 19 away from the centre.
    const struct {
        const char* file;
        int width, height, x, y;
        std::vector<int> rgba;
    } cases[] = {
        {"art/red.png", 40, 20, 20, 10, {0xff, 0, 0, 0xff}},  // the parameter's colour inside
        {"art/red.png", 40, 20, 0, 0, {0, 0, 0, 0}},  // clear outside the inset
        {"art/plain.png", 30, 30, 15, 15, {0x20, 0x40, 0x80, 0xff}},  // the template's default
        {"art/round.png", 30, 30, 15, 15, {0, 0xff, 0, 0xff}},  // the other shape of the choice
        {"art/round.png", 30, 30, 1, 1, {0, 0, 0, 0}},  // the round one's corner stays clear
        {"art/sheet.png", 30, 10, 20, 5, {0, 0, 0xff, 0xff}},  // a sheet frame beside a plain one
        {"art/fx.png", 16, 16, 8, 8, {0xff, 0xff, 0, 0xff}},  // a hierarchy's picture
    };
    for (const auto& c : cases) {
        // Several cases share a file, so the trace names the pixel as well.
        SCOPED_TRACE(std::string(c.file) + " at " + std::to_string(c.x) + "," + std::to_string(c.y));
        engine::CCImage image;
        ASSERT_TRUE(decodes(in(c.file), engine::CCImage::kFormatPNG, c.width, c.height, &image));
        EXPECT_EQ(rgbaAt(image, c.x, c.y), c.rgba);
    }

    // The label in light ink on the dark swatch, its ends inside the
    // rectangle the template leaves for it.
    engine::CCImage word;
    ASSERT_TRUE(decodes(in("art/word.png"), engine::CCImage::kFormatPNG, 60, 20, &word));
    // Starting values for a search that finds nothing. They would pass the two checks of the
    // edges, but then right - left is -61 and the last check fails, so a missing label is still
    // noticed.
    int left = 60, right = -1;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 60; ++x)
            if (rgbaAt(word, x, y)[0] > 0xc0) {
                // Widens the range to each bright column. The swatch's own red is only 0x20, so
                // the limit of 0xc0 picks out the label.
                left = std::min(left, x);
                right = std::max(right, x);
            }
    // The template fits the label into 60 - 2 * 2 - 4 = 52 units centred on 30, which runs from 4
    // to 56.
    EXPECT_GE(left, 4);
    EXPECT_LE(right, 56);
    EXPECT_GT(right - left, 30);  // fitted to the room, not shrunk to a dot
}

// A picture drawn from a template outside the descriptions: the same
// parameters, the same checks.
TEST_F(GameContentTest, ATemplateDrawsFromItsParametersAlone)
{
    // The library reads the templates straight from the source tree; no description and no output
    // folder take part here.
    content::ArtLibrary art;
    std::string error;
    ASSERT_TRUE(art.load(source.file("art"), &error)) << error;
    fixtures::Image image;
    ASSERT_TRUE(
        art.draw("swatch", R"({"colour": "00ff00", "kind": "round", "inset": 0})", 12, 12, &image, &error))
        << error;
    // At 12 by 12 with no inset the circle has radius 6: the middle pixel is filled and the corner
    // lies outside it.
    EXPECT_EQ(image.at(6, 6), (fixtures::Rgba {0, 0xff, 0, 0xff}));
    EXPECT_EQ(image.at(0, 0).a, 0);
    // The template allows an inset of 0 to 10, so 99 must be refused with the parameter's name and
    // its range in the message.
    EXPECT_FALSE(art.draw("swatch", R"({"inset": 99})", 12, 12, &image, &error));
    EXPECT_NE(error.find("inset: expected a number from 0 to 10"), std::string::npos) << error;
    // Parameters must be an object; JSON that reads well but is an array is refused too.
    EXPECT_FALSE(art.draw("swatch", "[1]", 12, 12, &image, &error));
    EXPECT_NE(error.find("not a JSON object"), std::string::npos) << error;
}

// The description stays the same between the two runs and only the template's text differs, so a
// writer that compared descriptions alone would leave the old picture in place.
TEST_F(GameContentTest, AChangedTemplateDrawsAgain)
{
    write("images/art.json", R"({"images": [{"name": "art/plain.png", "size": [8, 8], "art": "swatch"}]})");
    ASSERT_TRUE(run());
    engine::CCImage before;
    ASSERT_TRUE(decodes(in("art/plain.png"), engine::CCImage::kFormatPNG, 8, 8, &before));
    // In 8 by 8 pixels the edge line covers 1 to 3 and 5 to 7, which leaves pixels 3 and 4 of each
    // side as pure fill. That is why (4, 4) is read.
    EXPECT_EQ(rgbaAt(before, 4, 4), (std::vector<int> {0x20, 0x40, 0x80, 0xff}));

    std::string changed = kSwatch;
    // The colour's default is the only place where 204080 stands in the template, so replacing the
    // first match changes just the default.
    changed.replace(changed.find("204080"), 6, "c0ffee");
    write("art/swatch.svg", changed);
    std::string error;
    ASSERT_TRUE(run(&error)) << error;
    engine::CCImage after;
    ASSERT_TRUE(decodes(in("art/plain.png"), engine::CCImage::kFormatPNG, 8, 8, &after));
    EXPECT_EQ(rgbaAt(after, 4, 4), (std::vector<int> {0xc0, 0xff, 0xee, 0xff}));
}

// The first run leaves its record of what it made. The second must remove what has lost its
// description, with folders that become empty, and leave files that are not its own.
TEST_F(GameContentTest, FilesNoLongerDescribedGo)
{
    ASSERT_TRUE(run());
    // Something the writer did not make stays.
    ASSERT_TRUE(fixtures::writeFile(in("level/1/extra.txt"), std::string("mine")));
    // Each of these two is the only file in its folder, so the output folders parts and level must
    // go with them. panel.json stays, so ccb_sc itself is kept.
    fs::remove(source.file("layouts/title/parts/row.json"));
    fs::remove(source.file("tables/level/1/data.json"));
    std::string error;
    ASSERT_TRUE(run(&error)) << error;
    const std::set<std::string> files = filesBelow(out.file("res"));
    EXPECT_EQ(files.count("ccb_sc/parts/row.ccbi"), 0u);
    EXPECT_EQ(files.count("json/level/1/data.json"), 0u);
    EXPECT_FALSE(fs::exists(in("ccb_sc/parts")));  // emptied folders go too
    EXPECT_FALSE(fs::exists(in("json/level")));
    EXPECT_EQ(files.count("ccb_sc/panel.ccbi"), 1u);
    // The extra file is in res/level, beside the json folder and not in it, so it does not keep
    // json/level alive.
    EXPECT_EQ(files.count("level/1/extra.txt"), 1u);
}

// Adds one faulty file at a time to a tree that is otherwise good. Each run must fail with a
// message that leads to the fault, and the files of the earlier good run must still be there.
TEST_F(GameContentTest, AFaultNamesItsPlaceAndChangesNothing)
{
    ASSERT_TRUE(run());
    // The good output to compare with. It holds file names only, so the comparison notices files
    // added or removed, not changed bytes.
    const std::set<std::string> before = filesBelow(out.file("res"));
    // Each case is a file to add, its text and a part of the message expected. Limits are tried
    // just past their end: with 4 frames the last index is 3, so an end of 4 is refused, and an
    // inset of 11 is one over the maximum. Faulty templates are reported even though no
    // description draws them.
    const struct {
        const char* file;
        const char* text;
        const char* message;
    } cases[] = {
        {"images/more.json", "{\"images\": [", "images/more.json: not JSON"},
        {"images/more.json", R"({"pictures": []})",
            "images/more.json: expected an object with an array \"images\""},
        {"images/more.json", R"({"images": [{"name": "a.png", "size": [0, 5], "colour": "ffffff"}]})",
            "images/more.json: images[0].size"},
        {"images/more.json", R"({"images": [{"name": "../a.png", "size": [1, 1], "colour": "ffffff"}]})",
            "images[0].name: expected a relative file path"},
        {"images/more.json", R"({"images": [{"name": "a.gif", "size": [1, 1], "colour": "ffffff"}]})",
            "images[0].name: expected a file ending in .png, .jpg, .jpeg"},
        {"images/more.json", R"({"images": [{"name": "a.png", "size": [1, 1], "colour": "white"}]})",
            "images[0].colour"},
        {"images/more.json", R"({"images": [{"name": "ui/box.png", "size": [1, 1], "colour": "ffffff"}]})",
            "ui/box.png is already made by"},
        {"sounds/more.json", R"({"sounds": [{"name": "a.wav"}]})",
            "sounds/more.json: sounds[0].milliseconds"},
        {"tables/broken.json", "{\"base\": }", "tables/broken.json: not JSON"},
        {"layouts/loose.json", kPanel,
            "layouts/loose.json: a layout description goes in its feature's folder"},
        {"layouts/title/bad.json", R"({"root": {"class": "CCNode", "children": 3}})",
            "layouts/title/bad.json: "},
        {"sheets/more.json", R"({"sheets": [{"name": "ui/more.plist", "frames": []}]})",
            "sheets/more.json: sheets[0].frames: expected an array of frames"},
        {"hierarchies/more.json",
            R"({"hierarchies": [{"name": "anim/fx", "size": [2, 2], "colour": "ffffff", "frameRate": 24,
                "frames": 4, "animations": [{"name": "run", "start": 0, "end": 4}]}]})",
            "hierarchies/more.json: hierarchies[0].animations[0]"},
        {"hierarchies/more.json",
            R"({"hierarchies": [{"name": "anim/fx", "size": [2, 2], "colour": "ffffff", "frameRate": 24,
                "frames": 4, "animations": [{"name": "run", "start": 0, "end": 3}], "places": [[1, 2], [3]]}]})",
            "hierarchies/more.json: hierarchies[0].places[1]: expected [x, y]"},
        {"hierarchies/more.json",
            R"({"hierarchies": [{"name": "anim/fx", "size": [2, 2], "colour": "ffffff", "frameRate": 24,
                "frames": 4, "animations": [{"name": "run", "start": 0, "end": 3}], "drift": [1, 2]}]})",
            "hierarchies/more.json: hierarchies[0]: \"drift\" and \"fade\" go with \"places\""},
        {"image/typo.json", "{}", "image: not a content folder"},
        {"images/more.json", R"({"images": [{"name": "a.png", "size": [4, 4], "art": "nope"}]})",
            "images/more.json: images[0].art: no template \"nope\""},
        {"images/more.json",
            R"({"images": [{"name": "a.png", "size": [4, 4], "art": "swatch", "shade": 1}]})",
            "images[0].shade: art/swatch.svg has no such parameter"},
        {"images/more.json",
            R"({"images": [{"name": "a.png", "size": [4, 4], "art": "swatch", "colour": "red"}]})",
            "images[0].colour: expected \"RRGGBB\""},
        {"images/more.json",
            R"({"images": [{"name": "a.png", "size": [4, 4], "art": "swatch", "kind": "oval"}]})",
            "images[0].kind: expected one of square, round"},
        {"images/more.json",
            R"({"images": [{"name": "a.png", "size": [4, 4], "art": "swatch", "inset": 11}]})",
            "images[0].inset: expected a number from 0 to 10"},
        {"sheets/more.json", R"({"sheets": [{"name": "ui/more.plist", "frames": [
            {"name": "a.png", "size": [10, 10], "art": "swatch", "label": "far too long a label to fit"}]}]})",
            "sheets[0].frames[0].label: \"far too long a label to fit\" does not fit inside 10 x 10"},
        {"art/broken.svg", "<!--parameters {} --><svg xmlns=\"http://www.w3.org/2000/svg\"><rect</svg>",
            "art/broken.svg: the SVG does not read"},
        {"art/typo.svg", "<!--parameters {} --><svg>{{colr}}</svg>",
            "art/typo.svg: {{colr}}: unknown name colr"},
        {"art/bare.svg", "<svg/>", "art/bare.svg: expected a comment"},
        {"art/notes.txt", "", "art/notes.txt: a template is an .svg file"},
        {"layouts/title/font.json",
            R"({"root": {"class": "CCLabelBMFont", "properties": [
                {"type": "FntFile", "name": "fntFile", "value": "fonts/arial.fnt"}]}})",
            "layouts/title/font.json: the bitmap font \"fonts/arial.fnt\" is not one the build makes"},
        {"layouts/title/font.json",
            R"({"root": {"class": "CCLabelBMFont", "properties": [
                {"type": "FntFile", "name": "fntFile", "value": "fonts/label_200.fnt"}]}})",
            "the bitmap font \"fonts/label_200.fnt\" is not one"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file, c.text);
        std::string error;
        EXPECT_FALSE(run(&error));
        // Looks for a part of the message, so the writer may put the path before it or more detail
        // after it.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(filesBelow(out.file("res")), before);
        // The fault must be gone before the next case, or that case could fail on the earlier
        // file's message.
        fs::remove_all(source.file(c.file));
        // The case with image/typo.json also creates the folder image, which would still be there
        // once its file is gone. In the other cases there is no such folder, and remove then just
        // returns false.
        fs::remove(source.file("image"));
    }
    // A source folder that does not exist is a failure as well, and the message may be left out
    // with a null pointer.
    EXPECT_FALSE(content::writeGameContent(source.file("none"), out.file("res"), nullptr));
    // With the faulty files gone the same tree is good again, which shows that a failed run leaves
    // nothing behind that blocks the next.
    EXPECT_TRUE(run());
}

// A bitmap font a layout names is drawn at its size with every character
// of the layouts' and the string table's texts and printable ASCII, white
// on a dark outline, in the descriptor form the engine reads.
TEST_F(GameContentTest, ALayoutsBitmapFontHoldsEveryCharacterOfTheTexts)
{
    // Gives the font characters from two sources: these texts are in the string table only, while
    // the label's own text below is in the layout only.
    write("tables/stringlist.json",
        R"({"StringList": {"String": [{"ID": "town", "string_sc": "城下町"}, {"ID": "n", "string_sc": "第①"}]}})");
    write("layouts/title/count.json", R"({"root": {"class": "CCLabelBMFont", "properties": [
        {"type": "FntFile", "name": "fntFile", "value": "fonts/label_20.fnt"},
        {"type": "Text", "name": "string", "value": "武将"}]}})");
    std::string error;
    std::vector<std::string> written;
    ASSERT_TRUE(run(&error, &written)) << error;
    // Counted in the list and not in a set, so a font written twice would show.
    EXPECT_EQ(std::count(written.begin(), written.end(), "fonts/label_20.fnt"), 1);
    EXPECT_EQ(std::count(written.begin(), written.end(), "fonts/label_20.png"), 1);

    auto font = std::make_unique<engine::CCBMFontConfiguration>();
    ASSERT_TRUE(font->initWithFNTfile(in("fonts/label_20.fnt").c_str()));
    // The descriptor's picture is resolved to the folder the descriptor itself is in.
    EXPECT_EQ(std::string(font->getAtlasName()), in("fonts/label_20.png"));
    EXPECT_GT(font->getCommonHeight(), 20u);
    engine::CCImage page;
    const fixtures::Bytes bytes = fixtures::readFile(in("fonts/label_20.png"));
    ASSERT_TRUE(
        page.initWithEncodedData(bytes.data(), static_cast<int>(bytes.size()), engine::CCImage::kFormatPNG));
    // Characters from the string table, then the two from the layout, then some of printable
    // ASCII, up to its last character.
    for (char32_t code : {U'城', U'下', U'町', U'第', U'①', U'武', U'将', U'0', U'9', U'A', U'z', U'~'}) {
        SCOPED_TRACE(static_cast<unsigned>(code));
        const engine::CCBMFontCharDef* glyph = font->getCharDef(static_cast<unsigned>(code));
        ASSERT_NE(glyph, nullptr);
        EXPECT_GT(glyph->xAdvance, 0);
        // Inside its rectangle: white fill and dark outline.
        int white = 0, dark = 0;
        // Counts only pixels that are fully opaque and close to white or to black. The blended
        // ones along the edges of a glyph are in neither count.
        for (int y = 0; y < static_cast<int>(glyph->rect.size.height); ++y) {
            for (int x = 0; x < static_cast<int>(glyph->rect.size.width); ++x) {
                // The glyph's rectangle is a place in the shared page, so its origin is added to x
                // and y before the row length of the page is applied.
                const unsigned char* p = page.getPixelData() +
                    ((static_cast<size_t>(glyph->rect.origin.y) + y) * page.getPixelWidth() +
                        static_cast<size_t>(glyph->rect.origin.x) + x) *
                        4;
                white += p[3] == 255 && p[0] > 240 && p[1] > 240 && p[2] > 240;
                dark += p[3] == 255 && p[0] < 60 && p[1] < 60 && p[2] < 60;
            }
        }
        EXPECT_GT(white, 3);
        EXPECT_GT(dark, 3);
    }
    // A space has nothing to draw but must still move the pen on, so its rectangle is empty and
    // its advance is not.
    const engine::CCBMFontCharDef* space = font->getCharDef(' ');
    ASSERT_NE(space, nullptr);
    EXPECT_EQ(space->rect.size.width, 0);
    EXPECT_GT(space->xAdvance, 0);
    // Shows that the font holds the characters in use and not a whole character set.
    EXPECT_EQ(font->getCharDef(U'鬼'), nullptr);  // in no text
}

// What the build wrote for the game (and ./run.sh plays from): the launch
// pictures at the window's size, and every file the story and sound tables
// name.
// A panel's border grows with its shorter side unless `edge` names the size
// it is drawn for: a full-screen panel then keeps a narrow border, and what
// sits near its edges stays clear of the trim line.
TEST(GameContent, APanelFramesTrimFollowsItsEdgeParameter)
{
    // Uses the game's own templates from the source tree, not the swatch of the fixture.
    content::ArtLibrary art;
    std::string error;
    ASSERT_TRUE(art.load(VM_SOURCE_DIR "/content/art", &error)) << error;
    // The first row from the top, down the middle column, in the trim's gold.
    auto trimRow = [](const fixtures::Image& image) {
        // Stops at the middle, so the trim along the bottom edge cannot be taken for the one at
        // the top.
        for (int y = 0; y < image.height / 2; ++y) {
            const fixtures::Rgba pixel = image.at(image.width / 2, y);
            // Gold, even where the thin line only partly covers the pixel;
            // the panel's own browns are far less warm.
            if (pixel.a > 0 && pixel.r - pixel.b > 0x40)
                return y;
        }
        // Below the lowest row allowed in either case, so a frame without visible trim fails.
        return -1;
    };
    // Both frames are drawn at 400 by 300, so only the edge parameter differs. The shorter side
    // gives 300 / 14, about 21, and an edge of 84 gives 6; the ranges leave some room for the
    // width of the line.
    const struct {
        const char* parameters;
        int lowest, highest;
    } cases[] = {
        {R"({"style": "panel", "trim": "c9a24a"})", 16, 26},  // 300 / 14 from the edge
        {R"({"style": "panel", "trim": "c9a24a", "edge": 84})", 3, 8},  // 84 / 14
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parameters);
        fixtures::Image image;
        ASSERT_TRUE(art.draw("frame", c.parameters, 400, 300, &image, &error)) << error;
        const int row = trimRow(image);
        EXPECT_GE(row, c.lowest);
        EXPECT_LE(row, c.highest);
    }
}

// Reads the tree the build made and follows the names in its tables to the files, so a table row
// without its picture or sound fails here and not in the running game.
TEST(GameContent, TheGamesTreeHoldsWhatItsTablesName)
{
    const std::string res = VM_GAME_CONTENT_DIR;
    for (const char* name : {"Default-Landscape.png", "Default-Landscape_official.png"}) {
        SCOPED_TRACE(name);
        engine::CCImage image;
        EXPECT_TRUE(decodes(res + "/" + name, engine::CCImage::kFormatPNG, 960, 640, &image));
    }

    JsonBox::JsonValue story;
    ASSERT_TRUE(story.loadFromFile(res + "/json/story.json"));
    // The cast to const selects the read-only lookup. A missing key or a value of another type
    // ends as an empty array, so the check for rows below is what notices a table of the wrong
    // shape.
    const JsonBox::JsonArray& rows =
        static_cast<const JsonBox::JsonValue&>(story)["base"]["base"].arrayOrEmpty();
    EXPECT_FALSE(rows.empty());
    for (const JsonBox::JsonValue& row : rows) {
        // The row's pid is used directly as the picture's path below the content folder.
        const std::string pid = row["pid"].stringOrEmpty();
        engine::CCImage picture;
        EXPECT_TRUE(decodes(res + "/" + pid, engine::CCImage::kFormatPNG, 800, 440, &picture)) << pid;
    }

    JsonBox::JsonValue sound;
    ASSERT_TRUE(sound.loadFromFile(res + "/json/sound.json"));
    const JsonBox::JsonValue& groups = static_cast<const JsonBox::JsonValue&>(sound)["base"]["base"];
    for (const char* group : {"background_music", "effect"}) {
        // Without this an empty or misspelt group would pass, since the loop below would have
        // nothing to check.
        EXPECT_FALSE(groups[group].objectOrEmpty().empty()) << group;
        for (const auto& entry : groups[group].objectOrEmpty()) {
            const std::string file = entry.second.stringOrEmpty();
            const fixtures::Bytes bytes = fixtures::readFile(res + "/" + file);
            // The size is tested first, so taking four bytes for the RIFF mark stays within the
            // data. A plain PCM WAV header is 44 bytes long, so a longer file has room for
            // samples.
            EXPECT_TRUE(bytes.size() > 44 && std::string(bytes.begin(), bytes.begin() + 4) == "RIFF")
                << entry.first << ": " << file;
        }
    }
}

}  // namespace

namespace {

// Every bitmap-font label of a layout: the font it names and its text.
void bitmapFontLabels(
    const JsonBox::JsonValue& node, std::vector<std::pair<std::string, std::string>>* labels)
{
    if (node["class"].stringOrEmpty() == "CCLabelBMFont") {
        // Both stay empty when the layout does not set the property. The label is recorded all the
        // same, so one that names no font reaches the caller.
        std::string font, text;
        for (const JsonBox::JsonValue& property : node["properties"].arrayOrEmpty()) {
            if (property["name"].stringOrEmpty() == "fntFile")
                font = property["value"].stringOrEmpty();
            else if (property["name"].stringOrEmpty() == "string")
                text = property["value"].stringOrEmpty();
        }
        labels->emplace_back(font, text);
    }
    // Goes down through the children depth first and adds to the same list. A node without
    // children gives an empty array, which ends the descent.
    for (const JsonBox::JsonValue& child : node["children"].arrayOrEmpty())
        bitmapFontLabels(child, labels);
}

}  // namespace

// The game's bitmap-font labels as the build made them: each names a font
// the build drew, which has a glyph for every character of the label's text
// (a string-table key read as the game reads it) and for the digits the
// game writes into counts, and every font has a glyph for every character
// of the string table's texts, which any label may be given.
TEST(GameContent, EveryBitmapFontLabelHasAGlyphForEachCharacterItShows)
{
    // The fonts are read from the tree the build made, the texts and layouts from their sources,
    // so the test compares the result with what it was made from.
    const std::string res = VM_GAME_CONTENT_DIR;
    const std::string source = VM_SOURCE_DIR;
    JsonBox::JsonValue strings;
    ASSERT_TRUE(strings.loadFromFile(source + "/content/tables/stringlist.json"));
    std::map<std::string, std::string> table;
    std::string everyText;
    for (const JsonBox::JsonValue& row :
        static_cast<const JsonBox::JsonValue&>(strings)["StringList"]["String"].arrayOrEmpty()) {
        // When an ID occurs twice the later text replaces the earlier one in the table, while
        // everyText keeps both for the check of the fonts.
        table[row["ID"].stringOrEmpty()] = row["string_sc"].stringOrEmpty();
        everyText += row["string_sc"].stringOrEmpty();
    }
    // A set, so each character is looked up once in each font however often the texts use it.
    std::set<char32_t> tableCharacters;
    content::addCharacters(everyText, &tableCharacters);

    std::map<std::string, std::unique_ptr<engine::CCBMFontConfiguration>> fonts;
    // Loads a font when a label first names it and keeps it in fonts, so labels that share a font
    // read it once. The map then holds the fonts in use, which the last loop goes through. A font
    // that does not load gives null, and the test ends there.
    auto fontNamed = [&](const std::string& name) -> engine::CCBMFontConfiguration* {
        auto& font = fonts[name];
        if (!font) {
            font = std::make_unique<engine::CCBMFontConfiguration>();
            if (!font->initWithFNTfile((res + "/" + name).c_str()))
                return nullptr;
        }
        return font.get();
    };
    size_t labelCount = 0;
    for (const auto& entry : fs::recursive_directory_iterator(source + "/content/layouts")) {
        // The walk also returns folders and may meet other files; only the layout descriptions are
        // read.
        if (entry.path().extension() != ".json")
            continue;
        JsonBox::JsonValue layout;
        ASSERT_TRUE(layout.loadFromFile(entry.path().string()));
        std::vector<std::pair<std::string, std::string>> labels;
        bitmapFontLabels(static_cast<const JsonBox::JsonValue&>(layout)["root"], &labels);
        for (const auto& label : labels) {
            SCOPED_TRACE(entry.path().filename().string() + ": \"" + label.second + "\" in " + label.first);
            ++labelCount;
            engine::CCBMFontConfiguration* font = fontNamed(label.first);
            ASSERT_NE(font, nullptr);
            std::string shown = label.second;
            // A text such as @town stands for the row with the ID town. The key must exist before
            // the lookup, because the map's operator[] would add an empty text for a missing one
            // and the label would then pass with its digits alone.
            if (!shown.empty() && shown[0] == '@') {
                ASSERT_EQ(table.count(shown.substr(1)), 1u);
                shown = table[shown.substr(1)];
            }
            std::set<char32_t> characters;
            // The digits are added to each label, even to one with no text in its layout, since
            // the game may put a count there.
            content::addCharacters(shown + "0123456789", &characters);
            for (char32_t code : characters)
                EXPECT_NE(font->getCharDef(static_cast<unsigned>(code)), nullptr)
                    << "no glyph for U+" << std::hex << static_cast<unsigned>(code);
        }
    }
    // Guards against a walk that found few or no labels, in which case the checks above would have
    // passed without testing much.
    EXPECT_GT(labelCount, 20u);
    ASSERT_FALSE(fonts.empty());
    for (const auto& font : fonts) {
        SCOPED_TRACE(font.first);
        // Gathers the missing characters of a font into one text, so a single failure lists them
        // together instead of one for each character.
        std::string lacking;
        for (char32_t code : tableCharacters)
            if (!font.second->getCharDef(static_cast<unsigned>(code)))
                lacking += " U+" + std::to_string(static_cast<unsigned>(code));
        EXPECT_EQ(lacking, "");
    }
}
