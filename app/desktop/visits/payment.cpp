// The tour's visits and actions on the recharge store: the packages the
// recharge button lists, the first-purchase offer's way to the recharge
// tab, and a package bought through the store substitute, its gold
// credited by the server; the first purchase's gift between them
// (visits/first_purchase.cpp).
#include <functional>
#include <memory>
#include <string>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "app/desktop/visits/RechargeSteps.h"
#include "app/desktop/visits/VisitSteps.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "game/city/hud/CMMain.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/store/IapRecordStore.h"
#include "game/shop/gifts/CMFirstPurchase.h"
#include "game/shop/store/CMStore.h"
#include "game/shop/store/CMStoreLottery.h"

using namespace engine;
using JsonBox::JsonValue;

using namespace roadkit;
using namespace visits;

namespace {

using Result = Visit::Result;

// The package the tour buys: the second card (the first row's cards all show).
constexpr std::size_t kBoughtCard = 1;

// The gold in the game's own user data, not in the record serverRecord() reads. Checks built on it
// therefore also show that the server's credit has reached the game. A missing value reads as 0.
long long gold()
{
    return DatModule::sharedDatModule()->_userDataServer["user"]["gold"].intOrZero();
}

// The player's gold before a recharge, and the main form's pages swiped.
struct GoldState {
    // Handed to tapFormButton at each poll; it lives here, in the shared state, because the
    // lambda's polls must agree on when the form was last swiped.
    double swipedAt = -1;
    long long gold = 0;
};

// Taps the main form's button bound to `selector`, the gold read first.
StepPoll tapFormNotingGold(CMMain* form, const char* selector, const std::shared_ptr<GoldState>& state)
{
    return [form, selector, state](double) {
        // Read at every poll and overwritten, so the value that stays is the one from just before
        // the tap that succeeded.
        state->gold = gold();
        return tapFormButton(form, selector, state->swipedAt) ? Visit::next() : Visit::wait();
    };
}

// The recharge button opens the store on its recharge page, a card for
// every package of the recharge table.
void queueRechargeAll(VisitQueue& tour, CMMain* form)
{
    // Only looks at the page and buys nothing. The gold is noted all the same, so the figures can
    // show whether opening the store changed it.
    auto action = std::make_shared<Visit>("recharge: the recharge button lists packages");
    action->needs([form] { return roadkit::formLacks(form, "onButtonStoreLottery", "recharge"); });
    auto state = std::make_shared<GoldState>();
    action
        ->then("the main form's recharge button", tapFormNotingGold(form, "onButtonStoreLottery", state),
            kPanelSeconds)
        .then(
            "the recharge page",
            [&tour, self = action.get(), state](double elapsed) {
                CMStore* store = findFirst<CMStore>(runningScene());
                CMStoreLottery* page = rechargePage(store);
                // A store without its recharge page is waited for here, as the button is meant to
                // open that page; the offer's visit below treats the same state as a failure.
                if (!page || elapsed < kSettle || busy(store))
                    return Visit::wait();
                const std::size_t listed = page->packageButtons().size();
                // The table is the measure of completeness: the page must show as many buttons as
                // it has rows. The const reference keeps the lookup from adding members to the
                // shared data.
                const std::size_t packages =
                    static_cast<const JsonValue&>(DatModule::sharedDatModule()->_shopPage2)["shop"]["base"]
                        .arrayOrEmpty()
                        .size();
                self->setFigures("packages " + std::to_string(listed) + " of " + std::to_string(packages) +
                    ", " + figureChange("gold", state->gold, gold()));
                // An empty page fails even when the table is empty too, since 0 of 0 would
                // otherwise pass as complete.
                if (listed == 0 || listed != packages)
                    return Visit::fail("the page lists " + std::to_string(listed) + " of " +
                        std::to_string(packages) + " packages");
                // The page must come with a package already selected, before a card has been
                // tapped.
                if (page->getSelectedShopId().empty())
                    return Visit::fail("no package is selected");
                tour.lookAt("recharge: the packages", store);
                return Visit::next();
            },
            kPanelSeconds)
        .then("the store's close", closingStore(), kPanelSeconds);
    tour.queueVisit(action);
}

// The first-purchase offer's store button opens the store on the
// recharge tab.
void queueRechargeTab(VisitQueue& tour, CMMain* form)
{
    auto action = std::make_shared<Visit>("first purchase: the offer opens the recharge tab");
    // The gold is noted before the offer opens, so the figures span both the offer and the store.
    auto state = std::make_shared<GoldState>();
    action
        ->then("the main form's first-purchase button",
            tapFormNotingGold(form, "onButtonFirstPurchase", state), kPanelSeconds)
        .then("the offer's store button",
            tapButtonStep(onScreen<CMFirstPurchase>(), "onButtonStore", "the offer shows no store button"),
            kPanelSeconds)
        .then(
            "the recharge tab",
            [&tour, self = action.get(), state](double elapsed) {
                CMStore* store = findFirst<CMStore>(runningScene());
                // Only the store is waited for, not its recharge page, so that a store opened on
                // another tab reaches the check below and is named as such.
                if (!store || elapsed < kSettle || busy(store))
                    return Visit::wait();
                CMStoreLottery* page = rechargePage(store);
                self->setFigures(std::string("tab ") + (page ? "recharge" : "other") + ", " +
                    figureChange("gold", state->gold, gold()));
                // Checked after the figures are set, so the report says which kind of tab was
                // seen.
                if (!page)
                    return Visit::fail("the store opened on another tab");
                // The offer has to give way to the store; both on the screen at once would leave
                // the offer covering or underlying it.
                if (findFirst<CMFirstPurchase>(runningScene()))
                    return Visit::fail("the offer stayed open");
                tour.lookAt("first purchase: the recharge tab", store);
                return Visit::next();
            },
            kPanelSeconds)
        .then("the store's close", closingStore(), kPanelSeconds);
    tour.queueVisit(action);
}

// A package bought through the store substitute: its pending record is
// redeemed with the server, which credits the package's gold. A player who
// had bought gold before receives nothing else: the first purchase's gift
// comes once.
void queueReceiptRedeem(VisitQueue& tour, CMMain* form)
{
    auto action = std::make_shared<Visit>("recharge: a package bought through the store substitute");
    action->needs([form] { return roadkit::formLacks(form, "onButtonStoreLottery", "recharge"); });
    // Baselines for one purchase. `buyer` decides whether the temporary backpack is checked at
    // all, and `waitingBefore` is what it is then checked against.
    struct State {
        double swipedAt = -1;
        long long gold = 0;
        RechargePackage package;
        bool buyer = false;
        JsonValue waitingBefore;
    };
    auto state = std::make_shared<State>();
    action->then(
        "the main form's recharge button", visits::tapFormStep(form, "onButtonStoreLottery"), kPanelSeconds);
    // The card at index 1 is bought. The last callback notes the baselines, which must be read
    // before the payment goes through for the checks after the reply to mean anything; a failure
    // inside it ends the visit without them.
    PackagePurchase how {"the package's card", kBoughtCard, "too few packages to buy the second",
        "the tapped card is not selected", nullptr, [state] {
            state->gold = gold();
            // Noted before the purchase, because afterwards the mark would no longer tell an
            // earlier buyer from one who became a buyer just now.
            state->buyer =
                DatModule::sharedDatModule()->_userDataServer["user"]["is_buy_gold"].intOrZero() == 1;
            const std::shared_ptr<JsonValue> record = serverRecord();
            if (!record)
                return Visit::fail("the server's record cannot be read");
            state->waitingBefore = (*record)["tmp_backpack"];
            return Visit::next();
        }};
    // Shares ownership of the whole state while pointing at its package, so the package chosen by
    // these steps is the one whose gold is checked below.
    addPackagePurchaseSteps(*action, how, std::shared_ptr<RechargePackage>(state, &state->package));
    action
        ->then(
            "the server's gold",
            [&tour, self = action.get(), state](double elapsed) {
                CMStore* store = nullptr;
                // Waits for the purchase to be answered; until then the gold would still be the
                // old amount and the check below would fail too soon.
                const Result replied = purchaseReplied(elapsed, store);
                if (replied.kind != Result::kNext)
                    return replied;
                const long long now = gold();
                self->setFigures(
                    "package " + state->package.id + ", " + figureChange("gold", state->gold, now));
                std::string receipt, product;
                // An index of 0 or more means a record is still waiting to be redeemed. The two
                // strings are only there to receive its contents and are not read.
                if (findPendingIapRecord(receipt, product) >= 0)
                    return Visit::fail("a purchase record is still pending");
                // The credit must match the package exactly: 500 gold and a package of 100 must
                // give 600, so a credit made twice fails as surely as one not made.
                if (now != state->gold + state->package.gold)
                    return Visit::fail("the gold went " + std::to_string(state->gold) + " -> " +
                        std::to_string(now) + ", not +" + std::to_string(state->package.gold));
                // For a first-time buyer arriving items can be the gift, so the comparison is made
                // for earlier buyers alone.
                if (state->buyer) {
                    const std::shared_ptr<JsonValue> record = serverRecord();
                    if (!record)
                        return Visit::fail("the server's record cannot be read");
                    const ItemTally arrived = arrivedItems((*record)["tmp_backpack"], state->waitingBefore);
                    // An empty text is noted when nothing arrived, and a description when
                    // something did. The visit itself goes on either way; this check speaks
                    // through the ledger.
                    runLedger().note(self->what(),
                        arrived.empty() ? std::string()
                                        : "a later purchase of gold put " + itemTallyText(arrived) +
                                " into the temporary backpack");
                }
                tour.lookAt("recharge: after the purchase", store);
                return Visit::next();
            },
            kPaymentReplySeconds)
        .then("the store's close", closingStore(), kPanelSeconds);
    tour.queueVisit(action);
}

}  // namespace

// Queues the four visits in an order that matters, since the purchases change what the offer and
// the player's record show.
void queuePaymentActions(VisitQueue& tour, CMMain* form)
{
    queueRechargeAll(tour, form);

    // Comes before the gift's visit, which ends with the offer's button gone from the main form;
    // this one still has to tap it.
    queueRechargeTab(tour, form);

    // Comes before the plain purchase, which would mark the player as a buyer and so leave no
    // first purchase to make.
    queueFirstPurchaseGift(tour, form);

    // Comes last, so that a player who made the first purchase above is an earlier buyer here, and
    // the check that nothing more arrives applies.
    queueReceiptRedeem(tour, form);
}
