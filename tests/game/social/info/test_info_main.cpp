// The player info panel: its figures and leader card from the player's data,
// the name that fits its plate, the facts the server lists, the player tip
// it ends, and the panels its buttons open over the hub.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "game/foundation/data/TableLookups.h"
#include "game/shop/gifts/CMGiftPackage.h"
#include "game/social/info/CMInfoMain.h"
#include "game/social/info/CMRecommend.h"
#include "game/social/info/InfoLayer.h"
#include "game/social/info/InfoScene.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/scenes/TransitionScene.h"
#include "support/info_screen_test.h"
#include "support/stand_in_panels.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

constexpr const char* kBook[] = {"CMIllustration"};

// Leader v2 is a samurai of kind 2 (rarity 5).
const char kPlayer[] =
    R"({"user": {"username": "Kenshin", "gold": 321, "coin": 4567, "population": 89, "kizuna": 12},
    "city": {"hq": {"lv": 7}}, "corp": {"leader": "v2"},
    "samuri": {"v2": {"sid": "2", "led": 71, "pow": 82, "int": 93}}})";

// Fixture for the hub panel. enter() stops while the panel's request is still open, so a test can
// look at the panel before the answer and then call deliverReplies() to see it after. enter() may
// be called again within a test: it seeds a new record and builds a new layer, and hub() and
// text() then read the newest panel.
class InfoMainTest : public vmtest::InfoScreenTest {
protected:
    // The panel as the hub places it, on a layer standing for the screen's;
    // its request still on its way.
    CMInfoMain* enter(const std::string& seed = kPlayer)
    {
        seedPlayer(seed);
        // A test may enter several times with different records, but the server is started only
        // the first time.
        if (!started)
            startServer();
        started = true;
        layer = CCLayer::create();
        run(layer);
        CMInfoMain* panel = loadPanel<CMInfoMain>("info_hud.ccbi", layer);
        if (!panel)
            return nullptr;
        layer->addChild(panel, InfoLayer::kHubZOrder, InfoLayer::kHubTag);
        frame();
        return panel;
    }
    // A missing label gives a marker with its name instead of a null access, so the failed
    // comparison says which label was not found.
    std::string text(const char* name) const
    {
        CCLabelTTF* label = member<CCLabelTTF>(name, hub());
        return label ? label->getString() : "<no label " + std::string(name) + ">";
    }
    // The tag is written as a plain 1, so InfoLayer::kHubTag has to keep that value for the panel
    // added by enter() to be found.
    CMInfoMain* hub() const { return layer ? dynamic_cast<CMInfoMain*>(layer->getChildByTag(1)) : nullptr; }
    // The facts' rows: name and value.
    std::vector<std::pair<std::string, std::string>> rows(CMInfoMain* panel)
    {
        std::vector<std::pair<std::string, std::string>> found;
        // Rows are read in the container's child order. In each row the label with tag 0 is the
        // name and the one with tag 1 the value; a missing label shows up as "?".
        CCNode* container = panel->getInfoList()->getContainer();
        for (unsigned int i = 0; container && i < container->getChildrenCount(); ++i) {
            CCNode* row = static_cast<CCNode*>(container->getChildren()->objectAtIndex(i));
            auto* name = dynamic_cast<CCLabelTTF*>(row->getChildByTag(0));
            auto* value = dynamic_cast<CCLabelTTF*>(row->getChildByTag(1));
            found.emplace_back(name ? name->getString() : "?", value ? value->getString() : "?");
        }
        return found;
    }
    CCLayer* layer = nullptr;
    bool started = false;
};

