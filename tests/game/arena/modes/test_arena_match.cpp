// The friend match: the friend list asked for on entering, only friends not
// fought today listed, the start state following the selected friend, the
// battle's reply and the card without the add-friend button.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/sprites/CCSprite.h"
#include "game/arena/arena_panel_test.h"
#include "game/arena/modes/CMArenaMatch.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/lists/HGVList.h"
#include "support/recording_links.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Drives the friend match panel with canned server replies and reads back what it shows, sends and
// stores. ArenaMatchTest seeds the player; a test then installs the list reply, opens the panel
// and advances time in steps, because the rows are filled by ticks and not by the reply itself.
// The reply must be installed before openMatch, which both triggers the list request and delivers
// its answer. Results are read from the panel's nodes, the recorded requests and the shared player
// and battle data.
const char* const kPlayer = R"({"user": {"username": "织田", "population": 100}, "tutorial": {"arena": 1},
    "corp": {"formation": "2001", "leader": "a", "1": "", "2": "a", "3": "", "4": "", "5": "", "6": "", "7": "",
             "8": "", "9": ""},
    "samuri": {"a": {"sid": "1", "lv": 7, "hp": 100, "mhp": 100}},
    "arena": {"kizuna": 25, "today_rivals": []}})";

class ArenaMatchTest : public arenatest::ArenaPanelTest {
protected:
    void SetUp() override
    {
        ArenaPanelTest::SetUp();
        // A failed ASSERT in the base SetUp only leaves that function, so the flag has to be
        // checked here before a server is started on a half-built fixture.
        if (HasFatalFailure())
            return;
        startServer();
        seedPlayer(kPlayer);
    }
    void answerList(const std::string& friends, int result = 1)
    {
        // The lambda captures both values by copy because it runs later, when the panel's request
        // arrives and the arguments are gone.
        handleRequest("arena.refresh_friend_list", [friends, result](devserver::GatewayContext&) {
            JsonValue data;
            data["result"] = result;
            data["data"] = JsonValue::parseString(friends);
            return data;
        });
    }
    CMArenaMatch* openMatch()
    {
        CMArenaMatch* match = childOf<CMArenaMatch>(enter(ArenaLayer::kModeMatch), ArenaHub::kMatchTag);
        // Handling the reply does not yet fill or select a row, so callers step time before they
        // read one.
        deliverReplies();
        return match;
    }
    static CCNode* row(CMArenaMatch* match, int index)
    {
        // Rows are tagged with their position in the filtered list, counted from 0.
        return match->m_pOpponentList->getContainer()->getChildByTag(index);
    }
    static bool startOn(CMArenaMatch* match)
    {
        // Both signs are needed: the item must accept taps and its label must carry the lit
        // colour, told by a red channel of 246.
        return match->m_pMenuItemStartBattle->isEnabled() && match->m_pLabelStartBattle->getColor().r == 246;
    }
};

TEST_F(ArenaMatchTest, OnlyFriendsNotFoughtTodayAreListedAndTheFirstWakesTheStartButton)
{
    // Friend 1 is dropped for a mark of 1, while a missing mark (2) and a mark of 0 (3) both count
    // as not fought.
    answerList(R"([{"uid": "1", "user_name": "甲", "today_battle": 1}, {"uid": "2", "user_name": "乙"},
        {"uid": "3", "user_name": "丙", "today_battle": 0}])");
    CMArenaMatch* match = openMatch();
    ASSERT_NE(match, nullptr) << allLines();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "arena.refresh_friend_list");
    EXPECT_EQ(match->getChildByTag(128), nullptr);
    ASSERT_EQ(match->rivals().size(), 2u);
    EXPECT_EQ(match->rivals()[0]["uid"].stringOrEmpty(), "2");
    EXPECT_EQ(match->rivals()[1]["uid"].stringOrEmpty(), "3");
    // The filter touches rivals() alone; the player's record keeps all three friends, so an index
    // into one is no index into the other.
    EXPECT_EQ(playerData()["arena"]["friends_rivals"].arrayOrEmpty().size(), 3u);
    EXPECT_FALSE(startOn(match));

    // Row 0 filled and selected wakes the start button and the mark; the fire waits for the last row.
    stepSeconds(0.1);
    EXPECT_EQ(text(row(match, 0)->getChildByTag(ArenaRow::kName)), "乙");
    EXPECT_TRUE(startOn(match));
    EXPECT_TRUE(match->m_pSpriteVs->isVisible());
    EXPECT_FALSE(match->m_pParticleFire->isVisible());
    stepSeconds(0.2);
    EXPECT_TRUE(match->m_pParticleFire->isVisible());
    EXPECT_EQ(text(row(match, 1)->getChildByTag(ArenaRow::kName)), "丙");
}

