// The level list: which levels get rows, the default row, progress and
// perfect marks, activity rows by the UTC+8 clock in two device zones,
// the weekly event mark and its countdown, selecting and entering a level,
// and the message of a closed row.
#include <gtest/gtest.h>

#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/sprites/CCProgressTimer.h"
#include "game/battle/level_panel_test.h"
#include "game/battle/levels/CMLevelList.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using namespace leveltest;
using JsonBox::JsonValue;

namespace {

// The fixture works on the shared DatModule: a test fills in the player with setPlayer and the
// tables with setTables, then calls openList, which loads the panel against them. Rows are
// afterwards found by level id and their parts by child tag, so the tag numbers in the helpers and
// tests have to follow the row's layout.
class LevelListTest : public LevelPanelTest {
protected:
    void SetUp() override
    {
        LevelPanelTest::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function alone, so its outcome
        // is asked for here before anything is built on it.
        if (HasFatalFailure())
            return;
        setZone("Asia/Shanghai");
        setClock("2026-12-14 05:30:00");  // Monday 13:30 in UTC+8
    }

    // Replaces the whole player, so nothing an earlier call stored carries over.
    void setPlayer(const std::string& json)
    {
        DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(json);
    }

    // Fills the three tables at the paths the list reads. The events lie under "event", the other
    // two under "base". An empty events array stands for a game without a weekly event.
    static void setTables(
        const std::string& normal, const std::string& activity, const std::string& events = "[]")
    {
        DatModule* data = DatModule::sharedDatModule();
        data->_stageList["base"]["base"] = JsonValue::parseString(normal);
        data->_eventStageList["base"]["base"] = JsonValue::parseString(activity);
        data->_events["event"]["base"] = JsonValue::parseString(events);
    }

    // The list on screen in a parent layer, its visible rows built.
    CMLevelList* openList()
    {
        // A panel that fails to load gives null, which the tests turn into a fatal failure that
        // prints the lines on screen.
        CMLevelList* list = loadPanel<CMLevelList>("menu_level_list.ccbi");
        if (!list)
            return nullptr;
        parent = CCLayer::create();
        // Tag 1000 is what the closing test looks for to see whether the panel is still there.
        parent->addChild(list, 1000, 1000);
        run(parent);
        // The frames let the list build the rows in view; row() finds nothing under a placeholder
        // whose row is not built.
        frames(2);
        return list;
    }

    static CCNode* container(CMLevelList* list) { return list->getLevelList()->getContainer(); }
    // The list's container holds one placeholder per level, tagged with the level id, and the
    // built row is the placeholder's first child. Null means that the level is not listed or that
    // its row is not built yet.
    static CCNode* row(CMLevelList* list, int levelId)
    {
        CCNode* placeholder = container(list)->getChildByTag(levelId);
        CCArray* children = placeholder ? placeholder->getChildren() : nullptr;
        return children && children->count() ? static_cast<CCNode*>(children->objectAtIndex(0)) : nullptr;
    }
    // Reads the placeholders rather than the built rows, so it gives the listed levels in child
    // order even where a row is out of view.
    static std::vector<int> listedIds(CMLevelList* list)
    {
        std::vector<int> ids;
        for (CCNode* placeholder : vmtest::childrenOf(container(list)))
            ids.push_back(placeholder->getTag());
        return ids;
    }
    // The touchable button sits two levels down, child 6 of child 5. childOf passes a null on, so
    // a missing row gives a null button instead of a crash.
    static CCNode* rowButton(CCNode* row) { return childOf(childOf(row, 5), 6); }
    // A missing node counts as not shown, so a false result does not tell a hidden node from an
    // absent one.
    static bool shown(CCNode* node) { return node && node->isVisible(); }

    // Looked up on the parent layer, so openList has to have run before. Null when no message is
    // open or when the node with that tag is something else.
    NUIAlert* closedMessage() { return dynamic_cast<NUIAlert*>(parent->getChildByTag(1001)); }

