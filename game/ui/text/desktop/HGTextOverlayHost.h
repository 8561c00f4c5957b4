#pragma once

#include "engine/input/CCTouchDelegateProtocol.h"
#include "engine/scene/CCNode.h"

class HGTextOverlay;

// Everything above the GL view: the overlays in view, drawn after the
// running scene (as the director's notification node, or under the node that
// already holds that place), and the first to hear of a touch, so a tap on
// an overlay never reaches the scene below it.
class HGTextOverlayHost : public engine::CCNode, public engine::CCTouchDelegate {
public:
    // Made on first use; kept for the life of the process.
    static HGTextOverlayHost* sharedHost();

    void attach(HGTextOverlay* overlay);
    void detach(HGTextOverlay* overlay);

    // The topmost shown overlay in view under a point of the scene.
    HGTextOverlay* overlayAt(const engine::CCPoint& location);

    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;

    // Asked before every other touch handler.
    static const int kTouchPriority = -(1 << 30);

private:
    HGTextOverlayHost() = default;

    HGTextOverlay* m_pTouched = nullptr;  // a child while set
};
