/*
 * Puts the town together: a pan-zoom layer holding the land, the building units and the walking
 * citizens, with the HUD laid over it. initWithData builds the map and its units at once, then a
 * timer runs onSetupStep to add the HUD, ambient effects, citizens, music and entry dialog one
 * tick at a time. Units are found through buildingIndexByKey, which gives a key's position in
 * buildingUnits. A citizen's node and its state share one index, and the node's tag carries that
 * index too, which is how an arriving citizen finds its state.
 */
#include "game/city/scene/CityCore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCHandlers.h"
#include "engine/base/CCPlatformMacros.h"
#include "engine/base/CCPointExtension.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/platform/CCApplicationProtocol.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/scene/CCDirector.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "game/city/hud/CityHud.h"
#include "game/city/map/BuildingUnit.h"
#include "game/city/map/CityBg.h"
#include "game/city/map/CityMapFiles.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/panels/PanelHelpers.h"

using namespace engine;
using engine::extension::CCLayerPanZoom;
using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

const char kCityMusic[] = "maintheme";

}  // namespace

CityCore* CityCore::create(const JsonValue& data)
{
    CityCore* core = new CityCore();
    if (!core->initWithData(data)) {
        core->release();
        return nullptr;
    }
    core->autorelease();
    return core;
}

CityCore::~CityCore()
{
    // Balances the retain calls in initWithData. The macro skips null, so a core whose init failed
    // before the arrays were made can be destroyed as well.
    CC_SAFE_RELEASE(buildingUnits);
    CC_SAFE_RELEASE(citizens);
}

void CityCore::onSceneEnter()
{
    CCLayer::onSceneEnter();
}

void CityCore::onSceneEnterTransitionDone()
{
    CCLayer::onSceneEnterTransitionDone();
}

void CityCore::onSceneExit()
{
    // The set-up and citizen timers call back into this layer, so they end when it leaves the
    // scene.
    unscheduleAllTimers();
    CCLayer::onSceneExit();
}

void CityCore::onSceneExitTransitionStart()
{
    CCLayer::onSceneExitTransitionStart();
}

bool CityCore::init()
{
    return CCLayer::init();
}

bool CityCore::initWithData(const JsonValue&)
{
    if (!CCLayer::init())
        return false;
    // The array comes back autoreleased, so it is retained to outlive the current frame. The
    // capacity is only a starting size and does not limit the number of buildings.
    buildingUnits = CCArray::createWithCapacity(9);
    buildingUnits->retain();
    citizens = CCArray::createWithCapacity(8);
    citizens->retain();

    background = CityBg::create();
    if (!background)
        return false;

    const CCSize& window = CCDirector::sharedDirector()->getWinSize();
    CCLayerPanZoom* map = CCLayerPanZoom::create();
    if (!map)
        return false;
    map->addChild(background);
    map->setContentSize(background->getContentSize());
    map->setAnchorPoint(CCPoint(0.0f, 0.0f));
    map->setPanArea(CCRect(0.0f, 0.0f, window.width, window.height));
    map->setLowerScaleLimit(kMinMapScale);
    map->setUpperScaleLimit(kMaxMapScale);

    CCApplication* application = CCApplication::sharedApplication();
    // With no application object the platform counts as an iPhone, which selects the fixed
    // handheld scale below.
    const int platform = application ? application->getTargetPlatform() : kTargetIphone;
    const float backgroundWidth = background->getContentSize().width;
    float scale = kHandheldMapScale;
    // On other platforms the land is fitted to the window's width: a window 1024 points wide over
    // a background of 2048 gives 0.5. The background is 0 wide when its picture did not load, and
    // the scale is then 1.
    if (platform != kTargetIphone && platform != kTargetIpad)
        scale = backgroundWidth > 0.0f ? window.width / backgroundWidth : 1.0f;
    map->setScaleClamped(scale);
    map->setPositionInPanArea(CCPoint(0.0f, -window.height));
    addChild(map, 0, kMapTag);

    const CCSize& content = map->getContentSize();
    mapSize = CCSize(std::floor(content.width), std::floor(content.height));
    // Has to come after the map is added under kMapTag: layoutBuildings looks the map up by that
    // tag and makes no units without it.
    layoutBuildings(0, mapSize);

    // The statue stands in every town, built or not. Only a unit really
    // listed under that key is shown: a table without a statue changes
    // nothing (an unbuilt temple in the first row stays hidden).
    if (const JsonValue* statue = buildingIndexByKey.findMember("statue")) {
        CCObject* unit = buildingUnits->objectAtIndex(static_cast<unsigned int>(statue->intOrZero()));
        if (BuildingUnit* building = dynamic_cast<BuildingUnit*>(unit)) {
            building->setVisible(true);
            building->setClickable(true);
        }
    }

    // The rest of the town is left to the timer, so init returns before the HUD exists; until the
    // first step has run, panelLayer gives null.
    setupStep = 0;
    scheduleTimer(CC_TIMER_HANDLER(CityCore::onSetupStep), kSetupInterval);
    return true;
}

