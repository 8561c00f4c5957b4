#pragma once

// What the samurai's parts of the tour find on the samurai's panels: the
// list and the detail on the HUD, their cells, slots and the player's
// samurai behind them.
#include <string>
#include <vector>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "game/foundation/json/JsonBox.h"
#include "game/samurai/roster/MSamuriList.h"

namespace engine {
class CCMenuItem;
class CCNode;
}  // namespace engine
class HGDroppableMenuItemImage;
class MMerge;
class MSamuriInfo;
class MSamuriList;

namespace samuraitour {

// The panel of class T shown in the list's place on the HUD (the list or
// one that took its turn), and in the detail's place; null while none is.
template <class T> T* listPanel(engine::CCNode* hud)
{
    T* panel = dynamic_cast<T*>(MSamuriList::listPlace(hud));
    return panel && roadkit::shown(panel) ? panel : nullptr;
}
template <class T> T* detailPanel(engine::CCNode* hud)
{
    T* panel = dynamic_cast<T*>(MSamuriList::detailPlace(hud));
    return panel && roadkit::shown(panel) ? panel : nullptr;
}

// A row cell of the list, with its samurai's key.
struct ListCell {
    std::string key;
    engine::CCNode* cell = nullptr;
};

// The player's samurai `key`, and how many samurai the player holds.
const JsonBox::JsonValue& samuraiOf(const std::string& key);
long long samuraiCount();
// A message box the panel shows: the refusal, taken away for the tour to go on.
bool refused(engine::CCNode* panel, Visit::Result& result);
// The list's row cells built and in view.
std::vector<ListCell> listCells(MSamuriList* list);
// The samurai is in the formation: it is no merge candidate, so locking it
// leaves the merge's choices as they were.
bool inFormation(const std::string& key);
// The detail's equipment slot `slot` (1 to 5).
HGDroppableMenuItemImage* slotOf(MSamuriInfo* info, int slot);
// The samurai's slot ("1" to "5") holding the item, "" when none does.
std::string slotHolding(const std::string& samurai, const std::string& item);
// The item the samurai wears in `slot`, "none" when it wears none.
std::string worn(const std::string& samurai, const std::string& slot);
// The merge panel's candidate item of samurai `key`, in view; null when none.
engine::CCMenuItem* candidateItem(MMerge* merge, const std::string& key);
// How many materials the merge panel's strip holds.
int stripCount(MMerge* merge);
// The samurai list the main form opened on the HUD, null while none shows.
MSamuriList* samuraiList(engine::CCNode* hud);

}  // namespace samuraitour
