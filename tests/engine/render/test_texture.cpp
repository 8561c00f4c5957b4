// Textures: uploads in every pixel format drawn and read back, the covered
// part of padded textures, PVR files plain and wrapped, and damaged files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/CCCommon.h"
#include "engine/platform/CCImage.h"
#include "engine/render/CCConfiguration.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTexturePVR.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"
#include "support/gl_context.h"
#include "support/offscreen_target.h"
#include "tools/fixtures/Compression.h"
#include "tools/fixtures/Images.h"

using namespace engine;

namespace {

// Draws small hand-made textures into an offscreen view and compares the pixels read back with the
// colours that went in. The fixture sets up the GL context and view before each test, and
// afterwards drops the shared shader cache, configuration and cached GL state, so settings made by
// one test don't reach the next. PVR tests build the file bytes in memory, write them into the
// fixture's temporary directory and load them by path; some also hand the bytes straight to the
// parser. Textures start with one reference from new, which the test gives back with release,
// except where a refused decoded image makes the texture release itself.
constexpr int kView = 128;

class Texture2DTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The context has to exist before the view can be made in it. A failed assertion here
        // makes gtest skip the test body but still run TearDown.
        ASSERT_TRUE(vmtest::ensureGLContext());
        ASSERT_TRUE(vmtest::startPixelView(target, kView, kView));
    }
    void TearDown() override
    {
        target.release();
        // The default format is static, and the conversion test leaves it at A8, its last row;
        // without the reset, later images would lose their colours.
        CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA8888);
        CCShaderCache::releaseSharedCache();
        CCConfiguration::purgeGLConfiguration();
        ccGLStateInvalidate();
    }

    fixtures::TempDir dir;
    vmtest::OffscreenTarget target;
};

std::vector<int> pixelAt(int x, int y)
{
    return vmtest::readPixel(x, y);
}

// Compares channel by channel in the order red, green, blue, alpha. The size check comes first
// because the loop indexes both vectors by the length of one; when it fails, it leaves only this
// helper and the calling test goes on. Failures are reported at this helper's lines, which is why
// the table tests name their row with SCOPED_TRACE.
void expectNear(const std::vector<int>& actual, const std::vector<int>& expected, int tolerance)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "channel " << i;
    }
}

// A raw image (not premultiplied) of straight RGBA pixels, top row first.
CCImage* rawImage(int width, int height, const std::vector<uint8_t>& pixels)
{
    // The caller owns the returned image and has to release it. The check below is an EXPECT
    // because gtest's ASSERT macros only work in functions that return void.
    CCImage* image = new CCImage();
    EXPECT_TRUE(image->initWithEncodedData(
        pixels.data(), int(pixels.size()), CCImage::kFormatRawData, width, height, 8));
    return image;
}

// A channel quantised to `bits` and expanded back to 8 bits, as GL samples it.
int quantised(int value, int bits)
{
    // Adding half of top before dividing rounds to the nearest value. For 0x9C (156) in 4 bits,
    // top is 15, q is 156 >> 4 = 9, and (9 * 255 + 7) / 15 gives 153. With 1 bit, 0xC8 becomes 1
    // and so 255; with 8 bits the value comes back unchanged.
    const int top = (1 << bits) - 1;
    const int q = value >> (8 - bits);
    return (q * 255 + top / 2) / top;
}

