// Particle quad system: quad corners with and without spin under both
// content scales, texture coordinates from rectangles and frames, capacity
// changes, drawing read back from the frame buffer (colours, blending, one
// draw call, nothing without a texture) and the return to the foreground.
#include <algorithm>

#include <cmath>
#include <functional>
#include <vector>

#include "engine/base/CCNotificationCenter.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/ccShaders.h"
#include "engine/sprites/CCRenderTexture.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "particle_test.h"

using namespace engine;
using namespace particletest;
using fixtures::Rgba;

namespace {

// Tests the particle system that draws quads on three levels: the corners and texture coordinates
// it computes, the storage it keeps, and the pixels it leaves in the frame buffer. The fixture
// supplies a plain white texture and a builder of motionless particles, so that results can be
// worked out by hand. Drawing tests add systems to the scene, step frames, then read pixels or ask
// a probe for the number of draw calls. The last three tests follow the choice between two shader
// programs, which depends on whether the texels a system samples are white and must be renewed
// when texture or pixels change.
class ParticleQuadTest : public ParticleTest {
protected:
    void SetUp() override
    {
        ParticleTest::SetUp();
        // A fatal assertion inside the base SetUp only leaves that function, so without this check
        // the set-up would carry on with a broken base.
        if (HasFatalFailure())
            return;
        // Straight colour, so the default blend becomes (SRC_ALPHA, ONE_MINUS_SRC_ALPHA).
        white = CCTextureCache::sharedTextureCache()->addImage(writePng(
            "white.png", fixtures::Image::solid(32, 32, {255, 255, 255, 255}), fixtures::PngKind::RGB)
                                                                   .c_str());
        // A fatal failure here keeps the test body from running, so the tests use the texture
        // without checking it again.
        ASSERT_NE(white, nullptr);
    }

    void TearDown() override
    {
        // The scale belongs to the director, not to a system, and the texture coordinate test ends
        // with it at 2. It is put back here so that an assertion that leaves a test early cannot
        // pass it on.
        director->changeContentScale(1.0f);
        ParticleTest::TearDown();
    }

    // The system has no texture yet and is in no scene. The caller adds it to the scene, or
    // retains it, if it has to live through a frame.
    CCParticleSystemQuad* still(unsigned int count, float x, float y, ccColor4F colour, float size)
    {
        CCParticleSystemQuad* system = CCParticleSystemQuad::createWithTotalParticles(count);
        makeStill(system, x, y, colour, size);
        return system;
    }

