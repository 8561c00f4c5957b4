// The battle background: the record's picture from the download folder's
// "battle/", else a random row of the downloaded background table, standing
// centred on the bottom edge; with nothing usable the layer stays empty.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/platform/desktop/CCDevice.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/sprites/CCSprite.h"
#include "game/battle/scene/BattleBg.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"
#include "support/panel_kit.h"
#include "tools/fixtures/DataTables.h"
#include "tools/fixtures/Images.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Checks which picture BattleBg picks and where it puts it. Each test writes pictures and a table
// into a temporary download folder, sets the shared battle record and then creates the layer,
// which must come last because it chooses its picture on creation. Pictures are told apart by
// width alone, so a test reads the width of the layer's one child to learn which file was used.
// Two tests also read the log to see which files were touched.
class BattleBgTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // Comes after the base SetUp, which has to make the temporary folder ready first.
        CCFileUtilsDesktop::setWritablePath(dir.file("writable"));
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        // The path is static and outlives the test, so it must not go on pointing into this test's
        // folder.
        CCFileUtilsDesktop::setWritablePath("");
    }

    std::string downloaded(const std::string& path) const { return dir.file("writable/download/" + path); }

    // A picture under "battle/" whose width tells it from the others.
    void writePicture(const std::string& name, int width)
    {
        ASSERT_TRUE(fixtures::writePng(downloaded("battle/" + name),
            fixtures::Image::solid(width, 24, fixtures::Rgba {90, 120, 60, 255})));
    }
    void writeTable(const std::vector<std::string>& pictures)
    {
        std::vector<fixtures::Json> rows;
        // IDs count from 1 while the list counts from 0: the row at index 2 has the ID "3".
        for (size_t i = 0; i < pictures.size(); ++i)
            rows.push_back(fixtures::Json::object({{"ID", std::to_string(i + 1)}, {"pic", pictures[i]}}));
        ASSERT_TRUE(fixtures::writeJson(
            downloaded("json/battle_bg.json"), fixtures::dataTable("base", "base", rows)));
    }
    static void setRecord(const std::string& json)
    {
        // The record is shared state that stays until the next call, so each test sets its own
        // before it creates a layer.
        DatModule::sharedDatModule()->_battleData = JsonValue::parseString(json);
    }

    // The layer's one picture, or null (a failure) when it has none or more.
    static CCSprite* picture(BattleBg* layer)
    {
        // EXPECT and an explicit return, because gtest's ASSERT macros only work in functions that
        // return void.
        EXPECT_NE(layer, nullptr);
        if (!layer)
            return nullptr;
        EXPECT_EQ(layer->getChildrenCount(), 1u);
        return layer->getChildrenCount() == 1
            ? dynamic_cast<CCSprite*>(static_cast<CCNode*>(layer->getChildren()->objectAtIndex(0)))
            : nullptr;
    }
    // No picture gives -1, which matches no expected width, so the comparison fails instead of the
    // test crashing on null.
    static float widthOf(CCSprite* sprite) { return sprite ? sprite->getContentSize().width : -1.0f; }
};

TEST_F(BattleBgTest, TheRecordsPictureStandsCentredOnTheBottomEdgeWithoutATableRead)
{
    writePicture("stage_3.png", 300);
    writePicture("table.png", 100);
    // The table is usable too, so a width of 300 and not 100 proves that the record's picture
    // wins.
    writeTable({"table.png"});
    setRecord(R"({"background": "stage_3.png", "data": {"type": 3}})");

    for (const CCDeviceProfile& window : {CCDevice::phoneProfile(), CCDevice::padProfile()}) {
        SCOPED_TRACE(window.width);
        useWindow(window, window.width, window.height, 1.0f);
        // Takes the first number of the sequence and then seeds again. If creating the layer drew
        // a number, the later rand() would return the second one and the comparison would fail.
        std::srand(11);
        const int next = std::rand();
        std::srand(11);
        // The counts below then cover this window's layer only.
        clearLog();

        BattleBg* layer = BattleBg::create();
        CCSprite* sprite = picture(layer);
        ASSERT_NE(sprite, nullptr) << allLines();
        EXPECT_FLOAT_EQ(widthOf(sprite), 300);
        // With the anchor in the middle of the lower edge, the position (width / 2, 0) centres the
        // picture and stands it on the bottom whatever its size.
        EXPECT_FLOAT_EQ(sprite->getAnchorPoint().x, 0.5f);
        EXPECT_FLOAT_EQ(sprite->getAnchorPoint().y, 0.0f);
        EXPECT_FLOAT_EQ(sprite->getPositionX(), window.width / 2);
        EXPECT_FLOAT_EQ(sprite->getPositionY(), 0.0f);
        EXPECT_FLOAT_EQ(layer->getContentSize().width, window.width);
        // Neither the table nor the random sequence was touched.
        EXPECT_EQ(std::rand(), next);
        EXPECT_EQ(countLines("battle_bg"), 0u) << allLines();
        EXPECT_EQ(countLines("table.png"), 0u) << allLines();
    }
}

