// The tour's visits and actions on the samurai panels: a lock in the list, an
// equip and unload in the detail, a merge and an evolution. They follow one
// another on the panels the one before left open: the list from the main
// form, its detail and back, the merge panel that takes the list's place,
// the evolution panel it leads to, whose close brings a new list, closed last.
// Then the market building's exchange: looked at, and an offer exchanged.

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
#include "app/desktop/visits/SamuraiNodes.h"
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
using namespace samuraitour;

// The merge's refresh after its effects.
constexpr double kMergeRefreshSeconds = 2.0;
// The veteran's samurai kept for the merge: a free one of no recipe's kind.
const char kMergeMaterial[] = "v13";

}  // namespace

namespace {

// The list from the main form: a samurai of the formation locked with
// its row's lock button.
void queueSamuraiLockInList(VisitQueue& tour, CCNode* hud, CMMain* form)
{
    // The steps are only recorded here and run later, when the tour polls the visit. Their lambdas
    // therefore outlive this function, so the tour, captured by reference, and the nodes, captured
    // as plain pointers, must live until the visit has run.
    auto action = std::make_shared<Visit>("samurai list: a samurai locked");
    struct State {
        double swipedAt = -1;
        std::string key;
    };
    // Shared, because several steps hold it after this function has returned: the tapping step
    // writes the key and the reply step reads it.
    auto state = std::make_shared<State>();
    action->then("the main form's samurai button", visits::tapFormStep(form, "onButtonSamuri"), kPanelSeconds)
        .then(
            "a row's lock button",
            [hud, state](double elapsed) {
                // The panel is looked up again on each poll, as a pointer kept from an earlier
                // poll could point to a panel that has since gone.
                MSamuriList* panel = samuraiList(hud);
                if (!panel || elapsed < kSettle || busy(panel))
                    return Visit::wait();
                CCMenuItem* lock = nullptr;
                // The first unlocked row is kept as a fallback, and the first unlocked row of the
                // formation replaces it and ends the search. With the rows a (free), b (locked)
                // and c (in the formation), a is taken, b is passed over and c replaces a.
                for (const ListCell& cell : listCells(panel)) {
                    CCMenuItem* button = MSamuriList::lockButton(cell.cell);
                    if (!button || !shown(button) || samuraiOf(cell.key)["is_locked"].intOrZero() != 0)
                        continue;
                    // One of the formation first: no merge candidate.
                    if (!lock || inFormation(cell.key)) {
                        // Button and key are set together, so that the reply step checks the
                        // samurai whose button was tapped.
                        lock = button;
                        state->key = cell.key;
                    }
                    // A formation row that is already locked doesn't reach this break, since the
                    // test above has skipped it, and the search goes on to the next row.
                    if (inFormation(cell.key))
                        break;
                }
                // A settled list without any rows ends here too, as a failure and not as a longer
                // wait.
                if (!lock)
                    return Visit::fail("no row in view shows a lock button of an unlocked samurai");
                roadkit::tap(lock);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the server's reply",
            [&tour, hud, self = action.get(), state](double elapsed) {
                MSamuriList* panel = samuraiList(hud);
                Result result;
                // A refusal is asked for before the waits below, so that it ends the step with its
                // own result and doesn't run into the time limit.
                if (panel && refused(panel, result))
                    return result;
                // Neither the record nor the row is read until the reply is in and the panel's
                // overlay has gone, since before that both may still show the old state.
                if (!panel || elapsed < 0.3 || replyPending() || panel->overlay())
                    return Visit::wait();
                const long long locked = samuraiOf(state->key)["is_locked"].intOrZero();
                // The old value can be written as 0 because only a row with that flag was tapped.
                // The figures are set before the checks, so a failing visit carries them too. The
                // visit is held here as a plain pointer: a shared one inside its own step would
                // form a cycle and never be freed.
                self->setFigures(figureChange("samurai " + state->key + " locked", 0, locked));
                if (locked != 1)
                    return Visit::fail("the server's lock flag stayed " + std::to_string(locked));
                // The rows are collected again and matched by key, since the cell that was tapped
                // may have been rebuilt by the reply.
                CCNode* mark = nullptr;
                for (const ListCell& cell : listCells(panel))
                    if (cell.key == state->key)
                        mark = MSamuriList::lockMark(cell.cell);
                // The mark is also null when the samurai's row is no longer among the collected
                // cells, so that case fails here as well.
                if (!mark || !mark->isVisible())
                    return Visit::fail("the row shows no lock mark");
                tour.lookAt("samurai list: a samurai locked", panel);
                return Visit::next();
            },
            kReplySeconds);
    tour.queueVisit(action);
}

// The merge panel for the list's selected samurai: the kept material
// picked and merged into it.
void queueSamuraiMerge(VisitQueue& tour, CCNode* hud)
{
    auto action = std::make_shared<Visit>("samurai merge: a samurai merged");
    action->needs([] { return roadkit::lacking("samuri", {kMergeMaterial}); });
    // The target's key comes from the list, the three numbers are readings taken just before the
    // confirm tap, and the strokes carry the scrolling from one poll to the next.
    struct State {
        std::string target;
        long long samurai = 0, experience = 0, level = 0;
        double confirmedAt = -1;
        ListStrokes strokes;
    };
    auto state = std::make_shared<State>();
    action
        ->then("the list's merge button",
            tapButtonStep<MSamuriList>(idle<MSamuriList>([hud] { return samuraiList(hud); }), "onButtonMerge",
                "no merge button shows", kSettle,
                [state](MSamuriList* panel) {
                    // The text returned here decides the tap: empty lets it go ahead, anything
                    // else is the reason for failing. The material can't be merged into itself, so
                    // a list that has it selected stops the visit before the merge panel opens.
                    state->target = panel->getSelectedKey();
                    return state->target == kMergeMaterial ? std::string("the material itself is selected")
                                                           : std::string();
                }),
            kPanelSeconds)
        .then(
            "the material's candidate",
            [hud, state](double elapsed) {
                auto* merge = listPanel<MMerge>(hud);
                if (!merge || elapsed < kSettle)
                    return Visit::wait();
                // The later steps compare the record of the target noted in the list. If the panel
                // fed another samurai, those figures would belong to the wrong one.
                if (merge->getSamurai() != state->target)
                    return Visit::fail("the merge feeds " + merge->getSamurai());
                // The material's row brought into view, as a player scrolls to it.
                CCNode* row = rowHolding(merge->getCandidateList(), kMergeMaterial);
                // Row and button are looked up separately, and one may be there without the other.
                // Either is enough to scroll towards, but only the button can be tapped.
                CCMenuItem* item = candidateItem(merge, kMergeMaterial);
                // With neither of them the material isn't offered at all, and scrolling wouldn't
                // change that.
                if (!row && !item)
                    return Visit::fail(std::string("no candidate is ") + kMergeMaterial);
                // This is called once per poll and continues from the strokes kept in the state.
                // The tap is reached only when the row is in view and its button exists, which may
                // take a poll more than the scrolling itself.
                if (!strokeIntoView(merge->getCandidateList(), row ? row : item, state->strokes) || !item)
                    return Visit::wait();
                roadkit::tap(item);
                return Visit::next();
            },
            roadkit::kStrokingSeconds)
        .then(
            "the confirm button",
            [hud, state](double elapsed) {
                auto* merge = listPanel<MMerge>(hud);
                if (!merge || elapsed < 0.3)
                    return Visit::wait();
                // Checked before the confirm tap, while nothing has been spent: with no material
                // the tap would merge nothing, and with two it would use up a samurai the visit
                // didn't choose.
                if (stripCount(merge) != 1)
                    return Visit::fail("the strip holds " + std::to_string(stripCount(merge)) + " materials");
                CCNode* confirm = boundButton(merge, "onButtonConfirm");
                if (!confirm)
                    return Visit::fail("no confirm button");
                // The readings must come before the tap, because the reply changes the very
                // records they are taken from.
                state->samurai = samuraiCount();
                state->experience = samuraiOf(state->target)["exp"].intOrZero();
                state->level = samuraiOf(state->target)["lv"].intOrZero();
                roadkit::tap(confirm);
                // The moment is kept in game time so that the next step can measure the refresh
                // from the tap itself.
                state->confirmedAt = gameSeconds();
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the merge's reply and refresh",
            [&tour, hud, self = action.get(), state](double) {
                auto* merge = listPanel<MMerge>(hud);
                Result result;
                if (merge && refused(merge, result))
                    return result;
                // The overlay stays until the refresh after the effects.
                if (!merge || busy(merge) || gameSeconds() - state->confirmedAt < kMergeRefreshSeconds)
                    return Visit::wait();
                const long long samurai = samuraiCount();
                const JsonValue& target = samuraiOf(state->target);
                // The figures are set ahead of the checks, so a failure below still tells what
                // changed. The level is only reported: a merge can add experience without reaching
                // the next level.
                self->setFigures(figureChange("samurai", state->samurai, samurai) + ", " +
                    figureChange(
                        state->target + "'s experience", state->experience, target["exp"].intOrZero()) +
                    ", " + figureChange(state->target + "'s level", state->level, target["lv"].intOrZero()));
                // The material's record must be gone and the count must be lower by exactly one,
                // so 14 samurai have to become 13. The count also catches a merge that spent
                // another samurai along with the material.
                if (!samuraiOf(kMergeMaterial).holdsNull() || samurai != state->samurai - 1)
                    return Visit::fail("the material is still held");
                if (target["exp"].intOrZero() <= state->experience)
                    return Visit::fail("the target gained no experience");
                // The record is right by now, and this checks that the panel followed it: the
                // strip is empty and the material is no longer offered.
                if (stripCount(merge) != 0 || candidateItem(merge, kMergeMaterial))
                    return Visit::fail("the material still shows");
                // No close follows the look, as the evolution visit starts from this panel.
                tour.lookAt("samurai merge: after the merge", merge);
                return Visit::next();
            },
            kReplySeconds + kMergeRefreshSeconds);
    tour.queueVisit(action);
}

// The evolution panel from the merge panel: the recipe selected on entry
// sent, its card looked at; the panel's close brings a list, closed too.
void queueSamuraiEvolution(VisitQueue& tour, CCNode* hud)
{
    auto action = std::make_shared<Visit>("samurai evolution: a samurai evolved");
    // It starts from the merge panel the merge left open (the merge
    // spent its material, so ask for the panel, not the material).
    action->needs([hud] { return listPanel<MMerge>(hud) ? "" : "the merge left no merge panel open"; });
    // The keys and the two numbers describe the player before the evolution, and the result is the
    // kind the recipe promises. The two times are -1 until they are first set.
    struct State {
        std::set<std::string> keys;
        long long samurai = 0, coins = 0;
        std::string result, born;
        double cardSince = -1;
        double cardGone = -1;
    };
    auto state = std::make_shared<State>();
    action
        ->then("the merge's evolution button",
            tapButtonStep<MMerge>(idle<MMerge>([hud] { return listPanel<MMerge>(hud); }), "onButtonEvolution",
                "no evolution button shows", 0),
            kPanelSeconds)
        .then(
            "the evolve button",
            [hud, state](double elapsed) {
                auto* panel = listPanel<MSEvolution>(hud);
                if (!panel || elapsed < kSettle)
                    return Visit::wait();
                CCNode* row = panel->getSelectedRow();
                if (!row)
                    return Visit::fail("no recipe is selected");
                CCNode* evolve = boundButton(panel, "onButtonEvolution");
                if (!evolve)
                    return Visit::fail("no evolve button");
                // The row's key is the kind of samurai the recipe yields. The last check compares
                // it with the new samurai's "sid".
                state->result = roadkit::keyOf(row);
                state->samurai = samuraiCount();
                state->coins = playerData()["user"]["coin"].intOrZero();
                // The keys held before the tap are all kept, since the new samurai can be
                // recognised only as a key that isn't among them.
                for (const auto& samurai : playerData()["samuri"].objectOrEmpty())
                    state->keys.insert(samurai.first);
                roadkit::tap(evolve);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the result's card",
            [&tour, hud, state](double) {
                auto* panel = listPanel<MSEvolution>(hud);
                Result result;
                // After a refusal no card would come, so this is asked before waiting for one.
                if (panel && refused(panel, result))
                    return result;
                // A missing panel is passed on as a missing card. The time in the state is handed
                // over too, so that it lasts from one poll to the next.
                return lookAtFadedIn(tour, "samurai evolution: the result's card",
                    panel ? panel->resultCard() : nullptr, state->cardSince);
            },
            kReplySeconds)
        .then(
            "the server's figures",
            [&tour, hud, self = action.get(), state](double) {
                auto* panel = listPanel<MSEvolution>(hud);
                // The HUD tells what the evolution gave once the card has gone.
                if (!panel || busy(panel) || panel->resultCard())
                    return Visit::wait();
                // Set on the first poll that finds the card gone and left alone afterwards, since
                // setting it again each time would keep the wait below from ending. A card gone at
                // 50.0 lets the step go on from 50.3.
                if (state->cardGone < 0)
                    state->cardGone = gameSeconds();
                if (gameSeconds() - state->cardGone < 0.3)
                    return Visit::wait();
                // Looks for a key that wasn't there before the evolution. If there were several,
                // the last one visited would be kept, and the count below would show that
                // something else had come.
                for (const auto& samurai : playerData()["samuri"].objectOrEmpty())
                    if (!state->keys.count(samurai.first))
                        state->born = samurai.first;
                const long long samurai = samuraiCount();
                const long long coins = playerData()["user"]["coin"].intOrZero();
                self->setFigures(figureChange("samurai", state->samurai, samurai) + ", " +
                    figureChange("coins", state->coins, coins) + ", new samurai " +
                    (state->born.empty()
                            ? std::string("none")
                            : state->born + " of kind " + samuraiOf(state->born)["sid"].stringOrEmpty()));
                // The empty key is tested first, as there is no record to look up without one.
                if (state->born.empty() || samuraiOf(state->born)["sid"].stringOrEmpty() != state->result)
                    return Visit::fail("no samurai of kind " + state->result + " came");
                // Two materials go and one samurai comes, which leaves one fewer: 14 - 2 + 1 = 13.
                if (samurai != state->samurai - 1)
                    return Visit::fail("the two materials were not used up");
                // The amount paid isn't compared with a price; the coins only have to be fewer
                // than before.
                if (coins >= state->coins)
                    return Visit::fail("nothing was paid");
                tour.lookAt("samurai evolution: after the evolution", panel);
                return visits::tapClose(panel, "onButtonCloseForm");
            },
            kReplySeconds)
        .then(
            "the list it brings, closed",
            [hud](double elapsed) {
                MSamuriList* panel = samuraiList(hud);
                if (!panel || elapsed < kSettle)
                    return Visit::wait();
                // The wait above gives the new list time to settle, so a button missing now counts
                // as a failure.
                CCNode* close = boundButton(panel, "onButtonCloseForm");
                if (!close)
                    return Visit::fail("the new list has no close button");
                roadkit::tap(close);
                return Visit::next();
            },
            kPanelSeconds);
    tour.queueVisit(action);
}

}  // namespace

void queueSamuraiActions(VisitQueue& tour, CityCore* core, CCNode* hud, CMMain* form)
{
    // Without either of them nothing at all is queued, neither the market's visits nor the
    // tidying. The core isn't tested here but passed on as it is.
    if (!hud || !form)
        return;
    // These calls only fill the queue, and nothing is tapped yet. Their order is the order of the
    // run, so moving one would leave the next without the panel it starts from.
    queueSamuraiLockInList(tour, hud, form);
    queueEquipmentDrag(tour, hud);
    queueSamuraiMerge(tour, hud);
    queueSamuraiEvolution(tour, hud);
    queueMarketVisits(tour, core, hud);

    // Whatever a failed action left of these panels goes, for the visits after.
    auto tidy = std::make_shared<Visit>("samurai panels tidied");
    tidy->then(
        "the samurai panels taken away",
        [hud, visit = tidy.get()](double) {
            // Counts removals and not the panels found at first: an evolution panel and the list
            // it brings make two.
            int taken = 0;
            // The evolution panel brings a list when it goes: a few rounds.
            for (int round = 0; round < 3; ++round)
                for (auto place : {&MSamuriList::detailPlace, &MSamuriList::listPlace}) {
                    // Each place is asked again in each round, because a removal in an earlier
                    // round may have put another panel there. An empty place gives null, which
                    // fails all four casts below and is passed over.
                    CCNode* panel = place(hud);
                    if (dynamic_cast<MSamuriInfo*>(panel) || dynamic_cast<MSamuriList*>(panel) ||
                        dynamic_cast<MMerge*>(panel) || dynamic_cast<MSEvolution*>(panel)) {
                        // The casts restrict this to the samurai panels, so a panel of another
                        // kind in the same place stays. The pointer mustn't be used after this
                        // line, since the parent may have held the last reference.
                        panel->removeFromParentAndCleanup(true);
                        ++taken;
                    }
                }
            // "0 left open" tells that the visits before closed their panels themselves.
            visit->setFigures(std::to_string(taken) + " left open");
            return Visit::next();
        },
        1.0);
    // Queued after the others so that it runs once they have ended, however they ended.
    tour.queueVisit(tidy);
}

// --- The tour's campaign battle: the lottery of its drop, then the level result ---
