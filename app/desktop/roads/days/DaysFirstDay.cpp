// A new player's first days in the city (`--road days`): each building
// upgraded that the player can pay for, its wait leapt on the server's
// clock and the game's, and its new level seen; a formation change saved;
// five samurai drawn in the store; an item to wear bought, worn and taken
// off by the unload button; an item used from the bag; the sign-in tab;
// the features' own actions the tour plays; and the logout that leads to the second login. Each figure a
// panel shows before an action and what the action took go to the ledger.
#include <algorithm>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/LedgerWatch.h"
#include "app/desktop/ServerControl.h"
#include "app/desktop/TourAction.h"
#include "app/desktop/TourNodes.h"
#include "app/desktop/tour/SamuraiNodes.h"
#include "app/desktop/tour/TourScripts.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/city/buildings/BuildingPanel.h"
#include "game/city/buildings/CMBarrack.h"
#include "game/city/buildings/CMHouse.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHud.h"
#include "game/city/map/BuildingUnit.h"
#include "game/city/scene/CityCore.h"
#include "game/flow/ingame/CMOptions.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/rewards/CMAchievement.h"
#include "game/rewards/CMFeedbackReward.h"
#include "game/rewards/CMFeedbackRewardSignIn.h"
#include "game/samurai/book/CMIllustration.h"
#include "game/samurai/lineup/MHqFormation.h"
#include "game/samurai/raising/MSacrifice.h"
#include "game/samurai/raising/MSamuriExpCard.h"
#include "game/samurai/vassals/MVassal.h"
#include "game/samurai/vassals/MVassalList.h"
#include "game/shop/CMBag.h"
#include "game/shop/CMStore.h"
#include "game/shop/CMStoreArms.h"
#include "game/shop/CMStoreSamuri.h"
#include "game/shop/ItemCells.h"
#include "game/ui/guides/CMTutorialSingleFunc.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using JsonBox::JsonValue;
using namespace tour;

namespace {

using Result = TourAction::Result;

// The buildings a new player may upgrade, in the order a player would.
// The house first, each of its levels raising the taxes that pay for the
// rest; the headquarters up to the level that opens the first vassal seat.
const char* const kUpgradeOrder[] = {"house", "house", "house", "hq", "hq", "hq", "barrack", "samuri",
    "temple", "blacksmith", "lab", "dojo", "church"};

// The first unit with the key wins, and one that is hidden or has no image is passed over, so
// callers can read a null as the city not showing that building. A null core also gives null. The
// pointer stays the city's own and is not kept beyond the poll that asked for it.
BuildingUnit* unitOf(CityCore* core, const std::string& key)
{
    CCArray* units = core ? core->getBuildingUnits() : nullptr;
    for (unsigned int i = 0; units && i < units->count(); ++i) {
        BuildingUnit* unit = dynamic_cast<BuildingUnit*>(units->objectAtIndex(i));
        if (unit && unit->isVisible() && unit->getImage() && unit->getBuildingKey() == key)
            return unit;
    }
    return nullptr;
}

// A missing label or a label without text reads as "", so numberIn turns it into its fallback
// figure and no caller has to check the label first.
std::string textOf(CCLabelTTF* label)
{
    return label && label->getString() ? label->getString() : "";
}

// Whether the HUD still counts a figure up to what a reply brought: a
// picture taken meanwhile shows the old figure beside the panel's new one.
bool hudCounting(CCNode* hud)
{
    // The form is looked up by its tag each time, and a HUD that is null or holds no main form
    // counts as not counting, so a wait on this cannot hang on a form that is gone.
    auto* form = dynamic_cast<CMMain*>(hud ? hud->getChildByTag(CityHud::kMainFormTag) : nullptr);
    if (!form)
        return false;
    // A running action on a label is taken as the sign that its figure is still moving; one such
    // label among the four is enough to make the caller wait.
    for (CCLabelTTF* label :
        {form->getLabelCoin(), form->getLabelGold(), form->getLabelPopulation(), form->getLabelKizuna()})
        if (label && label->numberOfRunningActions() > 0)
            return true;
    return false;
}

// The fallback tells "no number shown" from a real 0: panel readers keep the default -1 and test
// for it, while the price functions pass 0, which the tax days read as nothing wanted.
long long numberIn(const std::string& text, long long otherwise = -1)
{
    long long value = 0;
    return ledgerNumberShown(text, value) ? value : otherwise;
}

// The player's record as the server keeps it now; null when it cannot be read.
std::shared_ptr<JsonValue> serverRecord()
{
    // A fresh record is asked for at each call and shared with nobody else, so a record held from
    // before an action does not change under the caller. Comparing before and after takes two
    // calls.
    auto record = std::make_shared<JsonValue>();
    const std::string uid = playerData()["user"]["uid"].stringOrEmpty();
    if (!ServerControl::fromEnvironment().playerRecord(uid, *record))
        return nullptr;
    return record;
}

// The path is dotted, as in "user.coin" or "samuri.<key>.exp". A figure that is missing or is no
// number gives -1, the same answer serverCoins gives for a record that cannot be read.
long long recordFigure(const JsonValue& record, const std::string& path)
{
    long long value = 0;
    return ledgerFigureAt(record, path, value) ? value : -1;
}

// The building panel shown on the HUD, null while none is.
BuildingPanel* buildingPanel(CCNode* hud)
{
    // A panel can stand in the HUD's tree while hidden, so finding it is not enough; the steps
    // below take a null from here as the sign that a panel has closed.
    BuildingPanel* panel = findFirst<BuildingPanel>(hud);
    return panel && shown(panel) ? panel : nullptr;
}

}  // namespace

// The server's clock brought to the time the game takes for the server's:
// the road's leaps over what the game only waits for move the game's clock
// alone, and a timer the server started would end earlier for the game
// than for the server. "" when they agree, else why they cannot.
std::string syncServerClock()
{
    const ServerControl server = ServerControl::fromEnvironment();
    // A negative time stands for a failed reading, and it must be caught before the comparison
    // below, where it would look like a server far behind the game.
    const long long serverNow = server.serverNow();
    if (serverNow < 0)
        return "the server's clock cannot be read (/_control/clock)";
    // The game's idea of the server's time now: the seconds since 0.
    const long long gameNow = getSecondsSinceServerTime(0);
    // The server's clock is moved forwards here and not back: with the game at 1000 and the server
    // at 940 it gains 60 s, while with the game at 900 nothing moves and the answer is still "".
    if (gameNow > serverNow && !server.advanceClock(gameNow - serverNow))
        return "the server's clock cannot be moved on (/_control/clock)";
    return "";
}

namespace {

// Taps the building `key` until its panel shows.
StepPoll openBuilding(CityCore* core, CCNode* hud, const std::string& key)
{
    // The step's memory between polls. It lives behind a shared pointer because the returned
    // function is called again and again, and its captures are constant inside the call.
    struct Tapping {
        int drags = 0;
        double draggedAt = 0;
        double tappedAt = -1;
    };
    auto tapping = std::make_shared<Tapping>();
    return [core, hud, key, tapping](double) {
        if (buildingPanel(hud)) {
            // A building opened the first time may bring its introduction
            // over the panel: it is read through to its close, as a player
            // pages through it, before the panel is used.
            auto* intro = findFirst<CMTutorialSingleFunc>(hud);
            if (intro && shown(intro)) {
                // The introduction gets 0.6 game seconds after a tap to turn its page, so one page
                // is not tapped twice. The tap that opened the building counts for this wait too.
                if (busy(intro) || (tapping->tappedAt >= 0 && gameSeconds() - tapping->tappedAt < 0.6))
                    return TourAction::wait();
                CCMenuItemImage* close = intro->getMenuItemCloseForm();
                CCMenuItemImage* next = intro->getMenuItemNext();
                // Close is preferred to next, so the reading ends as soon as the introduction
                // offers an enabled way out; until then next is tapped page by page. With neither
                // button enabled the step fails at once rather than wait for its time to run out.
                CCMenuItemImage* tapped = close && shown(close) && close->isEnabled() ? close
                    : next && shown(next) && next->isEnabled()                        ? next
                                                                                      : nullptr;
                if (!tapped)
                    return TourAction::fail("the " + key + "'s introduction shows no way on or out");
                tour::tap(tapped);
                tapping->tappedAt = gameSeconds();
                return TourAction::wait();
            }
            *tapping = Tapping();
            // The step is done only here, with the panel shown and no introduction over it. The
            // memory was cleared just before, so the same function run again would start without
            // an old tap time.
            return TourAction::next();
        }
        // A tap that opened nothing is tried again after a while.
        if (tapping->tappedAt >= 0 && gameSeconds() - tapping->tappedAt < 3.0)
            return TourAction::wait();
        // The unit is looked up anew for each attempt, so a pointer to a unit is not carried from
        // one frame to the next.
        BuildingUnit* unit = unitOf(core, key);
        if (!unit)
            return TourAction::fail("the city shows no " + key);
        // An answer other than kTapped leaves tappedAt alone, so the next poll goes on at once;
        // the three seconds' patience starts with a tap that really reached the building.
        if (tapBuilding(unit, tapping->drags, tapping->draggedAt) == TourVisit::kTapped)
            tapping->tappedAt = gameSeconds();
        return TourAction::wait();
    };
}

// Closes the building panel; the step is done once none shows.
StepPoll closeBuilding(CCNode* hud)
{
    // The time of the last close tap, -1 before the first. It is shared between polls, as the
    // function itself cannot change its captures.
    auto tappedAt = std::make_shared<double>(-1);
    return [hud, tappedAt](double) {
        BuildingPanel* panel = buildingPanel(hud);
        if (!panel)
            return TourAction::next();
        // The panel has a second to go away after a tap. If it still shows after that, the close
        // is tapped again, until the caller's own time limit ends the step.
        if (*tappedAt >= 0 && gameSeconds() - *tappedAt < 1.0)
            return TourAction::wait();
        *tappedAt = gameSeconds();
        const Result tapped = tapClose(panel, "onButtonCloseForm");
        // Done once the panel has gone, not when its close was tapped.
        return tapped.kind == Result::kFail ? tapped : TourAction::wait();
    };
}

// The coins the server keeps for the player now; -1 when it cannot be read.
long long serverCoins()
{
    // Each call fetches the whole record, so the tax days ask at chosen moments (before a leap,
    // before a tap, after a reply) and not in every frame.
    std::shared_ptr<JsonValue> record = serverRecord();
    return record ? recordFigure(*record, "user.coin") : -1;
}

// The most tax collections the road waits for one aim: past them the
// player's days could not pay for it, and the action's own skip says so.
constexpr int kMostCollections = 400;

}  // namespace

