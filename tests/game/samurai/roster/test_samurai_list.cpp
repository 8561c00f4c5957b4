// The samurai list: rows built as they come into view, its sorts and their
// stored preference, the marks of a row, the commander and lock requests,
// the tutorial's flags through the link, and the advancement refusal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/raising/MSacrifice.h"
#include "game/samurai/raising/MSamuriAdvanced.h"
#include "game/samurai/roster/MSamuriList.h"
#include "game/samurai/samurai_panel_test.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoading.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// a: R3 lv 10 leader in slot 5; b: R5 lv 30 in slot 1; c: R9 lv 20 on duty;
// d: R4 lv 4, locked, a vassal; e: R1 lv 2, free.
const char kSamurai[] = R"({"samuri": {
    "a": {"sid": "1", "lv": 10, "exp": 950, "hp": 40, "mhp": 100, "led": 11, "pow": 12, "int": 13, "tid": "2001", "duty": ""},
    "b": {"sid": "2", "lv": 30, "exp": 100, "hp": 50, "mhp": 100, "duty": ""},
    "c": {"sid": "4", "lv": 20, "exp": 100, "hp": 60, "mhp": 100, "duty": "dojo"},
    "d": {"sid": "3", "lv": 4, "exp": 330, "hp": 60, "mhp": 100, "duty": "vassal", "is_locked": 1},
    "e": {"sid": "7", "lv": 2, "exp": 100, "hp": 60, "mhp": 100, "duty": ""}},
    "corp": {"leader": "a", "1": "b", "2": "", "3": "", "4": "", "5": "a", "6": "", "7": "", "8": "", "9": ""},
    "vassal": {"pos": {"1": {"sid": "d", "id": 1001, "rate": 100, "val": 1}}}})";

// Fixture for the list's tests. Each test hangs its list on one holder layer at tag 1000. open
// seeds the player, starts the server and places a list; place does the last part alone, for a
// server already running; openUnkept is for the one test that has to see the list destroyed. Rows
// are then reached by samurai key and their parts by tag.
class SamuraiListTest : public samuraitest::SamuraiPanelTest {
protected:
    void SetUp() override
    {
        SamuraiPanelTest::SetUp();
        // Fatal failures in the base's SetUp do not end this function by themselves.
        if (HasFatalFailure())
            return;
        // With nothing stored the list opens by rarity, greatest first, and several tests name
        // their first rows on that footing.
        CCUserDefault::purgeSharedUserDefault();
        holder = CCLayer::create();
        run(holder);
    }
    void TearDown() override
    {
        // Purged last, after whatever the teardown itself may still write.
        SamuraiPanelTest::TearDown();
        CCUserDefault::purgeSharedUserDefault();
    }

    MSamuriList* open(const std::string& seed)
    {
        // Starts the server, so it is for the first list of a test; a further one comes from
        // place.
        seedPlayer(seed);
        startServer();
        return place();
    }
    // The list on the holder, the server already running.
    MSamuriList* place()
    {
        MSamuriList* list = loadPanel<MSamuriList>("menu_samuri_list.ccbi", holder);
        // EXPECT and a null result, since an ASSERT cannot leave a function that returns a value.
        EXPECT_NE(list, nullptr) << allLines();
        if (!list)
            return nullptr;
        holder->addChild(list, 1000, 1000);
        // The frame lets the list enter and build the rows in view, which cellOf needs.
        frames(1);
        return list;
    }
    // Read past the kit, which would keep the list alive after it goes.
    MSamuriList* openUnkept()
    {
        // Goes straight to the panel loader, so the holder's reference is what keeps the list;
        // removing it from the holder can then destroy it.
        MSamuriList* list = dynamic_cast<MSamuriList*>(loadCCBPanel("menu_samuri_list.ccbi", holder,
            engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr));
        EXPECT_NE(list, nullptr) << allLines();
        if (list)
            holder->addChild(list, 1000, 1000);
        frames(1);
        return list;
    }

