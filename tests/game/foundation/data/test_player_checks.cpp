// Family marks, push rewards, building level tables and the checks on the
// player's data, from generated tables; marks with inconsistent data give
// empty texts.
#include "game/foundation/data/PlayerChecks.h"

#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "support/data_folder.h"

#include <gtest/gtest.h>

#include <string>

using fixtures::Json;
using JsonBox::JsonValue;

namespace {

// Sets up a folder of small JSON tables and one player record, then checks the player lookups
// against them. The fixture writes the generated tables first and its own tables after them, loads
// everything into the DatModule behind data(), and assigns the player's data last. The functions
// under test take no table argument, so that DatModule is the state they share with the fixture.
// Tests that replace or edit this state do so after the assertions that need the original values.
class PlayerChecksTest : public vmtest::DataFolderTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first because the folder paths and data() used below come from it.
        DataFolderTest::SetUp();
        // A failed ASSERT here ends SetUp, and gtest then skips the test body. The "hq" and
        // "barrack" levels read in BuildingLevelTables come from these generated tables, as
        // nothing below writes them.
        ASSERT_GT(fixtures::writeGameTables(resources(), writable(), {}), 0u);
        // All marks share the skills k1 and k2, so the cases differ only in limits, images and
        // samurai.
        auto mark = [](const char* id, Json limits, Json images, const char* s1, const char* s2,
                        const char* s3) {
            return Json::object({{"id", id}, {"limit", limits}, {"image", images}, {"skill1", "k1"},
                {"skill2", "k2"}, {"samuraiid1", s1}, {"samuraiid2", s2}, {"samuraiid3", s3}});
        };
        const Json limits = Json::array({"10", "20", "30"});
        // Mark 3 is complete. The others each bend one rule: 12 leaves two samurai slots unused
        // with "0", 20 has no limits, 21 has one image for three limits, and 22 has a negative
        // limit.
        ASSERT_TRUE(fixtures::writeJson(downloaded("json/marklist.json"),
            fixtures::dataTable("base", "mark",
                {mark("3", limits, Json::array({"A", "B", "C"}), "s9", "s6", "s3"),
                    mark("12", limits, Json::array({"A", "B", "C"}), "s3", "0", "0"),
                    mark("20", Json::array(), Json::array(), "s3", "0", "0"),
                    mark("21", limits, Json::array({"A"}), "s3", "0", "0"),
                    mark("22", Json::array({"-1", "5"}), Json::array({"X", "Y"}), "s3", "0", "0")})));
        // The level rows of mark 3 carry no id, so a level is found by position: level 2 is the
        // second row, "lv2".
        ASSERT_TRUE(fixtures::writeJson(downloaded("json/b3.json"),
            fixtures::dataTable(
                "base", "base", {Json::object({{"dec_sc", "lv1"}}), Json::object({{"dec_sc", "lv2"}})})));
        ASSERT_TRUE(fixtures::writeJson(downloaded("json/skill_base.json"),
            fixtures::dataTable("base", "base",
                {Json::object({{"ID", "k1"}, {"SkillName_sc", "N1"}, {"SkillDesc_sc", "D1"}}),
                    Json::object({{"ID", "k2"}, {"SkillName_sc", "N2"}, {"SkillDesc_sc", "D2"}})})));
        // One samurai for each rarity whose prefix is checked: 9 gives "SR", 6 gives "SS" and 3
        // gives "R3".
        ASSERT_TRUE(fixtures::writeJson(downloaded("json/samuri_base.json"),
            fixtures::dataTable("base", "base",
                {Json::object({{"ID", "s9"}, {"Rare", "9"}, {"Name_sc", "Nobunaga"}}),
                    Json::object({{"ID", "s6"}, {"Rare", "6"}, {"Name_sc", "Hideyoshi"}}),
                    Json::object({{"ID", "s3"}, {"Rare", "3"}, {"Name_sc", "Ieyasu"}})})));
        // The push row holds only the item's id, count and text; name and icon have to be followed
        // through item 100001 in the item table.
        ASSERT_TRUE(fixtures::writeJson(downloaded("json/base_push.json"),
            fixtures::dataTable("push", "base",
                {Json::object({{"ID", "p1"}, {"item", "100001"}, {"count", "5"}, {"desc_sc", "daily"}})})));
        ASSERT_TRUE(fixtures::writeJson(downloaded("json/item_base.json"),
            fixtures::dataTable("base", "base",
                {Json::object({{"ID", "100001"}, {"name_sc", "Katana"},
                    {"image", Json::object({{"imageicon", "k.png"}})}})})));
        // Loading must come after the files are written, since the tables are read from them.
        data()->loadDataTables();
        data()->loadCityTable();
        // The samurai u9 stands in formation slot 1 and u3 in vassal position 2. u6 is owned but
        // stands only in slot 10 and position 6, so it shows that owning a samurai is not enough.
        data()->_userDataServer = JsonValue::parseString(R"({
            "samuri":{"u9":{"sid":"s9","arm":{"1":"i1","5":"i5","6":"i6"}},"u3":{"sid":"s3"},"u6":{"sid":"s6"}},
            "corp":{"1":"u9","2":"0","3":"","10":"u6"},
            "vassal":{"pos":{"1":null,"2":{"sid":"u3"},"6":{"sid":"u6"}}},
            "tutorial":{"tutorial":10}})");
    }
};

