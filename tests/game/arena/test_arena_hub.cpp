// The arena hub: the scene a mode builds, the main panel's menu states and
// slides as sub-panels open and close, its figures, summaries, countdowns
// and broadcast board, and the mode chooser's buttons.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCClock.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "game/arena/ArenaNavigation.h"
#include "game/arena/main/CMArenaMain.h"
#include "game/arena/modes/CMArenaTitle.h"
#include "game/arena/scene/ArenaScene.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/flow/GameNavigation.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/BattleLink.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/links/TrooperLink.h"
#include "game/ui/scenes/TransitionScene.h"
#include "game/ui/text/NameLabels.h"
#include "support/panel_kit.h"
#include "support/stand_in_panels.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Start of the device clock for the fixture. The payoff times in the player JSON are literals
// measured from it: 1800003600 is 3600 seconds ahead and 1800090000 is 90000 ahead, so moving this
// value means moving them too.
constexpr long kHubNow = 1800000000;

// SetUp prepares the data, enter() puts a mode's scene on screen, and the static helpers read the
// result. A test changes the shared DatModule, triggers a refresh, a button or some time, and then
// compares labels, tags and positions.
class ArenaHubTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // A fatal assertion in the base SetUp returns only from that function, so this check is
        // what keeps the rest from running on a half-made ground.
        if (HasFatalFailure())
            return;
        vmtest::PanelGround ground;
        ground.writable = false;
        ground.pictures = {"arena"};
        ground.layouts = {{"arena", {"arena_hud", "arena_title"}}, {"ui", {"alert"}}};
        ground.standInLayouts = {{"arena_match.ccbi", "CMArenaMatch"}, {"arena_league.ccbi", "CMArenaLeague"},
            {"arena_challenge.ccbi", "CMArenaChallenge"}, {"arena_ranking.ccbi", "CMArenaRanking"},
            {"arena_rewards.ccbi", "CMArenaRewards"}, {"menu_form.ccbi", "MHqFormation"},
            {"menu_samuri_list.ccbi", "MSamuriList"}, {"menu_store.ccbi", "CMStore"},
            {"tutorial_single_func.ccbi", "CMTutorialSingleFunc"}};
        ground.standInsFillParent = true;
        ground.tables = {{"stringlist", &DatModule::_stringList}, {"title", &DatModule::_title}};
        ground.registration = registerArenaNavigation;
        ground.clock = kHubNow;
        // The tests expect these exact figures: gold 120 and level 12 on the main panel, 12 wins
        // and 3 losses at a rate of 80, league rank 7. The arena tutorial value of 1 marks the
        // introduction as seen, so it does not open over the hub.
        ground.player =
            R"({"user": {"username": "织田", "gold": 120, "coin": 30, "population": 8, "kizuna": 5,
            "reputation": 100}, "city": {"hq": {"lv": 12}}, "tutorial": {"arena": 1},
            "arena": {"today_score": 40, "score": 300, "rank": 7, "success": 12, "failure": 3, "rate": 80,
            "series_success": 4, "payoff_time": 1800003600,
            "challenge": {"challenge_rank": 9, "rank_up_down": 3, "payoff_time": 1800090000}}})";
        ASSERT_NO_FATAL_FAILURE(standOn(ground));
        rankTitles();
        DatModule* data = DatModule::sharedDatModule();
        // With no battle result, entering opens no reward box, and with an empty array the board
        // has nothing to show. Tests that want either one fill it themselves.
        data->_battleData = JsonValue();
        data->_broadcastList = JsonValue(JsonBox::JsonArray());
    }

    // The arena in `mode` (negative: the default entry) on screen.
    ArenaLayer* enter(int mode)
    {
        ArenaScene* scene = mode < 0 ? ArenaScene::create() : ArenaScene::create(mode);
        // ASSERT_NE cannot be used in a function that returns a value, so the failure is recorded
        // here and a null layer is handed back for the caller to check.
        EXPECT_NE(scene, nullptr) << allLines();
        if (!scene)
            return nullptr;
        runScene(scene);
        frame();
        // The layer is taken as the scene's last child. A scene without children, or one whose
        // last child is another type, gives null. After a second enter() the panel has to be
        // fetched again from the new layer.
        return dynamic_cast<ArenaLayer*>(scene->getChildren() ? scene->getChildren()->lastObject() : nullptr);
    }
    // Accepts null, so it can wrap enter() directly. It also gives null when the tagged child is
    // of another class, which lets one assertion cover both failures.
    static CMArenaMain* mainOf(CCNode* layer)
    {
        return layer ? dynamic_cast<CMArenaMain*>(layer->getChildByTag(ArenaHub::kMainTag)) : nullptr;
    }
    static std::vector<int> tagsOf(CCNode* layer)
    {
        // Tags are probed in ascending order, so the list comes out sorted whatever order the
        // children were added in. 0 is the match, 1 the league, 2 the challenge, 3 the chooser, 4
        // the rankings and 5 the main panel. A child with a tag outside that range is not
        // reported.
        std::vector<int> tags;
        for (int tag = 0; tag <= 5; ++tag)
            if (layer->getChildByTag(tag))
                tags.push_back(tag);
        return tags;
    }
    // A slide's end enables all five menu buttons again, the hidden one too:
    // which one shows is what tells the states apart.
    static bool homeShown(CMArenaMain* main)
    {
        // The enabled check makes this true only once a slide has ended, which is why the tests
        // step 0.3 seconds before asking. In the middle of a slide both this and backShown can be
        // false.
        return main->_btnMenuHome->isVisible() && main->_btnMenuHome->isEnabledState() &&
            !main->_btnMenuBack->isVisible();
    }
    static bool backShown(CMArenaMain* main)
    {
        return !main->_btnMenuHome->isVisible() && main->_btnMenuBack->isVisible() &&
            main->_btnMenuBack->isEnabledState();
    }
    static std::string text(CCLabelTTF* label) { return label ? label->getString() : "<none>"; }
    static void expectAt(CCNode* node, float x, float y)
    {
        // This assertion leaves only the helper: the calling test records the failure and carries
        // on with its next line.
        ASSERT_NE(node, nullptr);
        EXPECT_NEAR(node->getPosition().x, x, 0.01f);
        EXPECT_NEAR(node->getPosition().y, y, 0.01f);
    }
};