    // A cell's buttons each sit at tag 1 of a menu of their own: menu 10 selects the row and menu
    // 28 turns the lock. Null if the cell, the menu or the button is not there.
    static CCMenuItem* buttonOf(CCNode* cell, int menuTag)
    {
        CCNode* menu = cell ? cell->getChildByTag(menuTag) : nullptr;
        return dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(1) : nullptr);
    }
    // The marks by tag: 23 formation, 24 commander, 25 duty, 27 locked, 29 vassal. A missing mark
    // counts as not shown.
    static bool shown(CCNode* cell, int tag)
    {
        CCNode* node = cell ? cell->getChildByTag(tag) : nullptr;
        return node && node->isVisible();
    }
    // Presses the row's own button, so the row has to be built. A failed ASSERT ends this helper
    // and not the test that called it.
    void select(MSamuriList* list, const std::string& key)
    {
        CCMenuItem* button = buttonOf(cellOf(list, key), 10);
        ASSERT_NE(button, nullptr) << key;
        button->activate();
        ASSERT_EQ(list->getSelectedKey(), key);
    }

    // Holds no reference of its own; the late reply test replaces it for each case.
    CCLayer* holder = nullptr;
};

// First the rows and the order of a long list, then the storing of its sort, for which a second
// list is opened that nothing else keeps alive.
TEST_F(SamuraiListTest, FiftySamuraiBuildOnlyTheRowsInViewAndTheSortIsStoredWhenTheListGoes)
{
    std::string seed = R"({"samuri": {)";
    // Entry 12 becomes "s12" with kind 1 + 12 % 9 = 4 and level 13. The leading zero keeps the
    // keys in the order of their numbers, and the kinds repeat, so rarities tie.
    for (int i = 0; i < 50; ++i)
        seed += (i ? "," : "") + std::string("\"s") + (i < 10 ? "0" : "") + std::to_string(i) +
            R"(": {"sid": ")" + std::to_string(1 + i % 9) + R"(", "lv": )" + std::to_string(1 + i) + "}";
    seed += "}}";
    MSamuriList* list = open(seed);
    ASSERT_NE(list, nullptr);
    const std::vector<std::string> keys = rowKeys(list);
    ASSERT_EQ(keys.size(), 50u);
    int built = 0;
    // All 50 keys are known to the list, but cellOf finds a cell just for the rows already built,
    // and each of those adds 1.
    for (const std::string& key : keys)
        built += cellOf(list, key) != nullptr;
    EXPECT_GT(built, 0);
    EXPECT_LT(built, 10) << "only the rows in view";

    // Nothing stored: rarity, greatest first, with its marks.
    EXPECT_TRUE(member("m_pSpriteOrderRare", list)->isVisible());
    EXPECT_TRUE(member("m_pSpriteDescending", list)->isVisible());
    EXPECT_FALSE(member("m_pSpriteAscending", list)->isVisible());
    // High enough for the first row to pass; after that no row may be rarer than the one above it.
    int previous = 1000;
    for (const std::string& key : keys) {
        const int rare = std::atoi(samuraipanels::kindOf(key).row[0]["Rare"].stringOrEmpty().c_str());
        EXPECT_LE(rare, previous) << key;
        previous = rare;
    }

    tap(member("m_pButtonOrderLevel", list));
    // s49 has level 50, the highest.
    EXPECT_EQ(rowKeys(list).front(), "s49");
    list->removeFromParentAndCleanup(true);

    MSamuriList* unkept = openUnkept();
    ASSERT_NE(unkept, nullptr);
    // Picks a sort that differs from the default, so that what is stored can be told from what the
    // list opens with.
    unkept->onButtonOrderLevel(nullptr);
    EXPECT_EQ(savedDefaults().find("samurilist"), std::string::npos) << "nothing written while it lives";
    unkept->removeFromParentAndCleanup(true);
    frames(1);
    const std::string saved = savedDefaults();
    // 0 is the number of the level sort; the direction is stored beside it, false for greatest
    // first.
    EXPECT_NE(saved.find("<samurilist.order>0</samurilist.order>"), std::string::npos) << saved;
    EXPECT_NE(saved.find("<samurilist.ascending>false</samurilist.ascending>"), std::string::npos) << saved;
}