// The days that pass until the coins pay for `aim`: each time the house's
// taxes are due (both clocks leapt to it, the energy and the barrack's free
// troopers growing back meanwhile), the house tapped and its taxes
// collected with its collect button; the coins the panel said it gives
// must be what the server added. `wanted` says the coins the aim costs now
// (0 or less: nothing is wanted). Ends once the server keeps that many.
void queueTaxDays(
    TourQueue& tour, CityCore* core, CCNode* hud, const std::string& aim, std::function<long long()> wanted)
{
    // All collections run inside one step that goes round its phases: leap, wait for the clock,
    // open, collect, reply, close, and back to leap, where the coins are weighed again. One action
    // therefore stands for many days, however many collections its aim needs.
    auto action = std::make_shared<TourAction>("days: the house's taxes collected for " + aim);
    struct State {
        // The order matters: the phases' numbers index kPhases below, and the comparison with
        // kLeapt splits the phases under a time limit from those without one.
        enum Phase { kLeap, kLeapt, kOpen, kCollect, kReply, kClose } phase = kLeap;
        // `first` is -1 until the first pass has read the coins. `before` and `shownGain` belong
        // to the collection under way, while `collections` and `leapt` (in seconds) add up over
        // the whole action.
        long long wanted = 0, first = -1, before = 0, shownGain = 0, collections = 0, leapt = 0;
        // The game time at which the current phase began; for kLeapt it is the time the leap is
        // due to land, which lies ahead. The two polls after it are made anew for each collection,
        // as they remember their own taps.
        double since = 0;
        StepPoll open;
        StepPoll close;
    };
    auto state = std::make_shared<State>();
    action->needs([core] { return unitOf(core, "house") ? std::string() : "the city shows no house"; });
    // The step holds the action as a plain pointer: a shared one, kept inside a step the action
    // owns, would keep the action alive for ever. The queue is held by reference and so must
    // outlive its actions.
    action->then(
        "the house's taxes, collected as they come due",
        [&tour, self = action.get(), core, hud, aim, wanted, state](double) -> Result {
            const double now = gameSeconds();
            // Past its leap, a collection's step is done within a panel's time.
            static const char* const kPhases[] = {"", "the leap", "opening the house", "its collect button",
                "the collection's reply", "closing the house"};
            // The limit applies from the opening of the house on, where `since` was set at the
            // phase's start. The leap itself is left out, as its length is the game's and not the
            // panel's.
            if (state->phase > State::kLeapt && now - state->since > kReplySeconds * 2)
                return TourAction::fail(std::string(kPhases[state->phase]) + ": not within " +
                    std::to_string(static_cast<int>(kReplySeconds * 2)) + " s");
            switch (state->phase) {
            case State::kLeap: {
                // What the server keeps decides whether the aim is paid for, since the server is
                // the one that will take the price.
                const long long coins = serverCoins();
                if (coins < 0)
                    return TourAction::fail("the server's record cannot be read");
                // The price is asked for once, on the first pass and not when the action is
                // queued: earlier actions in the queue raise levels, and the price must be the one
                // that holds when this action's turn comes.
                if (state->first < 0) {
                    state->first = coins;
                    state->wanted = wanted();
                }
                // A wanted sum of 0 ends the action on its first pass without a collection.
                // Reaching the cap ends it as done, not as failed, and leaves the verdict to the
                // action that needed the coins.
                if (coins >= state->wanted || state->collections >= kMostCollections) {
                    // Whole hours are written, the rest cut off: 5400 s leapt show as 1 h.
                    self->setFigures(figureChange("coins", state->first, coins) + " in " +
                        std::to_string(state->collections) + " collections, " +
                        std::to_string(state->leapt / 3600) + " h passed, " + std::to_string(state->wanted) +
                        " wanted");
                    return TourAction::next();
                }
                // The clocks must agree before the leap is measured, for the same number of
                // seconds is then added to both; a gap left here would remain after it.
                const std::string why = syncServerClock();
                if (!why.empty())
                    return TourAction::fail(why);
                // A missing time reads as 0, long past, so the taxes count as due and no leap is
                // made.
                const long long due = playerData()["city"]["house"]["next_collect_time"].wholeOrZero();
                // The function gives the seconds gone since a time, so one still ahead comes out
                // negative: taxes due in 300 s give -300, and `left` is 300.
                const long long left = -static_cast<long long>(getSecondsSinceServerTime(due));
                if (left > 0) {
                    // One second is added so that both clocks stand past the due time and not on
                    // it: 300 s left make a leap of 301. The server goes first, and if it refuses,
                    // the game's clock has not been touched.
                    if (!ServerControl::fromEnvironment().advanceClock(left + 1))
                        return TourAction::fail("the server's clock cannot be moved on (/_control/clock)");
                    tour.leapClock(static_cast<double>(left + 1));
                    state->leapt += left + 1;
                }
                // The game's clock takes the leap at the next frame.
                state->since = now + (left > 0 ? static_cast<double>(left + 1) : 0.0);
                // With `now` at 1000 and 300 s left, `since` is 1301 and the next phase idles
                // until the game's clock reads that. With nothing left to wait, it goes on at the
                // next poll.
                state->phase = State::kLeapt;
                return TourAction::wait();
            }
            case State::kLeapt: {
                if (now < state->since)
                    return TourAction::wait();
                // A fresh poll for this collection, so that taps and drags from the one before do
                // not count in it.
                state->open = openBuilding(core, hud, "house");
                state->phase = State::kOpen;
                state->since = now;
                return TourAction::wait();
            }
            case State::kOpen: {
                const Result opened = state->open(now - state->since);
                // A wait and a failure both pass through as they are; only a finished opening
                // moves the phase on.
                if (opened.kind != Result::kNext)
                    return opened;
                state->phase = State::kCollect;
                state->since = now;
                return TourAction::wait();
            }
            case State::kCollect: {
                // Another building's panel makes this cast null, and the phase then waits until
                // the limit above fails it by name.
                auto* house = dynamic_cast<CMHouse*>(buildingPanel(hud));
                if (!house || now - state->since < kSettle || busy(house))
                    return TourAction::wait();
                CCNode* collect = boundButton(house, "onButtonImpose");
                if (!collect)
                    return TourAction::fail("the house shows no collect button");
                // "base(with the garrison's bonus)": the coins the collection gives.
                const std::string gain = textOf(house->getLabelGainCoin());
                // With "120(150)" the bracket is at 3 and its end at 7, so three characters from 4
                // on are read and the gain is 150. A text without a bracket is read whole.
                const std::size_t open = gain.find('(');
                state->shownGain = open == std::string::npos
                    ? numberIn(gain)
                    : numberIn(gain.substr(open + 1, gain.find(')', open) - open - 1));
                // Read just before the tap, so the difference found after the reply is this
                // collection's alone.
                state->before = serverCoins();
                tour::tap(collect);
                state->phase = State::kReply;
                state->since = now;
                return TourAction::wait();
            }
            case State::kReply: {
                auto* house = dynamic_cast<CMHouse*>(buildingPanel(hud));
                // Half a second lets the tap take hold before a quiet panel is believed, and the
                // HUD must have finished counting so that the picture taken below shows its final
                // figures.
                if (now - state->since < 0.5 || busy(house) || hudCounting(hud))
                    return TourAction::wait();
                Result refusal;
                if (refusedByBox(refusal))
                    return refusal;
                const long long after = serverCoins();
                // The note is made in both cases, with "" when the figures agree: 1000 coins
                // before, 150 shown and 1150 after leave no difference. A mismatch is written down
                // but does not end the action.
                runLedger().note("days: the house's taxes",
                    after - state->before == state->shownGain ? ""
                                                              : "the house showed taxes of " +
                            std::to_string(state->shownGain) + " coins, the server's coins went " +
                            std::to_string(state->before) + " -> " + std::to_string(after));
                // This ends the action when nothing was gained, which would otherwise repeat up to
                // the cap. A record that could not be read comes back as -1 and ends here too.
                if (after <= state->before)
                    return TourAction::fail("the house's collect button brought no coins (" +
                        std::to_string(state->before) + " -> " + std::to_string(after) + ")");
                // One picture for the action is enough; the count is raised just below, so it is
                // still 0 at the first collection only.
                if (house && state->collections == 0)
                    tour.lookAtOnce("days: the house after its taxes collected", house);
                ++state->collections;
                state->close = closeBuilding(hud);
                state->phase = State::kClose;
                state->since = now;
                return TourAction::wait();
            }
            case State::kClose: {
                const Result closed = state->close(now - state->since);
                if (closed.kind != Result::kNext)
                    return closed;
                // Back to the start, where the server's coins are read again and held against the
                // sum wanted.
                state->phase = State::kLeap;
                return TourAction::wait();
            }
            }
            return TourAction::wait();
        },
        // Each collection's wait is leapt on the game's clock too.
        kMostCollections * 2000.0);
    tour.queueAction(action);
}

