// The city map: the units the city table and the town layout give, the staged
// set-up, the walking citizens, the background's land and birds, what a frame
// shows and a second entry.

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "engine/base/CCAffineTransform.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/desktop/CCDevice.h"
#include "engine/scene/CCScheduler.h"
#include "engine/sprites/CCSprite.h"
#include "engine/ui/CCControl.h"
#include "game/city/city_map_kit.h"
#include "game/flow/GameNavigation.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "support/gl_context.h"

using namespace engine;
using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

class CityMapTest : public citytest::CityMapTest {
protected:
    // Keeps the first `count` building rows of the city table.
    void keepRows(std::size_t count)
    {
        JsonValue city = readJson("json/city0.json");
        JsonArray rows = city["base"]["base"].arrayOrEmpty();
        rows.resize(count);
        city["base"]["base"] = JsonValue(rows);
        writeJson("json/city0.json", city);
        DatModule::sharedDatModule()->loadCityTable();
    }
    // The town layout with these waypoints (and the game's buildings and
    // citizen kinds).
    void useWaypoints(const std::string& json)
    {
        JsonValue town = readJson("json/town0.json");
        town["data"]["waypoints"] = JsonValue::parseString(json);
        writeJson("json/town0.json", town);
    }
    JsonValue citizenState(int k) { return core->getCitizenStates()[k]; }
    CCNode* citizen(int k) { return static_cast<CCNode*>(core->getCitizens()->objectAtIndex(k)); }
    int citizenCount() { return static_cast<int>(core->getCitizens()->count()); }
};

TEST_F(CityMapTest, BuildingRowsBecomeUnitsInTableOrderWithTheirLevelTablesCopied)
{
    keepRows(5);
    ASSERT_NE(startCity(), nullptr);
    ASSERT_EQ(unitCount(), 5);
    for (int i = 0; i < 5; ++i) {
        const std::string key = citytest::kBuildingKeys[i];
        BuildingUnit* building = unit(key);
        ASSERT_NE(building, nullptr) << key;
        EXPECT_EQ(building->getParent(), map()) << key;
        EXPECT_EQ(building->getZOrder(), 100 * (i + 1)) << key;
        EXPECT_EQ(building->getTag(), i + 1) << key;
        EXPECT_EQ(building->getBuildingKey(), key);
        EXPECT_EQ(building->getMenuFile(),
            DatModule::sharedDatModule()->_city0["base"]["base"][i]["menu"].stringOrEmpty());
        EXPECT_EQ(building->getServerData()["lv"].intOrZero(), 2) << key;
        EXPECT_EQ(core->getBuildingIndexByKey()[key].intOrZero(), i);

        const JsonValue levels = readJson(writable() + "/download/json/base_" + key + ".json");
        ASSERT_EQ(levels["base"]["base"].size(), 5u);
        EXPECT_EQ(DatModule::sharedDatModule()->getBuildingLevelRow(key, 3), levels["base"]["base"][2])
            << key;
    }
    // The hq's layout entry: (1040, 520) map pixels from the top, on a map
    // of 2048 × 1536 points at content scale 1.
    EXPECT_EQ(core->getMapSize().width, 2048.0f);
    EXPECT_EQ(core->getMapSize().height, 1536.0f);
    EXPECT_EQ(unit("hq")->getPositionX(), 1040.0f);
    EXPECT_EQ(unit("hq")->getPositionY(), 1536.0f - 520.0f);
    // The map starts at the handheld zoom, within its limits.
    EXPECT_FLOAT_EQ(map()->getScaleX(), 0.555f);
    EXPECT_FLOAT_EQ(map()->lowerScaleLimit(), 0.25f);
    EXPECT_FLOAT_EQ(map()->upperScaleLimit(), 1.5f);
}

