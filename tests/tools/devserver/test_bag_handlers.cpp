// The development server's backpack trades: a sold stack credited at the
// item table's price rising with its level, slots bought in coins or gold
// as the bag prices them up to the bag's most, and refusals that change
// nothing.
#include <gtest/gtest.h>

#include <string>

#include "game/foundation/data/BagSlots.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/json/JsonBox.h"
#include "support/handler_test.h"

using JsonBox::JsonValue;

namespace {

class BagHandlersTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        tables.edit("item_base") = JsonValue::parseString(R"({"base": {"base": [
            {"ID": "9001", "sale": {"price": "100", "override": "0.5"}}]}})");
        player = JsonValue::parseString(R"({"user": {"coin": 30000, "gold": 5, "bag": 20},
            "item": {"k1": {"iid": "9001", "num": 2, "lv": 3}, "k2": {"iid": "9001", "num": 1}}})");
    }
};

TEST_F(BagHandlersTest, ASoldStackIsCreditedAtItsLevelsPrice)
{
    JsonValue reply = call(R"(["backpack.delete", "k1"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 30500);
    EXPECT_FALSE(view()["item"].hasMember("k1"));
    EXPECT_TRUE(reply["base_data"]["item"]["k1"].holdsNull());
    call(R"(["backpack.delete", "k2"])");
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 30600);
    const JsonValue before = player;
    EXPECT_EQ(call(R"(["backpack.delete", "k1"])")["result"].intOrZero(), 0);
    EXPECT_EQ(player, before);
}

TEST_F(BagHandlersTest, AStackWorthMoreThanTheCoinsHoldFillsThemAndNeverLowersThem)
{
    const struct {
        int coins, num, lv;
        int after;
    } cases[] = {
        // 100 × 2147483647: far past what an int holds.
        {30000, 2147483647, 0, 2147483647},
        // 100 × (1 + 0.5 × 2147483647) × 2147483647 overflows 64 bits too.
        {30000, 2147483647, 2147483647, 2147483647},
        // Just short of the top, and a sale that would pass it by one.
        {2147483547, 1, 0, 2147483647},
        {2147483548, 1, 0, 2147483647},
        {2147483647, 3, 0, 2147483647},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(
            std::to_string(c.coins) + " + 100 × " + std::to_string(c.num) + " at " + std::to_string(c.lv));
        player["user"]["coin"] = c.coins;
        player["item"]["k3"] = JsonValue::parseString(R"({"iid": "9001"})");
        player["item"]["k3"]["num"] = c.num;
        player["item"]["k3"]["lv"] = c.lv;
        JsonValue reply = call(R"(["backpack.delete", "k3"])");
        ASSERT_EQ(reply["result"].intOrZero(), 1);
        EXPECT_EQ(view()["user"]["coin"].intOrZero(), c.after);
        EXPECT_EQ(reply["base_data"]["user"]["coin"].intOrZero(), c.after);
    }
}

