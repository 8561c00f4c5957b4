// Sprites drawn alone: placement with anchor and flips, colour and opacity
// over a background, texture coordinates of regions and rotated regions,
// trimmed frames, and the empty sprite of a missing texture.
#include <vector>

#include "engine/render/CCTexture2D.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "support/sprite_test_view.h"

using namespace engine;
using namespace spritetest;
using fixtures::Image;
using fixtures::Rgba;

namespace {

// Checks what a sprite draws and the quad, rect and frame values behind it. SpriteView supplies
// the surface: a test clears it, draws one sprite and compares single pixels with the expected
// colours. Tests about coordinates skip the drawing and read the quad, using blankTexture() for a
// texture whose size alone matters. Screen positions count upwards from the bottom, while texture
// rects and v count downwards from the top, so the bottom corners of an upright quad have the
// larger v.
class SpriteTest : public SpriteView {
protected:
    // 16 × 16: red top left, green top right, blue bottom left, white bottom right.
    std::string quadrantsPng()
    {
        return writePng("quadrants.png", Image::quadrants(16, 16, kRed, kGreen, kBlue, kWhite));
    }

    // A texture of the given pixel size with no particular content.
    CCTexture2D* blankTexture(unsigned int width, unsigned int height)
    {
        // Four bytes a pixel, all zero. The buffer lives only until this method returns.
        std::vector<unsigned char> pixels(width * height * 4, 0);
        CCTexture2D* texture = new CCTexture2D();
        texture->initWithPixelData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, width, height,
            CCSize(float(width), float(height)));
        // The reference from new goes to the autorelease pool, so callers must not release the
        // texture themselves.
        texture->autorelease();
        return texture;
    }
};

