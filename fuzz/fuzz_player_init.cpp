// The "player.init" reply on arbitrary bytes, into the city's first build:
// the reply is read as the game reads it, and a reply the game takes (its
// response holds the player's data) becomes the player's server data; the
// city scene is made as the hot update hands it over and runs its setup
// steps on the game's own content, its requests answered (as failed), then
// a few seconds of the city's life (citizens walking, timers) in longer
// steps. Every reply builds a city (or none) without a crash, a hang or
// undefined behaviour.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/scene/CCScene.h"
#include "fuzz/game_ground.h"
#include "game/city/scene/CityCore.h"
#include "game/city/scene/CityScene.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/foundation/net/NetModule.h"

using JsonBox::JsonValue;

namespace {

// The setup steps and the HUD's first requests (answered as failed: no
// server listens), at most.
const int kTicks = 240;
// The city's life after its setup (citizens walking, building timers), in
// steps of a quarter of a second.
const float kLifeSeconds = 4.0f;
const float kLifeStep = 0.25f;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    if (!fuzzground::setUp("fuzz_player_init"))
        std::abort();
    // One input before libFuzzer counts: what the first scene of the process
    // loads for good (fonts, shaders, pictures, sounds) is loaded here, not
    // charged to the first inputs as memory they keep.
    const char warmUp[] = R"({"response": {}})";
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(warmUp), sizeof warmUp - 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Read as the game reads a reply, and taken only as the game takes it:
    // a reply without the player's data shows its failure on the title and
    // builds no city.
    JsonValue reply = NetModule::readReply(std::vector<char>(data, data + size));
    const JsonValue& response = reply["response"];
    if (!NetModule::holdsPlayerData(response))
        return 0;
    DatModule* module = DatModule::sharedDatModule();
    module->_userDataServer = response;
    std::srand(7);
    engine::CCScene* scene = createSceneOfKind(SceneKind::City);
    CityScene* city = dynamic_cast<CityScene*>(scene);
    CityCore* core = city ? city->getCityCore() : nullptr;
    fuzzground::Plan plan;
    plan.frames = kTicks;
    // Past the last step, which unschedules the steps.
    plan.settled = [core] { return !core || core->getSetupStep() > 5; };
    plan.rest = kLifeSeconds;
    plan.restStep = kLifeStep;
    fuzzground::play(scene, plan);
    module->_userDataServer = JsonValue();
    return 0;
}
