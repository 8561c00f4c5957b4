// Store purchases through the desktop store: the record kept in the user
// defaults until the server accepts it, the purchase handler, the failure
// alert and the ad-tracking report.
#include "game/foundation/store/IapModule.h"

#include "engine/base/CCCommon.h"
#include "engine/base/base64.h"
#include "engine/platform/CCUserDefault.h"
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"
#include "game/foundation/store/IapRecordStore.h"
#include "game/foundation/store/PriceText.h"
#include "game/foundation/store/StorePaymentObserver.h"
#include "game/foundation/store/desktop/DesktopStore.h"
#include "support/data_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

namespace {

using engine::CCUserDefault;

// A screen that buys: it keeps what its handlers were given.
class Buyer : public engine::CCNode {
public:
    // A null pointer is how a purchase that did not go through arrives, so it is noted as "(null)"
    // instead of being turned into a string, which would be undefined. Anything else is read as
    // zero-terminated text.
    void onPurchase(engine::CCNode* node, void* data)
    {
        nodes.push_back(node);
        purchases.push_back(data ? static_cast<const char*>(data) : "(null)");
    }
    // The pointer is taken as a vector of products, and each one is flattened to text during the
    // call, so nothing here depends on the vector living on. std::to_string prints six decimals,
    // so a price of 6.5 ends in "6.500000".
    void onProducts(engine::CCNode*, void* data)
    {
        for (const IapProduct& product : *static_cast<std::vector<IapProduct>*>(data))
            products.push_back(product.productId + "=" + product.title + "/" + product.currencyCode + "/" +
                product.currencySymbol + "/" + std::to_string(product.price));
    }
    std::vector<engine::CCNode*> nodes;
    std::vector<std::string> purchases;
    std::vector<std::string> products;
};

// Gives each test empty records and a store that answers only when deliverPending() is called.
// Several classes here keep process-wide state, so both ends of a test reset them; the defaults
// are purged so that the next access reads the settings file again.
class IapTest : public vmtest::DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        ::mkdir(writable().c_str(), 0700);
        CCUserDefault::purgeSharedUserDefault();
        IapModuleImpl::purgeSharedIapModuleImpl();
        DesktopStore::reset();
        DesktopAnalytics::clear();
        engine::CCClearMessageBoxRecords();
        buyer = new Buyer();
    }
    void TearDown() override
    {
        // The module goes before the queued answers are delivered, so leftovers from a test reach
        // no handler. Only after that is the buyer released, as a late answer could otherwise call
        // into it.
        IapModuleImpl::purgeSharedIapModuleImpl();
        DesktopStore::deliverPending();
        DesktopStore::reset();
        buyer->release();
        CCUserDefault::purgeSharedUserDefault();
        DataFolderTest::TearDown();
    }
    void buy(const std::string& productId)
    {
        IapModule::sharedIapModule()->buyProduct(productId, buyer, CC_CALLFUNCND_HANDLER(Buyer::onPurchase));
    }
    CCUserDefault* defaults() { return CCUserDefault::sharedUserDefault(); }
    std::string text(const std::string& key) { return defaults()->getStringForKey(key.c_str(), ""); }

    Buyer* buyer = nullptr;
};

TEST_F(IapTest, PurchaseIsRecordedHandledAndFoundAfterARestart)
{
    IapModuleImpl* impl = IapModule::sharedIapModule()->getImpl();
    ASSERT_NE(impl, nullptr);
    EXPECT_EQ(IapModule::sharedIapModule()->getImpl(), impl);
    // The process's one observer keeps what earlier tests completed.
    ASSERT_NE(DesktopStore::observer(), nullptr);
    const size_t completed = DesktopStore::observer()->completeTrans().size();

    DesktopStore::Outcome outcome;
    // The explicit length of 7 keeps the zero byte inside the receipt; without it the string would
    // end after "rcpt". Seven bytes encode to twelve Base64 characters, the last two being
    // padding.
    outcome.receipt = std::string("rcpt\0\xff!", 7);
    DesktopStore::scriptOutcome(outcome);
    buy("com.game.gold6");
    EXPECT_TRUE(buyer->purchases.empty()) << "the store answers later, on the main loop";
    DesktopStore::deliverPending();

    const std::string receipt = "cmNwdAD/IQ==";  // Base64 of the receipt bytes
    EXPECT_EQ(buyer->purchases, std::vector<std::string> {receipt});
    // The handler's node argument is the module object itself, not the buyer that was passed in.
    EXPECT_EQ(buyer->nodes, std::vector<engine::CCNode*> {impl});
    EXPECT_EQ(DesktopStore::requests(),
        (std::vector<std::string> {"pay com.game.gold6 x1", "finish com.game.gold6"}));
    EXPECT_EQ(DesktopStore::observer()->completeTrans().size(), completed + 1);

    // Slot n lives under "iap_rec" and "iap_pid" followed by n, and "iap_cnt" is the bound up to
    // which slots are searched.
    EXPECT_EQ(defaults()->getIntegerForKey("iap_cnt", 0), 1);
    EXPECT_EQ(text("iap_rec0"), receipt);
    EXPECT_EQ(text("iap_pid0"), "com.game.gold6");

    // A restart reads the settings file again: the record is still pending.
    CCUserDefault::purgeSharedUserDefault();
    IapModuleImpl::purgeSharedIapModuleImpl();
    std::string foundReceipt, foundProduct;
    // The result is a slot number, so 0 means the first slot was found and not that the search
    // failed; -1 stands for nothing pending.
    EXPECT_EQ(findPendingIapRecord(foundReceipt, foundProduct), 0);
    EXPECT_EQ(foundReceipt, receipt);
    EXPECT_EQ(foundProduct, "com.game.gold6");
}