    // Comes from the shared texture cache; the fixture holds a plain pointer and does not release
    // it.
    CCTexture2D* white = nullptr;
};

// A straight-alpha RGBA texture of `size` × `size` made from its pixels
// (not through an image file, whose loader may premultiply); owned by the
// caller.
CCTexture2D* textureOf(const std::vector<unsigned char>& rgba, int size)
{
    CCTexture2D* texture = new CCTexture2D();
    // The pixels are needed only during this call: one caller passes a temporary vector. It must
    // hold size × size × 4 bytes, which is not checked here.
    texture->initWithPixelData(
        rgba.data(), kCCTexture2DPixelFormat_RGBA8888, size, size, CCSize(float(size), float(size)));
    return texture;
}

// A soft round spark: white, alpha falling off from the centre to 0 outside
// the inscribed circle.
std::vector<unsigned char> sparkPixels(int size)
{
    std::vector<unsigned char> pixels(size_t(size) * size * 4);
    for (int row = 0; row < size; ++row) {
        for (int col = 0; col < size; ++col) {
            unsigned char* p = &pixels[(size_t(row) * size + col) * 4];
            // Measured from the texel's centre and scaled so that the inscribed circle has radius
            // 1. For size 32, column 0 gives (0.5 - 16) / 16 = -0.96875 and column 16 gives
            // 0.03125.
            const float dx = (col + 0.5f - size / 2.0f) / (size / 2.0f);
            const float dy = (row + 0.5f - size / 2.0f) / (size / 2.0f);
            const float d = std::sqrt(dx * dx + dy * dy);
            // White even where alpha is 0, so that the texture as a whole counts as white and only
            // its alpha varies.
            p[0] = p[1] = p[2] = 255;
            // The corners have d above 1, where the formula would turn negative and not fit an
            // unsigned char. The four middle texels have d of about 0.044 and get alpha 243.
            p[3] = static_cast<unsigned char>(d >= 1.0f ? 0 : 255 * (1.0f - d));
        }
    }
    return pixels;
}

// The program drawn with before the alpha-only one, built afresh: a program
// of its own, so the system keeps it.
CCGLProgram* plainProgram()
{
    CCGLProgram* program = new CCGLProgram();
    program->initWithSources(ccPositionTextureColor_vert, ccPositionTextureColor_frag);
    // Attribute locations take effect when the program is linked, so the three bindings must come
    // before linkProgram, and the uniforms can be looked up only after it.
    program->bindAttribute(kCCAttributeNamePosition, ccAttribIndexPosition);
    program->bindAttribute(kCCAttributeNameColor, ccAttribIndexColor);
    program->bindAttribute(kCCAttributeNameTexCoord, ccAttribIndexTexCoords);
    program->linkProgram();
    program->locateBuiltinUniforms();
    program->autorelease();
    return program;
}

// Places one particle of size 32 at (100, 100) and compares the box around its corners. The table
// pins down that quads with and without spin treat the content scale differently.
TEST_F(ParticleQuadTest, CornersFollowSizeSpinAndContentScale)
{
    struct Case {
        const char* name;
        float scale;
        float spin;
        // At scale 1 half the size is 16, giving 84 to 116. At scale 2 the size becomes 16, so 8
        // on each side: 92 to 108 around 100 without spin, but 42 to 58 around 50 with it. The
        // tiny spin shifts a corner by about 0.00003, far below the tolerance, yet still counts as
        // spin.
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
        // Start and end spin are equal so that the angle does not depend on how much of the life
        // has passed.
        system->setStartSpin(c.spin);
        system->setEndSpin(c.spin);
        // The system is in no scene, so its step is called by hand. The assertion after it keeps
        // the test from reading a quad that no particle has filled.
        system->update(0.001f);
        ASSERT_EQ(system->getParticleCount(), 1u);
        const ccV3F_C4B_T2F_Quad& q = system->getQuads()[0];
        // A turn moves the corners round, so the box is taken from their smallest and largest
        // values, not from named corners. A quarter turn leaves the box as it was, which is why
        // one corner is checked by name as well.
        const float xs[] = {q.bl.vertices.x, q.br.vertices.x, q.tl.vertices.x, q.tr.vertices.x};
        const float ys[] = {q.bl.vertices.y, q.br.vertices.y, q.tl.vertices.y, q.tr.vertices.y};
        EXPECT_NEAR(*std::min_element(xs, xs + 4), c.left, 1e-3);
        EXPECT_NEAR(*std::max_element(xs, xs + 4), c.right, 1e-3);
        EXPECT_NEAR(*std::min_element(ys, ys + 4), c.bottom, 1e-3);
        EXPECT_NEAR(*std::max_element(ys, ys + 4), c.top, 1e-3);
        if (c.spin == 90) {
            // A clockwise quarter turn takes the bottom-left corner to the top left.
            EXPECT_NEAR(q.bl.vertices.x, 84, 1e-3);
            // Seen from the centre, the corner at (-16, -16) moves to (-16, 16), hence 100 + 16.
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

    // No update runs in this test, so the coordinates must be written when the texture or
    // rectangle is set, and for all three quads although no particle is alive. The top has the
    // smaller v.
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
    // Of 64 pixels, 16 / 64 = 0.25 and (16 + 16) / 64 = 0.5 across, and 32 / 64 = 0.5 down.
    expectCoords(0.25f, 0.5f, 0, 0.5f);
    EXPECT_EQ(system->getTexture(), big);

    // A frame of the current texture changes nothing, whatever its rectangle.
    system->setDisplayFrame(CCSpriteFrame::createWithTexture(big, CCRect(0, 0, 8, 8)));
    expectCoords(0.25f, 0.5f, 0, 0.5f);
    // A frame of another texture uses that whole texture.
    system->setDisplayFrame(CCSpriteFrame::createWithTexture(white, CCRect(0, 0, 8, 8)));
    EXPECT_EQ(system->getTexture(), white);
    // Had the frame's 8 × 8 rectangle been used, right and bottom would be 8 / 32 = 0.25.
    expectCoords(0, 1, 0, 1);

    // Content scale 2: the rectangle in points covers twice the pixels.
    director->changeContentScale(2.0f);
    system->setTextureWithRect(big, CCRect(0, 0, 16, 16));
    // 16 points are 32 pixels at this scale, and 32 / 64 = 0.5.
    expectCoords(0, 0.5f, 0, 0.5f);
}

TEST_F(ParticleQuadTest, CapacityGrowsClearsAndKeepsTheTexture)
{
    CCParticleSystemQuad* system = still(4, 0, 0, ccc4f(1, 1, 1, 1), 8);
    // Half the width of the 32 × 32 texture, so that a rectangle lost while growing would show up
    // against the default of the whole texture.
    system->setTextureWithRect(white, CCRect(0, 0, 16, 32));
    system->update(0.001f);
    ASSERT_EQ(system->getParticleCount(), 4u);

    // Lowering keeps the live particles.
    system->setTotalParticles(2);
    EXPECT_EQ(system->getTotalParticles(), 2u);
    system->update(0.001f);
    // Four live on under a limit of 2: lowering the total neither removes particles nor gives up
    // their storage, which is still 4 below.
    EXPECT_EQ(system->getParticleCount(), 4u);

    // Beyond what 16-bit indices address: refused.
    system->setTotalParticles(16385);
    // Four vertices a quad make 16384 × 4 = 65536, all that a 16-bit index can tell apart. One
    // quad more is turned down as a whole, leaving both the total and the storage as they were.
    EXPECT_EQ(system->getTotalParticles(), 2u);
    EXPECT_EQ(system->getAllocatedParticles(), 4u);

    // Growing clears every particle (they die at the next update) and keeps
    // the texture rectangle on the new quads.
    system->setTotalParticles(8);
    EXPECT_EQ(system->getTotalParticles(), 8u);
    EXPECT_EQ(system->getAllocatedParticles(), 8u);
    // Emission is stopped first, otherwise the same update that drops the old particles could fill
    // their places and hide that they were cleared.
    system->setEmissionRate(0);
    system->update(0.001f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    // Quad 7 exists only since the growth. Its right edge is 16 / 32 = 0.5 and its bottom 32 / 32
    // = 1.
    EXPECT_FLOAT_EQ(system->getQuads()[7].br.texCoords.u, 0.5f);
    EXPECT_FLOAT_EQ(system->getQuads()[7].br.texCoords.v, 1.0f);
    // 100000 a second over 0.001 s asks for 100 particles, so reaching exactly 8 shows that the
    // new total is the limit.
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
        // For half alpha, red over black gives 128; blue on top halves that to 64 and adds 128 of
        // its own.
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
        // The first quad spans x from 180 to 220 and this one from 200 to 240. So 210 lies in
        // both, 185 in the first only and 260 in neither.
        CCParticleSystemQuad* b = still(1, 220, 200, c.second, 40);
        for (CCParticleSystemQuad* system : {a, b}) {
            system->setTexture(white);
            system->setBlendAdditive(c.additive);
            // Added in the order a, b, which is also the order of drawing; the first case depends
            // on b being on top.
            scene->addChild(system);
        }
        frame();
        frame();
        EXPECT_EQ(probe->seen, 2u);
        EXPECT_TRUE(sameColour(pixelAt(210, 200), c.overlap));
        EXPECT_TRUE(sameColour(pixelAt(185, 200), c.firstOnly));
        EXPECT_TRUE(sameColour(pixelAt(260, 200), {0, 0, 0, 255}));
        // HasFailure looks at the whole test, so once one case has failed the later ones save a
        // picture too.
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
    // The particles are emitted even though nothing is drawn, so they are there as soon as a
    // texture is given.
    EXPECT_EQ(bare->getParticleCount(), 3u);
    EXPECT_TRUE(sameColour(pixelAt(300, 300), {0, 0, 0, 255}));
    bare->setTexture(white);
    frame();
    EXPECT_EQ(probe->seen, 1u);
    EXPECT_TRUE(sameColour(pixelAt(300, 300), {255, 255, 255, 255}));

    // After a return to the foreground the system draws from new buffers.
    const GLuint before = bare->getVertexBuffer();
    // Posted by hand in place of a real return to the foreground. The buffer is compared right
    // after it, with no frame between, so the new one must be made while the notification is
    // handled.
    CCNotificationCenter::sharedNotificationCenter()->postNotification("event_come_to_foreground");
    EXPECT_NE(bare->getVertexBuffer(), 0u);
    EXPECT_NE(bare->getVertexBuffer(), before);
    frame();
    EXPECT_EQ(probe->seen, 1u);
    EXPECT_TRUE(sameColour(pixelAt(300, 300), {255, 255, 255, 255}));
}

// Drawing a white texture with the alpha-only program is worth having only if the picture stays
// the same, so both programs draw one frozen set of particles and the results are compared byte by
// byte.
TEST_F(ParticleQuadTest, WhiteTextureDrawsTheSamePixelsWithTheAlphaOnlyProgram)
{
    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    CCTexture2D* spark = textureOf(sparkPixels(32), 32);
    // Additive and straight alpha, many particles over each other and
    // varying in colour, alpha and size.
    for (bool additive : {true, false}) {
        SCOPED_TRACE(additive ? "additive" : "straight alpha");
        CCParticleSystemQuad* system = CCParticleSystemQuad::createWithTotalParticles(3000);
        system->setTexture(spark);
        system->setBlendAdditive(additive);
        system->setDuration(kCCParticleDurationInfinity);
        system->setEmitterMode(kCCParticleModeGravity);
        system->setPosition(CCPoint(240, 120));
        system->setPosVar(CCPoint(20, 20));
        system->setGravity(CCPoint(0, -60));
        system->setSpeed(120);
        system->setSpeedVar(60);
        system->setAngle(90);
        system->setAngleVar(60);
        system->setLife(2.0f);
        system->setLifeVar(0.5f);
        system->setStartSize(32);
        system->setStartSizeVar(8);
        system->setEndSize(8);
        system->setStartSpin(0);
        system->setEndSpin(90);
        system->setStartColor(ccc4f(0.9f, 0.5f, 0.2f, 0.8f));
        system->setStartColorVar(ccc4f(0.1f, 0.1f, 0.1f, 0.1f));
        system->setEndColor(ccc4f(0.2f, 0.1f, 0.4f, 0.0f));
        // 2000 a second with a life of about 2 seconds asks for some 4000, so the capacity of 3000
        // is the ceiling and many quads overlap.
        system->setEmissionRate(2000);
        scene->addChild(system);
        frames(60);
        EXPECT_TRUE(system->hasWhiteTexture());
        EXPECT_EQ(system->getShaderProgram(), shaders->findProgram(kCCShader_PositionTextureA8Color));

        // The same quads, drawn once with each program.
        system->unscheduleUpdate();
        // With its update unscheduled the system no longer moves or emits particles. Otherwise the
        // second picture would differ by a step of motion, whatever the program.
        frame();
        const vmtest::Pixels alphaOnly = vmtest::readFramebuffer();
        system->setShaderProgram(plainProgram());
        frame();
        const vmtest::Pixels plain = vmtest::readFramebuffer();
        // The loop below indexes both pictures with one counter, so their sizes must agree first.
        ASSERT_EQ(alphaOnly.rgba.size(), plain.rgba.size());
        size_t differing = 0, lit = 0;
        for (size_t i = 0; i < plain.rgba.size(); i += 4) {
            differing += !std::equal(&plain.rgba[i], &plain.rgba[i] + 4, &alphaOnly.rgba[i]);
            lit += (plain.rgba[i] | plain.rgba[i + 1] | plain.rgba[i + 2]) != 0;
        }
        EXPECT_EQ(differing, 0u);
        // Two black frames would be equal as well; this makes sure there was something to compare.
        EXPECT_GT(lit, 1000u);
        if (differing != 0)
            ADD_FAILURE() << "frame saved at " << vmtest::saveFailureImage(alphaOnly, "particle_alpha_only");
        // A program set from outside stays.
        system->scheduleUpdate();
        // With the update running again the system has the chance to choose a program for its
        // white texture, which it must not take here.
        frame();
        EXPECT_NE(system->getShaderProgram(), shaders->findProgram(kCCShader_PositionTextureA8Color));
        scene->removeChild(system, true);
    }
    // Balances the new in textureOf, once both systems have been removed.
    spark->release();
}

TEST_F(ParticleQuadTest, OnlyTexelsTheQuadsSampleMakeATextureWhite)
{
    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    // 16 × 16: white but for a red column at x = 12 and a texel of 254 at
    // (2, 14).
    std::vector<unsigned char> pixels(16 * 16 * 4, 255);
    for (int row = 0; row < 16; ++row)
        pixels[(row * 16 + 12) * 4 + 1] = pixels[(row * 16 + 12) * 4 + 2] = 0;
    // Row 14, column 2, blue channel. A value one below full is enough for the texel not to count
    // as white.
    pixels[(14 * 16 + 2) * 4 + 2] = 254;
    CCTexture2D* mixed = textureOf(pixels, 16);
    struct Case {
        const char* name;
        // A quad's edge can blend in the neighbouring texel, so one texel around the rectangle
        // counts too. (2, 2, 8, 8) covers columns 2 to 9 and stays clear of column 12; a width of
        // 10 reaches column 11, next to the red. (3, 2, 8, 12) ends at row 13 and touches (2, 14)
        // diagonally. The last one is expected to be refused although column 15, its neighbour by
        // wrapping, is itself white.
        CCRect rect;
        bool white;
    } cases[] = {
        {"the whole texture", CCRect(0, 0, 16, 16), false},
        {"white, away from the red", CCRect(2, 2, 8, 8), true},
        {"white, the red one texel beside it", CCRect(2, 2, 10, 8), false},
        {"white, the off-white texel one beside it", CCRect(3, 2, 8, 12), false},
        {"at the edge: repeating reaches the other side", CCRect(0, 2, 8, 8), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCParticleSystemQuad* system = still(1, 200, 200, ccc4f(1, 1, 1, 1), 40);
        system->setTextureWithRect(mixed, c.rect);
        scene->addChild(system);
        frame();
        EXPECT_EQ(system->hasWhiteTexture(), c.white);
        // Compared in both directions: the alpha-only program must be used for white and must not
        // be used otherwise.
        EXPECT_EQ(
            system->getShaderProgram() == shaders->findProgram(kCCShader_PositionTextureA8Color), c.white);
        scene->removeChild(system, true);
    }

    // From white to a red texture and back: the program follows and the
    // pixels show the texture's colour.
    std::vector<unsigned char> redPixels(16 * 16 * 4, 0);
    for (size_t i = 0; i < redPixels.size(); i += 4)
        redPixels[i] = redPixels[i + 3] = 255;
    CCTexture2D* red = textureOf(redPixels, 16);
    CCParticleSystemQuad* system = still(1, 200, 200, ccc4f(1, 1, 1, 1), 40);
    scene->addChild(system);
    system->setTexture(white);
    frame();
    frame();
    EXPECT_TRUE(system->hasWhiteTexture());
    EXPECT_TRUE(sameColour(pixelAt(200, 200), {255, 255, 255, 255}));
    system->setTexture(red);
    frame();
    frame();
    EXPECT_FALSE(system->hasWhiteTexture());
    EXPECT_EQ(system->getShaderProgram(), shaders->findProgram(kCCShader_PositionTextureColor));
    // The particle is white and the texture opaque, so a program that took only the texture's
    // alpha would leave white here.
    EXPECT_TRUE(sameColour(pixelAt(200, 200), {255, 0, 0, 255}));
    system->setTexture(white);
    frame();
    frame();
    EXPECT_EQ(system->getShaderProgram(), shaders->findProgram(kCCShader_PositionTextureA8Color));
    EXPECT_TRUE(sameColour(pixelAt(200, 200), {255, 255, 255, 255}));
    red->release();
    mixed->release();
}

TEST_F(ParticleQuadTest, AWhiteTextureWhosePixelsChangeIsCheckedAfresh)
{
    // The check of a texture is kept for other systems of the same texture,
    // until its pixels are uploaded again or drawn into.
    std::vector<unsigned char> whitePixels(16 * 16 * 4, 255);
    std::vector<unsigned char> redPixels(16 * 16 * 4, 0);
    for (size_t i = 0; i < redPixels.size(); i += 4)
        redPixels[i] = redPixels[i + 3] = 255;
    CCRenderTexture* canvas = CCRenderTexture::create(16, 16, kCCTexture2DPixelFormat_RGBA8888);
    ASSERT_NE(canvas, nullptr);
    // The canvas has to outlive the frames stepped below; the release at the end balances this.
    canvas->retain();
    CCTexture2D* uploaded = textureOf(whitePixels, 16);
    struct Case {
        const char* name;
        CCTexture2D* texture;
        // Both repaint the same texture object. Its address stays the same while its pixels
        // change, so a result remembered by address alone would be out of date.
        std::function<void()> paintWhite, paintRed;
    } cases[] = {
        {"uploaded again", uploaded,
            [&] {
                uploaded->initWithPixelData(
                    whitePixels.data(), kCCTexture2DPixelFormat_RGBA8888, 16, 16, CCSize(16, 16));
            },
            [&] {
                uploaded->initWithPixelData(
                    redPixels.data(), kCCTexture2DPixelFormat_RGBA8888, 16, 16, CCSize(16, 16));
            }},
        {"drawn into", canvas->getSprite()->getTexture(),
            [&] {
                // Nothing is drawn between begin and end: the clear alone changes the pixels, and
                // that must count as drawing into the texture.
                canvas->beginWithClear(1, 1, 1, 1);
                canvas->endToLua();
            },
            [&] {
                canvas->beginWithClear(1, 0, 0, 1);
                canvas->endToLua();
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.paintWhite();
        CCParticleSystemQuad* first = still(1, 200, 200, ccc4f(1, 1, 1, 1), 40);
        first->retain();  // outlives the frames below
        first->setTexture(c.texture);
        // Asked before any frame, so the answer must be ready as soon as the texture is set.
        EXPECT_TRUE(first->hasWhiteTexture());
        CCParticleSystemQuad* second = still(1, 200, 200, ccc4f(1, 1, 1, 1), 40);
        second->setTexture(c.texture);
        // The second system may be served from the kept result, which must agree with the first
        // check.
        EXPECT_TRUE(second->hasWhiteTexture());

        c.paintRed();
        CCParticleSystemQuad* after = still(1, 200, 200, ccc4f(1, 1, 1, 1), 40);
        after->setTexture(c.texture);
        // A system made after the repaint must not be given the result kept from the white pixels.
        EXPECT_FALSE(after->hasWhiteTexture());
        scene->addChild(after);
        frame();
        frame();
        EXPECT_TRUE(sameColour(pixelAt(200, 200), {255, 0, 0, 255}));
        // Taken out so that the next pixel read at this place comes from the first system alone.
        scene->removeChild(after, true);
        // A system that found the old pixels white looks again at its
        // next step, and draws the new colour.
        scene->addChild(first);
        frame();
        frame();
        EXPECT_FALSE(first->hasWhiteTexture());
        EXPECT_TRUE(sameColour(pixelAt(200, 200), {255, 0, 0, 255}));
        // Removed without cleanup because the system is used once more below.
        scene->removeChild(first, false);
        // Set again, the first system sees the new pixels too.
        first->setTexture(c.texture);
        EXPECT_FALSE(first->hasWhiteTexture());
        first->release();
    }
    uploaded->release();
    canvas->release();
}

}  // namespace
