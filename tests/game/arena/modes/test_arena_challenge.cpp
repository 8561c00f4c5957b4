// The challenge: the rivals asked for on entering, the own row, the start
// state by credits and cool-down on the set clock, the credit purchase and
// the battle's reply.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/CCClock.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/arena/arena_panel_test.h"
#include "game/arena/modes/CMArenaChallenge.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/foundation/data/ReputationTitles.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGVList.h"
#include "support/node_search.h"
#include "support/recording_links.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Drives the challenge panel through its real scene and a local gateway, and checks what it shows,
// what it asks for and what it leaves in the player record. Each test seeds a record, enters the
// arena in challenge mode, delivers the gateway's replies and steps time before it looks at the
// panel. Record, clock and gateway handlers are shared by panel and test, so they are set before
// the step that reads them. The request log is emptied at chosen points, so that a test counts
// only what its own action sent.
constexpr long kNow = 1800000000;

// Builds the player record as JSON text around the three values that decide the start state. The
// time cdTime is absolute on the game clock, not a number of seconds left. The rank of 0 and the
// reputation of 700 are what the own row is checked against.
std::string player(int energy, int limit, long cdTime)
{
    return R"({"user": {"username": "织田", "population": 100, "reputation": 700, "gold": 50},
        "city": {"hq": {"lv": 12}}, "tutorial": {"arena": 1},
        "corp": {"formation": "2001", "leader": "a", "1": "", "2": "a", "3": "", "4": "", "5": "", "6": "",
                 "7": "", "8": "", "9": ""},
        "samuri": {"a": {"sid": "1", "lv": 7, "hp": 100, "mhp": 100}},
        "arena": {"today_rivals": [], "challenge": {"challenge_rank": 0, "energy": )" +
        std::to_string(energy) + R"(, "limit": )" + std::to_string(limit) + R"(, "cd_time": )" +
        std::to_string(cdTime) + "}}}";
}

// Adds a running gateway to the arena ground, with a fixed answer to the request that the panel
// sends on entering. Tests that buy or fight add their own handlers on top.
class ArenaChallengeTest : public arenatest::ArenaPanelTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base set-up returns only from that function, so it has to be
        // asked for here before going on without a ground.
        ArenaPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        startServer();
        // The second rival has rank 0 on purpose: the same number reads differently in a rival's
        // row and in the own row.
        handleRequest("arena.refresh_challenge_list", [](devserver::GatewayContext&) {
            JsonValue data;
            data["result"] = 1;
            data["data"] = JsonValue::parseString(R"([
                {"uid": "31", "sid": "1", "user_name": "上杉", "hq_level": 18, "reputation": 2400, "challenge_rank": 4},
                {"uid": "32", "sid": "1", "user_name": "武田", "hq_level": 17, "reputation": 10, "challenge_rank": 0}])");
            return data;
        });
    }
    // Seeds the record before entering, because the panel reads it as it opens. The log is emptied
    // in between, so the first request found afterwards is the one that entering sent. The closing
    // 0.3 seconds let the two rows fill and the first be selected, which callers rely on. Returns
    // null when the scene or the panel did not come up, so callers assert on it first.
    CMArenaChallenge* openChallenge(int energy, int limit, long cdTime)
    {
        seedPlayer(player(energy, limit, cdTime));
        server().forgetRequests();
        CMArenaChallenge* challenge =
            childOf<CMArenaChallenge>(enter(ArenaLayer::kModeChallenge), ArenaHub::kChallengeTag);
        deliverReplies();
        stepSeconds(0.3);
        return challenge;
    }
    // True only when all four signs agree: button, caption colour, the "vs" picture and the fire.
    // A false result therefore says that at least one is off, not that all are.
    static bool startOpen(CMArenaChallenge* challenge)
    {
        return challenge->m_pMenuItemStartBattle->isEnabled() &&
            challenge->m_pLabelStartBattle->getColor().r == 246 && challenge->m_pSpriteVs->isVisible() &&
            challenge->m_pParticleFire->getScale() > 0;
    }
    // Rows are tagged by their index from 0. The result is null for a row that was not built.
    static CCNode* row(CMArenaChallenge* challenge, int index)
    {
        return challenge->m_pRivalList->getContainer()->getChildByTag(index);
    }
};

