#pragma once
// The ground the samurai panels' tests share: the game's own layout
// descriptions (content/layouts/samurai) and their placeholder pictures in
// the test's resource folder, the static tables in the data module, and the
// loaders the panels read each other with.

#include <string>

#include "engine/base/CCArray.h"
#include "game/foundation/data/DatModule.h"
#include "game/samurai/SamuraiNavigation.h"
#include "support/panel_kit.h"

namespace samuraitest {

class SamuraiPanelTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        vmtest::PanelGround ground;
        ground.pictures = {"samurai", "ui"};
        ground.layouts = {{"samurai",
                              {"menu_samuri_expcard", "menu_merge_samuri_item", "menu_merge_role_item",
                                  "menu_vassal", "menu_vassal_list", "menu_vassal_list_item",
                                  "menu_samuri_list", "menu_samuri_list_item", "menu_samuri_list_shadow1",
                                  "menu_info", "menu_info_item", "menu_info_equip_item", "menu_info_shadow1",
                                  "menu_info_shadow2", "menu_equipment_shadow", "menu_equipment_shadow2"}},
            {"ui", {"loading", "alert", "alert_view"}}};
        ground.tables = {{"samuri_base", &DatModule::_samuriBase}, {"item_base", &DatModule::_itemBase},
            {"samuri_exp", &DatModule::_samuriExp}, {"soldier_base", &DatModule::_soldierBase},
            {"skill_base", &DatModule::_skillBase}, {"vassal", &DatModule::_vassal},
            {"vassal_skill", &DatModule::_vassalSkill}, {"marklist", &DatModule::_markList},
            {"promotion", &DatModule::_promotion}, {"stringlist", &DatModule::_stringList}};
        ground.registration = registerSamuraiNavigation;
        ground.loaders = {"HGVList", "HGHList", "HGUILayer", "LoadingLayer", "MVassal", "MVassalList",
            "MSamuriExpCard", "MSamuriList", "MSamuriInfo", "HGMenu", "HGDroppableMenuItemImage"};
        standOn(ground);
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
