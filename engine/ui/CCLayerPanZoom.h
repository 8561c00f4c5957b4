#ifndef ENGINE_UI_CCLAYERPANZOOM_H
#define ENGINE_UI_CCLAYERPANZOOM_H

#include "engine/actions/CCActionInterval.h"
#include "engine/scene/CCLayer.h"

namespace engine {

class CCArray;

namespace extension {

// A layer holding one large content (a map) that one finger moves and two
// fingers zoom, always kept over the pan area, a rectangle of its parent's
// space. When the last finger leaves and the content leaves part of the area
// uncovered, it glides back (zooming in to cover the area if it must) over
// the rubber recovery time. The edge-scrolling settings and the user target
// are stored for the owner and change nothing in the pan mode, the only one
// there is.
class CCLayerPanZoom : public CCLayer {
public:
    CCLayerPanZoom();
    ~CCLayerPanZoom() override;

    static CCLayerPanZoom* create();
    bool init() override;

    void update(float dt) override;
    void onSceneEnter() override;
    void onSceneExit() override;
    void touchesBegan(CCSet* touches, CCEvent* event) override;
    void touchesMoved(CCSet* touches, CCEvent* event) override;
    void touchesEnded(CCSet* touches, CCEvent* event) override;
    void touchesCancelled(CCSet* touches, CCEvent* event) override;

    // Both limits clamp the current scale at once; with crossed limits the
    // upper one wins.
    void setUpperScaleLimit(float limit);
    float upperScaleLimit() const { return m_fMaxScale; }
    void setLowerScaleLimit(float limit);
    float lowerScaleLimit() const { return m_fMinScale; }
    void setScaleClamped(float scale);
    float clampScale(float scale) const;

    // The zero rectangle means no pan area. Setting one zooms to the
    // smallest scale that covers it (within the limits) and moves the layer
    // inside it.
    void setPanArea(const CCRect& area);
    const CCRect& panArea() const { return m_tPanBoundsRect; }
    float minScaleToCoverPanArea();
    // Moves the layer to the point, then pulls it back wherever it leaves
    // part of the pan area uncovered (right and top edges last).
    void setPositionInPanArea(const CCPoint& position);

    bool isRecovering() const { return m_bRecovering; }

    virtual float clickDistanceLimit() const { return m_fMaxTouchDistanceToClick; }
    virtual void setClickDistanceLimit(float limit) { m_fMaxTouchDistanceToClick = limit; }
    virtual CCArray* activeTouches() const { return m_pTouches; }
    virtual void setActiveTouches(CCArray* touches);
    // The way the single finger has travelled; +∞ after a pinch.
    virtual float touchDistance() const { return m_fTouchDistance; }
    virtual void setTouchDistance(float distance) { m_fTouchDistance = distance; }
    virtual float minEdgeSpeed() const { return m_fMinSpeed; }
    virtual void setMinEdgeSpeed(float speed) { m_fMinSpeed = speed; }
    virtual float maxEdgeSpeed() const { return m_fMaxSpeed; }
    virtual void setMaxEdgeSpeed(float speed) { m_fMaxSpeed = speed; }
    virtual float topEdgeMargin() const { return m_fTopFrameMargin; }
    virtual void setTopEdgeMargin(float margin) { m_fTopFrameMargin = margin; }
    virtual float bottomEdgeMargin() const { return m_fBottomFrameMargin; }
    virtual void setBottomEdgeMargin(float margin) { m_fBottomFrameMargin = margin; }
    virtual float leftEdgeMargin() const { return m_fLeftFrameMargin; }
    virtual void setLeftEdgeMargin(float margin) { m_fLeftFrameMargin = margin; }
    virtual float rightEdgeMargin() const { return m_fRightFrameMargin; }
    virtual void setRightEdgeMargin(float margin) { m_fRightFrameMargin = margin; }
    // Kept for the owner, never used by the layer, not retained.
    virtual void* userTarget() const { return m_pUserTarget; }
    virtual void setUserTarget(void* target) { m_pUserTarget = target; }
    virtual float rubberRecoveryTime() const { return m_fRubberEffectRecoveryTime; }
    virtual void setRubberRecoveryTime(float seconds) { m_fRubberEffectRecoveryTime = seconds; }

protected:
    // Glides the content back over the pan area after the last finger left.
    void recoverPositionAndScale();
    void recoverEnded();
    void removeTouches(CCSet* touches);

    float m_fMaxTouchDistanceToClick = 0;
    CCArray* m_pTouches = nullptr;
    float m_fTouchDistance = 0;
    float m_fMinSpeed = 0;
    float m_fMaxSpeed = 0;
    float m_fTopFrameMargin = 0;
    float m_fBottomFrameMargin = 0;
    float m_fLeftFrameMargin = 0;
    float m_fRightFrameMargin = 0;
    void* m_pUserTarget = nullptr;
    float m_fRubberEffectRecoveryTime = 0;
    CCRect m_tPanBoundsRect;
    float m_fMaxScale = 0;
    float m_fMinScale = 0;
    int m_nMode = 0;
    CCPoint m_tSingleTouchPosition;
    double m_fSingleTouchTime = 0;
    bool m_bTouchMoveBegan = false;
    float m_fRubberEffectRatio = 0;
    bool m_bRubberEffectZooming = false;
    bool m_bRecovering = false;
};

// Zooms a pan-and-zoom layer to a scale about the window's centre, within
// the layer's limits and inside its pan area. Its target must be a
// CCLayerPanZoom; any other target is left alone.
class CCScaleToPanZoom : public CCScaleTo {
public:
    static CCScaleToPanZoom* create(float duration, float scale);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
};

}  // namespace extension
}  // namespace engine

#endif
