// The family crests: their rows, levels and smelting figures, the crest
// list with worship, the crest detail browsing the list's rows, and the
// smelting panel's preview, request and outcome.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "engine/base/CCClock.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/equipment/crests/FamilyMarkRecords.h"
#include "game/equipment/crests/MFamilyMarkIllustration.h"
#include "game/equipment/crests/MFamilyMarkInfo.h"
#include "game/equipment/crests/MFamilyMarkList.h"
#include "game/equipment/crests/MFamilyMarkSmelt.h"
#include "game/equipment/equipment_panel_test.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelButtons.h"
#include "game/ui/panels/PanelLoading.h"
#include "support/recording_links.h"
#include "support/stand_in_panels.h"
#include "support/window_input.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// The crest experience table of the content: T(n) = 50 n² + 50 n.
int total(int level)
{
    // Experience needed to finish level n, counted from the start: total(2) = 300 and total(3) =
    // 600, so level 3 is 300 wide. The expectations below are built from it, so a change to this
    // formula moves nearly all of them.
    return 50 * level * level + 50 * level;
}

// Runs the row and level functions against a table made in memory, with no panel, scene or server.
class FamilyMarkRecordsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        JsonValue table;
        // Sixty levels, five more than the functions reach, so that the cap at 55 is tested with
        // larger entries still in the table.
        for (int n = 1; n <= 60; ++n)
            table["base"]["base"][std::to_string(n)] = total(n);
        DatModule::sharedDatModule()->_markExp = table;
    }
    // The data module is shared by the whole test program, so the made-up table is emptied here
    // and does not reach the next test.
    void TearDown() override { DatModule::sharedDatModule()->_markExp = JsonValue(); }
};

// The number of crest keys in each row, in row order. Comparing this one list checks the grouping
// and the order of the rows together.
std::vector<size_t> sizes(const JsonValue& rows)
{
    std::vector<size_t> found;
    for (const JsonValue& row : rows.arrayOrEmpty())
        found.push_back(row["sid"].arrayOrEmpty().size());
    return found;
}

TEST_F(FamilyMarkRecordsTest, IdenticalCrestsShareRowsOfAHundredAndTheCrestInUseStandsAlone)
{
    JsonValue family;
    char key[16];
    for (int i = 0; i < 101; ++i) {
        // Padding to three digits makes the byte order of the keys match their numeric order,
        // which the index check on k051 below relies on.
        std::snprintf(key, sizeof key, "k%03d", i);
        family[key] = JsonValue::parseString(R"({"family_mark_id": "1", "level": 3, "exp": 700})");
    }
    EXPECT_EQ(sizes(groupFamilyMarks(family, "", {}, true)), (std::vector<size_t> {100, 1}));
    // With k050 taken out, exactly 100 alike crests are left and fill one row. The sizes are the
    // same as in the call above, so the checks that follow look at which key landed where.
    const JsonValue rows = groupFamilyMarks(family, "k050", {}, true);
    EXPECT_EQ(sizes(rows), (std::vector<size_t> {100, 1}));
    EXPECT_EQ(rows[1]["sid"][0].stringOrEmpty(), "k050");
    EXPECT_TRUE(rows[1]["using"].boolOrFalse());
    EXPECT_EQ(rows[0]["sid"][50].stringOrEmpty(), "k051");  // key order, the crest in use left to its row

    JsonValue mixed = JsonValue::parseString(R"({
        "a": {"family_mark_id": "1", "level": 3, "exp": 700},
        "b": {"family_mark_id": "1", "level": 3, "exp": 701},
        "c": {"family_mark_id": "2", "level": 3, "exp": 700},
        "d": {"family_mark_id": "1", "level": 3, "exp": 700}})");
    // a and d agree in kind, level and experience and share a row. b differs by one point of
    // experience and c by kind, so each stands alone.
    EXPECT_EQ(sizes(groupFamilyMarks(mixed, "", {}, true)), (std::vector<size_t> {2, 1, 1}));
    // Here a and b are held out, so the pair a and d is broken up: c and d remain, one to a row.
    EXPECT_EQ(sizes(groupFamilyMarks(mixed, "a", {"a", "b"}, false)), (std::vector<size_t> {1, 1}));
    EXPECT_TRUE(groupFamilyMarks(JsonValue(JsonBox::JsonObject()), "", {}, true).arrayOrEmpty().empty());
}

TEST_F(FamilyMarkRecordsTest, LevelsFollowTheExperienceTableUpTo55)
{
    // Reaching T(n) exactly lifts a crest to level n + 1: 599 is still level 3, 600 is level 4.
    // T(54) = 148500 gives 55, and T(60) gives no more than that.
    struct {
        int experience;
        int level;
    } cases[] = {{0, 1}, {total(3) - 1, 3}, {total(3), 4}, {total(54), 55}, {total(60), 55}};
    for (const auto& c : cases)
        EXPECT_EQ(getFamilyMarkLevelForExp(c.experience), c.level) << c.experience;
    // Level 1 starts at 30, a figure that is not in the table, although experience 0 counts as
    // level 1 in the cases above. From there a level starts where the one before it ends: level 4
    // at T(3) = 600.
    EXPECT_EQ(getFamilyMarkLevelStartExp(1), 30);
    EXPECT_EQ(getFamilyMarkLevelStartExp(4), total(3));
    // Without a table there is nothing to compare with, and any amount of experience must fall
    // back to level 1.
    DatModule::sharedDatModule()->_markExp = JsonValue();
    EXPECT_EQ(getFamilyMarkLevelForExp(12345), 1);
}

