// The development server's campaign battle and bag handlers: what an attack
// costs and gives, the record it answers with agreeing with the player's
// record afterwards, refusals that change nothing, and the spent skip item
// as the client merges it.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"
#include "tools/devserver/GameTables.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/fixtures/CampaignLevels.h"

using JsonBox::JsonValue;

namespace {

// The clock a call gets unless a test passes its own. It equals the last_energy_regrow_time seeded
// into the player, so no time has passed since energy was last counted and the tests can assert
// exact energy.
constexpr long long kNow = 1700000000;

// Holds the record and the settings that the handler calls of a test share. A handler changes
// player in place, so a second call starts from what the first left and tests read player directly
// to see the effect. GoogleTest builds a new fixture for each test, so nothing carries over
// between tests.
class BattleHandlersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Small round settings that the expected values below are worked out from: two free
        // attempts, 100 gold for a further one, two positions a level, and 50 coins, 10 exp and
        // one 302001 for a win. Changing a number here changes the sums asserted in several tests.
        world = JsonValue::parseString(R"({"instance": {"attempts": 2, "gold_price": 100, "positions": 2,
            "coin": 50, "exp": 10, "drop": {"iid": "302001", "num": 1}}})");
        // Samurai 9 stands 30 troops short of its 800 and the population of 40 can fill that.
        // Place 2 of the formation is "0", an empty place. The 150 gold pays for one attack at 100
        // but not for two.
        player = JsonValue::parseString(R"({
            "user": {"username": "Oda", "coin": 1000, "gold": 150, "energy": 5, "population": 40,
                     "last_energy_regrow_time": 1700000000, "bag": 20},
            "corp": {"leader": "7", "1": "7", "2": "0", "5": "9"},
            "samuri": {"7": {"sid": "11", "tid": "21", "hp": 900, "mhp": 900, "atk": 140, "def": 40, "exp": 0},
                       "9": {"sid": "12", "tid": "22", "hp": 770, "mhp": 800, "atk": 120, "def": 30, "exp": 5}},
            "item": {"i1": {"iid": "100", "num": 1}}})");
    }

    JsonValue call(const std::string& name, const JsonValue& request, long long now = kNow)
    {
        // The lookup can give null for a name the table lacks. ASSERT_NE cannot stand here because
        // it returns from a void function and this one returns a value, so the failure is noted
        // with EXPECT_NE and a null JsonValue goes back instead of a null handler being called.
        const devserver::GatewayHandler* handler = table.find(name);
        EXPECT_NE(handler, nullptr) << name;
        if (!handler)
            return JsonValue();
        devserver::GatewayContext context {player, world, request, now};
        return (*handler)(context);
    }
    // Sends the request as the array of command, level, position and, when paid is given, a third
    // argument that agrees to pay gold: attack("1", "10001", "1") sends ["instance.attack", "1",
    // "10001", "1"].
    JsonValue attack(const char* level, const char* position, const char* paid = nullptr)
    {
        // The arguments are pasted into JSON text unescaped, so they must hold no quote or
        // backslash.
        JsonValue request = JsonValue::parseString(std::string("[\"instance.attack\", \"") + level +
            "\", \"" + position + "\"" + (paid ? std::string(", \"") + paid + "\"" : "") + "]");
        return call("instance.attack", request);
    }
    // Looks up a position's entry through a const reference, so asking for a level or position the
    // record lacks adds nothing to it and reads as null. Use the result before the next call
    // changes the record.
    const JsonValue& teamInfo(const char* level, const char* position) const
    {
        const JsonValue& view = player;
        return view["instance_attack_list"][level]["team_info"][position];
    }

    devserver::GatewayHandlerTable table;
    JsonValue world, player;
};

