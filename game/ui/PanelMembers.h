#pragma once

#include "engine/base/CCCommon.h"
#include "engine/scene/CCNode.h"

// Stores a node a layout file binds to a panel member: the panel keeps it
// (retained) until the member is bound again or the panel goes. A node of
// another class than the member's is refused with a log line, so a wrong
// layout file leaves the member unbound instead of holding a node the panel
// would misuse.
template <typename T> bool assignPanelMember(T*& member, engine::CCNode* node, const char* memberName)
{
    T* typed = dynamic_cast<T*>(node);
    if (!typed) {
        engine::CCConsoleLog(
            "Panel member '%s' refused: the layout gives a node of another class", memberName);
        return false;
    }
    if (member != typed) {
        typed->retain();
        if (member)
            member->release();
        member = typed;
    }
    return true;
}
