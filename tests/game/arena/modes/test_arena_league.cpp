// The league panel: rows filled one per tick from the day's rivals, the
// start and refresh buttons' states, the formation strip, the wounded
// formation's warning, a battle's reply and a refresh's reply.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "game/arena/arena_panel_test.h"
#include "game/arena/modes/CMArenaLeague.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/foundation/data/TableLookups.h"
#include "game/social/friends/MFriendInfo.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelButtons.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/scenes/TransitionScene.h"
#include "game/ui/text/NameLabels.h"
#include "support/recording_links.h"
#include "support/window_input.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Drives the league panel from a seeded player record through selection, battle, refresh and the
// rival's card, checking both the nodes on screen and the record afterwards. Rows are built blank
// and filled by a 0.1-second tick, so a test steps one tick per rival and one more before it uses
// the buttons. Where a request is sent, the test delivers the reply itself, which lets it look at
// the panel while the request is still out. The three rivals here are the usual list, and their
// order decides which uid belongs to which row.
const char* const kThreeRivals = R"([
    {"uid": "301", "sid": "1", "user_name": "伊达", "hq_level": 16, "score": 120, "rate": 55},
    {"uid": "302", "sid": "1", "user_name": "岛津", "hq_level": 20, "score": 90, "rate": 0},
    {"uid": "303", "sid": "1", "user_name": "毛利", "hq_level": 12, "score": 60, "rate": 100}])";

