// The arena's panels against replies that come after they left the screen:
// the panel closed by the hub's back button or the arena scene gone, before
// a refresh's, a ranking's, a purchase's, a friend list's or a battle's
// reply (answered and refused).
#include <gtest/gtest.h>

#include "arena_panel_test.h"
#include "game/arena/modes/CMArenaChallenge.h"
#include "game/arena/modes/CMArenaLeague.h"
#include "game/arena/modes/CMArenaMatch.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;

namespace {

// One record serves every row of the sweep, so it holds what each request needs: two rivals of the
// day for the league, a friend with status 1 and no battle noted against them for the match, and
// 500 gold against a refresh cost of 10. The challenge energy is 4 of 5, which leaves credits to
// fight with and room to buy one more. The formation has its leader "a" in slot 2, at full hp.
const char* const kLateRepliesPlayer = R"({"user": {"username": "织田", "population": 100, "reputation": 700,
    "gold": 500}, "city": {"hq": {"lv": 12}}, "tutorial": {"arena": 1},
    "corp": {"formation": "2001", "leader": "a", "1": "", "2": "a", "3": "", "4": "", "5": "", "6": "",
             "7": "", "8": "", "9": ""},
    "formation": {"2001": 3},
    "samuri": {"a": {"sid": "1", "lv": 7, "hp": 100, "mhp": 100}},
    "friends": [{"uuid": "30001", "status": 1, "can_help": 0}],
    "arena": {"refresh_gold_cost": 10, "score_bonus": 5, "today_rivals": [
        {"uid": "301", "sid": "1", "user_name": "伊达", "hq_level": 16, "score": 120, "rate": 55},
        {"uid": "302", "sid": "1", "user_name": "岛津", "hq_level": 20, "score": 90, "rate": 0}],
              "challenge": {"challenge_rank": 3, "energy": 4, "limit": 5, "cd_time": 0}}})";

// Opens an arena mode for each case and keeps the layer and hub just opened in the fixture, where
// the closures built by the test find them later. The two openers differ in whether the opening
// replies have been delivered.
class ArenaLateReplyTest : public arenatest::ArenaPanelTest {
protected:
    // The arena in `mode` on a fresh screen, its opening replies handled; the
    // sub-panel under `tag`.
    CCNode* openMode(int mode, int tag)
    {
        // Seeded before entering, so that gold, credits or battles spent by an earlier case don't
        // carry over into this one.
        seedPlayer(kLateRepliesPlayer);
        layer = enter(mode);
        main = childOf<CMArenaMain>(layer, ArenaHub::kMainTag);
        deliverReplies();
        stepSeconds(0.5);
        // Drops the opening requests from the server's record; what it holds afterwards comes from
        // the action under test.
        server().forgetRequests();
        return childOf<CCNode>(layer, tag);
    }
    // The arena in `mode` on a fresh screen, its opening request still out.
    CCNode* enterMode(int mode, int tag)
    {
        // Nothing is delivered or forgotten here, because the request sent on entering is itself
        // the one whose reply must come late.
        seedPlayer(kLateRepliesPlayer);
        layer = enter(mode);
        main = childOf<CMArenaMain>(layer, ArenaHub::kMainTag);
        return childOf<CCNode>(layer, tag);
    }
    // The first rival of a page's list chosen and fought; a warning about
    // the lineup, when the page gives one, confirmed.
    template <class Page> void fightFirst(Page* page, HGVList* list)
    {
        // Lists fill their rows over several ticks, so time has to pass before row 0 is looked up.
        stepSeconds(0.3);
        tap(list->getContainer()->getChildByTag(0)->getChildByTag(ArenaRow::kButton)->getChildByTag(1));
        tap(page->m_pMenuItemStartBattle);
        // With no warning up, the search comes back empty and the loop does nothing.
        for (NUIAlertView* warning : vmtest::findAll<NUIAlertView>(page))
            warning->onButtonOk(nullptr);
    }
    std::function<void(CCNode*)> back()
    {
        // Captures the fixture and not the hub: the case table is built while `main` is still
        // null, and each opening replaces it, so it must be read when the step runs.
        return [this](CCNode*) { main->onButtonBack(); };
    }

    // Borrowed pointers, set again by each opening; nothing here retains them, so they are good
    // only while that arena stands.
    ArenaLayer* layer = nullptr;
    CMArenaMain* main = nullptr;
};

