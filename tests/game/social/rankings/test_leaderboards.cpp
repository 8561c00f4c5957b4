// The leaderboards: the board strip, the tabs and their requests, the
// lazily built rows, the player card they open, and the reputation titles.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/CCAffineTransform.h"
#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/ReputationTitles.h"
#include "game/foundation/data/TableLookups.h"
#include "game/social/friends/MFriendInfo.h"
#include "game/social/rankings/CMLeaderboard.h"
#include "game/social/rankings/CMLeaderboardSub.h"
#include "game/social/shared/SocialPanels.h"
#include "game/social/social_panel_test.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelNodes.h"
#include "support/window_input.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// How many children of `node` are of class T.
template <class T> int childrenOfClass(CCNode* node)
{
    int count = 0;
    for (unsigned int i = 0; i < node->getChildrenCount(); ++i)
        count += dynamic_cast<T*>(node->getChildren()->objectAtIndex(i)) ? 1 : 0;
    return count;
}

class LeaderboardTest : public socialtest::SocialPanelTest {
protected:
    CMLeaderboard* open()
    {
        seedPlayer(R"({"friends": []})");
        if (!server().isRunning())
            startServer();
        scene = CCLayer::create();
        run(scene);
        CMLeaderboard* menu = loadPanel<CMLeaderboard>("menu_leaderboard.ccbi", scene);
        EXPECT_NE(menu, nullptr) << allLines();
        if (menu)
            scene->addChild(menu, 1, 1);
        return menu;
    }
    // The board button of board `index` (its item's menu item).
    static CCMenuItem* boardButton(CMLeaderboard* menu, int index)
    {
        CCNode* board = menu->list()->getContainer()->getChildByTag(index);
        CCNode* holder = board ? board->getChildByTag(0)->getChildByTag(0) : nullptr;
        CCNode* items = holder && holder->getChildren()
            ? static_cast<CCNode*>(holder->getChildren()->objectAtIndex(0))
            : nullptr;
        return items ? static_cast<CCMenuItem*>(items->getChildren()->objectAtIndex(0)) : nullptr;
    }
    CMLeaderboardSub* openBoard(CMLeaderboard* menu, int index)
    {
        CCMenuItem* button = boardButton(menu, index);
        EXPECT_NE(button, nullptr);
        if (!button)
            return nullptr;
        button->activate();
        deliverReplies();
        return dynamic_cast<CMLeaderboardSub*>(menu->getChildByTag(1));
    }

    CCLayer* scene = nullptr;
};

TEST_F(LeaderboardTest, ThreeBoardsSitCentredInAStripThatDoesNotScroll)
{
    CMLeaderboard* menu = open();
    ASSERT_NE(menu, nullptr);
    EXPECT_FALSE(menu->list()->scrollEnabled);
    EXPECT_EQ(menu->list()->getContainer()->getChildrenCount(), 5u) << "two margins and three boards";
    EXPECT_FLOAT_EQ(CMLeaderboard::marginWidth(3), 21.0f);
    EXPECT_LT(CMLeaderboard::marginWidth(4), 0.0f) << "four boards overflow and scroll";
}

