#pragma once

#include "game/ui/lists/HGDragList.h"

// A strip of items the player drags left and right. A release snaps so that
// the nearest item's left edge meets the list's left edge, or to an end of
// the strip; a tap leaves the items where they are. The list keeps the page
// (list widths from the left) it is scrolled to.
class HGHList : public HGDragList {
public:
    static HGHList* create();

    // Appends an item to the right of the others.
    void addItem(engine::CCNode* node);
    void removeAllItems();
    // Page -1 jumps to x = -1 at once; other pages move there in 0.5 s.
    void scrollToPage(int page);

    void draw() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;

    // -1 while pulled right beyond the start, else whole list widths
    // scrolled to the left; panels read it directly.
    int currentPage = 0;

protected:
    void fitBackground() override;
    // A turn to the right or towards the player brings the later items.
    float wheelNotchesForward(float dx, float dy) const override { return dx - dy; }
    void scrollBy(float forward) override;

private:
    float minX() const;
    void updateCurrentPage();
    // Eases the items to `target` on the axis (when they are not there),
    // the page following once they are: the end of every release.
    void settleAt(float target);
};
