/*
 * Turns a panel's position in the city table into the building's key, and uses that key both to
 * name the information view's layout and to pick out the building's units on the map. Opening the
 * view and closing after an upgrade both end with the panel leaving its parent, so whatever they
 * need from the parent is fetched before that. buildingIndex must be right by then, because
 * nothing here checks that the row is the intended one.
 */
#include "game/city/buildings/CMBuilding.h"

#include <vector>

#include "engine/base/CCCommon.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "game/city/map/CityMapOwner.h"
#include "game/foundation/data/DatModule.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using JsonBox::JsonValue;

void CMBuilding::refreshTimers()
{
    updateTimers(0);
}

// A panel without countdowns need not override this; refreshTimers then does nothing.
void CMBuilding::updateTimers(float)
{ }

std::string CMBuilding::buildingKey() const
{
    const JsonValue& city = DatModule::sharedDatModule()->_city0;
    const JsonValue& rows = city["base"]["base"];
    // With 12 rows the indexes 0 to 11 pass and 12 is refused; an empty table refuses every index.
    if (buildingIndex < 0 || static_cast<std::size_t>(buildingIndex) >= rows.size())
        return std::string();
    return rows[static_cast<std::size_t>(buildingIndex)]["ID"].stringOrEmpty();
}

void CMBuilding::openInfoPanel()
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    // The key "hq" gives "menu_hq.ccbi".
    const std::string file = "menu_" + buildingKey() + ".ccbi";
    extension::CCNodeLoaderLibrary* library = extension::CCNodeLoaderLibrary::sharedLoaderLibrary();
    // The information views are message boxes that close themselves.
    if (!library->findLoader("NUIAlert"))
        library->registerLoader("NUIAlert", NUIAlertLoader::create());
    CCNode* info = loadCCBPanel(file.c_str(), parent, library, nullptr);
    if (!info) {
        // The panel stays, so the player is never left with nothing open.
        CCConsoleLog("%s cannot be shown: the building panel stays", file.c_str());
        return;
    }
    centerPanel(info);
    parent->addChild(info, kInfoZOrder, kInfoTag);
    removeFromParentAndCleanup(true);
}

void CMBuilding::closeAfterUpgrade()
{
    CCNode* parent = getParent();
    // Null when the panel hangs anywhere but under a HUD on the city map; the effect is then
    // skipped, while the steps below still run.
    CityMapOwner* map = parent ? dynamic_cast<CityMapOwner*>(parent->getParent()) : nullptr;
    if (map) {
        const std::string key = buildingKey();
        // Every unit of the building plays, not only the first.
        for (CCNode* unit : map->buildingUnitNodes()) {
            if (!unit)
                break;
            if (map->buildingKeyOf(unit) == key)
                map->playLevelUpEffect(unit);
        }
    }
    // The cast of a null parent is null as well, so no separate check is needed.
    if (NUIHud* hud = dynamic_cast<NUIHud*>(parent))
        hud->refreshUserInfo();
    removeFromParentAndCleanup(true);
}
