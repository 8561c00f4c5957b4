// The tour's visits and actions on the garrison stations of the barrack, house and dojo.

#include "app/desktop/RoadDriver.h"

using namespace engine;

void RoadDriver::queueStationVisits(CityCore* /*core*/, CCNode* /*hud*/, CCNode* /*form*/)
{ }