// The anchor is the point of the sprite that lands on its position: with (.5, .5) the 16-pixel
// quad starts at 40 - 8 = 32 and 50 - 8 = 42, with (1, 1) at 24 and 34. Flips swap the colours
// between corners but leave the quad where it is.
TEST_F(SpriteTest, DrawsAtItsPlaceWithAnchorAndFlips)
{
    const std::string png = quadrantsPng();
    struct Case {
        const char* name;
        CCPoint anchor;
        bool flipX, flipY;
        int left, bottom;  // where the 16 × 16 quad lands for position (40, 50)
        // The colours are listed by corner on the screen after flipping, not by corner of the
        // image.
        Rgba topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {"centre anchor", CCPoint(0.5f, 0.5f), false, false, 32, 42, kRed, kGreen, kBlue, kWhite},
        {"bottom-left anchor", CCPoint(0, 0), false, false, 40, 50, kRed, kGreen, kBlue, kWhite},
        {"top-right anchor", CCPoint(1, 1), false, false, 24, 34, kRed, kGreen, kBlue, kWhite},
        {"flip x", CCPoint(0.5f, 0.5f), true, false, 32, 42, kGreen, kRed, kWhite, kBlue},
        {"flip y", CCPoint(0.5f, 0.5f), false, true, 32, 42, kBlue, kWhite, kRed, kGreen},
        {"flip both", CCPoint(0, 0), true, true, 40, 50, kWhite, kBlue, kGreen, kRed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases share one view, so what the previous case drew has to go first.
        clear();
        CCSprite* sprite = CCSprite::create(png.c_str());
        ASSERT_NE(sprite, nullptr);
        sprite->setAnchorPoint(c.anchor);
        sprite->setPosition(CCPoint(40, 50));
        sprite->setFlipX(c.flipX);
        sprite->setFlipY(c.flipY);
        EXPECT_EQ(draw(sprite), 1u);

        // Offsets 4 and 12 are the middles of the 8-pixel quadrants, far enough from their borders
        // that filtering does not mix the colours.
        EXPECT_TRUE(sameColour(pixel(c.left + 4, c.bottom + 12), c.topLeft));
        EXPECT_TRUE(sameColour(pixel(c.left + 12, c.bottom + 12), c.topRight));
        EXPECT_TRUE(sameColour(pixel(c.left + 4, c.bottom + 4), c.bottomLeft));
        EXPECT_TRUE(sameColour(pixel(c.left + 12, c.bottom + 4), c.bottomRight));
        // Just outside every edge the background stays.
        EXPECT_TRUE(sameColour(pixel(c.left - 1, c.bottom + 8), kBackground));
        // The quad covers offsets 0 to 15, so 16 and -1 are the first pixels beyond it.
        EXPECT_TRUE(sameColour(pixel(c.left + 16, c.bottom + 8), kBackground));
        EXPECT_TRUE(sameColour(pixel(c.left + 8, c.bottom - 1), kBackground));
        EXPECT_TRUE(sameColour(pixel(c.left + 8, c.bottom + 16), kBackground));
        if (HasFailure())
            ADD_FAILURE() << "view saved at " << saveView(std::string("sprite_") + c.name);
    }
}

TEST_F(SpriteTest, ColourAndOpacityOverABackground)
{
    // With and without alpha in the file: premultiplied and straight textures
    // take different blend functions and must still look the same.
    const std::string withAlpha = writePng("white_rgba.png", Image::solid(8, 8, kWhite));
    // The same white picture is stored without an alpha channel, which makes it a straight-alpha
    // texture.
    const std::string withoutAlpha =
        writePng("white_rgb.png", Image::solid(8, 8, kWhite), fixtures::PngKind::RGB);
    const Rgba background = {0, 0, 200, 255};
    struct Case {
        // The pointer refers to one of the two path strings above, which must stay alive and
        // unchanged while the cases are used.
        const char* file;
        ccColor3B colour;
        uint8_t opacity;
    } cases[] = {
        {withAlpha.c_str(), {255, 128, 0}, 255},
        {withAlpha.c_str(), {255, 255, 255}, 128},
        {withAlpha.c_str(), {0, 255, 100}, 64},
        {withoutAlpha.c_str(), {255, 128, 0}, 255},
        {withoutAlpha.c_str(), {0, 255, 100}, 64},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " opacity " << int(c.opacity));
        clear(background);
        CCSprite* sprite = CCSprite::create(c.file);
        ASSERT_NE(sprite, nullptr);
        sprite->setPosition(CCPoint(20, 20));
        sprite->setColor(c.colour);
        sprite->setOpacity(c.opacity);
        // The colour reads back as it was set, even where the quad holds it scaled by the opacity.
        EXPECT_EQ(sprite->getColor().r, c.colour.r);
        EXPECT_EQ(sprite->getColor().g, c.colour.g);
        EXPECT_EQ(sprite->getColor().b, c.colour.b);
        draw(sprite);

        const float a = c.opacity / 255.0f;
        // This is ordinary blending over the background. For colour (0, 255, 100) at opacity 64, a
        // is about .251: green comes to about 64 and blue to 25 + 150, about 175. The tolerance of
        // 3 below takes up the rounding to eight bits in the texture, the vertex colour and the
        // frame buffer.
        const Rgba expected = {uint8_t(c.colour.r * a + background.r * (1 - a)),
            uint8_t(c.colour.g * a + background.g * (1 - a)),
            uint8_t(c.colour.b * a + background.b * (1 - a)), 255};
        EXPECT_TRUE(sameColour(pixel(20, 20), expected, 3));
    }
}

TEST_F(SpriteTest, PremultipliedColourIsScaledByOpacityInTheQuad)
{
    CCSprite* sprite = CCSprite::create(writePng("white.png", Image::solid(4, 4, kWhite)).c_str());
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isOpacityModifyRGB());
    // The colour is already multiplied by its alpha, so blending must not multiply it a second
    // time.
    EXPECT_EQ(sprite->getBlendFunc().src, CC_GL_ONE);
    sprite->setOpacity(128);
    sprite->setColor(ccc3(255, 255, 255));
    const ccColor4B corner = sprite->getQuad().tl.colors;
    // White at opacity 128 is stored as 255 * 128 / 255 = 128 in each colour channel, while
    // getColor() below still gives the unscaled 255.
    EXPECT_EQ(corner.r, 128);
    EXPECT_EQ(corner.a, 128);
    EXPECT_EQ(sprite->getColor().r, 255);

    // A straight-alpha texture leaves the colour alone.
    CCSprite* straight =
        CCSprite::create(writePng("rgb.png", Image::solid(4, 4, kWhite), fixtures::PngKind::RGB).c_str());
    ASSERT_NE(straight, nullptr);
    EXPECT_FALSE(straight->isOpacityModifyRGB());
    EXPECT_EQ(straight->getBlendFunc().src, CC_GL_SRC_ALPHA);
    EXPECT_EQ(straight->getBlendFunc().dst, CC_GL_ONE_MINUS_SRC_ALPHA);
    straight->setOpacity(100);
    straight->setColor(ccc3(255, 128, 0));
    // Scaled by the opacity of 100, green would have been about 50; for this texture the blend
    // function applies the alpha instead.
    EXPECT_EQ(straight->getQuad().bl.colors.g, 128);
}

