// The equipment requests of the development server: evolving an item, its
// figures from the game's item and evolution tables.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "game/foundation/json/JsonBox.h"
#include "support/handler_test.h"

using JsonBox::JsonValue;

namespace {

// Each test fills `player` with a starting save, sends requests through `call()` and checks both
// the reply and the save as `view()` shows it. GoogleTest builds a new fixture and runs `SetUp`
// for each test, so what one test spends or removes is back for the next. Tests may also edit
// `player` between two calls to reach a state the requests alone would not give.
class EquipmentHandlersTest : public vmtest::HandlerTest {
protected:
    // The items sit on both sides of the limits: e2 at level 20 is accepted as the second item
    // while e4 at level 19 is refused, and e5 already stands at evolution level 3.
    void SetUp() override
    {
        // 100002 is a rarity-3 sword, 200002 a rarity-3 horse, 200001 a
        // rarity-2 horse, 800015 an evolution stone.
        player = JsonValue::parseString(R"({
            "user": {"coin": 500000, "gold": 100},
            "item": {
                "e1": {"iid": "100002", "lv": 25},
                "e2": {"iid": "100002", "lv": 20},
                "e3": {"iid": "100002", "lv": 30, "evolution": {"lv": 1, "base": 15}},
                "e4": {"iid": "100002", "lv": 19},
                "e5": {"iid": "100002", "lv": 30, "evolution": {"lv": 3, "base": 90}},
                "h1": {"iid": "200002", "lv": 25},
                "h2": {"iid": "200002", "lv": 25, "evolution": {"lv": 1, "base": 15}},
                "h3": {"iid": "200001", "lv": 25},
                "m1": {"iid": "800015", "num": 2}}})");
    }
    int base(const char* evolutionId) const
    {
        // The table keeps its figures as text. `atoi` gives 0 for an empty text, so a column
        // without a value reads as a bonus of 0 and not as an error.
        return std::atoi(tables.row("evolution_base", evolutionId)["base_add1"].stringOrEmpty().c_str());
    }
};

TEST_F(EquipmentHandlersTest, RefusalsFollowThePanelsRules)
{
    // In order: a horse of too low a rarity, an item under level 20, an item with no step left, a
    // sword and then a horse whose partner is at another evolution level. The 1002 cases are one
    // item in both places, an unknown key, and a stone as the item to evolve.
    struct {
        const char* request;
        int code;
    } cases[] = {
        {R"(["backpack.evolution", {"0": "h3", "1": "h1"}, "gold"])", 7016},
        {R"(["backpack.evolution", {"0": "e4", "1": "e1"}, "gold"])", 7017},
        {R"(["backpack.evolution", {"0": "e5", "1": "m1"}, "gold"])", 7018},
        {R"(["backpack.evolution", {"0": "e1", "1": "e3"}, "gold"])", 7019},
        {R"(["backpack.evolution", {"0": "h1", "1": "h2"}, "gold"])", 7119},
        {R"(["backpack.evolution", {"0": "e1", "1": "e1"}, "gold"])", 1002},
        {R"(["backpack.evolution", {"0": "e1", "1": "nothing"}, "gold"])", 1002},
        {R"(["backpack.evolution", {"0": "m1", "1": "e1"}, "gold"])", 1002},
    };
    // Taken once before the loop and compared after it, so one check covers all eight requests: a
    // refusal may not charge, remove or change anything.
    const JsonValue before = player;
    for (const auto& c : cases) {
        const JsonValue reply = call(c.request);
        // A refusal has `result` 0 and the bare code in `data`. On success `data` is an object
        // instead, which is why the other tests read `data` by member.
        EXPECT_EQ(reply["result"].intOrZero(), 0) << c.request;
        EXPECT_EQ(reply["data"].intOrZero(), c.code) << c.request;
    }
    EXPECT_EQ(player.toCompactString(), before.toCompactString());
}

