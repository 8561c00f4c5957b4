// The collection book: which kinds it shows and counts, the opening page and
// "next", the "seen" request of a new card, and the way back to the store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/text/CCLabelTTF.h"
#include "game/samurai/book/CMIllustration.h"
#include "game/samurai/book/MIllustrationInfo.h"
#include "game/samurai/samurai_panel_test.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "support/recording_links.h"
#include "support/stand_in_panels.h"
#include "tools/devserver/HandlerKit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Opens the collection book against a made-up table of kinds and a seeded player, with an
// in-process server answering its requests. setKinds fills the table, collection writes the
// player's cards, and open seeds them, starts the server once and puts the book on the hud under
// tag 1000. The tests then read the book through its list, where a card's position in the table
// gives its column (two cards each) and its page (ten cards each). Some tests open several books
// in a row, so seeds and recorded calls left by an earlier book still count for a later one.
constexpr const char* kStore[] = {"CMStore"};

// The hud is replaced when a test builds a new screen, whereas `started` lasts for the whole test
// and keeps the server from being started twice.
class CollectionBookTest : public samuraitest::SamuraiPanelTest {
protected:
    void SetUp() override
    {
        SamuraiPanelTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it has to be
        // checked for here before going on.
        if (HasFatalFailure())
            return;
        writeGamePanels("samurai",
            {"menu_illustration", "menu_illustration_item", "menu_illustration_info",
                "menu_illustration_info_shadow"});
        ASSERT_NO_FATAL_FAILURE(copySheets());
        // The loaders must be registered before a panel is read, because the panel files name
        // their classes and the library looks them up by that name.
        for (const char* name : {"CMIllustration", "MIllustrationInfo"})
            registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
        hud = CCLayer::create();
        run(hud);
    }

    // Kinds "1" to "<count - 1>" and "9999", then "10000", which the book
    // leaves out.
    static void setKinds(int count)
    {
        JsonValue rows(JsonBox::JsonArray {});
        JsonBox::JsonArray list;
        for (int i = 1; i <= count + 1; ++i) {
            // For a count of 3 the rows are "1", "2", "9999" and "10000", which makes three shown
            // kinds. The gap in the numbers keeps a kind's position distinct from its ID.
            const std::string id = i < count ? std::to_string(i) : i == count ? "9999" : "10000";
            JsonValue row;
            row["ID"] = JsonValue(id);
            row["Name_sc"] = JsonValue("kind " + id);
            row["Rare"] = JsonValue("3");
            list.push_back(row);
        }
        DatModule::sharedDatModule()->_samuriBase["base"]["base"] = JsonValue(list);
    }
    // A collection of the kinds `sids` under keys "k<sid>", `fresh` of them new.
    static std::string collection(const std::vector<int>& sids, const std::vector<int>& fresh)
    {
        JsonValue collect(JsonBox::JsonObject {});
        for (int sid : sids) {
            JsonValue entry;
            entry["sid"] = JsonValue(std::to_string(sid));
            // A 1 marks the card as new. The 0 is written out as well, so that merging a later
            // seed clears a mark set by an earlier one.
            entry["is_show"] = JsonValue(std::find(fresh.begin(), fresh.end(), sid) != fresh.end() ? 1 : 0);
            entry["num"] = JsonValue(1);
            collect["k" + std::to_string(sid)] = entry;
        }
        JsonValue player;
        player["samurai_collect"] = collect;
        return player.toCompactString();
    }
    CMIllustration* open(const std::string& seed, const JsonValue& storeDelta = JsonValue())
    {
        seedPlayer(seed);  // merged into what an earlier seed left
        if (!started)
            startServer();
        started = true;
        CMIllustration* book = loadPanel<CMIllustration>("menu_illustration.ccbi", hud);
        EXPECT_NE(book, nullptr) << allLines();
        if (!book)
            return nullptr;
        // A null delta stands for opening from the main menu. The filter and the focus are set
        // before the book joins the hud, so they are in place when it enters.
        if (!storeDelta.holdsNull()) {
            EXPECT_TRUE(SamuraiLinks::get().setIllustrationFilter(book, storeDelta));
            EXPECT_TRUE(SamuraiLinks::get().setIllustrationFocus(book, "2"));
        }
        centerPanel(book);
        hud->addChild(book, 1000, 1000);
        frames(1);
        return book;
    }
    // The card of shown position `index` (columns of two), built on demand.
    static CCMenuItem* cardButton(CMIllustration* book, int index)
    {
        // Position 149 is in column 74 as its second card, tag 1. Null comes back when a step on
        // the way to the button is missing.
        CCNode* column = book->getList()->getContainer()->getChildByTag(index / 2);
        if (!column)
            return nullptr;
        if (column->getChildrenCount() == 0)
            book->buildCardColumn(column);
        CCNode* item = column->getChildrenCount()
            ? static_cast<CCNode*>(column->getChildren()->objectAtIndex(0))
            : nullptr;
        CCNode* card = item ? item->getChildByTag(index % 2) : nullptr;
        CCNode* menu = card ? card->getChildByTag(1) : nullptr;
        return dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(2) : nullptr);
    }
    // Undoes the last two steps of cardButton: from the button to its menu, then to the card.
    static CCNode* cardNode(CCMenuItem* button) { return button->getParent()->getParent(); }
    static std::string labelOf(CCNode* node)
    {
        CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(node);
        // The placeholder makes a missing label fail as a readable text difference instead of a
        // null access.
        return label ? label->getString() : "<none>";
    }
    std::string statistics(CMIllustration* book) { return labelOf(member("m_pLabelStatistics", book)); }

    CCLayer* hud = nullptr;
    bool started = false;
};

