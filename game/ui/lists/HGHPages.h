#pragma once

#include "engine/base/CCTime.h"
#include "game/ui/lists/HGUILayer.h"

// A wide content node shown page by page in a clipped window. Its children
// come from the layout: the content (tag 0), the previous-page arrow (tag 1)
// and the next-page arrow (tag 2), both optional.
class HGHPages : public HGUILayer {
public:
    HGHPages() = default;

    static HGHPages* create();
    bool init() override;

    // Places the content at the page at once.
    void setPage(int page);
    // Moves the content to the page in 0.5 s (a negative page jumps).
    void scrollToPage(int page);
    // The page from the content's position, and the arrows to match.
    void updatePage();

    void onSceneEnter() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    // A notch of the wheel over the pages turns one page: towards the
    // player or to the right the next one.
    bool wheelTurned(const engine::CCPoint& at, float dx, float dy) override;

    // Whether the current (or last) touch swiped: button handlers on the
    // pages ignore a tap that was part of a swipe.
    bool moved = false;
    bool scrollEnabled = true;
    bool dragOutsideEnabled = true;
    int currentPage = 0;

private:
    float minX() const;
    float pageX(int page) const;
    int lastPage() const;

    engine::CCNode* m_content = nullptr;
    engine::CCNode* m_previousArrow = nullptr;
    engine::CCNode* m_nextArrow = nullptr;
    bool m_tracking = false;
    engine::CCPoint m_touchStart;
    engine::CCPoint m_contentStart;
    engine::ccTimeValue m_touchTime = {0, 0};
};
