#pragma once

namespace engine {
class CCNode;
}

// A slot that holds one draggable node and can take one dropped on it.
class HGDroppable {
public:
    virtual ~HGDroppable() = default;
    virtual engine::CCNode* getDraggable() = 0;
    virtual void setDraggable(engine::CCNode* node) = 0;
    // Whether a node carried from `source` may be dropped here.
    virtual bool canAccept(HGDroppable* source, engine::CCNode* node) = 0;
};
