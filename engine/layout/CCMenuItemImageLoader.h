#ifndef ENGINE_LAYOUT_CCMENUITEMIMAGELOADER_H
#define ENGINE_LAYOUT_CCMENUITEMIMAGELOADER_H

#include "engine/layout/CCMenuItemLoader.h"

namespace engine {
namespace extension {

// Image menu items; a missing frame leaves that image unset.
class CCMenuItemImageLoader : public CCMenuItemLoader {
public:
    static CCMenuItemImageLoader* create();

protected:
    CCNode* createNode(CCNode* parent, CCBReader* reader) override;
    void applySpriteFrameProperty(CCNode* node, CCNode* parent, CCString* propertyName, CCSpriteFrame* frame,
        CCBReader* reader) override;
};

}  // namespace extension
}  // namespace engine

#endif