namespace {

// The coins the next level of `key` costs; 0 at its top level.
long long nextLevelPrice(const std::string& key)
{
    // The price of level n is found in the row with id n: at level 2 row 3 is read. At the top
    // level no such row exists, the price is 0 and the tax days before the upgrade end at once.
    const JsonValue* rows = getBuildingLevelTable(key);
    // A building the player has not raised yet has no level stored and reads as 0, so the price
    // asked for is that of level 1.
    const int level = playerData()["city"][key]["lv"].intOrZero();
    const JsonValue* row = rows ? getRowById(static_cast<const JsonValue&>(*rows), level + 1) : nullptr;
    return row ? numberIn((*row)["Cost"].stringOrEmpty(), 0) : 0;
}

// The coins one draw of the store's coin slot costs.
long long coinDrawPrice()
{
    // The const reference picks the reading form of the [] operator, so looking up a key that is
    // absent does not write into the shared table.
    const JsonValue& slots = static_cast<const JsonValue&>(DatModule::sharedDatModule()->_slotsBase);
    // The first slot whose cost type is "1" decides. Without one the answer is 0, and the tax days
    // that ask for it collect nothing.
    for (const JsonValue& row : slots["slotsbase"]["slot"].arrayOrEmpty())
        if (row["costtype"].stringOrEmpty() == "1")
            return numberIn(row["cost"].stringOrEmpty(), 0);
    return 0;
}

// The coins the cheapest item to wear the store's arms page sells costs.
long long cheapestWearablePrice()
{
    const JsonValue& goods = static_cast<const JsonValue&>(DatModule::sharedDatModule()->_shopPage1);
    long long cheapest = 0;
    for (const JsonValue& row : goods["shop"]["base"].arrayOrEmpty()) {
        // The goods row names an item by its uuid, and the item's type stands in another table, so
        // every row takes a second lookup before it can be judged.
        const std::string type = itemTableRow(row["uuid"].stringOrEmpty())["type"].stringOrEmpty();
        const long long price = numberIn(row["cost_money"].stringOrEmpty(), 0);
        // A `cheapest` of 0 means none found yet, which is why goods without a coin price must be
        // left out: of 0, 900 and 400 the answer is 400. The types "1" and "20" are the same test
        // queueWearableBought makes; change both together.
        if ((type == "1" || type == "20") && price > 0 && (cheapest == 0 || price < cheapest))
            cheapest = price;
    }
    return cheapest;
}

// The building `key` upgraded once the days' taxes pay for it.
void queuePaidUpgrade(TourQueue& tour, CityCore* core, CCNode* hud, const std::string& key)
{
    // The price is handed over as a function and not as a number. The house stands three times in
    // the order, and each of its upgrades must ask at the level the one before it reached.
    queueTaxDays(tour, core, hud, "the " + key + "'s next level", [key] { return nextLevelPrice(key); });
    queueBuildingUpgrade(tour, core, hud, key, true);
}

// The achievements opened on their task list and closed once its reply came.
void queueTaskListLook(TourQueue& tour, const std::string& what)
{
    // Opening the list is a way to get a reply from the server without collecting taxes. The panel
    // is closed in one step and waited for in the next, so the following action does not start
    // with it still in the scene.
    auto action = std::make_shared<TourAction>(what);
    action
        ->then(
            "the main form's achievements button",
            [swipedAt = std::make_shared<double>(-1)](double) {
                // The form is searched for in the running scene at each poll, and its absence is a
                // wait and not a failure.
                CMMain* form = findFirst<CMMain>(runningScene());
                return form && tapFormButton(form, "onButtonLab", *swipedAt) ? TourAction::next()
                                                                             : TourAction::wait();
            },
            kPanelSeconds)
        .then(
            "the task list's reply, the panel closed",
            [](double elapsed) {
                auto* tasks = findFirst<CMAchievement>(runningScene());
                if (!tasks || elapsed < kSettle || busy(tasks))
                    return TourAction::wait();
                // The step ends on the close's tap; whether the panel really went is the next
                // step's question.
                return tapClose(tasks, "onButtonCloseForm");
            },
            kReplySeconds)
        .then(
            "the achievements gone",
            [](double) {
                return findFirst<CMAchievement>(runningScene()) ? TourAction::wait() : TourAction::next();
            },
            kPanelSeconds);
    tour.queueAction(action);
}

}  // namespace

// A building's upgrade: the price its panel shows taken, its countdown,
// and with `waitOut` the wait leapt on both clocks, the panel opened again
// on the new level.
void queueBuildingUpgrade(TourQueue& tour, CityCore* core, CCNode* hud, const std::string& key, bool waitOut)
{
    // The upgrade and the look at its result are separate actions that share one state, so the
    // second can tell whether the first started anything, at which level and until when.
    auto action = std::make_shared<TourAction>(
        waitOut ? "days: the " + key + " upgraded, its wait leapt" : key + ": an upgrade started");
    struct State {
        // `level`, `price` and `coins` are the figures before the tap, `ends` the server time at
        // which the upgrade is over (0 while none is known) and `leapt` the seconds skipped.
        // `skip` holds why no upgrade was made and is empty when one was tried.
        long long level = 0, price = 0, coins = 0, ends = 0, leapt = 0;
        std::string skip;
    };
    auto state = std::make_shared<State>();
    action->needs([core, key] {
        // These conditions are checked when the action is due and not when it is queued, so a
        // building that appeared in the meantime is found.
        if (unitOf(core, key))
            return std::string();
        // The temple and the church are one building of the player's choice.
        const std::string other = key == "church" ? "temple" : key == "temple" ? "church" : "";
        if (!other.empty() && playerData()["city"][other]["lv"].intOrZero() >= 1)
            return "the player chose the " + other + ", and the city holds no " + key;
        return "the city shows no " + key;
    });
    action
        ->then(
            "the server's clock at the game's",
            [](double) {
                // The clocks are matched before the upgrade is asked for, since the server sets
                // the end time by its own clock and the game counts it down by its own.
                const std::string why = syncServerClock();
                return why.empty() ? TourAction::next() : TourAction::fail(why);
            },
            kPanelSeconds)
        .then("the " + key + " tapped", openBuilding(core, hud, key), 12.0)
        .then(
            "its upgrade's price",
            [hud, key, state](double elapsed) {
                BuildingPanel* panel = buildingPanel(hud);
                if (!panel || elapsed < kSettle || busy(panel))
                    return TourAction::wait();
                // The level is taken from the panel and not from the record, as the later check
                // compares what the player sees before and after. Text without a number gives -1.
                state->level = numberIn(textOf(panel->getLabelLevel()));
                state->price = numberIn(textOf(panel->getLabelUpgradeCost()));
                std::shared_ptr<JsonValue> record = serverRecord();
                // When the server cannot be read, the game's own figure stands in, so the
                // affordability test below still has something to work with.
                state->coins = record ? recordFigure(*record, "user.coin") : userFigure("coin");
                // The order of these tests gives the reason that is reported: a running upgrade
                // comes first, then a price that is no number, taken as the top level, and last a
                // price above the coins held.
                if (panel->getNodeAccelerate() && shown(panel->getNodeAccelerate()))
                    state->skip = "an upgrade of the " + key + " is under way";
                else if (state->price < 0)
                    state->skip = "the " + key + " is at its top level";
                else if (state->coins < state->price)
                    state->skip = "the player cannot pay " + std::to_string(state->price) + " coins (holds " +
                        std::to_string(state->coins) + ")";
                // With a reason to skip, the panel is closed first and the skip is given in the
                // next step once it has gone. Skipping here would leave the panel open over the
                // city for the action that follows.
                if (!state->skip.empty())
                    return tapClose(panel, "onButtonCloseForm");
                CCNode* button = panel->getMenuItemUpgrade();
                if (!button || !shown(button))
                    return TourAction::fail("the " + key + " panel shows no upgrade button");
                tour::tap(button);
                return TourAction::next();
            },
            kPanelSeconds)
        .then(
            "the upgrade's reply",
            [&tour, hud, key, state](double elapsed) {
                // The second half of a skip begun in the step before: it waits for the closed
                // panel to disappear and then reports the reason.
                if (!state->skip.empty())
                    return buildingPanel(hud) ? TourAction::wait() : TourAction::skip(state->skip);
                BuildingPanel* panel = buildingPanel(hud);
                // The half second keeps a panel that has not yet begun to load from passing as one
                // whose reply has come.
                if (elapsed < 0.5 || busy(panel))
                    return TourAction::wait();
                Result refusal;
                if (refusedByBox(refusal))
                    return refusal;
                std::shared_ptr<JsonValue> record = serverRecord();
                // Without a record the price check is left out and the step goes on; the game's
                // own data below still shows whether the tap did something.
                if (record)
                    runLedger().note("days: the " + key + "'s upgrade",
                        priceDifference("the " + key + " panel", state->price, state->coins,
                            recordFigure(*record, "user.coin")));
                // The end time comes from the game's data, which the reply has just updated. A
                // missing one reads as 0, and the action that looks for the new level then skips.
                state->ends = playerData()["city"][key]["estimated"].wholeOrZero();
                // The live upgrade button changed something or said why.
                const bool changed = getSecondsSinceServerTime(state->ends) < 0 ||
                    userFigure("coin") != state->coins ||
                    playerData()["city"][key]["lv"].intOrZero() != state->level;
                // A tap counts as live if the end time lies ahead, or the coins or the level
                // differ from before. One sign is enough, as an upgrade without a wait may show no
                // countdown.
                const std::string dead =
                    tapDifference("the " + key + " panel's upgrade button", changed, false);
                // Noted before the failure below, so the ledger has the dead button even though
                // the action stops here.
                runLedger().note("days: the " + key + "'s upgrade", dead);
                if (!dead.empty())
                    return TourAction::fail(dead);
                if (panel)
                    tour.lookAt("days: the " + key + " upgrading", panel);
                return TourAction::next();
            },
            kReplySeconds)
        .then("the panel closed", closeBuilding(hud), kPanelSeconds);
    // Without `waitOut` the upgrade is left running and nothing is leapt; a caller that needs the
    // new level has to see to the time itself.
    if (!waitOut) {
        tour.queueAction(action);
        return;
    }
    action
        ->then(
            "the upgrade's wait leapt",
            [&tour, state](double) {
                // The waits leapt since the upgrade started moved the game's
                // clock alone: the server's catches up first.
                const std::string why = syncServerClock();
                if (!why.empty())
                    return TourAction::fail(why);
                // Measured after the clocks were matched, as matching moves the server's clock and
                // not the game's. An end already past gives 0 or less, and nothing is leapt.
                const long long left = -static_cast<long long>(getSecondsSinceServerTime(state->ends));
                if (left > 0) {
                    // Two seconds are added to land clearly past the end: 1800 s left become 1802
                    // on both clocks. `leapt` stays 0 when no wait was needed, and the figures
                    // then say so.
                    state->leapt = left + 2;
                    if (!ServerControl::fromEnvironment().advanceClock(state->leapt))
                        return TourAction::fail("the server's clock cannot be moved on (/_control/clock)");
                    tour.leapClock(static_cast<double>(state->leapt));
                }
                return TourAction::next();
            },
            kPanelSeconds)
        .then(
            "a moment after the end",
            [](double elapsed) { return elapsed < 1.5 ? TourAction::wait() : TourAction::next(); },
            kPanelSeconds);
    // The tax days queued below want one coin more than the server keeps at that moment, 5001 if
    // it keeps 5000, which forces a collection and so a reply. If no upgrade started, they want 0
    // and pass without doing anything.
    tour.queueAction(action);
    // The game asks for nothing when an upgrade's time ends: the level the
    // server settled comes with the next reply. The player brings one by
    // collecting the house's next taxes, whose reply brings the HUD's
    // figures up to date too; after the house's own upgrade its panel would
    // still count the taxes of the level before, so the player looks at the
    // day's tasks instead. Then the building is looked at again.
    if (key == "house")
        queueTaskListLook(tour, "days: the tasks looked at after the house's upgrade");
    else
        queueTaxDays(tour, core, hud, "the first taxes after the " + key + "'s upgrade",
            [state] { return state->ends > 0 ? serverCoins() + 1 : 0; });
    // Its own action, queued after the one that brings the reply, so the panel is opened with the
    // settled level already in the game's data.
    auto seen = std::make_shared<TourAction>("days: the " + key + " seen finished");
    seen->needs([state, key] {
        // The reason found by the first action is passed on, so both tell the same story. An
        // upgrade that failed before an end time was known is caught by the line after.
        if (!state->skip.empty())
            return state->skip;
        return state->ends > 0 ? std::string() : "no upgrade of the " + key + " was started";
    });
    seen->then("the " + key + " tapped again", openBuilding(core, hud, key), 12.0)
        .then("the " + key + " tapped again", openBuilding(core, hud, key), 12.0)
        .then(
            "its new level",
            [&tour, self = seen.get(), hud, key, state](double elapsed) {
                BuildingPanel* panel = buildingPanel(hud);
                if (!panel || elapsed < kSettle || busy(panel))
                    return TourAction::wait();
                const long long shownLevel = numberIn(textOf(panel->getLabelLevel()));
                // The figures are set before the level is judged, so they are there for a failed
                // upgrade as well.
                self->setFigures(figureChange(key + " level", state->level, shownLevel) + ", " +
                    std::to_string(state->price) + " coins, " + std::to_string(state->leapt) + " s leapt");
                tour.lookAt("days: the " + key + " after its upgrade", panel);
                // The server's level is held against the expected one, and the panel's is tested
                // after it: the ledger can then show which of the two lagged behind.
                if (std::shared_ptr<JsonValue> record = serverRecord())
                    runLedger().note("days: the " + key + "'s upgrade ended",
                        ledgerDifference({"the " + key + "'s level due after its upgrade",
                                             std::to_string(state->level + 1), "city." + key + ".lv"},
                            *record));
                // Exactly one level more is expected: from level 2 the panel must say 3. A 2 means
                // the settled level did not reach the game, or the upgrade did not end.
                if (shownLevel != state->level + 1)
                    return TourAction::fail("the upgrade to level " + std::to_string(state->level + 1) +
                        " ended; the panel shows level " + std::to_string(shownLevel));
                return TourAction::next();
            },
            kPanelSeconds)
        .then("the panel closed again", closeBuilding(hud), kPanelSeconds);
    tour.queueAction(seen);
}

