#pragma once

#include <string>
#include <vector>

namespace engine {
class CCNode;
}  // namespace engine

// What the pieces of the city map and the panels opened over it ask of the
// map that holds them: the city core is the one in the game. A building unit
// keeps it as the owner that made it; a building panel finds it as its HUD's
// parent. Units are handed out as nodes, so a panel never needs to know more
// of a unit than the owner tells.
class CityMapOwner {
public:
    // The layer the city's panels open on (the HUD); null until it is made.
    virtual engine::CCNode* panelLayer() = 0;
    // The building units, in the city table's order; a null entry is an
    // empty slot, where a walk over them stops.
    virtual std::vector<engine::CCNode*> buildingUnitNodes() = 0;
    // The building key of `unit` ("barrack", "house", ...); "" when it is no
    // building unit of this map.
    virtual std::string buildingKeyOf(engine::CCNode* unit) = 0;
    // The flash over the unit's picture after an upgrade; false for a node
    // that is no building unit.
    virtual bool playLevelUpEffect(engine::CCNode* unit) = 0;
    // Fades a building that has just opened in and makes it clickable; false
    // for a node that is no building unit.
    virtual bool playRevealAnimation(engine::CCNode* unit) = 0;

protected:
    ~CityMapOwner() = default;
};
