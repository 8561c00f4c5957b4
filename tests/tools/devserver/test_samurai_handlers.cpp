// The development server's vassal, experience-card and lineup handlers (with
// the tutorial step the lineup panel saves), merging, evolving, sacrificing,
// advancing and the collection book: what they cost, what they change
// in the player's record, and refusals that change nothing.
#include <gtest/gtest.h>

#include <string>

#include "game/foundation/json/JsonBox.h"
#include "support/handler_test.h"

using JsonBox::JsonValue;

namespace {

class SamuraiHandlersTest : public vmtest::HandlerTest {
protected:
    // Runs before each test, so each one starts from this record whatever another test spent or
    // removed.
    void SetUp() override
    {
        // One attribute row, so that every roll lands on it.
        tables.edit("vassal") =
            JsonValue::parseString(R"({"BaseFriend": {"base": [{"ID": "1004", "type": "1"}]}})");
        // The amounts are chosen to run out: 10500 coins pay one vassal replacement of 10000, 650
        // soul ("sore") pays two re-rolls of 300, and headquarters level 15 opens seats 1 and 2
        // but not 3.
        player = JsonValue::parseString(R"({
            "user": {"coin": 10500, "sore": 650},
            "city": {"hq": {"lv": 15}},
            "samuri": {"a": {"sid": "1", "lv": 2, "exp": 150, "led": 40, "duty": ""},
                       "b": {"sid": "2", "lv": 1, "exp": 0, "led": 10, "duty": ""}},
            "item": {"c1": {"iid": "7001", "num": 2}, "c2": {"iid": "7002", "num": 1}}})");
    }
};

// The calls build on each other: the first fills seat 2, the second replaces its samurai and uses
// up the coins, and the refusals then start from that poorer record.
TEST_F(SamuraiHandlersTest, PlacingIsFreeReplacingCostsAndLockedPositionsRefuse)
{
    JsonValue reply = call(R"(["vassal.change", "2", "a"])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["vassal"]["pos"]["2"]["sid"].stringOrEmpty(), "a");
    EXPECT_EQ(view()["samuri"]["a"]["duty"].stringOrEmpty(), "vassal");
    // The seat was empty, so nothing is charged.
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 10500);

    // Seat 2 is now taken, so the change costs 10000: 10500 - 10000 = 500.
    reply = call(R"(["vassal.change", "2", "b"])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 500);
    // The samurai put out of the seat must lose its duty, or it would still count as a vassal
    // while no seat holds it.
    EXPECT_EQ(view()["samuri"]["a"]["duty"].stringOrEmpty(), "");
    EXPECT_EQ(reply["base_data"]["vassal"]["pos"]["2"]["sid"].stringOrEmpty(), "b");

    const JsonValue before = player;
    // Each request has one fault. Seat 6 does not exist; seat 1 is open and empty, so there only
    // the unknown samurai can be the reason.
    for (const char* refused : {R"(["vassal.change", "2", "a"])",  // 500 coins left
             R"(["vassal.change", "3", "a"])",  // headquarters 15 < 30
             R"(["vassal.change", "6", "a"])", R"(["vassal.change", "1", "nobody"])"}) {
        EXPECT_EQ(call(refused)["result"].intOrZero(), 0) << refused;
        // The whole record is compared, so a handler that charges or moves something before it
        // refuses is caught.
        EXPECT_EQ(player, before) << refused;
    }
}

// A filled seat gives its samurai's share at once: the panel shows the
// bonus ("攻击+40"), never +0 for a samurai that brings something, and the
// bonus and the totals follow the samurai seated there.
TEST_F(SamuraiHandlersTest, AFilledSeatGivesItsSamuraisBonusAndTheTotalsFollow)
{
    JsonValue reply = call(R"(["vassal.change", "2", "a"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    // Leadership 40 at the first seat's rate of 10 %: 400 × 100 / 1000.
    EXPECT_EQ(reply["base_data"]["vassal"]["pos"]["2"]["val"].intOrZero(), 40);
    // The totals are kept by attribute type; "1" is the type of the one row SetUp left in the
    // table. With one seat filled, the total equals that seat's bonus.
    EXPECT_EQ(view()["vassal"]["addition"]["1"].intOrZero(), 40);

    reply = call(R"(["vassal.change", "2", "b"])");
    ASSERT_EQ(reply["result"].intOrZero(), 1);
    // The rate stays with the seat when the samurai changes: leadership 10 at the same 10 % gives
    // 100 × 100 / 1000 = 10.
    EXPECT_EQ(reply["base_data"]["vassal"]["pos"]["2"]["val"].intOrZero(), 10);
    // Counted anew rather than added up, which would give 50.
    EXPECT_EQ(view()["vassal"]["addition"]["1"].intOrZero(), 10);
}

// The five seats open at headquarters levels 5, 15, 30, 50 and 55, as the
// vassal panel says: the headquarters' level table reaches every one.
TEST_F(SamuraiHandlersTest, EverySeatOpensAtAHeadquartersLevelTheTableReaches)
{
    struct Case {
        int position, opensAt;
    } cases[] = {{1, 5}, {2, 15}, {3, 30}, {4, 50}, {5, 55}};
    // The same samurai goes from seat to seat without being taken out first, so holding one seat
    // does not bar it from the next. Each seat is still empty when its turn comes, so coins play
    // no part.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        // A seat that opens above the table's last level could never be reached by playing.
        EXPECT_LE(c.opensAt, tables.topLevel("hq"));
        const std::string request = R"(["vassal.change", ")" + std::to_string(c.position) + R"(", "a"])";
        // One level short must refuse and the exact level must accept, which pins the limit from
        // both sides: 14 and 15 for seat 2.
        player["city"]["hq"]["lv"] = c.opensAt - 1;
        EXPECT_EQ(call(request)["result"].intOrZero(), 0);
        player["city"]["hq"]["lv"] = c.opensAt;
        EXPECT_EQ(call(request)["result"].intOrZero(), 1);
    }
}

TEST_F(SamuraiHandlersTest, ReRollingCostsSoulAndRecountsBondsAndTotals)
{
    // No samurai sits in either seat: a re-roll needs only the soul, 300 each time, so 650 - 2 ×
    // 300 leaves 50.
    for (int position : {1, 2}) {
        JsonValue reply = call(R"(["vassal.randAttr", ")" + std::to_string(position) + "\"]");
        EXPECT_EQ(reply["result"].intOrZero(), 1);
    }
    EXPECT_EQ(view()["user"]["sore"].intOrZero(), 50);
    const JsonValue& entry = view()["vassal"]["pos"]["1"];
    EXPECT_EQ(entry["id"].intOrZero(), 1004);
    // The rate is rolled, so only its range can be checked, both ends included. It counts in
    // thousandths: 50 to 200 is 5 % to 20 %.
    EXPECT_GE(entry["rate"].intOrZero(), 50);
    EXPECT_LE(entry["rate"].intOrZero(), 200);
    // Both seats rolled the same attribute, the only row there is, so its total must be the sum of
    // the two bonuses whatever the rates came to.
    const int total = entry["val"].intOrZero() + view()["vassal"]["pos"]["2"]["val"].intOrZero();
    EXPECT_EQ(view()["vassal"]["addition"]["1"].intOrZero(), total);
    // One arc between two bond attributes achieves no skill yet.
    EXPECT_EQ(view()["vassal"]["skill"].size(), 0u);
    EXPECT_EQ(call(R"(["vassal.randAttr", "1"])")["data"].intOrZero(), 1101);  // 50 soul left
}

