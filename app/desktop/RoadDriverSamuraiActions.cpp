// The tour's visits and actions on the samurai panels: a lock in the list, an equip and unload in the detail, a merge and an evolution.

#include "app/desktop/RoadDriver.h"

using namespace engine;

void RoadDriver::queueSamuraiActions(CityCore* /*core*/, CCNode* /*hud*/, CCNode* /*form*/)
{ }
