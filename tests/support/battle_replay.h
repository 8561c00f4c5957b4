#pragma once
// A battle replayed headless: the scene built from a record as the game
// builds it, the director stepped by hand at a fixed 1/60 s with the C
// library's random generator seeded, and what the battle shows traced frame
// by frame (state, phase, round, each unit's HP and standing soldiers, the
// HUD's texts and bars, the floating texts). Needs no test framework, so
// that bench/battle replays the same way.
//
//   fixtures::BattleRecord record = fixtures::fightBattle(fixtures::sampleBattle(3, 8));
//   ASSERT_TRUE(vmtest::prepareBattleFolders(dir.file("res"), dir.file("writable"), record));
//   vmtest::BattleReplay replay = vmtest::replayBattle(driver, JsonValue::parseString(
//       fixtures::battleRecordText(record)));
//   EXPECT_TRUE(replay.finished);

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/desktop/CCDisplayLinkDriver.h"
#include "game/foundation/json/JsonBox.h"
#include "tools/fixtures/BattleRecords.h"

namespace engine {
class CCScene;
}
class BattleCore;

namespace vmtest {

struct BattleUnitFrame {
    int hp = 0, maxHp = 0;
    int standing = 0;  // soldiers the unit shows
    bool operator==(const BattleUnitFrame& o) const
    {
        return hp == o.hp && maxHp == o.maxHp && standing == o.standing;
    }
};

// A floating text of the HUD: the HP changes (tags 9999 shadow, 10000), the
// hints (10000 shadow, 10001) and the skill banner (11001, its lines in `lines`).
struct BattleText {
    int tag = 0;
    std::string text;
    float x = 0, y = 0, scale = 1;
    unsigned char r = 0, g = 0, b = 0, opacity = 0;
    std::vector<std::string> lines;
    bool operator==(const BattleText& o) const
    {
        return tag == o.tag && text == o.text && x == o.x && y == o.y && scale == o.scale && r == o.r &&
            g == o.g && b == o.b && opacity == o.opacity && lines == o.lines;
    }
};

struct BattleFrame {
    int state = -1;  // -1: no battle core on stage
    int phase = 0, round = 0, roundCount = 0;
    float timeScale = 1;
    std::vector<BattleUnitFrame> units;  // by unit index
    // The control panel's labels by tag (111, 113, 211, 213, 1221, 1223,
    // 1225, 1227, 1228, 1229, 12210 and the box 2 ones) and its bars by the
    // tag of their container (112, 212, 1222, 2222), in percent.
    std::map<int, std::string> labels;
    std::map<int, float> bars;
    std::vector<BattleText> texts;
    bool resultShown = false;  // the result panel is up (HUD child 2)

    bool operator==(const BattleFrame& o) const
    {
        return state == o.state && phase == o.phase && round == o.round && roundCount == o.roundCount &&
            timeScale == o.timeScale && units == o.units && labels == o.labels && bars == o.bars &&
            texts == o.texts && resultShown == o.resultShown;
    }
    bool operator!=(const BattleFrame& o) const { return !(*this == o); }
};

struct BattleReplayOptions {
    unsigned seed = 1;  // std::srand before the scene is built
    // Frames stepped at most; a battle that does not reach state 10 by then
    // is reported unfinished.
    int maxFrames = 60 * 300;
    // Frames stepped after the battle reached state 10 (the result panel's
    // shake and fade), traced too.
    int framesAfterFinish = 0;
    bool trace = true;  // false: only the last frame is kept
    // Called before each frame is stepped (frame numbers from 0) and after
    // it has been traced; either may be empty.
    std::function<void(int frame, BattleCore* core)> beforeFrame;
    std::function<void(int frame, const BattleFrame& traced)> afterFrame;
};

struct BattleReplay {
    std::vector<BattleFrame> frames;  // one per stepped frame
    bool finished = false;  // state 10 was reached
    int finishFrame = -1;  // the first frame in state 10
    int steppedFrames = 0;
};

// The game's generated content the tests read (VM_GAME_CONTENT_DIR), or "".
std::string defaultGameContentDir();

// The resource and writable folders of a battle: the game's generated
// content (`gameContentDir`, when given) copied into `resourceDir`, the
// record's tables and animation files written over it, the file
// utilities pointed at both folders and the data module's tables (and its
// string table) loaded from them. False when a file cannot be copied or
// written.
bool prepareBattleFolders(const std::string& resourceDir, const std::string& writableDir,
    const fixtures::BattleRecord& record,
    const fixtures::BattleContentOptions& options = fixtures::BattleContentOptions(),
    const std::string& gameContentDir = defaultGameContentDir());

// Makes `record` the data module's battle record, seeds the random
// generator and puts a fresh battle scene on stage (in place of the running
// one, without a transition, at time scale 1.0); null when the scene cannot
// be built. Frames are the caller's to step.
engine::CCScene* startBattleScene(const JsonBox::JsonValue& record, unsigned seed = 1);

// startBattleScene, then steps frames through
// the driver (manual mode) until the battle has finished and
// `framesAfterFinish` more have passed, or `maxFrames` have. The scene stays
// on stage afterwards.
BattleReplay replayBattle(engine::CCDisplayLinkDriver* driver, const JsonBox::JsonValue& record,
    const BattleReplayOptions& options = {});

// What the battle on stage shows now.
BattleFrame traceBattle(engine::CCScene* scene);
// The battle core of a battle scene, or null.
BattleCore* battleCoreOf(engine::CCScene* scene);

}  // namespace vmtest
