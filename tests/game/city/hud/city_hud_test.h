#pragma once
// The ground the city HUD's and main form's tests share: the HUD's layout
// and pictures from the game's content, the loading overlay and alerts, the
// entry chain's panels as stand-ins under their real class names (each test
// writes their layouts), recording links in place of the features the city
// may not link, and the player's data set directly in the data module.

#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "game/city/CityNavigation.h"
#include "game/city/hud/CityHud.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/links/BattleLink.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/panels/PanelLoaders.h"
#include "support/panel_kit.h"
#include "support/recording_links.h"
#include "support/stand_in_panels.h"
#include "tools/fixtures/Files.h"

namespace citytest {

// The panels the HUD opens, by class, and their layout files.
constexpr const char* kStandInClasses[] = {"MHqChooseTech", "HudNameEntry", "CMTutorial", "CMFeedbackReward",
    "CMDailyFlipCards", "Announcement", "HudAssist", "PlayerInfoComLayer", "CMStore", "CMLeaderboard",
    "MSamuriList", "CMLevelList", "CMAchievement", "CMBag", "CMFriendList", "CMOptions", "CMMessage",
    "CMIllustration", "CMBagReward", "MVassal", "CMFirstPurchase", "MHqFormation"};
constexpr const char* kStandInFiles[] = {"menu_choose_tech.ccbi", "hud_name_entry.ccbi", "tutorial.ccbi",
    "menu_feedback_reward.ccbi", "menu_daily_flip_cards.ccbi", "menu_announcement.ccbi", "hud_assist.ccbi",
    "menu_user_info.ccbi", "menu_store.ccbi", "menu_leaderboard.ccbi", "menu_samuri_list.ccbi",
    "menu_level_list.ccbi", "menu_achievement.ccbi", "menu_bag.ccbi", "menu_friend_list.ccbi",
    "menu_options.ccbi", "menu_message.ccbi", "menu_illustration.ccbi", "menu_bag_reward.ccbi",
    "menu_vassal.ccbi", "menu_first_purchase.ccbi", "menu_form.ccbi"};

using vmtest::classOf;
using vmtest::StandIn;

class CityHudTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        vmtest::PanelGround ground;
        // The HUD's pictures, the UI sheet the effects view needs and the
        // player tip, as the content build wrote them.
        ground.built = {"ui/programmable.plist", "ui/programmable.png", "anim/player_tip.sprites",
            "anim/player_tip.hanims", "anim/player_tip.png"};
        const JsonBox::JsonValue images =
            JsonBox::JsonValue::parseString(description("content/images/cityhud.json"));
        for (const JsonBox::JsonValue& image : images["images"].arrayOrEmpty())
            ground.built.push_back(image["name"].stringOrEmpty());
        ground.layouts = {{"city", {"hud_c"}}, {"ui", {"loading", "alert"}}};
        for (std::size_t i = 0; i < std::size(kStandInFiles); ++i)
            ground.standInLayouts.emplace_back(kStandInFiles[i], kStandInClasses[i]);
        ground.tables = {{"stringlist", &DatModule::_stringList}};
        ground.indexed = {&DatModule::_stringList};
        ground.registration = registerCityNavigation;
        ASSERT_NO_FATAL_FAILURE(standOn(ground));
        installLink<FlowLink>(&flow);
        installLink<ShopLink>(&shop);
        installLink<RewardsLink>(&rewards);
        installLink<SocialLink>(&social);
        installLink<BattleLink>(&battle);
        CityHud::resetEntryDialogFlags();
        rewardNotificationOpened = verifyNotificationOpened = false;
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        CityLinks::install(nullptr);
        rewardNotificationOpened = verifyNotificationOpened = false;
    }

    void copyContent(const std::string& file) { copyBuilt(file, dir.file(file)); }
    void writeStandIn(std::size_t index)
    {
        writePanel(kStandInFiles[index], standInLayout(kStandInClasses[index]));
    }
    // Takes a chain file away, as if its layout did not load.
    void removeStandIn(const std::string& file) { ::unlink(dir.file("ccb_sc/" + file).c_str()); }

    // A player past the tutorial with the temple chosen, a name, the
    // headquarters at level 2 and nothing waiting; `delta` merges into it.
    static void setPlayer(const std::string& delta)
    {
        JsonBox::JsonValue player = JsonBox::JsonValue::parseString(R"({
            "user": {"uid": "10001", "username": "Nobu", "coin": 100, "gold": 20, "population": 5, "kizuna": 1},
            "city": {"hq": {"lv": 2}, "temple": {"lv": 1}},
            "tutorial": {"tutorial": 11}})");
        DatModule::mergeJson(player, JsonBox::JsonValue::parseString(delta.empty() ? "{}" : delta));
        DatModule::sharedDatModule()->_userDataServer = player;
    }

    // A new city HUD on a running scene, as a city entry makes one.
    CityHud* enterCity()
    {
        CityHud* hud = CityHud::create();
        EXPECT_NE(hud, nullptr) << allLines();
        if (hud)
            run(hud);
        return hud;
    }
    // Runs the chain until it rests: every reply handed over, timers fired.
    void runChain(CityHud* hud)
    {
        hud->showNextEntryDialog();
        settle();
    }
    void settle()
    {
        frames(2);
        deliverReplies();
        frames(2);
    }

    static int zOf(engine::CCNode* node) { return node ? node->getZOrder() : -1; }

    // What the HUD asked of the features it may not link.
    vmtest::RecordingFlowLink flow;
    vmtest::RecordingShopLink shop;
    vmtest::RecordingRewardsLink rewards;
    vmtest::RecordingSocialLink social;
    vmtest::RecordingBattleLink battle;
    void forgetCalls()
    {
        for (vmtest::LinkRecord* link :
            std::initializer_list<vmtest::LinkRecord*> {&flow, &shop, &rewards, &social, &battle})
            link->forget();
    }
};

}  // namespace citytest
