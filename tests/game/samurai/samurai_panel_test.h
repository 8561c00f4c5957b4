#pragma once
// The ground the samurai panels' tests share: the game's own layout
// descriptions (content/layouts/samurai) and their placeholder pictures in
// the test's resource folder, the static tables in the data module, and the
// loaders the panels read each other with.

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "game/foundation/data/DatModule.h"
#include "game/samurai/SamuraiNavigation.h"
#include "game/ui/dialogs/NUIAlert.h"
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

    // The keys the rows of a sorted list (the samurai's, the vassals') carry,
    // in row order.
    template <class List> static std::vector<std::string> rowKeys(List* list)
    {
        std::vector<std::string> keys;
        engine::CCNode* container = list->getList()->getContainer();
        for (unsigned int i = 0; i < container->getChildrenCount(); ++i) {
            auto* key = dynamic_cast<engine::CCString*>(
                container->getChildByTag(static_cast<int>(i))->getUserObject());
            keys.push_back(key ? key->getCString() : "<none>");
        }
        return keys;
    }
    // The cell of the row of such a list that carries `key`; null when none does.
    template <class List> static engine::CCNode* cellOf(List* list, const std::string& key)
    {
        engine::CCNode* container = list->getList()->getContainer();
        for (unsigned int i = 0; i < container->getChildrenCount(); ++i) {
            engine::CCNode* row = container->getChildByTag(static_cast<int>(i));
            auto* text = dynamic_cast<engine::CCString*>(row->getUserObject());
            if (text && key == text->getCString())
                return row->getChildByTag(0);
        }
        return nullptr;
    }
    // The user defaults as the game last wrote them.
    std::string savedDefaults() const
    {
        std::ifstream in(dir.file("writable/UserDefault.xml"));
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The text of the alert a panel shows at tag 1; "<none>" without one.
    static std::string alertOn(engine::CCNode* panel)
    {
        auto* alert = dynamic_cast<NUIAlert*>(panel ? panel->getChildByTag(1) : nullptr);
        return alert && alert->getLabelText() ? alert->getLabelText()->getString() : "<none>";
    }

    // The children of a node, as nodes.
    static engine::CCNode* childAt(engine::CCNode* node, unsigned int index)
    {
        engine::CCArray* children = node ? node->getChildren() : nullptr;
        return children ? static_cast<engine::CCNode*>(children->objectAtIndex(index)) : nullptr;
    }
};

}  // namespace samuraitest