    CCLayer* parent = nullptr;
};

// Level 1 has two of three positions cleared, level 2 has three, one of them with status 2, and
// level 3 has one position with 8 stars. Level 5 is reached but empty, and level 6 has no entry.
// The "hq" level 9 is what the activity rows' "levellimit" is measured against.
const char* const kPlayer = R"({
  "city": {"hq": {"lv": 9}},
  "instance_attack_list": {
    "1": {"team_info": {"10001": {"status": 1, "star": 3}, "10002": {"status": 1, "star": 3},
                        "10003": {"status": 0, "star": 0}}},
    "2": {"team_info": {"10001": {"status": 1, "star": 3}, "10002": {"status": 1, "star": 3},
                        "10003": {"status": 2, "star": 3}}},
    "3": {"team_info": {"10001": {"status": 1, "star": 8}}},
    "5": {"team_info": {}}
  }
})";

// Six rows of which four get listed: the one with the empty id is skipped, and level 6 is left out
// because kPlayer has no entry for it.
const char* const kNormalRows = R"([
  {"id": "1", "name_sc": "一", "dec": "d1"}, {"id": "2", "name_sc": "二", "dec": "d2"},
  {"id": "3", "name_sc": "三", "dec": "d3"}, {"id": "", "name_sc": "空"},
  {"id": "5", "name_sc": "五", "dec": "d5"}, {"id": "6", "name_sc": "六", "dec": "d6"}
])";

// The percentage is the cleared positions of the player over the positions in the level's data
// file, cut to a whole number: 2 of 3 gives 66, 1 of 3 gives 33. The perfect mark takes three
// stars for each position, so 9 for a level of three.
TEST_F(LevelListTest, NormalRowsAreTheReachedLevelsWithTheirProgress)
{
    for (const char* id : {"1", "2", "3", "6"})
        writeLevel(id, 3);  // level 5 has no data file
    setPlayer(kPlayer);
    setTables(kNormalRows, "[]");
    CMLevelList* list = openList();
    ASSERT_NE(list, nullptr) << allLines();

    EXPECT_EQ(list->getListType(), CMLevelList::kTypeNormal);
    // Level 6 has a data file and still gets no row, so it is the player's entry that decides.
    EXPECT_EQ(listedIds(list), (std::vector<int> {1, 2, 3, 5}));
    // The button of the list on show is disabled and the other one stays enabled.
    EXPECT_FALSE(list->getButtonTypeNormal()->isEnabled());
    EXPECT_TRUE(list->getButtonTypeActivity()->isEnabled());

    struct Expect {
        int id;
        const char* percent;
        bool perfect;
        const char* name;
    };
    const Expect expected[] = {
        {1, "66%", false, "一"},  // 2 of 3 cleared, 6 stars
        {2, "100%", true, "二"},  // 3 stars on each position
        {3, "33%", false, "三"},  // 8 stars on one position are not 9
        {5, "100%", true, "五"},  // no data file: no positions
    };
    for (const Expect& e : expected) {
        CCNode* built = row(list, e.id);
        ASSERT_NE(built, nullptr) << e.id;
        EXPECT_EQ(built->getTag(), e.id);
        EXPECT_EQ(textOf(childOf(built, 9)), e.percent) << e.id;
        EXPECT_EQ(shown(childOf(built, 23)), e.perfect) << e.id;
        EXPECT_EQ(textOf(childOf(built, 2)), e.name) << e.id;
        CCProgressTimer* bar = vmtest::findFirst<CCProgressTimer>(childOf(built, 10));
        ASSERT_NE(bar, nullptr) << e.id;
        // atoi stops at the percent sign, so "66%" gives 66: the bar has to hold the same cut
        // number as the label, not 66.67.
        EXPECT_FLOAT_EQ(bar->getPercentage(), static_cast<float>(std::atoi(e.percent))) << e.id;
        // Only the timer draws the bar: its picture, shown, would draw it full.
        EXPECT_FALSE(shown(childOf(built, 4))) << e.id;
        EXPECT_LT(childOf(built, 4)->boundingBox().getMaxX(), childOf(built, 9)->boundingBox().getMinX())
            << "the percentage clear of the bar's end";
    }
    // The text comes from the data file written by writeLevel, not from the "dec" field of the
    // table row, which is "d1".
    EXPECT_EQ(textOf(childOf(row(list, 1), 3)), "说明1");
    // No weekly event in the table: nothing is counted down.
    EXPECT_TRUE(list->getCountdownTags().empty());
}

