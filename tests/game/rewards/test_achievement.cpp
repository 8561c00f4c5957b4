// Tasks and achievements: the task page's order, marks and percentages, the
// achievement groups by state and link, claims, completes and bonuses
// against the server, and where a task's go-to button takes the player.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/CCAffineTransform.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/sprites/CCSprite.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/desktop/DesktopUrlOpener.h"
#include "game/rewards/CMAchievement.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/lists/HGVList.h"
#include "rewards_panel_test.h"
#include "support/stand_in_panels.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// The array is itself a template argument of provideStandIns, so it has to be a constant with
// static storage; a local array would not compile there. SetUp walks the same names again to
// register their loaders, which keeps the two steps on one list.
constexpr const char* kDestinations[] = {
    "CMHouse", "CMBarrack", "CMBlacksmith", "CMStore", "MSamuriList", "CMLevelList", "CMBag"};

// Tasks 1 claimable, 2 past its target, 4 claimed, 5 of an unknown state,
// 6 with a count held as a number; 3 and 7 have no entry.
const char kTasks[] = R"({"city": {"hq": {"lv": 2}}, "item": {}, "task": {"list": [
    {"id": 1, "num": "3", "status": 1}, {"id": 2, "num": "15", "status": 0}, {"id": 4, "num": "3", "status": 2},
    {"id": 5, "num": "1", "status": 7}, {"id": 6, "num": 5, "status": 0}, {"id": 3, "num": "0", "status": 0}]}})";

// Fixture for the tests below, which reach into list rows by tag. A list holds placeholders, a
// placeholder holds its row as first child, and a row's parts are told apart by number: 1 shows on
// claimed rows, 2 on tasks in progress, 3 on claimable ones, 4 is the name, 6 the reward, 14 the
// bar's holder and 15 the percentage. Buttons 8 and 12 sit inside menus 7 and 11. Tests seed the
// player and start the server before the panel enters the HUD, because entering sends the first
// request.
class AchievementTest : public rewardstest::RewardsPanelTest {
protected:
    void SetUp() override
    {
        RewardsPanelTest::SetUp();
        // A fatal failure in the base set-up returns from that function alone, so it is asked
        // about again here before anything is built on a ground that was not laid.
        if (HasFatalFailure())
            return;
        vmtest::provideStandIns<kDestinations>();
        // The city HUD registers every panel's loader as it starts.
        for (const char* name : kDestinations)
            registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
        // The three building menus get a child with tag 0, 200 by 100 in size, because
        // expectBubbleOver measures exactly that child. The nested choice turns the file name into
        // its root class, for example cm_barrack into CMBarrack.
        for (const char* file : {"cm_house", "cm_barrack", "cm_blacksmith"})
            writePanel(std::string(file) + ".ccbi",
                std::string(R"({"root": {"class": ")") +
                    (std::string(file) == "cm_house"            ? "CMHouse"
                            : std::string(file) == "cm_barrack" ? "CMBarrack"
                                                                : "CMBlacksmith") +
                    R"(", "children": [{"class": "CCNode", "properties": [{"type": "Integer", "name": "tag", "value": 0},
                    {"type": "Size", "name": "contentSize", "value": [200, 100]}]}]}})");
        // These four destinations are checked by class alone, so a root without children is
        // enough.
        const char* files[][2] = {{"menu_store.ccbi", "CMStore"}, {"menu_samuri_list.ccbi", "MSamuriList"},
            {"menu_level_list.ccbi", "CMLevelList"}, {"menu_bag.ccbi", "CMBag"}};
        for (const auto& file : files)
            writePanel(file[0], std::string(R"({"root": {"class": ")") + file[1] + R"("}})");
        // The opener's state is static and outlives a test. With the hand-off disabled the pressed
        // links can be read back from openedUrls, and clearing the list first keeps an earlier
        // test's links out of the comparison.
        DesktopUrlOpener::setHandOff(false);
        DesktopUrlOpener::clearOpenedUrls();
    }
    void TearDown() override
    {
        RewardsPanelTest::TearDown();
        // Restores the static setting that SetUp changed, so that tests of other fixtures in the
        // same process do not inherit it.
        DesktopUrlOpener::setHandOff(true);
    }
    // The usual way in, for tests that need nothing between the server's start and the panel's
    // first request. A test that sets a fault, a handler or the tutorial mode has to take these
    // steps itself, since by the time this returns the task list has been asked for and answered.
    // Returns null when the layout gave no such panel.
    CMAchievement* openPanel(const std::string& seed)
    {
        seedPlayer(seed);
        startServer();
        return placePanel();
    }
    // The panel on the HUD, its first reply taken, against the running server.
    CMAchievement* placePanel()
    {
        CMAchievement* panel = open<CMAchievement>("menu_achievement.ccbi");
        if (!panel)
            return nullptr;
        // The first 1000 is the z order and the second the tag, so tests find out whether the
        // panel has left by looking for tag 1000. Entering the running HUD sends the task list
        // request, which is why the replies are delivered after this line and not before it.
        hud->addChild(panel, 1000, 1000);
        deliverReplies();
        frames(2);
        return panel;
    }
    // Collects the wrappers in the container's child order, which the tests read as the order of
    // the list. An empty list may have no child array at all, hence the null check in the loop's
    // condition.
    static std::vector<CCNode*> placeholders(HGVList* list)
    {
        std::vector<CCNode*> found;
        CCArray* children = list->getContainer()->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i)
            found.push_back(static_cast<CCNode*>(children->objectAtIndex(i)));
        return found;
    }
    // A placeholder carries its table index as a string in its user object, so "4" gives 4. Tasks
    // are numbered from 1 and the index from 0: task 5 is index 4. The user object must be
    // present, as it is read without a check.
    static int indexOf(CCNode* placeholder)
    {
        return std::atoi(static_cast<CCString*>(placeholder->getUserObject())->getCString());
    }
    // Gives null for a placeholder that holds no row, so callers can assert on it before touching
    // the parts.
    static CCNode* rowOf(CCNode* placeholder)
    {
        CCArray* children = placeholder->getChildren();
        return children && children->count() ? static_cast<CCNode*>(children->objectAtIndex(0)) : nullptr;
    }
    // The tags of the row's parts that show, from 1 to 16.
    static std::vector<int> shownParts(CCNode* row)
    {
        std::vector<int> shown;
        for (int tag = 1; tag <= 16; ++tag) {
            // A button shows when its menu shows too.
            const bool button = tag == 8 || tag == 12;
            // A button is looked up one level deeper than the other parts: tag 12 is child 12 of
            // child 11. The row must therefore have menus 7 and 11, whose absence is not checked.
            CCNode* part = button ? row->getChildByTag(tag - 1)->getChildByTag(tag) : row->getChildByTag(tag);
            // A visible flag says nothing about the parent, so a button counts only together with
            // its menu. If menu 7 is hidden while button 8 still has its own flag set, neither 7
            // nor 8 is listed.
            if (part && part->isVisible() && (!button || row->getChildByTag(tag - 1)->isVisible()))
                shown.push_back(tag);
        }
        return shown;
    }
    // Finds the button through its menu, whose tag is one lower. The result is null if the part is
    // no menu item, and it is returned whether or not the button is visible.
    static CCMenuItem* button(CCNode* row, int tag)
    {
        return dynamic_cast<CCMenuItem*>(row->getChildByTag(tag - 1)->getChildByTag(tag));
    }
    // Reads the progress timer that is the first child of part 14. A row without one gives -1,
    // which cannot be mistaken for a real percentage, since those run from 0 to 100.
    static float barOf(CCNode* row)
    {
        CCArray* children = row->getChildByTag(14)->getChildren();
        CCProgressTimer* bar = children && children->count()
            ? dynamic_cast<CCProgressTimer*>(children->objectAtIndex(0))
            : nullptr;
        return bar ? bar->getPercentage() : -1;
    }
    // The message box among the node's children (tag 1 is also a row part).
    static NUIAlert* alertIn(CCNode* node)
    {
        CCArray* children = node->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i)
            if (NUIAlert* alert = dynamic_cast<NUIAlert*>(children->objectAtIndex(i)))
                return alert;
        return nullptr;
    }
    // A missing node gives -1, so that a comparison with the expected order fails as a normal
    // expectation instead of reading through null.
    static int zOf(CCNode* node) { return node ? node->getZOrder() : -1; }
    std::vector<std::string> requestNames()
    {
        // The names come out in the order the requests were recorded, so comparing the whole
        // vector checks order, repetition and the absence of unexpected requests at once. Calling
        // forgetRequests on the server starts the record afresh.
        std::vector<std::string> names;
        for (const vmtest::GatewayRequest& request : gatewayRequests())
            names.push_back(request.name);
        return names;
    }
    // The row of task `index` (table order), shown as when it scrolls in.
    CCNode* taskRow(CMAchievement* panel, int index)
    {
        // Matches on the stored index and not on the position in the list, because the list is
        // sorted by state. The result is null when the task is not listed, as with index 4 under
        // kTasks, whose state is unknown.
        for (CCNode* placeholder : placeholders(panel->getTaskList())) {
            if (indexOf(placeholder) != index)
                continue;
            placeholder->setVisible(true);
            return rowOf(placeholder);
        }
        return nullptr;
    }
};

