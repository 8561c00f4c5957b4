// The samurai detail: what it shows of a samurai (figures, bars, skills and
// the combo page, stars and the troop model), browsing the list under it,
// the equipment tab's drags and their requests, and its ways out.
#include <gtest/gtest.h>

#include <functional>

#include <string>
#include <vector>

#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/TableLookups.h"
#include "game/samurai/roster/MSamuriInfo.h"
#include "game/samurai/roster/MSamuriList.h"
#include "game/samurai/samurai_panel_test.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/samurai/vassals/MVassalList.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "support/recording_links.h"
#include "tools/devserver/DevServer.h"
#include "tools/fixtures/BattleRecords.h"
#include "tools/fixtures/Files.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Three samurai in key order a, b, c. a (kind 8) is level 5: its skill 2
// unlocks at 6. b wears the sword in slot 1 and has two stars and a troop;
// c has neither. Items: a sword, a charm, a horse; the charm is free.
const char kSamuraiInfoPlayer[] = R"({
    "samuri": {
        "a": {"sid": "8", "lv": 5, "exp": 450, "hp": 80, "mhp": 100, "atk": 300, "def": 90, "led": 21, "pow": 22, "int": 23, "tid": "1001", "arm": {"1": "", "2": "", "3": "", "4": "", "5": ""}},
        "b": {"sid": "2", "lv": 9, "exp": 800, "hp": 50, "mhp": 60, "tid": "2001", "promotion": 2, "arm": {"1": "s1", "2": "", "3": "", "4": "", "5": ""}},
        "c": {"sid": "1", "lv": 2, "exp": 100, "hp": 10, "mhp": 10, "arm": {"1": "", "2": "", "3": "", "4": "", "5": ""}}},
    "item": {"s1": {"iid": "100001", "num": 1, "lv": 3, "evolution": {"lv": 1, "base": 2, "adv": 5, "adv_type": 2}},
             "s2": {"iid": "100005", "num": 1, "lv": 1},
             "s3": {"iid": "200001", "num": 1, "lv": 2},
             "x1": {"iid": "302001", "num": 4}},
    "corp": {"leader": "a", "1": "a", "2": "", "3": "", "4": "", "5": "", "6": "", "7": "", "8": "", "9": ""},
    "use_family_mark": "f1", "family": {"f1": {"family_mark_id": "1", "level": 1}},
    "tutorial": {"tutorial": 4}})";

