// The temporary backpack: the list built on the next tick with the first
// entry picked, picks toggling in pick order, the take's parameters and its
// reply, the empty backpack's note, the take with nothing picked, and the
// tutorial's hints from picking to taking to closing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "game/foundation/data/TableLookups.h"
#include "game/shop/gifts/CMBagReward.h"
#include "game/shop/shop_test.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelButtons.h"
#include "support/node_search.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// As n is one digit, the keys have equal length and sort in the order of n, which is the order the
// tests expect the entries in.
std::string key(int n)
{
    return "7a1c0e5b93d24f6880b1000" + std::to_string(n);
}

class BagRewardTest : public shoptest::ShopTest {
protected:
    CMBagReward* openPanel(int entries, bool tutorial = false)
    {
        JsonValue seed;
        // The object is set explicitly so that zero entries still seed an empty backpack, where an
        // untouched member would not be an object at all.
        seed["tmp_backpack"] = JsonValue(JsonBox::JsonObject());
        const char* ids[] = {"302001", "7001", "100001", "5001", "7002"};
        for (int i = 1; i <= entries; ++i) {
            // The five ids repeat after the fifth entry, and num equals the entry's number, so
            // entry 3 is three of 100001. The take test relies on that count.
            seed["tmp_backpack"][key(i)]["iid"] = ids[(i - 1) % 5];
            seed["tmp_backpack"][key(i)]["lv"] = 1;
            seed["tmp_backpack"][key(i)]["num"] = i;
        }
        seedPlayer(seed.toCompactString());
        if (!server().isRunning())
            startServer();
        panel = openOnHud<CMBagReward>("menu_bag_reward.ccbi", [tutorial](CMBagReward* opened) {
            // The mode is set in the opening callback, ahead of the frame below in which the panel
            // builds its list and shows its hints.
            if (tutorial)
                EXPECT_TRUE(ShopLinks::get().setBagRewardTutorialMode(opened, true));
        });
        if (panel)
            frames(1);
        return panel;
    }
    CCNode* cell(int n) const
    {
        // Entry n lies in row n / 4 at column n % 4, so the fifth entry, n = 4, starts the second
        // row.
        CCArray* rows = panel->m_pItemList->getContainer()->getChildren();
        return static_cast<CCNode*>(rows->objectAtIndex(static_cast<unsigned int>(n / 4)))
            ->getChildByTag(n % 4);
    }
    // Pressing goes through the cell's own button and toggles the pick, so a second press on the
    // same cell undoes the first.
    void press(int n) { static_cast<CCMenuItem*>(cell(n)->getChildByTag(4)->getChildByTag(5))->activate(); }
    std::vector<int> hints() const
    {
        // The visible hints come back in rising order, so comparing with a list of one also proves
        // that the other two are hidden.
        std::vector<int> shown;
        CCNode* all[] = {panel->m_pNodeTutorial0, panel->m_pNodeTutorial1, panel->m_pNodeTutorial2};
        for (int i = 0; i < 3; ++i)
            if (all[i]->isVisible())
                shown.push_back(i);
        return shown;
    }

    CMBagReward* panel = nullptr;
};

TEST_F(BagRewardTest, PicksToggleInOrderAndTheTakeSendsThemByPosition)
{
    ASSERT_NE(openPanel(5), nullptr);
    ASSERT_EQ(panel->m_pItemList->getContainer()->getChildrenCount(), 2u);
    EXPECT_EQ(panel->getSelectedKeys(), (std::vector<std::string> {key(1)}));
    EXPECT_TRUE(cell(0)->getChildByTag(1)->isVisible());
    EXPECT_EQ(panel->m_pLabelPropItem->getString(), std::string("可跳过一场战斗。"));
    for (int column = 1; column < 4; ++column)
        EXPECT_FALSE(cell(4 + column)->isVisible()) << column;
    // The picks start as entry 1, chosen on opening. Cell 2 adds entry 3, and the two presses on
    // cell 1 add entry 2 and drop it again, which leaves entries 1 and 3 in that order.
    press(2);
    press(1);
    press(1);
    EXPECT_EQ(panel->getSelectedKeys(), (std::vector<std::string> {key(1), key(3)}));
    panel->onButtonTake();
    EXPECT_NE(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "tmpbackpack.get");
    // The one parameter is an object whose member names are the positions in the pick order, not
    // the cells' numbers in the list.
    EXPECT_EQ(sent[0].params.toCompactString(), R"([{"0":")" + key(1) + R"(","1":")" + key(3) + R"("}])");
    EXPECT_EQ(playerData()["tmp_backpack"].size(), 3u);
    // The arm joined the bag as every item given does: three of them, on a
    // stack of its kind at the item table's level.
    int arms = 0;
    // The player may already own some of this kind under a key the test does not know, so the
    // amounts are summed over all the entries with the iid.
    for (const auto& entry : playerData()["item"].objectOrEmpty())
        if (entry.second["iid"].stringOrEmpty() == "100001")
            arms += entry.second["num"].intOrZero();
    EXPECT_EQ(arms, 3);
    EXPECT_EQ(hud->refreshes, 1);
    // Five entries less two leaves three, which fit in one row. The old picks have gone, so the
    // rebuilt list picks its new first entry, number 2.
    EXPECT_EQ(panel->m_pItemList->getContainer()->getChildrenCount(), 1u);
    EXPECT_EQ(panel->getSelectedKeys(), (std::vector<std::string> {key(2)}));
}

