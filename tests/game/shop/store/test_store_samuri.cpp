// The samurai page: its slot cards, selection and vouchers, the five
// purchase's checks, and one and five purchases against the development
// server up to the reveal over the hub and the collection book.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/ui/CCControlButton.h"
#include "game/samurai/SamuraiNavigation.h"
#include "game/samurai/book/CMIllustration.h"
#include "game/shop/shared/CardReveal.h"
#include "game/shop/shop_test.h"
#include "game/shop/store/CMStoreSamuri.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/WindowHold.h"
#include "tools/devserver/DevServer.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/looks/PanelCheck.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Fixture for the samurai page. Pages and reveals hang from the store, while alerts, the sacrifice
// and the book hang from the layer between HUD and store, so the helpers look in two different
// places.
class StoreSamuriTest : public shoptest::ShopTest {
protected:
    CMStoreSamuri* openPage(const std::string& seed, void (*setUp)(CCNode*) = nullptr)
    {
        // The seed has to be in place before the server starts and the page reads it. The optional
        // function is handed to openStore() to prepare the store. A failed start or a missing page
        // comes back as null, so tests assert on the result.
        seedPlayer(seed);
        startServer();
        store = openStore(0, setUp);
        return store ? dynamic_cast<CMStoreSamuri*>(store->_tabContents->getChildByTag(0)) : nullptr;
    }
    static CCNode* card(CMStoreSamuri* page, int slot)
    {
        // The cards are tagged with their slot number inside the list's container, so slots count
        // from 0 here, while the draw ids in the requests begin at 1.
        return page->getCardList()->getContainer()->getChildByTag(slot);
    }
    static CCMenuItemSprite* slotItem(CMStoreSamuri* page, int slot)
    {
        return dynamic_cast<CCMenuItemSprite*>(page->slotButton(slot));
    }
    static std::string labelOf(CCNode* node)
    {
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node);
        return label && label->getString() ? label->getString() : "<none>";
    }
    // The text of the alert on the hub's parent, "" when there is none.
    std::string alertText() const
    {
        NUIAlert* alert = dynamic_cast<NUIAlert*>(between->getChildByTag(CMStoreSamuri::kAlertTag));
        return alert ? labelOf(alert->getLabelText()) : "";
    }
    // getChildByTag() finds one node, but the five cards of a reveal share a tag, as overlays may.
    // The result keeps the order of the children, which the five-card test relies on for its
    // positions. A node without children may have no array at all, hence the null check.
    std::vector<CCNode*> childrenTagged(int tag) const
    {
        std::vector<CCNode*> found;
        CCArray* children = store->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i) {
            CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
            if (child->getTag() == tag)
                found.push_back(child);
        }
        return found;
    }

    CMStore* store = nullptr;
};

TEST_F(StoreSamuriTest, CardsFollowTheSlotTableWithPricesIconsAndVouchers)
{
    // Only iid and num count; the keys a and b are arbitrary. Slot 2 accepts both kinds and so
    // shows 3, while slot 1 accepts neither.
    CMStoreSamuri* page =
        openPage(R"({"item": {"a": {"iid": "400103", "num": 2}, "b": {"iid": "400101", "num": 1}}})");
    ASSERT_NE(page, nullptr) << allLines();
    ASSERT_EQ(page->getSlotCount(), 4);
    for (int slot = 0; slot < 4; ++slot) {
        ASSERT_NE(card(page, slot), nullptr) << slot;
        const ccColor3B colour = slotItem(page, slot)->getColor();
        // Full brightness marks the selected slot and half brightness the others; a newly opened
        // store starts with slot 0.
        EXPECT_EQ(colour.r, slot == 0 ? 255 : 127) << slot;
    }
    // Slot 2 pays in gold, 100 each, and counts both of its links: 2 + 1.
    CCNode* gold = card(page, 2);
    CCSprite* icon = dynamic_cast<CCSprite*>(gold->getChildByTag(4));
    ASSERT_NE(icon, nullptr);
    EXPECT_FLOAT_EQ(icon->getScale(), 0.86f);
    EXPECT_EQ(labelOf(gold->getChildByTag(5)), "100");
    EXPECT_EQ(labelOf(gold->getChildByTag(9)), "3");
    // Slot 1 has no voucher held: its display hides.
    for (int tag : {6, 7, 8, 9})
        EXPECT_FALSE(card(page, 1)->getChildByTag(tag)->isVisible()) << tag;
    // The description of the selected slot hangs from its area's top.
    CCNode* area = page->getChildByTag(CMStoreSamuri::kDescriptionTag);
    ASSERT_NE(area->getChildByTag(0), nullptr);

    // Slot 3 pays in soul: it offers the sacrifice instead of five.
    slotItem(page, 3)->activate();
    EXPECT_EQ(page->getSelectedSlot(), 3);
    EXPECT_FALSE(store->m_pButtonPurchaseFive->isVisible());
    // Visible alone is not enough: the two buttons share one place, so the one shown must also be
    // enabled to take the touch.
    EXPECT_TRUE(store->m_pButtonSacrifice->isVisible() && store->m_pButtonSacrifice->isEnabledState());
    EXPECT_EQ(slotItem(page, 3)->getColor().r, 255);
    EXPECT_EQ(slotItem(page, 0)->getColor().r, 127);
    slotItem(page, 1)->activate();
    EXPECT_TRUE(store->m_pButtonPurchaseFive->isVisible());
    EXPECT_FALSE(store->m_pButtonSacrifice->isVisible());

    // Showing the page reads the player's data without adding to it.
    const JsonValue before = playerData();
    store->onButtonSamuri();
    store->onButtonArms();
    frames(10);
    EXPECT_EQ(playerData(), before);
}

