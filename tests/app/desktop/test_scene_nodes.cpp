// What the road finds among the nodes on the screen: a result panel's OK is
// the last menu item shown in depth-first order, past hidden items and the
// items of a hidden group.
#include "app/desktop/roadkit/SceneNodes.h"

#include <gtest/gtest.h>

#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCNode.h"

using namespace engine;

TEST(SceneNodes, TheLastShownItemIsTheLastOneShownInDepthFirstOrder)
{
    CCNode* root = CCNode::create();
    CCNode* first = CCNode::create();
    CCNode* second = CCNode::create();
    CCNode* hiddenGroup = CCNode::create();
    CCMenuItem* a = CCMenuItem::create();
    CCMenuItem* hiddenItem = CCMenuItem::create();
    CCMenuItem* b = CCMenuItem::create();
    CCMenuItem* underHidden = CCMenuItem::create();
    root->addChild(first);
    root->addChild(second);
    first->addChild(a);
    first->addChild(hiddenItem);
    second->addChild(b);
    second->addChild(hiddenGroup);
    hiddenGroup->addChild(underHidden);
    hiddenItem->setVisible(false);
    hiddenGroup->setVisible(false);

    // Depth first: a, the hidden item, b, then the hidden group's item.
    EXPECT_EQ(roadkit::lastShownItem(root), b);
    b->setVisible(false);
    EXPECT_EQ(roadkit::lastShownItem(root), a);
    hiddenGroup->setVisible(true);
    EXPECT_EQ(roadkit::lastShownItem(root), underHidden);
    root->setVisible(false);
    EXPECT_EQ(roadkit::lastShownItem(root), nullptr);
    EXPECT_EQ(roadkit::lastShownItem(nullptr), nullptr);
}
