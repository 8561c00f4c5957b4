// The horse records, the horse list (its sorts, their stored preference, the
// cells and the hand-overs) and the horse detail browsing the list's rows.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/equipment/equipment_panel_test.h"
#include "game/equipment/forge/MProduceEvolution.h"
#include "game/equipment/horses/MHorseInfo.h"
#include "game/equipment/horses/MHorseList.h"
#include "game/equipment/shared/ItemRecords.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoading.h"
#include "support/stand_in_panels.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// The value is the base plus the growth for each level above the first, cut to a whole number,
// plus the evolution's base. At level 4 the speed is 10 + 3 * 0.5 = 11.5, cut to 11, and a bonus
// of 3 makes it 14. The bonus counts at evolution level 0 too.
TEST(HorseValues, LevelGrowthTruncatesThenTheEvolutionBonusAdds)
{
    // Speed takes bspd with the growth in Ub2, and troops take bhp with the growth in Ub1, so the
    // numbers of the two fields run crosswise.
    const JsonValue row =
        JsonValue::parseString(R"({"equip": {"bspd": "10", "Ub2": "0.5", "bhp": "100", "Ub1": "4.5"}})");
    // At level 2 the speed is -3 + 0.5 = -2.5, where cutting gives -2 and rounding down would give
    // -3. The row has no bhp and no Ub1, so the troops come out as 0.
    const JsonValue negative = JsonValue::parseString(R"({"equip": {"bspd": "-3", "Ub2": "0.5"}})");
    // The text "4" in the last case reads as level 0, which lies one growth step below the base:
    // 10 - 0.5 = 9.5 gives 9, and 100 - 4.5 = 95.5 gives 95.
    struct {
        const char* item;
        const JsonValue& row;
        int speed;
        int troops;
    } cases[] = {
        {R"({"lv": 1})", row, 10, 100}, {R"({"lv": 4})", row, 11, 113},  // 11.5 and 113.5 truncate
        {R"({"lv": 4, "evolution": {"lv": 1, "base": 3}})", row, 14, 116},
        {R"({"lv": 4, "evolution": {"lv": 0, "base": 3}})", row, 14, 116},
        {R"({"lv": 2})", negative, -2, 0},  // -2.5 truncates toward zero
        {R"({"lv": "4"})", row, 9, 95},  // a level of another kind reads 0
    };
    for (const auto& c : cases) {
        const JsonValue item = JsonValue::parseString(c.item);
        EXPECT_EQ(itemrecords::horseSpeed(item, c.row), c.speed) << c.item;
        EXPECT_EQ(itemrecords::horseTroops(item, c.row), c.troops) << c.item;
    }
}

// h1 and h2 are 青毛马 (rarity 3), h3 赤兔 (rarity 4), h4 木曾马 (rarity 2,
// the lowest level); h3 is worn by k1. Item i1 is no horse.
const char kHorses[] = R"({
    "item": {
        "h1": {"iid": "200002", "lv": 4, "evolution": {"lv": 1, "base": 3}, "promotion": 3},
        "h2": {"iid": "200002", "lv": 30},
        "h3": {"iid": "200003", "lv": 10},
        "h4": {"iid": "200001", "lv": 2},
        "i1": {"iid": "100002", "lv": 20}},
    "samuri": {"k1": {"sid": "1", "lv": 1, "arm": {"1": "", "2": "", "3": "", "4": "", "5": "h3"}}}})";

// These tests need no server: the player's data is set directly before the list is read, and the
// panels stand on a plain layer. The list sits at tag 1000 and the detail at 1001, and the tests
// follow the hand-overs by what they find at those tags. Rows are read through their user object
// and child tags, as the list built them.
class HorseListTest : public equipmenttest::EquipmentPanelTest {
protected:
    void SetUp() override
    {
        EquipmentPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        // The feeding and evolution panels are written too, because the list's buttons open them
        // by themselves.
        writeGamePanels("equipment",
            {"menu_horse_list", "menu_horse_list_item", "menu_horse_info", "menu_horse_produce",
                "menu_produce_evolution", "menu_produce_item"});
        vmtest::provideStandIns<kStandIns>();
        // The defaults are a shared object that can still hold an earlier test's sort. Dropping it
        // makes the list read its preference afresh.
        CCUserDefault::purgeSharedUserDefault();
        holder = CCLayer::create();
        run(holder);
    }
    void TearDown() override
    {
        // The list stores its sort when it goes, so the base is torn down first and the shared
        // defaults are dropped last, with whatever was still put into them.
        EquipmentPanelTest::TearDown();
        CCUserDefault::purgeSharedUserDefault();
    }

