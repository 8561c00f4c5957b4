#pragma once

#include "engine/layout/CCLayerLoader.h"

// Loads the clipping layer; "isClippingEnabled" is its own switch. Base of
// the loaders of the lists and the page view.
class HGUILayerLoader : public engine::extension::CCLayerLoader {
public:
    static HGUILayerLoader* create();

protected:
    engine::CCNode* createNode(engine::CCNode* parent, engine::extension::CCBReader* reader) override;
    void applyCheckProperty(engine::CCNode* node, engine::CCNode* parent, engine::CCString* propertyName,
        bool check, engine::extension::CCBReader* reader) override;
};
