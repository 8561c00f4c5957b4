// The bag's visits: a stack sold, a row unlocked, an item used and the
// temporary backpack's rewards taken, each tapped as a player would, its
// reply waited for and the server's figures compared before and after.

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
#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/base/CCTime.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "game/city/hud/CMMain.h"
#include "game/foundation/data/DatModule.h"
#include "game/shop/bag/CMBag.h"
#include "game/shop/gifts/CMBagReward.h"
#include "game/shop/shared/CardReveal.h"
#include "game/shop/shared/ItemCells.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelBinding.h"

using namespace engine;
using JsonBox::JsonValue;

using namespace roadkit;
using namespace visits;

namespace {

using Result = Visit::Result;

// The bag's cells built so far.
std::vector<CCNode*> bagCells(CMBag* bag)
{
    return builtItemCells(bag ? bag->m_pItemList : nullptr);
}

// The cell's button: the first menu item under it.
CCMenuItem* cellButton(CCNode* cell)
{
    return findFirst<CCMenuItem>(cell);
}

// The server's reply to a confirmed action in the bag: once the bag shows
// with no reply pending and the confirmation answered, a refusal's box
// ends the action; else `compare` reads the figures the reply brought.
visits::StepPoll bagReply(std::function<Result(CMBag* bag)> compare)
{
    return [compare](double) {
        CMBag* bag = findFirst<CMBag>(runningScene());
        Result result;
        if (!bag || busy(bag) || visits::confirmationOk())
            return Visit::wait();
        if (visits::refusedByBox(result))
            return result;
        return compare(bag);
    };
}

}  // namespace

CCNode* visits::cellOfStack(CMBag* bag, const std::string& key)
{
    for (CCNode* cell : bagCells(bag)) {
        CCMenuItem* button = cellButton(cell);
        auto* held = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr;
        if (held && key == held->getCString())
            return cell;
    }
    return nullptr;
}

visits::StepPoll visits::tapBagStackStep(std::function<std::string()> key, ListStrokes& strokes)
{
    return [key, &strokes](double elapsed) {
        CMBag* bag = findFirst<CMBag>(runningScene());
        if (!bag || elapsed < kSettle || busy(bag))
            return Visit::wait();
        const std::string stack = key();
        CCNode* cell = cellOfStack(bag, stack);
        if (!cell)
            return Visit::fail("no cell holds the stack " + stack);
        if (!strokeIntoView(bag->m_pItemList, cell, strokes))
            return strokes.strokes > 80 ? Visit::fail("the stack " + stack + "'s cell never came into view")
                                        : Visit::wait();
        roadkit::tap(cellButton(cell));
        return Visit::next();
    };
}

