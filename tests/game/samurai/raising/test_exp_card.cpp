// The experience card panel against the in-process development server:
// cards three to a row, the chosen strip newest first, the preview, the use
// request, the 2 s merge under the loading overlay, and the list it brings
// back when it closes.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/TableLookups.h"
#include "game/samurai/raising/MSamuriExpCard.h"
#include "game/samurai/samurai_panel_test.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/samurai/vassals/MVassalList.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Two keys of the server's length and one of another length, which a panel
// cutting keys from joined text would misread.
const std::string kCardA = "aaaaaaaaaaaaaaaaaaaaaaa1";  // 100 experience
const std::string kCardB = "bbbbbbbbbbbbbbbbbbbbbbb2";  // 200
const std::string kCardC = "c3";  // 500
const std::string kPotion = "ppppppppppppppppppppppp4";

class ExpCardTest : public samuraitest::SamuraiPanelTest {
protected:
    void SetUp() override
    {
        SamuraiPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        seedPlayer(record());
        startServer();
        ASSERT_NE(place(), nullptr) << allLines();
    }

    // s1 and the cards of every kind.
    static std::string record()
    {
        return R"({"samuri": {"s1": {"sid": "1", "lv": 12, "exp": 1100, "led": 30, "pow": 40, "int": 50}},
            "item": {")" +
            kCardA + R"(": {"iid": "7001", "num": 5, "lv": 1},
                     ")" +
            kCardB + R"(": {"iid": "7002", "num": 1, "lv": 3},
                     ")" +
            kCardC + R"(": {"iid": "7003", "num": 1, "lv": 5},
                     ")" +
            kPotion + R"(": {"iid": "5001", "num": 2, "lv": 1}}})";
    }
    // A fresh screen with the panel on s1, the server already running.
    MSamuriExpCard* place()
    {
        holder = CCLayer::create();
        run(holder);
        panel = loadPanel<MSamuriExpCard>("menu_samuri_expcard.ccbi", holder);
        if (!panel)
            return nullptr;
        panel->setSamurai("s1");
        holder->addChild(panel, 1000, 1000);
        frames(1);
        return panel;
    }

    // The card buttons of the built rows, by key.
    CCMenuItem* cardButton(const std::string& key)
    {
        CCArray* rows = panel->getCardList()->getContainer()->getChildren();
        for (unsigned int r = 0; rows && r < rows->count(); ++r) {
            CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(r))->getChildByTag(0);
            for (int slot = 0; row && slot < 3; ++slot) {
                CCNode* menu = row->getChildByTag(slot)->getChildByTag(4);
                CCMenuItem* button = dynamic_cast<CCMenuItem*>(menu->getChildByTag(5));
                CCString* text = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr;
                if (row->getChildByTag(slot)->isVisible() && text && key == text->getCString())
                    return button;
            }
        }
        return nullptr;
    }
    void choose(const std::string& key)
    {
        CCMenuItem* button = cardButton(key);
        ASSERT_NE(button, nullptr) << key;
        button->activate();
    }
    std::string text(CCLabelTTF* label) { return label ? label->getString() : "<none>"; }

    CCLayer* holder = nullptr;
    MSamuriExpCard* panel = nullptr;
};

