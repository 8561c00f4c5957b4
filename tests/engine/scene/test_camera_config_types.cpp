/*
 * Checks three independent pieces of the engine: the camera's look-at matrix and its dirty flag,
 * the feature flags read from a GL extension string, and the byte layout and conversions of the
 * vertex and colour structs. The camera test works through the global kmGL matrix stacks and the
 * configuration test through a shared singleton, so each clears that state before it ends. Only
 * the configuration test asks for a GL context.
 */
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>

#include <GLES2/gl2.h>
#include <gtest/gtest.h>

#include "engine/render/CCConfiguration.h"
#include "engine/render/ccTypes.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCCamera.h"
#include "support/gl_context.h"

using namespace engine;

namespace {

TEST(NodeCamera, ADirtyCameraRebuildsItsLookAtOnLocateAndRestoreBringsBackTheDefaults)
{
    // Drops any matrices left by earlier tests, because the exact translations below need a
    // modelview stack that starts at identity.
    kmGLFreeAll();
    CCCamera* camera = new CCCamera();
    float x, y, z;
    camera->getEyeXYZ(&x, &y, &z);
    EXPECT_EQ(z, FLT_EPSILON);
    EXPECT_EQ(CCCamera::getZEye(), FLT_EPSILON);
    EXPECT_FALSE(camera->isDirty());

    camera->setEyeXYZ(0.0f, 0.0f, 100.0f);
    EXPECT_TRUE(camera->isDirty());
    camera->locate();
    EXPECT_FALSE(camera->isDirty());
    kmMat4 top;
    kmGLGetMatrix(KM_GL_MODELVIEW, &top);
    // With the eye at (0, 0, 100) looking at the origin there is no rotation, so the view is a
    // plain shift by -100, found in the z translation of the column-major matrix.
    EXPECT_FLOAT_EQ(top.mat[14], -100.0f);  // the eye moved to the origin

    // Locating again multiplies the same matrix once more.
    camera->locate();
    kmGLGetMatrix(KM_GL_MODELVIEW, &top);
    EXPECT_FLOAT_EQ(top.mat[14], -200.0f);

    camera->setCenterXYZ(1.0f, 2.0f, 3.0f);
    EXPECT_STREQ(camera->description(), "<CCCamera | center = (1.00,2.00,3.00)>");

    camera->restore();
    EXPECT_FALSE(camera->isDirty());
    camera->getCenterXYZ(&x, &y, &z);
    EXPECT_EQ(x + y + z, 0.0f);
    camera->getUpXYZ(&x, &y, &z);
    EXPECT_EQ(y, 1.0f);
    kmMat4 identity;
    kmMat4SetIdentity(&identity);
    EXPECT_TRUE(kmMat4AreEqual(&camera->getLookupMatrix(), &identity));
    camera->release();
    kmGLFreeAll();
}

TEST(GLConfiguration, ExtensionSubstringsDecideTheFeatureFlags)
{
    ASSERT_TRUE(vmtest::ensureGLContext());
    CCConfiguration* config = CCConfiguration::sharedGLConfiguration();
    EXPECT_GE(config->maxTextureSize(), 64);
    EXPECT_GE(config->maxTextureUnits(), 1);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));  // an unknown query leaves no error behind

    // The first row carries the EXT spelling of the BGRA extension and still expects false; only
    // the IMG spelling in the second row turns that flag on.
    struct Case {
        const char* extensions;
        bool pvrtc, bgra, discard, vao;
    } cases[] = {
        {"GL_OES_rgb8_rgba8 GL_EXT_texture_format_BGRA8888", false, false, false, false},
        {"GL_IMG_texture_compression_pvrtc GL_IMG_texture_format_BGRA8888 GL_EXT_discard_framebuffer "
         "GL_OES_vertex_array_object",
            true, true, true, true},
        {nullptr, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extensions ? c.extensions : "(none)");
        // Each call must replace the flags of the one before: the null list follows the row that
        // set all four and has to clear them again.
        config->applyExtensions(c.extensions);
        EXPECT_EQ(config->hasPVRTC(), c.pvrtc);
        EXPECT_EQ(config->hasBGRA8888(), c.bgra);
        EXPECT_EQ(config->hasDiscardFramebuffer(), c.discard);
        EXPECT_EQ(config->hasShareableVAO(), c.vao);
        EXPECT_TRUE(config->hasNPOT());
    }
    CCConfiguration::purgeGLConfiguration();
    EXPECT_NE(CCConfiguration::sharedGLConfiguration(), nullptr);
    CCConfiguration::purgeGLConfiguration();
}

TEST(ColourVertexTypes, VertexRecordsHaveTheByteLayoutTheDrawingCodeUses)
{
    EXPECT_EQ(offsetof(ccV3F_C4B_T2F, colors), 12u);
    EXPECT_EQ(offsetof(ccV3F_C4B_T2F, texCoords), 16u);
    // One record is 12 + 4 + 8 = 24 bytes and bl is the second in the quad, so its colour starts
    // at 24 + 12 = 36.
    EXPECT_EQ(offsetof(ccV3F_C4B_T2F_Quad, bl) + offsetof(ccV3F_C4B_T2F, colors), 36u);
    EXPECT_EQ(offsetof(ccV3F_C4B_T2F_Quad, br), 72u);
    EXPECT_EQ(offsetof(ccV2F_C4F_T2F, texCoords), 24u);
    EXPECT_EQ(offsetof(ccV2F_C4B_T2F_Quad, tr), 60u);
    ccV3F_C4B_T2F_Quad quads[3];
    // Two quads of 4 * 24 = 96 bytes give 192, which proves there is no padding between array
    // elements.
    EXPECT_EQ(reinterpret_cast<char*>(&quads[2]) - reinterpret_cast<char*>(&quads[0]), 192);
}

TEST(ColourVertexTypes, ColourConversionsAndExactEquality)
{
    ccColor4F c = ccc4FFromccc3B(ccc3(255, 0, 128));
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_FLOAT_EQ(c.b, 0.5019608f);
    EXPECT_EQ(c.a, 1.0f);
    ccColor4F d = ccc4FFromccc4B(ccc4(0, 51, 255, 102));
    EXPECT_FLOAT_EQ(d.g, 0.2f);
    EXPECT_FLOAT_EQ(d.a, 0.4f);

    ccColor4F a = ccc4f(0.1f, 0.2f, 0.3f, 1.0f);
    ccColor4F b = a;
    EXPECT_TRUE(ccc4FEqual(a, b));
    // Moves green by the smallest representable step, so a comparison with any tolerance would
    // fail the next check.
    b.g = std::nextafter(b.g, 1.0f);
    EXPECT_FALSE(ccc4FEqual(a, b));
}

}  // namespace