TEST_F(LeaderboardTest, ABoardOpensWithItsFirstTabSelectedAndRequested)
{
    CMLeaderboard* menu = open();
    ASSERT_NE(menu, nullptr);
    CMLeaderboardSub* sub = openBoard(menu, 0);
    ASSERT_NE(sub, nullptr) << allLines();
    EXPECT_FALSE(enabled(sub->tabItem(0)));
    EXPECT_TRUE(enabled(sub->tabItem(1)));
    std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "hq.get_rank_list");
    EXPECT_TRUE(sent[0].params.arrayOrEmpty().empty());
    ASSERT_EQ(sub->rankList().size(), 6u) << "the world's five and the player";

    // Board 0's tabs are "0" (headquarters) and "4" (population).
    server().forgetRequests();
    static_cast<CCMenuItem*>(sub->tabItem(1))->activate();
    EXPECT_EQ(sub->getChildByTag(CMLeaderboardSub::kOverlayTag) != nullptr, true);
    sub->requestRanking(1);
    int overlays = 0;
    for (unsigned int i = 0; i < sub->getChildrenCount(); ++i)
        overlays += static_cast<CCNode*>(sub->getChildren()->objectAtIndex(i))->getTag() ==
                CMLeaderboardSub::kOverlayTag
            ? 1
            : 0;
    EXPECT_EQ(overlays, 1) << "never two overlays";
    deliverReplies();
    EXPECT_EQ(sub->tabIndex(), 1);
    EXPECT_TRUE(enabled(sub->tabItem(0)));
    EXPECT_FALSE(enabled(sub->tabItem(1)));
    sent = gatewayRequests();
    ASSERT_GE(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "player.get_population_rank_list");
    EXPECT_EQ(sub->getChildByTag(CMLeaderboardSub::kOverlayTag), nullptr);
}

// A finger on a board's picture or on its name under it opens that board,
// whose first tab asks for its ranking.
TEST_F(LeaderboardTest, ABoardOpensFromItsPictureAndFromItsName)
{
    CMLeaderboard* menu = open();
    ASSERT_NE(menu, nullptr);
    const char* firstRequests[] = {
        "hq.get_rank_list", "player.get_gold_rank_list", "arena.refresh_rank_list"};
    for (int board = 0; board < 3; ++board) {
        CCNode* card = menu->boardCard(board);
        ASSERT_NE(card, nullptr);
        CCNode* name = card->getChildByTag(0)->getChildByTag(1)->getChildByTag(0);
        ASSERT_EQ(text(name),
            localized(socialpanels::boards()[static_cast<size_t>(board)]["id"].stringOrEmpty().c_str()));
        const struct {
            const char* where;
            CCNode* node;
        } fingers[] = {{"its picture", boardButton(menu, board)}, {"its name", name}};
        for (const auto& finger : fingers) {
            SCOPED_TRACE(std::to_string(board) + ", " + finger.where);
            ASSERT_NE(finger.node, nullptr);
            server().forgetRequests();
            tap(finger.node);
            deliverReplies();
            auto* sub = dynamic_cast<CMLeaderboardSub*>(menu->getChildByTag(1));
            ASSERT_NE(sub, nullptr) << allLines();
            const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].name, firstRequests[board]);
            sub->removeFromParentAndCleanup(true);
        }
    }
}

