#pragma once
// Finding nodes in a loaded tree the way a player sees them: by tag or class,
// in file order (a node before its children, children in the order they were
// added), and the point a finger would press.

#include <string>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/scene/CCNode.h"

namespace vmtest {

// The children of `node`, in order; none for a null node.
std::vector<engine::CCNode*> childrenOf(engine::CCNode* node);

// The first node below `root` (root itself not included) with the tag, or null.
engine::CCNode* findByTag(engine::CCNode* root, int tag);

// Every node below `root` of class T, in file order.
template <class T> std::vector<T*> findAll(engine::CCNode* root)
{
    std::vector<T*> found;
    for (engine::CCNode* child : childrenOf(root)) {
        if (T* typed = dynamic_cast<T*>(child))
            found.push_back(typed);
        for (T* inner : findAll<T>(child))
            found.push_back(inner);
    }
    return found;
}

// The first node below `root` of class T, or null.
template <class T> T* findFirst(engine::CCNode* root)
{
    for (engine::CCNode* child : childrenOf(root)) {
        if (T* typed = dynamic_cast<T*>(child))
            return typed;
        if (T* inner = findFirst<T>(child))
            return inner;
    }
    return nullptr;
}

// Every text the labels below `node` show, one after the other.
std::string labelsText(engine::CCNode* node);

// The middle of the node's content rectangle in world space (GL points).
engine::CCPoint centreOf(engine::CCNode* node);

// A point of `node`'s box on the screen, inside the window, where `cover`
// (a dialog over it) shows nothing (panelcheck::showsAt): what a finger
// presses of the node beside the dialog. False, and `at` unchanged, when
// the dialog hides all of it.
bool pointBeside(engine::CCNode* node, engine::CCNode* cover, engine::CCPoint& at);

}  // namespace vmtest
