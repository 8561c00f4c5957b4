// The daily flip cards: the lights and the flips the server grants, the
// turn of a card, the reveal of the others once no flip is left, the close
// that moves the city's entry dialogs on, and failed or refused flips, which
// leave the close to leave by.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "game/foundation/data/TableLookups.h"
#include "game/rewards/CMDailyFlipCards.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "rewards_panel_test.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Nine dealt cards; bonus 1 is two of item 7001, bonus 3 one of 7003.
const char kDealt[] = R"({"city": {"hq": {"lv": 3}}, "can_get_daily_bonus_num": 3, "daily_bonus_num": 0,
    "new_daily_bonus": [1, 3, 4, 2, 5, 6, 7, 8, 9], "tmp_backpack": {}})";

class DailyFlipCardsTest : public rewardstest::RewardsPanelTest {
protected:
    CMDailyFlipCards* openCards(const std::string& seed = kDealt)
    {
        seedPlayer(seed);
        if (!server().isRunning())
            startServer();
        CMDailyFlipCards* cards = open<CMDailyFlipCards>("menu_daily_flip_cards.ccbi");
        if (cards)
            hud->addChild(cards, 1000, 1000);
        frames(1);
        return cards;
    }
    // Presses card `index` as a finger does.
    void flip(CMDailyFlipCards* cards, int index)
    {
        CCNode* menu = cards->faceOf(index)->getChildByTag(1);
        ASSERT_NE(menu, nullptr);
        CCArray* items = menu->getChildren();
        ASSERT_TRUE(items && items->count() == 1);
        tap(static_cast<CCNode*>(items->objectAtIndex(0)));
    }
    CCMenuItem* light(int k) { return member<CCMenuItem>("m_pMenuItemPoint" + std::to_string(k)); }
    std::vector<bool> lightsOn()
    {
        return {light(0)->isEnabled(), light(1)->isEnabled(), light(2)->isEnabled()};
    }
    static CCSprite* iconOf(CMDailyFlipCards* cards, int index)
    {
        return dynamic_cast<CCSprite*>(cards->faceOf(index)->getChildByTag(CMDailyFlipCards::kIconTag));
    }
    static CCMenuItem* frameOf(CMDailyFlipCards* cards, int index)
    {
        CCNode* front = cards->faceOf(index)->getChildByTag(2);
        CCArray* items = front ? front->getChildren() : nullptr;
        return items && items->count() ? static_cast<CCMenuItem*>(items->objectAtIndex(0)) : nullptr;
    }
    static bool faceUp(CMDailyFlipCards* cards, int index)
    {
        CCNode* face = cards->faceOf(index);
        return !face->getChildByTag(1)->isVisible() && face->getChildByTag(2)->isVisible() &&
            iconOf(cards, index)->isVisible() && cards->cardAt(index)->getChildByTag(1)->isVisible();
    }
    std::vector<std::string> flipRequests()
    {
        std::vector<std::string> names;
        for (const vmtest::GatewayRequest& request : gatewayRequests())
            names.push_back(request.name + " " + request.params[size_t(0)].stringOrEmpty());
        return names;
    }
};

