// The rankings: the request the opener's mode asks for, the own row at the
// place the player's row has on the server's board, the ranking rows filled
// one per tick, the reward rows with their range texts and items, the own
// row clear of the league's box, and the item tip that a touch outside
// closes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "game/arena/arena_panel_test.h"
#include "game/arena/rankings/CMArenaRanking.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/foundation/data/ReputationTitles.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/lists/HGVList.h"
#include "tools/devserver/GatewayHandlers.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Opens the rankings over each arena mode and checks the two lists, the own row and the item tips
// against replies it controls. The panel beneath decides which request is sent and how a reply is
// read, which is why this one reply can serve both boards. Most tests enter the arena, forget the
// requests made so far, press the ranking button, deliver the reply and then step time until the
// user rows are filled. The reward rows can be read without that wait. One test works on the text
// functions alone and swaps the shared string table for its duration.
const char* const kReply = R"({"list": [
      {"sid": "1", "user_name": "上杉", "hq_level": 18, "score": 1500, "rate": 56, "reputation": 2400,
       "challenge_rank": 4},
      {"sid": "1", "user_name": "武田", "hq_level": 17, "score": 1200, "rate": 0, "reputation": 10,
       "challenge_rank": 9}],
    "player": {"score": 300, "rate": 0, "rank": 0},
    "bonus": [{"rank_1": 1, "rank_2": 1, "bonus": [{"id": 100001, "number": 2}, {"id": 7001, "number": 5},
                 {"id": 100005, "number": 1}, {"id": 7002, "number": 9}]},
              {"rank_1": 2, "rank_2": 10, "bonus": [{"id": 7003, "number": 1}]}]})";

class ArenaRankingTest : public arenatest::ArenaPanelTest {
protected:
    void SetUp() override
    {
        ArenaPanelTest::SetUp();
        // Without this check a fatal failure in the base SetUp would not stop the lines below.
        if (HasFatalFailure())
            return;
        startServer();
        // The record's rank of 18 appears in no reply, so an own row showing it would betray the
        // wrong source.
        seedPlayer(R"({"user": {"username": "织田", "reputation": 700}, "city": {"hq": {"lv": 12}},
            "tutorial": {"arena": 1}, "arena": {"today_rivals": [], "challenge": {"challenge_rank": 18}}})");
        // Both boards get the same reply by default; a test that needs another installs its own
        // handler afterwards.
        for (const char* name : {"arena.refresh_rank_list", "arena.refresh_challenge_rank_list"})
            handleRequest(name, [](devserver::GatewayContext&) {
                JsonValue data;
                data["result"] = 1;
                data["data"] = JsonValue::parseString(kReply);
                return data;
            });
    }
    // The rankings opened over the arena in `mode`, their reply handled.
    CMArenaRanking* openOver(int mode)
    {
        ArenaLayer* layer = enter(mode);
        CMArenaMain* main = childOf<CMArenaMain>(layer, ArenaHub::kMainTag);
        if (!main)
            return nullptr;
        stepSeconds(0.5);
        // Entering may send requests of its own. Forgetting them here makes a later count of one
        // stand for the ranking's request alone.
        server().forgetRequests();
        main->onButtonRanking();
        deliverReplies();
        return childOf<CMArenaRanking>(layer, ArenaHub::kRankingTag);
    }
    // The rankings opened over the challenge, their reply handled.
    CMArenaRanking* openOverChallenge()
    {
        // The challenge is not entered by mode: the arena starts at the chooser and the challenge
        // is laid over it as a sub-panel, which then decides what the ranking button asks for.
        ArenaLayer* layer = enter(ArenaLayer::kModeChooser);
        CMArenaMain* main = layer ? childOf<CMArenaMain>(layer, ArenaHub::kMainTag) : nullptr;
        if (!main || !ArenaHub::openSubPanel(layer, ArenaHub::kChallengeTag, layer))
            return nullptr;
        frame();
        // The challenge's own replies have to be handled before the requests are forgotten and the
        // button is pressed, or they would mix with the ranking's.
        deliverReplies();
        server().forgetRequests();
        main->onButtonRanking();
        deliverReplies();
        return childOf<CMArenaRanking>(layer, ArenaHub::kRankingTag);
    }
    static CCNode* userRow(CMArenaRanking* ranking, int index)
    {
        // The tag is the row's position from 0, not the place it displays.
        return ranking->m_pUserList->getContainer()->getChildByTag(index);
    }
    static CCNode* rewardRow(CMArenaRanking* ranking, int index)
    {
        return ranking->m_pItemList->getContainer()->getChildByTag(index);
    }
    static std::string figure(CCNode* row, int tag)
    {
        // Figures sit one level deeper than the name and place, under their own node. Tag 1 is a
        // caption, 2 the score or reputation, 4 the rate or title.
        return text(row->getChildByTag(ArenaRow::kFigures)->getChildByTag(tag));
    }
    // The "x n" the item's frame on a reward button carries.
    static std::string countOn(CCNode* button)
    {
        // The frame is taken to be the button's last child. A null button or one without children
        // gives an empty string, which fails the comparison instead of crashing.
        CCNode* frame = button && button->getChildren()
            ? static_cast<CCNode*>(button->getChildren()->lastObject())
            : nullptr;
        CCObject* child = nullptr;
        std::string found;
        if (frame)
            CCARRAY_FOREACH(frame->getChildren(), child)
            {
                // The frame holds other nodes besides labels, so each child is tested; with
                // several labels the last one wins.
                if (auto* label = dynamic_cast<CCLabelTTF*>(child))
                    found = label->getString();
            }
        return found;
    }
    static CCMenuItem* slotButton(CCNode* row, int slot)
    {
        // Slots 0 to 2 carry the tags 2 to 4, since tag 1 is the range text; the button is child 1
        // of its slot.
        return dynamic_cast<CCMenuItem*>(row->getChildByTag(2 + slot)->getChildByTag(1));
    }
};