// Steps through the sorts on a single list. Each step starts from the state the one before left,
// so their order matters: the direction chosen in the third step still holds in the fourth.
TEST_F(SamuraiListTest, SortsAndDirectionsAscendingReversesTheWholeOrder)
{
    MSamuriList* list = open(kSamurai);
    ASSERT_NE(list, nullptr);
    // Rarities 9, 5, 4, 3, 1 for c, b, d, a, e.
    EXPECT_EQ(rowKeys(list), (std::vector<std::string> {"c", "b", "d", "a", "e"}));
    // By level the order is 30, 20, 10, 4, 2, and pressing the same sort again does not turn it
    // round. The default order is by key from a to e; under ascending it runs backwards, e to a.
    struct {
        const char* button;
        std::vector<std::string> keys;
    } steps[] = {
        {"m_pButtonOrderLevel", {"b", "c", "a", "d", "e"}},
        {"m_pButtonOrderLevel", {"b", "c", "a", "d", "e"}},  // already in force
        {"m_pButtonAscending", {"e", "d", "a", "c", "b"}},
        {"m_pButtonOrderDefault", {"e", "d", "c", "b", "a"}},
        {"m_pButtonDescending", {"a", "b", "c", "d", "e"}},
    };
    for (const auto& step : steps) {
        tap(member(step.button, list));
        EXPECT_EQ(rowKeys(list), step.keys) << step.button;
    }
    EXPECT_TRUE(member("m_pSpriteOrderDefault", list)->isVisible());
    EXPECT_FALSE(member("m_pSpriteOrderRare", list)->isVisible());
}

// Checks one row in detail and the marks of all five, and that drawing them left the player's data
// as it was.
TEST_F(SamuraiListTest, ARowShowsItsSamuraiMarksAndBarsAndReadingInsertsNothing)
{
    MSamuriList* list = open(kSamurai);
    ASSERT_NE(list, nullptr);
    // Taken before the rows are read. Some members are absent from the seed, such as "is_locked"
    // in most samurai, and a lookup that added one would show in the comparison at the end.
    const JsonValue before = playerData();
    CCNode* a = cellOf(list, "a");
    ASSERT_NE(a, nullptr);
    auto text = [](CCNode* cell, int tag) {
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(cell->getChildByTag(tag));
        return label ? std::string(label->getString()) : "<none>";
    };
    EXPECT_EQ(text(a, 1), "今川义元");
    EXPECT_EQ(text(a, 2), "10");
    EXPECT_EQ(text(a, 5), "11");
    EXPECT_EQ(text(a, 8), "弓兵");
    EXPECT_EQ(text(a, 4), "40/100");
    CCProgressTimer* exp = dynamic_cast<CCProgressTimer*>(childAt(a->getChildByTag(21), 0));
    ASSERT_NE(exp, nullptr);
    // Level 10 runs from 900 to 1000 experience for this kind, and 950 lies halfway.
    EXPECT_FLOAT_EQ(exp->getPercentage(), 50.0f);
    CCProgressTimer* hp = dynamic_cast<CCProgressTimer*>(childAt(a->getChildByTag(22), 0));
    ASSERT_NE(hp, nullptr);
    // 40 of 100; the seed has no crest to raise the maximum.
    EXPECT_FLOAT_EQ(hp->getPercentage(), 40.0f);

    // a stands in slot 5 as well but carries the commander's mark in place of the formation's. b
    // is in slot 1, c is at the dojo, and d is locked and a vassal.
    struct {
        const char* key;
        bool leader, formation, duty, locked, vassal;
    } marks[] = {
        {"a", true, false, false, false, false},
        {"b", false, true, false, false, false},
        {"c", false, false, true, false, false},
        {"d", false, false, false, true, true},  // a vassal shows no duty mark
        {"e", false, false, false, false, false},
    };
    // Every row in view: the list is tall enough for five.
    for (const auto& m : marks) {
        CCNode* cell = cellOf(list, m.key);
        ASSERT_NE(cell, nullptr) << m.key;
        EXPECT_EQ(shown(cell, 24), m.leader) << m.key;
        EXPECT_EQ(shown(cell, 23), m.formation) << m.key;
        EXPECT_EQ(shown(cell, 25), m.duty) << m.key;
        EXPECT_EQ(shown(cell, 27), m.locked) << m.key;
        EXPECT_EQ(shown(cell, 29), m.vassal) << m.key;
    }
    EXPECT_EQ(playerData(), before) << "no member inserted by reading";
}