CCLayerPanZoom* CityCore::getMap()
{
    return dynamic_cast<CCLayerPanZoom*>(getChildByTag(kMapTag));
}

// A layout that is not listed or cannot be read is only logged, and a value is returned all the
// same. Callers have to check what they take from it, as spawnCitizens does with holdsArray.
JsonValue CityCore::readLayout(int index) const
{
    const JsonValue& city = DatModule::sharedDatModule()->_city0;
    const std::string& file = city["base"]["layout"][index].stringOrEmpty();
    JsonValue layout;
    if (file.empty() || !DatModule::readJsonFile(file, layout))
        CCConsoleLog("CityCore: cannot read the town layout \"%s\"", file.c_str());
    return layout;
}

// Goes through the city table row by row: it loads the building's level table into the shared city
// data, makes a unit from the layout entry with the same key, places it on the map and records it
// in buildingIndexByKey. The level table is stored even when the unit cannot be made.
void CityCore::layoutBuildings(int layoutIndex, const CCSize& size)
{
    mapSize = size;
    const JsonValue layout = readLayout(layoutIndex);
    const JsonValue& entries = layout["data"];

    DatModule* data = DatModule::sharedDatModule();
    JsonValue& city = data->_city0;
    const JsonValue& player = data->_userDataServer;
    const std::string nameKey = "name" + data->getLanguageSuffix();
    CCNode* map = getChildByTag(kMapTag);
    if (!map || !city["base"]["base"].holdsArray())
        return;

    const std::size_t rows = city["base"]["base"].size();
    for (std::size_t i = 0; i < rows; ++i) {
        // Copied: the level table goes into this very table below.
        const JsonValue row = city["base"]["base"][i];
        const std::string& key = row["ID"].stringOrEmpty();

        JsonValue levels;
        DatModule::readJsonFile(getDownloadPath(row["data"].stringOrEmpty()), levels);
        // The level table belongs to the row that "dict" names for this key, and to the current
        // row when the key is not listed. If "dict" gives 3 for the key while the loop is at 2,
        // row 3 receives it. The cast picks the const lookup, which cannot add a member. An index
        // past the table, or a negative one, which turns into a huge unsigned number, fails the
        // check below and nothing is stored.
        const JsonValue* indexed = static_cast<const JsonValue&>(city)["dict"].findMember(key);
        const std::size_t at = indexed ? static_cast<std::size_t>(indexed->intOrZero()) : i;
        if (at < rows)
            city["base"]["base"][at]["base"] = levels["base"]["base"];

        BuildingUnit* unit = BuildingUnit::create(entries[key]);
        if (!unit)
            continue;
        unit->setBuildingKey(key);
        unit->setDisplayName(row[nameKey].stringOrEmpty());
        unit->setMenuFile(row["menu"].stringOrEmpty());
        unit->setCityCore(this);
        unit->setServerData(player["city"][key]);

        const CCPoint& place = unit->getPosition();
        // The layout measures y downwards from the top of the map, while nodes count upwards from
        // the bottom: on a map 1000 high, a y of 300 becomes 700.
        unit->setPosition(CCPoint(place.x, size.height - place.y));
        // Counted from the table row and starting at 1, so a unit keeps its tag and depth even if
        // an earlier row produced no unit. Later rows are drawn over earlier ones.
        const int order = static_cast<int>(i) + 1;
        map->addChild(unit, kUnitZOrderStep * order, order);
        // Must be done before addObject, while the count still equals the index the unit is about
        // to get. The row number would not do: if row 2 yields no unit, row 3's unit sits at index
        // 2.
        buildingIndexByKey[key] = JsonValue(static_cast<int>(buildingUnits->count()));
        buildingUnits->addObject(unit);

        // A building below level 1 still gets its unit, hidden and deaf to taps, so that
        // playRevealAnimation can bring it in later without building the map again.
        if (player["city"][key]["lv"].intOrZero() < 1) {
            unit->setClickable(false);
            unit->setVisible(false);
        }
    }
}

