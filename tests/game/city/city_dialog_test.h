#pragma once
// The ground the city's dialogs and the troop tree share: the game's own
// layout descriptions (content/layouts/city) and pictures in the test's
// resource folder, the UI sheet and the troop models as the content build
// wrote them, the static tables in the data module, a HUD stand-in that
// keeps its notices and hands what the dialogs ask of it to the installed
// city link, and a city link that records those asks.
#include <string>
#include <vector>

#include "game/city/TrooperNavigation.h"
#include "game/city/hud/HudInterfaces.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/panels/NUIHud.h"
#include "support/panel_kit.h"
#include "tools/fixtures/Files.h"

namespace citytest {

// Stands for the city HUD: keeps the notices it is asked to show.
class HudStandIn : public NUIHud, public EntryDialogHost {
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
    void showNextEntryDialog() override { CityLinks::get().showNextEntryDialog(this); }
    void refreshMainForm() override { CityLinks::get().refreshMainForm(this, false); }
    void layoutUsername() override { CityLinks::get().layoutUsername(this); }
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
        vmtest::PanelGround ground;
        ground.pictures = {"city_dialogs"};
        ground.built = {"ui/programmable.plist", "ui/programmable.png"};
        ground.layouts = {{"city",
                              {"hud_name_entry", "hud_assist", "menu_trooper", "menu_trooper_item1",
                                  "menu_trooper_item2", "menu_trooper_item3", "menu_trooper_item4",
                                  "menu_trooper_item5", "menu_trooper_shadow1", "menu_trooper_shadow2"}},
            {"ui", {"loading", "alert"}}};
        ground.tables = {{"soldier_base", &DatModule::_soldierBase}, {"stree", &DatModule::_stree},
            {"skill_base", &DatModule::_skillBase}, {"stringlist", &DatModule::_stringList}};
        ground.registration = registerTrooperNavigation;
        ground.loaders = {"HGVList", "LoadingLayer", "HudNameEntry", "HudAssist", "CMTrooper"};
        ASSERT_NO_FATAL_FAILURE(standOn(ground));
        installLink<CityLink>(&city);
        hud = HudStandIn::make();
        run(hud);
    }

    // Gives the string table's `key` the text `text` (the row must exist).
    static void setText(const std::string& key, const std::string& text)
    {
        JsonBox::JsonValue* row =
            getRowById(DatModule::sharedDatModule()->_stringList["StringList"]["String"], key);
        ASSERT_NE(row, nullptr) << key;
        (*row)["string_sc"] = text;
    }

    RecordingCity city;
    HudStandIn* hud = nullptr;
};

}  // namespace citytest
