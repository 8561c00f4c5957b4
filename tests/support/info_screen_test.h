#pragma once
// The ground the info screen's panels share in their tests: the game's own
// layouts of the screen (the hub and its rows, the recommendation code, the
// other games, the gift code, the info reward), their placeholder pictures
// and the leader card's sheet, the tables they read, and the loaders the
// social, shop and rewards features provide.

#include <sys/stat.h>

#include <string>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/desktop/DesktopUrlOpener.h"
#include "game/rewards/RewardsNavigation.h"
#include "game/shop/ShopNavigation.h"
#include "game/social/SocialNavigation.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/panels/PanelLoaders.h"
#include "support/panel_kit.h"

namespace vmtest {

class InfoScreenTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(mkdir(dir.file("writable").c_str(), 0700), 0);
        engine::CCFileUtilsDesktop::setWritablePath(dir.file("writable"));
        engine::CCUserDefault::purgeSharedUserDefault();
        DesktopUrlOpener::setHandOff(false);
        DesktopUrlOpener::clearOpenedUrls();
        writePictures("content/images/info.json");
        for (const char* file : {"ui/programmable_info.plist", "ui/programmable_info.png"})
            ASSERT_NO_FATAL_FAILURE(copyBuilt(file, dir.file(file)));
        writeGamePanels("social", {"info_hud", "info_hud_item", "info_recommend", "menu_other_game"});
        writeGamePanels("shop", {"info_gift_package"});
        writeGamePanels("rewards", {"info_reward_item", "menu_info_reward"});
        writeGamePanels("ui", {"loading", "alert"});
        DatModule* data = DatModule::sharedDatModule();
        data->setLanguageSuffix("_sc");
        loadGameTables({{"samuri_base", &data->_samuriBase}, {"item_base", &data->_itemBase},
            {"playerinfo", &data->_playerInfo}, {"ad", &data->_ad}, {"stringlist", &data->_stringList}});
        registerSocialNavigation();
        registerShopNavigation();
        registerRewardsNavigation();
        // The game reads through the shared library, the kit through its own.
        for (const char* name : {"HGVList", "HGHList", "LoadingLayer", "NUIAlert", "CMInfoMain",
                 "CMRecommend", "MOtherGame", "CMGiftPackage", "CMInfoReward"}) {
            registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
            registerPanelLoader(loaders(), name);
        }
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        clearPanelLoaders();
        SocialLinks::install(nullptr);
        ShopLinks::install(nullptr);
        RewardsLinks::install(nullptr);
        DesktopUrlOpener::clearOpenedUrls();
        DesktopUrlOpener::setHandOff(true);
        engine::CCUserDefault::purgeSharedUserDefault();
        engine::CCFileUtilsDesktop::setWritablePath("");
    }
};

}  // namespace vmtest
