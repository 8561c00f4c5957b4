#pragma once
// A fresh action manager and target node for each action test. Frames are
// the test's own calls of the manager's update with the delta it chooses.

#include <gtest/gtest.h>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCNode.h"

namespace actiontest {

template <class Node = engine::CCNode> class ActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        manager = new engine::CCActionManager();
        node = new Node();
    }
    void TearDown() override
    {
        manager->release();
        node->release();
        engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }

    // Whether the manager still runs an action on the node.
    bool running() { return manager->numberOfRunningActionsInTarget(node) > 0; }

    engine::CCActionManager* manager = nullptr;
    Node* node = nullptr;
};

}  // namespace actiontest
