// The loading overlay: "loading.ccbi" under the tag 128 of its parent, one
// overlay per request in flight, one removed per reply; its loader is there
// for every feature from the start.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/panels/PanelLoaders.h"
#include "support/panel_kit.h"

using namespace engine;
using namespace engine::extension;

namespace {

// Shows and removes loading overlays on a bare parent node and counts those that remain. SetUp
// writes the layout file and runs the parent, so each test starts with no overlay. The tests pair
// shows with removals, delete the layout file to see the call return null, and look up the loader
// in a fresh library.
class LoadingLayerTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        // Starts without loaders left from elsewhere, so the loader test sees only what is there
        // with no registration by a feature.
        clearPanelLoaders();
        writePanel("loading.ccbi", description("content/layouts/ui/loading.json"));
        parent = CCNode::create();
        run(parent);
    }

    int overlays() const
    {
        int count = 0;
        // A child counts only when it has both the tag and the class; the condition adds 1 or 0.
        for (CCNode* child : vmtest::childrenOf(parent))
            count +=
                child->getTag() == LoadingLayer::kLoadingOverlayTag && dynamic_cast<LoadingLayer*>(child);
        return count;
    }

    CCNode* parent = nullptr;
};

TEST_F(LoadingLayerTest, EachRemovalTakesOneOverlayOfTheParent)
{
    CCNode* first = showLoadingOverlay(parent, parent, 1);
    CCNode* second = showLoadingOverlay(parent, parent, 128, true);
    ASSERT_NE(first, nullptr) << allLines();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->getZOrder(), 1);
    EXPECT_EQ(second->getZOrder(), 128);
    EXPECT_EQ(overlays(), 2);

    removeLoadingOverlay(parent);
    EXPECT_EQ(overlays(), 1);
    removeLoadingOverlay(parent);
    EXPECT_EQ(overlays(), 0);
    // Nothing left to remove: nothing happens.
    removeLoadingOverlay(parent);
    removeLoadingOverlay(nullptr);
    EXPECT_EQ(vmtest::childrenOf(parent).size(), 0u);
}

TEST_F(LoadingLayerTest, WithoutItsFileThereIsNoOverlay)
{
    // Asserted, because with the file still in place the null result below would not be tested.
    ASSERT_EQ(std::remove(dir.file("ccb_sc/loading.ccbi").c_str()), 0);
    EXPECT_EQ(showLoadingOverlay(parent, parent, 1), nullptr);
    EXPECT_EQ(vmtest::childrenOf(parent).size(), 0u);
}

TEST_F(LoadingLayerTest, ItsLoaderIsProvidedFromTheStart)
{
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createDefaultLibrary();
    ASSERT_TRUE(registerPanelLoader(library, "LoadingLayer"));
    EXPECT_NE(dynamic_cast<LoadingLayerLoader*>(library->findLoader("LoadingLayer")), nullptr);
    EXPECT_EQ(countLines("not available"), 0u) << allLines();
}

}  // namespace
