// The tour's actions in the equipment's workshops: the blacksmith's
// evolution, the temple's research and the crests' smelting, each panel
// opened by a visit that keeps it open for the action and closed after it.
#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/FeatureVisits.h"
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
#include "game/equipment/crests/MFamilyMarkSmelt.h"
#include "game/equipment/forge/MProduceEvolution.h"
#include "game/equipment/research/MTempleTech.h"
#include "game/foundation/data/DatModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGHPages.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelBinding.h"

using namespace engine;
using JsonBox::JsonValue;

using namespace roadkit;
using namespace visits;

namespace {

using Result = Visit::Result;

// The blacksmith's evolution: two pieces of one kind dropped into its
// slots, then evolved. The panel is opened and looked at by a visit
// that keeps it open for the action, and closed after it.
void queueBlacksmithEvolution(VisitQueue& tour, CityCore* core, CCNode* hud)
{
    // The action's steps look for the panel in the running scene and do not open it, so this visit
    // has to be queued before the action and the close after it.
    queueBuildingButtonVisit(tour, core, containerOf(hud), "blacksmith", {"onButtonEvolution"},
        "blacksmith: evolution, kept", true);
    // The veteran's two unevolved swords above level 19, neither worn.
    static const char* const kPieces[] = {"5f3a9c0e71b24d8a90c70011", "5f3a9c0e71b24d8a90c70012"};
    auto action = std::make_shared<Visit>("blacksmith: an evolution of e1 with e2");
    // Passed as a lambda, so the player's items are looked up when the visit asks and not while
    // the tour is being queued.
    action->needs([] { return roadkit::lacking("item", {kPieces[0], kPieces[1]}); });
    struct State {
        long long coins = 0, gold = 0, stacks = 0, level = 0;
    };
    // Shared by the steps that follow: the evolve step writes the figures before its tap, and the
    // reply step compares against them.
    auto state = std::make_shared<State>();
    // Makes one step per slot, the first piece for slot 1 and the second for slot 2. Each step
    // gets its own drop time and strokes, so the second starts clean.
    for (int slot = 1; slot <= 2; ++slot) {
        // The game time of the drop, negative until it happens. It splits the step in two:
        // bringing the cell into view and dragging it, then checking the slot on later polls.
        auto dropped = std::make_shared<double>(-1);
        auto strokes = std::make_shared<ListStrokes>();
        action->then(
            std::string("dropping ") + kPieces[slot - 1] + " into slot " + std::to_string(slot),
            [slot, dropped, strokes](double elapsed) {
                auto* panel = findFirst<MProduceEvolution>(runningScene());
                if (!panel || elapsed < kSettle)
                    return Visit::wait();
                const char* uuid = kPieces[slot - 1];
                if (*dropped < 0) {
                    // Looked up again at each poll until the drop, since the list is being
                    // scrolled meanwhile.
                    CCNode* cell = panel->itemDroppable(uuid);
                    if (!cell)
                        return Visit::fail("the list shows no " + std::string(uuid));
                    // One poll may not be enough to scroll the cell into view; the strokes carry
                    // their progress to the next one. Dragging before the cell shows would start
                    // from a point where it cannot be touched.
                    if (!strokeIntoView(panel->getItemList(), cell, *strokes) || !shown(cell))
                        return Visit::wait();
                    roadkit::drag(roadkit::centreOf(cell), roadkit::centreOf(panel->slot(slot)));
                    *dropped = gameSeconds();
                    // The drop is not judged in the same poll, because the slot is filled only
                    // later.
                    return Visit::wait();
                }
                Result result;
                // Asked before the wait and the slot check, so a refusal is reported as such and
                // not as a slot with the wrong content.
                if (visits::refusedByBox(result))
                    return result;
                // The preview follows half a second after the drop.
                if (gameSeconds() - *dropped < 0.7)
                    return Visit::wait();
                // The slot must hold exactly the piece dragged; a wrong neighbour picked up from
                // the list would otherwise be used up by the evolution.
                if (panel->slotUuid(slot) != uuid)
                    return Visit::fail("the slot holds \"" + panel->slotUuid(slot) + "\"");
                return Visit::next();
            },
            roadkit::kStrokingSeconds);
    }
    action
        ->then(
            "the evolve button",
            [state](double) {
                // No settling is needed here: the steps before this one have already worked in the
                // open panel, so a missing button fails at the first poll.
                auto* panel = findFirst<MProduceEvolution>(runningScene());
                CCNode* evolve = panel ? boundButton(panel, "onButtonEvolution") : nullptr;
                if (!evolve)
                    return Visit::fail("no evolve button shows");
                // All four figures are read before the tap, because the reply changes the player's
                // data and the old values could not be had afterwards.
                state->coins = userFigure("coin");
                state->gold = userFigure("gold");
                state->stacks = countOf("item");
                state->level =
                    playerData()["item"]["5f3a9c0e71b24d8a90c70011"]["evolution"]["lv"].intOrZero();
                roadkit::tap(evolve);
                return Visit::next();
            },
            kPanelSeconds)
        .then("the server's reply",
            visits::replyStep<MProduceEvolution>(
                [&tour, self = action.get(), state](MProduceEvolution* panel) {
                    const long long level =
                        playerData()["item"]["5f3a9c0e71b24d8a90c70011"]["evolution"]["lv"].intOrZero();
                    const long long coins = userFigure("coin");
                    // Set before the checks, so a visit that fails below still shows what changed.
                    // The stacks are only reported; no check depends on them.
                    self->setFigures(figureChange("e1's evolution", state->level, level) + ", " +
                        figureChange("coins", state->coins, coins) + ", " +
                        figureChange("stacks", state->stacks, countOf("item")));
                    // The price is due whether the evolution succeeds or misses, so coins that
                    // stay level or rise mean it did not take place.
                    if (coins >= state->coins)
                        return Visit::fail("no coins were paid");
                    // The server rolls the coin evolution's chance: a miss
                    // keeps both pieces and the price paid.
                    if (level != state->level + 1 && level != state->level)
                        return Visit::fail("the evolution level jumped");
                    // From level 3, a reply with 4 is a success and 3 a miss, and both pass; 2 or
                    // 5 has already failed above.
                    if (level == state->level)
                        self->setFigures(self->figures() + " (the chance missed)");
                    tour.lookAt("blacksmith: after the evolution", panel);
                    return Visit::next();
                }),
            kReplySeconds);
    tour.queueVisit(action);
    queueKeptClose(tour, containerOf(hud), "blacksmith: evolution, closed");
}

// The temple's research: the technique selected when the panel opens
// researched one level up.
void queueTempleResearch(VisitQueue& tour, CityCore* core, CCNode* hud)
{
    queueBuildingButtonVisit(
        tour, core, containerOf(hud), "temple", {"onButtonTech"}, "temple: research, kept", true);
    auto action = std::make_shared<Visit>("temple: a technique researched");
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
                    return Visit::wait();
                // The id is kept for the reply step, which must read the same technique even if
                // the panel's selection has changed by then.
                state->id = panel->getSelectedTechId();
                if (state->id.empty())
                    return Visit::fail("no technique is selected");
                CCNode* research = boundButton(panel, "onButtonUpgrade");
                if (!research)
                    return Visit::fail("no research button shows");
                // A technique without an entry reads as 0, so a first research counts as a rise
                // from 0 to 1.
                state->level = playerData()["research"][state->id].intOrZero();
                state->coins = userFigure("coin");
                state->kizuna = userFigure("kizuna");
                roadkit::tap(research);
                return Visit::next();
            },
            kPanelSeconds)
        .then("the server's reply",
            visits::replyStep<MTempleTech>([self = action.get(), state](MTempleTech*) {
                const long long level = playerData()["research"][state->id].intOrZero();
                self->setFigures(figureChange("technique " + state->id + "'s level", state->level, level) +
                    ", " + figureChange("coins", state->coins, userFigure("coin")) + ", " +
                    figureChange("kizuna", state->kizuna, userFigure("kizuna")));
                // No chance is involved here, so unlike the evolution an unchanged level is a
                // failure. Coins and kizuna are reported but not checked.
                if (level != state->level + 1)
                    return Visit::fail("the technique's level did not rise by one");
                return Visit::next();
            }),
            kReplySeconds)
        .then(
            "the temple's cooldown",
            [&tour](double elapsed) {
                // The panel counts the cooldown down once a second.
                auto* panel = findFirst<MTempleTech>(runningScene());
                // A wait of 1.2 seconds is longer than one tick of the countdown, so the picture
                // shows the cooldown after it has started to run.
                if (!panel || elapsed < 1.2)
                    return Visit::wait();
                tour.lookAt("temple: after the research", panel);
                return Visit::next();
            },
            kPanelSeconds);
    tour.queueVisit(action);
    queueKeptClose(tour, containerOf(hud), "temple: research, closed");
}

