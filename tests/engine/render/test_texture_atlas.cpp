// Texture atlas: quad bookkeeping, capacity limits of 16-bit indices, and
// drawing read back by pixels, including uploads of partly drawn atlases and
// of atlases grown after their first draw.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCNotificationCenter.h"
#include "engine/render/CCConfiguration.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"
#include "support/gl_context.h"
#include "support/offscreen_target.h"
#include "tools/fixtures/Images.h"

using namespace engine;

namespace {

// Tests CCTextureAtlas both as an array of quads and as something drawn. The array tests mark
// quads with letters, run an operation and read the order back as a string; the drawing tests lay
// coloured quads over a white texture, draw them with a shader program and read pixels from a 64 x
// 64 view. The dirty flag links the two: it tells whether changed quads still wait to be uploaded.
// Atlases made by createWithTexture belong to the autorelease pool, which the fixture pushes
// before each test and pops in TearDown, so tests don't release them.
constexpr int kAtlasView = 64;

// The point (x, y) is the bottom left corner and y grows upwards. The vertical texture coordinate
// runs the other way, 0 at the top, because the first row of texture data is the top of the
// picture. All four corners share one colour, so the quad is drawn evenly.
ccV3F_C4B_T2F_Quad makeQuad(float x, float y, float size, ccColor4B colour)
{
    ccV3F_C4B_T2F_Quad q = {};
    q.bl.vertices = {x, y, 0};
    q.br.vertices = {x + size, y, 0};
    q.tl.vertices = {x, y + size, 0};
    q.tr.vertices = {x + size, y + size, 0};
    q.bl.texCoords = {0, 1};
    q.br.texCoords = {1, 1};
    q.tl.texCoords = {0, 0};
    q.tr.texCoords = {1, 0};
    q.bl.colors = q.br.colors = q.tl.colors = q.tr.colors = colour;
    return q;
}

// A quad told apart by a letter stored in its first coordinate.
ccV3F_C4B_T2F_Quad labelled(char letter)
{
    // Everything but the label stays zero, so these quads have no size and serve only the
    // bookkeeping tests.
    ccV3F_C4B_T2F_Quad q = {};
    q.tl.vertices.x = float(letter);
    return q;
}

std::string labels(CCTextureAtlas* atlas)
{
    std::string out;
    const ccV3F_C4B_T2F_Quad* quads = atlas->getQuads();
    // Stops at the atlas's own count, so a comparison checks order and count together. A zeroed
    // quad yields a zero character, which is why some expected strings are built with an explicit
    // length.
    for (unsigned int i = 0; i < atlas->getTotalQuads(); ++i) {
        out += char(quads[i].tl.vertices.x);
    }
    return out;
}

class TextureAtlasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(vmtest::ensureGLContext());
        ASSERT_TRUE(vmtest::startPixelView(target, kAtlasView, kAtlasView));

        // Texture colour is multiplied by vertex colour, so with white texels the pixels read back
        // are just the quads' colours.
        const uint8_t white[16] = {
            255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
        texture = new CCTexture2D();
        texture->initWithPixelData(white, kCCTexture2DPixelFormat_RGBA8888, 2, 2, CCSize(2, 2));
        CCAutoreleasePoolStack::sharedPoolStack()->pushPool();
    }
    void TearDown() override
    {
        // Popping the pool first lets the atlases go while the texture and the GL context are
        // still there.
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
        CC_SAFE_RELEASE(texture);
        target.release();
        CCTextureCache::purgeSharedTextureCache();
        CCShaderCache::releaseSharedCache();
        CCConfiguration::purgeGLConfiguration();
        ccGLStateInvalidate();
    }
    // Draws with the program a batch node would use.
    void draw(const std::function<void()>& drawing)
    {
        CCGLProgram* program =
            CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTextureColor);
        // Uniforms are set on the program in use, so binding has to come before the matrix is
        // written.
        program->bindProgram();
        program->setMVPMatrixUniform();
        drawing();
    }
    std::vector<int> pixelAt(int x, int y) { return vmtest::readPixel(x, y); }
    CCTextureAtlas* filled(const char* letters, unsigned int capacity = 16)
    {
        CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, capacity);
        // Each write lands one place past the current end and so raises the count by one. The
        // letters must fit the capacity, because writes beyond it are refused.
        for (unsigned int i = 0; letters[i] != 0; ++i) {
            const ccV3F_C4B_T2F_Quad q = labelled(letters[i]);
            atlas->updateQuad(&q, i);
        }
        return atlas;
    }

    vmtest::OffscreenTarget target;
    CCTexture2D* texture = nullptr;
};

