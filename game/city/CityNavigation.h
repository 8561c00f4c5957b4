#pragma once

// Installs what the city offers the other features (game/ui/links/CityLink.h)
// and provides the loaders of its panels by class name
// (game/ui/panels/PanelLoaders.h) as they land.
// game/flow calls it once at start; tests call it themselves.
void registerCityNavigation();
