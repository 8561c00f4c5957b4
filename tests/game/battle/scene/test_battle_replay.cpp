// A battle is a replay: the same record gives the same battle frame by frame,
// whatever ran before it; a damaged record still reaches its result; the
// game reaches the battle through its scene factory.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/scene/CCScheduler.h"
#include "engine/text/CCLabelTTF.h"
#include "game/battle/hud/BMResult.h"
#include "game/battle/hud/BattleHud.h"
#include "game/battle/replay/BattleCore.h"
#include "game/battle/replay/SamuriUnit.h"
#include "game/battle/scene/BattleScene.h"
#include "game/flow/GameNavigation.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/panels/PanelLoaders.h"
#include "support/battle_replay.h"
#include "support/gl_context.h"
#include "support/panel_kit.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

class BattleReplayTest : public vmtest::PanelTest {
protected:
    void TearDown() override
    {
        PanelTest::TearDown();
        CCFileUtilsDesktop::setWritablePath("");
    }
    void prepare(const fixtures::BattleRecord& record,
        const fixtures::BattleContentOptions& options = fixtures::BattleContentOptions())
    {
        ASSERT_TRUE(vmtest::prepareBattleFolders(dir.file("res"), dir.file("writable"), record, options));
    }
    static JsonValue recordOf(
        const fixtures::BattleRecord& record, fixtures::BattleDamage damage = fixtures::BattleDamage::None)
    {
        return JsonValue::parseString(fixtures::battleRecordText(record, damage));
    }

    // The trace of a whole battle and the frame buffer at a few frames.
    struct Pictured {
        vmtest::BattleReplay replay;
        std::vector<std::vector<uint8_t>> pictures;
    };
    Pictured replayPictured(const fixtures::BattleRecord& record)
    {
        Pictured out;
        vmtest::BattleReplayOptions options;
        options.seed = 5;
        options.framesAfterFinish = 60;  // the result panel's shake
        options.afterFrame = [&](int frame, const vmtest::BattleFrame&) {
            if (frame == 20 || frame == 90 || frame == 200 || frame == 400)
                out.pictures.push_back(vmtest::readFramebuffer().rgba);
        };
        out.replay = vmtest::replayBattle(driver, recordOf(record), options);
        return out;
    }
    static void expectSame(const Pictured& a, const Pictured& b)
    {
        ASSERT_EQ(a.replay.frames.size(), b.replay.frames.size());
        for (size_t i = 0; i < a.replay.frames.size(); ++i)
            ASSERT_TRUE(a.replay.frames[i] == b.replay.frames[i]) << "frame " << i;
        ASSERT_EQ(a.pictures.size(), b.pictures.size());
        for (size_t i = 0; i < a.pictures.size(); ++i)
            EXPECT_TRUE(a.pictures[i] == b.pictures[i]) << "picture " << i;
    }
};

TEST_F(BattleReplayTest, TheSameRecordPlaysTheSameBattleFrameByFrame)
{
    const fixtures::BattleRecord record = fixtures::fightBattle(fixtures::sampleBattle(3, 6, 11));
    prepare(record);
    const Pictured first = replayPictured(record);
    ASSERT_TRUE(first.replay.finished);
    EXPECT_EQ(first.pictures.size(), 4u);
    // The battle moved: HP fell, texts rose and the result came up.
    EXPECT_FALSE(first.replay.frames.front().units == first.replay.frames.back().units);
    EXPECT_TRUE(first.replay.frames.back().resultShown);
    EXPECT_TRUE(std::any_of(first.replay.frames.begin(), first.replay.frames.end(),
        [](const vmtest::BattleFrame& f) { return !f.texts.empty(); }));

    const Pictured second = replayPictured(record);
    expectSame(first, second);

    // Another battle in between changes nothing.
    const fixtures::BattleRecord other = fixtures::fightBattle(fixtures::sampleBattle(2, 3, 5));
    prepare(other);
    EXPECT_TRUE(vmtest::replayBattle(driver, recordOf(other)).finished);
    prepare(record);
    const Pictured third = replayPictured(record);
    expectSame(first, third);
}