const std::vector<int> kRed = {255, 0, 0, 255};
const std::vector<int> kGreen = {0, 255, 0, 255};
const std::vector<int> kBlue = {0, 0, 255, 255};
const std::vector<int> kNothing = {0, 0, 0, 0};

TEST_F(TextureAtlasTest, QuadsMoveAsBlocks)
{
    const ccV3F_C4B_T2F_Quad x = labelled('X');
    const ccV3F_C4B_T2F_Quad xy[2] = {labelled('X'), labelled('Y')};
    // Block moves take the old index, the amount and the new index, the last being where the block
    // starts afterwards: (5, 2, 1) puts FG at 1, and (1, 2, 5) puts BC at 5, behind the DEFG that
    // slides down. A single quad moves by the same rule, so (1, 3) on ABCDE leaves B at 3.
    const struct {
        const char* name;
        const char* before;
        std::function<void(CCTextureAtlas*)> change;
        std::string after;
    } table[] = {
        {"insert at front", "ABC", [&](CCTextureAtlas* a) { a->insertQuad(&x, 0); }, "XABC"},
        {"insert at end", "ABC", [&](CCTextureAtlas* a) { a->insertQuad(&x, 3); }, "ABCX"},
        {"insert two", "ABC", [&](CCTextureAtlas* a) { a->insertQuadsAt(xy, 1, 2); }, "AXYBC"},
        {"one forward", "ABCDE", [](CCTextureAtlas* a) { a->insertQuadFromIndex(1, 3); }, "ACDBE"},
        {"one back", "ABCDE", [](CCTextureAtlas* a) { a->insertQuadFromIndex(3, 1); }, "ADBCE"},
        {"one in place", "ABC", [](CCTextureAtlas* a) { a->insertQuadFromIndex(1, 1); }, "ABC"},
        {"block back", "ABCDEFGHIJ", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(5, 2, 1); }, "AFGBCDEHIJ"},
        {"block forward", "ABCDEFGHIJ", [](CCTextureAtlas* a) { a->moveQuadsFromIndex(1, 2, 5); },
            "ADEFGBCHIJ"},
        {"remove one", "ABCD", [](CCTextureAtlas* a) { a->removeQuadAtIndex(1); }, "ACD"},
        {"remove last", "ABCD", [](CCTextureAtlas* a) { a->removeQuadAtIndex(3); }, "ABC"},
        {"remove block", "ABCDEF", [](CCTextureAtlas* a) { a->removeQuadsFrom(1, 3); }, "AEF"},
        {"remove tail", "ABCDEF", [](CCTextureAtlas* a) { a->removeQuadsFrom(4, 2); }, "ABCD"},
        {"remove all", "ABC", [](CCTextureAtlas* a) { a->removeAllQuads(); }, ""},
        // The tail moves on; making room and counting stays with the caller.
        {"tail moved up", "ABCDE",
            [](CCTextureAtlas* a) {
                // Copies CDE from places 2 to 4 up to 4 to 6 and leaves the old C and D in the
                // gap. The count is still 5 until it is raised by 2, and only then do all seven
                // places show up as ABCDCDE.
                a->moveQuadsFromIndex(2, 4);
                a->increaseTotalQuadsWith(2);
            },
            "ABCDCDE"},
        {"emptied", "ABC", [](CCTextureAtlas* a) { a->fillWithEmptyQuadsFromIndex(1, 1); },
            std::string("A\0C", 3)},
        {"cut by resize", "ABCDE", [](CCTextureAtlas* a) { EXPECT_TRUE(a->resizeCapacity(3)); }, "ABC"},
        {"grown by resize", "ABC", [](CCTextureAtlas* a) { EXPECT_TRUE(a->resizeCapacity(40)); }, "ABC"},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.name);
        // Each row gets a fresh atlas with 16 places, enough for the longest row of ten letters
        // and for the rows that insert.
        CCTextureAtlas* atlas = filled(row.before);
        row.change(atlas);
        EXPECT_EQ(labels(atlas), row.after);
    }
}

TEST_F(TextureAtlasTest, UpdatingBeyondTheEndExtendsTheCount)
{
    CCTextureAtlas* atlas = filled("ABC");
    const ccV3F_C4B_T2F_Quad h = labelled('H');
    // Writing to index 7 makes the count 8, and the skipped places 3 to 6 must read as zeroed
    // quads, not leftover memory.
    atlas->updateQuad(&h, 7);
    EXPECT_EQ(atlas->getTotalQuads(), 8u);
    EXPECT_EQ(labels(atlas), std::string("ABC\0\0\0\0H", 8));
}