TEST_F(FamilyMarkRecordsTest, ProgressWithinALevelAndAnEmptySpan)
{
    // Experience 0 lies below the start of 30 that level 1 has, and the bar must still read 0 and
    // not a negative share.
    EXPECT_FLOAT_EQ(familyMarkProgressPercent(1, 0), 0.0f);
    // Level 3 runs from 300 to 600. Experience 450 is therefore 150 into a span of 300, which is
    // 50 percent.
    EXPECT_EQ(familyMarkProgressText(3, total(2) + 150), "150/300");
    EXPECT_FLOAT_EQ(familyMarkProgressPercent(3, total(2) + 150), 50.0f);
    // T(4) now equals T(3) = 600, so level 4 begins and ends at the same figure. There is no span
    // to divide by: the text turns to dashes and the bar gets a fixed 1 percent.
    DatModule::sharedDatModule()->_markExp["base"]["base"]["4"] = total(3);
    EXPECT_EQ(familyMarkProgressText(4, total(3)), "-/-");
    EXPECT_FLOAT_EQ(familyMarkProgressPercent(4, total(3)), 1.0f);
}

// Crests of the content's three kinds: f1 in use; f2 … f4 identical; k01 …
// k11 identical materials of level 2 (keys in byte order put k10 and k11
// before k02).
const char kCrests[] = R"({
    "user": {"coin": 5000000, "gold": 1000},
    "use_family_mark": "f1",
    "family": {
        "f1": {"family_mark_id": "1", "level": 20, "exp": 19500},
        "f2": {"family_mark_id": "2", "level": 1, "exp": 0},
        "f3": {"family_mark_id": "2", "level": 1, "exp": 0},
        "f4": {"family_mark_id": "2", "level": 1, "exp": 0},
        "g1": {"family_mark_id": "3", "level": 7, "exp": 2900}},
    "family_piece": {}})";

// Sets up what the crest panels need to open for real: panel files, content tables, loaders, and a
// recording HUD as the parent they are added to. Tests find the panels by tag on that HUD, 1000
// for the list and 1001 for what opens over it.
class FamilyMarkPanelTest : public equipmenttest::EquipmentPanelTest {
protected:
    void SetUp() override
    {
        EquipmentPanelTest::SetUp();
        // A fatal failure inside the base set-up only returns from that function, so it has to be
        // asked for here before anything is built on a broken base.
        if (HasFatalFailure())
            return;
        CCClock::set(static_cast<long>(std::time(nullptr)), 500000);
        writeGamePanels("equipment",
            {"menu_family_mark_list", "menu_family_mark_list_item", "menu_family_mark_info",
                "menu_familymark_smelting", "menu_familymark_smelting_item", "menu_familymark_smelt_alert",
                "menu_familymark_compose"});
        DatModule* data = DatModule::sharedDatModule();
        loadGameTables({{"marklist", &data->_markList}, {"markexp", &data->_markExp},
            {"samuri_base", &data->_samuriBase}});
        // Each kind of crest has its own table, b1 to b3, kept under the same id that the seeds
        // use as family_mark_id. A new kind in a seed needs its id added here.
        for (const char* kind : {"1", "2", "3"}) {
            JsonValue* table = &data->_markTables[kind];
            // The joined name is a temporary that lives until the end of this statement, so its
            // c_str() must be used within the same call and not kept in a pointer first.
            loadGameTables({{(std::string("b") + kind).c_str(), table}});
        }
        for (const char* name : {"MFamilyMarkList", "MFamilyMarkInfo", "MFamilyMarkSmelt"})
            registerPanelLoader(extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
        vmtest::provideStandIns<kStandIns>();
        // Drops the shared instance, so settings held in memory by an earlier test are not read
        // here. Stored values outlive a purge; the test of the saved sort depends on that.
        CCUserDefault::purgeSharedUserDefault();
        hud = equipmenttest::RecordingHud::create();
        run(hud);
    }
    void TearDown() override
    {
        EquipmentPanelTest::TearDown();
        // A list writes its sort into the user defaults as it goes, so the purge comes after the
        // base tear-down and not before it.
        CCUserDefault::purgeSharedUserDefault();
    }

    // Opens the list on the HUD. The seed is used only if no server runs yet; a test that has
    // already started one keeps its player and must seed again itself. Returns null after
    // recording a failure, so callers assert on the result before using it.
    MFamilyMarkList* openList(const std::string& seed = kCrests)
    {
        if (!server().isRunning()) {
            seedPlayer(seed);
            startServer();
        }
        MFamilyMarkList* list = loadPanel<MFamilyMarkList>("menu_family_mark_list.ccbi", hud);
        EXPECT_NE(list, nullptr) << allLines();
        if (!list)
            return nullptr;
        centerPanel(list);
        hud->addChild(list, 1000, 1000);
        frames(1);
        return list;
    }
    // The list's container holds one placeholder per row, tagged with the row's index, and the
    // cell is the placeholder's child 0. The result is null if either is absent, so callers check
    // it before going deeper.
    static CCNode* rowCell(MFamilyMarkList* list, int index)
    {
        CCNode* placeholder = list->getList()->getContainer()->getChildByTag(index);
        return placeholder ? placeholder->getChildByTag(0) : nullptr;
    }
    // Activates the row's menu item directly, without a mouse click, so it works wherever the row
    // is scrolled to. The assertion returns from this helper alone: after a missing cell the
    // calling test goes on.
    static void tapRow(MFamilyMarkList* list, int index)
    {
        CCNode* cell = rowCell(list, index);
        ASSERT_NE(cell, nullptr) << index;
        static_cast<CCMenuItem*>(cell->getChildByTag(0)->getChildByTag(0))->activate();
    }
    // A null node or one that is not a menu item counts as not enabled, the same answer as for a
    // disabled button.
    static bool enabled(CCNode* node)
    {
        CCMenuItem* item = dynamic_cast<CCMenuItem*>(node);
        return item && item->isEnabled();
    }

    // Passed as a template argument, which is why it is a static constexpr member and not a local
    // array.
    static constexpr const char* kStandIns[] = {"MFamilyMarkCompose"};
    equipmenttest::RecordingHud* hud = nullptr;
};

TEST_F(FamilyMarkPanelTest, TheListGroupsCrestsAndServeSkipsTheCrestInUse)
{
    MFamilyMarkList* list = openList();
    ASSERT_NE(list, nullptr);
    // f1 alone (in use), f2-f4 together, g1.
    ASSERT_EQ(list->getRows().arrayOrEmpty().size(), 3u);
    CCNode* first = rowCell(list, 0);
    ASSERT_NE(first, nullptr) << allLines();
    // Child 1 is the mark of the selected row and child 20 the mark of the crest in use. Row 0 has
    // both at first; the checks below pull the two apart.
    EXPECT_TRUE(first->getChildByTag(1)->isVisible());
    EXPECT_TRUE(first->getChildByTag(20)->isVisible());
    EXPECT_EQ(text(first->getChildByTag(4)), "风林火山");
    EXPECT_EQ(text(first->getChildByTag(9)), "20");
    EXPECT_FALSE(enabled(member("m_pMenuItemServe", list)));  // the first row is the crest in use
    EXPECT_TRUE(enabled(member("m_pMenuItemInfo", list)));
    // Child 21 is the number of crests in the row: f2, f3 and f4 are alike and make 3.
    EXPECT_EQ(text(rowCell(list, 1)->getChildByTag(21)), "3");
    EXPECT_FALSE(rowCell(list, 1)->getChildByTag(20)->isVisible());
    // The effect text: the level's description; no samurai placed, no skill.
    EXPECT_EQ(text(member("m_pLabelEffect", list)), "Lv.20：全军攻击+400，防御+200。");

    // No crest of row 1 is in use, so Serve comes on, and the selection mark leaves row 0.
    tapRow(list, 1);
    EXPECT_TRUE(enabled(member("m_pMenuItemServe", list)));
    EXPECT_FALSE(rowCell(list, 0)->getChildByTag(1)->isVisible());
    // The order buttons only switch their marks, and turn Info and Serve off.
    tap(member("m_pButtonOrderLevel", list));
    EXPECT_TRUE(member("m_pSpriteOrderLevel", list)->isVisible());
    EXPECT_FALSE(member("m_pSpriteOrderDefault", list)->isVisible());
    EXPECT_FALSE(enabled(member("m_pMenuItemServe", list)));
    EXPECT_EQ(list->getRows()[0]["sid"][0].stringOrEmpty(), "f1");
    // The selection mark stays on row 1 even though Info and Serve have gone off, so the mark
    // alone does not tell whether the buttons can be used.
    EXPECT_TRUE(rowCell(list, 1)->getChildByTag(1)->isVisible());
}

TEST_F(FamilyMarkPanelTest, WorshipSendsTheRowsFirstKeyAndClosesOnSuccess)
{
    MFamilyMarkList* list = openList();
    ASSERT_NE(list, nullptr);
    tapRow(list, 1);
    // Forgets what was sent while the list opened, so that the count of one below is the worship
    // request alone.
    server().forgetRequests();
    list->onButtonServe(nullptr);
    // Replies arrive only when deliverReplies runs, which leaves this moment between request and
    // answer to look at: the list then carries a child tagged 1000.
    EXPECT_NE(list->getChildByTag(1000), nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "family.family_mark_worship");
    // The row stands for f2, f3 and f4, yet a single key is sent, the first one.
    EXPECT_EQ(gatewayRequests()[0].params.toCompactString(), R"(["f2"])");
    EXPECT_EQ(playerData()["use_family_mark"].stringOrEmpty(), "f2");
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);
}