TEST_F(ArenaRankingTest, OverTheLeagueItRanksByScoreAndCountsPlacesDownTheList)
{
    CMArenaRanking* ranking = openOver(ArenaLayer::kModeLeague);
    ASSERT_NE(ranking, nullptr) << allLines();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    // The league's request differs from the challenge's, so the name proves that the mode beneath
    // was recognised.
    EXPECT_EQ(gatewayRequests()[0].name, "arena.refresh_rank_list");
    EXPECT_EQ(ranking->rankMode(), CMArenaRanking::kLeagueMode);

    // The own row: the player's name and level, "N/A" for a rate and a place below 1.
    CCNode* own = ranking->m_pNodePlayer->getChildByTag(1);
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(text(own->getChildByTag(ArenaRow::kName)), "织田");
    EXPECT_EQ(text(own->getChildByTag(ArenaRow::kLevel)), "Lv.12");
    EXPECT_EQ(figure(own, 2), "300");
    // The same rate of 0 reads "N/A" here but "0.00%" in the second list row below: only the own
    // row treats it as no rate yet.
    EXPECT_EQ(figure(own, 4), "N/A");
    EXPECT_EQ(text(own->getChildByTag(ArenaRow::kPlace)), "N/A");
    // A row in the rankings offers no info button, neither the own one nor those in the list.
    EXPECT_FALSE(own->getChildByTag(ArenaRow::kInfo)->isVisible());

    // Rows at once, filled one per tick, with places 1, 2 and a plain percentage.
    EXPECT_EQ(ranking->m_pUserList->getContainer()->getChildrenCount(), 2u);
    // The row node exists already but its texts are still blank.
    EXPECT_EQ(text(userRow(ranking, 0)->getChildByTag(ArenaRow::kName)), "");
    // One step of 0.1 seconds fills exactly one row, as the blank second name shows.
    stepSeconds(0.1);
    EXPECT_EQ(text(userRow(ranking, 0)->getChildByTag(ArenaRow::kName)), "上杉");
    EXPECT_EQ(text(userRow(ranking, 1)->getChildByTag(ArenaRow::kName)), "");
    stepSeconds(0.1);
    CCNode* second = userRow(ranking, 1);
    EXPECT_EQ(text(second->getChildByTag(ArenaRow::kName)), "武田");
    EXPECT_EQ(figure(second, 2), "1200");
    EXPECT_EQ(figure(second, 4), "0.00%");
    // Places follow the order of the list. The reply's challenge_rank values, 4 and 9, are ignored
    // over the league.
    EXPECT_EQ(text(userRow(ranking, 0)->getChildByTag(ArenaRow::kPlace)), "1");
    EXPECT_EQ(text(second->getChildByTag(ArenaRow::kPlace)), "2");
    EXPECT_FALSE(second->getChildByTag(ArenaRow::kInfo)->isVisible());
    EXPECT_FALSE(ranking->m_pLabelUserListTips->isVisible());
}

