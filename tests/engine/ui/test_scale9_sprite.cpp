// The nine-slice sprite: the nine piece rectangles of plain and rotated
// images (default thirds, per-edge insets, explicit insets), the lazy layout
// with its scales and positions, rebuilds and what they keep, the bounds
// kept with insets or sizes that do not fit, and the pixels drawn: corners
// unscaled, edges and centre stretched, all in one draw call.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/CCTexture2D.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/ui/CCScale9Sprite.h"
#include "support/sprite_test_view.h"

using namespace engine;
using namespace engine::extension;
using namespace spritetest;
using fixtures::Image;
using fixtures::Rgba;

namespace {

// The shared colours and these two give nineCells nine different colours, so a piece that shows
// the wrong part of the image is caught by its colour alone.
const Rgba kOrange = {255, 128, 0, 255};
const Rgba kGrey = {128, 128, 128, 255};

// Piece order of the tables below.
enum { TL, T, TR, L, C, R, BL, B, BR };

// Lists the pieces in the order of the enum above, top row first. Every table of nine rectangles
// or layouts in this file is indexed the same way, so a change to one order must be made to both
// and to the tables.
std::vector<CCSprite*> piecesOf(CCScale9Sprite* sprite)
{
    return {sprite->getTopLeft(), sprite->getTop(), sprite->getTopRight(), sprite->getLeft(),
        sprite->getCentre(), sprite->getRight(), sprite->getBottomLeft(), sprite->getBottom(),
        sprite->getBottomRight()};
}

std::string text(const CCRect& r)
{
    return "(" + std::to_string(r.origin.x) + ", " + std::to_string(r.origin.y) + ", " +
        std::to_string(r.size.width) + ", " + std::to_string(r.size.height) + ")";
}

::testing::AssertionResult sameRect(const CCRect& actual, const CCRect& expected)
{
    // Thirds such as 50 / 3 have no exact float value, and the sprite may reach them by other
    // steps than the table does, so a thousandth of a point of difference is allowed on each of
    // the four numbers.
    auto near = [](float a, float b) { return std::fabs(a - b) < 1e-3f; };
    if (near(actual.origin.x, expected.origin.x) && near(actual.origin.y, expected.origin.y) &&
        near(actual.size.width, expected.size.width) && near(actual.size.height, expected.size.height))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << text(actual) << ", expected " << text(expected);
}

// A picture of nine cells, rows top first: red, green, blue / yellow,
// white, cyan / magenta, orange, grey; each cell w × h.
Image nineCells(int w, int h)
{
    // Indexed [row][column] with the top row first, as the rows of the image run. expectRegions
    // lists the same colours bottom row first because it reads the screen, where y grows upward.
    const Rgba cells[3][3] = {{kRed, kGreen, kBlue}, {kYellow, kWhite, kCyan}, {kMagenta, kOrange, kGrey}};
    Image image = Image::solid(3 * w, 3 * h, kBackground);
    // Integer division picks the cell: with h = 8, y = 15 still gives row 1 and y = 16 starts row
    // 2.
    for (int y = 0; y < 3 * h; ++y)
        for (int x = 0; x < 3 * w; ++x)
            image.set(x, y, cells[y / h][x / w]);
    return image;
}

// Adds texture making and the checks for pieces, layout and pixels to the sprite view. The checks
// fetch the nine pieces anew on each call, so they also hold after a rebuild.
class Scale9Test : public SpriteView {
protected:
    CCTexture2D* texture(const std::string& name, const Image& image)
    {
        // The image takes the way of a real asset: written as a PNG, then loaded by its path
        // through the shared cache. The check below is EXPECT and not ASSERT because ASSERT
        // returns without a value and so works only in void functions.
        CCTexture2D* made = CCTextureCache::sharedTextureCache()->addImage(writePng(name, image).c_str());
        EXPECT_NE(made, nullptr) << name;
        return made;
    }
    // A plain sheet for the tests that look at numbers and not at pixels. At 256 × 256 it holds
    // the largest rectangle used, a rotated 50 × 40 frame at (100, 200) that reaches down to y =
    // 250.
    CCTexture2D* blank() { return texture("blank.png", Image::solid(256, 256, kWhite)); }