// Gives null for a key that has no unit, which includes rows whose unit could not be made.
BuildingUnit* CityCore::findBuildingUnit(const std::string& key) const
{
    const JsonValue* index = buildingIndexByKey.findMember(key);
    if (!index || !buildingUnits)
        return nullptr;
    return dynamic_cast<BuildingUnit*>(
        buildingUnits->objectAtIndex(static_cast<unsigned int>(index->intOrZero())));
}

CCNode* CityCore::panelLayer()
{
    return hud;
}

// The list is a copy but its nodes are not retained, so the pointers hold only as long as the
// units themselves live.
std::vector<CCNode*> CityCore::buildingUnitNodes()
{
    std::vector<CCNode*> units;
    for (unsigned int i = 0; buildingUnits && i < buildingUnits->count(); ++i)
        units.push_back(static_cast<CCNode*>(buildingUnits->objectAtIndex(i)));
    return units;
}

std::string CityCore::buildingKeyOf(CCNode* unit)
{
    BuildingUnit* building = dynamic_cast<BuildingUnit*>(unit);
    return building ? building->getBuildingKey() : std::string();
}

bool CityCore::playLevelUpEffect(CCNode* unit)
{
    BuildingUnit* building = dynamic_cast<BuildingUnit*>(unit);
    if (building)
        building->playLevelUpEffect();
    return building != nullptr;
}

bool CityCore::playRevealAnimation(CCNode* unit)
{
    BuildingUnit* building = dynamic_cast<BuildingUnit*>(unit);
    if (building)
        building->playRevealAnimation();
    return building != nullptr;
}

// Does one piece of the set-up per tick, which spreads the loading over several frames. The HUD
// comes first because the entry dialog in step 4 is shown on it; if it could not be made, that
// step does nothing. The sixth call finds no step left and stops the timer.
void CityCore::onSetupStep(float)
{
    switch (setupStep) {
    case 0:
        hud = CityHud::create();
        if (hud) {
            hud->setCityCore(this);
            addChild(hud, kHudZOrder, kHudTag);
        }
        break;
    case 1:
        if (background)
            background->startAmbientEffects();
        break;
    case 2:
        spawnCitizens();
        scheduleTimer(CC_TIMER_HANDLER(CityCore::updateCitizens), kCitizenInterval);
        break;
    case 3:
        SndModule::sharedSndModule()->playBackgroundMusic(kCityMusic, true, false);
        break;
    case 4:
        if (hud)
            hud->showNextEntryDialog();
        break;
    default:
        unscheduleTimer(CC_TIMER_HANDLER(CityCore::onSetupStep));
        break;
    }
    ++setupStep;
}

// Waypoints are stored in pixels with y running down, and mapSize is in points, so y is divided
// before it is subtracted. At a content scale of 2 on a map 768 points high, waypoint (400, 300)
// lands at (200, 618).
CCPoint CityCore::waypointPoint(int index) const
{
    const float s = contentScale();
    const JsonValue& point = waypoints[index];
    return CCPoint(static_cast<float>(point["x"].intOrZero()) / s,
        mapSize.height - static_cast<float>(point["y"].intOrZero()) / s);
}

void CityCore::spawnCitizens()
{
    const JsonValue layout = readLayout(0);
    // Kept in the member because updateCitizens goes on reading the links for as long as citizens
    // walk. Anything but an array is replaced by an empty one, which ends the spawning below.
    waypoints =
        layout["data"]["waypoints"].holdsArray() ? layout["data"]["waypoints"] : JsonValue(JsonArray());
    const JsonValue& kinds = layout["data"]["citizens"];

    // Gives 3 to 5 citizens; fewer appear when some of their files do not load.
    const int count = std::rand() % 3 + 3;
    const int waypointCount = static_cast<int>(waypoints.size());
    const int kindCount = kinds.holdsArray() ? static_cast<int>(kinds.size()) : 0;
    CCNode* map = getChildByTag(kMapTag);
    if (waypointCount == 0 || kindCount == 0 || !map)
        return;

    const float s = contentScale();
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    for (int n = 0; n < count; ++n) {
        const JsonValue& kind = kinds[std::rand() % kindCount];
        const std::string sheet = files->fullPathFromRelativePath(kind["spr"].stringOrEmpty().c_str());
        const std::string animation = files->fullPathFromRelativePath(kind["anim"].stringOrEmpty().c_str());
        CCHierarchiesSprite* citizen = new CCHierarchiesSprite();
        // A failed load skips the rest of the pass before either list is touched, so citizens and
        // citizenStates stay the same length and in the same order.
        if (!citizen->initWithFiles(sheet.c_str(), animation.c_str(), nullptr, kAnimDirectory)) {
            CCConsoleLog("CityCore: cannot load citizen %s / %s", sheet.c_str(), animation.c_str());
            citizen->release();
            continue;
        }
        citizen->autorelease();
        citizen->setScale(1.0f / s);
        // The index this citizen gets in both lists. Its tag is built from it, and
        // onCitizenArrived subtracts kFirstCitizenTag again to find the state.
        const int k = static_cast<int>(citizens->count());
        map->addChild(citizen, kFirstCitizenTag + k, kFirstCitizenTag + k);
        if (CCHierarchiesAnimate* walk = CCHierarchiesAnimate::create("walk", citizen->animation()))
            citizen->runAction(CCRepeatForever::create(walk));
        citizens->addObject(citizen);

        const int start = std::rand() % waypointCount;
        JsonValue state;
        state["state"] = JsonValue(kCitizenIdle);
        state["cwp"] = JsonValue(start);
        state["nwp"] = JsonValue(start);
        citizenStates.arrayRef().push_back(std::move(state));
        citizen->setPosition(waypointPoint(start));
        // Replaces the provisional depth given to addChild with the one the starting waypoint asks
        // for.
        map->reorderChild(citizen, waypoints[start]["z"].intOrZero());
    }
}