TEST_F(CollectionBookTest, TheStatisticsCountShownKindsOnlyAndNeverDivideByZero)
{
    // The percentage is cut to a whole number, so 1 of 3 gives 33, and with no kinds shown it is
    // 0.
    struct {
        int collected, shown;
        const char* text;
    } cases[] = {{12, 150, "12/150(8%)"}, {0, 0, "0/0(0%)"}, {3, 3, "3/3(100%)"}, {1, 3, "1/3(33%)"}};
    for (const auto& c : cases)
        EXPECT_EQ(CMIllustration::statisticsText(c.collected, c.shown), c.text);

    setKinds(150);
    std::vector<int> sids;
    for (int sid = 1; sid <= 12; ++sid)
        sids.push_back(sid);
    CMIllustration* book = open(collection(sids, {}));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(statistics(book), "12/150(8%)");
    // 150 cards at two a column.
    EXPECT_EQ(book->getList()->getContainer()->getChildrenCount(), 75u);
    CCMenuItem* last = cardButton(book, 149);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(labelOf(cardNode(last)->getChildByTag(5)), "kind 9999");
    // The number is the card's place in the book, not its ID: kind 9999 is the 150th.
    EXPECT_EQ(labelOf(cardNode(last)->getChildByTag(4)), "NO.150");
    EXPECT_FALSE(last->isEnabled()) << "not collected";
    EXPECT_TRUE(cardButton(book, 3)->isEnabled()) << "collected";
    hud->removeAllChildrenWithCleanup(true);

    setKinds(0);  // only "9999", and "10000" left out
    // No kind is left to show, but the twelve cards seeded before are still in the player's data,
    // since seeds merge. The text must be 0/0, so cards whose kind is not in the table are not
    // counted.
    DatModule::sharedDatModule()->_samuriBase["base"]["base"] = JsonValue(JsonBox::JsonArray {});
    book = open("{}");
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(statistics(book), "0/0(0%)");
}

TEST_F(CollectionBookTest, AnOddLastColumnHasOneCardToTouch)
{
    setKinds(3);
    CMIllustration* book = open(collection({1, 2, 9999}, {}));
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(statistics(book), "3/3(100%)");
    ASSERT_EQ(book->getList()->getContainer()->getChildrenCount(), 2u);
    EXPECT_TRUE(cardButton(book, 2)->isEnabled());
    // Three cards need two columns, so position 3 has a button but no kind behind it; it must be
    // disabled as well as hidden.
    EXPECT_FALSE(cardButton(book, 3)->isEnabled());
    EXPECT_FALSE(cardNode(cardButton(book, 3))->isVisible()) << "no sample texts in an empty place";
}

