#pragma once

// The small interfaces through which the HUD's pieces and the panels over it
// reach the city's own code, each found on a node by dynamic_cast: the form
// and the dialogs never include the HUD that holds them, and the buildings
// never include the form.

namespace engine {
class CCNode;
}  // namespace engine

// What the main form asks of the HUD that holds it (the city HUD).
class MainFormHost {
public:
    // The pan-zoom layer of the city map under the HUD; null when the HUD
    // stands on no city.
    virtual engine::CCNode* cityMap() = 0;

protected:
    ~MainFormHost() = default;
};

// What an entry dialog asks of the HUD that opened it (the city HUD).
class EntryDialogHost {
public:
    // Moves the entry dialogs on to the next one that applies.
    virtual void showNextEntryDialog() = 0;
    // Counts the main form's figures up to the player's data.
    virtual void refreshMainForm() = 0;
    // Fits the player's (new) name on the main form.
    virtual void layoutUsername() = 0;

protected:
    ~EntryDialogHost() = default;
};

// What the buildings ask of the main form (the HUD's child with tag 100):
// the unlock of a menu button by the headquarters' level.
class MainFormUnlocks {
public:
    // Shows, `delay` seconds from now, the unlock of the button that the
    // headquarters' level `level` opens; false when that level opens none.
    virtual bool unlockButton(int level, float delay) = 0;

protected:
    ~MainFormUnlocks() = default;
};
