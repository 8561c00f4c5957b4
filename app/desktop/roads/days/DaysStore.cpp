// The store: five samurai drawn, what the draws left open closed, and an
// item to wear bought.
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

// What the purchase noted: the goods' row and item, the price, the coins before.
struct WearablePurchase {
    std::string id, item;
    long long price = 0, coins = 0;
};

// The cheapest item to wear of the arms page tapped, when the coins pay for it.
StepPoll cheapestWearableStep(std::shared_ptr<WearablePurchase> state)
{
    return [state](double elapsed) {
        CMStore* store = findFirst<CMStore>(runningScene());
        auto* page = store ? dynamic_cast<CMStoreArms*>(store->currentPage()) : nullptr;
        if (!page || elapsed < kSettle || replyPending() ||
            page->getBuiltCount() < static_cast<int>(page->getGoods().size()))
            return Visit::wait();
        state->coins = userFigure("coin");
        std::string cheapest;
        for (const auto& row : page->getGoods().arrayOrEmpty()) {
            const JsonValue& item = itemTableRow(row["uuid"].stringOrEmpty());
            const std::string type = item["type"].stringOrEmpty();
            long long price = 0;
            ledgerFigureAt(row, "cost_money", price);
            if ((type != "1" && type != "20") || price < 1)
                continue;
            if (cheapest.empty() || price < state->price) {
                cheapest = row["id"].stringOrEmpty();
                state->price = price;
                state->item = item["name"].stringOrEmpty();
            }
        }
        if (cheapest.empty())
            return Visit::skip("the store sells no item to wear for coins");
        if (state->price > state->coins) {
            tapClose(store, "onButtonCloseView");
            return Visit::skip("the cheapest item to wear costs " + std::to_string(state->price) +
                " coins, the player holds " + std::to_string(state->coins));
        }
        CCMenuItem* button = goodsButton(page, cheapest);
        if (!button)
            return Visit::fail("the card of goods " + cheapest + " does not show");
        state->id = cheapest;
        roadkit::tap(button);
        return Visit::next();
    };
}

}  // namespace

// A new player holds nothing to wear: the store's arms page sells one,
// bought at the coins its card shows when the player can pay them.
void queueWearableBought(VisitQueue& tour, CMMain* form)
{
    auto action = std::make_shared<Visit>("days: an item to wear bought in the store");
    auto state = std::make_shared<WearablePurchase>();
    action->needs(
        [] { return holdsWearable() ? "the player holds an item to wear already" : std::string(); });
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
        .then("a wearable item the coins pay for, tapped", cheapestWearableStep(state), kPanelSeconds)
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
            [&tour, self = action.get(), state](double elapsed) {
                if (elapsed < 0.5 || replyPending())
                    return Visit::wait();
                Result refusal;
                if (refusedByBox(refusal))
                    return refusal;
                CMStore* store = findFirst<CMStore>(runningScene());
                if (store && store->overlay())
                    return Visit::wait();
                std::shared_ptr<JsonValue> record = serverRecord();
                if (!record)
                    return Visit::fail("the server's record cannot be read");
                runLedger().note("days: an item bought",
                    priceDifference("the store's " + state->item, state->price, state->coins,
                        recordFigure(*record, "user.coin")));
                self->setFigures(
                    state->item + ", " + figureChange("coins", state->coins, userFigure("coin")));
                if (!holdsWearable())
                    return Visit::fail(
                        "the purchase of " + state->item + " left the bag without an item to wear");
                if (store)
                    tour.lookAt("days: the store after an item bought", store);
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

}  // namespace days
