/*
 * Lays the ground that a social panel test stands on before its own body runs. SetUp runs the base
 * fixture's SetUp, gathers pictures, layouts, tables and loader names in one PanelGround, hands it
 * to standOn and then calls rankTitles. A fixture that derives from this one calls this SetUp
 * first and stops if it failed fatally. The static helpers turn nodes into plain values for
 * expectations and hold no state.
 */
#pragma once
// The ground the social panels' tests share: the game's own layout
// descriptions (content/layouts/social) with their pictures and sheets in the
// test's resource folder, the static tables in the data module, the social
// feature's loaders, and a HUD that records the notices it is asked to show.

#include <string>

#include "engine/menus/CCMenuItem.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/social/SocialNavigation.h"
#include "support/panel_kit.h"
#include "support/recording_hud.h"

namespace socialtest {

using vmtest::RecordingHud;

class SocialPanelTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // A fatal failure inside the base's SetUp only returns from that function, so it is asked
        // for here; without this the ground would be laid on a base that did not come up.
        if (HasFatalFailure())
            return;
        vmtest::PanelGround ground;
        ground.pictures = {"social", "ui"};
        ground.built = {"ui/leaderboard.plist", "ui/leaderboard.png"};
        ground.layouts = {
            {"social",
                {"menu_friend_list", "menu_friend_list_item", "menu_friend_search_result",
                    "menu_friend_result_item", "menu_friend_info", "menu_form_userinfo", "menu_leaderboard",
                    "menu_leaderboard_item", "menu_leaderboard_sub", "menu_leaderboard_sub_tab",
                    "menu_leaderboard_sub_item", "menu_options_mail", "menu_options_mail_info",
                    "menu_message", "menu_message_item", "menu_announcement", "menu_announcement_item"}},
            {"samurai", {"menu_form_formation_item", "menu_form_samuri_item"}},
            {"ui", {"loading", "alert", "alert_view"}}};
        // The addresses are those of DatModule's static members, so they stay valid after this
        // local ground is gone.
        ground.tables = {{"samuri_base", &DatModule::_samuriBase}, {"samuri_exp", &DatModule::_samuriExp},
            {"soldier_base", &DatModule::_soldierBase}, {"skill_base", &DatModule::_skillBase},
            {"formation", &DatModule::_formation}, {"marklist", &DatModule::_markList},
            {"leaderboard", &DatModule::_leaderboard}, {"title", &DatModule::_title},
            {"message", &DatModule::_message}, {"stringlist", &DatModule::_stringList}};
        ground.indexed = {&DatModule::_samuriBase};
        ground.registration = registerSocialNavigation;
        ground.loaders = {"HGVList", "HGHList", "HGUILayer", "HGMenu", "LoadingLayer", "NUIAlert",
            "NUIAlertView", "CMFriendList", "MFriendInfo", "MFormationUserInfo", "CMLeaderboard", "MMail",
            "CMMailInfo", "CMMessage", "Announcement"};
        standOn(ground);
        rankTitles();
    }

    static std::string text(engine::CCNode* node) { return textOf(node); }
    // A null node and a node that is no menu item both give false, so expecting false here does
    // not prove that the button exists.
    static bool enabled(engine::CCNode* node)
    {
        engine::CCMenuItem* item = dynamic_cast<engine::CCMenuItem*>(node);
        return item && item->isEnabled();
    }
    static bool visible(engine::CCNode* node) { return node && node->isVisible(); }
    static std::string localized(const char* key) { return getLocalizedString(key); }
};

}  // namespace socialtest
