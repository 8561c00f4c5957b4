#pragma once

// The days' steps (`--road days`), in the order a day plays them: the first
// day's (the lineup and the recruits the chapter's rewards pay for, each
// building upgraded as the house's taxes pay for it, an item to wear and
// goods on sale bought, the store's draws, the vassal seat, the bag, the
// tasks and rewards, the experience cards, the sign-in tab), the first
// day's leave (a logout) and return (the flip cards the headquarters' level
// opened, their rewards taken into the bag), a later day's (its sign-in,
// the flip cards' pay and rewards taken, the day's taxes and reward), and
// the night's (the night passed, the logout). Each step queues its actions
// on the road's queue; each figure a panel shows before an action and what
// the action took go to the ledger.
#include <functional>
#include <string>
#include <vector>

#include "app/desktop/visits/VisitQueue.h"

namespace engine {
class CCNode;
class CCScene;
}  // namespace engine
class CityCore;
class CMMain;

namespace days {

// The city a day's steps are queued in: its HUD, its main form, the login's day.
struct DaysCity {
    VisitQueue& tour;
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

// Whether the city `city` holds its HUD and main form: a city sets its HUD
// up a moment after it shows (CityCore's setup steps), which a road played
// at a player's pace meets.
bool cityIsSetUp(engine::CCScene* city);
// Queues `steps` in the city `city` on the login `day`; false when the city
// shows no HUD or main form.
bool queueDaySteps(const DaysSteps& steps, VisitQueue& tour, engine::CCScene* city, int day);

// --- The steps (a file each, or a group) ---
// The lineup and the recruits (DaysLineup.cpp).
void queueFormationChange(VisitQueue& tour, CMMain* form);
void queueRecruits(VisitQueue& tour, CityCore* core, engine::CCNode* hud);
// The house's taxes collected as they come due until the server keeps the
// coins `wanted` says (DaysTaxes.cpp).
void queueTaxDays(VisitQueue& tour, CityCore* core, engine::CCNode* hud, const std::string& aim,
    std::function<long long()> wanted);
// The building `key` upgraded once the taxes pay for it; an upgrade with
// its wait leapt, or only started (DaysUpgrades.cpp).
void queuePaidUpgrade(VisitQueue& tour, CityCore* core, engine::CCNode* hud, const std::string& key);
void queueUpgrade(
    VisitQueue& tour, CityCore* core, engine::CCNode* hud, const std::string& key, bool waitOut);
// The building `key` upgraded twice once the taxes pay for both: the
// second in the panel opened after the first's time ran out with no panel
// open, the price shown held against the price taken (DaysUpgrades.cpp).
void queueUpgradeAfterUnattendedEnd(
    VisitQueue& tour, CityCore* core, engine::CCNode* hud, const std::string& key);
// The store's draws, what they left open, an item to wear, goods on sale
// (DaysStore.cpp).
void queueFiveDraw(VisitQueue& tour, CMMain* form);
void queueStoreLeft(VisitQueue& tour);
void queueWearableBought(VisitQueue& tour, CMMain* form);
void queueSaleBought(VisitQueue& tour, CMMain* form);
// The first vassal seat (DaysVassal.cpp); the experience cards
// (DaysExperience.cpp).
void queueVassal(VisitQueue& tour, CMMain* form);
void queueExperienceCardsUsed(VisitQueue& tour, CMMain* form);
// The reward window, the sign-in tab, the logout (DaysSignIn.cpp); the
// flip cards' pay, their rewards taken and the night (DaysLater.cpp).
void queueRewardWindowWait(VisitQueue& tour);
void queueSignIn(VisitQueue& tour, CMMain* form, int day);
void queueLogout(VisitQueue& tour, CMMain* form);
void queueFlipCardsPaid(VisitQueue& tour);
void queueFlipRewardsTaken(VisitQueue& tour, CMMain* form);
void queueNightPassed(VisitQueue& tour);

}  // namespace days
