// The statue's country war: the war as "country.init" tells it from the
// world and the player's record, registration with its fee and refusals, and
// the replay of a past battle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/handler_test.h"
#include "tools/devserver/HandlerKit.h"

using JsonBox::JsonValue;

namespace {

// These tests put a small war into world and a matching record into player, then read it back
// through "country.init", register for it and replay its battles. Facts about a rival come from
// two places: the war or the record names a uid and a server, and the world's player list supplies
// the name, portrait and troops. A uid missing from that list therefore drops out of what init
// tells. Registration changes the state that a later init reports, so the order of calls within a
// test matters. The last test swaps the small data for the development server's own content files.
class CountryHandlersTest : public vmtest::HandlerTest {
protected:
    void SetUp() override
    {
        // The gold covers the fee of 100 once. The leader is v2, not the first samurai, so a
        // portrait taken from the wrong one shows. The battles are written out of order, and the
        // third names a rival the world does not have.
        player = JsonValue::parseString(R"({"user": {"uid": "10001", "username": "Takeda", "gold": 150},
            "city": {"hq": {"lv": 12}},
            "samuri": {"v1": {"sid": "1", "tid": "1003", "lv": 16, "mhp": 900, "atk": 180, "def": 80},
                       "v2": {"sid": "2", "tid": "1003", "lv": 9, "mhp": 600, "atk": 120, "def": 50}},
            "corp": {"formation": "2001", "leader": "v2", "1": "v1", "5": "v2", "2": ""},
            "formation": {"2001": 3},
            "country": {"is_attack": 0, "rank": 16, "opponent": {"uid": "30002", "server_id": 2},
                "battles": {"2": {"opponent": {"uid": "30001", "server_id": 3}, "battle_id": "5102"},
                            "1": {"opponent": {"uid": "30002", "server_id": 2}, "battle_id": "5101"},
                            "3": {"opponent": {"uid": "39999"}, "battle_id": "5103"}}}})");
        // Three registrants are listed but two of them are known players, so a count of the list
        // and a count of the known ones differ. The reward ids mix numbers and a string, and one
        // of them is no item.
        world = JsonValue::parseString(R"({"players": [
            {"uuid": "30001", "user_name": "a", "sid": "4", "hq_level": 18,
             "detail": {"samurai": {"s1": {"sid": "4", "tid": "1003", "atk": 200, "def": 100}},
                        "corp": {"leader": "s1", "5": "s1"}}},
            {"uuid": "30002", "user_name": "b", "sid": "3", "hq_level": 12,
             "detail": {"samurai": {"s1": {"sid": "3", "tid": "1003", "atk": 150, "def": 90}},
                        "corp": {"leader": "s1", "4": "s1"}}}],
            "country": {"country_id": 7, "start_server": 1, "end_server": 3, "start_day": "六", "cost": 100,
                "max_num": 4, "state": "open", "top": {"uid": "30001", "server_id": 3},
                "registrants": [{"uid": "30001", "server_id": 3}, {"uid": "30002", "server_id": 2},
                                {"uid": "39999", "server_id": 1}],
                "tiers": [{"rank": 1, "name": "天下人", "bonus": [{"id": 100002, "number": 1},
                            {"id": 123456789, "number": 1}, {"id": "7003", "number": 5}]},
                          {"rank": 16, "name": "勇士", "bonus": []}]}})");
    }
};

