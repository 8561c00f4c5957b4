// The market and its exchange: the hand-over without a click, the pages
// read from the player's market data (rows, holdings, cost counts), picking
// an offer and exchanging it through the development server.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCLayer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/shop/market/CMMarket.h"
#include "game/shop/shop_test.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelButtons.h"
#include "support/node_search.h"
#include "tools/devserver/DevServer.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Drives the market panel and its exchange pages against a development server seeded with the
// player data below. A test starts with openExchange, which leaves the exchange panel in
// `exchange`; cell, pick and alertText then read that pointer. An exchange goes out as a gateway
// request, and its outcome is read after deliverReplies from the labels, the alert and the player
// data. The expected figures all come from this seed. Two currencies in it are lopsided on purpose
// for the checks: 800003 is held but no offer asks for it, and 800007 is asked for but not held.
const char kMarket[] = R"({"city": {"market": {"base": {
    "general": {"goods": [{"id": 101, "exchange": {"7001": "5"}, "cost": {"800001": "20"}},
                          {"id": 105, "exchange": {"400101": "1"}, "cost": {"800002": "60"}}],
                "user": {"800001": 120, "800002": 45, "800003": 10}},
    "equip": {"goods": [{"id": 201, "exchange": {"100001": "1"}, "cost": {"800004": "30", "800005": "10"}}],
              "user": {"800004": 40, "800005": 5}},
    "samurai": {"goods": [{"id": 301, "exchange": {"3": "1"}, "cost": {"800006": "100"}},
                          {"id": 302, "exchange": {"2": "1"}, "cost": {"800006": "300", "800007": "2"}}],
                "user": {"800006": 150}}}}}})";

// Adds to the shop fixture the way into the exchange and readers for its nodes, which are found by
// tag. The readers other than labelOf follow `exchange`, so openExchange must have succeeded
// before they are called.
class MarketTest : public shoptest::ShopTest {
protected:
    // Loads the market as a panel on the HUD, presses its exchange button and picks up the panel
    // that takes its place. Returns null when either panel is not there, so callers assert on the
    // result before using `exchange`.
    CMMarketInfo* openExchange()
    {
        // Seeded before the server is started and before a panel is built, since the pages are
        // built from this data.
        seedPlayer(kMarket);
        // The late-reply test opens the panel more than once in one run, so a server already
        // running is kept.
        if (!server().isRunning())
            startServer();
        CMMarket* market = dynamic_cast<CMMarket*>(loadCCBPanel(
            "menu_market.ccbi", hud, engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr));
        EXPECT_NE(market, nullptr) << allLines();
        if (!market)
            return nullptr;
        hud->addChild(market, kOpenedPanelZOrder, kOpenedPanelTag);
        frames(1);
        EXPECT_EQ(std::string(market->pDesc->getString()), text("building_desc7"));
        // Forgets the sounds made so far, so the check after the hand-over hears only what the
        // hand-over itself plays.
        SndModule::sharedSndModule()->clearPlayedEffects();
        market->onButtonExchange();
        EXPECT_TRUE(SndModule::sharedSndModule()->getPlayedEffects().empty());
        // The market has left the HUD by the time the call returns, so `market` must not be used
        // from here on.
        EXPECT_EQ(hud->getChildByTag(kOpenedPanelTag), nullptr);
        // The exchange panel lies under tag 1, not under the opened panel's tag, which is why the
        // two lookups can tell the panels apart.
        exchange = dynamic_cast<CMMarketInfo*>(hud->getChildByTag(1));
        frames(2);
        return exchange;
    }
    // Offers lie four to a row: offer 5 is in row 5 / 4 = 1 at place 5 % 4 = 1. Gives null when
    // the row, its content node or the place in it does not exist.
    CCNode* cell(int n) const
    {
        CCNode* row = exchange->m_pItemList->getContainer()->getChildByTag(n / 4);
        return row && row->getChildByTag(0) ? row->getChildByTag(0)->getChildByTag(n % 4) : nullptr;
    }
    static std::string labelOf(CCNode* node)
    {
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node);
        return label && label->getString() ? label->getString() : "<none>";
    }
    // Activates the offer's button directly, without a touch. The offer must exist, as nothing
    // here checks for null. It fits the general and equipment pages only: a samurai row keeps its
    // button elsewhere, under tags 10 and 1.
    void pick(int n) { static_cast<CCMenuItem*>(cell(n)->getChildByTag(4)->getChildByTag(5))->activate(); }
    std::string alertText() const
    {
        NUIAlert* alert = dynamic_cast<NUIAlert*>(exchange->getChildByTag(128));
        return alert ? labelOf(alert->getLabelText()) : "";
    }

    // The HUD's child, not owned here: it dangles once the panel is closed or the screen is left,
    // until openExchange sets it again.
    CMMarketInfo* exchange = nullptr;
};

