// The store: five samurai drawn, what the draws left open closed, an item
// to wear and goods on sale bought, each at the price its page showed.
#include "app/desktop/roads/days/DaysEquipment.h"
#include "app/desktop/roads/days/DaysRecords.h"
#include "app/desktop/roads/days/DaysSteps.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/ServerControl.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "app/desktop/visits/SamuraiNodes.h"
#include "app/desktop/visits/StorePrices.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/city/hud/CMMain.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/samurai/book/CMIllustration.h"
#include "game/samurai/raising/MSacrifice.h"
#include "game/shop/shared/ItemCells.h"
#include "game/shop/store/CMStore.h"
#include "game/shop/store/CMStoreArms.h"
#include "game/shop/store/CMStoreSamuri.h"

using namespace engine;
using JsonBox::JsonValue;
using namespace roadkit;
using namespace visits;

namespace days {

// Five samurai drawn at once in a freshly opened store.
void queueFiveDraw(VisitQueue& tour, CMMain* form)
{
    auto action = std::make_shared<Visit>("days: five samurai drawn in the store");
    struct State {
        long long samurai = 0, coins = 0, gold = 0;
        ShownPrice price;
        std::shared_ptr<JsonValue> before;
    };
    auto state = std::make_shared<State>();
    action->then("the main form's store button", tapFormStep(form, "onButtonStore"), kPanelSeconds)
        .then(
            "the five-draw button",
            [state](double elapsed) {
                CMStore* store = findFirst<CMStore>(runningScene());
                if (!store || elapsed < kSettle || replyPending())
                    return Visit::wait();
                CCNode* five = boundButton(store, "onButtonPurchaseFive");
                if (!five)
                    return Visit::fail("the store shows no five-draw button");
                auto* page = dynamic_cast<CMStoreSamuri*>(store->currentPage());
                if (!page)
                    return Visit::fail("the store opened on another page than its samurai");
                // The price of five draws as the selected card shows it.
                state->price = samuraiPriceShown(page, page->getSelectedSlot(), 5);
                state->before = serverRecord();
                if (!state->before)
                    return Visit::fail("the server's record cannot be read");
                state->samurai = countOf("samuri");
                state->coins = userFigure("coin");
                state->gold = userFigure("gold");
                roadkit::tap(five);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "five samurai more",
            [&tour, self = action.get(), state](double elapsed) {
                if (elapsed < 1.0 || replyPending())
                    return Visit::wait();
                if (MSacrifice* sacrifice = findFirst<MSacrifice>(runningScene())) {
                    if (shown(sacrifice)) {
                        tour.lookAt("days: the five-draw's panel", sacrifice);
                        return Visit::fail("the five-draw button opened the sacrifice panel");
                    }
                }
                Result refusal;
                if (refusedByBox(refusal))
                    return refusal;
                const long long samurai = countOf("samuri");
                self->setFigures(figureChange("samurai", state->samurai, samurai) + ", " +
                    figureChange("coins", state->coins, userFigure("coin")) + ", " +
                    figureChange("gold", state->gold, userFigure("gold")));
                if (samurai < state->samurai + 5)
                    return Visit::wait();
                CMStore* store = findFirst<CMStore>(runningScene());
                // Looked at once the draw's effect and its loading are over.
                if (store && (busy(store) || store->overlay()))
                    return Visit::wait();
                std::shared_ptr<JsonValue> after = serverRecord();
                if (!after)
                    return Visit::fail("the server's record cannot be read");
                runLedger().notePurchase("days: five samurai drawn",
                    purchaseDifference("the store's five draws", state->price, *state->before, *after));
                if (store)
                    tour.lookAt("days: the store after five draws", store);
                return Visit::next();
            },
            kReplySeconds * 2)
        .then("the store's close", closeStoreWhenSettled(), kReplySeconds * 2);
    tour.queueVisit(action);
}

// What the store left open (the five-draw's panel, the store itself)
// closed with its own close buttons, as a player leaves it; the collection
// book the new samurai open a moment after the store closes is looked at
// and closed too.
void queueStoreLeft(VisitQueue& tour)
{
    auto action = std::make_shared<Visit>("days: the store left");
    action->then("what the store left open, closed",
        closeEachStep(
            []() -> CCNode* {
                if (MSacrifice* sacrifice = findFirst<MSacrifice>(runningScene());
                    sacrifice && shown(sacrifice))
                    return sacrifice;
                if (CMIllustration* book = findFirst<CMIllustration>(runningScene()); book && shown(book))
                    return book;
                CMStore* store = findFirst<CMStore>(runningScene());
                return store && shown(store) ? store : nullptr;
            },
            CMStoreSamuri::kBookDelay + 1.0,
            [&tour](CCNode* open) {
                if (auto* book = dynamic_cast<CMIllustration*>(open))
                    tour.lookAtOnce("days: the collection book after the draws (CMIllustration)", book);
            }),
        kPanelSeconds * 2);
    tour.queueVisit(action);
}

namespace {

// The goods button of the arms page whose row is `id`; null when none shows.
CCMenuItem* goodsButton(CCNode* node, const std::string& id)
{
    CCMenuItem* found = nullptr;
    eachChild(node, [&found, &id](CCNode* child) {
        auto* text = dynamic_cast<CCString*>(child->getUserObject());
        if (!found && dynamic_cast<CCMenuItem*>(child) && text && id == text->getCString() && shown(child))
            found = static_cast<CCMenuItem*>(child);
        if (!found)
            found = goodsButton(child, id);
    });
    return found;
}

// What an arms purchase noted: the goods' row, item and count, the price
// its slot showed, the server's record before the purchase.
struct ArmsPurchase {
    std::string id, iid, item;
    long long count = 0;
    ShownPrice price;
    std::shared_ptr<JsonValue> before;
};

// The goods row a purchase picks on the filled arms page; "" with `ended`
// (the visit's end) when none fits.
using GoodsPick = std::function<std::string(CMStoreArms* page, Result& ended)>;

// How much of the one currency of `price` the player holds.
long long heldFor(const ShownPrice& price)
{
    return price.size() == 1 ? currencyHeld(playerData(), price[0].currency) : -1;
}

// The goods `pick` names tapped on the arms page, its shown price and the
// server's record noted first.
StepPoll pickedGoodsStep(GoodsPick pick, std::shared_ptr<ArmsPurchase> state)
{
    return [pick, state](double elapsed) {
        CMStore* store = findFirst<CMStore>(runningScene());
        auto* page = store ? dynamic_cast<CMStoreArms*>(store->currentPage()) : nullptr;
        if (!page || elapsed < kSettle || replyPending() ||
            page->getBuiltCount() < static_cast<int>(page->getGoods().size()))
            return Visit::wait();
        Result ended = Visit::next();
        const std::string id = pick(page, ended);
        if (id.empty()) {
            tapClose(store, "onButtonCloseView");
            return ended;
        }
        CCMenuItem* button = goodsButton(page, id);
        if (!button)
            return Visit::fail("the card of goods " + id + " does not show");
        state->before = serverRecord();
        if (!state->before)
            return Visit::fail("the server's record cannot be read");
        const JsonValue* row = getRowById(page->getGoods(), id);
        state->id = id;
        state->iid = row ? (*row)["uuid"].stringOrEmpty() : std::string();
        state->count = row ? numberIn((*row)["count"].stringOrEmpty(), 0) : 0;
        state->item = itemName(state->iid);
        state->price = armsPriceShown(page, id);
        roadkit::tap(button);
        return Visit::next();
    };
}

// The cheapest item to wear the arms page shows a price in coins for,
// when the coins pay for it.
std::string cheapestWearable(CMStoreArms* page, Result& ended)
{
    std::string cheapest;
    long long lowest = 0;
    for (const auto& row : page->getGoods().arrayOrEmpty()) {
        const std::string type = itemTableRow(row["uuid"].stringOrEmpty())["type"].stringOrEmpty();
        const ShownPrice price = armsPriceShown(page, row["id"].stringOrEmpty());
        if ((type != "1" && type != "20") || price.size() != 1 || price[0].currency != "coin" ||
            price[0].figure < 1)
            continue;
        if (cheapest.empty() || price[0].figure < lowest) {
            cheapest = row["id"].stringOrEmpty();
            lowest = price[0].figure;
        }
    }
    if (cheapest.empty())
        ended = Visit::skip("the store sells no item to wear for coins");
    else if (lowest > userFigure("coin"))
        ended = Visit::skip("the cheapest item to wear costs " + std::to_string(lowest) +
            " coins, the player holds " + std::to_string(userFigure("coin")));
    else
        return cheapest;
    return std::string();
}

// The cheapest goods the arms page shows on sale that the player can pay
// for. The store's table keeps a row on sale for years: a page without one
// is a fault, and so is a new player who cannot pay for one.
std::string cheapestOnSale(CMStoreArms* page, Result& ended)
{
    std::string cheapest, shortOf;
    long long lowest = 0;
    for (const auto& row : page->getGoods().arrayOrEmpty()) {
        const std::string id = row["id"].stringOrEmpty();
        const ShownPrice price = armsPriceShown(page, id);
        if (!armsSaleShown(page, id) || price.size() != 1)
            continue;
        if (price[0].figure > heldFor(price)) {
            shortOf += (shortOf.empty() ? "" : ", ") + id + " at " + priceText(price) +
                " (the player holds " + std::to_string(heldFor(price)) + ")";
            continue;
        }
        if (cheapest.empty() || price[0].figure < lowest) {
            cheapest = id;
            lowest = price[0].figure;
        }
    }
    if (cheapest.empty())
        ended = Visit::fail(shortOf.empty() ? "the arms page shows no goods on sale"
                                            : "the player cannot pay for the goods on sale: " + shortOf);
    return cheapest;
}

// An arms purchase: the store's arms tab, the goods `pick` names tapped,
// the buy button; the server must take the price the slot showed, in its
// currency, and the bag gain the goods' count of their item.
void queueArmsPurchase(VisitQueue& tour, CMMain* form, const std::string& name, const std::string& looked,
    GoodsPick pick, std::function<std::string()> needs)
{
    auto action = std::make_shared<Visit>(name);
    auto state = std::make_shared<ArmsPurchase>();
    if (needs)
        action->needs(needs);
    action->then("the main form's store button", tapFormStep(form, "onButtonStore"), kPanelSeconds)
        .then(
            "the arms tab",
            [](double elapsed) {
                CMStore* store = findFirst<CMStore>(runningScene());
                if (!store || elapsed < kSettle || replyPending())
                    return Visit::wait();
                CCNode* arms = boundButton(store, "onButtonArms");
                if (!arms)
                    return Visit::fail("the store shows no arms tab");
                roadkit::tap(arms);
                return Visit::next();
            },
            kPanelSeconds)
        .then("the goods tapped", pickedGoodsStep(pick, state), kPanelSeconds)
        .then(
            "the buy button",
            [](double elapsed) {
                CMStore* store = findFirst<CMStore>(runningScene());
                if (!store || elapsed < kSettle)
                    return Visit::wait();
                CCNode* buy = boundButton(store, "onButtonPurchase");
                if (!buy)
                    return Visit::fail("the store shows no buy button");
                roadkit::tap(buy);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the purchase's reply",
            [&tour, self = action.get(), state, name, looked](double elapsed) {
                if (elapsed < 0.5 || replyPending())
                    return Visit::wait();
                Result refusal;
                if (refusedByBox(refusal))
                    return refusal;
                CMStore* store = findFirst<CMStore>(runningScene());
                if (store && store->overlay())
                    return Visit::wait();
                std::shared_ptr<JsonValue> after = serverRecord();
                if (!after)
                    return Visit::fail("the server's record cannot be read");
                const std::string what = "the store's " + state->item;
                runLedger().notePurchase(
                    name, purchaseDifference(what, state->price, *state->before, *after));
                runLedger().note(name,
                    receivedDifference(what, state->iid, state->count,
                        ledgerItemCount((*state->before)["item"], state->iid),
                        ledgerItemCount((*after)["item"], state->iid)));
                std::string figures = state->item + " at " + priceText(state->price);
                for (const PricePart& part : state->price)
                    figures += ", " +
                        figureChange(part.currency, currencyHeld(*state->before, part.currency),
                            currencyHeld(*after, part.currency));
                self->setFigures(figures);
                if (store)
                    tour.lookAt(looked, store);
                return Visit::next();
            },
            kReplySeconds)
        .then(
            "the store closed",
            [](double) {
                CMStore* store = findFirst<CMStore>(runningScene());
                if (!store)
                    return Visit::next();
                return store->overlay() ? Visit::wait() : tapClose(store, "onButtonCloseView");
            },
            kPanelSeconds);
    tour.queueVisit(action);
}

}  // namespace

// A new player holds nothing to wear: the store's arms page sells one,
// bought at the coins its card shows when the player can pay them.
void queueWearableBought(VisitQueue& tour, CMMain* form)
{
    queueArmsPurchase(tour, form, "days: an item to wear bought in the store",
        "days: the store after an item bought", cheapestWearable,
        [] { return holdsWearable() ? "the player holds an item to wear already" : std::string(); });
}

// Goods on sale bought at the sale price their card shows over the listed
// one struck through, which the server must take.
void queueSaleBought(VisitQueue& tour, CMMain* form)
{
    queueArmsPurchase(tour, form, "days: goods on sale bought in the store",
        "days: the store after goods on sale bought", cheapestOnSale, nullptr);
}

}  // namespace days
