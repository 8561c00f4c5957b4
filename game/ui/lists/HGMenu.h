#pragma once

#include <cstdarg>

#include "engine/base/CCTime.h"
#include "engine/menus/CCMenu.h"

class HGDroppable;

// A menu that shares its touches with the lists it sits in: it does not
// swallow, gives up a press once the finger has moved more than 20 points,
// can wait 0.045 s before highlighting ("delayTouch") so a scroll that
// starts on a button does not flash it, and carries the node of a droppable
// item from slot to slot.
class HGMenu : public engine::CCMenu {
public:
    HGMenu();
    ~HGMenu() override;

    // Items up to a terminating null.
    static HGMenu* create(engine::CCMenuItem* item, ...);
    static HGMenu* create();
    static HGMenu* createEmpty();

    void onSceneExit() override;
    void registerTouchHandler() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;

    // Only touches inside it are taken (the window at construction).
    void setTouchRect(const engine::CCRect& rect) { m_touchRect = rect; }
    const engine::CCRect& getTouchRect() const { return m_touchRect; }
    engine::CCNode* getDraggedNode() const { return m_draggedNode; }

    bool delayTouch = false;

private:
    void delayTick(float dt);
    void startDrag(engine::CCMenuItem* item, engine::CCTouch* touch);
    // Puts the carried node into the slot and ends the drag.
    void settleDrag(HGDroppable* slot);
    static engine::CCMenuItem* findSlot(engine::CCNode* node, engine::CCTouch* touch);

    engine::ccTimeValue m_pressTime = {0, 0};
    engine::CCPoint m_touchStart;
    bool m_delayed = false;
    engine::CCRect m_touchRect;
    engine::CCMenuItem* m_pendingItem = nullptr;
    engine::CCNode* m_draggedNode = nullptr;
    engine::CCMenuItem* m_sourceSlot = nullptr;
    engine::CCPoint m_home;
};