TEST_F(BagHandlersTest, SlotsCostCoinsUpToThirtyAndGoldBeyond)
{
    JsonValue reply = call(R"(["backpack.unlock"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["bag"].intOrZero(), 21);
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 6000);
    EXPECT_EQ(reply["base_data"]["user"]["bag"].intOrZero(), 21);
    JsonValue before = player;
    EXPECT_EQ(call(R"(["backpack.unlock"])")["data"].intOrZero(), 1100);  // 28000 coins
    EXPECT_EQ(player, before);

    player["user"]["bag"] = 31;
    before = player;
    EXPECT_EQ(call(R"(["backpack.unlock"])")["data"].intOrZero(), 1104);  // 10 gold
    EXPECT_EQ(player, before);
    player["user"]["gold"] = 10;
    EXPECT_EQ(call(R"(["backpack.unlock"])")["result"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 0);
    EXPECT_EQ(view()["user"]["bag"].intOrZero(), 32);
}

// The bag holds kMostBagSlots at most: the slot that reaches it is sold as
// any other, one past it is refused in the game's words (1128) and nothing
// is taken or counted; a bag an older server let grow beyond it keeps its
// slots and is refused alike.
TEST_F(BagHandlersTest, NoSlotIsSoldPastTheMost)
{
    const struct {
        int bag;
        int result;
        int bagAfter, goldAfter;
        int code;
    } cases[] = {
        {kMostBagSlots - 1, 1, kMostBagSlots, 20000 - (10 * (kMostBagSlots - 1) - 300), 0},
        {kMostBagSlots, 0, kMostBagSlots, 20000, 1128},
        {kMostBagSlots + 3, 0, kMostBagSlots + 3, 20000, 1128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("a bag of " + std::to_string(c.bag));
        player["user"]["bag"] = c.bag;
        player["user"]["gold"] = 20000;
        const JsonValue before = player;
        const JsonValue reply = call(R"(["backpack.unlock"])");
        ASSERT_EQ(reply["result"].intOrZero(), c.result) << reply.toCompactString();
        EXPECT_EQ(view()["user"]["bag"].intOrZero(), c.bagAfter);
        EXPECT_EQ(view()["user"]["gold"].intOrZero(), c.goldAfter);
        if (c.result == 0) {
            EXPECT_EQ(reply["data"].intOrZero(), c.code);
            EXPECT_EQ(player, before) << "no gold, no slot, no task counted";
        }
    }
}

// A stored bag that is no count of slots (a fraction, text, below 0, far
// below (once priced past what an int holds), none) is damage: the unlock
// is refused (1008), nothing is taken or added and no task counted. A count
// kept as text is read.
TEST_F(BagHandlersTest, AStoredBagThatIsNoCountOfSlotsIsRefusedAsDamage)
{
    for (const char* bag :
        {"2.5", R"("abc")", R"("20.5")", R"("")", R"(" 20")", "-1", "-600000", "null", "[20]", "{}"}) {
        SCOPED_TRACE(bag);
        player["user"]["bag"] = JsonValue::parseString(bag);
        player["user"]["gold"] = 2000000000;
        player["user"]["coin"] = 2000000000;
        const JsonValue before = player;
        const JsonValue reply = call(R"(["backpack.unlock"])");
        EXPECT_EQ(reply["result"].intOrZero(), 0) << reply.toCompactString();
        EXPECT_EQ(reply["data"].intOrZero(), 1008) << reply.toCompactString();
        EXPECT_EQ(player, before);
    }
    player["user"]["bag"] = "20";
    player["user"]["coin"] = 30000;
    ASSERT_EQ(call(R"(["backpack.unlock"])")["result"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["bag"].intOrZero(), 21);
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 6000);
}

// A reward taken joins the stack of its kind at its level (the item table
// gives 9001 none: level 0, the stack k2), whatever its waiting entry said.
TEST_F(BagHandlersTest, TakenRewardsJoinTheStackOfTheirKindAndLevel)
{
    player["tmp_backpack"] = JsonValue::parseString(
        R"({"t1": {"iid": "9001", "lv": 1, "num": 3}, "t2": {"iid": "9001", "lv": 2, "num": 1}, "t3": {}})");
    JsonValue reply = call(R"(["tmpbackpack.get", {"0": "t1", "1": "t3"}])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["item"]["k2"]["num"].intOrZero(), 4);
    EXPECT_EQ(view()["item"]["k1"]["num"].intOrZero(), 2) << "the stack at level 3 stays apart";
    EXPECT_EQ(view()["item"].size(), 2u) << "no entry of its own, none for the empty reward";
    EXPECT_EQ(reply["base_data"]["item"]["k2"]["num"].intOrZero(), 4);
    EXPECT_FALSE(view()["tmp_backpack"].hasMember("t1"));
    EXPECT_FALSE(view()["tmp_backpack"].hasMember("t3"));
    EXPECT_TRUE(view()["tmp_backpack"].hasMember("t2"));
    EXPECT_TRUE(reply["base_data"]["tmp_backpack"]["t1"].holdsNull());
    const JsonValue before = player;
    EXPECT_EQ(call(R"(["tmpbackpack.get", {"0": "t2", "1": "t1"}])")["result"].intOrZero(), 0);
    EXPECT_EQ(call(R"(["tmpbackpack.get", {}])")["result"].intOrZero(), 0);
    EXPECT_EQ(player, before);
}

}  // namespace

namespace {

TEST(MarketHandlerTest, AnExchangeTakesEveryCostAndGivesTheOffer)
{
    devserver::GatewayHandlerTable table;
    JsonValue player = JsonValue::parseString(R"({"user": {"bag": 20}, "city": {"market": {"base": {
        "equip": {"goods": [{"id": 201, "exchange": {"100001": "1"}, "cost": {"a": "30", "b": "10"}}],
                  "user": {"a": 40, "b": 10}},
        "samurai": {"goods": [{"id": 301, "exchange": {"3": "1"}, "cost": {"c": "100"}}], "user": {"c": 99}}}}}})");
    const JsonValue world;
    auto call = [&](const char* json) {
        const JsonValue request = JsonValue::parseString(json);
        devserver::GatewayContext context {player, world, request, vmtest::kHandlerNow};
        return (*table.find("shop.market_exchange"))(context);
    };
    JsonValue reply = call(R"(["shop.market_exchange", "201"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    const JsonValue& view = player;
    EXPECT_EQ(view["city"]["market"]["base"]["equip"]["user"]["a"].intOrZero(), 10);
    EXPECT_EQ(view["city"]["market"]["base"]["equip"]["user"]["b"].intOrZero(), 0);
    ASSERT_EQ(view["item"].size(), 1u);
    EXPECT_EQ(view["item"].objectOrEmpty().begin()->first.size(), 24u);
    EXPECT_EQ(view["item"].objectOrEmpty().begin()->second["iid"].stringOrEmpty(), "100001");

    const JsonValue before = player;
    EXPECT_EQ(call(R"(["shop.market_exchange", "201"])")["error"].intOrZero(), 1301);
    EXPECT_EQ(call(R"(["shop.market_exchange", "301"])")["error"].intOrZero(), 1301);
    EXPECT_EQ(call(R"(["shop.market_exchange", "999"])")["error"].intOrZero(), 1305);
    EXPECT_EQ(player, before);
}

}  // namespace

