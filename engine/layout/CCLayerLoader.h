/*
 * Declares the loader for plain layers, which is also the base of more specialised layer loaders.
 */
#ifndef ENGINE_LAYOUT_CCLAYERLOADER_H
#define ENGINE_LAYOUT_CCLAYERLOADER_H

#include "engine/layout/CCNodeLoader.h"

namespace engine {
namespace extension {

// Layers: the touch and accelerometer switches.
class CCLayerLoader : public CCNodeLoader {
public:
    static CCLayerLoader* create();

protected:
    // An override must still return a CCLayer, because applyCheckProperty casts to it.
    CCNode* createNode(CCNode* parent, CCBReader* reader) override;
    void applyCheckProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, bool check, CCBReader* reader) override;
};

}  // namespace extension
}  // namespace engine

#endif
