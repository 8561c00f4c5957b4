// Render texture: nodes captured off screen under either projection, images
// read back top row first, saved PNG files that read back equal, the GL state
// left as it was found, and the captured picture shown upright on screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/CCImage.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCRenderTexture.h"
#include "engine/sprites/CCSprite.h"
#include "support/gl_context.h"
#include "support/scene_fixture.h"
#include "tools/fixtures/Files.h"

using namespace engine;

namespace {

// Checks that nodes drawn into a render texture come back as the right pixels, as an image, as a
// file and on screen. The fixture points the writable path at a temporary folder and offers
// captureBlocks(), which draws two coloured blocks at known places for the tests that compare
// pixels or files. Drawing has to lie between beginWithClear() and endToLua(); the result is then
// read through newCCImage(), whose image the caller releases, or through saveToFile(). Images
// count rows from the top while nodes are placed from the bottom, so expected rows are mirrored.
class RenderTextureTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        CCFileUtilsDesktop::setWritablePath(dir.path());
    }
    void TearDown() override
    {
        // The writable path is set through a static function and would outlast this fixture, whose
        // temporary folder does not, so it is set back before the base class tears down.
        CCFileUtilsDesktop::setWritablePath("");
        SceneTest::TearDown();
    }
    // Captures a blue 20 x 10 block at the origin and a green 10 x 10 block
    // at (30, 20) into a new 64 x 32 render texture.
    CCRenderTexture* captureBlocks()
    {
        CCRenderTexture* rt = CCRenderTexture::create(64, 32);
        // Failure is passed on as null for the caller to assert, since ASSERT macros cannot be
        // used in a function that returns a value.
        if (rt == nullptr) {
            return nullptr;
        }
        CCLayerColor* blue = CCLayerColor::create(ccColor4B {0, 0, 255, 255}, 20, 10);
        CCLayerColor* green = CCLayerColor::create(ccColor4B {0, 255, 0, 255}, 10, 10);
        green->setPosition(CCPoint(30, 20));
        // Clearing to zero in all four channels makes pixels outside the blocks read back as
        // kClear.
        rt->beginWithClear(0, 0, 0, 0);
        // The layers belong to no scene; visiting them by hand between begin and end is what draws
        // them into the texture.
        blue->visit();
        green->visit();
        rt->endToLua();
        return rt;
    }

    fixtures::TempDir dir;
};

// Reads one pixel as four channel values, with y counted from the top row. Rows follow each other
// without padding at four bytes a pixel: in a 64-pixel-wide image, (1, 30) starts at byte (30 * 64
// + 1) * 4 = 7684. The coordinates are not checked, so they must lie inside the image. Integers
// are returned so that a failed comparison prints numbers and not characters.
std::vector<int> imagePixel(CCImage* image, int x, int y)
{
    const unsigned char* p = image->getPixelData() + (size_t(y) * image->getPixelWidth() + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

const std::vector<int> kBluePixel = {0, 0, 255, 255};
const std::vector<int> kGreenPixel = {0, 255, 0, 255};
const std::vector<int> kClear = {0, 0, 0, 0};

TEST_F(RenderTextureTest, ATextureOfTheGivenSizeIsShownByAFlippedSprite)
{
    CCRenderTexture* rt = CCRenderTexture::create(100, 50);
    ASSERT_NE(rt, nullptr);
    CCTexture2D* texture = rt->getTexture();
    ASSERT_NE(texture, nullptr);
    // The texture has exactly the size asked for: 100 is not rounded up to a power of two such as
    // 128.
    EXPECT_EQ(texture->getPixelsWide(), 100u);
    EXPECT_EQ(texture->getPixelsHigh(), 50u);
    ASSERT_NE(rt->getSprite(), nullptr);
    EXPECT_EQ(rt->getSprite()->getTexture(), texture);
    EXPECT_EQ(rt->getSprite()->getParent(), rt);
    // OpenGL fills the texture from the bottom row up while sprites take v = 0 as the top, so the
    // sprite is mirrored vertically to stand upright.
    EXPECT_FLOAT_EQ(rt->getSprite()->getScaleY(), -1.0f);
    const ccBlendFunc blend = rt->getSprite()->getBlendFunc();
    // This pair of factors suits colours already multiplied by their alpha: the source is added as
    // it is.
    EXPECT_EQ(blend.src, GLenum(GL_ONE));
    EXPECT_EQ(blend.dst, GLenum(GL_ONE_MINUS_SRC_ALPHA));

    // A zero side and a compressed pixel format, which cannot be drawn into, both give null and
    // not a half-made object.
    EXPECT_EQ(CCRenderTexture::create(0, 10), nullptr);
    EXPECT_EQ(CCRenderTexture::create(10, 10, kCCTexture2DPixelFormat_PVRTC4), nullptr);
}

TEST_F(RenderTextureTest, ClearingFillsTheImageAndLeavesTheGLStateAsFound)
{
    CCRenderTexture* rt = CCRenderTexture::create(8, 4);
    ASSERT_NE(rt, nullptr);
    // These values differ from the red used by clear() below, so a clear colour left behind would
    // show up in the comparison.
    glClearColor(0.25f, 0.5f, 0.75f, 1.0f);
    GLint viewport[4];
    glGetIntegerv(GL_VIEWPORT, viewport);
    GLint framebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebuffer);

    rt->clear(1, 0, 0, 1);

    GLfloat clearColour[4];
    glGetFloatv(GL_COLOR_CLEAR_VALUE, clearColour);
    EXPECT_FLOAT_EQ(clearColour[0], 0.25f);
    EXPECT_FLOAT_EQ(clearColour[2], 0.75f);
    GLint viewportAfter[4];
    glGetIntegerv(GL_VIEWPORT, viewportAfter);
    EXPECT_EQ(
        std::vector<GLint>(viewportAfter, viewportAfter + 4), std::vector<GLint>(viewport, viewport + 4));
    // Starting from -1 keeps a query that writes nothing from looking like a match, since the
    // binding saved above may well be 0.
    GLint framebufferAfter = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &framebufferAfter);
    EXPECT_EQ(framebufferAfter, framebuffer);

    CCImage* image = rt->newCCImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->getPixelWidth(), 8);
    ASSERT_EQ(image->getPixelHeight(), 4);
    // All 32 pixels are compared, and the assertion stops at the first wrong one so that a bad
    // clear is reported once.
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 8; ++x) {
            ASSERT_EQ(imagePixel(image, x, y), (std::vector<int> {255, 0, 0, 255})) << x << "," << y;
        }
    }
    image->release();
}