// Checks what each mode number builds, which buttons it shows and which sub-panel the main panel
// records.
TEST_F(ArenaHubTest, EachModeBuildsItsChildrenAndMenuState)
{
    // Mode numbers are not tags: mode 2 opens the panel tagged 0 and mode 3 the one tagged 2.
    // Modes -1 and 0 both give the chooser, which does not count as a sub-panel, so the recorded
    // tag stays -1. Mode 9 matches nothing and leaves the main panel alone, which other tests use
    // to look at it in isolation.
    const struct {
        int mode;
        std::vector<int> tags;
        bool back;
        int subPanelTag;
    } cases[] = {{-1, {3, 5}, false, -1}, {0, {3, 5}, false, -1}, {1, {1, 5}, true, 1}, {2, {0, 5}, true, 0},
        {3, {2, 5}, true, 2}, {9, {5}, false, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        ArenaLayer* layer = enter(c.mode);
        ASSERT_NE(layer, nullptr);
        stepSeconds(0.3);
        EXPECT_EQ(tagsOf(layer), c.tags);
        // Z order equals the tag, so the main panel at 5 is drawn over whichever sub-panel is
        // open.
        for (int tag : c.tags)
            EXPECT_EQ(layer->getChildByTag(tag)->getZOrder(), tag);
        CMArenaMain* main = mainOf(layer);
        ASSERT_NE(main, nullptr);
        EXPECT_EQ(c.back ? backShown(main) : homeShown(main), true);
        EXPECT_EQ(main->m_nSubPanelTag, c.subPanelTag);
        EXPECT_EQ(SndModule::sharedSndModule()->getCurrentMusic(), "bgm_arena");
    }
}

TEST_F(ArenaHubTest, ModeSlidesEndInTheirArrangement)
{
    // League: the right block comes in and the challenge block drops out of sight.
    CMArenaMain* league = mainOf(enter(1));
    ASSERT_NE(league, nullptr);
    stepSeconds(0.3);
    // The right block rests at x 960 when it is in, and 144 further right when it is out. A
    // dropped block sits at y -160, and 257 is the challenge block's x while the league block
    // holds the left place.
    expectAt(league->m_pNodeBottomRight, 960, 0);
    EXPECT_TRUE(league->m_pNodeBottomRight->isVisible());
    expectAt(league->m_pNodeBottomLeague, 0, 0);
    expectAt(league->m_pNodeBottomChallenge, 257, -160);
    // Challenge: the league block drops and the challenge block takes the left place.
    CMArenaMain* challenge = mainOf(enter(3));
    ASSERT_NE(challenge, nullptr);
    stepSeconds(0.3);
    expectAt(challenge->m_pNodeBottomRight, 960, 0);
    expectAt(challenge->m_pNodeBottomLeague, 0, -160);
    expectAt(challenge->m_pNodeBottomChallenge, 0, 0);
    EXPECT_TRUE(challenge->_btnMenuRank->isEnabledState());
    // Back slides it all into the chooser arrangement and shows a chooser.
    challenge->onButtonBack();
    stepSeconds(0.3);
    // 960 + 144 = 1104: the right block has moved out, and it is hidden as well.
    expectAt(challenge->m_pNodeBottomRight, 960 + 144, 0);
    EXPECT_FALSE(challenge->m_pNodeBottomRight->isVisible());
    expectAt(challenge->m_pNodeBottomLeague, 0, 0);
    expectAt(challenge->m_pNodeBottomChallenge, 257, 0);
    EXPECT_EQ(tagsOf(challenge->getParent()), (std::vector<int> {3, 5}));
}

// Walks chooser, league, rankings, then Back twice. The first Back must return to the league and
// only the second to the chooser, because the rankings were opened from a sub-panel.
TEST_F(ArenaHubTest, BackAndRankingWalkTheMenuStates)
{
    ArenaLayer* layer = enter(-1);
    CMArenaMain* main = mainOf(layer);
    CMArenaTitle* chooser = dynamic_cast<CMArenaTitle*>(layer->getChildByTag(ArenaHub::kChooserTag));
    ASSERT_NE(chooser, nullptr);
    EXPECT_NE(chooser->getAnimationManager(), nullptr);

    // Cleared right before the press, so the list compared below holds the sounds of that press
    // alone and proves there was exactly one click.
    SndModule::sharedSndModule()->clearPlayedEffects();
    chooser->onButtonLeague();
    stepSeconds(0.3);
    EXPECT_EQ(tagsOf(layer), (std::vector<int> {1, 5}));
    EXPECT_EQ(vmtest::classOf(layer->getChildByTag(1)), "CMArenaLeague");
    EXPECT_TRUE(backShown(main));
    EXPECT_EQ(SndModule::sharedSndModule()->getPlayedEffects(), std::vector<std::string> {"sfx_click"});

    main->onButtonRanking();
    stepSeconds(0.3);
    EXPECT_EQ(tagsOf(layer), (std::vector<int> {4, 5}));
    // The rankings have taken the league's place among the children, so this flag is what tells
    // the next Back to reopen the league instead of the chooser.
    EXPECT_TRUE(main->m_bReturnToSubPanel);

    // Back from the rankings re-opens the league, still in the sub-panel state.
    main->onButtonBack();
    stepSeconds(0.3);
    EXPECT_EQ(tagsOf(layer), (std::vector<int> {1, 5}));
    EXPECT_TRUE(backShown(main));
    // The flag has to be used up by that Back. If it stayed set, the next one would not fall
    // through to the chooser.
    EXPECT_FALSE(main->m_bReturnToSubPanel);

    // A second Back closes the league and shows the chooser with Home.
    main->onButtonBack();
    stepSeconds(0.3);
    EXPECT_EQ(tagsOf(layer), (std::vector<int> {3, 5}));
    EXPECT_TRUE(homeShown(main));
    expectAt(main->m_pNodeBottomChallenge, 257, 0);
}

// The counterpart of the walk above: with no sub-panel open when the rankings are pressed, a
// single Back is enough to reach the chooser.
TEST_F(ArenaHubTest, RankingsOpenedFromTheChooserGoBackToTheChooser)
{
    ArenaLayer* layer = enter(-1);
    CMArenaMain* main = mainOf(layer);
    ASSERT_NE(main, nullptr);
    main->onButtonRanking();
    stepSeconds(0.3);
    EXPECT_EQ(tagsOf(layer), (std::vector<int> {4, 5}));
    EXPECT_TRUE(backShown(main));
    main->onButtonBack();
    stepSeconds(0.3);
    EXPECT_EQ(tagsOf(layer), (std::vector<int> {3, 5}));
    EXPECT_TRUE(homeShown(main));
    EXPECT_FALSE(main->m_bReturnToSubPanel);
}

TEST_F(ArenaHubTest, BackAtTheTopLevelLeavesForTheCityAndStopsTheCountdowns)
{
    // Mode 9 has no sub-panel to close, so Back means leaving the arena.
    CMArenaMain* main = mainOf(enter(9));
    ASSERT_NE(main, nullptr);
    // Long enough for the one-second timer to fire once, so the text kept for the later comparison
    // is a real countdown.
    stepSeconds(1.1);
    const std::string before = text(main->_labelRemainingTime);
    main->onButtonBack();
    // No frame has run since the press, so the new scene is still waiting as the director's next
    // one. The fade wraps a TransitionScene, and that scene names the destination.
    auto* fade = dynamic_cast<CCTransitionFade*>(director->getNextScene());
    ASSERT_NE(fade, nullptr);
    auto* next = dynamic_cast<TransitionScene*>(fade->getIncomingScene());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getNextSceneType(), TransitionScene::kSceneCity);
    // The panel's timers were dropped before the fade: the clock moves, the label does not.
    CCClock::advance(600);
    // 1.5 seconds would fire a one-second timer that was still scheduled, and with the clock 600
    // seconds further on its text would differ. An unchanged label therefore proves the timer is
    // gone.
    director->getScheduler()->update(1.5f);
    EXPECT_EQ(text(main->_labelRemainingTime), before);
}