    // The array reference fixes the length at nine, so a table with a missing piece does not
    // compile with fewer slots. Rectangles are in texture coordinates, with the width and height
    // as the picture is shown even when it is stored rotated.
    void expectPieces(CCScale9Sprite* sprite, const CCRect (&rects)[9], bool rotated)
    {
        const std::vector<CCSprite*> pieces = piecesOf(sprite);
        const char* names[] = {"TL", "T", "TR", "L", "C", "R", "BL", "B", "BR"};
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(names[i]);
            // Leaves the helper at the first missing piece, since the lines below dereference it.
            ASSERT_NE(pieces[i], nullptr);
            EXPECT_TRUE(sameRect(pieces[i]->getTextureRect(), rects[i]));
            EXPECT_EQ(pieces[i]->isTextureRectRotated(), rotated);
            // All nine must hang under the one batch node; that is what lets them go out in a
            // single draw call.
            EXPECT_EQ(pieces[i]->getParent(), sprite->getBatchNode());
        }
    }

    // Expected layout: positions and scales per piece.
    struct Placed {
        float x, y, scaleX, scaleY;
    };
    // Call it after draw: the layout is only worked out then, and before that the pieces still
    // have their earlier scales and positions. With the anchor at (0, 0), which is checked too,
    // each position is the lower left corner of its piece.
    void expectLayout(CCScale9Sprite* sprite, const Placed (&placed)[9])
    {
        const std::vector<CCSprite*> pieces = piecesOf(sprite);
        for (int i = 0; i < 9; ++i) {
            SCOPED_TRACE(i);
            EXPECT_FLOAT_EQ(pieces[i]->getPosition().x, placed[i].x);
            EXPECT_FLOAT_EQ(pieces[i]->getPosition().y, placed[i].y);
            EXPECT_FLOAT_EQ(pieces[i]->getScaleX(), placed[i].scaleX);
            EXPECT_FLOAT_EQ(pieces[i]->getScaleY(), placed[i].scaleY);
            EXPECT_TRUE(pieces[i]->getAnchorPoint().equals(CCPoint(0, 0)));
        }
    }

    // The nine regions of a sprite drawn with its origin at (10, 10), its
    // corners cw × ch and its size w × h: each region's colour is checked a
    // few pixels inside its edges, where stretching does not blend texels.
    void expectRegions(float w, float h, float cw, float ch)
    {
        // The four borders along each axis. For w = 100 and cw = 10 they are 10, 20, 100 and 110,
        // so column 1 covers 20 up to but not including 100.
        const float xs[4] = {10, 10 + cw, 10 + w - cw, 10 + w};
        const float ys[4] = {10, 10 + ch, 10 + h - ch, 10 + h};
        // Rows bottom first here.
        const Rgba colours[3][3] = {
            {kMagenta, kOrange, kGrey}, {kYellow, kWhite, kCyan}, {kRed, kGreen, kBlue}};
        for (int row = 0; row < 3; ++row) {
            for (int column = 0; column < 3; ++column) {
                const bool stretchedX = column == 1, stretchedY = row == 1;
                // At a stretch of 8 one texel covers 8 pixels, and a linear filter blends up to
                // half of that, 4 pixels, on each side of a seam. Corners are drawn at scale 1, so
                // they are checked right up to their edges.
                const int inX = stretchedX ? 4 : 0, inY = stretchedY ? 4 : 0;
                // The right border belongs to the next region, hence the - 1. A stretched column
                // from 20 to 100 is read at 24 and 95, a left corner from 10 to 20 at 10 and 19.
                const int x0 = int(xs[column]) + inX, x1 = int(xs[column + 1]) - 1 - inX;
                const int y0 = int(ys[row]) + inY, y1 = int(ys[row + 1]) - 1 - inY;
                for (int x : {x0, x1})
                    for (int y : {y0, y1})
                        EXPECT_TRUE(sameColour(pixel(x, y), colours[row][column]))
                            << "region " << row << ", " << column << " at " << x << ", " << y;
            }
        }
        // Outside stays clear.
        EXPECT_TRUE(sameColour(pixel(9, 9), kBackground));
        // The regions end just before 10 + w and 10 + h, so this is the first pixel past the upper
        // right corner.
        EXPECT_TRUE(sameColour(pixel(int(10 + w), int(10 + h)), kBackground));
    }
};

}  // namespace

