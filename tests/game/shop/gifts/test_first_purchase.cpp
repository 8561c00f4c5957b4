// The first-purchase offer: its text and rewards from the tables, and the
// way to the store's recharge tab that replaces it.
#include <gtest/gtest.h>

#include <string>

#include "engine/text/CCLabelTTF.h"
#include "game/shop/gifts/CMFirstPurchase.h"
#include "game/shop/shop_test.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

class FirstPurchaseTest : public shoptest::ShopTest {
protected:
    // The base set-up can fail inside its own function without stopping this one, so that is
    // tested before the tables and the layout are prepared.
    void SetUp() override
    {
        ShopTest::SetUp();
        if (HasFatalFailure())
            return;
        writeGamePanels("shop", {"menu_first_purchase"});
        DatModule* data = DatModule::sharedDatModule();
        loadGameTables({{"f_recharge", &data->_fRecharge}});
        // The mission table is replaced with a single row of known rewards. Items 4 and 5 carry a
        // count of 1 as well, yet the offer is expected to show no count for them.
        data->_mission = JsonValue::parseString(R"({"base": {"base": [{"ID": "1",
            "item1": {"id": "7001", "count": "5"}, "item2": {"id": "302001", "count": "2"},
            "item3": {"id": "5001", "count": "10"}, "item4": {"id": "0", "count": "1"}, "item5": {"id": "", "count": "1"}}]}})");
        // The shared library has to know the class before the layout is read, or open could not
        // get a panel of this type from it.
        registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), "CMFirstPurchase");
    }
    // The offer goes on the between screen under the usual panel tag, which the store test later
    // finds vacated. One frame runs before it is handed back, and a failed load returns null for
    // the caller to assert on.
    CMFirstPurchase* open()
    {
        offer = dynamic_cast<CMFirstPurchase*>(loadCCBPanel("menu_first_purchase.ccbi", between,
            engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr));
        EXPECT_NE(offer, nullptr) << allLines();
        if (offer) {
            centerPanel(offer);
            between->addChild(offer, kOpenedPanelZOrder, kOpenedPanelTag);
            frames(1);
        }
        return offer;
    }

    CMFirstPurchase* offer = nullptr;
};

TEST_F(FirstPurchaseTest, TheTextAndTheMissionsRewardsFillTheOffer)
{
    ASSERT_NE(open(), nullptr);
    CCLabelTTF* text = dynamic_cast<CCLabelTTF*>(offer->_descLableBg->getChildByTag(1));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text->getString()), "首次充值任意金额，即可领取超值大礼！");
    EXPECT_FLOAT_EQ(text->getPositionX(), 15.0f);
    // The label's y equals the full height of its background, which puts its position at the top
    // edge, 15 in from the left.
    EXPECT_FLOAT_EQ(text->getPositionY(), offer->_descLableBg->getContentSize().height);
    EXPECT_TRUE(offer->_mlinkLable->isVisible());
    for (int cell = 1; cell <= 5; ++cell) {
        CCLabelTTF* count =
            dynamic_cast<CCLabelTTF*>(offer->_rewardPanel->getChildByTag(cell)->getChildByTag(0));
        ASSERT_NE(count, nullptr) << cell;
        // The cells count from 1 like the mission's items, so cells 1, 2 and 3 expect 5, 2 and 10.
        // Cells 4 and 5 still need a label, though it shows no number.
        EXPECT_EQ(std::string(count->getString()),
            cell == 1       ? "5"
                : cell == 3 ? "10"
                : cell == 2 ? "2"
                            : "")
            << cell;
        if (cell <= 3)
            EXPECT_EQ(count->getZOrder(), 2) << cell;
    }
}

TEST_F(FirstPurchaseTest, WithoutAPageTheLinksCaptionHides)
{
    // The table is changed before the offer opens, because the caption's visibility is settled by
    // the time open returns.
    DatModule::sharedDatModule()->_fRecharge["base"]["base"]["weblink"] = "";
    ASSERT_NE(open(), nullptr);
    EXPECT_FALSE(offer->_mlinkLable->isVisible());
}

TEST_F(FirstPurchaseTest, TheStoreButtonOpensTheRechargeTabInItsPlace)
{
    ASSERT_NE(open(), nullptr);
    offer->onButtonStore();
    frames(1);
    // The offer may have been freed once it left its parent, so from here on the test looks at the
    // screen and the store and no longer at the offer.
    EXPECT_EQ(between->getChildByTag(kOpenedPanelTag), nullptr);
    CMStore* store = dynamic_cast<CMStore*>(between->getChildByTag(CMFirstPurchase::kStoreTag));
    ASSERT_NE(store, nullptr);
    // The tab's number is also the tag of its content, so these two checks together show that the
    // tab was both selected and built.
    EXPECT_EQ(store->m_nCurrentTab, 2);
    EXPECT_NE(store->_tabContents->getChildByTag(2), nullptr);
}

}  // namespace