// The own row's board stands whole between the ranking list's board and the
// league's box the arena keeps showing below it: neither covers its edge.
TEST_F(ArenaRankingTest, TheOwnRowStandsClearAboveTheLeaguesBox)
{
    CMArenaRanking* ranking = openOver(ArenaLayer::kModeLeague);
    ASSERT_NE(ranking, nullptr) << allLines();
    // The league's box belongs to the main panel, a sibling of the rankings under the same layer.
    CMArenaMain* main = dynamic_cast<CMArenaMain*>(ranking->getParent()->getChildByTag(ArenaHub::kMainTag));
    ASSERT_NE(main, nullptr);
    ASSERT_NE(main->m_pNodeBottomLeague, nullptr);
    ASSERT_TRUE(main->m_pNodeBottomLeague->isVisible());
    float leagueTop = 0;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(main->m_pNodeBottomLeague->getChildren(), child)
    {
        CCNode* node = static_cast<CCNode*>(child);
        // Takes the highest top edge among the box's children. A bounding box is in its parent's
        // coordinates, so the parent does the conversion to world space.
        leagueTop = std::max(leagueTop,
            main->m_pNodeBottomLeague->convertToWorldSpace(CCPoint(0, node->boundingBox().getMaxY())).y);
    }
    // Had no child given a height, the comparison with the own row would pass without testing
    // anything.
    ASSERT_GT(leagueTop, 0);
    // Returns the foot and the top as world heights. Converting both corners lets a scale on any
    // ancestor count, which adding a height to one corner would not.
    const auto worldBox = [](CCNode* node) {
        const CCRect box = node->boundingBox();
        const CCPoint low = node->getParent()->convertToWorldSpace(CCPoint(box.getMinX(), box.getMinY()));
        const CCPoint high = node->getParent()->convertToWorldSpace(CCPoint(box.getMaxX(), box.getMaxY()));
        return std::make_pair(low.y, high.y);
    };
    const auto own = worldBox(ranking->m_pBgPlayerTag);
    const auto list = worldBox(ranking->m_pBgUserList);
    // Touching edges are allowed; only an overlap fails.
    EXPECT_GE(own.first, leagueTop) << "the league's box covers the own row's foot";
    // Half a unit is left for rounding in the conversions.
    EXPECT_LE(own.second, list.first + 0.5f) << "the own row reaches into the list's board";
}

TEST_F(ArenaRankingTest, OverTheChallengeItShowsReputationsTitlesAndTheServersRanks)
{
    // The reply's own row, not the record's rank (18).
    handleRequest("arena.refresh_challenge_rank_list", [](devserver::GatewayContext&) {
        JsonValue data;
        data["result"] = 1;
        data["data"] = JsonValue::parseString(kReply);
        // Replaces only the player's part, so the list and the rewards stay those of kReply. Rank
        // 3 differs from the record's 18 and from both list ranks.
        data["data"]["player"] = JsonValue::parseString(R"({"reputation": 700, "rank": 3})");
        return data;
    });
    CMArenaRanking* ranking = openOverChallenge();
    ASSERT_NE(ranking, nullptr) << allLines();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(gatewayRequests()[0].name, "arena.refresh_challenge_rank_list");
    EXPECT_EQ(text(ranking->m_pLabelTitleUserList), "下克上排行");
    EXPECT_EQ(text(ranking->m_pLabelTitleItemList), "下克上奖励");
    // Long enough for both rows at one per tick.
    stepSeconds(0.3);
    CCNode* first = userRow(ranking, 0);
    EXPECT_EQ(figure(first, 1), getLocalizedString("arena_revolt_honour"));
    EXPECT_EQ(figure(first, 2), "2400");
    // The title is computed from the same number, so the test follows the title table instead of
    // fixing its wording.
    EXPECT_EQ(figure(first, 4), getReputationTitle(2400));
    // Here the place is the reply's challenge_rank: 4 and 9, where the order in the list would
    // give 1 and 2.
    EXPECT_EQ(text(first->getChildByTag(ArenaRow::kPlace)), "4");
    EXPECT_EQ(text(userRow(ranking, 1)->getChildByTag(ArenaRow::kPlace)), "9");
    // The own row: the player's reputation, its title and his place.
    CCNode* own = ranking->m_pNodePlayer->getChildByTag(1);
    // Record and reply both say 700, so this figure cannot tell them apart; the rank below does.
    EXPECT_EQ(figure(own, 2), "700");
    EXPECT_EQ(figure(own, 4), getReputationTitle(700));
    EXPECT_EQ(text(own->getChildByTag(ArenaRow::kPlace)), "3");
}