TEST_F(CountryHandlersTest, TheWarIsToldFromTheWorldAndThePlayersRecord)
{
    const JsonValue reply = call(R"(["country.init"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
    // Zero means that the player has not registered; the registration test sees it turn to 1.
    EXPECT_EQ(reply["my_formation"].intOrZero(), 0);
    EXPECT_EQ(reply["country_id"].intOrZero(), 7);
    EXPECT_EQ(reply["start_server"].intOrZero(), 1);
    EXPECT_EQ(reply["end_server"].intOrZero(), 3);
    EXPECT_EQ(reply["start_day"].stringOrEmpty(), "六");
    EXPECT_EQ(reply["cost_num"].intOrZero(), 100);
    EXPECT_EQ(reply["max_num"].intOrZero(), 4);
    // A registrant the world does not know is left out.
    EXPECT_EQ(reply["current_num"].intOrZero(), 2);
    ASSERT_EQ(reply["user_list"].arrayOrEmpty().size(), 2u);
    // Registrants keep their listed order. The server_id comes from the war's entry and the
    // hq_level from the world's player of the same uid.
    EXPECT_EQ(reply["user_list"][1]["uid"].stringOrEmpty(), "30002");
    EXPECT_EQ(reply["user_list"][1]["server_id"].intOrZero(), 2);
    EXPECT_EQ(reply["user_list"][1]["hq_level"].intOrZero(), 12);
    EXPECT_EQ(reply["top"]["user_name"].stringOrEmpty(), "a");
    // The sid is the player's portrait and has nothing to do with server_id: here they are 4 and
    // 3.
    EXPECT_EQ(reply["top"]["sid"].stringOrEmpty(), "4");
    EXPECT_EQ(reply["top"]["server_id"].intOrZero(), 3);

    const JsonValue& current = reply["battle_list"]["current"];
    EXPECT_EQ(current["rank"].intOrZero(), 16);
    EXPECT_EQ(current["data"]["user_name"].stringOrEmpty(), "b");
    const JsonValue& last = reply["battle_list"]["last"];
    // Of the three battles in the record, the one against 39999 is left out because the world has
    // no such player. The others keep their own keys.
    ASSERT_EQ(last.objectOrEmpty().size(), 2u) << last.toCompactString();
    EXPECT_EQ(last["1"]["battle_id"].stringOrEmpty(), "5101");
    // Battle 2 was fought against 30001, whose sid in the world is 4.
    EXPECT_EQ(last["2"]["sid"].stringOrEmpty(), "4");

    // Rewards are items of item_base; an id the table lacks is dropped.
    const JsonValue& first = reply["bonus"][0];
    EXPECT_EQ(first["name"].stringOrEmpty(), "天下人");
    ASSERT_EQ(first["bonus"].arrayOrEmpty().size(), 2u);
    // With the unknown id dropped, the third reward moves up to index 1. The world writes its id
    // as the string "7003", and it is still found in the table.
    EXPECT_EQ(first["bonus"][1]["id"].intOrZero(), 7003);
    EXPECT_EQ(first["bonus"][1]["number"].intOrZero(), 5);

    const JsonValue& detail = reply["player_detail"];
    EXPECT_EQ(detail["corp"]["leader"].stringOrEmpty(), "v2");
    EXPECT_EQ(detail["formation"]["2001"].intOrZero(), 3);
    // The record keeps its samurai under "samuri", while the reply calls them "samurai", as the
    // world's player details do.
    EXPECT_EQ(detail["samurai"]["v1"]["sid"].stringOrEmpty(), "1");
    EXPECT_EQ(detail["samurai"]["v1"]["lv"].intOrZero(), 16);
}

TEST_F(CountryHandlersTest, RegistrationChargesTheFeeAndListsThePlayer)
{
    const JsonValue reply = call(R"(["country.registration"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1) << reply.toCompactString();
    // 150 - 100 = 50.
    EXPECT_EQ(reply["base_data"]["user"]["gold"].intOrZero(), 50);
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 50);
    const JsonValue init = call(R"(["country.init"])");
    EXPECT_EQ(init["my_formation"].intOrZero(), 1);
    // Two known registrants and the player make 3.
    EXPECT_EQ(init["current_num"].intOrZero(), 3);
    // The player comes after the others. His uid is not among the world's players, so name and
    // portrait are taken from his own record.
    EXPECT_EQ(init["user_list"][2]["user_name"].stringOrEmpty(), "Takeda");
    EXPECT_EQ(init["user_list"][2]["sid"].stringOrEmpty(), "2") << "the leader's portrait";
    // A second registration is refused.
    EXPECT_EQ(call(R"(["country.registration"])")["err"].intOrZero(), 80005);
    // The 50 gold left would not cover the fee either, yet the answer is 80005 and not 80003:
    // being registered is checked before the gold.
    EXPECT_EQ(view()["user"]["gold"].intOrZero(), 50);
}

TEST_F(CountryHandlersTest, RefusalsFollowTheWarsStateAndThePlayersStanding)
{
    // Each case spoils one condition of a registration that would otherwise succeed. Server 5 lies
    // outside the war's 1 to 3, and 99 gold is one short of the fee. With max_num 3 the war is
    // full although init counts 2, so the limit is held against the whole list of registrants, the
    // unknown one included.
    const struct {
        const char* change;  // merged into the world's "country"
        const char* playerChange;  // merged into the player's record
        int err;
    } cases[] = {
        {R"({"state": "not_open"})", "{}", 80001},
        {R"({"state": "closed"})", "{}", 80002},
        {R"({"state": "not_started"})", "{}", 80007},
        {R"({"country_id": 0})", "{}", 80004},
        {"{}", R"({"user": {"server_id": 5}})", 80006},
        {R"({"max_num": 3})", "{}", 80000},
        {"{}", R"({"user": {"gold": 99}})", 80003},
        {"{}", R"({"country": {"registered": 1}})", 80005},
    };
    // Both are put back before each case; otherwise the first closed state would carry over and
    // hide the later refusals.
    const JsonValue world0 = world, player0 = player;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.change) + " " + c.playerChange);
        world = world0;
        player = player0;
        const JsonValue change = JsonValue::parseString(c.change);
        for (const auto& member : change.objectOrEmpty())
            world["country"][member.first] = member.second;
        // The player's change is merged one level deeper than the world's, so that setting
        // user.gold keeps the uid and username beside it.
        const JsonValue playerChange = JsonValue::parseString(c.playerChange);
        for (const auto& member : playerChange.objectOrEmpty())
            for (const auto& inner : member.second.objectOrEmpty())
                player[member.first][inner.first] = inner.second;
        // Read after the change is merged, because one case lowers the gold to 99.
        const int gold = view()["user"]["gold"].intOrZero();
        const JsonValue reply = call(R"(["country.registration"])");
        EXPECT_EQ(reply["result"].intOrZero(), 0);
        EXPECT_EQ(reply["err"].intOrZero(), c.err);
        EXPECT_EQ(view()["user"]["gold"].intOrZero(), gold);
    }
}