TEST_F(IapTest, APurchaseIsOnTheDiskBeforeTheStoreFinishesIt)
{
    // The store finishes the transaction; the purchase library never hears
    // of it, as when the process ends in between.
    DesktopStore::Outcome outcome;
    outcome.receipt = "paid";
    DesktopStore::scriptOutcome(outcome);
    buy("com.game.gold30");
    // With the module purged before delivery, the record checked below cannot depend on the module
    // hearing of the purchase. It has to be written on the way to finishing the transaction.
    IapModuleImpl::purgeSharedIapModuleImpl();
    DesktopStore::deliverPending();
    ASSERT_EQ(DesktopStore::requests(),
        (std::vector<std::string> {"pay com.game.gold30 x1", "finish com.game.gold30"}));

    CCUserDefault::purgeSharedUserDefault();  // read back from the file
    std::string receipt, product;
    EXPECT_EQ(findPendingIapRecord(receipt, product), 0);
    EXPECT_EQ(receipt, "cGFpZA==");
    EXPECT_EQ(product, "com.game.gold30");

    // Heard of afterwards, the same purchase keeps its one slot.
    EXPECT_EQ(storeIapRecord("cGFpZA==", "com.game.gold30"), 0);
    // Storing the same receipt and product again returns the slot they already hold. A second slot
    // would make one payment look like two pending purchases.
    EXPECT_EQ(defaults()->getIntegerForKey("iap_cnt", 0), 1);
}

TEST_F(IapTest, SlotsAreReusedFromTheLowestAndTheCountNeverFalls)
{
    std::string receipt, product;
    EXPECT_EQ(findPendingIapRecord(receipt, product), -1);
    EXPECT_EQ(storeIapRecord("QQ==", "p0"), 0);
    EXPECT_EQ(storeIapRecord("Qg==", "p1"), 1);
    EXPECT_EQ(defaults()->getIntegerForKey("iap_cnt", 0), 2);

    // Removing a record hands back its product id and empties the slot without moving the others,
    // so the search now steps over slot 0 and finds "p1" still in slot 1.
    EXPECT_EQ(removeIapRecord(0), "p0");
    EXPECT_EQ(findPendingIapRecord(receipt, product), 1);
    EXPECT_EQ(product, "p1");
    EXPECT_EQ(receipt, "Qg==");

    // The freed slot 0 is filled before a new one is opened, so the count stays at 2.
    EXPECT_EQ(storeIapRecord("Qw==", "p2"), 0);
    EXPECT_EQ(defaults()->getIntegerForKey("iap_cnt", 0), 2);
    loadIapRecord(0, receipt, product);
    EXPECT_EQ(receipt, "Qw==");
    EXPECT_EQ(product, "p2");

    EXPECT_EQ(removeIapRecord(0), "p2");
    EXPECT_EQ(removeIapRecord(1), "p1");
    EXPECT_EQ(findPendingIapRecord(receipt, product), -1);
    // Both slots are empty, yet the count is still 2: it bounds the search and is no tally of
    // pending records. Lowering it while a higher slot was in use would hide that record.
    EXPECT_EQ(defaults()->getIntegerForKey("iap_cnt", 0), 2);
    // Loading a slot that was never written overwrites both strings with empty ones, here
    // replacing values left from the earlier calls.
    loadIapRecord(7, receipt, product);
    EXPECT_EQ(receipt, "");
    EXPECT_EQ(product, "");

    // A pending slot that the count does not cover is not found.
    defaults()->setStringForKey("iap_rec0", "QQ==");
    defaults()->setStringForKey("iap_pid0", "p0");
    defaults()->setIntegerForKey("iap_cnt", 0);
    // Unlike a load, a search that finds nothing leaves its output strings as they were.
    receipt = product = "untouched";
    EXPECT_EQ(findPendingIapRecord(receipt, product), -1);
    EXPECT_EQ(receipt, "untouched");
}

