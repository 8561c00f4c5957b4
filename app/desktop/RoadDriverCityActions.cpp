// The actions the tour does in the city's panels, each tapped as a player
// would, its reply waited for and the server's figures compared before and
// after.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/RoadDriver.h"
#include "app/desktop/TourAction.h"
#include "app/desktop/TourNodes.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/base/CCTime.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHud.h"
#include "game/city/scene/CityCore.h"
#include "game/equipment/MFamilyMarkSmelt.h"
#include "game/equipment/MProduceEvolution.h"
#include "game/equipment/MTempleTech.h"
#include "game/foundation/data/DatModule.h"
#include "game/shop/CMBag.h"
#include "game/shop/CMBagReward.h"
#include "game/shop/CMStore.h"
#include "game/shop/CMStoreSamuri.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGHPages.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelBinding.h"

using namespace engine;
using JsonBox::JsonValue;

using tour::bindingOf;
using tour::boundButton;
using tour::busy;
using tour::countOf;
using tour::eachChild;
using tour::findFirst;
using tour::gameSeconds;
using tour::kPanelSeconds;
using tour::kReplySeconds;
using tour::kSettle;
using tour::ListStrokes;
using tour::playerData;
using tour::replyPending;
using tour::runningScene;
using tour::shown;
using tour::shownAlert;
using tour::strokeIntoView;
using tour::tapFormButton;
using tour::userFigure;

namespace {

using Result = TourAction::Result;

// A step failing on a message box: the refusal the server or the panel gave.
bool refused(Result& result)
{
    // The result is written only when a message box is shown, so the caller may use it only after
    // a true return, and then returns it at once to end its step with the box's text.
    std::string text;
    if (!shownAlert(&text))
        return false;
    result = tour::refusal(text);
    return true;
}

// The bag's cells built so far: each row's content holds four.
std::vector<CCNode*> bagCells(CMBag* bag)
{
    // The cells come in list order, row by row and by tag within a row. A row with fewer cells
    // adds just those it has, and a missing bag or list gives an empty vector. The pointers are
    // meant for the current poll only, since the list may build its rows anew.
    std::vector<CCNode*> cells;
    CCNode* container = bag && bag->m_pItemList ? bag->m_pItemList->getContainer() : nullptr;
    eachChild(container, [&](CCNode* row) {
        CCNode* content = row->getChildByTag(0);
        for (int i = 0; content && i < CMBag::kCellsPerRow; ++i)
            if (CCNode* cell = content->getChildByTag(i))
                cells.push_back(cell);
    });
    return cells;
}

// The cell's button: the first menu item under it.
CCMenuItem* cellButton(CCNode* cell)
{
    return findFirst<CCMenuItem>(cell);
}

// The OK button of the confirmation box shown, null while none is.
CCNode* confirmationOk()
{
    // A hidden box counts as none. The steps use this both ways: to find the button to tap, and
    // afterwards to see that the box has gone before they judge the reply.
    NUIAlertView* box = findFirst<NUIAlertView>(runningScene());
    if (!box || !shown(box))
        return nullptr;
    if (CCNode* ok = boundButton(box, "onButtonOk"))
        return ok;
    // A box without a button bound to that name is answered with the first menu item found in it.
    return findFirst<CCMenuItem>(box);
}

// The evolution list's cell holding the item `uuid`; null when none shows it.
CCNode* evolutionCell(MProduceEvolution* panel, const std::string& uuid)
{
    // Walks each row's cells at tags 0 to 2, then the holder at tag 3 and the slot at tag 6. The
    // item's uuid is the string kept as user object on the slot's draggable icon. What is returned
    // is the slot itself, the node a drag has to start from, and hidden slots are passed over.
    CCNode* container = panel->getItemList() ? panel->getItemList()->getContainer() : nullptr;
    CCNode* found = nullptr;
    eachChild(container, [&](CCNode* row) {
        for (int tag = 0; tag < 3 && !found; ++tag) {
            CCNode* cell = row->getChildByTag(tag);
            CCNode* holder = cell ? cell->getChildByTag(3) : nullptr;
            auto* slot = dynamic_cast<HGDroppableMenuItemImage*>(holder ? holder->getChildByTag(6) : nullptr);
            CCNode* icon = slot && slot->isVisible() ? slot->getDraggable() : nullptr;
            CCString* text = icon ? dynamic_cast<CCString*>(icon->getUserObject()) : nullptr;
            if (text && uuid == text->getCString())
                found = slot;
        }
    });
    return found;
}

// The drag between list and slot needs both ends in world coordinates, as the two nodes have
// different parents. A node of 100 by 80 gives its local point (50, 40), converted to world space.
CCPoint centreOf(CCNode* node)
{
    const CCSize size = node->getContentSize();
    return node->convertToWorldSpace(CCPoint(size.width * 0.5f, size.height * 0.5f));
}

}  // namespace