TEST_F(MarketTest, PagesShowTheOffersHoldingsAndCostCounts)
{
    ASSERT_NE(openExchange(), nullptr);
    EXPECT_EQ(exchange->getPage(), 1);
    // Two offers fill only half of one row; the other rows are there to make up the list.
    EXPECT_EQ(exchange->m_pItemList->getContainer()->getChildrenCount(), 3u) << "at least three rows";
    EXPECT_EQ(labelOf(exchange->m_LayDescItem->getChildByTag(7)), "120");
    // The holding of 800003, shown although no offer on the page costs it.
    EXPECT_EQ(labelOf(exchange->m_LayDescItem->getChildByTag(9)), "10");
    // With a single cost the cell shows the amount asked; with several it shows how many of them
    // are met, as on the next page.
    EXPECT_EQ(labelOf(cell(0)->getChildByTag(3)), "20");
    EXPECT_EQ(cell(0)->getChildByTag(3)->getChildrenCount(), 1u) << "the currency's icon";
    EXPECT_FALSE(exchange->m_LayDesc->isVisible());

    exchange->onButtonWeapon();
    frames(1);
    EXPECT_TRUE(exchange->m_PageSelected1->isVisible());
    EXPECT_FALSE(exchange->m_PageSelected0->isVisible());
    // Of the two costs, 30 of 800004 is covered by the 40 held and 10 of 800005 is not covered by
    // the 5 held, so one of two is met.
    EXPECT_EQ(labelOf(cell(0)->getChildByTag(3)), "1 / 2");
    pick(0);
    EXPECT_EQ(labelOf(exchange->m_LayDesc->getChildByTag(1)), "名刀");
    EXPECT_EQ(labelOf(exchange->m_LayDescEquip->getChildByTag(9)), "40");
    EXPECT_EQ(labelOf(exchange->m_LayDescEquip->getChildByTag(10)), "5");

    exchange->onButtonSamuri();
    frames(1);
    // A samurai offer takes a whole row, and here the list is not filled up to three.
    EXPECT_EQ(exchange->m_pItemList->getContainer()->getChildrenCount(), 2u);
    CCNode* row = exchange->m_pItemList->getContainer()->getChildByTag(0)->getChildByTag(0);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(labelOf(row->getChildByTag(1)), "武田信玄");
    static_cast<CCMenuItem*>(row->getChildByTag(10)->getChildByTag(1))->activate();
    EXPECT_TRUE(row->getChildByTag(11)->isVisible());
    EXPECT_EQ(labelOf(exchange->m_LayDescSamuri->getChildByTag(9)), "150");
    EXPECT_NE(exchange->getSelected(), nullptr);
    EXPECT_TRUE(menuItemBoundTo(exchange, "onButtonExchange")->isEnabled()) << "a samurai offer picked";
}

// A box in world points.
struct Box {
    float left, bottom, right, top;
    bool overlaps(const Box& other) const
    {
        // The comparisons are strict, so boxes that only share an edge do not overlap: one ending
        // at 10 and one starting at 10 stand apart.
        return left < other.right && other.left < right && bottom < other.top && other.bottom < top;
    }
};
Box boxOf(CCNode* node)
{
    // Both corners are converted, so the scale of the node and its parents is counted in. The
    // result is a true box only for nodes that are neither rotated nor mirrored.
    const CCPoint low = node->convertToWorldSpace(CCPoint(0, 0));
    const CCPoint high =
        node->convertToWorldSpace(CCPoint(node->getContentSize().width, node->getContentSize().height));
    return {low.x, low.y, high.x, high.y};
}

