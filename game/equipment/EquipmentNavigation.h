#pragma once

// Provides the loaders of the equipment panels by class name
// (game/ui/panels/PanelLoaders.h) and installs the EquipmentLink. game/flow calls
// it once at start; tests call it themselves.
void registerEquipmentNavigation();