// Wraps the action in a visit whose act is called until it returns true. The visit holds the
// shared pointer, which keeps the action alive for steps that capture it as a plain pointer. Both
// helper values are shared pointers too, so that copies of the visit's function work on the same
// state.
void RoadDriver::queueAction(const std::shared_ptr<TourAction>& action)
{
    TourVisit visit;
    visit.name = action->what();
    // The city's panels before the action: what a failed or skipped one
    // leaves open would cover the next action's taps.
    auto before = std::make_shared<std::vector<CCNode*>>();
    auto started = std::make_shared<bool>(false);
    visit.act = [this, action, before, started] {
        CityHud* hud = findFirst<CityHud>(runningScene());
        // The children are noted at the first poll and not at queueing time, because earlier
        // visits will have opened and closed panels by then. A panel kept open for this action is
        // thus among those noted and survives the clean-up below.
        if (!*started) {
            *started = true;
            eachChild(hud, [&](CCNode* child) { before->push_back(child); });
            // The visit before may have been asked to keep a panel open and not got it; the action
            // is then skipped with that reason, before any of its steps can fail for want of the
            // panel.
            if (!m_keptMissing.empty())
                action->skipWith("its panel did not open (" + m_keptMissing + ")");
        }
        if (!action->poll(gameSeconds()))
            return false;
        // Reported before the clean-up, so a message box left by a failure is closed first and the
        // panels under it after.
        reportAction(*action);
        // An action that passed is left alone: its own steps, or a closing visit queued after it,
        // deal with its panels.
        if (action->failed() || action->skipped()) {
            // Gathered first and removed afterwards, since removing a child changes the very list
            // being walked. The main form, hidden children and those noted at the start stay. The
            // noted pointers are only compared, never followed, so one whose panel has since gone
            // does no harm here.
            std::vector<CCNode*> left;
            eachChild(hud, [&](CCNode* child) {
                if (child->isVisible() && !dynamic_cast<CMMain*>(child) &&
                    std::find(before->begin(), before->end(), child) == before->end())
                    left.push_back(child);
            });
            for (CCNode* panel : left)
                panel->removeFromParentAndCleanup(true);
        }
        return true;
    };
    m_visits.push_back(visit);
}

// Each ended action is printed and counted, but only a failed one goes on to be recorded as a
// panel with a fault. A skipped action therefore leaves its line in the output and nothing among
// the faults.
void RoadDriver::reportAction(const TourAction& action)
{
    std::fputs(tourActionLine(action).c_str(), stdout);
    // Flushed at once, so the line is out even if the program stops during a later action.
    std::fflush(stdout);
    ++m_actionsEnded;
    if (!action.failed())
        return;
    TourPanel record;
    record.name = "action " + action.what();
    record.faults.push_back("action failed: " + action.why());
    m_tourPanels.push_back(record);
    // A message box the action left is closed for the tour to go on.
    if (CCNode* alert = shownAlert())
        alert->removeFromParentAndCleanup(true);
}

// Meant to be called at every poll while the card is there. The caller starts since below zero;
// the first call sets it to the current time, and the look happens once 0.4 seconds have passed.
// First seen at 12.0, the card is refused at 12.3 and looked at by 12.5.
bool RoadDriver::lookAtFadedIn(const std::string& name, CCNode* card, double& since)
{
    const double now = gameSeconds();
    if (since < 0)
        since = now;
    if (now - since < 0.4)
        return false;
    lookAt(name, card, m_passLog);
    return true;
}