// The chapter as a player plays it: every position of every level in the
// order of the level's data, each won by the start record the chapter road
// plays, and each level's boss opening the next level; the last level opens
// none.
TEST_F(BattleHandlersTest, TheChapterIsWonPositionByPositionAndEachBossOpensTheNextLevel)
{
    // Empty settings replace those of SetUp, whose two positions a level would not match the three
    // that each level's data has here.
    world = JsonValue::parseString("{}");
    player = JsonValue::parseFile(VM_SOURCE_DIR "/tools/devserver/content/players/chapter.json");
    ASSERT_TRUE(player.holdsObject());
    const std::map<std::string, std::string>& files = fixtures::campaignLevelFiles();
    int battles = 0;
    for (int level = 1; level <= fixtures::kChapterLevels; ++level) {
        const std::string id = std::to_string(level);
        SCOPED_TRACE("level " + id);
        // Checked before files.at() below, which would throw on a missing key; this way the
        // failure names the level instead.
        ASSERT_TRUE(files.count("level/" + id + "/data.json"));
        const JsonValue data = JsonValue::parseString(files.at("level/" + id + "/data.json"));
        const JsonBox::JsonArray& positions = data["EnemyPosList"]["EnemyPos"].arrayOrEmpty();
        ASSERT_EQ(positions.size(), 3u);
        // The order matters: the win at one position opens the one after it, and the last win
        // opens the next level, so each attack depends on the one before it having been won.
        for (std::size_t i = 0; i < positions.size(); ++i) {
            const std::string position = positions[i]["id"].stringOrEmpty();
            SCOPED_TRACE("position " + position);
            const JsonValue reply = attack(id.c_str(), position.c_str());
            ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
            const JsonValue& record = reply["data"]["battle_data"];
            // Two results are nested here. The reply's own "result" of 1 says the attack was
            // accepted; this one says how the battle ended, 1 for a win and -1 for a loss.
            EXPECT_EQ(record["base"]["result"]["result"].intOrZero(), 1) << "won";
            EXPECT_EQ(teamInfo(id.c_str(), position.c_str())["status"].intOrZero(), 1);
            ++battles;
            if (i + 1 < positions.size())
                EXPECT_TRUE(
                    teamInfo(id.c_str(), positions[i + 1]["id"].stringOrEmpty().c_str()).holdsObject())
                    << "the next position opens";
        }
        const std::string next = std::to_string(level + 1);
        if (level < fixtures::kChapterLevels)
            EXPECT_EQ(teamInfo(next.c_str(), "10001")["status"].intOrZero(), 0)
                << "level " << next << " opens";
        else
            EXPECT_FALSE(static_cast<const JsonValue&>(player)["instance_attack_list"].hasMember(next))
                << "no level past the chapter opens";
    }
    EXPECT_EQ(battles, 3 * fixtures::kChapterLevels);
    // The record names the player's samurai by number, as the battle reads
    // them, though the record's keys ("s1" …) are not numbers.
    const JsonValue last = JsonValue::parseString(R"(["instance.attack", "1", "10001"])");
    // Attacks a position already won, to read how the record spells the formation. Place 5 holds
    // "105" and the record's samuri table has an entry under the same number, so one can be looked
    // up from the other.
    const JsonValue again = call("instance.attack", last);
    const JsonValue& corp = again["data"]["battle_data"]["base"]["player"]["corp"];
    EXPECT_EQ(corp["5"].stringOrEmpty(), "105");
    EXPECT_TRUE(again["data"]["battle_data"]["base"]["player"]["samuri"]["105"].holdsObject());
    // A position the level's data lacks is refused.
    EXPECT_EQ(attack("2", "10004")["err"].intOrZero(), 1002);
}