TEST_F(Texture2DTest, FormatNamesAndBitsFollowTheFormatTable)
{
    // The formats are given as numbers so that the numeric values are pinned along with names and
    // sizes. RGB888 counts as 32 bits, not 24, and a format outside the table gives a null name
    // and -1.
    const struct {
        CCTexture2DPixelFormat format;
        const char* name;
        int bits;
    } table[] = {
        {0, "RGBA8888", 32},
        {1, "RGB888", 32},
        {2, "RGB565", 16},
        {3, "A8", 8},
        {4, "I8", 8},
        {5, "AI88", 16},
        {6, "RGBA4444", 16},
        {7, "RGB5A1", 16},
        {8, "PVRTC4", 4},
        {9, "PVRTC2", 2},
        {10, nullptr, -1},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.format);
        CCTexture2D* texture = new CCTexture2D();
        // 8 and 9 upload nothing; 10 is outside the table.
        const uint8_t pixels[16] = {};
        // Sixteen bytes cover 2 x 2 pixels of the widest format, 4 bytes each. The result isn't
        // checked, since some rows are not expected to upload; the format is remembered all the
        // same, as the checks below need.
        texture->initWithPixelData(pixels, row.format, 2, 2, CCSize(2, 2));
        // The member without an argument answers for the texture's own format, the static one for
        // the format passed in; both have to agree.
        EXPECT_EQ(texture->bitsPerPixelForFormat(), row.bits);
        EXPECT_EQ(CCTexture2D::bitsPerPixelForFormat(row.format), row.bits);
        if (row.name == nullptr) {
            EXPECT_EQ(texture->stringForFormat(), nullptr);
        } else {
            EXPECT_STREQ(texture->stringForFormat(), row.name);
        }
        texture->release();
    }
}

TEST_F(Texture2DTest, ImagesConvertToTheDefaultAlphaFormatAndDrawTheirPixels)
{
    // Straight colours chosen so that each packing rounds them differently.
    const std::vector<uint8_t> colour = {0x9C, 0x5A, 0xE7, 0xC8};
    const struct {
        CCTexture2DPixelFormat format;
        int r, g, b, a;  // bits kept; 0 for a channel the format has none of
    } table[] = {
        {kCCTexture2DPixelFormat_RGBA8888, 8, 8, 8, 8},
        {kCCTexture2DPixelFormat_RGBA4444, 4, 4, 4, 4},
        {kCCTexture2DPixelFormat_RGB5A1, 5, 5, 5, 1},
        {kCCTexture2DPixelFormat_RGB565, 5, 6, 5, 0},
        {kCCTexture2DPixelFormat_A8, 0, 0, 0, 8},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.format);
        // The conversion target is read from the static default, so it has to be set before the
        // image is turned into a texture.
        CCTexture2D::setDefaultAlphaPixelFormat(row.format);
        std::vector<uint8_t> pixels;
        // All four texels are the same, so filtering while 2 x 2 is stretched to 8 x 8 can't
        // change the colour.
        for (int i = 0; i < 4; ++i) {
            pixels.insert(pixels.end(), colour.begin(), colour.end());
        }
        CCImage* image = rawImage(2, 2, pixels);
        CCTexture2D* texture = new CCTexture2D();
        ASSERT_TRUE(texture->initWithDecodedImage(image));
        // The image goes before the texture is drawn, so the pixels must already have been
        // uploaded.
        image->release();
        EXPECT_EQ(texture->getPixelFormat(), row.format);
        EXPECT_EQ(texture->getPixelsWide(), 2u);

        // Each row draws to the same place; without clearing, a row that drew nothing could pass
        // on the pixels of the row before.
        glClear(GL_COLOR_BUFFER_BIT);
        texture->drawInRect(CCRect(0, 0, 8, 8));
        // A missing colour channel reads as 0 and a missing alpha as 255. For RGB565 the colour 9C
        // 5A E7 C8 becomes 156, 89, 230, 255, and the tolerance of 1 absorbs differences in
        // rounding.
        const std::vector<int> expected = {
            row.r ? quantised(colour[0], row.r) : 0,
            row.g ? quantised(colour[1], row.g) : 0,
            row.b ? quantised(colour[2], row.b) : 0,
            row.a ? quantised(colour[3], row.a) : 255,
        };
        expectNear(pixelAt(4, 4), expected, 1);
        texture->release();
    }
}