TEST_F(StoreSamuriTest, AFreshStoresFiveButtonTakesAFingerAndTheHiddenSacrificeDoesNot)
{
    // The two buttons share their place: only the one shown takes the tap.
    CMStoreSamuri* page = openPage(
        R"({"user": {"coin": 60000}, "city": {"samuri": {"samurai_max": 60}}, "tutorial": {"tutorial": 5}})");
    ASSERT_NE(page, nullptr) << allLines();
    EXPECT_FALSE(store->m_pButtonSacrifice->isEnabledState());
    // A real touch at the button's place, not a direct call, because the question is which of the
    // two overlapping buttons receives it.
    tap(store->m_pButtonPurchaseFive);
    deliverReplies();
    EXPECT_EQ(between->getChildByTag(CMStore::kSacrificeTag), nullptr) << "the sacrifice opened";
    std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 5u);
    EXPECT_EQ(sent[0].name, "shop.buy_samurai_shop");

    // Once a soul slot shows the sacrifice, the same place opens it.
    stepSeconds(6);
    ASSERT_NE(store->getParent(), nullptr);
    slotItem(page, 3)->activate();
    tap(store->m_pButtonSacrifice);
    EXPECT_NE(between->getChildByTag(CMStore::kSacrificeTag), nullptr);
    // Still the five requests from before: the second tap opened the sacrifice and bought nothing.
    EXPECT_EQ(gatewayRequests().size(), 5u);
}

TEST_F(StoreSamuriTest, FivePurchasesNeedTheFundsLeftAfterVouchersAndFiveFreePlaces)
{
    // Slot 0: 10000 coins each, voucher 400101.
    struct {
        const char* name;
        int coin;
        int vouchers;
        int held;
        const char* alert;
    } cases[] = {
        {"two vouchers leave three to pay", 29999, 2, 1, "sys_error1100"},
        {"enough for three", 30000, 2, 1, nullptr},
        {"four free places", 50000, 0, 46, "town_error004"},
        {"five free places", 50000, 0, 45, nullptr},
        {"more held than allowed", 50000, 0, 52, "town_error004"},
    };
    seedPlayer("{}");
    startServer();
    for (const auto& c : cases) {
        // Each case rewrites the client's data in place, while the server keeps the record it was
        // seeded with. The page's own checks are therefore what is tested; purchases that pass
        // them may still be refused by the server.
        JsonValue& player = playerData();
        player["user"]["coin"] = c.coin;
        player["city"]["samuri"]["samurai_max"] = 50;
        // Vouchers and samurai start from empty objects in each case, as leftovers of the case
        // before would change both sums.
        player["item"] = JsonValue(JsonBox::JsonObject());
        if (c.vouchers > 0) {
            player["item"]["v"]["iid"] = "400101";
            player["item"]["v"]["num"] = c.vouchers;
        }
        player["samuri"] = JsonValue(JsonBox::JsonObject());
        for (int i = 0; i < c.held; ++i)
            player["samuri"]["k" + std::to_string(i)]["sid"] = "1";
        store = openStore(0);
        CMStoreSamuri* page =
            store ? dynamic_cast<CMStoreSamuri*>(store->_tabContents->getChildByTag(0)) : nullptr;
        ASSERT_NE(page, nullptr) << c.name;
        // Requests pile up over the cases, so the number sent is measured as a difference.
        const std::size_t before = gatewayRequests().size();
        page->buyFive();
        // Alerts and overlays are read before the replies are delivered. Afterwards a refusal from
        // the server could raise an alert of its own and hide what the page decided.
        if (c.alert) {
            EXPECT_EQ(alertText(), text(c.alert)) << c.name;
            EXPECT_TRUE(childrenTagged(CMStore::kOverlayTag).empty()) << c.name;
        } else {
            EXPECT_EQ(alertText(), "") << c.name;
            EXPECT_EQ(childrenTagged(CMStore::kOverlayTag).size(), 1u) << c.name;
        }
        deliverReplies();
        EXPECT_EQ(gatewayRequests().size() - before, c.alert ? 0u : 5u) << c.name;
        // Each refused purchase of the five alerts: none may stand for the next case.
        while (between->getChildByTag(CMStoreSamuri::kAlertTag))
            between->removeChildByTag(CMStoreSamuri::kAlertTag, true);
    }
}

