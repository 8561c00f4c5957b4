#pragma once

// What the road and the tour ask of the nodes on the screen: finding them,
// whether they show, and the buttons a panel's layout bound to a selector.
#include "engine/base/CCArray.h"
#include "engine/scene/CCNode.h"

class CMMain;
class PanelBinding;

namespace tour {

// The first node of class T at or under `node`, searched depth first.
template <class T> T* findFirst(engine::CCNode* node)
{
    if (!node)
        return nullptr;
    if (T* typed = dynamic_cast<T*>(node))
        return typed;
    engine::CCArray* children = node->getChildren();
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (T* found = findFirst<T>(dynamic_cast<engine::CCNode*>(children->objectAtIndex(i))))
            return found;
    return nullptr;
}

// The children of `node`, in order.
template <class Visit> void eachChild(engine::CCNode* node, Visit visit)
{
    engine::CCArray* children = node ? node->getChildren() : nullptr;
    for (unsigned int i = 0; children && i < children->count(); ++i)
        if (engine::CCNode* child = dynamic_cast<engine::CCNode*>(children->objectAtIndex(i)))
            visit(child);
}

// Seconds of the wall clock the game's frames run on.
double gameSeconds();
// The node and every parent of it are visible.
bool shown(engine::CCNode* node);
// The panel binding at or under `node`, searched breadth first.
PanelBinding* bindingOf(engine::CCNode* node);
// The shown button under `panel` that its layout bound to `selector`.
engine::CCNode* boundButton(engine::CCNode* panel, const char* selector);
// Taps the main form's button bound to `selector`, swiping the form's pages
// towards it first when it sits on another page (then waiting a second for
// them to settle). True once tapped; false while it swipes or shows none.
bool tapFormButton(CMMain* form, const char* selector, double& swipedAt);

}  // namespace tour
