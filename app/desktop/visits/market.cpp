// The market's part of the tour: its exchange looked at, and an offer
// exchanged for the goods the player holds.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/desktop/roadkit/RecordFigures.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCNode.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "game/battle/map/CMLevelMain.h"
#include "game/battle/map/CMResult.h"
#include "game/city/hud/CMMain.h"
#include "game/city/map/BuildingUnit.h"
#include "game/city/scene/CityCore.h"
#include "game/foundation/data/DatModule.h"
#include "game/rewards/MRewards.h"
#include "game/samurai/raising/MMerge.h"
#include "game/samurai/raising/MSEvolution.h"
#include "game/samurai/roster/MSamuriInfo.h"
#include "game/samurai/roster/MSamuriList.h"
#include "game/shop/market/CMMarket.h"
#include "game/shop/shared/ItemCells.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using JsonBox::JsonValue;

using namespace roadkit;
using namespace visits;

namespace {

using Result = Visit::Result;

// What the player holds of the market's goods, as the server last sent it.
JsonBox::JsonValue marketHoldings()
{
    // Looked up anew at each call, so the same expression gives the holdings before the exchange
    // and, once the reply is in, those after it.
    return playerData()["city"]["market"]["base"]["general"]["user"];
}

namespace {

// Carries the chosen offer from the picking step to the exchange, and the counts from before the
// exchange to the check of the reply.
struct MarketState {
    std::string offer, currency, item;
    // `price` is set with the offer; `held` (the currency) and `items` (the item given) are read
    // only just before the exchange is tapped.
    long long price = 0, held = 0, items = 0;
};

// Goes from the town to the market's exchange and taps the first offer in view that the player can
// pay for. What it stores about that offer is all the exchange steps know of it, so they must
// follow in the same visit.
void offerSteps(Visit& visit, const std::shared_ptr<MarketState>& state, CityCore* core, CCNode* hud)
{
    // Given twice the usual time of a panel, as the building has to be reached in the town first.
    visit.then("the market building", tapBuildingStep(core, "market"), kPanelSeconds * 2)
        .then("the market's exchange button",
            tapButtonStep<CMMarket>([hud] { return findFirst<CMMarket>(hud); }, "onButtonExchange",
                "the market shows no exchange button"),
            kPanelSeconds)
        .then(
            "an affordable offer",
            [hud, state](double elapsed) {
                CMMarketInfo* info = findFirst<CMMarketInfo>(hud);
                // The offers are read from built cells, so the list is left to settle before it is
                // searched.
                if (!info || elapsed < kSettle)
                    return Visit::wait();
                HGVList* list = info->m_pItemList;
                CCNode* pick = nullptr;
                for (CCNode* cell : builtItemCells(list)) {
                    // Once an offer is picked, the remaining cells get a null button, whose empty
                    // key makes the loop pass over them; the first fitting cell is thus the one
                    // kept.
                    CCNode* button = pick ? nullptr : itemCellButton(cell);
                    const std::string id = roadkit::keyOf(button);
                    // Offers outside the window are left alone, since this step taps without
                    // stroking the list.
                    if (id.empty() || !roadkit::inView(button, list))
                        continue;
                    for (const JsonValue& offer :
                        playerData()["city"]["market"]["base"]["general"]["goods"].arrayOrEmpty()) {
                        const auto& cost = offer["cost"].objectOrEmpty();
                        const auto& given = offer["exchange"].objectOrEmpty();
                        // The cell is matched to its offer by ID as text, so 12 matches "12".
                        // Offers that cost more than one currency are passed over, because the
                        // state has room for a single currency and price; one that gives nothing
                        // leaves no gain to check.
                        if (std::to_string(offer["id"].intOrZero()) != id || cost.size() != 1 ||
                            given.empty())
                            continue;
                        // The cost is turned into text first, so the same parsing serves whichever
                        // way the value is stored.
                        const long long price = std::stoll(textOfValue(cost.begin()->second));
                        // Holding exactly the price is enough: with 50 held, an offer at 50 is
                        // taken and one at 51 is skipped.
                        if (price > marketHoldings()[cost.begin()->first].intOrZero())
                            continue;
                        pick = button;
                        state->offer = id;
                        state->currency = cost.begin()->first;
                        state->price = price;
                        // When an offer gives several items, the first key alone is followed.
                        state->item = given.begin()->first;
                    }
                }
                // Covers an empty list as well as offers that are all too dear or out of sight.
                if (!pick)
                    return Visit::fail("no offer in view is affordable");
                roadkit::tap(pick);
                return Visit::next();
            },
            kPanelSeconds);
}

// Makes the exchange and holds the holdings afterwards against those noted before the tap. The
// offer must already have been tapped by the steps before.
void exchangeSteps(Visit& visit, const std::shared_ptr<MarketState>& state, VisitQueue& tour, CCNode* hud)
{
    visit
        .then(
            "the exchange button",
            [hud, state](double elapsed) {
                CMMarketInfo* info = findFirst<CMMarketInfo>(hud);
                if (!info || elapsed < 0.3)
                    return Visit::wait();
                // The exchange acts on the panel's selection, so the tap on the offer is confirmed
                // before any goods are risked on it.
                if (!info->getSelected())
                    return Visit::fail("the tapped offer is not picked");
                CCNode* exchange = boundButton(info, "onButtonExchange");
                if (!exchange)
                    return Visit::fail("no exchange button");
                // Both counts are taken right before the tap, so that nothing but the exchange
                // lies between them and the reply.
                state->held = marketHoldings()[state->currency].intOrZero();
                state->items = heldItemCount(playerData(), state->item);
                roadkit::tap(exchange);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the server's reply",
            [&tour, hud, self = &visit, state](double elapsed) {
                CMMarketInfo* info = findFirst<CMMarketInfo>(hud);
                NUIAlert* alert = info ? findFirst<NUIAlert>(info) : nullptr;
                // The holdings are trusted only when no request is pending and the message box
                // shows; read earlier they could still be the old ones and look like an unpaid
                // price.
                if (!info || elapsed < 0.3 || replyPending() || !alert || !shown(alert))
                    return Visit::wait();
                // Copied out before the box is removed, as the box may be destroyed with its
                // labels by the removal.
                const std::string text = roadkit::longestText(alert);
                // The message box is answered first; the page rebuilt is looked at.
                alert->removeFromParentAndCleanup(true);
                tour.lookAt("market: after the exchange", info);
                const long long held = marketHoldings()[state->currency].intOrZero();
                const long long items = heldItemCount(playerData(), state->item);
                // Reported before the checks, so each failure below comes with both counts.
                self->setFigures("offer " + state->offer + ": " +
                    figureChange("currency " + state->currency, state->held, held) + ", " +
                    figureChange("item " + state->item + " held", state->items, items));
                // The box must say exactly that the exchange succeeded. Its wording is checked
                // first, since a refusal explains unchanged counts better than the checks that
                // follow.
                if (text != "兑换成功")
                    return Visit::fail("the message box says \"" + text + "\"");
                // The price must be paid exactly: 200 held and a price of 50 must leave 150.
                if (held != state->held - state->price)
                    return Visit::fail("the price was not paid");
                // A rise is all that is asked, because the state does not hold how many the offer
                // gives.
                if (items <= state->items)
                    return Visit::fail("no item came");
                return visits::tapClose(info, "onButtonClose");
            },
            kReplySeconds);
}

}  // namespace

}  // namespace

// Queues the look at the exchange first and the real exchange after it. Without a town or its
// overlay nothing is queued. Both pointers are kept by the steps, so they must stay valid while
// the tour runs.
void queueMarketVisits(VisitQueue& tour, CityCore* core, CCNode* hud)
{
    if (!core || !hud)
        return;
    auto onHud = [hud]() -> CCNode* { return hud; };
    // The exchange that replaces the market's panel, looked at and closed.
    queueBuildingButtonVisit(tour, core, onHud, "market", {"onButtonExchange"}, "market: exchange", false);

    // An offer of the general goods exchanged: the market currency it costs
    // and the item it gives, before and after.
    auto visit = std::make_shared<Visit>("market: an offer exchanged");
    // An empty string lets the visit go ahead; other text is the reason it cannot. The building
    // must be both found and visible, as the first step taps it.
    visit->needs([core] {
        BuildingUnit* unit = core->findBuildingUnit("market");
        return unit && unit->isVisible() ? "" : "the town shows no market";
    });
    // Shared by both groups of steps and kept alive by their lambdas after this function returns.
    auto state = std::make_shared<MarketState>();
    offerSteps(*visit, state, core, hud);
    exchangeSteps(*visit, state, tour, hud);
    tour.queueVisit(visit);
}
