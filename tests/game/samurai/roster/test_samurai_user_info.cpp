// Another player's samurai, filled through the samurai link as its opener
// fills it: figures from the passed data and crest, the rarity badge, the
// equipment strip and box, the combo page over the passed formation, and
// the way back to the opener.
#include <gtest/gtest.h>

#include <string>

#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/samurai/roster/MSamuriUserInfo.h"
#include "game/samurai/samurai_panel_test.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "tools/fixtures/Files.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// x1 (kind 4, rarity "9") wears the test's sword in slot 1; slot 3 holds
// "0". x2 (kind 1) has a combo with kinds 2 and 3; x3 is of kind 2.
const char kInfoSamurai[] = R"({
    "x1": {"sid": "4", "lv": 5, "exp": 0, "hp": 80, "mhp": 100, "atk": 300, "def": 90, "led": 21, "pow": 22,
           "int": 23, "tid": "1001", "arm": {"1": "i1", "2": "", "3": "0", "4": "", "5": ""}},
    "x2": {"sid": "1", "lv": 9, "hp": 10, "mhp": 10, "arm": {}},
    "x3": {"sid": "2", "lv": 9, "hp": 10, "mhp": 10, "arm": {}}})";
// i1 is the id x1 wears in slot 1, and its iid finds the table row the fixture adds. The sums
// checked later come from here: level 5 gives four steps above level 1, base 20 is the evolution's
// flat part, and adv 5 is shown as "+5%".
const char kItems[] =
    R"({"i1": {"iid": "190001", "lv": 5, "evolution": {"lv": 1, "base": 20, "adv": 5, "adv_type": 2}}})";
// Level 1 picks the first row of the bonus list the fixture writes. The player's crest is handed
// over as its own object here, so no use_family_mark entry is needed to choose it.
const char kFamily[] = R"({"m7": {"family_mark_id": "1", "level": 1}})";
// x2 and x3 are kinds 1 and 2, so the formation lacks kind 3 and x2's combo starts out inactive.
// The combo test fills slot 2 to complete it.
const char kCorp[] = R"({"0": "x2", "1": "x3", "2": "", "3": ""})";

// Builds a HUD layer with an opener on it, then opens the panel above both through SamuraiLink.
// Each test gets its panel from open() and reads it by member name, so the files, table row and
// loaders made in SetUp must exist before the first open().
class SamuraiUserInfoTest : public samuraitest::SamuraiPanelTest {
protected:
    void SetUp() override
    {
        SamuraiPanelTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // rest would run on half-built ground.
        if (HasFatalFailure())
            return;
        // The shared ground writes the equipment cell's layout but not this panel's own, so it is
        // added here together with its loader.
        writeGamePanels("samurai", {"menu_info_userinfo"});
        registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), "MSamuriUserInfo");
        for (const char* name : {"HGMenu", "HGDroppableMenuItemImage"})
            registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
        for (const char* file :
            {"ui/programmable_info.plist", "ui/programmable_info.png", "ui/samuri.plist", "ui/samuri.png"})
            ASSERT_NO_FATAL_FAILURE(copyBuilt(file, dir.file(file)));
        // The crest bonus is read from this file: the first row gives 50 hit points, 20 attack and
        // 10 defence at crest level 1.
        ASSERT_TRUE(fixtures::writeFile(dir.file("writable/download/json/b1.json"),
            R"({"base": {"base": [{"ubhp": "50", "ubatk": "20", "ubdef": "10"}]}})"));
        DatModule* data = DatModule::sharedDatModule();
        // The sword has 100 base attack and gains 2.5 per level. The row is appended to the loaded
        // table, so the index has to be rebuilt afterwards for a lookup by ID to reach it.
        data->_itemBase["base"]["base"].arrayRef().push_back(JsonValue::parseString(
            R"({"ID": "190001", "name_sc": "试刀", "type": "1",
                "equip": {"subtype": "1", "batk": "100", "bdef": "0", "bhp": "0", "Ub1": "2.5", "Skill": "0"}})"));
        DatModule::buildIdIndex(data->_itemBase);
        hud = CCLayer::create();
        opener = CCLayer::create();
        // The parent's child list keeps the opener alive; the fixture's pointers hold no reference
        // of their own.
        hud->addChild(opener);
        run(hud);
    }

    // The panel as the other player's details open it, through the link.
    MSamuriUserInfo* open(const std::string& key, const char* family = kFamily)
    {
        CCNode* panel = loadPanel("menu_info_userinfo.ccbi", hud);
        EXPECT_NE(panel, nullptr) << allLines();
        // ASSERT macros cannot be used in a function that returns a value, so the failure is
        // recorded by EXPECT and null goes back for the caller to assert on.
        if (!panel)
            return nullptr;
        centerPanel(panel);
        // The four data sets go in before the samurai is shown, because the page is filled from
        // them. Each call returns whether the link accepted the panel.
        SamuraiLink& link = SamuraiLinks::get();
        EXPECT_TRUE(link.setUserInfoSamuraiData(panel, JsonValue::parseString(kInfoSamurai)));
        EXPECT_TRUE(link.setUserInfoItemData(panel, JsonValue::parseString(kItems)));
        EXPECT_TRUE(link.setUserInfoFamilyData(panel, JsonValue::parseString(family)));
        EXPECT_TRUE(link.setUserInfoCorpData(panel, JsonValue::parseString(kCorp)));
        // The second 1001 is the tag by which the closing tests check that the panel has left the
        // HUD.
        hud->addChild(panel, 1001, 1001);
        EXPECT_TRUE(link.showUserInfoSamurai(panel, key));
        EXPECT_TRUE(link.setUserInfoParentForm(panel, opener));
        // Hidden as it would be behind the details, so that a closing test can see it become
        // visible again.
        opener->setVisible(false);
        frames(1);
        return dynamic_cast<MSamuriUserInfo*>(panel);
    }
    std::string text(const char* name, CCNode* panel) const
    {
        CCLabelTTF* label = member<CCLabelTTF>(name, panel);
        return label ? label->getString() : "<none>";
    }
    // Index 0 is equipment slot "1", index 2 is slot "3". The path runs from the cell to its menu
    // at tag 3 and the item at tag 1; a missing step yields null.
    static HGDroppableMenuItemImage* slotItem(MSamuriUserInfo* info, int index)
    {
        CCNode* slot = info->getSlotList()->getContainer()->getChildByTag(index);
        CCNode* menu = slot ? slot->getChildByTag(3) : nullptr;
        return dynamic_cast<HGDroppableMenuItemImage*>(menu ? menu->getChildByTag(1) : nullptr);
    }
    static bool hasIcon(HGDroppableMenuItemImage* item) { return item && item->getChildByTag(50); }

    // Plain pointers: once a test removes the opener with nothing else holding it, this one must
    // be assigned anew before it is used.
    CCLayer* hud = nullptr;
    CCLayer* opener = nullptr;
};