// A tap anywhere on an offer selects it, its price as well as its banner,
// and 购买 then buys that offer.
TEST_F(StoreSamuriTest, ATapOnAnOffersPriceOrRowSelectsIt)
{
    CMStoreSamuri* page = openPage(
        R"({"user": {"coin": 50000, "gold": 5000}, "city": {"samuri": {"samurai_max": 60}},
            "tutorial": {"tutorial": 11}})");
    ASSERT_NE(page, nullptr);
    ASSERT_GE(page->getSlotCount(), 3);
    // The const reference picks the reading form of [], so looking up a draw cannot add keys to
    // the shared table.
    const JsonValue& table =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_slotsBase)["slotsbase"]["slot"];
    // The price of the second offer, then a point of the first one's row
    // right of its price: neither is the banner.
    tap(card(page, 1)->getChildByTag(5));
    EXPECT_EQ(page->getSelectedSlot(), 1);
    EXPECT_EQ(slotItem(page, 1)->getColor().r, 255);
    EXPECT_EQ(slotItem(page, 0)->getColor().r, 127);
    CCNode* first = card(page, 0);
    // The point is given in the card's own coordinates, 30 from its right edge and 20 up, then
    // turned into world coordinates, which tap() works with.
    tap(first->convertToWorldSpace(CCPoint(first->getContentSize().width - 30, 20)));
    EXPECT_EQ(page->getSelectedSlot(), 0);
    // Goes back to slot 1 before buying, since slot 0 is also the default and a purchase of it
    // would not prove that the tap had chosen anything.
    tap(card(page, 1)->getChildByTag(5));
    ASSERT_EQ(page->getSelectedSlot(), 1);

    store->onButtonPurchase();
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 1u) << allLines();
    EXPECT_EQ(sent[0].params.toCompactString(), "[" + table[1]["id"].stringOrEmpty() + "]");
}

TEST_F(StoreSamuriTest, OnePurchaseMergesTheSamuraiAndRevealsItOverTheHub)
{
    CMStoreSamuri* page = openPage(
        R"({"user": {"coin": 50000}, "city": {"samuri": {"samurai_max": 60}}, "tutorial": {"tutorial": 11}})");
    ASSERT_NE(page, nullptr);
    // Replaces the server's handler with one that first empties the server's samurai and then
    // calls the ordinary handler from a newly made table. The purchase itself is thus carried out
    // for real.
    handleRequest("shop.buy_samurai_shop", [](devserver::GatewayContext& context) {
        // A record without samurai: whatever is drawn is new to the book.
        context.player["samuri"] = JsonValue(JsonBox::JsonObject());
        devserver::GatewayHandlerTable table;
        return (*table.find("shop.buy_samurai_shop"))(context);
    });
    // The count is taken from the client's data. One more after the reply shows that the drawn
    // samurai was merged in and that the emptied record on the server did not replace what the
    // player holds.
    const std::size_t held = playerData()["samuri"].size();
    store->onButtonPurchase();
    // The overlay must already be up while the reply is outstanding, since it is what holds the
    // window against further presses.
    ASSERT_EQ(childrenTagged(CMStore::kOverlayTag).size(), 1u);
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "shop.buy_samurai_shop");
    // A single purchase sends the draw's id alone; the five purchases add a running number as a
    // second parameter.
    EXPECT_EQ(sent[0].params.toCompactString(), "[1]");
    EXPECT_EQ(playerData()["samuri"].size(), held + 1);
    EXPECT_EQ(playerData()["user"]["coin"].intOrZero(), 40000);
    EXPECT_EQ(hud->refreshes, 1) << "the HUD beyond the layer between";

    CCNode* effect = store->getChildByTag(RevealEffects::kFirstTag);
    ASSERT_NE(effect, nullptr) << allLines();
    EXPECT_EQ(effect->getZOrder(), RevealEffects::kFirstTag);
    EXPECT_EQ(CMStoreSamuri::revealedCard(store), nullptr);
    // "run1" is 18 frames at 24 a second.
    stepSeconds(0.8);
    CCNode* shown = CMStoreSamuri::revealedCard(store);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->getZOrder(), CMStoreSamuri::kCardTag);
    EXPECT_FALSE(page->getCardInfo()["rare"].stringOrEmpty().empty());
    EXPECT_EQ(
        labelOf(shown->getChildByTag(2)->getChildByTag(1)), page->getCardInfo()["Name_sc"].stringOrEmpty());
    // "run2" (1 s) and 0.8 s later the effect and the loading overlay go.
    stepSeconds(1.9);
    EXPECT_EQ(store->getChildByTag(RevealEffects::kFirstTag), nullptr);
    EXPECT_EQ(page->getEffects().tagAt(0), -1);
    EXPECT_TRUE(childrenTagged(CMStore::kOverlayTag).empty());
    EXPECT_EQ(CMStoreSamuri::revealedCard(store), nullptr);
    EXPECT_EQ(links.samurai.count("setIllustrationFilter"), 0u);

    // A kind new to the book opens it three seconds after the reply and
    // closes the store.
    stepSeconds(0.4);
    ASSERT_EQ(links.samurai.count("setIllustrationFilter"), 1u);
    EXPECT_EQ(vmtest::classOf(between->getChildByTag(1)), "CMIllustration");
    EXPECT_NE(
        links.samurai.callsOf("setIllustrationFilter")[0].value().find("\"is_show\":1"), std::string::npos);
}

