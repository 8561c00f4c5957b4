#ifndef ENGINE_LAYOUT_CCBMEMBERVARIABLEASSIGNER_H
#define ENGINE_LAYOUT_CCBMEMBERVARIABLEASSIGNER_H

namespace engine {

class CCNode;
class CCObject;

namespace extension {

// Implemented by the objects that keep named nodes of a layout file.
class CCBMemberVariableAssigner {
public:
    virtual ~CCBMemberVariableAssigner() = default;
    // True when the target took the node under that member name.
    virtual bool assignMemberVariable(CCObject* target, const char* memberName, CCNode* node) = 0;
};

}  // namespace extension
}  // namespace engine

#endif
