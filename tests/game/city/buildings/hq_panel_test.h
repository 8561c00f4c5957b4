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
        // The level messages come with the hot update.
        ASSERT_TRUE(fixtures::writeFile(
            getDownloadPath("json/base_hq.json"), description("content/tables/base_hq.json")));

        ASSERT_NO_FATAL_FAILURE(setLevelTables({"temple", "church", "lab", "dojo", "samuri"}));
        installLink<CityLink>(&hqCity);
        installLink<EquipmentLink>(&hqEquipment);
        hqCity.core = core;
    }

    vmtest::PanelGround ground() override
    {
        vmtest::PanelGround ground = BuildingPanelTest::ground();
        ground.pictures.insert(ground.pictures.end(), {"tutorial", "options"});
        ground.layouts.insert(ground.layouts.end(),
            {{"city",
                 {"cm_hq", "menu_hq", "cm_temple", "menu_temple", "cm_church", "menu_church", "cm_lab",
                     "menu_lab", "cm_dojo", "menu_dojo", "cm_samuri", "menu_samuri"}},
                {"equipment",
                    {"menu_tech", "menu_choose_tech", "menu_family_mark_list", "menu_horse_list",
                        "menu_produce"}},
                {"samurai", {"menu_samuri_list", "menu_station_dojo"}}, {"shop", {"menu_store"}},
                {"flow", {"tutorial_single_func"}},
                {"title", {"tutorial_item2004001", "tutorial_item2003001", "tutorial_item2003002"}},
                {"ui", {"tutorial_item5001000"}}});
        // The real formation panel needs its own feature; its stand-in is enough here.
        ground.standInLayouts.push_back({"menu_form.ccbi", "MHqFormation"});
        ground.standIns.insert(ground.standIns.end(),
            {"MTempleTech", "MHqChooseTech", "MSamuriList", "MHorseList", "MFamilyMarkList", "MStationDojo",
                "MProduce", "CMStore"});
        ground.loaders.insert(ground.loaders.end(),
            {"CMHQ", "CMTemple", "CMChurch", "CMLab", "CMDojo", "CMSamuri", "HGVList", "HGMenu",
                "HGDroppableMenuItemImage", "CMTutorialSingleFunc"});
        return ground;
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