TEST_F(ArenaHubTest, CountdownsFollowTheDeviceClock)
{
    CMArenaMain* main = mainOf(enter(9));
    ASSERT_NE(main, nullptr);
    const std::string caption = getLocalizedString("item_hint_125");
    stepSeconds(1.05);
    // One tick has passed, so the league payoff is 3600 - 1 = 3599 seconds away and the challenge
    // payoff 90000 - 1 = 89999.
    EXPECT_EQ(text(main->_labelRemainingTime), caption + formatDuration(3600 - 1, 1));
    EXPECT_EQ(text(main->_labelChallengeRemainingTime), caption + formatDuration(90000 - 1, 1));
    // 4000 seconds is past the league's 3600, so the next tick must swap the duration for a fixed
    // text and not show a negative time.
    CCClock::set(kHubNow + 4000, 0);
    stepSeconds(1.05);
    EXPECT_EQ(text(main->_labelRemainingTime), caption + getLocalizedString("item_hint_062"));
}

TEST_F(ArenaHubTest, FiguresCountUpAndACountInProgressStartsAgainFromWhatItShows)
{
    CMArenaMain* main = mainOf(enter(9));
    ASSERT_NE(main, nullptr);
    // On entry the figures appear at their full value at once; counting starts only when a later
    // refresh finds a different one.
    EXPECT_EQ(text(main->m_pLabelGold), "120");
    EXPECT_EQ(text(main->m_pLabelLevel), "12");
    DatModule::sharedDatModule()->_userDataServer["user"]["gold"] = JsonValue(150);
    DatModule::sharedDatModule()->_userDataServer["city"]["hq"]["lv"] = JsonValue(13);
    // Goes through the layer to cover its hand-over to the main panel. The level changes
    // immediately while the gold counts.
    static_cast<ArenaLayer*>(main->getParent())->refreshUserInfo();
    EXPECT_EQ(text(main->m_pLabelLevel), "13");
    // Stops partway through the count from 120 to 150. Only the bounds are checked, so the test
    // does not depend on the pace of the count.
    stepSeconds(0.75);
    const int midway = std::stoi(text(main->m_pLabelGold));
    EXPECT_GT(midway, 120);
    EXPECT_LT(midway, 150);
    // The target drops below the shown figure while the count is still climbing. The new count
    // must start from the midway figure and fall: a reading at or above it shortly afterwards
    // would mean the old count was still running.
    DatModule::sharedDatModule()->_userDataServer["user"]["gold"] = JsonValue(100);
    main->refreshUserInfo(false);
    stepSeconds(0.1);
    EXPECT_LT(std::stoi(text(main->m_pLabelGold)), midway);
    // Enough time for the second count to finish, which must end on exactly 100.
    stepSeconds(1.5);
    EXPECT_EQ(text(main->m_pLabelGold), "100");
}

