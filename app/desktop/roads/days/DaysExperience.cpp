// The bag's experience cards used up on a samurai of the formation.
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
#include "game/samurai/lineup/MHqFormation.h"
#include "game/samurai/raising/MSamuriExpCard.h"
#include "game/samurai/vassals/MVassalList.h"
#include "game/shop/bag/CMBag.h"
#include "game/shop/shared/ItemCells.h"

using namespace engine;
using JsonBox::JsonValue;
using namespace roadkit;
using namespace visits;

namespace days {

namespace {

// The experience cards the player holds: their stacks, and the experience
// they give all together (item_base's "exchange" for each card).
struct HeldCards {
    std::string firstKey;
    long long cards = 0, experience = 0;
};
HeldCards experienceCards(const JsonValue& record)
{
    HeldCards held;
    for (const auto& item : record["item"].objectOrEmpty()) {
        const JsonValue& row = itemTableRow(item.second["iid"].stringOrEmpty());
        if (row["type"].stringOrEmpty() != "7")
            continue;
        if (held.firstKey.empty())
            held.firstKey = item.first;
        const long long count = item.second["num"].intOrZero();
        held.cards += count;
        held.experience += count * numberIn(row["exchange"].stringOrEmpty(), 0);
    }
    return held;
}

// What the cards' action noted: the cards held before each use and at the
// first, the samurai and his experience, the uses, the taps' moments.
struct CardsUse {
    HeldCards held, first;
    std::string samurai;
    long long experience = 0, firstExperience = 0, gain = 0;
    int uses = 0;
    double swipedAt = -1, tappedAt = -1;
    ListStrokes strokes;
};

// The last use's cards and experience held against the server's record.
void noteCardsUsed(const CardsUse& state, const HeldCards& left, long long experience)
{
    // A use takes one card of each stack the bag holds.
    runLedger().note("days: experience cards used",
        experience == state.experience + state.gain
            ? ""
            : "the cards used give " + std::to_string(state.gain) + " experience, the samurai's went " +
                std::to_string(state.experience) + " -> " + std::to_string(experience));
    const long long shownCards = experienceCards(playerData()).cards;
    runLedger().note("days: experience cards used",
        shownCards == left.cards ? ""
                                 : "the game holds " + std::to_string(shownCards) +
                " experience cards, the server keeps " + std::to_string(left.cards));
}

// The card panel's use-all button, tapped until no card is left, each use
// held against the server's record.
StepPoll useAllCardsStep(VisitQueue& tour, Visit* self, std::shared_ptr<CardsUse> state)
{
    return [&tour, self, state](double) {
        auto* panel = findFirst<MSamuriExpCard>(runningScene());
        const double now = gameSeconds();
        // The panel rebuilds its lists a while after each use.
        if (!panel || busy(panel) || (state->tappedAt >= 0 && now - state->tappedAt < 3.0))
            return Visit::wait();
        Result ended;
        std::shared_ptr<JsonValue> record = recordAfterReply(ended);
        if (!record)
            return ended;
        const HeldCards left = experienceCards(*record);
        const long long experience = recordFigure(*record, "samuri." + state->samurai + ".exp");
        if (state->tappedAt >= 0) {
            noteCardsUsed(*state, left, experience);
            if (left.cards >= state->held.cards)
                return Visit::fail("the use-all button took no card");
        }
        if (state->uses == 0)
            state->first = experienceCards(*record), state->firstExperience = experience;
        if (left.cards == 0) {
            self->setFigures(figureChange("cards", state->first.cards, 0) + " in " +
                std::to_string(state->uses) + " uses, samurai " + state->samurai + " " +
                figureChange("experience", state->firstExperience, experience));
            tour.lookAt("days: after the experience cards used", panel);
            return Visit::next();
        }
        if (state->uses >= 10)
            return Visit::fail(std::to_string(left.cards) + " cards left after 10 uses");
        tour.lookAtOnce("days: the experience cards (MSamuriExpCard)", panel);
        CCNode* all = boundButton(panel, "onOneButton");
        if (!all)
            return Visit::fail("the card panel shows no use-all button");
        state->held = left;
        state->experience = experience;
        state->gain = 0;
        for (const auto& item : record->operator[]("item").objectOrEmpty()) {
            const JsonValue& row = itemTableRow(item.second["iid"].stringOrEmpty());
            if (row["type"].stringOrEmpty() == "7")
                state->gain += numberIn(row["exchange"].stringOrEmpty(), 0);
        }
        ++state->uses;
        state->tappedAt = now;
        roadkit::tap(all);
        return Visit::wait();
    };
}

}  // namespace

// The bag's experience cards used up: a card's use button opens the list of
// samurai, the formation's first samurai picked there, and on the card
// panel the use-all button spends every card on him. The server must take
// the cards and give him the experience they are worth.
void queueExperienceCardsUsed(VisitQueue& tour, CMMain* form)
{
    auto use = std::make_shared<Visit>("days: the experience cards used up from the bag");
    auto state = std::make_shared<CardsUse>();
    use->needs([state] {
        state->held = experienceCards(playerData());
        for (int position = 1; position <= MHqFormation::kPositions && state->samurai.empty(); ++position) {
            const std::string key = playerData()["corp"][std::to_string(position)].stringOrEmpty();
            if (!key.empty() && key != "0")
                state->samurai = key;
        }
        if (state->held.firstKey.empty())
            return std::string("the player holds no experience card");
        return state->samurai.empty() ? std::string("the formation holds no samurai") : std::string();
    });
    use->then(
           "the main form's bag button",
           [form, state](double) {
               return tapFormButton(form, "onButtonBag", state->swipedAt) ? Visit::next() : Visit::wait();
           },
           kPanelSeconds)
        .then("the card's cell", tapBagStackStep([state] { return state->held.firstKey; }, state->strokes),
            kPanelSeconds * 4)
        .then("the use button",
            tapButtonStep<CMBag>(onScreen<CMBag>(), "onButtonUse", "no use button shows", 0.3,
                pickedIsSelected<CMBag>([state] { return state->held.firstKey; })),
            kPanelSeconds)
        .then("the samurai picked in the list",
            // A samurai of the formation whose row shows whole, else the
            // first samurai shown.
            pickSamuraiStep([](const std::string&) { return true; }, samuraitour::inFormation,
                [state](const std::string& key) { state->samurai = key; }, nullptr,
                "the list shows no samurai to pick"),
            kPanelSeconds * 4)
        .then("the list's card button",
            tapButtonStep<MVassalList>(onScreen<MVassalList>(), "onButtonSamuriExCard",
                "the list shows no button to use the card", 0.3,
                pickedIsSelected<MVassalList>([state] { return state->samurai; })),
            kPanelSeconds)
        .then("the card panel's use-all button, until no card is left",
            useAllCardsStep(tour, use.get(), state), kReplySeconds * 6)
        .then("what the cards opened, closed", closeEachStep([]() -> CCNode* {
            if (auto* panel = findFirst<MSamuriExpCard>(runningScene()); panel && shown(panel))
                return panel;
            if (auto* list = findFirst<MVassalList>(runningScene()); list && shown(list))
                return list;
            CMBag* bag = findFirst<CMBag>(runningScene());
            return bag && shown(bag) ? bag : nullptr;
        }),
            kPanelSeconds * 2);
    tour.queueVisit(use);
}

}  // namespace days