// Only queues: the steps run later, long after this function has returned. The form and the HUD
// are captured as plain pointers, so both must outlive the queued visits, while panels are
// searched for at each poll. The order of the blocks matters where a panel is kept open for the
// action behind it and closed by the visit after that.
void RoadDriver::queueCityActions(CityCore* core, CCNode* hud, CCNode* formNode)
{
    CMMain* form = dynamic_cast<CMMain*>(formNode);

    // The store: a samurai bought on its samurai page and revealed.
    {
        auto action = std::make_shared<TourAction>("store: a samurai bought and revealed");
        struct State {
            double swipedAt = -1;
            long long samurai = 0, coins = 0, gold = 0, vouchers = 0;
            int slot = 0;
            double cardSince = -1;
        };
        // Holds the figures from before the purchase for the step that compares them, together
        // with the times that must last from one poll to the next.
        auto state = std::make_shared<State>();
        action
            ->then(
                "the main form's store button",
                [form, state](double) {
                    // The time of the form's swipe is kept in the state, since the tap may take
                    // several polls to come about and each call must know what the last one did.
                    return tapFormButton(form, "onButtonStore", state->swipedAt) ? TourAction::next()
                                                                                 : TourAction::wait();
                },
                kPanelSeconds)
            .then(
                "the store's samurai page",
                [state](double elapsed) {
                    CMStore* store = findFirst<CMStore>(runningScene());
                    // The cast also checks the page: while the store shows another one it yields
                    // null and the step waits.
                    auto* page = store ? dynamic_cast<CMStoreSamuri*>(store->currentPage()) : nullptr;
                    if (!page || elapsed < kSettle || replyPending())
                        return TourAction::wait();
                    if (!store->m_pButtonPurchase || !shown(store->m_pButtonPurchase))
                        return TourAction::fail("no buy button shows");
                    // Everything is read before the tap, because the reply overwrites the player's
                    // data. The slot is stored as well, so that the vouchers are counted for the
                    // same slot before and after even if the selection changes.
                    state->samurai = countOf("samuri");
                    state->coins = userFigure("coin");
                    state->gold = userFigure("gold");
                    state->slot = page->getSelectedSlot();
                    state->vouchers = CMStoreSamuri::voucherCount(state->slot);
                    tour::tap(store->m_pButtonPurchase);
                    return TourAction::next();
                },
                kPanelSeconds)
            .then(
                "the reveal card",
                [this, state](double) {
                    Result result;
                    // Asked before the card is looked for: after a refusal no card comes, and the
                    // step would otherwise wait out its time and lose the reason.
                    if (refused(result))
                        return result;
                    CMStore* store = findFirst<CMStore>(runningScene());
                    CCNode* card = store ? store->getChildByTag(CMStoreSamuri::kCardTag) : nullptr;
                    if (!card)
                        return TourAction::wait();
                    return lookAtFadedIn("store: the revealed samurai's card", card, state->cardSince)
                        ? TourAction::next()
                        : TourAction::wait();
                },
                kReplySeconds)
            .then(
                "the server's figures",
                [self = action.get(), state](double) {
                    // The action is captured as a plain pointer because the step belongs to it; a
                    // shared pointer here would make the action hold itself.
                    const long long samurai = countOf("samuri");
                    // Set before the check below, so that a failed action has its figures too.
                    self->setFigures(figureChange("samurai", state->samurai, samurai) + ", " +
                        figureChange("coins", state->coins, userFigure("coin")) + ", " +
                        figureChange("gold", state->gold, userFigure("gold")) + ", " +
                        figureChange("vouchers", state->vouchers, CMStoreSamuri::voucherCount(state->slot)));
                    // Exactly one more is asked for: 41 to 42 passes, while 41 to 41 or 41 to 43
                    // fails with both numbers in the reason. Coins, gold and vouchers are only
                    // reported, as the price may be paid in any of them.
                    if (samurai != state->samurai + 1)
                        return TourAction::fail("the samurai count went " + std::to_string(state->samurai) +
                            " -> " + std::to_string(samurai));
                    return TourAction::next();
                },
                kPanelSeconds)
            .then(
                "the store's close",
                [](double) {
                    CMStore* store = findFirst<CMStore>(runningScene());
                    // A store that has already gone counts as closed.
                    if (!store)
                        return TourAction::next();
                    // The reveal's effect holds the store until it is done.
                    if (store->getChildByTag(CMStore::kOverlayTag) ||
                        store->getChildByTag(CMStoreSamuri::kCardTag))
                        return TourAction::wait();
                    CCNode* close = boundButton(store, "onButtonCloseView");
                    if (!close)
                        return TourAction::fail("no close button");
                    tour::tap(close);
                    return TourAction::next();
                },
                kReplySeconds);
        queueAction(action);
    }
    // The bag: a stack sold, then the locked slot after the last bought.
    {
        // The veteran's stack kept for the sale (a large experience card).
        static const char* const kSaleKey = "5f3a9c0e71b24d8a90c60000";
        auto sale = std::make_shared<TourAction>("bag: a stack sold");
        // One State serves both bag actions. The unlock goes on with the swipe time the sale left
        // behind, and takes its own coins, gold and slots before its tap.
        struct State {
            double swipedAt = -1;
            long long coins = 0, stacks = 0, gold = 0, slots = 0;
            ListStrokes strokes;
            bool bagTapped = false;
        };
        auto state = std::make_shared<State>();
        sale->then(
                "the main form's bag button",
                [form, state](double) {
                    // Asked before the bag is opened, so a player without the stack skips the sale
                    // with nothing on screen to clear away.
                    if (!playerData()["item"].objectOrEmpty().count(kSaleKey))
                        return TourAction::skip(std::string("the player holds no stack ") + kSaleKey);
                    return tapFormButton(form, "onButtonBag", state->swipedAt) ? TourAction::next()
                                                                               : TourAction::wait();
                },
                kPanelSeconds)
            .then(
                "the stack's cell",
                [state](double elapsed) {
                    CMBag* bag = findFirst<CMBag>(runningScene());
                    if (!bag || elapsed < kSettle || busy(bag))
                        return TourAction::wait();
                    // The button of each cell carries its stack's key as a string in its user
                    // object; an empty or locked cell without one is passed over. The list is
                    // searched only once the bag has settled, so finding no match is a failure and
                    // not a reason to wait.
                    for (CCNode* cell : bagCells(bag)) {
                        CCMenuItem* button = cellButton(cell);
                        auto* key = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr;
                        if (key && std::string(key->getCString()) == kSaleKey) {
                            tour::tap(button);
                            return TourAction::next();
                        }
                    }
                    return TourAction::fail(std::string("no cell holds the stack ") + kSaleKey);
                },
                kPanelSeconds)
            .then(
                "the sell button",
                [state](double elapsed) {
                    CMBag* bag = findFirst<CMBag>(runningScene());
                    if (!bag || elapsed < 0.3)
                        return TourAction::wait();
                    // Guards the sale: the sell button acts on the bag's selection, so if the tap
                    // had picked another cell, going on would sell the wrong stack.
                    if (bag->getSelectedKey() != kSaleKey)
                        return TourAction::fail("the tapped cell is not selected");
                    CCNode* sell = boundButton(bag, "onButtonDiscard");
                    if (!sell)
                        return TourAction::fail("no sell button shows");
                    // Taken before the sell button is tapped, though the sale itself goes out only
                    // with the confirmation.
                    state->coins = userFigure("coin");
                    state->stacks = countOf("item");
                    tour::tap(sell);
                    return TourAction::next();
                },
                kPanelSeconds)
            .then(
                "the sale's confirmation",
                [](double elapsed) {
                    CCNode* ok = confirmationOk();
                    if (!ok || elapsed < kSettle)
                        return TourAction::wait();
                    tour::tap(ok);
                    return TourAction::next();
                },
                kPanelSeconds)
            .then(
                "the server's reply",
                [this, self = sale.get(), state](double) {
                    CMBag* bag = findFirst<CMBag>(runningScene());
                    Result result;
                    // The reply is judged only when nothing is pending and the confirmation has
                    // gone. Read any sooner, the data would still hold the stack and the sale
                    // would look like a failure.
                    if (!bag || busy(bag) || confirmationOk())
                        return TourAction::wait();
                    if (refused(result))
                        return result;
                    const long long coins = userFigure("coin");
                    const long long stacks = countOf("item");
                    self->setFigures(figureChange("coins", state->coins, coins) + ", " +
                        figureChange("stacks", state->stacks, stacks));
                    // Two separate proofs of a sale: the key has left the player's items, and the
                    // coins have risen. The number of stacks is reported without being tested.
                    if (playerData()["item"].objectOrEmpty().count(kSaleKey))
                        return TourAction::fail("the stack is still held");
                    if (coins <= state->coins)
                        return TourAction::fail("no coins came for it");
                    lookAt("bag: after the sale", bag, m_passLog);
                    return TourAction::next();
                },
                kReplySeconds);
        queueAction(sale);

        auto unlock = std::make_shared<TourAction>("bag: a slot unlocked");
        unlock
            ->then(
                "the locked slot",
                [form, state](double elapsed) {
                    CMBag* bag = findFirst<CMBag>(runningScene());
                    // The sale skipped leaves the bag to be opened here.
                    if (!bag && !state->bagTapped)
                        state->bagTapped = tapFormButton(form, "onButtonBag", state->swipedAt);
                    if (!bag || elapsed < kSettle || busy(bag))
                        return TourAction::wait();
                    // The bag lists at most its top number of slots, and no
                    // lock once it holds that many: the bag is closed as it
                    // would be after an unlock.
                    if (playerData()["user"]["bag"].intOrZero() >= CMBag::kMostSlots) {
                        // Closed here because the skip ends the action, and its last step, which
                        // would have closed the bag, is not reached.
                        tour::tap(boundButton(bag, "onButtonCloseForm"));
                        return TourAction::skip("the bag has all " + std::to_string(CMBag::kMostSlots) +
                            " slots it shows, none locked");
                    }
                    // The locked slots follow the items: the first one built,
                    // else the last row, is brought into view before the tap.
                    CCNode* locked = nullptr;
                    // The lock is the child at tag 7, and a cell counts as locked only while that
                    // child is visible. The first such cell in list order wins, and it must have a
                    // button to tap.
                    for (CCNode* cell : bagCells(bag)) {
                        CCNode* lock = cell->getChildByTag(7);
                        if (!locked && lock && lock->isVisible() && cellButton(cell))
                            locked = cell;
                    }
                    CCArray* rows = bag->m_pItemList->getContainer()->getChildren();
                    // The last row is only a target to scroll to while no locked cell is built
                    // yet; it is never tapped.
                    CCNode* last = rows && rows->count() > 0
                        ? static_cast<CCNode*>(rows->objectAtIndex(rows->count() - 1))
                        : nullptr;
                    if (!locked && !last)
                        return TourAction::fail("the bag has no rows");
                    // Each poll moves the list a little and looks again, with the stroke count
                    // kept in the state. More than 80 strokes without success end the step as a
                    // failure.
                    if (!strokeIntoView(bag->m_pItemList, locked ? locked : last, state->strokes)) {
                        if (state->strokes.strokes > 80)
                            return TourAction::fail("the locked slot never scrolled into view");
                        return TourAction::wait();
                    }
                    // With the last row in view but no locked cell found, the step waits, and the
                    // next poll searches the cells again, including those built in the meantime.
                    if (!locked || !shown(locked))
                        return TourAction::wait();
                    state->gold = userFigure("gold");
                    state->coins = userFigure("coin");
                    state->slots = playerData()["user"]["bag"].intOrZero();
                    // The tap goes to the cell's button and not to the cell, which is only its
                    // container.
                    tour::tap(cellButton(locked));
                    return TourAction::next();
                },
                120)
            .then(
                "the unlock's confirmation",
                [](double elapsed) {
                    CCNode* ok = confirmationOk();
                    if (!ok || elapsed < kSettle)
                        return TourAction::wait();
                    tour::tap(ok);
                    return TourAction::next();
                },
                kPanelSeconds)
            .then(
                "the server's reply",
                [this, self = unlock.get(), state](double) {
                    CMBag* bag = findFirst<CMBag>(runningScene());
                    Result result;
                    if (!bag || busy(bag) || confirmationOk())
                        return TourAction::wait();
                    if (refused(result))
                        return result;
                    // The slot count is the user's "bag" figure. It must grow by exactly one, so
                    // 60 has to become 61; what was paid for it, in coins or gold, is only
                    // reported.
                    const long long slots = playerData()["user"]["bag"].intOrZero();
                    self->setFigures(figureChange("slots", state->slots, slots) + ", " +
                        figureChange("coins", state->coins, userFigure("coin")) + ", " +
                        figureChange("gold", state->gold, userFigure("gold")));
                    if (slots != state->slots + 1)
                        return TourAction::fail("the slots did not grow by one");
                    lookAt("bag: after the unlock", bag, m_passLog);
                    return TourAction::next();
                },
                kReplySeconds)
            .then(
                "the bag's close",
                [](double) {
                    CMBag* bag = findFirst<CMBag>(runningScene());
                    if (!bag)
                        return TourAction::next();
                    CCNode* close = boundButton(bag, "onButtonCloseForm");
                    if (!close)
                        return TourAction::fail("no close button");
                    tour::tap(close);
                    return TourAction::next();
                },
                kPanelSeconds);
        queueAction(unlock);
    }
    // The blacksmith's evolution: two pieces of one kind dropped into its
    // slots, then evolved. The panel is opened and looked at by a visit
    // that keeps it open for the action, and closed after it.
    {
        // Wrapped in a function because the visits ask for their container when they run.
        auto onHud = [hud]() -> CCNode* { return hud; };
        queueBuildingButtonVisit(
            core, onHud, "blacksmith", {"onButtonEvolution"}, "blacksmith: evolution, kept", true);
        // The veteran's two unevolved swords above level 19, neither worn.
        static const char* const kPieces[] = {"e1", "e2"};
        auto action = std::make_shared<TourAction>("blacksmith: an evolution of e1 with e2");
        // Checked by name because both steps below rely on these two items; without either, there
        // is nothing to drop.
        action->needs([] { return tour::lacking("item", {kPieces[0], kPieces[1]}); });
        struct State {
            long long coins = 0, gold = 0, stacks = 0, level = 0;
        };
        auto state = std::make_shared<State>();
        // Adds one step per slot: e1 goes into slot 1 and e2 into slot 2. The slot number is
        // captured by value, and each step gets its own drop time and strokes, so the second
        // starts fresh.
        for (int slot = 1; slot <= 2; ++slot) {
            auto dropped = std::make_shared<double>(-1);
            auto strokes = std::make_shared<ListStrokes>();
            action->then(
                std::string("dropping ") + kPieces[slot - 1] + " into slot " + std::to_string(slot),
                [slot, dropped, strokes](double elapsed) {
                    auto* panel = findFirst<MProduceEvolution>(runningScene());
                    if (!panel || elapsed < kSettle)
                        return TourAction::wait();
                    const char* uuid = kPieces[slot - 1];
                    // The step has two phases, told apart by the drop time. While it is negative
                    // the cell is searched for, scrolled into view and dragged; afterwards the
                    // drag is not repeated and only its outcome is checked.
                    if (*dropped < 0) {
                        CCNode* cell = evolutionCell(panel, uuid);
                        if (!cell)
                            return TourAction::fail("the list shows no " + std::string(uuid));
                        if (!strokeIntoView(panel->getItemList(), cell, *strokes) || !shown(cell))
                            return TourAction::wait();
                        tour::drag(centreOf(cell), centreOf(panel->slot(slot)));
                        *dropped = gameSeconds();
                        return TourAction::wait();
                    }
                    // A refusal is looked for before the wait, so a piece the panel turns down
                    // ends the step with the panel's own words.
                    Result result;
                    if (refused(result))
                        return result;
                    // The preview follows half a second after the drop.
                    if (gameSeconds() - *dropped < 0.7)
                        return TourAction::wait();
                    // The slot is asked what it holds, since a drag that missed would leave it
                    // empty or with another piece. The reason quotes what was found.
                    if (panel->slotUuid(slot) != uuid)
                        return TourAction::fail("the slot holds \"" + panel->slotUuid(slot) + "\"");
                    return TourAction::next();
                },
                tour::kStrokingSeconds);
        }
        action
            ->then(
                "the evolve button",
                [state](double) {
                    auto* panel = findFirst<MProduceEvolution>(runningScene());
                    CCNode* evolve = panel ? boundButton(panel, "onButtonEvolution") : nullptr;
                    if (!evolve)
                        return TourAction::fail("no evolve button shows");
                    state->coins = userFigure("coin");
                    state->gold = userFigure("gold");
                    state->stacks = countOf("item");
                    // The level is read from e1, the piece in slot 1, which is the one the
                    // evolution is to raise; e2 shows only in the number of stacks.
                    state->level = playerData()["item"]["e1"]["evolution"]["lv"].intOrZero();
                    tour::tap(evolve);
                    return TourAction::next();
                },
                kPanelSeconds)
            .then(
                "the server's reply",
                [this, self = action.get(), state](double elapsed) {
                    auto* panel = findFirst<MProduceEvolution>(runningScene());
                    if (!panel || busy(panel) || elapsed < 0.3)
                        return TourAction::wait();
                    Result result;
                    if (refused(result))
                        return result;
                    const long long level = playerData()["item"]["e1"]["evolution"]["lv"].intOrZero();
                    const long long coins = userFigure("coin");
                    self->setFigures(figureChange("e1's evolution", state->level, level) + ", " +
                        figureChange("coins", state->coins, coins) + ", " +
                        figureChange("stacks", state->stacks, countOf("item")));
                    // The price is due whether or not the evolution succeeds, so coins that have
                    // not fallen mean that nothing was done.
                    if (coins >= state->coins)
                        return TourAction::fail("no coins were paid");
                    // The server rolls the coin evolution's chance: a miss
                    // keeps both pieces and the price paid.
                    if (level != state->level + 1 && level != state->level)
                        return TourAction::fail("the evolution level jumped");
                    // Going from level 2 to 3 is a success and staying at 2 is a miss, which
                    // passes with a note; anything else, such as 2 to 4, has already failed above.
                    // The note is added to the figures set earlier, so it has to come after them.
                    if (level == state->level)
                        self->setFigures(self->figures() + " (the chance missed)");
                    lookAt("blacksmith: after the evolution", panel, m_passLog);
                    return TourAction::next();
                },
                kReplySeconds);
        queueAction(action);
        // Queued after the action, so it runs whether the action passed, failed or was skipped.
        // The clean-up in queueAction leaves the kept panel alone, which makes this visit the one
        // to close it.
        TourVisit close;
        close.name = "blacksmith: evolution, closed";
        close.container = onHud;
        close.closesKept = true;
        m_visits.push_back(close);
    }
    // The temple's research: the technique selected when the panel opens
    // researched one level up.
    {
        auto onHud = [hud]() -> CCNode* { return hud; };
        queueBuildingButtonVisit(core, onHud, "temple", {"onButtonTech"}, "temple: research, kept", true);
        auto action = std::make_shared<TourAction>("temple: a technique researched");
        struct State {
            std::string id;
            long long level = 0, coins = 0, kizuna = 0;
        };
        auto state = std::make_shared<State>();
        action
            ->then(
                "the research button",
                [state](double elapsed) {
                    auto* panel = findFirst<MTempleTech>(runningScene());
                    if (!panel || elapsed < kSettle || busy(panel))
                        return TourAction::wait();
                    // The id is stored because the level has to be read under the same key after
                    // the reply, whatever the panel selects by then.
                    state->id = panel->getSelectedTechId();
                    if (state->id.empty())
                        return TourAction::fail("no technique is selected");
                    CCNode* research = boundButton(panel, "onButtonUpgrade");
                    if (!research)
                        return TourAction::fail("no research button shows");
                    // A technique not researched yet has no level to read and counts as 0, so its
                    // first research goes from 0 to 1.
                    state->level = playerData()["research"][state->id].intOrZero();
                    state->coins = userFigure("coin");
                    state->kizuna = userFigure("kizuna");
                    tour::tap(research);
                    return TourAction::next();
                },
                kPanelSeconds)
            .then(
                "the server's reply",
                [self = action.get(), state](double elapsed) {
                    auto* panel = findFirst<MTempleTech>(runningScene());
                    if (!panel || busy(panel) || elapsed < 0.3)
                        return TourAction::wait();
                    Result result;
                    if (refused(result))
                        return result;
                    const long long level = playerData()["research"][state->id].intOrZero();
                    self->setFigures(
                        figureChange("technique " + state->id + "'s level", state->level, level) + ", " +
                        figureChange("coins", state->coins, userFigure("coin")) + ", " +
                        figureChange("kizuna", state->kizuna, userFigure("kizuna")));
                    // Unlike the blacksmith's evolution, research leaves no room for chance here:
                    // the level must be one higher, or the step fails.
                    if (level != state->level + 1)
                        return TourAction::fail("the technique's level did not rise by one");
                    return TourAction::next();
                },
                kReplySeconds)
            .then(
                "the temple's cooldown",
                [this](double elapsed) {
                    // The panel counts the cooldown down once a second.
                    auto* panel = findFirst<MTempleTech>(runningScene());
                    // Waits a little over one second, so at least one tick of the countdown has
                    // been drawn before the panel is looked at.
                    if (!panel || elapsed < 1.2)
                        return TourAction::wait();
                    lookAt("temple: after the research", panel, m_passLog);
                    return TourAction::next();
                },
                kPanelSeconds);
        queueAction(action);
        TourVisit close;
        close.name = "temple: research, closed";
        close.container = onHud;
        close.closesKept = true;
        m_visits.push_back(close);
    }
    // The crests' smelting: the first material row marked and smelted for
    // coins into the crest the list had selected. Closing the smelting
    // brings the crest list back, closed in turn.
    {
        auto onHud = [hud]() -> CCNode* { return hud; };
        queueBuildingButtonVisit(
            core, onHud, "hq", {"onButtonFamilyMark", "onButtonSmelt"}, "crests: smelting, kept", true);
        auto action = std::make_shared<TourAction>("crests: a smelt");
        struct State {
            JsonValue family;
            long long coins = 0, crests = 0;
            double alertSince = -1;
        };
        auto state = std::make_shared<State>();
        action
            ->then(
                "the first material's mark",
                [state](double elapsed) {
                    auto* panel = findFirst<MFamilyMarkSmelt>(runningScene());
                    if (!panel || elapsed < kSettle || busy(panel))
                        return TourAction::wait();
                    CCNode* container = panel->getList() ? panel->getList()->getContainer() : nullptr;
                    CCArray* rows = container ? container->getChildren() : nullptr;
                    // The path to the mark is fixed by tags: the first row, its cell at 0, the
                    // holder at 6 and the button at 0. A list without rows, or a gap anywhere
                    // along the path, ends in a null button and fails the step.
                    CCNode* cell = rows && rows->count() > 0
                        ? static_cast<CCNode*>(rows->objectAtIndex(0))->getChildByTag(0)
                        : nullptr;
                    CCNode* holder = cell ? cell->getChildByTag(6) : nullptr;
                    CCNode* button = holder ? holder->getChildByTag(0) : nullptr;
                    if (!button)
                        return TourAction::fail("the smelting lists no material");
                    tour::tap(button);
                    return TourAction::next();
                },
                kPanelSeconds)
            .then(
                "the smelt button",
                [state](double elapsed) {
                    auto* panel = findFirst<MFamilyMarkSmelt>(runningScene());
                    if (!panel || elapsed < 0.3)
                        return TourAction::wait();
                    // Confirms that the tap on the material took effect before the smelt button is
                    // pressed.
                    if (!panel->hasCheckedMaterial())
                        return TourAction::fail("the tapped material is not marked");
                    CCNode* smelt = boundButton(panel, "onButtonSmelt");
                    if (!smelt)
                        return TourAction::fail("no smelt button shows");
                    // The whole family record is kept, not just its size, because the crest that
                    // receives the experience is found afterwards by comparing all crests with it.
                    state->family = playerData()["family"];
                    state->coins = userFigure("coin");
                    state->crests = countOf("family");
                    tour::tap(smelt);
                    return TourAction::next();
                },
                kPanelSeconds)
            .then(
                "the smelt's confirmation",
                [state](double) {
                    auto* panel = findFirst<MFamilyMarkSmelt>(runningScene());
                    // The confirmation sits beside the panel, under the
                    // panel's own tag; its confirm button at tags 1, 2, 1.
                    CCNode* confirm = nullptr;
                    // The search runs over the panel's siblings and leaves out the panel itself,
                    // which has the same tag. With no panel there is no parent to search, and the
                    // step waits.
                    eachChild(panel ? panel->getParent() : nullptr, [&](CCNode* child) {
                        CCNode* box =
                            child != panel && child->getTag() == 1001 ? child->getChildByTag(1) : nullptr;
                        CCNode* menu = box ? box->getChildByTag(2) : nullptr;
                        if (menu && menu->getChildByTag(1))
                            confirm = menu->getChildByTag(1);
                    });
                    if (!confirm)
                        return TourAction::wait();
                    const double now = gameSeconds();
                    // The settling time counts from the first poll that finds the button, not from
                    // the start of the step, because the box may take a while to appear.
                    if (state->alertSince < 0)
                        state->alertSince = now;
                    if (now - state->alertSince < kSettle)
                        return TourAction::wait();
                    tour::tap(confirm);
                    return TourAction::next();
                },
                kPanelSeconds)
            .then(
                "the server's reply",
                [this, self = action.get(), state](double elapsed) {
                    auto* panel = findFirst<MFamilyMarkSmelt>(runningScene());
                    if (!panel || busy(panel) || elapsed < 0.3)
                        return TourAction::wait();
                    Result result;
                    if (refused(result))
                        return result;
                    const long long coins = userFigure("coin");
                    const long long crests = countOf("family");
                    std::string target;
                    long long before = 0, after = 0;
                    // Looks for the crest whose experience differs from the kept record. A crest
                    // the record does not have counts as 0 there, and if several differ the last
                    // one is reported.
                    for (const auto& crest : playerData()["family"].objectOrEmpty()) {
                        const long long exp = crest.second["exp"].intOrZero();
                        const long long was = state->family[crest.first]["exp"].intOrZero();
                        if (exp != was) {
                            target = crest.first;
                            before = was;
                            after = exp;
                        }
                    }
                    std::string figures = figureChange("crests", state->crests, crests) + ", " +
                        figureChange("coins", state->coins, coins);
                    if (!target.empty())
                        figures += ", " + figureChange("crest " + target + "'s experience", before, after);
                    self->setFigures(figures);
                    if (coins >= state->coins)
                        return TourAction::fail("no coins were paid");
                    // Three outcomes are told apart. With 5 crests before, 4 after and one crest's
                    // experience changed, the smelt succeeded; 5 after and no change is a missed
                    // chance, which passes with a note; any other mix, such as 4 crests but no
                    // experience gained, fails.
                    if (target.empty() && crests == state->crests)
                        self->setFigures(figures + " (the chance missed)");
                    else if (target.empty() || crests >= state->crests)
                        return TourAction::fail("the materials were not smelted into one crest");
                    lookAt("crests: after the smelt", panel, m_passLog);
                    return TourAction::next();
                },
                kReplySeconds);
        queueAction(action);
        // Two panels are open by now, the smelting over the crest list, so these visits first go
        // back to the list and then close that too.
        queueKeptPanelVisits(
            onHud, {{"smelting, kept: back to the crests", "onButtonCloseForm"}}, "smelting, kept");
    }
    // The temporary backpack: the entry picked from the start taken into
    // the bag.
    {
        auto action = std::make_shared<TourAction>("temporary backpack: a reward taken");
        // The action depends on the form offering this button at all, so its absence is settled
        // before the first step tries to tap it.
        action->needs([form] { return tour::formLacks(form, "onButtonBagReward", "temporary backpack"); });
        struct State {
            double swipedAt = -1;
            long long waiting = 0, stacks = 0;
            std::string key;
        };
        auto state = std::make_shared<State>();
        action
            ->then(
                "the main form's temporary backpack button",
                [form, state](double) {
                    return tapFormButton(form, "onButtonBagReward", state->swipedAt) ? TourAction::next()
                                                                                     : TourAction::wait();
                },
                kPanelSeconds)
            .then(
                "the take button",
                [state](double elapsed) {
                    auto* panel = findFirst<CMBagReward>(runningScene());
                    if (!panel || elapsed < kSettle || busy(panel))
                        return TourAction::wait();
                    // The panel is expected to open with an entry picked already; the step makes
                    // no choice of its own and fails when none is.
                    if (panel->getSelectedKeys().empty())
                        return TourAction::fail("no reward is picked");
                    CCNode* take = boundButton(panel, "onButtonTake");
                    if (!take)
                        return TourAction::fail("no take button shows");
                    // The first picked key is stored before the tap, as the selection may change
                    // once the reward is taken.
                    state->key = panel->getSelectedKeys().front();
                    state->waiting = countOf("tmp_backpack");
                    state->stacks = countOf("item");
                    tour::tap(take);
                    return TourAction::next();
                },
                kPanelSeconds)
            .then(
                "the server's reply",
                [this, self = action.get(), state](double elapsed) {
                    auto* panel = findFirst<CMBagReward>(runningScene());
                    if (!panel || busy(panel) || elapsed < 0.3)
                        return TourAction::wait();
                    Result result;
                    if (refused(result))
                        return result;
                    const long long waiting = countOf("tmp_backpack");
                    const long long stacks = countOf("item");
                    self->setFigures(figureChange("waiting rewards", state->waiting, waiting) + ", " +
                        figureChange("bag stacks", state->stacks, stacks));
                    // Both the number and the key are tested: with 3 waiting before, 2 must be
                    // left and the taken key must be gone. The count alone would also fit if a
                    // different entry had been taken.
                    if (waiting != state->waiting - 1 ||
                        playerData()["tmp_backpack"].objectOrEmpty().count(state->key))
                        return TourAction::fail("the reward still waits");
                    // The reward must show up as a further entry among the bag's items, which
                    // proves that it arrived and did not merely leave the backpack.
                    if (stacks <= state->stacks)
                        return TourAction::fail("the bag holds no new stack");
                    lookAt("temporary backpack: after the take", panel, m_passLog);
                    // Closed within this last step, after the look, since no closing visit is
                    // queued behind this action.
                    CCNode* close = boundButton(panel, "onButtonCloseForm");
                    if (!close)
                        return TourAction::fail("no close button");
                    tour::tap(close);
                    return TourAction::next();
                },
                kReplySeconds);
        queueAction(action);
    }
}
