#ifndef ENGINE_UI_CCSCROLLVIEW_H
#define ENGINE_UI_CCSCROLLVIEW_H

#include "engine/scene/CCLayer.h"

namespace engine {

class CCArray;

namespace extension {

class CCScrollView;

enum ScrollDirection {
    Horizontal = 0,
    Vertical = 1,
    Both = 2,
};

// Hears every change of a scroll view's offset and zoom, synchronously.
class CCScrollViewListener {
public:
    virtual ~CCScrollViewListener() = default;
    virtual void scrollViewMoved(CCScrollView* view) = 0;
    virtual void scrollViewZoomed(CCScrollView* view) = 0;
};

// A window (the view) onto a larger container node. One finger drags the
// container, which may overshoot the content's edges by a fifth of the view,
// keeps gliding after the release and snaps back inside the edges; two
// fingers pinch-zoom it within the zoom range. The scroll offset is the
// container's position: (0, 0) is the highest, lowestScrollOffset the lowest.
// While drawing, the children can be clipped to the view with the scissor.
// Touches are heard at priority 0 and never swallowed.
class CCScrollView : public CCLayer {
public:
    CCScrollView();
    ~CCScrollView() override;

    static CCScrollView* create();
    // A 200 × 200 view with a fresh layer as its container.
    bool init() override;
    // Without a container, a fresh layer becomes one. The bounce limits stay
    // zero (so drags do not move anything) until the content size is set or
    // updateBounceLimits runs. Zoom range [1, 1].
    virtual bool initWithView(const CCSize& size, CCNode* container);

    // The container's size (the view's own without a container).
    const CCSize& getContentSize() const override;
    // Sizes the container and recomputes the bounce limits.
    void setContentSize(const CCSize& size) override;

    // Children other than the container go into the container. Every child
    // is positioned by its bottom left corner.
    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;

    void visit() override;

    bool touchBegan(CCTouch* touch, CCEvent* event) override;
    void touchMoved(CCTouch* touch, CCEvent* event) override;
    void touchEnded(CCTouch* touch, CCEvent* event) override;
    void touchCancelled(CCTouch* touch, CCEvent* event) override;
    void registerTouchHandler() override;

    virtual void setScrollDirection(ScrollDirection direction) { m_eDirection = direction; }
    ScrollDirection scrollDirection() const { return m_eDirection; }

    // The view's size; does not recompute the bounce limits.
    void setViewportSize(const CCSize& size);
    const CCSize& viewportSize() const { return m_tViewSize; }
    // Replaces every child with the node; null leaves the view empty and
    // without container.
    void setContainerNode(CCNode* node);
    CCNode* containerNode() const { return m_pContainer; }

    CCPoint scrollOffset() const;
    CCPoint lowestScrollOffset() const;
    // Without bounce the offset is held inside the content's edges; an
    // animated offset (over 0.15 s) is never held.
    void setScrollOffset(const CCPoint& offset, bool animated);
    void animateScrollOffset(const CCPoint& offset, float duration);
    // Brings the container back inside the content's edges along the
    // scroll direction.
    void snapIntoBounds(bool animated);
    void updateBounceLimits();
    const CCPoint& upperBounceLimit() const { return m_tUpperBounceLimit; }
    const CCPoint& lowerBounceLimit() const { return m_tLowerBounceLimit; }

    // Scales the container within the zoom range about the pinch centre (or
    // the view's centre when no pinch has run), keeping that point in place.
    void setZoom(float scale);
    float minZoomScale() const { return m_fMinZoomScale; }
    void setMinZoomScale(float scale) { m_fMinZoomScale = scale; }
    float maxZoomScale() const { return m_fMaxZoomScale; }
    void setMaxZoomScale(float scale) { m_fMaxZoomScale = scale; }

    bool bounces() const { return m_bBounces; }
    void setBounces(bool bounces) { m_bBounces = bounces; }
    bool clipsToBounds() const { return m_bClipsToBounds; }
    void setClipsToBounds(bool clips) { m_bClipsToBounds = clips; }

    // Not retained.
    CCScrollViewListener* listener() const { return m_pListener; }
    void setListener(CCScrollViewListener* listener) { m_pListener = listener; }

    bool isDragging() const { return m_bDragging; }
    bool isTouchMoved() const { return m_bTouchMoved; }
    // The last drag step, the glide's speed in points per frame.
    const CCPoint& scrollDistance() const { return m_tScrollDistance; }
    // Tracked touches; owned by the view.
    CCArray* touches() const { return m_pTouches; }

protected:
    // The view's rectangle in its parent, against world touch locations.
    CCRect viewRect() const;
    float touchDistanceInContainer() const;
    void deaccelerateScrolling(float dt);
    void performedAnimatedScroll(float dt);
    void stoppedAnimatedScroll(CCNode* node);
    void notifyMoved();

    CCScrollViewListener* m_pListener = nullptr;
    ScrollDirection m_eDirection = Both;
    bool m_bDragging = false;
    CCNode* m_pContainer = nullptr;
    bool m_bTouchMoved = false;
    CCPoint m_tUpperBounceLimit;
    CCPoint m_tLowerBounceLimit;
    bool m_bBounces = false;
    bool m_bClipsToBounds = false;
    CCPoint m_tScrollDistance;
    CCPoint m_tTouchPoint;
    float m_fTouchLength = 0;
    CCArray* m_pTouches = nullptr;
    CCSize m_tViewSize;
    float m_fMinZoomScale = 0;
    float m_fMaxZoomScale = 0;
};

}  // namespace extension
}  // namespace engine

#endif
