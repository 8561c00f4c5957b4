/*
 * Walks node trees depth first through childrenOf(), which copies a node's child array into a
 * vector, and turns nodes into points on the screen. The searches finish everything below one
 * child before they turn to its next sibling. pointBeside() does no search: it samples the node's
 * box against the cover.
 */
#include "support/node_search.h"

#include "engine/base/CCArray.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "game/ui/panels/PanelNodes.h"

namespace vmtest {

std::vector<engine::CCNode*> childrenOf(engine::CCNode* node)
{
    std::vector<engine::CCNode*> children;
    engine::CCArray* array = node ? node->getChildren() : nullptr;
    // A null node and a node without a child array both count as 0 children.
    const unsigned int count = array ? array->count() : 0;
    for (unsigned int i = 0; i < count; ++i)
        children.push_back(static_cast<engine::CCNode*>(array->objectAtIndex(i)));
    return children;
}

std::string labelsText(engine::CCNode* node)
{
    std::string text;
    for (engine::CCLabelTTF* label : findAll<engine::CCLabelTTF>(node))
        text += label->getString();
    return text;
}

engine::CCNode* findByTag(engine::CCNode* root, int tag)
{
    for (engine::CCNode* child : childrenOf(root)) {
        if (child->getTag() == tag)
            return child;
        if (engine::CCNode* inner = findByTag(child, tag))
            return inner;
    }
    return nullptr;
}

engine::CCPoint centreOf(engine::CCNode* node)
{
    const engine::CCSize size = node->getContentSize();
    return node->convertToWorldSpace(engine::CCPoint(size.width * 0.5f, size.height * 0.5f));
}

bool pointBeside(engine::CCNode* node, engine::CCNode* cover, engine::CCPoint& at)
{
    if (!node || !cover)
        return false;
    const engine::CCRect box = panelcheck::screenBox(node);
    const engine::CCSize window = engine::CCDirector::sharedDirector()->getWinSize();
    // The middle of the box first, then outwards on a grid of eighths, so a
    // point well inside the node is taken where there is one.
    constexpr int kSteps = 8;
    // Ring 0 is i = j = 4 alone, the exact middle, as 4.5 / 9 is one half. Ring 4 runs from 0 to
    // 8, at 1/18 to 17/18 of the box, so no sample lies on its edge. A wider ring tries the inner
    // points again, which changes nothing, as they were already turned down.
    for (int ring = 0; ring <= kSteps / 2; ++ring)
        for (int i = kSteps / 2 - ring; i <= kSteps / 2 + ring; ++i)
            for (int j = kSteps / 2 - ring; j <= kSteps / 2 + ring; ++j) {
                const engine::CCPoint p(box.origin.x + box.size.width * (i + 0.5f) / (kSteps + 1),
                    box.origin.y + box.size.height * (j + 0.5f) / (kSteps + 1));
                if (p.x < 0 || p.y < 0 || p.x > window.width || p.y > window.height ||
                    panelcheck::showsAt(cover, p))
                    continue;
                at = p;
                return true;
            }
    return false;
}

}  // namespace vmtest