TEST_F(IapTest, RecordsThatCannotBeUsedAreSkippedAndKept)
{
    // Each case spoils slot 0 and leaves a good record in slot 1, so the search has to pass over
    // the first and return 1. In the last case a lone "Q" is too short to decode to even one byte,
    // and the count is the largest int, which the search has to cope with as its bound.
    struct Case {
        const char* name;
        const char* rec0;
        int count;
    } cases[] = {
        {"receipt not Base64", "not base64!", 2},
        {"receipt missing", "", 2},
        {"receipt of white space only", " \n\t", 2},
        {"count beyond every slot", "Q", 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults()->setStringForKey("iap_rec0", c.rec0);
        defaults()->setStringForKey("iap_pid0", "paid");
        defaults()->setStringForKey("iap_rec1", "Qg==");
        defaults()->setStringForKey("iap_pid1", "good");
        defaults()->setIntegerForKey("iap_cnt", c.count);
        // The values go to the file here because the purge further down drops the copy in memory,
        // and the checks after it read the file again.
        defaults()->flush();
        std::string receipt, product;
        EXPECT_EQ(findPendingIapRecord(receipt, product), 1);
        EXPECT_EQ(product, "good");
        EXPECT_EQ(receipt, "Qg==");
        // The paid purchase is still there after a restart, for support or a
        // later version to confirm.
        CCUserDefault::purgeSharedUserDefault();
        EXPECT_EQ(text("iap_pid0"), "paid");
        // The receipt must come back exactly as stored, white space included: skipping a record
        // neither repairs nor clears it.
        EXPECT_EQ(text("iap_rec0"), c.rec0);
        EXPECT_EQ(findPendingIapRecord(receipt, product), 1);
    }
}

TEST_F(IapTest, WhiteSpaceInAReceiptIsRemovedBeforeUse)
{
    // Base64 tools wrap lines at 64 or 76 columns; a receipt pasted or
    // written by such a tool is still the purchase.
    std::string wrapped;
    // 300 bytes encode to 400 characters without padding. Cut at 76 they make five full lines and
    // one of 20, each ended by a line break, the last included. The temporary string lives until
    // the call returns, so the pointer into it stays valid.
    const std::string plain =
        engine::encodeBase64(reinterpret_cast<const unsigned char*>(std::string(300, '\x5a').data()), 300);
    for (size_t i = 0; i < plain.size(); i += 76)
        wrapped += plain.substr(i, 76) + "\r\n";
    struct Case {
        const char* name;
        std::string stored;
        std::string used;
    } cases[] = {
        {"line breaks every 76 columns", wrapped, plain},
        {"spaces and tabs", " QUJD REVG\t", "QUJDREVG"},
        {"a trailing line break", "Qg==\n", "Qg=="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        defaults()->setStringForKey("iap_rec0", c.stored);
        defaults()->setStringForKey("iap_pid0", "gold6");
        defaults()->setIntegerForKey("iap_cnt", 1);
        defaults()->flush();
        CCUserDefault::purgeSharedUserDefault();
        std::string receipt, product;
        EXPECT_EQ(findPendingIapRecord(receipt, product), 0);
        EXPECT_EQ(product, "gold6");
        EXPECT_EQ(receipt, c.used);
        // The confirmation reads the slot again before sending the receipt.
        loadIapRecord(0, receipt, product);
        // Loading strips white space just as the search does; if only one of them did, the receipt
        // sent could differ from the one found.
        EXPECT_EQ(receipt, c.used);
        EXPECT_EQ(product, "gold6");
    }
}

TEST_F(IapTest, FailedAndCancelledPurchases)
{
    // Both outcomes have the state Failed and differ in error code and text. The handler hears
    // null for either, but only the first raises an alert, so a player who cancels is not shown an
    // error.
    DesktopStore::Outcome failed;
    failed.state = StoreTransaction::Failed;
    failed.errorCode = 0;
    failed.errorDescription = "Cannot connect to the store";
    DesktopStore::Outcome cancelled;
    cancelled.state = StoreTransaction::Failed;
    cancelled.errorCode = 2;
    cancelled.errorDescription = "Cancelled";
    DesktopStore::scriptOutcome(failed);
    DesktopStore::scriptOutcome(cancelled);
    buy("p.failed");
    buy("p.cancelled");
    DesktopStore::deliverPending();

    EXPECT_EQ(buyer->purchases, (std::vector<std::string> {"(null)", "(null)"}));
    const auto& alerts = engine::CCMessageBoxRecords();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].title, "iap");
    EXPECT_EQ(alerts[0].message, "Cannot connect to the store");
    // The observer outlives single tests and may hold earlier failures, so only a lower bound can
    // be checked.
    EXPECT_EQ(DesktopStore::observer()->failedTrans().size() >= 2, true);
    // Failed transactions are finished too. Both payments come first because the store holds its
    // answers until they are delivered.
    EXPECT_EQ(DesktopStore::requests(),
        (std::vector<std::string> {
            "pay p.failed x1", "pay p.cancelled x1", "finish p.failed", "finish p.cancelled"}));
    EXPECT_EQ(defaults()->getIntegerForKey("iap_cnt", 0), 0);
}