TEST_F(EquipmentHandlersTest, GoldAlwaysEvolvesAndUsesUpTheSecondItem)
{
    // No outcome is set in `world` here, since paying with gold does not depend on the draw. The
    // step costs 60 gold, 100 down to 40.
    JsonValue reply = call(R"(["backpack.evolution", {"0": "e1", "1": "e2"}, "gold"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
    EXPECT_EQ(reply["data"]["upgrade"].intOrZero(), 1);
    EXPECT_EQ(view()["item"]["e1"]["evolution"]["lv"].intOrZero(), 1);
    // Row 3001 holds the bonus of this sword's first step and 3002 that of its second.
    EXPECT_EQ(view()["item"]["e1"]["evolution"]["base"].intOrZero(), base("3001"));
    EXPECT_FALSE(view()["item"].hasMember("e2"));
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 40);
    EXPECT_EQ(reply["base_data"]["user"]["gold"].intOrZero(), 40);
    // An entry that was used up comes back as an explicit null in `base_data`, while in the save
    // the member is gone. The two need separate checks.
    EXPECT_TRUE(reply["base_data"]["item"]["e2"].holdsNull());

    // Second step with a stone: one stone goes, the bonus adds up; 200
    // gold is more than the purse holds, coin pays.
    reply = call(R"(["backpack.evolution", {"0": "e1", "1": "m1"}, "gold"])");
    EXPECT_EQ(reply["data"].intOrZero(), 1104);
    // A coin evolution can fail, so the outcome is fixed before the call. Without this the checks
    // below would hang on a draw.
    world = JsonValue::parseString(R"({"evolution": {"outcome": "success"}})");
    reply = call(R"(["backpack.evolution", {"0": "e1", "1": "m1"}, "coin"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    // The stored base is the sum of the steps so far, not the figure of the latest row alone.
    EXPECT_EQ(view()["item"]["e1"]["evolution"]["base"].intOrZero(), base("3001") + base("3002"));
    EXPECT_EQ(view()["item"]["m1"]["num"].intOrZero(), 1);
    // The first step was paid in gold and the refused one took nothing, so the whole 300000 is the
    // coin price of the second step.
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 200000);
}

TEST_F(EquipmentHandlersTest, AFailedCoinEvolutionChargesAndKeepsBothItems)
{
    world = JsonValue::parseString(R"({"evolution": {"outcome": "failure"}})");
    // h2 is at evolution level 1, so this is a second step and costs the same 300000 as a
    // successful one.
    const JsonValue reply = call(R"(["backpack.evolution", {"0": "h2", "1": "m1"}, "coin"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    // A lost draw is still an accepted request: `result` is 1 and only `upgrade` tells failure
    // from success.
    EXPECT_EQ(reply["data"]["upgrade"].intOrZero(), 0);
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 200000);
    EXPECT_EQ(view()["item"]["h2"]["evolution"]["lv"].intOrZero(), 1);
    EXPECT_EQ(view()["item"]["m1"]["num"].intOrZero(), 2);
    // Short of coin for a third step.
    player["user"]["coin"] = 599999;
    // e3 starts at evolution level 1; raising it to 2 makes the next step the third, which 599999
    // coins do not cover. The stones are still there, as the failure above kept both.
    player["item"]["e3"]["evolution"]["lv"] = 2;
    EXPECT_EQ(call(R"(["backpack.evolution", {"0": "e3", "1": "m1"}, "coin"])")["data"].intOrZero(), 1100);
}

}  // namespace

namespace {

// The lab is built and its cooldown is over, while temple and church stand at level -1, which
// means not built. Technique 1001 is already at level 1, so researching it aims at level 2.
class ResearchHandlersTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        player = JsonValue::parseString(R"({
            "user": {"coin": 20000, "kizuna": 500, "gold": 100},
            "city": {"lab": {"lv": 6, "next_research_time": 0}, "temple": {"lv": -1, "next_research_time": 0},
                     "church": {"lv": -1, "next_research_time": 0}},
            "research": {"1001": 1}})");
    }
    // A figure of the technique table's row of `id` at `level`.
    int figure(const char* id, int level, const char* column) const
    {
        // A technique has one row for each level, so both the ID and the level must match. The
        // scan returns the first such row.
        for (const JsonValue& row : tables.rows("tech_base"))
            if (row["ID"].stringOrEmpty() == id &&
                std::atoi(row["ResearchLevel"].stringOrEmpty().c_str()) == level)
                return std::atoi(row[column].stringOrEmpty().c_str());
        // `ADD_FAILURE` marks the test as failed but lets it run on, so the 0 below cannot pass
        // unnoticed as a real figure.
        ADD_FAILURE() << id << " " << level;
        return 0;
    }
};