TEST_F(ArenaChallengeTest, RivalsAndTheOwnRowShowReputationsTitlesAndRanks)
{
    CMArenaChallenge* challenge = openChallenge(3, 5, 0);
    ASSERT_NE(challenge, nullptr) << allLines();
    // Stops the test here if nothing was sent, since the next line indexes the log.
    ASSERT_FALSE(gatewayRequests().empty());
    EXPECT_EQ(gatewayRequests()[0].name, "arena.refresh_challenge_list");
    // The rivals in the reply are kept in the record under the arena's own key, separate from the
    // league's "today_rivals".
    EXPECT_EQ(playerData()["arena"]["challenge_rivals"].arrayOrEmpty().size(), 2u);
    CCNode* first = row(challenge, 0);
    ASSERT_NE(first, nullptr);
    CCNode* figures = first->getChildByTag(ArenaRow::kFigures);
    EXPECT_EQ(text(figures->getChildByTag(2)), "2400");
    // The expected title comes from the same lookup over the title table, so the check follows the
    // table and not a fixed text.
    EXPECT_EQ(text(figures->getChildByTag(4)), getReputationTitle(2400));
    EXPECT_EQ(text(first->getChildByTag(ArenaRow::kPlace)), "4");
    // A rival's rank shows as it comes; the own row's "N/A" below 1.
    EXPECT_EQ(text(row(challenge, 1)->getChildByTag(ArenaRow::kPlace)), "0");
    // The own row does not belong to the list; it hangs under its own node with tag 1.
    CCNode* own = challenge->m_pNodePlayer->getChildByTag(1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(text(own->getChildByTag(ArenaRow::kPlace)), "N/A");
    EXPECT_EQ(text(own->getChildByTag(ArenaRow::kFigures)->getChildByTag(2)), "700");
    // The first rival is selected without a tap.
    EXPECT_EQ(challenge->selectedRival(), 0);
}

// At the design size the rivals' window holds whole rows: no row peeks
// out at its foot, and the own row stands below the window, apart from it.
TEST_F(ArenaChallengeTest, TheRivalWindowHoldsWholeRowsAboveTheOwnRow)
{
    CMArenaChallenge* challenge = openChallenge(3, 5, 0);
    ASSERT_NE(challenge, nullptr) << allLines();
    CCNode* first = row(challenge, 0);
    ASSERT_NE(first, nullptr);
    const float rowHeight = first->getContentSize().height;
    // A height of zero would turn the remainder below into not-a-number.
    ASSERT_GT(rowHeight, 0);
    const float window = challenge->m_pRivalList->getContentSize().height;
    // Without this check a window of height 0 would pass the next one, because its remainder is 0
    // too.
    EXPECT_GE(window, rowHeight);
    EXPECT_FLOAT_EQ(std::fmod(window, rowHeight), 0.0f)
        << window << " points of " << rowHeight << "-point rows";
    CCNode* own = challenge->m_pNodePlayer->getChildByTag(1);
    ASSERT_NE(own, nullptr);
    // The two nodes have different parents, so both edges are compared in world space. The own row
    // is taken to be as high as a rival's row, which puts its top one row height above its node's
    // origin.
    const float ownTop = challenge->m_pNodePlayer->convertToWorldSpace(CCPoint(0, rowHeight)).y;
    EXPECT_LT(ownTop, challenge->m_pRivalList->convertToWorldSpace(CCPoint(0, 0)).y);
}

TEST_F(ArenaChallengeTest, TheStartStateFollowsCreditsAndTheCoolDownOnTheClock)
{
    // The field coolDownLeft counts seconds from kNow, with 0 for none. The start needs a credit
    // and no cool-down: 3/5 opens it, while 0/5 or 5 seconds left keep it shut. The purchase
    // depends on the credits alone and goes off only at 5/5.
    struct Case {
        int energy, limit;
        long coolDownLeft;
        bool openAtFirst;
        bool purchaseOn;
    } cases[] = {
        {3, 5, 0, true, true},
        {0, 5, 0, false, true},
        {5, 5, 0, true, false},
        {3, 5, 5, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.energy) + "/" + std::to_string(c.limit) + " cool " +
            std::to_string(c.coolDownLeft));
        // The cool-down case moves the clock on, so every case first puts it back.
        CCClock::set(kNow, 0);
        // Seconds left become an absolute time here: 5 left gives 1800000005, while 0 stays 0 and
        // means no cool-down.
        CMArenaChallenge* challenge =
            openChallenge(c.energy, c.limit, c.coolDownLeft ? kNow + c.coolDownLeft : 0);
        ASSERT_NE(challenge, nullptr) << allLines();
        EXPECT_EQ(
            text(challenge->m_pLabelEnergyCounter), std::to_string(c.energy) + "/" + std::to_string(c.limit));
        EXPECT_EQ(startOpen(challenge), c.openAtFirst);
        EXPECT_EQ(challenge->m_pButtonPurchaseEnergy->isEnabled(), c.purchaseOn);
        if (!c.coolDownLeft)
            continue;
        // The countdown runs every second; when it passes, the start opens.
        EXPECT_TRUE(challenge->m_pLabelCoolDownTime->isVisible());
        // It says what it counts down: its caption from the string table
        // shows with it, on its left, clear of the time.
        const std::vector<CCLabelTTF*> captions =
            vmtest::findAll<CCLabelTTF>(challenge->m_pLabelCoolDownTime);
        std::vector<std::string> texts;
        for (CCLabelTTF* label : captions)
            if (label->isVisible())
                texts.push_back(label->getString());
        // An empty table entry would match a blank caption, and the comparison below would prove
        // nothing.
        ASSERT_FALSE(getLocalizedString("arena_challenge_cooldown").empty());
        // Comparing the whole list also catches a second visible label under the time.
        EXPECT_EQ(texts, std::vector<std::string> {getLocalizedString("arena_challenge_cooldown")});
        for (CCLabelTTF* caption : captions) {
            const CCRect time = challenge->m_pLabelCoolDownTime->boundingBox();
            // The caption is a descendant of the time label, while boundingBox is in the space of
            // the label's parent. The caption's right edge goes through world space into that
            // parent's space, so that the two x values can be compared.
            const CCPoint right = challenge->m_pLabelCoolDownTime->getParent()->convertToNodeSpace(
                caption->convertToWorldSpace(CCPoint(caption->getContentSize().width, 0)));
            EXPECT_LE(right.x, time.getMinX()) << "the caption on the time's left";
        }
        // One second past the end, 1800000006, with enough frames after it for the countdown's
        // next one-second update to run.
        CCClock::set(kNow + c.coolDownLeft + 1, 0);
        stepSeconds(1.1);
        EXPECT_FALSE(challenge->m_pLabelCoolDownTime->isVisible());
        EXPECT_TRUE(startOpen(challenge));
    }
}

