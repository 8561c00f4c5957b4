#pragma once

// Provides the loaders of the options panels that other screens open by
// class name (game/ui/panels/PanelLoaders.h): the in-game options
// ("CMOptions"), the credits ("MCredit") and the account details
// ("PlayerInfoComLayer"). game/flow calls it once at start; tests call it
// themselves.
void registerOptionsNavigation();
