#pragma once

#include "engine/input/CCTouchDelegateProtocol.h"
#include "engine/scene/CCNode.h"

// What the host keeps above the view: a node that says whether a tap at a
// point of the scene falls on it, and hears the tap. The text overlays are
// the only ones; the host knows them by this alone, so they may know it.
class HGHostedOverlay : public engine::CCNode {
public:
    virtual bool takesTapAt(const engine::CCPoint& location) const = 0;
    virtual void tapped() = 0;
};

// Everything above the GL view: the overlays in view, drawn after the
// running scene (as the director's notification node, or under the node that
// already holds that place), and the first to hear of a touch, so a tap on
// an overlay never reaches the scene below it.
class HGTextOverlayHost : public engine::CCNode, public engine::CCTouchDelegate {
public:
    // Made on first use; kept for the life of the process.
    static HGTextOverlayHost* sharedHost();

    void attach(HGHostedOverlay* overlay);
    void detach(HGHostedOverlay* overlay);

    // The topmost overlay that takes a tap at a point of the scene.
    HGHostedOverlay* overlayAt(const engine::CCPoint& location);

    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;

    // Asked before every other touch handler.
    static const int kTouchPriority = -(1 << 30);

private:
    HGTextOverlayHost() = default;

    HGHostedOverlay* m_pTouched = nullptr;  // a child while set
};