namespace {

// The bag's two actions share its figures; each opens and closes the bag.
struct BagState {
    double swipedAt = -1;
    long long coins = 0, stacks = 0, gold = 0, slots = 0;
    ListStrokes strokes, saleStrokes;
    bool bagTapped = false;
    std::string saleKey;
};

// The veteran's stack kept for the sale (a large experience card).
const char* const kSaleKey = "5f3a9c0e71b24d8a90c60000";

// The stack to sell: the veteran's kept one; else, for another player, a
// stack the bag's use button does not take (an experience or advancement
// card), else the stack worth least; never a worn item nor one that sells
// for nothing. "" when the player holds none.
std::string stackToSell()
{
    const JsonValue& items = playerData()["item"];
    if (items.objectOrEmpty().count(kSaleKey))
        return kSaleKey;
    std::string best;
    bool bestIsCard = false;
    long long bestWorth = 0;
    for (const auto& item : items.objectOrEmpty()) {
        bool worn = false;
        for (const auto& samurai : playerData()["samuri"].objectOrEmpty())
            for (const auto& slot : samurai.second["arm"].objectOrEmpty())
                worn = worn || slot.second.stringOrEmpty() == item.first;
        const JsonValue& row = itemTableRow(item.second["iid"].stringOrEmpty());
        const long long worth =
            std::atoll(row["sale"]["price"].stringOrEmpty().c_str()) * item.second["num"].intOrZero();
        if (worn || worth <= 0)
            continue;
        const std::string type = row["type"].stringOrEmpty();
        const bool card = type == "7" || type == "8";
        if (best.empty() || (card && !bestIsCard) || (card == bestIsCard && worth < bestWorth)) {
            best = item.first;
            bestIsCard = card;
            bestWorth = worth;
        }
    }
    return best;
}

// The bag: a stack sold.
void queueBagSale(VisitQueue& tour, CMMain* form, const std::shared_ptr<BagState>& state)
{
    auto sale = std::make_shared<Visit>("bag: a stack sold");
    sale->then(
            "the main form's bag button",
            [form, state](double) {
                if (state->saleKey.empty())
                    state->saleKey = stackToSell();
                if (state->saleKey.empty())
                    return Visit::skip("the player holds no stack that sells for coins");
                return tapFormButton(form, "onButtonBag", state->swipedAt) ? Visit::next() : Visit::wait();
            },
            kPanelSeconds)
        .then("the stack's cell", tapBagStackStep([state] { return state->saleKey; }, state->saleStrokes),
            kPanelSeconds * 4)
        .then("the sell button",
            tapButtonStep<CMBag>(onScreen<CMBag>(), "onButtonDiscard", "no sell button shows", 0.3,
                [state, picked = pickedIsSelected<CMBag>([state] { return state->saleKey; })](CMBag* bag) {
                    state->coins = userFigure("coin");
                    state->stacks = countOf("item");
                    return picked(bag);
                }),
            kPanelSeconds)
        .then("the sale's confirmation", visits::confirmStep(), kPanelSeconds)
        .then("the server's reply", bagReply([&tour, self = sale.get(), state](CMBag* bag) {
            const long long coins = userFigure("coin");
            const long long stacks = countOf("item");
            self->setFigures(figureChange("coins", state->coins, coins) + ", " +
                figureChange("stacks", state->stacks, stacks));
            if (playerData()["item"].objectOrEmpty().count(state->saleKey))
                return Visit::fail("the stack is still held");
            if (coins <= state->coins)
                return Visit::fail("no coins came for it");
            tour.lookAt("bag: after the sale", bag);
            return Visit::next();
        }),
            kReplySeconds)
        // Closed as a player leaves it: the unlock opens the bag itself, so
        // that a refused unlock closes what it opened.
        .then("the bag's close", visits::closeStep<CMBag>(), kPanelSeconds);
    tour.queueVisit(sale);
}

// The bag: the locked slot after the last bought, unlocked.
void queueBagUnlock(VisitQueue& tour, CMMain* form, const std::shared_ptr<BagState>& state)
{
    auto unlock = std::make_shared<Visit>("bag: a slot unlocked");
    unlock
        ->then(
            "the locked slot",
            [form, state](double elapsed) {
                CMBag* bag = findFirst<CMBag>(runningScene());
                if (!bag && !state->bagTapped)
                    state->bagTapped = tapFormButton(form, "onButtonBag", state->swipedAt);
                if (!bag || elapsed < kSettle || busy(bag))
                    return Visit::wait();
                // The bag lists at most its top number of slots, and no
                // lock once it holds that many: the bag is closed as it
                // would be after an unlock.
                if (CMBag::capacity() >= CMBag::kMostSlots) {
                    roadkit::tap(boundButton(bag, "onButtonCloseForm"));
                    return Visit::skip("the bag has all " + std::to_string(CMBag::kMostSlots) +
                        " slots it shows, none locked");
                }
                // The locked slots follow the items: the first one built,
                // else the last row, is brought into view before the tap.
                CCNode* locked = nullptr;
                for (CCNode* cell : bagCells(bag)) {
                    if (!locked && isItemCellLocked(cell) && cellButton(cell))
                        locked = cell;
                }
                CCArray* rows = bag->m_pItemList->getContainer()->getChildren();
                CCNode* last = rows && rows->count() > 0
                    ? static_cast<CCNode*>(rows->objectAtIndex(rows->count() - 1))
                    : nullptr;
                if (!locked && !last)
                    return Visit::fail("the bag has no rows");
                if (!strokeIntoView(bag->m_pItemList, locked ? locked : last, state->strokes)) {
                    if (state->strokes.strokes > 80)
                        return Visit::fail("the locked slot never scrolled into view");
                    return Visit::wait();
                }
                if (!locked || !shown(locked))
                    return Visit::wait();
                state->gold = userFigure("gold");
                state->coins = userFigure("coin");
                state->slots = CMBag::capacity();
                roadkit::tap(cellButton(locked));
                return Visit::next();
            },
            120)
        .then("the unlock's confirmation", visits::confirmStep(), kPanelSeconds)
        .then("the server's reply", bagReply([&tour, self = unlock.get(), state](CMBag* bag) {
            const long long slots = CMBag::capacity();
            self->setFigures(figureChange("slots", state->slots, slots) + ", " +
                figureChange("coins", state->coins, userFigure("coin")) + ", " +
                figureChange("gold", state->gold, userFigure("gold")));
            if (slots != state->slots + 1)
                return Visit::fail("the slots did not grow by one");
            tour.lookAt("bag: after the unlock", bag);
            return Visit::next();
        }),
            kReplySeconds)
        .then("the bag's close", visits::closeStep<CMBag>(), kPanelSeconds);
    tour.queueVisit(unlock);
}

}  // namespace

