// A nine-against-nine battle record of thirty rounds replayed headless at
// 960 × 640, frames stepped at 1/60 s, against the floor of the same
// battlefield idling: the same record's scene, opened the same way, whose
// core is held in a state that plays no rounds (soldiers idle, the HUD
// stands). Each frame is timed from the step to a one-pixel read, so the
// renderer has finished it. Prints the mean and 99th percentile of both and
// their ratios; the replay should stay within 1.5× of the floor.
//
// The idle floor runs before and after the replay, and its frames are
// pooled, so a machine that drifts during the run shows in neither figure
// alone; each half is printed too, so a drift shows as the two apart.
//
// The battle reads every table the game would have by then: the hot
// update's files (what the development server serves, every downloaded
// table) sit in the writable folder under the record's own, and its
// soldiers, fight effects and backgrounds are the delivered sheets and
// pictures drawn from the art templates.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "bench/support/bench_support.h"
#include "bench/support/frame_timing.h"
#include "engine/platform/desktop/CCDisplayLinkDriver.h"
#include "game/battle/replay/BattleCore.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"
#include "support/battle_replay.h"
#include "tools/fixtures/BattleRecords.h"
#include "tools/fixtures/Files.h"

using namespace engine;
using benchsupport::FrameFigures;
using benchsupport::frameFigures;

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kPerSide = 9;
constexpr int kRounds = 30;
constexpr unsigned kSeed = 11;
// A state in which the core's timer plays nothing and the HUD's start
// effect no longer moves it on.
constexpr int kIdleState = 8;
constexpr int kOpeningLimit = 60 * 30;
constexpr int kReplayLimit = 60 * 600;
constexpr size_t kIdleBefore = 600;

bool stepTimed(CCDisplayLinkDriver* driver, std::vector<double>* ms)
{
    return benchsupport::stepTimed(driver, kWidth / 2, kHeight / 2, ms);
}

// A fresh scene of the record, stepped through its opening until rounds
// may play (state 6); null when it never gets there.
BattleCore* openBattle(CCDisplayLinkDriver* driver, const JsonBox::JsonValue& record)
{
    CCScene* scene = vmtest::startBattleScene(record, kSeed);
    BattleCore* core = nullptr;
    for (int i = 0; i < kOpeningLimit && scene; ++i) {
        if (!stepTimed(driver, nullptr))
            return nullptr;
        core = vmtest::battleCoreOf(scene);
        if (core && core->_state == BattleCore::kStatePlaying)
            return core;
    }
    return nullptr;
}

bool idle(
    CCDisplayLinkDriver* driver, const JsonBox::JsonValue& record, size_t frames, std::vector<double>& ms)
{
    BattleCore* core = openBattle(driver, record);
    if (!core)
        return false;
    core->_state = kIdleState;
    for (size_t i = 0; i < frames; ++i)
        if (!stepTimed(driver, &ms))
            return false;
    return true;
}

}  // namespace