namespace {

// The barrack's recruits: the free ones when they are due, then the ones
// bought at the price the panel shows; the population must rise by what
// the panel said and the coins fall by its price.
void queueRecruits(TourQueue& tour, CityCore* core, CCNode* hud)
{
    // The four figures in the state are those read just before the buy button is tapped; the reply
    // step holds the server's new record against them.
    auto action = std::make_shared<TourAction>("days: troopers recruited at the barrack");
    struct State {
        long long population = 0, coins = 0, quantity = 0, price = 0;
    };
    auto state = std::make_shared<State>();
    action->needs([core] { return unitOf(core, "barrack") ? std::string() : "the city shows no barrack"; });
    action->then("the barrack tapped", openBuilding(core, hud, "barrack"), 12.0)
        .then(
            "the buying part opened",
            [hud](double elapsed) {
                auto* barrack = dynamic_cast<CMBarrack*>(buildingPanel(hud));
                if (!barrack || elapsed < kSettle || busy(barrack))
                    return TourAction::wait();
                CCNode* toggle = boundButton(barrack, "onButtonToggleBuyArmyInterface");
                if (!toggle)
                    return TourAction::fail("the barrack shows no button to buy troopers");
                tour::tap(toggle);
                return TourAction::next();
            },
            kPanelSeconds)
        .then(
            "the buy button at the price shown",
            [&tour, hud, state](double elapsed) {
                auto* barrack = dynamic_cast<CMBarrack*>(buildingPanel(hud));
                if (!barrack || elapsed < kSettle)
                    return TourAction::wait();
                // Waits where the step before would fail: the part with this button was opened by
                // the last tap and may not be up yet. The step's own limit ends the wait.
                CCNode* buy = boundButton(barrack, "onButtonBuyArmy");
                if (!buy)
                    return TourAction::wait();
                state->quantity = numberIn(textOf(barrack->getLabelBuyTroopersQuantity()));
                state->price = numberIn(textOf(barrack->getLabelBuyTroopersCost()));
                // Coins and population come from one record, so both describe the same moment.
                std::shared_ptr<JsonValue> record = serverRecord();
                state->coins = record ? recordFigure(*record, "user.coin") : userFigure("coin");
                state->population =
                    record ? recordFigure(*record, "user.population") : userFigure("population");
                // A quantity without a number reads as -1 and lands here too, which is why the
                // reason quotes the label's own text.
                if (state->quantity <= 0)
                    return TourAction::skip("the barrack offers no trooper to buy (" +
                        textOf(barrack->getLabelBuyTroopersQuantity()) + ")");
                if (state->price > state->coins)
                    return TourAction::skip(
                        "the player cannot pay " + std::to_string(state->price) + " coins");
                // Pictured before the tap, while the quantity and the price that the reply is held
                // against are still on the panel.
                tour.lookAt("days: the barrack's recruits chosen", barrack);
                tour::tap(buy);
                return TourAction::next();
            },
            kPanelSeconds)
        .then(
            "the recruits' reply",
            [&tour, self = action.get(), hud, state](double elapsed) {
                CMBarrack* barrack = dynamic_cast<CMBarrack*>(buildingPanel(hud));
                // The population is one of the figures the HUD counts up, so the step waits for it
                // to stand still before the panel is pictured again.
                if (elapsed < 0.5 || busy(barrack) || hudCounting(hud))
                    return TourAction::wait();
                Result refusal;
                if (refusedByBox(refusal))
                    return refusal;
                std::shared_ptr<JsonValue> record = serverRecord();
                if (!record)
                    return TourAction::fail("the server's record cannot be read");
                const long long population = recordFigure(*record, "user.population");
                runLedger().note("days: recruits",
                    priceDifference("the barrack's recruits", state->price, state->coins,
                        recordFigure(*record, "user.coin")));
                // With 300 people before and 50 troopers bought the server must hold 350. A
                // difference goes to the ledger and the step still goes on to close the barrack.
                runLedger().note("days: recruits",
                    population == state->population + state->quantity ? ""
                                                                      : "the barrack showed " +
                            std::to_string(state->quantity) + " troopers, the population went " +
                            std::to_string(state->population) + " -> " + std::to_string(population));
                self->setFigures(figureChange("population", state->population, population) + ", " +
                    std::to_string(state->price) + " coins");
                if (barrack)
                    tour.lookAt("days: the barrack after the recruits", barrack);
                return TourAction::next();
            },
            kReplySeconds)
        .then("the barrack closed", closeBuilding(hud), kPanelSeconds);
    tour.queueAction(action);
}

// The lineup: a samurai dragged from his position onto an open empty one,
// then confirmed; the server must keep what the panel showed.
void queueFormationChange(TourQueue& tour, CMMain* form)
{
    auto action = std::make_shared<TourAction>("days: a formation change saved");
    // Positions are numbered from 1, so 0 stands for "not found yet" in both fields. `samurai` is
    // the one who moves, kept to recognise him on the panel and in the server's record.
    struct State {
        int from = 0, to = 0;
        std::string samurai;
        std::string refusal;
    };
    auto state = std::make_shared<State>();
    action->then("the main form's formation button", tapFormStep(form, "onButtonFormation"), kPanelSeconds)
        .then(
            "a samurai dragged to an empty position",
            [state](double elapsed) {
                auto* panel = findFirst<MHqFormation>(runningScene());
                if (!panel || elapsed < 1.0 || busy(panel))
                    return TourAction::wait();
                const JsonValue& corp = panel->getCorp();
                const std::string formation = panel->getSelectedFormationId();
                // One pass finds both ends of the drag, the first open position that is held and
                // the first that is empty: with 1 and 2 held and 3 empty, the samurai of 1 goes to
                // 3. Positions that are not open are passed over.
                for (int position = 1; position <= MHqFormation::kPositions; ++position) {
                    if (MHqFormation::positionState(formation, position, nullptr) !=
                        MHqFormation::PositionState::Open)
                        continue;
                    // An empty position may be stored as "" or as "0", and both must count as
                    // empty, or the drag would start from a place without a samurai.
                    const std::string held = corp[std::to_string(position)].stringOrEmpty();
                    const bool empty = held.empty() || held == "0";
                    if (empty && !state->to)
                        state->to = position;
                    if (!empty && !state->from) {
                        state->from = position;
                        state->samurai = held;
                    }
                }
                // Every open position held: two samurai swap places.
                if (state->from && !state->to) {
                    // Searched from the last position down and stopping above `from`, so the two
                    // ends cannot be the same: with 1, 2 and 3 open and held, 1 changes places
                    // with 3. If only `from` is open, `to` stays 0 and the step fails below.
                    for (int position = MHqFormation::kPositions; position > state->from && !state->to;
                         --position)
                        if (MHqFormation::positionState(formation, position, nullptr) ==
                                MHqFormation::PositionState::Open &&
                            !corp[std::to_string(position)].stringOrEmpty().empty())
                            state->to = position;
                }
                if (!state->from || !state->to)
                    return TourAction::fail("the lineup has no two open positions to move a samurai between");
                HGDroppableMenuItemImage* from = panel->getSpot(state->from);
                HGDroppableMenuItemImage* to = panel->getSpot(state->to);
                // The drag goes by points on the screen, so a spot that is missing or hidden has
                // no place to start from or to land on.
                if (!from || !to || !shown(from) || !shown(to))
                    return TourAction::fail("positions " + std::to_string(state->from) + " and " +
                        std::to_string(state->to) + " do not both show");
                tour::drag(centreOf(from), centreOf(to));
                return TourAction::next();
            },
            kPanelSeconds)
        .then(
            "the move shown, then confirmed",
            [state](double elapsed) {
                auto* panel = findFirst<MHqFormation>(runningScene());
                if (!panel || elapsed < 0.8)
                    return TourAction::wait();
                // The panel's own lineup must show the move before it is confirmed. Otherwise an
                // unchanged formation would be saved and the server's answer would prove nothing
                // about the drag.
                if (panel->getCorp()[std::to_string(state->to)].stringOrEmpty() != state->samurai)
                    return TourAction::fail("the drag of " + state->samurai + " to position " +
                        std::to_string(state->to) + " moved nothing");
                CCNode* confirm = boundButton(panel, "onButtonConfirm");
                if (!confirm)
                    return TourAction::fail("the formation panel shows no confirm button");
                tour::tap(confirm);
                return TourAction::next();
            },
            kPanelSeconds)
        .then(
            "the save's reply",
            [&tour, self = action.get(), state](double elapsed) {
                if (elapsed < 0.5 || replyPending())
                    return TourAction::wait();
                std::string text;
                // The alert is looked for before the panel, because a refused change leaves the
                // panel open and the wait below would hide the reason until the time ran out.
                if (shownAlert(&text)) {
                    auto* panel = findFirst<MHqFormation>(runningScene());
                    if (panel)
                        tour.lookAt("days: the formation refused", panel);
                    return TourAction::fail("the change was refused: " + text);
                }
                // The panel leaving the scene is taken as the sign that the save went through; the
                // server's record is read after that.
                if (findFirst<MHqFormation>(runningScene()))
                    return TourAction::wait();
                std::shared_ptr<JsonValue> record = serverRecord();
                if (!record)
                    return TourAction::fail("the server's record cannot be read");
                // The place the samurai was dropped on is read back from the server, as the
                // panel's lineup shows just what the player arranged.
                const std::string kept = (*record)["corp"][std::to_string(state->to)].stringOrEmpty();
                runLedger().note("days: the formation saved",
                    kept == state->samurai ? ""
                                           : "the panel put " + state->samurai + " at position " +
                            std::to_string(state->to) + ", the server keeps \"" + kept + "\" there");
                self->setFigures(state->samurai + " position " + std::to_string(state->from) + " -> " +
                    std::to_string(state->to));
                return TourAction::next();
            },
            kReplySeconds);
    tour.queueAction(action);
}

// Five samurai drawn at once in a freshly opened store.
void queueFiveDraw(TourQueue& tour, CMMain* form)
{
    auto action = std::make_shared<TourAction>("days: five samurai drawn in the store");
    // Taken before the tap and from the game's own data, so that the figures afterwards compare
    // like with like.
    struct State {
        long long samurai = 0, coins = 0, gold = 0;
    };
    auto state = std::make_shared<State>();
    action->then("the main form's store button", tapFormStep(form, "onButtonStore"), kPanelSeconds)
        .then(
            "the five-draw button",
            [state](double elapsed) {
                CMStore* store = findFirst<CMStore>(runningScene());
                if (!store || elapsed < kSettle || replyPending())
                    return TourAction::wait();
                if (!store->m_pButtonPurchaseFive || !shown(store->m_pButtonPurchaseFive))
                    return TourAction::fail("the store shows no five-draw button");
                // Counted as late as possible, just before the tap, so samurai won earlier do not
                // pass for drawn ones.
                state->samurai = countOf("samuri");
                state->coins = userFigure("coin");
                state->gold = userFigure("gold");
                tour::tap(store->m_pButtonPurchaseFive);
                return TourAction::next();
            },
            kPanelSeconds)
        .then(
            "five samurai more",
            [&tour, self = action.get(), state](double elapsed) {
                if (elapsed < 1.0 || replyPending())
                    return TourAction::wait();
                // A shown sacrifice panel means the tap led to something other than a draw. It is
                // pictured and failed at once, as the five samurai waited for below would not
                // come.
                if (MSacrifice* sacrifice = findFirst<MSacrifice>(runningScene())) {
                    if (shown(sacrifice)) {
                        tour.lookAt("days: the five-draw's panel", sacrifice);
                        return TourAction::fail("the five-draw button opened the sacrifice panel");
                    }
                }
                Result refusal;
                if (refusedByBox(refusal))
                    return refusal;
                const long long samurai = countOf("samuri");
                // Set at each poll while the samurai arrive, so if the time runs out the figures
                // still tell how far the draw got.
                self->setFigures(figureChange("samurai", state->samurai, samurai) + ", " +
                    figureChange("coins", state->coins, userFigure("coin")) + ", " +
                    figureChange("gold", state->gold, userFigure("gold")));
                // The count must have grown by at least five: from 3 samurai the step waits until
                // 8 are held.
                if (samurai < state->samurai + 5)
                    return TourAction::wait();
                CMStore* store = findFirst<CMStore>(runningScene());
                // Looked at once the draw's effect and its loading are over.
                if (store && (busy(store) || store->overlay()))
                    return TourAction::wait();
                if (store)
                    tour.lookAt("days: the store after five draws", store);
                return TourAction::next();
            },
            kReplySeconds * 2)
        .then("the store's close", closeStoreWhenSettled(), kReplySeconds * 2);
    tour.queueAction(action);
}

// What the store left open (the five-draw's panel, the store itself)
// closed with its own close buttons, as a player leaves it; the collection
// book the new samurai open a moment after the store closes is looked at
// and closed too.
void queueStoreLeft(TourQueue& tour)
{
    auto action = std::make_shared<TourAction>("days: the store left");
    // `tappedAt` spaces the close taps, and `clearSince` is the time since which nothing has been
    // open. Both are -1 while unset.
    struct State {
        double tappedAt = -1, clearSince = -1;
    };
    auto state = std::make_shared<State>();
    action->then(
        "what the store left open, closed",
        [&tour, state](double) {
            const double now = gameSeconds();
            if (state->tappedAt >= 0 && now - state->tappedAt < 1.0)
                return TourAction::wait();
            CCNode* open = nullptr;
            // One thing is closed at a time, and the search starts again at the next poll, so
            // panels that lie over each other go one after another and whatever a close brings up
            // is met too.
            if (MSacrifice* sacrifice = findFirst<MSacrifice>(runningScene()); sacrifice && shown(sacrifice))
                open = sacrifice;
            else if (CMIllustration* book = findFirst<CMIllustration>(runningScene()); book && shown(book))
                open = book;
            else if (CMStore* store = findFirst<CMStore>(runningScene()); store && shown(store))
                open = store;
            if (!open) {
                if (state->clearSince < 0)
                    state->clearSince = now;
                // Nothing open is not the end yet: the book appears kBookDelay after the store has
                // closed, so the scene must stay clear for a second longer than that. Leaving
                // earlier would let the book open over the next action.
                return now - state->clearSince > CMStoreSamuri::kBookDelay + 1.0 ? TourAction::next()
                                                                                 : TourAction::wait();
            }
            // Something is open again, so the clear time starts from nothing once it has been
            // closed.
            state->clearSince = -1;
            if (busy(open))
                return TourAction::wait();
            // This line may be reached several times while the book is open, which is why the
            // picture is asked for once.
            if (auto* book = dynamic_cast<CMIllustration*>(open))
                tour.lookAtOnce("days: the collection book after the draws (CMIllustration)", book);
            CCNode* close = closeButtonOf(open);
            if (!close)
                return TourAction::fail(classOf(open) + " shows no close button");
            state->tappedAt = now;
            tour::tap(close);
            return TourAction::wait();
        },
        kPanelSeconds * 2);
    tour.queueAction(action);
}

// The goods button of the arms page whose row is `id`; null when none shows.
CCMenuItem* goodsButton(CCNode* node, const std::string& id)
{
    CCMenuItem* found = nullptr;
    // A walk in depth: a child is tested first, and its own children are searched if it is not the
    // one. The tests for `found` keep the first match, as the walk over the children goes on after
    // it.
    eachChild(node, [&found, &id](CCNode* child) {
        auto* text = dynamic_cast<CCString*>(child->getUserObject());
        // The goods' id is carried in the button's user object as a string. A button that carries
        // the id but does not show is no match, so the caller does not tap something out of view.
        if (!found && dynamic_cast<CCMenuItem*>(child) && text && id == text->getCString() && shown(child))
            found = static_cast<CCMenuItem*>(child);
        if (!found)
            found = goodsButton(child, id);
    });
    return found;
}

// A new player holds nothing to wear: the store's arms page sells one,
// bought at the coins its card shows when the player can pay them.
void queueWearableBought(TourQueue& tour, CMMain* form)
{
    auto action = std::make_shared<TourAction>("days: an item to wear bought in the store");
    // `price` serves twice: during the search it is the lowest price so far, afterwards the price
    // the server must have taken. `id` is the goods row's and `item` the name used in messages.
    struct State {
        std::string id, item;
        long long price = 0, coins = 0;
    };
    auto state = std::make_shared<State>();
    action->needs(
        [] { return holdsWearable() ? "the player holds an item to wear already" : std::string(); });
    action->then("the main form's store button", tapFormStep(form, "onButtonStore"), kPanelSeconds)
        .then(
            "the arms tab",
            [](double elapsed) {
                CMStore* store = findFirst<CMStore>(runningScene());
                if (!store || elapsed < kSettle || replyPending())
                    return TourAction::wait();
                CCNode* arms = boundButton(store, "onButtonArms");
                if (!arms)
                    return TourAction::fail("the store shows no arms tab");
                tour::tap(arms);
                return TourAction::next();
            },
            kPanelSeconds)
        .then(
            "a wearable item the coins pay for, tapped",
            [state](double elapsed) {
                CMStore* store = findFirst<CMStore>(runningScene());
                // The cast is null while another tab's page is up, so this also waits for the arms
                // tab to have been switched to.
                auto* page = store ? dynamic_cast<CMStoreArms*>(store->currentPage()) : nullptr;
                if (!page || elapsed < kSettle || replyPending() ||
                    page->getBuiltCount() < static_cast<int>(page->getGoods().size()))
                    return TourAction::wait();
                // The coins are noted before the purchase; both the affordability test and the
                // price check after the reply use this figure.
                state->coins = userFigure("coin");
                std::string cheapest;
                for (const auto& row : page->getGoods().arrayOrEmpty()) {
                    const JsonValue& item = itemTableRow(row["uuid"].stringOrEmpty());
                    const std::string type = item["type"].stringOrEmpty();
                    long long price = 0;
                    // The price starts at 0 and is left so when the row has no readable figure,
                    // and the next test then drops the goods.
                    ledgerFigureAt(row, "cost_money", price);
                    if ((type != "1" && type != "20") || price < 1)
                        continue;
                    // The first suitable row is taken whatever its price; from then on a cheaper
                    // one replaces it. The row's id is kept, because the buttons are found by it
                    // and not by the item's.
                    if (cheapest.empty() || price < state->price) {
                        cheapest = row["id"].stringOrEmpty();
                        state->price = price;
                        state->item = item["name"].stringOrEmpty();
                    }
                }
                if (cheapest.empty())
                    return TourAction::skip("the store sells no item to wear for coins");
                // The store is closed before the skip, so the actions that follow find the main
                // form's buttons free.
                if (state->price > state->coins) {
                    tapClose(store, "onButtonCloseView");
                    return TourAction::skip("the cheapest item to wear costs " +
                        std::to_string(state->price) + " coins, the player holds " +
                        std::to_string(state->coins));
                }
                CCMenuItem* button = goodsButton(page, cheapest);
                if (!button)
                    return TourAction::fail("the card of goods " + cheapest + " does not show");
                state->id = cheapest;
                tour::tap(button);
                return TourAction::next();
            },
            kPanelSeconds)
        .then(
            "the buy button",
            [](double elapsed) {
                CMStore* store = findFirst<CMStore>(runningScene());
                if (!store || elapsed < kSettle)
                    return TourAction::wait();
                if (!store->m_pButtonPurchase || !shown(store->m_pButtonPurchase))
                    return TourAction::fail("the store shows no buy button");
                tour::tap(store->m_pButtonPurchase);
                return TourAction::next();
            },
            kPanelSeconds)
        .then(
            "the purchase's reply",
            [&tour, self = action.get(), state](double elapsed) {
                if (elapsed < 0.5 || replyPending())
                    return TourAction::wait();
                Result refusal;
                if (refusedByBox(refusal))
                    return refusal;
                CMStore* store = findFirst<CMStore>(runningScene());
                // The purchase's effect lies over the store as an overlay; the check and the
                // picture wait until it has gone.
                if (store && store->overlay())
                    return TourAction::wait();
                std::shared_ptr<JsonValue> record = serverRecord();
                if (!record)
                    return TourAction::fail("the server's record cannot be read");
                // The sum the server took is held against the price of the goods row, with the
                // coins read before the tap as the starting point.
                runLedger().note("days: an item bought",
                    priceDifference("the store's " + state->item, state->price, state->coins,
                        recordFigure(*record, "user.coin")));
                self->setFigures(
                    state->item + ", " + figureChange("coins", state->coins, userFigure("coin")));
                // Coins gone are not enough: the item must have reached the player's own data,
                // since the equipment actions queued after this one depend on it.
                if (!holdsWearable())
                    return TourAction::fail(
                        "the purchase of " + state->item + " left the bag without an item to wear");
                if (store)
                    tour.lookAt("days: the store after an item bought", store);
                return TourAction::next();
            },
            kReplySeconds)
        .then(
            "the store closed",
            [](double) {
                CMStore* store = findFirst<CMStore>(runningScene());
                if (!store)
                    return TourAction::next();
                // The close waits until no overlay lies over the store. A store that has already
                // left the scene ends the step without a tap.
                return store->overlay() ? TourAction::wait() : tapClose(store, "onButtonCloseView");
            },
            kPanelSeconds);
    tour.queueAction(action);
}

// The samurai the vassal list may seat: held, outside the formation, on no
// duty and in no seat; "" when the player holds none.
bool isFreeSamurai(const std::string& key)
{
    const JsonValue& record = playerData();
    // Membership is tested first, so a key the player does not hold is refused before its duty is
    // looked at. An empty duty means he is free of one.
    if (!record["samuri"].hasMember(key) || !record["samuri"][key]["duty"].stringOrEmpty().empty())
        return false;
    for (int position = 1; position <= MHqFormation::kPositions; ++position)
        if (record["corp"][std::to_string(position)].stringOrEmpty() == key)
            return false;
    // The seats are read as a whole, whatever their keys, so a samurai in a later seat is excluded
    // as well as one in the first.
    for (const auto& seat : record["vassal"]["pos"].objectOrEmpty())
        if (seat.second["sid"].stringOrEmpty() == key)
            return false;
    return true;
}

// The first free one in the record's order. The vassal action uses him to learn that there is
// somebody to seat, and may still choose another whose row is in view.
std::string freeSamurai()
{
    for (const auto& samurai : playerData()["samuri"].objectOrEmpty())
        if (isFreeSamurai(samurai.first))
            return samurai.first;
    return "";
}

// The vassal list's row of samurai `key`, its select button; null until built.
CCMenuItem* vassalRowButton(MVassalList* list, const std::string& key)
{
    HGVList* rows = list ? list->getList() : nullptr;
    CCMenuItem* found = nullptr;
    eachChild(rows ? rows->getContainer() : nullptr, [&](CCNode* row) {
        // The walk cannot be broken off, so the rows after the match are passed over by this test.
        if (found || keyOf(row) != key)
            return;
        // The cell's own select button: item 1 of its menu 10.
        std::vector<CCNode*> pending {row};
        // The row's tree is walked with a list of pending nodes instead of recursion, since the
        // menu may sit at some depth inside the cell. It stops as soon as the button is found.
        while (!pending.empty() && !found) {
            CCNode* node = pending.back();
            pending.pop_back();
            if (node->getTag() == 10 && dynamic_cast<CCMenu*>(node))
                found = dynamic_cast<CCMenuItem*>(node->getChildByTag(1));
            eachChild(node, [&](CCNode* child) { pending.push_back(child); });
        }
    });
    // Null also stands for a row that is built but not in view, so callers can tap whatever they
    // get and stroke the list when they get nothing.
    return found && shown(found) ? found : nullptr;
}

// The vassal seats: the first seat, once the headquarters has opened it,
// given a samurai from the list its samurai button opens; the server must
// keep him in the seat, at the price the panel showed (none for an empty
// seat).
void queueVassal(TourQueue& tour, CMMain* form)
{
    auto action = std::make_shared<TourAction>("days: a vassal appointed");
    // `strokes` keeps the count of the list's strokes over the polls, which is what lets the
    // search for a row give up at some point.
    struct State {
        std::string samurai;
        long long coins = 0;
        ListStrokes strokes;
    };
    auto state = std::make_shared<State>();
    action->needs([form] { return lockedFor(form, "onButtonVassal"); });
    action->then("the main form's vassal button", tapFormStep(form, "onButtonVassal"), kPanelSeconds)
        .then(
            "the seats",
            [&tour, state](double elapsed) {
                auto* panel = findFirst<MVassal>(runningScene());
                if (!panel || elapsed < kSettle || busy(panel))
                    return TourAction::wait();
                // Pictured before the tests below, so the seats are seen even when the action ends
                // in a skip.
                tour.lookAt("days: the vassal seats (MVassal)", panel);
                const int hq = playerData()["city"]["hq"]["lv"].intOrZero();
                if (hq < MVassal::kUnlockLevel[0]) {
                    tapClose(panel, "onButtonCloseView");
                    return TourAction::skip("the first seat opens at headquarters level " +
                        std::to_string(MVassal::kUnlockLevel[0]) + ", the player's is " + std::to_string(hq));
                }
                // The first seat has the key "1" in the record, while its unlock level is at index
                // 0 of the table. A seat that is taken is left alone, since the price check
                // further down counts on an empty one.
                if (!playerData()["vassal"]["pos"]["1"]["sid"].stringOrEmpty().empty()) {
                    tapClose(panel, "onButtonCloseView");
                    return TourAction::skip("the first seat holds a vassal already");
                }
                // Asked before the list is opened: with nobody free the panel is closed and the
                // action skipped, which spares a search through a list that has no row to pick.
                state->samurai = freeSamurai();
                if (state->samurai.empty()) {
                    tapClose(panel, "onButtonCloseView");
                    return TourAction::skip("every samurai the player holds is in the formation or on duty");
                }
                CCMenuItemImage* samurai = panel->getMenuItemSamuri();
                if (!samurai || !shown(samurai))
                    return TourAction::fail("the seats show no samurai button");
                state->coins = userFigure("coin");
                tour::tap(samurai);
                return TourAction::next();
            },
            kPanelSeconds)
        .then(
            "the samurai picked in the list",
            [state](double elapsed) {
                auto* list = findFirst<MVassalList>(runningScene());
                if (!list || elapsed < kSettle || busy(list))
                    return TourAction::wait();
                // A free samurai whose row shows whole; else the list is
                // stroked towards the first free one.
                HGVList* rows = list->getList();
                std::string shownFree;
                CCNode* firstFree = nullptr;
                // One pass over the rows notes two things: the first free samurai at all, as the
                // goal to stroke towards, and the first free one whose button already shows, who
                // can be tapped now.
                eachChild(rows ? rows->getContainer() : nullptr, [&](CCNode* child) {
                    const std::string key = keyOf(child);
                    if (key.empty() || !isFreeSamurai(key))
                        return;
                    if (!firstFree)
                        firstFree = child;
                    if (shownFree.empty() && vassalRowButton(list, key))
                        shownFree = key;
                });
                if (!shownFree.empty()) {
                    // The samurai chosen earlier is replaced by the one really tapped; the steps
                    // after this compare the list's selection and the server's seat with him.
                    state->samurai = shownFree;
                    tour::tap(vassalRowButton(list, shownFree));
                    return TourAction::next();
                }
                if (!firstFree)
                    return TourAction::fail("the list shows no free samurai");
                // The list is stroked a little at each poll until the row's button shows. Past 80
                // strokes without success the step fails, so a row that cannot be reached does not
                // use up the whole time limit.
                if (!strokeIntoView(rows, firstFree, state->strokes) && state->strokes.strokes > 80)
                    return TourAction::fail("a free samurai's row never came into view");
                return TourAction::wait();
            },
            kPanelSeconds * 4)
        .then("the list's seat button",
            tapButtonStep<MVassalList>(onScreen<MVassalList>(), "onButtonSetVassal",
                "the vassal list shows no seat button", 0.3,
                pickedIsSelected<MVassalList>([state] { return state->samurai; })),
            kPanelSeconds)
        .then(
            "the appointment's reply",
            [&tour, self = action.get(), state](double elapsed) {
                auto* panel = findFirst<MVassal>(runningScene());
                if (!panel || elapsed < 0.5 || busy(panel))
                    return TourAction::wait();
                Result refusal;
                if (refusedByBox(refusal))
                    return refusal;
                std::shared_ptr<JsonValue> record = serverRecord();
                if (!record)
                    return TourAction::fail("the server's record cannot be read");
                // The seat is read from the server's record, for the panel would show the samurai
                // even if the server had not kept him.
                const std::string kept = (*record)["vassal"]["pos"]["1"]["sid"].stringOrEmpty();
                runLedger().note("days: a vassal appointed",
                    kept == state->samurai ? ""
                                           : "the list seated " + state->samurai +
                            " in the first seat, the server keeps \"" + kept + "\" there");
                // An empty seat is filled for nothing.
                runLedger().note("days: a vassal appointed",
                    priceDifference(
                        "the empty first seat", 0, state->coins, recordFigure(*record, "user.coin")));
                self->setFigures("samurai " + state->samurai + " in the first seat, " +
                    figureChange("coins", state->coins, userFigure("coin")));
                // The ledger notes above record differences without stopping; a seat that holds
                // somebody else ends the action here, before the picture is taken.
                if (kept != state->samurai)
                    return TourAction::fail("the first seat does not hold " + state->samurai);
                tour.lookAt("days: the vassal seated", panel);
                return TourAction::next();
            },
            kReplySeconds)
        .then("the seats closed", tour::closeStep<MVassal>("onButtonCloseView"), kPanelSeconds);
    tour.queueAction(action);
}

// The experience cards the player holds: their stacks, and the experience
// they give all together (item_base's "exchange" for each card).
struct HeldCards {
    // The key of the first stack found, which the bag step uses to find the cell; empty when the
    // player holds no card.
    std::string firstKey;
    long long cards = 0, experience = 0;
};
HeldCards experienceCards(const JsonValue& record)
{
    HeldCards held;
    for (const auto& item : record["item"].objectOrEmpty()) {
        // A stack names its item by `iid`, and the item table tells whether it is an experience
        // card (type "7") and what one card gives.
        const JsonValue& row = itemTableRow(item.second["iid"].stringOrEmpty());
        if (row["type"].stringOrEmpty() != "7")
            continue;
        if (held.firstKey.empty())
            held.firstKey = item.first;
        const long long count = item.second["num"].intOrZero();
        held.cards += count;
        // Each stack gives its count times the worth of one card: 3 cards of 100 and 2 of 500 make
        // 1300. A card without a readable worth is counted and adds 0.
        held.experience += count * numberIn(row["exchange"].stringOrEmpty(), 0);
    }
    return held;
}

// The bag's experience cards used up: a card's use button opens the list of
// samurai, the formation's first samurai picked there, and on the card
// panel the use-all button spends every card on him. The server must take
// the cards and give him the experience they are worth.
void queueExperienceCardsUsed(TourQueue& tour, CMMain* form)
{
    auto use = std::make_shared<TourAction>("days: the experience cards used up from the bag");
    struct State {
        // `held` is what the player had before the latest use and is replaced at each one; `first`
        // stays as it was before the first use, for the figures at the end.
        HeldCards held, first;
        std::string samurai;
        // `experience` and `gain` belong to the latest use, its starting point and what it should
        // add. `firstExperience` is the samurai's before any card was spent.
        long long experience = 0, firstExperience = 0, gain = 0;
        int uses = 0;
        double swipedAt = -1, tappedAt = -1, closedAt = -1;
        ListStrokes strokes;
    };
    auto state = std::make_shared<State>();
    // The check also fills the state the steps start from: the cards now held, and the first
    // samurai standing in the formation. It works on the game's data, as nothing has been sent
    // yet.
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
               return tapFormButton(form, "onButtonBag", state->swipedAt) ? TourAction::next()
                                                                          : TourAction::wait();
           },
           kPanelSeconds)
        .then("the card's cell", tapBagStackStep([state] { return state->held.firstKey; }, state->strokes),
            kPanelSeconds * 4)
        .then("the use button",
            tapButtonStep<CMBag>(onScreen<CMBag>(), "onButtonUse", "no use button shows", 0.3,
                pickedIsSelected<CMBag>([state] { return state->held.firstKey; })),
            kPanelSeconds)
        .then(
            "the samurai picked in the list",
            [state](double elapsed) {
                auto* list = findFirst<MVassalList>(runningScene());
                if (!list || elapsed < kSettle || busy(list))
                    return TourAction::wait();
                // A samurai of the formation whose row shows whole, else the
                // first samurai shown.
                HGVList* rows = list->getList();
                std::string first;
                std::string fighter;
                // `first` is the first row in view and `fighter` the first in view who stands in
                // the formation. Both need a button that shows, so either can be tapped without
                // moving the list.
                eachChild(rows ? rows->getContainer() : nullptr, [&](CCNode* child) {
                    const std::string key = keyOf(child);
                    if (key.empty() || !vassalRowButton(list, key))
                        return;
                    if (first.empty())
                        first = key;
                    if (fighter.empty() && samuraitour::inFormation(key))
                        fighter = key;
                });
                // This overrides the samurai found at the start, whose row may be out of view. The
                // card button's step and the experience checks then follow the one tapped here.
                state->samurai = fighter.empty() ? first : fighter;
                if (state->samurai.empty())
                    return TourAction::fail("the list shows no samurai to pick");
                tour::tap(vassalRowButton(list, state->samurai));
                return TourAction::next();
            },
            kPanelSeconds * 4)
        .then("the list's card button",
            tapButtonStep<MVassalList>(onScreen<MVassalList>(), "onButtonSamuriExCard",
                "the list shows no button to use the card", 0.3,
                pickedIsSelected<MVassalList>([state] { return state->samurai; })),
            kPanelSeconds)
        .then(
            "the card panel's use-all button, until no card is left",
            [&tour, self = use.get(), state](double) {
                auto* panel = findFirst<MSamuriExpCard>(runningScene());
                const double now = gameSeconds();
                // The panel rebuilds its lists a while after each use.
                if (!panel || busy(panel) || (state->tappedAt >= 0 && now - state->tappedAt < 3.0))
                    return TourAction::wait();
                Result refusal;
                if (refusedByBox(refusal))
                    return refusal;
                // The step taps, waits and comes back here until the cards are gone, so each pass
                // first judges the use before it and then starts the next.
                std::shared_ptr<JsonValue> record = serverRecord();
                if (!record)
                    return TourAction::fail("the server's record cannot be read");
                const HeldCards left = experienceCards(*record);
                const long long experience = recordFigure(*record, "samuri." + state->samurai + ".exp");
                // Skipped on the first pass, when there is no use to judge yet.
                if (state->tappedAt >= 0) {
                    // A use takes one card of each stack the bag holds.
                    runLedger().note("days: experience cards used",
                        experience == state->experience + state->gain ? ""
                                                                      : "the cards used give " +
                                std::to_string(state->gain) + " experience, the samurai's went " +
                                std::to_string(state->experience) + " -> " + std::to_string(experience));
                    // The game's own count is held against the server's, which shows a use that
                    // one side booked and the other did not.
                    const long long shownCards = experienceCards(playerData()).cards;
                    runLedger().note("days: experience cards used",
                        shownCards == left.cards ? ""
                                                 : "the game holds " + std::to_string(shownCards) +
                                " experience cards, the server keeps " + std::to_string(left.cards));
                    // A tap that took nothing ends the step here instead of being repeated up to
                    // the limit of uses.
                    if (left.cards >= state->held.cards)
                        return TourAction::fail("the use-all button took no card");
                }
                // The starting figures for the final report, taken from the server before the
                // first tap.
                if (state->uses == 0)
                    state->first = experienceCards(*record), state->firstExperience = experience;
                if (left.cards == 0) {
                    self->setFigures(figureChange("cards", state->first.cards, 0) + " in " +
                        std::to_string(state->uses) + " uses, samurai " + state->samurai + " " +
                        figureChange("experience", state->firstExperience, experience));
                    tour.lookAt("days: after the experience cards used", panel);
                    return TourAction::next();
                }
                // A bound on the loop: a tall stack loses one card per use, so more than ten in
                // one stack end here with the number left.
                if (state->uses >= 10)
                    return TourAction::fail(std::to_string(left.cards) + " cards left after 10 uses");
                tour.lookAtOnce("days: the experience cards (MSamuriExpCard)", panel);
                CCNode* all = boundButton(panel, "onOneButton");
                if (!all)
                    return TourAction::fail("the card panel shows no use-all button");
                // The figures before the coming tap, noted at each pass, so every comparison
                // covers a single use.
                state->held = left;
                state->experience = experience;
                state->gain = 0;
                for (const auto& item : record->operator[]("item").objectOrEmpty()) {
                    const JsonValue& row = itemTableRow(item.second["iid"].stringOrEmpty());
                    // One card of each stack counts, whatever the stack's size. With 3 cards of
                    // 100 and 2 of 500 the first two uses give 600 each and the third 100, which
                    // makes the full 1300.
                    if (row["type"].stringOrEmpty() == "7")
                        state->gain += numberIn(row["exchange"].stringOrEmpty(), 0);
                }
                ++state->uses;
                state->tappedAt = now;
                tour::tap(all);
                return TourAction::wait();
            },
            kReplySeconds * 6)
        .then(
            "what the cards opened, closed",
            [state](double) {
                const double now = gameSeconds();
                if (state->closedAt >= 0 && now - state->closedAt < 1.0)
                    return TourAction::wait();
                CCNode* open = nullptr;
                // The card panel is closed before the list and the list before the bag, the
                // reverse of the order in which they were opened. One goes per poll, with a second
                // between the taps.
                if (auto* panel = findFirst<MSamuriExpCard>(runningScene()); panel && shown(panel))
                    open = panel;
                else if (auto* list = findFirst<MVassalList>(runningScene()); list && shown(list))
                    open = list;
                else if (CMBag* bag = findFirst<CMBag>(runningScene()); bag && shown(bag))
                    open = bag;
                if (!open)
                    return TourAction::next();
                if (busy(open))
                    return TourAction::wait();
                CCNode* close = closeButtonOf(open);
                if (!close)
                    return TourAction::fail(classOf(open) + " shows no close button");
                state->closedAt = now;
                tour::tap(close);
                return TourAction::wait();
            },
            kPanelSeconds * 2);
    tour.queueAction(use);
}

}  // namespace