TEST_F(ArenaHubTest, SummariesShowRecordTitleAndRankChange)
{
    CMArenaMain* main = mainOf(enter(9));
    ASSERT_NE(main, nullptr);
    // The record and the rate agree in the fixture: 12 wins out of 15 is 80 percent, printed with
    // two decimals.
    EXPECT_EQ(text(main->_labelWinningPercentage),
        "12" + getLocalizedString("item_hint_128") + " 3" + getLocalizedString("item_hint_129") +
            " (80.00%)");
    EXPECT_EQ(text(main->m_pLabelContinuousWinning),
        getLocalizedString("arena_winningstreak_001") + "4" + getLocalizedString("arena_winningstreak_002"));
    EXPECT_EQ(text(main->_labelDailyScoreValue), "40");
    EXPECT_EQ(text(main->_labelWeeklyScoreValue), "300");
    EXPECT_EQ(text(main->_labelCurrentRankValue), "7");

    // Thresholds 100, 500, 2000, 5000, 10000: ties take that row; beyond the last, the last row.
    const struct {
        int reputation, change;
        const char *title, *arrow, *figure;
    } cases[] = {{0, 3, "足轻", "⬆", "3"}, {100, -2, "足轻", "⬇", "2"}, {101, 0, "足轻组头", "⬇", ""},
        {99999, 0, "城主", "⬇", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reputation);
        DatModule::sharedDatModule()->_userDataServer["user"]["reputation"] = JsonValue(c.reputation);
        DatModule::sharedDatModule()->_userDataServer["arena"]["challenge"]["rank_up_down"] =
            JsonValue(c.change);
        // Writing to the player data does not touch the labels; they follow only when the panel is
        // refreshed.
        main->refreshChallengeInfo();
        EXPECT_EQ(text(main->m_pLabelChallengeReputationValue), std::to_string(c.reputation));
        EXPECT_EQ(text(main->m_pLabelChallengeTitleValue), c.title);
        EXPECT_EQ(text(main->m_pLabelArrow), c.arrow);
        EXPECT_EQ(text(main->m_pLabelChallengeRankChange), c.figure);
    }

    // An unranked league hides the rank change even with a challenge rank.
    DatModule::sharedDatModule()->_userDataServer["arena"]["rank"] = JsonValue(0);
    // Rank 0 stands for unranked and shows a text instead of a number. The challenge rank of 9 is
    // still in the data, so the hidden arrow and figure come from the league rank alone.
    main->refreshLeagueInfo();
    EXPECT_EQ(text(main->_labelCurrentRankValue), getLocalizedString("item_hint_133"));
    EXPECT_FALSE(main->m_pLabelArrow->isVisible());
    EXPECT_FALSE(main->m_pLabelChallengeRankChange->isVisible());
}