TEST_F(PlayerChecksTest, FamilyMarkImages)
{
    // The first limit that is not below the level picks the image. With limits 10, 20 and 30,
    // level 20 still gives B, 21 gives C, and 99, past every limit, stays on the last image.
    const struct {
        const char* mark;
        int level;
        const char* image;
    } cases[] = {
        {"3", 5, "A"},
        {"3", 10, "A"},
        {"3", 20, "B"},
        {"3", 21, "C"},
        {"3", 99, "C"},
        {"3", -1, "C"},  // compared unsigned: above every limit
        {"22", 7, "X"},  // a limit of -1 reads as the largest
        {"20", 1, ""},  // no limits
        {"21", 5, "A"},
        {"21", 25, ""},  // fewer images than limits
        {"none", 1, ""},
        {"", 1, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(getFamilyMarkImage(c.mark, c.level), c.image) << c.mark << " level " << c.level;
}

TEST_F(PlayerChecksTest, FamilyMarkLevelsAndSamurai)
{
    std::string desc, n1, d1, n2, d2;
    ASSERT_TRUE(getFamilyMarkLevelInfo("3", 2, desc, n1, d1, n2, d2));
    EXPECT_EQ(desc + "|" + n1 + "|" + d1 + "|" + n2 + "|" + d2, "lv2|N1|D1|N2|D2");
    // The table has levels 1 and 2 only. The call still succeeds for a known mark, but must clear
    // the "lv2" left in desc by the call above.
    for (int level : {0, 3, -4}) {
        ASSERT_TRUE(getFamilyMarkLevelInfo("3", level, desc, n1, d1, n2, d2));
        EXPECT_EQ(desc, "") << level;
    }
    ASSERT_TRUE(getFamilyMarkLevelInfo("20", 1, desc, n1, d1, n2, d2));  // no level file
    EXPECT_EQ(desc, "");
    // For an unknown mark the outputs are left alone, which the marker text proves.
    desc = "kept";
    EXPECT_FALSE(getFamilyMarkLevelInfo("none", 1, desc, n1, d1, n2, d2));
    EXPECT_EQ(desc, "kept");

    std::string first, second, third;
    ASSERT_TRUE(getFamilyMarkSamuraiNames("3", first, second, third));
    EXPECT_EQ(first, "SRNobunaga");
    EXPECT_EQ(second, "SSHideyoshi");
    EXPECT_EQ(third, "R3Ieyasu");
    // The names from mark 3 are still in the variables, so the two empty results show that unused
    // slots are cleared.
    ASSERT_TRUE(getFamilyMarkSamuraiNames("12", first, second, third));
    EXPECT_EQ(first + "|" + second + "|" + third, "R3Ieyasu||");
    EXPECT_FALSE(getFamilyMarkSamuraiNames("none", first, second, third));

    // Formation slots 1-9 and vassal positions 1-5 count; slot 10 and
    // position 6 do not.
    bool has1 = false, has2 = true, has3 = false;
    // The flags start at the opposite of the expected results, so each one must really be written.
    // s9 is found through slot 1 and s3 through position 2.
    ASSERT_TRUE(checkFamilyMarkSamurai("3", has1, has2, has3));
    EXPECT_TRUE(has1);
    EXPECT_FALSE(has2);
    EXPECT_TRUE(has3);
    // Without player data a named samurai counts as missing, and the lookup must cope with a null
    // value in place of the record.
    data()->_userDataServer = JsonValue();
    ASSERT_TRUE(checkFamilyMarkSamurai("12", has1, has2, has3));
    EXPECT_FALSE(has1);
    EXPECT_TRUE(has2);  // unused slots count as satisfied
    EXPECT_TRUE(has3);
    has1 = true;
    EXPECT_FALSE(checkFamilyMarkSamurai("none", has1, has2, has3));
    EXPECT_TRUE(has1);
}

TEST_F(PlayerChecksTest, PushRewards)
{
    std::string name, icon, count, desc;
    getNextPushRewardInfo("p1", name, icon, count, desc);
    EXPECT_EQ(name + "|" + icon + "|" + count + "|" + desc, "Katana|k.png|5|daily");
    // Unlike the family mark lookup, an unknown push id empties all four outputs.
    getNextPushRewardInfo("none", name, icon, count, desc);
    EXPECT_EQ(name + "|" + icon + "|" + count + "|" + desc, "|||");
    EXPECT_EQ(formatPushRewardAlert("Katana"), "你被Katana砸中了!");
    // The alert keeps its wording under another language suffix, and percent signs in an item name
    // are inserted as plain text, not read as a format.
    data()->setLanguageSuffix("_jp");
    EXPECT_EQ(formatPushRewardAlert("%s%n"), "你被%s%n砸中了!");
}

TEST_F(PlayerChecksTest, PlayerDataChecks)
{
    EXPECT_TRUE(isItemEquipped("i1"));
    EXPECT_TRUE(isItemEquipped("i5"));
    EXPECT_FALSE(isItemEquipped("i6"));  // slots beyond 5 are not read
    EXPECT_FALSE(isItemEquipped(""));
    EXPECT_TRUE(isInVassalPositions("u3"));
    EXPECT_FALSE(isInVassalPositions("u6"));  // position 6
    EXPECT_FALSE(isInVassalPositions(""));

    const struct {
        const char* tutorial;
        bool running;
    } cases[] = {{"10", true}, {"11", false}, {"0", true}, {"null", true}};
    for (const auto& c : cases) {
        // Parsing the text stores a real number or a real null. Null gives the same result as 0:
        // the tutorial is still running.
        data()->_userDataServer["tutorial"]["tutorial"] = JsonValue::parseString(c.tutorial);
        EXPECT_EQ(isTutorialRunning(), c.running) << c.tutorial;
    }
}

TEST_F(PlayerChecksTest, BuildingLevelTables)
{
    EXPECT_EQ(getBuildingLevelTable("hq")->size(), 3u);
    EXPECT_EQ(getBuildingLevelTable("barrack")->size(), 2u);
    EXPECT_EQ((*getBuildingLevelTable("barrack"))[1]["lv"], JsonValue("2"));
    // An unknown building falls back to the first table, and the check below makes sure that this
    // lookup does not add the name to the dictionary.
    EXPECT_EQ(getBuildingLevelTable("unknown")->size(), 3u);  // the first building's
    EXPECT_FALSE(data()->_city0["dict"].hasMember("unknown"));

    // The dictionary points to row 0 of an empty array. The result must then be the shared null
    // value itself, compared by address, and not a null pointer.
    data()->_city0 = JsonValue::parseString(R"({"base":{"base":[]},"dict":{"hq":0}})");
    JsonValue* none = getBuildingLevelTable("hq");
    EXPECT_EQ(none, &sharedNullValue());
    EXPECT_TRUE(none->holdsNull());
}

}  // namespace
