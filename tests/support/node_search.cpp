#include "support/node_search.h"

#include "engine/base/CCArray.h"
#include "engine/text/CCLabelTTF.h"

namespace vmtest {

std::vector<engine::CCNode*> childrenOf(engine::CCNode* node)
{
    std::vector<engine::CCNode*> children;
    engine::CCArray* array = node ? node->getChildren() : nullptr;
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

}  // namespace vmtest
