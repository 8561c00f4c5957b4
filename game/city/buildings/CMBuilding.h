#pragma once

#include <string>

#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"

// Base of the panels that open over the city when the player taps a building.
// It knows which building the panel belongs to (its row in the city table)
// and does what every building panel shares: replace itself with the
// building's information view, show its countdowns at once, and close after a
// successful upgrade. Each panel keeps its own countdowns in updateTimers and
// declares what its layout binds (PanelBinding).
class CMBuilding : public NUIForm, public PanelBinding {
public:
    // Shows the panel's countdowns as they stand now: updateTimers(0).
    void refreshTimers();
    // Loads "menu_<key>.ccbi" for the panel's parent (the city HUD), puts it
    // there at z 1 with tag 1 in the panel's place and removes the panel.
    // Nothing changes when the view cannot be loaded.
    void openInfoPanel();
    // After a successful upgrade: the level-up effect on every unit of the
    // building on the city map (the HUD's parent, reached as its owner), the
    // HUD's figures refreshed, the panel removed.
    void closeAfterUpgrade();

    // The once-a-second refresh of the panel's countdown and upgrade labels,
    // re-read from the player's data; the delta plays no part.
    virtual void updateTimers(float delta);

    // The building's key: the "ID" of its city-table row ("" without one).
    std::string buildingKey() const;

    // The building's position among the city table's rows; each panel sets
    // it when its layout has loaded, before anything reads it.
    int buildingIndex = 0;

    // Where the city puts a building panel on its HUD, and the subpanels a
    // building panel opens there.
    static const int kPanelTag = 100001;
    static const int kInfoTag = 1;
    static const int kInfoZOrder = 1;
};