TEST_F(LeaderboardTest, RowsAreBuiltAsTheyShowWithRankByPosition)
{
    // The player, between the world's headquarters of 18 and 16.
    seedPlayer(R"({"user": {"username": "今川义元"}, "city": {"hq": {"lv": 17}}})");
    CMLeaderboard* menu = open();
    ASSERT_NE(menu, nullptr);
    CMLeaderboardSub* sub = openBoard(menu, 0);
    ASSERT_NE(sub, nullptr);
    frames(2);
    CCNode* container = sub->list()->getContainer();
    ASSERT_EQ(container->getChildrenCount(), 6u) << "the world's five and the player";
    HGListNode* first = dynamic_cast<HGListNode*>(container->getChildByTag(0));
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(first->isShown());
    CCNode* row = static_cast<CCNode*>(first->getChildren()->objectAtIndex(0));
    EXPECT_EQ(text(row->getChildByTag(2)), "1");
    EXPECT_EQ(text(row->getChildByTag(3)), "岛津义弘") << "the highest headquarters first";
    EXPECT_EQ(text(row->getChildByTag(4)), "本丸等级");
    EXPECT_EQ(text(row->getChildByTag(6)), "20");
    EXPECT_EQ(text(row->getChildByTag(7)), getReputationTitle(9000));

    // The player's own row, third by his headquarters.
    HGListNode* third = dynamic_cast<HGListNode*>(container->getChildByTag(2));
    ASSERT_NE(third, nullptr);
    ASSERT_TRUE(third->isShown());
    CCNode* own = static_cast<CCNode*>(third->getChildren()->objectAtIndex(0));
    EXPECT_EQ(text(own->getChildByTag(2)), "3");
    EXPECT_EQ(text(own->getChildByTag(3)), "今川义元");
    EXPECT_EQ(text(own->getChildByTag(6)), "17");
    EXPECT_EQ(sub->rankList()[2]["uuid"].stringOrEmpty(), playerData()["user"]["uid"].stringOrEmpty());

    // Touching a player opens the card on the menu's parent.
    ASSERT_EQ(sub->rowItem(0), row->getChildByTag(8)->getChildByTag(0));
    EXPECT_EQ(sub->rowItem(6), nullptr) << "no seventh row";
    static_cast<CCMenuItem*>(sub->rowItem(0))->activate();
    MFriendInfo* card = dynamic_cast<MFriendInfo*>(scene->getChildByTag(CMLeaderboardSub::kCardTag));
    ASSERT_NE(card, nullptr) << allLines();
    EXPECT_EQ(card->getPlayerUuid(), "30004");
    EXPECT_EQ(sub->rankList()[0]["from_arena"].intOrZero(), 1);
}

// A player opens a board to see where he stands: where his row would fall
// below the rows that show, the list opens moved down to it, wholly in view
// and moved no further; where he stands first it opens at the top. Each
// tab's fresh rows look for him again, the arena's as the others.
TEST_F(LeaderboardTest, TheListOpensWhereThePlayersOwnRowShows)
{
    // Last by his headquarters (the world's start at 12) and by his score,
    // first by his troops and by his reputation.
    seedPlayer(R"({"city": {"hq": {"lv": 1}}, "user": {"population": 99999, "reputation": 99999},
        "arena": {"score": 0}})");
    CMLeaderboard* menu = open();
    ASSERT_NE(menu, nullptr);
    CMLeaderboardSub* sub = openBoard(menu, 0);
    ASSERT_NE(sub, nullptr);
    const auto onScreen = [](CCNode* node) {
        const CCSize& size = node->getContentSize();
        return CCRectApplyAffineTransform(
            CCRect(0, 0, size.width, size.height), node->nodeToWorldTransform());
    };
    const std::string uid = playerData()["user"]["uid"].stringOrEmpty();
    ASSERT_FALSE(uid.empty());
    // Board 0's tabs: headquarters, then population, then headquarters
    // again; then the arena's board, whose rows are the arena's own: score,
    // then reputation.
    const struct {
        int board;
        int tab;
        size_t place;
    } cases[] = {{0, 0, 5}, {0, 1, 0}, {0, 0, 5}, {2, 0, 5}, {2, 1, 0}};
    int board = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE("board " + std::to_string(c.board) + ", tab " + std::to_string(c.tab));
        if (board != c.board) {
            sub->removeFromParentAndCleanup(true);
            sub = openBoard(menu, c.board);
            ASSERT_NE(sub, nullptr);
            board = c.board;
        }
        if (sub->tabIndex() != c.tab) {
            static_cast<CCMenuItem*>(sub->tabItem(c.tab))->activate();
            deliverReplies();
        }
        frames(2);
        ASSERT_EQ(sub->tabIndex(), c.tab);
        size_t mine = sub->rankList().size();
        for (size_t i = 0; i < sub->rankList().size(); ++i)
            if (socialpanels::playerIdOf(sub->rankList()[i]) == uid)
                mine = i;
        ASSERT_EQ(mine, c.place) << "the server ranks him there";

        HGVList* list = sub->list();
        CCNode* container = list->getContainer();
        ASSERT_GT(container->getContentSize().height, list->getContentSize().height) << "more rows than show";
        const CCRect clip = list->getClippingRect();
        CCNode* own = container->getChildByTag(static_cast<int>(mine));
        ASSERT_NE(own, nullptr);
        const CCRect at = onScreen(own);
        EXPECT_GE(at.getMinY(), clip.getMinY() - 0.5f) << "his row shows whole";
        EXPECT_LE(at.getMaxY(), clip.getMaxY() + 0.5f) << "his row shows whole";
        EXPECT_TRUE(list->getVisibleItems()->containsObject(own));
        auto* built = dynamic_cast<HGListNode*>(own);
        ASSERT_TRUE(built && built->isShown());
        EXPECT_EQ(text(static_cast<CCNode*>(own->getChildren()->objectAtIndex(0))->getChildByTag(2)),
            std::to_string(mine + 1));
        if (mine == 0)
            EXPECT_NEAR(at.getMaxY(), clip.getMaxY(), 0.5f) << "the list stays at the top";
        else
            EXPECT_NEAR(at.getMinY(), clip.getMinY(), 0.5f) << "moved the least: his row at the list's foot";
    }
}