// The HP the record's rounds leave is what the battle shows at the end, and
// the result panel shows the record's result; the screen shakes 0.8 s after
// it and stands still again.
TEST_F(BattleReplayTest, TheEndAgreesWithTheRecord)
{
    const fixtures::BattleRecord record = fixtures::fightBattle(fixtures::sampleBattle(3, 5, 3));
    prepare(record);
    vmtest::BattleReplayOptions options;
    options.framesAfterFinish = 90;
    bool shaken = false;
    options.beforeFrame = [&](int, BattleCore* core) {
        shaken = shaken ||
            (core && core->_state == BattleCore::kStateFinished &&
                (core->getPositionX() != 0.0f || core->getPositionY() != 0.0f));
    };
    const vmtest::BattleReplay replay = vmtest::replayBattle(driver, recordOf(record), options);
    ASSERT_TRUE(replay.finished);
    const vmtest::BattleFrame& last = replay.frames.back();
    ASSERT_EQ(last.units.size(), record.units.size());
    for (size_t i = 0; i < last.units.size(); ++i)
        EXPECT_EQ(last.units[i].hp, record.units[i].endHp) << "unit " << i;
    EXPECT_TRUE(shaken);
    BattleCore* core = vmtest::battleCoreOf(director->getRunningScene());
    ASSERT_NE(core, nullptr);
    EXPECT_FLOAT_EQ(core->getPositionX(), 0.0f);
    EXPECT_FLOAT_EQ(core->getPositionY(), 0.0f);
    BMResult* result = dynamic_cast<BMResult*>(core->_hud->getChildByTag(BattleHud::kResultTag));
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(
        result->_labelLostCount->getString(), std::to_string(record.description.result.lost).c_str());
    EXPECT_STREQ(
        result->_labelKillCount->getString(), std::to_string(record.description.result.kill).c_str());
}

