#pragma once
// The ground the building panels' tests share: the game's own layouts
// (content/layouts/city) and pictures in the test's resource folder, the city
// table with the level tables the city would have copied into it, a HUD on a
// city core as the city opens building panels (the core and the main form
// stand-ins that hand what the panels ask of them to the installed city link),
// recording links for the city map's units, the speed-up panel and the
// garrison panel, and stand-ins for those two panels under their class names
// (support/stand_in_panels.h).

#include <ctime>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCClock.h"
#include "engine/base/CCTime.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/CityNavigation.h"
#include "game/city/hud/HudInterfaces.h"
#include "game/city/map/CityMapOwner.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelLoader.h"
#include "support/panel_kit.h"
#include "support/stand_in_panels.h"
#include "tools/fixtures/Files.h"

namespace buildingtest {

// The city HUD as the building panels see it: an NUIHud that counts its
// refreshes and holds the main form's coin figure (tag 100, then 1, then 10).
class TestHud : public NUIHud {
public:
    static TestHud* create() { return createPanelWithLayerInit<TestHud>(); }
    void refreshUserInfo() override { ++refreshed; }

    // The texts of the notices shown so far, oldest first.
    std::vector<std::string> messages()
    {
        std::vector<std::string> texts;
        engine::CCNode* stack = getChildByTag(kMessageStackTag);
        for (unsigned int i = 0; stack && i < stack->getChildrenCount(); ++i) {
            auto* label = dynamic_cast<engine::CCLabelTTF*>(stack->getChildren()->objectAtIndex(i));
            if (label)
                texts.push_back(label->getString());
        }
        return texts;
    }

    // The face (the coloured text over its shadow) of the newest notice.
    engine::CCLabelTTF* newestFace()
    {
        engine::CCNode* stack = getChildByTag(kMessageStackTag);
        engine::CCNode* shadow = stack && stack->getChildrenCount() > 0
            ? static_cast<engine::CCNode*>(stack->getChildren()->lastObject())
            : nullptr;
        return shadow && shadow->getChildrenCount() > 0
            ? dynamic_cast<engine::CCLabelTTF*>(shadow->getChildren()->objectAtIndex(0))
            : nullptr;
    }

    int refreshed = 0;
};

// The city map's units: nodes named by their building key; a null entry is
// an empty slot, where the walk must stop.
class RecordingCity : public CityLink {
public:
    std::vector<engine::CCNode*> buildingUnits(engine::CCNode* node) override
    {
        return node == core ? units : std::vector<engine::CCNode*>();
    }
    std::string buildingKeyOf(engine::CCNode* unit) override
    {
        for (const auto& entry : keys) {
            if (entry.first == unit)
                return entry.second;
        }
        return std::string();
    }
    bool playLevelUpEffect(engine::CCNode* unit) override
    {
        levelUps.push_back(unit);
        return true;
    }