// Builds the record around a list of rivals given as JSON text. Samurai "a" has hp out of 100 and
// "b" is unhurt, so the default leaves a wound of 50, which the default population of 100 covers.
// Empty slots are written both as "0" and as "", since both forms must read as empty.
std::string leaguePlayer(const std::string& rivals, int population = 100, int hp = 50)
{
    return R"({"user": {"username": "织田", "gold": 50, "population": )" + std::to_string(population) +
        R"(}, "city": {"hq": {"lv": 12}}, "tutorial": {"arena": 1},
        "corp": {"formation": "2001", "leader": "a", "1": "0", "2": "a", "3": "", "4": "",
        "5": "b", "6": "", "7": "", "8": "", "9": ""},
        "formation": {"2001": 3},
        "samuri": {"a": {"sid": "1", "lv": 7, "hp": )" +
        std::to_string(hp) + R"(, "mhp": 100}, "b": {"sid": "1", "lv": 9, "hp": 100, "mhp": 100}},
        "arena": {"refresh_gold_cost": 10, "score_bonus": 5, "today_rivals": )" +
        rivals + "}}";
}

// Starts no gateway of its own; a test that expects requests, or wants to prove there are none,
// starts it first.
class ArenaLeagueTest : public arenatest::ArenaPanelTest {
protected:
    // Returns before any time is stepped, so the rows are still blank and nothing is selected. The
    // hub layer is kept for tests that look beside the panel. If the scene fails, the result is
    // null and the caller's assertion stops the test.
    CMArenaLeague* openLeague()
    {
        ArenaLayer* layer = enter(ArenaLayer::kModeLeague);
        m_layer = layer;
        return childOf<CMArenaLeague>(layer, ArenaHub::kLeagueTag);
    }
    // Rows are tagged by index from 0, in the order of the rivals in the record.
    static CCNode* row(CMArenaLeague* league, int index)
    {
        return league->m_pOpponentList->getContainer()->getChildByTag(index);
    }
    // Checks the full caption colour along with the button's state, so a button that is enabled
    // but still drawn as off does not count.
    static bool startOn(CMArenaLeague* league)
    {
        const ccColor3B colour = league->m_pLabelStartBattle->getColor();
        return league->m_pMenuItemStartBattle->isEnabled() && colour.r == 246 && colour.g == 235 &&
            colour.b == 208;
    }
    // Borrowed from the scene on screen and replaced by each openLeague; null before the first.
    ArenaLayer* m_layer = nullptr;
};

TEST_F(ArenaLeagueTest, RowsAppearAtOnceAndFillOnePerTickBeforeTheStartButtonWakes)
{
    setPlayer(leaguePlayer(kThreeRivals));
    CMArenaLeague* league = openLeague();
    ASSERT_NE(league, nullptr) << allLines();
    ASSERT_NE(league->m_pOpponentList, nullptr);
    EXPECT_EQ(league->m_pOpponentList->getContainer()->getChildrenCount(), 3u);
    EXPECT_FALSE(startOn(league));
    // An index of -1 means that no rival is selected yet.
    EXPECT_EQ(league->selectedRival(), -1);
    EXPECT_EQ(text(row(league, 0)->getChildByTag(ArenaRow::kName)), "");

    // One row a tick, the first selected as it fills; the buttons wake the tick after the last.
    const std::vector<std::string> names = {"伊达", "岛津", "毛利"};
    // After tick 1 only the first name is there, after tick 2 the first two. The start stays off
    // even after tick 3, when every row is filled.
    for (int filled = 1; filled <= 3; ++filled) {
        stepSeconds(0.1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(text(row(league, i)->getChildByTag(ArenaRow::kName)), i < filled ? names[i] : "")
                << "after tick " << filled;
        EXPECT_FALSE(startOn(league));
    }
    EXPECT_EQ(league->selectedRival(), 0);
    EXPECT_TRUE(row(league, 0)->getChildByTag(ArenaRow::kMarkA)->isVisible());
    EXPECT_FALSE(row(league, 1)->getChildByTag(ArenaRow::kMarkA)->isVisible());
    EXPECT_FALSE(league->m_pSpriteVs->isVisible());
    // The fourth tick finds no row left to fill and wakes the buttons.
    stepSeconds(0.1);
    EXPECT_TRUE(startOn(league));
    EXPECT_TRUE(league->m_pSpriteVs->isVisible());
    EXPECT_TRUE(league->m_pParticleFire->isVisible());
    EXPECT_TRUE(league->m_pButtonRefresh->isEnabledState());

    // The rows' figures: level, score and the rate kept in percent.
    CCNode* figures = row(league, 1)->getChildByTag(ArenaRow::kFigures);
    EXPECT_EQ(text(row(league, 1)->getChildByTag(ArenaRow::kLevel)), "Lv.20");
    EXPECT_EQ(text(figures->getChildByTag(2)), "90");
    EXPECT_EQ(text(figures->getChildByTag(4)), "0.00%");
    // The rate is a percentage already, not a fraction: 55 shows as "55.00%".
    EXPECT_EQ(text(row(league, 0)->getChildByTag(ArenaRow::kFigures)->getChildByTag(4)), "55.00%");
    // Rows are shared with other modes, so the league hides the place, which it has no use for,
    // and keeps the info button.
    EXPECT_FALSE(row(league, 0)->getChildByTag(ArenaRow::kPlace)->isVisible());
    EXPECT_TRUE(row(league, 0)->getChildByTag(ArenaRow::kInfo)->isVisible());

    // A tap on another row moves the selection.
    tap(row(league, 2)->getChildByTag(ArenaRow::kButton)->getChildByTag(1));
    EXPECT_EQ(league->selectedRival(), 2);
    // Each row carries two marks; one is checked going off on the old row and the other coming on
    // at the new one.
    EXPECT_FALSE(row(league, 0)->getChildByTag(ArenaRow::kMarkA)->isVisible());
    EXPECT_TRUE(row(league, 2)->getChildByTag(ArenaRow::kMarkB)->isVisible());
}

TEST_F(ArenaLeagueTest, AnEmptyDayShowsTheTipAndItsRefreshAsksNothing)
{
    // The gateway runs although no request is expected, so that one sent by mistake would show in
    // the log.
    startServer();
    seedPlayer(leaguePlayer("[]"));
    CMArenaLeague* league = openLeague();
    ASSERT_NE(league, nullptr) << allLines();
    stepSeconds(0.5);
    EXPECT_TRUE(league->_nodeTagTableTips->isVisible());
    EXPECT_EQ(text(league->_labelTagTableTips), getLocalizedString("item_hint_006"));
    EXPECT_FALSE(startOn(league));
    EXPECT_FALSE(league->m_pParticleFire->isVisible());
    EXPECT_FALSE(league->m_pSpriteVs->isVisible());
    // With no rivals the start stays off, but the refresh still wakes.
    EXPECT_TRUE(league->m_pButtonRefresh->isEnabledState());

    league->onButtonRefresh(nullptr, 0);
    // The button goes off on the press itself, and the player gets an alert in place of a request.
    EXPECT_FALSE(league->m_pButtonRefresh->isEnabledState());
    auto* alert = childOf<NUIAlert>(league, CMArenaLeague::kAlertTag);
    ASSERT_NE(alert, nullptr);
    deliverReplies();
    EXPECT_TRUE(gatewayRequests().empty());
}

TEST_F(ArenaLeagueTest, TheStripShowsTheFormationsSlotsAndLocksThoseAboveItsLevel)
{
    setPlayer(leaguePlayer(kThreeRivals));
    CMArenaLeague* league = openLeague();
    ASSERT_NE(league, nullptr) << allLines();
    // A missing picture gives null here. The slots are then still checked for all but the lock,
    // and the last line of the test reports the picture.
    CCSpriteFrame* lock = CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(
        "programmable_formation_pnl_lock.png");
    // Formation 2001 opens slots 5, 2, 4 at levels 1–3 and 6, 8, 1, 3 above; 7 and 9 never.
    for (int slot = 1; slot <= 9; ++slot) {
        // Slots count from 1 and tags from 0, so slot 5 is the node tagged 4.
        auto* node = dynamic_cast<CCSprite*>(league->m_pNodeFormation->getChildByTag(slot - 1));
        ASSERT_NE(node, nullptr);
        const bool open = slot != 7 && slot != 9;
        // The record has the formation at level 3, so the slots that open above that level carry
        // the lock.
        const bool locked = slot == 6 || slot == 8 || slot == 1 || slot == 3;
        // A locked slot is still shown; only the two that the formation never opens are hidden.
        EXPECT_EQ(node->isVisible(), open) << "slot " << slot;
        if (lock)
            EXPECT_EQ(node->isFrameDisplayed(lock), locked) << "slot " << slot;
        // Samurai "a" on 2 (the leader), "b" on 5; "0" and "" are empty.
        CCNode* item = node->getChildByTag(0);
        ASSERT_NE(item, nullptr);
        // Slot 1 holds "0" in the record and must look as empty as the slots that hold "".
        EXPECT_EQ(item->isVisible(), slot == 2 || slot == 5) << "slot " << slot;
        if (slot == 2 || slot == 5) {
            // The child tagged 2 marks the leader, so it shows on slot 2 alone.
            EXPECT_EQ(item->getChildByTag(2)->isVisible(), slot == 2);
            EXPECT_EQ(text(item->getChildByTag(1)), slot == 2 ? "Lv.7" : "Lv.9");
        }
    }
    EXPECT_NE(lock, nullptr);
}

TEST_F(ArenaLeagueTest, WoundsThePopulationCannotHealAskFirst)
{
    // The wound to heal is 100 - 50 = 50. A population of 49 falls one short and brings the
    // warning; 50 covers it exactly and does not.
    struct Case {
        int population;
        bool warned;
    } cases[] = {{49, true}, {50, false}};
    startServer();
    // The gateway refuses the battle, so the same case can also check that the panel stays usable.
    handleRequest("arena.today_battle", [](devserver::GatewayContext&) {
        JsonValue data;
        data["result"] = 0;
        return data;
    });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.population);
        seedPlayer(leaguePlayer(kThreeRivals, c.population, 50));
        CMArenaLeague* league = openLeague();
        ASSERT_NE(league, nullptr) << allLines();
        // Four ticks for three rivals: the rows are filled, the first is selected and the start is
        // on.
        stepSeconds(0.4);
        server().forgetRequests();
        league->onButtonStartBattle(nullptr);
        NUIAlertView* warning = nullptr;
        CCObject* child = nullptr;
        CCARRAY_FOREACH(league->getChildren(), child)
        {
            if (auto* view = dynamic_cast<NUIAlertView*>(child))
                warning = view;
        }
        EXPECT_EQ(warning != nullptr, c.warned);
        // With a warning the battle is asked for only once it is confirmed; without one the press
        // has already asked. Both ways must end in a single request.
        if (warning)
            warning->onButtonOk(nullptr);
        deliverReplies();
        ASSERT_EQ(gatewayRequests().size(), 1u);
        EXPECT_EQ(gatewayRequests()[0].name, "arena.today_battle");
        EXPECT_EQ(gatewayRequests()[0].params[0].stringOrEmpty(), "301");
        // The refusal leaves the panel as it was, the asked uid kept.
        EXPECT_NE(childOf<NUIAlert>(league, CMArenaLeague::kAlertTag), nullptr);
        // The node tagged 128 lies on the panel while a request is out, so a refusal has to take
        // it away again.
        EXPECT_EQ(league->getChildByTag(128), nullptr);
        // Read through a const reference, so that looking a key up cannot add it to the record.
        EXPECT_EQ(static_cast<const JsonValue&>(DatModule::sharedDatModule()->_battleRequest)["data"]
                      .toCompactString(),
            R"(["301"])");
    }
}

