#pragma once

#include "engine/scene/CCNode.h"

// The node `node` (whose object id was `id`) when it is one of the
// ancestors of `from` (when given), or on the screen now: a node of the
// running scene (or of either scene of a running transition). Null when it is
// neither, freed or not, without `node` ever being read: only the nodes met
// on the way are.
engine::CCNode* findOnScreen(
    const engine::CCNode* node, unsigned int id, const engine::CCNode* from = nullptr);

// What a panel reaches beyond itself (the hub or store it lies on, the form
// that opened it, a sibling) from its reply, close, timer and action
// handlers. The panel is kept alive while a request or action of its own is
// under way, but what it points at is not: that is found again on the screen
// each time it is asked for (among the asker's ancestors first), and is null
// once it has left it, so a handler that comes late does nothing with it.
//
//   ScreenRef<CMStore> m_pStore;                 // set when the page is placed
//   if (CMStore* store = m_pStore.get(this)) ... // in the handler
template <class T> class ScreenRef {
public:
    ScreenRef() = default;
    ScreenRef(T* node) { reset(node); }  // NOLINT: taking the node is the point
    ScreenRef& operator=(T* node)
    {
        reset(node);
        return *this;
    }
    void reset(T* node = nullptr)
    {
        m_node = node;
        m_id = node ? node->m_uID : 0;
    }
    // The node while it is an ancestor of `from` or on the screen, else null.
    T* get(const engine::CCNode* from = nullptr) const
    {
        return m_node ? static_cast<T*>(findOnScreen(m_node, m_id, from)) : nullptr;
    }
    // Whether a node was given (whatever has become of it since).
    bool isSet() const { return m_node != nullptr; }

private:
    T* m_node = nullptr;
    unsigned int m_id = 0;
};
