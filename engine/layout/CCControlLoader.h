#ifndef ENGINE_LAYOUT_CCCONTROLLOADER_H
#define ENGINE_LAYOUT_CCCONTROLLOADER_H

#include "engine/layout/CCNodeLoader.h"

namespace engine {
namespace extension {

// Shared base of the control loaders: the enabled and selected switches and
// the handler bound to a mask of control events. Not registered itself.
class CCControlLoader : public CCNodeLoader {
protected:
    void applyCheckProperty(
        CCNode* node, CCNode* parent, CCString* propertyName, bool check, CCBReader* reader) override;
    void applyBlockCCControlProperty(CCNode* node, CCNode* parent, CCString* propertyName,
        BlockCCControlData* block, CCBReader* reader) override;
};

}  // namespace extension
}  // namespace engine

#endif