TEST_F(ExpCardTest, CardsStandThreeToARowWithTheOtherItemsLeftOut)
{
    CCArray* rows = panel->getCardList()->getContainer()->getChildren();
    ASSERT_EQ(rows->count(), 1u);
    for (const std::string& key : {kCardA, kCardB, kCardC})
        EXPECT_NE(cardButton(key), nullptr) << key;
    EXPECT_EQ(cardButton(kPotion), nullptr);
    EXPECT_EQ(text(panel->getLabelExp()), "0");
    EXPECT_EQ(text(panel->getLabelLevelNext()), "Lv.12>Lv.12");
    CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(0))->getChildByTag(0);
    EXPECT_EQ(text(dynamic_cast<CCLabelTTF*>(row->getChildByTag(0)->getChildByTag(6))), "5");
    // Each card says what it is and what it gives, not its count alone: its
    // name from the item table and the experience one card brings.
    const char* const gives[] = {"100", "200", "500"};
    for (int slot = 0; slot < 3; ++slot) {
        const std::string line = text(dynamic_cast<CCLabelTTF*>(row->getChildByTag(slot)->getChildByTag(7)));
        const std::string name = itemName(std::to_string(7001 + slot));
        ASSERT_FALSE(name.empty()) << slot;
        EXPECT_EQ(line.find(name), 0u) << slot << ": " << line;
        EXPECT_NE(line.find(gives[slot]), std::string::npos) << slot << ": " << line;
        EXPECT_EQ(line.find('%'), std::string::npos) << slot << ": " << line;
    }
    // The one portrait the panel shows is the samurai's, under his name:
    // no picture of a samurai stands without a label.
    EXPECT_EQ(member("m_pSpriteHeadIconCurr", panel), nullptr);
    const std::string samurai = samuraipanels::localized(samuraipanels::kindRowOf("s1"), "Name");
    ASSERT_FALSE(samurai.empty());
    EXPECT_EQ(text(member<CCLabelTTF>("m_pLabelName", panel)), samurai);
}

TEST_F(ExpCardTest, ChoosingShowsTheNewestFirstAndPreviewsTheLevel)
{
    choose(kCardA);
    choose(kCardB);
    EXPECT_EQ(panel->chosenKeys(), (std::vector<std::string> {kCardB, kCardA}));
    // A stack of five gives its experience once: 1100 + 100 + 200 reaches 15.
    EXPECT_EQ(text(panel->getLabelExp()), "300");
    EXPECT_EQ(text(panel->getLabelLevelNext()), "Lv.12>Lv.15");

    // Tapping a chosen card again, in the list or in the strip, unchooses it.
    choose(kCardA);
    EXPECT_EQ(panel->chosenKeys(), (std::vector<std::string> {kCardB}));
    CCNode* tile = childAt(panel->getChosenList()->getContainer(), 0);
    ASSERT_NE(tile, nullptr);
    static_cast<CCMenuItem*>(tile->getChildByTag(1)->getChildByTag(2))->activate();
    EXPECT_TRUE(panel->chosenKeys().empty());
    EXPECT_EQ(text(panel->getLabelLevelNext()), "Lv.12>Lv.12");
}