TEST_F(StoreSamuriTest, FivePurchasesFillTheCardsFromTheLastEntryAndRevealThemTogether)
{
    CMStoreSamuri* page = openPage(
        R"({"user": {"gold": 1000}, "city": {"samuri": {"samurai_max": 60}}, "tutorial": {"tutorial": 5}, "item": {}})");
    ASSERT_NE(page, nullptr);
    slotItem(page, 2)->activate();
    std::vector<std::string> keys;
    // The keys are caught by reference and filled as the server answers, so they list the drawn
    // samurai in reply order, independent of how the page stores them.
    handleRequest("shop.buy_samurai_shop", [&keys](devserver::GatewayContext& context) {
        // The real purchase, with the keys in reply order.
        devserver::GatewayHandlerTable table;
        JsonValue reply = (*table.find("shop.buy_samurai_shop"))(context);
        keys.push_back(reply["data"]["data"]["sid"].stringOrEmpty());
        return reply;
    });
    store->onButtonPurchaseFive();
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 5u);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(
            sent[static_cast<std::size_t>(i)].params.toCompactString(), "[3," + std::to_string(i) + "]");
    // Slot 2 costs 100 gold a draw and the seed holds no vouchers: 1000 - 5 * 100 = 500.
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 500);
    ASSERT_EQ(keys.size(), 5u);
    // The page fills its five entries from the back: the first reply goes to index 4 and the fifth
    // to index 0.
    for (std::size_t i = 0; i < 5; ++i)
        EXPECT_EQ(page->getNewCards()[4 - i]["sid"].stringOrEmpty(), keys[i]) << i;

    // "run3" is one second; then five cards at 0.8, the first reply's in the centre.
    stepSeconds(1.05);
    std::vector<CCNode*> cards = childrenTagged(CMStoreSamuri::kCardTag);
    ASSERT_EQ(cards.size(), 5u);
    const CCSize size = store->getContentSize();
    // Index 4 is the last of the five children and holds the first reply's samurai; it stands in
    // the middle of the store, while child 0 stands at a quarter of the width.
    EXPECT_FLOAT_EQ(cards[4]->getPositionX(), size.width / 2);
    EXPECT_FLOAT_EQ(cards[4]->getPositionY(), size.height / 2);
    EXPECT_FLOAT_EQ(cards[0]->getPositionX(), size.width / 4);
    EXPECT_FLOAT_EQ(cards[0]->getScale(), 0.8f);
    EXPECT_EQ(labelOf(cards[4]->getChildByTag(2)->getChildByTag(1)),
        page->getNewCards()[4]["name"].stringOrEmpty());
    // "run4" 1.25 s and 3 s later everything is gone.
    stepSeconds(4.4);
    EXPECT_TRUE(childrenTagged(CMStoreSamuri::kCardTag).empty());
    EXPECT_TRUE(childrenTagged(CMStore::kOverlayTag).empty());
    EXPECT_EQ(links.samurai.count("setIllustrationFilter"), 0u) << "no book during the tutorial";
}

