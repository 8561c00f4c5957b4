// The data module: tables read from the bundle and the download folder, the
// id index, family marks, title ranks, the castle-town rows, the language
// settings and the module's life cycle.
#include "game/foundation/data/DatModule.h"

#include "game/foundation/json/JsonBox.h"
#include "support/data_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using fixtures::Json;
using JsonBox::JsonValue;

namespace {

// Adds nothing to its base, which supplies the module through data() and the bundle and download
// folders the tests write to; the name groups the tests.
class DatModuleTest : public vmtest::DataFolderTest { };

// Every table member with the file it comes from.
struct TableMember {
    // Relative to the bundle or the download folder, depending on `bundle`.
    const char* path;
    // A pointer to member, so that one loop can visit every table of whichever module data()
    // returns.
    JsonValue DatModule::*member;
    // Whether loading adds a "dict" member. It says nothing about the content: a table whose rows
    // are not at ["base"]["base"] counts as indexed with a null "dict".
    bool indexed;
    // Left out in the rows for downloaded tables, which are the majority.
    bool bundle = false;
};
// Kept by hand: a table added to DatModule is not checked until it has a row here, and a wrong
// `indexed` value fails the "dict" check in the loading test.
const TableMember kMembers[] = {
    {"json/style.json", &DatModule::_style, false, true},
    {"json/unit_formation.json", &DatModule::_unitFormation, false, true},
    {"json/formation.json", &DatModule::_formation, false, true},
    {"json/stringlist.json", &DatModule::_stringList, true, true},
    {"json/city0.json", &DatModule::_city0, true, true},
    {"json/story.json", &DatModule::_story, true, true},
    {"json/soldier_base.json", &DatModule::_soldierBase, true},
    {"json/stree.json", &DatModule::_stree, false},
    {"json/samuri_base.json", &DatModule::_samuriBase, true},
    {"json/bonus_daily.json", &DatModule::_bonusDaily, true},
    {"json/item_base.json", &DatModule::_itemBase, true},
    {"json/evolution_base.json", &DatModule::_evolutionBase, false},
    {"json/scombo.json", &DatModule::_scombo, true},
    {"json/samuri_exp.json", &DatModule::_samuriExp, true},
    {"json/ad.json", &DatModule::_ad, false},
    {"json/skill_base.json", &DatModule::_skillBase, true},
    {"json/gskill.json", &DatModule::_gskill, false},
    {"json/tech_base.json", &DatModule::_techBase, true},
    {"json/shoppage1.json", &DatModule::_shopPage1, false},
    {"json/shoppage_new.json", &DatModule::_shopPageNew, false},
    {"json/shoppage2.json", &DatModule::_shopPage2, false},
    {"json/giftdaily.json", &DatModule::_giftDaily, false},
    {"json/mission.json", &DatModule::_mission, false},
    {"json/effects.json", &DatModule::_effects, true},
    {"json/stagelist.json", &DatModule::_stageList, false},
    {"json/event_stagelist.json", &DatModule::_eventStageList, false},
    {"json/leaderboard.json", &DatModule::_leaderboard, false},
    {"json/events.json", &DatModule::_events, false},
    {"json/message.json", &DatModule::_message, false},
    {"json/boardpost.json", &DatModule::_boardPost, false},
    {"json/playerinfo.json", &DatModule::_playerInfo, false},
    {"json/sboard.json", &DatModule::_sboard, false},
    {"json/faq.json", &DatModule::_faq, false},
    {"json/title.json", &DatModule::_title, true},
    {"json/f_recharge.json", &DatModule::_fRecharge, false},
    {"json/task.json", &DatModule::_task, false},
    {"json/marklist.json", &DatModule::_markList, false},
    {"json/markexp.json", &DatModule::_markExp, false},
    {"json/base_push.json", &DatModule::_basePush, false},
    {"json/vassal.json", &DatModule::_vassal, false},
    {"json/vassal_skill.json", &DatModule::_vassalSkill, false},
    {"json/vassal_tree.json", &DatModule::_vassalTree, false},
    {"json/promotion.json", &DatModule::_promotion, true},
    {"json/slotsbase.json", &DatModule::_slotsBase, false},
    {"json/sing_in.json", &DatModule::_singIn, false},
};

// Bundle tables such as the string list, the castle town and the story have loaders of their own,
// so loadDataTables() alone would not fill all of kMembers.
void loadAll(DatModule* data)
{
    data->loadDataTables();
    data->loadStringTable();
    data->loadCityTable();
    data->loadStoryTable();
}

TEST_F(DatModuleTest, GeneratedTablesLoadFromBundleAndDownloadFolders)
{
    ASSERT_GT(fixtures::writeGameTables(resources(), writable(), {}), 0u);
    loadAll(data());

    for (const TableMember& m : kMembers) {
        SCOPED_TRACE(m.path);
        const JsonValue& table = data()->*m.member;
        ASSERT_TRUE(table.holdsObject());
        // The same document as the file, plus the index where there is one.
        JsonValue file = JsonValue::parseFile(m.bundle ? bundled(m.path) : downloaded(m.path));
        // Needed before the loop: objectOrEmpty() on a file that did not parse would give no
        // entries, and the comparison would pass without comparing anything.
        ASSERT_TRUE(file.holdsObject());
        // Walks the file's members and not the table's, so what loading adds, such as "dict" or
        // the title table's "rank", does not count as a difference.
        for (const auto& entry : file.objectOrEmpty())
            EXPECT_EQ(table[entry.first], entry.second) << entry.first;
        // hasMember() is true for a null value as well, which is how tables with a null index
        // still match `indexed`.
        EXPECT_EQ(table.hasMember("dict"), m.indexed);
    }

    // Indexed by the rows at ["base"]["base"]; tables whose rows lie elsewhere
    // get a null index.
    EXPECT_EQ(data()->_itemBase["dict"]["2"].intOrZero(), 1);
    EXPECT_EQ(data()->_itemBase["dict"].size(), 3u);
    // kMembers marks these as indexed, so their "dict" has to exist; here its value is checked to
    // be null.
    for (const JsonValue* elsewhere :
        {&data()->_bonusDaily, &data()->_scombo, &data()->_promotion, &data()->_stringList}) {
        EXPECT_TRUE((*elsewhere)["dict"].holdsNull());
    }
    EXPECT_EQ(data()->_city0["dict"]["hq"].intOrZero(), 0);
    // This is the telling one of the two: intOrZero() gives 0 for a missing entry too, so the 0
    // for "hq" would also appear without any index.
    EXPECT_EQ(data()->_city0["dict"]["barrack"].intOrZero(), 1);

    // One level table per family mark of the list, kept under the mark's id.
    ASSERT_TRUE(data()->_markTables.holdsObject());
    EXPECT_EQ(data()->_markTables.size(), 2u);
    // A mark's file name is "b" followed by its id, so mark 12 comes from b12.json.
    EXPECT_EQ(data()->_markTables["12"], JsonValue::parseFile(downloaded("json/b12.json")));
    EXPECT_EQ(data()->_markTables["3"]["base"]["base"][0]["dec_sc"].stringOrEmpty(), "mark 3 level 1");

    // Title ranks: the scores of the rows in order.
    EXPECT_EQ(data()->_title["rank"], JsonValue::parseString("[100,200,300]"));
}

TEST_F(DatModuleTest, IdIndexRules)
{
    // The index maps an id to its row's position, counted from 0, so the order of these rows
    // decides the expected numbers.
    const Json rows = Json::array({
        Json::object({{"ID", "5"}, {"v", "first"}}), Json::object({{"ID", 7}}),  // a number: indexed under ""
        Json::object({{"ID", Json()}, {"id", "9"}}),  // null "ID": "id" counts
        Json::object({{"name", "no id"}}),  // neither: ""
        Json::object({{"ID", "5"}, {"v", "later"}}),  // repeated: the later row
        Json::object({{"id", "11"}, {"ID", "12"}}),  // "ID" first
    });
    ASSERT_TRUE(fixtures::writeJson(
        downloaded("json/item_base.json"), Json::object({{"base", Json::object({{"base", rows}})}})));
    data()->loadDataTables();

    // Traced through the rows: "" is set to 1 by the numeric ID and then to 3 by the row without
    // one; "5" moves from 0 to 4; "9" is 2 and "12" is 5. The "11" never appears because "ID" wins
    // over "id".
    EXPECT_EQ(data()->_itemBase["dict"], JsonValue::parseString(R"({"":3,"12":5,"5":4,"9":2})"));

    // A table without rows, or whose file is missing, gets a null index.
    ASSERT_TRUE(fixtures::writeJson(downloaded("json/item_base.json"),
        Json::object({{"base", Json::object({{"base", Json::array()}})}})));
    // Loads into the same module again, so the index built from the earlier rows must be replaced
    // and not kept.
    data()->loadDataTables();
    EXPECT_TRUE(data()->_itemBase.hasMember("dict"));
    EXPECT_TRUE(data()->_itemBase["dict"].holdsNull());
    // skill_base.json was never written. The member still becomes an object, because looking for
    // its rows leaves null "base" entries behind.
    EXPECT_EQ(data()->_skillBase, JsonValue::parseString(R"({"base":{"base":null},"dict":null})"));
}

TEST_F(DatModuleTest, BrokenAndMissingFiles)
{
    ASSERT_GT(fixtures::writeGameTables(resources(), writable(), {}), 0u);
    data()->loadDataTables();
    const JsonValue loadedTree = data()->_stree;
    // Without this the later null check could pass on a table that had never loaded.
    ASSERT_TRUE(loadedTree.holdsObject());

    // Invalid JSON: a null table and one line saying which file.
    ASSERT_TRUE(fixtures::writeFile(downloaded("json/stree.json"), std::string("{\"base\": {\"base\": [")));
    // The module's log lines go to standard output, so capturing it is what lets the test count
    // them.
    testing::internal::CaptureStdout();
    data()->loadDataTables();
    const std::string log = testing::internal::GetCapturedStdout();
    // A broken file clears the table, while a missing one, tested below, leaves the old content in
    // place.
    EXPECT_TRUE(data()->_stree.holdsNull());
    size_t lines = 0;
    // Counts how often the file name occurs, moving on one character after each hit, so a second
    // report of the same file would make it 2.
    for (size_t at = log.find("stree.json"); at != std::string::npos; at = log.find("stree.json", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;

    // A file that went missing keeps what the member held.
    data()->loadStringTable();
    // A copy taken before the file is removed, to compare with what the member holds after the
    // second load.
    const JsonValue strings = data()->_stringList;
    ASSERT_TRUE(std::filesystem::remove(bundled("json/stringlist.json")));
    testing::internal::CaptureStdout();
    data()->loadStringTable();
    EXPECT_NE(testing::internal::GetCapturedStdout().find("Failed to open file to load the json: "),
        std::string::npos);
    EXPECT_EQ(data()->_stringList, strings);

    // readJsonFile says whether a value is there afterwards.
    JsonValue out;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(DatModule::readJsonFile("json/nothing.json", out));
    // `out` now holds an object, so the null found at the end must come from the broken file read
    // next, not from its starting state.
    EXPECT_TRUE(DatModule::readJsonFile(downloaded("json/item_base.json"), out));
    // stree.json is still the truncated file written above: reading it overwrites `out` with null
    // and returns false.
    EXPECT_FALSE(DatModule::readJsonFile(downloaded("json/stree.json"), out));
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(out.holdsNull());
}

TEST_F(DatModuleTest, FamilyMarksAndTitleRanks)
{
    // The mark list keeps its rows under ["base"]["mark"], unlike most tables here, and each row's
    // "id" leads to one more file.
    ASSERT_TRUE(fixtures::writeJson(downloaded("json/marklist.json"),
        fixtures::dataTable("base", "mark", {Json::object({{"id", "3"}}), Json::object({{"id", "12"}})})));
    ASSERT_TRUE(fixtures::writeJson(downloaded("json/b3.json"), fixtures::dataTable("base", "base", {})));
    ASSERT_TRUE(fixtures::writeJson(downloaded("json/b12.json"),
        fixtures::dataTable("base", "base", {Json::object({{"dec_sc", "lv1"}})})));
    ASSERT_TRUE(fixtures::writeJson(downloaded("json/title.json"),
        fixtures::dataTable("base", "base",
            {Json::object({{"ID", "1"}, {"score", "120abc"}}), Json::object({{"ID", "2"}}),
                Json::object({{"ID", "3"}, {"score", 50}}), Json::object({{"ID", "4"}, {"score", "-7"}})})));
    testing::internal::CaptureStdout();
    data()->loadDataTables();
    testing::internal::GetCapturedStdout();

    // A mark file with no rows is still a valid table and gets its entry.
    EXPECT_EQ(data()->_markTables["3"], JsonValue::parseString(R"({"base":{"base":[]}})"));
    EXPECT_EQ(data()->_markTables["12"]["base"]["base"][0]["dec_sc"].stringOrEmpty(), "lv1");
    // Scores are read as text: "120abc" gives its leading 120 and "-7" gives -7, while a missing
    // score and the number 50, not being a string, both give 0. Each row keeps its place, so ranks
    // stay in step with rows.
    EXPECT_EQ(data()->_title["rank"], JsonValue::parseString("[120,0,0,-7]"));
    EXPECT_EQ(data()->_title["dict"]["4"].intOrZero(), 3);

    // An id that would make a path anywhere but a table file of the
    // download folder reads nothing and gets no entry.
    ASSERT_TRUE(fixtures::writeJson(writable() + "/outside.json", fixtures::dataTable("base", "base", {})));
    // Folders the ids' paths go through, so that they would resolve.
    ASSERT_TRUE(fixtures::writeFile(downloaded("json/b/x"), "x"));
    // With this folder in place, the id "3/../../../outside" would lead from json/b3 up through
    // json and download to the outside.json in the writable folder, so only a check of the id
    // keeps it from being read.
    ASSERT_TRUE(fixtures::writeFile(downloaded("json/b3/x"), "x"));
    ASSERT_TRUE(fixtures::writeJson(downloaded("json/marklist.json"),
        fixtures::dataTable("base", "mark",
            {Json::object({{"id", "/../../../outside"}}), Json::object({{"id", "3/../../../outside"}}),
                Json::object({{"id", ""}}), Json::object({{"id", "12"}}), Json::object({{"id", "a\\b"}})})));
    DatModule::purgeSharedDatModule();
    testing::internal::CaptureStdout();
    data()->loadDataTables();
    testing::internal::GetCapturedStdout();
    // Of the five ids only "12" leaves an entry. The refused ones, the empty id among them, do not
    // even leave a null.
    EXPECT_EQ(data()->_markTables, JsonValue::parseString(R"({"12":{"base":{"base":[{"dec_sc":"lv1"}]}}})"));

    // A mark list without rows reads no mark file.
    DatModule::purgeSharedDatModule();
    ASSERT_TRUE(
        fixtures::writeJson(downloaded("json/marklist.json"), fixtures::dataTable("base", "mark", {})));
    testing::internal::CaptureStdout();
    data()->loadDataTables();
    testing::internal::GetCapturedStdout();
    // Null and not an empty object: without marks the container is never created.
    EXPECT_TRUE(data()->_markTables.holdsNull());
}

TEST_F(DatModuleTest, BuildingLevelRows)
{
    fixtures::GameTableOptions options;
    // Pairs of a building's name and its number of levels. Their order gives the positions: "hq"
    // is 0, "barrack" 1 and "empty" 2.
    options.buildings = {{"hq", 3}, {"barrack", 2}, {"empty", 0}};
    ASSERT_GT(fixtures::writeGameTables(resources(), writable(), options), 0u);
    data()->loadCityTable();
    // Copied before any lookup, so that changes made by the lookups themselves can be detected.
    const JsonValue before = data()->_city0;

    // Levels count from 1 and rows from 0: "barrack" is at position 1 in the index, so its level 1
    // is ["base"]["base"][1]["base"][0].
    EXPECT_EQ(data()->getBuildingLevelRow("barrack", 1)["lv"].stringOrEmpty(), "1");
    EXPECT_EQ(data()->getBuildingLevelRow("barrack", 2)["building"].stringOrEmpty(), "barrack");
    EXPECT_EQ(data()->getBuildingLevelRow("hq", 3)["lv"].stringOrEmpty(), "3");
    // A reference into the table itself.
    EXPECT_EQ(&data()->getBuildingLevelRow("hq", 2), &data()->_city0["base"]["base"][0]["base"][1]);

    // Levels the list does not hold give the null value and leave the table alone.
    for (int level : {0, -1, 3, 1000}) {
        SCOPED_TRACE(level);
        JsonValue& row = data()->getBuildingLevelRow("barrack", level);
        EXPECT_TRUE(row.holdsNull());
        row["written"] = 1;  // a caller's write reaches nobody
    }
    // This building is in the index but has no levels, so even level 1 is out of range.
    EXPECT_TRUE(data()->getBuildingLevelRow("empty", 1).holdsNull());
    // Must come before the lookup of "tower" below, which adds an entry to the index and would
    // make the comparison fail.
    EXPECT_EQ(data()->_city0, before);

    // An unknown name reads position 0 and leaves its null entry in the index.
    EXPECT_EQ(data()->getBuildingLevelRow("tower", 2)["building"].stringOrEmpty(), "hq");
    EXPECT_TRUE(data()->_city0["dict"].hasMember("tower"));

    // No castle-town table at all.
    DatModule::purgeSharedDatModule();
    // After the purge data() returns a new module whose _city0 was never loaded, and the lookup
    // must cope with that.
    EXPECT_TRUE(data()->getBuildingLevelRow("hq", 1).holdsNull());
}

TEST_F(DatModuleTest, LanguageSuffixFontAndLifeCycle)
{
    // These are the defaults of a fresh module; the purge further down has to bring the suffix
    // back to this value.
    EXPECT_EQ(data()->getLanguageSuffix(), "_sc");
    EXPECT_EQ(data()->getFontName(), "res_hd/ui/fnt/DFPKanTingLiuW9-GB.ttf");
    EXPECT_TRUE(data()->_loginRecordBlocked);
    EXPECT_FALSE(data()->_loginRecorded);
    EXPECT_FALSE(data()->_pushRewardCheckRunning);

    // The font follows from the suffix alone. The empty suffix shares its font with "_tc", and the
    // last row returns to the default, so the font must also change back.
    const struct {
        const char* suffix;
        const char* font;
    } fonts[] = {
        {"_jp", "res_hd/ui/fnt/DFPKanTeiRyu-XB.ttf"},
        {"_tc", "res_hd/ui/fnt/DFPKanTingLiu-B5.ttf"},
        {"", "res_hd/ui/fnt/DFPKanTingLiu-B5.ttf"},
        {"_sc", "res_hd/ui/fnt/DFPKanTingLiuW9-GB.ttf"},
    };
    for (const auto& f : fonts) {
        data()->setLanguageSuffix(f.suffix);
        EXPECT_EQ(data()->getLanguageSuffix(), f.suffix);
        EXPECT_EQ(data()->getFontName(), f.font) << f.suffix;
    }

    // The same module until purged; then a fresh one with empty tables.
    DatModule* first = data();
    EXPECT_EQ(DatModule::sharedDatModule(), first);
    first->setLanguageSuffix("_jp");
    // Indexing a null value turns it into an object on the way, so nested members can be written
    // without creating the levels first.
    first->_userDataServer["user"]["uid"] = "10001";
    first->_hotUpdateVersion = 3;
    DatModule::purgeSharedDatModule();
    // A new module could be placed at the old one's address, so its default content, not its
    // pointer, shows that it is fresh.
    EXPECT_EQ(data()->getLanguageSuffix(), "_sc");
    EXPECT_TRUE(data()->_userDataServer.holdsNull());
    EXPECT_EQ(data()->_hotUpdateVersion, 0);
    DatModule::purgeSharedDatModule();
    DatModule::purgeSharedDatModule();  // nothing to purge: harmless

    // Twelve bytes are exactly enough for the longest int: "-2147483648" has 11 characters, plus
    // the terminating zero.
    char buffer[12];
    // Written as a subtraction because 2147483648 does not fit an int, so -2147483648 would be a
    // negated wider value.
    EXPECT_STREQ(DatModule::intToString(-2147483647 - 1, buffer), "-2147483648");
    EXPECT_STREQ(DatModule::intToString(42, buffer), "42");
}

TEST_F(DatModuleTest, TheLoginUidReadsAsTextWhateverKindItCameAs)
{
    // Strings pass through and whole numbers become their digits; null, booleans, objects and a
    // missing uid all give the empty string. The value past 32 bits must not come out rounded, cut
    // off or in exponent form.
    const struct {
        const char* uid;  // the login's "uid", as JSON; null for none
        const char* text;
    } cases[] = {
        {R"("u-10001")", "u-10001"},
        {"10001", "10001"},
        {"4294967296", "4294967296"},  // past 32 bits: held as a Double
        {"-7", "-7"},
        {"null", ""},
        {"true", ""},
        {R"({"id": 1})", ""},
        {nullptr, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uid ? c.uid : "(no uid)");
        // Starts from null each time, so that a uid from the case before cannot answer for the one
        // without any.
        data()->_loginData = JsonValue();
        if (c.uid)
            data()->_loginData["data"]["player_data"]["uid"] = JsonValue::parseString(c.uid);
        EXPECT_EQ(data()->getLoginUid(), c.text);
    }
    data()->_loginData = JsonValue();
    EXPECT_EQ(data()->getLoginUid(), "");
    // The indexing used above to set the uid creates missing members, so getLoginUid() has to look
    // them up another way or this value would have become an object.
    EXPECT_TRUE(data()->_loginData.holdsNull()) << "read without inserting";
}

TEST_F(DatModuleTest, DownloadPathIsInTheWritableFolder)
{
    // The path is only put together, without a look at the disk: no task.json is written here. An
    // empty name gives the folder with its trailing slash, so callers can append to it.
    EXPECT_EQ(getDownloadPath("json/task.json"), writable() + "/download/json/task.json");
    EXPECT_EQ(getDownloadPath(""), writable() + "/download/");
}

}  // namespace