TEST_F(Texture2DTest, PaddedPixelDataDrawsOnlyItsContent)
{
    // 128 x 64 pixels whose content is the first 100 columns of the first
    // 50 rows; the rest is padding that must not show.
    std::vector<uint8_t> pixels(128 * 64 * 4, 0);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            uint8_t* p = &pixels[(y * 128 + x) * 4];
            // The padding is opaque red and the content opaque green, so padding that leaks into
            // the picture differs from both the green and the cleared background.
            const bool content = x < 100 && y < 50;
            p[0] = content ? 0 : 255;
            p[1] = content ? 255 : 0;
            p[2] = 0;
            p[3] = 255;
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithPixelData(
        pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 128, 64, CCSize(100, 50)));
    // The content ends at 100 / 128 of the width and 50 / 64 of the height, both 0.78125.
    EXPECT_FLOAT_EQ(texture->getMaxS(), 0.78125f);
    EXPECT_FLOAT_EQ(texture->getMaxT(), 0.78125f);
    EXPECT_FALSE(texture->hasPremultipliedAlpha());
    // Nearest sampling is needed for exact edges: linear filtering could blend red padding into
    // the last green column and row.
    texture->setAliasTexParameters();
    texture->drawAtPoint(CCPoint(10, 20));

    const std::vector<int> green = {0, 255, 0, 255};
    const std::vector<int> clear = {0, 0, 0, 0};
    // Drawn at (10, 20), the 100 x 50 content covers x 10 to 109 and y 20 to 69. The first two
    // probes are opposite corners inside it, the other three lie one pixel outside its right, top
    // and left edges.
    expectNear(pixelAt(10, 20), green, 0);
    expectNear(pixelAt(109, 69), green, 0);
    expectNear(pixelAt(110, 69), clear, 0);
    expectNear(pixelAt(109, 70), clear, 0);
    expectNear(pixelAt(9, 20), clear, 0);
    texture->release();
}

TEST_F(Texture2DTest, OddSizedRowsUploadUnpadded)
{
    // 3 x 2 RGB565: rows of 6 bytes, which a 4-byte alignment would misread.
    const uint16_t red = 0xF800, blue = 0x001F;
    // With 4-byte alignment the second row would be looked for at byte 8 instead of 6, and its
    // third pixel at bytes 12 and 13, beyond the 12 bytes of this array.
    const uint16_t pixels[6] = {red, red, red, blue, blue, blue};
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithPixelData(pixels, kCCTexture2DPixelFormat_RGB565, 3, 2, CCSize(3, 2));
    texture->setAliasTexParameters();
    texture->drawInRect(CCRect(0, 0, 30, 20));
    // The first row of data is the top of the drawn picture.
    expectNear(pixelAt(5, 15), {255, 0, 0, 255}, 0);
    // Each texel is drawn 10 x 10, so this lands in the third pixel of the second row, the one a
    // wrong row start would move furthest out of the data.
    expectNear(pixelAt(25, 5), {0, 0, 255, 255}, 0);
    texture->release();
}

TEST_F(Texture2DTest, NullOrOversizedImagesAreRefused)
{
    CCTexture2D* texture = new CCTexture2D();
    // Because a refused image makes the texture release itself, the pointer is dead after this
    // call and releasing it again would be a double release.
    EXPECT_FALSE(texture->initWithDecodedImage(nullptr));  // released itself

    const int max = CCConfiguration::sharedGLConfiguration()->maxTextureSize();
    // Keeps the strip below within 65535 pixels, about 256 KB at 4 bytes each.
    ASSERT_LT(max, 65535);
    std::vector<uint8_t> wide(size_t(max + 1) * 4, 255);
    CCImage* image = rawImage(max + 1, 1, wide);
    texture = new CCTexture2D();
    // Refusal by size follows the same rule: the texture is gone, but the image still belongs to
    // the test and is released by it.
    EXPECT_FALSE(texture->initWithDecodedImage(image));
    image->release();
}

TEST_F(Texture2DTest, NothingIsDrawnForATextureWithoutImage)
{
    CCTexture2D* texture = new CCTexture2D();
    // The counter runs on through the whole process, so only the difference across the two draws
    // says anything.
    const unsigned long before = ccDrawCallCount;
    texture->drawAtPoint(CCPoint(0, 0));
    texture->drawInRect(CCRect(0, 0, 10, 10));
    EXPECT_EQ(ccDrawCallCount, before);
    texture->release();
}