TEST_F(CollectionBookTest, TheBookOpensAtTheFirstPageWithNewCardsAndNextFollowsThem)
{
    setKinds(150);
    // A page holds ten cards, so position 35 is on page 3 and position 72 on page 7. With nothing
    // new the list is not moved and its current page stays at -1.
    struct {
        std::vector<int> fresh;
        int opening;
        bool nextShown;
        int afterNext;
    } cases[] = {
        {{36, 73}, 3, true, 7},  // shown positions 35 and 72
        {{36}, 3, false, 3},
        {{}, -1, false, -1},
    };
    for (const auto& c : cases) {
        std::vector<int> sids = {1, 2, 36, 73};
        CMIllustration* book = open(collection(sids, c.fresh));
        ASSERT_NE(book, nullptr);
        CCNode* next = member("m_pMenuItemNext", book);
        EXPECT_EQ(book->getList()->currentPage, c.opening);
        EXPECT_EQ(next->isVisible(), c.nextShown);
        // Called even when the button is hidden: with no further new card, the page must stay
        // where it is.
        book->onButtonNext(nullptr);
        EXPECT_EQ(book->getList()->currentPage, c.afterNext);
        EXPECT_FALSE(next->isVisible()) << "no new cards after the last";
        hud->removeAllChildrenWithCleanup(true);
    }
}

TEST_F(CollectionBookTest, ANewCardSaysSeenOncePerTouchUntilTheServerAgrees)
{
    setKinds(20);
    CMIllustration* book = open(collection({5, 6}, {5}));
    ASSERT_NE(book, nullptr);
    CCMenuItem* fresh = cardButton(book, 4);
    ASSERT_NE(fresh, nullptr);
    CCNode* mark = cardNode(fresh)->getChildByTag(6);
    EXPECT_TRUE(mark->isVisible());
    // Twenty kinds make two pages, and position 4 is on the first.
    EXPECT_EQ(book->newCountByPage(), (std::vector<int> {1, 0}));

    handleRequest(
        "samurai.samurai_collect_show", [](devserver::GatewayContext&) { return devserver::failure(1); });
    fresh->activate();
    deliverReplies();
    // The detail opens whatever the server answers; only the mark waits for the reply.
    EXPECT_NE(dynamic_cast<MIllustrationInfo*>(book->getChildByTag(1)), nullptr);
    EXPECT_TRUE(mark->isVisible()) << "a failed reply keeps it new";
    // The detail is closed by hand so that the card can be touched again.
    book->removeChildByTag(1, true);
    fresh->activate();
    deliverReplies();
    std::vector<vmtest::GatewayRequest> requests = gatewayRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[1].name, "samurai.samurai_collect_show");
    // The request names the card by its key in the collection, "k5", not by its sid "5".
    EXPECT_EQ(requests[1].params[0].stringOrEmpty(), "k5");

    // Replaces the failing handler with one that clears is_show for the key in the request, and so
    // sends the change the book has been waiting for.
    handleRequest("samurai.samurai_collect_show", [](devserver::GatewayContext& context) {
        devserver::Changes changes(context);
        changes.set({"samurai_collect", devserver::textOf(context.request[1]), "is_show"}, 0);
        return changes.reply();
    });
    fresh->activate();
    deliverReplies();
    EXPECT_FALSE(mark->isVisible());
    EXPECT_EQ(book->newCountByPage(), (std::vector<int> {0, 0}));
    fresh->activate();  // seen now
    cardButton(book, 5)->activate();  // seen before
    deliverReplies();
    // Two failed requests and one that succeeded; the last two touches, both on seen cards, add
    // none.
    EXPECT_EQ(gatewayRequests().size(), 3u);
}

