#pragma once

#include "game/ui/lists/HGUILayerLoader.h"

// Loads the page view; its content and arrows are the record's children.
class HGHPagesLoader : public HGUILayerLoader {
public:
    static HGHPagesLoader* create();

protected:
    engine::CCNode* createNode(engine::CCNode* parent, engine::extension::CCBReader* reader) override;
};