// Each case stores a default level, opens a fresh list and looks at two things: which row carries
// the selection marks 7 and 8, and whether the container was moved to y = -1, the position the
// list gives it when it goes to the default row.
TEST_F(LevelListTest, TheDefaultRowIsSelectedAndPlacedOnlyInALongList)
{
    setPlayer(kPlayer);
    setTables(kNormalRows, "[]");
    struct Case {
        int stored;  // 0: none stored
        int selected;
        bool placed;
    };
    const Case cases[] = {
        {5, 5, true},  // appended fourth: the view moves to it
        {2, 2, false},  // appended second: too few rows yet
        {6, 1, false},  // not reached: level 1 stands in
        {0, 1, false},
    };
    for (const Case& c : cases) {
        // Nothing is flushed: a fresh object reads no stored level.
        CCUserDefault::purgeSharedUserDefault();
        // Case 0 leaves the key unset, which differs from storing a zero.
        if (c.stored)
            CCUserDefault::sharedUserDefault()->setIntegerForKey("default_level_id", c.stored);
        CMLevelList* list = openList();
        ASSERT_NE(list, nullptr) << allLines();
        for (int id : {1, 2, 3, 5}) {
            ASSERT_NE(row(list, id), nullptr) << c.stored << " " << id;
            EXPECT_EQ(shown(childOf(row(list, id), 7)), id == c.selected) << c.stored << " " << id;
            EXPECT_EQ(shown(childOf(row(list, id), 8)), id == c.selected) << c.stored << " " << id;
        }
        // Compared for equality with the case, so an unexpected move fails as well as a missing
        // one.
        EXPECT_EQ(container(list)->getPositionY() == -1.0f, c.placed) << c.stored;
    }
}

// The first tap on a row that is not selected moves the marks and plays the click; a tap on the
// row already selected plays the start sound and asks for the level scene.
TEST_F(LevelListTest, TouchingSelectsThenEntersTheLevel)
{
    for (const char* id : {"1", "2", "3"})
        writeLevel(id, 3);
    setPlayer(kPlayer);
    setTables(kNormalRows, "[]");
    CMLevelList* list = openList();
    ASSERT_NE(list, nullptr) << allLines();

    // Clears what opening the list may have asked for, so that the checks below speak of this tap
    // alone.
    forgetSounds();
    tap(rowButton(row(list, 2)));
    EXPECT_TRUE(soundAsked("sfx_click"));
    EXPECT_TRUE(shown(childOf(row(list, 2), 7)));
    EXPECT_FALSE(shown(childOf(row(list, 1), 7)));
    EXPECT_FALSE(shown(childOf(row(list, 1), 8)));
    EXPECT_FALSE(soundAsked("sfx_startstage1"));
    // Some frames pass first, so that a scene request that comes late would be caught too.
    frames(3);
    EXPECT_EQ(requestedLevel(), -2);

    // The selected row a second time: the level map of level 2.
    tap(rowButton(row(list, 2)));
    EXPECT_TRUE(soundAsked("sfx_startstage1"));
    // The scene switch needs frames to run before the factory is asked for the level scene.
    frames(20);
    EXPECT_EQ(requestedLevel(), 2) << allLines();
}

