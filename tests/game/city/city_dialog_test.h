#pragma once
// The ground the city's dialogs and the troop tree share: the game's own
// layout descriptions (content/layouts/city) and pictures in the test's
// resource folder, the UI sheet and the troop models as the content build
// wrote them, the static tables in the data module, a HUD stand-in that
// keeps its notices, and a city link that records what the dialogs ask of
// the HUD.
#include <sys/stat.h>

#include <string>
#include <vector>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "game/city/TrooperNavigation.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/NUIHud.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/navigation/PanelLoaders.h"
#include "support/panel_kit.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"

namespace citytest {

// Stands for the city HUD: keeps the notices it is asked to show.
class HudStandIn : public NUIHud {
public:
    static HudStandIn* make()
    {
        HudStandIn* hud = new HudStandIn();
        hud->init();
        hud->autorelease();
        return hud;
    }
    void showMessage(const std::string& text) override
    {
        messages.push_back(text);
        NUIHud::showMessage(text);
    }
    void refreshUserInfo() override { }
    std::vector<std::string> messages;
};

// What the dialogs ask of the HUD, in order. The next entry dialog is a
// plain node the recorder puts where the HUD puts its dialogs.
class RecordingCity : public CityLink {
public:
    bool showNextEntryDialog(engine::CCNode* hud) override
    {
        calls.push_back("next");
        nextDialog = engine::CCNode::create();
        hud->addChild(nextDialog, 1000, 1000);
        return true;
    }
    bool refreshMainForm(engine::CCNode*, bool) override
    {
        calls.push_back("refresh");
        return true;
    }
    bool layoutUsername(engine::CCNode*) override
    {
        const JsonBox::JsonValue& player = DatModule::sharedDatModule()->_userDataServer;
        calls.push_back("name " + player["user"]["username"].stringOrEmpty());
        return true;
    }
    std::vector<std::string> calls;
    engine::CCNode* nextDialog = nullptr;
};

class CityDialogTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(mkdir(dir.file("writable").c_str(), 0700), 0);
        engine::CCFileUtilsDesktop::setWritablePath(dir.file("writable"));
        writePictures("content/images/city_dialogs.json");
        for (const char* file : {"ui/programmable.plist", "ui/programmable.png"})
            copyBuilt(file, dir.file(file));
        for (const char* file : {"hud_name_entry", "hud_assist", "menu_trooper", "menu_trooper_item1",
                 "menu_trooper_item2", "menu_trooper_item3", "menu_trooper_item4", "menu_trooper_item5",
                 "menu_trooper_shadow1", "menu_trooper_shadow2"})
            writePanel(std::string(file) + ".ccbi",
                description(std::string("content/layouts/city/") + file + ".json"));
        writePanel("loading.ccbi", description("content/layouts/ui/loading.json"));
        writePanel("alert.ccbi", description("content/layouts/ui/alert.json"));
        loadTables();
        registerTrooperNavigation();
        for (const char* name : {"HGVList", "LoadingLayer", "HudNameEntry", "HudAssist", "CMTrooper"})
            registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
        CityLinks::install(&city);
        hud = HudStandIn::make();
        run(hud);
    }
    void TearDown() override
    {
        CityLinks::install(nullptr);
        PanelTest::TearDown();
        clearPanelLoaders();
        engine::CCFileUtilsDesktop::setWritablePath("");
    }

    // A file as the content build wrote it, copied to `to`.
    static void copyBuilt(const std::string& file, const std::string& to)
    {
        const fixtures::Bytes bytes = fixtures::readFile(std::string(VM_GAME_CONTENT_DIR) + "/" + file);
        ASSERT_FALSE(bytes.empty()) << file;
        ASSERT_TRUE(fixtures::writeFile(to, bytes)) << to;
    }

    // The game's tables, as content/tables holds them.
    static void loadTables()
    {
        DatModule* data = DatModule::sharedDatModule();
        data->setLanguageSuffix("_sc");
        struct {
            const char* file;
            JsonBox::JsonValue DatModule::*member;
        } tables[] = {{"soldier_base", &DatModule::_soldierBase}, {"stree", &DatModule::_stree},
            {"skill_base", &DatModule::_skillBase}, {"stringlist", &DatModule::_stringList}};
        for (const auto& table : tables)
            data->*table.member = JsonBox::JsonValue::parseString(
                description(std::string("content/tables/") + table.file + ".json"));
    }

    // Gives the string table's `key` the text `text` (the row must exist).
    static void setText(const std::string& key, const std::string& text)
    {
        JsonBox::JsonValue* row =
            getRowById(DatModule::sharedDatModule()->_stringList["StringList"]["String"], key);
        ASSERT_NE(row, nullptr) << key;
        (*row)["string_sc"] = text;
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

    RecordingCity city;
    HudStandIn* hud = nullptr;
};

}  // namespace citytest
