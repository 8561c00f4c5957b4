#pragma once
// The ground the store's tests share: the game's store layouts, pictures,
// sheets and reveal effect in the test's resource folder, the store's tables
// in the data module, the shop's registration, stand-ins for the samurai
// panels the store opens, recording links, and a HUD the store lies on
// (a layer between them, so the HUD is no fixed ancestor).

#include <sys/stat.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/json/JsonBox.h"
#include "game/foundation/store/IapModule.h"
#include "game/foundation/store/desktop/DesktopStore.h"
#include "game/shop/ShopNavigation.h"
#include "game/shop/store/CMStore.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/panels/PanelLoading.h"
#include "support/panel_kit.h"
#include "support/recording_hud.h"
#include "support/recording_links.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"

namespace shoptest {

using CountingHud = vmtest::RecordingHud;

class ShopTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        vmtest::PanelGround ground;
        ground.pictures = {"shop", "samurai"};
        ground.built = {"ui/programmable.plist", "ui/programmable.png", "ui/programmable_info.plist",
            "ui/programmable_info.png", "anim/fx_get_card.sprites", "anim/fx_get_card.hanims",
            "anim/fx_get_card.png"};
        ground.layouts = {
            {"shop",
                {"menu_store", "menu_store_shadow", "menu_store_shadow1", "menu_store_shadow2",
                    "menu_store_shadow3", "menu_store_shadow4", "menu_store_samuri", "menu_store_samuri_card",
                    "menu_store_arms", "menu_store_arms_card", "samuri_card", "menu_bag", "menu_bag_item",
                    "menu_bag_reward", "menu_bag_scroll", "menu_market", "menu_market_item",
                    "menu_market_samuri_item", "menu_store_lottery", "menu_store_lottery_card"}},
            {"ui", {"loading", "alert", "alert_view"}}};
        ground.standInLayouts = {{"menu_sacrifice.ccbi", "MSacrifice"},
            {"menu_illustration.ccbi", "CMIllustration"},
            {"menu_illustration_info.ccbi", "MIllustrationInfo"}, {"tutorial.ccbi", "CMTutorial"}};
        ground.tables = {{"slotsbase", &DatModule::_slotsBase}, {"shoppage1", &DatModule::_shopPage1},
            {"shoppage2", &DatModule::_shopPage2}, {"shoppage_new", &DatModule::_shopPageNew},
            {"item_base", &DatModule::_itemBase}, {"samuri_base", &DatModule::_samuriBase},
            {"skill_base", &DatModule::_skillBase}, {"effects", &DatModule::_effects},
            {"soldier_base", &DatModule::_soldierBase}, {"stringlist", &DatModule::_stringList}};
        ground.indexed = {&DatModule::_samuriBase, &DatModule::_effects, &DatModule::_stringList};
        ground.registration = registerShopNavigation;
        ground.loaders = {"HGVList", "HGUILayer", "HGMenu", "LoadingLayer", "NUIAlert", "NUIAlertView",
            "CMStore", "CMBag", "CMBagReward", "MBagScroll", "CMMarket", "CMMarketInfo", "CMStoreLottery"};
        ASSERT_NO_FATAL_FAILURE(standOn(ground));
        // The slot pictures the hot update brings.
        ASSERT_EQ(mkdir(dir.file("writable/download").c_str(), 0700), 0);
        ASSERT_EQ(mkdir(dir.file("writable/download/shop").c_str(), 0700), 0);
        for (const char* slot : {"slot_coin.png", "slot_kizuna.png", "slot_gold.png", "slot_sore.png"})
            ASSERT_TRUE(fixtures::writePng(dir.file(std::string("writable/download/shop/") + slot),
                fixtures::Image::solid(160, 110, {90, 70, 50, 255})));
        SndModule::sharedSndModule()->clearPlayedEffects();
        runFreshHud();
    }

    // A new screen of a HUD with the layer between on it, in place of the
    // one running (which goes with what lay on it).
    void runFreshHud()
    {
        hud = CountingHud::create();
        between = engine::CCLayer::create();
        hud->addChild(between);
        run(hud);
    }

    // A store read as the game reads it, set up through the shop's link as
    // its openers do, and added to the layer on the HUD.
    CMStore* openStore(int tab, void (*setUp)(engine::CCNode*) = nullptr)
    {
        CMStore* store = dynamic_cast<CMStore*>(loadCCBPanel("menu_store.ccbi", between,
            engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr));
        EXPECT_NE(store, nullptr) << allLines();
        if (!store)
            return nullptr;
        centerPanel(store);
        ShopLinks::get().setStoreTab(store, tab);
        if (setUp)
            setUp(store);
        between->addChild(store, 1, 1);
        frames(1);
        return store;
    }

    // A panel read as the game reads it and added on top of the HUD, as the
    // panels that open it do; `setUp` runs on it before it is added.
    template <class T> T* openOnHud(const char* file, const std::function<void(T*)>& setUp = nullptr)
    {
        T* panel = dynamic_cast<T*>(
            loadCCBPanel(file, hud, engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr));
        EXPECT_NE(panel, nullptr) << allLines();
        if (!panel)
            return nullptr;
        centerPanel(panel);
        if (setUp)
            setUp(panel);
        hud->addChild(panel, kOpenedPanelZOrder, kOpenedPanelTag);
        frames(1);
        return panel;
    }

    // The text of the first label below `node`, "" when it has none.
    static std::string firstText(engine::CCNode* node)
    {
        if (!node)
            return "";
        if (engine::CCLabelTTF* label = dynamic_cast<engine::CCLabelTTF*>(node))
            return label->getString() ? label->getString() : "";
        engine::CCArray* children = node->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i) {
            const std::string text = firstText(static_cast<engine::CCNode*>(children->objectAtIndex(i)));
            if (!text.empty())
                return text;
        }
        return "";
    }
    // The hint of each overlay under tag 128 of the store, oldest first.
    static std::vector<std::string> overlays(engine::CCNode* store)
    {
        std::vector<std::string> hints;
        engine::CCArray* children = store->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i) {
            engine::CCNode* child = static_cast<engine::CCNode*>(children->objectAtIndex(i));
            if (child->getTag() == CMStore::kOverlayTag)
                hints.push_back(firstText(child));
        }
        return hints;
    }
    static std::string text(const char* key) { return getLocalizedString(key); }
    // A column of an item kind's row in the game's item table, as text;
    // with a group, the column of that group ("equip").
    static std::string itemColumn(const char* iid, const char* column, const char* group = nullptr)
    {
        const JsonBox::JsonValue* row = getRowById(
            static_cast<const JsonBox::JsonValue&>(DatModule::sharedDatModule()->_itemBase)["base"]["base"],
            iid);
        if (!row)
            return std::string();
        return (group ? (*row)[group][column] : (*row)[column]).stringOrEmpty();
    }

    vmtest::RecordingLinks links;
    CountingHud* hud = nullptr;
    engine::CCLayer* between = nullptr;
};

// A shop fixture whose purchases start from nothing: no settings, no
// purchase module, no store stand-in's records from an earlier test.
template <class Base> class WithFreshStore : public Base {
protected:
    void SetUp() override
    {
        Base::SetUp();
        engine::CCUserDefault::purgeSharedUserDefault();
        IapModuleImpl::purgeSharedIapModuleImpl();
        DesktopStore::reset();
    }
    void TearDown() override
    {
        IapModuleImpl::purgeSharedIapModuleImpl();
        DesktopStore::reset();
        Base::TearDown();
        engine::CCUserDefault::purgeSharedUserDefault();
    }
};

}  // namespace shoptest
