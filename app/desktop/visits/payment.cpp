// The tour's visits and actions on the recharge store and the first-purchase
// offer: the packages the recharge button lists, the offer's way to the
// recharge tab, and a package bought through the store substitute, its gold
// credited by the server.
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/city/hud/CMMain.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/store/IapRecordStore.h"
#include "game/shop/gifts/CMFirstPurchase.h"
#include "game/shop/store/CMStore.h"
#include "game/shop/store/CMStoreLottery.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using JsonBox::JsonValue;

using namespace roadkit;
using namespace visits;

namespace {

using Result = Visit::Result;

constexpr double kPaymentReplySeconds = 10.0;
// The package the tour buys: the second card (the first row's cards all show).
constexpr int kBoughtCard = 1;

long long gold()
{
    return DatModule::sharedDatModule()->_userDataServer["user"]["gold"].intOrZero();
}

// The recharge page the store shows, null while none does.
CMStoreLottery* rechargePage(CMStore* store)
{
    return store ? dynamic_cast<CMStoreLottery*>(store->currentPage()) : nullptr;
}

// The text of the message box on the store, "" when none shows.
std::string storeAlertText(CMStore* store)
{
    NUIAlert* alert = findFirst<NUIAlert>(store);
    if (!alert || !shown(alert) || !alert->getLabelText() || !alert->getLabelText()->getString())
        return std::string();
    return alert->getLabelText()->getString();
}

// The player's gold before a recharge, and the main form's pages swiped.
struct GoldState {
    double swipedAt = -1;
    long long gold = 0;
};

// Taps the main form's button bound to `selector`, the gold read first.
StepPoll tapFormNotingGold(CMMain* form, const char* selector, const std::shared_ptr<GoldState>& state)
{
    return [form, selector, state](double) {
        state->gold = gold();
        return tapFormButton(form, selector, state->swipedAt) ? Visit::next() : Visit::wait();
    };
}

// The step that closes the store, once nothing holds it.
// The store's close, tapped again each second until the store is gone:
// a tap during its entrance is not taken.
std::function<Result(double)> closingStore()
{
    auto tappedAt = std::make_shared<double>(-1);
    return [tappedAt](double elapsed) {
        CMStore* store = findFirst<CMStore>(runningScene());
        if (!store)
            return Visit::next();
        if (busy(store) || (*tappedAt >= 0 && elapsed - *tappedAt < 1.0))
            return Visit::wait();
        CCNode* close = boundButton(store, "onButtonCloseView");
        if (!close)
            return Visit::fail("the store shows no close button");
        roadkit::tap(close);
        *tappedAt = elapsed;
        return Visit::wait();
    };
}

}  // namespace

namespace {

// The recharge button opens the store on its recharge page, a card for
// every package of the recharge table.
void queueRechargeAll(VisitQueue& tour, CMMain* form)
{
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
                if (!page || elapsed < kSettle || busy(store))
                    return Visit::wait();
                const std::size_t listed = page->packageButtons().size();
                const std::size_t packages =
                    static_cast<const JsonValue&>(DatModule::sharedDatModule()->_shopPage2)["shop"]["base"]
                        .arrayOrEmpty()
                        .size();
                self->setFigures("packages " + std::to_string(listed) + " of " + std::to_string(packages) +
                    ", " + figureChange("gold", state->gold, gold()));
                if (listed == 0 || listed != packages)
                    return Visit::fail("the page lists " + std::to_string(listed) + " of " +
                        std::to_string(packages) + " packages");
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
                if (!store || elapsed < kSettle || busy(store))
                    return Visit::wait();
                CMStoreLottery* page = rechargePage(store);
                self->setFigures(std::string("tab ") + (page ? "recharge" : "other") + ", " +
                    figureChange("gold", state->gold, gold()));
                if (!page)
                    return Visit::fail("the store opened on another tab");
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
// redeemed with the server, which credits the package's gold.
void queueReceiptRedeem(VisitQueue& tour, CMMain* form)
{
    auto action = std::make_shared<Visit>("recharge: a package bought through the store substitute");
    action->needs([form] { return roadkit::formLacks(form, "onButtonStoreLottery", "recharge"); });
    struct State {
        double swipedAt = -1;
        long long gold = 0;
        long long packageGold = 0;
        std::string packageId;
    };
    auto state = std::make_shared<State>();
    action
        ->then("the main form's recharge button", visits::tapFormStep(form, "onButtonStoreLottery"),
            kPanelSeconds)
        .then(
            "the package's card",
            [state](double elapsed) {
                CMStore* store = findFirst<CMStore>(runningScene());
                CMStoreLottery* page = rechargePage(store);
                if (!page || elapsed < kSettle || busy(store))
                    return Visit::wait();
                const std::vector<CCMenuItem*> buttons = page->packageButtons();
                if (buttons.size() <= static_cast<std::size_t>(kBoughtCard))
                    return Visit::fail("too few packages to buy the second");
                CCMenuItem* card = buttons[kBoughtCard];
                state->packageId = static_cast<CCString*>(card->getUserObject())->getCString();
                const JsonValue* row = getRowById(
                    static_cast<const JsonValue&>(DatModule::sharedDatModule()->_shopPage2)["shop"]["base"],
                    state->packageId);
                state->packageGold = row ? std::atoll((*row)["gold"].stringOrEmpty().c_str()) : 0;
                roadkit::tap(card);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the buy button",
            [state](double elapsed) {
                CMStore* store = findFirst<CMStore>(runningScene());
                CMStoreLottery* page = rechargePage(store);
                if (!page || elapsed < 0.3)
                    return Visit::wait();
                if (page->getSelectedShopId() != state->packageId)
                    return Visit::fail("the tapped card is not selected");
                CCNode* buy = boundButton(store, "onButtonPurchase");
                if (!buy || !shown(buy))
                    return Visit::fail("no buy button shows");
                state->gold = gold();
                roadkit::tap(buy);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the server's gold",
            [&tour, self = action.get(), state](double elapsed) {
                CMStore* store = findFirst<CMStore>(runningScene());
                if (!store || elapsed < 0.3 || busy(store))
                    return Visit::wait();
                const std::string refusal = storeAlertText(store);
                if (!refusal.empty())
                    return Visit::fail("a message box says \"" + refusal + "\"");
                const long long now = gold();
                self->setFigures(
                    "package " + state->packageId + ", " + figureChange("gold", state->gold, now));
                std::string receipt, product;
                if (findPendingIapRecord(receipt, product) >= 0)
                    return Visit::fail("a purchase record is still pending");
                if (now != state->gold + state->packageGold)
                    return Visit::fail("the gold went " + std::to_string(state->gold) + " -> " +
                        std::to_string(now) + ", not +" + std::to_string(state->packageGold));
                tour.lookAt("recharge: after the purchase", store);
                return Visit::next();
            },
            kPaymentReplySeconds)
        .then("the store's close", closingStore(), kPanelSeconds);
    tour.queueVisit(action);
}

}  // namespace

void queuePaymentActions(VisitQueue& tour, CMMain* form)
{
    queueRechargeAll(tour, form);

    queueRechargeTab(tour, form);

    queueReceiptRedeem(tour, form);
}