// The reward form's limited window: when the next one opens later in the
// day, or the open one is about to close, the player comes back for the
// next (both clocks leapt to its start, and the game's poll has fetched it).
void queueRewardWindowWait(TourQueue& tour)
{
    // What the steps before the claim may take of the window, in game seconds.
    constexpr long long kClaimMargin = 600;
    auto action = std::make_shared<TourAction>("days: the next reward window waited for");
    // Both values pass from the first step to the later ones, so they are shared; `wanted` is the
    // start time by which the last step recognises the window.
    auto leapt = std::make_shared<long long>(0);
    auto wanted = std::make_shared<long long>(0);
    action
        ->then(
            "the window's start",
            [&tour, self = action.get(), leapt, wanted](double) {
                const JsonBox::JsonValue& window = playerData()["notification"];
                long long start = window["start_time"].wholeOrZero();
                // Seconds until the window starts: above 0 it is still ahead, while 0 or less
                // means it has started. A missing time reads as 0 and so counts as started.
                long long left = -static_cast<long long>(getSecondsSinceServerTime(start));
                if (left <= 0) {
                    const long long closesIn =
                        -static_cast<long long>(getSecondsSinceServerTime(window["end_time"].wholeOrZero()));
                    // An open window is used if it leaves more than the margin: with 900 s to go
                    // it is kept, with 400 s the next one is waited for, as it might close before
                    // the claim.
                    if (closesIn > kClaimMargin) {
                        self->setFigures("a window is open already");
                        *wanted = start;
                        return TourAction::next();
                    }
                    // From here on `start` and `left` mean the next window, and the leap below
                    // serves both cases alike.
                    start = window["next"]["start_time"].wholeOrZero();
                    left = -static_cast<long long>(getSecondsSinceServerTime(start));
                    if (left <= 0)
                        return TourAction::fail("the open window closes in " + std::to_string(closesIn) +
                            " s and the server names no later one");
                }
                *wanted = start;
                // Matching moves the server's clock alone, so `left`, measured by the game's,
                // still holds afterwards and can be added to both.
                const std::string why = syncServerClock();
                if (!why.empty())
                    return TourAction::fail(why);
                *leapt = left + 2;
                if (!ServerControl::fromEnvironment().advanceClock(*leapt))
                    return TourAction::fail("the server's clock cannot be moved on (/_control/clock)");
                // The game follows after the server has moved. In the other order a refusal would
                // leave the game ahead, with a window open for it that the server still holds
                // closed.
                tour.leapClock(static_cast<double>(*leapt));
                self->setFigures(std::to_string(*leapt) + " s waited");
                return TourAction::next();
            },
            kPanelSeconds)
        .then(
            "a moment after the start",
            [](double elapsed) { return elapsed < 1.5 ? TourAction::wait() : TourAction::next(); },
            kPanelSeconds)
        .then(
            "the game holds the window",
            [wanted](double) {
                // A window that had ended is replaced by the game's own poll.
                return playerData()["notification"]["start_time"].wholeOrZero() == *wanted
                    ? TourAction::next()
                    : TourAction::wait();
            },
            kPanelSeconds);
    // The last step compares start times rather than waiting for a fixed while, so the claim is
    // not begun on the data of a window that has ended.
    tour.queueAction(action);
}