    // The list as a horse button opens it: on the holder at tag 1000. Read
    // past the kit (which keeps what it reads alive) when it must go.
    MHorseList* open(const std::string& seed = kHorses, bool pastTheKit = false)
    {
        // The whole of the player's data is replaced, so a second open() in one test also changes
        // what an older list would find there.
        DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(seed);
        registerPanelLoader(extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), "MHorseList");
        // openPanel is given the holder and puts the panel there itself. The kit's way just reads
        // the panel, so centring and adding follow below.
        if (pastTheKit) {
            MHorseList* list = dynamic_cast<MHorseList*>(openPanel(holder, "menu_horse_list.ccbi"));
            frames(1);
            return list;
        }
        MHorseList* list = loadPanel<MHorseList>("menu_horse_list.ccbi", holder);
        EXPECT_NE(list, nullptr) << allLines();
        if (!list)
            return nullptr;
        centerPanel(list);
        // The panels that take the list's place are looked for at this same tag and order.
        holder->addChild(list, 1000, 1000);
        frames(1);
        return list;
    }
    static std::vector<std::string> rowUuids(MHorseList* list)
    {
        std::vector<std::string> uuids;
        for (CCNode* row : vmtest::childrenOf(list->getList()->getContainer())) {
            CCString* text = dynamic_cast<CCString*>(row->getUserObject());
            uuids.push_back(text ? text->getCString() : "<none>");
        }
        return uuids;
    }
    // The row itself is a wrapper and the cell with the labels is its child 0. An index past the
    // end gives null.
    static CCNode* cellAt(MHorseList* list, unsigned int index)
    {
        std::vector<CCNode*> rows = vmtest::childrenOf(list->getList()->getContainer());
        return index < rows.size() ? rows[index]->getChildByTag(0) : nullptr;
    }
    // activate() runs the button's action without a touch, so the row need not be scrolled into
    // view.
    static void select(MHorseList* list, unsigned int index)
    {
        CCNode* cell = cellAt(list, index);
        ASSERT_NE(cell, nullptr) << index;
        static_cast<CCMenuItem*>(cell->getChildByTag(10)->getChildByTag(1))->activate();
    }
    // The list's detail button works on the selection, so the row has to be chosen first. The
    // result is null when no detail has come up at tag 1001.
    MHorseInfo* openDetail(MHorseList* list, unsigned int index)
    {
        select(list, index);
        list->onButtonSamuriInfo(nullptr);
        frames(1);
        return dynamic_cast<MHorseInfo*>(holder->getChildByTag(1001));
    }
    // This reads the file and not the shared defaults, so it tells what has really been written
    // out. A file that does not exist yet gives an empty text.
    std::string savedDefaults() const
    {
        std::ifstream in(dir.file("writable/UserDefault.xml"));
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }

    // The feeding panel is stood in for by name. The array has to be static and constexpr because
    // provideStandIns takes it as a template argument.
    static constexpr const char* kStandIns[] = {"MHorseProduce"};
    CCLayer* holder = nullptr;
};