// The store the collection book reopens is a new one: it must show the draw
// the player chose, or the next five draws pay in coins he never chose.
TEST_F(StoreSamuriTest, TheChosenDrawStaysChosenThroughAnotherTabTheRevealAndTheCollectionBook)
{
    // The samurai feature's own book in place of the ground's stand-in.
    writeGamePanels("samurai",
        {"menu_illustration", "menu_illustration_item", "menu_illustration_info",
            "menu_illustration_info_shadow"});
    registerSamuraiNavigation();
    registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), "HGHList");
    CMStoreSamuri* page =
        openPage(R"({"user": {"coin": 0, "gold": 1000}, "city": {"samuri": {"samurai_max": 60}},
        "tutorial": {"tutorial": 11}, "item": {}})");
    ASSERT_NE(page, nullptr);
    handleRequest("shop.buy_samurai_shop", [](devserver::GatewayContext& context) {
        // A record without samurai: whatever is drawn is new to the book.
        context.player["samuri"] = JsonValue(JsonBox::JsonObject());
        devserver::GatewayHandlerTable table;
        return (*table.find("shop.buy_samurai_shop"))(context);
    });
    const JsonValue& slot = static_cast<const JsonValue&>(
        DatModule::sharedDatModule()->_slotsBase)["slotsbase"]["slot"][std::size_t(2)];
    ASSERT_EQ(slot["costtype"].stringOrEmpty(), "3") << "the third draw is the gold one";
    // Price and id come from the table, so the sums and parameters below follow it if the draw
    // changes. The check of costtype makes sure that this slot really is the one paid in gold.
    const int price = std::stoi(slot["cost"].stringOrEmpty());
    const std::string goldDraw = slot["id"].stringOrEmpty();

    tap(card(page, 2)->getChildByTag(CMStoreSamuri::kPriceTag));
    ASSERT_EQ(page->getSelectedSlot(), 2);
    store->onButtonArms();
    store->onButtonSamuri();
    // Switching tabs builds a new page, so the old pointer is stale and has to be fetched again
    // before use.
    page = dynamic_cast<CMStoreSamuri*>(store->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getSelectedSlot(), 2) << "the samurai page built again after the arms page";

    tap(store->m_pButtonPurchase);
    deliverReplies();
    ASSERT_EQ(gatewayRequests().size(), 1u) << allLines();
    EXPECT_EQ(gatewayRequests()[0].params.toCompactString(), "[" + goldDraw + "]");
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 1000 - price);
    // The reveal, then the book over the closed store.
    store->retain();
    stepSeconds(CMStoreSamuri::kBookDelay + 0.2);
    EXPECT_EQ(store->getParent(), nullptr);
    store->release();
    CMIllustration* book = dynamic_cast<CMIllustration*>(between->getChildByTag(1));
    ASSERT_NE(book, nullptr) << allLines();
    book->onButtonCloseForm(nullptr);
    // The closed store is finished with; the book puts a new one on the same layer under tag 1000,
    // and the member must point to that one before the helpers are used again.
    store = dynamic_cast<CMStore*>(between->getChildByTag(1000));
    ASSERT_NE(store, nullptr) << "the book reopens the store";
    frames(1);
    page = dynamic_cast<CMStoreSamuri*>(store->currentPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->getSelectedSlot(), 2);
    EXPECT_EQ(slotItem(page, 2)->getColor().r, 255);
    EXPECT_EQ(slotItem(page, 0)->getColor().r, 127);

    tap(store->m_pButtonPurchaseFive);
    deliverReplies();
    EXPECT_EQ(alertText(), "");
    const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    // The requests were not forgotten in between: one single purchase and then five. The loop
    // therefore starts at 1, and request i carries the running number i - 1.
    ASSERT_EQ(sent.size(), 6u);
    for (std::size_t i = 1; i < sent.size(); ++i)
        EXPECT_EQ(sent[i].params.toCompactString(), "[" + goldDraw + "," + std::to_string(i - 1) + "]");
    EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 1000 - 6 * price);
    JsonValue record;
    // Compares with the server's own record as well, so the client's sum of 1000 - 6 * price is
    // shown to be what was really charged.
    ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
    EXPECT_EQ(record["user"]["gold"].intOrZero(), 1000 - 6 * price);
}