TEST_F(CityMapTest, UnbuiltBuildingsHideAndOnlyARealStatueIsAlwaysShown)
{
    struct Case {
        const char* name;
        const char* city;  // the player's city
        bool dropStatueRow;
        const char* key;
        bool shown;
    } cases[] = {
        {"level 0 hides", R"({"barrack": {"lv": 0}, "hq": {"lv": 1}})", false, "barrack", false},
        {"missing hides", R"({"hq": {"lv": 1}})", false, "dojo", false},
        {"unbuilt -1 hides", R"({"temple": {"lv": -1}})", false, "temple", false},
        {"level 1 shows", R"({"barrack": {"lv": 1}})", false, "barrack", true},
        {"statue at level 0", R"({"statue": {"lv": 0}})", false, "statue", true},
        // Without a statue row nothing is forced into view: the first row's
        // unbuilt temple stays hidden.
        {"no statue row", R"({"temple": {"lv": 0}})", true, "temple", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        JsonValue city = readJson("json/city0.json");
        if (c.dropStatueRow) {
            JsonArray rows;
            for (const JsonValue& row : city["base"]["base"].arrayOrEmpty())
                if (row["ID"].stringOrEmpty() != "statue")
                    rows.push_back(row);
            city["base"]["base"] = JsonValue(rows);
        }
        DatModule::sharedDatModule()->_city0 = city;
        DatModule::buildIdIndex(DatModule::sharedDatModule()->_city0);
        player()["city"] = JsonValue::parseString(c.city);
        ASSERT_NE(startCity(), nullptr);
        BuildingUnit* building = unit(c.key);
        ASSERT_NE(building, nullptr);
        EXPECT_EQ(building->isVisible(), c.shown);
        EXPECT_EQ(building->isClickable(), c.shown);
        if (c.dropStatueRow) {
            EXPECT_EQ(unit("statue"), nullptr);
            EXPECT_FALSE(core->getBuildingIndexByKey().hasMember("statue"));
        }
    }
}

TEST_F(CityMapTest, AUnitWhoseFilesDoNotLoadIsSkippedButItsLevelsAreCopied)
{
    JsonValue town = readJson("json/town0.json");
    town["data"]["barrack"]["spr"] = JsonValue("anim/no_such_building.sprites");
    writeJson("json/town0.json", town);
    ASSERT_NE(startCity(), nullptr);

    EXPECT_EQ(unit("barrack"), nullptr);
    EXPECT_EQ(unitCount(), citytest::kBuildingCount - 1);
    // The rows after it keep their places and tags.
    ASSERT_NE(unit("statue"), nullptr);
    EXPECT_EQ(unit("statue")->getTag(), 6);
    EXPECT_EQ(unit("statue")->getZOrder(), 600);
    EXPECT_EQ(map()->getChildByTag(5), nullptr);
    EXPECT_EQ(core->getBuildingIndexByKey()["statue"].intOrZero(), 4);
    EXPECT_TRUE(DatModule::sharedDatModule()->getBuildingLevelRow("barrack", 5).holdsObject());
    EXPECT_EQ(DatModule::sharedDatModule()->getBuildingLevelRow("barrack", 5)["lv"].intOrZero(), 5);
}

TEST_F(CityMapTest, SetUpRunsInFiveTicksInOrderThenStops)
{
    ASSERT_NE(startCity(), nullptr);
    // What the first frame already shows: the map and its buildings only.
    EXPECT_EQ(core->getHud(), nullptr);
    EXPECT_EQ(core->getBackground()->getEffectsView(), nullptr);
    EXPECT_EQ(citizenCount(), 0);
    EXPECT_EQ(SndModule::sharedSndModule()->getCurrentMusic(), "");

    // The frame at which each stage is first seen.
    enum Stage { Hud, Effects, Citizens, Walking, Music, Dialogs, Count };
    int seen[Count];
    for (int& s : seen)
        s = -1;
    for (int f = 1; f <= 60; ++f) {
        frame();
        auto note = [&](Stage stage, bool now) {
            if (now && seen[stage] < 0)
                seen[stage] = f;
        };
        note(Hud, core->getChildByTag(1) && core->getChildByTag(1) == core->getHud());
        note(Effects, core->getBackground()->getEffectsView() != nullptr);
        note(Citizens, citizenCount() > 0);
        note(Walking, citizenCount() > 0 && citizenState(0)["state"].intOrZero() == 1);
        note(Music, SndModule::sharedSndModule()->getCurrentMusic() == "maintheme");
        note(Dialogs, core->getHud() && core->getHud()->getEntryStep() > 0);
    }
    for (int s = 0; s < Count; ++s)
        ASSERT_GT(seen[s], 0) << "stage " << s << "\n" << allLines();
    EXPECT_LT(seen[Hud], seen[Effects]);
    EXPECT_LT(seen[Effects], seen[Citizens]);
    EXPECT_LT(seen[Citizens], seen[Walking]);  // their own timer sends them off
    EXPECT_LT(seen[Citizens], seen[Music]);
    EXPECT_LT(seen[Music], seen[Dialogs]);
    // 0.05 s apart: three or four frames.
    EXPECT_LE(seen[Dialogs] - seen[Hud], 4 * 4);

    CityHud* hud = core->getHud();
    EXPECT_EQ(hud->getZOrder(), 1);
    EXPECT_EQ(hud->getCityCore(), core);
    // The set-up timer is gone: its count stops.
    const int step = core->getSetupStep();
    EXPECT_EQ(step, 6);
    frames(30);
    EXPECT_EQ(core->getSetupStep(), step);
}

TEST_F(CityMapTest, ThreeToFiveCitizensStartOnRandomWaypoints)
{
    std::set<int> counts;
    for (unsigned seed = 1; seed <= 12; ++seed) {
        ASSERT_NE(startCity(seed), nullptr);
        finishSetup();
        const int count = citizenCount();
        counts.insert(count);
        ASSERT_GE(count, 3);
        ASSERT_LE(count, 5);
        ASSERT_EQ(core->getCitizenStates().size(), static_cast<std::size_t>(count));
        for (int k = 0; k < count; ++k) {
            EXPECT_EQ(citizen(k)->getTag(), 10 + k);
            EXPECT_EQ(citizen(k)->getParent(), map());
            EXPECT_FLOAT_EQ(citizen(k)->getScaleY(), 1.0f);
        }
    }
    // rand() % 3 + 3 over twelve seeds.
    EXPECT_GE(counts.size(), 2u);
}

TEST_F(CityMapTest, CitizensWalkAtEighteenPointsASecondDrawnAtTheNearerDepthFacingTheirWay)
{
    // Two waypoints 180 points apart: out mirrored, back unmirrored.
    useWaypoints(R"([
      {"x": 600, "y": 900, "z": 350, "a": [{"i": 1, "d": 1}]},
      {"x": 780, "y": 900, "z": 120, "a": [{"i": 0, "d": 0}]}])");
    keepRows(1);
    ASSERT_NE(startCity(3), nullptr);
    finishSetup();
    const int count = citizenCount();
    ASSERT_GE(count, 3);

    std::vector<int> walkStart(count, -1);
    std::vector<int> walks(count, 0);
    int frameIndex = 0;
    // Up to two walks each: 2 × 13 s and the waits between.
    for (; frameIndex < 60 * 28 && !HasFatalFailure(); ++frameIndex) {
        frame();
        for (int k = 0; k < count; ++k) {
            const JsonValue state = citizenState(k);
            const bool walking = state["state"].intOrZero() == 1;
            if (walking) {
                EXPECT_EQ(citizen(k)->getZOrder(), 350) << "citizen " << k;
                if (walkStart[k] < 0) {
                    walkStart[k] = frameIndex;
                    const bool outbound = state["nwp"].intOrZero() == 1;
                    EXPECT_EQ(citizen(k)->getScaleX() < 0.0f, outbound) << "citizen " << k;
                    EXPECT_FLOAT_EQ(std::fabs(citizen(k)->getScaleX()), 1.0f);
                }
            } else if (walkStart[k] >= 0) {
                const double seconds = (frameIndex - walkStart[k]) * vmtest::kFrameDelta;
                EXPECT_GE(seconds, 10.0 - 0.1) << "citizen " << k;
                EXPECT_LE(seconds, 13.0 + 0.1) << "citizen " << k;
                EXPECT_EQ(state["cwp"].intOrZero(), state["nwp"].intOrZero());
                const CCPoint end = core->waypointPoint(state["cwp"].intOrZero());
                EXPECT_NEAR(citizen(k)->getPositionX(), end.x, 0.01f);
                EXPECT_NEAR(citizen(k)->getPositionY(), end.y, 0.01f);
                walkStart[k] = -1;
                ++walks[k];
            }
        }
    }
    for (int k = 0; k < count; ++k)
        EXPECT_GE(walks[k], 2) << "citizen " << k;
}

