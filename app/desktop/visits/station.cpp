// The tour's visits and actions on the garrison stations of the barrack, house and dojo.

#include <memory>
#include <string>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/samurai/stations/MStation.h"
#include "game/samurai/stations/MStationDojo.h"
#include "game/samurai/stations/StationList.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using JsonBox::JsonValue;

using namespace roadkit;
using namespace visits;

namespace {

using Result = Visit::Result;

// The first samurai of a garrison list that may be dragged: free, shown.
HGDroppableMenuItemImage* freeSamurai(HGVList* list)
{
    // The walk over the cells cannot be stopped from inside, so the guard on `found` is what keeps
    // the first match; without it the last one would win. The result is null when no cell
    // qualifies.
    HGDroppableMenuItemImage* found = nullptr;
    stationlist::forEachFilledCell(list, [&](CCNode*, HGDroppableMenuItemImage* slot) {
        // The duty is read from the player's data under the cell's key, not from the cell itself;
        // a samurai with any duty text is passed over even if his cell is enabled and shown.
        if (!found && slot->isEnabled() && shown(slot) &&
            playerData()["samuri"][stationlist::slotKey(slot)]["duty"].stringOrEmpty().empty())
            found = slot;
    });
    return found;
}

// The garrison lists leave out the samurai of the formation: a player
// whose every samurai stands in it sees an empty list.
constexpr const char* kNoneOutsideFormation = "the player has no samurai outside the formation";

// Tells a list with no samurai at all from one whose samurai cannot be dragged: the posting visits
// skip on the first and fail on the second.
bool emptyList(HGVList* list)
{
    bool empty = true;
    stationlist::forEachFilledCell(list, [&](CCNode*, HGDroppableMenuItemImage*) { empty = false; });
    return empty;
}

// The samurai id the player's data holds for a building's post, slots counted from 0. A slot out
// of range gives the same empty string as a vacant one, so callers cannot tell the two apart.
std::string postOf(const std::string& building, int slot)
{
    const JsonValue& props = playerData()["city"][building]["props"];
    if (slot < 0 || static_cast<size_t>(slot) >= props.arrayOrEmpty().size())
        return std::string();
    return props[static_cast<size_t>(slot)]["sid"].stringOrEmpty();
}

// The quotes keep an empty post or duty visible in the figures and failures, as "".
std::string inQuotes(const std::string& text)
{
    return "\"" + text + "\"";
}

}  // namespace

