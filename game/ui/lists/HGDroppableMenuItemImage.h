#pragma once

#include "engine/menus/CCMenuItem.h"
#include "game/ui/lists/HGDroppable.h"

class HGDroppableMenuItemImage;

// Asked on a drop: (source slot, node, destination slot) -> taken or not.
typedef bool (engine::CCObject::*HGDropAcceptHandler)(
    HGDroppableMenuItemImage*, engine::CCNode*, HGDroppableMenuItemImage*);
// Told when a slot's node changes: (slot, node taken out or put in).
typedef void (engine::CCObject::*HGDropChangeHandler)(HGDroppableMenuItemImage*, engine::CCNode*);

#define HG_DROP_ACCEPT_HANDLER(method) static_cast<HGDropAcceptHandler>(&method)
#define HG_DROP_CHANGE_HANDLER(method) static_cast<HGDropChangeHandler>(&method)

// An image menu item that is a slot for drag and drop between menus
// (HGMenu carries the node).
class HGDroppableMenuItemImage : public engine::CCMenuItemImage, public HGDroppable {
public:
    ~HGDroppableMenuItemImage() override;

    static HGDroppableMenuItemImage* create();

    engine::CCNode* getDraggable() override { return m_draggable; }
    // The node becomes the item's child; null empties the slot.
    void setDraggable(engine::CCNode* node) override;
    // The accept handler's answer, true without one.
    bool canAccept(HGDroppable* source, engine::CCNode* node) override;

    // Targets are not retained; a null target or handler clears both.
    virtual void setAcceptCallback(engine::CCObject* target, HGDropAcceptHandler handler);
    virtual void setChangeCallback(engine::CCObject* target, HGDropChangeHandler handler);

private:
    engine::CCNode* m_draggable = nullptr;
    engine::CCObject* m_acceptTarget = nullptr;
    engine::CCObject* m_changeTarget = nullptr;
    HGDropAcceptHandler m_acceptHandler = nullptr;
    HGDropChangeHandler m_changeHandler = nullptr;
};