TEST_F(ArenaLeagueTest, ABattlesReplyKeepsTheRecordUpdatesTheRivalsAndFadesToTheBattle)
{
    // The battle is against 302. A win takes that rival off the list and the reply adds 304, which
    // leaves 301, 303 and 304. A loss takes nobody off, so the list grows to four.
    struct Case {
        int result;
        std::vector<std::string> rivals;
        bool rewarded;
    } cases[] = {
        {1, {"301", "303", "304"}, true},
        {0, {"301", "302", "303", "304"}, false},
    };
    static int battleScenes;
    installSceneFactory(SceneKind::Battle, [](int) -> CCScene* {
        ++battleScenes;
        return CCScene::create();
    });
    startServer();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        battleScenes = 0;
        seedPlayer(leaguePlayer(kThreeRivals));
        server().forgetRequests();
        // Set anew on each pass. The case is captured by reference, which holds because the reply
        // is delivered within the same pass.
        handleRequest("arena.today_battle", [&c](devserver::GatewayContext&) {
            JsonValue data;
            data["result"] = 1;
            data["data"] = JsonValue::parseString(
                R"({"data": {"rounds": []}, "base": {"result": {"result": )" + std::to_string(c.result) +
                R"(}, "today_rivals_append": [{"uid": "304", "user_name": "武田"}],
                 "arena": {"score": 430}}})");
            data["base_data"] = JsonValue::parseString(R"({"user": {"gold": 40}})");
            return data;
        });
        CMArenaLeague* league = openLeague();
        ASSERT_NE(league, nullptr) << allLines();
        stepSeconds(0.4);
        // Chooses the second rival, so that the uid taken off the list is not simply the first
        // one.
        tap(row(league, 1)->getChildByTag(ArenaRow::kButton)->getChildByTag(1));
        tap(league->m_pMenuItemStartBattle);
        // The cover is up from the tap until the reply comes.
        EXPECT_NE(league->getChildByTag(128), nullptr);
        deliverReplies();

        DatModule* data = DatModule::sharedDatModule();
        const JsonValue& battle = data->_battleData;
        EXPECT_EQ(battle["data"]["type"].intOrZero(), 1);
        EXPECT_TRUE(battle["data"]["rounds"].holdsArray());
        if (c.rewarded) {
            EXPECT_EQ(battle["base"]["rewards"]["iid"].intOrZero(), 900000);
            // The number is the record's "score_bonus" of 5; the reply itself names no reward.
            EXPECT_EQ(battle["base"]["rewards"]["num"].intOrZero(), 5);
        } else {
            // After a loss the entry is missing altogether, not present with a zero.
            EXPECT_TRUE(battle["base"]["rewards"].holdsNull());
        }
        std::vector<std::string> uids;
        for (const JsonValue& rival : playerData()["arena"]["today_rivals"].arrayOrEmpty())
            uids.push_back(rival["uid"].stringOrEmpty());
        // The order counts too: the rivals that remain keep their places and the new one goes to
        // the end.
        EXPECT_EQ(uids, c.rivals);
        EXPECT_EQ(playerData()["arena"]["score"].intOrZero(), 430);
        // The reply's arena part holds only the score, so the refresh cost still being 10 shows
        // that it is merged and does not replace the record's.
        EXPECT_EQ(playerData()["arena"]["refresh_gold_cost"].intOrZero(), 10);
        // The gold goes from 50 to the 40 given in the reply's "base_data".
        EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 40);
        // A battle that took place empties the kept request, whereas a refusal leaves the uid in
        // it.
        EXPECT_EQ(static_cast<const JsonValue&>(data->_battleRequest)["data"].toCompactString(), "[]");
        // Lets the fade run far enough for the battle scene to be made, once.
        stepSeconds(1.0);
        EXPECT_EQ(battleScenes, 1);
        // The reward box shows on the way back only if the battle left a reward in the data.
        EXPECT_EQ(backFromTheBattle(ArenaLayer::kModeLeague), c.rewarded);
    }
}

