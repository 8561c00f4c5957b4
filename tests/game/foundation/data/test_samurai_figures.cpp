// Samurai figures from generated tables and player data: hit points, levels
// and experience, troop shares, the animation name and garrison effects.
#include "game/foundation/data/SamuraiFigures.h"

#include "game/foundation/data/DatModule.h"
#include "support/data_folder.h"

#include <gtest/gtest.h>

#include <string>

using fixtures::Json;
using JsonBox::JsonValue;

namespace {

// Checks figures worked out from a samurai's table rows and the player's record of that samurai.
// The fixture writes the generated tables, puts small tables with round numbers beside them, loads
// them all and then assigns three owned samurai and two garrisons. A uuid leads to the player's
// record, whose "sid" names the samurai row and whose "tid" names the troop row. The tests read
// this through the DatModule behind data(), and the garrison test edits the city only after its
// table of cases has run.
class SamuraiFiguresTest : public vmtest::DataFolderTest {
protected:
    void SetUp() override
    {
        DataFolderTest::SetUp();
        ASSERT_GT(fixtures::writeGameTables(resources(), writable(), {}), 0u);
        // Both samurai have intelligence 20 and the same unlock levels, 10 and 11, so level 10
        // opens only the first skill and level 11 opens both.
        auto samurai = [](const char* id, const char* expAdd, const char* skill1, const char* skill2) {
            return Json::object(
                {{"ID", id}, {"ExpAdd", expAdd}, {"Int", "20"}, {"Samurai_Ani2", std::string("ani_") + id},
                    {"Skill1", skill1}, {"Skill1UnlockLevel", "10"}, {"Skill2", skill2},
                    {"Skill2UnlockLevel", "11"}, {"Skill3", "0"}, {"Skill3UnlockLevel", "0"}});
        };
        ASSERT_TRUE(fixtures::writeJson(downloaded("json/samuri_base.json"),
            fixtures::dataTable(
                "base", "base", {samurai("s1", "1.5", "0", "0"), samurai("s2", "1", "g1", "g2")})));
        // Row n holds the experience for reaching level n + 1, so level 2 needs the 100 of row 1
        // and level 5 the 1000 of row 4.
        ASSERT_TRUE(fixtures::writeJson(downloaded("json/samuri_exp.json"),
            fixtures::dataTable("base", "base",
                {Json::object({{"ID", "1"}, {"NeedExp", "100"}}),
                    Json::object({{"ID", "2"}, {"NeedExp", "250"}}),
                    Json::object({{"ID", "3"}, {"NeedExp", "500"}}),
                    Json::object({{"ID", "4"}, {"NeedExp", "1000"}})})));
        ASSERT_TRUE(fixtures::writeJson(downloaded("json/soldier_base.json"),
            fixtures::dataTable(
                "base", "base", {Json::object({{"ID", "t1"}, {"BAtk", "30"}, {"BDef", "20"}})})));
        // Each skill carries two effects. Types 1, 2 and 3 feed different results, while type 9 is
        // there to be ignored.
        ASSERT_TRUE(fixtures::writeJson(downloaded("json/gskill.json"),
            fixtures::dataTable("base", "base",
                {Json::object({{"ID", "g1"}, {"effecttype1", "1"}, {"effect1", "20"}, {"effecttype2", "2"},
                     {"effect2", "5"}}),
                    Json::object({{"ID", "g2"}, {"effecttype1", "3"}, {"effect1", "7.5"},
                        {"effecttype2", "9"}, {"effect2", "100"}})})));
        data()->loadDataTables();
        // u2 and u3 are the same samurai one level apart, on either side of the second unlock
        // level. The house lists u2 before u1 to show that the order of the list decides, not the
        // uuid.
        data()->_userDataServer = JsonValue::parseString(R"({"samuri":{
            "u1":{"sid":"s1","tid":"t1","lv":10,"mhp":900,"atk":130,"def":70},
            "u2":{"sid":"s2","tid":"t1","lv":10},
            "u3":{"sid":"s2","tid":"t1","lv":11}},
            "city":{"house":{"props":[{"sid":"u2"},{"sid":"u1"}]},"barrack":{"props":[]}}})");
    }
};