// Fixture for the tests below. SetUp writes the tables, the two troop models and the built art,
// but neither seeds a player nor starts the server: a test calls start first, with a seed of its
// own if it needs one, and then opens the detail. The helpers find labels by name and slots and
// cells by tag or uuid, and dragOnto plays the player's hand. Tests call deliverReplies before
// they look at what was asked of the server or what its reply changed.
class SamuraiInfoTest : public samuraitest::SamuraiPanelTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT in the base's SetUp returns from that function alone, so the failure has
        // to be asked for here; without the check this SetUp would go on with a half-made kit.
        SamuraiPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        // The shared defaults are one object for the whole process. Purged here and again after
        // the test, they cannot carry a sort stored by one test into the list that another one
        // opens.
        CCUserDefault::purgeSharedUserDefault();
        // The loader library finds classes by name, so both have to be registered before a panel
        // that names them is read.
        for (const char* name : {"HGMenu", "HGDroppableMenuItemImage"})
            registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
        // The crest's bonuses, which the first test reads back: 50 on top of a's 100 hit points
        // gives the 150 of "80/150", and 20 on top of its attack of 300 gives the "(320)".
        ASSERT_TRUE(fixtures::writeFile(dir.file("writable/download/json/b1.json"),
            R"({"base": {"base": [{"ubhp": "50", "ubatk": "20", "ubdef": "10"}]}})"));
        // Troop 1001 has a model with every battle animation; 2001's has none
        // it would play.
        DatModule* data = DatModule::sharedDatModule();
        // Set in memory, so that the figures the tests expect are fixed here: troop 1001 gives a
        // its troop name and the attack of 121. The Sprites and Hanims paths lead to the
        // placeholders written next.
        data->_soldierBase = JsonValue::parseString(R"({"base": {"base": [
            {"ID": "1001", "Name_sc": "足轻", "BAtk": "121", "BDef": "95", "BSpd": "11", "SkillID": "5001",
             "Sprites": "anim/model.sprites", "Hanims": "anim/model.hanims"},
            {"ID": "2001", "Name_sc": "弓兵", "BAtk": "122", "BDef": "95", "BSpd": "11", "SkillID": "5002",
             "Sprites": "anim/still.sprites", "Hanims": "anim/still.hanims"}]}})");
        const std::string anim = dir.file("writable/download/anim") + "/";
        // Both models start out alike. The difference that the browsing test looks for is made
        // afterwards, in the animation file of the still one alone.
        ASSERT_TRUE(fixtures::writeAnimatedPlaceholder(anim, "model", 40, 56));
        ASSERT_TRUE(fixtures::writeAnimatedPlaceholder(anim, "still", 40, 56));
        // The still model's animation file names no "idle".
        const fixtures::Bytes bytes = fixtures::readFile(anim + "still.hanims");
        std::string hanims(bytes.begin(), bytes.end());
        // If the placeholder writer stopped naming an animation "idle", the loop below would
        // change nothing and the still model would prove nothing, so this premise is checked
        // first.
        ASSERT_NE(hanims.find("idle"), std::string::npos);
        // Four letters replace four, so the file keeps its length and what follows stays at its
        // offset. The search can resume at the same place because "xxxx" holds no new match, and
        // it ends at npos when no "idle" is left.
        for (size_t at = hanims.find("idle"); at != std::string::npos; at = hanims.find("idle", at))
            hanims.replace(at, 4, "xxxx");
        ASSERT_TRUE(fixtures::writeFile(anim + "still.hanims", hanims));
        // Fatal assertions inside copyBuilt would end just that helper; the wrapper makes SetUp
        // stop as well.
        for (const char* file : {"ui/programmable_info.plist", "ui/programmable_info.png", "ui/samuri.plist",
                 "ui/samuri.png", "ui/programmable.plist", "ui/programmable.png"})
            ASSERT_NO_FATAL_FAILURE(copyBuilt(file, dir.file(file)));
        // The panels hang on this layer, the list at tag 1000 and the detail at 1001, so it has to
        // be running before a test adds one.
        hud = CCLayer::create();
        run(hud);
    }
    void TearDown() override
    {
        // The purge follows the base's teardown, so that anything still written through the shared
        // defaults on the way out is dropped with them.
        SamuraiPanelTest::TearDown();
        CCUserDefault::purgeSharedUserDefault();
    }

    void start(const std::string& seed = kSamuraiInfoPlayer)
    {
        // The player is in place before the server starts. With the server up a test may seed
        // again, as the spoilt reply and late reply tests do to give each case the same start.
        seedPlayer(seed);
        startServer();
    }
    // The list at tag 1000 (default order) and the detail on `key` above it,
    // as the list's detail button places it.
    MSamuriInfo* openFromList(const std::string& key, MSamuriList** listOut = nullptr)
    {
        // ASSERT macros return without a value and so cannot stand in a function that returns a
        // pointer. A failed load is recorded with EXPECT and handed back as null, which the
        // callers check.
        MSamuriList* list = loadPanel<MSamuriList>("menu_samuri_list.ccbi", hud);
        EXPECT_NE(list, nullptr) << allLines();
        if (!list)
            return nullptr;
        // With no sort stored the list would open by rarity. The default order puts the rows in
        // key order a, b, c, and the browsing tests count on those positions.
        list->onButtonOrderDefault(nullptr);
        hud->addChild(list, 1000, 1000);
        frames(1);
        MSamuriInfo* info = loadPanel<MSamuriInfo>("menu_info.ccbi", hud);
        EXPECT_NE(info, nullptr) << allLines();
        if (!info)
            return nullptr;
        centerPanel(info);
        hud->addChild(info, 1001, 1001);
        // The list is already on the hud by now: the detail walks that list's rows, and closing it
        // shows the list again.
        info->showSamurai(key);
        // The list's own detail button hides the list too. Hidden here, it lets a test see that
        // closing the detail brings it back.
        list->setVisible(false);
        frames(1);
        if (listOut)
            *listOut = list;
        return info;
    }
    std::string text(const char* name, CCNode* panel)
    {
        CCLabelTTF* label = member<CCLabelTTF>(name, panel);
        return label ? label->getString() : "<none>";
    }
    // False for a missing node as well as for a hidden one. It reads the node's own flag, so a
    // node under a hidden parent still counts as shown.
    bool shown(const char* name, CCNode* panel)
    {
        CCNode* node = member(name, panel);
        return node && node->isVisible();
    }
    // The index runs from 0 to 4, one below the slot's number in "arm": index 0 is arm "1" and
    // index 4 is arm "5". The droppable item sits two levels down, in the menu at tag 3 under tag
    // 1; a gap on the way gives null.
    static HGDroppableMenuItemImage* slot(MSamuriInfo* info, int index)
    {
        CCNode* node = info->getSlotList()->getContainer()->getChildByTag(index);
        CCNode* menu = node ? node->getChildByTag(3) : nullptr;
        return dynamic_cast<HGDroppableMenuItemImage*>(menu ? menu->getChildByTag(1) : nullptr);
    }
    // Searches the item list for the cell of one item. Each row holds up to three cells at tags 0
    // to 2, and a cell's button, at tag 4 of its menu, carries the uuid as its user object. Null
    // means that the item is not among the rows, which the drag test uses to show that x1 is left
    // out.
    static HGDroppableMenuItemImage* cellOf(MSamuriInfo* info, const std::string& uuid)
    {
        CCArray* rows = info->getItemList()->getContainer()->getChildren();
        // getChildren gives null for a container that has not had a child yet, so the array is
        // tested on each pass before it is counted.
        for (unsigned int r = 0; rows && r < rows->count(); ++r)
            for (int c = 0; c < 3; ++c) {
                CCNode* cell = static_cast<CCNode*>(rows->objectAtIndex(r))->getChildByTag(c);
                CCNode* menu = cell ? cell->getChildByTag(3) : nullptr;
                auto* item = dynamic_cast<HGDroppableMenuItemImage*>(menu ? menu->getChildByTag(4) : nullptr);
                CCString* key = item ? dynamic_cast<CCString*>(item->getUserObject()) : nullptr;
                if (key && uuid == key->getCString())
                    return item;
            }
        return nullptr;
    }
    // The uuid on the piece a slot lets the player drag. An empty string stands for a slot with
    // nothing in it, and equally for one that was not found.
    static std::string slotHolds(MSamuriInfo* info, int index)
    {
        HGDroppableMenuItemImage* droppable = slot(info, index);
        CCNode* held = droppable ? droppable->getDraggable() : nullptr;
        CCString* key = held ? dynamic_cast<CCString*>(held->getUserObject()) : nullptr;
        return key ? key->getCString() : "";
    }
    // Drags from the node to the middle of the other one and lets two frames pass. It does not
    // wait for a reply, so a caller that expects a request still has to deliver it.
    void dragOnto(CCNode* from, CCNode* to)
    {
        drag(from, vmtest::centreOf(to));
        frames(2);
    }

    // create hands back an autoreleased layer and this pointer adds no reference of its own. The
    // late reply test points it at a new layer for each case.
    CCLayer* hud = nullptr;
};