TEST_F(FamilyMarkPanelTest, TheSortIsSavedWhenTheListGoes)
{
    seedPlayer(kCrests);
    startServer();
    registerPanelLoader(extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), "MFamilyMarkList");
    MFamilyMarkList* list = dynamic_cast<MFamilyMarkList*>(openPanel(hud, "menu_family_mark_list.ccbi"));
    ASSERT_NE(list, nullptr);
    frames(1);
    list->onButtonOrderLevel(nullptr);
    // Both settings are changed away from the defaults used in the reads below (-1 and false), so
    // a value that was never written cannot pass for a saved one.
    list->onButtonAscending(nullptr);
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("familylist.order", -1), -1);  // not yet
    list->onButtonCloseForm(nullptr);
    frames(1);
    // Throws away the instance in memory, so the next reads come from storage. Without it the test
    // would pass even if the values had never been written out.
    CCUserDefault::purgeSharedUserDefault();
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("familylist.order", -1), 0);
    EXPECT_TRUE(CCUserDefault::sharedUserDefault()->getBoolForKey("familylist.ascending", false));
}

TEST_F(FamilyMarkPanelTest, ClosingAListTheComposingPanelOpenedBringsItBack)
{
    // Records the calls made to the equipment link. It is in place before the list opens and stays
    // until the end of the test, so the call made on closing is caught.
    vmtest::Installed<vmtest::RecordingEquipmentLink> equipment;
    MFamilyMarkList* list = openList();
    ASSERT_NE(list, nullptr);
    // The user object is how the list knows who opened it. With "compose" set, closing brings up
    // the composing panel and hands that same node to the equipment link.
    list->setUserObject(CCString::create("compose"));
    list->onButtonCloseForm(nullptr);
    frames(1);
    CCNode* compose = hud->getChildByTag(1001);
    EXPECT_EQ(vmtest::classOf(compose), "MFamilyMarkCompose");
    ASSERT_EQ(equipment.count("setFamilyMarkComposeAnimationManager"), 1u);
    EXPECT_EQ(equipment.callsOf("setFamilyMarkComposeAnimationManager")[0].node(), compose);
}

