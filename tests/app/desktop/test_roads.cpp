// The roads' classes: the stall stop of the roads that visit panels (a tour
// that stops moving on ends, with the place it stood and what it last did,
// however often it is asked meanwhile: each frame, and each reply the game
// keeps asking for; what happens, a battle won among it, moves it on
// though its steps were all reached before), never met by the road to the
// city; the days' step lists and the actions they queue, which a step
// dropped or moved out of its turn would change.
#include "app/desktop/roads/city/CityRoad.h"
#include "app/desktop/roads/days/DaysRoad.h"
#include "app/desktop/roads/days/DaysSteps.h"
#include "app/desktop/roads/tour/TourRoad.h"

#include <gtest/gtest.h>

#include "app/desktop/roadkit/Visit.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

TEST(Roads, ATourThatStandsStillIsStoppedAfterItsTimeHoweverOftenItIsAsked)
{
    constexpr double still = VisitingRoad::kStillSeconds;
    const struct {
        bool tour;
        double askedUntil;  // asked every tenth of a second from 0 to this
        bool stopped;
    } rows[] = {
        {true, still - 0.5, false},
        {true, still + 0.5, true},
        {false, still * 3, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.askedUntil));
        std::unique_ptr<Road> road;
        if (row.tour)
            road = std::make_unique<TourRoad>();
        else
            road = std::make_unique<CityRoad>();
        for (int tenth = 0; tenth <= static_cast<int>(row.askedUntil * 10) && !road->done(); ++tenth)
            road->checkStill(tenth / 10.0);
        EXPECT_EQ(road->failed(), row.stopped);
        EXPECT_EQ(road->done(), row.stopped);
        if (row.stopped)
            EXPECT_NE(road->failure().find("the tour stood still for 240 s"), std::string::npos)
                << road->failure();
    }
}

using Event = RoadProgress::Event;

// A road played for `seconds`, asked every second; `play` does what the
// road did in that second (at(), an event noted).
struct StillCase {
    const char* name;
    double seconds;
    std::function<void(VisitingRoad&, int second)> play;
    bool stopped;
    const char* lastMove;  // what the stop's reason says the road last did
    int lastMoveAt;  // the second it did it
};

TEST(Roads, WhatHappensMovesARoadOnAndARoadThatOnlyRepeatsItselfIsStoppedSayingWhere)
{
    constexpr double still = VisitingRoad::kStillSeconds;
    const StillCase cases[] = {
        // The days' chapter at a player's pace: a battle every three
        // minutes, its steps all reached before.
        {"a battle won every 180 s", 20 * 180.0,
            [](VisitingRoad& road, int second) {
                road.at(second % 180 < 150 ? "battle" : "result", nullptr);
                if (second % 180 == 179)
                    road.progress().note(Event::kBattleWon, "battle " + std::to_string(second / 180 + 1));
            },
            false, "", -1},
        {"a panel looked at every 200 s", 10 * 200.0,
            [](VisitingRoad& road, int second) {
                if (second % 200 == 199)
                    road.progress().note(Event::kPanelLooked, "bag");
            },
            false, "", -1},
        {"an action ended every 200 s", 10 * 200.0,
            [](VisitingRoad& road, int second) {
                if (second % 200 == 199)
                    road.progress().note(Event::kActionEnded, "days: a vassal appointed");
            },
            false, "", -1},
        {"the record changed by a reply every 200 s", 10 * 200.0,
            [](VisitingRoad& road, int second) {
                if (second % 200 == 199)
                    road.progress().noteComparison("{\"coin\":" + std::to_string(second) + "}", road.step());
            },
            false, "", -1},
        // Stood still: back and forth between two steps reached before, the
        // same record compared again and again, the chapter's battles
        // stopping after the third.
        {"two steps again and again", 1000,
            [](VisitingRoad& road, int second) { road.at(second / 10 % 2 ? "battle" : "result", nullptr); },
            true, "a step reached (battle)", 10},
        {"the same record compared every second", 1000,
            [](VisitingRoad& road, int) {
                road.at("city", nullptr);
                road.progress().noteComparison("{\"coin\":5}", "city");
            },
            true, "the player's record changed (compared at the city step)", 0},
        {"three battles, then nothing", 1000,
            [](VisitingRoad& road, int second) {
                road.at("battle", nullptr);
                if (second < 540 && second % 180 == 179)
                    road.progress().note(Event::kBattleWon, "battle " + std::to_string(second / 180 + 1));
            },
            true, "a battle won (battle 3)", 539},
    };
    for (const StillCase& row : cases) {
        SCOPED_TRACE(row.name);
        DaysRoad road;
        double stoppedAt = -1;
        for (int second = 0; second <= static_cast<int>(row.seconds) && !road.done(); ++second) {
            row.play(road, second);
            road.checkStill(second);
            if (road.done())
                stoppedAt = second;
        }
        EXPECT_EQ(road.failed(), row.stopped) << road.failure();
        if (!row.stopped)
            continue;
        // Stopped the first second the still time has passed since the
        // last move; the reason says where it stood and what it did last.
        EXPECT_EQ(stoppedAt, row.lastMoveAt + still + 1);
        const std::string& why = road.failure();
        EXPECT_NE(
            why.find("the tour stood still for 240 s at the " + road.step() + " step"), std::string::npos)
            << why;
        EXPECT_NE(why.find(std::string("it last moved on with ") + row.lastMove), std::string::npos) << why;
    }
}

