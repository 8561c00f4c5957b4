#pragma once
// The ground the equipment panels' tests share: the game's own layout
// descriptions (content/layouts/equipment) with their placeholder pictures
// and the built sprite sheets in the test's resource folder, the static
// tables in the data module, the feature's loaders, and a HUD that records
// what it is asked.

#include <sys/stat.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/base/CCString.h"
#include "game/equipment/EquipmentNavigation.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGVList.h"
#include "support/node_search.h"
#include "support/panel_kit.h"
#include "support/recording_hud.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/Placeholders.h"

namespace equipmenttest {

using vmtest::RecordingHud;

class EquipmentPanelTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        vmtest::PanelGround ground;
        ground.pictures = {"equipment", "ui"};
        ground.built = {"ui/programmable.plist", "ui/programmable.png", "ui/programmable_info.plist",
            "ui/programmable_info.png"};
        ground.layouts = {{"ui", {"loading", "alert", "alert_view"}}};
        ground.tables = {{"item_base", &DatModule::_itemBase}, {"skill_base", &DatModule::_skillBase},
            {"evolution_base", &DatModule::_evolutionBase}, {"stringlist", &DatModule::_stringList}};
        ground.indexed = {&DatModule::_itemBase, &DatModule::_skillBase};
        ground.registration = registerEquipmentNavigation;
        ground.loaders = {"HGVList", "HGHList", "HGUILayer", "HGMenu", "HGDroppableMenuItemImage",
            "LoadingLayer", "NUIAlert", "MHorseList", "MHorseInfo", "MProduceEvolution"};
        ASSERT_NO_FATAL_FAILURE(standOn(ground));
        writeItemPictures();
    }

    // Each kind's small picture, and a horse's large one, in the download folder.
    void writeItemPictures()
    {
        const std::string folder = dir.file("writable/download/item/");
        for (const JsonBox::JsonValue& row :
            DatModule::sharedDatModule()->_itemBase["base"]["base"].arrayOrEmpty()) {
            const std::string icon = row["image"]["imageicon"].stringOrEmpty();
            if (!icon.empty())
                ASSERT_TRUE(fixtures::writeFile(folder + icon,
                    fixtures::pngBytes(
                        fixtures::placeholderImage(64, 64, fixtures::Rgba {90, 70, 40, 255}, icon))));
            if (row["type"].stringOrEmpty() == "20")
                ASSERT_TRUE(fixtures::writeFile(folder + "ho" + row["ID"].stringOrEmpty() + ".png",
                    fixtures::pngBytes(
                        fixtures::placeholderImage(200, 200, fixtures::Rgba {90, 70, 40, 255}, "horse"))));
        }
    }

    static std::string text(engine::CCNode* node) { return textOf(node); }

    // The draggable cells of a forge's item list (rows of three), each with
    // the uuid of the item it shows, in list order; empty cells left out.
    static std::vector<std::pair<std::string, HGDroppableMenuItemImage*>> itemCells(HGVList* list)
    {
        std::vector<std::pair<std::string, HGDroppableMenuItemImage*>> cells;
        for (engine::CCNode* row : vmtest::childrenOf(list ? list->getContainer() : nullptr))
            for (int tag = 0; tag < 3; ++tag) {
                engine::CCNode* cell = row->getChildByTag(tag);
                engine::CCNode* holder = cell ? cell->getChildByTag(3) : nullptr;
                auto* slot =
                    dynamic_cast<HGDroppableMenuItemImage*>(holder ? holder->getChildByTag(6) : nullptr);
                engine::CCNode* icon = slot && slot->isVisible() ? slot->getDraggable() : nullptr;
                auto* uuid = icon ? dynamic_cast<engine::CCString*>(icon->getUserObject()) : nullptr;
                if (uuid)
                    cells.emplace_back(uuid->getCString(), slot);
            }
        return cells;
    }
    // The cell of an item in such a list; null when the list has none.
    static HGDroppableMenuItemImage* itemCell(HGVList* list, const std::string& uuid)
    {
        for (const auto& cell : itemCells(list))
            if (cell.first == uuid)
                return cell.second;
        return nullptr;
    }
};

}  // namespace equipmenttest