TEST_F(DailyFlipCardsTest, CardsShowTheirBonusesHiddenAndMissingOnesShowNothing)
{
    // The fourth card's bonus is not in the table, and only five were dealt.
    CMDailyFlipCards* cards = openCards(R"({"can_get_daily_bonus_num": 1, "daily_bonus_num": 0,
        "new_daily_bonus": [1, 3, 4, 999, 2]})");
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(textOf(member("m_pLabelInfo")),
        DatModule::sharedDatModule()
            ->_sboard["SboardList"]["Sboard"][size_t(0)]["sboard_sc"]
            .stringOrEmpty());
    EXPECT_EQ(textOf(cards->cardAt(0)->getChildByTag(1)), "小经验卡");
    EXPECT_EQ(textOf(cards->cardAt(0)->getChildByTag(0)->getChildByTag(1)), "2");
    for (int i = 0; i < CMDailyFlipCards::kCardCount; ++i) {
        EXPECT_FALSE(cards->cardAt(i)->getChildByTag(1)->isVisible()) << i;
        ASSERT_NE(iconOf(cards, i), nullptr) << i;
        EXPECT_FALSE(iconOf(cards, i)->isVisible()) << i;
        const bool missing = i == 3 || i >= 5;
        EXPECT_EQ(showsMissingPicture(iconOf(cards, i)), missing) << i;
        if (missing) {
            EXPECT_EQ(textOf(cards->cardAt(i)->getChildByTag(1)), "") << i;
            EXPECT_EQ(textOf(cards->cardAt(i)->getChildByTag(0)->getChildByTag(1)), "") << i;
        }
    }
    // The close waits until every card is turned.
    EXPECT_FALSE(member("m_pMenuItemClose")->isVisible());
    EXPECT_FALSE(member("m_pLabelClose")->isVisible());
    EXPECT_EQ(lightsOn(), (std::vector<bool> {false, false, true}));
}

TEST_F(DailyFlipCardsTest, EachFlipTurnsItsCardPutsOutALightAndTheRestTurnTwoSecondsAfterTheLast)
{
    CMDailyFlipCards* cards = openCards();
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(lightsOn(), (std::vector<bool> {true, true, true}));

    const std::vector<std::vector<bool>> after = {
        {false, true, true}, {false, false, true}, {false, false, false}};
    const int chosen[] = {1, 4, 7};
    for (int k = 0; k < 3; ++k) {
        flip(cards, chosen[k]);
        deliverReplies();
        EXPECT_EQ(lightsOn(), after[k]) << k;
        EXPECT_EQ(cards->getFlipsLeft(), 2 - k);
        EXPECT_TRUE(cards->isFlipped(chosen[k]));
        EXPECT_EQ(cards->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
        // Halfway through its turn the card is a line, then its front shows.
        stepSeconds(0.1);
        EXPECT_LT(cards->faceOf(chosen[k])->getScaleX(), 1.0f);
        stepSeconds(0.35);
        EXPECT_FLOAT_EQ(cards->faceOf(chosen[k])->getScaleX(), 1.0f);
        EXPECT_TRUE(faceUp(cards, chosen[k])) << k;
    }
    // The flips went alone, each with its card's bonus, and the server
    // counted them into the temporary backpack.
    EXPECT_EQ(flipRequests(),
        (std::vector<std::string> {"player.get_daily_bonus_record 3", "player.get_daily_bonus_record 5",
            "player.get_daily_bonus_record 8"}));
    EXPECT_EQ(playerData()["daily_bonus_num"].intOrZero(), 3);
    EXPECT_EQ(playerData()["tmp_backpack"].objectOrEmpty().size(), 3u);
    EXPECT_EQ(hud->refreshes, 3);

    // A turned card, or any card with no flip left, sends nothing.
    flip(cards, 1);
    flip(cards, 0);
    deliverReplies();
    EXPECT_EQ(gatewayRequests().size(), 3u);

    // 0.45 s after the last reply: the others are still down; 2 s after it
    // they turn, dimmed with their frames off.
    stepSeconds(1.4);
    EXPECT_FALSE(cards->isFlipped(0));
    EXPECT_FALSE(member("m_pMenuItemClose")->isVisible());
    stepSeconds(0.2);
    stepSeconds(0.5);
    for (int i = 0; i < CMDailyFlipCards::kCardCount; ++i) {
        const bool picked = i == 1 || i == 4 || i == 7;
        EXPECT_TRUE(faceUp(cards, i)) << i;
        EXPECT_EQ(iconOf(cards, i)->getOpacity(), picked ? 255 : 128) << i;
        EXPECT_EQ(frameOf(cards, i)->isEnabled(), picked) << i;
    }
    EXPECT_TRUE(member("m_pMenuItemClose")->isVisible());
    EXPECT_TRUE(member("m_pLabelClose")->isVisible());

    // Closing asks the city HUD for its next entry dialog.
    tap(member("m_pMenuItemClose"));
    ASSERT_EQ(city.count("showNextEntryDialog"), 1u);
    EXPECT_EQ(city.callsOf("showNextEntryDialog")[0].node(), hud);
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);
}