TEST_F(CityMapTest, ALinkOutsideTheWaypointsLeavesTheCitizenIdle)
{
    useWaypoints(R"([
      {"x": 600, "y": 900, "z": 350, "a": [{"i": 2, "d": 0}, {"i": -1, "d": 1}]},
      {"x": 780, "y": 900, "z": 120, "a": [{"i": 7, "d": 0}]}])");
    keepRows(1);
    ASSERT_NE(startCity(), nullptr);
    finishSetup();
    ASSERT_GE(citizenCount(), 3);
    std::vector<CCPoint> places;
    for (int k = 0; k < citizenCount(); ++k)
        places.push_back(citizen(k)->getPosition());
    frames(60);
    for (int k = 0; k < citizenCount(); ++k) {
        const JsonValue state = citizenState(k);
        EXPECT_EQ(state["state"].intOrZero(), 0);
        EXPECT_EQ(state["nwp"].intOrZero(), state["cwp"].intOrZero());
        EXPECT_TRUE(citizen(k)->getPosition().equals(places[k]));
        EXPECT_EQ(citizen(k)->numberOfRunningActions(), 1u);  // its walk cycle only
    }
}

TEST_F(CityMapTest, OnARetinaScreenTheLandIsHalfAsManyPointsAndTheEffectsSitOnItsMiddle)
{
    useWindow(CCDevice::retinaPhoneProfile(), 480, 320, 2.0f);
    CityBg* background = CityBg::create();
    ASSERT_NE(background, nullptr) << allLines();
    run(background);
    EXPECT_FLOAT_EQ(background->getContentSize().width, 1024.0f);
    EXPECT_FLOAT_EQ(background->getContentSize().height, 768.0f);
    CCSprite* land = vmtest::findFirst<CCSprite>(background);
    ASSERT_NE(land, nullptr);
    EXPECT_FLOAT_EQ(land->boundingBox().size.width, 1024.0f);

    background->startAmbientEffects();
    ASSERT_NE(background->getEffectsView(), nullptr);
    EXPECT_EQ(background->getEffectsView()->getParent(), background);
    for (int tag = NUIEffectsView::kFirstEffectTag; tag < NUIEffectsView::kFirstEffectTag + 4; ++tag) {
        CCNode* effect = background->getChildByTag(tag);
        ASSERT_NE(effect, nullptr) << tag;
        EXPECT_FLOAT_EQ(effect->getPositionX(), 512.0f) << tag;
        EXPECT_FLOAT_EQ(effect->getPositionY(), 346.25f) << tag;
    }
    EXPECT_EQ(background->getBirdTags().size(), 5u);
}