TEST_F(HorseListTest, SortsByRarityFirstAndTheButtonsReorderTheRows)
{
    MHorseList* list = open();
    ASSERT_NE(list, nullptr);
    // No preference stored: rarity, greatest first, with its marks.
    EXPECT_TRUE(member("m_pSpriteOrderRare", list)->isVisible());
    EXPECT_TRUE(member("m_pSpriteDescending", list)->isVisible());
    EXPECT_FALSE(member("m_pSpriteAscending", list)->isVisible());
    EXPECT_FALSE(member("m_pSpriteOrderLevel", list)->isVisible());
    // h1 and h2 share rarity 3, so their order between them is left open and just the two ends are
    // checked.
    std::vector<std::string> uuids = rowUuids(list);
    ASSERT_EQ(uuids.size(), 4u);  // the sword is no horse
    EXPECT_EQ(uuids[0], "h3");
    EXPECT_EQ(uuids[3], "h4");

    // The taps build on one another, because order and direction are kept apart. By level the
    // greatest comes first at the start, 30, 10, 4, 2. After the ascending button the same level
    // button gives 2, 4, 10, 30.
    struct {
        const char* button;
        std::vector<std::string> uuids;
    } steps[] = {
        {"m_pButtonOrderLevel", {"h2", "h3", "h1", "h4"}},
        {"m_pButtonOrderDefault", {"h1", "h2", "h3", "h4"}},
        {"m_pButtonAscending", {"h4", "h3", "h2", "h1"}},  // the reverse of key order
        {"m_pButtonAscending", {"h4", "h3", "h2", "h1"}},  // already in force: nothing
        {"m_pButtonOrderLevel", {"h4", "h1", "h3", "h2"}},
    };
    for (const auto& step : steps) {
        tap(member(step.button, list));
        EXPECT_EQ(rowUuids(list), step.uuids) << step.button;
    }
    EXPECT_TRUE(member("m_pSpriteOrderLevel", list)->isVisible());
    EXPECT_TRUE(member("m_pSpriteAscending", list)->isVisible());
}

TEST_F(HorseListTest, TheSortIsSavedWhenTheListGoesNotBefore)
{
    // The list must really be destroyed for its sort to be stored, so it is opened past the kit,
    // which would keep it alive.
    MHorseList* list = open(kHorses, true);
    ASSERT_NE(list, nullptr);
    list->onButtonOrderLevel(nullptr);
    list->onButtonAscending(nullptr);
    EXPECT_EQ(savedDefaults().find("horselist.order"), std::string::npos);
    list->onButtonCloseForm(nullptr);
    frames(1);
    const std::string saved = savedDefaults();
    EXPECT_NE(saved.find("horselist.order"), std::string::npos) << saved;
    // Dropping the shared defaults forces the next list to take its sort from the file and not
    // from memory.
    CCUserDefault::purgeSharedUserDefault();
    MHorseList* again = open(kHorses, true);
    ASSERT_NE(again, nullptr);
    // Order 0 is the sort by level, and the rows confirm it with levels 2, 4, 10, 30.
    EXPECT_EQ(again->getOrder(), 0);
    EXPECT_TRUE(again->isAscending());
    EXPECT_EQ(rowUuids(again), (std::vector<std::string> {"h4", "h1", "h3", "h2"}));
}

TEST_F(HorseListTest, CellsShowNameLevelValuesIconAndTheWornMark)
{
    MHorseList* list = open();
    ASSERT_NE(list, nullptr);
    // Key order makes the positions certain: row 0 is h1 and row 2 is h3.
    list->onButtonOrderDefault(nullptr);
    frames(1);
    CCNode* first = cellAt(list, 0);  // h1
    ASSERT_NE(first, nullptr) << allLines();
    EXPECT_EQ(text(first->getChildByTag(1)), "青毛马");
    EXPECT_EQ(text(first->getChildByTag(2)), "Lv.4");
    // h1 has the level and the evolution bonus of the third HorseValues case, and the cell shows
    // the same 14 and 116.
    EXPECT_EQ(text(first->getChildByTag(4)), "速度+14");
    EXPECT_EQ(text(first->getChildByTag(3)), "兵力+116");
    EXPECT_FALSE(first->getChildByTag(25)->isVisible());
    // The icon: the rarity frame with the picture and the evolution badge.
    CCSprite* icon = dynamic_cast<CCSprite*>(first->getChildByTag(16));
    ASSERT_NE(icon, nullptr);
    EXPECT_TRUE(icon->isVisible());
    EXPECT_TRUE(icon->isFrameDisplayed(
        CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("item___rare3.png")));
    EXPECT_EQ(icon->getChildrenCount(), 2u);
    CCNode* worn = cellAt(list, 2);  // h3
    ASSERT_NE(worn, nullptr);
    // h3 lies in k1's arm slot 5, which is what puts the mark on it.
    EXPECT_TRUE(worn->getChildByTag(25)->isVisible());
    // The first row built is the selection, until another row is chosen.
    EXPECT_EQ(list->getSelectedUuid(), "h1");
    select(list, 2);
    EXPECT_EQ(list->getSelectedUuid(), "h3");
}

