#pragma once

#include "engine/scene/CCScene.h"
#include "game/ui/panels/NUIHud.h"

// The arena's hub: the layer every arena panel is a child of, found by tag.
// It keeps no state of its own; the panels find each other through it.
class ArenaLayer : public NUIHud {
public:
    // Arena modes: the parameter the scene switcher hands over.
    enum Mode { kModeChooser = 0, kModeLeague = 1, kModeMatch = 2, kModeChallenge = 3, kModeStatue = 4 };

    static ArenaLayer* create();
    static ArenaLayer* create(int mode);

    bool init() override;
    bool initWithMode(int mode);

    bool touchBegan(engine::CCTouch*, engine::CCEvent*) override { return true; }
    void touchMoved(engine::CCTouch*, engine::CCEvent*) override { }
    void touchEnded(engine::CCTouch*, engine::CCEvent*) override { }
    void touchCancelled(engine::CCTouch*, engine::CCEvent*) override { }

    // The animated refresh of the main panel's figures, after a panel on the
    // hub changed the player's resources.
    void refreshUserInfo() override;

    // The class names the hub reads panels of, registered on every entry.
    static const char* const kPanelClasses[6];
};

// The arena screen: one ArenaLayer; the arena music starts over on entry.
class ArenaScene : public engine::CCScene {
public:
    static ArenaScene* create();
    static ArenaScene* create(int mode);

    virtual bool init();
    bool initWithMode(int mode);
    // One tick after the fade in, the caches drop what the left screen held.
    void onSceneEnterTransitionDone() override;
    void purgeUnusedResources(float delta = 0);

private:
    bool addLayer(ArenaLayer* layer);
};