TEST_F(FamilyMarkPanelTest, TheDetailStepsPastTheEndWithoutABoundCheck)
{
    MFamilyMarkList* list = openList(R"({"use_family_mark": "", "family": {
        "f1": {"family_mark_id": "3", "level": 7, "exp": 2900}}})");
    ASSERT_NE(list, nullptr);
    list->onButtonMarkInfo(nullptr);
    MFamilyMarkInfo* info = dynamic_cast<MFamilyMarkInfo*>(hud->getChildByTag(1001));
    ASSERT_NE(info, nullptr) << allLines();
    // The list is only hidden while the detail is open. It keeps its rows, which the detail
    // browses, and is shown again when the detail closes.
    EXPECT_FALSE(list->isVisible());
    stepSeconds(1.1);
    // Each arrow was taken out and put back in order: next, then previous.
    CCNode* next = vmtest::findAll<extension::CCControlButton>(info).front();
    CCNode* previous = vmtest::findAll<extension::CCControlButton>(info).back();
    EXPECT_TRUE(next->isVisible());
    EXPECT_FALSE(previous->isVisible());
    std::vector<CCLabelTTF*> labels = vmtest::findAll<CCLabelTTF>(info);
    // Reads the labels' present text on each call. The pointers are gathered once and hold as long
    // as the detail stays open.
    auto shows = [&labels](const std::string& wanted) {
        for (CCLabelTTF* label : labels)
            if (wanted == label->getString())
                return true;
        return false;
    };
    EXPECT_TRUE(shows("三叶葵"));
    EXPECT_TRUE(shows("800/700"));  // T(6) = 2100, T(7) = 2800: the record's 2900 lies past it
    info->onButtonNext();
    stepSeconds(1.1);
    EXPECT_EQ(info->getIndex(), 1);
    EXPECT_FALSE(next->isVisible());
    EXPECT_TRUE(previous->isVisible());
    info->onButtonPrevious();
    info->onButtonCloseForm(nullptr);
    frames(1);
    EXPECT_TRUE(list->isVisible());
    // No crest is in use in this seed, so Serve is not off because of the row. It is off because
    // the list comes back from the detail without an active choice.
    EXPECT_FALSE(enabled(member("m_pMenuItemServe", list)));
}

TEST_F(FamilyMarkPanelTest, AnEmptySpanShowsDashesAndAOnePercentBar)
{
    // T(7) is lowered to T(6) = 2100 before the list opens, so level 7 has no width while the
    // crest at 2200 is still recorded as level 7.
    DatModule::sharedDatModule()->_markExp["base"]["base"]["7"] = total(6);
    MFamilyMarkList* list = openList(R"({"use_family_mark": "", "family": {
        "f1": {"family_mark_id": "3", "level": 7, "exp": 2200}}})");
    ASSERT_NE(list, nullptr);
    list->onButtonMarkInfo(nullptr);
    MFamilyMarkInfo* info = dynamic_cast<MFamilyMarkInfo*>(hud->getChildByTag(1001));
    ASSERT_NE(info, nullptr);
    stepSeconds(1.1);
    bool dashes = false;
    for (CCLabelTTF* label : vmtest::findAll<CCLabelTTF>(info))
        dashes = dashes || std::string(label->getString()) == "-/-";
    EXPECT_TRUE(dashes);
    std::vector<CCProgressTimer*> bars = vmtest::findAll<CCProgressTimer>(info);
    ASSERT_EQ(bars.size(), 1u);
    // One percent, as the record functions give for an empty span, and not an empty bar.
    EXPECT_FLOAT_EQ(bars[0]->getPercentage(), 1.0f);
}

// Adds the smelting panel to the crest fixture. The helpers repeat the list's pattern of
// placeholder and cell, but the button sits elsewhere in the cell.
class FamilyMarkSmeltTest : public FamilyMarkPanelTest {
protected:
    // The smelting panel for `target`, as the list opens it.
    MFamilyMarkSmelt* openSmelt(const std::string& seed, const std::string& target)
    {
        // Seeds on every call, even with the server running, unlike openList. A test that opens
        // the panel again therefore starts with all its materials, whatever an earlier smelt used
        // up.
        seedPlayer(seed);
        if (!server().isRunning())
            startServer();
        MFamilyMarkSmelt* panel = loadPanel<MFamilyMarkSmelt>("menu_familymark_smelting.ccbi", hud);
        EXPECT_NE(panel, nullptr) << allLines();
        if (!panel)
            return nullptr;
        // The target is set before the panel joins the HUD, so it is already known when the panel
        // enters the scene.
        panel->setMarkKey(target);
        centerPanel(panel);
        hud->addChild(panel, 1001, 1001);
        frames(1);
        return panel;
    }
    static CCNode* materialCell(MFamilyMarkSmelt* panel, int index)
    {
        CCNode* placeholder = panel->getList()->getContainer()->getChildByTag(index);
        return placeholder ? placeholder->getChildByTag(0) : nullptr;
    }
    // Taps the button of a material row. It is a toggle for the whole row: a second call on the
    // same index takes the mark off again.
    static void mark(MFamilyMarkSmelt* panel, int index)
    {
        CCNode* cell = materialCell(panel, index);
        ASSERT_NE(cell, nullptr) << index;
        static_cast<CCMenuItem*>(cell->getChildByTag(6)->getChildByTag(0))->activate();
    }
};