TEST_F(HorseListTest, FeedingAndEvolutionReplaceTheList)
{
    MHorseList* list = open();
    ASSERT_NE(list, nullptr);
    list->onButtonMerge(nullptr);
    frames(1);
    CCNode* feeding = holder->getChildByTag(1000);
    EXPECT_EQ(vmtest::classOf(feeding), "MHorseProduce");
    EXPECT_EQ(feeding->getZOrder(), 1000);
    // A count of one shows that the list has left and not just been covered.
    EXPECT_EQ(holder->getChildrenCount(), 1u);

    // The holder is emptied so that the count after the second hand-over starts from a single
    // list.
    holder->removeAllChildrenWithCleanup(true);
    list = open();
    ASSERT_NE(list, nullptr);
    list->onButtonAdvanced(nullptr);
    frames(1);
    ASSERT_EQ(holder->getChildrenCount(), 1u);
    MProduceEvolution* evolution = dynamic_cast<MProduceEvolution*>(holder->getChildByTag(1000));
    ASSERT_NE(evolution, nullptr) << allLines();
    // The list has already gone by now, yet the panel stands in the horse mode and not in the
    // equipment's mode 0.
    EXPECT_EQ(evolution->getMode(), 1);
}

TEST_F(HorseListTest, WithoutHorsesTheListIsEmptyAndItsButtonsOpenNothing)
{
    MHorseList* list = open(R"({"item": {"i1": {"iid": "100002", "lv": 20}}})");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getList()->getContainer()->getChildrenCount(), 0u);
    // The empty list says so where it stands; a list with horses says nothing.
    const std::string note = getLocalizedString("ui_horse_list_empty");
    // Every text contains the empty text, so with an empty note the first search would pass
    // without proof and the last one would fail.
    ASSERT_FALSE(note.empty());
    EXPECT_NE(vmtest::labelsText(list->getList()->getParent()).find(note), std::string::npos);
    // The full list stands beside the empty one at the same tag. It is removed again before the
    // buttons are tried, so that tag 1000 means the empty list.
    MHorseList* full = open();
    ASSERT_NE(full, nullptr);
    EXPECT_EQ(vmtest::labelsText(full->getList()->getParent()).find(note), std::string::npos);
    full->removeFromParentAndCleanup(true);
    // The player's data holds horses again since the second open(), so it is this list's own lack
    // of rows that leaves the buttons nothing to open.
    list->onButtonSamuriInfo(nullptr);
    list->onButtonMerge(nullptr);
    frames(1);
    EXPECT_EQ(holder->getChildByTag(1001), nullptr);
    EXPECT_EQ(holder->getChildByTag(1000), list);
}

TEST_F(HorseListTest, DetailShowsTheHorseAndItsArrowsFollowTheListOrder)
{
    MHorseList* list = open();
    ASSERT_NE(list, nullptr);
    list->onButtonOrderDefault(nullptr);  // h1 h2 h3 h4
    frames(1);
    MHorseInfo* info = openDetail(list, 0);
    ASSERT_NE(info, nullptr) << allLines();
    // The list is hidden and not removed, because the detail walks along its rows and gives way to
    // it again on closing.
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(info->getUuid(), "h1");
    EXPECT_FALSE(info->getButtonPrevious()->isVisible());
    EXPECT_TRUE(info->getButtonNext()->isVisible());
    EXPECT_EQ(text(info->getLabelHistory()), "奥州出产的骏马，脚力过人。");
    EXPECT_EQ(text(info->getLabelSkill()), "突击");
    CCSprite* picture = info->getSpritePic();
    EXPECT_EQ(picture->getChildrenCount(), 1u);  // three stars
    // This local name hides the fixture's frames(), which is why the call further down is written
    // with this->.
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    EXPECT_TRUE(
        info->getSpriteRareBg()->isFrameDisplayed(frames->spriteFrameByName("horse_info_bg_rare3.png")));

    // To h2, a horse without stars; then to the last, h4, and back.
    info->onButtonNext();
    EXPECT_EQ(info->getUuid(), "h2");
    // The stars hang on the picture as children, so the ones of h1 must be cleared when the same
    // picture is used for h2.
    EXPECT_EQ(picture->getChildrenCount(), 0u);
    EXPECT_TRUE(info->getButtonPrevious()->isVisible());
    info->onButtonNext();
    info->onButtonNext();
    EXPECT_EQ(info->getUuid(), "h4");
    EXPECT_FALSE(info->getButtonNext()->isVisible());
    EXPECT_FALSE(info->getLabelSkill()->isVisible());  // "Skill" "0"
    // The arrow is hidden at the last row, but its handler can still be called. It must stay on h4
    // and neither wrap round nor run past the end.
    info->onButtonNext();
    EXPECT_EQ(info->getUuid(), "h4");
    info->onButtonPrevious();
    EXPECT_EQ(info->getUuid(), "h3");

    info->onButtonCloseForm(nullptr);
    this->frames(1);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(holder->getChildByTag(1001), nullptr);
    // Browsing the detail as far as h3 does not move the list's selection, which is still the row
    // it was opened from.
    EXPECT_EQ(list->getSelectedUuid(), "h1");
}