TEST_F(DailyFlipCardsTest, MoreFlipsGrantedKeepThePanelOpen)
{
    CMDailyFlipCards* cards = openCards(R"({"can_get_daily_bonus_num": 1, "daily_bonus_num": 0,
        "new_daily_bonus": [1, 3, 4, 2, 5, 6, 7, 8, 9]})");
    ASSERT_NE(cards, nullptr);
    handleRequest("player.get_daily_bonus_record", [](devserver::GatewayContext&) {
        return JsonValue::parseString(R"({"result": 1, "data": {"can_get_daily_bonus_num": 4,
            "daily_bonus_num": 1}, "tmp_backpack": {"t1": {"iid": "7001", "num": 2}}, "base_data": {}})");
    });
    flip(cards, 0);
    deliverReplies();
    EXPECT_EQ(cards->getFlipsLeft(), 3);
    EXPECT_EQ(lightsOn(), (std::vector<bool> {true, true, true}));
    stepSeconds(3);
    EXPECT_FALSE(cards->isFlipped(1));
}

TEST_F(DailyFlipCardsTest, AFailedFlipShowsTheMessageAndLeavesEverything)
{
    CMDailyFlipCards* cards = openCards();
    ASSERT_NE(cards, nullptr);
    // A refusal, then a failed exchange: neither turns the card, and the
    // flip after the failure still goes alone, with no refresh ahead of it.
    handleRequest("player.get_daily_bonus_record",
        [](devserver::GatewayContext&) { return JsonValue::parseString(R"({"result": 0, "data": 1300})"); });
    flip(cards, 2);
    deliverReplies();
    NUIAlert* alert = dynamic_cast<NUIAlert*>(cards->getChildByTag(CMDailyFlipCards::kAlertTag));
    ASSERT_NE(alert, nullptr);
    alert->removeFromParentAndCleanup(true);
    ASSERT_TRUE(server().server().setFault("gateway", devserver::Fault::Http500, 1));
    flip(cards, 2);
    deliverReplies();
    alert = dynamic_cast<NUIAlert*>(cards->getChildByTag(CMDailyFlipCards::kAlertTag));
    ASSERT_NE(alert, nullptr);
    EXPECT_FALSE(cards->isFlipped(2));
    EXPECT_EQ(cards->getFlipsLeft(), 3);
    EXPECT_EQ(lightsOn(), (std::vector<bool> {true, true, true}));
    EXPECT_EQ(cards->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    stepSeconds(0.5);
    EXPECT_FALSE(faceUp(cards, 2));

    handleRequest("player.get_daily_bonus_record", [](devserver::GatewayContext&) {
        return JsonValue::parseString(R"({"result": 1, "data": {"can_get_daily_bonus_num": 3,
            "daily_bonus_num": 1}, "tmp_backpack": {}, "base_data": {}})");
    });
    server().forgetRequests();
    // The message lies over the cards: the player closes it with its button
    // before the next flip.
    tap(alert->getMenuItemButtonOK());
    EXPECT_EQ(cards->getChildByTag(CMDailyFlipCards::kAlertTag), nullptr);
    flip(cards, 2);
    deliverReplies();
    EXPECT_EQ(flipRequests(), (std::vector<std::string> {"player.get_daily_bonus_record 4"}));
    EXPECT_TRUE(cards->isFlipped(2));
}

