#pragma once
// The days road's visits to the samurai detail's unload button and the
// blacksmith's forge (roads/days/DaysEquipment.cpp).
#include <string>

class CityCore;
class CMMain;
class VisitQueue;
namespace engine {
class CCNode;
}  // namespace engine

// Whether the player holds an item a samurai can wear.
bool holdsWearable();
// A new player's days: an item worn, then taken off by the detail's unload
// button.
void queueEquipmentByButton(VisitQueue& tour, engine::CCNode* hud, CMMain* form);

// The key of the first item the blacksmith forges (a weapon) that the
// player holds, "" when none; and the coins its next forge costs (0 then).
std::string forgeableItem();
long long forgeableItemPrice();
// A new player's days at the blacksmith: the weapon bought forged once, its
// price shown held against what the server took.
void queueDaysForge(VisitQueue& tour, CityCore* core, engine::CCNode* hud);
