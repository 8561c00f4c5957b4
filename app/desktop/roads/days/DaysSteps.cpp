// The days' step lists: what the first day, a later day and the night
// queue, in order.
#include "app/desktop/roads/days/DaysSteps.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roads/days/DaysEquipment.h"
#include "app/desktop/roads/days/DaysRecords.h"
#include "app/desktop/visits/FeatureVisits.h"

#include <algorithm>
#include <string>

#include "engine/scene/CCScene.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHud.h"
#include "game/city/scene/CityCore.h"
#include "game/shop/bag/CMBag.h"
#include "game/shop/store/CMStoreSamuri.h"

using namespace engine;

namespace days {

namespace {

// The buildings a new player may upgrade, in the order a player would,
// after the house's first two levels: the house first, each of its levels
// raising the taxes that pay for the rest; the headquarters up to the
// level that opens the first vassal seat.
const char* const kDaysUpgradeOrder[] = {
    "house", "hq", "hq", "hq", "barrack", "samuri", "temple", "blacksmith", "lab", "dojo", "church"};

// The house's taxes collected until they pay for `aim`, whose price `wanted` says.
DaysStep taxesFor(const std::string& aim, std::function<long long()> wanted)
{
    return {"taxes for " + aim,
        [aim, wanted](const DaysCity& c) { queueTaxDays(c.tour, c.core, c.hud, aim, wanted); }};
}

DaysSteps makeFirstDaySteps()
{
    // What the chapter's rewards and the start's coins pay for first: the
    // lineup with the new samurai, the recruits. Then the days pass, the
    // house's taxes collected as they come due, each building upgraded as
    // the taxes pay for it (the house first, which raises them); the
    // barrack's next upgrade sped up with an item bought in the speed-up
    // panel, the item to wear, a weapon forged, goods on sale (the price
    // shown held against the price taken), the store's draws, the vassal seat the
    // headquarters opened, the bag's slot; the tasks and rewards; the
    // first gold bought from the first-purchase offer, its gift taken from
    // the temporary backpack. The arena's modes and the night follow, in
    // the city the arena leads back to.
    DaysSteps steps {
        {"a formation change saved", [](const DaysCity& c) { queueFormationChange(c.tour, c.form); }},
        {"troopers recruited", [](const DaysCity& c) { queueRecruits(c.tour, c.core, c.hud); }},
    };
    // The house's first two levels, paid by the start's coins: the second
    // bought in the panel opened once the first's time ran out on the map
    // with no panel open.
    steps.push_back({"the house upgraded twice, the second after an unattended end",
        [](const DaysCity& c) { queueUpgradeAfterUnattendedEnd(c.tour, c.core, c.hud, "house"); }});
    for (const char* key : kDaysUpgradeOrder)
        steps.push_back({std::string("the ") + key + " upgraded",
            [key](const DaysCity& c) { queuePaidUpgrade(c.tour, c.core, c.hud, key); }});
    // The barrack's next upgrade shortened with a 2-hour item a new player
    // buys in the speed-up panel: its price held against the price taken.
    steps.push_back(taxesFor("the barrack's next level", [] { return nextLevelPrice("barrack"); }));
    const auto speedUp = [](const DaysCity& c) {
        // The visit finds the barrack in the city it is queued in.
        if (c.core)
            queueUpgradeSpeedUp(c.tour, c.core, c.hud);
    };
    steps.push_back({"the barrack's upgrade sped up", speedUp});
    const DaysSteps rest {
        taxesFor("an item to wear", [] { return cheapestWearablePrice(); }),
        {"an item to wear bought", [](const DaysCity& c) { queueWearableBought(c.tour, c.form); }},
        {"an item worn and taken off",
            [](const DaysCity& c) { queueEquipmentByButton(c.tour, c.hud, c.form); }},
        taxesFor("a forge", [] { return forgeableItemPrice(); }),
        {"a weapon forged", [](const DaysCity& c) { queueDaysForge(c.tour, c.core, c.hud); }},
        {"goods on sale bought", [](const DaysCity& c) { queueSaleBought(c.tour, c.form); }},
        taxesFor("a draw in the store", [] { return coinDrawPrice(); }),
        {"a draw in the store", [](const DaysCity& c) { queueStorePurchase(c.tour, c.form); }},
        taxesFor("five draws in the store",
            [] { return coinDrawPrice() * std::max(0, 5 - CMStoreSamuri::voucherCount(0)); }),
        {"five samurai drawn", [](const DaysCity& c) { queueFiveDraw(c.tour, c.form); }},
        {"the store left", [](const DaysCity& c) { queueStoreLeft(c.tour); }},
        {"a vassal appointed", [](const DaysCity& c) { queueVassal(c.tour, c.form); }},
        taxesFor("a bag slot",
            [] {
                const CMBag::UnlockPrice price = CMBag::unlockPrice(CMBag::capacity());
                return price.inGold ? 0LL : static_cast<long long>(price.amount);
            }),
        {"the bag's sale and unlock", [](const DaysCity& c) { queueBagSaleAndUnlock(c.tour, c.form); }},
        {"the next reward window", [](const DaysCity& c) { queueRewardWindowWait(c.tour); }},
        {"the rewards claimed", [](const DaysCity& c) { queueRewardActions(c.tour, c.city); }},
        {"an item used from the bag", [](const DaysCity& c) { queueBagUse(c.tour, c.form); }},
        {"the experience cards used up", [](const DaysCity& c) { queueExperienceCardsUsed(c.tour, c.form); }},
        {"the sign-in tab", [](const DaysCity& c) { queueSignIn(c.tour, c.form, 1); }},
        {"the first gold bought", [](const DaysCity& c) { queueFirstPurchaseGift(c.tour, c.form); }},
    };
    steps.insert(steps.end(), rest.begin(), rest.end());
    return steps;
}

}  // namespace

const DaysSteps& firstDaySteps()
{
    static const DaysSteps steps = makeFirstDaySteps();
    return steps;
}

const DaysSteps& firstDayLeaveSteps()
{
    // The first day's play done, the player logs out and comes back later
    // the same day: the flip cards, which the city offers at a login once
    // the headquarters stands at level 3, show then. (The server's clock,
    // leapt over the day's waits, may have passed its midnight already:
    // the return then signs the player in for a day of its own.)
    static const DaysSteps steps {
        {"the logout", [](const DaysCity& c) { queueLogout(c.tour, c.form); }},
    };
    return steps;
}

const DaysSteps& firstDayReturnSteps()
{
    // The first day's flip cards and their rewards taken into the bag;
    // every task finished by then (the arena's challenge the last) claimed.
    static const DaysSteps steps {
        {"the day's flip cards", [](const DaysCity& c) { queueFlipCardsPaid(c.tour); }},
        {"the flip rewards taken", [](const DaysCity& c) { queueFlipRewardsTaken(c.tour, c.form); }},
        {"the tasks claimed", [](const DaysCity& c) { queueTaskClaims(c.tour, c.city); }},
    };
    return steps;
}

const DaysSteps& laterDaySteps()
{
    // The sign-in tab, the flip cards' rewards taken into the bag, the
    // day's taxes, the limited window's reward and an item the bag uses.
    static const DaysSteps steps {
        {"the sign-in tab", [](const DaysCity& c) { queueSignIn(c.tour, c.form, c.day); }},
        {"the day's flip cards", [](const DaysCity& c) { queueFlipCardsPaid(c.tour); }},
        {"the flip rewards taken", [](const DaysCity& c) { queueFlipRewardsTaken(c.tour, c.form); }},
        taxesFor("the day's taxes", [] { return roadkit::userFigure("coin") + 1; }),
        {"the next reward window", [](const DaysCity& c) { queueRewardWindowWait(c.tour); }},
        {"the limited reward claimed", [](const DaysCity& c) { queueLimitedRewardClaim(c.tour, c.city); }},
        {"an item used from the bag", [](const DaysCity& c) { queueBagUse(c.tour, c.form); }},
    };
    return steps;
}

const DaysSteps& nightSteps()
{
    // The night passed (both clocks leapt into the next day on the
    // server's clock), then the logout from the options, for the next
    // day's login.
    static const DaysSteps steps {
        {"the night passed", [](const DaysCity& c) { queueNightPassed(c.tour); }},
        {"the logout", [](const DaysCity& c) { queueLogout(c.tour, c.form); }},
    };
    return steps;
}

bool cityIsSetUp(CCScene* city)
{
    CityCore* core = roadkit::findFirst<CityCore>(city);
    return core && core->getHud() && roadkit::findFirst<CMMain>(city);
}

bool queueDaySteps(const DaysSteps& steps, VisitQueue& tour, CCScene* city, int day)
{
    CityCore* core = roadkit::findFirst<CityCore>(city);
    CityHud* hud = core ? core->getHud() : nullptr;
    CMMain* form = roadkit::findFirst<CMMain>(city);
    if (!hud || !form)
        return false;
    const DaysCity where {tour, city, core, hud, form, day};
    for (const DaysStep& step : steps)
        step.queue(where);
    return true;
}

}  // namespace days
