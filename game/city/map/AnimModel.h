#pragma once

#include "engine/input/CCTouchDelegateProtocol.h"
#include "engine/scene/CCNode.h"

// A node drawn by hierarchical-sprite animations that takes single touches
// while it is on stage. On its own it claims and swallows every touch that no
// handler with a lower priority number took; subclasses decide what a touch
// means (and whether it is swallowed) by overriding the touch operations and
// their own registration.
class AnimModel : public engine::CCNode, public engine::CCTouchDelegate {
public:
    // The priority models register at: after every menu and panel.
    static constexpr int kTouchPriority = 10000;

    ~AnimModel() override;

    virtual bool init();

    // Registered with the touch dispatcher exactly while on stage, so a model
    // that left the scene is never asked about a touch.
    void onSceneEnter() override;
    void onSceneExit() override;

    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;
};