TEST_F(ArenaLeagueTest, ARefreshChargesItsGoldAndRebuildsTheListFromTheReply)
{
    // This test sets no handler for the refresh, so the reply is the development server's own, and
    // its list is measured below, not assumed.
    startServer();
    seedPlayer(leaguePlayer(kThreeRivals));
    CMArenaLeague* league = openLeague();
    ASSERT_NE(league, nullptr) << allLines();
    EXPECT_EQ(text(league->m_pLabelRefreshGoldCost), getLocalizedString("arena_league_gold_cost") + "10");
    stepSeconds(0.4);
    tap(league->m_pButtonRefresh);
    // Goes off at the tap, before any reply, so that a second tap cannot charge the gold twice.
    EXPECT_FALSE(league->m_pButtonRefresh->isEnabledState());
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "arena.refresh_enemy_list");
    // The cost of 10 comes off the seeded 50.
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 40);
    EXPECT_EQ(league->getChildByTag(128), nullptr);
    // The new list is built again from the top: rows at once, filled a tick at a time.
    const std::size_t count = playerData()["arena"]["today_rivals"].arrayOrEmpty().size();
    EXPECT_EQ(league->rivals().size(), count);
    EXPECT_EQ(league->m_pOpponentList->getContainer()->getChildrenCount(), count);
    // One tick for each new rival and one to wake the buttons; three rivals would take 0.4
    // seconds.
    stepSeconds(0.1 * (count + 1));
    EXPECT_TRUE(league->m_pButtonRefresh->isEnabledState());
}