// The bag: a stack sold, then the locked slot after the last bought.
void queueBagSaleAndUnlock(VisitQueue& tour, CMMain* form)
{
    auto state = std::make_shared<BagState>();
    queueBagSale(tour, form, state);
    queueBagUnlock(tour, form, state);
}

namespace {

// The count of the bag's entry `key` the server keeps (0 when it has gone)
// and how many samurai it keeps; false when the record cannot be read.
bool keptStack(const std::string& key, long long& count, long long& samurai)
{
    const std::shared_ptr<JsonValue> record = serverRecord();
    if (!record)
        return false;
    if (!ledgerFigureAt(*record, "item." + key + ".num", count))
        count = 0;
    samurai = static_cast<long long>((*record)["samuri"].objectOrEmpty().size());
    return true;
}

// The stack the bag's use button spends itself (type 4: a chest, a voucher,
// a samurai card), "" when the player holds none; any other item the button
// hands to another panel or sends elsewhere.
std::string stackTheBagUses()
{
    for (const auto& item : playerData()["item"].objectOrEmpty())
        if (itemTableRow(item.second["iid"].stringOrEmpty())["type"].stringOrEmpty() == "4")
            return item.first;
    return "";
}

struct BagUse {
    std::string key, iid;
    long long kept = 0, samurai = 0;
    bool bringsSamurai = false;
    double swipedAt = -1;
    ListStrokes strokes;
};

// What the use took: done only once the server's record keeps one less of
// the stack (and, for a samurai card, one samurai more).
visits::StepPoll bagUseTaken(Visit* action, const std::shared_ptr<BagUse>& state)
{
    return [action, state](double elapsed) {
        CMBag* bag = findFirst<CMBag>(runningScene());
        if (!bag || elapsed < 0.5 || busy(bag) || replyPending())
            return Visit::wait();
        long long kept = 0, samurai = 0;
        if (!keptStack(state->key, kept, samurai))
            return Visit::fail("the server's record cannot be read");
        std::string note;
        shownAlert(&note);
        action->setFigures("item " + state->iid + " " + figureChange("kept", state->kept, kept) +
            (state->bringsSamurai ? ", " + figureChange("samurai", state->samurai, samurai) : "") +
            (note.empty() ? "" : ", the bag says \"" + note + "\""));
        const bool taken = kept == state->kept - 1;
        runLedger().note("bag: an item used",
            tapDifference("the bag's use button on item " + state->iid, taken, !note.empty()));
        if (!taken)
            return Visit::fail("the server keeps " + std::to_string(kept) + " of item " + state->iid +
                " (held " + std::to_string(state->kept) + ")" + (note.empty() ? "" : ": " + note));
        if (state->bringsSamurai && samurai != state->samurai + 1)
            return Visit::fail("the samurai card brought no samurai on the server");
        return Visit::next();
    };
}

// A samurai card's reveal on the bag: its effect, or the card it shows.
bool revealPlaying(CMBag* bag)
{
    for (int slot = 0; slot < RevealEffects::kSlots; ++slot)
        if (bag->getChildByTag(RevealEffects::kFirstTag + slot))
            return true;
    return bag->revealedCard() != nullptr;
}

// The use's note pictured once a samurai card's reveal, which plays over
// it, has gone (the bag holds its loading overlay until then); no note
// after a while is no note to see.
visits::StepPoll useNotePictured(VisitQueue& tour)
{
    return [&tour](double elapsed) {
        if (replyPending())
            return Visit::wait();
        if (!shownAlert(nullptr))
            return elapsed < 1.0 ? Visit::wait() : Visit::next();
        CMBag* bag = findFirst<CMBag>(runningScene());
        if (bag && (busy(bag) || revealPlaying(bag)))
            return Visit::wait();
        tour.noteScreen("bag: the use's note", "");
        return Visit::next();
    };
}

// The note the use shows, closed with its button; then, once the card's
// effect is over, the bag is looked at.
visits::StepPoll useNoteClosed(VisitQueue& tour)
{
    return [&tour, tappedAt = -1.0, clearSince = -1.0](double) mutable {
        const double now = gameSeconds();
        CCNode* note = shownAlert(nullptr);
        if (!note) {
            CMBag* bag = findFirst<CMBag>(runningScene());
            if (clearSince < 0)
                clearSince = now;
            if (bag && (busy(bag) || now - clearSince < 1.5))
                return Visit::wait();
            if (bag)
                tour.lookAt("bag: after an item used", bag);
            return Visit::next();
        }
        clearSince = -1;
        if (tappedAt >= 0 && now - tappedAt < 1.0)
            return Visit::wait();
        CCNode* button = firstButton(note);
        if (!button)
            return Visit::fail("the use's note shows no button");
        tappedAt = now;
        roadkit::tap(button);
        return Visit::wait();
    };
}

}  // namespace

