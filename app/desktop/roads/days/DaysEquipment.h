#pragma once
// The days road's visit to the samurai detail's unload button
// (roads/days/DaysEquipment.cpp).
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