// Each entry in the list spends one card of its stack: c2 held one and disappears, c1 held two and
// keeps one.
TEST_F(SamuraiHandlersTest, CardsAreSpentAndTheirExperienceLevelsTheSamurai)
{
    JsonValue reply = call(R"(["backpack.use_expcard", {"0": "c2", "1": "c1"}, "a"])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    // 150 + 200 from the 7002 card + 100 from the 7001 card.
    EXPECT_EQ(view()["samuri"]["a"]["exp"].intOrZero(), 450);
    // Level 5 starts at 400 experience and level 6 at 500, so 450 lands on 5.
    EXPECT_EQ(view()["samuri"]["a"]["lv"].intOrZero(), 5);
    EXPECT_FALSE(view()["item"].hasMember("c2"));
    EXPECT_EQ(view()["item"]["c1"]["num"].intOrZero(), 1);
    // The key must be present and hold null, which tells the client to drop its entry. Checking
    // for null alone would not show that the reply names the key.
    EXPECT_TRUE(reply["base_data"]["item"].hasMember("c2"));
    EXPECT_TRUE(reply["base_data"]["item"]["c2"].holdsNull());

    // Refused, spending nothing: a card no longer held, no card, and a
    // samurai at the top level, which no experience raises (as the merge
    // refuses it).
    player["samuri"]["top"] = JsonValue::parseString(R"({"sid": "1", "lv": 19, "exp": 4000, "duty": ""})");
    // The record above has 19 written into it; if the table's top level moves, this fails first
    // and shows why.
    ASSERT_EQ(tables.samuraiTopLevel(), 19);
    // Taken after "top" was added, so the comparison sees only what the refused calls do.
    const JsonValue before = player;
    const struct {
        const char* request;
        int code;
    } refusals[] = {
        {R"(["backpack.use_expcard", {"0": "c2"}, "a"])", devserver::kErrorBadRequest},
        {R"(["backpack.use_expcard", {}, "a"])", devserver::kErrorBadRequest},
        {R"(["backpack.use_expcard", {"0": "c1"}, "top"])", devserver::kErrorSamuraiTopLevel},
    };
    for (const auto& refusal : refusals) {
        const JsonValue refused = call(refusal.request);
        EXPECT_EQ(refused["result"].intOrZero(), 0) << refusal.request;
        EXPECT_EQ(refused["data"].intOrZero(), refusal.code) << refusal.request;
        EXPECT_EQ(player, before) << refusal.request;
    }
    // One level below the top the cards still raise it.
    player["samuri"]["top"]["lv"] = 18;
    // Spends the last 7001 card. The added experience, 4000 + 100, shows that the refusal above
    // came from the level and not from the amount already gathered.
    EXPECT_EQ(call(R"(["backpack.use_expcard", {"0": "c1"}, "top"])")["result"].intOrZero(), 1);
    EXPECT_EQ(view()["samuri"]["top"]["exp"].intOrZero(), 4100);
}

TEST_F(SamuraiHandlersTest, LevelsFollowTheExperienceTableScaledByTheKind)
{
    // samuri_exp: level n + 1 at 100 * n experience; kind "5" needs half as
    // much again ("ExpAdd" 1.5), kind "1" as listed. A 7001 card gives 100.
    const struct {
        // Kind and starting state of samurai a, then the level expected after one card of 100
        // experience.
        const char* sid;
        int level, experience, expected;
    } cases[] = {
        {"1", 1, 0, 2}, {"5", 1, 0, 1},  // 150 for level 2
        {"5", 1, 350, 4},  // 450: not yet the 600 of level 5
        {"1", 1, 99999, 19},  // the table's last level
        {"1", 7, 0, 7},  // a level is never taken back
    };
    // Each round writes a's kind, level and experience again and puts a new card in the bag,
    // because the round before changed the samurai and spent the card.
    for (const auto& c : cases) {
        player["samuri"]["a"]["sid"] = c.sid;
        player["samuri"]["a"]["lv"] = c.level;
        player["samuri"]["a"]["exp"] = c.experience;
        player["item"]["c1"] = JsonValue::parseString(R"({"iid": "7001", "num": 1})");
        const JsonValue reply = call(R"(["backpack.use_expcard", {"0": "c1"}, "a"])");
        ASSERT_EQ(reply["result"].intOrZero(), 1) << c.sid << " " << c.experience;
        // Experience is added in full even where the level cannot follow, as in the case that is
        // far past the top level.
        EXPECT_EQ(view()["samuri"]["a"]["exp"].intOrZero(), c.experience + 100);
        // Kind 5 at 450 experience: its levels start at 150, 300, 450 and 600, so it has just
        // reached level 4. The samurai at level 7 with 100 experience would be level 2 by the
        // table and keeps its 7.
        EXPECT_EQ(view()["samuri"]["a"]["lv"].intOrZero(), c.expected) << c.sid << " " << c.experience;
        EXPECT_EQ(reply["base_data"]["samuri"]["a"]["lv"].intOrZero(), c.expected);
    }
}

// The commander and the nine places share one "corp" record but are saved by two handlers, and
// each reply names only the keys its handler wrote.
TEST_F(SamuraiHandlersTest, LineupAndCommanderChangeOnlyTheirOwnPartOfTheCorp)
{
    // Formation 2001 is the only one owned, which the refusal for 2002 relies on.
    player["formation"] = JsonValue::parseString(R"({"2001": 3})");
    player["corp"] = JsonValue::parseString(
        R"({"formation": "2001", "leader": "a", "1": "", "2": "", "3": "", "4": "", "5": "a", "6": "",
            "7": "", "8": "", "9": ""})");

    // b is in none of the nine places, while the old commander a stands in place 5.
    JsonValue reply = call(R"(["samuraibase.set_commander", "b"])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["corp"]["leader"].stringOrEmpty(), "b");
    // From outside the lineup, the new commander takes the old one's place.
    EXPECT_EQ(view()["corp"]["5"].stringOrEmpty(), "b");
    // The two keys are the leader and place 5.
    EXPECT_EQ(reply["base_data"]["corp"].size(), 2u);
    EXPECT_EQ(reply["base_data"]["corp"]["5"].stringOrEmpty(), "b");
    // From inside it, the places stay.
    reply = call(R"(["samuraibase.set_commander", "b"])");
    // b already stands in place 5, so only the leader is answered.
    EXPECT_EQ(reply["base_data"]["corp"].size(), 1u);

    // Brings a back into the lineup at place 2 and leaves b, the commander, at 5.
    reply = call(R"(["hq.set_lineup", "2001", {"1": "", "2": "a", "3": "", "4": "", "5": "b", "6": "",
        "7": "", "8": "", "9": ""}])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["corp"]["2"].stringOrEmpty(), "a");
    EXPECT_EQ(view()["corp"]["5"].stringOrEmpty(), "b");
    EXPECT_EQ(view()["corp"]["leader"].stringOrEmpty(), "b");
    EXPECT_EQ(reply["base_data"]["corp"]["5"].stringOrEmpty(), "b");
    // The commander did not change through the lineup, so the reply must not mention him.
    EXPECT_FALSE(reply["base_data"]["corp"].hasMember("leader"));

    const JsonValue before = player;
    // The first two requests fail on the commander, the others on the lineup. In the one that
    // names a twice both places are valid by themselves, so the duplicate alone is at fault.
    for (const char* refused :
        {R"(["samuraibase.set_commander", "nobody"])", R"(["samuraibase.set_commander", ""])",
            R"(["hq.set_lineup", "2002", {"5": "a"}])",  // a formation the player lacks
            R"(["hq.set_lineup", "2001", {"5": "nobody"}])",
            R"(["hq.set_lineup", "2001", {"1": "a", "5": "a"}])",  // one samurai twice
            R"(["hq.set_lineup", "2001", "5"])"}) {
        EXPECT_EQ(call(refused)["result"].intOrZero(), 0) << refused;
        EXPECT_EQ(player, before) << refused;
    }
}

