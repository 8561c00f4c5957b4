#pragma once

#include "engine/base/CCTime.h"
#include "game/ui/lists/HGUILayer.h"

namespace engine {
class CCSprite;
}  // namespace engine

class HGListContainer;

// What the horizontal and the vertical list share: the container that holds
// the items and moves under the finger, the repeating background behind it,
// the start of a drag and its bounds, and the switches panels set directly.
// Each axis places items, damps, throws and snaps its own way.
class HGDragList : public HGUILayer {
public:
    HGDragList() = default;
    ~HGDragList() override;

    bool init() override;

    engine::CCNode* getContainer() const;
    // The sprite repeats along the list's axis, reaching kBackgroundMargin
    // beyond the items at each end, and moves with them.
    void setBackgroundImage(engine::CCSprite* sprite);
    engine::CCSprite* getBackgroundImage() const { return m_background; }

    void setPadding(float padding) { m_padding = padding; }
    float getPadding() const { return m_padding; }
    bool isDragging() const { return m_dragging; }

    void onSceneEnter() override;

    virtual void onReachStart() { }
    virtual void onReachEnd() { }

    // The wheel over the list scrolls it, kWheelStep points a notch, inside
    // the bounds a drag settles in.
    bool wheelTurned(const engine::CCPoint& at, float dx, float dy) override;

    // Read at each touch; panels set them directly.
    bool scrollEnabled = true;
    bool dragOutsideEnabled = true;

protected:
    // How far the background reaches beyond the items at each end.
    static constexpr float kBackgroundMargin = 1024.0f;
    static constexpr float kSettleSeconds = 0.5f;
    static constexpr float kSettleEaseRate = 2.0f;
    static constexpr float kThrowFactor = 0.2f;
    static constexpr float kWheelStep = 60.0f;

    template <class List> static List* createList()
    {
        List* list = new List();
        if (!list->init()) {
            delete list;
            return nullptr;
        }
        list->autorelease();
        return list;
    }

    // A touch inside the list starts a drag when `allowed`: what moves
    // stops, and where and when the drag started are kept. False (and no
    // drag) otherwise.
    bool startDrag(engine::CCTouch* touch, bool allowed);
    // Whether a moving touch still drags: a drag that leaves the list while
    // dragOutsideEnabled is off ends there, as a release would.
    bool followDrag(engine::CCTouch* touch, engine::CCEvent* event);
    // Whether the press being released is a tap: it never went past the
    // drag threshold (hgPastDragThreshold), as a row's button tells a tap.
    bool isTap() const { return !m_pastThreshold; }
    // Whether the release of a tap leaves the content where the press found
    // it, at `start` on the axis: it was at rest there, inside the bounds
    // [low, high]. A tap that stopped a settling move, or caught the content
    // past an end, settles as a release with no speed would from `start`.
    bool tapKeepsPlace(float start, float low, float high) const
    {
        return isTap() && !m_pressStoppedMove && start >= low && start <= high;
    }
    // Places a background just adopted (or the list's new extent) on the axis.
    virtual void fitBackground() = 0;
    // Notches a wheel's turn carries the list on towards its end.
    virtual float wheelNotchesForward(float dx, float dy) const = 0;
    // Moves the rows `forward` points on towards the list's end (back for
    // a negative figure), at once and inside the bounds; what moved them
    // stops.
    virtual void scrollBy(float forward) = 0;

    engine::CCSprite* m_background = nullptr;
    engine::CCPoint m_touchStart;
    engine::CCPoint m_containerStart;
    engine::ccTimeValue m_touchTime = {0, 0};
    bool m_dragging = false;
    bool m_pastThreshold = false;
    bool m_pressStoppedMove = false;
    HGListContainer* m_container = nullptr;
    float m_padding = 0.0f;
};