// For the rect (10, 20, 64, 32) in a 256-pixel texture, u runs from 10 / 256 = .0390625 to 74 /
// 256 = .2890625 and v from 20 / 256 = .078125 at the top to 52 / 256 = .203125 at the bottom.
// Flipping swaps the left and right u. A rotated 50 x 100 rect takes up 100 x 50 pixels in the
// texture, so going up the sprite moves along u and going right moves along v.
TEST_F(SpriteTest, TextureCoordinatesOfRegions)
{
    CCTexture2D* texture = blankTexture(256, 256);
    struct Case {
        const char* name;
        CCRect rect;
        bool rotated, flipX;
        ccTex2F bl, br, tl, tr;
    } cases[] = {
        {"region", CCRect(10, 20, 64, 32), false, false, {0.0390625f, 0.203125f}, {0.2890625f, 0.203125f},
            {0.0390625f, 0.078125f}, {0.2890625f, 0.078125f}},
        {"region flipped", CCRect(10, 20, 64, 32), false, true, {0.2890625f, 0.203125f},
            {0.0390625f, 0.203125f}, {0.2890625f, 0.078125f}, {0.0390625f, 0.078125f}},
        {"rotated", CCRect(0, 0, 50, 100), true, false, {0, 0}, {0, 50 / 256.0f}, {100 / 256.0f, 0},
            {100 / 256.0f, 50 / 256.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        ASSERT_NE(sprite, nullptr);
        sprite->setFlipX(c.flipX);
        // The untrimmed size equals the rect's own size, so no trimming offset comes into play.
        sprite->setTextureRect(c.rect, c.rotated, c.rect.size);
        const ccV3F_C4B_T2F_Quad q = sprite->getQuad();
        // Both arrays use the order bottom left, bottom right, top left, top right, which is what
        // the corner number in a failure message refers to.
        const ccTex2F actual[4] = {q.bl.texCoords, q.br.texCoords, q.tl.texCoords, q.tr.texCoords};
        const ccTex2F expected[4] = {c.bl, c.br, c.tl, c.tr};
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(actual[i].u, expected[i].u) << "corner " << i;
            EXPECT_FLOAT_EQ(actual[i].v, expected[i].v) << "corner " << i;
        }
    }
    // A plain rectangle afterwards clears the rotated flag.
    CCSprite* sprite = CCSprite::createWithTexture(texture);
    sprite->setTextureRect(CCRect(0, 0, 50, 100), true, CCSize(50, 100));
    sprite->setTextureRect(CCRect(0, 0, 50, 100));
    EXPECT_FALSE(sprite->isTextureRectRotated());
}

// The texture coordinates are those of the rect last applied, measured in
// the texture of that moment: a new texture, a rect set without applying it
// or a flip without a texture leave them as they are.
TEST_F(SpriteTest, TextureCoordinatesStayUntilARectIsApplied)
{
    // Two opposite corners are enough to describe an unrotated rect. The texture sides here are
    // powers of two, so the quotients are exact and can be compared without a tolerance.
    auto coords = [](CCSprite* sprite) {
        const ccV3F_C4B_T2F_Quad q = sprite->getQuad();
        return std::vector<float> {q.bl.texCoords.u, q.bl.texCoords.v, q.tr.texCoords.u, q.tr.texCoords.v};
    };
    using Coords = std::vector<float>;
    CCTexture2D* big = blankTexture(256, 256);
    CCTexture2D* small = blankTexture(128, 64);
    CCSprite* sprite = CCSprite::createWithTexture(big, CCRect(32, 64, 64, 32));
    ASSERT_NE(sprite, nullptr);
    // The rect spans 32 to 96 across and 64 to 96 down, divided by 256; the bottom edge, 96 / 256
    // = .375, comes first.
    const Coords inBig = {0.125f, 0.375f, 0.375f, 0.25f};
    EXPECT_EQ(coords(sprite), inBig);

    sprite->setTexture(small);
    EXPECT_EQ(coords(sprite), inBig);
    sprite->setTextureRect(CCRect(32, 32, 64, 32));
    // Here the width is divided by 128 and the height by 64, so the bottom edge at 32 + 32 = 64
    // gives exactly 1.
    const Coords inSmall = {0.25f, 1.0f, 0.75f, 0.5f};
    EXPECT_EQ(coords(sprite), inSmall);
    sprite->setTexture(big);
    EXPECT_EQ(coords(sprite), inSmall);
    // The small texture is put back because the rects applied next are measured in it.
    sprite->setTexture(small);

    // The vertex rect alone moves the corners, not the texture coordinates;
    // a rect applied alone changes only those.
    sprite->setVertexRect(CCRect(0, 0, 16, 16));
    EXPECT_EQ(coords(sprite), inSmall);
    EXPECT_FLOAT_EQ(sprite->getQuad().tr.vertices.x - sprite->getQuad().bl.vertices.x, 16);
    // This call leaves the vertices alone: the quad stays 16 wide although the new rect is 64
    // wide.
    sprite->applyTextureCoords(CCRect(0, 0, 64, 32));
    EXPECT_EQ(coords(sprite), (Coords {0.0f, 0.5f, 0.5f, 0.0f}));
    EXPECT_FLOAT_EQ(sprite->getQuad().tr.vertices.x - sprite->getQuad().bl.vertices.x, 16);
    sprite->setTextureRect(CCRect(0, 0, 16, 16));
    EXPECT_EQ(coords(sprite), (Coords {0.0f, 0.25f, 0.125f, 0.0f}));

    // Without a texture nothing is measured: flips and rects keep them.
    sprite->setTextureRect(CCRect(32, 32, 64, 32));
    sprite->setTexture(nullptr);
    EXPECT_EQ(coords(sprite), inSmall);
    // The flip is stored but cannot reach the coordinates while there is no texture. It shows once
    // a texture is set and a rect applied: u then runs from .75 to .25.
    sprite->setFlipX(true);
    sprite->setTextureRect(CCRect(0, 0, 8, 8));
    EXPECT_EQ(coords(sprite), inSmall);
    sprite->setTexture(small);
    sprite->setTextureRect(CCRect(32, 32, 64, 32));
    EXPECT_EQ(coords(sprite), (Coords {0.75f, 1.0f, 0.25f, 0.5f}));

    // A frame of another texture shows its own rect.
    sprite->setFlipX(false);
    // The frame brings its own texture, so its rect is measured in the 256-pixel one and not in
    // the small one in use until now.
    sprite->setDisplayFrame(CCSpriteFrame::createWithTexture(big, CCRect(32, 64, 64, 32)));
    EXPECT_EQ(coords(sprite), inBig);
}

// A blend function and an atlas index read back as set, whatever their size.
TEST_F(SpriteTest, BlendFunctionAndAtlasIndexReadBackAsSet)
{
    CCSprite* sprite = CCSprite::createWithTexture(blankTexture(8, 8));
    ASSERT_NE(sprite, nullptr);
    // The values lie on both sides of the 16-bit limit: 0x10000 or 0xFFFFFFFF would come back
    // changed if a factor were cut to 16 bits.
    const ccBlendFunc funcs[] = {{CC_GL_SRC_ALPHA, CC_GL_ONE}, {0x8001, 0x8004}, {0x10000, 0x302},
        {1, 0xFFFFFFFFu}, {0xFFFF, 0xFFFF}, {0, 0}};
    for (const ccBlendFunc& func : funcs) {
        sprite->setBlendFunc(func);
        EXPECT_EQ(sprite->getBlendFunc().src, func.src);
        EXPECT_EQ(sprite->getBlendFunc().dst, func.dst);
    }
    // A sprite that no batch has taken in starts with the index that stands for none.
    EXPECT_EQ(sprite->getAtlasIndex(), kCCSpriteIndexNone);
    // The list crosses the 16-bit limit at 0xFFFF, goes on to 70000 and to the none value, and
    // ends with 5 to show that an ordinary index can follow none.
    for (unsigned int index : {0u, 16383u, 0xFFFDu, 0xFFFEu, 0xFFFFu, 70000u, kCCSpriteIndexNone, 5u}) {
        sprite->setAtlasIndex(index);
        EXPECT_EQ(sprite->getAtlasIndex(), index);
    }
}

// The offset is the frame's own offset plus half of what was trimmed: 5 + (100 - 60) / 2 = 25
// across and -3 + (100 - 40) / 2 = 27 up. Adding the kept size puts the top right corner at 85 and
// 67. A flip in x negates the frame's offset, so x becomes -5 + 20 = 15 while y stays.
TEST_F(SpriteTest, TrimmedFrameIsPlacedInsideItsUntrimmedBox)
{
    CCTexture2D* texture = blankTexture(128, 128);
    // Untrimmed 100 × 100, the kept 60 × 40 picture sits (5, -3) from the centre.
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(
        texture, CCRect(0, 0, 60, 40), false, CCPoint(5, -3), CCSize(100, 100));
    CCSprite* sprite = CCSprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_FLOAT_EQ(sprite->getContentSize().width, 100);
    EXPECT_FLOAT_EQ(sprite->getOffsetPosition().x, 25);
    EXPECT_FLOAT_EQ(sprite->getOffsetPosition().y, 27);
    EXPECT_FLOAT_EQ(sprite->getQuad().tr.vertices.x, 85);
    EXPECT_FLOAT_EQ(sprite->getQuad().tr.vertices.y, 67);
    sprite->setFlipX(true);
    EXPECT_FLOAT_EQ(sprite->getOffsetPosition().x, 15);
    EXPECT_FLOAT_EQ(sprite->getOffsetPosition().y, 27);

    // What the sprite shows reads back as an equal frame.
    sprite->setFlipX(false);
    CCSpriteFrame* shown = sprite->displayFrame();
    EXPECT_TRUE(sprite->isFrameDisplayed(shown));
    EXPECT_TRUE(sprite->isFrameDisplayed(frame));
    EXPECT_FLOAT_EQ(shown->getOriginalSizeInPixels().height, 100);
    // Moving the rect by a single point is enough for the original frame to stop counting as
    // displayed.
    sprite->setTextureRect(CCRect(1, 0, 60, 40), false, CCSize(100, 100));
    EXPECT_FALSE(sprite->isFrameDisplayed(frame));
}

// The rect and offset objects handed out are the sprite's own: a caller
// holding one sees the later changes.
TEST_F(SpriteTest, RectAndOffsetHandedOutFollowLaterChanges)
{
    CCSprite* sprite = CCSprite::createWithTexture(blankTexture(64, 64), CCRect(0, 0, 60, 40));
    ASSERT_NE(sprite, nullptr);
    // These are references and not copies, so the checks below look at the sprite's current values
    // without asking for them again.
    const CCRect& rect = sprite->getTextureRect();
    const CCPoint& offset = sprite->getOffsetPosition();
    EXPECT_TRUE(rect.equals(CCRect(0, 0, 60, 40)));
    EXPECT_EQ(&sprite->getTextureRect(), &rect);

    // The offset centres the rect in the untrimmed size: (30 - 20) / 2 = 5 and (30 - 10) / 2 = 10.
    sprite->setTextureRect(CCRect(4, 8, 20, 10), false, CCSize(30, 30));
    EXPECT_TRUE(rect.equals(CCRect(4, 8, 20, 10)));
    EXPECT_FLOAT_EQ(offset.x, 5);
    EXPECT_FLOAT_EQ(offset.y, 10);
    // The vertex rect is the same object as the texture rect handed out above, so this call
    // replaces its values, yet it does not work out a new offset.
    sprite->setVertexRect(CCRect(1, 2, 3, 4));
    EXPECT_TRUE(rect.equals(CCRect(1, 2, 3, 4)));
    EXPECT_FLOAT_EQ(offset.x, 5);
    // A new content size leaves the offset (and so the corners) where it is
    // until a rect is applied.
    sprite->setContentSize(CCSize(50, 50));
    EXPECT_FLOAT_EQ(offset.x, 5);
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.vertices.x, 5);
    // Applying a rect brings the offset up to date, (40 - 20) / 2 = 10 and (40 - 10) / 2 = 15, and
    // the bottom left corner moves with it.
    sprite->setTextureRect(CCRect(4, 8, 20, 10), false, CCSize(40, 40));
    EXPECT_FLOAT_EQ(offset.x, 10);
    EXPECT_FLOAT_EQ(offset.y, 15);
    EXPECT_FLOAT_EQ(sprite->getQuad().bl.vertices.y, 15);
}