TEST_F(RenderTextureTest, NodesAreCapturedUnderEitherProjection)
{
    // The 2D projection is orthographic and the 3D one a perspective; nodes have to land on the
    // same pixels under both.
    for (ccDirectorProjection projection : {kCCDirectorProjection2D, kCCDirectorProjection3D}) {
        SCOPED_TRACE(projection);
        director->setProjection(projection);
        CCRenderTexture* rt = captureBlocks();
        ASSERT_NE(rt, nullptr);
        CCImage* image = rt->newCCImage();
        ASSERT_NE(image, nullptr);
        // Image rows run from the top: the blue block is in the last ten.
        // One pixel is left at each edge for the rounding of a perspective.
        EXPECT_EQ(imagePixel(image, 1, 30), kBluePixel);
        // In this 32-row image a point at height y is in row 31 - y. The blue block covers heights
        // 0 to 9, so rows 22 to 31, and the green one heights 20 to 29, so rows 2 to 11 of columns
        // 30 to 39. Probes such as (21, 30) and (35, 0) lie just outside them.
        EXPECT_EQ(imagePixel(image, 18, 23), kBluePixel);
        EXPECT_EQ(imagePixel(image, 21, 30), kClear);
        EXPECT_EQ(imagePixel(image, 1, 20), kClear);
        EXPECT_EQ(imagePixel(image, 31, 10), kGreenPixel);
        EXPECT_EQ(imagePixel(image, 38, 3), kGreenPixel);
        EXPECT_EQ(imagePixel(image, 35, 0), kClear);
        EXPECT_EQ(imagePixel(image, 41, 5), kClear);
        image->release();
    }
}

// PNG is lossless, so file and capture can be compared byte for byte. The blocks are fully opaque
// and the rest is zero in every channel, so converting to or from premultiplied alpha would not
// change a value.
TEST_F(RenderTextureTest, SavedPngFilesReadBackEqual)
{
    CCRenderTexture* rt = captureBlocks();
    ASSERT_NE(rt, nullptr);
    const std::string path = dir.file("capture.png");
    ASSERT_TRUE(rt->saveToFile(path.c_str()));

    const fixtures::Bytes bytes = fixtures::readFile(path);
    CCImage* saved = new CCImage();
    ASSERT_TRUE(saved->initWithEncodedData(bytes.data(), int(bytes.size()), CCImage::kFormatPNG));
    CCImage* captured = rt->newCCImage();
    // Both buffers are read with a length worked out from the saved image, 64 * 32 * 4 = 8192
    // bytes, so the sizes must be known to agree first.
    ASSERT_EQ(saved->getPixelWidth(), captured->getPixelWidth());
    ASSERT_EQ(saved->getPixelHeight(), captured->getPixelHeight());
    const size_t length = size_t(saved->getPixelWidth()) * saved->getPixelHeight() * 4;
    EXPECT_EQ(std::vector<unsigned char>(saved->getPixelData(), saved->getPixelData() + length),
        std::vector<unsigned char>(captured->getPixelData(), captured->getPixelData() + length));
    saved->release();
    captured->release();

    // Saving does not create the missing folder; it reports failure through its result.
    EXPECT_FALSE(rt->saveToFile(dir.file("no-such-folder/capture.png").c_str()));
}

