// Countdowns, durations with the string table's units, local dates with TZ
// fixed, percentages and the age of a server timestamp on a set clock.
#include "game/foundation/data/TimeFormats.h"

#include "engine/base/CCClock.h"
#include "game/foundation/data/DatModule.h"
#include "support/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Checks the time and percentage formatters against tables of expected texts, and the age of a
// server timestamp against a clock the test sets. The zone, the clock, the string table and the
// login data are shared state that outlives a single call, so a test puts them in place first and
// only then asks for a result. Tests that touch this state use the fixture, which restores the
// zone and the system clock afterwards; the plain countdown and percentage tables run without it.
class TimeFormatsTest : public vmtest::DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        const char* tz = std::getenv("TZ");
        // Copied into a string, because a later setenv may invalidate the pointer that getenv
        // returned.
        savedTz = tz ? tz : "";
        hadTz = tz != nullptr;
    }
    void TearDown() override
    {
        if (hadTz)
            setenv("TZ", savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        // The C library keeps the zone it last parsed, so a changed TZ needs tzset before later
        // tests format dates.
        tzset();
        engine::CCClock::useSystemTime();
        DataFolderTest::TearDown();
    }

    static void setZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

    std::string savedTz;
    // An unset TZ has to be removed again rather than set to some text, which would choose a zone
    // of its own.
    bool hadTz = false;
};

TEST(TimeFormats, Countdowns)
{
    // Negative times stop at zero and fractions are cut, not rounded. Hours do not wrap at a day
    // (360000 s is 100 hours), while the short form drops them: 3725 = 3600 + 2 * 60 + 5 gives
    // 01:02:05 and 02:05.
    const struct {
        double seconds;
        const char* hms;
        const char* ms;
    } cases[] = {
        {-0.5, "00:00:00", "00:00"},
        {-7200, "00:00:00", "00:00"},
        {0, "00:00:00", "00:00"},
        {59.9, "00:00:59", "00:59"},
        {61, "00:01:01", "01:01"},
        {3600, "01:00:00", "00:00"},
        {3661, "01:01:01", "01:01"},
        {3725, "01:02:05", "02:05"},
        {7199, "01:59:59", "59:59"},
        {36000, "10:00:00", "00:00"},
        {360000, "100:00:00", "00:00"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(formatTimeHMS(c.seconds), c.hms) << c.seconds;
        EXPECT_EQ(formatTimeMS(c.seconds), c.ms) << c.seconds;
    }
}

TEST_F(TimeFormatsTest, DurationsUseTheStringTablesUnits)
{
    writeStrings({{"item_hint_062", "ended"}, {"item_hint_063", "d"}, {"item_hint_064", "h"},
        {"item_hint_065", "m"}, {"item_hint_066", "s"}});
    data()->loadStringTable();

    // Days, hours and minutes that are zero are left out, but seconds stay even at zero. 90061 =
    // 86400 + 3600 + 60 + 1 gives one of each unit.
    const struct {
        double seconds;
        int dropSeconds;
        const char* text;
    } cases[] = {
        {-1, 0, "ended"},
        {-1, 1, "ended"},
        {0, 0, "0s"},
        {59, 0, "59s"},
        {59.9, 0, "59s"},
        {60, 0, "1m0s"},
        {3600, 0, "1h0s"},
        {3600, 1, "1h0s"},  // the flag drops seconds only when days are shown
        {86400, 0, "1d0s"},
        {86400, 1, "1d"},
        {90061, 1, "1d1h1m"},
        {90061, 0, "1d1h1m1s"},
        {10 * 86400 + 59, 0, "10d59s"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDuration(c.seconds, c.dropSeconds), c.text) << c.seconds << " " << c.dropSeconds;
}

TEST_F(TimeFormatsTest, LocalDatesAndTimes)
{
    // POSIX zone texts count hours west of Greenwich, so JST-9 lies nine hours east and the epoch
    // reads 09:00:00.
    setZone("JST-9");
    EXPECT_EQ(formatDateTime(0), "1970-01-01 09:00:00");
    EXPECT_EQ(formatDate(1700000000), "2023-11-15");
    EXPECT_EQ(formatTimeOfDay(1700000000), "07:13:20");
    EXPECT_EQ(formatDateTime(2147483647), "2038-01-19 12:14:07");
    EXPECT_EQ(formatDateTime(-86400), "1969-12-31 09:00:00");

    setZone("UTC0");
    EXPECT_EQ(formatDateTime(1700000000), "2023-11-14 22:13:20");
    EXPECT_EQ(formatDate(1700000000), "2023-11-14");
}

TEST(TimeFormats, Percentages)
{
    const struct {
        float ratio;
        const char* text;
    } cases[] = {
        {0.1234f, "12.34%"},
        {0.05f, "5.00%"},
        {1.0f, "100.00%"},
        {0.0f, "0.00%"},
        {-0.5f, "-50.00%"},
        {12.5f, "1250.00%"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatPercent(c.ratio, 2), c.text) << c.ratio;
    EXPECT_EQ(formatPercent(0.5f, 0), "50.00%");  // always two decimals
}

TEST_F(TimeFormatsTest, SecondsSinceServerTime)
{
    engine::CCClock::set(1700000000, 250000);
    // No game-server login yet: the local clock is the server's.
    EXPECT_EQ(getSecondsSinceServerTime(1700000000 - 30), 30);
    EXPECT_TRUE(data()->_serverLoginData.holdsNull());

    // The local clock runs 100 s ahead of the server's.
    data()->_serverLoginData["time_diff"] = 100;
    // "time_diff" is local minus server time, so the server's present is the local clock less 100,
    // here 1699999900.
    const int serverNow = 1700000000 - 100;
    EXPECT_EQ(getSecondsSinceServerTime(serverNow), 0);
    EXPECT_EQ(getSecondsSinceServerTime(serverNow + 10), -10);
    EXPECT_EQ(getSecondsSinceServerTime(serverNow - 3600), 3600);
    engine::CCClock::advance(5);
    EXPECT_EQ(getSecondsSinceServerTime(serverNow), 5);

    // A "time_diff" that is no integer counts as 0.
    data()->_serverLoginData["time_diff"] = "100";
    // The clock still stands at 1700000005 after the advance. Had the text been taken as 100, the
    // age would be -95.
    EXPECT_EQ(getSecondsSinceServerTime(1700000000), 5);

    // Past 2038 the times stay whole: a timer due in a minute, the clock
    // itself, a server ten years behind the device.
    engine::CCClock::set(4102444800L, 0);
    data()->_serverLoginData["time_diff"] = 0;
    EXPECT_EQ(getSecondsSinceServerTime(4102444800LL + 60), -60);
    // The whole clock value comes back, well above 2147483647, so the result needs more than 32
    // signed bits.
    EXPECT_EQ(getSecondsSinceServerTime(0), 4102444800LL);
    data()->_serverLoginData["time_diff"] = JsonBox::JsonValue(-315576000LL);
    EXPECT_EQ(getSecondsSinceServerTime(4102444800LL + 315576000LL), 0);
    EXPECT_EQ(formatDate(4102444800LL).substr(0, 4), "2100");
}

}  // namespace