namespace {

// A bag as the record keeps it, read by the unlock and by both sweeps of
// the first level (two positions, the second swept bringing one 302001; a
// team sweep of five bringing it twice, on one stack). Every sweep here is
// past the free ones and short of energy for the team sweep, so each
// charges energy and gold.
class StoredBagTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        world =
            JsonValue::parseString(R"({"instance": {"positions": 2, "drop": {"iid": "302001", "num": 1}}})");
    }
    // The record with its bag stored as the JSON text `bag` (none when
    // null) and `held` entries of another kind than the drop's.
    void store(const char* bag, int held)
    {
        player = JsonValue::parseString(R"({
            "user": {"coin": 30000, "gold": 20000, "energy": 3, "last_energy_regrow_time": 1700000000},
            "sweep": {"current": 3, "free": 3},
            "instance_attack_list": {"1": {"team_info": {"10001": {"status": 1, "star": 3}}}}})");
        if (bag)
            player["user"]["bag"] = JsonValue::parseString(bag);
        for (int i = 0; i < held; ++i)
            player["item"]["k" + std::to_string(i)] = JsonValue::parseString(R"({"iid": "7001", "num": 1})");
    }
    JsonValue sweep() { return call(R"(["instance.sweep", "1"])"); }
    JsonValue teamSweep() { return call(R"(["instance.team_sweep", "1", "10001", "1"])"); }
    // The drops the bag holds.
    int drops() const
    {
        int count = 0;
        for (const auto& entry : view()["item"].objectOrEmpty())
            count += entry.second["iid"].stringOrEmpty() == "302001" ? entry.second["num"].intOrZero() : 0;
        return count;
    }
};

