#pragma once
// The ground the equipment panels' tests share: the game's own layout
// descriptions (content/layouts/equipment) with their placeholder pictures
// and the built sprite sheets in the test's resource folder, the static
// tables in the data module, the feature's loaders, and a HUD that records
// what it is asked.

#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/render/CCProtocols.h"
#include "engine/text/CCLabelTTF.h"
#include "game/equipment/EquipmentNavigation.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelLoaders.h"
#include "support/panel_kit.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/Placeholders.h"

namespace equipmenttest {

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
    void refreshUserInfo() override { ++refreshed; }
    std::vector<std::string> messages;
    int refreshed = 0;
};

class EquipmentPanelTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(mkdir(dir.file("writable").c_str(), 0700), 0);
        engine::CCFileUtilsDesktop::setWritablePath(dir.file("writable"));
        writePictures("content/images/equipment.json");
        writePictures("content/images/ui.json");
        ASSERT_EQ(mkdir(dir.file("ui").c_str(), 0700), 0);
        for (const char* file : {"ui/programmable.plist", "ui/programmable.png", "ui/programmable_info.plist",
                 "ui/programmable_info.png"})
            ASSERT_NO_FATAL_FAILURE(copyBuilt(file, dir.file(file)));
        writeGamePanels("ui", {"loading", "alert", "alert_view"});
        loadTables();
        writeItemPictures();
        registerEquipmentNavigation();
        for (const char* name : {"HGVList", "HGHList", "HGUILayer", "HGMenu", "HGDroppableMenuItemImage",
                 "LoadingLayer", "NUIAlert", "MHorseList", "MHorseInfo", "MProduceEvolution"})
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
        loadGameTables({{"item_base", &data->_itemBase}, {"skill_base", &data->_skillBase},
            {"evolution_base", &data->_evolutionBase}, {"stringlist", &data->_stringList}});
        for (JsonBox::JsonValue* table : {&data->_itemBase, &data->_skillBase})
            DatModule::buildIdIndex(*table);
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

    // The text of a label of either kind.
    static std::string text(engine::CCNode* node)
    {
        engine::CCLabelProtocol* label = dynamic_cast<engine::CCLabelProtocol*>(node);
        return label ? label->getString() : "<none>";
    }
};

}  // namespace equipmenttest