TEST_F(SamuraiFiguresTest, ExperienceAndLevels)
{
    for (int level : {1, 0, -5})
        EXPECT_EQ(getSamuraiNeedExp(level), 0) << level;
    EXPECT_EQ(getSamuraiNeedExp(2), 100);
    EXPECT_EQ(getSamuraiNeedExp(5), 1000);
    EXPECT_EQ(getSamuraiNeedExp(6), 0);  // no row 5

    // Scaled by 1.5: level 2 from 150, 3 from 375, 4 (every row) from 750.
    const struct {
        // The pairs sit on both sides of each threshold: 100 * 1.5 = 150, so 149 is still level 1
        // and 150 is level 2. Four rows cap the level at 4, however large the experience, and
        // negative experience gives 0.
        int exp;
        int level;
    } cases[] = {{-1, 0}, {0, 1}, {149, 1}, {150, 2}, {374, 2}, {375, 3}, {749, 3}, {750, 4}, {1000000, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(getSamuraiLevelForExp("s1", c.exp), c.level) << c.exp;
    // With a factor of 1 the plain 100 is enough for level 2.
    EXPECT_EQ(getSamuraiLevelForExp("s2", 100), 2);
}

TEST_F(SamuraiFiguresTest, HitPointsTroopsAndAnimation)
{
    EXPECT_EQ(getSamuraiMaxHp("u1"), 900);
    EXPECT_EQ(getSamuraiMaxHp("nobody"), 0);
    EXPECT_EQ(getTroopBaseAtk("u1"), 30);
    EXPECT_EQ(getTroopBaseDef("u1"), 20);
    // The troop's share is taken off the stored totals: 130 - 30 = 100 attack and 70 - 20 = 50
    // defence.
    EXPECT_EQ(getAtkWithoutTroop("u1"), 100);
    EXPECT_EQ(getDefWithoutTroop("u1"), 50);
    for (const char* uuid : {"nobody", ""}) {
        SCOPED_TRACE(uuid);
        EXPECT_EQ(getTroopBaseAtk(uuid), 0);
        EXPECT_EQ(getTroopBaseDef(uuid), 0);
        EXPECT_EQ(getAtkWithoutTroop(uuid), 0);
        EXPECT_EQ(getDefWithoutTroop(uuid), 0);
    }
    // Looking up a uuid adds nothing to the player's data.
    EXPECT_FALSE(data()->_userDataServer["samuri"].hasMember("nobody"));

    // The overloads that take a record work on its own values, without a uuid. Defence 10 less the
    // troop's 20 gives -10: the result is not held at 0.
    const JsonValue record = JsonValue::parseString(R"({"tid":"t1","mhp":40,"atk":35,"def":10})");
    EXPECT_EQ(getSamuraiMaxHp(record), 40);
    EXPECT_EQ(getTroopBaseAtk(record), 30);
    EXPECT_EQ(getAtkWithoutTroop(record), 5);
    EXPECT_EQ(getDefWithoutTroop(record), -10);
    EXPECT_EQ(getSamuraiAnimName("s1"), "ani_s1");
    EXPECT_EQ(getSamuraiAnimName("none"), "");
}

TEST_F(SamuraiFiguresTest, GarrisonEffects)
{
    const struct {
        const char* uuid;
        float rate, sum2, sum3, d;
    } cases[] = {
        {"u1", 2.5f, 0, 0, 5.0f},  // level 10, intelligence 20, no skills
        {"u2", 23.0f, 5, 0, 5.0f},  // the first skill unlocked: +20 % rate, 5 of type 2
        {"u3", 23.06f, 5, 7.5f, 5.1f},  // both, the second's unknown type ignored
        {"", 1, 0, 0, 1},  // the starting values
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uuid);
        // The outputs start at -1, a value no case expects, so an output left unwritten would
        // show, even for the empty uuid.
        float rate = -1, sum2 = -1, sum3 = -1, d = -1;
        computeGarrisonEffects(c.uuid, rate, sum2, sum3, d);
        EXPECT_NEAR(rate, c.rate, 1e-3);
        EXPECT_NEAR(sum2, c.sum2, 1e-5);
        EXPECT_NEAR(sum3, c.sum3, 1e-5);
        EXPECT_NEAR(d, c.d, 1e-3);
        // The single getters must agree with the combined calculation: the house uses the rate and
        // the type 3 sum, the barrack uses d and the type 2 sum.
        EXPECT_FLOAT_EQ(getHouseGarrisonRate(c.uuid), rate);
        EXPECT_FLOAT_EQ(getBarrackGarrisonRate(c.uuid), d);
        EXPECT_FLOAT_EQ(getHouseGarrisonReduction(c.uuid), sum3);
        EXPECT_FLOAT_EQ(getBarrackGarrisonReduction(c.uuid), sum2);
    }

    // The first garrisoned samurai of each building; nobody gives 0.
    EXPECT_NEAR(getHouseGarrisonRate(), 23.0f, 1e-3);
    // An empty garrison gives 0, not the starting value of 1 that an empty uuid gives.
    EXPECT_EQ(getBarrackGarrisonRate(), 0.0f);
    EXPECT_EQ(getBarrackGarrisonReduction(), 0.0f);
    // Placing u3 in the barrack changes the result at once, so the garrison is read from the
    // player's data on each call.
    data()->_userDataServer["city"]["barrack"]["props"] = JsonValue::parseString(R"([{"sid":"u3"}])");
    EXPECT_NEAR(getBarrackGarrisonRate(), 5.1f, 1e-3);
    EXPECT_EQ(getBarrackGarrisonReduction(), 5.0f);
    // With the whole city null there is no list to look into, and the rate is 0 as for an empty
    // garrison.
    data()->_userDataServer["city"] = JsonValue();
    EXPECT_EQ(getHouseGarrisonRate(), 0.0f);
}

}  // namespace
