/*
 * Declares the loader that turns a layout record into an HGHList: createNode supplies the node,
 * and the three apply overrides pick out the list's own check, float and string properties and
 * leave the others to HGUILayerLoader.
 */
#pragma once

#include "game/ui/lists/HGUILayerLoader.h"

// Loads the horizontal list: scrolling, padding and the background.
class HGHListLoader : public HGUILayerLoader {
public:
    static HGHListLoader* create();

protected:
    engine::CCNode* createNode(engine::CCNode* parent, engine::extension::CCBReader* reader) override;
    void applyCheckProperty(engine::CCNode* node, engine::CCNode* parent, engine::CCString* propertyName,
        bool check, engine::extension::CCBReader* reader) override;
    void applyFloatProperty(engine::CCNode* node, engine::CCNode* parent, engine::CCString* propertyName,
        float value, engine::extension::CCBReader* reader) override;
    void applyStringProperty(engine::CCNode* node, engine::CCNode* parent, engine::CCString* propertyName,
        engine::CCString* text, engine::extension::CCBReader* reader) override;
};