TEST_F(Scale9Test, PlainImageIsCutIntoThirdsAndStretchedAroundItsCorners)
{
    CCScale9Sprite* sprite = new CCScale9Sprite();
    ASSERT_TRUE(sprite->initFromFile(writePng("nine.png", nineCells(10, 10)).c_str()));
    sprite->autorelease();

    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(30, 30)));
    EXPECT_TRUE(sprite->sourceSize().equals(CCSize(30, 30)));
    EXPECT_TRUE(sprite->desiredSize().equals(CCSize(30, 30)));
    EXPECT_TRUE(sprite->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
    EXPECT_TRUE(sprite->sliceInsets().equals(ccZeroRect));
    // No insets were given, so sliceInsets stays zero while the effective insets report the middle
    // third that is really used: 30 / 3 = 10 on each side.
    EXPECT_TRUE(sameRect(sprite->getEffectiveCapInsets(), CCRect(10, 10, 10, 10)));
    // Texture rectangles count y downward from the top of the image, so the top row has y = 0 here
    // but y = 20 in the layout table below, where y grows upward.
    const CCRect thirds[9] = {CCRect(0, 0, 10, 10), CCRect(10, 0, 10, 10), CCRect(20, 0, 10, 10),
        CCRect(0, 10, 10, 10), CCRect(10, 10, 10, 10), CCRect(20, 10, 10, 10), CCRect(0, 20, 10, 10),
        CCRect(10, 20, 10, 10), CCRect(20, 20, 10, 10)};
    expectPieces(sprite, thirds, false);
    // The centre is at z 0, the edge checked here at 1 and the corner at 2, so a corner is drawn
    // over what it overlaps. The tags are part of the contract as well and are pinned for three
    // pieces.
    EXPECT_EQ(sprite->getCentre()->getZOrder(), 0);
    EXPECT_EQ(sprite->getCentre()->getTag(), 0);
    EXPECT_EQ(sprite->getTop()->getZOrder(), 1);
    EXPECT_EQ(sprite->getBottom()->getTag(), 4);
    EXPECT_EQ(sprite->getBottomLeft()->getZOrder(), 2);
    EXPECT_EQ(sprite->getBottomLeft()->getTag(), 8);
    EXPECT_EQ(sprite->getBatchNode()->getParent(), sprite);

    // At its own size every piece sits edge to edge at scale 1.
    draw(sprite);
    const Placed own[9] = {{0, 20, 1, 1}, {10, 20, 1, 1}, {20, 20, 1, 1}, {0, 10, 1, 1}, {10, 10, 1, 1},
        {20, 10, 1, 1}, {0, 0, 1, 1}, {10, 0, 1, 1}, {20, 0, 1, 1}};
    expectLayout(sprite, own);

    // Sizes change nothing until the next draw; then one layout for the last.
    sprite->setContentSize(CCSize(50, 50));
    sprite->setContentSize(CCSize(100, 40));
    // The centre still has the scale of the last draw, which shows that setContentSize only marks
    // the layout as out of date.
    EXPECT_FLOAT_EQ(sprite->getCentre()->getScaleX(), 1);
    sprite->setAnchorPoint(CCPoint(0, 0));
    sprite->setPosition(CCPoint(10, 10));
    clear();
    // Nine pieces but one draw call, as they share a texture and a batch node.
    EXPECT_EQ(draw(sprite), 1u);
    // The corners keep 10 points each, so the middle column has 100 - 20 = 80 points for 10
    // texels, scale 8, and the middle row 40 - 20 = 20 points, scale 2. The right column starts at
    // 100 - 10 = 90.
    const Placed stretched[9] = {{0, 30, 1, 1}, {10, 30, 8, 1}, {90, 30, 1, 1}, {0, 10, 1, 2}, {10, 10, 8, 2},
        {90, 10, 1, 2}, {0, 0, 1, 1}, {10, 0, 8, 1}, {90, 0, 1, 1}};
    expectLayout(sprite, stretched);
    expectRegions(100, 40, 10, 10);
    if (HasFailure())
        ADD_FAILURE() << saveView("scale9_plain");
}

