#pragma once

#include <string>

// The level map as the panels on it see it: which level it shows.
class LevelMapView {
public:
    virtual ~LevelMapView() = default;
    virtual int getLevelId() const = 0;
};

// The level map's HUD as the level start panel sees it: it plays a point's
// dialogue once the attack has opened it.
class LevelDialogueHost {
public:
    virtual ~LevelDialogueHost() = default;
    virtual void showDialogue(const std::string& lineId) = 0;
};
