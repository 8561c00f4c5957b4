// The arena after a reply that could not be read: the request went through
// on the server, its reply was spoilt, and the game read the player's data
// again. What every panel of the arena then shows is what the server holds:
// the hub's figures, the league's summary (won and lost, the rate, the
// streak, today's and the week's scores) and each mode's rivals, with the
// words that the action may have gone through.
#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "arena_panel_test.h"
#include "game/arena/modes/CMArenaChallenge.h"
#include "game/arena/modes/CMArenaLeague.h"
#include "game/arena/modes/CMArenaMatch.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGVList.h"
#include "tools/devserver/DevServer.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

class ArenaRereadTest : public arenatest::ArenaPanelTest {
protected:
    void SetUp() override
    {
        ArenaPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        // A reply read would lead to the battle; none is read here.
        installSceneFactory(SceneKind::Battle, [](int) -> CCScene* { return CCScene::create(); });
        veteran = JsonValue::parseFile(VM_DEVSERVER_CONTENT_DIR "/players/veteran.json");
        ASSERT_TRUE(veteran.holdsObject());
        veteran["tutorial"]["arena"] = 1;
        ASSERT_NO_FATAL_FAILURE(startServer());
    }

    JsonValue record()
    {
        JsonValue held;
        EXPECT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, held));
        return held;
    }

    // The uids of the rivals a mode's list shows, top to bottom, once its
    // rows are filled.
    static std::vector<std::string> listedUids(ArenaRivalPanel* panel)
    {
        std::vector<std::string> uids;
        for (const JsonValue& rival : panel->rivals())
            uids.push_back(rival["uid"].stringOrEmpty());
        return uids;
    }
    static std::vector<std::string> listedNames(HGVList* list, size_t count)
    {
        std::vector<std::string> names;
        for (size_t i = 0; i < count; ++i) {
            CCNode* row = list->getContainer()->getChildByTag(static_cast<int>(i));
            names.push_back(row ? text(row->getChildByTag(ArenaRow::kName)) : "<no row>");
        }
        return names;
    }

    // The hub's figures and the league's summary, as `held` has them.
    void expectHubShows(CMArenaMain* main, const JsonValue& held)
    {
        const JsonValue& arena = held["arena"];
        EXPECT_EQ(text(main->_labelWinningPercentage), leagueRecordText(arena));
        EXPECT_EQ(text(main->m_pLabelContinuousWinning),
            getLocalizedString("arena_winningstreak_001") +
                std::to_string(arena["series_success"].intOrZero()) +
                getLocalizedString("arena_winningstreak_002"));
        EXPECT_EQ(text(main->_labelDailyScoreValue), std::to_string(arena["today_score"].intOrZero()));
        EXPECT_EQ(text(main->_labelWeeklyScoreValue), std::to_string(arena["score"].intOrZero()));
        EXPECT_EQ(text(main->m_pLabelGold), std::to_string(held["user"]["gold"].intOrZero()));
        EXPECT_EQ(text(main->m_pLabelKizuna), std::to_string(held["user"]["kizuna"].intOrZero()));
        EXPECT_EQ(text(main->m_pLabelChallengeReputationValue),
            std::to_string(held["user"]["reputation"].intOrZero()));
    }

    // The words shown over the arena: the action may have gone through, and
    // the figures are the server's.
    std::string shownAlert()
    {
        for (NUIAlert* alert : vmtest::findAll<NUIAlert>(director->getRunningScene()))
            return labelOf(alert->getLabelText());
        return "<no alert>";
    }
    static std::string labelOf(CCNode* label) { return text(label); }

    // The first rival of a mode's list chosen and fought; the wounded
    // formation's warning, when it comes, confirmed.
    void fightFirst(ArenaRivalPanel* panel, HGVList* list)
    {
        tap(list->getContainer()->getChildByTag(0)->getChildByTag(ArenaRow::kButton)->getChildByTag(1));
        tap(panel->m_pMenuItemStartBattle);
        for (NUIAlertView* warning : vmtest::findAll<NUIAlertView>(panel))
            warning->onButtonOk(nullptr);
    }

    JsonValue veteran;
};