// Against the server's own boards: the player's row stands in the list at
// the place his figure earns among the world's, and the own row under the
// list shows that place and figure, whatever rank the record keeps.
TEST_F(ArenaRankingTest, TheOwnRowShowsThePlaceOfHisRowInTheList)
{
    const devserver::GatewayHandlerTable table;
    // Swaps SetUp's fixed replies for the handlers of the server's own table, so the places are
    // computed from the seeded figures.
    for (const char* name : {"arena.refresh_rank_list", "arena.refresh_challenge_rank_list"})
        handleRequest(name, *table.find(name));
    // Rank 42 matches neither expected place, so a panel that trusted the record would fail.
    seedPlayer(R"({"user": {"reputation": 800}, "arena": {"score": 412, "rank": 42}})");
    const struct {
        const char* mode;
        std::function<CMArenaRanking*()> open;
        std::string figure;
        // With his row there are six places: 412 falls below all five others and gives 6, while
        // 800 passes one of them and gives 5.
        std::string place;  // among the world's five
    } cases[] = {
        {"the league", [this] { return openOver(ArenaLayer::kModeLeague); }, "412", "6"},
        {"the challenge", [this] { return openOverChallenge(); }, "800", "5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CMArenaRanking* ranking = c.open();
        ASSERT_NE(ranking, nullptr) << allLines();
        const int rows = static_cast<int>(ranking->m_pUserList->getContainer()->getChildrenCount());
        ASSERT_GT(rows, 1);
        // One tick per row and one to spare: six rows wait seven times kRowSeconds.
        stepSeconds(CMArenaRanking::kRowSeconds * static_cast<float>(rows + 1));
        std::vector<std::string> places;
        // Finds his row by name and collects every match, so both a missing and a doubled row fail
        // the count below.
        for (int i = 0; i < rows; ++i)
            if (text(userRow(ranking, i)->getChildByTag(ArenaRow::kName)) == "织田")
                places.push_back(text(userRow(ranking, i)->getChildByTag(ArenaRow::kPlace)));
        ASSERT_EQ(places.size(), 1u) << "his one row in the list";
        EXPECT_EQ(places[0], c.place);
        CCNode* own = ranking->m_pNodePlayer->getChildByTag(1);
        ASSERT_NE(own, nullptr);
        // Compared with the place read from the list, so the two displays must agree with each
        // other and not only with the expected value.
        EXPECT_EQ(text(own->getChildByTag(ArenaRow::kPlace)), places[0]);
        EXPECT_EQ(figure(own, 2), c.figure);
    }
}

// Over the chooser nothing is asked; the empty lists say where the
// rankings and their rewards are seen, not a bare board.
TEST_F(ArenaRankingTest, OverTheChooserNothingIsAsked)
{
    ArenaLayer* layer = enter(ArenaLayer::kModeChooser);
    CMArenaMain* main = childOf<CMArenaMain>(layer, ArenaHub::kMainTag);
    ASSERT_NE(main, nullptr);
    // Clears what entering sent, so that an empty record below means the button asked for nothing.
    server().forgetRequests();
    main->onButtonRanking();
    deliverReplies();
    auto* ranking = childOf<CMArenaRanking>(layer, ArenaHub::kRankingTag);
    ASSERT_NE(ranking, nullptr);
    EXPECT_TRUE(gatewayRequests().empty());
    // Mode 0 stands for no board chosen; no request goes with it.
    EXPECT_EQ(ranking->rankMode(), 0);
    EXPECT_TRUE(ranking->m_pLabelUserListTips->isVisible());
    EXPECT_EQ(text(ranking->m_pLabelUserListTips), getLocalizedString("arena_ranking_pick_user"));
    EXPECT_TRUE(ranking->m_pLabelItemListTips->isVisible());
    EXPECT_EQ(text(ranking->m_pLabelItemListTips), getLocalizedString("arena_ranking_pick_item"));
    // Guards the two text checks above: a lookup that handed back its own key would satisfy them
    // without a real text.
    EXPECT_NE(getLocalizedString("arena_ranking_pick_user"), "arena_ranking_pick_user");
    EXPECT_EQ(ranking->m_pUserList->getContainer()->getChildrenCount(), 0u);
}

TEST_F(ArenaRankingTest, RewardRowsShowTheirRangeAndAtMostThreeItems)
{
    CMArenaRanking* ranking = openOver(ArenaLayer::kModeLeague);
    ASSERT_NE(ranking, nullptr) << allLines();
    // One row for each entry of the reply's bonus array, without stepping time first.
    ASSERT_EQ(ranking->m_pItemList->getContainer()->getChildrenCount(), 2u);
    CCNode* first = rewardRow(ranking, 0);
    CCNode* second = rewardRow(ranking, 1);
    EXPECT_EQ(text(first->getChildByTag(1)), rewardRangeText(1, 1));
    // A range of several places takes two lines, while a range whose ends are equal, like 1 to 1,
    // takes the single form.
    EXPECT_EQ(text(second->getChildByTag(1)), "第2位～\n  第10位");
    // Four rewards fill the three places; the fourth is not shown anywhere.
    const char* counts[] = {"x 2", "x 5", "x 1"};
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_TRUE(first->getChildByTag(2 + slot)->isVisible());
        EXPECT_EQ(countOn(slotButton(first, slot)), counts[slot]) << slot;
        // Under each count, the name of what it counts.
        const std::string name = text(first->getChildByTag(kRewardRowFirstNameTag + slot));
        EXPECT_FALSE(name.empty()) << slot;
        // The tip's text travels with the button as its user object, a CCString, so it has to be
        // there before the cast below.
        EXPECT_NE(slotButton(first, slot)->getUserObject(), nullptr) << slot;
        // find returning 0 means that the tip starts with the name; a name further inside would
        // not do.
        EXPECT_EQ(std::string(static_cast<CCString*>(slotButton(first, slot)->getUserObject())->getCString())
                      .find(name),
            0u)
            << slot << ": the tip of the same item begins with its name";
    }
    // A fourth slot would carry tag 5, the one after 2, 3 and 4.
    EXPECT_EQ(first->getChildByTag(5), nullptr);
    // One reward hides the other two places.
    EXPECT_TRUE(second->getChildByTag(2)->isVisible());
    // Unused slots stay in the row as hidden nodes, so they are found by tag and checked for
    // visibility.
    EXPECT_FALSE(second->getChildByTag(3)->isVisible());
    EXPECT_FALSE(second->getChildByTag(4)->isVisible());
    EXPECT_FALSE(ranking->m_pLabelItemListTips->isVisible());
}