TEST_F(TextureAtlasTest, UpdatesBeyondTheCapacityAreRefused)
{
    CCTextureAtlas* atlas = filled("ABC", 4);
    const ccV3F_C4B_T2F_Quad x = labelled('X');
    // The first index is exactly the capacity, one past the last place. The largest unsigned value
    // is included because adding 1 to it wraps round to 0, which would slip past a check written
    // as index + 1 <= capacity.
    for (unsigned int index : {4u, 5u, 1000u, 0xffffffffu}) {
        atlas->updateQuad(&x, index);
        EXPECT_EQ(atlas->getTotalQuads(), 3u) << index;
    }
    EXPECT_EQ(labels(atlas), "ABC");
    atlas->updateQuad(&x, 3);  // the last place still takes a quad
    EXPECT_EQ(labels(atlas), "ABCX");
}

// Whether every quad in use is opaque white follows each way quads are
// written, moved and removed, including writes through the array.
TEST_F(TextureAtlasTest, KnowsWhenEveryQuadIsOpaqueWhite)
{
    const ccV3F_C4B_T2F_Quad white = makeQuad(0, 0, 1, {255, 255, 255, 255});
    // An alpha of 254 is the nearest miss to opaque, so a loose comparison would be caught.
    const ccV3F_C4B_T2F_Quad translucent = makeQuad(0, 0, 1, {255, 255, 255, 254});
    const ccV3F_C4B_T2F_Quad red = makeQuad(0, 0, 1, {255, 0, 0, 255});
    ccV3F_C4B_T2F_Quad oneCorner = white;
    // A single channel of a single corner is enough to make the whole quad count as not white.
    oneCorner.br.colors.g = 0;
    const ccV3F_C4B_T2F_Quad pair[2] = {white, red};

    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, 8);
    // The steps share one atlas, and each starts from what the last one left, so their order
    // matters. For instance, the inserted pair gives white, white, red; writing white at 2 mends
    // that; writing at 5 leaves zeroed quads at 3 and 4, which resizing to 3 cuts off. The
    // capacity stays 3, so the later write at index 3 is refused.
    const struct {
        const char* name;
        std::function<void()> change;
        bool white;
    } steps[] = {
        {"empty", [] {}, true},
        {"white quads", [&] { atlas->updateQuad(&white, 0), atlas->insertQuad(&white, 1); }, true},
        {"a red one", [&] { atlas->updateQuad(&red, 1); }, false},
        {"moved", [&] { atlas->insertQuadFromIndex(1, 0); }, false},
        {"whitened", [&] { atlas->updateQuad(&white, 0); }, true},
        {"one corner", [&] { atlas->updateQuad(&oneCorner, 1); }, false},
        {"removed", [&] { atlas->removeQuadAtIndex(1); }, true},
        {"translucent", [&] { atlas->insertQuad(&translucent, 0); }, false},
        {"removed again", [&] { atlas->removeQuadsFrom(0, 1); }, true},
        {"inserted pair", [&] { atlas->insertQuadsAt(pair, 1, 2); }, false},
        {"red written over", [&] { atlas->updateQuad(&white, 2); }, true},
        {"past the end", [&] { atlas->updateQuad(&white, 5); }, false},  // zero quads in between
        {"cut back", [&] { atlas->resizeCapacity(3); }, true},
        {"through the array", [&] { atlas->getQuads()[2].tl.colors.b = 7; }, false},
        {"through the array back", [&] { atlas->getQuads()[2].tl.colors.b = 255; }, true},
        {"refused beyond capacity", [&] { atlas->updateQuad(&red, 3); }, true},
        {"emptied", [&] { atlas->updateQuad(&red, 0), atlas->removeAllQuads(); }, true},
    };
    for (const auto& step : steps) {
        step.change();
        // The writes through the array reach the atlas without any update call, so the answer
        // can't rest on what the update methods recorded; it has to take the quads' present
        // colours into account.
        EXPECT_EQ(atlas->areAllQuadsOpaqueWhite(), step.white) << step.name;
    }
}

