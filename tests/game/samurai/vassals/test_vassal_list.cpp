// The vassal list: its sorts and their stored preference, the cells and
// their markers, the vassal checks, and the card modes' hand-overs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/samurai/raising/MSamuriAdvanced.h"
#include "game/samurai/raising/MSamuriExpCard.h"
#include "game/samurai/roster/MSamuriList.h"
#include "game/samurai/samurai_panel_test.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/samurai/vassals/MVassal.h"
#include "game/samurai/vassals/MVassalList.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoading.h"
#include "tools/fixtures/Files.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Stands in for the city screen. It opens nothing, but keeps each file name in call order and
// reports success, so a test can read afterwards which panels a closing list asked for.
class VassalListRecordingCity : public CityLink {
public:
    bool openPanel(const std::string& file) override
    {
        opened.push_back(file);
        return true;
    }
    std::vector<std::string> opened;
};

// k1 level 10 rarity 3, k2 level 30 rarity 9, k3 level 20 rarity 10.
const char kListedSamurai[] = R"({"samuri": {
    "k1": {"sid": "1", "lv": 10, "exp": 950, "hp": 40, "led": 11, "pow": 12, "int": 13, "tid": "2", "duty": ""},
    "k2": {"sid": "4", "lv": 30, "exp": 100, "hp": 50, "duty": ""},
    "k3": {"sid": "5", "lv": 20, "exp": 100, "hp": 60, "duty": ""}}})";

// Shared set-up for the tests below: a recording city, fresh stored preferences and an empty layer
// on screen. Panels that replace the list are looked up as children of that layer, by tag.
class VassalListTest : public samuraitest::SamuraiPanelTest {
protected:
    void SetUp() override
    {
        SamuraiPanelTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from the base, so this check is what
        // keeps the rest from running on a half-built fixture.
        if (HasFatalFailure())
            return;
        CityLinks::install(&city);
        // The defaults object is shared by the whole process. Dropping it here keeps a sort held
        // in memory by an earlier test from deciding the first order of this one.
        CCUserDefault::purgeSharedUserDefault();
        holder = CCLayer::create();
        run(holder);
    }
    void TearDown() override
    {
        // The installed pointer refers to a member of this fixture, so it has to be cleared before
        // the fixture is destroyed.
        CityLinks::install(nullptr);
        SamuraiPanelTest::TearDown();
        // Purged again after the base teardown, because a list without a card mode writes its sort
        // when it goes and could still do so while the base tears down.
        CCUserDefault::purgeSharedUserDefault();
    }

    // Seeds the player before starting the server, then loads the list and puts it on screen. A
    // null mode leaves the user object unset, which gives the vassal list; "expcard" and
    // "promotioncard" give the card lists. Returns null after recording a failure, so callers
    // assert on the result.
    MVassalList* open(const std::string& seed, const char* mode = nullptr)
    {
        seedPlayer(seed);
        startServer();
        MVassalList* list = loadPanel<MVassalList>("menu_vassal_list.ccbi", holder);
        EXPECT_NE(list, nullptr) << allLines();
        if (!list)
            return nullptr;
        // The mode has to be attached before addChild, so that it is already there when the list
        // enters the scene.
        if (mode)
            list->setUserObject(CCString::create(mode));
        // The second 1000 is the tag. A panel that takes the list's place is later looked up under
        // the same tag.
        holder->addChild(list, 1000, 1000);
        frames(1);
        return list;
    }

    // Selects a row the way a player does, through the menu item inside its cell, and checks that
    // the list took the key. The ASSERTs leave only this helper, so a caller carries on after a
    // failure.
    void select(MVassalList* list, const std::string& key)
    {
        CCNode* cell = cellOf(list, key);
        ASSERT_NE(cell, nullptr) << key;
        static_cast<CCMenuItem*>(cell->getChildByTag(10)->getChildByTag(1))->activate();
        ASSERT_EQ(list->getSelectedKey(), key);
    }
    // Gives the fill of the progress bar that is the first child of the node tagged `holder`, a
    // tag here and not the fixture's layer. A missing cell, node or bar gives -1, which no real
    // percentage equals.
    static float barOf(CCNode* cell, int holder)
    {
        CCNode* node = cell ? cell->getChildByTag(holder) : nullptr;
        CCProgressTimer* bar = dynamic_cast<CCProgressTimer*>(node ? childAt(node, 0) : nullptr);
        return bar ? bar->getPercentage() : -1.0f;
    }
    static std::string labelText(CCNode* cell, int tag)
    {
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(cell ? cell->getChildByTag(tag) : nullptr);
        return label ? label->getString() : "<none>";
    }