TEST_F(ArenaRankingTest, AnItemsTipClosesOnATouchOutsideAndGivesWayToTheNext)
{
    CMArenaRanking* ranking = openOver(ArenaLayer::kModeLeague);
    ASSERT_NE(ranking, nullptr) << allLines();
    CCNode* row = rewardRow(ranking, 0);
    tap(slotButton(row, 0));
    // tipBox is null while no tip is open, which the later checks use as the sign of closing.
    CCNode* tip = ranking->tipBox();
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->getParent(), ranking);
    EXPECT_EQ(tip->getZOrder(), CMArenaRanking::kTipZOrder);
    // Inside the box it stays.
    tap(tip->convertToWorldSpace(ccp(20, 20)));
    EXPECT_EQ(ranking->tipBox(), tip);
    // Another item replaces it.
    tip->retain();
    // Called directly and not by a tap, so the old tip goes because of the new item and not
    // because of a touch outside it.
    ranking->onRewardItem(slotButton(row, 1));
    EXPECT_NE(ranking->tipBox(), nullptr);
    EXPECT_EQ(tip->getParent(), nullptr);
    tip->release();
    // A touch outside closes it, and the touch still reaches what lies below.
    tap(ccp(2, 2));
    EXPECT_EQ(ranking->tipBox(), nullptr);
}

