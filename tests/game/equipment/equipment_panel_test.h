#pragma once
// The ground the equipment panels' tests share: the game's own layout
// descriptions (content/layouts/equipment) with their placeholder pictures
// and the built sprite sheets in the test's resource folder, the static
// tables in the data module, the feature's loaders, and a HUD that records
// what it is asked.

#include <string>

#include "game/equipment/EquipmentNavigation.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"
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
};

}  // namespace equipmenttest