TEST_F(DailyFlipCardsTest, WhileEveryFlipFailsTheCloseStillLeadsOn)
{
    CMDailyFlipCards* cards = openCards();
    ASSERT_NE(cards, nullptr);
    EXPECT_FALSE(member("m_pMenuItemClose")->isVisible());
    ASSERT_TRUE(server().server().setFault("gateway", devserver::Fault::Http500));
    flip(cards, 0);
    deliverReplies();
    NUIAlert* alert = dynamic_cast<NUIAlert*>(cards->getChildByTag(CMDailyFlipCards::kAlertTag));
    ASSERT_NE(alert, nullptr);
    alert->removeFromParentAndCleanup(true);
    EXPECT_EQ(cards->getFlipsLeft(), 3);
    // The failed flip shows the close, so the player is never held.
    ASSERT_TRUE(member("m_pMenuItemClose")->isVisible());
    EXPECT_TRUE(member("m_pLabelClose")->isVisible());
    tap(member("m_pMenuItemClose"));
    EXPECT_EQ(city.count("showNextEntryDialog"), 1u);
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);
}

TEST_F(DailyFlipCardsTest, ARefusedFlipOfAnyCodeShowsItsTextAndLeavesTheCloseToLeave)
{
    // Whatever the server answers, a refusal turns no card and spends no
    // flip; its message says why, and once it is closed the cards' own
    // close leads on: cards the server will not turn never hold the player.
    std::vector<vmtest::RefusalText> cases = vmtest::refusalTexts(getLocalizedString("item_hint_008"));
    cases.push_back({"a code the game does not know", devserver::failure(4242), "Unknown Error Code 4242!"});
    for (const vmtest::RefusalText& c : cases) {
        SCOPED_TRACE(c.what);
        CMDailyFlipCards* cards = openCards();
        ASSERT_NE(cards, nullptr);
        const JsonValue refusal = c.reply;
        handleRequest(
            "player.get_daily_bonus_record", [refusal](devserver::GatewayContext&) { return refusal; });
        EXPECT_FALSE(member("m_pMenuItemClose")->isVisible());
        flip(cards, 0);
        deliverReplies();
        NUIAlert* alert = dynamic_cast<NUIAlert*>(cards->getChildByTag(CMDailyFlipCards::kAlertTag));
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(textOf(alert->getLabelText()), c.text);
        tap(alert->getMenuItemButtonOK());
        EXPECT_EQ(cards->getChildByTag(CMDailyFlipCards::kAlertTag), nullptr);
        // Past the reveal's delay nothing has turned by itself either.
        stepSeconds(CMDailyFlipCards::kRevealDelay + 0.5);
        EXPECT_FALSE(cards->isFlipped(0));
        EXPECT_FALSE(faceUp(cards, 0));
        EXPECT_EQ(cards->getFlipsLeft(), 3);
        EXPECT_EQ(lightsOn(), (std::vector<bool> {true, true, true}));
        EXPECT_EQ(cards->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
        ASSERT_TRUE(member("m_pMenuItemClose")->isVisible());
        EXPECT_TRUE(member("m_pLabelClose")->isVisible());
        const std::size_t asked = city.count("showNextEntryDialog");
        tap(member("m_pMenuItemClose"));
        EXPECT_EQ(city.count("showNextEntryDialog"), asked + 1);
        EXPECT_EQ(hud->getChildByTag(1000), nullptr);
    }
}

TEST_F(DailyFlipCardsTest, AFlipsReplyAfterThePanelLeftTouchesNothingFreed)
{
    const auto opened = [this]() -> CCNode* {
        hud = rewardstest::TestHud::create();
        city.hud = hud;
        run(hud);
        return openCards();
    };
    const auto flipFirst = [this](CCNode* cards) { flip(static_cast<CMDailyFlipCards*>(cards), 0); };
    sweepLateReplies({
        {"the panel closed", "player.get_daily_bonus_record", opened, flipFirst,
            [](CCNode* cards) { static_cast<CMDailyFlipCards*>(cards)->onButtonClose(nullptr); }},
        {"the screen gone", "player.get_daily_bonus_record", opened, flipFirst, leaveScene()},
    });
}

}  // namespace