// Lists that cannot be had say so: no "no rankings yet", and no row of the
// player at a score of 0, whatever the failure.
TEST_F(ArenaRankingTest, AFailedReplySaysTheListsFailedAndShowsNoFigures)
{
    const struct {
        const char* name;
        // None marks the case where the handler itself refuses with result 0; the other two spoil
        // the delivery of a reply that would be accepted.
        devserver::Fault fault;
    } cases[] = {
        {"a refusal", devserver::Fault::None},
        {"an error status", devserver::Fault::Http503},
        {"a reply for another request", devserver::Fault::OtherReply},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool refuse = c.fault == devserver::Fault::None;
        handleRequest("arena.refresh_rank_list", [refuse](devserver::GatewayContext&) {
            JsonValue data;
            data["result"] = refuse ? 0 : 1;
            data["data"]["list"] = JsonValue(JsonBox::JsonArray());
            // The score is present in every case, so an own row built from a failed reply would
            // have a figure to show and be noticed.
            data["data"]["player"]["score"] = 412;
            return data;
        });
        ArenaLayer* layer = enter(ArenaLayer::kModeLeague);
        CMArenaMain* main = childOf<CMArenaMain>(layer, ArenaHub::kMainTag);
        ASSERT_NE(main, nullptr) << allLines();
        // The arena is entered by hand here, not through openOver, because the fault has to be set
        // between entering and pressing the button.
        stepSeconds(0.5);
        if (!refuse)
            ASSERT_TRUE(server().server().setFault("gateway", c.fault, 1));
        main->onButtonRanking();
        deliverReplies();
        CMArenaRanking* ranking = childOf<CMArenaRanking>(layer, ArenaHub::kRankingTag);
        ASSERT_NE(ranking, nullptr) << allLines();
        EXPECT_EQ(text(ranking->m_pLabelUserListTips), getLocalizedString("item_hint_003"));
        EXPECT_EQ(text(ranking->m_pLabelItemListTips), getLocalizedString("item_hint_004"));
        // No own row is created at all, which is stronger than one left blank.
        EXPECT_EQ(ranking->m_pNodePlayer->getChildByTag(1), nullptr);
        EXPECT_EQ(ranking->m_pUserList->getContainer()->getChildrenCount(), 0u);
    }
}

TEST(ArenaRankingTexts, RangeAndTipTextsAreFilledNeverFormatted)
{
    DatModule* data = DatModule::sharedDatModule();
    // A copy of the shared table, put back at the end. The checks between are EXPECTs, which do
    // not leave the function, so the restore is reached even when one fails.
    const JsonValue saved = data->_stringList;
    // Chooses the string_sc and name_sc fields used in the data below.
    data->setLanguageSuffix("_sc");
    data->_stringList = JsonValue::parseString(R"({"StringList": {"String": [
        {"ID": "item_hint_012", "string_sc": "第%d位%s%n"}, {"ID": "item_hint_034", "string_sc": "攻"},
        {"ID": "item_hint_033", "string_sc": "防"}, {"ID": "item_hint_032", "string_sc": "兵"}]}})");
    // A marker without a value stays as written; long numbers are never cut.
    EXPECT_EQ(rewardRangeText(3, 3), "第3位%s%n");
    EXPECT_EQ(rewardRangeText(1000000000, 2000000000), "第1000000000位～\n  第2000000000位");
    struct Case {
        const char* row;
        // Only the first non-zero figure is shown, in the order attack, defence, troops: 30 and 5
        // give just the attack line. Attack follows the name after one line break, the others
        // after two, and with no figure the name keeps its line break.
        const char* tip;
    } cases[] = {
        {R"({"name_sc": "刀", "equip": {"batk": "30", "bdef": "5", "Skill": "0"}})", "刀\n攻+30"},
        {R"({"name_sc": "甲", "equip": {"batk": "0", "bdef": "12", "bhp": "9"}})", "甲\n\n防+12"},
        {R"({"name_sc": "马", "equip": {"batk": "0", "bdef": "0", "bhp": "40"}})", "马\n\n兵+40"},
        {R"({"name_sc": "卡", "equip": {"batk": "0", "bdef": "0", "bhp": "0", "Skill": "0"}})", "卡\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rewardItemTip(JsonValue::parseString(c.row)), c.tip) << c.row;
    data->_stringList = saved;
}

TEST_F(ArenaRankingTest, ADragThatStartsOnARewardsButtonScrollsTheRewards)
{
    CMArenaRanking* ranking = openOver(ArenaLayer::kModeLeague);
    ASSERT_NE(ranking, nullptr) << allLines();
    // The button lies on top of the list and receives the touch first, so the list scrolls only if
    // the button does not keep a touch that turns into a drag.
    expectRowButtonDragsList(ranking->m_pItemList, CCPoint(0, 100));
}

}  // namespace