// A player with a mouse in a window: the events go through the window's own
// pump. A drag that starts on a row (its button is the whole row) carries
// the list up to its last row and opens no card; the wheel turned towards
// the player over the list does the same, away from him it brings the first
// row back, and over the panel beside the list it moves nothing.
TEST_F(LeaderboardTest, AMouseDragOrTheWheelThroughTheWindowBringsTheLastRowIntoView)
{
    // First by his headquarters: the list opens at the top.
    seedPlayer(R"({"city": {"hq": {"lv": 60}}})");
    CMLeaderboard* menu = open();
    ASSERT_NE(menu, nullptr);
    CMLeaderboardSub* sub = openBoard(menu, 0);
    ASSERT_NE(sub, nullptr);
    frames(2);
    HGVList* list = sub->list();
    CCNode* container = list->getContainer();
    ASSERT_EQ(container->getChildrenCount(), 6u);
    const CCRect clip = list->getClippingRect();
    // The rows that show whole, by their place.
    const auto wholeRows = [&] {
        std::vector<int> rows;
        for (int i = 0; i < 6; ++i) {
            CCNode* row = container->getChildByTag(i);
            const CCSize& size = row->getContentSize();
            const CCRect at = CCRectApplyAffineTransform(
                CCRect(0, 0, size.width, size.height), row->nodeToWorldTransform());
            if (at.getMinY() >= clip.getMinY() - 0.5f && at.getMaxY() <= clip.getMaxY() + 0.5f)
                rows.push_back(i);
        }
        return rows;
    };
    const auto settle = [&] { stepSeconds(1.0); };
    const std::vector<int> top = wholeRows();
    ASSERT_FALSE(top.empty());
    ASSERT_EQ(top.front(), 0);
    ASSERT_LT(top.back(), 5) << "the last row starts out of view";

    struct Case {
        const char* what;
        std::function<void()> act;
        int first;  // the first row that shows whole after it, or -1 for the last row's place
    };
    CCNode* fourth = sub->rowItem(3);
    ASSERT_NE(fourth, nullptr);
    const CCPoint onRow = vmtest::centreOf(fourth);
    const CCPoint middle(clip.getMidX(), clip.getMidY());
    const CCPoint beside(clip.getMidX(), clip.getMaxY() + 30);
    const Case cases[] = {
        {"a drag up from the fourth row's button",
            [&] { vmtest::mouseDrag(onRow, CCPoint(onRow.x, onRow.y + 300), 6, [&] { frames(2); }); }, -1},
        {"a drag down from the middle",
            [&] { vmtest::mouseDrag(middle, CCPoint(middle.x, middle.y - 400), 6, [&] { frames(2); }); }, 0},
        {"the wheel towards the player, over the list", [&] { vmtest::mouseWheel(middle, -3); }, -1},
        {"the wheel away from the player, over the list", [&] { vmtest::mouseWheel(middle, 5); }, 0},
        {"the wheel beside the list", [&] { vmtest::mouseWheel(beside, -3); }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.act();
        settle();
        const std::vector<int> shown = wholeRows();
        ASSERT_FALSE(shown.empty());
        if (c.first < 0)
            EXPECT_EQ(shown.back(), 5) << "the last row shows whole";
        else
            EXPECT_EQ(shown.front(), c.first);
        EXPECT_EQ(scene->getChildByTag(CMLeaderboardSub::kCardTag), nullptr) << "no card opened";
    }
}

// A player's card opened from a board's row holds the window: through its
// own pump, the wheel and a click on another row beside the card, and a
// click on the board's other tab, change nothing behind it, while the
// card's own close button still closes it. The card closes with the board,
// whether the board closes or the leaderboard under it does.
TEST_F(LeaderboardTest, ACardOpenedFromARowHoldsTheBoardAndClosesWithIt)
{
    // First by his headquarters: the list opens at the top.
    seedPlayer(R"({"city": {"hq": {"lv": 60}}})");
    CMLeaderboard* menu = open();
    ASSERT_NE(menu, nullptr);
    const auto cardsShown = [&] { return childrenOfClass<MFriendInfo>(scene); };
    // The card of the board's first row that shows, opened by a click on it.
    const auto openCard = [&](CMLeaderboardSub* board) -> MFriendInfo* {
        CCArray* shown = board ? board->list()->getVisibleItems() : nullptr;
        CCNode* first = shown && shown->count()
            ? board->rowItem(static_cast<CCNode*>(shown->objectAtIndex(0))->getTag())
            : nullptr;
        EXPECT_NE(first, nullptr);
        if (!first)
            return nullptr;
        vmtest::mouseClick(vmtest::centreOf(first));
        frames(1);
        return dynamic_cast<MFriendInfo*>(scene->getChildByTag(CMLeaderboardSub::kCardTag));
    };

    CMLeaderboardSub* sub = openBoard(menu, 0);
    ASSERT_NE(sub, nullptr);
    frames(2);
    MFriendInfo* card = openCard(sub);
    ASSERT_NE(card, nullptr) << allLines();
    const std::string uid = card->getPlayerUuid();
    CCNode* container = sub->list()->getContainer();
    const CCRect clip = sub->list()->getClippingRect();
    ASSERT_NE(sub->tabItem(1), nullptr);
    ASSERT_NE(sub->rowItem(1), nullptr);
    const struct {
        const char* what;
        std::function<void()> act;
    } behind[] = {
        {"the wheel over the list, beside the card",
            [&] { vmtest::mouseWheel(CCPoint(clip.getMinX() + 30, clip.getMidY()), -3); }},
        {"a click on another row, beside the card",
            [&] { vmtest::mouseClick(CCPoint(clip.getMinX() + 30, vmtest::centreOf(sub->rowItem(1)).y)); }},
        {"a click on the board's other tab", [&] { vmtest::mouseClick(vmtest::centreOf(sub->tabItem(1))); }},
    };
    for (const auto& b : behind) {
        SCOPED_TRACE(b.what);
        server().forgetRequests();
        const float listAt = container->getPositionY();
        b.act();
        deliverReplies();
        stepSeconds(1.0);
        EXPECT_EQ(sub->tabIndex(), 0) << "the board keeps its tab";
        EXPECT_TRUE(gatewayRequests().empty()) << "the board asks for nothing";
        EXPECT_EQ(container->getPositionY(), listAt) << "the list stays";
        EXPECT_EQ(cardsShown(), 1) << "no second card";
        EXPECT_EQ(scene->getChildByTag(CMLeaderboardSub::kCardTag), card);
        EXPECT_EQ(card->getPlayerUuid(), uid);
    }
    vmtest::mouseClick(card->convertToWorldSpace(CCPoint(730, 505)));
    EXPECT_EQ(cardsShown(), 0) << "the card's own close button closes it";

    // The board closed under a card opened anew, then the leaderboard
    // closed under a card of a board opened anew.
    const struct {
        const char* what;
        std::function<CMLeaderboardSub*()> board;
        std::function<void()> close;
    } closings[] = {
        {"the board closed", [&] { return sub; }, [&] { sub->onButtonCloseView(nullptr); }},
        {"the leaderboard closed",
            [&] {
                CMLeaderboardSub* board = openBoard(menu, 0);
                frames(2);
                return board;
            },
            [&] { menu->onButtonCloseView(nullptr); }},
    };
    for (const auto& c : closings) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(openCard(c.board()), nullptr) << allLines();
        c.close();
        EXPECT_EQ(cardsShown(), 0) << "the card closes with the board";
    }
}

