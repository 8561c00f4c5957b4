// Particle batch node: the quad runs of its systems as they are added,
// reordered and removed, atlas growth, disabled particles, the blend taken
// from the first child, what it refuses, and several systems drawn with one
// draw call, read back from the frame buffer.
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/particles/CCParticleBatchNode.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/render/CCTextureAtlas.h"
#include "particle_test.h"

using namespace engine;
using namespace particletest;

namespace {

class ParticleBatchTest : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        if (HasFatalFailure())
            return;
        texture = CCTextureCache::sharedTextureCache()->addImage(writePng(
            "white.png", fixtures::Image::solid(16, 16, {255, 255, 255, 255}), fixtures::PngKind::RGB)
                                                                     .c_str());
        ASSERT_NE(texture, nullptr);
    }

    CCParticleSystemQuad* system(unsigned int count)
    {
        CCParticleSystemQuad* s = CCParticleSystemQuad::createWithTotalParticles(count);
        s->setTexture(texture);
        return s;
    }

    // Batch indexes in child order, and the atlas's total.
    void expectRuns(CCParticleBatchNode* batch, const std::vector<CCParticleSystem*>& order,
        const std::vector<unsigned int>& indexes)
    {
        ASSERT_EQ(batch->getChildrenCount(), order.size());
        unsigned int total = 0;
        for (size_t i = 0; i < order.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(batch->getChildren()->objectAtIndex(static_cast<unsigned int>(i)), order[i]);
            EXPECT_EQ(order[i]->batchIndex(), indexes[i]);
            EXPECT_EQ(order[i]->getBatchNode(), batch);
            total += order[i]->getTotalParticles();
        }
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), total);
    }

    // Tags every quad of the atlas with its index in z, which particles never write.
    static void markQuads(CCTextureAtlas* atlas)
    {
        for (unsigned int i = 0; i < atlas->getTotalQuads(); ++i)
            atlas->getQuads()[i].tl.vertices.z = static_cast<float>(i + 1);
    }
    static float mark(CCTextureAtlas* atlas, unsigned int index)
    {
        return atlas->getQuads()[index].tl.vertices.z;
    }

    CCTexture2D* texture = nullptr;
};

TEST_F(ParticleBatchTest, RunsStayPackedInZOrder)
{
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 100);
    ASSERT_NE(batch, nullptr);
    CCTextureAtlas* atlas = batch->getTextureAtlas();
    CCParticleSystemQuad* a = system(10);
    CCParticleSystemQuad* b = system(20);
    CCParticleSystemQuad* c = system(5);

    batch->addChild(a, 0);
    batch->addChild(b, 0);
    expectRuns(batch, {a, b}, {0, 10});
    // Joined systems keep no quads or buffers of their own.
    EXPECT_EQ(a->getQuads(), nullptr);
    EXPECT_EQ(a->getVertexBuffer(), 0u);

    markQuads(atlas);
    batch->addChild(c, -1);
    expectRuns(batch, {c, a, b}, {0, 5, 15});
    EXPECT_FLOAT_EQ(mark(atlas, 5), 1);  // A's first quad moved up by 5
    EXPECT_FLOAT_EQ(mark(atlas, 34), 30);  // B's last

    markQuads(atlas);
    a->retain();
    batch->removeChild(a, true);
    expectRuns(batch, {c, b}, {0, 5});
    EXPECT_FLOAT_EQ(mark(atlas, 5), 16);  // B's quads moved down
    for (unsigned int i = 25; i < 35; ++i) {
        EXPECT_FLOAT_EQ(mark(atlas, i), 0) << i;
        EXPECT_FLOAT_EQ(atlas->getQuads()[i].br.vertices.x, 0) << i;
    }
    // The removed system can draw itself again.
    EXPECT_EQ(a->getBatchNode(), nullptr);
    ASSERT_NE(a->getQuads(), nullptr);
    EXPECT_NE(a->getVertexBuffer(), 0u);
    EXPECT_FLOAT_EQ(a->getQuads()[9].br.texCoords.u, 1);
    a->release();

    // C (z -1, 5), A (z 0, 10), B (z 0, 20), then B to z -2: B, C, A.
    CCParticleSystemQuad* a2 = system(10);
    batch->addChild(a2, 0);  // after B, whose z is equal
    expectRuns(batch, {c, b, a2}, {0, 5, 25});
    batch->removeChild(b, false);
    b = system(20);
    batch->addChild(b, 0);
    expectRuns(batch, {c, a2, b}, {0, 5, 15});
    markQuads(atlas);
    batch->reorderChild(b, -2);
    expectRuns(batch, {b, c, a2}, {0, 20, 25});
    EXPECT_EQ(b->getZOrder(), -2);
    EXPECT_FLOAT_EQ(mark(atlas, 0), 16);  // B's first quad at the front
    EXPECT_FLOAT_EQ(mark(atlas, 19), 35);
    EXPECT_FLOAT_EQ(mark(atlas, 20), 1);  // C's and A's follow unchanged
    EXPECT_FLOAT_EQ(mark(atlas, 34), 15);

    // Moving towards the back, past a child of equal z.
    batch->reorderChild(b, 0);
    expectRuns(batch, {c, a2, b}, {0, 5, 15});

    batch->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(atlas->getTotalQuads(), 0u);
    EXPECT_EQ(batch->getChildrenCount(), 0u);
}