// One press, one purchase: a second press on the same button, or on the
// 羁绊 row, while the purchase is awaited or revealed sends nothing and
// chooses nothing, and the draw revealed is the one the press bought.
TEST_F(StoreSamuriTest, ASecondPressWhileAPurchaseIsAwaitedOrRevealedDoesNothing)
{
    seedPlayer(R"({"user": {"coin": 900000}, "city": {"samuri": {"samurai_max": 200}},
        "tutorial": {"tutorial": 11}, "item": {}})");
    startServer();
    // Holds the button as a pointer to member, because each round opens a new store and the button
    // has to be taken from that one.
    const struct {
        const char* what;
        engine::extension::CCControlButton* CMStore::*button;
        std::size_t requests;
    } purchases[] = {{"购买", &CMStore::m_pButtonPurchase, 1}, {"五连", &CMStore::m_pButtonPurchaseFive, 5}};
    for (const auto& purchase : purchases) {
        for (const vmtest::SecondPress& press : vmtest::secondPresses()) {
            SCOPED_TRACE(std::string(purchase.what) + ", " + press.what);
            // Each pairing of purchase and second press gets a new HUD and store, while the
            // player's data carries on. The samurai are therefore counted from the number held at
            // the start of the round.
            runFreshHud();
            store = openStore(0);
            CMStoreSamuri* page = store ? dynamic_cast<CMStoreSamuri*>(store->currentPage()) : nullptr;
            ASSERT_NE(page, nullptr);
            ASSERT_EQ(page->getSelectedSlot(), 0) << "the coin draw";
            server().forgetRequests();
            const std::size_t held = playerData()["samuri"].size();
            // The second press goes either to the same button again or to the row of slot 1, as
            // the press kind says. That row is the tempting one: choosing it during the wait would
            // change the draw.
            pressTwice(
                vmtest::centreOf(store->*purchase.button), vmtest::centreOf(page->slotButton(1)), press);
            EXPECT_EQ(page->getSelectedSlot(), 0) << "the 羁绊 row was chosen";
            // Every reveal shows its cards by 1.1 s, and still shows them at 1.5 s.
            ASSERT_NO_FATAL_FAILURE(stepSecondsWithReplies(std::max(0.0, 1.1 - press.after)));
            const std::vector<CCNode*> cards = childrenTagged(CMStoreSamuri::kCardTag);
            ASSERT_FALSE(cards.empty()) << "nothing revealed";
            // Only the single draw fills the page's one-card record, so the name on the card is
            // compared with it in that case alone.
            if (purchase.requests == 1)
                EXPECT_EQ(labelOf(cards[0]->getChildByTag(2)->getChildByTag(1)),
                    page->getCardInfo()["Name_sc"].stringOrEmpty());
            ASSERT_NO_FATAL_FAILURE(stepSecondsWithReplies(5.5));
            std::size_t purchasesSent = 0;
            for (const vmtest::GatewayRequest& request : gatewayRequests()) {
                EXPECT_EQ(request.params[0].intOrZero(), 1) << "a draw on another row than the coin one";
                // Adds the comparison as 0 or 1, so other requests are passed over in the count
                // while their first parameter is still checked.
                purchasesSent += request.name == "shop.buy_samurai_shop";
            }
            EXPECT_EQ(purchasesSent, purchase.requests);
            EXPECT_EQ(playerData()["samuri"].size(), held + purchase.requests);
        }
    }
}