TEST_F(BagRewardTest, ARefusalKeepsThePicksAndNothingPickedSendsNothing)
{
    ASSERT_NE(openPanel(2), nullptr);
    handleRequest("tmpbackpack.get", [](devserver::GatewayContext&) { return devserver::failure(1201); });
    panel->onButtonTake();
    deliverReplies();
    EXPECT_NE(dynamic_cast<NUIAlert*>(panel->getChildByTag(1)), nullptr);
    EXPECT_EQ(panel->getSelectedKeys().size(), 1u);
    EXPECT_EQ(playerData()["tmp_backpack"].size(), 2u);
    EXPECT_EQ(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    // The refused take kept entry 1 picked, so this press removes it and leaves nothing to send.
    press(0);
    EXPECT_TRUE(panel->getSelectedKeys().empty());
    panel->onButtonTake();
    deliverReplies();
    // The count still includes the refused request, so 1 here means that the second take sent
    // none.
    EXPECT_EQ(gatewayRequests().size(), 1u);
}

// The take tapped with nothing picked: the first entry un-picked, or a
// backpack with nothing in it. The alert tells the player why nothing goes.
TEST_F(BagRewardTest, TakingWithNothingPickedSaysWhyAndSendsNothing)
{
    const struct {
        const char* what;
        int entries;
        const char* says;
    } cases[] = {
        {"the first entry un-picked", 2, "ui_bag_reward_pick_first"},
        {"an empty backpack", 0, "ui_bag_reward_empty"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Searching for an empty text succeeds anywhere, so a missing string would let the check
        // on the alert pass without proving anything.
        ASSERT_FALSE(text(c.says).empty());
        runFreshHud();
        ASSERT_NE(openPanel(c.entries), nullptr);
        // The first entry is picked on opening and has to be un-picked by hand, while an empty
        // backpack has no cell to press.
        if (c.entries > 0)
            press(0);
        ASSERT_TRUE(panel->getSelectedKeys().empty());
        CCMenuItem* take = menuItemBoundTo(panel, "onButtonTake");
        ASSERT_NE(take, nullptr);
        // The button is found by the handler it is bound to and tapped, so the test also shows
        // that it still accepts taps with nothing picked.
        tap(take);
        deliverReplies();
        EXPECT_TRUE(gatewayRequests().empty());
        NUIAlert* alert = vmtest::findFirst<NUIAlert>(panel);
        ASSERT_NE(alert, nullptr) << "the take said nothing";
        EXPECT_NE(vmtest::labelsText(alert).find(text(c.says)), std::string::npos)
            << vmtest::labelsText(alert);
        EXPECT_EQ(playerData()["tmp_backpack"].size(), static_cast<size_t>(c.entries));
    }
}

TEST_F(BagRewardTest, AnEmptiedBackpackSaysSoAndDescribesNoEntryItNoLongerHolds)
{
    const std::string note = getLocalizedString("ui_bag_reward_empty");
    ASSERT_FALSE(note.empty());
    ASSERT_NE(openPanel(1), nullptr);
    // The note must be absent while an entry is held, or finding it after the take would prove
    // nothing. The description is likewise checked to be filled before it is expected to clear.
    EXPECT_EQ(vmtest::labelsText(panel).find(note), std::string::npos);
    EXPECT_FALSE(std::string(panel->m_pLabelPropItem->getString()).empty());
    panel->onButtonTake();
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u);
    EXPECT_EQ(playerData()["tmp_backpack"].size(), 0u);
    EXPECT_NE(vmtest::labelsText(panel).find(note), std::string::npos);
    EXPECT_EQ(std::string(panel->m_pLabelPropItem->getString()), std::string());
    EXPECT_TRUE(panel->getSelectedKeys().empty());
    // The emptied panel stays open with its button working, so a further take has to be harmless.
    // The total remains at the one request already sent.
    panel->onButtonTake();
    deliverReplies();
    EXPECT_EQ(gatewayRequests().size(), 1u) << "nothing left to take sends nothing";
}

TEST_F(BagRewardTest, TheTutorialsHintsLeadFromPickingToTakingToClosing)
{
    ASSERT_NE(openPanel(3, true), nullptr);
    EXPECT_EQ(hints(), (std::vector<int> {0}));
    EXPECT_NE(panel->m_pNodeTutorial0->getChildByTag(0), nullptr);
    // This adds entry 2 to the entry 1 picked on opening, so the take that follows removes two of
    // the three entries.
    press(1);
    EXPECT_EQ(hints(), (std::vector<int> {1}));
    panel->onButtonTake();
    deliverReplies();
    // The hints move on with the player's action: a press shows the second, and the take's
    // successful reply shows the last.
    EXPECT_EQ(hints(), (std::vector<int> {2}));
    // One entry left: the picking hint loses its pointer.
    EXPECT_EQ(panel->m_pNodeTutorial0->getChildrenCount(), 0u);
}

}  // namespace
