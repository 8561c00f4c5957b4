#include "game/city/CityEntryFlags.h"

bool openPushRewardOnEnter = false;
bool openUserInfoOnEnter = false;