// The ambient effects drawn over the whole map, frame after frame of their
// loops: whatever the ripples, the fish and the light on the water change
// lies on the land's river, and the clouds only ever brighten the land (a
// cloud drawn by its alpha from a picture of premultiplied alpha darkens
// where it is faint, and a picture the size of the map stains the town).
TEST_F(CityMapTest, TheWaterEffectsStayOnTheRiverAndTheCloudsBrightenTheLand)
{
    CityBg* background = CityBg::create();
    ASSERT_NE(background, nullptr) << allLines();
    run(background);
    // The whole map on the screen.
    background->setAnchorPoint(CCPoint(0.0f, 0.0f));
    background->setScale(0.4f);
    frame();
    const vmtest::Pixels land = vmtest::readFramebuffer();
    ASSERT_GT(land.width, 0);

    background->startAmbientEffects();
    const int cloudTag = NUIEffectsView::kFirstEffectTag;
    const std::vector<int> waterTags = {cloudTag + 1, cloudTag + 2, cloudTag + 3};
    for (int tag = cloudTag; tag <= waterTags.back(); ++tag)
        ASSERT_NE(background->getChildByTag(tag), nullptr) << tag;
    for (const JsonValue& bird : background->getBirdTags().arrayOrEmpty())
        background->getChildByTag(bird.intOrZero())->setVisible(false);

    auto isRiver = [](const uint8_t* p) { return p[2] > p[0] + 30 && p[2] > p[1]; };
    auto differs = [](const uint8_t* p, const uint8_t* q) {
        return std::abs(p[0] - q[0]) > 12 || std::abs(p[1] - q[1]) > 12 || std::abs(p[2] - q[2]) > 12;
    };
    int water = 0, offRiver = 0, clouded = 0, darkened = 0;
    // Every half second for 20 s, the longest loop; the clouds and the
    // water take turns on the screen.
    for (int moment = 0; moment < 40 && !HasFatalFailure(); ++moment) {
        stepSeconds(0.5);
        const bool clouds = moment % 2 == 1;
        background->getChildByTag(cloudTag)->setVisible(clouds);
        for (int tag : waterTags)
            background->getChildByTag(tag)->setVisible(!clouds);
        frame();
        const vmtest::Pixels seen = vmtest::readFramebuffer();
        for (int y = 0; y < land.height; ++y)
            for (int x = 0; x < land.width; ++x) {
                const uint8_t* before = land.at(x, y);
                const uint8_t* after = seen.at(x, y);
                if (!differs(before, after))
                    continue;
                if (clouds) {
                    ++clouded;
                    darkened += after[0] + after[1] + after[2] < before[0] + before[1] + before[2];
                } else {
                    ++water;
                    offRiver += !isRiver(before);
                }
            }
        // A cloud's smoothed rim may darken a pixel here and there.
        if (offRiver > 0 || darkened * 50 > clouded + 50) {
            ADD_FAILURE() << "at " << (moment + 1) * 0.5 << " s: " << offRiver
                          << " pixels of water off the river, " << darkened << " of " << clouded
                          << " darkened by clouds; frame saved at "
                          << vmtest::saveFailureImage(seen, "city_ambient_effects");
            break;
        }
    }
    // Both are seen.
    EXPECT_GT(water, 500);
    EXPECT_GT(clouded, 2000);
}

