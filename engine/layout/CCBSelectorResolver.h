#ifndef ENGINE_LAYOUT_CCBSELECTORRESOLVER_H
#define ENGINE_LAYOUT_CCBSELECTORRESOLVER_H

#include "engine/base/CCHandlers.h"
#include "engine/ui/CCInvocation.h"

namespace engine {
namespace extension {

// Implemented by the objects that give a layout file's handler names their
// member functions.
class CCBSelectorResolver {
public:
    virtual ~CCBSelectorResolver() = default;
    // A null handler when the name means nothing to the target.
    virtual CCMenuHandler resolveMenuItemSelector(CCObject* target, const char* selectorName) = 0;
    virtual ControlHandler resolveControlSelector(CCObject* target, const char* selectorName) = 0;
};

}  // namespace extension
}  // namespace engine

#endif