int main()
{
    // The battle plays its music; a machine without a sound card plays it nowhere.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchsupport::HeadlessApplication application;
    CCDisplayLinkDriver* driver = benchsupport::startSteppedFrames("bench_battle");
    if (!driver)
        return 1;

    fixtures::TempDir dir;
    // The hot update's files first: the record's tables are written over them.
    const std::string hot = VM_DEVSERVER_HOT_DIR;
    if (!std::filesystem::is_directory(hot + "/json")) {
        std::fprintf(stderr, "bench_battle: the hot update's files are not built (%s)\n", hot.c_str());
        return 1;
    }
    std::error_code copyError;
    std::filesystem::create_directories(dir.file("writable/download"), copyError);
    std::filesystem::copy(hot, dir.file("writable/download"),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
        copyError);
    if (copyError) {
        std::fprintf(
            stderr, "bench_battle: cannot copy the game's tables: %s\n", copyError.message().c_str());
        return 1;
    }
    // The troops are the game's own: the player's three lines and the
    // enemies' (tools/devserver/content/world.json), so that both sides
    // are drawn from the delivered sheets, each in its colour.
    fixtures::BattleDescription description = fixtures::sampleBattle(kPerSide, kRounds);
    const char* const playerTroops[] = {"1", "2", "3"};
    const char* const enemyTroops[] = {"9001", "9002", "9003"};
    for (size_t i = 0; i < description.player.units.size(); ++i)
        description.player.units[i].troop = playerTroops[i % 3];
    for (size_t i = 0; i < description.opponent.units.size(); ++i)
        description.opponent.units[i].troop = enemyTroops[i % 3];
    const fixtures::BattleRecord record = fixtures::fightBattle(description);
    if (!vmtest::prepareBattleFolders(dir.file("res"), dir.file("writable"), record)) {
        std::fprintf(stderr, "bench_battle: cannot write the battle's files\n");
        return 1;
    }
    // The delivered sheets, backgrounds and their tables again over the
    // record's stand-ins (the fight effects share their names), so the
    // battle draws what a player's would.
    for (const char* path : {"anim", "battle", "json/soldier_base.json", "json/battle_bg.json"}) {
        std::filesystem::copy(hot + "/" + path, dir.file("writable/download/" + std::string(path)),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
            copyError);
        if (copyError) {
            std::fprintf(stderr, "bench_battle: cannot copy the delivered %s: %s\n", path,
                copyError.message().c_str());
            return 1;
        }
    }
    DatModule::sharedDatModule()->loadDataTables();
    const JsonBox::JsonValue recordValue =
        JsonBox::JsonValue::parseString(fixtures::battleRecordText(record));
    std::printf("record: %d against %d, %zu rounds (result %d), %zu units\n", kPerSide, kPerSide,
        record.description.rounds.size(), record.description.result.result, record.units.size());
    size_t tables = 0;
    for (const auto& entry :
        std::filesystem::directory_iterator(dir.file("writable/download/json"), copyError))
        tables += entry.path().extension() == ".json";
    std::printf(
        "tables in the download folder: %zu (the hot update's, the record's written over them)\n", tables);

    // The floor first, then the replay: every frame from the first round to
    // the result panel, then the floor again, as long as the replay took.
    std::vector<double> idleMs, idleBeforeMs, idleAfterMs, replayMs;
    if (!idle(driver, recordValue, kIdleBefore, idleBeforeMs)) {
        std::fprintf(stderr, "bench_battle: the idle battlefield never opened\n");
        return 1;
    }
    BattleCore* core = openBattle(driver, recordValue);
    if (!core) {
        std::fprintf(stderr, "bench_battle: the battle never reached its rounds\n");
        return 1;
    }
    while (core->_state != BattleCore::kStateFinished && replayMs.size() < static_cast<size_t>(kReplayLimit))
        if (!stepTimed(driver, &replayMs))
            return 1;
    if (core->_state != BattleCore::kStateFinished) {
        std::fprintf(stderr, "bench_battle: the replay did not finish in %d frames\n", kReplayLimit);
        return 1;
    }
    if (!idle(
            driver, recordValue, std::max<size_t>(kIdleBefore, replayMs.size() - kIdleBefore), idleAfterMs)) {
        std::fprintf(stderr, "bench_battle: the idle battlefield never opened\n");
        return 1;
    }
    idleMs = idleBeforeMs;
    idleMs.insert(idleMs.end(), idleAfterMs.begin(), idleAfterMs.end());

    const FrameFigures replay = frameFigures(replayMs), floor = frameFigures(idleMs);
    const FrameFigures before = frameFigures(idleBeforeMs), after = frameFigures(idleAfterMs);
    std::printf("replay: %zu frames, mean %.3f ms, p99 %.3f ms\n", replay.frames, replay.mean, replay.p99);
    std::printf("idle before the replay: %zu frames, mean %.3f ms, p99 %.3f ms\n", before.frames, before.mean,
        before.p99);
    std::printf("idle after the replay:  %zu frames, mean %.3f ms, p99 %.3f ms\n", after.frames, after.mean,
        after.p99);
    std::printf(
        "idle, both halves: %zu frames, mean %.3f ms, p99 %.3f ms\n", floor.frames, floor.mean, floor.p99);
    std::printf("ratio:  mean %.2fx, p99 %.2fx (target within 1.5x)\n", replay.mean / floor.mean,
        replay.p99 / floor.p99);

    benchsupport::endSteppedFrames(driver);
    return 0;
}