// Checks the figures of a against the seed and the tables, first at level 5 and then, with the
// level raised in memory, at 6, where its second skill unlocks.
TEST_F(SamuraiInfoTest, FiguresBarsAndSkillsOfTheSamuraiShown)
{
    start();
    MSamuriInfo* info = openFromList("a");
    ASSERT_NE(info, nullptr) << allLines();
    EXPECT_EQ(info->getSamuraiKey(), "a");
    // -1 marks a detail opened without a formation place to go back to; the vassal list test gets
    // its target position 3 here instead.
    EXPECT_EQ(info->getReturnPanel(), -1);
    EXPECT_EQ(text("m_pLabelName", info), "前田利家");
    EXPECT_EQ(text("m_pLabelLevel", info), "5");
    // This label takes the seed's "led" of 21, whatever its name says; the "def" of 90 is not what
    // it shows.
    EXPECT_EQ(text("m_pLabelDefence", info), "21");
    EXPECT_EQ(text("m_pLabelHP", info), "80/150");  // the crest adds 50
    EXPECT_EQ(text("m_pLabelAtk", info), "121");
    EXPECT_EQ(text("m_pLabelAtkAdd", info), "(320)");  // 300 and the crest's 20
    EXPECT_EQ(text("m_pLabelTrooper", info), "足轻");
    // The troop's skill in the game's language, never a bare "技能：".
    EXPECT_EQ(text("m_pLabelTrooperSkill", info), "技能：全军攻击提升5%");
    // 80 of 150 over a bar of 160: 85 points.
    EXPECT_EQ(member("m_pLayerHp", info)->getContentSize().width, 85);
    // The height stays put and the width alone follows the hit points: 160 × 80 / 150 is 85.33,
    // and the fraction is dropped.
    EXPECT_EQ(member("m_pLayerHp", info)->getContentSize().height, 12);
    // Level 5 of kind 8 (factor 0.9) spans 360 to 450: full at 450.
    EXPECT_EQ(member("m_pLayerExp", info)->getContentSize().width, 160);

    // A locked skill keeps its name and adds the level it waits for in full-width brackets, here 6
    // against a's level of 5. Its grey is checked through the red component, 166 when locked and 0
    // when open.
    const std::string locked = text("m_pLabelSkill2", info);
    EXPECT_EQ(locked,
        samuraipanels::localized(samuraipanels::rowOf(samuraipanels::skillRows(), "101"), "SkillName") +
            "（" + getLocalizedString("item_hint_134") + "6" + getLocalizedString("item_hint_135") + "）");
    EXPECT_EQ(member<CCLabelTTF>("m_pLabelSkill2", info)->getColor().r, 166);
    EXPECT_FALSE(shown("m_pLabelSkill3", info)) << "kind 8 has no third skill";
    // The level is changed straight in the player's data, with no request, so the detail has to be
    // shown again to read it. Level 6 is the very level the skill asks for, which proves that the
    // limit itself counts as reached.
    DatModule::sharedDatModule()->_userDataServer["samuri"]["a"]["lv"] = 6;
    info->showSamurai("a");
    EXPECT_EQ(member<CCLabelTTF>("m_pLabelSkill2", info)->getColor().r, 0);
    EXPECT_EQ(text("m_pLabelSkill2", info).find("（"), std::string::npos);
}

// Goes to the combo page and back. Both pages use the same labels, so what the combo page hides or
// rewrites has to be put right on return.
TEST_F(SamuraiInfoTest, TheComboPageHidesPlacesTwoAndThreeAndTheSkillPageRestoresThem)
{
    start();
    MSamuriInfo* info = openFromList("c");  // kind 1: combo 201 with kinds 2 and 3
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(shown("m_pButtonKillRight", info));
    EXPECT_FALSE(shown("m_pButtonKillLeft", info));
    // Kept before the page turns, so that the text found after the return can be compared with it.
    const std::string second = text("m_pLabelSkill2", info);
    info->onButtonKillRight(nullptr);
    EXPECT_EQ(text("m_pLabelSkillTitle", info), getLocalizedString("skill_title002"));
    // The combo's name takes place 1. Its colour is the locked grey because the seed's formation
    // holds a alone, while c is the samurai shown.
    EXPECT_EQ(text("m_pLabelSkill1", info),
        samuraipanels::localized(samuraipanels::rowOf(samuraipanels::skillRows(), "201"), "SkillName"));
    EXPECT_EQ(member<CCLabelTTF>("m_pLabelSkill1", info)->getColor().r, 166)
        << "c stands outside the formation";
    EXPECT_FALSE(shown("m_pLabelSkill2", info));
    EXPECT_FALSE(shown("m_pLabelSkillDesc2", info));
    info->onButtonKillLeft(nullptr);
    EXPECT_TRUE(shown("m_pLabelSkill2", info));
    EXPECT_EQ(text("m_pLabelSkill2", info), second);
    EXPECT_EQ(text("m_pLabelSkillTitle", info), getLocalizedString("skill_title001"));
}

