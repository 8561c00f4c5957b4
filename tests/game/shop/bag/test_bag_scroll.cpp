// The troop-scroll picker, opened as the samurai detail opens it: only troop
// scrolls listed, the first picked, the use sent with the samurai's key, and
// the reply's two outcomes.
#include <gtest/gtest.h>

#include <string>

#include "engine/menus/CCMenuItem.h"
#include "game/shop/bag/MBagScroll.h"
#include "game/shop/shop_test.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// A single-digit n keeps every key the same length, so sorting the keys as text gives the same
// order as sorting them by n.
std::string scrollKey(int n)
{
    return "00000000000000000000s00" + std::to_string(n);
}

class BagScrollTest : public shoptest::ShopTest {
protected:
    // The detail's steps: read for its parent, told the samurai, added at 1000.
    MBagScroll* openPicker(int scrolls)
    {
        JsonValue seed;
        // Entry 0 is an item of another kind, put in so that the picker's filter has something to
        // leave out. The scrolls share one iid and differ in num, which equals their index, so
        // scroll 1 is a stack of one.
        seed["item"][scrollKey(0)]["iid"] = "7001";
        seed["item"][scrollKey(0)]["num"] = 1;
        for (int i = 1; i <= scrolls; ++i) {
            seed["item"][scrollKey(i)]["iid"] = "61002";
            seed["item"][scrollKey(i)]["num"] = i;
            seed["item"][scrollKey(i)]["lv"] = 1;
        }
        seedPlayer(seed.toCompactString());
        startServer();
        picker = openOnHud<MBagScroll>("menu_bag_scroll.ccbi",
            [](MBagScroll* panel) { EXPECT_TRUE(ShopLinks::get().setBagScrollSamurai(panel, "samurai-7")); });
        return picker;
    }
    // Cells sit four to a row, tagged 0 to 3 within it, so n = 4 is row 1, column 0. The rows must
    // already be built, because neither the row nor the cell is checked for null.
    CCNode* cell(int n) const
    {
        CCArray* rows = picker->m_pItemList->getContainer()->getChildren();
        return static_cast<CCNode*>(rows->objectAtIndex(static_cast<unsigned int>(n / 4)))
            ->getChildByTag(n % 4);
    }

    MBagScroll* picker = nullptr;
};

TEST_F(BagScrollTest, OnlyScrollsAreListedAndTheFirstIsUsedOnTheSamurai)
{
    ASSERT_NE(openPicker(5), nullptr);
    ASSERT_EQ(picker->m_pItemList->getContainer()->getChildrenCount(), 2u);
    EXPECT_TRUE(cell(0)->getChildByTag(1)->isVisible());
    EXPECT_EQ(std::string(picker->m_pLabelDesc->getString()), "将足轻升为第2阶。");
    EXPECT_TRUE(cell(4)->isVisible());
    // Six listed entries would also make two rows, so the row count alone does not prove the
    // filter. The sixth would show in column 1 of the second row, so these hidden cells do.
    for (int column = 1; column < 4; ++column)
        EXPECT_FALSE(cell(4 + column)->isVisible()) << column;

    // This reply names no change, so the item can leave the player's data only through the
    // client's own handling of a success. The stack held one, and one use empties it.
    handleRequest("backpack.use_item", [](devserver::GatewayContext& context) {
        devserver::Changes changes(context);
        return changes.reply();
    });
    picker->onButtonTake();
    EXPECT_NE(picker->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    // A successful use takes the picker off its parent, which can drop the last reference. The
    // extra one keeps the parent check below valid and is given back at the end.
    picker->retain();
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "backpack.use_item");
    EXPECT_EQ(
        sent[0].params.toCompactString(), R"([")" + scrollKey(1) + R"(",{"samurai_uuid":"samurai-7"}])");
    EXPECT_FALSE(playerData()["item"].hasMember(scrollKey(1))) << "gone even when the reply does not name it";
    EXPECT_EQ(picker->getParent(), nullptr);
    EXPECT_NE(dynamic_cast<NUIAlert*>(hud->getChildByTag(1)), nullptr);
    picker->release();
}

TEST_F(BagScrollTest, ARefusalKeepsThePickerOpenAndTheItem)
{
    ASSERT_NE(openPicker(2), nullptr);
    // Cells count from 0 and scrolls from 1, so cell 1 holds scroll 2. Moving the pick off the
    // first cell shows that the request follows the player's choice and not the default.
    static_cast<CCMenuItem*>(cell(1)->getChildByTag(4)->getChildByTag(5))->activate();
    EXPECT_FALSE(cell(0)->getChildByTag(1)->isVisible());
    handleRequest("backpack.use_item", [](devserver::GatewayContext&) { return devserver::failure(1201); });
    picker->onButtonTake();
    deliverReplies();
    EXPECT_EQ(gatewayRequests()[0].params[0].stringOrEmpty(), scrollKey(2));
    EXPECT_TRUE(playerData()["item"].hasMember(scrollKey(2)));
    EXPECT_EQ(picker->getParent(), hud);
    // The refusal's note is a child of the picker, which stays open, while the success note above
    // is a child of the HUD, since the picker has gone by then.
    EXPECT_NE(dynamic_cast<NUIAlert*>(picker->getChildByTag(1)), nullptr);
    EXPECT_EQ(picker->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
}

}  // namespace
