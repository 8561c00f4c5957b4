// Grids: the meshes they build for a window-sized capture, the sizes they
// refuse, how grid actions attach, reuse and stop them, and a captured node
// drawn deformed on screen and plain again once its grid is stopped.
#include <gtest/gtest.h>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/effects/CCActionGrid.h"
#include "engine/effects/CCActionGrid3D.h"
#include "engine/effects/CCActionTiledGrid.h"
#include "engine/effects/CCGrid.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCNode.h"
#include "engine/scene/CCScene.h"
#include "support/gl_context.h"
#include "support/scene_fixture.h"

using namespace engine;

namespace {

class GridTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        node = CCNode::create();
        node->retain();
    }
    void TearDown() override
    {
        node->release();
        SceneTest::TearDown();
    }
    CCGridBase* gridOf(CCNode* n) { return dynamic_cast<CCGridBase*>(n->getGrid()); }

    CCNode* node = nullptr;
};

bool sameVertex(const ccVertex3F& a, const ccVertex3F& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

}  // namespace

TEST_F(GridTest, WholeMeshCoversTheWindowWithTwoTrianglesPerCell)
{
    CCGrid3D* grid = CCGrid3D::create(ccg(4, 2));
    ASSERT_NE(grid, nullptr);
    EXPECT_FALSE(grid->isActive());
    EXPECT_EQ(grid->getReuseGrid(), 0);
    const CCSize win = director->getWinSizeInPixels();
    CCTexture2D* texture = grid->getTexture();
    ASSERT_NE(texture, nullptr);
    // A power-of-two texture holding the window.
    EXPECT_EQ(texture->getPixelsWide(), 1024u);
    EXPECT_EQ(texture->getPixelsHigh(), 1024u);
    EXPECT_FLOAT_EQ(grid->getStep().x, win.width / 4);
    EXPECT_FLOAT_EQ(grid->getStep().y, win.height / 2);

    ASSERT_EQ(grid->getVertices().size(), 15u);
    const ccVertex3F topRight = grid->vertex(ccg(4, 2));
    EXPECT_FLOAT_EQ(topRight.x, win.width);
    EXPECT_FLOAT_EQ(topRight.y, win.height);
    EXPECT_TRUE(sameVertex(grid->vertex(ccg(1, 1)), ccVertex3F {win.width / 4, win.height / 2, 0}));
    // Point (i, j) sits at i * (rows + 1) + j; its texture coordinate is its
    // position over the texture's size.
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[(1 * 3 + 2) * 2], win.width / 4 / 1024);
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[(1 * 3 + 2) * 2 + 1], win.height / 1024);
    // Cell (i, j) is cell number j * columns + i: corners a b d, b c d.
    const std::vector<GLushort>& indices = grid->getIndices();
    ASSERT_EQ(indices.size(), 4u * 2 * 6);
    const GLushort cell11[6] = {4, 7, 5, 7, 8, 5};
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(indices[(1 * 4 + 1) * 6 + k], cell11[k]) << k;

    // Flipped, t counts from the top of the image.
    grid->setTextureFlipped(true);
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[(1 * 3 + 2) * 2 + 1], 0.0f);
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[1], (win.height - 0) / 1024);

    // Outside the grid nothing is read or written.
    grid->setVertex(ccg(5, 0), ccVertex3F {1, 2, 3});
    grid->setVertex(ccg(-1, 0), ccVertex3F {1, 2, 3});
    EXPECT_TRUE(sameVertex(grid->vertex(ccg(0, 3)), ccVertex3F {0, 0, 0}));
    EXPECT_TRUE(sameVertex(grid->originalVertex(ccg(4, 2)), topRight));
}

