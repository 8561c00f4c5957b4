#pragma once

#include "engine/layout/CCMenuItemImageLoader.h"

// Loads a drag-and-drop slot; "draggable" names the image of the node it
// holds.
class HGDroppableMenuItemImageLoader : public engine::extension::CCMenuItemImageLoader {
public:
    static HGDroppableMenuItemImageLoader* create();

protected:
    engine::CCNode* createNode(engine::CCNode* parent, engine::extension::CCBReader* reader) override;
    void applyStringProperty(engine::CCNode* node, engine::CCNode* parent, engine::CCString* propertyName,
        engine::CCString* text, engine::extension::CCBReader* reader) override;
};