// Two purchases that went out together (sent by the page itself, past the
// held window): each reveal shows the samurai its own reply drew.
TEST_F(StoreSamuriTest, TwoPurchasesInFlightEachRevealTheirOwnSamurai)
{
    CMStoreSamuri* page = openPage(R"({"user": {"coin": 900000}, "city": {"samuri": {"samurai_max": 200}},
        "tutorial": {"tutorial": 5}, "item": {}})");
    ASSERT_NE(page, nullptr);
    std::vector<std::string> drawn;
    handleRequest("shop.buy_samurai_shop", [&drawn](devserver::GatewayContext& context) {
        devserver::GatewayHandlerTable table;
        JsonValue reply = (*table.find("shop.buy_samurai_shop"))(context);
        drawn.push_back(reply["data"]["data"]["sid"].stringOrEmpty());
        return reply;
    });
    // Turns a drawn sid into the name printed on a card by looking it up in the samurai table. An
    // sid without a row gives <no row>, which matches no card and so fails visibly.
    const auto nameOf = [](const std::string& sid) {
        const JsonValue* row = getRowById(
            static_cast<const JsonValue&>(DatModule::sharedDatModule()->_samuriBase)["base"]["base"], sid);
        return row ? (*row)["Name_sc"].stringOrEmpty() : std::string("<no row>");
    };
    // Sorted like the list it is compared with, because the cards of two reveals mix in child
    // order. The bound on drawn.size() keeps a short list of replies from being read past its end.
    const auto names = [&drawn, &nameOf](std::size_t first, std::size_t count) {
        std::vector<std::string> wanted;
        for (std::size_t i = first; i < first + count && i < drawn.size(); ++i)
            wanted.push_back(nameOf(drawn[i]));
        std::sort(wanted.begin(), wanted.end());
        return wanted;
    };
    // The moment of looking differs: one card appears at 0.75 seconds and is read at 0.9, five
    // appear at 1 second and are read at 1.1.
    const struct {
        const char* what;
        void (CMStoreSamuri::*buy)();
        std::size_t cards;
        double shown;
    } cases[] = {
        {"one draw", &CMStoreSamuri::buyOne, 1, 0.9}, {"five draws", &CMStoreSamuri::buyFive, 5, 1.1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Calls the page twice without a reply in between. Going through the button would not do,
        // since the store ignores a second press while a purchase is under way.
        drawn.clear();
        (page->*c.buy)();
        (page->*c.buy)();
        deliverReplies();
        ASSERT_EQ(drawn.size(), 2 * c.cards);
        stepSeconds(c.shown);
        std::vector<std::string> shown;
        for (CCNode* card : childrenTagged(CMStoreSamuri::kCardTag))
            shown.push_back(labelOf(card->getChildByTag(2)->getChildByTag(1)));
        std::sort(shown.begin(), shown.end());
        // Both reveals are on show at once, so 2 or 10 names are expected. If both used the last
        // reply, one name would appear twice and another not at all.
        std::vector<std::string> wanted = names(0, 2 * c.cards);
        EXPECT_EQ(shown, wanted) << "a reveal showed another's samurai";
        // Past the end of the longer reveal at 5.25 seconds, so the cards, both overlays and the
        // hold on the window must be gone before the next case begins.
        stepSeconds(6.0);
        EXPECT_TRUE(childrenTagged(CMStoreSamuri::kCardTag).empty());
        EXPECT_TRUE(childrenTagged(CMStore::kOverlayTag).empty());
        EXPECT_FALSE(windowHeld()) << "the store stays held";
    }
}

TEST_F(StoreSamuriTest, ARefusedPurchaseAlertsTheCodesTextAndLeavesTheNewsAndTheHudAlone)
{
    CMStoreSamuri* page = openPage(R"({"item": {}})");
    ASSERT_NE(page, nullptr);
    for (const vmtest::RefusalText& c : vmtest::refusalTexts("購買武將失敗，請稍後再試")) {
        SCOPED_TRACE(c.what);
        // Set anew for each refusal, so the later comparison shows whether this one touched the
        // list.
        DatModule::sharedDatModule()->_broadcastList = JsonValue::parseString(R"([{"content": "kept"}])");
        const JsonValue refusal = c.reply;
        // The handler keeps its own copy of the refusal and builds a reply from it at each call,
        // adding a message and a broadcast that a successful purchase would hand on to the player.
        handleRequest("shop.buy_samurai_shop", [refusal](devserver::GatewayContext&) {
            JsonValue reply = refusal;
            reply["new_messages"][std::size_t(0)]["id"] = "m-refused";
            reply["new_messages"][std::size_t(0)]["create_time"] = 1;
            reply["new_broadcast"] = JsonValue::parseString(R"([{"content": "refused"}])");
            return reply;
        });
        page->buyOne();
        deliverReplies();
        EXPECT_EQ(alertText(), c.text);
        EXPECT_TRUE(childrenTagged(CMStore::kOverlayTag).empty());
        EXPECT_EQ(hud->refreshes, 0);
        EXPECT_EQ(DatModule::sharedDatModule()->_broadcastList.toCompactString(), R"([{"content":"kept"}])");
        for (const JsonValue& message : playerData()["messages"].arrayOrEmpty())
            EXPECT_NE(message["id"].stringOrEmpty(), "m-refused") << "a refusal takes no news";
        // The alert must go before the next round, or alertText() could read this one again and
        // pass or fail for the wrong refusal.
        between->removeChildByTag(CMStoreSamuri::kAlertTag, true);
    }
}