TEST_F(ResearchHandlersTest, ResearchChargesTheTablesCostsAndStartsTheCooldown)
{
    // The time is passed to the calls by hand, so later requests can be placed 10 or 20 s after
    // the start without waiting.
    const long long now = vmtest::kHandlerNow;
    const JsonValue reply = call(R"(["lab.research", "1001"])", now);
    ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
    EXPECT_EQ(view()["research"]["1001"].intOrZero(), 2);
    // Costs and duration come from the row of the level being reached, 2, and not from the level
    // held before.
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 20000 - figure("1001", 2, "CostNormal"));
    EXPECT_EQ(view()["user"]["kizuna"].intOrZero(), 500 - figure("1001", 2, "CostKizuna"));
    // The save keeps the moment the cooldown ends, not its length.
    EXPECT_EQ(
        view()["city"]["lab"]["next_research_time"].intOrZero(), now + figure("1001", 2, "ResearchTime"));
    EXPECT_EQ(reply["base_data"]["research"]["1001"].intOrZero(), 2);

    struct {
        const char* request;
        int code;
    } refusals[] = {
        {R"(["lab.research", "1002"])", 1120},  // the cooldown runs
        {R"(["templechurch.research", "temple", "2001"])", 1121},  // the temple is not built
        {R"(["templechurch.research", "shrine", "2001"])", 1002},
    };
    for (const auto& c : refusals)
        EXPECT_EQ(call(c.request, now + 10)["data"].intOrZero(), c.code) << c.request;

    // Clearing: 5 gold for each started 300 s left.
    const int left = figure("1001", 2, "ResearchTime") - 10;
    // The clearing comes 10 s after the start, so those seconds no longer count towards the price.
    const JsonValue cleared = call(R"(["lab.clear_research_cd"])", now + 10);
    ASSERT_EQ(cleared["result"].intOrZero(), 1);
    // The division drops the remainder and the 1 adds the started block: 590 s left give 1 + 1 = 2
    // blocks, 10 gold. An exact 300 s also gives 2 blocks.
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 100 - 5 * (left / 300 + 1));
    // Clearing moves the end to the present moment, not to 0. An end equal to the current time
    // counts as over, so the second clearing is refused with 1123.
    EXPECT_EQ(view()["city"]["lab"]["next_research_time"].intOrZero(), now + 10);
    EXPECT_EQ(call(R"(["lab.clear_research_cd"])", now + 10)["data"].intOrZero(), 1123);

    // The lab at level 6 cannot take 1001 to level 3; without coin nothing starts.
    EXPECT_EQ(call(R"(["lab.research", "1001"])", now + 20)["data"].intOrZero(), 1121);
    EXPECT_EQ(call(R"(["lab.research", "9999"])", now + 20)["data"].intOrZero(), 1002);
    // The cooldown was cleared above, so the request gets as far as the price and answers 1100,
    // not 1120.
    player["user"]["coin"] = 10;
    EXPECT_EQ(call(R"(["lab.research", "1002"])", now + 20)["data"].intOrZero(), 1100);
}