// The bag: an item the bag uses itself taken with its use button; the
// action is done only when the server keeps one less of it.
void queueBagUse(VisitQueue& tour, CMMain* form)
{
    auto use = std::make_shared<Visit>("bag: an item used with its use button");
    auto state = std::make_shared<BagUse>();
    use->needs([state] {
        state->key = stackTheBagUses();
        state->iid = playerData()["item"][state->key]["iid"].stringOrEmpty();
        state->bringsSamurai = itemTableRow(state->iid)["equip"]["subtype"].stringOrEmpty() == "9";
        return state->key.empty() ? "the player holds no item the bag's use button spends itself"
                                  : std::string();
    });
    use->then(
           "the main form's bag button",
           [form, state](double) {
               return tapFormButton(form, "onButtonBag", state->swipedAt) ? Visit::next() : Visit::wait();
           },
           kPanelSeconds)
        .then("the item's cell", tapBagStackStep([state] { return state->key; }, state->strokes),
            kPanelSeconds * 4)
        .then("the use button",
            tapButtonStep<CMBag>(onScreen<CMBag>(), "onButtonUse", "no use button shows", 0.3,
                [state, picked = pickedIsSelected<CMBag>([state] { return state->key; })](CMBag* bag) {
                    if (!keptStack(state->key, state->kept, state->samurai))
                        return std::string("the server's record cannot be read");
                    return state->kept < 1 ? "the server keeps no item " + state->iid + " in the stack"
                                           : picked(bag);
                }),
            kPanelSeconds)
        .then("the use's note pictured", useNotePictured(tour), kReplySeconds)
        .then("what the use took", bagUseTaken(use.get(), state), kReplySeconds)
        .then("the use's note closed, the bag looked at", useNoteClosed(tour), kPanelSeconds)
        .then("the bag's close", visits::closeStep<CMBag>(), kPanelSeconds);
    tour.queueVisit(use);
}

// The temporary backpack: the entry picked from the start taken into
// the bag.
void queueBackpackTake(VisitQueue& tour, CMMain* form)
{
    auto action = std::make_shared<Visit>("temporary backpack: a reward taken");
    action->needs([form] {
        const std::string lacks = roadkit::formLacks(form, "onButtonBagReward", "temporary backpack");
        if (!lacks.empty())
            return lacks;
        // A new player's backpack is reachable before anything waits in it.
        return playerData()["tmp_backpack"].objectOrEmpty().empty()
            ? std::string("no reward waits in the temporary backpack")
            : std::string();
    });
    struct State {
        double swipedAt = -1;
        long long waiting = 0, stacks = 0;
        std::string key;
    };
    auto state = std::make_shared<State>();
    action
        ->then("the main form's temporary backpack button", visits::tapFormStep(form, "onButtonBagReward"),
            kPanelSeconds)
        .then(
            "the take button",
            [state](double elapsed) {
                auto* panel = findFirst<CMBagReward>(runningScene());
                if (!panel || elapsed < kSettle || busy(panel))
                    return Visit::wait();
                if (panel->getSelectedKeys().empty())
                    return Visit::fail("no reward is picked");
                CCNode* take = boundButton(panel, "onButtonTake");
                if (!take)
                    return Visit::fail("no take button shows");
                state->key = panel->getSelectedKeys().front();
                state->waiting = countOf("tmp_backpack");
                state->stacks = countOf("item");
                roadkit::tap(take);
                return Visit::next();
            },
            kPanelSeconds)
        .then("the server's reply",
            visits::replyStep<CMBagReward>([&tour, self = action.get(), state](CMBagReward* panel) {
                const long long waiting = countOf("tmp_backpack");
                const long long stacks = countOf("item");
                self->setFigures(figureChange("waiting rewards", state->waiting, waiting) + ", " +
                    figureChange("bag stacks", state->stacks, stacks));
                if (waiting != state->waiting - 1 ||
                    playerData()["tmp_backpack"].objectOrEmpty().count(state->key))
                    return Visit::fail("the reward still waits");
                if (stacks <= state->stacks)
                    return Visit::fail("the bag holds no new stack");
                tour.lookAt("temporary backpack: after the take", panel);
                return visits::tapClose(panel, "onButtonCloseForm");
            }),
            kReplySeconds);
    tour.queueVisit(action);
}