TEST_F(SamuraiUserInfoTest, ShowsTheOtherPlayersSamuraiWithTheirCrestBonus)
{
    MSamuriUserInfo* info = open("x1");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getSamuraiKey(), "x1");
    EXPECT_EQ(text("m_pLabelName", info), "上杉谦信");
    EXPECT_EQ(text("m_pLabelLevel", info), "5");
    // The label named Defence shows the "led" figure, 21, and not "def", which is 90 and appears
    // with the crest's bonus in m_pLabelDefAdd.
    EXPECT_EQ(text("m_pLabelDefence", info), "21");
    EXPECT_EQ(text("m_pLabelPower", info), "22");
    EXPECT_EQ(text("m_pLabelIntelligent", info), "23");
    EXPECT_EQ(text("m_pLabelHP", info), "80/150") << "the crest's 50 joins the maximum";
    // 80 of 150 over a bar of 160.
    EXPECT_EQ(member("m_pLayerHp", info)->getContentSize().width, 85);
    EXPECT_EQ(text("m_pLabelAtkAdd", info), "(320)") << "300 and the crest's 20";
    EXPECT_EQ(text("m_pLabelDefAdd", info), "(100)") << "90 and the crest's 10";
    EXPECT_FALSE(member("m_pNodeCurrEquipProp", info)->isVisible());

    // Without a crest the maximum stands alone.
    MSamuriUserInfo* plain = open("x1", R"("")");
    // This second panel is opened while the first is still on the HUD under the same tag, so the
    // checks go through the returned pointer. An empty string in place of the crest object adds
    // nothing.
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(text("m_pLabelHP", plain), "80/100");
}

TEST_F(SamuraiUserInfoTest, RarityNineShowsTheSimplifiedBadgeWhateverTheLanguage)
{
    DatModule::sharedDatModule()->setLanguageSuffix("_tc");
    // With the suffix set, the panel and its slot cell are looked up under their "_tc" names, so
    // both layouts are written again in that form before opening.
    for (const char* name : {"menu_info_userinfo", "menu_info_equip_item"})
        writePanel(std::string(name) + ".ccbi",
            description(std::string("content/layouts/samurai/") + name + ".json"), "_tc");
    MSamuriUserInfo* info = open("x1");
    ASSERT_NE(info, nullptr);
    CCSpriteFrame* badge =
        CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("ui__info__rare9_sc.png");
    ASSERT_NE(badge, nullptr);
    EXPECT_TRUE(member<CCSprite>("m_pSpriteRare", info)->isFrameDisplayed(badge));
}

