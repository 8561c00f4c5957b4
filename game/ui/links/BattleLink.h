#pragma once

#include "game/ui/links/FeatureLink.h"

namespace engine {
class CCNode;
}

// What the battle and campaign feature offers the others.
class BattleLink : public FeatureLink {
public:
    // Makes the level map, when it next enters, take the tutorial up where
    // the city left it.
    virtual bool setResumeTutorialOnLevelMap(bool on)
    {
        (void)on;
        return notAvailable("battle", "setResumeTutorialOnLevelMap");
    }
    // Shows the level result popup on the level map's HUD `hud` (the
    // battle rewards panel's parent, when the last attack opened a level).
    // False when `hud` is no level map HUD.
    virtual bool showLevelResult(engine::CCNode* hud)
    {
        (void)hud;
        return notAvailable("battle", "showLevelResult");
    }
    // Opens the scrolling menu of the level map's HUD `hud` unless it is
    // open already. False when `hud` is no level map HUD.
    virtual bool openLevelScrollMenu(engine::CCNode* hud)
    {
        (void)hud;
        return notAvailable("battle", "openLevelScrollMenu");
    }
};

using BattleLinks = LinkSlot<BattleLink>;
