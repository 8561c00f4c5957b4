/*
 * Gives the other features their way into the city. registerCityNavigation installs one
 * CityLinkImpl and provides the panel loaders by class name; after that, callers reach the city
 * through the CityLink interface with plain CCNode pointers. The methods that take a node cast it
 * to the city type they need, directly or through mainFormOf, so a null node or one of another
 * type is passed over quietly and shows only in the result.
 */
#include "game/city/CityNavigation.h"

#include "engine/base/CCArray.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/city/TrooperNavigation.h"
#include "game/city/buildings/CMBarrack.h"
#include "game/city/buildings/CMBlacksmith.h"
#include "game/city/buildings/CMBuilding.h"
#include "game/city/buildings/CMChurch.h"
#include "game/city/buildings/CMDojo.h"
#include "game/city/buildings/CMHQ.h"
#include "game/city/buildings/CMHouse.h"
#include "game/city/buildings/CMLab.h"
#include "game/city/buildings/CMSamuri.h"
#include "game/city/buildings/CMStatue.h"
#include "game/city/buildings/CMTemple.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHud.h"
#include "game/city/map/BuildingUnit.h"
#include "game/city/map/CityMapOwner.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

namespace {

// The HUD of the city scene that runs: the scene holds the core, which
// holds the HUD.
CityHud* findCityHud(engine::CCNode* node, int depth)
{
    if (!node)
        return nullptr;
    // Tested before the depth check, so a node reached at depth 0 can still be the HUD. The search
    // finishes the first child's branch before the second's, and the first HUD met wins.
    if (CityHud* hud = dynamic_cast<CityHud*>(node))
        return hud;
    engine::CCArray* children = node->getChildren();
    if (!children || depth == 0)
        return nullptr;
    for (unsigned int i = 0; i < children->count(); ++i)
        if (CityHud* hud = findCityHud(static_cast<engine::CCNode*>(children->objectAtIndex(i)), depth - 1))
            return hud;
    return nullptr;
}

CityHud* runningCityHud()
{
    // Depth 3 tests the scene, its children, grandchildren and great-grandchildren. The HUD, held
    // by the core that the scene holds, sits two levels down, which leaves one level to spare.
    return findCityHud(engine::CCDirector::sharedDirector()->getRunningScene(), 3);
}

CMMain* mainFormOf(engine::CCNode* hud)
{
    // A dynamic_cast of null is null, so callers need not check the node first; a child of another
    // type under the tag also gives null.
    CityHud* city = dynamic_cast<CityHud*>(hud);
    return city ? dynamic_cast<CMMain*>(city->getChildByTag(CityHud::kMainFormTag)) : nullptr;
}

class CityLinkImpl : public CityLink {
public:
    bool openPanel(const std::string& file) override
    {
        // City panels belong to the HUD; elsewhere they open above whatever
        // the running screen shows.
        engine::CCNode* owner = runningCityHud();
        if (!owner)
            owner = engine::CCDirector::sharedDirector()->getRunningScene();
        // The leading :: is needed: inside the class the plain name openPanel means this method,
        // which hides the free function.
        return ::openPanel(owner, file.c_str()) != nullptr;
    }