// The table is changed before the panel opens, so that the rows are worked out from the new
// target. A target of 0 is the case where a plain count divided by target has no value; the row is
// expected to say 0% all the same.
TEST_F(AchievementTest, TasksAreListedClaimableFirstWithTheirMarksAndPercentages)
{
    // Task 7 finishes at a count of 0.
    for (JsonValue& row : DatModule::sharedDatModule()->_task["TaskList"]["task"].arrayRef())
        if (row["ID"].stringOrEmpty() == "7")
            row["Var"] = "0";
    CMAchievement* panel = openPanel(kTasks);
    ASSERT_NE(panel, nullptr);
    // Opening the panel asks for the tasks alone; the achievements wait until their page is
    // tapped.
    EXPECT_EQ(requestNames(), (std::vector<std::string> {"task.get_task_list"}));
    EXPECT_EQ(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);

    // The order is compared as table indexes, which are the task numbers less one. Within a state
    // the table's order holds: kTasks names task 6 before task 3, yet index 2 is expected before
    // index 5.
    std::vector<int> order;
    for (CCNode* placeholder : placeholders(panel->getTaskList()))
        order.push_back(indexOf(placeholder));
    // Claimable 1; in progress 2, 3, 6 and 7; claimed 4; task 5 left out.
    EXPECT_EQ(order, (std::vector<int> {0, 1, 2, 5, 6, 3}));

    // An empty percentage marks the claimable and claimed rows, whose parts 14 and 15 are hidden;
    // the loop then skips both the text and the bar, and their -1 is not compared. Task 2 shows
    // that the text may pass the target while the bar may not: a count of 15 gives 150% in words
    // but a bar of 100.
    struct Expect {
        int index;
        std::vector<int> parts;
        std::string percent;
        float bar;
    } rows[] = {
        {0, {3, 4, 5, 6, 11, 12, 16}, "", -1},
        {1, {2, 4, 5, 6, 7, 8, 13, 14, 15}, "150%", 100},
        {2, {2, 4, 5, 6, 7, 8, 13, 14, 15}, "0%", 0},
        {5, {2, 4, 5, 6, 7, 8, 13, 14, 15}, "0%", 0},
        {6, {2, 4, 5, 6, 7, 8, 13, 14, 15}, "0%", 0},
        {3, {1, 4, 5, 6, 10}, "", -1},
    };
    for (const Expect& e : rows) {
        CCNode* row = taskRow(panel, e.index);
        ASSERT_NE(row, nullptr) << e.index;
        EXPECT_EQ(shownParts(row), e.parts) << e.index;
        // Parts 14 and 15 are read only where the row shows them.
        if (!e.percent.empty()) {
            EXPECT_EQ(textOf(row->getChildByTag(15)), e.percent) << e.index;
            EXPECT_FLOAT_EQ(barOf(row), e.bar) << e.index;
        }
    }
    CCNode* first = taskRow(panel, 0);
    EXPECT_EQ(textOf(first->getChildByTag(4)), "升级民居");
    EXPECT_EQ(textOf(first->getChildByTag(6)), "小经验卡 x 2");

    // Back and forth between the pages asks for each list once.
    tap(member("m_pMenuAchievement"));
    deliverReplies();
    tap(member("m_pMenuTask"));
    tap(member("m_pMenuAchievement"));
    deliverReplies();
    // The achievement page was opened twice and the task page returned to once, yet each name
    // appears a single time. A second request on a later tap would show up as an extra entry here.
    EXPECT_EQ(requestNames(), (std::vector<std::string> {"task.get_task_list", "achievement.get_all"}));
    // The tab of the page in view is disabled and the other enabled, so the player can only press
    // the one that changes something.
    EXPECT_FALSE(member<CCMenuItem>("m_pMenuAchievement")->isEnabled());
    EXPECT_TRUE(member<CCMenuItem>("m_pMenuTask")->isEnabled());
    EXPECT_FALSE(member("m_pNodeTask")->isVisible());
}

