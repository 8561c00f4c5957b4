#pragma once

// Installs what the city offers the other features (game/ui/links/CityLink.h).
// game/flow calls it once at start; tests call it themselves.
void registerCityNavigation();