// Loading a texture builds no program: the texture's own one (for
// drawAtPoint and drawInRect) is built when first needed, and initialising
// the texture again brings the default one back.
TEST_F(Texture2DTest, TheTexturesOwnProgramIsBuiltWhenFirstNeeded)
{
    // Programs built earlier must be dropped first, or the draw could reuse one and build nothing.
    // With the directory set, a built program leaves a file there, and the test counts builds by
    // counting files.
    CCShaderCache::releaseSharedCache();
    CCShaderCache::setBinaryDirectory(dir.path());
    auto builtPrograms = [&] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
            names.push_back(entry.path().filename().string());
        return names;
    };
    const std::vector<uint8_t> red = {255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255};
    CCTexture2D* texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithPixelData(red.data(), kCCTexture2DPixelFormat_RGBA8888, 2, 2, CCSize(2, 2)));
    // Uploading must leave the directory empty; the file may appear only after the draw below.
    EXPECT_TRUE(builtPrograms().empty());

    glClear(GL_COLOR_BUFFER_BIT);
    texture->drawInRect(CCRect(0, 0, 8, 8));
    expectNear(pixelAt(4, 4), {255, 0, 0, 255}, 1);
    const std::vector<std::string> built = builtPrograms();
    ASSERT_EQ(built.size(), 1u);
    // Searching backwards from position 0 can only match at the very start, so this checks the
    // prefix and leaves the rest of the name open.
    EXPECT_EQ(built[0].rfind("ShaderPositionTexture-", 0), 0u) << built[0];
    // The texture must hold the cache's own program, not a second copy, hence the comparison of
    // pointers.
    CCGLProgram* standard = texture->getShaderProgram();
    EXPECT_EQ(standard, CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTexture));

    CCGLProgram* other = CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTextureColor);
    texture->setShaderProgram(other);
    EXPECT_EQ(texture->getShaderProgram(), other);
    // Initialising again has to undo setShaderProgram, so the texture returns to the standard
    // program and not the one just set.
    ASSERT_TRUE(texture->initWithPixelData(red.data(), kCCTexture2DPixelFormat_RGBA8888, 2, 2, CCSize(2, 2)));
    EXPECT_EQ(texture->getShaderProgram(), standard);
    texture->release();
    // The setting is static while the directory belongs to this test's fixture, so it must not
    // stay set for the next test.
    CCShaderCache::setBinaryDirectory("");
}

// --- PVR -----------------------------------------------------------------------

fixtures::Bytes pvrFile(
    uint32_t width, uint32_t height, uint32_t type, const fixtures::Bytes& data, int64_t lengthOverride = -1)
{
    // Size and type go into the header exactly as given and aren't matched against the data, which
    // lets the tests make files whose size and contents disagree.
    fixtures::PvrHeader header;
    header.width = width;
    header.height = height;
    header.pixelType = type;
    header.bitsPerPixel = uint32_t(fixtures::pvrBitsPerPixel(type));
    header.dataLengthOverride = lengthOverride;
    return fixtures::pvrV2Bytes(header, data);
}

fixtures::Bytes repeated(const fixtures::Bytes& pixel, int count)
{
    // Pixels follow each other with no padding between rows, and count is in pixels, not bytes: 16
    // copies of a 2-byte pixel give 32 bytes.
    fixtures::Bytes out;
    for (int i = 0; i < count; ++i) {
        out.insert(out.end(), pixel.begin(), pixel.end());
    }
    return out;
}

