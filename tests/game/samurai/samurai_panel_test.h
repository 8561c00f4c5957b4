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
#include "game/ui/navigation/PanelLoaders.h"
#include "support/panel_kit.h"
#include "tools/fixtures/Images.h"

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
        for (const char* file : {"menu_samuri_expcard", "menu_merge_samuri_item", "menu_merge_role_item",
                 "menu_vassal", "menu_vassal_list", "menu_vassal_list_item"})
            writePanel(std::string(file) + ".ccbi",
                description(std::string("content/layouts/samurai/") + file + ".json"));
        writePanel("loading.ccbi", description("content/layouts/ui/loading.json"));
        writePanel("alert.ccbi", description("content/layouts/ui/alert.json"));
        writePanel("alert_view.ccbi", description("content/layouts/ui/alert_view.json"));
        loadTables();
        registerSamuraiNavigation();
        for (const char* name :
            {"HGVList", "HGHList", "HGUILayer", "LoadingLayer", "MVassal", "MVassalList", "MSamuriExpCard"})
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
        struct {
            const char* file;
            JsonBox::JsonValue DatModule::*member;
        } tables[] = {{"samuri_base", &DatModule::_samuriBase}, {"item_base", &DatModule::_itemBase},
            {"samuri_exp", &DatModule::_samuriExp}, {"soldier_base", &DatModule::_soldierBase},
            {"vassal", &DatModule::_vassal}, {"vassal_skill", &DatModule::_vassalSkill},
            {"marklist", &DatModule::_markList}, {"stringlist", &DatModule::_stringList}};
        for (const auto& table : tables)
            data->*table.member = JsonBox::JsonValue::parseString(
                description(std::string("content/tables/") + table.file + ".json"));
    }

    // Every picture an image description names, as a plain rectangle of its size.
    void writePictures(const std::string& path)
    {
        const JsonBox::JsonValue images = JsonBox::JsonValue::parseString(description(path));
        for (const JsonBox::JsonValue& image : images["images"].arrayOrEmpty()) {
            const int width = image["size"][0].intOrZero();
            const int height = image["size"][1].intOrZero();
            ASSERT_TRUE(fixtures::writePng(dir.file(image["name"].stringOrEmpty()),
                fixtures::Image::solid(width > 0 ? width : 1, height > 0 ? height : 1, {90, 70, 50, 255})));
        }
    }

    // Frames for `seconds` of the fixed frame time.
    void stepSeconds(float seconds) { frames(static_cast<int>(seconds / vmtest::kFrameDelta + 0.5)); }

    // The children of a node, as nodes.
    static engine::CCNode* childAt(engine::CCNode* node, unsigned int index)
    {
        engine::CCArray* children = node ? node->getChildren() : nullptr;
        return children ? static_cast<engine::CCNode*>(children->objectAtIndex(index)) : nullptr;
    }
};

}  // namespace samuraitest