TEST_F(MarketTest, CurrencyIconsSitBesideTheirAmountsAndInsideTheirCells)
{
    ASSERT_NE(openExchange(), nullptr);
    // The holdings: no icon covers an amount.
    std::vector<CCNode*> icons, amounts;
    CCArray* parts = exchange->m_LayDescItem->getChildren();
    for (unsigned int i = 0; parts && i < parts->count(); ++i) {
        CCNode* part = static_cast<CCNode*>(parts->objectAtIndex(i));
        // Labels are sorted out first, so a label that also counts as a sprite cannot land among
        // the icons. Labels outside tags 7 to 9 are captions and are passed over.
        if (dynamic_cast<CCLabelTTF*>(part)) {
            if (part->getTag() >= 7 && part->getTag() <= 9)
                amounts.push_back(part);
        } else if (dynamic_cast<CCSprite*>(part)) {
            icons.push_back(part);
        }
    }
    ASSERT_EQ(icons.size(), 3u);
    ASSERT_EQ(amounts.size(), 3u);
    for (CCNode* icon : icons)
        for (CCNode* amount : amounts)
            EXPECT_FALSE(boxOf(icon).overlaps(boxOf(amount))) << labelOf(amount);

    // An offer's price: its icon just left of the amount, on the cell's button.
    for (int page : {1, 2}) {
        SCOPED_TRACE(page);
        if (page == 2) {
            exchange->onButtonWeapon();
            frames(1);
        }
        CCNode* cost = cell(0)->getChildByTag(3);
        ASSERT_EQ(cost->getChildrenCount(), 1u);
        const Box icon = boxOf(static_cast<CCNode*>(cost->getChildren()->objectAtIndex(0)));
        const Box button = boxOf(cell(0)->getChildByTag(4)->getChildByTag(5));
        EXPECT_GE(icon.left, button.left);
        EXPECT_LE(icon.right, button.right);
        // The amount's text is centred on the cell: the icon ends where it begins.
        CCLabelTTF* alone = CCLabelTTF::create(labelOf(cost).c_str(),
            static_cast<CCLabelTTF*>(cost)->getFontName(), static_cast<CCLabelTTF*>(cost)->getFontSize());
        // The label's own box may be wider than its text, so the text's left edge is worked out
        // from the middle: with the middle at 200 and a bare label of the same font 30 wide, it is
        // 185. This holds while the cost label is drawn unscaled.
        const float textLeft = cost->convertToWorldSpace(CCPoint(cost->getContentSize().width / 2, 0)).x -
            alone->getContentSize().width / 2;
        EXPECT_NEAR(icon.right, textLeft, 4) << labelOf(cost);
    }
}

// The shown pictures and texts below `node`, a hidden node with all it holds
// left out.
void collectShown(CCNode* node, std::vector<CCNode*>* pictures, std::vector<CCNode*>* texts)
{
    CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
        // Skips the whole branch, since a visible child of a hidden node is not drawn either.
        if (!child->isVisible())
            continue;
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(child);
        if (label && label->getString() && *label->getString())
            texts->push_back(child);
        else if (dynamic_cast<CCSprite*>(child) && child->getContentSize().width > 0)
            pictures->push_back(child);
        // Labels are searched as well, because a currency's picture can hang below its amount.
        collectShown(child, pictures, texts);
    }
}

// The samurai page's rows: every picture and text of a row lies across the
// list's width, none cut at its edge, and no two texts are drawn over each
// other (the count of costs met beside its picture, apart from the figures).
TEST_F(MarketTest, TheSamuraiRowsFitTheirListAndTheirTextsStandApart)
{
    ASSERT_NE(openExchange(), nullptr);
    exchange->onButtonSamuri();
    frames(1);
    const Box list = boxOf(exchange->m_pItemList);
    CCArray* rows = exchange->m_pItemList->getContainer()->getChildren();
    ASSERT_EQ(rows ? rows->count() : 0u, 2u);
    for (unsigned int r = 0; r < rows->count(); ++r) {
        SCOPED_TRACE(r);
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(r))->getChildByTag(0);
        ASSERT_NE(row, nullptr);
        std::vector<CCNode*> pictures, texts;
        collectShown(row, &pictures, &texts);
        ASSERT_FALSE(texts.empty());
        for (CCNode* part : pictures) {
            const Box box = boxOf(part);
            // Half a point of slack absorbs rounding in the conversion to world points.
            EXPECT_GE(box.left, list.left - 0.5f);
            EXPECT_LE(box.right, list.right + 0.5f);
        }
        for (size_t i = 0; i < texts.size(); ++i) {
            const Box box = boxOf(texts[i]);
            EXPECT_GE(box.left, list.left - 0.5f) << labelOf(texts[i]);
            EXPECT_LE(box.right, list.right + 0.5f) << labelOf(texts[i]);
            for (size_t j = i + 1; j < texts.size(); ++j)
                EXPECT_FALSE(box.overlaps(boxOf(texts[j])))
                    << labelOf(texts[i]) << " over " << labelOf(texts[j]);
        }
        // The first offer asks 100 of 800006 and 150 are held, so its one cost is met. The second
        // asks 300 of it and 2 of 800007, of which none is held, so neither is met.
        const std::string met = r == 0 ? "1/1" : "0/2";
        EXPECT_NE(
            std::find_if(texts.begin(), texts.end(), [&](CCNode* text) { return labelOf(text) == met; }),
            texts.end())
            << "the count of costs met";
    }
}