TEST_F(Scale9Test, RotatedFrameIsCutAsItIsShown)
{
    // A 30 × 24 picture of 10 × 8 cells stored turned into 24 × 30 pixels at
    // (8, 4) of a sheet: up in the picture runs along x of the sheet, right
    // along y.
    const Image shown = nineCells(10, 8);
    // The rest of the sheet is transparent, so a piece cut outside the stored picture does not
    // match any cell colour.
    Image sheet = Image::solid(64, 64, Rgba {0, 0, 0, 0});
    for (int c = 0; c < 30; ++c)
        for (int r = 0; r < 24; ++r)
            sheet.set(8 + r, 4 + c, shown.at(c, 23 - r));
    // The frame rectangle gives its origin in the sheet but its size as shown, 30 × 24, although
    // the stored area is 24 wide and 30 high. The flag tells the sprite to swap them.
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(
        texture("sheet.png", sheet), CCRect(8, 4, 30, 24), true, CCPoint(0, 0), CCSize(30, 24));
    CCScale9Sprite* sprite = CCScale9Sprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isImageRotated());
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(30, 24)));
    // Default thirds of a rotated image: (x + h/3, y + w/3, w/3, h/3).
    EXPECT_TRUE(sameRect(sprite->getEffectiveCapInsets(), CCRect(16, 14, 10, 8)));
    // The top row lies furthest along x of the sheet, at 8 + 24 - 8 = 24, and the bottom row at 8.
    // Going right in the picture adds 10 to y, so the centre is at (8 + 8, 4 + 10).
    const CCRect pieces[9] = {CCRect(24, 4, 10, 8), CCRect(24, 14, 10, 8), CCRect(24, 24, 10, 8),
        CCRect(16, 4, 10, 8), CCRect(16, 14, 10, 8), CCRect(16, 24, 10, 8), CCRect(8, 4, 10, 8),
        CCRect(8, 14, 10, 8), CCRect(8, 24, 10, 8)};
    expectPieces(sprite, pieces, true);

    sprite->setContentSize(CCSize(100, 40));
    sprite->setAnchorPoint(CCPoint(0, 0));
    sprite->setPosition(CCPoint(10, 10));
    EXPECT_EQ(draw(sprite), 1u);
    // The cells are 8 high, so the middle row has 40 - 16 = 24 points for 8 texels, scale 3.
    // Positions and scales are those of an upright image; the rotation affects only the texture
    // rectangles.
    const Placed stretched[9] = {{0, 32, 1, 1}, {10, 32, 8, 1}, {90, 32, 1, 1}, {0, 8, 1, 3}, {10, 8, 8, 3},
        {90, 8, 1, 3}, {0, 0, 1, 1}, {10, 0, 8, 1}, {90, 0, 1, 1}};
    expectLayout(sprite, stretched);
    expectRegions(100, 40, 10, 8);
    if (HasFailure())
        ADD_FAILURE() << saveView("scale9_rotated");
}