TEST_F(CityMapTest, BirdsCrossTheMapEveryTwentySevenToThirtySixSecondsKeepingTheirFormation)
{
    CityBg* background = CityBg::create();
    ASSERT_NE(background, nullptr);
    run(background);
    std::srand(11);
    background->startAmbientEffects();
    const JsonArray tags = background->getBirdTags().arrayOrEmpty();
    ASSERT_EQ(tags.size(), 5u);
    auto bird = [&](std::size_t b) { return background->getChildByTag(tags[b].intOrZero()); };

    // Ten seconds of actions per frame keeps a few cycles short; a frame is
    // then 1/6 s of the cycle.
    director->getScheduler()->setTimeScale(10.0f);
    const double step = vmtest::kFrameDelta * 10.0;
    std::vector<CCPoint> before(tags.size());
    std::vector<double> departures;
    std::set<std::pair<int, int>> jitters;
    for (int f = 1; f <= 6 * 130 && !HasFatalFailure(); ++f) {
        for (std::size_t b = 0; b < tags.size(); ++b)
            before[b] = bird(b)->getPosition();
        frame();
        if (bird(0)->getPositionX() - before[0].x < 1000.0f)
            continue;
        // Off it goes: where the flock waited is where the last reset put it.
        departures.push_back(f * step);
        for (std::size_t b = 0; b < tags.size(); ++b) {
            const CCPoint home = CityBg::birdFormationPoint(static_cast<int>(b));
            EXPECT_LE(std::fabs(before[b].x - home.x), 9.0f) << "bird " << b;
            EXPECT_LE(std::fabs(before[b].y - home.y), 9.0f) << "bird " << b;
            EXPECT_GT(bird(b)->getPositionX() - before[b].x, 2500.0f) << "bird " << b;
            jitters.insert({static_cast<int>(before[b].x - home.x), static_cast<int>(before[b].y - home.y)});
        }
    }
    director->getScheduler()->setTimeScale(1.0f);
    ASSERT_GE(departures.size(), 3u);
    for (std::size_t i = 1; i < departures.size(); ++i) {
        EXPECT_GE(departures[i] - departures[i - 1], 27.0 - step);
        EXPECT_LE(departures[i] - departures[i - 1], 36.0 + step);
    }
    // The flock keeps its shape but not to the pixel.
    EXPECT_GT(jitters.size(), 3u);
}

