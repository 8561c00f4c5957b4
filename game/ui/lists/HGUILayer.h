#pragma once

#include "engine/base/CCGeometry.h"
#include "engine/scene/CCLayer.h"

// Touch priority of the clipping layers after init: the menus' own.
const int kHGUILayerTouchPriority = -128;

// Base of the game's scrolling widgets: a layer that can clip its drawing to
// its own rectangle and that hears touches without swallowing them, at a
// priority of its own, so a list inside a modal form sees a touch before
// the form does without taking it from the handlers asked after it.
class HGUILayer : public engine::CCLayer {
public:
    HGUILayer() = default;

    static HGUILayer* create();

    bool init() override;

    // Applies from the next visit.
    void setClippingEnabled(bool enabled) { m_clippingEnabled = enabled; }
    bool isClippingEnabled() const { return m_clippingEnabled; }

    // The layer's bounding box in world points; the lists take it as their
    // touch area as well.
    virtual engine::CCRect getClippingRect();

    virtual int getTouchPriority() const { return m_touchPriority; }
    // A layer already registered keeps its old priority until it registers
    // again.
    virtual void setTouchPriority(int priority) { m_touchPriority = priority; }

    void onSceneEnter() override;
    void onSceneExit() override;
    void visit() override;
    void registerTouchHandler() override;

protected:
    // Whether the layer and every node above it show.
    bool isShownWithParents() const;

    int m_touchPriority = 0;
    bool m_clippingEnabled = false;
};