TEST_F(TextureAtlasTest, CapacitiesBeyondSixteenBitIndicesAreRefused)
{
    CCTextureAtlas* atlas =
        CCTextureAtlas::createWithTexture(texture, CCTextureAtlas::kCCTextureAtlasMaxCapacity);
    ASSERT_NE(atlas, nullptr);
    // Four vertices a quad make 16384 * 4 = 65536 vertices, numbered 0 to 65535, just what a
    // 16-bit index can name. One more quad would need index 65536.
    EXPECT_EQ(atlas->getCapacity(), 16384u);
    EXPECT_EQ(CCTextureAtlas::createWithTexture(texture, 16385), nullptr);

    atlas = filled("AB", 4);
    // A refused resize doesn't keep the old contents: both capacity and count drop to 0, and
    // callers have to fill the atlas again.
    EXPECT_FALSE(atlas->resizeCapacity(16385));
    EXPECT_EQ(atlas->getCapacity(), 0u);
    EXPECT_EQ(atlas->getTotalQuads(), 0u);
    // Emptied, it can grow again and draw without touching freed memory.
    EXPECT_TRUE(atlas->resizeCapacity(2));
    const ccV3F_C4B_T2F_Quad q = makeQuad(0, 0, 8, {255, 0, 0, 255});
    atlas->updateQuad(&q, 0);
    draw([&] { atlas->drawQuads(); });
    EXPECT_EQ(pixelAt(4, 4), kRed);
}

TEST_F(TextureAtlasTest, AllQuadsDrawWithOneDrawCall)
{
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, 4);
    const ccV3F_C4B_T2F_Quad quads[3] = {makeQuad(0, 0, 8, {255, 0, 0, 255}),
        makeQuad(16, 0, 8, {0, 255, 0, 255}), makeQuad(32, 32, 8, {0, 0, 255, 255})};
    atlas->insertQuadsAt(quads, 0, 3);
    // Taken before drawing, so that the three quads can be shown to cost one call and not three.
    const unsigned long before = ccDrawCallCount;
    draw([&] { atlas->drawQuads(); });
    EXPECT_EQ(ccDrawCallCount, before + 1);
    EXPECT_EQ(pixelAt(4, 4), kRed);
    EXPECT_EQ(pixelAt(20, 4), kGreen);
    EXPECT_EQ(pixelAt(36, 36), kBlue);
    // This point lies in the gap between the red quad, which ends at x 8, and the green one, which
    // starts at 16.
    EXPECT_EQ(pixelAt(12, 4), kNothing);
    EXPECT_FALSE(atlas->isDirty());

    // A range draws only its quads.
    glClear(GL_COLOR_BUFFER_BIT);
    // The amount comes first and the start second, so this draws the green quad at index 1 alone.
    draw([&] { atlas->drawNumberOfQuads(1, 1); });
    EXPECT_EQ(pixelAt(4, 4), kNothing);
    EXPECT_EQ(pixelAt(20, 4), kGreen);
    EXPECT_EQ(pixelAt(36, 36), kNothing);

    const unsigned long afterDraws = ccDrawCallCount;
    // An amount of 0 must not reach GL, so the counter stays where it was.
    draw([&] { atlas->drawNumberOfQuads(0); });
    EXPECT_EQ(ccDrawCallCount, afterDraws);
}

TEST_F(TextureAtlasTest, AnAtlasGrownAfterDrawingDrawsItsNewQuads)
{
    // The first draw makes the buffers for one quad; growing must give the
    // index buffer the pattern for the new quads too, or they draw nothing.
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, 1);
    const ccV3F_C4B_T2F_Quad quads[3] = {makeQuad(0, 0, 8, {255, 0, 0, 255}),
        makeQuad(16, 0, 8, {0, 255, 0, 255}), makeQuad(32, 32, 8, {0, 0, 255, 255})};
    atlas->updateQuad(&quads[0], 0);
    // This draw has to come before the resize: it creates the buffers at the small size, which is
    // the state the test is about.
    draw([&] { atlas->drawQuads(); });
    EXPECT_EQ(pixelAt(4, 4), kRed);

    ASSERT_TRUE(atlas->resizeCapacity(3));
    // The quad at index 0 must have survived the resize; the two new ones fill places 1 and 2 and
    // use up the capacity of 3.
    atlas->insertQuadsAt(&quads[1], 1, 2);
    glClear(GL_COLOR_BUFFER_BIT);
    draw([&] { atlas->drawQuads(); });
    EXPECT_EQ(pixelAt(4, 4), kRed);
    EXPECT_EQ(pixelAt(20, 4), kGreen);
    EXPECT_EQ(pixelAt(36, 36), kBlue);
}