namespace { }  // namespace

// The stamps are counted as the player sees them, from the rows of the tab's list. A tab or a list
// that is not there gives 0.
int stampedSignInRows(CMFeedbackRewardSignIn* tab)
{
    HGVList* list = tab ? tab->getItemList() : nullptr;
    int stamped = 0;
    eachChild(list ? list->getContainer() : nullptr, [&stamped](CCNode* row) {
        CCNode* mark = row->getChildByTag(4);
        // The mark is the row's child with tag 4. It may be present but hidden on a day not yet
        // reached, so its visibility is counted and not its presence.
        stamped += mark && mark->isVisible() ? 1 : 0;
    });
    return stamped;
}

// How many stamps the calendar grants for that many days: with stamps on days 1, 3 and 7, a count
// of 3 gives 2. A stamp whose day is no number reads as 0 and counts from the start.
int stampsOfDays(long long days)
{
    const JsonValue& calendar = static_cast<const JsonValue&>(DatModule::sharedDatModule()->_singIn);
    int stamps = 0;
    for (const JsonValue& stamp : calendar["base"]["sing"]["stamp"].arrayOrEmpty())
        stamps += std::atoll(stamp["day"].stringOrEmpty().c_str()) <= days ? 1 : 0;
    return stamps;
}

// The days signed in and the stamps the sign-in tab shows, held against the
// server's count; the step closes the form.
tour::StepPoll signInTabShown(TourQueue& tour, TourAction* action, int day)
{
    // The action is held as a plain pointer because this step becomes part of it and is called
    // while it runs. The queue is held by reference and has to outlive the step.
    return [&tour, action, day](double elapsed) {
        auto* tab = findFirst<CMFeedbackRewardSignIn>(runningScene());
        if (!tab || elapsed < kSettle || replyPending())
            return TourAction::wait();
        tour.lookAt("days: the sign-in tab on day " + std::to_string(day), tab);
        std::shared_ptr<JsonValue> record = serverRecord();
        long long kept = 0;
        // Without the server's count there is nothing to compare with, so a missing one is a
        // failure and not a 0.
        if (!record || !ledgerFigureAt(*record, "signin.num", kept))
            return TourAction::fail("the server keeps no sign-in count (signin.num)");
        const std::string shownDays = textOf(tab->getCountLabel());
        const int stamped = stampedSignInRows(tab);
        runLedger().note("days: the sign-in tab",
            ledgerDifference({"the sign-in tab's days", shownDays, "signin.num"}, *record));
        // The stamps expected are worked out from the server's days and not from the label, so a
        // wrong label and a wrong row of stamps show up as two separate differences.
        runLedger().note("days: the sign-in tab",
            stamped == stampsOfDays(kept) ? ""
                                          : "the sign-in tab stamps " + std::to_string(stamped) +
                    " days, the server has signed the player in on " + std::to_string(kept));
        action->setFigures(shownDays + " days signed in, " + std::to_string(stamped) + " stamps shown");
        // The close belongs to the reward form that holds the tab, so the form is what is looked
        // for here; the step after it waits for the form to go.
        return tapClose(findFirst<CMFeedbackReward>(runningScene()), "onButtonCloseView");
    };
}