// A board lies over the picker it was opened from and holds it: through the
// window's own pump, a click on a row's name that lies over a board's button
// of the picker opens that row's card and nothing else, and a click
// on the empty list of a board whose read failed opens nothing.
TEST_F(LeaderboardTest, ABoardHoldsThePickerBeneathIt)
{
    CMLeaderboard* menu = open();
    ASSERT_NE(menu, nullptr);
    const auto boardsOpen = [&] { return childrenOfClass<CMLeaderboardSub>(menu); };
    // A point of `box` (screen points) inside the board's list window that
    // lies on a board's button of the picker.
    const auto overPickerButton = [&](CMLeaderboardSub* board, const CCRect& box, CCPoint& at) {
        const CCRect clip = board->list()->getClippingRect();
        for (int other = 0; other < 3; ++other) {
            CCMenuItem* button = boardButton(menu, other);
            if (!button)
                continue;
            const CCRect under = panelcheck::screenBox(button);
            const float left = std::max({box.getMinX(), under.getMinX(), clip.getMinX()});
            const float right = std::min({box.getMaxX(), under.getMaxX(), clip.getMaxX()});
            const float bottom = std::max({box.getMinY(), under.getMinY(), clip.getMinY()});
            const float top = std::min({box.getMaxY(), under.getMaxY(), clip.getMaxY()});
            if (left + 4 < right && bottom + 4 < top) {
                at = CCPoint((left + right) * 0.5f, (bottom + top) * 0.5f);
                return true;
            }
        }
        return false;
    };

    CMLeaderboardSub* sub = openBoard(menu, 0);
    ASSERT_NE(sub, nullptr);
    frames(2);
    CCPoint at;
    bool found = false;
    for (int row = 0; row < 6 && !found; ++row) {
        CCNode* item = sub->rowItem(row);
        CCNode* name =
            item && item->getParent() ? socialpanels::childOf(item->getParent()->getParent(), 3) : nullptr;
        found = name && overPickerButton(sub, panelcheck::screenBox(name), at);
    }
    ASSERT_TRUE(found) << "a row's name lies over a board's button";
    server().forgetRequests();
    vmtest::mouseClick(at);
    deliverReplies();
    frames(1);
    EXPECT_NE(dynamic_cast<MFriendInfo*>(scene->getChildByTag(CMLeaderboardSub::kCardTag)), nullptr)
        << "the row's card opens";
    EXPECT_EQ(boardsOpen(), 1) << "no board opens behind the card";
    EXPECT_EQ(menu->getChildByTag(1), sub);
    for (const auto& request : gatewayRequests())
        ADD_FAILURE() << "asked for " << request.name;

    // The same board with its read refused: the list is empty, and a click
    // on it, over a board's button, opens nothing.
    scene->removeChildByTag(CMLeaderboardSub::kCardTag, true);
    sub->onButtonCloseView(nullptr);
    ASSERT_EQ(boardsOpen(), 0);
    server().forgetRequests();
    CMLeaderboardSub* failed = openBoard(menu, 0);
    ASSERT_NE(failed, nullptr);
    ASSERT_EQ(gatewayRequests().size(), 1u);
    handleRequest(
        gatewayRequests()[0].name, [](devserver::GatewayContext&) { return devserver::failure(1); });
    failed->onButtonCloseView(nullptr);
    failed = openBoard(menu, 0);
    ASSERT_NE(failed, nullptr);
    frames(2);
    ASSERT_NE(failed->getChildByTag(CMLeaderboardSub::kAlertTag), nullptr) << allLines();
    failed->removeChildByTag(CMLeaderboardSub::kAlertTag, true);
    ASSERT_EQ(failed->list()->getContainer()->getChildrenCount(), 0u);
    ASSERT_TRUE(overPickerButton(failed, failed->list()->getClippingRect(), at));
    server().forgetRequests();
    vmtest::mouseClick(at);
    deliverReplies();
    frames(1);
    EXPECT_EQ(boardsOpen(), 1) << "no board opens over the failed one";
    EXPECT_EQ(menu->getChildByTag(1), failed);
    EXPECT_EQ(scene->getChildByTag(CMLeaderboardSub::kCardTag), nullptr);
    for (const auto& sent : gatewayRequests())
        ADD_FAILURE() << "asked for " << sent.name;
}

