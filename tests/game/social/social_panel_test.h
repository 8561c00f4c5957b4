#pragma once
// The ground the social panels' tests share: the game's own layout
// descriptions (content/layouts/social) with their pictures and sheets in the
// test's resource folder, the static tables in the data module, the social
// feature's loaders, and a HUD that records the notices it is asked to show.

#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/social/SocialNavigation.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelLoaders.h"
#include "support/panel_kit.h"

namespace socialtest {

// A HUD that keeps its notices instead of showing them.
class RecordingHud : public NUIHud {
public:
    static RecordingHud* create()
    {
        RecordingHud* hud = new RecordingHud();
        hud->init();
        hud->autorelease();
        return hud;
    }
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void refreshUserInfo() override { ++refreshes; }
    std::vector<std::string> messages;
    int refreshes = 0;
};

class SocialPanelTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(mkdir(dir.file("writable").c_str(), 0700), 0);
        engine::CCFileUtilsDesktop::setWritablePath(dir.file("writable"));
        writePictures("content/images/social.json");
        writePictures("content/images/ui.json");
        for (const char* file : {"ui/leaderboard.plist", "ui/leaderboard.png"})
            ASSERT_NO_FATAL_FAILURE(copyBuilt(file, dir.file(file)));
        writeGamePanels("social",
            {"menu_friend_list", "menu_friend_list_item", "menu_friend_search_result",
                "menu_friend_result_item", "menu_friend_info", "menu_form_userinfo", "menu_leaderboard",
                "menu_leaderboard_item", "menu_leaderboard_sub", "menu_leaderboard_sub_tab",
                "menu_leaderboard_sub_item", "menu_options_mail", "menu_options_mail_info", "menu_message",
                "menu_message_item", "menu_announcement", "menu_announcement_item"});
        writeGamePanels("samurai", {"menu_form_formation_item", "menu_form_samuri_item"});
        writeGamePanels("ui", {"loading", "alert", "alert_view"});
        loadTables();
        registerSocialNavigation();
        for (const char* name : {"HGVList", "HGHList", "HGUILayer", "HGMenu", "LoadingLayer", "NUIAlert",
                 "NUIAlertView", "CMFriendList", "MFriendInfo", "MFormationUserInfo", "CMLeaderboard",
                 "MMail", "CMMailInfo", "CMMessage", "Announcement"})
            registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        clearPanelLoaders();
        engine::CCFileUtilsDesktop::setWritablePath("");
    }

    static void loadTables()
    {
        DatModule* data = DatModule::sharedDatModule();
        data->setLanguageSuffix("_sc");
        loadGameTables({{"samuri_base", &data->_samuriBase}, {"samuri_exp", &data->_samuriExp},
            {"soldier_base", &data->_soldierBase}, {"skill_base", &data->_skillBase},
            {"formation", &data->_formation}, {"marklist", &data->_markList},
            {"leaderboard", &data->_leaderboard}, {"title", &data->_title}, {"message", &data->_message},
            {"stringlist", &data->_stringList}});
        DatModule::buildIdIndex(data->_samuriBase);
        JsonBox::JsonArray rank;
        const JsonBox::JsonValue& titles = data->_title;
        for (const JsonBox::JsonValue& row : titles["base"]["base"].arrayOrEmpty())
            rank.push_back(JsonBox::JsonValue(std::stoi(row["score"].stringOrEmpty())));
        data->_title["rank"] = JsonBox::JsonValue(rank);
    }

    static std::string text(engine::CCNode* node)
    {
        engine::CCLabelTTF* label = dynamic_cast<engine::CCLabelTTF*>(node);
        return label ? label->getString() : std::string("<no label>");
    }
    static bool enabled(engine::CCNode* node)
    {
        engine::CCMenuItem* item = dynamic_cast<engine::CCMenuItem*>(node);
        return item && item->isEnabled();
    }
    static bool visible(engine::CCNode* node) { return node && node->isVisible(); }
    static std::string localized(const char* key) { return getLocalizedString(key); }
};

}  // namespace socialtest
