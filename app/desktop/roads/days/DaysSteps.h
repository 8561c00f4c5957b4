#pragma once

// The days' steps (`--road days`), in the order a day plays them: the first
// day's (the lineup and the recruits the chapter's rewards pay for, each
// building upgraded as the house's taxes pay for it, the store's draws and
// an item to wear, the vassal seat, the bag, the tasks and rewards, the
// experience cards, the sign-in tab), the first day's leave (a logout) and
// return (the flip cards the headquarters' level opened, their rewards
// taken into the bag), a later day's (its sign-in, the flip cards' pay and
// rewards taken, the day's taxes and reward), and the night's (the night
// passed, the logout). Each step queues its actions on the road's queue;
// each figure a panel shows before an action and what the action took go
// to the ledger.
#include <functional>
#include <string>
#include <vector>

#include "app/desktop/tour/TourQueue.h"

namespace engine {
class CCNode;
class CCScene;
}  // namespace engine
class CityCore;
class CMMain;

namespace days {

// The city a day's steps are queued in: its HUD, its main form, the login's day.
struct DaysCity {
    TourQueue& tour;
    engine::CCScene* city;
    CityCore* core;
    engine::CCNode* hud;
    CMMain* form;
    int day;
};

// A step: its name, and what it queues.
struct DaysStep {
    std::string name;
    std::function<void(const DaysCity& city)> queue;
};
using DaysSteps = std::vector<DaysStep>;

const DaysSteps& firstDaySteps();
const DaysSteps& firstDayLeaveSteps();
const DaysSteps& firstDayReturnSteps();
const DaysSteps& laterDaySteps();
const DaysSteps& nightSteps();

// Queues `steps` in the city `city` on the login `day`; false when the city
// shows no HUD or main form.
bool queueDaySteps(const DaysSteps& steps, TourQueue& tour, engine::CCScene* city, int day);

// --- The steps (a file each, or a group) ---
// The lineup and the recruits (DaysLineup.cpp).
void queueFormationChange(TourQueue& tour, CMMain* form);
void queueRecruits(TourQueue& tour, CityCore* core, engine::CCNode* hud);
// The house's taxes collected as they come due until the server keeps the
// coins `wanted` says (DaysTaxes.cpp).
void queueTaxDays(TourQueue& tour, CityCore* core, engine::CCNode* hud, const std::string& aim,
    std::function<long long()> wanted);
// The building `key` upgraded once the taxes pay for it; an upgrade with
// its wait leapt, or only started (DaysUpgrades.cpp).
void queuePaidUpgrade(TourQueue& tour, CityCore* core, engine::CCNode* hud, const std::string& key);
void queueUpgrade(TourQueue& tour, CityCore* core, engine::CCNode* hud, const std::string& key, bool waitOut);
// The store's draws, what they left open, an item to wear (DaysStore.cpp).
void queueFiveDraw(TourQueue& tour, CMMain* form);
void queueStoreLeft(TourQueue& tour);
void queueWearableBought(TourQueue& tour, CMMain* form);
// The first vassal seat (DaysVassal.cpp); the experience cards
// (DaysExperience.cpp).
void queueVassal(TourQueue& tour, CMMain* form);
void queueExperienceCardsUsed(TourQueue& tour, CMMain* form);
// The reward window, the sign-in tab, the logout (DaysSignIn.cpp); the
// flip cards' pay, their rewards taken and the night (DaysLater.cpp).
void queueRewardWindowWait(TourQueue& tour);
void queueSignIn(TourQueue& tour, CMMain* form, int day);
void queueLogout(TourQueue& tour, CMMain* form);
void queueFlipCardsPaid(TourQueue& tour);
void queueFlipRewardsTaken(TourQueue& tour, CMMain* form);
void queueNightPassed(TourQueue& tour);

}  // namespace days