TEST_F(Texture2DTest, PvrFilesOfEveryUploadableFormatDrawTheirPixels)
{
    // Two-byte pixels are stored low byte first. {0x8F, 0x24} is 0x248F, whose 4-bit channels 2,
    // 4, 8 and F expand to 0x22, 0x44, 0x88 and 0xFF. A8 draws black with its alpha, I8 spreads
    // its value over the three colours, and AI88 stores intensity before alpha.
    const struct {
        uint32_t type;
        fixtures::Bytes pixel;  // one pixel as stored
        CCTexture2DPixelFormat format;
        std::vector<int> drawn;
    } table[] = {
        {0x12, {0x20, 0x40, 0x80, 0xFF}, kCCTexture2DPixelFormat_RGBA8888, {0x20, 0x40, 0x80, 255}},
        {0x10, {0x8F, 0x24}, kCCTexture2DPixelFormat_RGBA4444, {0x22, 0x44, 0x88, 255}},  // 0x248F
        {0x11, {0x01, 0xF8}, kCCTexture2DPixelFormat_RGB5A1, {255, 0, 0, 255}},  // 0xF801
        {0x13, {0xE0, 0x07}, kCCTexture2DPixelFormat_RGB565, {0, 255, 0, 255}},  // 0x07E0
        {0x15, {0x10, 0x20, 0x30}, kCCTexture2DPixelFormat_RGB888, {0x10, 0x20, 0x30, 255}},
        {0x1B, {0x80}, kCCTexture2DPixelFormat_A8, {0, 0, 0, 0x80}},
        {0x16, {0x60}, kCCTexture2DPixelFormat_I8, {0x60, 0x60, 0x60, 255}},
        {0x17, {0x60, 0x90}, kCCTexture2DPixelFormat_AI88, {0x60, 0x60, 0x60, 0x90}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.type);
        const std::string path = dir.file("pic" + std::to_string(row.type) + ".pvr");
        // Sixteen pixels are exactly one 4 x 4 level, which is why no mipmaps are expected below.
        ASSERT_TRUE(fixtures::writeFile(path, pvrFile(4, 4, row.type, repeated(row.pixel, 16))));
        CCTexture2D* texture = new CCTexture2D();
        ASSERT_TRUE(texture->initWithPVRPath(path.c_str()));
        EXPECT_EQ(texture->getPixelFormat(), row.format);
        EXPECT_EQ(texture->getPixelsWide(), 4u);
        EXPECT_EQ(texture->getPixelsHigh(), 4u);
        EXPECT_FLOAT_EQ(texture->getMaxS(), 1.0f);
        EXPECT_FLOAT_EQ(texture->getMaxT(), 1.0f);
        EXPECT_FALSE(texture->hasPremultipliedAlpha());
        EXPECT_FALSE(texture->hasMipmaps());
        glClear(GL_COLOR_BUFFER_BIT);
        texture->drawAtPoint(CCPoint(0, 0));
        expectNear(pixelAt(2, 2), row.drawn, 1);
        texture->release();
    }
}

TEST_F(Texture2DTest, BgraPvrFilesNeedTheExtension)
{
    const std::string path = dir.file("bgra.pvr");
    // The stored order is blue, green, red, alpha, so 0x30 is the blue that must come back third
    // when the pixel is read.
    ASSERT_TRUE(fixtures::writeFile(path, pvrFile(2, 2, 0x1A, repeated({0x30, 0x60, 0x90, 0xFF}, 4))));
    CCConfiguration* configuration = CCConfiguration::sharedGLConfiguration();

    // The extension list is set by hand, so the refusal doesn't depend on what the driver offers.
    configuration->applyExtensions("");
    CCTexture2D* texture = new CCTexture2D();
    EXPECT_FALSE(texture->initWithPVRPath(path.c_str()));
    texture->release();

    const char* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The second half really uploads BGRA, so the driver itself has to support it; telling the
    // configuration so isn't enough. The string is null if GL can't answer, and that is tested
    // before it is searched.
    if (extensions == nullptr ||
        std::string(extensions).find("GL_EXT_texture_format_BGRA8888") == std::string::npos) {
        GTEST_SKIP() << "the GL cannot take BGRA pixels";
    }
    configuration->applyExtensions("GL_IMG_texture_format_BGRA8888");
    texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithPVRPath(path.c_str()));
    // The texture reports RGBA8888 although the bytes were BGRA; the order matters at upload only.
    EXPECT_EQ(texture->getPixelFormat(), kCCTexture2DPixelFormat_RGBA8888);
    texture->drawInRect(CCRect(0, 0, 4, 4));
    expectNear(pixelAt(1, 1), {0x90, 0x60, 0x30, 0xFF}, 0);
    texture->release();
}