// The selection is a row number, not a samurai, so a new sort can change who is selected without a
// press.
TEST_F(SamuraiListTest, SelectionBelongsToTheRowPositionAndGatesTheCommanderButton)
{
    MSamuriList* list = open(kSamurai);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getSelectedKey(), "c") << "the first cell built";
    CCMenuItem* leader = member<CCMenuItem>("m_pButtonSetLeader", list);
    ASSERT_NE(leader, nullptr);
    // c is on duty and stands outside the formation.
    EXPECT_FALSE(leader->isEnabled());
    select(list, "b");
    EXPECT_TRUE(leader->isEnabled()) << "in the formation";
    select(list, "a");
    EXPECT_FALSE(leader->isEnabled()) << "already the commander";
    // The second row stays selected when another samurai fills it.
    select(list, "b");
    // By rarity b is in row 2. By level it moves to row 1 and c takes row 2, which is still the
    // selected one.
    tap(member("m_pButtonOrderLevel", list));
    frames(1);
    EXPECT_EQ(list->getSelectedKey(), "c");
}

// Locks e and unlocks d, so both values of the state are sent.
TEST_F(SamuraiListTest, LockingSendsTheNewStateAndTheMarkFollowsTheReply)
{
    MSamuriList* list = open(kSamurai);
    ASSERT_NE(list, nullptr);
    buttonOf(cellOf(list, "e"), 28)->activate();
    // The overlay is a child of the list at the list's own tag 1000, not to be confused with the
    // list's place on the holder.
    EXPECT_NE(dynamic_cast<LoadingLayer*>(list->getChildByTag(1000)), nullptr);
    EXPECT_EQ(list->getChildByTag(1000)->getZOrder(), 1000);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "samurai.samurai_locked");
    EXPECT_EQ(gatewayRequests()[0].params.size(), 2u);
    EXPECT_EQ(gatewayRequests()[0].params[0].stringOrEmpty(), "e");
    // The request names the state wanted and does not ask for a switch. e has no "is_locked" in
    // the seed, which counts as open, so 1 is sent.
    EXPECT_EQ(gatewayRequests()[0].params[1].intOrZero(), 1);
    // The mark turns once the reply is in.
    EXPECT_TRUE(shown(cellOf(list, "e"), 27));
    EXPECT_EQ(playerData()["samuri"]["e"]["is_locked"].intOrZero(), 1);
    EXPECT_EQ(list->getChildByTag(1000), nullptr);

    buttonOf(cellOf(list, "d"), 28)->activate();
    deliverReplies();
    // The log keeps the first request too, so the newest is taken; d was locked, hence 0.
    EXPECT_EQ(gatewayRequests().back().params[1].intOrZero(), 0);
    EXPECT_FALSE(shown(cellOf(list, "d"), 27));
}

