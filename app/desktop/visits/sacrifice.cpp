// The tour's visits and actions on the sacrifice, advancement and collection book panels.
//
// The book opens from the main form's book button among the city's visits.
// The sacrifice panel opens from the store (the samurai list hides its
// sacrifice button), the advancement panel from the samurai list; each
// replaces its opener and brings it back anew when it closes. The visits
// look at both, then two actions sacrifice one samurai and advance another
// with an advancement card on the server.
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/RecordFigures.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "engine/base/CCArray.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/city/hud/CMMain.h"
#include "game/foundation/data/DatModule.h"
#include "game/samurai/raising/MSacrifice.h"
#include "game/samurai/raising/MSamuriAdvanced.h"
#include "game/samurai/roster/MSamuriList.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/shop/store/CMStore.h"
#include "game/shop/store/CMStoreSamuri.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using JsonBox::JsonValue;

using namespace roadkit;
using namespace visits;

namespace {

using Result = Visit::Result;

// The veteran's samurai given up by the sacrifice: a rarity-1 one no panel
// of the tour needs.
const char kSacrificed[] = "v18";

// The card button of `uuid` among the built candidate rows.
CCMenuItem* candidateButton(MSacrifice* panel, const std::string& uuid)
{
    return samuraipanels::candidateButton(panel->getCandidateList(), uuid);
}

int advancementCards()
{
    int cards = 0;
    for (const auto& item : playerData()["item"].objectOrEmpty())
        if (MSamuriAdvanced::isAdvancementCard(textOfValue(item.second["iid"])))
            cards += item.second["num"].intOrZero();
    return cards;
}

// The store's slot paid with sacrifice points shows the sacrifice button.
constexpr int kSacrificeSlot = 3;

// Taps the store's slot `slot` on its samurai page, dragging the slot list
// up first while the slot is not well inside it. True once tapped.
bool tapStoreSlot(CMStore* store, int slot, double& draggedAt)
{
    auto* page = store ? dynamic_cast<CMStoreSamuri*>(store->currentPage()) : nullptr;
    HGVList* list = page ? page->getCardList() : nullptr;
    CCNode* item = page ? page->slotButton(slot) : nullptr;
    if (!item || gameSeconds() - draggedAt < 1.0)
        return false;
    const CCSize size = item->getContentSize();
    const CCPoint centre = item->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
    const CCPoint origin = list->convertToWorldSpace(CCPoint(0, 0));
    const float top = origin.y + list->getContentSize().height;
    if (centre.y - size.height / 2 < origin.y || centre.y + size.height / 2 > top) {
        const CCPoint middle(
            origin.x + list->getContentSize().width / 2, origin.y + list->getContentSize().height / 2);
        roadkit::drag(middle, CCPoint(middle.x, middle.y + (centre.y < origin.y ? 1 : -1) * 220));
        draggedAt = gameSeconds();
        return false;
    }
    roadkit::tap(item);
    return true;
}

// A step that closes the panel of class T once its effects are done, then
// the opener of class Back it brings back (closed by `backClose`).
template <class T, class Back> std::function<Result(double)> closeWithOpener(const char* backClose)
{
    auto closed = std::make_shared<bool>(false);
    return [closed, backClose](double elapsed) {
        T* panel = findFirst<T>(runningScene());
        if (busy(panel) || elapsed < kSettle)
            return Visit::wait();
        if (!*closed) {
            CCNode* close = panel ? boundButton(panel, "onButtonCloseForm") : nullptr;
            if (!close)
                return Visit::fail("no close button");
            roadkit::tap(close);
            *closed = true;
            return Visit::wait();
        }
        if (panel)
            return Visit::wait();
        Back* back = findFirst<Back>(runningScene());
        if (!back)
            return Visit::fail("its opener did not come back");
        CCNode* close = boundButton(back, backClose);
        if (!close)
            return Visit::fail("its opener has no close button");
        roadkit::tap(close);
        return Visit::next();
    };
}

}  // namespace