TEST_F(Texture2DTest, WrappedPvrFilesAreFoundByTheirLowerCasedName)
{
    const fixtures::Bytes file = pvrFile(2, 2, 0x12, repeated({0, 0, 255, 255}, 4));
    // The same picture is stored in three ways, so one expected blue serves all. The names vary on
    // purpose: a suffix in capitals, and a wrapper suffix that stands before .pvr.
    ASSERT_TRUE(fixtures::writeCcz(dir.file("Icon.PVR.CCZ"), file));
    ASSERT_TRUE(fixtures::writeGz(dir.file("menu.gz.pvr"), file));
    ASSERT_TRUE(fixtures::writeFile(dir.file("plain.pvr"), file));
    for (const char* name : {"Icon.PVR.CCZ", "menu.gz.pvr", "plain.pvr"}) {
        SCOPED_TRACE(name);
        CCTexture2D* texture = new CCTexture2D();
        ASSERT_TRUE(texture->initWithPVRPath(dir.file(name).c_str()));
        glClear(GL_COLOR_BUFFER_BIT);
        texture->drawInRect(CCRect(0, 0, 4, 4));
        expectNear(pixelAt(1, 1), {0, 0, 255, 255}, 0);
        texture->release();
    }
}

TEST_F(Texture2DTest, PvrMipmapLevelsAreCountedAndUploaded)
{
    // 4 x 4, 2 x 2, 1 x 1 of RGBA8888; the last level still takes the
    // two-block minimum, 2 x 2 pixels.
    fixtures::Bytes data = repeated({255, 0, 0, 255}, 16);
    // Each level has a colour of its own, red, green or blue, so the colour drawn tells which
    // level was sampled.
    const fixtures::Bytes small = repeated({0, 255, 0, 255}, 4);
    const fixtures::Bytes smallest = repeated({0, 0, 255, 255}, 4);
    data.insert(data.end(), small.begin(), small.end());
    data.insert(data.end(), smallest.begin(), smallest.end());
    // The levels lie largest first without gaps: 64 + 16 + 16 = 96 bytes, which the parser must
    // split into three.
    const fixtures::Bytes file = pvrFile(4, 4, 0x12, data);

    CCTexturePVR* pvr = new CCTexturePVR();
    ASSERT_TRUE(pvr->parsePVRData(file.data(), unsigned(file.size())));
    ASSERT_EQ(pvr->getNumberOfMipmaps(), 3u);
    EXPECT_EQ(pvr->getMipmap(0).length, 64u);
    EXPECT_EQ(pvr->getMipmap(1).length, 16u);
    EXPECT_EQ(pvr->getMipmap(2).length, 16u);
    EXPECT_TRUE(pvr->hasAlpha());
    pvr->release();

    ASSERT_TRUE(fixtures::writeFile(dir.file("mips.pvr"), file));
    CCTexture2D* texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithPVRPath(dir.file("mips.pvr").c_str()));
    EXPECT_TRUE(texture->hasMipmaps());
    // Drawn at a quarter of its size, the texture samples its 1 x 1 level.
    texture->setAliasTexParameters();
    texture->drawInRect(CCRect(0, 0, 1, 1));
    expectNear(pixelAt(0, 0), {0, 0, 255, 255}, 0);
    texture->release();
}

