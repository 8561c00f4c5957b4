#pragma once

// Each feature's part of the tour: free functions that queue the visits
// a player makes on the feature's panels (TourVisit.h), on the queue the road
// (VisitingRoad) hands them. The city's part queues the others' in their turn.
#include <functional>
#include <string>

#include "app/desktop/tour/TourQueue.h"
#include "app/desktop/tour/TourSteps.h"
#include "app/desktop/tour/TourVisits.h"

namespace engine {
class CCNode;
class CCScene;
}  // namespace engine
class CityCore;
class CMMain;

// The title's options and their panels (tour/flow.cpp).
void queueTitleVisits(TourQueue& tour, engine::CCScene* title);

// The city: each building's panel, each panel of the main form, the panels
// the buildings' panels open, then the features' actions in order
// (tour/city.cpp). False when the city shows no HUD or main form.
bool queueCityVisits(TourQueue& tour, engine::CCScene* city);
// The samurai list's panels: the detail beside it, then the merge and the
// evolution panels that take its place and reopen it when they go.
void queueSamuraiListVisits(TourQueue& tour, engine::CCNode* hud);
// The reward form's tabs, looked at in the form the tour keeps open, and
// its close.
void queueFeedbackTabVisits(TourQueue& tour, const std::string& formName);

// The store's purchase, the bag's sale and unlock, the temporary backpack
// (tour/shop.cpp); the recharge and the gift packages (tour/payment.cpp).
void queueStorePurchase(TourQueue& tour, CMMain* form);
void queueBagSaleAndUnlock(TourQueue& tour, CMMain* form);
void queueBagUse(TourQueue& tour, CMMain* form);
// The store closed with its own close button once a purchase's reveal has
// let it go; next at once when no store shows.
tour::StepPoll closeStoreWhenSettled();
void queueBackpackTake(TourQueue& tour, CMMain* form);
void queuePaymentActions(TourQueue& tour, CMMain* form);
// The blacksmith's evolution, the temple's research, the crests' smelting
// (tour/workshops.cpp).
void queueWorkshopActions(TourQueue& tour, CityCore* core, engine::CCNode* hud);
// The rewards' claims and the messages (tour/rewards.cpp); the limited
// window's reward alone.
void queueRewardActions(TourQueue& tour, engine::CCScene* city);
void queueLimitedRewardClaim(TourQueue& tour, engine::CCScene* city);
// The samurai's formation, lock, merge and letters (tour/samurai.cpp); the
// market's exchange (tour/market.cpp).
void queueSamuraiActions(TourQueue& tour, CityCore* core, engine::CCNode* hud, CMMain* form);
void queueMarketVisits(TourQueue& tour, CityCore* core, engine::CCNode* hud);
// The samurai detail's equip and unload (tour/samurai_equipment.cpp).
void queueEquipmentDrag(TourQueue& tour, engine::CCNode* hud);
// Whether the player holds an item a samurai can wear.
bool holdsWearable();
// The days road's: an item worn, then taken off by the detail's unload button.
void queueEquipmentByButton(TourQueue& tour, engine::CCNode* hud, CMMain* form);
// A sacrifice and an advancement (tour/sacrifice.cpp).
void queueSacrificeVisits(TourQueue& tour, engine::CCNode* hud, CMMain* form);
// The dojo's and the station's posts (tour/station.cpp).
void queueStationVisits(TourQueue& tour, CityCore* core, engine::CCNode* hud);
// The items' upgrades, forge, feeding, crest composing and samurai card
// (tour/equipment.cpp).
void queueItemVisits(TourQueue& tour, CityCore* core, engine::CCNode* hud, CMMain* form);

// The building `key` upgraded from its panel, the price it showed held
// against what was taken; with `waitOut` the wait leapt on the server's
// clock and the game's, and the new level seen in the panel opened anew.
// Skipped when the player cannot pay or an upgrade runs.
void queueBuildingUpgrade(
    TourQueue& tour, CityCore* core, engine::CCNode* hud, const std::string& key, bool waitOut);

// The info screen's panels (tour/social.cpp), and the leaderboards'
// rankings, a ranked player's card and details.
void queueInfoVisits(TourQueue& tour);
void queueLeaderboardVisits(TourQueue& tour, engine::CCNode* hud);

// The arena's visits and actions, queued once its main panel was seen
// (tour/arena.cpp).
void queueArenaVisits(TourQueue& tour, bool newcomer);