TEST_F(IapTest, PurchasesAreReportedToAdTrackingByShopRow)
{
    using JsonBox::JsonValue;
    JsonValue& rows = DatModule::sharedDatModule()->_shopPage2["shop"]["base"];
    rows[0]["cost_gold"] = JsonValue("gold6");
    // The literal is split because a hex escape takes in every hex digit that follows; joined up,
    // the 6 of the price would become part of the last escape.
    rows[0]["_price"] = JsonValue("\xef\xbf\xa5"
                                  "6.99");
    // A null row between valid ones has to be stepped over without ending the search for matching
    // rows.
    rows[1] = JsonValue();
    // Rows 2 and 3 name the same product, so one purchase of "gold30" produces two reports, one
    // for each row.
    rows[2]["cost_gold"] = JsonValue("gold30");
    rows[2]["_price"] = JsonValue("30");
    rows[3]["cost_gold"] = JsonValue("gold30");
    rows[3]["_price"] = JsonValue("US$ 31.5");
    defaults()->setStringForKey("username", "nobu");

    for (const char* product : {"gold6", "gold30", "unknown"}) {
        DesktopStore::Outcome outcome;
        outcome.receipt = std::string("R-") + product;
        DesktopStore::scriptOutcome(outcome);
        buy(product);
    }
    DesktopStore::deliverPending();

    std::vector<std::string> reports;
    for (const auto& call : DesktopAnalytics::calls()) {
        ASSERT_EQ(call.operation, "pay");
        std::string line;
        for (const auto& a : call.arguments)
            line += a + "|";
        reports.push_back(line);
    }
    // Each report holds the user name, the receipt as the store gave it and not in Base64, the
    // whole part of the row's price and the currency. So 6.99 is reported as 6 and "US$ 31.5" as
    // 31, while "unknown" matches no row and yields no report.
    EXPECT_EQ(reports,
        (std::vector<std::string> {"nobu|R-gold6|6|CNY|", "nobu|R-gold30|30|CNY|", "nobu|R-gold30|31|CNY|"}));
    // The product without a row is recorded and handled all the same.
    EXPECT_EQ(buyer->purchases.size(), 3u);
    EXPECT_EQ(text("iap_pid2"), "unknown");
}

TEST_F(IapTest, AnswersAfterTheModuleIsGoneAreIgnored)
{
    buy("p.late");
    IapModuleImpl::purgeSharedIapModuleImpl();
    DesktopStore::deliverPending();
    // The buyer is told nothing at all, not even the null that marks a failure.
    EXPECT_TRUE(buyer->purchases.empty());

    // Products answered to a module that has gone reach nobody either.
    IapModuleImpl* impl = IapModule::sharedIapModule()->getImpl();
    DesktopStore::scriptProducts({{"gold6", "Gold", "CNY", "\xef\xbf\xa5", "6.5", "zh_CN"}});
    impl->IAPRequestProductData({"gold6", "none"}, buyer, CC_CALLFUNCND_HANDLER(Buyer::onProducts));
    IapModuleImpl::purgeSharedIapModuleImpl();
    DesktopStore::deliverPending();
    EXPECT_TRUE(buyer->products.empty());

    // The purge ended the earlier module, so its pointer must be fetched anew before the next
    // request.
    impl = IapModule::sharedIapModule()->getImpl();
    impl->IAPRequestProductData({"gold6", "none"}, buyer, CC_CALLFUNCND_HANDLER(Buyer::onProducts));
    DesktopStore::deliverPending();
    // The requested id "none" is not among the scripted products and is simply left out of the
    // answer.
    EXPECT_EQ(buyer->products, std::vector<std::string> {"gold6=Gold/CNY/\xef\xbf\xa5/6.500000"});
}

// Text before the first number is skipped, a sign directly before it counts, and reading stops at
// the first character that cannot continue it: "1.2.3" gives 1.2 and "x12y" gives 12. Text without
// a number gives 0, so a result of 0 does not prove that a price was there.
TEST(PriceText, FirstNumber)
{
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"\xef\xbf\xa5"
                  "6.00",
                     6.0},
        {"US$ 0.99", 0.99}, {"-3.5 off", -3.5}, {"abc", 0}, {"", 0}, {"1.2.3", 1.2}, {"+7", 7}, {"x12y", 12}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_DOUBLE_EQ(parseFirstNumber(c.text), c.value);
    }
}

}  // namespace