TEST_F(ArenaLeagueTest, TheInfoButtonOpensTheCardMarkedAsFromTheArena)
{
    vmtest::Installed<vmtest::RecordingSocialLink> social;
    setPlayer(leaguePlayer(kThreeRivals));
    CMArenaLeague* league = openLeague();
    ASSERT_NE(league, nullptr) << allLines();
    stepSeconds(0.4);
    tap(row(league, 1)->getChildByTag(ArenaRow::kInfo)->getChildByTag(1));
    // The info button selects its row as well as opening the card.
    EXPECT_EQ(league->selectedRival(), 1);
    // The card hangs on the league's parent, not on the league, so that it can lie over the
    // neighbouring panels.
    CCNode* card = league->getParent()->getChildByTag(CMArenaLeague::kCardTag);
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->getZOrder(), CMArenaLeague::kCardTag);
    ASSERT_EQ(social.count("setPlayerInfo"), 1u);
    const JsonValue sent = JsonValue::parseString(social.callsOf("setPlayerInfo")[0].values[0]);
    EXPECT_EQ(sent["uid"].stringOrEmpty(), "302");
    EXPECT_EQ(sent["from_arena"].intOrZero(), 1);
}

// The rival's card is a dialog over the league and the hub: a click beside
// it, on the league's 刷新 or 开战 or on the hub's 排行, does nothing;
// Escape closes it and leaves the league.
TEST_F(ArenaLeagueTest, TheRivalsCardHoldsTheWindowAndEscapeClosesIt)
{
    // The social feature's own card, with its close.
    ASSERT_NO_FATAL_FAILURE(writePictures("content/images/social.json"));
    ASSERT_NO_FATAL_FAILURE(writeGamePanels("social", {"menu_friend_info"}));
    providePanelLoader<MFriendInfoLoader>("MFriendInfo");
    setPlayer(leaguePlayer(kThreeRivals));
    CMArenaLeague* league = openLeague();
    ASSERT_NE(league, nullptr) << allLines();
    stepSeconds(0.4);
    // A button that is still asleep would ignore the click anyway, and the checks below would pass
    // for the wrong reason.
    ASSERT_TRUE(startOn(league));
    tap(row(league, 1)->getChildByTag(ArenaRow::kInfo)->getChildByTag(1));
    ASSERT_EQ(vmtest::findAll<MFriendInfo>(m_layer).size(), 1u) << allLines();
    MFriendInfo* card = vmtest::findAll<MFriendInfo>(m_layer)[0];
    // What each holds, in any order: drawing sorts the children.
    const auto held = [](CCNode* node) {
        // Sorted by address, because only the set of children matters for the comparison.
        std::vector<CCNode*> children = vmtest::childrenOf(node);
        std::sort(children.begin(), children.end());
        return children;
    };
    // Both sets are taken with the card already open, so the card itself belongs to what must not
    // change.
    const std::vector<CCNode*> hub = held(m_layer);
    const std::vector<CCNode*> page = held(league);
    const struct {
        const char* what;
        CCNode* button;
    } besides[] = {{"刷新", league->m_pButtonRefresh}, {"开战", league->m_pMenuItemStartBattle},
        {"排行", buttonBoundTo(m_layer->getChildByTag(ArenaHub::kMainTag), "onButtonRanking")}};
    for (const auto& beside : besides) {
        SCOPED_TRACE(beside.what);
        CCPoint at;
        // The click has to land on the button but beside the card; without such a point the case
        // cannot be tried, so the test stops.
        ASSERT_TRUE(vmtest::pointBeside(beside.button, card, at));
        vmtest::mouseClick(at);
        frames(2);
        // A dialog, a cover or another mode's panel would appear as a new child of the hub or of
        // the league, so unchanged sets mean that the click did nothing.
        EXPECT_EQ(held(m_layer), hub);
        EXPECT_EQ(held(league), page);
    }

    vmtest::pressEscape();
    frames(1);
    EXPECT_TRUE(vmtest::findAll<MFriendInfo>(m_layer).empty()) << "Escape closes the card";
    // The same league object is still in place: Escape went to the card and no further.
    EXPECT_EQ(m_layer->getChildByTag(ArenaHub::kLeagueTag), league);
}