// On each tick every idle citizen draws one of the links leaving its waypoint at random and sets
// off along it. Citizens still walking are passed over, and those at a waypoint without links stay
// where they are.
void CityCore::updateCitizens(float)
{
    CCNode* map = getChildByTag(kMapTag);
    const int waypointCount = static_cast<int>(waypoints.size());
    const std::size_t count = std::min<std::size_t>(citizens->count(), citizenStates.size());
    for (std::size_t k = 0; k < count; ++k) {
        JsonValue& state = citizenStates[k];
        if (state["state"].intOrZero() != kCitizenIdle)
            continue;
        const int from = state["cwp"].intOrZero();
        if (from < 0 || from >= waypointCount)
            continue;
        const JsonValue& links = waypoints[from]["a"];
        if (!links.holdsArray() || links.size() == 0)
            continue;
        const JsonValue& link = links[std::rand() % static_cast<int>(links.size())];
        const int to = link["i"].intOrZero();
        // A link to a waypoint the layout does not have leads nowhere: the
        // citizen waits for the next tick's draw.
        if (to < 0 || to >= waypointCount)
            continue;
        const bool mirrored = link["d"].intOrZero() != 0;

        // Marked as walking before the move starts, so the next tick does not give the citizen a
        // second walk. "cwp" keeps the old waypoint until onCitizenArrived takes over "nwp".
        state["state"] = JsonValue(kCitizenWalking);
        state["nwp"] = JsonValue(to);
        const CCPoint start = waypointPoint(from);
        const CCPoint end = waypointPoint(to);
        // The walking time at kCitizenSpeed plus 0 to 3 whole seconds, which varies the pace: a
        // walk that needs 4 seconds at that speed takes 4 to 7.
        const float duration = static_cast<float>(std::rand() % 4) + ccpDistance(start, end) / kCitizenSpeed;

        CCNode* citizen = static_cast<CCNode*>(citizens->objectAtIndex(static_cast<unsigned int>(k)));
        // The previous walk may have left the scale negative, so the sign is dropped first.
        // Negating -0.5 directly would turn a mirrored citizen the wrong way on its next mirrored
        // walk.
        const float facing = std::fabs(citizen->getScaleX());
        citizen->setScaleX(mirrored ? -facing : facing);
        // Drawn at the nearer of the two depths for the whole walk, so a
        // citizen never slips behind a building it passes in front of.
        if (map)
            map->reorderChild(
                citizen, std::max(waypoints[from]["z"].intOrZero(), waypoints[to]["z"].intOrZero()));
        citizen->runAction(CCSequence::create(CCMoveTo::create(duration, end),
            CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(CityCore::onCitizenArrived)), nullptr));
    }
}

// Runs as the last action of a walk and makes the citizen idle at its new waypoint, so the next
// tick of updateCitizens can send it on. A node whose tag lies outside the citizens' range is
// ignored.
void CityCore::onCitizenArrived(CCNode* node)
{
    if (!node)
        return;
    const int k = node->getTag() - kFirstCitizenTag;
    if (k < 0 || static_cast<std::size_t>(k) >= citizenStates.size())
        return;
    JsonValue& state = citizenStates[k];
    state["cwp"] = state["nwp"];
    state["state"] = JsonValue(kCitizenIdle);
}
