#pragma once

// Provides the loaders of the samurai panels by class name
// (game/ui/panels/PanelLoaders.h). game/flow calls it once at start;
// tests call it themselves.
void registerSamuraiNavigation();