// Looking up an absent JSON member must not create it, or merely displaying a sparse player would
// change the stored data.
TEST_F(ArenaHubTest, ReadingAMissingMemberInsertsNothing)
{
    setPlayer(R"({"user": {"username": ""}})");
    CMArenaMain* main = mainOf(enter(9));
    ASSERT_NE(main, nullptr);
    // Lets the timers fire, and the call below runs the code for a finished transition, so that
    // their lookups are covered as well as those made while building the panel.
    stepSeconds(1.05);
    main->onSceneEnterTransitionDone();
    // Read through a const reference so that the test's own lookups cannot add the members it is
    // checking for.
    const JsonValue& player = DatModule::sharedDatModule()->_userDataServer;
    // Only "user" at the top and only "username" inside it, just as they were set. Absent gold
    // then shows as 0 and an absent rank as unranked.
    EXPECT_EQ(player.objectOrEmpty().size(), 1u);
    EXPECT_EQ(player["user"].objectOrEmpty().size(), 1u);
    EXPECT_EQ(text(main->m_pLabelGold), "0");
    EXPECT_EQ(text(main->_labelCurrentRankValue), getLocalizedString("item_hint_133"));
}

TEST_F(ArenaHubTest, NamesShrinkToTheirWidthButNotBelowTheSmallestSize)
{
    // The player is replaced before entering, because the name label is laid out while the panel
    // is built. This name is far too wide for its space, so shrinking stops at the smallest size.
    setPlayer(
        R"({"user": {"username": "织田信长织田信长织田信长织田信长织田信长织田信长织田信长织田信长"}})");
    CMArenaMain* main = mainOf(enter(9));
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->m_pLabelUsername->getFontSize(), kSmallestNameFontSize);

    // A four-byte character: one label per character, the ordinary ones black.
    setPlayer(R"({"user": {"username": "织田😀"}})");
    main = mainOf(enter(9));
    ASSERT_NE(main, nullptr);
    // In this form the label's own text is empty and its child labels carry the name.
    EXPECT_EQ(text(main->m_pLabelUsername), "");
    std::vector<CCLabelTTF*> letters;
    for (unsigned int i = 0; i < main->m_pLabelUsername->getChildrenCount(); ++i)
        if (auto* letter = dynamic_cast<CCLabelTTF*>(main->m_pLabelUsername->getChildren()->objectAtIndex(i)))
            letters.push_back(letter);
    // Three characters give three labels, although the name takes 3 + 3 + 4 = 10 bytes in UTF-8:
    // splitting by byte would give the wrong count.
    ASSERT_EQ(letters.size(), 3u);
    EXPECT_EQ(letters[0]->getColor().r, 0);
    EXPECT_EQ(letters[2]->getColor().r, 255);
}

