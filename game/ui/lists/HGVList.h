#pragma once

#include "engine/base/CCTime.h"
#include "game/ui/lists/HGUILayer.h"

namespace engine {
class CCArray;
class CCSprite;
}  // namespace engine

class HGListContainer;

// A list the player drags up and down: rows follow the finger, overscroll is
// damped, a release throws the rows on with the speed of the gesture, snaps
// to a row when paging is on and settles inside the bounds. With clipping
// on, rows outside the list's rectangle are hidden (which is what builds
// placeholder rows only as they scroll in).
class HGVList : public HGUILayer {
public:
    HGVList() = default;
    ~HGVList() override;

    static HGVList* create();
    bool init() override;

    // Appends a row below the others; the rows already there keep their
    // place on screen.
    void addItem(engine::CCNode* node);
    void removeAllItems();
    engine::CCNode* getContainer() const;
    // The visible rows, in row order (autoreleased).
    engine::CCArray* getVisibleItems();
    // Moves the rows the least that brings `row` (one of them) wholly into
    // the list's rectangle, its top first when it is taller than the list,
    // staying inside the bounds a drag settles in; a settling move stops.
    // Nothing for a row that shows whole already or is not one of the rows.
    void scrollItemIntoView(engine::CCNode* row);

    // Null removes the knob; a knob needs the colour-and-opacity interface
    // to fade.
    void setKnobImage(engine::CCNode* knob);
    engine::CCNode* getKnobImage() const { return m_knob; }
    void setBackgroundImage(engine::CCSprite* sprite);
    engine::CCSprite* getBackgroundImage() const { return m_background; }

    void setPadding(float padding) { m_padding = padding; }
    float getPadding() const { return m_padding; }
    void setKnobFadeDuration(float seconds) { m_knobFadeDuration = seconds; }
    float getKnobFadeDuration() const { return m_knobFadeDuration; }
    bool isDragging() const { return m_dragging; }

    void onSceneEnter() override;
    void draw() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;

    virtual void onReachStart() { }
    virtual void onReachEnd() { }

    // Read at each touch; panels set them directly.
    bool scrollEnabled = true;
    bool pagingEnabled = true;
    bool dragOutsideEnabled = true;

private:
    float minY() const;
    float maxY() const;
    void placeKnob();
    void cullRows();
    void placeBackground(float x, float y);

    engine::CCSprite* m_background = nullptr;
    engine::CCPoint m_touchStart;
    engine::CCPoint m_containerStart;
    engine::ccTimeValue m_touchTime = {0, 0};
    bool m_dragging = false;
    HGListContainer* m_container = nullptr;
    engine::CCNode* m_knob = nullptr;
    float m_knobFadeDuration = 0.25f;
    float m_padding = 0.0f;
    engine::CCSize m_recordedSize;
};