TEST_F(BattleHandlersTest, AWonAttackTakesItsCostsGivesItsRewardsAndAgreesWithItsRecord)
{
    const JsonValue reply = attack("1", "10001");
    ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
    const JsonValue& record = reply["data"]["battle_data"];
    // Two attempts a day less this one leaves 1.
    EXPECT_EQ(reply["data"]["restNum"].intOrZero(), 1);

    // The formation as the player holds it, samurai 9 refilled from the population first.
    const JsonValue& corp = record["base"]["player"]["corp"];
    EXPECT_EQ(corp["1"].stringOrEmpty(), "7");
    EXPECT_EQ(corp["5"].stringOrEmpty(), "9");
    EXPECT_EQ(corp["leader"].stringOrEmpty(), "7");
    // The record shows samurai 9 as it enters the battle, after the refill: 800 - 770 = 30 troops
    // come out of the population, and 40 - 30 = 10 remain.
    EXPECT_EQ(record["base"]["player"]["samuri"]["9"]["hp"].intOrZero(), 800);
    EXPECT_EQ(player["user"]["population"].intOrZero(), 10);
    EXPECT_GT(record["base"]["opp"]["samuri"].size(), 0u);
    EXPECT_GT(record["base"]["run"].size(), 0u);

    const JsonValue& result = record["base"]["result"];
    // Fatal when it fails, since the rewards, the opened position and the star checked below exist
    // for a win.
    ASSERT_EQ(result["result"].intOrZero(), 1) << "a strong formation beats level 1";
    // The troops the record shows lost are gone from the player's samurai.
    const int lost =
        (900 - player["samuri"]["7"]["hp"].intOrZero()) + (800 - player["samuri"]["9"]["hp"].intOrZero());
    // Losses are counted from 900 and 800, the troops after the refill. Counting samurai 9 from
    // its stored 770 would come out 30 too low.
    EXPECT_EQ(result["lost"].intOrZero(), lost);
    EXPECT_EQ(reply["base_data"]["samuri"]["7"]["hp"], player["samuri"]["7"]["hp"]);

    // One energy is spent, 5 to 4. The win adds the settings' 50 coins to 1000 and 10 exp to the 5
    // that samurai 9 had. Gold stays at 150 because this was a free attempt.
    EXPECT_EQ(player["user"]["energy"].intOrZero(), 4);
    EXPECT_EQ(player["user"]["coin"].intOrZero(), 1050);
    EXPECT_EQ(player["user"]["gold"].intOrZero(), 150);
    EXPECT_EQ(player["samuri"]["9"]["exp"].intOrZero(), 15);
    const JsonValue& rewards = record["base"]["rewards"];
    EXPECT_EQ(rewards["iid"].stringOrEmpty(), "302001");
    EXPECT_EQ(rewards["num"].intOrZero(), 1);
    // The handler picks the key of a new bag entry, so the drop is found by its iid and its num is
    // added up over the bag.
    int skipItems = 0;
    for (const auto& entry : player["item"].objectOrEmpty())
        if (entry.second["iid"].stringOrEmpty() == "302001")
            skipItems += entry.second["num"].intOrZero();
    EXPECT_EQ(skipItems, 1);
    EXPECT_EQ(teamInfo("1", "10001")["status"].intOrZero(), 1);
    EXPECT_EQ(teamInfo("1", "10001")["star"].intOrZero(), result["star"].intOrZero());
    EXPECT_EQ(teamInfo("1", "10002")["status"].intOrZero(), 0) << "the next position opens";
    // Level 2 stays closed, because position 10001 is not the last of the two; winning 10002
    // further down is what opens it.
    EXPECT_TRUE(teamInfo("2", "10001").holdsNull());

    // What the client merges brings its copy of the record to the server's.
    JsonValue client = JsonValue::parseString(R"({
        "user": {"username": "Oda", "coin": 1000, "gold": 150, "energy": 5, "population": 40,
                 "last_energy_regrow_time": 1700000000, "bag": 20},
        "corp": {"leader": "7", "1": "7", "2": "0", "5": "9"},
        "samuri": {"7": {"sid": "11", "tid": "21", "hp": 900, "mhp": 900, "atk": 140, "def": 40, "exp": 0},
                   "9": {"sid": "12", "tid": "22", "hp": 770, "mhp": 800, "atk": 120, "def": 30, "exp": 5}},
        "item": {"i1": {"iid": "100", "num": 1}}})");
    // The client copy above repeats the record SetUp seeds, so the two must be edited together.
    // Comparing the whole text means that a field the handler changes but leaves out of base_data
    // fails here, without the test having to name it.
    DatModule::mergeJson(client, reply["base_data"]);
    EXPECT_EQ(client.toCompactString(), player.toCompactString());

    // The last position's first win opens the next level.
    const JsonValue last = attack("1", "10002");
    ASSERT_EQ(last["result"].intOrZero(), 1);
    ASSERT_EQ(last["data"]["battle_data"]["base"]["result"]["result"].intOrZero(), 1);
    // One opponent flagged as a boss is enough; the others may be ordinary units.
    bool boss = false;
    for (const auto& entry : last["data"]["battle_data"]["base"]["opp"]["samuri"].objectOrEmpty())
        boss = boss || entry.second["is_boss_unit"].boolOrFalse();
    EXPECT_TRUE(boss) << "a level's last position has a boss";
    EXPECT_EQ(teamInfo("2", "10001")["is_first_attack"].intOrZero(), 1);
    EXPECT_EQ(last["base_data"]["instance_attack_list"]["2"]["team_info"]["10001"]["status"].intOrZero(), 0);
}