    VassalListRecordingCity city;
    CCLayer* holder = nullptr;
};

TEST_F(VassalListTest, SortsByLevelRarityOrStoredOrderAndAscendingReverses)
{
    MVassalList* list = open(kListedSamurai);
    ASSERT_NE(list, nullptr);
    // Rarity is the default: 10 before 9 as numbers.
    EXPECT_EQ(rowKeys(list), (std::vector<std::string> {"k3", "k2", "k1"}));
    // The steps build on each other, since direction and order are kept separately. Level
    // descending gives 30, 20, 10, so k2, k3, k1, and ascending turns that round. Ascending is
    // still on when the default order is chosen, so the stored k1, k2, k3 shows reversed until
    // descending restores it.
    struct {
        const char* button;
        std::vector<std::string> keys;
    } steps[] = {
        {"m_pButtonOrderLevel", {"k2", "k3", "k1"}},
        {"m_pButtonAscending", {"k1", "k3", "k2"}},
        {"m_pButtonOrderDefault", {"k3", "k2", "k1"}},
        {"m_pButtonDescending", {"k1", "k2", "k3"}},
        {"m_pButtonOrderRare", {"k3", "k2", "k1"}},
    };
    for (const auto& step : steps) {
        tap(member(step.button, list));
        EXPECT_EQ(rowKeys(list), step.keys) << step.button;
    }
    // The markers must match the last step: rarity order, with the descending direction left from
    // the step before it.
    EXPECT_TRUE(member("m_pSpriteOrderRare", list)->isVisible());
    EXPECT_FALSE(member("m_pSpriteOrderLevel", list)->isVisible());
    EXPECT_TRUE(member("m_pSpriteDescending", list)->isVisible());
}

TEST_F(VassalListTest, OnlyAVassalModeListStoresItsSortWhenItGoes)
{
    seedPlayer(kListedSamurai);
    startServer();
    // Read past the kit, which would keep the lists alive.
    auto load = [this](const char* mode) {
        MVassalList* list = dynamic_cast<MVassalList*>(loadCCBPanel("menu_vassal_list.ccbi", holder,
            engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr));
        if (list && mode)
            list->setUserObject(CCString::create(mode));
        if (list)
            holder->addChild(list);
        frames(1);
        return list;
    };
    MVassalList* cards = load("expcard");
    ASSERT_NE(cards, nullptr);
    cards->onButtonOrderLevel(nullptr);
    cards->removeFromParentAndCleanup(true);
    frames(1);
    // -5 is the fallback for an absent key and is no order the list uses, so getting it back
    // proves that the card list stored nothing.
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("samurilist.order", -5), -5);

    MVassalList* vassals = load(nullptr);
    ASSERT_NE(vassals, nullptr);
    EXPECT_EQ(vassals->getOrder(), 1);  // nothing stored yet: rarity
    vassals->onButtonOrderLevel(nullptr);
    vassals->onButtonAscending(nullptr);
    vassals->removeFromParentAndCleanup(true);
    frames(1);
    const std::string saved = savedDefaults();
    EXPECT_NE(saved.find("samurilist.order"), std::string::npos) << saved;
    // Dropping the object in memory forces the next list to take its sort from what was saved, not
    // from values still held by the running process.
    CCUserDefault::purgeSharedUserDefault();
    MVassalList* again = load(nullptr);
    ASSERT_NE(again, nullptr);
    // 0 is the level order and 1, seen above, the rarity order. Both the order and the direction
    // must survive the reload.
    EXPECT_EQ(again->getOrder(), 0);
    EXPECT_TRUE(again->isAscending());
}

