#pragma once
// The ground of the city map's tests: the game's own content (the city table,
// the town layout, the building sheet, the land picture, the hierarchical
// sprites and the effects table) in the test's resource folder, each
// building's level table in the download folder, the player's city in the
// data module, and the city scene run frame by frame at 1/60 s with the C
// library's random sequence fixed.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/base/CCArray.h"
#include "engine/base/CCClock.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "game/city/hud/CityHud.h"
#include "game/city/map/BuildingUnit.h"
#include "game/city/map/CityBg.h"
#include "game/city/scene/CityCore.h"
#include "game/city/scene/CityScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/json/JsonBox.h"
#include "support/panel_kit.h"
#include "tools/fixtures/Files.h"

namespace citytest {

// The building rows of the game's city table, in their fixed order.
inline const char* const kBuildingKeys[] = {
    "temple", "church", "samuri", "hq", "barrack", "statue", "market", "lab", "dojo", "blacksmith", "house"};
constexpr int kBuildingCount = 11;

// A player whose every building is built, at level 2 (the statue too), and
// whose entry dialogs have nothing to show.
inline const char kEveryBuildingBuilt[] = R"({
  "user": {"uid": "1", "username": "Nobunaga", "coin": 1000},
  "tutorial": {"tutorial": 11},
  "city": {
    "temple": {"lv": 2}, "church": {"lv": 2}, "samuri": {"lv": 2}, "hq": {"lv": 2, "estimated": 0},
    "barrack": {"lv": 2, "next_collect_time": 0}, "statue": {"lv": 2}, "market": {"lv": 2},
    "lab": {"lv": 2}, "dojo": {"lv": 2}, "blacksmith": {"lv": 2}, "house": {"lv": 2, "next_collect_time": 0}
  }
})";

class CityMapTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        vmtest::PanelGround ground;
        ground.builtContent = true;
        ground.player = kEveryBuildingBuilt;
        ground.clock = 1800000000;
        ASSERT_NO_FATAL_FAILURE(standOn(ground));
        namespace fs = std::filesystem;
        std::error_code error;
        // The level tables arrive with the hot update.
        const std::string levels = writable() + "/download/json";
        fs::create_directories(levels, error);
        for (const char* key : kBuildingKeys) {
            const std::string name = std::string("base_") + key + ".json";
            fs::copy_file(std::string(VM_SOURCE_DIR) + "/tools/devserver/content/hotupdate/json/" + name,
                levels + "/" + name, error);
            ASSERT_FALSE(error) << name << ": " << error.message();
        }
        CityHud::showBoardOnEnter = false;
        CityHud::showFlipCardsOnEnter = false;
        CityHud::openPushRewardOnEnter = false;
        CityHud::openUserInfoOnEnter = false;
        SndModule::purgeSharedSndModule();
        loadTables();
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        SndModule::purgeSharedSndModule();
    }

    std::string writable() { return dir.file("writable"); }

    static void loadTables()
    {
        DatModule* data = DatModule::sharedDatModule();
        data->loadCityTable();
        DatModule::readJsonFile("json/effects.json", data->_effects);
        DatModule::buildIdIndex(data->_effects);
        SndModule::sharedSndModule()->loadSoundTable();
    }
    static JsonBox::JsonValue& player() { return DatModule::sharedDatModule()->_userDataServer; }
    // Rewrites a resource file of the test's folder as JSON, for tables and
    // layouts a test changes.
    void writeJson(const std::string& path, const JsonBox::JsonValue& value)
    {
        ASSERT_TRUE(value.writeToFile(dir.file(path), true)) << path;
    }
    static JsonBox::JsonValue readJson(const std::string& path)
    {
        JsonBox::JsonValue value;
        DatModule::readJsonFile(path, value);
        return value;
    }

    // The city scene runs (replacing what ran) and its first frame is drawn.
    CityScene* startCity(unsigned seed = 7)
    {
        std::srand(seed);
        scene = CityScene::create();
        EXPECT_NE(scene, nullptr) << allLines();
        if (!scene)
            return nullptr;
        runScene(scene);
        core = scene->getCityCore();
        return scene;
    }
    // Frames until the five set-up ticks have run.
    void finishSetup()
    {
        for (int i = 0; i < 60 && core && core->getSetupStep() < 6 && !HasFatalFailure(); ++i)
            frame();
        ASSERT_GE(core->getSetupStep(), 6);
    }

    engine::extension::CCLayerPanZoom* map() { return core ? core->getMap() : nullptr; }
    BuildingUnit* unit(const std::string& key) { return core ? core->findBuildingUnit(key) : nullptr; }
    int unitCount() { return core ? static_cast<int>(core->getBuildingUnits()->count()) : 0; }

    // Where a point of the unit's picture lies on the screen; (0.5, 0.5) is
    // its middle.
    static engine::CCPoint onPicture(BuildingUnit* unit, float fx = 0.5f, float fy = 0.5f)
    {
        const engine::CCRect rect = unit->getSpriteRect();
        return unit->convertToWorldSpaceAR(
            engine::CCPoint(rect.origin.x + rect.size.width * fx, rect.origin.y + rect.size.height * fy));
    }

    CityScene* scene = nullptr;
    CityCore* core = nullptr;
};

}  // namespace citytest