TEST_F(Scale9Test, PerEdgeInsetsCutPlainAndRotatedImages)
{
    CCTexture2D* sheet = blank();
    struct Case {
        const char* name;
        bool rotated;
        // The centre left by insets of 5, 6, 7 and 8 is 50 - 12 = 38 by 40 - 14 = 26 in both
        // cases. Plain, it starts at 100 + left, 200 + top; rotated, x runs up the picture, so it
        // starts at 100 + bottom, 200 + left.
        CCRect caps;
        CCRect pieces[9];
        // At this size the middle column gets 100 - 5 - 7 = 88 points for 38 texels. The height
        // equals the image's 40, so the vertical scales stay 1. Both cases share the numbers
        // because the layout does not depend on the rotation.
        Placed layout[9];  // at 100 × 40
    } cases[] = {
        {"plain", false, CCRect(105, 206, 38, 26),
            {CCRect(100, 200, 5, 6), CCRect(105, 200, 38, 6), CCRect(143, 200, 7, 6), CCRect(100, 206, 5, 26),
                CCRect(105, 206, 38, 26), CCRect(143, 206, 7, 26), CCRect(100, 232, 5, 8),
                CCRect(105, 232, 38, 8), CCRect(143, 232, 7, 8)},
            {{0, 34, 1, 1}, {5, 34, 88 / 38.0f, 1}, {93, 34, 1, 1}, {0, 8, 1, 1}, {5, 8, 88 / 38.0f, 1},
                {93, 8, 1, 1}, {0, 0, 1, 1}, {5, 0, 88 / 38.0f, 1}, {93, 0, 1, 1}}},
        {"rotated", true, CCRect(108, 205, 38, 26),
            {CCRect(134, 200, 5, 6), CCRect(134, 205, 38, 6), CCRect(134, 243, 7, 6), CCRect(108, 200, 5, 26),
                CCRect(108, 205, 38, 26), CCRect(108, 243, 7, 26), CCRect(100, 200, 5, 8),
                CCRect(100, 205, 38, 8), CCRect(100, 243, 7, 8)},
            {{0, 34, 1, 1}, {5, 34, 88 / 38.0f, 1}, {93, 34, 1, 1}, {0, 8, 1, 1}, {5, 8, 88 / 38.0f, 1},
                {93, 8, 1, 1}, {0, 0, 1, 1}, {5, 0, 88 / 38.0f, 1}, {93, 0, 1, 1}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(
            sheet, CCRect(100, 200, 50, 40), c.rotated, CCPoint(0, 0), CCSize(50, 40));
        CCScale9Sprite* sprite = CCScale9Sprite::createWithSpriteFrame(frame);
        ASSERT_NE(sprite, nullptr);
        // Four different values, so that two edges mixed up cannot cancel out. The setters work
        // one edge at a time, and only the result after the last one is checked.
        sprite->setLeftSlice(5);
        sprite->setTopSlice(6);
        sprite->setRightSlice(7);
        sprite->setBottomSlice(8);
        EXPECT_FLOAT_EQ(sprite->leftSlice(), 5);
        EXPECT_FLOAT_EQ(sprite->bottomSlice(), 8);
        EXPECT_TRUE(sameRect(sprite->sliceInsets(), c.caps));
        EXPECT_TRUE(sameRect(sprite->getEffectiveCapInsets(), c.caps));
        expectPieces(sprite, c.pieces, c.rotated);
        sprite->setDesiredSize(CCSize(100, 40));
        draw(sprite);
        expectLayout(sprite, c.layout);

        // All four back at 0: the default thirds again, at the kept size.
        sprite->setLeftSlice(0);
        sprite->setTopSlice(0);
        sprite->setRightSlice(0);
        sprite->setBottomSlice(0);
        EXPECT_TRUE(sprite->sliceInsets().equals(ccZeroRect));
        // In the rotated case a third of the shown height, 40 / 3, moves along x and a third of
        // the width, 50 / 3, along y, while the size keeps width before height.
        const CCRect thirds = c.rotated ? CCRect(100 + 40 / 3.0f, 200 + 50 / 3.0f, 50 / 3.0f, 40 / 3.0f)
                                        : CCRect(100 + 50 / 3.0f, 200 + 40 / 3.0f, 50 / 3.0f, 40 / 3.0f);
        EXPECT_TRUE(sameRect(sprite->getEffectiveCapInsets(), thirds));
        EXPECT_TRUE(sprite->getContentSize().equals(CCSize(100, 40)));
    }
}

TEST_F(Scale9Test, RebuildsKeepOrResetWhatTheyShould)
{
    CCTexture2D* sheet = blank();
    CCScale9Sprite* sprite = new CCScale9Sprite();
    sprite->autorelease();
    EXPECT_EQ(sprite->getOpacity(), 0);  // as constructed

    // The first build leaves the pieces as sprites start; later builds carry
    // the stored colour and opacity over.
    sprite->setOpacity(90);
    sprite->setColor(ccColor3B {1, 2, 3});
    // The cap rectangle is the third argument, after the image rectangle, and gives the same
    // thirds as the default would. The batch node has room for the nine pieces.
    ASSERT_TRUE(sprite->initFromBatchNode(
        CCSpriteBatchNode::createWithTexture(sheet, 9), CCRect(0, 0, 30, 30), CCRect(10, 10, 10, 10)));
    EXPECT_EQ(sprite->getCentre()->getOpacity(), 255);
    EXPECT_EQ(sprite->getCentre()->getColor().r, 255);
    // New insets build the pieces again, and this is the point where the opacity and colour stored
    // before the first build reach them.
    sprite->setSliceInsets(CCRect(5, 5, 20, 20));
    EXPECT_EQ(sprite->getCentre()->getOpacity(), 90);
    EXPECT_EQ(sprite->getTopLeft()->getColor().b, 3);
    // With pieces in place the setter reaches them at once, without a rebuild or a draw.
    sprite->setOpacity(40);
    EXPECT_EQ(sprite->getBottomRight()->getOpacity(), 40);
    sprite->setOpacityModifyRGB(true);
    EXPECT_TRUE(sprite->getTop()->isOpacityModifyRGB());

    // setSliceInsets keeps the size; a rebuild resets the desired size.
    sprite->setDesiredSize(CCSize(120, 44));
    EXPECT_TRUE(sprite->desiredSize().equals(CCSize(120, 44)));
    // The rebuild puts the desired size back to the image's 30 × 30, yet the content size stays at
    // 120 × 44. Code that needs the size on screen has to read the content size.
    sprite->setSliceInsets(CCRect(10, 10, 10, 10));
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(120, 44)));
    EXPECT_TRUE(sprite->desiredSize().equals(CCSize(30, 30)));

    // replaceSpriteFrame takes the frame's size and clears the per-edge insets.
    sprite->setLeftSlice(3);
    sprite->replaceSpriteFrame(CCSpriteFrame::createWithTexture(sheet, CCRect(40, 50, 60, 24)));
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(60, 24)));
    EXPECT_FLOAT_EQ(sprite->leftSlice(), 0);
    EXPECT_TRUE(sprite->sliceInsets().equals(ccZeroRect));
    // Thirds of the new 60 × 24 rectangle, in sheet coordinates: 40 + 60 / 3 = 60 and 50 + 24 / 3
    // = 58.
    EXPECT_TRUE(sameRect(sprite->getEffectiveCapInsets(), CCRect(60, 58, 20, 8)));
    // After several rebuilds there are still nine pieces in one batch node: old ones must not pile
    // up beside the new.
    EXPECT_EQ(sprite->getBatchNode()->getChildrenCount(), 9u);
    EXPECT_EQ(sprite->getChildrenCount(), 1u);
    EXPECT_EQ(sprite->getCentre()->getOpacity(), 40);
}