// An empty position comes as the game's copy of the lineup holds it: ""
// from the formation panel, "0" where the record had it (the game reads
// both as empty). Either is saved as "", and only a key naming no samurai
// of the player is refused.
TEST_F(SamuraiHandlersTest, AnEmptyPositionIsSavedWhateverMarkTheGameSendsForIt)
{
    player["formation"] = JsonValue::parseString(R"({"2001": 3})");
    // Kept apart from the player as a fresh copy for each round.
    const JsonValue corp = JsonValue::parseString(
        R"({"formation": "2001", "leader": "a", "1": "", "2": "", "3": "", "4": "", "5": "a", "6": "",
            "7": "", "8": "", "9": ""})");
    struct Case {
        const char* empty;  // what the positions without a samurai hold
        bool saved;
    };
    for (const Case& c : {Case {"", true}, Case {"0", true}, Case {"nobody", false}}) {
        SCOPED_TRACE(c.empty);
        // Without this the lineup saved by an earlier round would still have b in place 2, and the
        // last round could not show that its refusal left the place empty.
        player["corp"] = corp;
        JsonValue positions;
        // All nine places get the mark first, then 2 and 5 are overwritten, so seven places carry
        // it.
        for (int position = 1; position <= 9; ++position)
            positions[std::to_string(position)] = c.empty;
        positions["2"] = "b";  // a samurai dragged onto an empty place
        positions["5"] = "a";
        // Built as values rather than as text, because the positions differ from round to round.
        JsonBox::JsonArray request {JsonValue("hq.set_lineup"), JsonValue("2001"), positions};
        const JsonValue reply = call(JsonValue(request).toCompactString());
        EXPECT_EQ(reply["result"].intOrZero(), c.saved ? 1 : 0);
        // After a refusal place 2 still holds the "" of the starting lineup, although b itself was
        // a valid choice for it.
        EXPECT_EQ(view()["corp"]["2"].stringOrEmpty(), c.saved ? "b" : "");
        if (c.saved) {
            // For the mark "0" this shows the change to "": both the record and the reply must
            // carry the empty string, not the mark that was sent.
            EXPECT_EQ(view()["corp"]["1"].stringOrEmpty(), "");
            EXPECT_EQ(reply["base_data"]["corp"]["1"].stringOrEmpty(), "");
        }
    }
}