TEST(Roads, ARoadThatNeverMovedOnSaysSo)
{
    TourRoad road;
    for (int second = 0; second <= 241 && !road.done(); ++second)
        road.checkStill(second);
    ASSERT_TRUE(road.failed());
    EXPECT_NE(road.failure().find("it last moved on with nothing since it started"), std::string::npos)
        << road.failure();
}

std::vector<std::string> namesOf(const days::DaysSteps& steps)
{
    std::vector<std::string> names;
    for (const days::DaysStep& step : steps) {
        EXPECT_TRUE(step.queue) << step.name << " queues nothing";
        names.push_back(step.name);
    }
    return names;
}

TEST(DaysSteps, EachDayPlaysItsStepsInTheirTurn)
{
    // The first day spends the chapter's rewards before the taxes are
    // waited for; each building is paid from the taxes the house's own
    // levels raise (the house first, its first two levels one after the
    // other); each purchase waits for the taxes that pay for it; the
    // sign-in tab, then the first gold bought, close the day.
    const std::vector<std::string> first {"a formation change saved", "troopers recruited",
        "the house upgraded twice, the second after an unattended end", "the house upgraded",
        "the hq upgraded", "the hq upgraded", "the hq upgraded", "the barrack upgraded",
        "the samuri upgraded", "the temple upgraded", "the blacksmith upgraded", "the lab upgraded",
        "the dojo upgraded", "the church upgraded", "taxes for the barrack's next level",
        "the barrack's upgrade sped up", "taxes for an item to wear", "an item to wear bought",
        "an item worn and taken off", "taxes for a forge", "a weapon forged", "goods on sale bought",
        "taxes for a draw in the store", "a draw in the store", "taxes for five draws in the store",
        "five samurai drawn", "the store left", "a vassal appointed", "taxes for a bag slot",
        "the bag's sale and unlock", "the next reward window", "the rewards claimed",
        "an item used from the bag", "the experience cards used up", "the sign-in tab",
        "the first gold bought"};
    EXPECT_EQ(namesOf(days::firstDaySteps()), first);
    // The first day's play ends with a logout; the return's login shows the
    // flip cards the headquarters opened, and their rewards are taken; the
    // tasks the first day finished (the arena's after the day's steps) are
    // claimed then.
    EXPECT_EQ(namesOf(days::firstDayLeaveSteps()), (std::vector<std::string> {"the logout"}));
    EXPECT_EQ(namesOf(days::firstDayReturnSteps()),
        (std::vector<std::string> {"the day's flip cards", "the flip rewards taken", "the tasks claimed"}));
    // A later day starts with its sign-in, whose flip cards are paid before
    // their rewards are taken.
    const std::vector<std::string> later {"the sign-in tab", "the day's flip cards", "the flip rewards taken",
        "taxes for the day's taxes", "the next reward window", "the limited reward claimed",
        "an item used from the bag"};
    EXPECT_EQ(namesOf(days::laterDaySteps()), later);
    // The night passes before the logout, so the next login is a new day.
    EXPECT_EQ(namesOf(days::nightSteps()), (std::vector<std::string> {"the night passed", "the logout"}));
}