TEST_F(BattleHandlersTest, AttemptsRunOutThenGoldPays)
{
    // Uses up the two free attempts, restNum going 1 then 0. The rest of the test needs them gone.
    ASSERT_EQ(attack("1", "10001")["data"]["restNum"].intOrZero(), 1);
    ASSERT_EQ(attack("1", "10001")["data"]["restNum"].intOrZero(), 0);

    const JsonValue before = player;
    // With no attempt left and no payment offered, the request is still answered with result 1,
    // but restNum is -1 and there is no battle_data. No battle took place, so the energy must not
    // move.
    const JsonValue spent = attack("1", "10001");
    EXPECT_EQ(spent["result"].intOrZero(), 1);
    EXPECT_EQ(spent["data"]["restNum"].intOrZero(), -1);
    EXPECT_TRUE(spent["data"]["battle_data"].holdsNull());
    EXPECT_EQ(player["user"]["energy"].intOrZero(), before["user"]["energy"].intOrZero());

    // The added "1" agrees to the price: 150 - 100 = 50 gold. That is below 100, so the same
    // request is refused next. 1105 also answers a lack of energy, but the 5 seeded cover these
    // battles, which leaves the gold as the reason.
    const JsonValue paid = attack("1", "10001", "1");
    EXPECT_EQ(paid["result"].intOrZero(), 1);
    EXPECT_TRUE(paid["data"]["battle_data"]["base"]["run"].holdsArray());
    EXPECT_EQ(player["user"]["gold"].intOrZero(), 50);
    EXPECT_EQ(paid["base_data"]["user"]["gold"].intOrZero(), 50);
    EXPECT_EQ(attack("1", "10001", "1")["err"].intOrZero(), 1105) << "gold below the price";

    // A new day gives the attempts back.
    JsonValue request = JsonValue::parseString(R"(["instance.attack", "1", "10001"])");
    // A full 86400 seconds later is another day at whatever hour the day turns. The count starts
    // again from two, and this attack leaves 1.
    EXPECT_EQ(call("instance.attack", request, kNow + 86400)["data"]["restNum"].intOrZero(), 1);
}

TEST_F(BattleHandlersTest, RefusedAttacksChangeNothing)
{
    struct Case {
        const char* name;
        const char* level;
        const char* position;
        const char* seed;  // merged into the player first
        int code;
    };
    // Level 2 is closed because nothing has been won yet, and 10009 lies outside the two
    // positions. In the last case place 1 is emptied and place 5 names 44, a samurai the player
    // does not hold, so nobody is left to fight even though "leader" still says 7.
    const Case cases[] = {
        {"a level not open", "2", "10001", "{}", 1107},
        {"a position past the level", "1", "10009", "{}", 1002},
        {"no energy", "1", "10001", R"({"user": {"energy": 0}})", 1105},
        {"an empty formation", "1", "10001", R"({"corp": {"1": "0", "5": "44"}})", 1106},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts each case from the seeded record again. Without it the energy of 0 from the third
        // case would still be there when the fourth expects 1106 for its formation.
        SetUp();
        DatModule::mergeJson(player, JsonValue::parseString(c.seed));
        // Copied after the seed is merged, so the comparison below measures the handler's changes
        // alone.
        const JsonValue before = player;
        const JsonValue reply = attack(c.level, c.position);
        EXPECT_EQ(reply["result"].intOrZero(), 0);
        // The code goes in "err", as the start panel reads it, without "data".
        EXPECT_EQ(reply["err"].intOrZero(), c.code);
        // The key differs by command: the attack and the team sweep give their refusal code in
        // "err", while backpack.use_item and instance.sweep give it in "data".
        EXPECT_FALSE(reply.hasMember("data"));
        EXPECT_EQ(player.toCompactString(), before.toCompactString());
    }
}

