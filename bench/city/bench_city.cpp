// The whole city map (every building, three to five citizens, the ambient
// effects, the birds and the HUD) stepped headless at 960 × 640 and 1/60 s,
// against the land picture alone at the same zoom, in the same run. Each
// frame is timed from the step to a one-pixel read, so the renderer has
// finished it. Prints the mean and 99th percentile of both and their ratio,
// then the five set-up frames of the city (HUD, effects, citizens, music,
// entry dialogs) against its steady frame: the set-up is spread over those
// ticks so that entering never stalls one frame.
//
// The land alone runs before and after the city, and its frames are pooled,
// so a machine that drifts during the run shows in neither figure alone.
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "bench/support/frame_timing.h"
#include "engine/base/CCArray.h"
#include "engine/platform/desktop/CCDisplayLinkDriver.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCSprite.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "game/city/CityNavigation.h"
#include "game/city/hud/CityHud.h"
#include "game/city/map/CityBg.h"
#include "game/city/scene/CityCore.h"
#include "game/city/scene/CityScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/json/JsonBox.h"
#include "tools/fixtures/Files.h"

using namespace engine;
using benchsupport::FrameFigures;
using benchsupport::frameFigures;

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr unsigned kSeed = 7;
constexpr size_t kSteadyFrames = 1200;
constexpr size_t kLandFrames = 600;
constexpr int kSetupLimit = 120;

const char* const kBuildingKeys[] = {
    "temple", "church", "samuri", "hq", "barrack", "statue", "market", "lab", "dojo", "blacksmith", "house"};

// Every building built; the entry dialogs have nothing to show.
const char kPlayer[] = R"({
  "user": {"uid": "1", "username": "Nobunaga", "coin": 1000, "gold": 50},
  "tutorial": {"tutorial": 11},
  "city": {
    "temple": {"lv": 2}, "church": {"lv": 2}, "samuri": {"lv": 2}, "hq": {"lv": 2, "estimated": 0},
    "barrack": {"lv": 2, "next_collect_time": 0}, "statue": {"lv": 2}, "market": {"lv": 2},
    "lab": {"lv": 2}, "dojo": {"lv": 2}, "blacksmith": {"lv": 2}, "house": {"lv": 2, "next_collect_time": 0}
  }
})";

bool stepTimed(CCDisplayLinkDriver* driver, std::vector<double>* ms)
{
    return benchsupport::stepTimed(driver, kWidth / 2, kHeight / 2, ms);
}

void show(CCScene* scene)
{
    CCDirector* director = CCDirector::sharedDirector();
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
}

// The land picture alone, as large and as zoomed as the city shows it.
bool runLand(CCDisplayLinkDriver* driver, size_t frames, std::vector<double>& ms)
{
    CCScene* scene = CCScene::create();
    CityBg* land = CityBg::create();
    extension::CCLayerPanZoom* map = extension::CCLayerPanZoom::create();
    if (!scene || !land || !map)
        return false;
    map->addChild(land);
    map->setContentSize(land->getContentSize());
    map->setAnchorPoint(CCPoint(0.0f, 0.0f));
    map->setPanArea(CCRect(0.0f, 0.0f, kWidth, kHeight));
    map->setScaleClamped(CityCore::kHandheldMapScale);
    map->setPositionInPanArea(CCPoint(0.0f, -static_cast<float>(kHeight)));
    scene->addChild(map);
    show(scene);
    for (int i = 0; i < 3; ++i)
        if (!stepTimed(driver, nullptr))
            return false;
    for (size_t i = 0; i < frames; ++i)
        if (!stepTimed(driver, &ms))
            return false;
    return true;
}

bool prepareFolders(const std::string& writable)
{
    namespace fs = std::filesystem;
    std::error_code error;
    const std::string levels = writable + "/download/json";
    fs::create_directories(levels, error);
    for (const char* key : kBuildingKeys) {
        const std::string name = std::string("base_") + key + ".json";
        fs::copy_file(std::string(VM_SOURCE_DIR) + "/tools/devserver/content/hotupdate/json/" + name,
            levels + "/" + name, fs::copy_options::overwrite_existing, error);
        if (error)
            return false;
    }
    return true;
}

}  // namespace