// The equipment and samurai pages' holdings, before any offer is picked:
// an amount for each currency the page deals in (held or asked for), each
// with its currency's own picture, no two alike, and no slot beyond them
// shown.
TEST_F(MarketTest, HoldingsShowEveryCurrencyOfThePageFromItsFirstShowing)
{
    ASSERT_NE(openExchange(), nullptr);
    const struct {
        int page;
        std::vector<std::string> amounts;
    } cases[] = {{2, {"40", "5"}}, {3, {"150", "0"}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.page);
        if (c.page == 2)
            exchange->onButtonWeapon();
        else
            exchange->onButtonSamuri();
        frames(1);
        // Picking an offer could change the holdings shown, so the check makes sure it looks at
        // the page as first opened.
        ASSERT_EQ(exchange->getSelected(), nullptr);
        CCNode* area = c.page == 2 ? static_cast<CCNode*>(exchange->m_LayDescEquip)
                                   : static_cast<CCNode*>(exchange->m_LayDescSamuri);
        ASSERT_TRUE(area->isVisible());
        std::vector<std::string> shown;
        std::vector<CCSprite*> pictures;
        // The area has four amount slots. Each must exist, and those without a currency must be
        // hidden; a visible spare one would lengthen `shown` and fail the comparison below.
        for (int tag = 9; tag <= 12; ++tag) {
            CCNode* amount = area->getChildByTag(tag);
            ASSERT_NE(amount, nullptr);
            if (!amount->isVisible())
                continue;
            shown.push_back(labelOf(amount));
            CCSprite* picture = vmtest::findFirst<CCSprite>(amount);
            ASSERT_NE(picture, nullptr) << labelOf(amount) << " without its currency's picture";
            EXPECT_TRUE(picture->isVisible());
            EXPECT_FALSE(boxOf(picture).overlaps(boxOf(amount))) << labelOf(amount);
            pictures.push_back(picture);
        }
        EXPECT_EQ(shown, c.amounts);
        // Pictures of one sheet: two frames alike share their place in it.
        for (size_t i = 0; i < pictures.size(); ++i)
            for (size_t j = i + 1; j < pictures.size(); ++j)
                EXPECT_FALSE(pictures[i]->getTextureRect().equals(pictures[j]->getTextureRect()))
                    << shown[i] << " and " << shown[j] << " show one picture";
    }
}

TEST_F(MarketTest, AnExchangeSendsTheOfferIdAndRebuildsThePage)
{
    ASSERT_NE(openExchange(), nullptr);
    // Nothing picked: the button shows it cannot exchange, and sends nothing.
    CCMenuItem* button = menuItemBoundTo(exchange, "onButtonExchange");
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->isEnabled());
    // Calls the handler directly, past the disabled button, to show that the handler itself also
    // sends nothing without a pick.
    exchange->onButtonExchange();
    EXPECT_TRUE(gatewayRequests().empty()) << "nothing picked";
    pick(0);
    EXPECT_TRUE(button->isEnabled());
    exchange->onButtonExchange();
    deliverReplies();
    EXPECT_FALSE(button->isEnabled()) << "the rebuilt page has nothing picked";
    std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "shop.market_exchange");
    // The id travels as a string, although the offer's table holds it as a number.
    EXPECT_EQ(sent[0].params.toCompactString(), R"(["101"])");
    EXPECT_EQ(alertText(), "兑换成功");
    // 120 held less the 20 the offer costs.
    EXPECT_EQ(playerData()["city"]["market"]["base"]["general"]["user"]["800001"].intOrZero(), 100);
    EXPECT_EQ(labelOf(exchange->m_LayDescItem->getChildByTag(7)), "100");
    EXPECT_EQ(exchange->getSelected(), nullptr);
    // Takes the success alert away so that alertText reads the refusal's alert further down.
    exchange->getChildByTag(128)->removeFromParentAndCleanup(true);
    frames(1);

    // 60 of 800002 asked, 45 held: the server's code names the refusal.
    pick(1);
    exchange->onButtonExchange();
    deliverReplies();
    EXPECT_EQ(alertText(), text("sys_error1301"));
    // A refused exchange takes nothing: the holding is what it was before.
    EXPECT_EQ(playerData()["city"]["market"]["base"]["general"]["user"]["800002"].intOrZero(), 45);
}

