// The road driver's stall stop: a tour that stops moving on ends, with the
// place it stood, however often it is asked meanwhile (each frame, and each
// reply the game keeps asking for); another road is never stopped by it.
#include "app/desktop/RoadDriver.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RoadDriver, ATourThatStandsStillIsStoppedAfterItsTimeHoweverOftenItIsAsked)
{
    constexpr double still = RoadDriver::kStillSeconds;
    const struct {
        RoadDriver::Road road;
        double askedUntil;  // asked every tenth of a second from 0 to this
        bool stopped;
    } rows[] = {
        {RoadDriver::Road::kTour, still - 0.5, false},
        {RoadDriver::Road::kTour, still + 0.5, true},
        {RoadDriver::Road::kCity, still * 3, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::to_string(row.askedUntil));
        RoadDriver driver(row.road);
        for (int tenth = 0; tenth <= static_cast<int>(row.askedUntil * 10) && !driver.done(); ++tenth)
            driver.checkStill(tenth / 10.0);
        EXPECT_EQ(driver.failed(), row.stopped);
        EXPECT_EQ(driver.done(), row.stopped);
        if (row.stopped)
            EXPECT_NE(driver.failure().find("the tour stood still for 240 s"), std::string::npos)
                << driver.failure();
    }
}

}  // namespace
