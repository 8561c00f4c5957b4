#pragma once

#include "engine/base/CCTime.h"
#include "game/ui/lists/HGUILayer.h"

namespace engine {
class CCSprite;
}

class HGListContainer;

// A strip of items the player drags left and right. A release snaps so that
// the nearest item's left edge meets the list's left edge; the list keeps
// the page (list widths from the left) it is scrolled to.
class HGHList : public HGUILayer {
public:
    HGHList() = default;
    ~HGHList() override;

    static HGHList* create();
    bool init() override;

    // Appends an item to the right of the others.
    void addItem(engine::CCNode* node);
    void removeAllItems();
    engine::CCNode* getContainer() const;
    // Page -1 jumps to x = -1 at once; other pages move there in 0.5 s.
    void scrollToPage(int page);
    void setBackgroundImage(engine::CCSprite* sprite);
    engine::CCSprite* getBackgroundImage() const { return m_background; }

    void setPadding(float padding) { m_padding = padding; }
    float getPadding() const { return m_padding; }
    bool isDragging() const { return m_dragging; }

    void onSceneEnter() override;
    void draw() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;

    virtual void onReachStart() { }
    virtual void onReachEnd() { }

    bool scrollEnabled = true;
    bool dragOutsideEnabled = true;
    // -1 while pulled right beyond the start, else whole list widths
    // scrolled to the left; panels read it directly.
    int currentPage = 0;

private:
    float minX() const;
    void updateCurrentPage();

    engine::CCSprite* m_background = nullptr;
    engine::CCPoint m_touchStart;
    engine::CCPoint m_containerStart;
    engine::ccTimeValue m_touchTime = {0, 0};
    bool m_dragging = false;
    HGListContainer* m_container = nullptr;
    float m_padding = 0.0f;
};