TEST_F(BattleHandlersTest, ALostBattleGivesNothingAndKeepsThePositionUnbeaten)
{
    // Each hp equals its mhp, so no refill strengthens the two before the battle: they go in with
    // 50 troops in all and an attack of 5.
    DatModule::mergeJson(player, JsonValue::parseString(R"({"samuri": {"7": {"hp": 30, "mhp": 30, "atk": 5},
        "9": {"hp": 20, "mhp": 20, "atk": 5}}})"));
    const JsonValue reply = attack("1", "10001");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    const JsonValue& record = reply["data"]["battle_data"];
    EXPECT_EQ(record["base"]["result"]["result"].intOrZero(), -1);
    EXPECT_EQ(record["base"]["result"]["star"].intOrZero(), 0);
    EXPECT_FALSE(record["base"]["rewards"].hasMember("iid"));
    // Both samurai are wiped out. The energy is still charged, 5 to 4, while coins stay at 1000
    // and the next position gets no entry.
    EXPECT_EQ(player["samuri"]["7"]["hp"].intOrZero() + player["samuri"]["9"]["hp"].intOrZero(), 0);
    EXPECT_EQ(player["user"]["coin"].intOrZero(), 1000);
    EXPECT_EQ(player["user"]["energy"].intOrZero(), 4);
    EXPECT_EQ(teamInfo("1", "10001")["status"].intOrZero(), 0);
    EXPECT_TRUE(teamInfo("1", "10002").holdsNull());
}

TEST_F(BattleHandlersTest, UsingAnItemSpendsOneAndTheClientMergesTheBagChange)
{
    DatModule::mergeJson(player, JsonValue::parseString(R"({"item": {"i4": {"iid": "302001", "num": 2}}})"));
    JsonValue client = player;
    const JsonValue request = JsonValue::parseString(R"(["backpack.use_item", "i4"])");
    // The stack of two is used twice: the first use leaves one, the second removes the entry.
    for (int left : {1, 0}) {
        SCOPED_TRACE(left);
        const JsonValue reply = call("backpack.use_item", request);
        ASSERT_EQ(reply["result"].intOrZero(), 1);
        // The client erases the entry, then merges the reply's change.
        client["item"].objectRef().erase("i4");
        // Because the client has dropped its entry, the reply must bring back the whole stack that
        // is left. A reply with just the new num would leave the client's entry without its iid
        // and the two texts would differ.
        DatModule::mergeJson(client, reply["base_data"]);
        EXPECT_EQ(client.toCompactString(), player.toCompactString());
        // Read through a const reference so that looking for the removed i4 does not put it back,
        // which the hasMember check after the loop depends on.
        EXPECT_EQ(static_cast<const JsonValue&>(player)["item"]["i4"]["num"].intOrZero(), left);
    }
    EXPECT_FALSE(player["item"].hasMember("i4"));
    EXPECT_TRUE(player["item"].hasMember("i1"));
    // An item no longer held and a request that names no item get the same code.
    EXPECT_EQ(call("backpack.use_item", request)["data"].intOrZero(), 1108);
    EXPECT_EQ(
        call("backpack.use_item", JsonValue::parseString(R"(["backpack.use_item"])"))["data"].intOrZero(),
        1108);
}

