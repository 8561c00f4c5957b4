// What a battle record may hold: a record past the bounds plays as an empty
// one, at once; a real record plays as before, and its queue of round
// portraits reads the portrait layout once per samurai, not once per round.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "game/battle/battle_kit.h"
#include "game/battle/replay/BattleRecordBounds.h"
#include "game/battle/replay/BattleTables.h"
#include "game/ui/lists/HGHList.h"

using namespace battletest;
using namespace engine;
using JsonBox::JsonValue;

namespace {

// Numbers 1 … count as a JSON list.
std::string numbers(int count)
{
    // A count of 3 gives "[1,2,3]" and a count of 0 gives "[]", since the comma goes before each
    // number but the first.
    std::string list = "[";
    for (int i = 0; i < count; ++i)
        list += (i ? "," : "") + std::to_string(i + 1);
    return list + "]";
}

// A record of `rounds` copies of `round`.
JsonValue recordOf(const std::string& round, int rounds)
{
    // The copies are joined as text and parsed once at the end, so `round` must itself be valid
    // JSON. Two copies of X become [X,X].
    std::string run = "[";
    for (int i = 0; i < rounds; ++i)
        run += (i ? "," : "") + round;
    return JsonValue::parseString(R"({"base": {"run": )" + run + "]}}");
}

// A round in which unit 0 acts on unit 3 and whose "c" holds nine lists, all empty except the one
// at index `entry`. `list` is pasted in as JSON text: roundWith(2, "[1]") gives "c":
// [[],[],[1],[],[],[],[],[],[]]. An `entry` outside 0 to 8 leaves all nine empty.
std::string roundWith(int entry, const std::string& list)
{
    std::string c = "[";
    for (int i = 0; i < 9; ++i)
        c += std::string(i ? "," : "") + (i == entry ? list : "[]");
    return R"({"u": [[0], [3]], "c": )" + c + "]}";
}

// Each refused case breaks a single bound by one, so a failure points at the list whose check is
// wrong; the matching cases at the bound guard against a check that refuses too early.
TEST(BattleRecordBounds, ListsPastTheirBoundsRefuseTheRecord)
{
    // The unit bound is tried on both lists of "u" and on "c" entries 3, 5, 6, 7 and 8. The step
    // bound is tried on entries 0, 1, 2 and 4 and on the inner lists of entry 3, which is a list
    // of lists and so has a bound at each level.
    const int units = BattleRecordBounds::kMaxUnitsPerList;
    const int steps = BattleRecordBounds::kMaxStepsPerList;
    // Index -1 matches no entry, so the list text is never used.
    const std::string plain = roundWith(-1, "");
    const struct {
        const char* name;
        JsonValue record;
        bool accepted;
    } cases[] = {
        {"thirty rounds", recordOf(plain, 30), true},
        {"rounds at the bound", recordOf(plain, BattleRecordBounds::kMaxRounds), true},
        {"a round too many", recordOf(plain, BattleRecordBounds::kMaxRounds + 1), false},
        {"acting units at the bound", recordOf(R"({"u": [)" + numbers(units) + ", [3]]}", 2), true},
        {"an acting unit too many", recordOf(R"({"u": [)" + numbers(units + 1) + ", [3]]}", 2), false},
        {"a target too many", recordOf(R"({"u": [[0], )" + numbers(units + 1) + "]}", 2), false},
        {"team skills at the bound", recordOf(roundWith(2, numbers(steps)), 2), true},
        {"a team skill too many", recordOf(roundWith(2, numbers(steps + 1)), 2), false},
        {"a cast too many", recordOf(roundWith(0, numbers(steps + 1)), 2), false},
        {"an opponent's cast too many", recordOf(roundWith(1, numbers(steps + 1)), 2), false},
        {"an on-hit skill too many", recordOf(roundWith(4, numbers(steps + 1)), 2), false},
        {"a target's skills too many", recordOf(roundWith(3, "[[]," + numbers(steps + 1) + "]"), 2), false},
        {"target skill lists too many", recordOf(roundWith(3, numbers(units + 1)), 2), false},
        {"HP changes too many", recordOf(roundWith(6, numbers(units + 1)), 2), false},
        {"counters too many", recordOf(roundWith(5, numbers(units + 1)), 2), false},
        {"cast changes too many", recordOf(roundWith(7, numbers(units + 1)), 2), false},
        {"after-hit changes too many", recordOf(roundWith(8, numbers(units + 1)), 2), false},
        // The battle reads what is not a list as an empty one.
        {"no record", JsonValue(), true},
        {"rounds not a list", JsonValue::parseString(R"({"base": {"run": {"0": 1}}})"), true},
        {"rounds not objects", JsonValue::parseString(R"({"base": {"run": [1, "x", null, []]}})"), true},
        {"lists not lists", recordOf(R"({"u": 5, "c": {"2": [1]}})", 2), true},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that the reason given for one record cannot carry over to
        // the next.
        std::string why;
        EXPECT_EQ(BattleRecordBounds::accepts(c.record, &why), c.accepted) << c.name;
        // The reason must be empty exactly when the record is accepted: a refusal without a reason
        // fails here, and so does an accepted record that leaves one.
        EXPECT_EQ(why.empty(), c.accepted) << c.name << ": " << why;
    }
}

class BattleBoundsTest : public BattleTest {
protected:
    // The times the portrait layout was read while `run` ran.
    template <class Run> int portraitLoads(Run run)
    {
        // gtest allows one stdout capture at a time, so `run` must not start its own. The count
        // relies on the layout's file name being printed when it is read.
        testing::internal::CaptureStdout();
        run();
        const std::string out = testing::internal::GetCapturedStdout();
        int loads = 0;
        // The search resumes one character past the last match, so several mentions on one line
        // are each counted.
        for (std::size_t at = out.find("hud_b_role_item.ccbi"); at != std::string::npos;
             at = out.find("hud_b_role_item.ccbi", at + 1))
            ++loads;
        return loads;
    }
    CCNode* queue()
    {
        // Null as long as the panel or its queue does not exist; callers assert on it before
        // reading the children.
        return panel() && panel()->_samuriQueue ? panel()->_samuriQueue->getContainer() : nullptr;
    }
};

// One round more than the bound (copies of a real round): the record is
// refused as the battle starts, no round is queued, and the result follows
// the opening.
TEST_F(BattleBoundsTest, ARecordOneRoundOverTheBoundIsRefusedAtOnce)
{
    fixtures::BattleRecord record = fixtures::fightBattle(fixtures::sampleBattle(2, 3, 5));
    ASSERT_FALSE(record.description.rounds.empty());
    // Taken as a copy, because assign() below replaces the very elements a reference would point
    // into.
    const fixtures::BattleRound round = record.description.rounds[0];
    // Only the rounds change, so the end HP stored in the record's units no longer fits them and
    // is not checked in this test.
    record.description.rounds.assign(BattleRecordBounds::kMaxRounds + 1, round);
    prepare(record);
    int loads = 0;
    // A failed ASSERT inside the lambda leaves only the lambda, so the capture is still closed and
    // the test body goes on to its own checks.
    loads = portraitLoads([&] {
        ASSERT_NE(startBattle(), nullptr);
        // The comparison is "at least playing" because, with no rounds left, the same tick already
        // moves on to the finishing state; waiting for the playing state exactly would miss it.
        ASSERT_TRUE(stepUntil([&] { return core->_state >= BattleCore::kStatePlaying; }, 1000));
    });
    EXPECT_EQ(core->_roundCount, 0);
    EXPECT_EQ(loads, 0);
    ASSERT_NE(queue(), nullptr);
    EXPECT_EQ(queue()->getChildrenCount(), 0u);
    EXPECT_LE(playToEnd(10), 2) << "the result comes at the next ticks";
    EXPECT_EQ(core->_state, BattleCore::kStateFinished);
    EXPECT_NE(hud()->getChildByTag(BattleHud::kResultTag), nullptr);
}

// A real thirty-round battle: one layout read per samurai whose portrait the
// queue shows, every round an item like its samurai's first, and the battle
// ends with the HP its rounds leave.
TEST_F(BattleBoundsTest, ARealRecordPlaysWithOnePortraitLayoutPerSamurai)
{
    const fixtures::BattleRecord record = fixtures::fightBattle(fixtures::sampleBattle(3, 30, 11));
    // Guards the premise of the test: with few rounds, samurai might hardly repeat and the layout
    // count would prove little.
    ASSERT_GE(record.roundsPlayed, 20);
    prepare(record);
    int loads = 0;
    loads = portraitLoads([&] {
        ASSERT_NE(startBattle(), nullptr);
        ASSERT_TRUE(stepUntil([&] { return core->_state >= BattleCore::kStatePlaying; }, 1000));
    });
    const int rounds = core->_roundCount;
    EXPECT_EQ(rounds, static_cast<int>(record.description.rounds.size()));
    ASSERT_NE(queue(), nullptr);
    // Cast rounds have a child here too, so the count equals the rounds and a child's tag is its
    // round's index.
    ASSERT_EQ(queue()->getChildrenCount(), static_cast<unsigned int>(rounds));

    // The portrait of each round, as the core names it.
    std::map<std::string, int> firstRound;
    int portraits = 0;
    for (int r = 0; r < rounds; ++r) {
        const JsonValue& round = core->record()["base"]["run"][static_cast<std::size_t>(r)];
        // Entries 0 and 1 of "c" hold the casts of the two sides; such a round shows no portrait,
        // so it adds nothing to the expected reads.
        if (round["c"][0].size() > 0 || round["c"][1].size() > 0)
            continue;
        SamuriUnit* acting = unit(round["u"][0][0].intOrZero());
        ASSERT_NE(acting, nullptr);
        // The map is keyed on this table value and not on the unit, so two units with the same
        // value share one entry and one expected read.
        const std::string name =
            tableRow(DatModule::sharedDatModule()->_samuriBase, acting->_samuraiId)["Samurai_Ani2"]
                .stringOrEmpty();
        ASSERT_FALSE(name.empty());
        ++portraits;
        CCNode* item = queue()->getChildByTag(r);
        ASSERT_NE(item, nullptr);
        CCSprite* picture = dynamic_cast<CCSprite*>(nodeAt(item, {2})->getChildren()->objectAtIndex(0));
        ASSERT_NE(picture, nullptr);
        EXPECT_NE(picture->getTexture(), nullptr);
        // emplace() leaves an existing entry alone, so the map keeps the first round of each name.
        // `second` is true only for that first round, which has nothing earlier to be compared
        // with.
        const auto first = firstRound.emplace(name, r);
        if (first.second)
            continue;
        SCOPED_TRACE("round " + std::to_string(r) + " against round " + std::to_string(first.first->second));
        CCNode* model = queue()->getChildByTag(first.first->second);
        EXPECT_TRUE(item->getContentSize().equals(model->getContentSize()));
        EXPECT_EQ(static_cast<CCSprite*>(item)->getTexture(), static_cast<CCSprite*>(model)->getTexture());
        // Sprites can share a texture and show different parts of it, so the same texture alone
        // would not prove the same picture.
        EXPECT_TRUE(static_cast<CCSprite*>(item)->getTextureRect().equals(
            static_cast<CCSprite*>(model)->getTextureRect()));
        EXPECT_TRUE(nodeAt(item, {2})->getPosition().equals(nodeAt(model, {2})->getPosition()));
        // Not checked for null here: the model's own pass through this loop already asserted that
        // its picture is a sprite.
        CCSprite* modelPicture = dynamic_cast<CCSprite*>(nodeAt(model, {2})->getChildren()->objectAtIndex(0));
        EXPECT_EQ(picture->getTexture(), modelPicture->getTexture());
    }
    // Without a repeated samurai the next check would also hold for one read per round. With 3
    // names over 20 portrait rounds it tells 3 reads from 20.
    EXPECT_GT(portraits, static_cast<int>(firstRound.size())) << "some samurai act in several rounds";
    EXPECT_EQ(loads, static_cast<int>(firstRound.size()));

    playToEnd(40000);
    ASSERT_EQ(core->_state, BattleCore::kStateFinished);
    ASSERT_EQ(unitCount(), static_cast<int>(record.units.size()));
    // Units are matched by index, which needs the battle to build them in the order of the
    // record's units.
    for (int i = 0; i < unitCount(); ++i)
        EXPECT_EQ(unit(i)->_hp, record.units[static_cast<std::size_t>(i)].endHp) << "unit " << i;
}

}  // namespace