TEST_F(GridTest, TiledMeshGivesEveryCellFourCornersOfItsOwn)
{
    CCTiledGrid3D* grid = CCTiledGrid3D::create(ccg(3, 2));
    ASSERT_NE(grid, nullptr);
    const CCPoint step = grid->getStep();
    ASSERT_EQ(grid->getTiles().size(), 6u);
    const ccQuad3 q = grid->tile(ccg(2, 1));
    EXPECT_TRUE(sameVertex(q.bl, ccVertex3F {2 * step.x, step.y, 0}));
    EXPECT_TRUE(sameVertex(q.br, ccVertex3F {3 * step.x, step.y, 0}));
    EXPECT_TRUE(sameVertex(q.tl, ccVertex3F {2 * step.x, 2 * step.y, 0}));
    EXPECT_TRUE(sameVertex(q.tr, ccVertex3F {3 * step.x, 2 * step.y, 0}));
    // Tile (i, j) is element i * rows + j.
    EXPECT_TRUE(sameVertex(grid->getTiles()[2 * 2 + 1].tr, q.tr));
    EXPECT_FLOAT_EQ(grid->getTexCoordinates()[(2 * 2 + 1) * 8 + 6], 3 * step.x / 1024);

    ccQuad3 moved = q;
    moved.bl.z = 9;
    grid->setTile(ccg(2, 1), moved);
    EXPECT_EQ(grid->tile(ccg(2, 1)).bl.z, 9);
    EXPECT_EQ(grid->originalTile(ccg(2, 1)).bl.z, 0);
    // Reused: the moved tile becomes the one effects start from, once.
    grid->setReuseGrid(1);
    grid->reuseVertices();
    EXPECT_EQ(grid->originalTile(ccg(2, 1)).bl.z, 9);
    EXPECT_EQ(grid->getReuseGrid(), 0);
    grid->setTile(ccg(2, 1), q);
    grid->reuseVertices();
    EXPECT_EQ(grid->originalTile(ccg(2, 1)).bl.z, 9) << "a count of 0 adopts nothing";
    EXPECT_EQ(grid->tile(ccg(3, 0)).bl.x, 0) << "outside the grid";
}

TEST_F(GridTest, SizesThatSixteenBitIndicesCannotDrawAreRefused)
{
    struct Case {
        ccGridSize size;
        bool mesh;
        bool tiled;
    };
    const Case cases[] = {
        {{0, 0}, false, false},
        {{1, 0}, false, false},
        {{-2, -3}, false, false},
        {{1, 1}, true, true},
        {{255, 255}, true, false},  // 65536 points; 65025 tiles of four corners
        {{256, 255}, false, false},
        {{128, 128}, true, true},  // 16641 points; 65536 corners
        {{129, 128}, true, false},
        {{100000, 100000}, false, false},
        {{2147483647, 2}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.x << " x " << c.size.y);
        EXPECT_EQ(CCGrid3D::create(c.size) != nullptr, c.mesh);
        EXPECT_EQ(CCTiledGrid3D::create(c.size) != nullptr, c.tiled);
        // Effects on a size no grid can have are refused as well.
        EXPECT_EQ(CCWaves3D::create(2, 5, c.size, 1) != nullptr, c.mesh);
        EXPECT_EQ(CCTurnOffTiles::create(c.size, 1) != nullptr, c.tiled);
        EXPECT_EQ(CCFadeOutTRTiles::create(c.size, 1) != nullptr, c.tiled);
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }
    EXPECT_EQ(CCSplitRows::create(0, 1), nullptr);
    EXPECT_EQ(CCSplitCols::create(70000, 1), nullptr);
    EXPECT_EQ(CCFlipX3D::create(1)->getGridSize().x, 1);
}

TEST_F(GridTest, OneCellGridsRunEveryKindOfEffect)
{
    CCActionInterval* actions[] = {CCWaves3D::create(1, 10, ccg(1, 1), 1),
        CCLiquid::create(1, 10, ccg(1, 1), 1), CCTwirl::create(CCPoint(10, 10), 1, 1, ccg(1, 1), 1),
        CCPageTurn3D::create(ccg(1, 1), 1), CCShuffleTiles::create(3, ccg(1, 1), 1),
        CCTurnOffTiles::create(ccg(1, 1), 1), CCFadeOutDownTiles::create(ccg(1, 1), 1),
        CCSplitRows::create(1, 1)};
    for (CCActionInterval* action : actions) {
        ASSERT_NE(action, nullptr);
        action->startWithTarget(node);
        for (float t : {0.0f, 0.5f, 1.0f})
            action->update(t);
        EXPECT_TRUE(gridOf(node)->isActive());
    }
}

