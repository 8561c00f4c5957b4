// The tour's visits and actions on using items: speed-ups, the item forge, horse feeding and crest composing.
// Each panel is opened by a visit that keeps it for an action done on it as
// a player would, and closed by the visit after the action.

#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "app/desktop/visits/StorePrices.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/hud/CMMain.h"
#include "game/equipment/crests/MFamilyMarkCompose.h"
#include "game/equipment/forge/MProduce.h"
#include "game/equipment/horses/MHorseProduce.h"
#include "game/equipment/research/MAccelerate.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/shop/bag/CMBag.h"
#include "game/shop/shared/ItemCells.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/WindowHold.h"

using namespace engine;
using JsonBox::JsonValue;

using namespace roadkit;
using namespace visits;

namespace {

using Result = Visit::Result;

// Taps the panel's button bound to `selector` once the panel has settled.
Result tapOn(CCNode* panel, const char* selector, double elapsed)
{
    if (!panel || elapsed < kSettle || busy(panel))
        return Visit::wait();
    CCNode* button = boundButton(panel, selector);
    if (!button)
        return Visit::fail(std::string("no button for ") + selector);
    // A button shown disabled (the forge's before the dropped item shows in
    // its slot) takes no tap: a player waits for it.
    if (auto* item = dynamic_cast<CCMenuItem*>(button); item && !item->isEnabled())
        return Visit::wait();
    roadkit::tap(button);
    return Visit::next();
}

}  // namespace

// The barrack's running upgrade two hours shorter: its upgrade button
// opens the speed-up panel while the upgrade runs.
void queueUpgradeSpeedUp(VisitQueue& tour, CityCore* core, CCNode* hud)
{
    // A player who can pay for the barrack's upgrade reaches its speed-up:
    // the upgrade is started first when none runs.
    queueBuildingUpgrade(tour, core, hud, "barrack", false);
    queueBuildingButtonVisit(
        tour, core, containerOf(hud), "barrack", {"onButtonOpenUpgrade"}, "barrack: speed-up, kept", true);
    // Without an upgrade under way the button offers the upgrade, not a
    // speed-up. The game knows one runs by its end, still ahead.
    auto noUpgrade = [] {
        const long long ends = playerData()["city"]["barrack"]["estimated"].wholeOrZero();
        return ends > 0 && getSecondsSinceServerTime(ends) < 0
            ? std::string()
            : std::string("the barrack has no upgrade under way");
    };
    tour.markUnreachable("barrack: speed-up, kept", noUpgrade);
    auto action = std::make_shared<Visit>("speed-up: the barrack's upgrade shortened");
    action->needs(noUpgrade);
    struct State {
        long long estimated = 0, items = 0;
        bool bought = false;  // the item was bought first: the player held none
        ShownPrice price;  // what the panel asked for it then
        std::shared_ptr<JsonValue> before;
    };
    auto state = std::make_shared<State>();
    action
        ->then(
            "the use button",
            [state](double elapsed) {
                auto* panel = findFirst<MAccelerate>(runningScene());
                if (!panel)
                    return Visit::wait();
                state->estimated = playerData()["city"]["barrack"]["estimated"].wholeOrZero();
                state->items = MAccelerate::ownedCount("301001");
                if (state->items == 0 && elapsed >= kSettle && !busy(panel)) {
                    // The button buys the item first: the price shown is
                    // held against what the server takes.
                    state->price = acceleratePriceShown(panel, 0);
                    state->before = serverRecord();
                    if (!state->before)
                        return Visit::fail("the server's record cannot be read");
                }
                return tapOn(panel, "onButtonUse", elapsed);
            },
            kPanelSeconds)
        .then(
            "the server's reply",
            [&tour, self = action.get(), state](double elapsed) {
                auto* panel = findFirst<MAccelerate>(runningScene());
                if (elapsed < 0.3 || busy(panel))
                    return Visit::wait();
                Result result;
                if (refused(result))
                    return result;
                // A player without the item buys it with the same button,
                // then uses it.
                const long long owned = MAccelerate::ownedCount("301001");
                if (state->items == 0 && owned > 0 && !state->bought && panel) {
                    state->bought = true;
                    state->items = owned;
                    std::shared_ptr<JsonValue> after = serverRecord();
                    if (!after || !state->before)
                        return Visit::fail("the server's record cannot be read");
                    runLedger().notePurchase("speed-up: a 2-hour item bought",
                        purchaseDifference(
                            "the speed-up panel's 2-hour item", state->price, *state->before, *after));
                    CCNode* use = boundButton(panel, "onButtonUse");
                    if (!use)
                        return Visit::fail("no use button after the purchase");
                    roadkit::tap(use);
                    return Visit::wait();
                }
                const long long estimated = playerData()["city"]["barrack"]["estimated"].wholeOrZero();
                self->setFigures(figureChange("barrack's end", state->estimated, estimated) + ", " +
                    figureChange("2-hour items", state->items, MAccelerate::ownedCount("301001")));
                // Two hours off the end, or the end now when less was left:
                // then it lies no later than the game's now (which the
                // tour's leaps over waits may have moved ahead of the
                // server's, so how far behind it lies says nothing).
                const long long left = -static_cast<long long>(getSecondsSinceServerTime(estimated));
                const long long moved = state->estimated - estimated;
                if (moved != 7200 && !(moved < 7200 && left <= 0))
                    return Visit::fail("the end moved " + std::to_string(moved) + " s");
                // Looked at once the countdown's next tick has shown the new time.
                if (elapsed < 1.5)
                    return Visit::wait();
                if (panel)
                    tour.lookAt("speed-up: after the use", panel);
                return Visit::next();
            },
            kReplySeconds);
    tour.queueVisit(action);
    queueKeptClose(tour, containerOf(hud), "barrack: speed-up, closed");
    // The barrack's own panel, left under the speed-up, closed too.
    auto leave = std::make_shared<Visit>("speed-up: the barrack's panel closed");
    leave->then(
        "the barrack's close",
        [hud](double elapsed) {
            CCNode* building = MAccelerate::buildingPanelOn(hud);
            if (!building)
                return Visit::next();
            return tapOn(building, "onButtonCloseForm", elapsed);
        },
        kPanelSeconds);
    tour.queueVisit(leave);
}