// Steps through the board's timeline in seconds after entering. The first line shows at about 1
// and hides at about 8, the wide one is dropped at about 9, and the last shows at about 10. Each
// step below stops a little after or before one of these points.
TEST_F(ArenaHubTest, TheBoardShowsOneBroadcastEverySevenSecondsAndDropsOnesTooWide)
{
    CMArenaMain* main = mainOf(enter(9));
    ASSERT_NE(main, nullptr);
    JsonBox::JsonArray queue;
    // The 300 wide letters in the middle are the entry that cannot fit the board.
    for (const std::string& content : {std::string("第一条"), std::string(300, 'W'), std::string("第二条")}) {
        JsonValue entry;
        entry["content"] = JsonValue(content);
        queue.push_back(entry);
    }
    DatModule::sharedDatModule()->_broadcastList = JsonValue(queue);
    CCLabelTTF* line = dynamic_cast<CCLabelTTF*>(main->m_pNodeBoardcast->getChildByTag(0));
    ASSERT_NE(line, nullptr);
    stepSeconds(1.05);
    EXPECT_TRUE(main->m_pNodeBoardcast->isVisible());
    EXPECT_EQ(text(line), "第一条");
    // An entry leaves the queue when it is shown, so two of the three remain while the first is on
    // the board.
    EXPECT_EQ(DatModule::sharedDatModule()->_broadcastList.arrayOrEmpty().size(), 2u);
    // At about 7.55 seconds the first line has been up for some 6.5 of its seven, so it must still
    // be there.
    stepSeconds(6.5);
    EXPECT_TRUE(main->m_pNodeBoardcast->isVisible());
    EXPECT_EQ(text(line), "第一条");
    // Once hidden, the too-wide one goes unseen and the next shows a second later.
    stepSeconds(1.6);
    // At about 9.15 seconds the wide entry has been taken from the queue, yet the board stays
    // hidden because it was never shown.
    EXPECT_EQ(DatModule::sharedDatModule()->_broadcastList.arrayOrEmpty().size(), 1u);
    EXPECT_FALSE(main->m_pNodeBoardcast->isVisible());
    stepSeconds(1.0);
    EXPECT_TRUE(main->m_pNodeBoardcast->isVisible());
    EXPECT_EQ(text(line), "第二条");
    EXPECT_TRUE(DatModule::sharedDatModule()->_broadcastList.arrayOrEmpty().empty());
}