TEST_F(SamuraiUserInfoTest, EquippedSlotsOpenAndCloseTheEquipmentBox)
{
    MSamuriUserInfo* info = open("x1");
    ASSERT_NE(info, nullptr);
    // The strip has five cells however many are filled; x1 fills only the first.
    ASSERT_EQ(info->getSlotList()->getContainer()->getChildrenCount(), 5u);
    EXPECT_TRUE(hasIcon(slotItem(info, 0)));
    for (int empty : {1, 2, 3, 4})
        EXPECT_FALSE(hasIcon(slotItem(info, empty))) << empty;
    EXPECT_EQ(slotItem(info, 0)->getDraggable(), nullptr) << "nothing of another player's is dragged";

    CCNode* box = member("m_pNodeCurrEquipProp", info);
    info->onEquipSlotTapped(slotItem(info, 2));
    EXPECT_FALSE(box->isVisible()) << "\"0\" is an empty slot";
    // A real touch here, where the empty slots call the handler directly, so the item's own wiring
    // to the panel is covered as well.
    tap(slotItem(info, 0));
    ASSERT_TRUE(box->isVisible());
    EXPECT_EQ(info->getEquipUuid(), "i1");
    // 100 + 4 levels of 2.5 + the evolution's 20.
    EXPECT_EQ(text("m_pLabelCurrEquipProp", info), getLocalizedString("item_hint_034") + " +130(20)");
    EXPECT_EQ(text("m_pLabelCurrEvolutionProp", info), getLocalizedString("item_hint_233") + " +5%");
    EXPECT_EQ(text("m_pLabelCurrEquipName", info), "试刀");
    EXPECT_EQ(text("m_pLabelCurrEquipLv", info), "Lv.5");
    EXPECT_EQ(member("m_pSpriteCurrEquipIcon", info)->getChildrenCount(), 1u);
    // Index 3 is an empty slot: while the box is open, tapping it closes the box and does not try
    // to show an item.
    info->onEquipSlotTapped(slotItem(info, 3));
    EXPECT_FALSE(box->isVisible()) << "any slot closes the box";
}

TEST_F(SamuraiUserInfoTest, TheComboPageReadsThePassedFormationAndTheDataAreCopies)
{
    MSamuriUserInfo* info = open("x2");
    ASSERT_NE(info, nullptr);
    EXPECT_TRUE(member("m_pButtonKillRight", info)->isVisible());
    info->onButtonKillRight(nullptr);
    EXPECT_EQ(text("m_pLabelSkillTitle", info), getLocalizedString("skill_title002"));
    // Kind 1 needs kinds 2 and 3: only kind 2 stands in the passed formation.
    EXPECT_EQ(member<CCLabelTTF>("m_pLabelSkill1", info)->getColor().r, 166);
    // The missing partner is added to local copies: x4 of kind 3 goes into slot 2 and into the
    // samurai data. The panel must not notice until the setters are called.
    JsonValue corp = info->getCorpData();
    corp["2"] = JsonValue("x4");
    JsonValue samurai = info->getSamuraiData();
    samurai["x4"] = JsonValue::parseString(R"({"sid": "3", "lv": 1})");
    EXPECT_TRUE(info->getCorpData()["2"].stringOrEmpty().empty()) << "the getter hands out a copy";
    info->setCorpData(corp);
    info->setSamuraiData(samurai);
    // Emptying the slot in the local value after the setter ran would break the combo again if the
    // panel still shared it.
    corp["2"] = JsonValue("");
    // Turning right again recomputes the combo page from the new data; red drops from 166, the
    // inactive colour, to 0.
    info->onButtonKillRight(nullptr);
    EXPECT_EQ(member<CCLabelTTF>("m_pLabelSkill1", info)->getColor().r, 0) << "the setter kept its own copy";
    EXPECT_FALSE(member("m_pLabelSkill2", info)->isVisible());
    info->onButtonKillLeft(nullptr);
    EXPECT_TRUE(member("m_pLabelSkill2", info)->isVisible());
    EXPECT_EQ(text("m_pLabelSkillTitle", info), getLocalizedString("skill_title001"));
}

TEST_F(SamuraiUserInfoTest, ClosingShowsTheOpenerAgain)
{
    MSamuriUserInfo* info = open("x1");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getParentForm(), opener);
    tap(member("m_pButtonClose", info));
    EXPECT_TRUE(opener->isVisible());
    EXPECT_EQ(hud->getChildByTag(1001), nullptr);
}

TEST_F(SamuraiUserInfoTest, ClosingAfterTheOpenerWentTouchesNothingFreed)
{
    MSamuriUserInfo* info = open("x1");
    ASSERT_NE(info, nullptr);
    // The opener leaves the screen and is freed while the details stay.
    opener->removeFromParentAndCleanup(true);
    // The panel must report null once the opener is freed, as closing would otherwise call into a
    // dead node.
    EXPECT_EQ(info->getParentForm(), nullptr);
    tap(member("m_pButtonClose", info));
    EXPECT_EQ(hud->getChildByTag(1001), nullptr);

    // An opener still on the screen, under another parent now, is found.
    opener = CCLayer::create();
    hud->addChild(opener);
    info = open("x1");
    ASSERT_NE(info, nullptr);
    // The extra reference keeps the opener alive between its two parents; without it, leaving the
    // HUD would free it. It is released once the new parent holds the node.
    opener->retain();
    opener->removeFromParentAndCleanup(false);
    CCLayer* elsewhere = CCLayer::create();
    hud->addChild(elsewhere);
    elsewhere->addChild(opener);
    opener->release();
    tap(member("m_pButtonClose", info));
    EXPECT_TRUE(opener->isVisible());
}

}  // namespace