// An exchange the server carried out, its reply spoilt on the way: the
// player's data is read again and the page's holdings are the server's,
// nothing picked, under the words that it may have gone through.
TEST_F(MarketTest, AnExchangeWhoseReplyWasSpoiltShowsTheHoldingsTheServerKeeps)
{
    ASSERT_NE(openExchange(), nullptr);
    pick(0);
    ASSERT_NE(exchange->getSelected(), nullptr);
    // Only the exchange request is hit by the fault, so the reading of the player's data that
    // follows gets a proper reply.
    ASSERT_TRUE(
        server().server().setFault("gateway", devserver::Fault::OtherReply, 1, {"shop.market_exchange"}));
    exchange->onButtonExchange();
    deliverReplies();
    EXPECT_EQ(server().server().faultsFired(), 1);
    server().server().clearFaults();
    JsonValue record;
    // Read from the server's own record and not from the client's copy, so the 100 below proves
    // that the server carried out the exchange.
    ASSERT_TRUE(server().server().playerSnapshot(vmtest::GameServer::kPlayerUid, record));
    const int held = record["city"]["market"]["base"]["general"]["user"]["800001"].intOrZero();
    ASSERT_EQ(held, 100) << "the server did not exchange";
    EXPECT_EQ(labelOf(exchange->m_LayDescItem->getChildByTag(7)), "100");
    EXPECT_EQ(exchange->getSelected(), nullptr) << "the rebuilt page has nothing picked";
    EXPECT_EQ(alertText(), text("net_reply_unread_reread"));
}

// A refusal without a code or with a negative one shows the default text;
// a server code the string table has no row for reads as unknown (every
// code the server sends has its row, so only a stranger code meets it).
TEST_F(MarketTest, ARefusalWithoutAKnownCodeShowsTheDefaultTextOrTheUnknownCode)
{
    // The code is accepted under "error" or "err". Of the negative codes, -1 in "err" has a text
    // of its own, while -7 falls back to the default.
    const struct {
        const char* name;
        const char* reply;
        std::string text;
    } cases[] = {
        {"an unknown code", R"({"result":0,"error":424242})", "Unknown Error Code 424242!"},
        {"an unknown code in err", R"({"result":0,"err":424242})", "Unknown Error Code 424242!"},
        {"no code", R"({"result":0})", text("item_hint_008")},
        {"a negative code", R"({"result":0,"error":-7})", text("item_hint_008")},
        {"the network failure", R"({"result":0,"err":-1})", text("item_hint_061")},
        {"a known code", R"({"result":0,"error":1301})", text("sys_error1301")},
    };
    // Were this text empty, the default cases would also pass with no alert up, because alertText
    // then gives an empty string too.
    ASSERT_FALSE(text("item_hint_008").empty());
    ASSERT_NE(openExchange(), nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string reply = c.reply;
        // Takes the place of the server's own exchange, so nothing is spent and offer 0 can be
        // picked again in every round. The handler keeps its own copy of the reply text.
        handleRequest("shop.market_exchange",
            [reply](devserver::GatewayContext&) { return JsonBox::JsonValue::parseString(reply); });
        pick(0);
        exchange->onButtonExchange();
        deliverReplies();
        EXPECT_EQ(alertText(), c.text);
        // The alert must go before the next round, or its text could be read as that round's. The
        // check for null keeps a round that showed no alert from crashing the test.
        if (CCNode* alert = exchange->getChildByTag(128))
            alert->removeFromParentAndCleanup(true);
        frames(1);
    }
}

TEST_F(MarketTest, AnExchangesReplyAfterTheMarketLeftTouchesNothingFreed)
{
    const auto opened = [this]() -> CCNode* {
        // Leaving the screen takes the old HUD with it, so each opening gets a new one, set before
        // openExchange loads its panels onto it.
        hud = shoptest::CountingHud::create();
        run(hud);
        return openExchange();
    };
    const auto exchangeFirst = [this](CCNode*) {
        pick(0);
        exchange->onButtonExchange();
    };
    // In each case the exchange is sent first and the panel goes while the reply is still
    // outstanding: once by its own close button, once with the whole scene.
    sweepLateReplies({
        {"the market closed", "shop.market_exchange", opened, exchangeFirst,
            [](CCNode* panel) { static_cast<CMMarketInfo*>(panel)->onButtonClose(); }},
        {"the screen gone", "shop.market_exchange", opened, exchangeFirst, leaveScene()},
    });
}

}  // namespace