// Level 3 is selected through the stored default, without a touch, so the button has to read the
// selection from the list. The null sender shows that the handler does not depend on it.
TEST_F(LevelListTest, TheEnterButtonTakesTheSelectedRow)
{
    setPlayer(kPlayer);
    setTables(kNormalRows, "[]");
    CCUserDefault::sharedUserDefault()->setIntegerForKey("default_level_id", 3);
    CMLevelList* list = openList();
    ASSERT_NE(list, nullptr) << allLines();
    list->onButtonGotoLevel(nullptr);
    frames(20);
    EXPECT_EQ(requestedLevel(), 3);
}

// One activity row with its windows of the day; the rest as given.
std::string activityRow(const std::string& id, const std::string& extra)
{
    // The extra fields come last and may repeat a key given before; the cases count on the later
    // value winning. With `, "cycle": "0"` the row holds "cycle" twice and is read as "0".
    return R"({"id": ")" + id + R"(", "name_sc": "活动)" + id + R"(", "dec": "说明)" + id +
        R"(", "cycle": "1", "week": "0,1,2,3,4,5,6", "opentime": "2026-01-01 00:00:00",
        "timelimit": "2030-12-31 23:59:59", "startTime1": "12:00:00", "endTime1": "14:00:00",
        "startTime2": "20:00:00", "endTime2": "22:00:00")" +
        extra + "}";
}

struct ActivityCase {
    const char* name;
    const char* fields;  // overrides of activityRow, starting with ", "
    const char* status;  // text key of label 22, or a literal text
    // Compared with the "yes" or "no" that the row keeps as the user object of its status label.
    bool open;
};

// The time for all cases is Monday 13:29 in UTC+8. The default windows are 12:00 to 14:00 and
// 20:00 to 22:00, so the plain row is open. With the first window cut to 13:00 the time falls
// between the two and the row says the same as before its start; with both windows past it says
// the same as after its end.
TEST_F(LevelListTest, ActivityRowsFollowTheClockOfUtcPlusEight)
{
    const ActivityCase cases[] = {
        {"in the first window", "", "", true},
        {"before the activity", R"(, "opentime": "2026-12-20 00:00:00")", "item_hint_151", false},
        {"after the activity", R"(, "timelimit": "2026-12-14 13:00:00")", "item_hint_150", false},
        {"not on Mondays", R"(, "week": "0,2,3,4,5,6")", "item_hint_151", false},
        {"a long week text", R"(, "week": "0,0,0,0,0,0,0,0,0,0,0,0,2,3,4,5,6,1")", "", true},
        {"no cycle", R"(, "cycle": "0")", "", true},
        {"cycle missing", R"(, "cycle": "")", "", true},
        {"between the windows", R"(, "endTime1": "13:00:00")", "item_hint_151", false},
        {"in the second window",
            R"(, "startTime2": "13:00:00", "endTime2": "14:00:00", "endTime1": "12:30:00")", "", true},
        {"after both windows",
            R"(, "endTime1": "12:30:00", "startTime2": "12:40:00", "endTime2": "13:00:00")", "item_hint_150",
            false},
        {"level 10 asked of level 9", R"(, "levellimit": "10")", "等级未到", false},
        {"always out of reach", R"(, "levellimit": "-1")", "等级未到", false},
        {"level 9 asked of level 9", R"(, "levellimit": "9")", "", true},
    };
    setPlayer(kPlayer);

    // The same results are expected in both device zones. A list that used local time would read
    // 05:29 under UTC and find the 12:00 window closed.
    for (const char* zone : {"UTC", "Asia/Shanghai"}) {
        setZone(zone);
        // Each case opens its own list, so that every row is in view.
        for (std::size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            const ActivityCase& c = cases[i];
            // The server's clock runs 60 s behind the device: 13:29 in UTC+8.
            setClock("2026-12-14 05:30:00", 60);
            // Each case has its own id, from 901 up, which is also the tag its row is found by.
            setTables(kNormalRows, "[" + activityRow(std::to_string(901 + i), c.fields) + "]");
            CMLevelList* list = openList();
            ASSERT_NE(list, nullptr) << allLines();
            // The list opens on the normal rows, so the activity rows are there only after this
            // tap and the frames that follow.
            tap(list->getButtonTypeActivity());
            frames(2);
            ASSERT_EQ(list->getListType(), CMLevelList::kTypeActivity);
            EXPECT_FALSE(list->getButtonTypeActivity()->isEnabled());
            const int id = static_cast<int>(901 + i);
            CCNode* built = row(list, id);
            ASSERT_NE(built, nullptr) << zone << ": " << c.name;
            CCNode* status = childOf(built, 22);
            ASSERT_NE(status, nullptr);
            EXPECT_TRUE(status->isVisible()) << zone << ": " << c.name;
            CCString* state = dynamic_cast<CCString*>(status->getUserObject());
            ASSERT_NE(state, nullptr) << zone << ": " << c.name;
            EXPECT_EQ(std::string(state->getCString()), c.open ? "yes" : "no") << zone << ": " << c.name;
            if (!c.open) {
                // A key of the string table gives its text. A literal such as 等级未到 is not a key,
                // gives an empty string and is compared as it stands.
                const std::string localized = getLocalizedString(c.status);
                EXPECT_EQ(textOf(status), localized.empty() ? c.status : localized) << zone << ": " << c.name;
                continue;
            }
            // Open: white copies over both labels, the countdown filled at
            // the next refresh from the end of the window.
            EXPECT_NE(childOf(status, 1), nullptr) << zone << ": " << c.name;
            CCNode* countdown = childOf(built, 21);
            ASSERT_TRUE(shown(countdown)) << zone << ": " << c.name;
            ASSERT_NE(childOf(countdown, 1), nullptr);
            // The countdown is refreshed once a second, so a little over one second contains a
            // refresh.
            stepSeconds(1.05);
            const std::string left = textOf(countdown);
            // From 13:29:00 to the end of the window at 14:00:00 are 31 minutes. One second may or
            // may not have been counted off by the refresh, so both texts are accepted.
            EXPECT_TRUE(left == "00:30:59" || left == "00:31:00") << zone << ": " << c.name << ": " << left;
            EXPECT_EQ(textOf(childOf(countdown, 1)), left);
            const JsonValue& table = DatModule::sharedDatModule()->_eventStageList;
            // The list writes "estimated" into the shared table's own row, not into a copy;
            // setTables puts a new row there for the next case.
            EXPECT_TRUE(table["base"]["base"][std::size_t(0)].hasMember("estimated")) << c.name;
        }
    }
}

