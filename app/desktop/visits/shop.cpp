// The store's visits: a samurai bought on its samurai page and revealed,
// with the price it showed compared with what the server took.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "app/desktop/visits/StorePrices.h"
#include "engine/base/CCTime.h"
#include "engine/scene/CCScene.h"
#include "game/city/hud/CMMain.h"
#include "game/foundation/data/DatModule.h"
#include "game/samurai/book/CMIllustration.h"
#include "game/shop/shared/CardReveal.h"
#include "game/shop/shared/ItemCells.h"
#include "game/shop/store/CMStore.h"
#include "game/shop/store/CMStoreSamuri.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/panels/PanelBinding.h"

using namespace engine;
using JsonBox::JsonValue;

using namespace roadkit;
using namespace visits;

namespace {
using Result = Visit::Result;
}  // namespace

// Gives a step that closes the store as soon as nothing holds it. It keeps nothing between polls,
// so it can be called from within another step, as the purchase does.
visits::StepPoll closeStoreWhenSettled()
{
    return [](double) {
        CMStore* store = findFirst<CMStore>(runningScene());
        // A store that has already gone counts as closed, so the step succeeds.
        if (!store)
            return Visit::next();
        // The reveal's effect holds the store until it is done.
        if (store->overlay() || CMStoreSamuri::revealedCard(store))
            return Visit::wait();
        return visits::tapClose(store, "onButtonCloseView");
    };
}

// The store: a samurai bought on its samurai page and revealed.
void queueStorePurchase(VisitQueue& tour, CMMain* form)
{
    auto action = std::make_shared<Visit>("store: a samurai bought and revealed");
    // The numbers, the price and the server's record are all taken before the purchase, for
    // comparison afterwards. The time of the card also serves the closing step, which measures the
    // book's delay from it.
    struct State {
        double swipedAt = -1;
        long long samurai = 0, coins = 0, gold = 0, vouchers = 0;
        int slot = 0;
        double cardSince = -1;
        ShownPrice price;
        std::shared_ptr<JsonValue> before;
    };
    auto state = std::make_shared<State>();
    action->then("the main form's store button", visits::tapFormStep(form, "onButtonStore"), kPanelSeconds)
        .then(
            "the store's samurai page",
            [state](double elapsed) {
                CMStore* store = findFirst<CMStore>(runningScene());
                // When the store shows another page the cast gives null. The step then waits for
                // the samurai page until its time runs out and doesn't fail at once.
                auto* page = store ? dynamic_cast<CMStoreSamuri*>(store->currentPage()) : nullptr;
                if (!page || elapsed < kSettle || replyPending())
                    return Visit::wait();
                CCNode* buy = boundButton(store, "onButtonPurchase");
                if (!buy || !shown(buy))
                    return Visit::fail("no buy button shows");
                state->samurai = countOf("samuri");
                state->coins = userFigure("coin");
                state->gold = userFigure("gold");
                // The slot is kept because the vouchers are counted by slot, and the count after
                // the purchase must be for the same one.
                state->slot = page->getSelectedSlot();
                state->vouchers = CMStoreSamuri::voucherCount(state->slot);
                // Read while the page still shows the offer, as the purchase may change what
                // stands there.
                state->price = samuraiPriceShown(page, state->slot, 1);
                // Read before the tap, and a failure to read it ends the visit while nothing has
                // been bought.
                state->before = serverRecord();
                if (!state->before)
                    return Visit::fail("the server's record cannot be read");
                roadkit::tap(buy);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the reveal card",
            [&tour, state](double) {
                Result result;
                // A refusal shows as a box and brings no card, so it is asked for before the card
                // is waited for.
                if (visits::refusedByBox(result))
                    return result;
                CMStore* store = findFirst<CMStore>(runningScene());
                return lookAtFadedIn(tour, "store: the revealed samurai's card",
                    store ? CMStoreSamuri::revealedCard(store) : nullptr, state->cardSince);
            },
            kReplySeconds)
        .then(
            "the server's figures",
            [self = action.get(), state](double) {
                // The differences in coins, gold and vouchers are handed over as text for the
                // visit's figures, while the samurai count is what the check itself is given.
                const Result result = oneSamuraiMore(*self, state->samurai,
                    figureChange("coins", state->coins, userFigure("coin")) + ", " +
                        figureChange("gold", state->gold, userFigure("gold")) + ", " +
                        figureChange("vouchers", state->vouchers, CMStoreSamuri::voucherCount(state->slot)));
                // While the result is a wait or a failure the step leaves here. The ledger is thus
                // written only after the check has passed, and once, since the step then ends.
                if (result.kind != Result::kNext)
                    return result;
                // The price the card showed, against what the server took.
                std::shared_ptr<JsonValue> after = serverRecord();
                if (!after)
                    return Visit::fail("the server's record cannot be read");
                // A difference in price goes into the ledger and doesn't fail the visit, as the
                // result returned below stays the one from the check. Slots count from 0 in the
                // code and from 1 in the text, so slot 0 is noted as slot 1.
                runLedger().notePurchase("store: a samurai bought",
                    purchaseDifference("the store's samurai slot " + std::to_string(state->slot + 1),
                        state->price, *state->before, *after));
                return result;
            },
            kPanelSeconds)
        .then(
            "the store's close, once the collection book has had its moment",
            [state, close = closeStoreWhenSettled()](double elapsed) {
                // A samurai new to the collection opens its book a moment
                // after the reply (closing the store itself): a player
                // who watches the card meets it, one who leaves at once
                // does not. Waited for as at any pace.
                if (CMIllustration* book = findFirst<CMIllustration>(runningScene()); book && shown(book))
                    return Visit::next();
                // The delay runs from the card's time and not from the start of this step, so the
                // time spent on the server's figures counts towards it. The book is looked for
                // first, and one that opens early ends the wait.
                if (gameSeconds() - state->cardSince < CMStoreSamuri::kBookDelay)
                    return Visit::wait();
                // The poll made when the visit was queued is called again on each round, until the
                // reveal has ended and the close can be tapped.
                return close(elapsed);
            },
            kReplySeconds)
        .then(
            "the collection book, when the purchase opens it",
            [&tour](double elapsed) {
                CMIllustration* book = findFirst<CMIllustration>(runningScene());
                // Having no book is a normal outcome, so after 1.5 seconds the visit goes on
                // without one.
                if (!book || !shown(book))
                    return elapsed < 1.5 ? Visit::wait() : Visit::next();
                if (elapsed < kSettle || busy(book))
                    return Visit::wait();
                // A panel the player meets is looked at, not passed by.
                tour.lookAt("store: the collection book after the purchase (CMIllustration)", book);
                return visits::tapClose(book, "onButtonCloseForm");
            },
            kPanelSeconds)
        .then(
            "the store the book hands back to, closed",
            [](double elapsed) {
                CMStore* store = findFirst<CMStore>(runningScene());
                // The store may come back a moment after the book closes, or not at all if it was
                // closed before. One second without it ends the step as a success.
                if (!store)
                    return elapsed < 1.0 ? Visit::wait() : Visit::next();
                // Closed only once it has settled and has no overlay, so that the tap reaches the
                // button.
                if (elapsed < kSettle || store->overlay())
                    return Visit::wait();
                return visits::tapClose(store, "onButtonCloseView");
            },
            kReplySeconds);
    tour.queueVisit(action);
}