// Walks a, b, c and back. The three differ on purpose: a has a moving model and no stars, b a
// still model and stars, c neither, so anything left over from the row before shows up in the
// child counts.
TEST_F(SamuraiInfoTest, BrowsingWalksTheRowsAndLeavesOneModelAndNoStaleStars)
{
    start();
    MSamuriList* list = nullptr;
    MSamuriInfo* info = openFromList("a", &list);
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(list->isVisible());
    CCNode* next = member("m_pButtonNext", info);
    CCNode* previous = member("m_pButtonPrevious", info);
    // a fills the first row, so there is nothing to go back to.
    EXPECT_FALSE(previous->isVisible());
    EXPECT_TRUE(next->isVisible());
    EXPECT_NE(info->getTroopModel(), nullptr);
    EXPECT_EQ(info->getStars(), nullptr);

    // The handlers are called directly, and so they also run where the button is hidden, as in the
    // extra step past c below.
    info->onButtonNext(nullptr, 0);
    EXPECT_EQ(info->getSamuraiKey(), "b");
    EXPECT_TRUE(previous->isVisible());
    EXPECT_TRUE(next->isVisible());
    ASSERT_NE(info->getStars(), nullptr);
    // b's troop has no "idle": the model stands still, and only one is shown.
    ASSERT_NE(info->getTroopModel(), nullptr);
    EXPECT_EQ(info->getTroopModel()->numberOfRunningActions(), 0u);
    // A second child here would mean that a's model had stayed under b's.
    EXPECT_EQ(member("m_pSpriteTrooperPanel", info)->getChildrenCount(), 1u);

    info->onButtonNext(nullptr, 0);
    EXPECT_EQ(info->getSamuraiKey(), "c");
    EXPECT_FALSE(next->isVisible());
    EXPECT_EQ(info->getStars(), nullptr);
    EXPECT_EQ(member("m_pSpritePic", info)->getChildrenCount(), 0u) << "b's stars left with b";
    EXPECT_EQ(info->getTroopModel(), nullptr) << "c leads no troop";
    EXPECT_EQ(member("m_pSpriteTrooperPanel", info)->getChildrenCount(), 0u);
    // c is the last row: one more step must leave the detail where it is and not run off the list.
    info->onButtonNext(nullptr, 0);
    EXPECT_EQ(info->getSamuraiKey(), "c");
    info->onButtonPrevious(nullptr, 0);
    info->onButtonPrevious(nullptr, 0);
    EXPECT_EQ(info->getSamuraiKey(), "a");
    // Back on a the model is built anew, and its single running action is the animation that b's
    // file does not name.
    EXPECT_EQ(info->getTroopModel()->numberOfRunningActions(), 1u);

    // Closing shows the list again; leaving refreshes it.
    info->onButtonCloseForm(nullptr);
    EXPECT_TRUE(list->isVisible());
    EXPECT_EQ(hud->getChildByTag(1001), nullptr);
}

// Takes the game's own way in, through the list's button, and checks that it leaves the same state
// as openFromList sets up by hand: tag and order 1001, the list hidden, the selected row shown.
TEST_F(SamuraiInfoTest, TheListsDetailButtonShowsTheSelectedRow)
{
    start();
    MSamuriList* list = loadPanel<MSamuriList>("menu_samuri_list.ccbi", hud);
    ASSERT_NE(list, nullptr);
    list->onButtonOrderDefault(nullptr);
    hud->addChild(list, 1000, 1000);
    frames(1);
    // Row 1 is b in the default order. Its cell at tag 0 holds the selecting button in the menu at
    // tag 10; activating that is what makes b the row the detail opens on.
    CCNode* second = list->getList()->getContainer()->getChildByTag(1)->getChildByTag(0);
    static_cast<CCMenuItem*>(second->getChildByTag(10)->getChildByTag(1))->activate();
    list->onButtonSamuriInfo(nullptr);
    MSamuriInfo* info = dynamic_cast<MSamuriInfo*>(hud->getChildByTag(1001));
    ASSERT_NE(info, nullptr) << allLines();
    EXPECT_EQ(info->getZOrder(), 1001);
    EXPECT_EQ(info->getSamuraiKey(), "b");
    EXPECT_EQ(info->getReturnPanel(), -1);
    EXPECT_FALSE(list->isVisible());
    // b stands between a and c, so both ways are open.
    EXPECT_TRUE(info->getPreviousArrow()->isVisible());
    EXPECT_TRUE(info->getNextArrow()->isVisible());
}

// Two short cases share one seed: a list with a single row, and the detail opened from the vassal
// list, which passes its target position on.
TEST_F(SamuraiInfoTest, OneRowHidesBothArrowsAndTheVassalListFillsTheDetail)
{
    // The seed has no items, formation, family or arms, so the detail also has to open with these
    // members absent.
    start(R"({"samuri": {"only": {"sid": "3", "lv": 4, "exp": 330}}})");
    MSamuriInfo* info = openFromList("only");
    ASSERT_NE(info, nullptr);
    EXPECT_FALSE(shown("m_pButtonNext", info));
    EXPECT_FALSE(shown("m_pButtonPrevious", info));
    info->onButtonCloseForm(nullptr);
    // Clears the hud so that the vassal list can take tag 1000 and its detail 1001; the lookup by
    // tag below would otherwise be able to find the old panels.
    hud->removeAllChildrenWithCleanup(true);

    MVassalList* vassals = loadPanel<MVassalList>("menu_vassal_list.ccbi", hud);
    ASSERT_NE(vassals, nullptr);
    // Set before the list is added; the detail hands the same 3 back as its return panel.
    vassals->setTargetPosition(3);
    hud->addChild(vassals, 1000, 1000);
    frames(1);
    vassals->onButtonSamuriInfo(nullptr);
    info = dynamic_cast<MSamuriInfo*>(hud->getChildByTag(1001));
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getSamuraiKey(), "only");
    EXPECT_EQ(info->getReturnPanel(), 3);
    EXPECT_FALSE(vassals->isVisible());
}

