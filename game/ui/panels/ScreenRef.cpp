#include "game/ui/panels/ScreenRef.h"

#include <vector>

#include "engine/base/CCArray.h"
#include "engine/scene/CCDirector.h"
#include "engine/transitions/CCTransition.h"

using namespace engine;

namespace {

bool holds(CCNode* root, const CCNode* node, unsigned int id)
{
    std::vector<CCNode*> open;
    if (root)
        open.push_back(root);
    while (!open.empty()) {
        CCNode* next = open.back();
        open.pop_back();
        // Compared before it is read: the pointer may name freed memory, or
        // another node made at the same address (the id tells them apart).
        if (next == node)
            return next->m_uID == id;
        CCArray* children = next->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i)
            open.push_back(static_cast<CCNode*>(children->objectAtIndex(i)));
    }
    return false;
}

}  // namespace

CCNode* findOnScreen(const CCNode* node, unsigned int id, const CCNode* from)
{
    if (!node)
        return nullptr;
    // A live node's parents are live: a parent that goes lets go of its children.
    for (const CCNode* up = from ? from->getParent() : nullptr; up; up = up->getParent())
        if (up == node)
            return up->m_uID == id ? const_cast<CCNode*>(up) : nullptr;
    CCScene* running = CCDirector::sharedDirector()->getRunningScene();
    std::vector<CCNode*> roots {running};
    if (CCTransitionScene* transition = dynamic_cast<CCTransitionScene*>(running)) {
        roots.push_back(transition->getIncomingScene());
        roots.push_back(transition->getOutgoingScene());
    }
    for (CCNode* root : roots)
        if (holds(root, node, id))
            return const_cast<CCNode*>(node);
    return nullptr;
}