TEST_F(CollectionBookTest, ABookFromTheStoreOpensAtItsDeltaAndReopensTheStore)
{
    vmtest::provideStandIns<kStore>();
    writePanel("menu_store.ccbi", R"({"root": {"class": "CMStore"}})");
    vmtest::Installed<vmtest::RecordingShopLink> shop;
    setKinds(150);
    JsonValue delta =
        JsonValue::parseString(R"({"x1": {"sid": "2", "is_show": 0}, "x2": {"sid": "45", "is_show": 1}})");
    CMIllustration* book = open(collection({2, 45, 120}, {120}), delta);
    ASSERT_NE(book, nullptr);
    EXPECT_EQ(book->getFocusSamurai(), "2");
    EXPECT_TRUE(SamuraiLinks::get().setIllustrationStoreDraw(book, 3));
    // The new entry in the delta is sid 45, at position 44, hence page 4. The player's own new
    // card, 120, lies on page 11 and does not decide the opening page, but it keeps "next"
    // visible.
    EXPECT_EQ(book->getList()->currentPage, 4);
    EXPECT_TRUE(member("m_pMenuItemNext", book)->isVisible());
    // Closing takes the book off the hud, which may hold the last reference, so it is retained
    // until its parent has been read.
    book->retain();
    tap(member("m_pButtonClose", book));
    EXPECT_EQ(book->getParent(), nullptr);
    book->release();
    CCNode* store = hud->getChildByTag(1000);
    ASSERT_EQ(vmtest::classOf(store), "CMStore");
    EXPECT_EQ(store->getZOrder(), 1000);
    ASSERT_EQ(shop.count("setStoreTab"), 1u);
    EXPECT_EQ(shop.callsOf("setStoreTab")[0].node(), store);
    EXPECT_EQ(shop.callsOf("setStoreTab")[0].value(), "0");
    ASSERT_EQ(shop.count("focusItem"), 1u);
    EXPECT_EQ(shop.callsOf("focusItem")[0].value(), "2");
    // The store's draw goes back to the store before it enters.
    ASSERT_EQ(shop.count("setStoreDraw"), 1u);
    EXPECT_EQ(shop.callsOf("setStoreDraw")[0].node(), store);
    EXPECT_EQ(shop.callsOf("setStoreDraw")[0].value(), "3");
    hud->removeAllChildrenWithCleanup(true);

    // A delta whose entries are all seen opens at the start; without the
    // store's draw the store it reopens is left on its first.
    book = open(
        collection({2, 45, 120}, {120}), JsonValue::parseString(R"({"x1": {"sid": "2", "is_show": 0}})"));
    ASSERT_NE(book, nullptr);
    // Card 120 is new to the player but not in the delta, so the book does not open at its page.
    EXPECT_EQ(book->getList()->currentPage, -1);
    EXPECT_TRUE(member("m_pMenuItemNext", book)->isVisible());
    book->onButtonCloseForm(nullptr);
    EXPECT_EQ(shop.count("setStoreTab"), 2u);
    // The counts include the first close: the store's tab is set a second time, but no second draw
    // is handed over.
    EXPECT_EQ(shop.count("setStoreDraw"), 1u);
    hud->removeAllChildrenWithCleanup(true);

    book = open(collection({2}, {}));  // from the main menu
    ASSERT_NE(book, nullptr);
    book->onButtonCloseForm(nullptr);
    // Without a delta the book closes to an empty hud, and no store is opened.
    EXPECT_EQ(hud->getChildrenCount(), 0u);
    EXPECT_EQ(shop.count("setStoreTab"), 2u);
}

TEST_F(CollectionBookTest, ASeenMarksReplyAfterTheBookLeftTouchesNothingFreed)
{
    setKinds(20);
    // Each sweep starts on a screen of its own, since the case before may have torn down the last
    // one. The server keeps running, as open starts it only once.
    const auto opened = [this]() -> CCNode* {
        hud = CCLayer::create();
        run(hud);
        return open(collection({5, 6}, {5}));
    };
    // A new card (sid 5) opened: its detail shows and its mark is sent.
    const auto seen = [](CCNode* book) { cardButton(static_cast<CMIllustration*>(book), 4)->activate(); };
    const auto close = [](CCNode* book) { static_cast<CMIllustration*>(book)->onButtonCloseForm(nullptr); };
    // Each row gives a label, the request whose reply comes late, and the steps to open the book,
    // send that request and leave. The two rows differ in what goes: the book alone, or the whole
    // screen.
    sweepLateReplies({
        {"a card seen, the book closed", "samurai.samurai_collect_show", opened, seen, close},
        {"a card seen, the screen gone", "samurai.samurai_collect_show", opened, seen, leaveScene()},
    });
}

TEST_F(CollectionBookTest, ADragThatStartsOnACardScrollsTheBook)
{
    // Twelve kinds fill more than one page of ten, so the list has somewhere to scroll.
    setKinds(12);
    CMIllustration* book = open(collection({1, 2, 3, 4, 5}, {}));
    ASSERT_NE(book, nullptr);
    frames(2);
    expectRowButtonDragsList(book->getList(), CCPoint(-100, 0));
}

}  // namespace