TEST_F(BattleHandlersTest, ASpeedUpItemMovesTheNamedBuildingsEnd)
{
    const long long now = kNow;
    // Both running upgrades end six hours from now; the cases count down from there.
    const std::string end = std::to_string(now + 6 * 3600);
    DatModule::mergeJson(player,
        JsonValue::parseString(R"({"item": {
        "a": {"iid": "301001", "num": 2}, "b": {"iid": "301002", "num": 1}, "c": {"iid": "301003", "num": 1},
        "d": {"iid": "7001", "num": 1}},
        "city": {"barrack": {"lv": 3, "estimated": )" +
            end + R"(},
                 "church": {"lv": 3, "estimated": )" +
            end + R"(},
                 "temple": {"lv": -1, "estimated": 0},
                 "house": {"lv": 3, "estimated": 0}}})"));
    // The cases run in order on one record. Item a takes the barrack from 6 hours to 4, b takes
    // the church from 6 to 1, and c brings the barrack, already at 4, to end now. The second a is
    // refused because the house's end is 0, and that stack must keep its last item.
    struct {
        const char* item;
        const char* building;
        // The city entry whose end should move, which can differ from the name sent:
        // "templechurch" moves church here, where temple has level -1 and no end.
        const char* entry;
        long long left;  // seconds to the end afterwards; -1 for a refusal
    } cases[] = {
        {"a", "barrack", "barrack", 4 * 3600}, {"b", "templechurch", "church", 3600},
        {"c", "barrack", "barrack", 0}, {"a", "house", "house", -1},  // no upgrade runs
        {"d", "church", "church", -1},  // no speed-up item
    };
    for (const auto& c : cases) {
        // Taken before the call, since afterwards a used-up stack is gone. It tells a refusal that
        // kept the item from one that spent it, and decides whether the reply should carry an
        // entry or a null.
        const int held = static_cast<const JsonValue&>(player)["item"][c.item]["num"].intOrZero();
        const JsonValue reply = call("backpack.use_item",
            JsonValue::parseString(std::string(R"(["backpack.use_item", ")") + c.item +
                R"(", {"building_name": ")" + c.building + R"("}])"));
        const JsonValue& after = static_cast<const JsonValue&>(player);
        if (c.left < 0) {
            EXPECT_EQ(reply["result"].intOrZero(), 0) << c.item << " " << c.building;
            EXPECT_EQ(after["item"][c.item]["num"].intOrZero(), held);
            continue;
        }
        ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
        EXPECT_EQ(after["city"][c.entry]["estimated"].intOrZero(), now + c.left) << c.item;
        EXPECT_EQ(reply["base_data"]["city"][c.entry]["estimated"].intOrZero(), now + c.left);
        // A stack left carries its whole entry, one used up its removal.
        if (held > 1)
            EXPECT_EQ(reply["base_data"]["item"][c.item]["iid"].stringOrEmpty(), "301001");
        else
            EXPECT_TRUE(reply["base_data"]["item"][c.item].holdsNull());
    }
}

TEST_F(BattleHandlersTest, ASamuraiCardBringsOneSamuraiAloneInTheReply)
{
    DatModule::mergeJson(player, JsonValue::parseString(R"({"user": {"sore": 7},
        "item": {"k": {"iid": "400901", "num": 1}, "g": {"iid": "900060", "num": 2}}})"));
    // Counted before the card is used; the roster should grow by one with it and then stay the
    // same for the other item.
    const std::size_t held = player["samuri"].objectOrEmpty().size();
    const JsonValue reply =
        call("backpack.use_item", JsonValue::parseString(R"(["backpack.use_item", "k"])"));
    ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
    // The reply carries the new samurai alone, not the roster. Its key is chosen by the handler,
    // so the entry is reached through begin(), which this check of the size makes valid.
    ASSERT_EQ(reply["base_data"]["samuri"].objectOrEmpty().size(), 1u);
    const JsonValue& samurai = reply["base_data"]["samuri"].objectOrEmpty().begin()->second;
    // The sid must have a row in the game's own samuri_base table, so that the card has brought a
    // samurai the game knows.
    EXPECT_FALSE(
        devserver::GameTables::game().row("samuri_base", samurai["sid"].stringOrEmpty()).holdsNull());
    EXPECT_GT(samurai["led"].intOrZero(), 0);
    EXPECT_EQ(player["samuri"].objectOrEmpty().size(), held + 1);
    EXPECT_EQ(reply["base_data"]["user"]["sore"].intOrZero(), 7);
    EXPECT_FALSE(player["item"].hasMember("k"));
    // Another consumable brings no samurai.
    const JsonValue other =
        call("backpack.use_item", JsonValue::parseString(R"(["backpack.use_item", "g"])"));
    ASSERT_EQ(other["result"].intOrZero(), 1);
    EXPECT_FALSE(other["base_data"].hasMember("samuri"));
    EXPECT_EQ(player["samuri"].objectOrEmpty().size(), held + 1);
}

}  // namespace