TEST_F(ArenaChallengeTest, BuyingACreditAsksFirstAndTheLimitTurnsThePurchaseOff)
{
    handleRequest("arena.buy_challenge_credit", [](devserver::GatewayContext&) {
        JsonValue data;
        data["result"] = 1;
        // The reply carries the new credit count but no limit, so the "5/5" expected below also
        // shows that the limit of the record survives the merge.
        data["base_data"] = JsonValue::parseString(R"({"arena": {"challenge": {"energy": 5}}})");
        return data;
    });
    CMArenaChallenge* challenge = openChallenge(4, 5, 0);
    ASSERT_NE(challenge, nullptr) << allLines();
    // Drops the list request sent on entering, so that the log shows only what the purchase sends.
    server().forgetRequests();
    challenge->onButtonPurchaseExtraEnergy(nullptr);
    NUIAlertView* question = nullptr;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(challenge->getChildren(), child)
    {
        if (auto* view = dynamic_cast<NUIAlertView*>(child))
            question = view;
    }
    ASSERT_NE(question, nullptr);
    // Delivering before the answer to the question shows that the press alone sends nothing.
    deliverReplies();
    EXPECT_TRUE(gatewayRequests().empty());
    question->onButtonOk(nullptr);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "arena.buy_challenge_credit");
    EXPECT_EQ(text(challenge->m_pLabelEnergyCounter), "5/5");
    EXPECT_FALSE(challenge->m_pButtonPurchaseEnergy->isEnabled());
}

TEST_F(ArenaChallengeTest, APurchaseTextIsFilledNotFormatted)
{
    DatModule* data = DatModule::sharedDatModule();
    // Only the first marker takes the number and all else stays as text: with 10, "%s%d%n" gives
    // "10%d%n". A printf-style call would look for arguments that are not there. A text with no
    // marker comes back unchanged.
    struct Case {
        const char* text;
        const char* shown;
    } cases[] = {
        {"花%d元宝", "花10元宝"},
        {"%s%d%n", "10%d%n"},
        {"无标记", "无标记"},
    };
    for (const Case& c : cases) {
        // Replaces the string table as a whole, so from here on it holds this one entry.
        data->_stringList =
            JsonValue::parseString(std::string(R"({"StringList": {"String": [{"ID": "arena_revolt_buy",
            "string_sc": ")") +
                c.text + R"("}]}})");
        EXPECT_EQ(creditPurchaseText(10), c.shown);
    }
}