TEST_F(Texture2DTest, PvrtcLevelsHonourTheBlockMinimumButAreRefusedWithoutTheExtension)
{
    // 4 bits a pixel, 8 x 8: 32 bytes a level down to 1 x 1.
    const fixtures::Bytes file = pvrFile(8, 8, 0x19, fixtures::Bytes(128, 0x55));
    CCTexturePVR* pvr = new CCTexturePVR();
    ASSERT_TRUE(pvr->parsePVRData(file.data(), unsigned(file.size())));
    ASSERT_EQ(pvr->getNumberOfMipmaps(), 4u);
    for (unsigned int i = 0; i < 4; ++i) {
        EXPECT_EQ(pvr->getMipmap(i).length, 32u);
    }
    EXPECT_EQ(pvr->getFormat(), kCCTexture2DPixelFormat_PVRTC4);
    pvr->release();

    // The refusals below only hold on a GL without PVRTC; on another the test stops here with a
    // clear reason.
    ASSERT_FALSE(CCConfiguration::sharedGLConfiguration()->hasPVRTC());
    for (uint32_t type : {0x18u, 0x19u}) {
        SCOPED_TRACE(type);
        const std::string path = dir.file("compressed" + std::to_string(type) + ".pvr");
        ASSERT_TRUE(fixtures::writeFile(path, fixtures::pvrV2Image(16, 16, type)));
        CCTexture2D* texture = new CCTexture2D();
        EXPECT_FALSE(texture->initWithPVRPath(path.c_str()));
        // Name 0 means that no GL texture was left behind by the refused load.
        EXPECT_EQ(texture->getName(), 0u);
        texture->release();
    }
}

TEST_F(Texture2DTest, DamagedPvrFilesAreRefusedWithoutReadingPastTheirEnd)
{
    // A valid file of a 52-byte header and 64 bytes of pixels. The truncated rows are cut from it,
    // so the missing bytes are all that is wrong with them.
    const fixtures::Bytes good = pvrFile(4, 4, 0x12, fixtures::Bytes(64, 0x7F));
    fixtures::PvrHeader badTag;
    badTag.tag = 0x12345678;

    const struct {
        const char* name;
        fixtures::Bytes bytes;
    } table[] = {
        {"empty", {}},
        {"short header", fixtures::Bytes(good.begin(), good.begin() + 40)},
        {"foreign tag", fixtures::pvrV2Bytes(badTag, fixtures::Bytes(4, 0))},
        {"unknown pixel type", pvrFile(4, 4, 0x14, fixtures::Bytes(64, 0))},
        // Announces 64 bytes of level data but holds 20: not enough for 4 x 4.
        {"cut short", fixtures::Bytes(good.begin(), good.begin() + 52 + 20)},
        // 1 x 1 levels of 16 bytes each, 17 of them: more than any size has.
        {"too many levels", pvrFile(1, 1, 0x12, fixtures::Bytes(17 * 16, 0))},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        const std::string path = dir.file(std::string(row.name) + ".pvr");
        ASSERT_TRUE(fixtures::writeFile(path, row.bytes));
        CCTexture2D* texture = new CCTexture2D();
        EXPECT_FALSE(texture->initWithPVRPath(path.c_str()));
        // Unlike initWithDecodedImage, a refused PVR path leaves the texture alive, and the test
        // still has to release it.
        texture->release();
    }

    CCTexture2D* texture = new CCTexture2D();
    EXPECT_FALSE(texture->initWithPVRPath(dir.file("missing.pvr").c_str()));
    texture->release();
}

// The log observer is a lambda without captures, so the lines have to be collected in a variable
// it can reach without one.
std::vector<std::string> g_logged;

TEST_F(Texture2DTest, PvrFilesWithoutPixelsAreRefusedWithALogLine)
{
    CCSetLogObserver([](const char* text) { g_logged.push_back(text); });
    // Either side being zero is enough for refusal, so both sides are tried alone as well as
    // together.
    for (const auto& size : {std::make_pair(0u, 0u), std::make_pair(1u, 0u), std::make_pair(0u, 4u)}) {
        const std::string name = std::to_string(size.first) + "x" + std::to_string(size.second);
        SCOPED_TRACE(name);
        // Loading the same bytes by path later in the round may log again, so each size starts
        // with an empty list.
        g_logged.clear();
        // The 64 bytes of pixels are there in each case, so the refusal has to come from the size
        // and not from missing data.
        const fixtures::Bytes file = pvrFile(size.first, size.second, 0x12, fixtures::Bytes(64, 0x7F));
        CCTexturePVR* pvr = new CCTexturePVR();
        EXPECT_FALSE(pvr->parsePVRData(file.data(), unsigned(file.size())));
        pvr->release();
        ASSERT_EQ(g_logged.size(), 1u);
        EXPECT_EQ(g_logged[0], "PVR texture of " + name + " pixels refused");

        const std::string path = dir.file(name + ".pvr");
        ASSERT_TRUE(fixtures::writeFile(path, file));
        CCTexture2D* texture = new CCTexture2D();
        EXPECT_FALSE(texture->initWithPVRPath(path.c_str()));
        EXPECT_EQ(texture->getName(), 0u);
        texture->release();
    }
    CCSetLogObserver(nullptr);
}