// The reward form's sign-in tab on the road's login `day`: the days signed
// in and the stamps shown must be the server's (the stamps' pay is held
// against the bag as the city opens, SignInWatch). The tab sends nothing.
void queueSignIn(TourQueue& tour, CMMain* form, int day)
{
    auto action = std::make_shared<TourAction>("days: the sign-in tab on day " + std::to_string(day));
    action->needs([form] { return formLacks(form, "onButtonPushReward", "reward form"); });
    action->then("the main form's reward button", tapFormStep(form, "onButtonPushReward"), kPanelSeconds)
        .then("the sign-in tab",
            tapButtonStep<CMFeedbackReward>(
                onScreen<CMFeedbackReward>(), "onSwitchTypeSignIn", "the reward form shows no sign-in tab"),
            kPanelSeconds)
        .then("the days and stamps it shows", signInTabShown(tour, action.get(), day), kPanelSeconds)
        .then(
            "the form closed",
            [](double) {
                return findFirst<CMFeedbackReward>(runningScene()) ? TourAction::wait() : TourAction::next();
            },
            kPanelSeconds);
    tour.queueAction(action);
}

namespace {

// The options' logout: the title comes back for the second login.
void queueLogout(TourQueue& tour, CMMain* form)
{
    auto action = std::make_shared<TourAction>("days: logout");
    action->then("the main form's options button", tapFormStep(form, "onButtonOptions"), kPanelSeconds)
        .then("the options' logout",
            tapButtonStep<CMOptions>(
                onScreen<CMOptions>(), "onButtonLogout", "the options show no logout button"),
            kPanelSeconds)
        .then(
            "a confirmation, if asked",
            [](double elapsed) {
                if (CCNode* ok = confirmationOk()) {
                    // A confirmation that is up gets the settling time before its button is
                    // tapped, as a box still coming in may not take the touch.
                    if (elapsed < kSettle)
                        return TourAction::wait();
                    tour::tap(ok);
                }
                return TourAction::next();
            },
            kPanelSeconds);
    tour.queueAction(action);
}

}  // namespace