// A purchase the server carried out with a voucher, its reply spoilt on the
// way: the player's data is read again and the slot's vouchers are the
// server's, under the words that it may have gone through.
TEST_F(StoreSamuriTest, APurchaseWhoseReplyWasSpoiltShowsTheVouchersTheServerKeeps)
{
    CMStoreSamuri* page = openPage(R"({"user": {"coin": 50000}, "city": {"samuri": {"samurai_max": 60}},
        "item": {"v": {"iid": "400101", "num": 2}}})");
    ASSERT_NE(page, nullptr);
    ASSERT_EQ(labelOf(card(page, 0)->getChildByTag(CMStoreSamuri::kVoucherCountTag)), "2");
    // The fault is set for one firing and for the purchase alone, so the request that reads the
    // player's data again gets through unspoilt.
    ASSERT_TRUE(
        server().server().setFault("gateway", devserver::Fault::OtherReply, 1, {"shop.buy_samurai_shop"}));
    page->buyOne();
    deliverReplies();
    EXPECT_EQ(server().server().faultsFired(), 1);
    server().server().clearFaults();
    JsonValue record;
    ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
    // Makes sure of the premise first: the server did carry out the purchase and has one voucher
    // of two left. Only then does the 1 on the card prove that the client read the data again, for
    // the spoilt reply could not have told it.
    ASSERT_EQ(record["item"]["v"]["num"].intOrZero(), 1) << "the server did not spend the voucher";
    EXPECT_EQ(labelOf(card(page, 0)->getChildByTag(CMStoreSamuri::kVoucherCountTag)), "1");
    EXPECT_EQ(alertText(), getLocalizedString("net_reply_unread_reread"));
    EXPECT_TRUE(childrenTagged(CMStore::kOverlayTag).empty());
}

TEST_F(StoreSamuriTest, TheRevealedCardHoldsAFourCharacterNameAndItsFigures)
{
    // The longest names of the samurai table are four characters, whose
    // glyphs stand taller than the Latin ones.
    CCNode* card = loadCCBPanel(
        "samuri_card.ccbi", nullptr, engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
    ASSERT_NE(card, nullptr);
    const JsonValue texts = JsonValue::parseString(
        R"({"Name_sc": "织田信长", "lead": "156", "power": "161", "intel": "171", "rare": "5", "image": ""})");
    fillSamuraiCard(card, texts, "Name_sc");
    ASSERT_EQ(labelOf(card->getChildByTag(2)->getChildByTag(1)), "织田信长");
    // Gathers the descriptions of all faults into one text, so a failure prints each of them and
    // not just a count.
    std::string faults;
    for (const PanelFault& fault : checkPanel(card, CCSize(960, 640)))
        faults += describeFault(fault) + "\n";
    EXPECT_EQ(faults, "");
}

TEST_F(StoreSamuriTest, WithoutItsEffectAPurchaseStillShowsTheCardAndFreesTheStore)
{
    // Emptied before the page opens, so the reveal finds no animation to wait for. The card must
    // then appear and the overlay go as soon as the reply is in; no time is stepped here.
    DatModule::sharedDatModule()->_effects["base"]["base"] = JsonValue(JsonBox::JsonArray {});
    CMStoreSamuri* page = openPage(R"({"user": {"coin": 50000}, "city": {"samuri": {"samurai_max": 60}}})");
    ASSERT_NE(page, nullptr);
    page->buyOne();
    deliverReplies();
    EXPECT_NE(CMStoreSamuri::revealedCard(store), nullptr);
    EXPECT_TRUE(childrenTagged(CMStore::kOverlayTag).empty());
    // -1 marks an effect place that is not in use, so nothing was started and nothing is left to
    // be cleaned up later.
    EXPECT_EQ(page->getEffects().tagAt(0), -1);
}

TEST_F(StoreSamuriTest, TutorialPurchasesSaveTheirStepAndOpenTheDetailThreeSecondsLater)
{
    CMStoreSamuri* page = openPage(
        R"({"user": {"coin": 50000}, "city": {"samuri": {"samurai_max": 60}}, "tutorial": {"tutorial": 0}})",
        [](CCNode* s) { ShopLinks::get().setStoreTutorialPart(s, StoreTutorial::Open); });
    ASSERT_NE(page, nullptr);
    page->buyOne();
    deliverReplies();
    const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    // The purchase is followed at once by saving the step, which goes from 0 to 1 both in the
    // request and in the client's data.
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[1].name, "tutorial.save_progress");
    EXPECT_EQ(sent[1].params.toCompactString(), R"([{"tutorial":1}])");
    EXPECT_EQ(playerData()["tutorial"]["tutorial"].intOrZero(), 1);
    // Looks at 2.9 and then at 3.1 seconds, one on each side of the three-second delay, so opening
    // too early fails as well as not opening.
    stepSeconds(2.9);
    EXPECT_EQ(links.samurai.count("showSamuraiCard"), 0u);
    stepSeconds(0.2);
    ASSERT_EQ(links.samurai.count("setSamuraiCardStoreTutorial"), 1u);
    EXPECT_EQ(links.samurai.callsOf("setSamuraiCardStoreTutorial")[0].values,
        (std::vector<std::string> {"true", "false"}));
    EXPECT_EQ(vmtest::classOf(store->getChildByTag(CMStore::kInfoTag)), "MIllustrationInfo");
    // The purchase's overlay went, not the guide kept under the same tag:
    // the detail's buttons answer.
    EXPECT_FALSE(windowHeld());
}

}  // namespace
