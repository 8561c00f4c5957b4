#pragma once
// The ground of the campaign screen's tests: the level map, its HUD, the
// start and sweep attack panels read from the game's own layout
// descriptions and content (figures, arrows, clouds, sheets), the generated
// campaign levels in the download folder, stand-ins under their real class
// names for the panels of features the campaign may not link (rewards,
// store, tutorial), recording links in their place, and the scenes the
// switcher is asked for.

#include <string>
#include <utility>
#include <vector>

#include "engine/layout/CCLayerLoader.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "game/battle/map/LevelLayer.h"
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"
#include "game/ui/guides/CMTutorialSingleFunc.h"
#include "game/ui/links/BattleLink.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/links/ShopLink.h"
#include "level_panel_test.h"
#include "support/recording_links.h"
#include "support/stand_in_panels.h"
#include "tools/fixtures/CampaignLevels.h"

namespace campaigntest {

// The feature introduction without its request to the server: the map only
// names the feature it explains.
class QuietIntroduction : public CMTutorialSingleFunc {
public:
    void onSceneEnter() override { engine::CCNode::onSceneEnter(); }
};
class QuietIntroductionLoader : public engine::extension::CCNodeLoader {
public:
    static engine::extension::CCNodeLoader* create()
    {
        QuietIntroductionLoader* loader = new QuietIntroductionLoader();
        loader->autorelease();
        return loader;
    }

protected:
    engine::CCNode* createNode(engine::CCNode*, engine::extension::CCBReader*) override
    {
        QuietIntroduction* panel = new QuietIntroduction();
        panel->autorelease();
        return panel;
    }
};

using vmtest::classOf;
using vmtest::StandIn;

// The scenes asked of the switcher, by kind and parameter.
inline std::vector<std::pair<SceneKind, int>>& askedScenes()
{
    static std::vector<std::pair<SceneKind, int>> asked;
    return asked;
}
template <SceneKind Kind> engine::CCScene* recordScene(int parameter)
{
    askedScenes().emplace_back(Kind, parameter);
    return engine::CCScene::create();
}

class CampaignTest : public leveltest::LevelPanelTest {
protected:
    void SetUp() override
    {
        LevelPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        engine::CCUserDefault::purgeSharedUserDefault();
        writePanel("tutorial_single_func.ccbi", standInLayout("CMTutorialSingleFunc"));
        ASSERT_TRUE(fixtures::writeCampaignLevels(dir.file("writable/download")));
        DatModule* data = DatModule::sharedDatModule();
        data->_battleData = JsonBox::JsonValue();
        data->_broadcastList = JsonBox::JsonValue();
        providePanelLoader("CMTutorialSingleFunc", &QuietIntroductionLoader::create);
        installLink<FlowLink>(&flow);
        installLink<ShopLink>(&shop);
        installLink<RewardsLink>(&rewards);
        askedScenes().clear();
        installSceneFactory(SceneKind::Battle, recordScene<SceneKind::Battle>);
        installSceneFactory(SceneKind::City, recordScene<SceneKind::City>);
        installSceneFactory(SceneKind::Level, recordScene<SceneKind::Level>);
        DesktopAnalytics::clear();
    }
    vmtest::PanelGround ground() override
    {
        vmtest::PanelGround ground = LevelPanelTest::ground();
        ground.pictures.push_back("campaign");
        ground.layouts.insert(ground.layouts.end(),
            {{"battle",
                 {"hud_level", "menu_level_start", "menu_level_sweep_attack", "menu_level_shadow",
                     "level_start"}},
                {"flow", {"tutorial"}}, {"rewards", {"menu_rewards"}}, {"shop", {"menu_store"}}});
        ground.built.insert(ground.built.end(),
            {"ui/level.plist", "ui/level.png", "ui/programmable.plist", "ui/programmable.png"});
        for (const char* colour : {"red", "green", "blue", "yellow"})
            for (const char* ext : {".sprites", ".hanims", ".png"})
                ground.built.push_back(std::string("anim/npc_") + colour + ext);
        for (int i = 0; i <= 6; ++i)
            for (const char* ext : {".sprites", ".hanims", ".png"})
                ground.built.push_back(
                    (i == 0 ? std::string("anim/fx_arrow") : "anim/fx_cloud_" + std::to_string(i)) + ext);
        ground.tables.push_back({"effects", &DatModule::_effects});
        ground.indexed.push_back(&DatModule::_effects);
        ground.standIns = {"MRewards", "CMTutorial", "CMStore"};
        ground.loaders.insert(ground.loaders.end(), {"CMLevelMain", "CMStart", "CMSweepAttack"});
        return ground;
    }
    void TearDown() override
    {
        LevelPanelTest::TearDown();
        BattleLinks::install(nullptr);
        engine::CCUserDefault::purgeSharedUserDefault();
        DatModule* data = DatModule::sharedDatModule();
        data->_battleData = JsonBox::JsonValue();
        data->_broadcastList = JsonBox::JsonValue();
        data->_userDataServer = JsonBox::JsonValue();
    }

    // The map of a level on a running scene.
    LevelLayer* openMap(int level = 1)
    {
        LevelLayer* map = LevelLayer::create(level);
        if (map)
            run(map);
        return map;
    }

    // The scenes asked for since the last call, forgotten then.
    static std::vector<std::pair<SceneKind, int>> takeScenes()
    {
        std::vector<std::pair<SceneKind, int>> asked = askedScenes();
        askedScenes().clear();
        return asked;
    }
    // Steps the frames a 0.01 s fade and the switcher need to ask for the next scene.
    void settleSceneChange() { frames(20); }

    // What the campaign asked of the features it may not link.
    vmtest::RecordingFlowLink flow;
    vmtest::RecordingShopLink shop;
    vmtest::RecordingRewardsLink rewards;
};

}  // namespace campaigntest