TEST_F(ArenaRereadTest, EveryArenaRequestWhoseReplyIsSpoiltShowsTheServersRecordOnItsPanels)
{
    struct Case {
        const char* request;
        int mode;
        int tag;
        // Makes the mode's panel send `request`.
        std::function<void(ArenaRivalPanel*)> send;
        // What the server's record shows of the request having gone through.
        std::function<bool(const JsonValue& before, const JsonValue& after)> wentThrough;
    };
    const Case cases[] = {
        {"arena.today_battle", ArenaLayer::kModeLeague, ArenaHub::kLeagueTag,
            [&](ArenaRivalPanel* panel) {
                fightFirst(panel, static_cast<CMArenaLeague*>(panel)->m_pOpponentList);
            },
            [](const JsonValue& before, const JsonValue& after) {
                return after["arena"]["success"].intOrZero() + after["arena"]["failure"].intOrZero() ==
                    before["arena"]["success"].intOrZero() + before["arena"]["failure"].intOrZero() + 1;
            }},
        {"arena.refresh_enemy_list", ArenaLayer::kModeLeague, ArenaHub::kLeagueTag,
            [](ArenaRivalPanel* panel) { static_cast<CMArenaLeague*>(panel)->onButtonRefresh(nullptr, 0); },
            [](const JsonValue& before, const JsonValue& after) {
                return after["user"]["gold"].intOrZero() < before["user"]["gold"].intOrZero();
            }},
        {"arena.friend_battle", ArenaLayer::kModeMatch, ArenaHub::kMatchTag,
            [&](ArenaRivalPanel* panel) {
                fightFirst(panel, static_cast<CMArenaMatch*>(panel)->m_pOpponentList);
            },
            [](const JsonValue& before, const JsonValue& after) {
                return !(after["arena"]["friend_battles"] == before["arena"]["friend_battles"]);
            }},
        {"arena.challenge_battle", ArenaLayer::kModeChallenge, ArenaHub::kChallengeTag,
            [&](ArenaRivalPanel* panel) {
                fightFirst(panel, static_cast<CMArenaChallenge*>(panel)->m_pRivalList);
            },
            [](const JsonValue& before, const JsonValue& after) {
                return after["arena"]["challenge"]["energy"].intOrZero() ==
                    before["arena"]["challenge"]["energy"].intOrZero() - 1;
            }},
        {"arena.buy_challenge_credit", ArenaLayer::kModeChallenge, ArenaHub::kChallengeTag,
            [](ArenaRivalPanel* panel) {
                static_cast<CMArenaChallenge*>(panel)->onConfirmBuyCredit(nullptr);
            },
            [](const JsonValue& before, const JsonValue& after) {
                return after["arena"]["challenge"]["energy"].intOrZero() ==
                    before["arena"]["challenge"]["energy"].intOrZero() + 1;
            }},
    };
    // Replies the server sent after carrying the request out, spoilt on the way.
    const struct {
        const char* name;
        devserver::Fault fault;
    } spoilt[] = {{"another batch's reply", devserver::Fault::OtherReply},
        {"a body cut short", devserver::Fault::CutShort}};
    for (const Case& c : cases) {
        for (const auto& how : spoilt) {
            SCOPED_TRACE(std::string(c.request) + ", " + how.name);
            ASSERT_NO_FATAL_FAILURE(seedPlayer(veteran.toCompactString()));
            ArenaLayer* layer = enter(c.mode);
            ASSERT_NE(layer, nullptr);
            auto* main = childOf<CMArenaMain>(layer, ArenaHub::kMainTag);
            auto* panel = childOf<ArenaRivalPanel>(layer, c.tag);
            ASSERT_NE(main, nullptr);
            ASSERT_NE(panel, nullptr);
            deliverReplies();
            stepSeconds(0.6);
            ASSERT_FALSE(panel->rivals().empty()) << "no rival to fight";
            const JsonValue before = record();

            ASSERT_TRUE(server().server().setFault("gateway", how.fault, 1, {c.request}));
            c.send(panel);
            deliverReplies();
            // The lists dealt again fill one row a tick.
            stepSeconds(0.2 + 0.1 * static_cast<double>(panel->rivals().size() + 1));
            deliverReplies();
            // The hub's figures count up to the new ones.
            stepSeconds(ArenaHubPanel::kCountSeconds + 0.5);
            EXPECT_EQ(server().server().faultsFired(), 1);
            server().server().clearFaults();

            const JsonValue after = record();
            ASSERT_TRUE(c.wentThrough(before, after)) << "the server did not carry the request out";
            EXPECT_EQ(shownAlert(), getLocalizedString("net_reply_unread_reread"));
            EXPECT_NE(dynamic_cast<ArenaScene*>(director->getRunningScene()), nullptr) << "the arena left";
            expectHubShows(main, after);

            // The mode's rivals as the server deals them now: the league's
            // of the day, the friends (status 1) not fought today; the
            // challenge's are the world's by reputation, which no request
            // here changes, and its own figures are the credits and the
            // player's reputation.
            if (c.mode == ArenaLayer::kModeLeague) {
                std::vector<std::string> expected;
                for (const JsonValue& rival : after["arena"]["today_rivals"].arrayOrEmpty())
                    expected.push_back(rival["uid"].stringOrEmpty());
                EXPECT_EQ(listedUids(panel), expected);
            } else if (c.mode == ArenaLayer::kModeMatch) {
                std::vector<std::string> expected;
                for (const JsonValue& relation : after["friends"].arrayOrEmpty())
                    if (relation["status"].intOrZero() == 1 &&
                        after["arena"]["friend_battles"][relation["uuid"].stringOrEmpty()].holdsNull())
                        expected.push_back(relation["uuid"].stringOrEmpty());
                EXPECT_EQ(listedUids(panel), expected);
            } else {
                auto* challenge = static_cast<CMArenaChallenge*>(panel);
                const JsonValue& held = after["arena"]["challenge"];
                EXPECT_EQ(text(challenge->m_pLabelEnergyCounter),
                    std::to_string(held["energy"].intOrZero()) + "/" +
                        std::to_string(held["limit"].intOrZero()));
                CCNode* own = challenge->m_pNodePlayer->getChildByTag(1);
                ASSERT_NE(own, nullptr);
                EXPECT_EQ(text(own->getChildByTag(ArenaRow::kFigures)->getChildByTag(2)),
                    std::to_string(after["user"]["reputation"].intOrZero()));
            }
            // Every row filled with its rival's name.
            std::vector<std::string> names;
            for (const JsonValue& rival : panel->rivals())
                names.push_back(rival["user_name"].stringOrEmpty());
            HGVList* list = c.mode == ArenaLayer::kModeChallenge
                ? static_cast<CMArenaChallenge*>(panel)->m_pRivalList
                : c.mode == ArenaLayer::kModeMatch ? static_cast<CMArenaMatch*>(panel)->m_pOpponentList
                                                   : static_cast<CMArenaLeague*>(panel)->m_pOpponentList;
            EXPECT_EQ(listedNames(list, names.size()), names);
            EXPECT_EQ(list->getContainer()->getChildrenCount(), names.size());
        }
    }
}