// A closed row answers a touch with a message in place of selection: its status text, a comma and
// the "dec" text of its table row.
TEST_F(LevelListTest, AClosedRowExplainsItselfAndIsNeverEntered)
{
    setPlayer(kPlayer);
    setTables(kNormalRows, "[" + activityRow("901", R"(, "levellimit": "10")") + "]");
    CMLevelList* list = openList();
    ASSERT_NE(list, nullptr) << allLines();
    tap(list->getButtonTypeActivity());
    frames(2);
    CCNode* built = row(list, 901);
    ASSERT_NE(built, nullptr);

    forgetSounds();
    tap(rowButton(built));
    ASSERT_NE(closedMessage(), nullptr) << allLines();
    EXPECT_EQ(textOf(closedMessage()->getLabelText()), "等级未到,说明901");
    EXPECT_FALSE(soundAsked("sfx_click"));
    // Taken away so that the message found at the end has to be a new one.
    parent->removeChildByTag(1001, true);

    // Marked as selected or not, entering it only explains again.
    childOf(built, 7)->setVisible(true);
    tap(rowButton(built));
    list->onButtonGotoLevel(nullptr);
    frames(5);
    EXPECT_EQ(requestedLevel(), -2);
    EXPECT_NE(closedMessage(), nullptr);
}