TEST_F(HorseListTest, DetailOfAnOddHorseUsesTheFirstBackgroundAndEmptyTexts)
{
    // One horse: both arrows hidden. Its kind gets a rarity of "5" and a
    // skill the skill table lacks; then a kind with no row at all.
    DatModule* data = DatModule::sharedDatModule();
    // Type 20 is what makes these kinds horses. The first row must be there before the list opens,
    // since the list picks its items by their kind's row.
    JsonValue& rows = data->_itemBase["base"]["base"];
    rows.arrayRef().push_back(JsonValue::parseString(
        R"({"ID": "299001", "type": "20", "equip": {"rare": "5", "Skill": "999"}, "name_sc": "怪马"})"));
    rows.arrayRef().push_back(JsonValue::parseString(
        R"({"ID": "299002", "type": "20", "equip": {"rare": ""}, "name_sc": "野马"})"));
    MHorseList* list = open(R"({"item": {"x1": {"iid": "299001", "lv": 1}}})");
    ASSERT_NE(list, nullptr);
    MHorseInfo* info = openDetail(list, 0);
    ASSERT_NE(info, nullptr) << allLines();
    EXPECT_FALSE(info->getButtonPrevious()->isVisible());
    EXPECT_FALSE(info->getButtonNext()->isVisible());
    CCSpriteFrame* first =
        CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("horse_info_bg_rare1.png");
    EXPECT_TRUE(info->getSpriteRareBg()->isFrameDisplayed(first));
    // An unknown skill differs from a skill of "0": the label stays visible here but is empty,
    // while for h4 it is hidden.
    EXPECT_TRUE(info->getLabelSkill()->isVisible());
    EXPECT_EQ(text(info->getLabelSkill()), "");
    EXPECT_EQ(text(info->getLabelSkillDesc()), "");

    // These items are added after the list was built, so they have no rows in it and are reached
    // by calling showHorse directly.
    data->_userDataServer["item"]["x2"] = JsonValue::parseString(R"({"iid": "299002", "lv": 1})");
    data->_userDataServer["item"]["x3"] = JsonValue::parseString(R"({"iid": "no-such-kind", "lv": 1})");
    // The data gives out one step earlier each time: x2 has a row with an empty rarity, x3 has no
    // row, and the last uuid has no item. All of them must end at the first background.
    for (const char* uuid : {"x2", "x3", "no-such-item"}) {
        info->showHorse(uuid);
        EXPECT_TRUE(info->getSpriteRareBg()->isFrameDisplayed(first)) << uuid;
        EXPECT_EQ(text(info->getLabelHistory()), "") << uuid;
    }
}

TEST_F(HorseListTest, ADragThatStartsOnAHorseScrollsTheList)
{
    MHorseList* list = open();
    ASSERT_NE(list, nullptr);
    // The touch begins on a row's button and moves 100 points up or down the list, and it has to
    // scroll the rows instead of being kept by the button.
    expectRowButtonDragsList(list->getList(), CCPoint(0, 100));
}

}  // namespace