// A list the arena only reads, its reply spoilt: nothing may have gone
// through, so nothing is read again and the panel says its list could not be
// had, never that an action may have gone through.
TEST_F(ArenaRereadTest, AListThatCouldNotBeReadSaysSoAndReadsNothingAgain)
{
    const struct {
        const char* request;
        int mode;
        int tag;
        // The words the panel shows in place of its list.
        std::function<std::string(ArenaLayer*)> shown;
        const char* key;
    } cases[] = {
        {"arena.refresh_friend_list", ArenaLayer::kModeMatch, ArenaHub::kMatchTag,
            [](ArenaLayer* layer) {
                return text(childOf<CMArenaMatch>(layer, ArenaHub::kMatchTag)->_labelTagTableTips);
            },
            "item_hint_009"},
        {"arena.refresh_challenge_list", ArenaLayer::kModeChallenge, ArenaHub::kChallengeTag,
            [](ArenaLayer* layer) {
                return text(childOf<CMArenaChallenge>(layer, ArenaHub::kChallengeTag)->_labelTagTableTips);
            },
            "item_hint_009"},
    };
    const devserver::Fault faults[] = {
        devserver::Fault::Garbage, devserver::Fault::OtherReply, devserver::Fault::Http503};
    for (const auto& c : cases) {
        for (devserver::Fault fault : faults) {
            SCOPED_TRACE(std::string(c.request) + ", " + devserver::faultName(fault));
            ASSERT_NO_FATAL_FAILURE(seedPlayer(veteran.toCompactString()));
            ASSERT_TRUE(server().server().setFault("gateway", fault, 1, {c.request}));
            server().forgetRequests();
            ArenaLayer* layer = enter(c.mode);
            ASSERT_NE(layer, nullptr);
            deliverReplies();
            stepSeconds(0.5);
            EXPECT_EQ(server().server().faultsFired(), 1);
            server().server().clearFaults();
            EXPECT_EQ(c.shown(layer), getLocalizedString(c.key));
            EXPECT_EQ(shownAlert(), "<no alert>");
            for (const vmtest::GatewayRequest& request : gatewayRequests())
                EXPECT_NE(request.name, "player.getinfo") << "a read read the player's data again";
        }
    }
}

}  // namespace