namespace {

class SweepHandlerTest : public BattleHandlersTest {
protected:
    JsonValue sweep(const char* level)
    {
        return call(
            "instance.sweep", JsonValue::parseString(std::string("[\"instance.sweep\", \"") + level + "\"]"));
    }
    void winLevelOne()
    {
        // Marks 10001 as won and 10002 as open but unbeaten. That is enough for the sweep to take
        // the level as won. The merge leaves the rest of the seeded record in place, apart from
        // the bag, now 5 slots.
        DatModule::mergeJson(player, JsonValue::parseString(R"({"instance_attack_list": {"1": {"team_info": {
            "10001": {"status": 1, "star": 3}, "10002": {"status": 0, "star": 0}}}}, "user": {"bag": 5}})"));
    }
};

TEST_F(SweepHandlerTest, AWonLevelIsSweptForOneEntryAPosition)
{
    winLevelOne();
    JsonValue client = player;
    const JsonValue reply = sweep("1");
    ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
    // Two positions under the level swept: the second brings the drop.
    EXPECT_EQ(
        reply["data"]["rewards"]["1"]["1"], JsonValue::parseString(R"({"stat": 0, "iid": "0", "num": 0})"));
    EXPECT_EQ(reply["data"]["rewards"]["1"]["2"],
        JsonValue::parseString(R"({"stat": 0, "iid": "302001", "num": 1})"));
    const JsonValue& view = player;
    // The sweep costs 2 energy, 5 to 3, for a level of two positions.
    EXPECT_EQ(view["user"]["energy"].intOrZero(), 3);
    EXPECT_EQ(view["user"]["gold"].intOrZero(), 150);  // a free sweep
    EXPECT_EQ(view["user"]["coin"].intOrZero(), 1000) << "a sweep pays only what its entries show";
    EXPECT_EQ(view["sweep"]["current"].intOrZero(), 1);
    // What the client merges agrees with the record.
    DatModule::mergeJson(client, reply["base_data"]);
    EXPECT_EQ(client.toCompactString(), player.toCompactString());
}

TEST_F(SweepHandlerTest, SweepsPastTheFreeOnesCostGoldAndRefusalsChangeNothing)
{
    winLevelOne();
    // Three sweeps counted out of three free ones, so the next has to be paid: 150 - 20 = 130
    // gold, and the count goes to 4.
    DatModule::mergeJson(player, JsonValue::parseString(R"({"sweep": {"current": 3, "free": 3}})"));
    ASSERT_EQ(sweep("1")["result"].intOrZero(), 1);
    const JsonValue& view = player;
    EXPECT_EQ(view["user"]["gold"].intOrZero(), 130);
    EXPECT_EQ(view["sweep"]["current"].intOrZero(), 4);

    struct Case {
        const char* name;
        const char* level;
        const char* seed;
        int code;
    };
    const Case cases[] = {
        {"a level never won", "2", "{}", 1109},
        {"no energy", "1", R"({"user": {"energy": 1}})", 1105},
        {"no gold for a paid sweep", "1", R"({"user": {"gold": 19}})", 1105},
        {"no level", "x", "{}", 1002},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DatModule::mergeJson(player, JsonValue::parseString(c.seed));
        const JsonValue before = player;
        const JsonValue reply = sweep(c.level);
        EXPECT_EQ(reply["result"].intOrZero(), 0);
        EXPECT_EQ(reply["data"].intOrZero(), c.code);
        EXPECT_EQ(player.toCompactString(), before.toCompactString());
    }
}

