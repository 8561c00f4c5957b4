// Weekly event windows (on a fixed time zone and a set clock), formation
// strength and pending instance attacks, from generated tables.
#include "game/foundation/data/DatModule.h"

#include "engine/base/CCClock.h"
#include "support/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

using fixtures::Json;
using JsonBox::JsonValue;

namespace {

// Seven days of 86400 seconds. The fixed zone has no daylight saving, so adding whole weeks to the
// first opening always lands on a Monday at 20:00.
constexpr long kWeek = 604800;
// 2014/01/06 20:00:00 in the fixed zone (UTC+9): the first opening.
constexpr long kFirstOpening = 1389006000;

// Fixture that writes its own event and warrior rows over generated tables, loads them, and leaves
// each test to set the clock or the player data it needs. The time zone is process-wide state, so
// it is saved before the change and put back in TearDown.
class EventWindowsTest : public vmtest::DataFolderTest {
protected:
    void SetUp() override
    {
        // Copied before setenv, which may invalidate the pointer getenv returned, and before the
        // first assertion, since TearDown also runs after a failed SetUp.
        const char* zone = std::getenv("TZ");
        savedZone = zone ? zone : "";
        hadZone = zone != nullptr;
        // POSIX writes the offset with the sign reversed: JST-9 is nine hours ahead of UTC.
        setenv("TZ", "JST-9", 1);
        tzset();
        DataFolderTest::SetUp();
        ASSERT_GT(fixtures::writeGameTables(resources(), writable(), {}), 0u);
        auto event = [](const char* id, Json isOpen) {
            Json row = Json::object(
                {{"id", id}, {"date", "2014/01/06"}, {"startTime", "20:00:00"}, {"endTime", "22:00:00"}});
            // A default Json leaves the key out altogether, which is how event 3 gets a row
            // without isOpen.
            if (isOpen.text() != "null")
                row.set("isOpen", isOpen);
            return row;
        };
        ASSERT_TRUE(fixtures::writeJson(downloaded("json/events.json"),
            fixtures::dataTable("event", "base",
                {event("1", "1"), event("2", "0"), event("3", Json()), event("4", 1), event("5", "7")})));
        ASSERT_TRUE(fixtures::writeJson(downloaded("json/samuri_base.json"),
            fixtures::dataTable("base", "base",
                {Json::object({{"ID", "s1"}, {"Rare", "3"}}), Json::object({{"ID", "s2"}, {"Rare", "4"}})})));
        data()->loadDataTables();
    }
    void TearDown() override
    {
        engine::CCClock::useSystemTime();
        DataFolderTest::TearDown();
        // An unset TZ and an empty one are different settings, so the flag decides between
        // restoring and removing.
        if (hadZone)
            setenv("TZ", savedZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    std::string savedZone;
    bool hadZone = false;
};

TEST_F(EventWindowsTest, EventsOpenWeeklyOnTheirWeekday)
{
    // The window lasts 7200 seconds. The offsets 7199 and 7201 stand on either side of its end,
    // and the second 7200 itself is left open.
    const struct {
        long now;
        bool open;
    } cases[] = {
        {kFirstOpening, true},
        {kFirstOpening + 3600, true},
        {kFirstOpening + 7199, true},
        {kFirstOpening - 1, false},
        {kFirstOpening + 7201, false},
        {kFirstOpening + 86400 + 3600, false},  // Tuesday
        {kFirstOpening + 3 * kWeek + 1800, true},
        {kFirstOpening + 3 * kWeek - 1800, false},
        {kFirstOpening + 600 * kWeek + 3600, true},  // years later
        {kFirstOpening + 600 * kWeek + 5 * 86400, false},
        {kFirstOpening - kWeek + 1800, false},  // before the first day
        {kFirstOpening - 3600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.now - kFirstOpening);
        engine::CCClock::set(c.now, 0);
        EXPECT_EQ(data()->isEventOpen("1"), c.open);
        // Event 5 holds "7" and must follow event 1 in every case: a text other than "0" can also
        // switch an event on.
        EXPECT_EQ(data()->isEventOpen("5"), c.open);
    }
}

TEST_F(EventWindowsTest, SwitchedOffOrUnknownEventsAreClosed)
{
    engine::CCClock::set(kFirstOpening + 3600, 0);
    EXPECT_TRUE(data()->isEventOpen("1"));
    EXPECT_FALSE(data()->isEventOpen("2"));  // "0"
    EXPECT_FALSE(data()->isEventOpen("3"));  // missing
    EXPECT_FALSE(data()->isEventOpen("4"));  // a number, not a text
    EXPECT_FALSE(data()->isEventOpen("9"));
    EXPECT_FALSE(data()->isEventOpen(""));
}

// time_diff is the device's time minus the server's. At 21:00 on the device, -7200 puts the server
// at 23:00, past the 22:00 end, while -1800 puts it at 21:30, still inside.
TEST_F(EventWindowsTest, TheServersClockMustNotHavePassedTheEnd)
{
    engine::CCClock::set(kFirstOpening + 3600, 0);
    // The server's clock runs two hours ahead of the device's.
    data()->_serverLoginData["time_diff"] = -7200;
    EXPECT_FALSE(data()->isEventOpen("1"));
    data()->_serverLoginData["time_diff"] = -1800;
    EXPECT_TRUE(data()->isEventOpen("1"));
}

TEST_F(EventWindowsTest, CorpPower)
{
    // The totals fit (lv - 1) x 10 x Rare + 100 for each member: u1 gives 0 x 3 + 100 = 100 and u2
    // gives 40 x 4 + 100 = 260, together 360. The empty slot 4 adds nothing. In the third row u1
    // would be worth 130, yet in slot 9 the total stays 0.
    const struct {
        const char* player;
        int power;
    } cases[] = {
        {R"({"corp":{"0":"u1","3":"u2","4":""},"samuri":{"u1":{"lv":1,"sid":"s1"},"u2":{"lv":5,"sid":"s2"}}})",
            360},
        {R"({"corp":{"8":"u1"},"samuri":{"u1":{"sid":"s1"}}})", 70},  // no level: -10 x 3 + 100
        {R"({"corp":{"9":"u1","1":"ghost","2":"u2"},"samuri":{"u1":{"lv":2,"sid":"s1"},"u2":{"lv":2}}})", 0},
        {R"({"corp":{"2":"u1"},"samuri":{"u1":{"lv":2,"sid":"unknown"}}})", 0},
        {R"({"corp":{}})", 0},
        {"null", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.player);
        data()->_userDataServer = JsonValue::parseString(c.player);
        EXPECT_EQ(data()->getCorpPower(), c.power);
    }
}

TEST_F(EventWindowsTest, IncompleteInstances)
{
    // An entry needs a team_info object with at least two members, whatever their values; an array
    // of two does not do. A list that is empty, or is not an object, has no incomplete entry.
    const struct {
        const char* list;
        bool incomplete;
    } cases[] = {
        {R"({"a":{"team_info":{"1":{},"2":{}}},"b":{"team_info":{"1":1,"2":2,"3":3}}})", false},
        {R"({"a":{"team_info":{"1":{},"2":{}}},"b":{"team_info":{"1":{}}}})", true},
        {R"({"a":{"team_info":[1,2]}})", true},
        {R"({"a":{}})", true},
        {R"({"a":7})", true},
        {R"({})", false},
        {R"([{"team_info":{}}])", false},
        {"null", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.list);
        // Starts each case from a null value, so that the list is the only player data present.
        data()->_userDataServer = JsonValue();
        data()->_userDataServer["instance_attack_list"] = JsonValue::parseString(c.list);
        EXPECT_EQ(data()->hasIncompleteInstance(), c.incomplete);
    }
}

}  // namespace