// A skip ends the replay where it stands and the rounds it leaves out land at
// once: wherever it comes (before the first round, before or after a round's
// hits, in a round's pause, amid a cast round's steps, in the last round),
// the field ends with the HP the record ends with, so the bars agree with
// the losses and kills of the result.
TEST_F(BattleReplayTest, ASkippedBattleEndsOnTheFieldAsTheRecordEnds)
{
    const fixtures::BattleRecord record = fixtures::fightBattle(fixtures::sampleBattle(3, 6, 11));
    const std::vector<fixtures::BattleRound>& rounds = record.description.rounds;
    ASSERT_TRUE(std::any_of(rounds.begin(), rounds.end(), [](const fixtures::BattleRound& r) {
        return !r.playerCasts.empty() || !r.opponentCasts.empty();
    })) << "the sample holds a cast round";
    prepare(record);
    int endHp[2] = {0, 0}, maxHp[2] = {0, 0};
    for (const fixtures::BattleUnitOutcome& unit : record.units) {
        endHp[unit.side] += unit.endHp;
        maxHp[unit.side] += unit.maxHp;
    }
    const struct {
        const char* name;
        std::function<bool(BattleCore*)> when;
    } cases[] = {
        {"before the first round, while the start plays",
            [](BattleCore* c) { return c->_state == BattleCore::kStateStarting; }},
        {"before a round's hits",
            [](BattleCore* c) {
                return c->_state == BattleCore::kStatePlaying && c->_roundIndex == 1 && c->_castSide == 0 &&
                    c->_phase == 6;
            }},
        {"after a round's hits",
            [](BattleCore* c) {
                return c->_state == BattleCore::kStatePlaying && c->_roundIndex == 1 && !c->_roundFinished &&
                    c->_castSide == 0 && c->_phase > 7;
            }},
        {"in a round's pause",
            [](BattleCore* c) {
                return c->_state == BattleCore::kStatePlaying && c->_roundIndex == 2 && c->_roundFinished &&
                    !c->_nextRoundAllowed;
            }},
        {"amid a cast round's steps",
            [](BattleCore* c) {
                return c->_state == BattleCore::kStatePlaying && c->_castSide != 0 &&
                    (c->_phase == 21 || c->_phase == 24) && c->_busy;
            }},
        {"in the last round played",
            [&record](BattleCore* c) {
                return c->_state == BattleCore::kStatePlaying && c->_roundIndex + 1 == record.roundsPlayed &&
                    !c->_roundFinished;
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        bool skipped = false;
        vmtest::BattleReplayOptions options;
        options.framesAfterFinish = 2;
        options.trace = false;
        options.beforeFrame = [&](int, BattleCore* core) {
            if (!skipped && core && c.when(core)) {
                core->skipToEnd();
                skipped = true;
            }
        };
        const vmtest::BattleReplay replay = vmtest::replayBattle(driver, recordOf(record), options);
        ASSERT_TRUE(skipped);
        ASSERT_TRUE(replay.finished);
        const vmtest::BattleFrame& last = replay.frames.back();
        ASSERT_EQ(last.units.size(), record.units.size());
        for (size_t i = 0; i < last.units.size(); ++i)
            EXPECT_EQ(last.units[i].hp, record.units[i].endHp) << "unit " << i;
        // The corps' figures beside the result's losses and kills.
        EXPECT_EQ(last.labels.at(113), std::to_string(endHp[0]) + "/" + std::to_string(maxHp[0]));
        EXPECT_EQ(last.labels.at(213), std::to_string(endHp[1]) + "/" + std::to_string(maxHp[1]));
    }
}

// Rounds missing or not lists, unit indices out of range, texts for numbers,
// missing entries, no record at all: each still reaches the result panel in
// a bounded number of frames.
TEST_F(BattleReplayTest, EveryDamagedRecordReachesTheResult)
{
    const fixtures::BattleRecord record = fixtures::fightBattle(fixtures::sampleBattle(2, 6, 9));
    prepare(record);
    for (const fixtures::BattleDamageVariant& variant : fixtures::battleDamageVariants()) {
        SCOPED_TRACE(variant.name);
        vmtest::BattleReplayOptions options;
        // Every phase of every round stalling would take 6 × 20 × 61 ticks;
        // a damaged round costs at most a few stalls.
        options.maxFrames = 2000;
        options.framesAfterFinish = 30;
        options.trace = false;
        const vmtest::BattleReplay replay =
            vmtest::replayBattle(driver, recordOf(record, variant.damage), options);
        EXPECT_TRUE(replay.finished) << replay.steppedFrames << " frames";
        EXPECT_TRUE(replay.frames.back().resultShown);
    }
}

// Whatever the way out, the next screen runs at normal speed.
TEST_F(BattleReplayTest, LeavingMidBattleRestoresNormalSpeed)
{
    const fixtures::BattleRecord record = fixtures::fightBattle(fixtures::sampleBattle(2, 6, 2));
    prepare(record);
    CCScene* battle = vmtest::startBattleScene(recordOf(record));
    ASSERT_NE(battle, nullptr);
    frame();
    BattleCore* core = vmtest::battleCoreOf(battle);
    ASSERT_NE(core, nullptr);
    for (int i = 0; i < 3000 && !(core->_state == BattleCore::kStatePlaying && core->_roundIndex == 1); ++i)
        frame();
    ASSERT_EQ(core->_roundIndex, 1);
    ASSERT_FLOAT_EQ(director->getScheduler()->getTimeScale(), 2.0f);
    run(nullptr);
    EXPECT_FLOAT_EQ(director->getScheduler()->getTimeScale(), 1.0f);
}

TEST_F(BattleReplayTest, TheGameReachesTheBattleThroughItsSceneFactory)
{
    clearSceneFactories();
    clearPanelLoaders();
    EXPECT_FALSE(hasSceneFactory(SceneKind::Battle));
    installGameNavigation();
    EXPECT_TRUE(hasPanelLoader("BMMain"));
    EXPECT_TRUE(hasPanelLoader("BMResult"));
    EXPECT_TRUE(hasPanelLoader("MRewards"));  // the rewards feature's, which the level map opens

    const fixtures::BattleRecord record = fixtures::fightBattle(fixtures::sampleBattle(1, 1, 2));
    prepare(record);
    DatModule::sharedDatModule()->_battleData = recordOf(record);
    CCScene* battle = createSceneOfKind(SceneKind::Battle, 42);
    ASSERT_NE(dynamic_cast<BattleScene*>(battle), nullptr);
    EXPECT_TRUE(isSceneOfKind(battle, SceneKind::Battle));
    director->runWithScene(battle);
    BattleCore* core = vmtest::battleCoreOf(battle);
    ASSERT_NE(core, nullptr);
    for (int i = 0; i < 2000 && core->_state != BattleCore::kStateFinished; ++i)
        frame();
    EXPECT_EQ(core->_state, BattleCore::kStateFinished);
    clearSceneFactories();
    clearPanelLoaders();
}

}  // namespace