TEST_F(InfoMainTest, FiguresLeaderAndFactsComeFromThePlayersDataAndTheServer)
{
    CMInfoMain* panel = enter();
    ASSERT_NE(panel, nullptr) << allLines();
    // These figures are checked before any reply is delivered, so they can only come from the
    // seeded record and the tables.
    EXPECT_EQ(text("m_pLabelGold"), "321");
    EXPECT_EQ(text("m_pLabelCoin"), "4567");
    EXPECT_EQ(text("m_pLabelPopulation"), "89");
    EXPECT_EQ(text("m_pLabelKizuna"), "12");
    // The level is that of the hq building, 7 in the record.
    EXPECT_EQ(text("m_pLabelLevel"), "7");
    EXPECT_EQ(text("m_pLabelName"), "织田信长");
    // The leader's led, pow and int fill defence, power and intelligence in this order: 71, 82 and
    // 93.
    EXPECT_EQ(text("m_pLabelDefence"), "71");
    EXPECT_EQ(text("m_pLabelPower"), "82");
    EXPECT_EQ(text("m_pLabelIntelligent"), "93");
    EXPECT_EQ(text("m_pLabelUsername"), "Kenshin");
    EXPECT_EQ(text("m_pLabelUsername2"), "Kenshin");

    deliverReplies();
    frame();
    // No child with tag 128 may stay on the panel once the answer is in; the failing request below
    // is held to the same rule.
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    const auto requests = gatewayRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].name, "player.get_player_info");
    EXPECT_EQ(requests[0].params.size(), 0u);
    // The server's facts in its order, named by the playerinfo table.
    const auto shown = rows(panel);
    // Fatal on purpose: the next checks index into the rows, and a short list would be read past
    // its end.
    ASSERT_GE(shown.size(), 3u) << allLines();
    EXPECT_EQ(shown[0],
        std::make_pair(DatModule::sharedDatModule()->getPlayerInfoText("1"), std::string("VM10001")));
    EXPECT_EQ(
        shown[1], std::make_pair(DatModule::sharedDatModule()->getPlayerInfoText("2"), std::string("1")));
}

TEST_F(InfoMainTest, RowsFollowTheReplysOrderAndAFailureShowsItsTextOverAnEmptyList)
{
    // Each fact is a pair of table id and value. The ids come as 4, 1, 2, so a list sorted by id
    // would be noticed.
    handleRequest("player.get_player_info", [](devserver::GatewayContext&) {
        return JsonValue::parseString(R"({"result": 1, "data": [["4", "12"], ["1", 7], ["2", "x y"]]})");
    });
    CMInfoMain* panel = enter();
    ASSERT_NE(panel, nullptr);
    deliverReplies();
    DatModule* data = DatModule::sharedDatModule();
    // Fact 1 carries the number 7 and not a string; its row still appears under its name, with an
    // empty value.
    const std::vector<std::pair<std::string, std::string>> expected = {{data->getPlayerInfoText("4"), "12"},
        {data->getPlayerInfoText("1"), ""}, {data->getPlayerInfoText("2"), "x y"}};
    EXPECT_EQ(rows(panel), expected);

    // From here the same request fails. With result 0, data holds an error code, and 1001 leads to
    // the text sys_error1001.
    handleRequest("player.get_player_info",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0, "data": 1001})"); });
    // Entering again builds a new panel on a new layer, so rows left from the first one cannot
    // appear in this list.
    panel = enter();
    ASSERT_NE(panel, nullptr);
    deliverReplies();
    frame();
    EXPECT_TRUE(rows(panel).empty());
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    // Tag 1 is the top group's too: the alert is the panel's last child.
    auto* alert = dynamic_cast<NUIAlert*>(panel->getChildren()->lastObject());
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getTag(), 1);
    EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("sys_error1001"));
}

TEST_F(InfoMainTest, EnteringEndsThePlayerTipInTheSavedDefaults)
{
    // The flag is set and written out first, so a false found later must be the panel's doing.
    CCUserDefault::sharedUserDefault()->setBoolForKey("show_player_tip", true);
    CCUserDefault::sharedUserDefault()->flush();
    ASSERT_NE(enter(), nullptr);
    deliverReplies();
    // Dropping the shared object forces the next access to read the saved file. Without this, the
    // check would also pass for a value changed only in memory.
    CCUserDefault::purgeSharedUserDefault();
    // The default is true, so a key that was deleted or never saved fails the check as well.
    EXPECT_FALSE(CCUserDefault::sharedUserDefault()->getBoolForKey("show_player_tip", true));
}