// Nothing is played here: the actions are put in the queue and run later, in this order. The steps
// keep the city's core, HUD and form as plain pointers, so they hold good as long as this city
// stays loaded. False means the scene lacks one of them, and the queue is then left as it was.
bool queueDaysVisits(TourQueue& tour, CCScene* city)
{
    CityCore* core = findFirst<CityCore>(city);
    CityHud* hud = core ? core->getHud() : nullptr;
    CMMain* form = findFirst<CMMain>(city);
    if (!hud || !form)
        return false;
    // What the chapter's rewards and the start's coins pay for first: the
    // lineup with the new samurai, the recruits. Then the days pass, the
    // house's taxes collected as they come due, each building upgraded as
    // the taxes pay for it (the house first, which raises them); the item
    // to wear, the store's draws, the vassal seat the headquarters opened,
    // the bag's slot; the tasks and rewards. The arena's modes and the
    // logout follow (queueDaysLogout), in the city the arena leads back to.
    queueFormationChange(tour, form);
    queueRecruits(tour, core, hud);
    // Each entry adds the tax days that pay for it and then the upgrade itself, so a building
    // named three times goes through the pair three times, one level at a time.
    for (const char* key : kUpgradeOrder)
        queuePaidUpgrade(tour, core, hud, key);
    // The tax days come right before the purchase they pay for. An action in between that spends
    // coins would leave the purchase short, and it would be skipped.
    queueTaxDays(tour, core, hud, "an item to wear", [] { return cheapestWearablePrice(); });
    queueWearableBought(tour, form);
    queueEquipmentByButton(tour, hud, form);
    queueTaxDays(tour, core, hud, "a draw in the store", [] { return coinDrawPrice(); });
    queueStorePurchase(tour, form);
    // Vouchers pay for part of the five: with 2 of them three draws are left to pay, and at 100
    // coins each 300 are wanted. With 5 or more the sum is 0 and no taxes are collected.
    queueTaxDays(tour, core, hud, "five draws in the store",
        [] { return coinDrawPrice() * std::max(0, 5 - CMStoreSamuri::voucherCount(0)); });
    queueFiveDraw(tour, form);
    // The store and the book that follows it must be gone before the vassal action, which starts
    // from a button of the main form.
    queueStoreLeft(tour);
    queueVassal(tour, form);
    // A slot priced in gold gives 0 here, as the house's taxes bring coins and no number of
    // collections would help to pay for it.
    queueTaxDays(tour, core, hud, "a bag slot", [] {
        const CMBag::UnlockPrice price = CMBag::unlockPrice(playerData()["user"]["bag"].intOrZero());
        return price.inGold ? 0LL : static_cast<long long>(price.amount);
    });
    queueBagSaleAndUnlock(tour, form);
    // The window is made ready just before the reward actions, since the margin it leaves covers
    // no more than the steps up to the claim.
    queueRewardWindowWait(tour);
    queueRewardActions(tour, city);
    queueBagUse(tour, form);
    queueExperienceCardsUsed(tour, form);
    queueSignIn(tour, form, 1);
    return true;
}

// Queued apart from the visits because the city's form may be another one by then; it is looked up
// again in the scene that is handed over. False means there is no form and nothing was queued.
bool queueDaysLogout(TourQueue& tour, CCScene* city)
{
    CMMain* form = findFirst<CMMain>(city);
    if (!form)
        return false;
    // The night goes before the logout, so the second login falls on a later day than the first.
    queueNightPassed(tour);
    queueLogout(tour, form);
    return true;
}