// Eleven identical level-2 materials and the target t (level 7 by default).
std::string elevenMaterials(int level = 7, int experience = 2850)
{
    // u is the crest in use and t the target, so neither may turn up as material. The eleven
    // others agree in every field and make a single row.
    std::string family = R"({"user": {"coin": 5000000, "gold": 1000}, "use_family_mark": "u", "family": {
        "u": {"family_mark_id": "1", "level": 3, "exp": 700},
        "t": {"family_mark_id": "3", "level": )" +
        std::to_string(level) + R"(, "exp": )" + std::to_string(experience) + "}";
    for (int i = 1; i <= 11; ++i) {
        char key[8];
        // Two digits keep k10 and k11 behind k09 in byte order, and the keys sent for the row are
        // expected in that order.
        std::snprintf(key, sizeof key, "k%02d", i);
        family += std::string(R"(, ")") + key + R"(": {"family_mark_id": "2", "level": 2, "exp": 100})";
    }
    return family + "}}";
}

TEST_F(FamilyMarkSmeltTest, MarkingPreviewsAndTheConfirmSendsEveryKeyOfTheRow)
{
    MFamilyMarkSmelt* panel = openSmelt(elevenMaterials(), "t");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(text(member("m_pLabelLevel", panel)), "7>>7");
    ASSERT_EQ(panel->getRows().arrayOrEmpty().size(), 1u);  // neither u nor t
    EXPECT_FALSE(enabled(member("m_pButtonSmelt", panel)));
    mark(panel, 0);
    // Each material adds 79, so eleven add 869 and the preview goes from 2850 to 3719.
    EXPECT_EQ(panel->getPreviewTotal(), 2850 + 11 * 79);
    EXPECT_TRUE(enabled(member("m_pButtonSmelt", panel)));
    EXPECT_EQ(panel->alertConfirmButton(), nullptr) << "no alert shows yet";
    ASSERT_NE(panel->firstMaterialButton(), nullptr);
    EXPECT_EQ(panel->firstMaterialButton(), materialCell(panel, 0)->getChildByTag(6)->getChildByTag(0));
    // The second tap unmarks the row: the preview falls back to 2850 and the smelting buttons go
    // off. The third tap below marks it again for the smelt.
    mark(panel, 0);
    EXPECT_EQ(panel->getPreviewTotal(), 2850);
    EXPECT_FALSE(enabled(member("m_pButtonHighSmelting", panel)));
    mark(panel, 0);
    // 3719 lies between T(8) = 3600 and T(9) = 4500, so the label should read 7>>9.
    const int next = getFamilyMarkLevelForExp(2850 + 11 * 79);
    EXPECT_EQ(text(member("m_pLabelLevel", panel)), "7>>" + std::to_string(next));

    panel->onButtonSmelt(nullptr);
    // The panel and its alert both carry tag 1001 on the HUD, so a lookup by tag may return the
    // panel. The loop settles it by taking the child with that tag that is not the panel.
    CCNode* alert = hud->getChildByTag(1001) == panel ? nullptr : hud->getChildByTag(1001);
    for (CCNode* child : vmtest::childrenOf(hud))
        if (child != panel && child->getTag() == 1001)
            alert = child;
    ASSERT_NE(alert, nullptr);
    auto at = [alert](int a, int b, int c) {
        return alert->getChildByTag(a)->getChildByTag(b)->getChildByTag(c);
    };
    char rate[16];
    std::snprintf(rate, sizeof rate, "%.1f%%", static_cast<double>(getFamilyMarkSmeltRate(7, next)));
    EXPECT_EQ(text(at(1, 1, 4)), rate);
    EXPECT_EQ(text(at(1, 1, 3)), std::to_string(familyMarkSmeltCoins(next)));
    EXPECT_EQ(text(at(1, 1, 1)), std::to_string(11 * 79));
    // Child 6 shows for the ordinary smelt. For the high smelt, whose rate reads 100%, it is
    // hidden, as a later test checks.
    EXPECT_TRUE(at(1, 1, 6)->isVisible());
    // Fixes the outcome, so the test does not hang on the rate shown above: t becomes level 9 and
    // upgrade is 1. The reply says nothing of the materials, so their removal, checked below, has
    // to come from the client.
    handleRequest("family.family_mark_upgrade", [](devserver::GatewayContext& context) {
        devserver::Changes changes(context);
        changes.set({"family", "t", "level"}, 9);
        JsonValue reply = changes.reply();
        reply["data"]["upgrade"] = 1;
        return reply;
    });
    server().forgetRequests();
    ASSERT_EQ(panel->alertConfirmButton(), at(1, 2, 1)) << "the handle is the alert's confirm button";
    panel->alertConfirmButton()->activate();
    // While the request is unanswered the panel carries a child tagged 128.
    EXPECT_NE(panel->getChildByTag(128), nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    // All eleven keys go out, in key order, under their index as text. Those indexes are
    // themselves sorted as text, which is why "10" stands between "1" and "2".
    EXPECT_EQ(gatewayRequests()[0].params.toCompactString(),
        R"(["t",{"0":"k01","1":"k02","10":"k11","2":"k03","3":"k04","4":"k05","5":"k06","6":"k07","7":"k08","8":"k09","9":"k10"},"1"])");
    // Read through a const reference, so that looking up "family" cannot add it to the player's
    // data.
    const JsonValue& family = static_cast<const JsonValue&>(playerData())["family"];
    EXPECT_FALSE(family.hasMember("k01"));
    EXPECT_FALSE(family.hasMember("k11"));
    EXPECT_EQ(hud->refreshes, 1);
    // The new level and the emptied list are read after the outcome has had its time on screen,
    // not straight after the reply.
    stepSeconds(2.1);
    EXPECT_EQ(text(member("m_pLabelLevel", panel)), "9>>9");
    EXPECT_TRUE(panel->getRows().arrayOrEmpty().empty());
}

// A smelt the server carried out, its reply spoilt on the way: the player's
// data is read again and the crest's level and the materials left are the
// server's, under the words that it may have gone through.
TEST_F(FamilyMarkSmeltTest, ASmeltWhoseReplyWasSpoiltShowsTheCrestTheServerKeeps)
{
    MFamilyMarkSmelt* panel = openSmelt(elevenMaterials(), "t");
    ASSERT_NE(panel, nullptr);
    mark(panel, 0);
    // One fault, for this request only. The server's own handler still runs and changes the
    // player; just the answer is replaced, so the client cannot tell from it what happened.
    ASSERT_TRUE(server().server().setFault(
        "gateway", devserver::Fault::OtherReply, 1, {"family.family_mark_upgrade"}));
    panel->onButtonHighSmelting(nullptr);
    CCNode* confirm = nullptr;
    for (CCNode* child : vmtest::childrenOf(hud))
        if (child != panel && child->getTag() == 1001)
            confirm = child;
    ASSERT_NE(confirm, nullptr);
    static_cast<CCMenuItem*>(confirm->getChildByTag(1)->getChildByTag(2)->getChildByTag(1))->activate();
    deliverReplies();
    // Proves that the reply really was the spoilt one. Otherwise an ordinary success could satisfy
    // the checks that follow.
    EXPECT_EQ(server().server().faultsFired(), 1);
    server().server().clearFaults();
    JsonValue record;
    ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
    // Taken from the server's own record and required before comparing: had nothing been smelted
    // there, the panel could match the record without having read anything again.
    ASSERT_FALSE(record["family"].hasMember("k01")) << "the server did not smelt";
    const std::string level = std::to_string(record["family"]["t"]["level"].intOrZero());
    EXPECT_EQ(text(member("m_pLabelLevel", panel)), level + ">>" + level);
    EXPECT_EQ(materialCell(panel, 0), nullptr) << "the materials smelted are gone";
    NUIAlert* alert = dynamic_cast<NUIAlert*>(panel->getChildByTag(1));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("net_reply_unread_reread"));
}

TEST_F(FamilyMarkSmeltTest, AFailedSmeltTellsTheHudAndAnEmptySpanFillsTheBar)
{
    // Level 55 needs no more than 54: a preview that reaches the top has an
    // empty span.
    DatModule::sharedDatModule()->_markExp["base"]["base"]["55"] = total(54);
    // t stands at 148400, 100 short of T(54), so the 869 points of the eleven materials carry it
    // to level 55, where the span is empty.
    MFamilyMarkSmelt* panel = openSmelt(elevenMaterials(54, total(54) - 100), "t");
    ASSERT_NE(panel, nullptr);
    HGUILayer* layer = member<HGUILayer>("m_pLayerExp", panel);
    ASSERT_NE(layer, nullptr);
    // Child 0 gives the width of the whole bar. The layer's own width is what changes with
    // progress, so the two are equal when the bar is full.
    const float full = layer->getChildByTag(0)->getContentSize().width;
    // After a tap the bar stays whole and the label keeps its two numbers.
    mark(panel, 0);
    EXPECT_EQ(text(member("m_pLabelLevel", panel)), "54>>55");
    EXPECT_FLOAT_EQ(layer->getContentSize().width, full);
    const std::string shown = text(member("m_pLabelFamilyExp", panel));
    EXPECT_NE(shown, "-/-");
    EXPECT_NE(shown.find('/'), std::string::npos);

    // Answers with upgrade 0 and no changes, a miss even for the high smelt whose alert promises
    // 100%. This is what keeps k01 among the crests below.
    handleRequest("family.family_mark_upgrade", [](devserver::GatewayContext& context) {
        JsonValue reply = devserver::Changes(context).reply();
        reply["data"]["upgrade"] = 0;
        return reply;
    });
    panel->onButtonHighSmelting(nullptr);
    // Counted before the confirmation, so that the later comparison sees only refreshes caused by
    // the answer.
    const int refreshesBefore = hud->refreshes;
    CCNode* alert = nullptr;
    for (CCNode* child : vmtest::childrenOf(hud))
        if (child != panel && child->getTag() == 1001)
            alert = child;
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(text(alert->getChildByTag(1)->getChildByTag(1)->getChildByTag(4)), "100%");
    EXPECT_FALSE(alert->getChildByTag(1)->getChildByTag(1)->getChildByTag(6)->isVisible());
    static_cast<CCMenuItem*>(alert->getChildByTag(1)->getChildByTag(2)->getChildByTag(1))->activate();
    deliverReplies();
    ASSERT_EQ(hud->messages.size(), 1u);
    EXPECT_EQ(hud->messages[0], getLocalizedString("item_hint_047"));
    EXPECT_TRUE(static_cast<const JsonValue&>(playerData())["family"].hasMember("k01"));
    EXPECT_GT(hud->refreshes, refreshesBefore) << "a missed smelt took its price: the HUD shows it";
}

// The smelt's question is a dialog over the panel: a click beside it, on
// 熔炼, 高级熔炼 or the panel's ✕, does nothing; Escape answers its cancel,
// which sends nothing, and the next one closes the panel.
TEST_F(FamilyMarkSmeltTest, TheQuestionHoldsTheWindowAndEscapeAnswersItsCancel)
{
    MFamilyMarkSmelt* panel = openSmelt(elevenMaterials(), "t");
    ASSERT_NE(panel, nullptr);
    mark(panel, 0);
    panel->onButtonSmelt(nullptr);
    frames(1);
    // Looks afresh on each call for HUD children tagged 1001 other than the panel, which shares
    // that tag. It can thus tell no question, the same question, and a second one on top.
    const auto questions = [this, panel] {
        std::vector<CCNode*> found;
        for (CCNode* child : vmtest::childrenOf(hud))
            if (child != panel && child->getTag() == 1001)
                found.push_back(child);
        return found;
    };
    ASSERT_EQ(questions().size(), 1u);
    CCNode* question = questions()[0];
    server().forgetRequests();
    for (const char* beside : {"onButtonSmelt", "onButtonHighSmelting", "onButtonCloseForm"}) {
        SCOPED_TRACE(beside);
        CCPoint at;
        // The click must land on the button but outside the question; a point the question covers
        // would say nothing about the panel beneath.
        ASSERT_TRUE(vmtest::pointBeside(buttonBoundTo(panel, beside), question, at));
        vmtest::mouseClick(at);
        frames(1);
        // The very same node must remain: the click neither closed the question nor opened
        // another.
        EXPECT_EQ(questions(), std::vector<CCNode*> {question});
        EXPECT_EQ(panel->getParent(), hud);
    }

    vmtest::pressEscape();
    frames(1);
    EXPECT_TRUE(questions().empty()) << "Escape answers the question";
    EXPECT_EQ(panel->getParent(), hud);
    vmtest::pressEscape();
    frames(1);
    EXPECT_EQ(panel->getParent(), nullptr) << "then closes the panel";
    // Lets anything still under way finish first, so that the empty list of requests means none
    // was sent.
    deliverReplies();
    EXPECT_TRUE(gatewayRequests().empty());
}

TEST_F(FamilyMarkSmeltTest, CloseGoesBackToTheList)
{
    MFamilyMarkSmelt* panel = openSmelt(elevenMaterials(), "t");
    ASSERT_NE(panel, nullptr);
    panel->onButtonCloseForm(nullptr);
    frames(1);
    // No list was opened in this test, so the one found under tag 1000 was made by the panel as it
    // closed.
    EXPECT_NE(dynamic_cast<MFamilyMarkList*>(hud->getChildByTag(1000)), nullptr);
    EXPECT_EQ(panel->getParent(), nullptr);
}

// Each case sends a request, takes the panel away before the answer, and then lets the answer
// arrive. A crest panel can go in two ways, by its own close or with the whole scene, and both are
// tried for worship and for smelting.
TEST_F(FamilyMarkSmeltTest, RepliesAfterTheCrestPanelsLeftTouchNothingFreed)
{
    // Every case gets its own HUD. The fixture's member is replaced, since the helpers and the
    // confirming step below look for panels there.
    const auto fresh = [this] {
        hud = equipmenttest::RecordingHud::create();
        run(hud);
    };
    const auto list = [this, fresh]() -> CCNode* {
        // openList does not seed a running server, and an earlier case may have put f2 in use, so
        // the player is set back here.
        if (server().isRunning())
            seedPlayer(kCrests);
        fresh();
        MFamilyMarkList* panel = openList();
        if (panel)
            tapRow(panel, 1);
        return panel;
    };
    // The sweep treats all panels as plain nodes so that its rows share one form. Each step casts
    // back to the class its opener made, so opener and steps have to be kept in matching pairs.
    const auto serve = [](CCNode* panel) { static_cast<MFamilyMarkList*>(panel)->onButtonServe(nullptr); };
    const auto closeList = [](CCNode* panel) {
        static_cast<MFamilyMarkList*>(panel)->onButtonCloseForm(nullptr);
    };
    const auto smelt = [this, fresh]() -> CCNode* {
        fresh();
        return openSmelt(elevenMaterials(), "t");
    };
    // The row marked, the smelt asked for and confirmed on the alert the HUD shows.
    const auto smelted = [this](CCNode* node) {
        auto* panel = static_cast<MFamilyMarkSmelt*>(node);
        mark(panel, 0);
        panel->onButtonSmelt(nullptr);
        for (CCNode* child : vmtest::childrenOf(hud))
            if (child != panel && child->getTag() == 1001)
                static_cast<CCMenuItem*>(child->getChildByTag(1)->getChildByTag(2)->getChildByTag(1))
                    ->activate();
    };
    const auto closeSmelt = [](CCNode* panel) {
        static_cast<MFamilyMarkSmelt*>(panel)->onButtonCloseForm(nullptr);
    };
    sweepLateReplies({
        {"a crest served, the list closed", "family.family_mark_worship", list, serve, closeList},
        {"a crest served, the screen gone", "family.family_mark_worship", list, serve, leaveScene()},
        {"a smelt, the panel closed", "family.family_mark_upgrade", smelt, smelted, closeSmelt},
        {"a smelt, the screen gone", "family.family_mark_upgrade", smelt, smelted, leaveScene()},
    });
}

// Fixture for the crest book. It replaces the crest table and the player's data directly and needs
// no server, so each test picks how many kinds exist and which are collected.
class CrestBookTest : public FamilyMarkPanelTest {
protected:
    // The crest table of `count` kinds "1" … and the book over it.
    MFamilyMarkIllustration* openBook(int count, const std::string& seed)
    {
        JsonBox::JsonArray rows;
        // Kinds are numbered from 1 and differ only in id and name. A count of 0 leaves an empty
        // table, which the statistics test uses.
        for (int i = 1; i <= count; ++i)
            rows.push_back(JsonValue::parseString(R"({"id": ")" + std::to_string(i) + R"(", "name_sc": "纹)" +
                std::to_string(i) + R"(", "limit": ["55"], "image": ["mark_b1_1.png"]})"));
        DatModule::sharedDatModule()->_markList["base"]["mark"] = JsonValue(rows);
        DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(seed);
        for (const char* name : {"MFamilyMarkIllustration", "MFamilyMarkIllustrationInfo", "HGHList"})
            registerPanelLoader(extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
        MFamilyMarkIllustration* book =
            loadPanel<MFamilyMarkIllustration>("menu_family_mark_illustration.ccbi", hud);
        EXPECT_NE(book, nullptr) << allLines();
        if (!book)
            return nullptr;
        hud->addChild(book, 1000, 1000);
        frames(2);
        return book;
    }
    // A column cell holds two slots, and the crest's button is child 2 of the slot's child 1. The
    // result is null if that node is not a menu item.
    static CCMenuItem* buttonOf(CCNode* slot)
    {
        return dynamic_cast<CCMenuItem*>(slot->getChildByTag(1)->getChildByTag(2));
    }
};

TEST_F(CrestBookTest, StatisticsTruncateTheShareAndAnEmptyTableReadsNoneOfNone)
{
    writeGamePanels("equipment",
        {"menu_family_mark_illustration", "menu_family_mark_illustration_item",
            "menu_family_mark_illustration_info"});
    // The share is cut, not rounded: 1 of 3 reads 33%. An entry counts as collected by being
    // there, even without a num, as the second case shows. With no kinds at all there is nothing
    // to divide by and the text must still be 0%.
    struct {
        int kinds;
        const char* seed;
        const char* shown;
    } cases[] = {
        {3, R"({"family_collect": {"2": {"num": 1}}})", "1/3(33%)"},
        {3, R"({"family_collect": {"1": {}, "2": {}, "3": {}}})", "3/3(100%)"},
        {4, R"({})", "0/4(0%)"},
        {0, R"({})", "0/0(0%)"},
    };
    for (const auto& c : cases) {
        MFamilyMarkIllustration* book = openBook(c.kinds, c.seed);
        ASSERT_NE(book, nullptr);
        EXPECT_EQ(text(member("m_pLabelStatistics", book)), c.shown) << c.kinds << " " << c.seed;
        // Removes the book before the next case, which adds another under the same tag 1000.
        book->removeFromParentAndCleanup(true);
    }
}

TEST_F(CrestBookTest, SevenCrestsMakeFourColumnsTheLastWithADisabledSecondSlot)
{
    writeGamePanels("equipment",
        {"menu_family_mark_illustration", "menu_family_mark_illustration_item",
            "menu_family_mark_illustration_info"});
    MFamilyMarkIllustration* book = openBook(7, R"({"family_collect": {"7": {"num": 2}},
        "family": {"a": {"family_mark_id": "7"}, "b": {"family_mark_id": "7"}, "c": {"family_mark_id": "1"}}})");
    ASSERT_NE(book, nullptr);
    CCNode* container = book->getList()->getContainer();
    // Two slots to a column: seven crests need four columns, the last with crest 7 above an unused
    // slot.
    ASSERT_EQ(container->getChildrenCount(), 4u);
    // Scroll the last column into view.
    for (CCNode* placeholder : vmtest::childrenOf(container))
        placeholder->setVisible(true);
    // A column that has not been filled may have no child array at all, so this is checked before
    // the first child is taken. The assertion below then reports it.
    CCNode* last = container->getChildByTag(3)->getChildren()
        ? vmtest::childrenOf(container->getChildByTag(3))[0]
        : nullptr;
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(text(last->getChildByTag(0)->getChildByTag(4)), "NO.7");
    EXPECT_TRUE(buttonOf(last->getChildByTag(0))->isEnabled());
    EXPECT_FALSE(buttonOf(last->getChildByTag(1))->isEnabled());
    CCNode* firstColumn = vmtest::childrenOf(container->getChildByTag(0))[0];
    // The player owns a crest of kind 1, but family_collect has no entry for it, so its button is
    // off. Collection decides this, not ownership; kind 7 has an entry and its button works.
    EXPECT_FALSE(buttonOf(firstColumn->getChildByTag(0))->isEnabled());

    buttonOf(last->getChildByTag(0))->activate();
    MFamilyMarkIllustrationInfo* info = dynamic_cast<MFamilyMarkIllustrationInfo*>(book->getChildByTag(1));
    ASSERT_NE(info, nullptr) << allLines();
    EXPECT_EQ(info->getCrestId(), "7");
    // For kind 7 both figures are 2: a and b are of that kind, and num is 2. The search below
    // therefore cannot tell one figure from the other.
    std::vector<std::string> shown;
    for (CCLabelTTF* label : vmtest::findAll<CCLabelTTF>(info))
        shown.push_back(label->getString());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "纹7"), shown.end());
    EXPECT_NE(std::find(shown.begin(), shown.end(), "2"), shown.end());  // owned and composed
}