TEST_F(CountryHandlersTest, AListedBattleReplaysTheSameRecordAndAnUnlistedOneIsRefused)
{
    // The request takes the battle_id, not the key "1" under which the record lists the battle.
    const JsonValue first = call(R"(["country.view_battle", "5101"])");
    ASSERT_EQ(first["result"].intOrZero(), 1) << first.toCompactString();
    ASSERT_TRUE(first["data"]["data"].holdsObject()) << first.toCompactString();
    const JsonValue& base = first["data"]["base"];
    EXPECT_FALSE(base["run"].arrayOrEmpty().empty());
    EXPECT_EQ(base["player"]["corp"]["username"].stringOrEmpty(), "Takeda")
        << base["player"].toCompactString();
    EXPECT_EQ(base["opp"]["corp"]["username"].stringOrEmpty(), "b");
    // Asking again must give the same text to the last character, so a replay may not depend on
    // chance or on an earlier viewing.
    EXPECT_EQ(call(R"(["country.view_battle", "5101"])")["data"].toCompactString(),
        first["data"].toCompactString());
    // 5103 is in the record but its rival is unknown to the world, 999 is not in the record, and
    // the last request gives no id.
    for (const char* id : {R"(["country.view_battle", "5103"])", R"(["country.view_battle", "999"])",
             R"(["country.view_battle"])"})
        EXPECT_EQ(call(id)["result"].intOrZero(), 0) << id;
}

TEST_F(CountryHandlersTest, TheRunsWarAgreesWithTheTablesAndTheVeteranHasAStageAndBattlesToReplay)
{
    // VM_SOURCE_DIR is joined to the path as a string literal. Both records replace those of
    // SetUp, so an edit to either content file can fail this test.
    world = JsonValue::parseFile(VM_SOURCE_DIR "/tools/devserver/content/world.json");
    player = JsonValue::parseFile(VM_SOURCE_DIR "/tools/devserver/content/players/veteran.json");
    const JsonValue reply = call(R"(["country.init"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    // Every reward the world names is an item of item_base: none is dropped.
    const JsonBox::JsonArray& tiers = world["country"]["tiers"].arrayOrEmpty();
    ASSERT_EQ(reply["bonus"].arrayOrEmpty().size(), tiers.size());
    // Init drops an unknown reward without an error, so comparing the counts tier by tier is what
    // reveals a bad id.
    for (size_t i = 0; i < tiers.size(); ++i)
        EXPECT_EQ(reply["bonus"][i]["bonus"].arrayOrEmpty().size(), tiers[i]["bonus"].arrayOrEmpty().size())
            << i;
    // The one more is the player's own entry. The sum also fails if a registrant is missing from
    // the world's players.
    EXPECT_EQ(
        reply["user_list"].arrayOrEmpty().size(), world["country"]["registrants"].arrayOrEmpty().size() + 1);
    EXPECT_FALSE(reply["battle_list"]["current"]["data"].objectOrEmpty().empty());
    // Without a battle in the list the loop below would check nothing and pass.
    ASSERT_FALSE(reply["battle_list"]["last"].objectOrEmpty().empty());
    for (const auto& battle : reply["battle_list"]["last"].objectOrEmpty()) {
        const JsonValue replay =
            call(R"(["country.view_battle", ")" + battle.second["battle_id"].stringOrEmpty() + "\"]");
        EXPECT_EQ(replay["result"].intOrZero(), 1) << battle.first;
        // The two sides differ in colour: the rival's troops wear their red
        // twins ("9" + the troop), the player's their own.
        for (const char* side : {"player", "opp"}) {
            const JsonValue& units = replay["data"]["base"][side]["samuri"];
            // An empty side would likewise slip through the colour check.
            ASSERT_FALSE(units.objectOrEmpty().empty()) << battle.first << " " << side;
            // rfind with position 0 looks at the first character alone, so this asks whether the
            // tid starts with 9: "91003" does and must belong to "opp", "1003" does not and must
            // belong to "player".
            for (const auto& unit : units.objectOrEmpty())
                EXPECT_EQ(unit.second["tid"].stringOrEmpty().rfind('9', 0) == 0, side == std::string("opp"))
                    << battle.first << " " << side << " " << unit.second["tid"].stringOrEmpty();
        }
    }
}

}  // namespace