TEST_F(ArenaMatchTest, AnEmptyListSaysWhetherFriendsCameAtAll)
{
    struct Case {
        const char* friends;
        int result;
        // The key of the expected text: one for friends who were all fought, one for no friends,
        // one for a refusal. The refusal carries a friend on purpose, so that only the result can
        // decide.
        const char* tip;
    } cases[] = {
        {R"([{"uid": "1", "today_battle": 1}, {"uid": "2", "today_battle": 2}])", 1, "item_hint_124"},
        {"[]", 1, "town_friendz_hint10014"},
        // A list refused (or never read) says it could not be had.
        {R"([{"uid": "1"}])", 0, "item_hint_009"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.friends);
        answerList(c.friends, c.result);
        CMArenaMatch* match = openMatch();
        ASSERT_NE(match, nullptr) << allLines();
        // As long as the two-row list above needs to light its fire, so the hidden nodes below are
        // not merely late.
        stepSeconds(0.3);
        EXPECT_TRUE(match->_nodeTagTableTips->isVisible());
        EXPECT_EQ(text(match->_labelTagTableTips), getLocalizedString(c.tip));
        EXPECT_FALSE(match->m_pMenuItemStartBattle->isEnabled());
        EXPECT_FALSE(match->m_pParticleFire->isVisible());
        EXPECT_FALSE(match->m_pSpriteVs->isVisible());
    }
}

TEST_F(ArenaMatchTest, ABattleMarksTheFriendFoughtAndOnlyAWinRecordsTheKizuna)
{
    // Static, so the factory lambda can count in it without a capture; each pass sets it back to
    // 0.
    static int battleScenes;
    installSceneFactory(SceneKind::Battle, [](int) -> CCScene* {
        ++battleScenes;
        return CCScene::create();
    });
    answerList(R"([{"uid": "2", "user_name": "乙"}, {"uid": "3", "user_name": "丙"}])");
    for (int result : {1, -1}) {
        SCOPED_TRACE(result);
        battleScenes = 0;
        // Two results are nested here: the outer 1 accepts the request, the inner one is the
        // battle's outcome, 1 for a win and -1 for a loss.
        handleRequest("arena.friend_battle", [result](devserver::GatewayContext&) {
            JsonValue data;
            data["result"] = 1;
            data["data"] = JsonValue::parseString(
                R"({"data": {}, "base": {"result": {"result": )" + std::to_string(result) + "}}}");
            return data;
        });
        // The second pass relies on the fresh list reply, which carries no marks, to list friend 3
        // again after the first battle marked him.
        CMArenaMatch* match = openMatch();
        ASSERT_NE(match, nullptr) << allLines();
        stepSeconds(0.3);
        // Drops the list request, so the count of 1 below is the battle's alone.
        server().forgetRequests();
        // Row 0 is selected by default; choosing row 1 makes the "3" sent below proof that the
        // selection was followed.
        tap(row(match, 1)->getChildByTag(ArenaRow::kButton)->getChildByTag(1));
        tap(match->m_pMenuItemStartBattle);
        deliverReplies();
        ASSERT_EQ(gatewayRequests().size(), 1u);
        EXPECT_EQ(gatewayRequests()[0].params[0].stringOrEmpty(), "3");
        const JsonValue& battle = DatModule::sharedDatModule()->_battleData;
        EXPECT_EQ(battle["data"]["type"].intOrZero(), 2);
        // The 25 is the kizuna seeded in kPlayer. After a loss neither field is set, and intOrZero
        // reads 0.
        EXPECT_EQ(battle["base"]["rewards"]["iid"].intOrZero(), result == 1 ? 900003 : 0);
        EXPECT_EQ(battle["base"]["rewards"]["num"].intOrZero(), result == 1 ? 25 : 0);
        const JsonValue& friends = playerData()["arena"]["friends_rivals"];
        EXPECT_EQ(friends[0]["today_battle"].intOrZero(), 0);
        // The fought mark is set after a loss too, unlike the reward.
        EXPECT_EQ(friends[1]["today_battle"].intOrZero(), 1);
        stepSeconds(1.0);
        EXPECT_EQ(battleScenes, 1);
        EXPECT_EQ(backFromTheBattle(ArenaLayer::kModeMatch), result == 1);
    }
}

TEST_F(ArenaMatchTest, AFriendsCardOffersNoFriendship)
{
    vmtest::Installed<vmtest::RecordingSocialLink> social;
    answerList(R"([{"uid": "2", "user_name": "乙"}])");
    CMArenaMatch* match = openMatch();
    ASSERT_NE(match, nullptr) << allLines();
    stepSeconds(0.3);
    tap(row(match, 0)->getChildByTag(ArenaRow::kInfo)->getChildByTag(1));
    ASSERT_NE(match->getParent()->getChildByTag(CMArenaMatch::kCardTag), nullptr);
    // The order counts as well: the player's data goes out first, then the buttons are hidden.
    EXPECT_EQ(
        social.operations(), (std::vector<std::string> {"setPlayerInfo", "setPlayerCardButtonsVisible"}));
    EXPECT_EQ(social.callsOf("setPlayerCardButtonsVisible")[0].values[0], "false");
    const JsonValue sent = JsonValue::parseString(social.callsOf("setPlayerInfo")[0].values[0]);
    EXPECT_EQ(sent["from_arena"].intOrZero(), 1);
}

}  // namespace