int main()
{
    // The city plays its music; a machine without a sound card plays it nowhere.
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    benchsupport::HeadlessApplication application;
    CCDisplayLinkDriver* driver = benchsupport::startSteppedFrames("bench_city");
    if (!driver)
        return 1;

    fixtures::TempDir dir;
    CCFileUtilsDesktop::setResourceRoot(VM_GAME_CONTENT_DIR);
    CCFileUtilsDesktop::setWritablePath(dir.file("writable"));
    if (!prepareFolders(dir.file("writable"))) {
        std::fprintf(stderr, "bench_city: cannot write the level tables\n");
        return 1;
    }
    DatModule* data = DatModule::sharedDatModule();
    data->loadCityTable();
    DatModule::readJsonFile("json/effects.json", data->_effects);
    DatModule::buildIdIndex(data->_effects);
    data->_userDataServer = JsonBox::JsonValue::parseString(kPlayer);
    SndModule::sharedSndModule()->loadSoundTable();
    CityHud::showBoardOnEnter = CityHud::showFlipCardsOnEnter = false;
    CityHud::openPushRewardOnEnter = CityHud::openUserInfoOnEnter = false;
    registerCityNavigation();

    std::vector<double> landMs, setupMs, steadyMs;
    if (!runLand(driver, kLandFrames, landMs)) {
        std::fprintf(stderr, "bench_city: the land picture did not load\n");
        return 1;
    }

    std::srand(kSeed);
    CityScene* city = CityScene::create();
    if (!city) {
        std::fprintf(stderr, "bench_city: the city did not build\n");
        return 1;
    }
    show(city);
    // The frames in which a set-up tick ran; the ones between are steady.
    std::vector<double> firstFrames;
    CityCore* core = city->getCityCore();
    for (int i = 0; i < kSetupLimit && core->getSetupStep() < 6; ++i) {
        const int before = core->getSetupStep();
        std::vector<double> one;
        if (!stepTimed(driver, &one))
            return 1;
        if (core->getSetupStep() != before && before < 5)
            setupMs.push_back(one[0]);
        firstFrames.push_back(one[0]);
    }
    if (setupMs.size() != 5 || !core->getHud()) {
        std::fprintf(stderr, "bench_city: the set-up did not run its five ticks (%zu)\n", setupMs.size());
        return 1;
    }
    for (size_t i = 0; i < kSteadyFrames; ++i)
        if (!stepTimed(driver, &steadyMs))
            return 1;
    std::printf("city: %u buildings, %u citizens, %s HUD\n", core->getBuildingUnits()->count(),
        core->getCitizens()->count(),
        core->getHud()->getChildByTag(CityHud::kMainFormTag) ? "main form on the" : "bare");

    if (!runLand(driver, kLandFrames, landMs)) {
        std::fprintf(stderr, "bench_city: the land picture did not load\n");
        return 1;
    }

    const FrameFigures steady = frameFigures(steadyMs), land = frameFigures(landMs),
                       setup = frameFigures(setupMs);
    std::printf("city:   %zu frames, mean %.3f ms, p99 %.3f ms\n", steady.frames, steady.mean, steady.p99);
    std::printf("land:   %zu frames, mean %.3f ms, p99 %.3f ms\n", land.frames, land.mean, land.p99);
    std::printf("ratio:  mean %.2fx, p99 %.2fx (city frame over the land alone)\n", steady.mean / land.mean,
        steady.p99 / land.p99);
    std::printf("set-up frames (HUD, effects, citizens, music, dialogs):");
    for (double ms : setupMs)
        std::printf(" %.3f", ms);
    std::printf(" ms\nset-up: longest %.3f ms, %.2fx the steady mean, %.2fx its p99; first frame %.3f ms\n",
        setup.max, setup.max / steady.mean, setup.max / steady.p99,
        firstFrames.empty() ? 0.0 : firstFrames[0]);

    benchsupport::endSteppedFrames(driver);
    return 0;
}
