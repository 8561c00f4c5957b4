// The tour's visits and actions in the arena: its panels opened from the
// main panel and the chooser, a league battle fought and its reward box.

#include "app/desktop/RoadDriver.h"

using namespace engine;

void RoadDriver::queueArenaVisits(CCScene* /*arena*/)
{ }
