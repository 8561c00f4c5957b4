// The content writer: every kind of description turned into its file, files
// no description names any more removed, faults in descriptions named and
// nothing changed by them, and the tree the build wrote for the game holding
// every file the game's own tables name.
#include "tools/content/GameContent.h"

#include "engine/hierarchies/CCHierarchiesSpriteAnimation.h"
#include "engine/hierarchies/CCHierarchiesSpriteSheet.h"
#include "engine/platform/CCImage.h"
#include "game/foundation/json/JsonBox.h"
#include "tools/fixtures/Audio.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"
#include "tools/layout/LayoutWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char kPanel[] =
    R"({"root": {"class": "CCNode", "children": [{"class": "CCLayerColor", "member": "m_pBack"}]}})";

// Every file below `folder`, relative, the writer's list of them included.
std::set<std::string> filesBelow(const std::string& folder)
{
    std::set<std::string> files;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file())
            files.insert(entry.path().lexically_relative(folder).generic_string());
    return files;
}

bool decodes(const std::string& path, engine::CCImage::EImageFormat format, int width, int height,
    engine::CCImage* image)
{
    const fixtures::Bytes bytes = fixtures::readFile(path);
    return !bytes.empty() &&
        image->initWithEncodedData(bytes.data(), static_cast<int>(bytes.size()), format) &&
        image->getPixelWidth() == width && image->getPixelHeight() == height;
}

class GameContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        write("images/ui.json",
            R"({"images": [{"name": "ui/box.png", "size": [64, 32], "colour": "204080", "label": "BOX"},
                           {"name": "photo.jpg", "size": [20, 10], "colour": "ffffff"}]})");
        write("sounds/ui.json",
            R"({"sounds": [{"name": "sound/click.wav", "milliseconds": 50, "frequency": 1000},
                                              {"name": "sound/quiet.wav", "milliseconds": 20, "frequency": 0}]})");
        write("tables/story.json", "{\"base\": {\"base\": []}}\n");
        write("tables/level/1/data.json", "[1, 2]");
        write("layouts/title/panel.json", kPanel);
        write("layouts/title/parts/row.json", kPanel);
        write("sheets/ui.json", R"({"sheets": [{"name": "ui/parts.plist", "frames": [
            {"name": "dot.png", "size": [1, 1], "colour": "00000000", "label": ""},
            {"name": "bar.png", "size": [30, 6], "colour": "ff0000"}]}]})");
        write("hierarchies/fx.json", R"({"hierarchies": [{"name": "anim/fx_ring", "size": [20, 10],
            "colour": "ffd96a50", "label": "", "frameRate": 24, "frames": 12,
            "animations": [{"name": "run", "start": 0, "end": 11}, {"name": "idle", "start": 2, "end": 5, "loop": true}]}]})");
        write("scripts/router.lua", "routerURL = os.getenv(\"X\")\n");
        write("README.md", "not read");
    }

    void write(const std::string& name, const std::string& text)
    {
        ASSERT_TRUE(fixtures::writeFile(source.file(name), text));
    }
    std::string in(const std::string& name) const { return out.file("res/" + name); }

    bool run(std::string* error = nullptr, std::vector<std::string>* written = nullptr)
    {
        return content::writeGameContent(source.path(), out.file("res"), error, written);
    }

    fixtures::TempDir source;
    fixtures::TempDir out;
};