TEST_F(ArenaLateReplyTest, RepliesAfterTheirPanelLeftTouchNothingFreed)
{
    startServer();
    const auto league = [this] { return openMode(ArenaLayer::kModeLeague, ArenaHub::kLeagueTag); };
    const auto challenge = [this] { return openMode(ArenaLayer::kModeChallenge, ArenaHub::kChallengeTag); };
    // The rankings ask for their list as they open over the league.
    const auto ranking = [this]() -> CCNode* {
        // The opening runs first, so `main` is tested after it has been set for this case.
        if (!openMode(ArenaLayer::kModeLeague, ArenaHub::kLeagueTag) || !main)
            return nullptr;
        main->onButtonRanking();
        return childOf<CCNode>(layer, ArenaHub::kRankingTag);
    };
    // For cases where opening the panel has already sent the request, leaving nothing more to do.
    const auto asked = [](CCNode*) {};
    const auto refresh = [](CCNode* panel) {
        static_cast<CMArenaLeague*>(panel)->onButtonRefresh(nullptr, 0);
    };
    // The purchase takes two steps: the button raises a question as a direct child of the page,
    // and its OK confirms the buying.
    const auto buyCredit = [](CCNode* panel) {
        auto* page = static_cast<CMArenaChallenge*>(panel);
        page->onButtonPurchaseExtraEnergy(nullptr);
        CCObject* child = nullptr;
        CCARRAY_FOREACH(page->getChildren(), child)
        {
            if (auto* question = dynamic_cast<NUIAlertView*>(child)) {
                question->onButtonOk(nullptr);
                // Stops at the first question, so one purchase is confirmed and the children
                // aren't walked on after an answer that may change them.
                return;
            }
        }
    };
    // The battle a fight's reply switches to.
    installSceneFactory(SceneKind::Battle, [](int) -> CCScene* { return CCScene::create(); });
    const auto match = [this] { return openMode(ArenaLayer::kModeMatch, ArenaHub::kMatchTag); };
    // The same panel as `match`, but with its friend list still awaited; a fight needs `match`,
    // whose rows are already filled.
    const auto matchList = [this] { return enterMode(ArenaLayer::kModeMatch, ArenaHub::kMatchTag); };
    const auto challengeList = [this] {
        return enterMode(ArenaLayer::kModeChallenge, ArenaHub::kChallengeTag);
    };
    // The cast is unchecked, so a row must pair this step with an opener that returns the league's
    // panel; the other fights are bound to their panels likewise.
    const auto fightLeague = [this](CCNode* panel) {
        auto* page = static_cast<CMArenaLeague*>(panel);
        fightFirst(page, page->m_pOpponentList);
    };
    const auto fightChallenge = [this](CCNode* panel) {
        auto* page = static_cast<CMArenaChallenge*>(panel);
        fightFirst(page, page->m_pRivalList);
    };
    const auto fightFriend = [this](CCNode* panel) {
        auto* page = static_cast<CMArenaMatch*>(panel);
        fightFirst(page, page->m_pOpponentList);
    };
    // Each row gives a label, the request held back, how to open the panel, how to send the
    // request and how to leave. The request name must be the one that the opener or the action
    // really sends.
    sweepLateReplies({
        {"a league refresh, the league closed", "arena.refresh_enemy_list", league, refresh, back()},
        {"a league refresh, the screen gone", "arena.refresh_enemy_list", league, refresh, leaveScene()},
        {"the rankings, closed", "arena.refresh_rank_list", ranking, asked, back()},
        {"the rankings, the screen gone", "arena.refresh_rank_list", ranking, asked, leaveScene()},
        {"the challenge list, the challenge closed", "arena.refresh_challenge_list", challengeList, asked,
            back()},
        {"the challenge list, the screen gone", "arena.refresh_challenge_list", challengeList, asked,
            leaveScene()},
        {"a challenge credit, the challenge closed", "arena.buy_challenge_credit", challenge, buyCredit,
            back()},
        {"a challenge credit, the screen gone", "arena.buy_challenge_credit", challenge, buyCredit,
            leaveScene()},
        {"a league battle, the league closed", "arena.today_battle", league, fightLeague, back()},
        {"a challenge battle, the screen gone", "arena.challenge_battle", challenge, fightChallenge,
            leaveScene()},
        {"the friends to fight, the match closed", "arena.refresh_friend_list", matchList, asked, back()},
        {"a friend's battle, the screen gone", "arena.friend_battle", match, fightFriend, leaveScene()},
    });
}

}  // namespace
