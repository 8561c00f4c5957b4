#pragma once
// The ground the rewards panels' tests share: the game's own layout
// descriptions (content/layouts/rewards) and their pictures in the test's
// resource folder, the game's tables in the data module, the rewards
// feature's loaders, and a HUD that the tests mark as the city HUD (it
// records what panels ask of it).

#include <string>
#include <typeinfo>

#include "engine/sprites/CCSprite.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"
#include "game/rewards/RewardsNavigation.h"
#include "game/ui/links/CityLink.h"
#include "support/panel_kit.h"
#include "support/recording_hud.h"
#include "support/recording_links.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"

namespace rewardstest {

using TestHud = vmtest::RecordingHud;

// The recording city link, answering isCityHud for the one HUD only.
class CityWithHud : public vmtest::RecordingCityLink {
public:
    bool isCityHud(engine::CCNode* node) override
    {
        record("isCityHud", {node}, {});
        return node != nullptr && node == hud;
    }
    engine::CCNode* hud = nullptr;
};

class RewardsPanelTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        vmtest::PanelGround ground;
        ground.pictures = {"rewards", "ui", "battle"};  // battle: the missing-texture picture
        ground.built = {"ui/programmable.plist", "ui/programmable.png"};
        ground.layouts = {
            {"rewards",
                {"menu_daily_flip_cards", "menu_daily_bonus", "menu_feedback_reward",
                    "menu_feedback_reward_update", "menu_feedback_reward_update_item",
                    "menu_feedback_reward_signin", "menu_feedback_reward_signin_item", "menu_push_reward",
                    "menu_achievement", "menu_achievement_item", "menu_rewards", "menu_rewards_item"}},
            {"ui", {"loading", "alert"}}};
        ground.tables = {{"item_base", &DatModule::_itemBase}, {"bonus_daily", &DatModule::_bonusDaily},
            {"sboard", &DatModule::_sboard}, {"giftdaily", &DatModule::_giftDaily},
            {"sing_in", &DatModule::_singIn}, {"base_push", &DatModule::_basePush},
            {"stringlist", &DatModule::_stringList}, {"task", &DatModule::_task},
            {"mission", &DatModule::_mission}, {"city0", &DatModule::_city0}};
        ground.indexed = {&DatModule::_stringList};
        ground.registration = registerRewardsNavigation;
        ground.loaders = {"HGVList", "HGUILayer", "LoadingLayer", "NUIAlert"};
        ASSERT_NO_FATAL_FAILURE(standOn(ground));
        // The items' pictures, as the hot update downloads them.
        for (const JsonBox::JsonValue& row :
            DatModule::sharedDatModule()->_itemBase["base"]["base"].arrayOrEmpty()) {
            const std::string picture = row["image"]["imageicon"].stringOrEmpty();
            if (!picture.empty())
                ASSERT_TRUE(fixtures::writePng(
                    getDownloadPath("item/" + picture), fixtures::Image::solid(8, 8, {40, 120, 200})));
        }
        hud = TestHud::create();
        city.hud = hud;
        run(hud);
    }

    // The panel's layout read for the HUD with the feature's loaders.
    template <class T> T* open(const char* file)
    {
        engine::extension::CCNodeLoaderLibrary* library =
            engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary();
        for (const char* name :
            {"CMDailyFlipCards", "CMDailyBonus", "CMFeedbackReward", "CMFeedbackRewardUpdate",
                "CMFeedbackRewardSignIn", "MPushReward", "CMAchievement", "MRewards", "HGHList"})
            registerPanelLoader(library, name);
        engine::CCNode* node = loadPanel<engine::CCNode>(file, hud);
        T* panel = dynamic_cast<T*>(node);
        EXPECT_NE(panel, nullptr) << allLines() << (node ? typeid(*node).name() : "no node");
        return panel;
    }

    // Whether the sprite shows the missing-texture picture.
    static bool showsMissingPicture(engine::CCNode* node)
    {
        auto* sprite = dynamic_cast<engine::CCSprite*>(node);
        engine::CCSprite* missing = engine::CCSprite::create("missing-texture.png");
        return sprite && missing && sprite->getTexture() == missing->getTexture();
    }
    vmtest::RecordingLinks links;
    vmtest::Installed<CityWithHud> city;
    TestHud* hud = nullptr;
};

}  // namespace rewardstest