TEST_F(ArenaChallengeTest, AWinRecordsTheReputationWonAndALossNothing)
{
    // Static, so that the factory can count without capturing anything.
    static int battleScenes;
    installSceneFactory(SceneKind::Battle, [](int) -> CCScene* {
        ++battleScenes;
        return CCScene::create();
    });
    for (int result : {1, -1}) {
        SCOPED_TRACE(result);
        battleScenes = 0;
        handleRequest("arena.challenge_battle", [result](devserver::GatewayContext&) {
            JsonValue data;
            data["result"] = 1;
            // The reply names 33 reputation for the loss as well, so only the result can explain
            // why a loss records nothing.
            data["data"] = JsonValue::parseString(R"({"data": {}, "base": {"result": {"result": )" +
                std::to_string(result) + R"(, "reputation": 33}}})");
            return data;
        });
        CMArenaChallenge* challenge = openChallenge(3, 5, 0);
        ASSERT_NE(challenge, nullptr) << allLines();
        server().forgetRequests();
        // Picks the second rival, because the first is selected anyway and would not show that the
        // tap counted.
        tap(row(challenge, 1)->getChildByTag(ArenaRow::kButton)->getChildByTag(1));
        tap(challenge->m_pMenuItemStartBattle);
        deliverReplies();
        ASSERT_EQ(gatewayRequests().size(), 1u);
        EXPECT_EQ(gatewayRequests()[0].params[0].stringOrEmpty(), "32");
        const JsonValue& battle = DatModule::sharedDatModule()->_battleData;
        EXPECT_EQ(battle["data"]["type"].intOrZero(), 4);
        // A win is kept as a reward item with the reputation as its number, 33. After a loss the
        // missing fields read as 0.
        EXPECT_EQ(battle["base"]["rewards"]["iid"].intOrZero(), result == 1 ? 900006 : 0);
        EXPECT_EQ(battle["base"]["rewards"]["num"].intOrZero(), result == 1 ? 33 : 0);
        // Gives the change of scene time to reach the factory, which is called once.
        stepSeconds(1.0);
        EXPECT_EQ(battleScenes, 1);
        // Enters the arena anew on the battle data just kept, so the box of rewards shows after
        // the win and not after the loss.
        EXPECT_EQ(backFromTheBattle(ArenaLayer::kModeChallenge), result == 1);
    }
}

// The card lies on the hub, over the challenge's neighbours, yet it is the
// challenge's: while it shows, another row behind it opens nothing, and it
// closes with the challenge.
TEST_F(ArenaChallengeTest, TheCardGoesOnTheHubFilledAsAChallengeRivalAndClosesWithTheChallenge)
{
    // Stands in for the social feature and records its calls, so it has to be in place before the
    // card opens.
    vmtest::Installed<vmtest::RecordingSocialLink> social;
    CMArenaChallenge* challenge = openChallenge(3, 5, 0);
    ASSERT_NE(challenge, nullptr) << allLines();
    tap(row(challenge, 0)->getChildByTag(ArenaRow::kInfo)->getChildByTag(1));
    ASSERT_NE(challenge->getParent()->getChildByTag(CMArenaChallenge::kCardTag), nullptr);
    ASSERT_EQ(social.count("setRevoltPlayerInfo"), 1u);
    // The call is copied out, so it does not depend on the list that callsOf returns.
    const vmtest::LinkCall call = social.callsOf("setRevoltPlayerInfo")[0];
    EXPECT_EQ(JsonValue::parseString(call.values[0])["from_arena"].intOrZero(), 1);
    EXPECT_EQ(call.values[1], "1");

    tap(row(challenge, 1)->getChildByTag(ArenaRow::kInfo)->getChildByTag(1));
    EXPECT_EQ(social.count("setRevoltPlayerInfo"), 1u) << "no second card over the first";
    // The hub is fetched first, because the panel may no longer exist once it is removed from its
    // parent.
    CCNode* hub = challenge->getParent();
    challenge->removeFromParentAndCleanup(true);
    EXPECT_EQ(hub->getChildByTag(CMArenaChallenge::kCardTag), nullptr)
        << "the card closes with the challenge";
}

}  // namespace
