#ifndef ENGINE_LAYOUT_CCSCROLLVIEWLOADER_H
#define ENGINE_LAYOUT_CCSCROLLVIEWLOADER_H

#include "engine/layout/CCNodeLoader.h"

namespace engine {
namespace extension {

// Scroll views: the view size, clipping, bounce, direction, scale and the
// nested file that becomes the scrolled container.
class CCScrollViewLoader : public CCNodeLoader {
public:
    static CCScrollViewLoader* create();

protected:
    CCNode* createNode(CCNode* parent, CCBReader* reader) override;
    void applySizeProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, const CCSize& size, CCBReader* reader) override;
    void applyCheckProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, bool check, CCBReader* reader) override;
    void applyCCBFileProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, CCNode* fileNode, CCBReader* reader) override;
    void applyFloatProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, float value, CCBReader* reader) override;
    void applyIntegerLabeledProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, int value, CCBReader* reader) override;
};

}  // namespace extension
}  // namespace engine

#endif