// The three keys are an empty one, "3", which names a kind but no samurai of the player, and one
// that names neither. In each case the detail falls back to level 1.
TEST_F(SamuraiInfoTest, AKeyNamingNoSamuraiShowsTheKindAndChangesNoData)
{
    start();
    MSamuriInfo* info = openFromList("a");
    ASSERT_NE(info, nullptr);
    // A copy of the whole player record. A lookup that inserted a member for an unknown key would
    // make the later comparison differ.
    const JsonValue before = playerData();
    for (const char* key : {"", "3", "nobody"}) {
        info->showSamurai(key);
        EXPECT_EQ(playerData(), before) << key;
        EXPECT_EQ(text("m_pLabelLevel", info), "1") << key;
    }
    // "nobody" was the last key shown, and it has no kind to take a name from.
    EXPECT_EQ(text("m_pLabelName", info), "");
    // With no samurai under that key the name comes from the kind's row, and the experience bar
    // stays empty.
    info->showSamurai("3");
    EXPECT_EQ(text("m_pLabelName", info), "武田信玄");
    EXPECT_EQ(member("m_pLayerExp", info)->getContentSize().width, 0);
}

// Follows one charm on and off b, then shows which drags ask for nothing: from slot to slot, and
// with the equipment tab hidden. The request count runs through the whole test, so each step
// builds on the one before.
TEST_F(SamuraiInfoTest, DragsAskTheServerAndTheSlotsFollowTheReply)
{
    start();
    MSamuriInfo* info = openFromList("b");
    ASSERT_NE(info, nullptr);
    frames(2);
    EXPECT_EQ(slotHolds(info, 0), "s1");
    ASSERT_NE(cellOf(info, "s2"), nullptr);
    // The sword is listed though b wears it, but its cell offers nothing to drag; the worn copy is
    // dragged from its slot.
    EXPECT_EQ(cellOf(info, "s1")->getDraggable(), nullptr) << "worn: not draggable";
    EXPECT_EQ(cellOf(info, "x1"), nullptr) << "only equipment and horses are listed";
    // The drags below work while this tab shows; the last step proves it by hiding the tab.
    info->onButtonEquipments(nullptr);

    // The charm dropped onto the weapon slot goes where its kind goes.
    dragOnto(cellOf(info, "s2"), slot(info, 0));
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "samurai.samurai_equip");
    // The parameters are the samurai, the slot's number in "arm" and the item's uuid. The slot is
    // "3", the charm's, although the drop was on index 0, which is arm "1".
    EXPECT_EQ(gatewayRequests()[0].params[0].stringOrEmpty(), "b");
    EXPECT_EQ(gatewayRequests()[0].params[1].stringOrEmpty(), "3");
    EXPECT_EQ(gatewayRequests()[0].params[2].stringOrEmpty(), "s2");
    frames(2);
    // Index 2 is arm "3", and the sword in index 0 has not moved.
    EXPECT_EQ(slotHolds(info, 2), "s2");
    EXPECT_EQ(slotHolds(info, 0), "s1");
    EXPECT_EQ(info->getChildByTag(128), nullptr);

    // Slot to slot asks nothing.
    dragOnto(slot(info, 2), slot(info, 3));
    deliverReplies();
    EXPECT_EQ(gatewayRequests().size(), 1u);

    // Slot 3's item onto the unload target.
    dragOnto(slot(info, 2), info->getUnloadTarget());
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 2u);
    EXPECT_EQ(gatewayRequests()[1].name, "samurai.samurai_unload");
    // Taking off needs the samurai and the slot number; the item's uuid is not sent.
    EXPECT_EQ(gatewayRequests()[1].params.size(), 2u);
    EXPECT_EQ(gatewayRequests()[1].params[1].stringOrEmpty(), "3");
    frames(2);
    EXPECT_EQ(slotHolds(info, 2), "");
    EXPECT_EQ(playerData()["samuri"]["b"]["arm"]["3"].stringOrEmpty(), "");

    // The same drag with the tab hidden asks nothing.
    dragOnto(slot(info, 0), info->getUnloadTarget());
    // Switches to the other tab, which hides the equipment tab, before the drag is repeated.
    info->onButtonInfo(nullptr);
    dragOnto(slot(info, 0), info->getUnloadTarget());
    deliverReplies();
    // The sword dragged off while the tab showed is the third request; the drag after the switch
    // adds none.
    EXPECT_EQ(gatewayRequests().size(), 3u) << "only the drag while the tab showed";
}