TEST_F(ResearchHandlersTest, TheLineIsChosenOnceAndItsBuildingResearches)
{
    // An unknown building is refused without using up the choice, as the next request can still
    // pick the church.
    EXPECT_EQ(call(R"(["templechurch.set_templechurch_type", "mosque"])")["data"].intOrZero(), 1002);
    const JsonValue reply = call(R"(["templechurch.set_templechurch_type", "church"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    // Choosing builds the church, from -1 to 1, and leaves the temple unbuilt. From then on a
    // choice of the other line answers 1122.
    EXPECT_EQ(view()["city"]["church"]["lv"].intOrZero(), 1);
    EXPECT_EQ(view()["city"]["temple"]["lv"].intOrZero(), -1);
    EXPECT_EQ(call(R"(["templechurch.set_templechurch_type", "temple"])")["data"].intOrZero(), 1122);

    // 3001 level 1 needs the church at the table's level.
    player["city"]["church"]["lv"] = figure("3001", 1, "ResearchBaseLevel");
    ASSERT_EQ(call(R"(["templechurch.research", "church", "3001"])")["result"].intOrZero(), 1);
    EXPECT_EQ(view()["research"]["3001"].intOrZero(), 1);
    EXPECT_GT(view()["city"]["church"]["next_research_time"].intOrZero(), 0);
    // The 100 gold of the fixture pay for at most 20 blocks of 300 s, so this needs a
    // `ResearchTime` under 6000 s.
    const JsonValue cleared = call(R"(["templechurch.clear_research_cd"])");
    ASSERT_EQ(cleared["result"].intOrZero(), 1);
    // No time was passed to these calls, so they run at `kHandlerNow`, and that is where the
    // cleared cooldown ends.
    EXPECT_EQ(view()["city"]["church"]["next_research_time"].intOrZero(), vmtest::kHandlerNow);
}

}  // namespace

namespace {

// Crest u is the one in use, t is the one the tests improve, and m1 and m2 serve as materials.
class CrestHandlersTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        player = JsonValue::parseString(R"({
            "user": {"coin": 1000000, "gold": 10},
            "use_family_mark": "u",
            "family": {
                "u": {"family_mark_id": "1", "level": 1, "exp": 0},
                "t": {"family_mark_id": "3", "level": 1, "exp": 0},
                "m1": {"family_mark_id": "2", "level": 2, "exp": 100},
                "m2": {"family_mark_id": "2", "level": 1, "exp": 0}}})");
    }
    // The experience total at which a crest leaves `level`: below it the crest stays, on reaching
    // it the next level begins.
    int total(int level) const
    {
        return tables.table("markexp")["base"]["base"][std::to_string(level)].intOrZero();
    }
};