TEST_F(AchievementTest, ClaimingATaskGivesItsRewardAndAFailedClaimKeepsTheButtonHidden)
{
    CMAchievement* panel = openPanel(kTasks);
    ASSERT_NE(panel, nullptr);
    CCNode* row = taskRow(panel, 0);
    ASSERT_NE(row, nullptr);
    button(row, 12)->activate();
    // The button goes at the press, before any reply, which keeps a second press from claiming
    // again while the request is under way. The loading overlay stands on the panel for the same
    // span.
    EXPECT_FALSE(button(row, 12)->isVisible());
    EXPECT_EQ(zOf(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag)), 128);
    deliverReplies();
    // The row node is the one fetched before the claim, so this also shows that a successful claim
    // changes the row in place.
    EXPECT_EQ(shownParts(row), (std::vector<int> {1, 4, 5, 6, 10}));
    EXPECT_EQ(hud->refreshes, 1);
    ASSERT_EQ(hud->messages.size(), 1u) << "the claim says what it gave";
    EXPECT_NE(hud->messages[0].find("小经验卡 x 2"), std::string::npos) << hud->messages[0];
    // Items are kept under their own keys with the item's number in iid, so the count is summed
    // over the entries for 7001. The seed starts with no items, which makes the expected total
    // exactly the 2 cards of the reward.
    int cards = 0;
    for (const auto& entry : playerData()["item"].objectOrEmpty())
        cards += entry.second["iid"].stringOrEmpty() == "7001" ? entry.second["num"].intOrZero() : 0;
    EXPECT_EQ(cards, 2);

    // Task 7 is claimable on the server no more: the message goes on the row.
    handleRequest("task.get_task_reward",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0, "data": 1401})"); });
    // Entry 3 counts positions in the player's list and not task numbers: kTasks lists 1, 2, 4, 5,
    // so position 3 is task 5.
    JsonValue& list = DatModule::sharedDatModule()->_userDataServer["task"]["list"];
    list.arrayRef()[3]["status"] = 1;  // task 5, shown claimable from now on
    // Task 5 had an unknown state when the list was built and so has no row there. The test makes
    // one by hand in the shape the list uses: a holder whose user object is the table index "4",
    // with the row as its first child. The panel is then told to show it as claimable by the
    // task's number, 5.
    CCNode* other = loadPanel("menu_achievement_item.ccbi", panel);
    ASSERT_NE(other, nullptr);
    CCNode* holder = CCNode::create();
    holder->setUserObject(CCString::create("4"));
    holder->addChild(other);
    panel->addChild(holder);
    panel->showTaskClaimable(other, 5);
    button(other, 12)->activate();
    deliverReplies();
    // The refusal is looked for on the row and not on the panel. The button stays hidden after the
    // failure, while the overlay has to go, or the panel would remain covered.
    EXPECT_NE(alertIn(other), nullptr);
    EXPECT_FALSE(button(other, 12)->isVisible());
    EXPECT_EQ(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
}

