#pragma once

#include "game/ui/lists/HGDragList.h"

namespace engine {
class CCArray;
}  // namespace engine

// A list the player drags up and down: rows follow the finger, overscroll is
// damped, a release throws the rows on with the speed of the gesture, snaps
// to a row or an end when paging is on and settles inside the bounds; a tap
// leaves the rows where they are. With clipping
// on, rows outside the list's rectangle are hidden (which is what builds
// placeholder rows only as they scroll in).
class HGVList : public HGDragList {
public:
    HGVList() = default;
    ~HGVList() override;

    static HGVList* create();
    bool init() override;

    // Appends a row below the others; the rows already there keep their
    // place on screen.
    void addItem(engine::CCNode* node);
    void removeAllItems();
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
    void setKnobFadeDuration(float seconds) { m_knobFadeDuration = seconds; }
    float getKnobFadeDuration() const { return m_knobFadeDuration; }

    void draw() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;

    // Read at each touch; panels set them directly.
    bool pagingEnabled = true;

protected:
    void fitBackground() override;
    // A turn towards the player brings the later rows, as on a page.
    float wheelNotchesForward(float dx, float dy) const override
    {
        (void)dx;
        return -dy;
    }
    void scrollBy(float forward) override;

private:
    float minY() const;
    float maxY() const;
    // Where the rows rest with `row`'s slot (the row and the padding above
    // it) at the list's top: a release with paging, or the wheel, leaves
    // them at one of these or at an end.
    float rowStop(engine::CCNode* row) const;
    // Eases the rows to `target` on the axis (when they are not there) and
    // fades the knob: the end of every release.
    void settleAt(float target);
    void placeKnob();
    void cullRows();
    void placeBackground(float x, float y);

    engine::CCNode* m_knob = nullptr;
    float m_knobFadeDuration = 0.25f;
    engine::CCSize m_recordedSize;
};
