// The roads' classes: the stall stop of the roads that visit panels (a tour
// that stops moving on ends, with the place it stood, however often it is
// asked meanwhile: each frame, and each reply the game keeps asking for),
// never met by the road to the city; the days' step lists, which a step
// dropped or moved out of its turn would change.
#include "app/desktop/roads/city/CityRoad.h"
#include "app/desktop/roads/days/DaysSteps.h"
#include "app/desktop/roads/tour/TourRoad.h"

#include <gtest/gtest.h>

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
    // levels raise (the house first); each purchase waits for the taxes
    // that pay for it; the sign-in tab closes the day.
    const std::vector<std::string> first {"a formation change saved", "troopers recruited",
        "the house upgraded", "the house upgraded", "the house upgraded", "the hq upgraded",
        "the hq upgraded", "the hq upgraded", "the barrack upgraded", "the samuri upgraded",
        "the temple upgraded", "the blacksmith upgraded", "the lab upgraded", "the dojo upgraded",
        "the church upgraded", "taxes for an item to wear", "an item to wear bought",
        "an item worn and taken off", "taxes for a draw in the store", "a draw in the store",
        "taxes for five draws in the store", "five samurai drawn", "the store left", "a vassal appointed",
        "taxes for a bag slot", "the bag's sale and unlock", "the next reward window", "the rewards claimed",
        "an item used from the bag", "the experience cards used up", "the sign-in tab"};
    EXPECT_EQ(namesOf(days::firstDaySteps()), first);
    // A later day starts with its sign-in, whose flip cards are paid before
    // the backpack is taken.
    const std::vector<std::string> later {"the sign-in tab", "the day's flip cards", "the backpack taken",
        "taxes for the day's taxes", "the next reward window", "the limited reward claimed",
        "an item used from the bag"};
    EXPECT_EQ(namesOf(days::laterDaySteps()), later);
    // The night passes before the logout, so the next login is a new day.
    EXPECT_EQ(namesOf(days::nightSteps()), (std::vector<std::string> {"the night passed", "the logout"}));
}

}  // namespace