namespace {

// A sacrifice: one rarity-1 samurai chosen and confirmed.
void queueSacrifice(VisitQueue& tour, CMMain* form)
{
    auto action = std::make_shared<Visit>("sacrifice: a samurai given up for points");
    action->needs([] { return roadkit::lacking("samuri", {kSacrificed}); });
    struct State {
        long long points = 0;
        std::size_t samurai = 0;
        double sentAt = -1;
        roadkit::ListStrokes strokes;
    };
    auto state = std::make_shared<State>();
    auto draggedAt = std::make_shared<double>(-1);
    action->then("the main form's store button", tapFormStep(form, "onButtonStore"), kPanelSeconds)
        .then(
            "the store's sacrifice slot",
            [draggedAt](double elapsed) {
                CMStore* store = findFirst<CMStore>(runningScene());
                if (!store || elapsed < kSettle || busy(store))
                    return Visit::wait();
                return tapStoreSlot(store, kSacrificeSlot, *draggedAt) ? Visit::next() : Visit::wait();
            },
            kPanelSeconds)
        .then("the store's sacrifice button",
            tapButtonStep(idle(onScreen<CMStore>()), "onButtonStoreSacrifice",
                "no onButtonStoreSacrifice button shows"),
            kPanelSeconds)
        .then(
            "the samurai's card",
            [state](double elapsed) {
                MSacrifice* panel = findFirst<MSacrifice>(runningScene());
                if (!panel || elapsed < kSettle)
                    return Visit::wait();
                CCMenuItem* button = candidateButton(panel, kSacrificed);
                CCNode* row = rowHolding(panel->getCandidateList(), kSacrificed);
                if (!button && !row)
                    return Visit::fail(std::string("no candidate card holds ") + kSacrificed);
                // Its row brought into view, as a player scrolls to it.
                if (!strokeIntoView(panel->getCandidateList(), row ? row : button, state->strokes) ||
                    !button || !shown(button))
                    return Visit::wait();
                state->points = playerData()["user"]["sore"].intOrZero();
                state->samurai = playerData()["samuri"].objectOrEmpty().size();
                roadkit::tap(button);
                return Visit::next();
            },
            roadkit::kStrokingSeconds)
        .then("the confirm button",
            tapButtonStep<MSacrifice>(onScreen<MSacrifice>(), "onButtonConfirm", "no confirm button shows",
                0.3,
                [](MSacrifice* panel) {
                    const std::vector<std::string> chosen = samuraipanels::stripKeys(panel->getChosenStrip());
                    return chosen == std::vector<std::string> {kSacrificed}
                        ? std::string()
                        : std::string("the strip does not hold the tapped samurai alone");
                }),
            kPanelSeconds)
        .then(
            "the server's figures",
            [self = action.get(), state](double) {
                Result result;
                if (refused(result))
                    return result;
                if (playerData()["samuri"].hasMember(kSacrificed))
                    return Visit::wait();
                const long long points = playerData()["user"]["sore"].intOrZero();
                self->setFigures(figureChange("sacrifice points", state->points, points) + ", " +
                    figureChange("samurai", static_cast<long long>(state->samurai),
                        static_cast<long long>(playerData()["samuri"].objectOrEmpty().size())));
                if (points <= state->points)
                    return Visit::fail("the points did not grow");
                return Visit::next();
            },
            kReplySeconds)
        .then("the panel's close", closeWithOpener<MSacrifice, CMStore>("onButtonCloseView"), kReplySeconds);
    tour.queueVisit(action);
}

// An advancement: the list's chosen samurai (its rarest first) advanced
// with the veteran's advancement card.
void queueAdvancement(VisitQueue& tour, CMMain* form)
{
    auto action = std::make_shared<Visit>("advancement: a samurai advanced with a card");
    action->needs([] { return advancementCards() > 0 ? "" : "the player holds no advancement card"; });
    struct State {
        std::string key;
        long long promotion = 0;
        long long cards = 0;
    };
    auto state = std::make_shared<State>();
    action->then("the main form's samurai button", tapFormStep(form, "onButtonSamuri"), kPanelSeconds)
        .then("the list's advance button",
            tapButtonStep(
                idle(onScreen<MSamuriList>()), "onButtonAdvanced", "no onButtonAdvanced button shows"),
            kPanelSeconds)
        .then(
            "the card entry",
            [state](double elapsed) {
                Result result;
                if (refused(result))
                    return result;
                MSamuriAdvanced* panel = findFirst<MSamuriAdvanced>(runningScene());
                if (!panel || elapsed < kSettle)
                    return Visit::wait();
                CCArray* entries = panel->getMaterialList()->getContainer()->getChildren();
                CCNode* first =
                    entries && entries->count() ? static_cast<CCNode*>(entries->objectAtIndex(0)) : nullptr;
                CCMenuItem* button = samuraipanels::stripButton(first);
                if (!button || samuraipanels::userText(button) != "0")
                    return Visit::fail("no advancement card entry leads the materials");
                state->key = panel->getSamurai();
                state->promotion = playerData()["samuri"][state->key]["promotion"].intOrZero();
                state->cards = advancementCards();
                roadkit::tap(button);
                return Visit::next();
            },
            kPanelSeconds)
        .then("the advance button",
            tapButtonStep(onScreen<MSamuriAdvanced>(), "onButtonAdvanced", "no advance button shows", 0.3),
            kPanelSeconds)
        .then(
            "the server's figures",
            [self = action.get(), state](double) {
                Result result;
                if (refused(result))
                    return result;
                const long long promotion = playerData()["samuri"][state->key]["promotion"].intOrZero();
                if (promotion == state->promotion)
                    return Visit::wait();
                self->setFigures(state->key + " " + figureChange("promotion", state->promotion, promotion) +
                    ", " + figureChange("advancement cards", state->cards, advancementCards()));
                if (promotion != state->promotion + 1)
                    return Visit::fail("the promotion went by more than one");
                return Visit::next();
            },
            kReplySeconds)
        .then("the panel's close", closeWithOpener<MSamuriAdvanced, MSamuriList>("onButtonCloseForm"),
            kReplySeconds);
    tour.queueVisit(action);
}

}  // namespace

