#pragma once
// The ground the rewards panels' tests share: the game's own layout
// descriptions (content/layouts/rewards) and their pictures in the test's
// resource folder, the game's tables in the data module, the rewards
// feature's loaders, and a HUD that the tests mark as the city HUD (it
// records what panels ask of it).

#include <sys/stat.h>

#include <string>
#include <typeinfo>
#include <vector>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"
#include "game/rewards/RewardsNavigation.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelLoaders.h"
#include "support/panel_kit.h"
#include "support/recording_links.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"

namespace rewardstest {

// A HUD that keeps what it was asked to show.
class TestHud : public NUIHud {
public:
    static TestHud* create()
    {
        TestHud* hud = new TestHud();
        hud->init();
        hud->autorelease();
        return hud;
    }
    void refreshUserInfo() override { ++refreshes; }
    void showMessage(const std::string& text) override { messages.push_back(text); }
    int refreshes = 0;
    std::vector<std::string> messages;
};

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
        ASSERT_EQ(mkdir(dir.file("writable").c_str(), 0700), 0);
        engine::CCFileUtilsDesktop::setWritablePath(dir.file("writable"));
        writePictures("content/images/rewards.json");
        writePictures("content/images/ui.json");
        writePictures("content/images/battle.json");  // the missing-texture picture
        copyBuilt("ui/programmable.plist", "ui/programmable.plist");
        copyBuilt("ui/programmable.png", "ui/programmable.png");
        writeGamePanels("rewards",
            {"menu_daily_flip_cards", "menu_daily_bonus", "menu_feedback_reward",
                "menu_feedback_reward_update", "menu_feedback_reward_update_item",
                "menu_feedback_reward_signin", "menu_feedback_reward_signin_item", "menu_push_reward",
                "menu_achievement", "menu_achievement_item", "menu_rewards", "menu_rewards_item"});
        writeGamePanels("ui", {"loading", "alert"});
        DatModule* data = DatModule::sharedDatModule();
        data->setLanguageSuffix("_sc");
        loadGameTables({{"item_base", &data->_itemBase}, {"bonus_daily", &data->_bonusDaily},
            {"sboard", &data->_sboard}, {"giftdaily", &data->_giftDaily}, {"sing_in", &data->_singIn},
            {"base_push", &data->_basePush}, {"stringlist", &data->_stringList}, {"task", &data->_task},
            {"mission", &data->_mission}, {"city0", &data->_city0}});
        DatModule::buildIdIndex(data->_stringList);
        // The items' pictures, as the hot update downloads them.
        for (const JsonBox::JsonValue& row : data->_itemBase["base"]["base"].arrayOrEmpty()) {
            const std::string picture = row["image"]["imageicon"].stringOrEmpty();
            if (!picture.empty())
                ASSERT_TRUE(fixtures::writePng(
                    getDownloadPath("item/" + picture), fixtures::Image::solid(8, 8, {40, 120, 200})));
        }
        registerRewardsNavigation();
        for (const char* name : {"HGVList", "HGUILayer", "LoadingLayer", "NUIAlert"})
            registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
        hud = TestHud::create();
        city.hud = hud;
        run(hud);
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        clearPanelLoaders();
        engine::CCFileUtilsDesktop::setWritablePath("");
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

    static std::string textOf(engine::CCNode* node)
    {
        if (auto* label = dynamic_cast<engine::CCLabelTTF*>(node))
            return label->getString();
        if (auto* label = dynamic_cast<engine::CCLabelBMFont*>(node))
            return label->getString();
        return "<no label>";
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