TEST_F(SamuraiHandlersTest, LockingSetsTheFlagAndAnswersItUnknownSamuraiRefused)
{
    // Lock first, then unlock: the 0 is checked against a flag that was just 1, so a handler that
    // can only set it would fail.
    for (int state : {1, 0}) {
        JsonValue reply = call(R"(["samurai.samurai_locked", "a", )" + std::to_string(state) + "]");
        EXPECT_EQ(reply["result"].intOrZero(), 1);
        EXPECT_EQ(view()["samuri"]["a"]["is_locked"].intOrZero(), state);
        EXPECT_EQ(reply["base_data"]["samuri"]["a"]["is_locked"].intOrZero(), state);
    }
    const JsonValue before = player;
    // A request without any arguments gets the same code as an unknown samurai.
    for (const char* refused :
        {R"(["samurai.samurai_locked", "nobody", 1])", R"(["samurai.samurai_locked"])"}) {
        JsonValue reply = call(refused);
        EXPECT_EQ(reply["result"].intOrZero(), 0) << refused;
        EXPECT_EQ(reply["data"].intOrZero(), 1002) << refused;
        EXPECT_EQ(player, before) << refused;
    }
}

TEST_F(SamuraiHandlersTest, EquippingPutsAnItemInTheSlotOfItsKindAndOffItsOldWearer)
{
    // Item 100001 belongs in slot 1 and item 200001 in slot 5.
    player["item"]["sword"] = JsonValue::parseString(R"({"iid": "100001", "num": 1, "lv": 1})");
    player["item"]["horse"] = JsonValue::parseString(R"({"iid": "200001", "num": 1, "lv": 1})");
    // b wears the sword at the start, so giving it to a must also take it from b; otherwise one
    // item would be worn twice.
    player["samuri"]["b"]["arm"] =
        JsonValue::parseString(R"({"1": "sword", "2": "", "3": "", "4": "", "5": ""})");
    // The subtype sent does not choose the slot: the item's kind does.
    JsonValue reply = call(R"(["samurai.samurai_equip", "a", "4", "sword"])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["samuri"]["a"]["arm"]["1"].stringOrEmpty(), "sword");
    EXPECT_EQ(view()["samuri"]["b"]["arm"]["1"].stringOrEmpty(), "");
    // Both samurai must be in the reply, or the client would go on showing the sword on b.
    EXPECT_EQ(reply["base_data"]["samuri"]["b"]["arm"]["1"].stringOrEmpty(), "");
    EXPECT_EQ(reply["base_data"]["samuri"]["a"]["arm"]["1"].stringOrEmpty(), "sword");
    reply = call(R"(["samurai.samurai_equip", "a", "5", "horse"])");
    EXPECT_EQ(view()["samuri"]["a"]["arm"]["5"].stringOrEmpty(), "horse");

    // Taking off goes by slot number, not by item, and leaves the other slots alone.
    reply = call(R"(["samurai.samurai_unload", "a", "1"])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["samuri"]["a"]["arm"]["1"].stringOrEmpty(), "");
    EXPECT_EQ(view()["samuri"]["a"]["arm"]["5"].stringOrEmpty(), "horse");

    const JsonValue before = player;
    // Equipping can fail on the item or on the samurai, taking off on the slot or on the samurai.
    // Slot 6 lies past the five there are.
    for (const char* refused : {R"(["samurai.samurai_equip", "a", "1", "c1"])",  // a card, no equipment
             R"(["samurai.samurai_equip", "nobody", "1", "sword"])",
             R"(["samurai.samurai_equip", "a", "1", "gone"])", R"(["samurai.samurai_unload", "a", "6"])",
             R"(["samurai.samurai_unload", "nobody", "1"])"}) {
        EXPECT_EQ(call(refused)["result"].intOrZero(), 0) << refused;
        EXPECT_EQ(player, before) << refused;
    }
}

// A samurai's figures follow what it wears: a sword of level 3 (15 + 2 × 2.5)
// with an evolution base of 2 adds 22 attack, a horse of level 2 (80 + 3)
// adds 83 hit points, and both leave with the item.
TEST_F(SamuraiHandlersTest, WornItemsAddTheirFiguresToTheSamuraiWearingThem)
{
    // Worth 22 attack: 15 + 2 × 2.5 = 20 for level 3, and 2 from the evolution.
    player["item"]["sword"] =
        JsonValue::parseString(R"({"iid": "100001", "num": 1, "lv": 3, "evolution": {"lv": 1, "base": 2}})");
    player["item"]["old"] = JsonValue::parseString(R"({"iid": "100001", "num": 1, "lv": 1})");
    player["item"]["horse"] = JsonValue::parseString(R"({"iid": "200001", "num": 1, "lv": 2})");
    // The stored figures already include what is worn: 15 of a's 100 attack come from the old
    // sword, and 22 of b's 80 from the good one.
    player["samuri"]["a"] = JsonValue::parseString(R"({"sid": "1", "lv": 2, "exp": 150, "atk": 100, "def": 50,
        "hp": 300, "mhp": 400, "arm": {"1": "old", "2": "", "3": "", "4": "", "5": ""}})");
    player["samuri"]["b"] = JsonValue::parseString(R"({"sid": "1", "lv": 2, "exp": 150, "atk": 80, "def": 40,
        "hp": 200, "mhp": 200, "arm": {"1": "sword", "2": "", "3": "", "4": "", "5": ""}})");
    // The steps run in this order on one record, so each row's figures start from the row before:
    // 107 is the 100 - 15 + 22 of the first step.
    struct Step {
        const char* request;
        int attackA, attackB, hpA, mostHpA;
        bool attackChanged;
    } steps[] = {
        // The sword leaves b; the old sword (15) comes off a.
        {R"(["samurai.samurai_equip", "a", "1", "sword"])", 100 - 15 + 22, 80 - 22, 300, 400, true},
        {R"(["samurai.samurai_equip", "a", "5", "horse"])", 107, 58, 383, 483, false},
        {R"(["samurai.samurai_unload", "a", "5"])", 107, 58, 300, 400, false},
        {R"(["samurai.samurai_unload", "a", "1"])", 85, 58, 300, 400, true},
    };
    // The last step ends at 85 and not at 100: the old sword went back to the bag in the first
    // step and nobody wears it now.
    for (const Step& step : steps) {
        const JsonValue reply = call(step.request);
        ASSERT_EQ(reply["result"].intOrZero(), 1) << step.request;
        EXPECT_EQ(view()["samuri"]["a"]["atk"].intOrZero(), step.attackA) << step.request;
        EXPECT_EQ(view()["samuri"]["b"]["atk"].intOrZero(), step.attackB) << step.request;
        // Current and most hit points move together by the horse's 83, from 300 and 400 to 383 and
        // 483 and back again.
        EXPECT_EQ(view()["samuri"]["a"]["hp"].intOrZero(), step.hpA) << step.request;
        EXPECT_EQ(view()["samuri"]["a"]["mhp"].intOrZero(), step.mostHpA) << step.request;
        // None of these items has defence, so it must stay as it was throughout.
        EXPECT_EQ(view()["samuri"]["a"]["def"].intOrZero(), 50) << step.request;
        // The client's copy learns the new figures from the reply.
        if (step.attackChanged)
            EXPECT_EQ(reply["base_data"]["samuri"]["a"]["atk"].intOrZero(), step.attackA) << step.request;
    }
}