// A refused lock must take the overlay away again, show the error and leave the row as it was.
TEST_F(SamuraiListTest, AFailedLockShowsTheServersTextAndKeepsTheMark)
{
    MSamuriList* list = open(kSamurai);
    ASSERT_NE(list, nullptr);
    // Replaces the server's handler with one that fails with code 1101, the number the alert's
    // text is looked up by.
    handleRequest(
        "samurai.samurai_locked", [](devserver::GatewayContext&) { return devserver::failure(1101); });
    buttonOf(cellOf(list, "e"), 28)->activate();
    deliverReplies();
    NUIAlert* alert = dynamic_cast<NUIAlert*>(list->getChildByTag(1));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("sys_error1101"));
    EXPECT_EQ(list->getChildByTag(1000), nullptr) << "overlay removed";
    EXPECT_FALSE(shown(cellOf(list, "e"), 27));
}

// The old commander a stands in slot 5. e comes from outside and takes over both the post and that
// slot; then b, already in slot 1, takes the post with no change of slots.
TEST_F(SamuraiListTest, ACommanderFromOutsideTheFormationTakesTheOldCommandersSlot)
{
    MSamuriList* list = open(kSamurai);
    ASSERT_NE(list, nullptr);
    select(list, "e");
    // Calls the handler directly, so whether the button is enabled for e plays no part here.
    list->onButtonSetLeader(nullptr);
    EXPECT_NE(dynamic_cast<LoadingLayer*>(list->getChildByTag(1000)), nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "samuraibase.set_commander");
    EXPECT_EQ(gatewayRequests()[0].params[0].stringOrEmpty(), "e");
    EXPECT_EQ(playerData()["corp"]["leader"].stringOrEmpty(), "e");
    // Slot 5 passes from a to e, so a loses both of its marks.
    EXPECT_EQ(playerData()["corp"]["5"].stringOrEmpty(), "e");
    EXPECT_TRUE(shown(cellOf(list, "e"), 24));
    EXPECT_FALSE(shown(cellOf(list, "a"), 24));
    EXPECT_FALSE(shown(cellOf(list, "a"), 23)) << "a left the formation";
    EXPECT_EQ(list->getChildByTag(1000), nullptr);

    // From inside the formation the slots stay; the old commander keeps its mark of the formation.
    select(list, "b");
    list->onButtonSetLeader(nullptr);
    deliverReplies();
    EXPECT_EQ(playerData()["corp"]["1"].stringOrEmpty(), "b");
    EXPECT_EQ(playerData()["corp"]["5"].stringOrEmpty(), "e");
    // e is still in slot 5, and without the post it shows the formation mark instead.
    EXPECT_TRUE(shown(cellOf(list, "e"), 23));
    EXPECT_TRUE(shown(cellOf(list, "b"), 24));
}

// The failing handler stands in for the real one, so neither the stored commander nor the mark on
// a may change.
TEST_F(SamuraiListTest, AFailedCommanderRequestShowsTheServersTextWithoutOverlay)
{
    MSamuriList* list = open(kSamurai);
    ASSERT_NE(list, nullptr);
    handleRequest(
        "samuraibase.set_commander", [](devserver::GatewayContext&) { return devserver::failure(1100); });
    select(list, "b");
    list->onButtonSetLeader(nullptr);
    deliverReplies();
    NUIAlert* alert = dynamic_cast<NUIAlert*>(list->getChildByTag(1));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("sys_error1100"));
    EXPECT_EQ(list->getChildByTag(1000), nullptr);
    EXPECT_EQ(playerData()["corp"]["leader"].stringOrEmpty(), "a");
    EXPECT_TRUE(shown(cellOf(list, "a"), 24));
}

