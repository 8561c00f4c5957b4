// The clock of the level list (the server's moment as UTC+8 wall-clock
// fields, table times read in the device's zone) under two pinned zones,
// the period and weekday rules of activity rows, and what the level panels
// take from the services below them: the server clock's age of a moment,
// the user defaults' file, and objects visited in byte-wise key order.
#include "game/battle/levels/LevelTimes.h"

#include "engine/base/CCClock.h"
#include "engine/platform/CCUserDefault.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/json/JsonBox.h"
#include "support/data_folder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using JsonBox::JsonValue;

class LevelTimesTest : public vmtest::DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        const char* tz = std::getenv("TZ");
        hadTz = tz != nullptr;
        savedTz = tz ? tz : "";
    }
    void TearDown() override
    {
        if (hadTz)
            setenv("TZ", savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        engine::CCClock::useSystemTime();
        engine::CCUserDefault::purgeSharedUserDefault();
        DataFolderTest::TearDown();
    }
    static void setZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }
    static long long utc(const char* text)
    {
        std::tm fields {};
        strptime(text, "%Y-%m-%d %H:%M:%S", &fields);
        return static_cast<long long>(timegm(&fields));
    }
    bool hadTz = false;
    std::string savedTz;
};

TEST_F(LevelTimesTest, ListTimeIsTheWallClockOfUtcPlusEightInEitherZone)
{
    struct Case {
        const char* server;  // UTC
        const char* fields;  // UTC+8
        int weekday;
    };
    const Case cases[] = {
        {"2026-12-14 05:30:00", "2026-12-14 13:30:00", 1},
        {"2026-12-13 18:00:00", "2026-12-14 02:00:00", 1},  // past midnight in UTC+8
        {"2026-12-31 20:00:00", "2027-01-01 04:00:00", 5},
    };
    for (const char* zone : {"UTC", "Asia/Shanghai"}) {
        setZone(zone);
        for (const Case& c : cases) {
            std::tm fields {};
            const long long list = leveltimes::listTime(utc(c.server), &fields);
            EXPECT_EQ(leveltimes::dateTimeText(fields), c.fields) << zone;
            EXPECT_EQ(fields.tm_wday, c.weekday) << zone << " " << c.server;
            // Table times are read the same way, so both sides compare.
            EXPECT_EQ(list, leveltimes::parseLocal(c.fields, "%Y-%m-%d %H:%M:%S")) << zone;
            // Only in UTC+8 itself is the list time the true moment.
            const long long shift = std::string(zone) == "UTC" ? 8 * 3600 : 0;
            EXPECT_EQ(list, utc(c.server) + shift) << zone;
        }
        std::tm fields {};
        leveltimes::listTime(utc("2026-03-05 01:00:00"), &fields);
        EXPECT_EQ(leveltimes::dateText(fields), "2026-03-05 ");
        EXPECT_EQ(leveltimes::parseLocal("2026/03/05 09:00:00", "%Y/%m/%d %H:%M:%S"),
            leveltimes::parseLocal("2026-03-05 09:00:00", "%Y-%m-%d %H:%M:%S"));
        EXPECT_EQ(leveltimes::parseLocal("", "%Y-%m-%d %H:%M:%S"), -1);
        EXPECT_EQ(leveltimes::parseLocal("soon", "%Y-%m-%d %H:%M:%S"), -1);
    }
}

TEST_F(LevelTimesTest, CyclesAndWeekdays)
{
    const struct {
        const char* cycle;
        long long seconds;
    } periods[] = {{"1", 86400}, {"7", 604800}, {"0", 0}, {"", 0}, {"-2", 0}, {"daily", 0}};
    for (const auto& p : periods)
        EXPECT_EQ(leveltimes::periodSeconds(p.cycle), p.seconds) << p.cycle;

    // No period: the day's own windows, never a division by zero.
    EXPECT_EQ(leveltimes::periodsSince(1000, 5000, 0), 0);
    EXPECT_EQ(leveltimes::periodsSince(1000, 1000 + 3 * 86400 + 5, 86400), 3);
    // Truncated toward zero before the start.
    EXPECT_EQ(leveltimes::periodsSince(1000, 999, 86400), 0);
    EXPECT_EQ(leveltimes::periodsSince(86401, 0, 86400), -1);

    const struct {
        const char* week;
        int day;
        bool listed;
    } weeks[] = {
        {"0,1,2,3,4,5,6", 3, true}, {"1,3,5", 2, false}, {"6", 6, true}, {"", 0, false},
        {"10,11", 1, false},  // whole items only
        {"1, 2", 2, false},
        {"0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,4", 4, true},  // read whole, however long
    };
    for (const auto& w : weeks)
        EXPECT_EQ(leveltimes::weekListsDay(w.week, w.day), w.listed) << w.week << " " << w.day;
}

TEST_F(LevelTimesTest, TheServicesTheLevelPanelsStandOn)
{
    // The age of a moment on the server's clock: the device clock less the
    // difference the game-server login recorded.
    engine::CCClock::set(static_cast<long>(utc("2026-12-14 05:30:00")), 0);
    DatModule::sharedDatModule()->_serverLoginData["time_diff"] = 60;
    const int moment = static_cast<int>(utc("2026-12-14 05:00:00"));
    EXPECT_EQ(getSecondsSinceServerTime(moment), 1800 - 60);
    EXPECT_EQ(getSecondsSinceServerTime(0), static_cast<int>(utc("2026-12-14 05:29:00")));
    engine::CCClock::advance(10);
    EXPECT_EQ(getSecondsSinceServerTime(moment), 1800 - 50);

    // The level last shown survives in "UserDefault.xml" of the writable folder.
    std::filesystem::create_directories(writable());
    engine::CCUserDefault::purgeSharedUserDefault();
    engine::CCUserDefault* defaults = engine::CCUserDefault::sharedUserDefault();
    ASSERT_NE(defaults, nullptr);
    defaults->setIntegerForKey("default_level_id", 12);
    ASSERT_TRUE(defaults->flush());
    const std::string path = engine::CCUserDefault::getXMLFilePath();
    EXPECT_EQ(path.substr(path.size() - std::string("UserDefault.xml").size()), "UserDefault.xml");
    std::ifstream file(path);
    std::stringstream xml;
    xml << file.rdbuf();
    EXPECT_NE(xml.str().find("default_level_id"), std::string::npos);
    engine::CCUserDefault::purgeSharedUserDefault();
    EXPECT_EQ(engine::CCUserDefault::sharedUserDefault()->getIntegerForKey("default_level_id", 1), 12);

    // Reward entries are visited in byte-wise key order, whatever the order
    // they arrived in.
    const JsonValue rewards = JsonValue::parseString(R"({"2": 0, "10": 0, "a": 0, "B": 0, "1": 0, "11": 0})");
    std::vector<std::string> keys;
    for (const auto& entry : rewards.objectOrEmpty())
        keys.push_back(entry.first);
    EXPECT_EQ(keys, (std::vector<std::string> {"1", "10", "11", "2", "B", "a"}));
}

}  // namespace