    bool isCityHud(engine::CCNode* node) override { return dynamic_cast<CityHud*>(node) != nullptr; }
    bool resumeTutorial(engine::CCNode* hud) override
    {
        CityHud* city = dynamic_cast<CityHud*>(hud);
        // Passes on the HUD's own answer, so false can mean a wrong node or a HUD that itself
        // answered false.
        return city && city->resumeTutorial();
    }
    bool showNextEntryDialog(engine::CCNode* hud) override
    {
        CityHud* city = dynamic_cast<CityHud*>(hud);
        if (city)
            city->showNextEntryDialog();
        return city != nullptr;
    }
    bool refreshMainForm(engine::CCNode* hud, bool initial) override
    {
        CMMain* form = mainFormOf(hud);
        if (form)
            form->refresh(initial);
        return form != nullptr;
    }
    bool layoutUsername(engine::CCNode* hud) override
    {
        CMMain* form = mainFormOf(hud);
        if (form)
            form->layoutUsername();
        return form != nullptr;
    }
    bool hideNewBadge(engine::CCNode* hud) override
    {
        CMMain* form = mainFormOf(hud);
        if (form)
            form->hideNewBadge();
        return form != nullptr;
    }
    bool setMainScrollMenuOpen(engine::CCNode* hud, bool open) override
    {
        CMMain* form = mainFormOf(hud);
        // The form is switched by a toggle, so it is called only when the state differs; asking
        // for the state it already has changes nothing and still returns true.
        if (form && form->isScrollMenuOpen() != open)
            form->toggleScrollMenu();
        return form != nullptr;
    }
    bool updateMainFormButtons(engine::CCNode* hud) override
    {
        CMMain* form = mainFormOf(hud);
        if (form)
            form->updateMenuButtons();
        return form != nullptr;
    }
    bool openFeedbackReward(engine::CCNode* hud) override
    {
        CMMain* form = mainFormOf(hud);
        if (form)
            form->openFeedbackReward();
        return form != nullptr;
    }
    bool unlockMainFormButton(engine::CCNode* node, int level, float delay) override
    {
        // Expects the form itself, unlike the methods above that look it up under the HUD.
        CMMain* form = dynamic_cast<CMMain*>(node);
        return form && form->unlockButton(level, delay);
    }
    std::vector<engine::CCNode*> buildingUnits(engine::CCNode* core) override
    {
        CityMapOwner* map = dynamic_cast<CityMapOwner*>(core);
        return map ? map->buildingUnitNodes() : std::vector<engine::CCNode*>();
    }
    std::string buildingKeyOf(engine::CCNode* unit) override
    {
        BuildingUnit* building = dynamic_cast<BuildingUnit*>(unit);
        return building ? building->getBuildingKey() : std::string();
    }
    bool playLevelUpEffect(engine::CCNode* unit) override
    {
        BuildingUnit* building = dynamic_cast<BuildingUnit*>(unit);
        if (building)
            building->playLevelUpEffect();
        return building != nullptr;
    }
    bool playRevealAnimation(engine::CCNode* unit) override
    {
        BuildingUnit* building = dynamic_cast<BuildingUnit*>(unit);
        if (building)
            building->playRevealAnimation();
        return building != nullptr;
    }
    bool getSpriteRect(engine::CCNode* unit, engine::CCRect* rect) override
    {
        BuildingUnit* building = dynamic_cast<BuildingUnit*>(unit);
        // The caller's rectangle is left untouched whenever the result is false.
        if (building && rect)
            *rect = building->getSpriteRect();
        return building != nullptr && rect != nullptr;
    }
    bool refreshBuildingTimers(engine::CCNode* panel) override
    {
        CMBuilding* building = dynamic_cast<CMBuilding*>(panel);
        if (building)
            building->refreshTimers();
        return building != nullptr;
    }
};

}  // namespace

void registerCityNavigation()
{
    // Static, so the address handed to install stays valid after this function returns, and a
    // repeated call installs the same object.
    static CityLinkImpl link;
    CityLinks::install(&link);
    // The class name is plain text that the compiler does not check against the loader type, so
    // the two have to be kept in step by hand.
    providePanelLoader<CMMainLoader>("CMMain");
    providePanelLoader<CMBarrackLoader>("CMBarrack");
    providePanelLoader<CMHouseLoader>("CMHouse");
    providePanelLoader<CMBlacksmithLoader>("CMBlacksmith");
    providePanelLoader<CMStatueLoader>("CMStatue");
    providePanelLoader<CMHQLoader>("CMHQ");
    providePanelLoader<CMTempleLoader>("CMTemple");
    providePanelLoader<CMChurchLoader>("CMChurch");
    providePanelLoader<CMLabLoader>("CMLab");
    providePanelLoader<CMDojoLoader>("CMDojo");
    providePanelLoader<CMSamuriLoader>("CMSamuri");
    registerTrooperNavigation();
}