// A claim the server carried out, its reply spoilt on the way: the player's
// data is read again, the task list is asked for again and shows the task
// claimed, and the words that it may have gone through stand on the panel.
TEST_F(AchievementTest, AClaimWhoseReplyWasSpoiltShowsTheTasksTheServerKeeps)
{
    CMAchievement* panel = openPanel(kTasks);
    ASSERT_NE(panel, nullptr);
    // Drops the task list request made on opening, so that the count of 1 further down stands for
    // the list being asked for again after the claim.
    server().forgetRequests();
    ASSERT_TRUE(
        server().server().setFault("gateway", devserver::Fault::OtherReply, 1, {"task.get_task_reward"}));
    button(taskRow(panel, 0), 12)->activate();
    // Two rounds are needed: the first brings the spoilt reply, and after a frame the second
    // brings the answers to the reads that it sets off. The fault names the claim alone, so those
    // reads are answered normally.
    deliverReplies();
    frames(1);
    deliverReplies();
    EXPECT_EQ(server().server().faultsFired(), 1);
    server().server().clearFaults();
    JsonValue record;
    // Asks the server for its own record instead of the client's copy. Status 2 there proves that
    // the claim was carried out although its reply was lost, which is the situation the rest of
    // the test depends on.
    ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
    ASSERT_EQ(record["task"]["list"][std::size_t(0)]["status"].intOrZero(), 2) << "the server did not pay it";
    const std::vector<std::string> names = requestNames();
    EXPECT_EQ(std::count(names.begin(), names.end(), "task.get_task_list"), 1);
    std::vector<int> order;
    for (CCNode* placeholder : placeholders(panel->getTaskList()))
        order.push_back(indexOf(placeholder));
    // Index 0 has moved from the front to the claimed group at the end, where it stands before
    // index 3 by table order. Opened normally, the same seed gives 0, 1, 2, 5, 6, 3.
    EXPECT_EQ(order, (std::vector<int> {1, 2, 5, 6, 0, 3})) << "task 1 among the claimed";
    CCNode* row = taskRow(panel, 0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(shownParts(row), (std::vector<int> {1, 4, 5, 6, 10}));
    NUIAlert* alert = alertIn(panel);
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(textOf(alert->getLabelText()), getLocalizedString("net_reply_unread_reread"));
    EXPECT_EQ(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
}

// A task list that could not be read says so, and why.
TEST_F(AchievementTest, ATaskListThatCouldNotBeReadSaysSo)
{
    seedPlayer(kTasks);
    startServer();
    // The fault has to be in place before the panel enters the HUD, since that is when the list is
    // requested. This is why openPanel is not used here.
    ASSERT_TRUE(server().server().setFault("gateway", devserver::Fault::Http503, 1, {"task.get_task_list"}));
    CMAchievement* panel = placePanel();
    ASSERT_NE(panel, nullptr);
    NUIAlert* alert = alertIn(panel);
    ASSERT_NE(alert, nullptr);
    // The message is two texts joined without a separator: first what failed, then the reason.
    EXPECT_EQ(textOf(alert->getLabelText()),
        getLocalizedString("ui_task_list_failed") + getLocalizedString("item_hint_061"));
}

// The claim's notice, shown on the HUD over the panel with every row in
// sight, stands clear of the panel's title and its plate, and inside the
// panel's frame below its rows.
TEST_F(AchievementTest, TheClaimsNoticeLeavesThePanelsTitleInSight)
{
    CMAchievement* panel = openPanel(kTasks);
    ASSERT_NE(panel, nullptr);
    // Brings the placeholders into view so that the notice is measured against a full page. Index
    // 4 has no placeholder under kTasks; taskRow returns null for it and the result is not used.
    for (int index = 0; index < 7; ++index)
        taskRow(panel, index);
    CCNode* row = taskRow(panel, 0);
    ASSERT_NE(row, nullptr);
    button(row, 12)->activate();
    deliverReplies();
    ASSERT_EQ(hud->messages.size(), 1u);
    // The qualified name bypasses the recording override and runs the HUD's own showMessage, which
    // puts a real label on the screen. The text is the one the claim produced, so the label has
    // its true size.
    hud->NUIHud::showMessage(hud->messages[0]);

    CCNode* stack = hud->getChildByTag(NUIHud::kMessageStackTag);
    ASSERT_NE(stack, nullptr);
    // The last child of the stack is taken as the message just added.
    auto* label = static_cast<CCNode*>(stack->getChildren()->lastObject());
    // Adds the label's position to the stack's and uses the sum as the lower left corner. The
    // boxes it is compared with are in world coordinates.
    const CCRect notice(stack->getPosition().x + label->getPosition().x,
        stack->getPosition().y + label->getPosition().y, label->getContentSize().width,
        label->getContentSize().height);
    // Carries a node's content rectangle through its world transform, which takes in anchor, scale
    // and parents. Boxes of nodes from different depths can then be compared directly.
    auto worldBox = [](CCNode* node) {
        return CCRectApplyAffineTransform(
            CCRect(0, 0, node->getContentSize().width, node->getContentSize().height),
            node->nodeToWorldTransform());
    };
    // The title and the plate it stands on (the picture under its middle).
    CCNode* title = nullptr;
    // The title is recognised by its localized text among the panel's direct children; a title
    // moved deeper into the layout would not be found and the assertion below would stop the test.
    CCArray* parts = panel->getChildren();
    for (unsigned int i = 0; parts && i < parts->count(); ++i) {
        auto* part = static_cast<CCNode*>(parts->objectAtIndex(i));
        if (textOf(part) == getLocalizedString("ui_achievements"))
            title = part;
    }
    ASSERT_NE(title, nullptr);
    const CCRect titleBox = worldBox(title);
    for (unsigned int i = 0; parts && i < parts->count(); ++i) {
        auto* part = static_cast<CCNode*>(parts->objectAtIndex(i));
        const CCRect box = worldBox(part);
        // The plate is a sprite whose box contains the title's middle. The width limit of 400
        // leaves out larger pictures that also lie under the title, such as a backdrop, which the
        // notice may well cross.
        if (part == title || !dynamic_cast<CCSprite*>(part) ||
            !box.containsPoint(ccp(titleBox.getMidX(), titleBox.getMidY())) || box.size.width > 400)
            continue;
        EXPECT_FALSE(notice.intersectsRect(box)) << "over the title's plate";
    }
    EXPECT_FALSE(notice.intersectsRect(titleBox)) << "over the title";

    // It lies inside the panel's frame, under the rows: not across the last
    // row and the frame.
    CCNode* frame = nullptr;
    // Takes the widest sprite among the panel's children as its frame. The first sprite found
    // starts the comparison, since there is no width to beat yet.
    for (unsigned int i = 0; parts && i < parts->count(); ++i) {
        auto* part = static_cast<CCNode*>(parts->objectAtIndex(i));
        if (dynamic_cast<CCSprite*>(part) &&
            (!frame || worldBox(part).size.width > worldBox(frame).size.width))
            frame = part;
    }
    ASSERT_NE(frame, nullptr);
    const CCRect frameBox = worldBox(frame);
    const CCRect rows = worldBox(panel->getTaskList());
    EXPECT_FALSE(notice.intersectsRect(rows)) << "over the rows";
    // The y axis points up, so being below the rows means that the notice's top edge is no higher
    // than the list's bottom edge. At the other end it must keep 16 units above the frame's lower
    // edge.
    EXPECT_GE(notice.getMinY(), frameBox.getMinY() + 16.0f) << "across the frame's border";
    EXPECT_LE(notice.getMaxY(), rows.getMinY());
}

TEST_F(AchievementTest, AchievementGroupsFollowTheirStateAndLinkAndClaimsChangeTheRows)
{
    CMAchievement* panel = openPanel(R"({"item": {}, "city": {"hq": {"lv": 5}}, "achievements": {
        "101": {"status": 1, "current_num": 5, "target_num": 5}, "102": {"status": 0, "current_num": 3, "target_num": 10},
        "103": {"status": 0, "current_num": 4, "target_num": 20}, "104": {"status": 2}, "105": {"status": 0}}})");
    ASSERT_NE(panel, nullptr);
    tap(member("m_pMenuAchievement"));
    deliverReplies();
    frames(2);
    // Rows: 101 (0), 102 (1) linked to 101, 103 (2), 104 (3), 105 (4), 106 (5).
    EXPECT_EQ(panel->groupEntries(1), (std::vector<int> {0}));
    // The index is the achievement's number less 101. Achievement 106 has no entry in the seed and
    // still counts as in progress, while 102, linked to 101, and 104, already claimed, are
    // expected in none of the four groups.
    EXPECT_EQ(panel->groupEntries(2), (std::vector<int> {2, 5}));
    EXPECT_EQ(panel->groupEntries(3), (std::vector<int> {}));
    EXPECT_EQ(panel->groupEntries(4), (std::vector<int> {4}));
    // No group button has been pressed yet, so this also checks that the page starts on group 1.
    std::vector<CCNode*> shown = placeholders(panel->getAchievementList());
    ASSERT_EQ(shown.size(), 1u);
    CCNode* claimable = rowOf(shown[0]);
    ASSERT_NE(claimable, nullptr);
    EXPECT_EQ(textOf(claimable->getChildByTag(15)), "100%");
    EXPECT_TRUE(claimable->getChildByTag(3)->isVisible());
    EXPECT_TRUE(claimable->getChildByTag(7)->isVisible());

    // Group 2: 103 with its counter, 106 without one.
    CCNode* groups =
        panel->getChildByTag(CMAchievement::kGroupsTag)->getChildByTag(CMAchievement::kGroupsTag);
    // A group's number is used twice on the way down: its menu has tag g, and the button inside
    // that menu has tag g again.
    auto groupButton = [groups](int g) {
        return static_cast<CCMenuItem*>(groups->getChildByTag(g)->getChildByTag(g));
    };
    tap(groupButton(2));
    frames(2);
    EXPECT_FALSE(groupButton(2)->isEnabled());
    EXPECT_TRUE(groupButton(1)->isEnabled());
    shown = placeholders(panel->getAchievementList());
    ASSERT_EQ(shown.size(), 2u);
    // The count of 4 against a target of 20 gives 20%. Achievement 106 has no count to show, so
    // both its bar and its text are hidden instead of reading 0%.
    EXPECT_EQ(textOf(rowOf(shown[0])->getChildByTag(15)), "20%");
    EXPECT_FALSE(rowOf(shown[1])->getChildByTag(14)->isVisible());
    EXPECT_FALSE(rowOf(shown[1])->getChildByTag(15)->isVisible());
    EXPECT_EQ(textOf(rowOf(shown[1])->getChildByTag(6)), "小经验卡 x 1, 扫荡卷轴 x 1");
    tap(groupButton(3));
    EXPECT_TRUE(placeholders(panel->getAchievementList()).empty());

    // The bonus of 101: claimed marks, its items, the HUD told.
    tap(groupButton(1));
    frames(2);
    // Changing groups refills the list, so the row is looked up again; the pointer taken before
    // the change must not be used any more.
    claimable = rowOf(placeholders(panel->getAchievementList())[0]);
    button(claimable, 8)->activate();
    deliverReplies();
    // A claimed achievement keeps its bar and percentage, parts 14 and 15, unlike a claimed task,
    // which hides them.
    EXPECT_EQ(shownParts(claimable), (std::vector<int> {1, 4, 5, 6, 10, 14, 15}));
    EXPECT_EQ(hud->messages, (std::vector<std::string> {getLocalizedString("item_hint_101")}));
    // The achievement's state is also kept in the client's mission table, under _status of its
    // row. It must follow the claim, as the row's marks alone would be lost once the list is
    // refilled.
    EXPECT_EQ(DatModule::sharedDatModule()->_mission["base"]["base"][size_t(0)]["_status"].intOrZero(), 2);

    // The link achievement opens its page even when completing it fails.
    handleRequest("achievement.complete",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0, "data": 1412})"); });
    tap(groupButton(4));
    frames(2);
    CCNode* link = rowOf(placeholders(panel->getAchievementList())[0]);
    ASSERT_NE(link, nullptr);
    EXPECT_TRUE(link->getChildByTag(13)->isVisible());
    // Here button 12 opens the link, whereas in a claimable task's row it claims. The page is
    // recorded although the server refuses the request, and _status of row 4 stays 0, so the
    // achievement is not counted as completed.
    button(link, 12)->activate();
    deliverReplies();
    EXPECT_EQ(DesktopUrlOpener::openedUrls(), (std::vector<std::string> {"http://127.0.0.1/"}));
    EXPECT_NE(alertIn(panel), nullptr);
    EXPECT_EQ(DatModule::sharedDatModule()->_mission["base"]["base"][size_t(4)]["_status"].intOrZero(), 0);
}