    engine::CCNode* core = nullptr;
    std::vector<engine::CCNode*> units;
    std::vector<std::pair<engine::CCNode*, std::string>> keys;
    std::vector<engine::CCNode*> levelUps;
};

// The city core as the panels reach it, answering through the installed
// city link, where the tests record.
class CoreStandIn : public engine::CCNode, public CityMapOwner {
public:
    static CoreStandIn* create()
    {
        CoreStandIn* core = new CoreStandIn();
        core->autorelease();
        return core;
    }
    engine::CCNode* panelLayer() override { return getChildByTag(1); }
    std::vector<engine::CCNode*> buildingUnitNodes() override { return CityLinks::get().buildingUnits(this); }
    std::string buildingKeyOf(engine::CCNode* unit) override { return CityLinks::get().buildingKeyOf(unit); }
    bool playLevelUpEffect(engine::CCNode* unit) override { return CityLinks::get().playLevelUpEffect(unit); }
    bool playRevealAnimation(engine::CCNode* unit) override
    {
        return CityLinks::get().playRevealAnimation(unit);
    }
};

// The main form as the headquarters reaches it, likewise.
class FormStandIn : public engine::CCNode, public MainFormUnlocks {
public:
    static FormStandIn* create()
    {
        FormStandIn* form = new FormStandIn();
        form->autorelease();
        return form;
    }
    bool unlockButton(int level, float delay) override
    {
        return CityLinks::get().unlockMainFormButton(this, level, delay);
    }
};

class RecordingEquipment : public EquipmentLink {
public:
    bool setAccelerateBuildingKey(engine::CCNode* panel, const std::string& key) override
    {
        calls.emplace_back(panel, key);
        return true;
    }
    std::vector<std::pair<engine::CCNode*, std::string>> calls;
};

class RecordingSamurai : public SamuraiLink {
public:
    bool setStationBuildingType(engine::CCNode* panel, const std::string& type) override
    {
        calls.emplace_back(panel, type);
        return true;
    }
    std::vector<std::pair<engine::CCNode*, std::string>> calls;
};

class BuildingPanelTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        // The server answers on the system's clock, which an earlier test in
        // this process may have moved the game's away from. Half a second
        // past the whole one keeps countdowns read a frame early or late on
        // the same second.
        engine::CCClock::set(static_cast<long>(std::time(nullptr)), 500000);
        ASSERT_NO_FATAL_FAILURE(standOn(ground()));
        // The city table as the city core leaves it.
        ASSERT_NO_FATAL_FAILURE(setLevelTables({"barrack", "house", "hq"}));
        installLink<CityLink>(&city);
        installLink<EquipmentLink>(&equipment);
        installLink<SamuraiLink>(&samurai);
        makeScreen();
    }
    // The building panels' ground; a fixture that opens more panels adds to it.
    virtual vmtest::PanelGround ground()
    {
        vmtest::PanelGround ground;
        ground.pictures = {"buildings", "ui"};
        ground.built = {"ui/programmable.plist", "ui/programmable.png"};
        ground.layouts = {{"city", {"cm_barrack", "cm_house", "collect_coin", "menu_barrack", "menu_house"}},
            {"samurai", {"menu_station"}}, {"equipment", {"menu_accelerate"}}, {"ui", {"loading", "alert"}}};
        ground.tables = {{"stringlist", &DatModule::_stringList}, {"city0", &DatModule::_city0}};
        ground.indexed = {&DatModule::_city0};
        ground.registration = registerCityNavigation;
        ground.standIns = {"MAccelerate", "MStation"};
        ground.loaders = {
            "LoadingLayer", "CMBarrack", "CMHouse", "HGVList", "HGMenu", "HGDroppableMenuItemImage"};
        return ground;
    }
    // A fresh city core with the HUD and its form on it, running.
    void makeScreen()
    {
        core = CoreStandIn::create();
        hud = TestHud::create();
        core->addChild(hud, 1, 1);
        engine::CCNode* form = FormStandIn::create();
        hud->addChild(form, 1, 100);
        coinGroup = engine::CCNode::create();
        coinGroup->setPosition(engine::CCPoint(700, 600));
        form->addChild(coinGroup, 0, 1);
        coinFigure = engine::CCNode::create();
        coinFigure->setPosition(engine::CCPoint(40, -10));
        coinGroup->addChild(coinFigure, 0, 10);
        city.core = core;
        run(core);
    }
    // The level rows of the buildings `keys` put in the city table, as the
    // city core does.
    static void setLevelTables(std::initializer_list<const char*> keys)
    {
        JsonBox::JsonValue& rows = DatModule::sharedDatModule()->_city0["base"]["base"];
        for (const char* key : keys) {
            bool found = false;
            for (std::size_t i = 0; i < rows.size(); ++i) {
                if (rows[i]["ID"].stringOrEmpty() != key)
                    continue;
                rows[i]["base"] = JsonBox::JsonValue::parseString(
                    description(std::string("content/tables/base_") + key + ".json"))["base"]["base"];
                found = true;
            }
            ASSERT_TRUE(found) << "no row " << key << " in the city table";
        }
    }

    // A column of a building's level row, changed for the test.
    static void setLevelColumn(
        const std::string& key, int level, const std::string& column, const std::string& text)
    {
        JsonBox::JsonValue& city = DatModule::sharedDatModule()->_city0;
        const int index = city["dict"][key].intOrZero();
        JsonBox::JsonValue& levels = city["base"]["base"][static_cast<std::size_t>(index)]["base"];
        for (std::size_t i = 0; i < levels.size(); ++i) {
            if (levels[i]["ID"].stringOrEmpty() == std::to_string(level))
                levels[i][column] = JsonBox::JsonValue(text);
        }
    }

    // The server's clock as the game reads it.
    static int serverNow()
    {
        engine::ccTimeValue now {};
        engine::ccGetTimeOfDay(&now, nullptr);
        return static_cast<int>(
            now.tv_sec - DatModule::sharedDatModule()->_serverLoginData["time_diff"].intOrZero());
    }

    // Opens the panel of `file` on the HUD as the city does.
    template <class T> T* open(const std::string& file)
    {
        T* panel = loadPanel<T>(file);
        EXPECT_NE(panel, nullptr) << allLines();
        if (panel) {
            hud->addChild(panel, 1000, 100001);
            frames(1);
        }
        return panel;
    }

    // The requests the server saw, each as the array [name, parameters...].
    std::vector<std::string> sent()
    {
        std::vector<std::string> texts;
        for (const vmtest::GatewayRequest& request : gatewayRequests()) {
            JsonBox::JsonArray all;
            all.push_back(JsonBox::JsonValue(request.name));
            for (const JsonBox::JsonValue& param : request.params.arrayOrEmpty())
                all.push_back(param);
            texts.push_back(JsonBox::JsonValue(all).toCompactString());
        }
        return texts;
    }

    static std::string textOf(engine::CCNode* node)
    {
        auto* label = dynamic_cast<engine::CCLabelTTF*>(node);
        return label ? label->getString() : "<no label>";
    }

    RecordingCity city;
    RecordingEquipment equipment;
    RecordingSamurai samurai;
    engine::CCNode* core = nullptr;
    TestHud* hud = nullptr;
    engine::CCNode* coinGroup = nullptr;
    engine::CCNode* coinFigure = nullptr;
};

}  // namespace buildingtest