TEST_F(CityMapTest, AFrameShowsTheLandAndTheBuildingPictures)
{
    ASSERT_NE(startCity(), nullptr);
    finishSetup();
    const vmtest::Pixels frameBuffer = vmtest::readFramebuffer();
    ASSERT_GT(frameBuffer.width, 0);
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    auto colourAt = [&](const CCPoint& point) {
        const uint8_t* p =
            frameBuffer.at(static_cast<int>(point.x * scale), static_cast<int>(point.y * scale));
        return std::vector<int> {p[0], p[1], p[2]};
    };
    auto near = [](const std::vector<int>& seen, int r, int g, int b) {
        return std::abs(seen[0] - r) <= 14 && std::abs(seen[1] - g) <= 14 && std::abs(seen[2] - b) <= 14;
    };
    // An open patch of land (a JPEG, so near its colour), and a roof of the
    // temple's and of the hq's pictures (the pagoda's lowest one, the
    // castle's widest one, both in the middle).
    std::vector<int> land = colourAt(CCPoint(900.0f, 20.0f));
    EXPECT_TRUE(near(land, 0x5f, 0x7f, 0x3a)) << land[0] << "," << land[1] << "," << land[2];
    std::vector<int> temple = colourAt(citytest::CityMapTest::onPicture(unit("temple"), 0.5f, 0.3f));
    EXPECT_TRUE(near(temple, 0xb0, 0x4a, 0x3a)) << temple[0] << "," << temple[1] << "," << temple[2];
    std::vector<int> hq = colourAt(citytest::CityMapTest::onPicture(unit("hq"), 0.5f, 0.45f));
    EXPECT_TRUE(near(hq, 0x3a, 0x4a, 0x6a)) << hq[0] << "," << hq[1] << "," << hq[2];
    if (HasFailure())
        ADD_FAILURE() << "frame saved at " << vmtest::saveFailureImage(frameBuffer, "city_map_frame");
}