// The menu's bubble (its child 0) is centred over `point` as far as the
// window lets it, and lies inside the window whole.
void expectBubbleOver(CCNode* menu, const CCPoint& point)
{
    // The check for a missing menu or bubble ends this helper only, since a fatal assertion
    // returns from the function it stands in; the calling test carries on.
    CCNode* bubble = menu ? menu->getChildByTag(0) : nullptr;
    ASSERT_NE(bubble, nullptr);
    const CCRect box = CCRectApplyAffineTransform(
        CCRect(0, 0, bubble->getContentSize().width, bubble->getContentSize().height),
        bubble->nodeToWorldTransform());
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    EXPECT_GE(box.getMinX(), 0);
    EXPECT_GE(box.getMinY(), 0);
    EXPECT_LE(box.getMaxX(), window.width);
    EXPECT_LE(box.getMaxY(), window.height);
    const float x = std::min(std::max(point.x, box.size.width / 2), window.width - box.size.width / 2);
    const float y = std::min(std::max(point.y, box.size.height / 2), window.height - box.size.height / 2);
    EXPECT_NEAR(box.getMidX(), x, 0.5f);
    EXPECT_NEAR(box.getMidY(), y, 0.5f);
}

// A building far off the window's part of the map (the map scrolled away)
// still gives a menu the player can use and close.
TEST_F(AchievementTest, ABuildingMenuOpensInsideTheWindowWhereverItsBuildingIs)
{
    // The HUD and the building become siblings under one core node. The link's tables say which
    // buildings the core has and what kind each is, and that is how the go-to button finds the
    // barrack.
    CCNode* core = CCNode::create();
    CCNode* barrack = CCNode::create();
    core->addChild(barrack);
    city.units[core] = {barrack};
    city.keys[barrack] = "barrack";
    // Removing the HUD from its parent gives up the parent's hold on it, which could free it
    // before the core takes over. The extra retain bridges that gap and is released once addChild
    // holds it. Cleanup is off so that its running actions and timers survive the move.
    hud->retain();
    hud->removeFromParentAndCleanup(false);
    core->addChild(hud);
    hud->release();
    run(core);
    seedPlayer(R"({"city": {"hq": {"lv": 5}}, "task": {"list": [{"id": 2, "num": "0", "status": 0}]}})");
    startServer();
    // The points cover a building beyond the upper right, one beyond the lower left, one with room
    // around it and one close to the left edge, so both the clamped and the free cases are met.
    for (const CCPoint& at : {ccp(1900, 1300), ccp(-700, -400), ccp(480, 320), ccp(20, 620)}) {
        barrack->setPosition(at);
        // A new panel is needed for each place, because following a go-to takes the old one off
        // the HUD.
        CMAchievement* panel = open<CMAchievement>("menu_achievement.ccbi");
        ASSERT_NE(panel, nullptr);
        hud->addChild(panel, 1000, 1000);
        deliverReplies();
        frames(2);
        button(taskRow(panel, 1), 8)->activate();  // "zm": the barrack
        CCNode* opened = hud->getChildByTag(1001);
        ASSERT_EQ(vmtest::classOf(opened), "CMBarrack") << at.x;
        expectBubbleOver(opened, at);
        // Clears tag 1001 so that the next pass cannot find this menu again and take it for its
        // own.
        opened->removeFromParentAndCleanup(true);
    }
}