void queueSacrificeVisits(VisitQueue& tour, CCNode* hud, CMMain* form)
{
    if (!hud || !form)
        return;
    auto onHud = [hud]() -> CCNode* { return hud; };
    auto list = [hud]() -> CCNode* { return MSamuriList::listPlace(hud); };

    // The store, kept open for its sacrifice button; the sacrifice panel
    // replaces it and brings a new store back at z 1 when it closes.
    tour.queueVisit(keptFormVisit(onHud, form, "onButtonStore", "main form store (sacrifice)"));
    PanelVisit sacrifice;
    sacrifice.name = "store: sacrifice";
    sacrifice.container = onHud;
    auto slotTapped = std::make_shared<bool>(false);
    auto draggedAt = std::make_shared<double>(-1);
    sacrifice.open = [&tour, slotTapped, draggedAt] {
        if (!*slotTapped) {
            *slotTapped = tapStoreSlot(dynamic_cast<CMStore*>(tour.kept()), kSacrificeSlot, *draggedAt);
            *draggedAt = *slotTapped ? gameSeconds() : *draggedAt;
            return PanelVisit::kNotYet;
        }
        if (gameSeconds() - *draggedAt < 0.5)
            return PanelVisit::kNotYet;
        return tapBound(tour.kept(), "onButtonStoreSacrifice");
    };
    tour.queueVisit(sacrifice);
    queueKeptClose(tour, onHud, "store", [hud]() -> CCNode* { return findFirst<CMStore>(hud); });

    // The samurai list, kept open for its advancement panel (for its
    // rarest samurai, which it selects first); closing that panel opens a
    // new list, which the last visit closes.
    tour.queueVisit(keptFormVisit(onHud, form, "onButtonSamuri", "main form samurai list (advancement)"));
    tour.queueVisit(
        visitOn(onHud, "samurai list: advancement", [list] { return tapBound(list(), "onButtonAdvanced"); }));
    queueKeptClose(tour, onHud, "samurai list", list);

    queueSacrifice(tour, form);
    queueAdvancement(tour, form);
}
