// The tour's visits and actions on the recharge store and the first-purchase offer.

#include "app/desktop/RoadDriver.h"

using namespace engine;

void RoadDriver::queuePaymentActions(CityCore* /*core*/, CCNode* /*hud*/, CCNode* /*form*/)
{ }
