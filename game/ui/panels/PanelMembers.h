#pragma once

#include <cstring>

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

// One line of a panel's assignMemberVariable: binds the member named in the
// layout file and answers that the name was handled. A node of another class
// than the member's leaves the member empty.
#define PANEL_MEMBER(member)                                                                                 \
    if (std::strcmp(name, #member) == 0) {                                                                   \
        if (!assignPanelMember(member, node, name))                                                          \
            CC_SAFE_RELEASE_NULL(member);                                                                    \
        return true;                                                                                         \
    }

// The same, answering whether the member was bound: a node of another class
// is reported to the reader as not handled, and the member keeps what it had.
#define PANEL_MEMBER_OR_NOT(member)                                                                          \
    if (std::strcmp(name, #member) == 0)                                                                     \
        return assignPanelMember(member, node, name);