// The world's lowest edge panned to the screen's, the map's left or right
// edge to the screen's: some such place shows every building's name and its
// running upgrade's time clear of the buttons of the HUD, which a building
// near the foot of the town would keep under the bottom menu.
TEST_F(CityMapTest, EveryBuildingsUpgradeTimeCanBePannedClearOfTheHudsButtons)
{
    // The HUD's main form, with its buttons.
    installGameNavigation();
    for (const char* key : citytest::kBuildingKeys)
        player()["city"][key]["estimated"] = 1800000000 + 3600;
    ASSERT_NE(startCity(), nullptr);
    finishSetup();
    // The main form's pages slide in as the city opens.
    stepSeconds(3.0);
    const auto worldBox = [](CCNode* node) {
        return CCRectApplyAffineTransform(
            CCRect(0, 0, node->getContentSize().width, node->getContentSize().height),
            node->nodeToWorldTransform());
    };
    // The HUD's buttons on the screen: menu items and control buttons shown,
    // those of the main form's other pages waiting beside the screen left out,
    // and so is a menu item as large as the screen that only holds taps.
    std::vector<CCRect> buttons;
    std::vector<CCNode*> pressable;
    for (CCMenuItem* item : vmtest::findAll<CCMenuItem>(core->getHud()))
        pressable.push_back(item);
    for (extension::CCControl* control : vmtest::findAll<extension::CCControl>(core->getHud()))
        pressable.push_back(control);
    for (CCNode* button : pressable) {
        bool shown = true;
        for (CCNode* node = button; node && shown; node = node->getParent())
            shown = node->isVisible();
        const CCRect box = worldBox(button);
        if (shown && box.getMinX() >= 0.0f && box.getMaxX() <= 960.0f && box.size.width < 480.0f)
            buttons.push_back(box);
    }
    ASSERT_GE(buttons.size(), 6u) << "the bottom menu's buttons";
    std::set<std::string> clear;
    for (float x : {0.0f, -10000.0f}) {
        map()->setPositionInPanArea(CCPoint(x, 0.0f));
        frame();
        for (const char* key : citytest::kBuildingKeys) {
            BuildingUnit* building = unit(key);
            ASSERT_NE(building, nullptr) << key;
            ASSERT_TRUE(building->getUpgradePlate()->isVisible()) << key;
            bool covered = false;
            for (const CCRect& button : buttons)
                covered = covered || button.intersectsRect(worldBox(building->getUpgradePlate())) ||
                    button.intersectsRect(worldBox(building->getNameLabel()));
            if (!covered)
                clear.insert(key);
        }
    }
    for (const char* key : citytest::kBuildingKeys)
        EXPECT_EQ(clear.count(key), 1u) << key << "'s name or upgrade time stays under the HUD's buttons";
    if (HasFailure())
        ADD_FAILURE() << "frame saved at "
                      << vmtest::saveFailureImage(vmtest::readFramebuffer(), "city_map_panned_down");
}

TEST_F(CityMapTest, LeavingTheCityAndComingBackBuildsEverythingAnew)
{
    installGameNavigation();
    ASSERT_TRUE(hasSceneFactory(SceneKind::City));
    ASSERT_NE(startCity(5), nullptr);
    finishSetup();
    CityCore* first = core;
    first->retain();
    const JsonValue firstStates = first->getCitizenStates();

    std::srand(6);
    CCScene* again = createSceneOfKind(SceneKind::City);
    ASSERT_NE(dynamic_cast<CityScene*>(again), nullptr);
    EXPECT_TRUE(isSceneOfKind(again, SceneKind::City));
    director->replaceScene(again);
    frame();
    scene = static_cast<CityScene*>(again);
    core = scene->getCityCore();
    ASSERT_NE(core, first);
    EXPECT_EQ(core->getSetupStep(), 0);
    EXPECT_EQ(core->getHud(), nullptr);
    EXPECT_EQ(unitCount(), citytest::kBuildingCount);
    finishSetup();
    EXPECT_NE(core->getHud(), first->getHud());
    EXPECT_NE(core->getHud(), nullptr);
    EXPECT_GE(citizenCount(), 3);
    for (int k = 0; k < citizenCount(); ++k)
        EXPECT_NE(citizen(k), static_cast<CCNode*>(first->getCitizens()->objectAtIndex(0)));

    // The city left behind stops: its citizens no longer set off or arrive.
    const JsonValue left = first->getCitizenStates();
    frames(120);
    EXPECT_EQ(first->getCitizenStates(), left);
    EXPECT_EQ(first->getSetupStep(), 6);
    first->release();
    clearSceneFactories();
}

}  // namespace
