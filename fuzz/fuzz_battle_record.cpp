// Battle records on arbitrary bytes: the record is read as a reply would
// be, checked against the battle's bounds and played as the game plays it,
// on the game's own content, for a bounded number of ticks. Every record
// plays without a crash, a hang or undefined behaviour, and what the battle
// made is freed with its scene.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "fuzz/game_ground.h"
#include "game/battle/replay/BattleRecordBounds.h"
#include "game/battle/scene/BattleScene.h"

using JsonBox::JsonValue;

namespace {

// Values a record may hold as read; a real one holds a few thousand.
const std::size_t kMaxValues = 200000;
// Two seconds of opening, then some twenty rounds.
const int kTicks = 1500;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!fuzzground::setUp("fuzz_battle_record"))
        std::abort();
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
    fuzzground::play(BattleScene::create(), kTicks);
    engine::CCDirector::sharedDirector()->getScheduler()->setTimeScale(1.0f);
    DatModule::sharedDatModule()->_battleData = JsonValue();
    return 0;
}
