// Records the fixture writer fought, replayed headless by the tests' replay
// helper: the battle ends with the HP and corps totals the writer predicted
// from the rounds, and the same record replays to the same trace.
#include <gtest/gtest.h>

#include <string>

#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "game/battle/hud/BattleHud.h"
#include "game/battle/replay/BattleCore.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"
#include "support/battle_replay.h"
#include "support/scene_fixture.h"
#include "tools/fixtures/BattleRecords.h"
#include "tools/fixtures/Files.h"

using JsonBox::JsonValue;

namespace {

// Gives each test its own temporary folder and a fresh data module, and replays records through
// them.
class BattleRecordReplayTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        // An ASSERT that fails in the base SetUp returns only from that function, so the failure
        // has to be looked for here.
        if (HasFatalFailure())
            return;
        ASSERT_FALSE(vmtest::defaultGameContentDir().empty());
        // Drops tables cached by an earlier test, so that the module is built again for this one.
        DatModule::purgeSharedDatModule();
    }
    void TearDown() override
    {
        // The scene is torn down first, while the data module and the resource paths are still in
        // place.
        SceneTest::TearDown();
        DatModule::purgeSharedDatModule();
        engine::CCFileUtilsDesktop::setResourceRoot("");
        engine::CCFileUtilsDesktop::setWritablePath("");
    }

    // The record is written out as text and parsed again, so the replay runs on what the JSON
    // carries and not on the writer's structures. Every call prepares the same two folders anew,
    // which lets one test replay several records. The check is an EXPECT because ASSERT cannot be
    // used in a function that returns a value.
    vmtest::BattleReplay replay(const fixtures::BattleRecord& record,
        fixtures::BattleDamage damage = fixtures::BattleDamage::None,
        vmtest::BattleReplayOptions options = {})
    {
        EXPECT_TRUE(vmtest::prepareBattleFolders(dir.file("res"), dir.file("writable"), record));
        return vmtest::replayBattle(
            driver, JsonValue::parseString(fixtures::battleRecordText(record, damage)), options);
    }

    fixtures::TempDir dir;
};

fixtures::BattleUnit unit(int slot, int hp, int atk, std::vector<int> skills = {})
{
    fixtures::BattleUnit u;
    u.slot = slot;
    // Slot 4 gives samurai "14" and troop "22"; slot 8 gives "18" and "23". Troops cycle through
    // 21 to 23.
    u.samurai = std::to_string(10 + slot);
    u.troop = std::to_string(21 + slot % 3);
    u.hp = hp;
    u.atk = atk;
    u.skills = std::move(skills);
    return u;
}

TEST_F(BattleRecordReplayTest, FoughtRecordsEndWithThePredictedHpAndResult)
{
    struct Case {
        const char* name;
        fixtures::BattleDescription description;
    };
    std::vector<Case> cases;
    cases.push_back({"every kind of round", fixtures::sampleBattle(3, 8, 4)});
    fixtures::BattleDescription boss;
    boss.player.units = {unit(1, 300, 120, {1003}), unit(4, 260, 100, {1005})};
    boss.opponent.units = {unit(2, 120, 30, {1004}), unit(5, 150, 30), unit(8, 400, 20)};
    // The boss is the middle opponent, so the battle can end while others of its side still stand.
    boss.opponent.units[1].boss = true;
    cases.push_back({"a boss falls", boss});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fixtures::BattleRecord record = fixtures::fightBattle(c.description);
        const vmtest::BattleReplay played = replay(record);
        ASSERT_TRUE(played.finished) << "stopped in state " << played.frames.back().state;
        const vmtest::BattleFrame& last = played.frames.back();
        EXPECT_TRUE(last.resultShown);
        ASSERT_EQ(last.units.size(), record.units.size());
        int totals[2] = {0, 0};
        for (size_t i = 0; i < record.units.size(); ++i) {
            EXPECT_EQ(last.units[i].hp, record.units[i].endHp) << "unit " << i;
            EXPECT_EQ(last.units[i].maxHp, record.units[i].maxHp) << "unit " << i;
            // Compared both ways: a fallen unit shows no soldier, and a unit with any HP left
            // shows at least one.
            EXPECT_EQ(last.units[i].standing == 0, record.units[i].endHp == 0) << "unit " << i;
            totals[record.units[i].side] += record.units[i].endHp;
        }
        // The label reads "current/maximum", so "150/300" is cut to "150". Labels 113 and 213
        // belong to sides 0 and 1.
        EXPECT_EQ(last.labels.at(113).substr(0, last.labels.at(113).find('/')), std::to_string(totals[0]));
        EXPECT_EQ(last.labels.at(213).substr(0, last.labels.at(213).find('/')), std::to_string(totals[1]));
        EXPECT_EQ(last.timeScale, 1.0f);
    }
}

TEST_F(BattleRecordReplayTest, TheSameRecordReplaysToTheSameTrace)
{
    const fixtures::BattleRecord record = fixtures::fightBattle(fixtures::sampleBattle(2, 4, 8));
    const vmtest::BattleReplay first = replay(record);
    // A different battle runs between the two replays, so state left behind by it would show up as
    // a difference in the second trace.
    const vmtest::BattleReplay other = replay(fixtures::fightBattle(fixtures::sampleBattle(3, 3, 9)));
    const vmtest::BattleReplay second = replay(record);
    ASSERT_TRUE(first.finished);
    ASSERT_TRUE(other.finished);
    // Equal lengths come first, because the loop indexes both traces by the first one's size.
    ASSERT_EQ(first.frames.size(), second.frames.size());
    for (size_t i = 0; i < first.frames.size(); ++i)
        ASSERT_TRUE(first.frames[i] == second.frames[i]) << "frame " << i;
}

}  // namespace