TEST_F(CrestHandlersTest, WorshipPutsAnOwnedCrestToUse)
{
    EXPECT_EQ(call(R"(["family.family_mark_worship", "nothing"])")["data"].intOrZero(), 1002);
    const JsonValue reply = call(R"(["family.family_mark_worship", "t"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["use_family_mark"].stringOrEmpty(), "t");
    EXPECT_EQ(reply["base_data"]["use_family_mark"].stringOrEmpty(), "t");
}

TEST_F(CrestHandlersTest, SmeltingAddsTheMaterialsExperienceAndLevelsByTheTable)
{
    // 79 from the level-2 crest, 30 from the level-1 one.
    world = JsonValue::parseString(R"({"family": {"outcome": "success"}})");
    // The arguments are the crest to improve, the materials by position, and the kind of smelting:
    // "1" is paid in coin and can fail, "2" is paid in gold.
    const JsonValue reply = call(R"(["family.family_mark_upgrade", "t", {"0": "m1", "1": "m2"}, "1"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
    EXPECT_EQ(reply["data"]["upgrade"].intOrZero(), 1);
    EXPECT_EQ(view()["family"]["t"]["exp"].intOrZero(), 109);
    int level = 1;
    // The expected level is worked out from the table. If level 1 ended at 50 and level 2 at 109,
    // a total of 109 would give level 3, since reaching the figure is enough. The bound of 55 ends
    // the loop whatever the table holds.
    while (total(level) <= 109 && level < 55)
        ++level;
    EXPECT_EQ(view()["family"]["t"]["level"].intOrZero(), level);
    EXPECT_FALSE(view()["family"].hasMember("m1"));
    EXPECT_TRUE(reply["base_data"]["family"]["m2"].holdsNull());
    // Two materials cost 80000 here, and a single one costs the same in the failure test below, so
    // the price does not grow with their number.
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 1000000 - 80000);

    // By now t has been improved but u is still in use, so u cannot be melted. The others are a
    // crest given as its own material, an empty list and an unknown crest to improve.
    struct {
        const char* request;
        int code;
    } refusals[] = {
        {R"(["family.family_mark_upgrade", "t", {"0": "u"}, "1"])", 1002},  // the crest in use
        {R"(["family.family_mark_upgrade", "t", {"0": "t"}, "1"])", 1002},
        {R"(["family.family_mark_upgrade", "t", {}, "1"])", 1002},
        {R"(["family.family_mark_upgrade", "nothing", {"0": "m1"}, "1"])", 1002},
    };
    for (const auto& c : refusals)
        EXPECT_EQ(call(c.request)["data"].intOrZero(), c.code) << c.request;
}

TEST_F(CrestHandlersTest, AFailedNormalSmeltChargesAndKeepsTheMaterialsHighNeverFails)
{
    world = JsonValue::parseString(R"({"family": {"outcome": "failure"}})");
    JsonValue reply = call(R"(["family.family_mark_upgrade", "t", {"0": "m2"}, "1"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(reply["data"]["upgrade"].intOrZero(), 0);
    EXPECT_TRUE(view()["family"].hasMember("m2"));
    EXPECT_EQ(view()["family"]["t"]["exp"].intOrZero(), 0);
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 1000000 - 80000);

    // `world` still asks for a failure, yet this smelt succeeds, which shows that kind "2" ignores
    // the draw. It can use m2 because the failed attempt kept it.
    reply = call(R"(["family.family_mark_upgrade", "t", {"0": "m2"}, "2"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(reply["data"]["upgrade"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 9);
    EXPECT_EQ(view()["family"]["t"]["exp"].intOrZero(), 30);
}

}  // namespace

namespace {

// e1 a rarity-3 sword at level 2 (300 × 1.5 a level), h1 a rarity-3 horse;
// the blacksmith's cool-down ran out, the samurai base's has 3000 s left of
// 3000 gathered.
class ForgeHandlersTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        // Written into the save as the samurai base's last forging, so at `kHandlerNow` none of
        // its 3000 s has run down yet.
        const std::string now = std::to_string(vmtest::kHandlerNow);
        player = JsonValue::parseString(R"({
            "user": {"coin": 10000, "gold": 100},
            "item": {"e1": {"iid": "100002", "lv": 2}, "h1": {"iid": "200002", "lv": 5},
                     "c1": {"iid": "7001", "num": 1}},
            "family_piece": {"910101": {"num": 2}, "910102": {"num": 1}, "910103": {"num": 1},
                             "910104": {"num": 1}, "910201": {"num": 1}},
            "city": {"blacksmith": {"lv": 5, "last_forge_time": 0, "cumulative_time": 0},
                     "samuri": {"lv": 5, "last_forge_time": )" +
            now + R"(, "cumulative_time": 3000}}})");
    }
};

TEST_F(ForgeHandlersTest, AForgeChargesTheShownPriceAndGrowsTheCooldownUntilItBlocks)
{
    world = JsonValue::parseString(R"({"forge": {"outcome": "success"}})");
    const long long now = vmtest::kHandlerNow;
    // Each forging adds 600 s at one fixed moment, so nothing runs down in between. The third is
    // still accepted with 1200 s gathered; the fourth meets 1800 s and is refused.
    for (int forge = 1; forge <= 3; ++forge) {
        const JsonValue reply = call(R"(["blacksmith.forge", "e1", "1"])", now);
        ASSERT_EQ(reply["result"].intOrZero(), 1) << forge << " " << reply.toCompactString();
        EXPECT_EQ(reply["data"]["upgrade"].intOrZero(), 1);
        EXPECT_EQ(view()["city"]["blacksmith"]["cumulative_time"].intOrZero(), 600 * forge);
    }
    // Levels 2, 3 and 4 cost 900, 1350 and 1800.
    EXPECT_EQ(view()["item"]["e1"]["lv"].intOrZero(), 5);
    // The price follows the level before the forging at 450 a level: 2 × 450 = 900, 3 × 450 =
    // 1350, 4 × 450 = 1800. Together 4050, which leaves 5950.
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 10000 - 900 - 1350 - 1800);
    // 1800 s gathered and running: coins are refused, gold still forges.
    EXPECT_EQ(call(R"(["blacksmith.forge", "e1", "1"])", now)["data"].intOrZero(), 1125);
    ASSERT_EQ(call(R"(["blacksmith.forge", "e1", "2"])", now)["result"].intOrZero(), 1);
    EXPECT_EQ(view()["item"]["e1"]["lv"].intOrZero(), 6);
    // The wrong kind, or an unknown item, for each building.
    for (const char* request : {R"(["samuraibase.forge", "e1", "1"])", R"(["blacksmith.forge", "h1", "1"])",
             R"(["blacksmith.forge", "c1", "1"])", R"(["blacksmith.forge", "zz", "1"])"})
        EXPECT_EQ(call(request, now)["data"].intOrZero(), 1002) << request;
}

