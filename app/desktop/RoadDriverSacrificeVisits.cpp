// The tour's visits and actions on the sacrifice, advancement and collection book panels.

#include "app/desktop/RoadDriver.h"

using namespace engine;

void RoadDriver::queueSacrificeVisits(CityCore* /*core*/, CCNode* /*hud*/, CCNode* /*form*/)
{ }