// The crests' smelting: the first material row marked and smelted for
// coins into the crest the list had selected. Closing the smelting
// brings the crest list back, closed in turn.
void queueCrestSmelt(VisitQueue& tour, CityCore* core, CCNode* hud)
{
    // The two buttons are pressed in order: the first opens the crest list from the building, the
    // second the smelting from that list.
    queueBuildingButtonVisit(tour, core, containerOf(hud), "hq", {"onButtonFamilyMark", "onButtonSmelt"},
        "crests: smelting, kept", true);
    auto action = std::make_shared<Visit>("crests: a smelt");
    struct State {
        // The crest record from before the smelt. Which crest gained experience is found by
        // comparing it with the record after the reply.
        JsonValue family;
        long long coins = 0, crests = 0;
        // The game time at which the confirmation was first seen, negative until then.
        double alertSince = -1;
    };
    auto state = std::make_shared<State>();
    action
        ->then(
            "the first material's mark",
            [state](double elapsed) {
                auto* panel = findFirst<MFamilyMarkSmelt>(runningScene());
                if (!panel || elapsed < kSettle || busy(panel))
                    return Visit::wait();
                CCNode* button = panel->firstMaterialButton();
                // Checked only once the panel has settled and is not busy, so an empty list here
                // is not one that is still loading.
                if (!button)
                    return Visit::fail("the smelting lists no material");
                roadkit::tap(button);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the smelt button",
            [state](double elapsed) {
                auto* panel = findFirst<MFamilyMarkSmelt>(runningScene());
                // The panel is already open and only the mark has to appear, so a shorter wait
                // than kSettle is enough.
                if (!panel || elapsed < 0.3)
                    return Visit::wait();
                // Makes sure the first tap took effect, since a smelt without a marked row would
                // fail later with a less telling message.
                if (!panel->hasCheckedMaterial())
                    return Visit::fail("the tapped material is not marked");
                CCNode* smelt = boundButton(panel, "onButtonSmelt");
                if (!smelt)
                    return Visit::fail("no smelt button shows");
                // Taken just before the tap, as late as possible, so that the differences found
                // after the reply belong to this smelt.
                state->family = playerData()["family"];
                state->coins = userFigure("coin");
                state->crests = countOf("family");
                roadkit::tap(smelt);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the smelt's confirmation",
            [state](double) {
                auto* panel = findFirst<MFamilyMarkSmelt>(runningScene());
                // The alert may come some polls after the tap. Its absence is not a failure here;
                // the step goes on waiting up to kPanelSeconds.
                CCNode* confirm = panel ? panel->alertConfirmButton() : nullptr;
                if (!confirm)
                    return Visit::wait();
                const double now = gameSeconds();
                // `elapsed` counts from the start of the step, not from the alert's appearance, so
                // the alert is timed on its own. First seen at second 12, it is confirmed once
                // kSettle has passed after 12, when its entrance is over.
                if (state->alertSince < 0)
                    state->alertSince = now;
                if (now - state->alertSince < kSettle)
                    return Visit::wait();
                roadkit::tap(confirm);
                return Visit::next();
            },
            kPanelSeconds)
        .then("the server's reply",
            visits::replyStep<MFamilyMarkSmelt>([self = action.get(), state](MFamilyMarkSmelt*) {
                const long long coins = userFigure("coin");
                const long long crests = countOf("family");
                std::string target;
                long long before = 0, after = 0;
                // Goes through the crests that are left and picks out the one whose experience
                // differs from before. Crests that were used up are missing here and show only in
                // the count. If several differ, the last one is reported.
                for (const auto& crest : playerData()["family"].objectOrEmpty()) {
                    const long long exp = crest.second["exp"].intOrZero();
                    // A crest that was not in the old record counts from 0.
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
                // Comes before the look at the crests because a miss costs coins as well.
                if (coins >= state->coins)
                    return Visit::fail("no coins were paid");
                // With 10 crests before, no experience changed and 10 left is a miss, which
                // passes. One crest grown and 8 left is a success. One grown with 10 left, or none
                // grown with 8 left, fails.
                if (target.empty() && crests == state->crests)
                    self->setFigures(figures + " (the chance missed)");
                else if (target.empty() || crests >= state->crests)
                    return Visit::fail("the materials were not smelted into one crest");
                return Visit::next();
            }),
            kReplySeconds)
        .then(
            "the panel filled again",
            [&tour](double elapsed) {
                // The panel fills itself again from the merged record a
                // moment after the effects: the smelted rows leave the list
                // and every mark is cleared.
                auto* panel = findFirst<MFamilyMarkSmelt>(runningScene());
                // The smelting is meant to stay open after the reply, so its absence fails at once
                // instead of being waited out.
                if (!panel)
                    return Visit::fail("the smelting panel is gone");
                // The cleared mark is the sign that the rows were built again; looking earlier
                // would show the list from before the smelt.
                if (panel->hasCheckedMaterial() || elapsed < kSettle)
                    return Visit::wait();
                tour.lookAt("crests: after the smelt", panel);
                return Visit::next();
            },
            kPanelSeconds);
    tour.queueVisit(action);
    // The smelting was opened from the crest list, so its close button leads back there and not to
    // the city.
    queueKeptPanelVisits(tour, containerOf(hud),
        {{"smelting, kept: back to the crests", "onButtonCloseForm"}}, "smelting, kept");
}

}  // namespace

// Queues three groups, each made of opening, action and closing. Every group starts from a
// building in the city, so the panel of one has to be closed before the next begins; keep each
// group's visits together when adding to them.
void queueWorkshopActions(VisitQueue& tour, CityCore* core, CCNode* hud)
{
    queueBlacksmithEvolution(tour, core, hud);
    queueTempleResearch(tour, core, hud);
    queueCrestSmelt(tour, core, hud);
}
