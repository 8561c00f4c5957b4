#ifndef ENGINE_LAYOUT_CCBSELECTORRESOLVER_H
#define ENGINE_LAYOUT_CCBSELECTORRESOLVER_H

#include "engine/base/CCHandlers.h"

namespace engine {
namespace extension {

// A control's handler: called with the sender and the one event bit.
typedef void (CCObject::*ControlHandler)(CCObject*, unsigned int);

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