TEST_F(GameContentTest, EveryDescriptionBecomesItsFile)
{
    std::string error;
    std::vector<std::string> written;
    ASSERT_TRUE(run(&error, &written)) << error;
    const std::set<std::string> expected = {"ui/box.png", "photo.jpg", "sound/click.wav", "sound/quiet.wav",
        "json/story.json", "json/level/1/data.json", "ccb_sc/panel.ccbi", "ccb_sc/parts/row.ccbi",
        "ui/parts.plist", "ui/parts.png", "anim/fx_ring.sprites", "anim/fx_ring.hanims", "anim/fx_ring.png",
        "router.lua"};
    EXPECT_EQ(std::set<std::string>(written.begin(), written.end()), expected);
    std::set<std::string> onDisk = expected;
    onDisk.insert(".content-files");
    EXPECT_EQ(filesBelow(out.file("res")), onDisk);

    // Pictures: the colour inside a darker border, the label in white on a
    // dark colour.
    engine::CCImage box;
    ASSERT_TRUE(decodes(in("ui/box.png"), engine::CCImage::kFormatPNG, 64, 32, &box));
    auto pixel = [&](int x, int y) { return box.getPixelData() + (static_cast<size_t>(y) * 64 + x) * 4; };
    EXPECT_EQ(pixel(0, 0)[0], 0x20 * 3 / 5);
    EXPECT_EQ(pixel(0, 0)[2], 0x80 * 3 / 5);
    EXPECT_EQ(pixel(4, 4)[2], 0x80);
    int ink = 0;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x)
            ink += pixel(x, y)[0] > 200 && pixel(x, y)[1] > 200;
    EXPECT_GT(ink, 10);
    engine::CCImage photo;
    EXPECT_TRUE(decodes(in("photo.jpg"), engine::CCImage::kFormatJPEG, 20, 10, &photo));

    // Sounds, tables and layout files: what their writers make, bytes as given.
    EXPECT_EQ(fixtures::readFile(in("sound/click.wav")), fixtures::wavBytes(fixtures::sineTone(50, 1000)));
    EXPECT_EQ(fixtures::readFile(in("sound/quiet.wav")),
        fixtures::wavBytes(std::vector<std::int16_t>(fixtures::sineTone(20, 0).size(), 0)));
    EXPECT_EQ(fixtures::readFile(in("json/story.json")), fixtures::bytesOf("{\"base\": {\"base\": []}}\n"));
    layoutwriter::Bytes layout;
    ASSERT_TRUE(layoutwriter::encodeLayout(kPanel, &layout, &error));
    EXPECT_EQ(fixtures::readFile(in("ccb_sc/parts/row.ccbi")), layout);
    EXPECT_EQ(fixtures::readFile(in("router.lua")), fixtures::bytesOf("routerURL = os.getenv(\"X\")\n"));

    // A sheet: its frames side by side in the picture it names.
    const fixtures::Bytes list = fixtures::readFile(in("ui/parts.plist"));
    const std::string listText(list.begin(), list.end());
    EXPECT_NE(listText.find("<string>parts.png</string>"), std::string::npos);
    EXPECT_NE(listText.find("<key>dot.png</key>"), std::string::npos);
    EXPECT_NE(listText.find("{{1,0},{30,6}}"), std::string::npos);
    engine::CCImage parts;
    ASSERT_TRUE(decodes(in("ui/parts.png"), engine::CCImage::kFormatPNG, 31, 6, &parts));
    EXPECT_EQ(parts.getPixelData()[3], 0);  // the transparent dot
    EXPECT_EQ(parts.getPixelData()[(3 * 31 + 15) * 4], 0xff);  // the red bar

    // A hierarchical sprite: one picture, centred on the origin, on every
    // frame, with the animations described.
    const fixtures::Bytes sheetBytes = fixtures::readFile(in("anim/fx_ring.sprites"));
    engine::CCHierarchiesSpriteSheet sheet;
    sheet.readData(sheetBytes.data(), sheetBytes.size());
    EXPECT_EQ(sheet.getImageName(), "fx_ring.png");
    engine::CCHierarchiesSpriteSheet::SpriteDefinition ring;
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
    ASSERT_EQ(animation.getFrameElements(11, frame), 1);
    EXPECT_FLOAT_EQ(frame[0][0].x, -10.0f);
    EXPECT_FLOAT_EQ(frame[0][0].y, 5.0f);
    engine::CCImage picture;
    EXPECT_TRUE(decodes(in("anim/fx_ring.png"), engine::CCImage::kFormatPNG, 20, 10, &picture));
}

TEST_F(GameContentTest, FilesNoLongerDescribedGo)
{
    ASSERT_TRUE(run());
    // Something the writer did not make stays.
    ASSERT_TRUE(fixtures::writeFile(in("level/1/extra.txt"), std::string("mine")));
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
    EXPECT_EQ(files.count("level/1/extra.txt"), 1u);
}

TEST_F(GameContentTest, AFaultNamesItsPlaceAndChangesNothing)
{
    ASSERT_TRUE(run());
    const std::set<std::string> before = filesBelow(out.file("res"));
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
        {"image/typo.json", "{}", "image: not a content folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        write(c.file, c.text);
        std::string error;
        EXPECT_FALSE(run(&error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        EXPECT_EQ(filesBelow(out.file("res")), before);
        fs::remove_all(source.file(c.file));
        fs::remove(source.file("image"));
    }
    EXPECT_FALSE(content::writeGameContent(source.file("none"), out.file("res"), nullptr));
    EXPECT_TRUE(run());
}

// What the build wrote for the game (and ./run.sh plays from): the launch
// pictures at the window's size, and every file the story and sound tables
// name.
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
    const JsonBox::JsonArray& rows =
        static_cast<const JsonBox::JsonValue&>(story)["base"]["base"].arrayOrEmpty();
    EXPECT_FALSE(rows.empty());
    for (const JsonBox::JsonValue& row : rows) {
        const std::string pid = row["pid"].stringOrEmpty();
        engine::CCImage picture;
        EXPECT_TRUE(decodes(res + "/" + pid, engine::CCImage::kFormatPNG, 800, 440, &picture)) << pid;
    }

    JsonBox::JsonValue sound;
    ASSERT_TRUE(sound.loadFromFile(res + "/json/sound.json"));
    const JsonBox::JsonValue& groups = static_cast<const JsonBox::JsonValue&>(sound)["base"]["base"];
    for (const char* group : {"background_music", "effect"}) {
        EXPECT_FALSE(groups[group].objectOrEmpty().empty()) << group;
        for (const auto& entry : groups[group].objectOrEmpty()) {
            const std::string file = entry.second.stringOrEmpty();
            const fixtures::Bytes bytes = fixtures::readFile(res + "/" + file);
            EXPECT_TRUE(bytes.size() > 44 && std::string(bytes.begin(), bytes.begin() + 4) == "RIFF")
                << entry.first << ": " << file;
        }
    }
}

}  // namespace