TEST_F(ArenaLeagueTest, LongNamesShrinkAndFourByteNamesAreDrawnByCharacter)
{
    // These rivals have only a uid and a name, so the rows must also fill without level, score or
    // rate.
    setPlayer(leaguePlayer(
        R"([{"uid": "1", "user_name": "WWWWWWWWWWWWWWWWWWWW"}, {"uid": "2", "user_name": "A😀b"}])"));
    CMArenaLeague* league = openLeague();
    ASSERT_NE(league, nullptr) << allLines();
    stepSeconds(0.3);
    auto* wide = dynamic_cast<CCLabelTTF*>(row(league, 0)->getChildByTag(ArenaRow::kName));
    ASSERT_NE(wide, nullptr);
    EXPECT_LE(wide->getContentSize().width, CMArenaLeague::kNameWidth);
    // The name must have shrunk from 20 to fit the width, but not below the smallest size allowed
    // for names.
    EXPECT_LT(wide->getFontSize(), 20.0f);
    EXPECT_GE(wide->getFontSize(), kSmallestNameFontSize);
    auto* drawn = dynamic_cast<CCLabelTTF*>(row(league, 1)->getChildByTag(ArenaRow::kName));
    ASSERT_NE(drawn, nullptr);
    // The label's own text stays empty when the name is drawn by character, since each character
    // is a child label.
    EXPECT_EQ(text(drawn), "");
    std::vector<std::string> pieces;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(drawn->getChildren(), child)
    {
        auto* piece = dynamic_cast<CCLabelTTF*>(child);
        ASSERT_NE(piece, nullptr);
        pieces.push_back(piece->getString());
        EXPECT_EQ(std::string(piece->getFontName()), "Helvetica-Bold");
        const bool black = piece->getColor().r == 0 && piece->getColor().g == 0 && piece->getColor().b == 0;
        // The size is in bytes: "A" has one and is drawn black, while the emoji has four in UTF-8
        // and must not be tinted black.
        EXPECT_EQ(black, std::string(piece->getString()).size() < 4) << piece->getString();
    }
    // The pieces keep the order of the name, and the four bytes of the emoji stay together in one
    // piece.
    EXPECT_EQ(pieces, (std::vector<std::string> {"A", "😀", "b"}));
}

}  // namespace

