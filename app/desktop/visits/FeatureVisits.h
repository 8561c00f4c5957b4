#pragma once

// Each feature's part of the tour: free functions that queue the visits
// a player makes on the feature's panels (Visit.h), on the queue the road
// (VisitingRoad) hands them. The city's part queues the others' in their turn.
#include <functional>
#include <string>

#include "app/desktop/visits/PanelVisits.h"
#include "app/desktop/visits/VisitQueue.h"
#include "app/desktop/visits/VisitSteps.h"

namespace engine {
class CCNode;
class CCScene;
}  // namespace engine
class CityCore;
class CMMain;

// The title's options and their panels (visits/flow.cpp).
void queueTitleVisits(VisitQueue& tour, engine::CCScene* title);

// The city: each building's panel, each panel of the main form, the panels
// the buildings' panels open, then the features' actions in order
// (visits/city.cpp). False when the city shows no HUD or main form.
bool queueCityVisits(VisitQueue& tour, engine::CCScene* city);
// The samurai list's panels: the detail beside it, then the merge and the
// evolution panels that take its place and reopen it when they go.
void queueSamuraiListVisits(VisitQueue& tour, engine::CCNode* hud);
// The reward form's tabs, looked at in the form the tour keeps open, and
// its close.
void queueFeedbackTabVisits(VisitQueue& tour, const std::string& formName);

// The store's purchase (visits/shop.cpp); the bag's sale, unlock and use
// and the temporary backpack (visits/bag.cpp); the recharge store's
// packages (visits/payment.cpp) and the first purchase's gift
// (visits/first_purchase.cpp).
void queueStorePurchase(VisitQueue& tour, CMMain* form);
// The store closed with its own close button once a purchase's reveal has
// let it go; next at once when no store shows.
visits::StepPoll closeStoreWhenSettled();
void queueBagSaleAndUnlock(VisitQueue& tour, CMMain* form);
void queueBagUse(VisitQueue& tour, CMMain* form);
void queueBackpackTake(VisitQueue& tour, CMMain* form);
void queuePaymentActions(VisitQueue& tour, CMMain* form);
void queueFirstPurchaseGift(VisitQueue& tour, CMMain* form);
// The blacksmith's evolution, the temple's research, the crests' smelting
// (visits/workshops.cpp).
void queueWorkshopActions(VisitQueue& tour, CityCore* core, engine::CCNode* hud);
// The rewards' claims and the messages (visits/rewards.cpp); the limited
// window's reward alone.
void queueRewardActions(VisitQueue& tour, engine::CCScene* city);
// Every task the player has finished claimed, the tasks panel opened for each.
void queueTaskClaims(VisitQueue& tour, engine::CCScene* city);
void queueLimitedRewardClaim(VisitQueue& tour, engine::CCScene* city);
// The samurai's formation, lock, merge and letters (visits/samurai.cpp); the
// market's exchange (visits/market.cpp).
void queueSamuraiActions(VisitQueue& tour, CityCore* core, engine::CCNode* hud, CMMain* form);
void queueMarketVisits(VisitQueue& tour, CityCore* core, engine::CCNode* hud);
// The samurai detail's equip and unload (visits/samurai_equipment.cpp).
void queueEquipmentDrag(VisitQueue& tour, engine::CCNode* hud);
// A sacrifice and an advancement (visits/sacrifice.cpp).
void queueSacrificeVisits(VisitQueue& tour, engine::CCNode* hud, CMMain* form);
// The dojo's and the station's posts (visits/station.cpp).
void queueStationVisits(VisitQueue& tour, CityCore* core, engine::CCNode* hud);
// The items' upgrades, forge, feeding, crest composing and samurai card
// (visits/equipment.cpp).
void queueItemVisits(VisitQueue& tour, CityCore* core, engine::CCNode* hud, CMMain* form);
// The barrack's upgrade (started when none runs) two hours shorter through
// the speed-up panel, its item bought there first when the player holds
// none, the price shown held against what was taken (visits/equipment.cpp).
void queueUpgradeSpeedUp(VisitQueue& tour, CityCore* core, engine::CCNode* hud);

// The building `key` upgraded from its panel, the price it showed held
// against what was taken; with `waitOut` the wait leapt on the server's
// clock and the game's, and the new level seen in the panel opened anew.
// Skipped when the player cannot pay or an upgrade runs.
void queueBuildingUpgrade(
    VisitQueue& tour, CityCore* core, engine::CCNode* hud, const std::string& key, bool waitOut);

// The info screen's panels (visits/social.cpp), the mail box's inbox opened
// from the options the tour keeps open, and the leaderboards' rankings, a
// ranked player's card and details.
void queueInfoVisits(VisitQueue& tour);
void queueMailInbox(VisitQueue& tour);
void queueLeaderboardVisits(VisitQueue& tour, engine::CCNode* hud);

// The arena's visits and actions, queued once its main panel was seen: the
// league and its rankings, the battles (visits/arena.cpp), then the
// challenge rivals' cards.
void queueArenaVisits(VisitQueue& tour, bool newcomer);
// The league from the chooser, its rankings and back; a league battle whose
// reply is spoilt on its way (visits/arena_league.cpp).
void queueLeagueRankings(VisitQueue& tour);
void queueSpoiltLeagueBattle(VisitQueue& tour);
// The challenge rivals' cards, each one's words held against the player's
// record (visits/arena_rivals.cpp).
void queueChallengeRivalCards(VisitQueue& tour);