TEST_F(AchievementTest, GoToCodesOpenTheirDestinationOrTheLevelMessage)
{
    // The city core holds the HUD and two houses; the second decides the place.
    CCNode* core = CCNode::create();
    // Two buildings of the same kind are placed apart so that the bubble's position tells which
    // one was used. The expectation further down follows the second one in the list.
    CCNode* left = CCNode::create();
    CCNode* right = CCNode::create();
    left->setPosition(ccp(300, 200));
    right->setPosition(ccp(60, 300));
    core->addChild(left);
    core->addChild(right);
    city.units[core] = {left, right};
    city.keys[left] = "house";
    city.keys[right] = "house";
    // Moves the HUD under the core with the same retain and release around the gap as in the
    // previous test.
    hud->retain();
    hud->removeFromParentAndCleanup(false);
    core->addChild(hud);
    hud->release();
    run(core);

    // The expected class and tag belong together: building menus open under tag 1001, full panels
    // under 1000. As 1000 is also the achievement panel's own tag, the class is compared and not
    // merely whether a node is there.
    struct Case {
        int task;  // table index
        const char* opened;  // class on the HUD (tag 1000 or 1001) or beside the panel (tag 1)
        int tag;
    } cases[] = {
        {0, "CMHouse", 1001},  // "zt"
        {1, "CMBarrack", 1001},  // "zm": the city has no barrack, nothing shows
        {6, "CMBag", 1000},  // "sy"
        {3, "CMLevelList", 1000},  // "zy"
    };
    // The house below the level task 1 asks for: the server counts a task
    // finished once its condition holds.
    const std::string seed = R"({"city": {"hq": {"lv": 5}, "house": {"lv": 2}}, "task": {"list": [
        {"id": 1, "num": "0", "status": 0}, {"id": 2, "num": "0", "status": 0}, {"id": 3, "num": "0", "status": 0},
        {"id": 4, "num": "0", "status": 0}, {"id": 5, "num": "0", "status": 0}, {"id": 7, "num": "0", "status": 0}]}})";
    seedPlayer(seed);
    startServer();
    for (const Case& c : cases) {
        CMAchievement* panel = open<CMAchievement>("menu_achievement.ccbi");
        ASSERT_NE(panel, nullptr);
        hud->addChild(panel, 1000, 1000);
        deliverReplies();
        frames(2);
        CCNode* row = taskRow(panel, c.task);
        ASSERT_NE(row, nullptr) << c.task;
        button(row, 8)->activate();
        // The panel leaves even when nothing opens, as in the barrack's case, where the city has
        // no such building.
        EXPECT_EQ(panel->getParent(), nullptr) << c.task;
        CCNode* opened = hud->getChildByTag(c.tag);
        if (std::string(c.opened) == "CMBarrack") {
            EXPECT_EQ(opened, nullptr);
            continue;
        }
        EXPECT_EQ(vmtest::classOf(opened), c.opened) << c.task;
        // Only building menus have a bubble to place; the full panels are checked by class alone.
        if (c.tag == 1001)
            expectBubbleOver(opened, core->convertToWorldSpaceAR(right->getPosition()));
        if (opened)
            opened->removeFromParentAndCleanup(true);
    }

    // The store opens beside the panel on its first tab.
    CMAchievement* panel = open<CMAchievement>("menu_achievement.ccbi");
    hud->addChild(panel, 1000, 1000);
    deliverReplies();
    frames(2);
    // Index 4 is task 5. The store is checked apart from the table of cases because it also has to
    // choose its tab through the shop link, which is recorded as one call with the value 0.
    button(taskRow(panel, 4), 8)->activate();
    EXPECT_EQ(vmtest::classOf(hud->getChildByTag(1)), "CMStore");
    ASSERT_EQ(links.shop.count("setStoreTab"), 1u);
    EXPECT_EQ(links.shop.callsOf("setStoreTab")[0].value(), "0");
}

