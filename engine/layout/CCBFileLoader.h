#ifndef ENGINE_LAYOUT_CCBFILELOADER_H
#define ENGINE_LAYOUT_CCBFILELOADER_H

#include "engine/layout/CCNodeLoader.h"

namespace engine {
namespace extension {

// Nested layout files: the record holds the nested file until the reader puts its root in place.
class CCBFileLoader : public CCNodeLoader {
public:
    static CCBFileLoader* create();

protected:
    CCNode* createNode(CCNode* parent, CCBReader* reader) override;
    void applyCCBFileProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, CCNode* fileNode, CCBReader* reader) override;
};

}  // namespace extension
}  // namespace engine

#endif