TEST_F(ForgeHandlersTest, AFailedDrawChargesAndTheClearPriceFollowsTheTimeLeft)
{
    world = JsonValue::parseString(R"({"forge": {"outcome": "failure"}})");
    const long long now = vmtest::kHandlerNow;
    // The samurai base takes coins with 3000 s gathered, although the blacksmith refuses at 1800,
    // so the two buildings do not share one limit.
    const JsonValue reply = call(R"(["samuraibase.forge", "h1", "1"])", now);
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(reply["data"]["upgrade"].intOrZero(), 0);
    EXPECT_EQ(view()["item"]["h1"]["lv"].intOrZero(), 5);
    // The horse pays the sword's rate of 450 a level, 2250 at level 5, and the failed draw gives
    // none of it back.
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 10000 - 5 * 450);
    // 3000 s left plus the feeding's 1200: 4200 s, 15 blocks of 300 s.
    EXPECT_EQ(view()["city"]["samuri"]["cumulative_time"].intOrZero(), 4200);
    EXPECT_EQ(call(R"(["samuraibase.clear_forge_time"])", now)["result"].intOrZero(), 1);
    // Same rule as for research: 4200 / 300 + 1 = 15 blocks at 5 gold each, 75 in all, although
    // 4200 divides evenly.
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 100 - 75);
    EXPECT_EQ(view()["city"]["samuri"]["cumulative_time"].intOrZero(), 0);
    // Nothing left to clear.
    EXPECT_EQ(call(R"(["samuraibase.clear_forge_time"])", now)["data"].intOrZero(), 1123);
    EXPECT_EQ(call(R"(["blacksmith.clear_forge_time"])", now)["data"].intOrZero(), 1123);
}

TEST_F(ForgeHandlersTest, MergingTakesOneOfEachPieceForANewCrest)
{
    const JsonValue reply = call(R"(["family.merge_family_mark", "1", "all"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
    EXPECT_EQ(view()["family_piece"]["910101"]["num"].intOrZero(), 1);
    // A piece whose count reaches zero loses its entry; it does not stay with a `num` of 0. Piece
    // 910101 had two and keeps one.
    EXPECT_FALSE(view()["family_piece"].hasMember("910102"));
    EXPECT_TRUE(reply["base_data"]["family_piece"]["910104"].holdsNull());
    // The server picks the key of the new crest, so the test takes it from the reply to find the
    // crest in the save.
    const std::string key = reply["data"]["id"].stringOrEmpty();
    EXPECT_EQ(view()["family"][key]["family_mark_id"].stringOrEmpty(), "1");
    EXPECT_EQ(view()["family"][key]["level"].intOrZero(), 1);
    // Crest 2 lacks pieces; crest 9 does not exist.
    const JsonValue before = player;
    // Only one piece of crest 2, 910201, is in the save. Missing pieces have their own code, 1126,
    // apart from the 1002 of an unknown crest.
    EXPECT_EQ(call(R"(["family.merge_family_mark", "2", "all"])")["data"].intOrZero(), 1126);
    EXPECT_EQ(call(R"(["family.merge_family_mark", "9", "all"])")["data"].intOrZero(), 1002);
    // A refused merge must not take the pieces that are there, so the whole save is compared.
    EXPECT_EQ(player.toCompactString(), before.toCompactString());
}

}  // namespace