TEST_F(BattleBgTest, WithoutAUsablePictureAOneRowTableGivesThatRow)
{
    writePicture("only.png", 140);
    writeTable({"only.png"});
    // The name can be absent, name a missing file, be empty or be a number; each of these falls
    // through to the table. With one row the random pick has only one outcome, so no seed is
    // needed.
    const char* const records[] = {
        R"({"data": {"type": 1}})",  // arena battles name none
        R"({"background": "gone.png"})",  // not downloaded
        R"({"background": ""})", R"({"background": 7})",
        "null",  // no battle record at all
    };
    for (const char* record : records) {
        SCOPED_TRACE(record);
        setRecord(record);
        EXPECT_FLOAT_EQ(widthOf(picture(BattleBg::create())), 140);
    }
}

TEST_F(BattleBgTest, AFixedSeedPicksTheSameRowOfAManyRowTableEveryTime)
{
    std::vector<std::string> pictures;
    for (int i = 0; i < 7; ++i) {
        pictures.push_back("bg_" + std::to_string(i) + ".png");
        // Widths run from 100 to 106, so the width gives away the row: 103 is row 3.
        writePicture(pictures.back(), 100 + i);
    }
    writeTable(pictures);
    setRecord(R"({"data": {"type": 2}})");

    for (unsigned int seed : {1u, 2u, 99u}) {
        SCOPED_TRACE(seed);
        std::srand(seed);
        // Repeats the layer's own choice, the first number after seeding modulo the seven rows. A
        // further rand() call ahead of that choice, or a different formula, would break this test.
        const int row = std::rand() % 7;
        for (int run = 0; run < 2; ++run) {
            // Seeded again for each run, since the line above and the run before have already
            // drawn from the sequence.
            std::srand(seed);
            clearLog();
            EXPECT_FLOAT_EQ(widthOf(picture(BattleBg::create())), 100 + row);
            // The chosen file is named in the log exactly once, so it is not looked up a second
            // time.
            EXPECT_EQ(countLines(downloaded("battle/" + pictures[row])), 1u) << allLines();
        }
    }
}

TEST_F(BattleBgTest, NothingUsableLeavesTheLayerEmpty)
{
    struct Case {
        const char* name;
        const char* table;  // null: no table downloaded
    };
    // The cases fail one step later each time: no file, an empty list, an object where the list
    // should be, text cut off in the middle, then rows whose picture is missing or not named.
    const Case cases[] = {
        {"no table", nullptr},
        {"no rows", R"({"base": {"base": []}})"},
        {"rows not a list", R"({"base": {"base": {"1": {"pic": "a.png"}}}})"},
        {"not json", "{\"base\": "},
        {"picture not downloaded", R"({"base": {"base": [{"ID": "1", "pic": "gone.png"}]}})"},
        {"row without a picture", R"({"base": {"base": [{"ID": "1"}]}})"},
    };
    // The record names a picture that was not downloaded, so each case has to go on to the table.
    setRecord(R"({"background": "missing.png"})");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ::unlink(downloaded("json/battle_bg.json").c_str());
        // A null table writes nothing, and the file of the case before has just been removed, so
        // the layer finds none.
        if (c.table)
            ASSERT_TRUE(fixtures::writeJson(downloaded("json/battle_bg.json"), fixtures::Json::raw(c.table)));
        BattleBg* layer = BattleBg::create();
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getChildrenCount(), 0u);
        // An empty layer must also get through being run and drawn, not only being created.
        run(layer);
        frame();
    }
}

// The shipped table names only pictures the game ships, each loading.
TEST_F(BattleBgTest, EveryRowOfTheShippedTableShows)
{
    const std::string content = VM_GAME_CONTENT_DIR;
    const fixtures::Bytes table = fixtures::readFile(content + "/json/battle_bg.json");
    ASSERT_FALSE(table.empty());
    ASSERT_TRUE(fixtures::writeFile(downloaded("json/battle_bg.json"), table));
    const JsonValue rows = JsonValue::parseString(std::string(table.begin(), table.end()))["base"]["base"];
    // Without this check an empty table would skip the loop and pass without testing a single
    // picture.
    ASSERT_FALSE(rows.arrayOrEmpty().empty());
    for (const JsonValue& row : rows.arrayOrEmpty()) {
        const std::string name = row["pic"].stringOrEmpty();
        SCOPED_TRACE(name);
        const fixtures::Bytes bytes = fixtures::readFile(content + "/battle/" + name);
        ASSERT_FALSE(bytes.empty());
        // The layer looks in the download folder, so the shipped picture is copied there before it
        // is asked for.
        ASSERT_TRUE(fixtures::writeFile(downloaded("battle/" + name), bytes));
        // The name goes into the JSON as it stands, so it must not hold quotes or backslashes.
        setRecord(R"({"background": ")" + name + R"("})");
        CCSprite* sprite = picture(BattleBg::create());
        ASSERT_NE(sprite, nullptr) << allLines();
        // It covers the window of every device the game stands in for.
        for (const CCDeviceProfile& device : {CCDevice::phoneProfile(), CCDevice::padProfile()}) {
            // The picture's own size is compared, so it must cover the larger window without being
            // scaled up.
            EXPECT_GE(sprite->getContentSize().width, device.width);
            EXPECT_GE(sprite->getContentSize().height, device.height);
        }
    }
    // With no record the row is random, but the loop has copied the picture of each row by now, so
    // whichever is drawn must show.
    setRecord("null");
    EXPECT_NE(picture(BattleBg::create()), nullptr) << allLines();
}

}  // namespace
