#pragma once
// The ground of the level list, level sweep and level result tests: the
// game's own layout descriptions (content/layouts/battle) and pictures in
// the test's resource folder, the string and item tables in the data
// module, level data files in the download folder, a clock and a time zone
// the test sets, and the battle's panel loaders.

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/base/CCArray.h"
#include "engine/base/CCClock.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "game/battle/BattleNavigation.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/json/JsonBox.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "support/panel_kit.h"

namespace leveltest {

// The level scene asked for through the scene switcher, -2 while none was.
inline int& requestedLevel()
{
    static int level = -2;
    return level;
}

inline engine::CCScene* recordLevelScene(int parameter)
{
    requestedLevel() = parameter;
    return engine::CCScene::create();
}

class LevelPanelTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        const char* tz = std::getenv("TZ");
        m_hadTz = tz != nullptr;
        m_savedTz = tz ? tz : "";
        ASSERT_NO_FATAL_FAILURE(standOn(ground()));
        DatModule* data = DatModule::sharedDatModule();
        data->_stageList = JsonBox::JsonValue();
        data->_eventStageList = JsonBox::JsonValue();
        data->_events = JsonBox::JsonValue();
        requestedLevel() = -2;
        installSceneFactory(SceneKind::Level, recordLevelScene);
    }
    // The level panels' ground; a fixture that opens more panels adds to it.
    virtual vmtest::PanelGround ground()
    {
        vmtest::PanelGround ground;
        ground.pictures = {"levels"};
        ground.layouts = {{"battle",
                              {"menu_level_list", "menu_level_list_item", "menu_level_sweep",
                                  "menu_level_sweep_item", "level_result"}},
            {"ui", {"loading", "alert", "alert_view"}}};
        ground.tables = {{"stringlist", &DatModule::_stringList}, {"item_base", &DatModule::_itemBase}};
        ground.registration = registerBattleNavigation;
        ground.loaders = {
            "HGVList", "HGHList", "HGUILayer", "LoadingLayer", "CMLevelList", "CMLevelSweep", "CMResult"};
        return ground;
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        engine::CCClock::useSystemTime();
        if (m_hadTz)
            setenv("TZ", m_savedTz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        DatModule* data = DatModule::sharedDatModule();
        data->_serverLoginData = JsonBox::JsonValue();
        data->_stageList = JsonBox::JsonValue();
        data->_eventStageList = JsonBox::JsonValue();
        data->_events = JsonBox::JsonValue();
    }

    static void setZone(const char* zone)
    {
        setenv("TZ", zone, 1);
        tzset();
    }

    // The device clock at `utc` ("2026-12-14 05:00:00", read as UTC), the
    // server's clock `serverBehind` seconds behind it.
    static void setClock(const std::string& utc, int serverBehind = 0)
    {
        std::tm fields {};
        strptime(utc.c_str(), "%Y-%m-%d %H:%M:%S", &fields);
        engine::CCClock::set(static_cast<long>(timegm(&fields)), 0);
        DatModule::sharedDatModule()->_serverLoginData["time_diff"] = serverBehind;
    }

    // "level/<id>/data.json" in the download folder with `positions` enemy
    // positions ("10001" …), a population cap and a name.
    void writeLevel(const std::string& id, int positions, const std::string& caps = "0")
    {
        JsonBox::JsonValue level;
        JsonBox::JsonValue& list = level["EnemyPosList"];
        list["name_sc"] = "关卡" + id;
        list["desc_sc"] = "说明" + id;
        list["caps"] = caps;
        JsonBox::JsonArray enemies;
        for (int i = 0; i < positions; ++i) {
            JsonBox::JsonValue position;
            position["id"] = std::to_string(10001 + i);
            enemies.push_back(position);
        }
        list["EnemyPos"] = enemies;
        const std::string folder = dir.file("writable/download/level/" + id);
        std::filesystem::create_directories(folder);
        std::ofstream(folder + "/data.json") << level.toCompactString();
    }

    // Whether the sound module was asked for effect `name` since the last
    // forgetSounds (an effect without a file leaves its name in the table).
    static bool soundAsked(const std::string& name)
    {
        return SndModule::sharedSndModule()->getSoundTable()["base"]["base"]["effect"].hasMember(name);
    }
    static void forgetSounds() { SndModule::purgeSharedSndModule(); }

    static engine::CCNode* childOf(engine::CCNode* node, int tag)
    {
        return node ? node->getChildByTag(tag) : nullptr;
    }

private:
    bool m_hadTz = false;
    std::string m_savedTz;
};

}  // namespace leveltest