TEST_F(SpriteTest, MissingTextureGivesAnEmptySpriteThatDrawsNothing)
{
    // The three ways to end up without a texture must behave alike, including the one that asks
    // for a rect with an area.
    CCSprite* made[] = {CCSprite::createWithTexture(nullptr), CCSprite::create(),
        CCSprite::createWithTexture(nullptr, CCRect(0, 0, 20, 20))};
    for (CCSprite* sprite : made) {
        ASSERT_NE(sprite, nullptr);
        EXPECT_EQ(sprite->getTexture(), nullptr);
        EXPECT_EQ(sprite->getBlendFunc().src, CC_GL_ONE);
        EXPECT_TRUE(sprite->isOpacityModifyRGB());
        // The position is inside the view, so anything drawn by mistake would reach the pixel
        // tested below.
        sprite->setPosition(CCPoint(30, 30));
        clear();
        EXPECT_EQ(draw(sprite), 0u);
        EXPECT_TRUE(sameColour(pixel(30, 30), kBackground));
    }
    EXPECT_FLOAT_EQ(made[0]->getContentSize().width, 0);
    // A texture object that holds no image is nothing to bind either.
    CCTexture2D* blank = new CCTexture2D();
    CCSprite* unfilled = CCSprite::createWithTexture(blank, CCRect(0, 0, 20, 20));
    // This gives up the test's own reference once the sprite has been made; from here on the
    // texture is left to the sprite.
    blank->release();
    ASSERT_NE(unfilled, nullptr);
    unfilled->setPosition(CCPoint(30, 30));
    EXPECT_EQ(draw(unfilled), 0u);
    // Asking for a picture or frame that cannot be found gives null, unlike asking for a sprite
    // without any texture, which gives an empty one.
    EXPECT_EQ(CCSprite::create(dir.file("absent.png").c_str()), nullptr);
    EXPECT_EQ(CCSprite::createWithSpriteFrame(nullptr), nullptr);
    EXPECT_EQ(CCSprite::createWithSpriteFrameName("no such frame"), nullptr);
}

TEST_F(SpriteTest, TexturesAreSharedThroughTheCacheByPath)
{
    const std::string png = quadrantsPng();
    CCSprite* a = CCSprite::create(png.c_str());
    // Rects count from the top left of the image, so x = 8, y = 0 picks the right half of the
    // upper row.
    CCSprite* b = CCSprite::create(png.c_str(), CCRect(8, 0, 8, 8));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // The same path must give the same texture object, whether the whole image or a region is
    // asked for.
    EXPECT_EQ(a->getTexture(), b->getTexture());
    // The region is the top-right quadrant.
    b->setAnchorPoint(CCPoint(0, 0));
    b->setPosition(CCPoint(10, 10));
    draw(b);
    // The region covers pixels 10 to 17 on both axes, so (14, 14) is in its middle.
    EXPECT_TRUE(sameColour(pixel(14, 14), kGreen));
}

}  // namespace
