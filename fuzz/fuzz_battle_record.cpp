// Battle records on arbitrary bytes: the record is read as a reply would
// be, checked against the battle's bounds and played as the game plays it,
// on the game's own content, until its result is up (or for a bounded number
// of frames), then the result's own time. Every record plays without a
// crash, a hang or undefined behaviour, and what the battle made is freed
// with its scene.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "fuzz/game_ground.h"
#include "game/battle/replay/BattleCore.h"
#include "game/battle/replay/BattleRecordBounds.h"
#include "game/battle/scene/BattleScene.h"

using JsonBox::JsonValue;

namespace {

// Values a record may hold as read; a real one holds a few thousand.
const std::size_t kMaxValues = 200000;
// Two seconds of opening, then some twenty rounds.
const int kTicks = 1500;
// After the result is up: its shake (0.8 s, then 0.5 s), the panel's own
// animation and what the scene still runs, in steps of a quarter of a
// second (the seeds reach what they reach with every frame played).
const float kResultSeconds = 6.0f;
const float kResultStep = 0.25f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!fuzzground::setUp("fuzz_battle_record"))
        std::abort();
    // One input before libFuzzer counts: what the first scene of the process
    // loads for good (fonts, shaders, pictures, sounds) is loaded here, not
    // charged to the first inputs as memory they keep.
    const char warmUp[] = R"({})";
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(warmUp), sizeof warmUp - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string error;
    const JsonValue record =
        JsonValue::parseString(reinterpret_cast<const char*>(data), size, &error, kMaxValues);
    (void)BattleRecordBounds::accepts(record);

    DatModule::sharedDatModule()->_battleData = record;
    std::srand(7);
    BattleScene* scene = BattleScene::create();
    BattleCore* core = scene ? dynamic_cast<BattleCore*>(scene->getChildByTag(1)) : nullptr;
    fuzzground::Plan plan;
    plan.frames = kTicks;
    plan.settled = [core] { return !core || core->_state >= BattleCore::kStateFinished; };
    plan.rest = kResultSeconds;
    plan.restStep = kResultStep;
    fuzzground::play(scene, plan);
    engine::CCDirector::sharedDirector()->getScheduler()->setTimeScale(1.0f);
    DatModule::sharedDatModule()->_battleData = JsonValue();
    return 0;
}