TEST_F(ExpCardTest, UsingTheChosenCardsMergesUnderTheOverlayForTwoSeconds)
{
    choose(kCardA);
    choose(kCardB);
    panel->onButtonConfirm(nullptr);
    EXPECT_NE(panel->getChildByTag(128), nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    const JsonValue sent = gatewayRequests()[0].params;
    EXPECT_EQ(gatewayRequests()[0].name, "backpack.use_expcard");
    EXPECT_EQ(sent[0]["0"].stringOrEmpty(), kCardB);
    EXPECT_EQ(sent[0]["1"].stringOrEmpty(), kCardA);
    EXPECT_EQ(sent[0].size(), 2u);
    EXPECT_EQ(sent[1].stringOrEmpty(), "s1");

    // Merged at once; the overlay and the old lists stay for the effects.
    EXPECT_EQ(playerData()["samuri"]["s1"]["exp"].intOrZero(), 1400);
    EXPECT_NE(panel->getChildByTag(128), nullptr);
    EXPECT_EQ(panel->chosenKeys().size(), 2u);
    stepSeconds(1.9f);
    EXPECT_NE(panel->getChildByTag(128), nullptr);
    stepSeconds(0.2f);
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    EXPECT_TRUE(panel->chosenKeys().empty());
    // B was the only one of its kind; A's stack went from five to four.
    EXPECT_EQ(cardButton(kCardB), nullptr);
    ASSERT_NE(cardButton(kCardA), nullptr);
    EXPECT_EQ(playerData()["item"][kCardA]["num"].intOrZero(), 4);
    EXPECT_EQ(text(panel->getLabelLevelNext()), "Lv.15>Lv.15");
}

TEST_F(ExpCardTest, UsingEveryCardIgnoresTheChoiceAndAFailureKeepsIt)
{
    handleRequest("backpack.use_expcard", [](devserver::GatewayContext&) {
        JsonValue data;
        data["result"] = 0;
        data["data"] = 0;
        return data;
    });
    choose(kCardC);
    panel->onOneButton(nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    const JsonValue sent = gatewayRequests()[0].params;
    ASSERT_EQ(sent[0].size(), 3u);
    EXPECT_EQ(sent[0]["0"].stringOrEmpty(), kCardA);  // the bag's key order
    EXPECT_EQ(sent[0]["1"].stringOrEmpty(), kCardB);
    EXPECT_EQ(sent[0]["2"].stringOrEmpty(), kCardC);
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    EXPECT_NE(dynamic_cast<NUIAlert*>(panel->getChildByTag(1)), nullptr);
    EXPECT_EQ(panel->chosenKeys(), (std::vector<std::string> {kCardC}));
    EXPECT_FALSE(panel->isKeepingLoading());
}

// The server refuses a samurai at the top level, which no experience would
// raise, as it refuses the merge: the panel says so in the table's words,
// and the cards stay in the bag and in the strip.
// One press, one use: a second press on 一键使用, or on a card of the list,
// while the cards are used up or their effects play sends nothing and
// chooses nothing.
TEST_F(ExpCardTest, ASecondPressWhileTheCardsAreUsedDoesNothing)
{
    for (const vmtest::SecondPress& press : vmtest::secondPresses()) {
        SCOPED_TRACE(press.what);
        seedPlayer(record());
        ASSERT_NE(place(), nullptr) << allLines();
        CCMenuItem* card = cardButton(kCardA);
        ASSERT_NE(card, nullptr);
        server().forgetRequests();
        pressTwice(vmtest::centreOf(member("m_pButtonOne", panel)), vmtest::centreOf(card), press);
        EXPECT_TRUE(panel->chosenKeys().empty()) << "a card was chosen";
        ASSERT_NO_FATAL_FAILURE(stepSecondsWithReplies(3.0));
        const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
        EXPECT_EQ(sent.size(), 1u);
        for (const vmtest::GatewayRequest& request : sent) {
            EXPECT_EQ(request.name, "backpack.use_expcard");
            EXPECT_EQ(request.params[0].size(), 3u) << "not every card";
        }
        EXPECT_FALSE(playerData()["item"].hasMember(kCardB)) << "the cards were not used";
        EXPECT_EQ(playerData()["item"][kCardA]["num"].intOrZero(), 4) << "a stack was used twice";
        EXPECT_TRUE(panel->chosenKeys().empty());
    }
}

TEST_F(ExpCardTest, ASamuraiAtTheTopLevelIsRefusedAndNoCardIsSpent)
{
    JsonValue seeded = JsonValue::parseString(record());
    seeded["samuri"]["s1"]["lv"] = 19;
    seeded["samuri"]["s1"]["exp"] = 4000;
    seedPlayer(seeded.toCompactString());
    ASSERT_NE(place(), nullptr) << allLines();
    choose(kCardA);
    choose(kCardB);
    panel->onButtonConfirm(nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    NUIAlert* alert = dynamic_cast<NUIAlert*>(panel->getChildByTag(1));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("sys_error5008"));
    EXPECT_EQ(playerData()["item"][kCardA]["num"].intOrZero(), 5);
    EXPECT_EQ(playerData()["item"][kCardB]["num"].intOrZero(), 1);
    EXPECT_EQ(playerData()["samuri"]["s1"]["exp"].intOrZero(), 4000);
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
    EXPECT_EQ(panel->chosenKeys(), (std::vector<std::string> {kCardB, kCardA}));
}

TEST_F(ExpCardTest, NothingIsSentWithoutACard)
{
    panel->onButtonConfirm(nullptr);
    DatModule::sharedDatModule()->_userDataServer["item"] = JsonValue(JsonBox::JsonObject());
    panel->onOneButton(nullptr);
    deliverReplies();
    EXPECT_TRUE(gatewayRequests().empty());
    EXPECT_EQ(panel->getChildByTag(128), nullptr);
}

TEST_F(ExpCardTest, TheEmptyStripAndTheUsedUpListSayWhy)
{
    // One card of each kind: a single use of every card spends them all.
    seedPlayer(R"({"item": {")" + kCardA + R"(": {"num": 1}}})");
    ASSERT_NE(place(), nullptr) << allLines();
    // Cards held, none chosen: the strip says how to use them.
    const std::string howTo = "点选上方经验卡，再点「使用所选」；\n「一键使用」每种经验卡各用一张。";
    EXPECT_EQ(listSays(panel->getChosenList()), howTo);
    EXPECT_EQ(listSays(panel->getCardList()), "");
    choose(kCardA);
    EXPECT_EQ(listSays(panel->getChosenList()), "");
    // Every card used on the server: once the merge is over the list is
    // empty and says so; the strip says nothing more.
    panel->onOneButton(nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    stepSeconds(2.1f);
    EXPECT_EQ(panel->getCardList()->getContainer()->getChildrenCount(), 0u);
    EXPECT_EQ(listSays(panel->getCardList()), "背包里没有经验卡了。\n经验卡可在商城购买，也会在征战中掉落。");
    EXPECT_EQ(listSays(panel->getChosenList()), "");
}

TEST_F(ExpCardTest, ClosingBringsTheListBackInCardMode)
{
    tap(member("m_pButtonClose", panel));
    EXPECT_EQ(panel->getParent(), nullptr);
    CCNode* list = holder->getChildByTag(1000);
    ASSERT_NE(dynamic_cast<MVassalList*>(list), nullptr) << allLines();
    EXPECT_EQ(list->getZOrder(), 1000);
    CCString* mode = dynamic_cast<CCString*>(list->getUserObject());
    ASSERT_NE(mode, nullptr);
    EXPECT_STREQ(mode->getCString(), "expcard");
}

TEST_F(ExpCardTest, ReplacingTheSceneMidMergeEndsCleanly)
{
    choose(kCardA);
    panel->onButtonConfirm(nullptr);
    deliverReplies();
    run(nullptr);
    stepSeconds(2.5f);
    EXPECT_EQ(countLines("menu_vassal_list"), 0u);
}

TEST_F(ExpCardTest, AUseReplyAfterThePanelLeftTouchesNothingFreed)
{
    const auto opened = [this]() -> CCNode* {
        seedPlayer(record());
        return place();
    };
    const auto used = [this](CCNode*) {
        choose(kCardA);
        panel->onButtonConfirm(nullptr);
    };
    const auto close = [this](CCNode*) { panel->onButtonCloseForm(nullptr); };
    sweepLateReplies({
        {"cards used, the panel closed", "backpack.use_expcard", opened, used, close},
        {"cards used, the screen gone", "backpack.use_expcard", opened, used, leaveScene()},
    });
}

// The panels that feed a samurai draw his portrait over his rarity's
// background: in each layout the background comes first among the two
// siblings (a node's member name follows its properties and children, so
// the order of the two names is the order of the two nodes).
TEST(SamuraiFeedLayouts, ThePortraitIsDrawnOverTheRarityBackground)
{
    for (const char* name : {"menu_merge.json", "menu_samuri_expcard.json"}) {
        SCOPED_TRACE(name);
        std::ifstream file(std::string(VM_SOURCE_DIR) + "/content/layouts/samurai/" + name);
        ASSERT_TRUE(file.good());
        std::stringstream text;
        text << file.rdbuf();
        const std::string layout = text.str();
        const std::size_t background = layout.find("\"member\": \"m_pSpriteRareBg\"");
        const std::size_t portrait = layout.find("\"member\": \"m_pLayerPicClipping\"");
        ASSERT_NE(background, std::string::npos);
        ASSERT_NE(portrait, std::string::npos);
        EXPECT_LT(background, portrait);
    }
}

}  // namespace
