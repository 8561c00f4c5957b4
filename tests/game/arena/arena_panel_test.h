#pragma once
// The ground of the arena's mode panel tests: the game's arena layouts and
// pictures, the string, title, formation and item tables, the arena's
// loaders with stand-ins for other features' panels, and the arena scene in
// a mode on screen.

#include <string>

#include "engine/base/CCArray.h"
#include "engine/base/CCClock.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "game/arena/ArenaHub.h"
#include "game/arena/ArenaNavigation.h"
#include "game/arena/ArenaScene.h"
#include "game/arena/CMArenaMain.h"
#include "game/arena/CMArenaRewards.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/panels/PanelLoaders.h"
#include "support/node_search.h"
#include "support/panel_kit.h"
#include "support/stand_in_panels.h"

namespace arenatest {

inline constexpr const char* kOtherPanels[] = {
    "MFriendInfo", "MHqFormation", "MSamuriList", "CMStore", "CMTutorialSingleFunc"};

inline std::string standInLayout(const char* cls)
{
    return std::string(R"({"root": {"class": ")") + cls +
        R"(", "properties": [{"type": "Size", "name": "contentSize", "value": [100, 100], "sizeType": 1}]}})";
}

class ArenaPanelTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        writePictures("content/images/arena.json");
        writeGamePanels("arena",
            {"arena_hud", "arena_title", "arena_league", "arena_list_item", "arena_match", "arena_challenge",
                "arena_rewards", "arena_ranking", "arena_rr_item"});
        writeGamePanels("samurai", {"menu_form_samuri_item"});
        for (const char* file :
            {"ui/programmable.plist", "ui/programmable.png", "ui/level.plist", "ui/level.png"})
            ASSERT_NO_FATAL_FAILURE(copyBuilt(file, dir.file(file)));
        writeGamePanels("ui", {"alert", "alert_view", "loading"});
        writePanel("menu_friend_info.ccbi", standInLayout("MFriendInfo"));
        DatModule* data = DatModule::sharedDatModule();
        data->setLanguageSuffix("_sc");
        loadGameTables(
            {{"stringlist", &data->_stringList}, {"title", &data->_title}, {"formation", &data->_formation},
                {"item_base", &data->_itemBase}, {"skill_base", &data->_skillBase}});
        JsonBox::JsonArray rank;
        for (const JsonBox::JsonValue& row :
            static_cast<const JsonBox::JsonValue&>(data->_title)["base"]["base"].arrayOrEmpty())
            rank.push_back(JsonBox::JsonValue(std::stoi(row["score"].stringOrEmpty())));
        data->_title["rank"] = JsonBox::JsonValue(std::move(rank));
        data->_battleData = JsonBox::JsonValue();
        data->_battleRequest = JsonBox::JsonValue();
        data->_broadcastList = JsonBox::JsonValue(JsonBox::JsonArray());
        registerArenaNavigation();
        vmtest::provideStandIns<kOtherPanels>();
        for (const char* name : {"HGVList", "HGUILayer", "LoadingLayer", "NUIAlert", "NUIAlertView"})
            registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
        engine::CCClock::set(1800000000, 0);
    }
    void TearDown() override
    {
        engine::CCClock::useSystemTime();
        PanelTest::TearDown();
        clearPanelLoaders();
        clearSceneFactories();
        DatModule::sharedDatModule()->_battleData = JsonBox::JsonValue();
        DatModule::sharedDatModule()->_battleRequest = JsonBox::JsonValue();
    }

    static void setPlayer(const std::string& json)
    {
        DatModule::sharedDatModule()->_userDataServer = JsonBox::JsonValue::parseString(json);
    }

    // The arena in `mode` on screen; its hub layer.
    ArenaLayer* enter(int mode)
    {
        ArenaScene* scene = ArenaScene::create(mode);
        EXPECT_NE(scene, nullptr) << allLines();
        if (!scene)
            return nullptr;
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        frame();
        frame();
        return dynamic_cast<ArenaLayer*>(scene->getChildren() ? scene->getChildren()->lastObject() : nullptr);
    }
    // Back from a battle into the arena in `mode`: a won battle's box of
    // what it brought lies over the mode's panel, and the player turns its
    // pages and closes it with its button before touching the panel.
    // Whether the box showed.
    bool backFromTheBattle(int mode)
    {
        enter(mode);
        stepSeconds(0.1);
        CMArenaRewards* box = vmtest::findFirst<CMArenaRewards>(director->getRunningScene());
        if (!box)
            return false;
        auto* close = vmtest::findFirst<engine::CCMenuItem>(box);
        EXPECT_NE(close, nullptr);
        for (int page = 0; close && page < box->pageCount(); ++page) {
            tap(close);
            stepSeconds(CMArenaRewards::kCloseDelay + 0.1);
            if (!vmtest::findFirst<CMArenaRewards>(director->getRunningScene()))
                return true;
        }
        ADD_FAILURE() << "the box of what the battle brought did not close";
        return true;
    }
    template <class T> static T* childOf(engine::CCNode* layer, int tag)
    {
        return layer ? dynamic_cast<T*>(layer->getChildByTag(tag)) : nullptr;
    }
    static std::string text(engine::CCNode* node)
    {
        auto* label = dynamic_cast<engine::CCLabelTTF*>(node);
        return label && label->getString() ? label->getString() : "<none>";
    }
};

}  // namespace arenatest