TEST_F(RenderTextureTest, SavingByNameWritesIntoTheWritableFolderInTheNamedType)
{
    CCRenderTexture* rt = captureBlocks();
    ASSERT_NE(rt, nullptr);
    // The type follows the name, whatever format is asked for.
    ASSERT_TRUE(rt->saveToFile("shot.png", kCCImageFormatJPEG));
    // The name and the requested format contradict each other here as in the call before, the
    // other way round.
    ASSERT_TRUE(rt->saveToFile("shot.jpg", kCCImageFormatPNG));
    // Reading through the temporary folder shows where the bare names ended up.
    const fixtures::Bytes png = fixtures::readFile(dir.file("shot.png"));
    const fixtures::Bytes jpeg = fixtures::readFile(dir.file("shot.jpg"));
    // The lengths are asserted first because the checks below reach bytes 1 to 3 of one file and
    // bytes 0 and 1 of the other.
    ASSERT_GE(png.size(), 4u);
    ASSERT_GE(jpeg.size(), 2u);
    // A PNG file carries the letters PNG from its second byte on, and a JPEG file opens with the
    // two bytes FF D8.
    EXPECT_EQ(fixtures::Bytes(png.begin() + 1, png.begin() + 4), fixtures::bytesOf("PNG"));
    EXPECT_EQ(jpeg[0], 0xFF);
    EXPECT_EQ(jpeg[1], 0xD8);
}

TEST_F(RenderTextureTest, DepthAndStencilBuffersAreAttachedAsAsked)
{
    // A row pairs the requested depth format with the attachment types OpenGL should report: none
    // for 0, depth alone for the second, and both for the third.
    const struct {
        GLuint format;
        GLint depth;
        GLint stencil;
    } table[] = {
        {0, GL_NONE, GL_NONE},
        {GL_DEPTH_COMPONENT16, GL_RENDERBUFFER, GL_NONE},
        {0x88F0, GL_RENDERBUFFER, GL_RENDERBUFFER},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.format);
        CCRenderTexture* rt = CCRenderTexture::create(16, 16, kCCTexture2DPixelFormat_RGBA8888, row.format);
        ASSERT_NE(rt, nullptr);
        rt->beginWithClear(0, 0, 1, 1, 1.0f, 0);
        // The attachments can be queried only while the render texture's framebuffer is bound,
        // that is between begin and end.
        EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum(GL_FRAMEBUFFER_COMPLETE));
        // GL_NONE is 0, so -1 tells a query that wrote nothing from an attachment that is absent.
        GLint depth = -1, stencil = -1;
        glGetFramebufferAttachmentParameteriv(
            GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &depth);
        glGetFramebufferAttachmentParameteriv(
            GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &stencil);
        rt->endToLua();
        EXPECT_EQ(depth, row.depth);
        EXPECT_EQ(stencil, row.stencil);
        CCImage* image = rt->newCCImage();
        // Whatever is attached, the colour buffer must still have received the blue clear.
        EXPECT_EQ(imagePixel(image, 8, 8), kBluePixel);
        image->release();
    }
}

TEST_F(RenderTextureTest, TheCaptureIsShownUprightOnScreen)
{
    const CCSize win = director->getWinSize();
    CCRenderTexture* rt = CCRenderTexture::create(int(win.width), int(win.height));
    ASSERT_NE(rt, nullptr);
    // The block covers the lower left quarter of a red picture as large as the window, so a flip
    // on either axis would move it to another quarter.
    CCLayerColor* blue = CCLayerColor::create(ccColor4B {0, 0, 255, 255}, win.width / 2, win.height / 2);
    rt->beginWithClear(1, 0, 0, 1);
    blue->visit();
    rt->endToLua();

    // The sprite is centred on the node: centring the node fills the window.
    rt->setPosition(CCPoint(win.width / 2, win.height / 2));
    CCScene* scene = CCScene::create();
    scene->addChild(rt);
    director->runWithScene(scene);
    ASSERT_TRUE(driver->stepFrame());

    const vmtest::Pixels frame = vmtest::readFramebuffer();
    // Positions are fractions of the frame, so they hold for any number of pixels per point; fy
    // counts from the bottom. Alpha is left out of the comparison.
    const auto at = [&](float fx, float fy) {
        const uint8_t* p = frame.at(int(fx * frame.width), int(fy * frame.height));
        return std::vector<int> {p[0], p[1], p[2]};
    };
    EXPECT_EQ(at(0.25f, 0.25f), (std::vector<int> {0, 0, 255}));
    EXPECT_EQ(at(0.75f, 0.25f), (std::vector<int> {255, 0, 0}));
    // In an upside-down picture the blue quarter would be found here, at the upper left.
    EXPECT_EQ(at(0.25f, 0.75f), (std::vector<int> {255, 0, 0}));
    if (testing::Test::HasFailure()) {
        ADD_FAILURE() << "frame saved at " << vmtest::saveFailureImage(frame, "render_texture_upright");
    }
}

}  // namespace
