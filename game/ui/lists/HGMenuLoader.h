#pragma once

#include "engine/layout/CCMenuLoader.h"

// Loads the touch-aware menu; "delayTouch" holds a press back briefly.
class HGMenuLoader : public engine::extension::CCMenuLoader {
public:
    static HGMenuLoader* create();

protected:
    engine::CCNode* createNode(engine::CCNode* parent, engine::extension::CCBReader* reader) override;
    void applyCheckProperty(engine::CCNode* node, engine::CCNode* parent, engine::CCString* propertyName,
        bool check, engine::extension::CCBReader* reader) override;
};