namespace {

// The forge: a sword nobody wears dragged into the slot and forged.
void queueForge(VisitQueue& tour, CityCore* core, CCNode* hud)
{
    queueBuildingButtonVisit(
        tour, core, containerOf(hud), "blacksmith", {"onButtonProduce"}, "blacksmith: forge, kept", true);
    static const char* const kSword = "5f3a9c0e71b24d8a90c70040";
    auto action = std::make_shared<Visit>("blacksmith: i10 forged");
    action->needs([] { return roadkit::lacking("item", {kSword}); });
    struct State {
        long long level = 0, coins = 0;
        ForgeDrop drop;
    };
    auto state = std::make_shared<State>();
    action
        ->then(
            "dropping i10 into the slot",
            [state](double elapsed) {
                auto* panel = findFirst<MProduce>(runningScene());
                if (!panel || elapsed < kSettle)
                    return Visit::wait();
                const Result dropped =
                    dropIntoForge(panel, kSword, state->drop, std::string("the list shows no ") + kSword);
                if (dropped.kind != Result::kNext)
                    return dropped;
                state->level = playerData()["item"][kSword]["lv"].intOrZero();
                state->coins = userFigure("coin");
                return tapOn(panel, "onButtonProduce", 1.0);
            },
            roadkit::kStrokingSeconds)
        .then(
            "the server's reply",
            [&tour, self = action.get(), state](double elapsed) {
                auto* panel = findFirst<MProduce>(runningScene());
                if (!panel || elapsed < 0.3 || busy(panel))
                    return Visit::wait();
                Result result;
                if (refused(result))
                    return result;
                const long long level = playerData()["item"][kSword]["lv"].intOrZero();
                const long long coins = userFigure("coin");
                self->setFigures(figureChange("i10's level", state->level, level) + ", " +
                    figureChange("coins", state->coins, coins));
                if (coins >= state->coins)
                    return Visit::fail("no coins were paid");
                if (level != state->level + 1 && level != state->level)
                    return Visit::fail("the level jumped");
                // The server draws the forge's chance: a miss keeps the level.
                if (level == state->level)
                    self->setFigures(self->figures() + " (the chance missed)");
                tour.lookAt("blacksmith: after the forge", panel);
                return Visit::next();
            },
            kReplySeconds);
    tour.queueVisit(action);
    queueKeptClose(tour, containerOf(hud), "blacksmith: forge, closed");
}

// Horse feeding: the horse list's feed button hands its selected horse
// over; fed with gold, which always takes.
void queueHorseFeeding(VisitQueue& tour, CityCore* core, CCNode* hud)
{
    queueBuildingButtonVisit(tour, core, containerOf(hud), "samuri", {"onButtonHorse", "onButtonMerge"},
        "samurai base: horse feeding, kept", true);
    // Feeding hands over the horse picked in the list: with none, there is
    // no feeding to open.
    tour.markUnreachable("samurai base: horse feeding, kept", roadkit::lacksHorse);
    auto action = std::make_shared<Visit>("samurai base: a horse fed");
    action->needs(roadkit::lacksHorse);
    struct State {
        std::string horse;
        long long level = 0, gold = 0;
    };
    auto state = std::make_shared<State>();
    action
        ->then(
            "the gold feed button",
            [state](double elapsed) {
                auto* panel = findFirst<MHorseProduce>(runningScene());
                if (!panel || elapsed < kSettle)
                    return Visit::wait();
                state->horse = panel->slotUuid();
                if (state->horse.empty())
                    return Visit::fail("no horse in the slot");
                state->level = playerData()["item"][state->horse]["lv"].intOrZero();
                state->gold = userFigure("gold");
                return tapOn(panel, "onButtonProduceGold", elapsed);
            },
            kPanelSeconds)
        .then(
            "the server's reply",
            [&tour, self = action.get(), state](double elapsed) {
                auto* panel = findFirst<MHorseProduce>(runningScene());
                if (!panel || elapsed < 0.3 || busy(panel))
                    return Visit::wait();
                Result result;
                if (refused(result))
                    return result;
                const long long level = playerData()["item"][state->horse]["lv"].intOrZero();
                self->setFigures(figureChange(state->horse + "'s level", state->level, level) + ", " +
                    figureChange("gold", state->gold, userFigure("gold")));
                if (level != state->level + 1)
                    return Visit::fail("the horse's level did not rise");
                tour.lookAt("samurai base: after the feeding", panel);
                return Visit::next();
            },
            kReplySeconds);
    tour.queueVisit(action);
    queueKeptClose(tour, containerOf(hud), "samurai base: horse feeding, closed");
}

// Crest composing: the first crest, whose four pieces the veteran holds.
void queueCrestCompose(VisitQueue& tour, CityCore* core, CCNode* hud)
{
    queueBuildingButtonVisit(tour, core, containerOf(hud), "blacksmith", {"onButtonFamilyMark"},
        "blacksmith: crest composing, kept", true);
    auto action = std::make_shared<Visit>("blacksmith: a crest composed");
    action->needs([] {
        return playerData()["family_piece"]["910101"]["num"].intOrZero() > 0
            ? ""
            : "the player holds no piece of crest 910101";
    });
    struct State {
        long long crests = 0, pieces = 0;
    };
    auto state = std::make_shared<State>();
    action
        ->then(
            "the compose button",
            [state](double elapsed) {
                auto* panel = findFirst<MFamilyMarkCompose>(runningScene());
                if (!panel)
                    return Visit::wait();
                state->crests = countOf("family");
                state->pieces = playerData()["family_piece"]["910101"]["num"].intOrZero();
                return tapOn(panel, "onButtonCompose", elapsed);
            },
            kPanelSeconds)
        .then(
            "the server's reply",
            [&tour, self = action.get(), state](double elapsed) {
                auto* panel = findFirst<MFamilyMarkCompose>(runningScene());
                if (!panel || elapsed < 0.3 || busy(panel))
                    return Visit::wait();
                Result result;
                if (refused(result))
                    return result;
                const long long crests = countOf("family");
                self->setFigures(figureChange("crests", state->crests, crests) + ", " +
                    figureChange("pieces of the first", state->pieces,
                        playerData()["family_piece"]["910101"]["num"].intOrZero()));
                if (crests != state->crests + 1)
                    return Visit::fail("no crest was added");
                // Looked at as the finishing timeline plays.
                if (elapsed < 0.8)
                    return Visit::wait();
                tour.lookAt("blacksmith: after the composing", panel);
                return Visit::next();
            },
            kReplySeconds);
    tour.queueVisit(action);
    queueKeptClose(tour, containerOf(hud), "blacksmith: crest composing, closed");
}

// The bag: a samurai card used, its samurai revealed.
void queueSamuraiCard(VisitQueue& tour, CMMain* form)
{
    static const char* const kCardKey = "5f3a9c0e71b24d8a90c50015";
    auto action = std::make_shared<Visit>("bag: a samurai card used");
    action->needs([] { return roadkit::lacking("item", {kCardKey}); });
    struct State {
        double swipedAt = -1;
        long long samurai = 0, cards = 0;
        double cardSince = -1;
        bool cardLooked = false;
    };
    auto state = std::make_shared<State>();
    action->then("the main form's bag button", visits::tapFormStep(form, "onButtonBag"), kPanelSeconds)
        .then(
            "the card's cell",
            [](double elapsed) {
                CMBag* bag = findFirst<CMBag>(runningScene());
                if (!bag || elapsed < kSettle || busy(bag))
                    return Visit::wait();
                CCNode* found = itemCellButtonOf(bag->m_pItemList, kCardKey);
                if (!found)
                    return Visit::fail(std::string("no cell holds the card ") + kCardKey);
                roadkit::tap(found);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the use button",
            [state](double elapsed) {
                CMBag* bag = findFirst<CMBag>(runningScene());
                if (!bag || elapsed < 0.3)
                    return Visit::wait();
                if (bag->getSelectedKey() != kCardKey)
                    return Visit::fail("the tapped cell is not selected");
                state->samurai = countOf("samuri");
                state->cards = playerData()["item"][kCardKey]["num"].intOrZero();
                return tapOn(bag, "onButtonUse", 1.0);
            },
            kPanelSeconds)
        .then(
            "the reveal card",
            [&tour, state](double) {
                CMBag* bag = findFirst<CMBag>(runningScene());
                // The card is looked at while it shows; the success note is
                // answered once the reveal lets go of the window, as a
                // player would.
                if (CCNode* card = bag && !state->cardLooked ? bag->revealedCard() : nullptr) {
                    if (lookAtFadedIn(tour, "bag: the revealed samurai's card", card, state->cardSince)
                            .kind == Visit::Result::kNext)
                        state->cardLooked = true;
                    return Visit::wait();
                }
                if (NUIAlert* note = bag ? findFirst<NUIAlert>(bag) : nullptr) {
                    if (windowHeld())
                        return Visit::wait();
                    if (CCNode* ok = findFirst<CCMenuItem>(note))
                        roadkit::tap(ok);
                    else
                        note->removeFromParentAndCleanup(true);
                    return Visit::wait();
                }
                // A refusal stands above the bag.
                CCNode* above = bag ? bag->refusalShown() : nullptr;
                if (auto* refusal = dynamic_cast<NUIAlert*>(above))
                    return Visit::fail(std::string("a message box says \"") +
                        (refusal->getLabelText() ? refusal->getLabelText()->getString() : "") + "\"");
                return state->cardLooked && !windowHeld() ? Visit::next() : Visit::wait();
            },
            kReplySeconds)
        .then(
            "the server's figures",
            [self = action.get(), state](double) {
                return oneSamuraiMore(*self, state->samurai,
                    figureChange("cards", state->cards, playerData()["item"][kCardKey]["num"].intOrZero()));
            },
            kPanelSeconds)
        .then(
            "the bag's close",
            [](double) {
                CMBag* bag = findFirst<CMBag>(runningScene());
                if (!bag)
                    return Visit::next();
                // The success note first, then the reveal's end.
                if (NUIAlert* note = findFirst<NUIAlert>(bag)) {
                    if (CCNode* ok = findFirst<CCMenuItem>(note)) {
                        roadkit::tap(ok);
                        return Visit::wait();
                    }
                    note->removeFromParentAndCleanup(true);
                }
                if (busy(bag) || bag->revealedCard())
                    return Visit::wait();
                return visits::tapClose(bag, "onButtonCloseForm");
            },
            kReplySeconds);
    tour.queueVisit(action);
}

}  // namespace

void queueItemVisits(VisitQueue& tour, CityCore* core, CCNode* hud, CMMain* form)
{
    queueUpgradeSpeedUp(tour, core, hud);
    queueForge(tour, core, hud);
    queueHorseFeeding(tour, core, hud);
    queueCrestCompose(tour, core, hud);
    queueSamuraiCard(tour, form);
}