// A dressing the server carried out, its reply spoilt on the way: the
// player's data is read again and the slots, the worn marks and the figures
// are the server's, under the words that it may have gone through.
TEST_F(SamuraiInfoTest, ADressingWhoseReplyWasSpoiltShowsTheSlotsTheServerKeeps)
{
    // Each case pairs a request with the gesture that sends it. The name also picks out the
    // request whose reply is spoilt.
    const struct {
        const char* request;
        std::function<void(MSamuriInfo*)> send;
    } cases[] = {
        {"samurai.samurai_equip", [this](MSamuriInfo* info) { dragOnto(cellOf(info, "s2"), slot(info, 0)); }},
        {"samurai.samurai_unload",
            [this](MSamuriInfo* info) {
                // Takes the sword off by choosing it on its slot and tapping the target, the other
                // way of unloading besides a drag.
                slot(info, 0)->activate();
                tap(info->getUnloadTarget());
            }},
    };
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        // Panels of the case before go first, and the player is seeded again, so both cases start
        // from the sword in slot 1.
        hud->removeAllChildrenWithCleanup(true);
        seedPlayer(kSamuraiInfoPlayer);
        MSamuriInfo* info = openFromList("b");
        ASSERT_NE(info, nullptr);
        frames(2);
        info->onButtonEquipments(nullptr);
        // The fault names this case's request alone, so the reading of the player's data that
        // follows is answered as usual.
        ASSERT_TRUE(server().server().setFault("gateway", devserver::Fault::OtherReply, 1, {c.request}));
        c.send(info);
        deliverReplies();
        frames(2);
        // Asked before the faults are cleared. If the fault had not fired, an ordinary reply would
        // give the same slots and the test would prove little.
        EXPECT_EQ(server().server().faultsFired(), 1);
        server().server().clearFaults();
        JsonValue record;
        // What the server holds is the measure here, not the client's copy, since the client may
        // have missed the change.
        ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
        const JsonValue& arm = record["samuri"]["b"]["arm"];
        // The seed's own slots, written compactly. If the server's record still matched them, the
        // comparison below would hold even for a detail that had read nothing again.
        ASSERT_NE(arm.toCompactString(), R"({"1":"s1","2":"","3":"","4":"","5":""})")
            << "the server did not dress the samurai";
        for (int i = 0; i < 5; ++i) {
            const std::string worn = arm[std::to_string(i + 1)].stringOrEmpty();
            // The server may write "0" for an empty slot, while slotHolds gives an empty string,
            // so the two are brought together first.
            EXPECT_EQ(slotHolds(info, i), worn == "0" ? "" : worn) << "slot " << i + 1;
        }
        for (const char* uuid : {"s1", "s2"}) {
            HGDroppableMenuItemImage* cell = cellOf(info, uuid);
            ASSERT_NE(cell, nullptr);
            // Worn means present in one of the five slots. After the equip both items are worn,
            // the sword in slot 1 and the charm in slot 3; after the unload neither is, so both
            // cells can be dragged.
            bool worn = false;
            for (int i = 1; i <= 5; ++i)
                worn = worn || arm[std::to_string(i)].stringOrEmpty() == uuid;
            EXPECT_EQ(cell->getDraggable() == nullptr, worn) << uuid << ": worn, not draggable";
        }
        NUIAlert* alert = dynamic_cast<NUIAlert*>(info->getChildByTag(1));
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("net_reply_unread_reread"));
        EXPECT_EQ(info->getChildByTag(128), nullptr);
    }
}

// A tap on the target needs a worn item chosen first. The two passes of the loop give it nothing
// and then an item from the bag; after them the worn sword is taken off.
TEST_F(SamuraiInfoTest, TappingTheUnloadTargetTakesOffTheWornItemShownOrSaysWhatToPick)
{
    start();
    MSamuriInfo* info = openFromList("b");
    ASSERT_NE(info, nullptr);
    frames(2);
    info->onButtonEquipments(nullptr);
    // An empty string when no alert is up, so the same helper also shows at the end that the
    // successful unload raised none.
    auto alertText = [info]() {
        NUIAlert* alert = dynamic_cast<NUIAlert*>(info->getChildByTag(1));
        return alert && alert->getLabelText() ? std::string(alert->getLabelText()->getString()) : "";
    };
    // Nothing chosen yet, then an item in the bag: the tap says what to pick.
    for (HGDroppableMenuItemImage* chosen :
        {static_cast<HGDroppableMenuItemImage*>(nullptr), cellOf(info, "s2")}) {
        // Null stands for the pass in which nothing is chosen; it is cast above because a braced
        // list needs one type for its elements.
        if (chosen)
            chosen->activate();
        tap(info->getUnloadTarget());
        deliverReplies();
        EXPECT_EQ(alertText(), getLocalizedString("equip_unload_pick"));
        // Without this, a missing alert and a missing translation would both read as empty and
        // pass as equal.
        EXPECT_FALSE(alertText().empty());
        EXPECT_TRUE(gatewayRequests().empty());
        // The alert goes before the next pass, which could otherwise read the old words and pass
        // without a new one.
        info->removeChildByTag(1, true);
    }
    // The worn weapon chosen on its slot: the tap takes it off.
    slot(info, 0)->activate();
    tap(info->getUnloadTarget());
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "samurai.samurai_unload");
    EXPECT_EQ(gatewayRequests()[0].params[1].stringOrEmpty(), "1");
    frames(2);
    EXPECT_EQ(slotHolds(info, 0), "");
    EXPECT_EQ(alertText(), "");
}

