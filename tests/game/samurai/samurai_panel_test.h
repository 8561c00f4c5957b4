#pragma once
// The ground the samurai panels' tests share: the game's own layout
// descriptions (content/layouts/samurai) and their placeholder pictures in
// the test's resource folder, the static tables in the data module, and the
// loaders the panels read each other with.

#include <sys/stat.h>

#include <string>

#include "engine/base/CCArray.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"
#include "game/samurai/SamuraiNavigation.h"
#include "game/ui/panels/PanelLoaders.h"
#include "support/panel_kit.h"

namespace samuraitest {

class SamuraiPanelTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(mkdir(dir.file("writable").c_str(), 0700), 0);
        engine::CCFileUtilsDesktop::setWritablePath(dir.file("writable"));
        writePictures("content/images/samurai.json");
        writePictures("content/images/ui.json");
        writeGamePanels("samurai",
            {"menu_samuri_expcard", "menu_merge_samuri_item", "menu_merge_role_item", "menu_vassal",
                "menu_vassal_list", "menu_vassal_list_item", "menu_samuri_list", "menu_samuri_list_item",
                "menu_samuri_list_shadow1", "menu_info", "menu_info_item", "menu_info_equip_item",
                "menu_info_shadow1", "menu_info_shadow2", "menu_equipment_shadow", "menu_equipment_shadow2"});
        writeGamePanels("ui", {"loading", "alert", "alert_view"});
        loadTables();
        registerSamuraiNavigation();
        for (const char* name : {"HGVList", "HGHList", "HGUILayer", "LoadingLayer", "MVassal", "MVassalList",
                 "MSamuriExpCard", "MSamuriList", "MSamuriInfo", "HGMenu", "HGDroppableMenuItemImage"})
            registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        clearPanelLoaders();
        engine::CCFileUtilsDesktop::setWritablePath("");
    }

    // The game's tables, as content/tables holds them.
    static void loadTables()
    {
        DatModule* data = DatModule::sharedDatModule();
        data->setLanguageSuffix("_sc");
        loadGameTables({{"samuri_base", &data->_samuriBase}, {"item_base", &data->_itemBase},
            {"samuri_exp", &data->_samuriExp}, {"soldier_base", &data->_soldierBase},
            {"skill_base", &data->_skillBase}, {"vassal", &data->_vassal},
            {"vassal_skill", &data->_vassalSkill}, {"marklist", &data->_markList},
            {"promotion", &data->_promotion}, {"stringlist", &data->_stringList}});
    }

    // The built sprite sheets the panels draw their frames from.
    void copySheets()
    {
        for (const char* file : {"ui/programmable_info.plist", "ui/programmable_info.png",
                 "ui/programmable.plist", "ui/programmable.png"})
            ASSERT_NO_FATAL_FAILURE(copyBuilt(file, dir.file(file)));
    }

    // The children of a node, as nodes.
    static engine::CCNode* childAt(engine::CCNode* node, unsigned int index)
    {
        engine::CCArray* children = node ? node->getChildren() : nullptr;
        return children ? static_cast<engine::CCNode*>(children->objectAtIndex(index)) : nullptr;
    }
};

}  // namespace samuraitest
