#pragma once

#include <string>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/scene/CCLayer.h"
#include "game/city/map/CityMapOwner.h"
#include "game/foundation/json/JsonBox.h"

namespace engine {
class CCArray;
namespace extension {
class CCLayerPanZoom;
}  // namespace extension
}  // namespace engine

class BuildingUnit;
class CityBg;
class CityHud;

// The city map: a pan-and-zoom layer holding the land, one unit per building
// of the city table and a few citizens walking between waypoints, with the
// city HUD above it. Entering is spread over five timer ticks (HUD, ambient
// effects, citizens, music, entry dialogs) so the first frames of the city
// are drawn before the heavy parts exist.
class CityCore : public engine::CCLayer, public CityMapOwner {
public:
    // Children of the core and of its map.
    static constexpr int kMapTag = 0;
    static constexpr int kHudTag = 1;
    static constexpr int kHudZOrder = 1;
    static constexpr int kFirstCitizenTag = 10;
    static constexpr int kUnitZOrderStep = 100;
    static constexpr float kSetupInterval = 0.05f;
    static constexpr float kCitizenInterval = 0.05f;
    // Points a citizen walks in a second, before its random 0 to 3 s.
    static constexpr float kCitizenSpeed = 18.0f;
    static constexpr float kMinMapScale = 0.25f;
    static constexpr float kMaxMapScale = 1.5f;
    static constexpr float kHandheldMapScale = 0.555f;

    // Citizen states.
    static constexpr int kCitizenIdle = 0;
    static constexpr int kCitizenWalking = 1;

    // The argument is not read: everything comes from the data module.
    static CityCore* create(const JsonBox::JsonValue& data);
    ~CityCore() override;

    void onSceneEnter() override;
    void onSceneEnterTransitionDone() override;
    void onSceneExit() override;
    void onSceneExitTransitionStart() override;
    // The plain layer; the city always builds the core with initWithData.
    bool init() override;
    virtual bool initWithData(const JsonBox::JsonValue& data);

    // Creates and places the units of every building row from layout
    // `layoutIndex` of the city table; copies each building's level table
    // into the city table on the way.
    void layoutBuildings(int layoutIndex, const engine::CCSize& size);

    void onSetupStep(float dt);
    void updateCitizens(float dt);
    void onCitizenArrived(engine::CCNode* node);

    engine::extension::CCLayerPanZoom* getMap();
    CityHud* getHud() const { return hud; }
    CityBg* getBackground() const { return background; }
    engine::CCArray* getBuildingUnits() const { return buildingUnits; }
    // The unit of a building key, null when the key has none.
    BuildingUnit* findBuildingUnit(const std::string& key) const;

    // What the units and the building panels ask of the map.
    engine::CCNode* panelLayer() override;
    std::vector<engine::CCNode*> buildingUnitNodes() override;
    std::string buildingKeyOf(engine::CCNode* unit) override;
    bool playLevelUpEffect(engine::CCNode* unit) override;
    bool playRevealAnimation(engine::CCNode* unit) override;
    const JsonBox::JsonValue& getBuildingIndexByKey() const { return buildingIndexByKey; }
    engine::CCArray* getCitizens() const { return citizens; }
    const JsonBox::JsonValue& getCitizenStates() const { return citizenStates; }
    const JsonBox::JsonValue& getWaypoints() const { return waypoints; }
    const engine::CCSize& getMapSize() const { return mapSize; }
    int getSetupStep() const { return setupStep; }

    // Waypoint `index` on the map, in points.
    engine::CCPoint waypointPoint(int index) const;

protected:
    CityCore() = default;

private:
    // The city table's layout file `index`; null when it does not load.
    JsonBox::JsonValue readLayout(int index) const;
    void spawnCitizens();

    engine::CCArray* buildingUnits = nullptr;  // retained
    JsonBox::JsonValue buildingIndexByKey = JsonBox::JsonValue(JsonBox::JsonObject());
    CityHud* hud = nullptr;  // child
    CityBg* background = nullptr;  // child of the map
    engine::CCSize mapSize;
    engine::CCArray* citizens = nullptr;  // retained
    JsonBox::JsonValue citizenStates = JsonBox::JsonValue(JsonBox::JsonArray());
    JsonBox::JsonValue waypoints = JsonBox::JsonValue(JsonBox::JsonArray());
    int setupStep = 0;
};
