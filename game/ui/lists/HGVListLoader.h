/*
 * Declares a loader that makes the list node in createNode and then receives its properties one by
 * one, by type, each override passing unknown names to its base.
 */
#pragma once

#include "game/ui/lists/HGUILayerLoader.h"

// Loads the vertical list: paging, scrolling, padding, the knob and the
// background.
class HGVListLoader : public HGUILayerLoader {
public:
    static HGVListLoader* create();

protected:
    engine::CCNode* createNode(engine::CCNode* parent, engine::extension::CCBReader* reader) override;
    void applyCheckProperty(engine::CCNode* node, engine::CCNode* parent, engine::CCString* propertyName,
        bool check, engine::extension::CCBReader* reader) override;
    // HGUILayerLoader declares no float or string handler of its own, so names unknown here go
    // through it to CCLayerLoader.
    void applyFloatProperty(engine::CCNode* node, engine::CCNode* parent, engine::CCString* propertyName,
        float value, engine::extension::CCBReader* reader) override;
    void applyStringProperty(engine::CCNode* node, engine::CCNode* parent, engine::CCString* propertyName,
        engine::CCString* text, engine::extension::CCBReader* reader) override;
};
