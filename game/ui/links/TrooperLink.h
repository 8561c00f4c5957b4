#pragma once

#include "game/ui/links/FeatureLink.h"

#include <string>

namespace engine {
class CCNode;
}

// The troop tree panel belongs to the city; the samurai detail panel, which
// opens it, lies in another feature.
class TrooperLink : public FeatureLink {
public:
    // Hands `opener` (the samurai detail panel) over to the troop tree of
    // samurai `samuraiKey`: the tree takes the opener's place beside the panel
    // under it, and both go. `tutorial` runs the tree in tutorial mode;
    // `returnTarget` says which panel the tree reopens when it closes (-1 the
    // samurai list, -2 the vassal panel, any other value the vassal list).
    // False when the tree could not be opened; the opener then stays.
    virtual bool openTrooper(
        engine::CCNode* opener, const std::string& samuraiKey, bool tutorial, int returnTarget)
    {
        (void)opener;
        (void)samuraiKey;
        (void)tutorial;
        (void)returnTarget;
        return notAvailable("trooper", "openTrooper");
    }
};

using TrooperLinks = LinkSlot<TrooperLink>;