TEST_F(Texture2DTest, TextRendersIntoATextureWithCoverageInAlpha)
{
    CCTexture2D* texture = new CCTexture2D();
    ASSERT_TRUE(texture->initWithText(
        "Hi", CCSize(0, 0), kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop, nullptr, 24));
    EXPECT_GT(texture->getPixelsWide(), 0u);
    EXPECT_GT(texture->getPixelsHigh(), 0u);
    EXPECT_TRUE(texture->hasPremultipliedAlpha());
    glClear(GL_COLOR_BUFFER_BIT);
    texture->drawAtPoint(CCPoint(0, 0));
    const vmtest::Pixels drawn =
        vmtest::readPixels(0, 0, int(texture->getPixelsWide()), int(texture->getPixelsHigh()));
    // Glyph shapes differ between fonts, so the test only asks that some pixels are more than half
    // covered. Starting at 3 and stepping by 4 visits the alpha bytes alone.
    int covered = 0;
    for (size_t i = 3; i < drawn.rgba.size(); i += 4) {
        covered += drawn.rgba[i] > 128 ? 1 : 0;
    }
    EXPECT_GT(covered, 0);
    texture->release();
}

// Label sizes read from layout files may be NaN, infinite or beyond the int
// range: NaN and negative sizes mean "no constraint" and the default font
// size, sizes too large to render are refused.
TEST_F(Texture2DTest, TextSizesOutsideTheIntRangeAreClampedOrRefused)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Reports the pixel size through the pointers before the texture is released, and releases it
    // whether or not the text was made.
    auto render = [](const CCSize& box, float fontSize, unsigned* wide, unsigned* high) {
        CCTexture2D* texture = new CCTexture2D();
        const bool made = texture->initWithText(
            "Hi", box, kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, nullptr, fontSize);
        *wide = texture->getPixelsWide();
        *high = texture->getPixelsHigh();
        texture->release();
        return made;
    };
    unsigned plainWide = 0, plainHigh = 0;
    // A box of 0 x 0 and a font size of 0 stand for no constraint and the default size; this
    // result is the yardstick for the cases below.
    ASSERT_TRUE(render(CCSize(0, 0), 0, &plainWide, &plainHigh));

    const struct {
        CCSize box;
        float fontSize;
    } sameAsPlain[] = {{CCSize(nan, nan), nan}, {CCSize(-inf, -1e10f), -inf}, {CCSize(-5, 0), -3}};
    for (const auto& c : sameAsPlain) {
        unsigned wide = 0, high = 0;
        // Matching pixel sizes show that the odd values were treated just like zero, not merely
        // accepted.
        EXPECT_TRUE(render(c.box, c.fontSize, &wide, &high)) << c.box.width << " " << c.fontSize;
        EXPECT_EQ(wide, plainWide);
        EXPECT_EQ(high, plainHigh);
    }

    unsigned wide = 0, high = 0;
    // About 8.66 billion is roughly four times the largest 32-bit int. One side out of range is
    // enough for refusal, even when the other is ordinary.
    EXPECT_FALSE(render(CCSize(8.65738e9f, 10), 12, &wide, &high));
    EXPECT_FALSE(render(CCSize(10, inf), 12, &wide, &high));
    // The largest font size the renderer draws, not an overflow.
    EXPECT_TRUE(render(CCSize(0, 0), 1e20f, &wide, &high));
    // A taller picture than the default shows that the huge font size was cut to the largest one
    // and not replaced by the default.
    EXPECT_GT(high, plainHigh);
}

}  // namespace
