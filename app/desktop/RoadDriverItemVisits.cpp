// The tour's visits and actions on using items: speed-ups, the item forge, horse feeding and crest composing.

#include "app/desktop/RoadDriver.h"

using namespace engine;

void RoadDriver::queueItemVisits(CityCore* /*core*/, CCNode* /*hud*/, CCNode* /*form*/)
{ }
