#pragma once
// The building panels' ground (building_panel_test.h) with what the
// headquarters, the research buildings, the dojo and the samurai base add:
// their layouts and level tables, the feature introduction with its pages,
// stand-ins under their class names for the panels they open (research,
// research choice, formation, lists, stations, forge, store), and recording
// links for the main form's unlocks, the units' reveal and the research
// panel's building type.

#include <string>
#include <utility>
#include <vector>

#include "building_panel_test.h"
#include "engine/layout/CCLayerLoader.h"
#include "game/ui/guides/CMTutorialSingleFunc.h"
#include "support/stand_in_panels.h"

namespace hqtest {

// The city's units and main form as the headquarters reaches them.
class RecordingCity : public buildingtest::RecordingCity {
public:
    bool playRevealAnimation(engine::CCNode* unit) override
    {
        reveals.push_back(unit);
        unit->setVisible(true);
        return true;
    }
    bool unlockMainFormButton(engine::CCNode* form, int level, float delay) override
    {
        unlocks.push_back({form, level, delay});
        return true;
    }
    struct Unlock {
        engine::CCNode* form;
        int level;
        float delay;
    };
    std::vector<engine::CCNode*> reveals;
    std::vector<Unlock> unlocks;
};

class RecordingEquipment : public buildingtest::RecordingEquipment {
public:
    bool setTechBuildingType(engine::CCNode* panel, int type) override
    {
        techTypes.emplace_back(panel, type);
        return true;
    }
    std::vector<std::pair<engine::CCNode*, int>> techTypes;
};

using vmtest::StandIn;

constexpr const char* kStandIns[] = {"MTempleTech", "MHqChooseTech", "MHqFormation", "MSamuriList",
    "MHorseList", "MFamilyMarkList", "MStationDojo", "MProduce", "CMStore"};

// The class name of a stand-in; "" for anything else.
inline std::string standInClass(engine::CCNode* node)
{
    return dynamic_cast<StandIn*>(node) ? vmtest::classOf(node) : std::string();
}

class HqPanelTest : public buildingtest::BuildingPanelTest {
protected:
    void SetUp() override
    {
        BuildingPanelTest::SetUp();
        if (HasFatalFailure())
            return;
        writePictures("content/images/tutorial.json");
        writePictures("content/images/options.json");
        for (const char* key : {"hq", "temple", "church", "lab", "dojo", "samuri"}) {
            writePanel(std::string("cm_") + key + ".ccbi",
                description(std::string("content/layouts/city/cm_") + key + ".json"));
            writePanel(std::string("menu_") + key + ".ccbi",
                description(std::string("content/layouts/city/menu_") + key + ".json"));
        }
        for (const char* path : {"equipment/menu_tech", "equipment/menu_choose_tech",
                 "equipment/menu_family_mark_list", "equipment/menu_horse_list", "equipment/menu_produce",
                 "samurai/menu_samuri_list", "samurai/menu_station_dojo", "shop/menu_store",
                 "flow/tutorial_single_func", "title/tutorial_item2004001", "title/tutorial_item2003001",
                 "title/tutorial_item2003002", "ui/tutorial_item5001000"}) {
            const std::string file = std::string(path).substr(std::string(path).find('/') + 1) + ".ccbi";
            writePanel(file, description(std::string("content/layouts/") + path + ".json"));
        }
        // The real formation panel needs its own feature; its stand-in is enough here.
        writePanel("menu_form.ccbi", R"({"root": {"class": "MHqFormation", "properties": [
            {"type": "Size", "name": "contentSize", "value": [960, 640]}]}})");
        // The level messages come with the hot update.
        ASSERT_TRUE(fixtures::writeFile(
            getDownloadPath("json/base_hq.json"), description("content/tables/base_hq.json")));

        JsonBox::JsonValue& rows = DatModule::sharedDatModule()->_city0["base"]["base"];
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const std::string key = rows[i]["ID"].stringOrEmpty();
            if (key == "temple" || key == "church" || key == "lab" || key == "dojo" || key == "samuri")
                rows[i]["base"] = JsonBox::JsonValue::parseString(
                    description("content/tables/base_" + key + ".json"))["base"]["base"];
        }

        vmtest::provideStandIns<kStandIns>();
        for (const char* name : {"CMHQ", "CMTemple", "CMChurch", "CMLab", "CMDojo", "CMSamuri", "HGVList",
                 "HGMenu", "HGDroppableMenuItemImage", "CMTutorialSingleFunc"})
            registerPanelLoader(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), name);
        CityLinks::install(&hqCity);
        EquipmentLinks::install(&hqEquipment);
        hqCity.core = core;
    }

    // The introduction on the HUD (tag 1001), or null.
    CMTutorialSingleFunc* introduction() const
    {
        return dynamic_cast<CMTutorialSingleFunc*>(hud->getChildByTag(CMTutorialSingleFunc::kJumpTag));
    }

    RecordingCity hqCity;
    RecordingEquipment hqEquipment;
};

}  // namespace hqtest
