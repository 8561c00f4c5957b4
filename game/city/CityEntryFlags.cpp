/*
 * Holds the four city entry flags, which start false until resetCityEntryDialogFlags raises them
 * together.
 */
#include "game/city/CityEntryFlags.h"

bool showBoardOnEnter = false;
bool showFlipCardsOnEnter = false;
bool openPushRewardOnEnter = false;
bool openUserInfoOnEnter = false;

void resetCityEntryDialogFlags()
{
    showBoardOnEnter = true;
    showFlipCardsOnEnter = true;
    openPushRewardOnEnter = true;
    openUserInfoOnEnter = true;
}