namespace {

// The barrack's post, empty for the veteran, takes the first free
// samurai of the list; the panel closes once the server posted it.
void queueStationPost(VisitQueue& tour, CityCore* core, CCNode* hud)
{
    // The panel has to stay open after this visit, because the steps below look for it on the
    // running scene.
    queueBuildingButtonVisit(
        tour, core, containerOf(hud), "barrack", {"onButtonStation"}, "barrack: station, kept", true);
    auto action = std::make_shared<Visit>("barrack: a samurai posted at the station");
    struct State {
        std::string key, before;
    };
    // Shared with the steps, which run long after this function has returned.
    auto state = std::make_shared<State>();
    action
        ->then(
            "dragging a free samurai onto the post",
            [state](double elapsed) {
                MStation* station = findFirst<MStation>(runningScene());
                if (!station || elapsed < kSettle)
                    return Visit::wait();
                // An empty key means nothing was dragged yet. The first pass after the settle
                // drags and then waits; later passes find the key set and only check the post, so
                // the drag is made once.
                if (state->key.empty()) {
                    HGDroppableMenuItemImage* cell = freeSamurai(station->getList());
                    if (!cell && emptyList(station->getList()))
                        return Visit::skip(kNoneOutsideFormation);
                    if (!cell || !station->getStation())
                        return Visit::fail("the list shows no free samurai");
                    state->key = stationlist::slotKey(cell);
                    // Read ahead of the drag, so that the figures can set the old post against the
                    // new one.
                    state->before = postOf("barrack", 0);
                    roadkit::drag(centreOf(cell), centreOf(station->getStation()));
                    return Visit::wait();
                }
                const std::string held = stationlist::slotKey(station->getStation());
                // The limit counts from the same start as the settle wait above, so the drop has
                // less than the full 3 seconds to show on the post.
                if (held != state->key)
                    return elapsed < 3.0 ? Visit::wait() : Visit::fail("the post holds " + inQuotes(held));
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the station button",
            [](double) {
                MStation* station = findFirst<MStation>(runningScene());
                CCNode* button = station ? boundButton(station, "onButtonStation") : nullptr;
                if (!button)
                    return Visit::fail("no station button shows");
                roadkit::tap(button);
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the server's reply",
            [self = action.get(), state](double elapsed) {
                // No station is the good ending here, as the panel closes on success, so its
                // absence is not waited on as it is for the dojo.
                MStation* station = findFirst<MStation>(runningScene());
                Result result;
                // Asked before any waiting, so a refusal ends the step at once with the result
                // filled in here.
                if (refused(result))
                    return result;
                if (elapsed < 0.3 || busy(station))
                    return Visit::wait();
                // Taken from the player's data, since the panel's own post may be gone by now.
                const std::string after = postOf("barrack", 0);
                self->setFigures("the barrack's post " + inQuotes(state->before) + " -> " + inQuotes(after) +
                    ", " + state->key + "'s duty " +
                    inQuotes(playerData()["samuri"][state->key]["duty"].stringOrEmpty()));
                if (after != state->key)
                    return Visit::fail("the post holds " + inQuotes(after));
                // Reached only when the post is right: a panel still open then is the failure.
                if (station)
                    return Visit::fail("the panel stays open");
                return Visit::next();
            },
            kReplySeconds);
    tour.queueVisit(action);
    // Queued whatever the outcome of the post: a skip or an early failure can leave the panel
    // open.
    PanelVisit close;
    close.name = "barrack: station, closed";
    close.container = containerOf(hud);
    close.closesKept = true;
    tour.queueVisit(close);
}

// The dojo takes the first free samurai into its first free slot at once.
void queueDojoPost(VisitQueue& tour, CityCore* core, CCNode* hud)
{
    queueBuildingButtonVisit(
        tour, core, containerOf(hud), "dojo", {"onButtonStation"}, "dojo: garrison, kept", true);
    auto action = std::make_shared<Visit>("dojo: a samurai taken in for training");
    struct State {
        std::string key;
        // -1 until a free slot is found; counted from 0, and shown with 1 added.
        int slot = -1;
    };
    auto state = std::make_shared<State>();
    action
        ->then(
            "dragging a free samurai onto a free slot",
            [state](double elapsed) {
                MStationDojo* dojo = findFirst<MStationDojo>(runningScene());
                if (!dojo || elapsed < kSettle)
                    return Visit::wait();
                const int open = playerData()["city"]["dojo"]["garrison_num"].intOrZero();
                // Stops at the first slot that is vacant in the data and shown on the panel. With
                // 3 open slots and slot 0 taken, slot 1 is chosen and slot 2 is not looked at. A
                // count of 0 leaves -1, which fails below.
                for (int slot = 0; slot < open && state->slot < 0; ++slot)
                    if (postOf("dojo", slot).empty() && dojo->slotDroppable(slot) &&
                        shown(dojo->slotDroppable(slot)))
                        state->slot = slot;
                if (state->slot < 0)
                    return Visit::fail("the dojo shows no free slot");
                HGDroppableMenuItemImage* cell = freeSamurai(dojo->getSamuraiList());
                if (!cell && emptyList(dojo->getSamuraiList()))
                    return Visit::skip(kNoneOutsideFormation);
                if (!cell)
                    return Visit::fail("the list shows no free samurai");
                state->key = stationlist::slotKey(cell);
                // The drop is the whole request: no button follows, so the next step goes straight
                // to the reply.
                roadkit::drag(centreOf(cell), centreOf(dojo->slotDroppable(state->slot)));
                return Visit::next();
            },
            kPanelSeconds)
        .then(
            "the server's reply",
            [&tour, self = action.get(), state](double elapsed) {
                MStationDojo* dojo = findFirst<MStationDojo>(runningScene());
                Result result;
                if (refused(result))
                    return result;
                if (!dojo || elapsed < 0.3 || busy(dojo))
                    return Visit::wait();
                const std::string after = postOf("dojo", state->slot);
                // The old value is written as empty outright, because the slot was chosen for
                // being vacant.
                self->setFigures("slot " + std::to_string(state->slot + 1) + " \"\" -> " + inQuotes(after) +
                    ", " + state->key + "'s duty " +
                    inQuotes(playerData()["samuri"][state->key]["duty"].stringOrEmpty()));
                // The data may still show the old post on early passes: a mismatch at 0.5 seconds
                // waits, one at 3 seconds fails. The figures are rewritten each pass, so the last
                // reading stays.
                if (after != state->key)
                    return elapsed < 3.0 ? Visit::wait() : Visit::fail("the slot holds " + inQuotes(after));
                // The data being right does not prove that the panel was redrawn, so the cell is
                // compared too before the picture is taken.
                if (stationlist::slotKey(dojo->slotDroppable(state->slot)) != state->key)
                    return Visit::fail("the slot does not show " + state->key);
                tour.lookAt("dojo: garrison, after the post", dojo);
                return Visit::next();
            },
            kReplySeconds);
    tour.queueVisit(action);
    PanelVisit close;
    close.name = "dojo: garrison, closed";
    close.container = containerOf(hud);
    close.closesKept = true;
    tour.queueVisit(close);
}

}  // namespace

// Both posts take the first free samurai, so their order matters: one given a duty by the barrack
// is passed over in the dojo.
void queueStationVisits(VisitQueue& tour, CityCore* core, CCNode* hud)
{
    queueBuildingButtonVisit(
        tour, core, containerOf(hud), "house", {"onButtonStation"}, "house: station", false);

    queueStationPost(tour, core, hud);

    queueDojoPost(tour, core, hud);
}