TEST_F(Scale9Test, InsetsOrSizesThatDoNotFitLayOutWithoutNegativeOrNaN)
{
    CCTexture2D* sheet = blank();
    struct Case {
        const char* name;
        bool rotated;
        // An empty rectangle means that the per-edge values are used instead. If those are 0 too,
        // as in the two cases about sizes, the default thirds apply.
        CCRect insets;
        float left, top, right, bottom;  // per-edge, used when insets is zero
        // The image is 60 × 30. Insets of 40 + 40 exceed its width and 30 + 30 its height; at size
        // 10 × 4 the default corners, 20 + 20 by 10 + 10, do not fit either. The empty centre
        // leaves 100 - 20 - 40 = 40 points to fill from 0 texels, where a plain division would
        // give infinity.
        CCSize size;
    } cases[] = {
        {"per-edge insets wider than the image", false, CCRect(), 40, 0, 40, 0, CCSize(100, 40)},
        {"per-edge insets taller than the rotated image", true, CCRect(), 0, 30, 0, 30, CCSize(100, 40)},
        {"insets beyond the image", false, CCRect(0, 0, 500, 500), 0, 0, 0, 0, CCSize(100, 40)},
        {"insets before the image", true, CCRect(-50, -50, 10, 10), 0, 0, 0, 0, CCSize(100, 40)},
        {"size below the corners", false, CCRect(), 0, 0, 0, 0, CCSize(10, 4)},
        {"no size at all", true, CCRect(), 0, 0, 0, 0, CCSize(0, 0)},
        {"empty centre", false, CCRect(20, 20, 0, 0), 0, 0, 0, 0, CCSize(100, 40)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(
            sheet, CCRect(0, 0, 60, 30), c.rotated, CCPoint(0, 0), CCSize(60, 30));
        CCScale9Sprite* sprite = CCScale9Sprite::createWithSpriteFrame(frame);
        ASSERT_NE(sprite, nullptr);
        // The two ways to set insets are kept apart, so each case exercises just one of them.
        if (!c.insets.equals(ccZeroRect)) {
            sprite->setSliceInsets(c.insets);
        } else {
            sprite->setLeftSlice(c.left);
            sprite->setTopSlice(c.top);
            sprite->setRightSlice(c.right);
            sprite->setBottomSlice(c.bottom);
        }
        sprite->setDesiredSize(c.size);
        // Needed before the checks, as the scales and positions under test are only computed while
        // drawing.
        draw(sprite);
        for (CCSprite* piece : piecesOf(sprite)) {
            const CCRect r = piece->getTextureRect();
            EXPECT_GE(r.size.width, 0);
            EXPECT_GE(r.size.height, 0);
            // This also catches a NaN scale, because a comparison with NaN is false. Infinity
            // would pass it and has its own check below.
            EXPECT_GE(piece->getScaleX(), 0);
            EXPECT_GE(piece->getScaleY(), 0);
            EXPECT_FALSE(std::isnan(piece->getPosition().x) || std::isnan(piece->getPosition().y));
            EXPECT_FALSE(std::isinf(piece->getScaleX()) || std::isinf(piece->getScaleY()));
        }
        // The centre stays within the image, which a rotated frame stores
        // with its height along x.
        const CCRect caps = sprite->getEffectiveCapInsets();
        EXPECT_GE(caps.origin.x, 0);
        EXPECT_GE(caps.origin.y, 0);
        if (c.rotated) {
            // The size is kept as shown, so the height is added to x and the width to y; the
            // limits 30 and 60 are the stored width and height.
            EXPECT_LE(caps.origin.x + caps.size.height, 30);
            EXPECT_LE(caps.origin.y + caps.size.width, 60);
        } else {
            EXPECT_LE(caps.getMaxX(), 60);
            EXPECT_LE(caps.getMaxY(), 30);
        }
    }
}

TEST_F(Scale9Test, SpriteWithoutImageDrawsNothingAndOnlyStores)
{
    CCScale9Sprite* empty = CCScale9Sprite::create();
    ASSERT_NE(empty, nullptr);
    empty->setContentSize(CCSize(50, 50));
    empty->setOpacity(70);
    empty->setColor(ccColor3B {4, 5, 6});
    // With no image there is nothing to cut, so the setters must cope without pieces. The values
    // have to survive for a later build.
    empty->setSliceInsets(CCRect(1, 2, 3, 4));
    empty->setLeftSlice(2);
    EXPECT_EQ(empty->getOpacity(), 70);
    EXPECT_EQ(empty->getColor().g, 5);
    EXPECT_FLOAT_EQ(empty->leftSlice(), 2);
    EXPECT_EQ(empty->getBatchNode(), nullptr);
    EXPECT_EQ(empty->getCentre(), nullptr);
    // No draw calls, and the layout step has to accept that there is no batch node. The size set
    // above must come through unchanged.
    EXPECT_EQ(draw(empty), 0u);
    EXPECT_TRUE(empty->getContentSize().equals(CCSize(50, 50)));

    CCScale9Sprite* initialised = new CCScale9Sprite();
    // Plain init succeeds without an image, unlike the loading variants below, which report
    // failure when their image is not found.
    EXPECT_TRUE(initialised->init());
    EXPECT_EQ(draw(initialised), 0u);
    initialised->release();

    // What cannot be found gives a failure, not an empty sprite that claims
    // to be made.
    EXPECT_EQ(CCScale9Sprite::createWithSpriteFrame(nullptr), nullptr);
    CCScale9Sprite* probe = new CCScale9Sprite();
    EXPECT_FALSE(probe->initFromFrameName("no such frame"));
    EXPECT_FALSE(probe->initFromFile(dir.file("missing.png").c_str()));
    EXPECT_EQ(probe->getBatchNode(), nullptr);
    // A null frame leaves the sprite as it was, here still without a batch node.
    probe->replaceSpriteFrame(nullptr);
    EXPECT_EQ(probe->getBatchNode(), nullptr);
    probe->release();
}

TEST_F(Scale9Test, FrameNamesAndFileRectanglesSelectTheImage)
{
    CCTexture2D* sheet = texture("cells.png", nineCells(10, 10));
    // The frame is a part of the sheet that does not start at its origin, so insets relative to
    // the frame and insets relative to the sheet give different results.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        CCSpriteFrame::createWithTexture(sheet, CCRect(10, 10, 20, 20)), "corner");
    CCScale9Sprite* named = new CCScale9Sprite();
    named->autorelease();
    // The insets are in sheet coordinates: 15 - 10 leaves a top left corner of 5 × 5. Read
    // relative to the frame, the same numbers would give 15 × 15.
    ASSERT_TRUE(named->initFromFrameName("corner", CCRect(15, 15, 10, 10)));
    EXPECT_TRUE(sameRect(named->getImageRect(), CCRect(10, 10, 20, 20)));
    EXPECT_TRUE(sameRect(named->getTopLeft()->getTextureRect(), CCRect(10, 10, 5, 5)));

    CCScale9Sprite* fromFile = new CCScale9Sprite();
    fromFile->autorelease();
    // With the rectangle before the file name it means the insets, and the whole image is used.
    // The lower right corner starts at 5 + 20 = 25 and has the remaining 5 × 5.
    ASSERT_TRUE(fromFile->initFromFile(CCRect(5, 5, 20, 20), dir.file("cells.png").c_str()));
    EXPECT_TRUE(sameRect(fromFile->getImageRect(), CCRect(0, 0, 30, 30)));
    EXPECT_TRUE(sameRect(fromFile->getBottomRight()->getTextureRect(), CCRect(25, 25, 5, 5)));
    CCScale9Sprite* part = new CCScale9Sprite();
    part->autorelease();
    // With the file name first the rectangle selects a part of the image instead. No insets are
    // given, so the part is cut into thirds of 10 and 5.
    ASSERT_TRUE(part->initFromFile(dir.file("cells.png").c_str(), CCRect(0, 0, 30, 15)));
    EXPECT_TRUE(part->getContentSize().equals(CCSize(30, 15)));
    EXPECT_TRUE(sameRect(part->getEffectiveCapInsets(), CCRect(10, 5, 10, 5)));
}