// A queue that keeps the names of the actions and visits it is handed.
class NamesQueue : public VisitQueue {
public:
    std::vector<std::string> names;

    void queueVisit(PanelVisit visit) override { names.push_back("visit " + visit.name); }
    void queueVisit(const std::shared_ptr<Visit>& action) override { names.push_back(action->what()); }
    void markUnreachable(const std::string&, std::function<std::string()>) override { }
    void lookAt(const std::string&, engine::CCNode*) override { }
    void lookAtOnce(const std::string&, engine::CCNode*) override { }
    void reportAction(const Visit&) override { }
    void reportAction(const std::string&, const std::string&, const std::string&, const std::string&) override
    { }
    engine::CCNode* kept() const override { return nullptr; }
    void keep(engine::CCNode*) override { }
    void noteScreen(const std::string&, const std::string&) override { }
    void at(const char*, engine::CCNode*) override { }
    void tapWhenSettled(engine::CCNode*) override { }
    void leapClock(double) override { }
};

std::vector<std::string> queuedBy(const days::DaysSteps& steps, int day)
{
    NamesQueue queue;
    const days::DaysCity city {queue, nullptr, nullptr, nullptr, nullptr, day};
    for (const days::DaysStep& step : steps)
        step.queue(city);
    return queue.names;
}

TEST(DaysSteps, TheStepsQueueTheActionsTheRoadPlaysInTheirTurn)
{
    // Queued with no city: the actions that need one to choose their
    // panels (the rewards' claims, the forge) queue nothing, the others queue what
    // the road then plays, in the order it plays them.
    std::vector<std::string> first {
        "days: a formation change saved", "days: troopers recruited at the barrack"};
    // The house's first two levels bought one after the other: no request
    // between the first's end and the second's panel but the map's read.
    first.push_back("days: the house's taxes collected for the house's next two levels");
    for (int twice = 0; twice < 2; ++twice) {
        first.push_back("days: the house upgraded, its wait leapt");
        first.push_back("days: the house seen finished");
    }
    for (const std::string key :
        {"house", "hq", "hq", "hq", "barrack", "samuri", "temple", "blacksmith", "lab", "dojo", "church"}) {
        first.push_back("days: the house's taxes collected for the " + key + "'s next level");
        first.push_back("days: the " + key + " upgraded, its wait leapt");
        first.push_back("days: the " + key + " seen finished");
    }
    // The speed-up finds the barrack in the city: without one it queues nothing.
    first.push_back("days: the house's taxes collected for the barrack's next level");
    for (const char* action :
        {"days: the house's taxes collected for an item to wear", "days: an item to wear bought in the store",
            "days: an item worn, then taken off by the unload button",
            "days: the house's taxes collected for a forge", "days: goods on sale bought in the store",
            "days: the house's taxes collected for a draw in the store",
            "store: a samurai bought and revealed",
            "days: the house's taxes collected for five draws in the store",
            "days: five samurai drawn in the store", "days: the store left", "days: a vassal appointed",
            "days: the house's taxes collected for a bag slot", "bag: a stack sold", "bag: a slot unlocked",
            "days: the next reward window waited for", "bag: an item used with its use button",
            "days: the experience cards used up from the bag", "days: the sign-in tab on day 1",
            "first purchase: the offer's gift with the first gold"})
        first.push_back(action);
    EXPECT_EQ(queuedBy(days::firstDaySteps(), 1), first);
    EXPECT_EQ(queuedBy(days::firstDayLeaveSteps(), 1), (std::vector<std::string> {"days: logout"}));
    EXPECT_EQ(queuedBy(days::firstDayReturnSteps(), 1),
        (std::vector<std::string> {
            "days: the day's flip cards turned", "days: the day's flip rewards taken into the bag"}));
    const std::vector<std::string> later {"days: the sign-in tab on day 2",
        "days: the day's flip cards turned", "days: the day's flip rewards taken into the bag",
        "days: the house's taxes collected for the day's taxes", "days: the next reward window waited for",
        "bag: an item used with its use button"};
    EXPECT_EQ(queuedBy(days::laterDaySteps(), 2), later);
    EXPECT_EQ(queuedBy(days::nightSteps(), 2),
        (std::vector<std::string> {"days: the night passed into the next day", "days: logout"}));
}

}  // namespace