TEST_F(InfoMainTest, NamesShrinkToThePlateAndWideCharactersGetALabelEach)
{
    const std::string emoji = "\xF0\x9F\x90\xAF";  // a tiger's face: four bytes
    // The four-byte character decides: the third name consists of three-byte characters and still
    // stays in one label. The last name is split into four letters, the emoji and one more
    // character, which makes the six labels expected below.
    const struct {
        std::string name;
        bool perCharacter;
    } cases[] = {{"Kenshin", false}, {"Uesugi Kenshin of Echigo Province, the Dragon", false},
        {"上杉谦信", false}, {"Tora" + emoji + "上", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CMInfoMain* panel = enter(R"({"user": {"username": ")" + c.name + R"("}})");
        ASSERT_NE(panel, nullptr);
        auto* front = member<CCLabelTTF>("m_pLabelUsername", panel);
        auto* back = member<CCLabelTTF>("m_pLabelUsername2", panel);
        ASSERT_TRUE(front && back);
        // The front label's size is the measure for the rest of the pass, for the single label as
        // well as for the parts.
        const float size = front->getFontSize();
        if (!c.perCharacter) {
            EXPECT_EQ(std::string(front->getString()), c.name);
            EXPECT_EQ(std::string(back->getString()), c.name);
            EXPECT_LE(front->getContentSize().width, CMInfoMain::kNameWidth);
            // Shrunk only as far as needed: one step larger would not fit.
            if (size < 24) {
                CCLabelTTF* larger = CCLabelTTF::create(c.name.c_str(), front->getFontName(), size + 3);
                EXPECT_GT(larger->getContentSize().width, CMInfoMain::kNameWidth);
            } else {
                EXPECT_EQ(size, 24);
            }
            EXPECT_EQ(front->getChildrenCount(), 0u);
        } else {
            // The labels' own text is emptied when the name is split, or it would be drawn a
            // second time under the parts.
            EXPECT_STREQ(front->getString(), "");
            EXPECT_STREQ(back->getString(), "");
            ASSERT_EQ(front->getChildrenCount(), 6u);
            ASSERT_EQ(back->getChildrenCount(), 6u);
            for (unsigned int i = 0; i < 6; ++i) {
                auto* part = static_cast<CCLabelTTF*>(front->getChildren()->objectAtIndex(i));
                auto* backPart = static_cast<CCLabelTTF*>(back->getChildren()->objectAtIndex(i));
                const bool wide = std::string(part->getString()) == emoji;
                // Only the four-byte character keeps full red; the other parts have none,
                // including the last one, although it is not ASCII either.
                EXPECT_EQ(part->getColor().r, wide ? 255 : 0) << i;
                EXPECT_EQ(part->getFontSize(), size);
                // The parts behind are two points larger than those in front.
                EXPECT_EQ(backPart->getFontSize(), size + 2);
                if (i > 0) {
                    auto* before = static_cast<CCLabelTTF*>(front->getChildren()->objectAtIndex(i - 1));
                    // Each part starts where the one before it ends, with the width cut to a whole
                    // number: a width of 13.6 moves the next part by 13.
                    EXPECT_FLOAT_EQ(part->getPosition().x,
                        before->getPosition().x + static_cast<int>(before->getContentSize().width));
                }
            }
        }
        // The open request is answered before the next pass puts another panel in place of this
        // one.
        deliverReplies();
    }
    // An empty name leaves the layout's labels as they are.
    CMInfoMain* panel = enter(R"({"user": {"username": ""}})");
    ASSERT_NE(panel, nullptr);
    EXPECT_STREQ(member<CCLabelTTF>("m_pLabelUsername", panel)->getString(), "");
    EXPECT_EQ(member<CCLabelTTF>("m_pLabelUsername", panel)->getFontSize(), 24);
    deliverReplies();
}

TEST_F(InfoMainTest, TheLeadersRarityChoosesTheCardsFrames)
{
    // The function takes the rarity itself, here "3", whereas the cases below go through a
    // samurai's kind.
    EXPECT_EQ(CMInfoMain::rareBackgroundFrame("3"), "programmable_info_bg_rare3.png");
    // Background and badge are chosen separately: kind 4 has the background of rarity 5 but the
    // badge of rarity 9. A kind that is not in the table gets the frames of rarity 99.
    const struct {
        const char* sid;
        const char* background;
        const char* badge;
    } cases[] = {{"1", "programmable_info_bg_rare3.png", "ui__info__rare3.png"},
        {"2", "programmable_info_bg_rare5.png", "ui__info__rare5.png"},
        {"4", "programmable_info_bg_rare5.png", "ui__info__rare9_sc.png"},
        {"5", "programmable_info_bg_rare99.png", "ui__info__rare99_sc.png"},
        {"no such kind", "programmable_info_bg_rare99.png", "ui__info__rare99_sc.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sid);
        CMInfoMain* panel = enter(
            std::string(R"({"corp": {"leader": "v2"}, "samuri": {"v2": {"sid": ")") + c.sid + R"("}}})");
        ASSERT_NE(panel, nullptr);
        CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
        // A sprite does not keep the name of its frame, so it is compared with the frame that the
        // shared cache holds under the expected name.
        EXPECT_TRUE(member<CCSprite>("m_pSpriteRareBg", panel)
                        ->isFrameDisplayed(frames->spriteFrameByName(c.background)));
        EXPECT_TRUE(
            member<CCSprite>("m_pSpriteRare", panel)->isFrameDisplayed(frames->spriteFrameByName(c.badge)));
        deliverReplies();
    }
}

TEST_F(InfoMainTest, AnEmptyRecordIsReadWithoutGainingMembers)
{
    // The test player's record names no leader and holds no samurai.
    CMInfoMain* panel = enter(R"({"user": {"username": "Kenshin"}})");
    ASSERT_NE(panel, nullptr);
    deliverReplies();
    // The test rests on this starting point. In JsonBox, reading a missing key through a non-const
    // value adds it, so a careless read by the panel would leave an empty corp behind.
    ASSERT_FALSE(playerData().hasMember("corp"));
    // A full copy and not a reference, or the comparison below would compare the record with
    // itself.
    const JsonValue before = playerData();
    // The panel is loaded a second time but not added to a layer, so what is compared is the
    // effect of loading alone.
    CMInfoMain* again = loadPanel<CMInfoMain>("info_hud.ccbi");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(playerData(), before);
    EXPECT_FALSE(playerData().hasMember("corp"));
    EXPECT_EQ(playerData()["samuri"].objectOrEmpty().size(), before["samuri"].objectOrEmpty().size());
    // Without a leader the name stays empty, while a figure such as power reads 0.
    EXPECT_STREQ(member<CCLabelTTF>("m_pLabelName", again)->getString(), "");
    EXPECT_STREQ(member<CCLabelTTF>("m_pLabelPower", again)->getString(), "0");
}

TEST_F(InfoMainTest, ButtonsOpenTheirPanelsOverTheHubAndBackLeadsToTheCity)
{
    vmtest::provideStandIns<kBook>();
    writePanel("menu_illustration.ccbi", R"({"root": {"class": "CMIllustration", "properties": [
        {"type": "Size", "name": "contentSize", "value": [960, 640]}]}})");
    CMInfoMain* panel = enter();
    ASSERT_NE(panel, nullptr);
    deliverReplies();
    const struct {
        void (CMInfoMain::*press)(CCObject*, unsigned int);
        const char* opened;
    } buttons[] = {{&CMInfoMain::onButtonRecommend, "CMRecommend"},
        {&CMInfoMain::onButtonGift, "CMGiftPackage"}, {&CMInfoMain::onButtonIllustration, "CMIllustration"}};
    // Each handler is called through its member pointer, and the panel it opens is removed before
    // the next one, so the layer starts each pass with the hub alone.
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.opened);
        (panel->*button.press)(nullptr, 0);
        frame();
        // Over the hub, which shares its tag.
        ASSERT_EQ(layer->getChildrenCount(), 2u) << allLines();
        // Looking up the tag would find the hub first, since both carry the same one; the panel
        // just opened is the last child.
        CCNode* opened = static_cast<CCNode*>(layer->getChildren()->lastObject());
        EXPECT_EQ(opened->getTag(), CMInfoMain::kOpenedTag);
        EXPECT_EQ(opened->getZOrder(), CMInfoMain::kOpenedZOrder);
        const bool right = std::string(button.opened) == "CMRecommend"
            ? dynamic_cast<CMRecommend*>(opened) != nullptr
            : std::string(button.opened) == "CMGiftPackage" ? dynamic_cast<CMGiftPackage*>(opened) != nullptr
                                                            : vmtest::classOf(opened) == "CMIllustration";
        EXPECT_TRUE(right);
        opened->removeFromParentAndCleanup(true);
    }

    CCControlButton* back = member<CCControlButton>("_btnMenuHome", panel);
    ASSERT_NE(back, nullptr);
    tap(back);
    // The city is reached through two layers: a fade, whose incoming scene is the TransitionScene.
    // If either is missing, the pointer stays null and the check below stops the test.
    CCScene* next = nullptr;
    if (auto* fade = dynamic_cast<CCTransitionFade*>(director->getNextScene()))
        next = fade->getIncomingScene();
    auto* transition = dynamic_cast<TransitionScene*>(next);
    ASSERT_NE(transition, nullptr);
    EXPECT_EQ(transition->getNextSceneType(), TransitionScene::kSceneCity);
}