TEST_F(SamuraiHandlersTest, MergingGivesThePreviewedExperienceAndUsesUpTheMaterials)
{
    // Target a (kind 1, rank 3); materials m (kind 2, rank 5, level 10)
    // and n (kind 1, level 4): 2952 and 681 as the panel previews them.
    player["samuri"]["m"] = JsonValue::parseString(R"({"sid": "2", "lv": 10, "exp": 900, "duty": ""})");
    player["samuri"]["n"] = JsonValue::parseString(R"({"sid": "1", "lv": 4, "exp": 300, "duty": ""})");
    // Free except for its lock, so its refusal further down can only come from that.
    player["samuri"]["held"] = JsonValue::parseString(R"({"sid": "1", "lv": 1, "duty": "", "is_locked": 1})");
    JsonValue reply = call(R"(["samuraibase.samurai_merge", "a", {"0": "m", "1": "n"}])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    // The target's own 150 and what the two materials bring, 3783 together.
    const int experience = 150 + 2952 + 681;
    EXPECT_EQ(view()["samuri"]["a"]["exp"].intOrZero(), experience);
    // The level is asked of the table with the new experience. Level 19, the last, starts at 1800,
    // so a is at the top from here on.
    EXPECT_EQ(view()["samuri"]["a"]["lv"].intOrZero(), tables.samuraiLevel("1", experience));
    EXPECT_FALSE(view()["samuri"].hasMember("m"));
    EXPECT_FALSE(view()["samuri"].hasMember("n"));
    EXPECT_EQ(reply["base_data"]["samuri"]["a"]["exp"].intOrZero(), experience);

    // Refused, changing nothing: a material locked, the target itself or of
    // no level; no material; no target; a target at the top level, which
    // the experience would not raise.
    player["samuri"]["low"] = JsonValue::parseString(R"({"sid": "1", "lv": 2, "exp": 150, "duty": ""})");
    player["samuri"]["top"] = JsonValue::parseString(R"({"sid": "1", "lv": 19, "exp": 4000, "duty": ""})");
    player["samuri"]["unborn"] = JsonValue::parseString(R"({"sid": "1", "lv": 0, "duty": ""})");
    const JsonValue before = player;
    // b is an acceptable material, so the last two cases can fail only on their target.
    const struct {
        const char* request;
        int code;
    } refusals[] = {
        {R"(["samuraibase.samurai_merge", "low", {"0": "held"}])", devserver::kErrorNotMaterial},
        {R"(["samuraibase.samurai_merge", "low", {"0": "low"}])", devserver::kErrorNotMaterial},
        {R"(["samuraibase.samurai_merge", "low", {"0": "unborn"}])", devserver::kErrorNotMaterial},
        {R"(["samuraibase.samurai_merge", "low", {}])", devserver::kErrorBadRequest},
        {R"(["samuraibase.samurai_merge", "nobody", {"0": "b"}])", devserver::kErrorBadRequest},
        {R"(["samuraibase.samurai_merge", "top", {"0": "b"}])", devserver::kErrorSamuraiTopLevel},
    };
    // The "top" record relies on 19 being the last level.
    ASSERT_EQ(tables.samuraiTopLevel(), 19);
    for (const auto& refusal : refusals) {
        const JsonValue reply = call(refusal.request);
        EXPECT_EQ(reply["result"].intOrZero(), 0) << refusal.request;
        EXPECT_EQ(reply["data"].intOrZero(), refusal.code) << refusal.request;
        EXPECT_EQ(player, before) << refusal.request;
    }
}

TEST_F(SamuraiHandlersTest, EvolvingUsesAFreeSamuraiOfEachKindAndChargesTheRecipe)
{
    // Recipe 1 (kinds 1 and 3 into 5, 5000 coins) is open; recipe 2 closed.
    player["samuri"]["c"] = JsonValue::parseString(R"({"sid": "3", "lv": 1, "duty": ""})");
    // Each call below is given this moment, at which the first recipe is open and the second is
    // not.
    const long long march2024 = 1709265600;
    JsonValue reply = call(R"(["samurai.samurai_evolution", "1"])", march2024);
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    // 10500 - 5000.
    EXPECT_EQ(view()["user"]["coin"].intOrZero(), 5500);
    EXPECT_FALSE(view()["samuri"].hasMember("a"));
    EXPECT_FALSE(view()["samuri"].hasMember("c"));
    // The new samurai's key is made by the server and cannot be known here, so it is found by its
    // kind. If none was added the key stays empty and the length check fails.
    std::string result;
    for (const auto& samurai : view()["samuri"].objectOrEmpty())
        if (samurai.second["sid"].stringOrEmpty() == "5")
            result = samurai.first;
    EXPECT_EQ(result.size(), 24u);
    EXPECT_TRUE(reply["base_data"]["samuri"].hasMember(result));

    const JsonValue before = player;
    EXPECT_EQ(call(R"(["samurai.samurai_evolution", "2"])", march2024)["data"].intOrZero(), 5002);  // closed
    // The 5500 coins left would still pay the 5000, so the code must name the missing materials:
    // only b, of kind 2, and the new samurai of kind 5 remain.
    EXPECT_EQ(call(R"(["samurai.samurai_evolution", "1"])", march2024)["data"].intOrZero(),
        5003);  // no free material left
    EXPECT_EQ(player, before);
}

TEST_F(SamuraiHandlersTest, TutorialProgressIsKeptAndNonsenseRefused)
{
    JsonValue reply = call(R"(["tutorial.save_progress", {"tutorial": 3}])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["tutorial"]["tutorial"].intOrZero(), 3);
    EXPECT_EQ(reply["base_data"]["tutorial"]["tutorial"].intOrZero(), 3);

    const JsonValue before = player;
    // A negative step, a number sent as a string, and no step at all. The saved 3 must survive
    // each of them.
    for (const char* refused : {R"(["tutorial.save_progress", {"tutorial": -1}])",
             R"(["tutorial.save_progress", {"tutorial": "3"}])", R"(["tutorial.save_progress"])"}) {
        EXPECT_EQ(call(refused)["result"].intOrZero(), 0) << refused;
        EXPECT_EQ(player, before) << refused;
    }
}

TEST_F(SamuraiHandlersTest, AFeatureIntroductionSeenIsMergedBesideTheProgress)
{
    // Saved first so that there is something the next call could overwrite.
    ASSERT_EQ(call(R"(["tutorial.save_progress", {"tutorial": 3}])")["result"].intOrZero(), 1);
    JsonValue reply = call(R"(["tutorial.save_progress", {"dojo": 1}])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(reply["base_data"]["tutorial"]["dojo"].intOrZero(), 1);
    EXPECT_EQ(view()["tutorial"]["dojo"].intOrZero(), 1);
    // The keys sent are merged into the record; storing the object as sent would have dropped this
    // one.
    EXPECT_EQ(view()["tutorial"]["tutorial"].intOrZero(), 3) << "the progress stays";

    const JsonValue before = player;
    // The last request has one good key and one bad one. All of it is refused, so "lab" must not
    // be saved either.
    for (const char* refused :
        {R"(["tutorial.save_progress", {}])", R"(["tutorial.save_progress", {"lab": "1"}])",
            R"(["tutorial.save_progress", {"lab": 1, "arena": -1}])"}) {
        EXPECT_EQ(call(refused)["result"].intOrZero(), 0) << refused;
        EXPECT_EQ(player, before) << refused;
    }
}

TEST_F(SamuraiHandlersTest, SacrificeGivesTheKindsExchangeAndRefusesWhatIsNotFree)
{
    // Kind 1 (rarity 3) is worth 500, kind 7 (rarity 1) 100.
    player["samuri"]["c"] = JsonValue::parseString(R"({"sid": "7", "lv": 1, "duty": ""})");
    // Three reasons for not being free, one samurai each: this one is locked, the next has a duty,
    // and b stands in the lineup although its own duty is empty.
    player["samuri"]["held"] = JsonValue::parseString(R"({"sid": "7", "lv": 1, "duty": "", "is_locked": 1})");
    player["samuri"]["posted"] = JsonValue::parseString(R"({"sid": "7", "lv": 1, "duty": "dojo"})");
    player["corp"] = JsonValue::parseString(R"({"4": "b"})");
    const JsonValue before = player;
    // In the first request a could be given up but comes with a locked one: one bad entry refuses
    // the whole list, and a must still be there.
    for (const char* refused : {R"(["samuraibase.samurai_sacrifice", {"0": "a", "1": "held"}])",
             R"(["samuraibase.samurai_sacrifice", {"0": "posted"}])",
             R"(["samuraibase.samurai_sacrifice", {"0": "b"}])",
             R"(["samuraibase.samurai_sacrifice", {"0": "nobody"}])",
             R"(["samuraibase.samurai_sacrifice", {}])"}) {
        EXPECT_EQ(call(refused)["result"].intOrZero(), 0) << refused;
        EXPECT_EQ(player, before) << refused;
    }
    const JsonValue reply = call(R"(["samuraibase.samurai_sacrifice", {"0": "c", "1": "a", "2": "c"}])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    // Counting c twice would give 1350 instead of 1250.
    EXPECT_EQ(view()["user"]["sore"].intOrZero(), 650 + 500 + 100) << "a samurai named twice counts once";
    EXPECT_FALSE(view()["samuri"].hasMember("a"));
    EXPECT_FALSE(view()["samuri"].hasMember("c"));
    EXPECT_EQ(reply["base_data"]["user"]["sore"].intOrZero(), 1250);
    EXPECT_EQ(reply["base_data"]["user"]["coin"].intOrZero(), 10500) << "the whole user answered";
    // A samurai given up is answered as null under its key, like a spent card.
    EXPECT_TRUE(reply["base_data"]["samuri"]["a"].holdsNull());
}

TEST_F(SamuraiHandlersTest, AdvancingTakesAFreeSamuraiOfTheKindOrACardUpToFive)
{
    // All but "other" are of kind 2, the target's kind, and they differ in how far they are
    // advanced: "ahead" stands above t's 0 and "top" is at the limit of 5.
    player["samuri"] = JsonValue::parseString(R"({
        "t": {"sid": "2", "lv": 9, "duty": "", "promotion": 0, "led": 89, "pow": 87, "int": 83},
        "m": {"sid": "2", "lv": 1, "duty": "", "promotion": 0},
        "ahead": {"sid": "2", "lv": 1, "duty": "", "promotion": 3},
        "other": {"sid": "1", "lv": 1, "duty": ""},
        "top": {"sid": "2", "lv": 1, "duty": "", "promotion": 5}})");
    player["item"] = JsonValue::parseString(
        R"({"card": {"iid": "800014", "num": 2}, "scroll": {"iid": "61002", "num": 1}})");
    const JsonValue before = player;
    // Refused in turn: a material advanced further than the target, one of another kind, the
    // target as its own material, no target, and a target at the limit, which neither a samurai
    // nor a card can raise.
    for (const char* refused : {R"(["samurai.advance", "t", "ahead"])",
             R"(["samurai.advance", "t", "other"])", R"(["samurai.advance", "t", "t"])",
             R"(["samurai.advance", "nobody", "m"])", R"(["samurai.advance", "top", "m"])",
             R"(["backpack.use_item", "card", {"samurai_uuid": "top"}])"}) {
        EXPECT_EQ(call(refused)["result"].intOrZero(), 0) << refused;
        EXPECT_EQ(player, before) << refused;
    }
    JsonValue reply = call(R"(["samurai.advance", "t", "m"])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["samuri"]["t"]["promotion"].intOrZero(), 1);
    // Each level adds its gains of the promotion table (rarity 5) to the
    // figures, as the advancement panel shows them.
    auto figures = [this] {
        // Reads the record afresh at each call, so the same lambda serves before and after the
        // cards.
        const JsonValue& t = view()["samuri"]["t"];
        return std::vector<int> {t["led"].intOrZero(), t["pow"].intOrZero(), t["int"].intOrZero()};
    };
    // From 89, 87 and 83 the first level adds 8, 10 and 6.
    EXPECT_EQ(figures(), (std::vector<int> {97, 97, 89}));
    EXPECT_FALSE(view()["samuri"].hasMember("m"));
    EXPECT_TRUE(reply["base_data"]["samuri"]["m"].holdsNull());

    // Two cards, one level each, counted down by what the stack has left.
    for (int left : {1, 0}) {
        reply = call(R"(["backpack.use_item", "card", {"samurai_uuid": "t"}])");
        EXPECT_EQ(reply["result"].intOrZero(), 1);
        // After the second card the entry is gone, and a missing number also reads as 0; the check
        // after the loop tells the two apart.
        EXPECT_EQ(view()["item"]["card"]["num"].intOrZero(), left);
    }
    EXPECT_EQ(view()["samuri"]["t"]["promotion"].intOrZero(), 3);
    // Levels 2 and 3 together add 22, 27 and 18 to the figures of level 1.
    EXPECT_EQ(figures(), (std::vector<int> {119, 124, 107}));
    EXPECT_FALSE(view()["item"].hasMember("card")) << "the last card takes the entry out";
    // A troop scroll used on a samurai still goes to the troop tree.
    call(R"(["backpack.use_item", "scroll", {"samurai_uuid": "t"}])");
    // Still 3, where a scroll taken for a card would have made it 4.
    EXPECT_EQ(view()["samuri"]["t"]["promotion"].intOrZero(), 3);
}

TEST_F(SamuraiHandlersTest, ACollectionEntryShownIsNoLongerNew)
{
    // The flag starts at 1 and the count at 2, so clearing one and leaving the other alone can
    // both be seen.
    player["samurai_collect"] = JsonValue::parseString(R"({"k1": {"sid": "1", "is_show": 1, "num": 2}})");
    const JsonValue reply = call(R"(["samurai.samurai_collect_show", "k1"])");
    EXPECT_EQ(reply["result"].intOrZero(), 1);
    EXPECT_EQ(view()["samurai_collect"]["k1"]["is_show"].intOrZero(), 0);
    EXPECT_EQ(view()["samurai_collect"]["k1"]["num"].intOrZero(), 2);
    EXPECT_EQ(reply["base_data"]["samurai_collect"]["k1"]["is_show"].intOrZero(), 0);
    const JsonValue before = player;
    // An unknown key must be refused without creating an entry for it, which the comparison with
    // the snapshot would show.
    EXPECT_EQ(call(R"(["samurai.samurai_collect_show", "k9"])")["result"].intOrZero(), 0);
    EXPECT_EQ(player, before);
}

}  // namespace