TEST_F(ParticleBatchTest, GrowthDisabledQuadsBlendAndRefusals)
{
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 10);
    CCParticleSystemQuad* big = system(30);
    big->setBlendAdditive(true);
    batch->addChild(big);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 30u);
    expectRuns(batch, {big}, {0});
    // The first child's blend is the batch node's; later ones do not change it.
    EXPECT_EQ(batch->getBlendFunc().src, kCCBlendFuncAdditive.src);
    EXPECT_EQ(batch->getBlendFunc().dst, kCCBlendFuncAdditive.dst);
    batch->addChild(system(2));
    EXPECT_EQ(batch->getBlendFunc().dst, kCCBlendFuncAdditive.dst);

    ccV3F_C4B_T2F_Quad& quad = batch->getTextureAtlas()->getQuads()[3];
    quad.tl.vertices = {5, 6, 0};
    quad.br.vertices = {7, 8, 0};
    quad.tl.colors = {1, 2, 3, 4};
    quad.tl.texCoords = {0.5f, 0.25f};
    batch->getTextureAtlas()->getQuads()[4].tl.vertices = {9, 9, 0};
    batch->disableParticle(3);
    EXPECT_FLOAT_EQ(quad.tl.vertices.x, 0);
    EXPECT_FLOAT_EQ(quad.tl.vertices.y, 0);
    EXPECT_FLOAT_EQ(quad.br.vertices.x, 0);
    EXPECT_EQ(quad.tl.colors.b, 3);
    EXPECT_FLOAT_EQ(quad.tl.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(batch->getTextureAtlas()->getQuads()[4].tl.vertices.x, 9);

    // Not a particle system, another texture, a system with a parent, more
    // than one draw call addresses: refused, nothing changes.
    CCTexture2D* other = CCTextureCache::sharedTextureCache()->addImage(
        writePng("other.png", fixtures::Image::solid(8, 8, {0, 0, 255, 255})).c_str());
    CCParticleSystemQuad* foreign = system(3);
    foreign->setTexture(other);
    CCParticleSystemQuad* owned = system(3);
    scene->addChild(owned);
    CCParticleSystemQuad* huge = system(16384);
    batch->addChild(CCNode::create());
    batch->addChild(foreign);
    batch->addChild(owned);
    batch->addChild(huge);
    EXPECT_EQ(batch->getChildrenCount(), 2u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 32u);
    EXPECT_EQ(foreign->getBatchNode(), nullptr);
}

TEST_F(ParticleBatchTest, SystemsDrawWithOneCallAndLeaveCleanly)
{
    DrawCallProbe* probe = addProbe();
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 4);
    scene->addChild(batch);
    batch->setPosition(CCPoint(50, 0));
    CCParticleSystemQuad* red = system(2);
    makeStill(red, 100, 100, ccc4f(1, 0, 0, 1), 20);
    CCParticleSystemQuad* green = system(3);
    makeStill(green, 200, 100, ccc4f(0, 1, 0, 1), 20);
    CCParticleSystemQuad* blue = system(1);
    makeStill(blue, 300, 100, ccc4f(0, 0, 1, 1), 20);
    batch->addChild(red);
    batch->addChild(green);
    batch->addChild(blue);
    frame();
    frame();
    EXPECT_EQ(probe->seen, 1u);
    // Batched quads are in the batch node's space: the system's position
    // and the batch node's both move them.
    EXPECT_TRUE(sameColour(pixelAt(150, 100), {255, 0, 0, 255}));
    EXPECT_TRUE(sameColour(pixelAt(250, 100), {0, 255, 0, 255}));
    EXPECT_TRUE(sameColour(pixelAt(350, 100), {0, 0, 255, 255}));
    EXPECT_TRUE(sameColour(pixelAt(100, 100), {0, 0, 0, 255}));
    if (HasFailure())
        ADD_FAILURE() << "frame saved at "
                      << vmtest::saveFailureImage(vmtest::readFramebuffer(), "particle_batch");

    // Green leaves and is drawn on its own, textured as before.
    green->retain();
    batch->removeChild(green, false);
    scene->addChild(green);
    green->release();
    frame();
    EXPECT_EQ(probe->seen, 2u);
    EXPECT_TRUE(sameColour(pixelAt(200, 100), {0, 255, 0, 255}));
    EXPECT_TRUE(sameColour(pixelAt(250, 100), {0, 0, 0, 255}));
    EXPECT_TRUE(sameColour(pixelAt(150, 100), {255, 0, 0, 255}));
    EXPECT_TRUE(sameColour(pixelAt(350, 100), {0, 0, 255, 255}));

    // Dying particles blank their quads.
    red->setLife(0.01f);
    red->resetSystem();
    red->setEmissionRate(0);
    frame();
    EXPECT_EQ(red->getParticleCount(), 0u);
    EXPECT_TRUE(sameColour(pixelAt(150, 100), {0, 0, 0, 255}));
    EXPECT_TRUE(sameColour(pixelAt(350, 100), {0, 0, 255, 255}));
}

}  // namespace