TEST_F(AchievementTest, BelowTheRequiredLevelTheMessageNamesItAndThePanelStays)
{
    // The level text comes from data: only its one number marker is filled.
    for (JsonValue& row : DatModule::sharedDatModule()->_stringList["StringList"]["String"].arrayRef())
        if (row["ID"].stringOrEmpty() == "level_limit")
            row["string_sc"] = "需要本阵%d级 %s %n";
    // Lookups by ID go through an index that the ground built during set-up, so it is built again
    // after the row's text has changed.
    DatModule::buildIdIndex(DatModule::sharedDatModule()->_stringList);
    // Task 3 ("dz") needs level 3; task 6 has no entry and goes nowhere.
    // The development server lists every task of the table, so a server
    // that lists only what the record holds answers here.
    seedPlayer(R"({"city": {"hq": {"lv": 2}}, "task": {"list": [
        {"id": 3, "num": "0", "status": 0}]}})");
    startServer();
    // The handler must be installed before the panel enters, since that is when the list is
    // requested. It sends back the task data as the record holds it, with task 3 alone, which
    // leaves the other rows without an entry.
    handleRequest("task.get_task_list", [](devserver::GatewayContext& context) {
        devserver::Changes changes(context);
        changes.show({"task"});
        return changes.reply();
    });
    CMAchievement* panel = placePanel();
    ASSERT_NE(panel, nullptr);
    button(taskRow(panel, 2), 8)->activate();
    EXPECT_EQ(panel->getParent(), hud);
    NUIAlert* alert = alertIn(panel);
    ASSERT_NE(alert, nullptr);
    // The text contains %s and %n on purpose: handed to a printf-style call with one argument,
    // they would read or write through arguments that were not given. They have to come out
    // untouched, with just %d replaced by 3.
    EXPECT_STREQ(alert->getLabelText()->getString(), "需要本阵3级 %s %n");

    // The row is pressed while the message box is still up. This works because activate calls the
    // button's action directly and does not pass through touch handling.
    button(taskRow(panel, 5), 8)->activate();
    EXPECT_EQ(panel->getParent(), nullptr);
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);
    EXPECT_EQ(hud->getChildByTag(1001), nullptr);
}

}  // namespace

namespace {

TEST_F(AchievementTest, InTutorialModeThePointersLeadToTheBonusAndClosingResumesTheTutorial)
{
    seedPlayer(R"({"item": {}, "city": {"hq": {"lv": 5}},
        "achievements": {"101": {"status": 1, "current_num": 5, "target_num": 5}}})");
    startServer();
    CMAchievement* panel = open<CMAchievement>("menu_achievement.ccbi");
    ASSERT_NE(panel, nullptr);
    // The mode is set after the layout is read but before the panel enters the HUD, which is why
    // neither openPanel nor placePanel serves here.
    EXPECT_TRUE(RewardsLinks::get().setAchievementTutorialMode(panel, true));
    hud->addChild(panel, 1000, 1000);
    deliverReplies();
    tap(member("m_pMenuAchievement"));
    deliverReplies();
    frames(2);
    // With scrolling locked the row cannot move away from under the pointer. The first pointer
    // stays until the bonus has been answered, and then the second takes its place.
    EXPECT_FALSE(panel->getAchievementList()->scrollEnabled);
    EXPECT_TRUE(member("m_pNodeTutorial0")->isVisible());
    EXPECT_FALSE(member("m_pNodeTutorial1")->isVisible());
    CCNode* row = rowOf(placeholders(panel->getAchievementList())[0]);
    ASSERT_NE(row, nullptr);
    button(row, 8)->activate();
    deliverReplies();
    EXPECT_FALSE(member("m_pNodeTutorial0")->isVisible());
    EXPECT_TRUE(member("m_pNodeTutorial1")->isVisible());

    tap(member("close"));
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);
    // Closing must hand control back exactly once, with the HUD as the argument; a second call
    // would resume the tutorial twice.
    ASSERT_EQ(city.count("resumeTutorial"), 1u);
    EXPECT_EQ(city.callsOf("resumeTutorial")[0].node(), hud);
}

}  // namespace