// The event is the table row with id 2. Its date gives the weekday on which it repeats: 2026/12/07
// and 2026/11/30 are Mondays like the day of the test, 2026/12/08 is a Tuesday. On that day the
// time has to lie between its start and end.
TEST_F(LevelListTest, TheWeeklyEventMarksNormalRowsWhileItsWindowRuns)
{
    setPlayer(kPlayer);
    struct Case {
        const char* name;
        const char* event;
        bool marked;
    };
    // Now: Monday 2026-12-14 13:30 in UTC+8; the events repeat weekly.
    const Case cases[] = {
        {"a Monday event", R"({"id": "2", "isOpen": "1", "date": "2026/12/07", "startTime": "00:00:00",
            "endTime": "23:59:59"})",
            true},
        {"switched off", R"({"id": "2", "isOpen": "0", "date": "2026/12/07", "startTime": "00:00:00",
            "endTime": "23:59:59"})",
            false},
        {"a Tuesday event", R"({"id": "2", "isOpen": "1", "date": "2026/12/08", "startTime": "00:00:00",
            "endTime": "23:59:59"})",
            false},
        {"the last row with id 2 counts", R"({"id": "2", "isOpen": "1", "date": "2026/12/08",
            "startTime": "00:00:00", "endTime": "23:59:59"}, {"id": "2", "isOpen": "1", "date": "2026/11/30",
            "startTime": "10:00:00", "endTime": "18:00:00"})",
            true},
    };
    for (const Case& c : cases) {
        setTables(kNormalRows, "[]", std::string("[") + c.event + "]");
        CMLevelList* list = openList();
        ASSERT_NE(list, nullptr) << allLines();
        EXPECT_EQ(shown(childOf(row(list, 1), 100)), c.marked) << c.name;
        // The four listed rows are registered for the countdown even when the event is off or on
        // another day; without an event row, as in the first test, there are none.
        EXPECT_EQ(list->getCountdownTags().size(), 4u) << c.name;
    }

    // A window about to end: the next refresh after its end takes the
    // labels and the mark away.
    setTables(kNormalRows, "[]",
        R"([{"id": "2", "isOpen": "1", "date": "2026/12/07", "startTime": "13:00:00", "endTime": "13:30:30"}])");
    CMLevelList* list = openList();
    ASSERT_NE(list, nullptr) << allLines();
    CCNode* built = row(list, 1);
    ASSERT_TRUE(shown(childOf(built, 100)));
    // Both labels are shown by hand, so that finding them hidden at the end proves the refresh did
    // it.
    childOf(built, 21)->setVisible(true);
    childOf(built, 22)->setVisible(true);
    // This refresh comes about a second after 13:30:00, still before the end at 13:30:30, so the
    // mark has to stay.
    stepSeconds(1.05);
    EXPECT_TRUE(shown(childOf(built, 100)));
    // A minute more puts the clock past the end of the window, and the next refresh has to notice.
    engine::CCClock::advance(60);
    stepSeconds(1.05);
    EXPECT_FALSE(shown(childOf(built, 100)));
    EXPECT_FALSE(shown(childOf(built, 21)));
    EXPECT_FALSE(shown(childOf(built, 22)));
}

// The panel leaves its parent during the call itself. The frames afterwards run without it, so
// anything still scheduled on it would show up there.
TEST_F(LevelListTest, ClosingPlaysTheClickAndRemovesThePanel)
{
    setPlayer(kPlayer);
    setTables(kNormalRows, "[]");
    CMLevelList* list = openList();
    ASSERT_NE(list, nullptr) << allLines();
    forgetSounds();
    list->onButtonCloseForm(nullptr);
    EXPECT_TRUE(soundAsked("sfx_click"));
    EXPECT_EQ(parent->getChildByTag(1000), nullptr);
    frames(2);
}

// The drag starts on a row's button, which must give the touch up to the list; it runs 100 upward
// because this list scrolls vertically.
TEST_F(LevelListTest, ADragThatStartsOnARowScrollsTheList)
{
    setPlayer(kPlayer);
    setTables(kNormalRows, "[]");
    CMLevelList* list = openList();
    ASSERT_NE(list, nullptr) << allLines();
    expectRowButtonDragsList(list->getLevelList(), CCPoint(0, 100));
}

}  // namespace