// A whole number from 0 up to kMostStoredBagSlots is kept as stored, past
// the ceiling too: the unlock refuses it with the ceiling's answer (1128)
// and the sweeps fill it up to its slots, charging as any sweep does.
TEST_F(StoredBagTest, AWholeNumberPastTheCeilingKeepsItsSlots)
{
    const std::string most = std::to_string(kMostStoredBagSlots);
    const struct {
        std::string bag;
        int held;
        bool room;
    } cases[] = {
        {"400", 399, true},
        {"400", 400, false},
        {"401", 400, true},
        {"405", 400, true},
        {"405", 404, true},
        {"405", 405, false},
        {R"("405")", 404, true},
        {"405.0", 404, true},
        {most, kMostStoredBagSlots - 1, true},
        {"\"" + most + "\"", kMostStoredBagSlots, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("a bag stored as " + c.bag + " holding " + std::to_string(c.held));
        store(c.bag.c_str(), c.held);
        const JsonValue stored = player;
        const JsonValue refused = call(R"(["backpack.unlock"])");
        EXPECT_EQ(refused["result"].intOrZero(), 0) << refused.toCompactString();
        EXPECT_EQ(refused["data"].intOrZero(), 1128) << refused.toCompactString();
        EXPECT_EQ(player, stored);

        JsonValue reply = sweep();
        ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
        EXPECT_EQ(reply["data"]["rewards"]["1"]["2"]["stat"].intOrZero(), c.room ? 0 : 1);
        EXPECT_EQ(drops(), c.room ? 1 : 0);
        EXPECT_EQ(view()["item"].size(), static_cast<std::size_t>(c.held + (c.room ? 1 : 0)));
        EXPECT_EQ(view()["user"]["energy"].intOrZero(), 1);
        EXPECT_EQ(view()["user"]["gold"].intOrZero(), 19980);
        EXPECT_EQ(view()["user"]["bag"], stored["user"]["bag"]) << "the bag is kept as it was stored";

        store(c.bag.c_str(), c.held);
        reply = teamSweep();
        ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
        const JsonValue& results = reply["data"]["rewards"]["1"]["10001"];
        ASSERT_EQ(results.size(), 5u);
        for (std::size_t i : {1u, 3u})
            EXPECT_EQ(results[i]["stat"].intOrZero(), c.room ? 0 : 1) << "sweep " << i + 1;
        EXPECT_EQ(drops(), c.room ? 2 : 0);
        EXPECT_EQ(view()["user"]["energy"].intOrZero(), 0);
        EXPECT_EQ(view()["user"]["gold"].intOrZero(), 19975);
        EXPECT_EQ(view()["user"]["bag"], stored["user"]["bag"]);
    }
}

// A bag that is no whole number from 0, or one too large to be real (past
// kMostStoredBagSlots: an int's top, 1e20), is damage: the unlock and both
// sweeps are refused (1008) before anything is charged, and the energy,
// the gold, the sweeps counted and the bag stay as they were.
TEST_F(StoredBagTest, ADamagedBagRefusesTheSweepsBeforeAnythingIsCharged)
{
    const std::string past = std::to_string(kMostStoredBagSlots + 1), pastText = "\"" + past + "\"";
    for (const char* bag : {"405.5", "-1", R"("text")", R"("405.5")", R"("-405")", R"("")", "2.5", "[405]",
             "null", static_cast<const char*>(nullptr), past.c_str(), pastText.c_str(), "2147483647", "1e20",
             R"("99999999999999999999")"}) {
        SCOPED_TRACE(bag ? std::string("a bag stored as ") + bag : std::string("no bag stored"));
        store(bag, 20);
        const JsonValue stored = player;
        const JsonValue unlock = call(R"(["backpack.unlock"])");
        EXPECT_EQ(unlock["data"].intOrZero(), 1008) << unlock.toCompactString();
        const JsonValue swept = sweep();
        EXPECT_EQ(swept["result"].intOrZero(), 0) << swept.toCompactString();
        EXPECT_EQ(swept["data"].intOrZero(), 1008) << swept.toCompactString();
        const JsonValue teamSwept = teamSweep();
        EXPECT_EQ(teamSwept["result"].intOrZero(), 0) << teamSwept.toCompactString();
        EXPECT_EQ(teamSwept["err"].intOrZero(), 1008) << teamSwept.toCompactString();
        EXPECT_EQ(player, stored);
    }
}

}  // namespace