namespace {

TEST_F(AchievementTest, TheTaskPageReadsThePlayersDataWithoutInsertingIntoIt)
{
    // Indexing a JsonBox object with a missing key through a non-const reference adds that key. A
    // careless read would therefore leave an empty task or city behind, which the two hasMember
    // checks at the end would catch.
    CMAchievement* panel = openPanel(R"({"item": {}})");
    ASSERT_NE(panel, nullptr);
    // Rows built and a go-to pressed with neither a task list nor a
    // headquarters in the player's data: the task has no entry, so the
    // panel closes, and nothing was added to the data.
    DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString("{}");
    CCNode* row = taskRow(panel, 5);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(textOf(row->getChildByTag(15)), "0%");
    button(row, 8)->activate();
    EXPECT_EQ(panel->getParent(), nullptr);
    EXPECT_FALSE(playerData().hasMember("task"));
    EXPECT_FALSE(playerData().hasMember("city"));
}

TEST_F(AchievementTest, AClaimsReplyAfterThePanelLeftTouchesNothingFreed)
{
    seedPlayer(kTasks);
    startServer();
    // Each run starts on a fresh HUD, since the run before may have closed the panel or left the
    // whole scene. The city link must be given the new HUD too, or it would go on answering
    // isCityHud for the old one.
    const auto opened = [this]() -> CCNode* {
        hud = rewardstest::TestHud::create();
        city.hud = hud;
        run(hud);
        // The first task claimable again for every run.
        seedPlayer(kTasks);
        return placePanel();
    };
    // Sends the request and stops there. The reply has to be still on its way when the panel
    // leaves, so none of the acting steps delivers it.
    const auto claim = [this](CCNode* panel) {
        button(taskRow(static_cast<CMAchievement*>(panel), 0), 12)->activate();
    };
    // The tasks are asked for as the panel enters.
    const auto entering = [this]() -> CCNode* {
        hud = rewardstest::TestHud::create();
        city.hud = hud;
        run(hud);
        seedPlayer(kTasks);
        // Unlike placePanel, this does not deliver the replies: the list request that entering
        // sends is the very one that must arrive late. The acting step that goes with it, entered,
        // is therefore empty.
        CMAchievement* panel = open<CMAchievement>("menu_achievement.ccbi");
        if (panel)
            hud->addChild(panel, 1000, 1000);
        return panel;
    };
    const auto entered = [](CCNode*) {};
    // The achievements, with 101's bonus to claim.
    const auto achievements = [this, opened]() -> CCNode* {
        // This is seeded before opened() seeds kTasks, so the achievements have to outlast that
        // second seeding for the bonus to be there. The headquarters level comes afterwards,
        // because kTasks sets it to 2.
        seedPlayer(R"({"achievements": {"101": {"status": 1, "current_num": 5, "target_num": 5}}})");
        CCNode* panel = opened();
        // The headquarters at the level 101 asks for, so its bonus is due.
        seedPlayer(R"({"city": {"hq": {"lv": 5}}})");
        if (panel) {
            tap(member("m_pMenuAchievement", panel));
            deliverReplies();
            frames(2);
        }
        return panel;
    };
    // The tap is what asks for the achievements, so it serves as the acting step by itself.
    const auto listAchievements = [this](CCNode* panel) { tap(member("m_pMenuAchievement", panel)); };
    const auto claimBonus = [](CCNode* panel) {
        std::vector<CCNode*> shown = placeholders(static_cast<CMAchievement*>(panel)->getAchievementList());
        // An empty list or a missing row means that no claim is sent, instead of a crash inside
        // the step.
        if (!shown.empty() && rowOf(shown[0]))
            button(rowOf(shown[0]), 8)->activate();
    };
    // 105 links to a page: completing it is asked from its group's row.
    const auto linked = [this, achievements]() -> CCNode* {
        seedPlayer(R"({"achievements": {"105": {"status": 0}}})");
        CCNode* panel = achievements();
        CCNode* groups = panel ? panel->getChildByTag(CMAchievement::kGroupsTag) : nullptr;
        groups = groups ? groups->getChildByTag(CMAchievement::kGroupsTag) : nullptr;
        // Returns null when the panel or its group buttons are missing, so the step does not go on
        // to tap through a null node.
        if (!groups)
            return nullptr;
        tap(groups->getChildByTag(4)->getChildByTag(4));
        frames(2);
        return panel;
    };
    const auto complete = [](CCNode* panel) {
        std::vector<CCNode*> shown = placeholders(static_cast<CMAchievement*>(panel)->getAchievementList());
        if (!shown.empty() && rowOf(shown[0]))
            button(rowOf(shown[0]), 12)->activate();
    };
    // Calls the close handler directly, so the panel leaves at once with its request still
    // unanswered.
    const auto close = [](CCNode* panel) { static_cast<CMAchievement*>(panel)->onButtonCloseForm(nullptr); };
    // Each entry gives a label, the request whose reply comes late, how to open the panel, how to
    // send the request and how to leave. The five requests are each tried twice, once with the
    // panel closed while the HUD stays and once with the whole scene gone, since the two free
    // different nodes. A new request of the panel needs both entries here.
    sweepLateReplies({
        {"the panel closed", "task.get_task_reward", opened, claim, close},
        {"the screen gone", "task.get_task_reward", opened, claim, leaveScene()},
        {"the tasks, the panel closed", "task.get_task_list", entering, entered, close},
        {"the tasks, the screen gone", "task.get_task_list", entering, entered, leaveScene()},
        {"the achievements, the panel closed", "achievement.get_all", opened, listAchievements, close},
        {"the achievements, the screen gone", "achievement.get_all", opened, listAchievements, leaveScene()},
        {"a bonus, the panel closed", "achievement.bonus", achievements, claimBonus, close},
        {"a bonus, the screen gone", "achievement.bonus", achievements, claimBonus, leaveScene()},
        {"a linked achievement, the panel closed", "achievement.complete", linked, complete, close},
        {"a linked achievement, the screen gone", "achievement.complete", linked, complete, leaveScene()},
    });
}

TEST_F(AchievementTest, ADragThatStartsOnARowsButtonScrollsTheTasksAndTheAchievements)
{
    // Three tasks and one achievement are claimable, so both lists have a row with a button for
    // the drag to start on.
    CMAchievement* panel = openPanel(R"({"city": {"hq": {"lv": 5}}, "item": {}, "task": {"list": [
        {"id": 1, "num": "3", "status": 1}, {"id": 2, "num": "15", "status": 1}, {"id": 3, "num": "0", "status": 1}]},
        "achievements": {"101": {"status": 1, "current_num": 5, "target_num": 5}}})");
    ASSERT_NE(panel, nullptr);
    // The touch begins on a button and moves 100 units upwards. The list has to take it over as a
    // scroll, or rows full of buttons would leave the player little room to drag by.
    expectRowButtonDragsList(panel->getTaskList(), CCPoint(0, 100));

    tap(member("m_pMenuAchievement"));
    deliverReplies();
    frames(2);
    expectRowButtonDragsList(panel->getAchievementList(), CCPoint(0, 100));
}

}  // namespace
