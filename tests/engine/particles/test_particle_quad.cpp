// Particle quad system: quad corners with and without spin under both
// content scales, texture coordinates from rectangles and frames, capacity
// changes, drawing read back from the frame buffer (colours, blending, one
// draw call, nothing without a texture) and the return to the foreground.
#include <algorithm>

#include "engine/base/CCNotificationCenter.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "particle_test.h"

using namespace engine;
using namespace particletest;
using fixtures::Rgba;

namespace {

class ParticleQuadTest : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        if (HasFatalFailure())
            return;
        // Straight colour, so the default blend becomes (SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
        white = CCTextureCache::sharedTextureCache()->addImage(writePng(
            "white.png", fixtures::Image::solid(32, 32, {255, 255, 255, 255}), fixtures::PngKind::RGB)
                                                                   .c_str());
        ASSERT_NE(white, nullptr);
    }

    void TearDown() override
    {
        director->changeContentScale(1.0f);
        ParticleTest::TearDown();
    }

    CCParticleSystemQuad* still(unsigned int count, float x, float y, ccColor4F colour, float size)
    {
        CCParticleSystemQuad* system = CCParticleSystemQuad::createWithTotalParticles(count);
        makeStill(system, x, y, colour, size);
        return system;
    }

    CCTexture2D* white = nullptr;
};

TEST_F(ParticleQuadTest, CornersFollowSizeSpinAndContentScale)
{
    struct Case {
        const char* name;
        float scale;
        float spin;
        float left, bottom, right, top;
    } cases[] = {
        {"scale 1, no spin", 1, 0, 84, 84, 116, 116},
        {"scale 1, tiny spin", 1, 0.0001f, 84, 84, 116, 116},
        {"scale 2, no spin: centre in points", 2, 0, 92, 92, 108, 108},
        {"scale 2, tiny spin: centre divided", 2, 0.0001f, 42, 42, 58, 58},
        {"scale 1, quarter turn", 1, 90, 84, 84, 116, 116},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        director->changeContentScale(c.scale);
        CCParticleSystemQuad* system = still(1, 0, 0, ccc4f(1, 1, 1, 1), 32);
        system->setSourcePosition(CCPoint(100, 100));
        system->setStartSpin(c.spin);
        system->setEndSpin(c.spin);
        system->update(0.001f);
        ASSERT_EQ(system->getParticleCount(), 1u);
        const ccV3F_C4B_T2F_Quad& q = system->getQuads()[0];
        const float xs[] = {q.bl.vertices.x, q.br.vertices.x, q.tl.vertices.x, q.tr.vertices.x};
        const float ys[] = {q.bl.vertices.y, q.br.vertices.y, q.tl.vertices.y, q.tr.vertices.y};
        EXPECT_NEAR(*std::min_element(xs, xs + 4), c.left, 1e-3);
        EXPECT_NEAR(*std::max_element(xs, xs + 4), c.right, 1e-3);
        EXPECT_NEAR(*std::min_element(ys, ys + 4), c.bottom, 1e-3);
        EXPECT_NEAR(*std::max_element(ys, ys + 4), c.top, 1e-3);
        if (c.spin == 90) {
            // A clockwise quarter turn takes the bottom-left corner to the top left.
            EXPECT_NEAR(q.bl.vertices.x, 84, 1e-3);
            EXPECT_NEAR(q.bl.vertices.y, 116, 1e-3);
        } else {
            EXPECT_NEAR(q.bl.vertices.x, c.left, 1e-3);
            EXPECT_NEAR(q.tr.vertices.y, c.top, 1e-3);
        }
        EXPECT_EQ(q.tl.colors.r, 255);
        EXPECT_EQ(q.br.colors.a, 255);
    }
}

TEST_F(ParticleQuadTest, TextureCoordinatesFromRectanglesAndFrames)
{
    CCTexture2D* big = CCTextureCache::sharedTextureCache()->addImage(
        writePng("big.png", fixtures::Image::solid(64, 64, {255, 255, 255, 255})).c_str());
    ASSERT_NE(big, nullptr);
    CCParticleSystemQuad* system = CCParticleSystemQuad::createWithTotalParticles(3);

    auto expectCoords = [&](float left, float right, float top, float bottom) {
        for (unsigned int i = 0; i < 3; ++i) {
            SCOPED_TRACE(i);
            const ccV3F_C4B_T2F_Quad& q = system->getQuads()[i];
            EXPECT_FLOAT_EQ(q.tl.texCoords.u, left);
            EXPECT_FLOAT_EQ(q.tl.texCoords.v, top);
            EXPECT_FLOAT_EQ(q.bl.texCoords.u, left);
            EXPECT_FLOAT_EQ(q.bl.texCoords.v, bottom);
            EXPECT_FLOAT_EQ(q.tr.texCoords.u, right);
            EXPECT_FLOAT_EQ(q.tr.texCoords.v, top);
            EXPECT_FLOAT_EQ(q.br.texCoords.u, right);
            EXPECT_FLOAT_EQ(q.br.texCoords.v, bottom);
        }
    };
    system->setTexture(big);
    expectCoords(0, 1, 0, 1);
    EXPECT_TRUE(system->isOpacityModifyRGB());  // a PNG with alpha is premultiplied

    system->setTextureWithRect(big, CCRect(16, 0, 16, 32));
    expectCoords(0.25f, 0.5f, 0, 0.5f);
    EXPECT_EQ(system->getTexture(), big);

    // A frame of the current texture changes nothing, whatever its rectangle.
    system->setDisplayFrame(CCSpriteFrame::createWithTexture(big, CCRect(0, 0, 8, 8)));
    expectCoords(0.25f, 0.5f, 0, 0.5f);
    // A frame of another texture uses that whole texture.
    system->setDisplayFrame(CCSpriteFrame::createWithTexture(white, CCRect(0, 0, 8, 8)));
    EXPECT_EQ(system->getTexture(), white);
    expectCoords(0, 1, 0, 1);

    // Content scale 2: the rectangle in points covers twice the pixels.
    director->changeContentScale(2.0f);
    system->setTextureWithRect(big, CCRect(0, 0, 16, 16));
    expectCoords(0, 0.5f, 0, 0.5f);
}