TEST_F(ArenaHubTest, TheChallengeWaitsForItsStartTime)
{
    ArenaLayer* layer = enter(-1);
    CMArenaMain* main = mainOf(layer);
    auto* chooser = dynamic_cast<CMArenaTitle*>(layer->getChildByTag(ArenaHub::kChooserTag));
    ASSERT_NE(chooser, nullptr);
    // The fixture's player has no start time; this sets one an hour ahead. The cast gives
    // JsonValue a plain int, and the sum, 1800003600, still fits in 32 bits.
    DatModule::sharedDatModule()->_userDataServer["arena"]["challenge"]["start_time"] =
        JsonValue(static_cast<int>(kHubNow + 3600));
    SndModule::sharedSndModule()->clearPlayedEffects();
    chooser->onButtonChallenge();
    // The alert belongs to the chooser and not to the layer, so the layer's tags stay the same
    // while it is open.
    auto* alert = dynamic_cast<NUIAlert*>(chooser->getChildByTag(CMArenaTitle::kAlertTag));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getZOrder(), CMArenaTitle::kAlertTag);
    ASSERT_NE(alert->getLabelText(), nullptr);
    EXPECT_EQ(std::string(alert->getLabelText()->getString()),
        getLocalizedString("arena_revolt_default_002") + formatDuration(3600, 1));
    EXPECT_EQ(tagsOf(layer), (std::vector<int> {3, 5}));
    EXPECT_TRUE(homeShown(main));
    // A refused press is silent: the click sound goes with actually opening a panel.
    EXPECT_TRUE(SndModule::sharedSndModule()->getPlayedEffects().empty());

    alert->removeFromParentAndCleanup(true);
    // A start time equal to the current time already counts as started, which pins down the
    // boundary. The old alert was removed first so that the second press begins from a plain
    // chooser.
    DatModule::sharedDatModule()->_userDataServer["arena"]["challenge"]["start_time"] =
        JsonValue(static_cast<int>(kHubNow));
    chooser->onButtonChallenge();
    stepSeconds(0.3);
    EXPECT_EQ(tagsOf(layer), (std::vector<int> {2, 5}));
    EXPECT_TRUE(backShown(main));
    EXPECT_EQ(main->m_nSubPanelTag, 2);
}

// Unlike the league and the challenge, the match leaves the bottom blocks in the chooser
// arrangement, with the right block out at 1104 and the challenge block at 257, and changes only
// the buttons. Mode 0 here opens the chooser; the match itself is the child tagged 0.
TEST_F(ArenaHubTest, TheMatchOpensWithoutASlide)
{
    ArenaLayer* layer = enter(0);
    CMArenaMain* main = mainOf(layer);
    auto* chooser = dynamic_cast<CMArenaTitle*>(layer->getChildByTag(ArenaHub::kChooserTag));
    ASSERT_NE(chooser, nullptr);
    chooser->onButtonMatch();
    stepSeconds(0.3);
    EXPECT_EQ(tagsOf(layer), (std::vector<int> {0, 5}));
    EXPECT_TRUE(backShown(main));
    expectAt(main->m_pNodeBottomRight, 960 + 144, 0);
    expectAt(main->m_pNodeBottomChallenge, 257, 0);
}

TEST_F(ArenaHubTest, MenuButtonsOpenTheirPanelsOverTheHub)
{
    const struct {
        void (CMArenaMain::*press)(CCObject*, unsigned int);
        const char* opened;
    } buttons[] = {{&CMArenaMain::onButtonFormation, "MHqFormation"},
        {&CMArenaMain::onButtonSamuri, "MSamuriList"}, {&CMArenaMain::onButtonStore, "CMStore"}};
    ArenaLayer* layer = enter(-1);
    CMArenaMain* main = mainOf(layer);
    ASSERT_NE(main, nullptr);
    for (const auto& button : buttons) {
        SCOPED_TRACE(button.opened);
        (main->*button.press)(nullptr, 0);
        CCNode* opened = layer->getChildByTag(ArenaHub::kFullScreenTag);
        EXPECT_EQ(vmtest::classOf(opened), button.opened);
        if (opened) {
            EXPECT_EQ(opened->getZOrder(), ArenaHub::kFullScreenTag);
            // All three panels use the same tag, so each is removed before the next press;
            // otherwise the lookup could find the previous one.
            opened->removeFromParentAndCleanup(true);
        }
    }
    // Pressed last because it leaves the hub through a fade to another scene instead of opening a
    // panel over it.
    main->onButtonInfo();
    auto* fade = dynamic_cast<CCTransitionFade*>(director->getNextScene());
    ASSERT_NE(fade, nullptr);
    auto* next = dynamic_cast<TransitionScene*>(fade->getIncomingScene());
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->getNextSceneType(), TransitionScene::kSceneInfo);
}