TEST_F(VassalListTest, CellsShowTheSamuraiWithItsMarkersAndFamilyBonus)
{
    // The file has to exist before the list opens. The family mark's level counts from 1, so level
    // 2 takes the second entry and adds 80 to the maximum HP expected below.
    ASSERT_TRUE(fixtures::writeFile(dir.file("writable/download/json/b1.json"),
        R"({"base": {"base": [{"ubhp": "50"}, {"ubhp": "80"}]}})"));
    // sizeof counts the terminating null, so taking two off drops just the last closing brace. The
    // appended text adds more top-level members and closes the object again.
    MVassalList* list = open(std::string(kListedSamurai).substr(0, sizeof(kListedSamurai) - 2) + R"(,
        "corp": {"leader": "k2", "1": "k2", "2": "k3"},
        "use_family_mark": "f1", "family": {"f1": {"family_mark_id": "1", "level": 2}}})");
    ASSERT_NE(list, nullptr);
    CCNode* k1 = cellOf(list, "k1");
    ASSERT_NE(k1, nullptr);
    EXPECT_EQ(labelText(k1, 1), "今川义元");
    EXPECT_EQ(labelText(k1, 2), "10");
    EXPECT_EQ(labelText(k1, 5), "11");
    EXPECT_EQ(labelText(k1, 8), "弓兵");
    EXPECT_EQ(labelText(k1, 4), "40/" + std::to_string(getSamuraiMaxHp("k1") + 80));
    // The commander shows its own marker, not the formation's.
    EXPECT_TRUE(cellOf(list, "k2")->getChildByTag(24)->isVisible());
    EXPECT_FALSE(cellOf(list, "k2")->getChildByTag(23)->isVisible());
    EXPECT_TRUE(cellOf(list, "k3")->getChildByTag(23)->isVisible());
    EXPECT_FALSE(k1->getChildByTag(23)->isVisible());
    // Bars: k1 is halfway from level 10 (900) to 11 (1000); k2's level lies
    // beyond the experience table, so its span is nothing and the bar is full.
    EXPECT_FLOAT_EQ(barOf(k1, 21), 50.0f);
    EXPECT_FLOAT_EQ(barOf(cellOf(list, "k2"), 21), 100.0f);
    const int maxHp = getSamuraiMaxHp("k1") + 80;
    // The HP bar must count the family bonus in its maximum, as the label does. The guard avoids a
    // division by zero if the maximum is 0.
    EXPECT_FLOAT_EQ(barOf(k1, 22), maxHp > 0 ? 40.0f / maxHp * 100.0f : 0.0f);
    // The first cell built is the selection.
    EXPECT_EQ(list->getSelectedKey(), "k3");
}

TEST_F(VassalListTest, FamilyMarkLevelsOutsideTheFileGiveNoBonus)
{
    ASSERT_TRUE(fixtures::writeFile(dir.file("writable/download/json/b1.json"),
        R"({"base": {"base": [{"ubhp": "50"}, {"ubhp": "80"}]}})"));
    // With two entries in the file, levels 1 and 2 give 50 and 80. Levels 0 and 3 fall just
    // outside either end and must give 0.
    for (int level : {0, 1, 2, 3}) {
        // Replaces the whole player record on each pass, so nothing carries over from the level
        // before. The bonus is computed from the data alone, with no panel or server.
        DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(
            R"({"use_family_mark": "f1", "family": {"f1": {"family_mark_id": "1", "level": )" +
            std::to_string(level) + "}}}");
        EXPECT_EQ(samuraipanels::crestBonus().hp, level == 1 ? 50 : level == 2 ? 80 : 0) << level;
    }
}

TEST_F(VassalListTest, SamuraiThatMayNotServeAreRefused)
{
    // Each samurai is barred for a different reason: k1 stands in the formation, k2 gets another
    // duty below, and k3 already holds a vassal position.
    MVassalList* list = open(std::string(kListedSamurai).substr(0, sizeof(kListedSamurai) - 2) + R"(,
        "city": {"hq": {"lv": 20}},
        "corp": {"3": "k1"},
        "vassal": {"pos": {"1": {"id": 1001, "sid": "k3", "rate": 100, "val": 5}}}})");
    ASSERT_NE(list, nullptr);
    // Set once the list is already open, so the refusal has to come from the record as it stands
    // when the button is pressed.
    DatModule::sharedDatModule()->_userDataServer["samuri"]["k2"]["duty"] = "guard";
    for (const char* key : {"k1", "k2", "k3"}) {
        select(list, key);
        list->onButtonSetVassal(nullptr);
        NUIAlert* alert = dynamic_cast<NUIAlert*>(list->getChildByTag(1));
        ASSERT_NE(alert, nullptr) << key;
        EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("vassal_cannot_set"));
        // Each refusal is looked up under the same tag, so an alert left in place could be taken
        // for the next samurai's.
        alert->removeFromParentAndCleanup(true);
    }
    // A refusal leaves the list open for another choice.
    EXPECT_EQ(list->getParent(), holder);
}