namespace {

TEST_F(ArenaLeagueTest, ReadingASparsePlayerInsertsNothing)
{
    // A rival and a formation slot naming a samurai the record lacks; no
    // "samuri", "formation", "user" or "score_bonus" at all.
    const std::string sparse = R"({"tutorial": {"arena": 1}, "corp": {"1": "x", "formation": "2001"},
        "arena": {"today_rivals": [{"uid": "7", "user_name": "今川"}]}})";
    setPlayer(sparse);
    // The snapshot is taken before the panel opens, so a key added by any lookup while the panel
    // is built, ticks or counts wounds shows up as a difference in the text.
    const std::string before = playerData().toCompactString();
    CMArenaLeague* league = openLeague();
    ASSERT_NE(league, nullptr) << allLines();
    stepSeconds(1.2);
    // Slot 1 names samurai "x", who is not in the record; such a slot counts as no wound and
    // brings no warning.
    EXPECT_EQ(formationWoundTotal(), 0);
    EXPECT_FALSE(formationNeedsWarning());
    EXPECT_EQ(playerData().toCompactString(), before);
}

// The rival lists of the league, the friends' match and the challenge are
// one: a drag that starts on a rival's row scrolls it.
TEST_F(ArenaLeagueTest, ADragThatStartsOnARivalsRowScrollsTheList)
{
    setPlayer(leaguePlayer(kThreeRivals));
    CMArenaLeague* league = openLeague();
    ASSERT_NE(league, nullptr) << allLines();
    // The rows are filled and the buttons awake by now, so the drag starts on a live row button,
    // which must give the movement up to the list.
    stepSeconds(0.5);
    expectRowButtonDragsList(league->m_pOpponentList, CCPoint(0, 100));
}

}  // namespace