TEST_F(ParticleQuadTest, CapacityGrowsClearsAndKeepsTheTexture)
{
    CCParticleSystemQuad* system = still(4, 0, 0, ccc4f(1, 1, 1, 1), 8);
    system->setTextureWithRect(white, CCRect(0, 0, 16, 32));
    system->update(0.001f);
    ASSERT_EQ(system->getParticleCount(), 4u);

    // Lowering keeps the live particles.
    system->setTotalParticles(2);
    EXPECT_EQ(system->getTotalParticles(), 2u);
    system->update(0.001f);
    EXPECT_EQ(system->getParticleCount(), 4u);

    // Beyond what 16-bit indices address: refused.
    system->setTotalParticles(16385);
    EXPECT_EQ(system->getTotalParticles(), 2u);
    EXPECT_EQ(system->getAllocatedParticles(), 4u);

    // Growing clears every particle (they die at the next update) and keeps
    // the texture rectangle on the new quads.
    system->setTotalParticles(8);
    EXPECT_EQ(system->getTotalParticles(), 8u);
    EXPECT_EQ(system->getAllocatedParticles(), 8u);
    system->setEmissionRate(0);
    system->update(0.001f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    EXPECT_FLOAT_EQ(system->getQuads()[7].br.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(system->getQuads()[7].br.texCoords.v, 1.0f);
    system->setEmissionRate(100000);
    system->update(0.001f);
    EXPECT_EQ(system->getParticleCount(), 8u);

    EXPECT_EQ(CCParticleSystemQuad::createWithTotalParticles(16384) != nullptr, true);
    EXPECT_EQ(CCParticleSystemQuad::createWithTotalParticles(16385), nullptr);
}

TEST_F(ParticleQuadTest, PixelsShowColoursAndBlending)
{
    DrawCallProbe* probe = addProbe();
    struct Case {
        const char* name;
        ccColor4F first, second;
        bool additive;
        Rgba overlap, firstOnly;
    } cases[] = {
        {"normal: the later one on top", {1, 0, 0, 1}, {0, 1, 0, 1}, false, {0, 255, 0, 255},
            {255, 0, 0, 255}},
        {"additive: the colours add", {1, 0, 0, 1}, {0, 1, 0, 1}, true, {255, 255, 0, 255}, {255, 0, 0, 255}},
        {"half alpha over black", {1, 0, 0, 0.5f}, {0, 0, 1, 0.5f}, false, {64, 0, 128, 255},
            {128, 0, 0, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCParticleSystemQuad* a = still(1, 200, 200, c.first, 40);
        CCParticleSystemQuad* b = still(1, 220, 200, c.second, 40);
        for (CCParticleSystemQuad* system : {a, b}) {
            system->setTexture(white);
            system->setBlendAdditive(c.additive);
            scene->addChild(system);
        }
        frame();
        frame();
        EXPECT_EQ(probe->seen, 2u);
        EXPECT_TRUE(sameColour(pixelAt(210, 200), c.overlap));
        EXPECT_TRUE(sameColour(pixelAt(185, 200), c.firstOnly));
        EXPECT_TRUE(sameColour(pixelAt(260, 200), {0, 0, 0, 255}));
        if (HasFailure())
            ADD_FAILURE() << "frame saved at "
                          << vmtest::saveFailureImage(vmtest::readFramebuffer(), "particle_blend");
        scene->removeChild(a, true);
        scene->removeChild(b, true);
    }

    // Without a texture nothing is drawn, and later drawing is unharmed.
    CCParticleSystemQuad* bare = still(3, 300, 300, ccc4f(1, 1, 1, 1), 40);
    scene->addChild(bare);
    frame();
    EXPECT_EQ(probe->seen, 0u);
    EXPECT_EQ(bare->getParticleCount(), 3u);
    EXPECT_TRUE(sameColour(pixelAt(300, 300), {0, 0, 0, 255}));
    bare->setTexture(white);
    frame();
    EXPECT_EQ(probe->seen, 1u);
    EXPECT_TRUE(sameColour(pixelAt(300, 300), {255, 255, 255, 255}));

    // After a return to the foreground the system draws from new buffers.
    const GLuint before = bare->getVertexBuffer();
    CCNotificationCenter::sharedNotificationCenter()->postNotification("event_come_to_foreground");
    EXPECT_NE(bare->getVertexBuffer(), 0u);
    EXPECT_NE(bare->getVertexBuffer(), before);
    frame();
    EXPECT_EQ(probe->seen, 1u);
    EXPECT_TRUE(sameColour(pixelAt(300, 300), {255, 255, 255, 255}));
}

}  // namespace
