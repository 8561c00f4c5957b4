#pragma once

// Provides the loaders of the shop panels by class name
// (game/ui/panels/PanelLoaders.h) and installs the ShopLink. game/flow calls
// it once at start; tests call it themselves.
void registerShopNavigation();