// Opens a new list for each part of the tutorial and checks which of the three flags it raises.
// Samurai and Samuri are two separate parts: the first is for equipment, the second for troops.
TEST_F(SamuraiListTest, TheTutorialsPartsSetTheirFlagsThroughTheLink)
{
    seedPlayer(kSamurai);
    startServer();
    struct {
        SamuraiListTutorial part;
        bool equip, troop, merge;
    } parts[] = {
        {SamuraiListTutorial::Samurai, true, false, false},
        {SamuraiListTutorial::Samuri, false, true, false},
        {SamuraiListTutorial::Merge, false, false, true},
    };
    // Stores the level sort, ascending, so that the troop guide's own order can be seen to win
    // over a stored one.
    CCUserDefault::sharedUserDefault()->setIntegerForKey("samurilist.order", 0);
    CCUserDefault::sharedUserDefault()->setBoolForKey("samurilist.ascending", true);
    for (const auto& p : parts) {
        MSamuriList* list = loadPanel<MSamuriList>("menu_samuri_list.ccbi", holder);
        ASSERT_NE(list, nullptr);
        // Set before the list is added, because the overlay and the guide's nodes are laid when it
        // enters.
        ASSERT_TRUE(SamuraiLinks::get().setSamuraiListTutorialMode(list, p.part));
        EXPECT_EQ(list->m_bGuideEquip, p.equip);
        EXPECT_EQ(list->m_bGuideTroop, p.troop);
        EXPECT_EQ(list->m_bGuideMerge, p.merge);
        holder->addChild(list, 1000, 1000);
        frames(1);
        // The equipment and troop guides lay their overlay on the list.
        EXPECT_EQ(list->getChildByTag(1000) != nullptr, p.equip || p.troop);
        EXPECT_EQ(member("m_pNodeTutorial1", list)->isVisible(), p.merge);
        if (p.troop) {
            // Order 2, the default one, greatest first, gives the keys from a to e in spite of the
            // stored sort.
            EXPECT_EQ(rowKeys(list), (std::vector<std::string> {"a", "b", "c", "d", "e"}));
            EXPECT_EQ(list->getOrder(), 2);
            EXPECT_FALSE(list->isAscending());
        }
        if (p.merge) {
            tap(member("m_pButtonOrderRare", list));
            EXPECT_FALSE(member("m_pNodeTutorial0", list)->isVisible());
            EXPECT_TRUE(member("m_pNodeTutorial1", list)->isVisible());
        }
        // Frees tag 1000 on the holder for the next part's list.
        list->removeFromParentAndCleanup(true);
        frames(1);
    }
    // The link refuses a node that is not a samurai list and says so with false.
    EXPECT_FALSE(SamuraiLinks::get().setSamuraiListTutorialMode(holder, SamuraiListTutorial::Merge));
}

// Covers the refresh the troop tree asks for through the link, and the hint about locking that
// takes itself away after a while.
TEST_F(SamuraiListTest, TheTroopTreesReturnRefreshesTheListAndTheLockHintGoes)
{
    MSamuriList* list = open(kSamurai);
    ASSERT_NE(list, nullptr);
    CCNode* hint = member("m_pLabelLock", list);
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(static_cast<CCLabelTTF*>(hint)->getString(), getLocalizedString("item_hint_142"));
    // Changes the data behind the list's back. The list is sorted by rarity, so the refresh moves
    // no row; the new level shows in the level sort, where e now leads.
    DatModule::sharedDatModule()->_userDataServer["samuri"]["e"]["lv"] = 99;
    ASSERT_TRUE(SamuraiLinks::get().refreshSamuraiList(list));
    EXPECT_EQ(rowKeys(list), (std::vector<std::string> {"c", "b", "d", "a", "e"}));
    tap(member("m_pButtonOrderLevel", list));
    EXPECT_EQ(rowKeys(list).front(), "e");
    EXPECT_FALSE(SamuraiLinks::get().refreshSamuraiList(holder));
    // Just past the 11.5 seconds; the label is taken out of the tree and not merely hidden.
    stepSeconds(11.6);
    EXPECT_EQ(hint->getParent(), nullptr) << "gone 11.5 s after entry";
}