TEST_F(TextureAtlasTest, QuadsChangedOutsideAPartialDrawAreUploadedLater)
{
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, 4);
    ccV3F_C4B_T2F_Quad first = makeQuad(0, 0, 8, {255, 0, 0, 255});
    ccV3F_C4B_T2F_Quad second = makeQuad(16, 0, 8, {255, 0, 0, 255});
    atlas->updateQuad(&first, 0);
    atlas->updateQuad(&second, 1);
    // Uploads both red quads, so that from here on any red pixel means stale data in the buffer.
    draw([&] { atlas->drawQuads(); });

    // Both change; only the first is drawn, so the second must stay marked.
    first = makeQuad(0, 0, 8, {0, 255, 0, 255});
    second = makeQuad(16, 0, 8, {0, 0, 255, 255});
    atlas->updateQuad(&first, 0);
    atlas->updateQuad(&second, 1);
    draw([&] { atlas->drawNumberOfQuads(1, 0); });
    // If the partial draw cleared the flag, the next one would upload nothing and the second quad
    // would still show its old red instead of blue.
    EXPECT_TRUE(atlas->isDirty());
    glClear(GL_COLOR_BUFFER_BIT);
    draw([&] { atlas->drawQuads(); });
    EXPECT_EQ(pixelAt(4, 4), kGreen);
    EXPECT_EQ(pixelAt(20, 4), kBlue);
    EXPECT_FALSE(atlas->isDirty());
}

TEST_F(TextureAtlasTest, QuadsWrittenThroughTheArrayAreUploaded)
{
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, 1);
    const ccV3F_C4B_T2F_Quad q = makeQuad(0, 0, 8, {255, 0, 0, 255});
    atlas->updateQuad(&q, 0);
    draw([&] { atlas->drawQuads(); });
    // The atlas has to be clean first, or the write below would be uploaded thanks to the earlier
    // update and prove nothing.
    ASSERT_FALSE(atlas->isDirty());

    // No update method sees this assignment, so asking for the array must itself be enough to have
    // the quads uploaded again.
    atlas->getQuads()[0] = makeQuad(0, 0, 8, {0, 0, 255, 255});
    draw([&] { atlas->drawQuads(); });
    EXPECT_EQ(pixelAt(4, 4), kBlue);
}

TEST_F(TextureAtlasTest, NothingIsDrawnWithoutATextureImage)
{
    CCTexture2D* empty = new CCTexture2D();
    CCTextureAtlas* withEmpty = CCTextureAtlas::createWithTexture(empty, 2);
    // The test gives up its reference here, so the atlas needs one of its own for the draw further
    // down.
    empty->release();
    // An atlas without any texture is allowed and takes quads as usual; it just draws nothing.
    CCTextureAtlas* withNone = CCTextureAtlas::createWithTexture(nullptr, 2);
    ASSERT_NE(withNone, nullptr);
    const ccV3F_C4B_T2F_Quad q = makeQuad(0, 0, 8, {255, 0, 0, 255});
    withEmpty->updateQuad(&q, 0);
    withNone->updateQuad(&q, 0);

    const unsigned long before = ccDrawCallCount;
    draw([&] {
        withEmpty->drawQuads();
        withNone->drawQuads();
    });
    EXPECT_EQ(ccDrawCallCount, before);
    EXPECT_EQ(pixelAt(4, 4), kNothing);

    // Unlike a null texture, a file that can't be loaded gives no atlas at all.
    EXPECT_EQ(CCTextureAtlas::create("no-such-file.png", 2), nullptr);
}

TEST_F(TextureAtlasTest, ReturningToTheForegroundRebuildsTheBuffers)
{
    CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, 2);
    const ccV3F_C4B_T2F_Quad q = makeQuad(8, 8, 8, {0, 255, 0, 255});
    atlas->updateQuad(&q, 0);
    draw([&] { atlas->drawQuads(); });
    // Must be clean before the notification, so that the flag seen afterwards can only come from
    // it.
    ASSERT_FALSE(atlas->isDirty());

    CCNotificationCenter::sharedNotificationCenter()->postNotification("event_come_to_foreground");
    EXPECT_TRUE(atlas->isDirty());
    glClear(GL_COLOR_BUFFER_BIT);
    draw([&] { atlas->drawQuads(); });
    // The quad wasn't written again after the notification, so its green shows that the atlas
    // refilled the new buffers from its own array.
    EXPECT_EQ(pixelAt(12, 12), kGreen);

    // A released atlas no longer listens.
    atlas->retain();
    // Popping drops the pool's reference and leaves the one just retained as the last. The fresh
    // pool pushed next is there for TearDown, which pops one.
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    CCAutoreleasePoolStack::sharedPoolStack()->pushPool();
    atlas->release();
    // The atlas is destroyed by now, so if it were still registered this would call into freed
    // memory.
    CCNotificationCenter::sharedNotificationCenter()->postNotification("event_come_to_foreground");
}

}  // namespace
