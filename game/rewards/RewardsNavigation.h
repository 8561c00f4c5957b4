#pragma once

// Provides the loaders of the rewards panels by class name
// (game/ui/panels/PanelLoaders.h) and installs the RewardsLink. game/flow calls
// it once at start; tests call it themselves.
void registerRewardsNavigation();
