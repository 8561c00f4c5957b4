// The "player.init" reply's player data on arbitrary bytes, into the city's
// first build: the reply's response becomes the player's server data, the
// city scene is made as the hot update hands it over and runs its setup
// steps on the game's own content. Every record builds a city (or none)
// without a crash, a hang or undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/game_ground.h"
#include "game/foundation/navigation/SceneFactories.h"

using JsonBox::JsonValue;

namespace {

// The setup steps and the HUD's first requests (answered as failed: no
// server listens).
const int kTicks = 240;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!fuzzground::setUp("fuzz_player_init"))
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const JsonValue reply = JsonValue::parseString(reinterpret_cast<const char*>(data), size);
    DatModule* module = DatModule::sharedDatModule();
    module->_userDataServer = reply["response"];
    fuzzground::play(createSceneOfKind(SceneKind::City), kTicks);
    module->_userDataServer = JsonValue();
    return 0;
}