TEST_F(FamilyMarkSmeltTest, ADragThatStartsOnACrestScrollsTheCrestsAndTheMaterials)
{
    MFamilyMarkList* list = openList(elevenMaterials());
    ASSERT_NE(list, nullptr);
    expectRowButtonDragsList(list->getList(), CCPoint(0, 100));
    // The list is taken off before the smelting panel opens, so the second drag meets that panel
    // alone.
    list->removeFromParentAndCleanup(true);

    MFamilyMarkSmelt* smelt = openSmelt(elevenMaterials(), "t");
    ASSERT_NE(smelt, nullptr);
    expectRowButtonDragsList(smelt->getList(), CCPoint(0, 100));
}

TEST_F(CrestBookTest, ADragThatStartsOnACrestScrollsTheBook)
{
    writeGamePanels("equipment",
        {"menu_family_mark_illustration", "menu_family_mark_illustration_item",
            "menu_family_mark_illustration_info"});
    // Twelve kinds make six columns. Kind 1 is collected, so its button is live, the case in which
    // a press could be kept by the button and not reach the list.
    MFamilyMarkIllustration* book = openBook(12, R"({"family_collect": {"1": {"num": 1}}})");
    ASSERT_NE(book, nullptr);
    // The book scrolls sideways, so the drag goes along x, while the crest list and the materials
    // above are dragged along y.
    expectRowButtonDragsList(book->getList(), CCPoint(-100, 0));
}

}  // namespace