// a has rarity 3. The refusal is made on the client: the alert goes on the holder at 1001, above
// the list, and no request is sent.
TEST_F(SamuraiListTest, AdvancingBelowRarityFiveIsRefusedAndTheListStays)
{
    MSamuriList* list = open(kSamurai);
    ASSERT_NE(list, nullptr);
    select(list, "a");
    list->onButtonAdvanced(nullptr);
    NUIAlert* alert = dynamic_cast<NUIAlert*>(holder->getChildByTag(1001));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getZOrder(), 1001);
    EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("sys_error500101"));
    EXPECT_EQ(list->getParent(), holder);
    EXPECT_TRUE(gatewayRequests().empty());
}

// Follows the list out to the advancement panel, back through the new list that panel brings, and
// out again to the sacrifice panel. All of them take turns at tag 1000.
TEST_F(SamuraiListTest, TheAdvancementPanelTakesTheSelectedSamuraiAndTheSacrificeTheListsPlace)
{
    writeGamePanels("samurai", {"menu_samuri_advanced", "menu_sacrifice"});
    MSamuriList* list = open(kSamurai);
    ASSERT_NE(list, nullptr);
    select(list, "b");  // rarity 5
    // Opening the panel removes the list from the holder, which may be its last owner; the extra
    // reference keeps it alive until its parent has been read.
    list->retain();
    list->onButtonAdvanced(nullptr);
    EXPECT_EQ(list->getParent(), nullptr);
    list->release();
    MSamuriAdvanced* advanced = dynamic_cast<MSamuriAdvanced*>(holder->getChildByTag(1000));
    ASSERT_NE(advanced, nullptr) << allLines();
    EXPECT_EQ(advanced->getSamurai(), "b");
    EXPECT_EQ(advanced->getZOrder(), 1000);

    holder->removeChildByTag(1000, true);  // its close brings a new list
    // The old pointer is of no use after the release, so the new list is looked up by its tag.
    list = dynamic_cast<MSamuriList*>(holder->getChildByTag(1000));
    ASSERT_NE(list, nullptr);
    // Gives the new list the frame in which it enters and builds its rows.
    frames(1);
    list->retain();
    list->onButtonSacrifice(nullptr);
    EXPECT_EQ(list->getParent(), nullptr);
    list->release();
    EXPECT_NE(dynamic_cast<MSacrifice*>(holder->getChildByTag(1000)), nullptr) << allLines();
}

// Sends a request from the list, takes the list or the whole screen away, and lets the reply come
// in afterwards.
TEST_F(SamuraiListTest, RepliesAfterTheListLeftTouchNothingFreed)
{
    seedPlayer(kSamurai);
    startServer();
    // The server runs through all cases, so place is used and not open; the player is seeded again
    // because a case may have changed the lock or the commander.
    const auto opened = [this]() -> CCNode* {
        seedPlayer(kSamurai);
        holder = CCLayer::create();
        run(holder);
        return place();
    };
    const auto lock = [](CCNode* list) {
        buttonOf(cellOf(static_cast<MSamuriList*>(list), "e"), 28)->activate();
    };
    // Selects e first, since the request goes out for the selected row.
    const auto lead = [this](CCNode* node) {
        auto* list = static_cast<MSamuriList*>(node);
        select(list, "e");
        list->onButtonSetLeader(nullptr);
    };
    const auto close = [](CCNode* list) { static_cast<MSamuriList*>(list)->onButtonCloseForm(nullptr); };
    // One case loses the list alone and the other the whole scene, each with the request named
    // beside it still waiting for its reply.
    sweepLateReplies({
        {"a lock, the list closed", "samurai.samurai_locked", opened, lock, close},
        {"a commander, the screen gone", "samuraibase.set_commander", opened, lead, leaveScene()},
    });
}

// The rows are covered by buttons, so a drag that begins on one must still reach the list and not
// end as a press.
TEST_F(SamuraiListTest, ADragThatStartsOnASamuraiScrollsTheList)
{
    MSamuriList* list = open(kSamurai);
    ASSERT_NE(list, nullptr);
    frames(2);
    expectRowButtonDragsList(list->getList(), CCPoint(0, 100));
}

}  // namespace
