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
#include "game/arena/ArenaNavigation.h"
#include "game/arena/main/CMArenaMain.h"
#include "game/arena/modes/CMArenaRewards.h"
#include "game/arena/scene/ArenaScene.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/panels/PanelLoaders.h"
#include "support/node_search.h"
#include "support/panel_kit.h"
#include "support/stand_in_panels.h"

namespace arenatest {

class ArenaPanelTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        vmtest::PanelGround ground;
        ground.writable = false;
        ground.pictures = {"arena"};
        ground.layouts = {{"arena",
                              {"arena_hud", "arena_title", "arena_league", "arena_list_item", "arena_match",
                                  "arena_challenge", "arena_rewards", "arena_ranking", "arena_rr_item"}},
            {"samurai", {"menu_form_samuri_item"}}, {"ui", {"alert", "alert_view", "loading"}}};
        ground.built = {"ui/programmable.plist", "ui/programmable.png", "ui/level.plist", "ui/level.png"};
        ground.tables = {{"stringlist", &DatModule::_stringList}, {"title", &DatModule::_title},
            {"formation", &DatModule::_formation}, {"item_base", &DatModule::_itemBase},
            {"skill_base", &DatModule::_skillBase}};
        ground.registration = registerArenaNavigation;
        ground.standInLayouts = {{"menu_friend_info.ccbi", "MFriendInfo"}};
        ground.standInsFillParent = true;
        ground.standIns = {"MHqFormation", "MSamuriList", "CMStore", "CMTutorialSingleFunc"};
        ground.loaders = {"HGVList", "HGUILayer", "LoadingLayer", "NUIAlert", "NUIAlertView"};
        ground.clock = 1800000000;
        ASSERT_NO_FATAL_FAILURE(standOn(ground));
        rankTitles();
        DatModule* data = DatModule::sharedDatModule();
        data->_battleData = JsonBox::JsonValue();
        data->_battleRequest = JsonBox::JsonValue();
        data->_broadcastList = JsonBox::JsonValue(JsonBox::JsonArray());
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        DatModule::sharedDatModule()->_battleData = JsonBox::JsonValue();
        DatModule::sharedDatModule()->_battleRequest = JsonBox::JsonValue();
    }

    // The arena in `mode` on screen; its hub layer.
    ArenaLayer* enter(int mode)
    {
        ArenaScene* scene = ArenaScene::create(mode);
        EXPECT_NE(scene, nullptr) << allLines();
        if (!scene)
            return nullptr;
        runScene(scene);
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
    static std::string text(engine::CCNode* node) { return textOf(node); }
};

}  // namespace arenatest