TEST_F(GridTest, StartingAGridActionAttachesReusesOrReplacesTheGrid)
{
    CCWaves3D* first = CCWaves3D::create(1, 20, ccg(4, 4), 1);
    first->startWithTarget(node);
    CCGridBase* grid = gridOf(node);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(grid->isActive());
    first->update(0.25f);
    const ccVertex3F bent = dynamic_cast<CCGrid3D*>(grid)->vertex(ccg(2, 2));
    ASSERT_NE(bent.z, 0.0f);

    // Reuse count 2, active, same size: the bent mesh becomes the original.
    CCReuseGrid::create(2)->startWithTarget(node);
    EXPECT_EQ(grid->getReuseGrid(), 2);
    CCWaves3D::create(1, 20, ccg(4, 4), 1)->startWithTarget(node);
    EXPECT_EQ(gridOf(node), grid);
    EXPECT_EQ(grid->getReuseGrid(), 1);
    EXPECT_EQ(dynamic_cast<CCGrid3D*>(grid)->originalVertex(ccg(2, 2)).z, bent.z);

    // Another size while the count is positive: nothing attached, nothing adopted.
    CCGrid3D* mesh = dynamic_cast<CCGrid3D*>(grid);
    mesh->setVertex(ccg(2, 2), ccVertex3F {1, 1, 1});
    CCWaves3D::create(1, 20, ccg(3, 3), 1)->startWithTarget(node);
    EXPECT_EQ(gridOf(node), grid);
    EXPECT_EQ(grid->getReuseGrid(), 1);
    EXPECT_EQ(mesh->originalVertex(ccg(2, 2)).z, bent.z);

    // Count 0: the old grid is turned off and a new active one replaces it.
    grid->retain();
    grid->setReuseGrid(0);
    CCTurnOffTiles::create(ccg(4, 4), 1)->startWithTarget(node);
    EXPECT_FALSE(grid->isActive());
    ASSERT_NE(gridOf(node), grid);
    EXPECT_NE(dynamic_cast<CCTiledGrid3D*>(gridOf(node)), nullptr);
    EXPECT_TRUE(gridOf(node)->isActive());
    grid->release();

    // A grid effect whose accessors meet a grid of the other kind changes nothing.
    CCWaves3D* mismatched = CCWaves3D::create(1, 20, ccg(4, 4), 1);
    CCReuseGrid::create(1)->startWithTarget(node);
    mismatched->startWithTarget(node);
    mismatched->update(0.3f);
    EXPECT_EQ(mismatched->vertex(ccg(1, 1)).x, 0.0f);

    // Stopping turns the grid off; stopping a node without a grid does nothing.
    CCStopGrid::create()->startWithTarget(node);
    EXPECT_FALSE(gridOf(node)->isActive());
    CCNode* plain = CCNode::create();
    CCStopGrid::create()->startWithTarget(plain);
    CCReuseGrid::create(3)->startWithTarget(plain);
    EXPECT_EQ(plain->getGrid(), nullptr);
}

TEST_F(GridTest, CapturedNodeIsDrawnDeformedAndPlainAfterStopGrid)
{
    // Red on the left half of the window, nothing on the right.
    CCScene* scene = CCScene::create();
    CCNode* holder = CCNode::create();
    CCLayerColor* red = CCLayerColor::create(ccc4(255, 0, 0, 255), 480, 640);
    holder->addChild(red);
    scene->addChild(holder);
    director->runWithScene(scene);
    frame();

    const CCSize win = director->getWinSize();
    const float scale = static_cast<float>(vmtest::readFramebuffer().width) / win.width;
    auto redAt = [&](float x, float y) {
        return vmtest::readPixel(static_cast<int>(x * scale), static_cast<int>(y * scale))[0];
    };
    EXPECT_GT(redAt(460, 160), 200);
    EXPECT_LT(redAt(500, 160), 50);

    // Side-to-side waves: at y = 160 the edge moves right by sin(1.6) * 40,
    // at y = 480 left by sin(4.8) * 40 (the progress stays near 0).
    holder->runAction(CCWaves::create(1, 40, false, true, ccg(16, 12), 100));
    frame();
    frame();
    EXPECT_GT(redAt(500, 160), 200) << "pushed right";
    EXPECT_LT(redAt(460, 480), 50) << "pulled left";
    EXPECT_GT(redAt(100, 320), 200);
    EXPECT_LT(redAt(900, 320), 50);
    if (HasFailure())
        ADD_FAILURE() << "frame saved at "
                      << vmtest::saveFailureImage(vmtest::readFramebuffer(), "grid_waves");

    holder->stopAllActions();
    holder->runAction(CCStopGrid::create());
    frame();
    frame();
    EXPECT_FALSE(gridOf(holder)->isActive());
    EXPECT_LT(redAt(500, 160), 50);
    EXPECT_GT(redAt(460, 480), 200);
    if (HasFailure())
        ADD_FAILURE() << "frame saved at "
                      << vmtest::saveFailureImage(vmtest::readFramebuffer(), "grid_stopped");
}