TEST_F(VassalListTest, AServingSamuraiWithoutAPositionGoesToTheVassalPanel)
{
    MVassalList* list = open(std::string(kListedSamurai).substr(0, sizeof(kListedSamurai) - 2) + R"(,
        "city": {"hq": {"lv": 20}}})");
    ASSERT_NE(list, nullptr);
    // The duty says vassal but no position is seeded, so this samurai must not be refused like the
    // one that holds a position.
    DatModule::sharedDatModule()->_userDataServer["samuri"]["k1"]["duty"] = "vassal";
    // The list counts positions from 0 while the request and the record count from 1, so target 1
    // is sent and stored as "2".
    list->setTargetPosition(1);
    select(list, "k1");
    list->onButtonSetVassal(nullptr);
    MVassal* panel = dynamic_cast<MVassal*>(holder->getChildByTag(1000));
    ASSERT_NE(panel, nullptr) << allLines();
    EXPECT_EQ(panel->getZOrder(), 1000);
    // One child means the vassal panel replaced the list instead of opening on top of it.
    EXPECT_EQ(holder->getChildrenCount(), 1u);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "vassal.change");
    EXPECT_EQ(gatewayRequests()[0].params[0].stringOrEmpty(), "2");
    EXPECT_EQ(gatewayRequests()[0].params[1].stringOrEmpty(), "k1");
    EXPECT_EQ(playerData()["vassal"]["pos"]["2"]["sid"].stringOrEmpty(), "k1");
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
}

TEST_F(VassalListTest, CardModesHandTheSamuraiOn)
{
    writeGamePanels("samurai", {"menu_samuri_advanced"});
    MVassalList* list =
        open(R"({"samuri": {"r4": {"sid": "3", "lv": 5}, "r5": {"sid": "2", "lv": 5}}})", "promotioncard");
    ASSERT_NE(list, nullptr);
    select(list, "r4");
    list->onButtonSamuriExCard(nullptr);
    // The alert hangs on the parent layer, one step above the list's z-order, because the list
    // closes in the same call and would take a child alert with it.
    NUIAlert* alert = dynamic_cast<NUIAlert*>(holder->getChildByTag(1001));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getZOrder(), 1001);
    EXPECT_EQ(alert->getLabelText()->getString(), std::string("只有R5和特级武奖才可以进阶!"));
    EXPECT_EQ(holder->getChildByTag(1000), nullptr);  // the list closed anyway

    list = loadPanel<MVassalList>("menu_vassal_list.ccbi", holder);
    ASSERT_NE(list, nullptr);
    list->setUserObject(CCString::create("promotioncard"));
    holder->addChild(list, 1000, 1000);
    frames(1);
    select(list, "r5");
    list->onButtonSamuriExCard(nullptr);
    MSamuriAdvanced* advanced = dynamic_cast<MSamuriAdvanced*>(holder->getChildByTag(1000));
    ASSERT_NE(advanced, nullptr) << allLines();
    EXPECT_EQ(advanced->getSamurai(), "r5");

    holder->removeChildByTag(1000, true);  // leaving, it opens the samurai list in its place
    EXPECT_NE(dynamic_cast<MSamuriList*>(holder->getChildByTag(1000)), nullptr);
    // Clears the samurai list away so that tag 1000 is free for the lookup at the end of the test.
    holder->removeChildByTag(1000, true);
    list = loadPanel<MVassalList>("menu_vassal_list.ccbi", holder);
    ASSERT_NE(list, nullptr);
    list->setUserObject(CCString::create("expcard"));
    // Added under 999 this time, so whatever is found under 1000 afterwards is the panel that the
    // list opened and not the list itself.
    holder->addChild(list, 999, 999);
    frames(1);
    select(list, "r5");
    list->onButtonSamuriExCard(nullptr);
    // Reading the list after it has left its parent works only because the loadPanel kit keeps it
    // alive.
    EXPECT_EQ(list->getParent(), nullptr);
    EXPECT_NE(dynamic_cast<MSamuriExpCard*>(holder->getChildByTag(1000)), nullptr) << allLines();
}

TEST_F(VassalListTest, ClosingOpensThePanelOfItsMode)
{
    MVassalList* list = open(kListedSamurai);
    ASSERT_NE(list, nullptr);
    tap(member("m_pButtonClose", list));
    EXPECT_EQ(list->getParent(), nullptr);
    MVassalList* cards = loadPanel<MVassalList>("menu_vassal_list.ccbi", holder);
    ASSERT_NE(cards, nullptr);
    cards->setUserObject(CCString::create("expcard"));
    holder->addChild(cards);
    frames(1);
    cards->onButtonCloseForm(nullptr);
    // The recorder keeps both closings in order: the list without a mode goes back to the vassal
    // panel, and the experience card list to the bag.
    EXPECT_EQ(city.opened, (std::vector<std::string> {"menu_vassal.ccbi", "menu_bag.ccbi"}));
}

}  // namespace
