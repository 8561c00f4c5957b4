#ifndef ENGINE_LAYOUT_CCMENULOADER_H
#define ENGINE_LAYOUT_CCMENULOADER_H

#include "engine/layout/CCLayerLoader.h"

namespace engine {
namespace extension {

// Menus: an empty menu; its items are the record's children.
class CCMenuLoader : public CCLayerLoader {
public:
    static CCMenuLoader* create();

protected:
    CCNode* createNode(CCNode* parent, CCBReader* reader) override;
};

}  // namespace extension
}  // namespace engine

#endif