TEST_F(ArenaHubTest, EnteringShowsPendingRewardsOnceAndTheIntroductionUntilSeen)
{
    // A battle's rewards open the reward box on the main panel one tick after entering.
    DatModule::sharedDatModule()->_battleData =
        JsonValue::parseString(R"({"base": {"rewards": {"iid": 900000, "num": 30}}})");
    // 0 marks the introduction as not yet seen, so it is due together with the rewards.
    DatModule::sharedDatModule()->_userDataServer["tutorial"]["arena"] = JsonValue(0);
    ArenaLayer* layer = enter(1);
    CMArenaMain* main = mainOf(layer);
    ASSERT_NE(main, nullptr);
    // enter() has already run one frame; this second one lets the delayed reward box open.
    frame();
    EXPECT_EQ(vmtest::classOf(main->getChildByTag(CMArenaMain::kRewardsTag)), "CMArenaRewards");
    // Once: a second box never follows.
    frames(10);
    // A lookup by tag stops at the first match and would miss a duplicate, so the children are
    // counted instead, each match adding 1.
    int boxes = 0;
    for (unsigned int i = 0; i < main->getChildren()->count(); ++i)
        boxes +=
            static_cast<CCNode*>(main->getChildren()->objectAtIndex(i))->getTag() == CMArenaMain::kRewardsTag;
    EXPECT_EQ(boxes, 1);
    // The introduction hangs on the layer and the reward box on the main panel, so both can be
    // open at once.
    EXPECT_EQ(vmtest::classOf(layer->getChildByTag(ArenaHub::kFullScreenTag)), "CMTutorialSingleFunc");

    // Without rewards nothing opens; with the introduction seen, no introduction.
    DatModule::sharedDatModule()->_battleData = JsonValue();
    DatModule::sharedDatModule()->_userDataServer["tutorial"]["arena"] = JsonValue(1);
    layer = enter(1);
    main = mainOf(layer);
    ASSERT_NE(main, nullptr);
    // More frames than the box needed above, so its absence is not a matter of checking too early.
    frames(3);
    EXPECT_EQ(main->getChildByTag(CMArenaMain::kRewardsTag), nullptr);
    EXPECT_EQ(layer->getChildByTag(ArenaHub::kFullScreenTag), nullptr);
}

// Builds the arena through the game's scene switcher instead of ArenaScene directly, so the mode
// has to survive the trip through the registered factory.
TEST_F(ArenaHubTest, TheSceneSwitcherBuildsTheArenaForItsMode)
{
    installGameNavigation();
    const struct {
        int mode;
        std::vector<int> tags;
    } cases[] = {{-1, {3, 5}}, {1, {1, 5}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CCScene* scene = createSceneOfKind(SceneKind::Arena, c.mode);
        ASSERT_NE(scene, nullptr);
        EXPECT_TRUE(isSceneOfKind(scene, SceneKind::Arena));
        auto* layer = dynamic_cast<ArenaLayer*>(scene->getChildren()->lastObject());
        ASSERT_NE(layer, nullptr);
        // Checked before the scene runs: the children are already there when the factory returns.
        EXPECT_EQ(tagsOf(layer), c.tags);
        // On the screen, so that leaving it cleans the panels' timers up.
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        // The director switches scenes on a frame, so this is what actually puts the new one on
        // screen.
        frame();
    }
    // Undoes installGameNavigation, so that later tests in the same process do not find its
    // factories still registered.
    clearSceneFactories();
    // The links the game's navigation installed are not this process's to keep.
    BattleLinks::install(nullptr);
    CityLinks::install(nullptr);
    EquipmentLinks::install(nullptr);
    FlowLinks::install(nullptr);
    RewardsLinks::install(nullptr);
    SamuraiLinks::install(nullptr);
    ShopLinks::install(nullptr);
    SocialLinks::install(nullptr);
    TrooperLinks::install(nullptr);
}

}  // namespace
