#include "app/desktop/visits/SamuraiNodes.h"

#include "app/desktop/roadkit/SceneNodes.h"
#include "engine/menus/CCMenuItem.h"
#include "game/foundation/data/GameRules.h"
#include "game/samurai/raising/MMerge.h"
#include "game/samurai/roster/MSamuriInfo.h"
#include "game/samurai/roster/MSamuriList.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;
using JsonBox::JsonValue;
using namespace roadkit;

namespace samuraitour {

const JsonValue& samuraiOf(const std::string& key)
{
    return playerData()["samuri"][key];
}

long long samuraiCount()
{
    return static_cast<long long>(playerData()["samuri"].objectOrEmpty().size());
}

// A message box the panel shows: the refusal, taken away for the tour to go on.
bool refused(CCNode* panel, Visit::Result& result)
{
    NUIAlert* alert = findFirst<NUIAlert>(panel);
    if (!alert || !shown(alert))
        return false;
    result = roadkit::refusal(roadkit::longestText(alert));
    alert->removeFromParentAndCleanup(true);
    return true;
}

std::vector<ListCell> listCells(MSamuriList* list)
{
    std::vector<ListCell> cells;
    HGVList* rows = list ? list->getList() : nullptr;
    eachChild(rows ? rows->getContainer() : nullptr, [&](CCNode* row) {
        CCNode* cell = MSamuriList::cellOfRow(row);
        if (cell && !roadkit::keyOf(row).empty() && roadkit::inView(cell, rows))
            cells.push_back({roadkit::keyOf(row), cell});
    });
    return cells;
}

// The samurai is in the formation: it is no merge candidate, so locking it
// leaves the merge's choices as they were.
bool inFormation(const std::string& key)
{
    const JsonValue& corp = playerData()["corp"];
    for (int position = 1; position <= kLineupPositions; ++position)
        if (corp[std::to_string(position)].stringOrEmpty() == key)
            return true;
    return false;
}

HGDroppableMenuItemImage* slotOf(MSamuriInfo* info, int slot)
{
    return info ? info->slotDroppableAt(slot - 1) : nullptr;
}

// The samurai's slot ("1" to "5") holding the item, "" when none does.
std::string slotHolding(const std::string& samurai, const std::string& item)
{
    for (int slot = 1; slot <= kArmSlots; ++slot) {
        const std::string number = std::to_string(slot);
        if (!item.empty() && samuraiOf(samurai)["arm"][number].stringOrEmpty() == item)
            return number;
    }
    return "";
}

std::string worn(const std::string& samurai, const std::string& slot)
{
    const std::string item = samuraiOf(samurai)["arm"][slot].stringOrEmpty();
    return item.empty() ? "none" : item;
}

// The merge panel's candidate item of samurai `key`, in view; null when none.
CCMenuItem* candidateItem(MMerge* merge, const std::string& key)
{
    HGVList* list = merge ? merge->getCandidateList() : nullptr;
    CCMenuItem* item = samuraipanels::candidateButton(list, key);
    return item && roadkit::inView(item, list) ? item : nullptr;
}

int stripCount(MMerge* merge)
{
    HGHList* strip = merge ? merge->getMaterialStrip() : nullptr;
    return strip ? static_cast<int>(strip->getContainer()->getChildrenCount()) : 0;
}

// The samurai list the main form opened on the HUD, null while none shows.
MSamuriList* samuraiList(CCNode* hud)
{
    return listPanel<MSamuriList>(hud);
}

}  // namespace samuraitour