TEST_F(InfoMainTest, RepliesAfterTheirPanelLeftTouchNothingFreed)
{
    const auto entered = [this]() -> CCNode* { return enter(); };
    // enter() already leaves the request under way, so this case has nothing more to send.
    const auto asked = [](CCNode*) {};
    // The recommendation panel is put on a layer of its own, without the hub, since only its own
    // request matters here.
    const auto recommend = [this]() -> CCNode* {
        layer = CCLayer::create();
        run(layer);
        CMRecommend* panel = loadPanel<CMRecommend>("info_recommend.ccbi", layer);
        if (panel) {
            layer->addChild(panel, 1, 1);
            frame();
        }
        return panel;
    };
    const auto sendCode = [this](CCNode* node) {
        auto* panel = static_cast<CMRecommend*>(node);
        typeText(panel->getCodeField(), "VM10002");
        // The keyboard is closed before confirming, so the code is complete in the field when the
        // button's handler runs.
        panel->getCodeField()->closeKeyboard();
        panel->onButtonConfirm();
    };
    const auto closeCode = [](CCNode* panel) { static_cast<CMRecommend*>(panel)->onButtonCloseForm(); };
    // Each row gives a title, the request to hold back, how to open the panel, how to send and how
    // to leave. The code request is tried both ways, with only the panel closed and with the whole
    // screen gone.
    sweepLateReplies({
        {"the player's facts, the screen gone", "player.get_player_info", entered, asked, leaveScene()},
        {"a recommendation code, the panel closed", "friends.code", recommend, sendCode, closeCode},
        {"a recommendation code, the screen gone", "friends.code", recommend, sendCode, leaveScene()},
    });
}

}  // namespace