// Works through the formula for an item's value: the base, the gain for each level above the
// first, and the evolution's share.
TEST_F(SamuraiInfoTest, AnItemsValuesFollowItsLevelAndEvolution)
{
    start();
    MSamuriInfo* info = openFromList("b");
    ASSERT_NE(info, nullptr);
    // The sword's row: "batk" 15, "Ub1" 2.5; at level 3 15 + 2 × 2.5 = 20, and
    // the evolution's base 2.
    info->showItemInfo("s1");
    // The 22 already holds the evolution's 2, which the bracket names again on its own: 20 from
    // the level and 2 from the base.
    EXPECT_EQ(text("m_pLabelCurrEquipProp", info), getLocalizedString("item_hint_034") + " +22(2)");
    EXPECT_EQ(text("m_pLabelCurrEvolutionProp", info), getLocalizedString("item_hint_233") + " +5%");
    EXPECT_EQ(text("m_pLabelCurrEquipLv", info), "Lv.3");
    EXPECT_TRUE(shown("m_pNodeCurrEquipProp", info));
    // At evolution level 0 the total stays 22, so the base still counts; what goes is the bracket
    // and the evolution's own line.
    DatModule::sharedDatModule()->_userDataServer["item"]["s1"]["evolution"]["lv"] = 0;
    info->showItemInfo("s1");
    EXPECT_EQ(text("m_pLabelCurrEquipProp", info), getLocalizedString("item_hint_034") + " +22");
    EXPECT_EQ(text("m_pLabelCurrEvolutionProp", info), "");
    info->showItemInfo("s3");  // a horse of level 2: "bhp" 80 + "Ub1" 3
    // One level above the first adds 3 once: 80 + 1 × 3 = 83.
    EXPECT_EQ(text("m_pLabelCurrEquipProp", info), "生命 +83");
    // Showing a samurai clears the item shown before, and so its values are hidden again.
    info->showSamurai("b");
    EXPECT_FALSE(shown("m_pNodeCurrEquipProp", info));
}

// The guide's mode is set on the list, passes to the detail its button opens, saves step 5 along
// with the equip and on closing ends in tutorial step 9.
TEST_F(SamuraiInfoTest, TheEquipmentGuideSavesItsStepInTheSameBatchAndClosesIntoStepNine)
{
    // Stands in for the game's flow link while this object lives, so that the step started on
    // closing is recorded.
    vmtest::Installed<vmtest::RecordingFlowLink> flow;
    // An empty panel is enough, but it has to exist before the detail closes and loads it.
    writePanel("tutorial.ccbi", R"({"root": {"class": "CCLayer"}})");
    start();
    MSamuriList* list = loadPanel<MSamuriList>("menu_samuri_list.ccbi", hud);
    ASSERT_NE(list, nullptr);
    // The mode is set before the list is added to the hud, as the list's guide starts on entering.
    ASSERT_TRUE(SamuraiLinks::get().setSamuraiListTutorialMode(list, SamuraiListTutorial::Samurai));
    hud->addChild(list, 1000, 1000);
    frames(1);
    list->onButtonSamuriInfo(nullptr);
    MSamuriInfo* info = dynamic_cast<MSamuriInfo*>(hud->getChildByTag(1001));
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(info->m_bGuideEquip);
    EXPECT_NE(info->getChildByTag(128), nullptr) << "the guide's first overlay";
    // c has nothing in its five slots, so the horse finds slot 5 free.
    info->showSamurai("c");
    frames(2);
    info->onButtonEquipments(nullptr);
    EXPECT_NE(info->getChildByTag(129), nullptr);
    // Index 4 is arm "5", the place of a horse.
    dragOnto(cellOf(info, "s3"), slot(info, 4));
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].name, "samurai.samurai_equip");
    EXPECT_EQ(requests[1].name, "tutorial.save_progress");
    EXPECT_EQ(requests[1].params[0]["tutorial"].intOrZero(), 5);
    // Two requests but one body: the guide's step travels in the same batch as the equip, so the
    // two are sent together.
    EXPECT_EQ(server().server().gatewayBodies().size(), 1u) << "one envelope";
    EXPECT_EQ(playerData()["tutorial"]["tutorial"].intOrZero(), 5);
    EXPECT_EQ(playerData()["samuri"]["c"]["arm"]["5"].stringOrEmpty(), "s3");

    info->onButtonCloseForm(nullptr);
    EXPECT_EQ(hud->getChildByTag(1000), nullptr) << "the list goes";
    CCNode* tutorial = hud->getChildByTag(1);
    ASSERT_NE(tutorial, nullptr);
    // The panel at tag 1 is the one handed to the flow link, with "9" as the step to run.
    ASSERT_EQ(flow.count("runTutorialStep"), 1u);
    EXPECT_EQ(flow.calls()[0].objects[0], tutorial);
    EXPECT_EQ(flow.calls()[0].values[0], "9");
}