TEST_F(LeaderboardTest, AFailedRankingKeepsTheRowsItHad)
{
    CMLeaderboard* menu = open();
    ASSERT_NE(menu, nullptr);
    CMLeaderboardSub* sub = openBoard(menu, 0);
    ASSERT_NE(sub, nullptr);
    handleRequest(
        "player.get_population_rank_list", [](devserver::GatewayContext&) { return devserver::failure(1); });
    static_cast<CCMenuItem*>(sub->tabItem(1))->activate();
    deliverReplies();
    EXPECT_EQ(sub->rankList().size(), 6u);
    EXPECT_EQ(sub->list()->getContainer()->getChildrenCount(), 6u);
    // And it says it failed, with why.
    NUIAlert* alert = dynamic_cast<NUIAlert*>(sub->getChildByTag(CMLeaderboardSub::kAlertTag));
    ASSERT_NE(alert, nullptr) << allLines();
    const std::string shown = alert->getLabelText()->getString();
    EXPECT_EQ(shown.rfind(getLocalizedString("item_hint_003"), 0), 0u) << shown;
    EXPECT_GT(shown.size(), getLocalizedString("item_hint_003").size()) << shown;
}

TEST(ReputationTitles, TheFirstThresholdNotExceededAndTheLastAbove)
{
    DatModule* data = DatModule::sharedDatModule();
    data->setLanguageSuffix("_sc");
    data->_title = JsonValue::parseString(R"({"base": {"base": [{"title_sc": "A"}, {"title_sc": "B"},
        {"title_sc": "C"}]}, "rank": [100, 500, 2000]})");
    const std::pair<int, const char*> cases[] = {
        {0, "A"}, {100, "A"}, {101, "B"}, {2000, "C"}, {999999, "C"}};
    for (const auto& c : cases)
        EXPECT_EQ(getReputationTitle(c.first), c.second) << c.first;
    data->_title = JsonValue();
    EXPECT_EQ(getReputationTitle(10), "");
    DatModule::purgeSharedDatModule();
}

// A finger that goes down on a player's row and moves scrolls the board:
// the row's button lets the list hear the drag, and is not pressed.
TEST_F(LeaderboardTest, ADragThatStartsOnAPlayersRowScrollsTheBoard)
{
    CMLeaderboard* menu = open();
    ASSERT_NE(menu, nullptr);
    CMLeaderboardSub* sub = openBoard(menu, 0);
    ASSERT_NE(sub, nullptr);
    frames(2);
    expectRowButtonDragsList(sub->list(), CCPoint(0, 100));
}

}  // namespace