TEST_F(SweepHandlerTest, AnItemThatDoesNotFitTheBagIsAStatusEntry)
{
    winLevelOne();
    // The one slot is already taken by i1, so the 302001 has nowhere to go. The sweep itself still
    // succeeds, and a "stat" of 1 on that position's entry is what reports the item left out.
    DatModule::mergeJson(player, JsonValue::parseString(R"({"user": {"bag": 1}})"));
    const JsonValue reply = sweep("1");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(reply["data"]["rewards"]["1"]["2"]["stat"].intOrZero(), 1);
    const JsonValue& view = player;
    EXPECT_EQ(view["item"].size(), 1u);
}

TEST_F(BattleHandlersTest, ATeamSweepCostsEnergyOrGoldAndGivesOneResultASweep)
{
    // Mode "1" asks for five sweeps of the position and "2" for ten.
    auto sweep = [this](const char* position, const char* mode) {
        return call("instance.team_sweep",
            JsonValue::parseString(
                std::string(R"(["instance.team_sweep", "1", ")") + position + R"(", ")" + mode + "\"]"));
    };
    // Runs before the merge below gives the record a beaten 10001; after it the refusal could not
    // be seen.
    const JsonValue before = player;
    EXPECT_EQ(sweep("10001", "1")["err"].intOrZero(), 1109) << "a position never beaten";
    EXPECT_EQ(player.toCompactString(), before.toCompactString());

    DatModule::mergeJson(player, JsonValue::parseString(R"({"user": {"energy": 10, "bag": 20},
        "instance_attack_list": {"1": {"team_info": {"10001": {"status": 1, "star": 2}}}}})"));
    JsonValue client = player;
    // Five sweeps take 5 of the 10 energy. The second and fourth bring the drop, which makes the
    // two items counted below.
    const JsonValue five = sweep("10001", "1");
    ASSERT_EQ(five["result"].intOrZero(), 1);
    const JsonValue& results = five["data"]["rewards"]["1"]["10001"];
    ASSERT_EQ(results.size(), 5u);
    int items = 0;
    for (const JsonValue& result : results.arrayOrEmpty()) {
        EXPECT_EQ(result["stat"].intOrZero(), 0);
        items += result["iid"].stringOrEmpty() == "302001" ? result["num"].intOrZero() : 0;
    }
    EXPECT_EQ(items, 2) << "every second sweep";
    DatModule::mergeJson(client, five["base_data"]);
    EXPECT_EQ(client.toCompactString(), player.toCompactString());
    EXPECT_EQ(player["user"]["energy"].intOrZero(), 5);
    EXPECT_EQ(player["user"]["gold"].intOrZero(), 150) << "energy enough, no gold";
    EXPECT_EQ(player["user"]["coin"].intOrZero(), 1000) << "a sweep pays only what its results show";

    // Ten sweeps on 5 energy: the energy short is paid with gold.
    const JsonValue ten = sweep("10001", "2");
    ASSERT_EQ(ten["result"].intOrZero(), 1);
    EXPECT_EQ(ten["data"]["rewards"]["1"]["10001"].size(), 10u);
    EXPECT_EQ(player["user"]["energy"].intOrZero(), 0);
    EXPECT_EQ(player["user"]["gold"].intOrZero(), 100);
    // No energy is left now, and 10 gold is less than the 50 that the last ten sweeps cost even
    // with 5 energy to help, so the same request is refused.
    DatModule::mergeJson(player, JsonValue::parseString(R"({"user": {"gold": 10}})"));
    const JsonValue refused = sweep("10001", "2");
    EXPECT_EQ(refused["err"].intOrZero(), 1105);
    EXPECT_FALSE(refused.hasMember("data"));
}

}  // namespace