// Covers two ways out of the detail: to the troop tree, which the link may decline, and to the
// forging, which needs an item shown first.
TEST_F(SamuraiInfoTest, TheTroopButtonHandsOverAndForgingCarriesTheItem)
{
    // The three links are replaced for the length of the test, so the calls are recorded and no
    // real panel has to open behind them.
    vmtest::Installed<vmtest::RecordingTrooperLink> trooper;
    vmtest::Installed<vmtest::RecordingEquipmentLink> equipment;
    vmtest::Installed<vmtest::RecordingShopLink> shop;
    writePanel("menu_produce.ccbi", R"({"root": {"class": "CCLayer"}})");
    writePanel("menu_bag_scroll.ccbi", R"({"root": {"class": "CCLayer"}})");
    start();
    MSamuriInfo* info = openFromList("b");
    ASSERT_NE(info, nullptr);
    // The recorder is told to report that the tree did not open, the case in which the detail must
    // not close itself.
    trooper.answer("openTrooper", false);
    info->onButtonTrooper(nullptr);
    ASSERT_EQ(trooper.count("openTrooper"), 1u);
    // The samurai's key, then a flag, then -1, the same value getReturnPanel gives for a detail
    // opened over the samurai list.
    EXPECT_EQ(trooper.calls()[0].values, (std::vector<std::string> {"b", "false", "-1"}));
    EXPECT_EQ(hud->getChildByTag(1001), info) << "the tree did not open: the detail stays";

    info->onButtonProduce(nullptr);  // nothing shown yet
    EXPECT_EQ(equipment.count("setProduceItem"), 0u);
    info->showItemInfo("s1");
    info->onButtonProduce(nullptr);
    ASSERT_EQ(equipment.count("setProduceItem"), 1u);
    EXPECT_EQ(equipment.calls()[0].values[0], "s1");
    EXPECT_EQ(hud->getChildByTag(1000), equipment.calls()[0].objects[0])
        << "the forging takes the list's place";
    EXPECT_EQ(hud->getChildByTag(1001), nullptr);
}

// The refresh has to come from the detail's leaving itself, so it is removed directly and not
// through its close button.
TEST_F(SamuraiInfoTest, LeavingPurgesAndRefreshesTheListUnderIt)
{
    start();
    MSamuriList* list = nullptr;
    MSamuriInfo* info = openFromList("a", &list);
    ASSERT_NE(info, nullptr);
    // c at 80 leads when the list is sorted by level. a is raised to 90 only after that sort, so
    // the list still has the old order until something refreshes it.
    DatModule::sharedDatModule()->_userDataServer["samuri"]["c"]["lv"] = 80;
    list->onButtonOrderLevel(nullptr);
    DatModule::sharedDatModule()->_userDataServer["samuri"]["a"]["lv"] = 90;
    info->removeFromParentAndCleanup(true);
    CCString* first =
        dynamic_cast<CCString*>(list->getList()->getContainer()->getChildByTag(0)->getUserObject());
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->getCString(), "a") << "refreshed on leaving";
}

// Each case opens a detail, sends a request and takes the detail or the whole screen away before
// the reply is in. The lambdas are the parts the cases are put together from.
TEST_F(SamuraiInfoTest, EquipRepliesAfterTheDetailLeftTouchNothingFreed)
{
    // Closing the guide's detail loads this panel, so it has to be on disk before the sweep.
    writePanel("tutorial.ccbi", R"({"root": {"class": "CCLayer"}})");
    start();
    // Seeds the player and runs a new layer, because the case before has used up both its items
    // and its screen.
    const auto freshScreen = [this] {
        seedPlayer(kSamuraiInfoPlayer);
        hud = CCLayer::create();
        run(hud);
    };
    // May return null if the list or the detail did not load. The type is the plain node, so that
    // one sweep can take any kind of panel.
    const auto opened = [this, freshScreen]() -> CCNode* {
        freshScreen();
        MSamuriInfo* info = openFromList("b");
        if (info) {
            frames(2);
            info->onButtonEquipments(nullptr);
        }
        return info;
    };
    // The cast holds because the node is the one that opened returned.
    const auto equip = [this](CCNode* node) {
        auto* info = static_cast<MSamuriInfo*>(node);
        dragOnto(cellOf(info, "s2"), slot(info, 0));
    };
    const auto unload = [this](CCNode* node) {
        auto* info = static_cast<MSamuriInfo*>(node);
        dragOnto(slot(info, 0), info->getUnloadTarget());
    };
    const auto close = [](CCNode* info) { static_cast<MSamuriInfo*>(info)->onButtonCloseForm(nullptr); };
    // The equipment guide's detail, whose equip saves the guide's step in
    // the same batch; closed, it hands the guide on to a tutorial panel.
    const auto guided = [this, freshScreen]() -> CCNode* {
        freshScreen();
        MSamuriList* list = loadPanel<MSamuriList>("menu_samuri_list.ccbi", hud);
        // Without the guide's mode no step would be saved and the case would wait for a request
        // that is not sent, so it gives up here.
        if (!list || !SamuraiLinks::get().setSamuraiListTutorialMode(list, SamuraiListTutorial::Samurai))
            return nullptr;
        hud->addChild(list, 1000, 1000);
        frames(1);
        list->onButtonSamuriInfo(nullptr);
        MSamuriInfo* info = dynamic_cast<MSamuriInfo*>(hud->getChildByTag(1001));
        if (info) {
            // Moves from the row the list had selected to c, whose slot 5 is free for the horse.
            info->showSamurai("c");
            frames(2);
            info->onButtonEquipments(nullptr);
        }
        return info;
    };
    const auto equipGuided = [this](CCNode* node) {
        auto* info = static_cast<MSamuriInfo*>(node);
        dragOnto(cellOf(info, "s3"), slot(info, 4));
    };
    // Each entry gives a label, the request whose reply comes late, and then how to open the
    // panel, how to send and how to leave. In the guided cases that request is the second of the
    // batch, not the equip.
    sweepLateReplies({
        {"an equip, the detail closed", "samurai.samurai_equip", opened, equip, close},
        {"an unload, the screen gone", "samurai.samurai_unload", opened, unload, leaveScene()},
        {"the guide's saved step, the detail closed", "tutorial.save_progress", guided, equipGuided, close},
        {"the guide's saved step, the screen gone", "tutorial.save_progress", guided, equipGuided,
            leaveScene()},
    });
}

}  // namespace
