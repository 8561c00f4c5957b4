#pragma once

#include <string>

// What the vassal positions and the vassal list hand each other when one
// replaces the other on the HUD: the list learns which position it fills, the
// positions learn which samurai the player picked for it. Each panel opens the
// other by its layout file and talks to it through these alone.
class VassalListHandOver {
public:
    virtual ~VassalListHandOver() = default;
    virtual void setTargetPosition(int position) = 0;
};

class VassalPositionsHandOver {
public:
    virtual ~VassalPositionsHandOver() = default;
    virtual void setPendingVassal(const std::string& sid, unsigned int position) = 0;
};
