// The tour's visits and actions on the statue's country war arena.

#include "app/desktop/RoadDriver.h"

using namespace engine;

void RoadDriver::queueStatueVisits(CityCore* /*core*/, CCNode* /*hud*/, CCNode* /*form*/)
{ }
