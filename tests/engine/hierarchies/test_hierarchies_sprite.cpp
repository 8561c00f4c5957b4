// The hierarchical sprite and its animate action: frames drawn and read
// back, the geometry and colours of built quads, events, colour, opacity
// and flips, the caches a sprite holds, and failed initialisation.
#include <cmath>
#include <string>
#include <vector>

#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/hierarchies/CCHierarchiesSpriteAnimationCache.h"
#include "engine/hierarchies/CCHierarchiesSpriteRuntimeAnimationCache.h"
#include "engine/hierarchies/CCHierarchiesSpriteSheetCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "support/sprite_test_view.h"
#include "tools/fixtures/Hierarchies.h"

using namespace engine;
using namespace spritetest;
using fixtures::HierarchyElement;
using fixtures::HierarchyFile;
using fixtures::HierarchyKeyFrame;
using fixtures::Rgba;
using fixtures::SheetEntry;
using fixtures::SheetFile;

namespace {

// Sets the symbol and place only; scale, skew, anchor and colour keep the defaults of
// HierarchyElement, and tests change the ones they need.
HierarchyElement spriteElement(int symbol, float x, float y)
{
    HierarchyElement e;
    e.symbolIndex = symbol;
    e.x = x;
    e.y = y;
    return e;
}

// The id is the first frame the key frame covers and the duration counts frames, so id 1 with
// duration 3 covers frames 1 to 3. With motion set, the elements move towards those of the next
// key frame.
HierarchyKeyFrame spriteKeyFrame(int id, int duration, bool motion, std::vector<HierarchyElement> elements)
{
    HierarchyKeyFrame k;
    k.id = id;
    k.duration = duration;
    k.isMotion = motion;
    k.elements = std::move(elements);
    return k;
}

// Sheet "cells.png": the 32 × 8 strip of red, green, blue and white 8 × 8 cells.
SheetFile cellSheet(int cell = 8)
{
    // The cell argument changes the size of the rectangles but not their left edges, which stay 8
    // apart. With 16 they overlap, which gives a second sheet with the same names and other sizes.
    SheetFile sheet;
    sheet.imageName = "cells.png";
    sheet.width = 32;
    sheet.height = 8;
    // The directory's name goes in front of its entries, so "red" is found as "c/red", the name
    // the animation's items use.
    sheet.definitions = {SheetEntry::dir("c/",
        {SheetEntry::sprite("red", 0, 0, cell, cell), SheetEntry::sprite("green", 8, 0, cell, cell),
            SheetEntry::sprite("blue", 16, 0, cell, cell), SheetEntry::sprite("white", 24, 0, cell, cell)})};
    return sheet;
}

// Items red, green, blue (a dyeing part) and white dyed by blue; symbols
// "r", "g" and "w" show the red, green and white items. Layer "main": red
// at the origin on frame 0; green moving from the origin (frame 1) to
// (16, -8) (frame 4), frames 5…9 empty. Animations "run" 0…4 and "all" 0…9
// (looping); event "boom" on frame 3, "past" on frame 50.
HierarchyFile cellAnimation()
{
    HierarchyFile f;
    // Ten frames a second: "run", with its five frames 0 to 4, lasts 0.5 seconds.
    f.frameRate = 10;
    // The fourth value is the index of the item's dyeing part, or -1 for none. White has 2, which
    // is blue.
    f.items = {{"c/red", 0, 0, -1, {}}, {"c/green", 0, 0, -1, {}}, {"c/blue", 0, 0, -1, {}},
        {"c/white", 0, 0, 2, {}}};
    // The number is an index into the items above, so "w" with 3 shows white. Elements in turn
    // refer to symbols by their index here.
    f.symbols = {{"r", 0, {}}, {"g", 1, {}}, {"w", 3, {}}};
    // First and last frame are both included. "all" reaches past the last key frame, which makes
    // frames 5 to 9 exist although nothing is drawn on them.
    f.animations = {{"run", 0, 4, false, {}}, {"all", 0, 9, true, {}}};
    // Frame 50 lies beyond the ten frames on purpose, for the test of events on frames that cannot
    // be shown.
    f.events = {{3, "boom", {}}, {50, "past", {}}};
    // On frame 2 the tests expect green at (8, -4), half of the way: the middle of the key frame's
    // own frames 1 to 3, not a third of the way to frame 4.
    f.layers = {{"main",
        {spriteKeyFrame(0, 1, false, {spriteElement(0, 0, 0)}),
            spriteKeyFrame(1, 3, true, {spriteElement(1, 0, 0)}),
            spriteKeyFrame(4, 1, false, {spriteElement(1, 16, -8)})},
        {}}};
    return f;
}

// Notes the text of each event together with the frame the sprite reports at that moment. The two
// lists grow together, and the frames show whether an event comes before or after the change of
// frame.
class Recorder : public CCHierarchiesSpriteEventDelegate {
public:
    void onAnimationEvent(CCHierarchiesSprite* sprite, const std::string& content) override
    {
        events.push_back(content);
        frames.push_back(sprite->getCurrentFrame());
    }
    std::vector<std::string> events;
    std::vector<int> frames;
};

class HierarchiesSpriteTest : public SpriteView {
protected:
    void SetUp() override
    {
        SpriteView::SetUp();
        if (HasFatalFailure())
            return;
        // The image has to be on disk before a sprite is made: the sheet only names it, and the
        // sprite's initialisation loads it.
        writePng("cells.png", cellStrip());
        sheetPath = writeSheet("cells.sprites", cellSheet());
        animationPath = writeAnimation("cells.hanims", cellAnimation());
    }

    std::string writeSheet(const std::string& name, const SheetFile& sheet)
    {
        const std::string path = dir.file(name);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(fixtures::writeSheet(path, sheet));
        return path;
    }
    std::string writeAnimation(const std::string& name, const HierarchyFile& file)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixtures::writeHierarchy(path, file));
        return path;
    }

    // The last argument is the directory in which the sheet's image name is looked up; the slash
    // is added so that the two can simply be joined. Returns null when the initialisation fails.
    CCHierarchiesSprite* make(const std::string& sheet, const std::string& animation,
        CCHierarchiesSpriteEventDelegate* delegate = nullptr)
    {
        return CCHierarchiesSprite::create(
            sheet.c_str(), animation.c_str(), delegate, (dir.path() + "/").c_str());
    }
    CCHierarchiesSprite* make() { return make(sheetPath, animationPath); }

    std::string sheetPath, animationPath;
};

// Anchor and size in one list, so a single comparison covers both. The anchor is a fraction of the
// size and places the animation's origin relative to the box of the drawn quads.
std::vector<float> rect(const CCHierarchiesSprite* sprite)
{
    return {sprite->getAnchorPoint().x, sprite->getAnchorPoint().y, sprite->getContentSize().width,
        sprite->getContentSize().height};
}

// Widened to int so that a failed comparison prints numbers rather than characters.
std::vector<int> colour(const ccV3F_C4B_T2F& corner)
{
    return {corner.colors.r, corner.colors.g, corner.colors.b, corner.colors.a};
}

TEST_F(HierarchiesSpriteTest, DrawsFrameZeroAndAnAnimatedFrame)
{
    CCHierarchiesSprite* sprite = make();
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getCurrentFrame(), 0);
    EXPECT_EQ(rect(sprite), (std::vector<float> {0, 0, 8, 8}));
    sprite->setPosition(CCPoint(40, 50));

    EXPECT_EQ(draw(sprite), 1u);
    // The cell covers x from 40 to 48 and y from 50 to 58, so this is its middle. The two pixels
    // after it, at 39 and 48, are the first ones outside on either side.
    EXPECT_TRUE(sameColour(pixel(44, 54), kRed)) << saveView("hierarchies-frame0");
    EXPECT_TRUE(sameColour(pixel(39, 54), kBackground));
    EXPECT_TRUE(sameColour(pixel(48, 54), kBackground));

    // Frame 2 through the action: green halfway, at (8, -4) in the file's
    // coordinates, that is 8 right and 4 up from the origin.
    CCHierarchiesAnimate* run = CCHierarchiesAnimate::create("run", sprite->animation());
    ASSERT_NE(run, nullptr);
    run->startWithTarget(sprite);
    run->tick(0);
    // 0.25 of 0.5 seconds is progress 0.5. That is spread over the 4 steps between frames 0 and 4,
    // giving frame 2.
    run->tick(0.25f);
    EXPECT_EQ(sprite->getCurrentFrame(), 2);
    // The box's lower left corner is at (8, 4) from the origin and its size is 8 by 8, so the
    // anchor is -8/8 and -4/8. The sprite's position keeps meaning the animation's origin while
    // the box moves.
    EXPECT_EQ(rect(sprite), (std::vector<float> {-1, -0.5f, 8, 8}));
    // Without this, red from frame 0 would still be at (44, 54), which is checked below to be
    // background.
    clear();
    EXPECT_EQ(draw(sprite), 1u);
    // The cell now starts at (40 + 8, 50 + 4) and ends at (56, 62), with its middle here.
    EXPECT_TRUE(sameColour(pixel(52, 58), kGreen)) << saveView("hierarchies-frame2");
    EXPECT_TRUE(sameColour(pixel(49, 55), kGreen));
    EXPECT_TRUE(sameColour(pixel(44, 54), kBackground));
    EXPECT_TRUE(sameColour(pixel(56, 58), kBackground));

    // Flip x mirrors about the anchor, which is the animation's origin.
    sprite->setFlipX(true);
    clear();
    draw(sprite);
    // Mirrored about x = 40, the cell from 48 to 56 becomes 24 to 32, with its middle at 28.
    EXPECT_TRUE(sameColour(pixel(28, 58), kGreen)) << saveView("hierarchies-flipx");
    EXPECT_TRUE(sameColour(pixel(52, 58), kBackground));
    // Flipping changes the drawing but not the anchor or the size.
    EXPECT_EQ(rect(sprite), (std::vector<float> {-1, -0.5f, 8, 8}));
}

TEST_F(HierarchiesSpriteTest, BuiltQuadsCarryTransformColourAndTextureCoordinates)
{
    struct Case {
        const char* name;
        HierarchyElement e;
        float itemLeft, itemBottom;
        // Three corners are enough to tell moves, scales and skews apart; the fourth follows, as
        // the quad is a parallelogram.
        std::vector<float> bottomLeft, topRight, bottomRight;  // positions
    };
    auto with = [](float x, float y, float anchorX, float anchorY, float scaleX, float scaleY, float skewX,
                    float skewY) {
        HierarchyElement e = spriteElement(0, x, y);
        e.anchorX = anchorX;
        e.anchorY = anchorY;
        e.scaleX = scaleX;
        e.scaleY = scaleY;
        e.skewX = skewX;
        e.skewY = skewY;
        return e;
    };
    // The file's y axis points down and the quads' points up, so y = 10 puts the corner at -10,
    // and an anchor of (2, 3) moves it by -2 and +3. With skew y 90 the bottom edge (8, 0) turns
    // to (0, -8); adding the unturned side (0, 8) brings the top right back to (0, 0). With skew x
    // 90 the side turns to (8, 0), so the top right is 8 + 8 = 16.
    const Case cases[] = {
        {"plain", with(0, 0, 0, 0, 1, 1, 0, 0), 0, 0, {0, 0}, {8, 8}, {8, 0}},
        {"moved down the file's y", with(5, 10, 0, 0, 1, 1, 0, 0), 0, 0, {5, -10}, {13, -2}, {13, -10}},
        {"anchor", with(0, 0, 2, 3, 1, 1, 0, 0), 0, 0, {-2, 3}, {6, 11}, {6, 3}},
        {"item offset", with(0, 0, 0, 0, 1, 1, 0, 0), 1, 2, {1, -2}, {9, 6}, {9, -2}},
        {"scale", with(0, 0, 0, 0, 2, 0.5f, 0, 0), 0, 0, {0, 0}, {16, 4}, {16, 0}},
        {"negative scale draws like positive", with(0, 0, 0, 0, -2, 1, 0, 0), 0, 0, {0, 0}, {16, 8}, {16, 0}},
        {"skew y turns the x axis", with(0, 0, 0, 0, 1, 1, 0, 90), 0, 0, {0, 0}, {0, 0}, {0, -8}},
        {"skew x turns the y axis", with(0, 0, 0, 0, 1, 1, 90, 0), 0, 0, {0, 0}, {16, 0}, {8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HierarchyFile f = cellAnimation();
        f.items[0].left = c.itemLeft;
        f.items[0].bottom = c.itemBottom;
        f.layers[0].keyFrames[0].elements = {c.e};
        // Each case needs a file of its own. Built frames are shared by animation path, so with
        // one name a later case could get the quads of an earlier one.
        const std::string path = writeAnimation(std::string("geometry-") + c.name + ".hanims", f);
        CCHierarchiesSprite* sprite = make(sheetPath, path);
        ASSERT_NE(sprite, nullptr);
        ASSERT_EQ(sprite->getQuads().size(), 1u);
        const ccV3F_C4B_T2F_Quad& q = sprite->getQuads()[0];
        // A small tolerance, as the sine and cosine of 90 degrees are not exact in floating point.
        EXPECT_NEAR(q.bl.vertices.x, c.bottomLeft[0], 1e-4);
        EXPECT_NEAR(q.bl.vertices.y, c.bottomLeft[1], 1e-4);
        EXPECT_NEAR(q.tr.vertices.x, c.topRight[0], 1e-4);
        EXPECT_NEAR(q.tr.vertices.y, c.topRight[1], 1e-4);
        EXPECT_NEAR(q.br.vertices.x, c.bottomRight[0], 1e-4);
        EXPECT_NEAR(q.br.vertices.y, c.bottomRight[1], 1e-4);
    }

    // Colour transform and texture coordinates of the red cell (0, 0, 8, 8)
    // of the 32 × 8 sheet.
    HierarchyFile f = cellAnimation();
    HierarchyElement tinted = spriteElement(0, 0, 0);
    // Each channel is 255 times the percentage plus the amount, cut to a whole number and kept
    // within 0 to 255. Red is 127.5, so 127; green is 0 + 300, so 255; blue is -5, so 0; alpha is
    // 51 + 1 = 52.
    tinted.redPercent = 0.5f;
    tinted.greenPercent = 0;
    tinted.greenAmount = 300;
    tinted.bluePercent = 0;
    tinted.blueAmount = -5;
    tinted.alphaPercent = 0.2f;
    tinted.alphaAmount = 1;
    f.layers[0].keyFrames[0].elements = {tinted};
    CCHierarchiesSprite* sprite = make(sheetPath, writeAnimation("tinted.hanims", f));
    ASSERT_NE(sprite, nullptr);
    const ccV3F_C4B_T2F_Quad& q = sprite->getQuads()[0];
    for (const ccV3F_C4B_T2F* corner : {&q.tl, &q.bl, &q.tr, &q.br})
        EXPECT_EQ(colour(*corner), (std::vector<int> {127, 255, 0, 52}));
    // The cell takes 8 of the sheet's 32 pixels across, so u ends at 8/32 = 0.25, and its full
    // height, so v runs from 0 at the top to 1 at the bottom.
    EXPECT_EQ((std::vector<float> {q.tl.texCoords.u, q.tl.texCoords.v, q.br.texCoords.u, q.br.texCoords.v}),
        (std::vector<float> {0, 0, 0.25f, 1}));
}

TEST_F(HierarchiesSpriteTest, DyeingPartsAndColourAndOpacity)
{
    HierarchyFile f = cellAnimation();
    f.layers[0].keyFrames[0].elements = {spriteElement(2, 0, 0)};  // white, dyed by blue
    const std::string path = writeAnimation("dyed.hanims", f);

    // A texture without premultiplied alpha: colour only.
    CCHierarchiesSprite* sprite = make(sheetPath, path);
    ASSERT_NE(sprite, nullptr);
    ASSERT_EQ(sprite->getQuads().size(), 2u) << "the item and its dyeing part";
    // Four bytes for each of the 32 by 8 pixels. Their colour plays no part, since this texture is
    // never drawn here; the checks read the sprite's state and its quads.
    std::vector<unsigned char> pixels(32 * 8 * 4, 255);
    CCTexture2D* straight = new CCTexture2D();
    straight->initWithPixelData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 32, 8, CCSize(32, 8));
    // Set before the texture, so that the checks below show setTexture() itself switching the
    // blending to suit straight alpha.
    sprite->setBlendFunc(kCCBlendFuncDefault);
    sprite->setTexture(straight);
    // Gives back the reference from new. The sprite must hold its own by now, because the texture
    // is used through it below.
    straight->release();
    EXPECT_EQ(sprite->getTexture(), straight);
    EXPECT_FALSE(sprite->isOpacityModifyRGB());
    EXPECT_EQ(sprite->getBlendFunc().src, kCCBlendFuncNonPremultiplied.src);
    EXPECT_EQ(sprite->getBlendFunc().dst, kCCBlendFuncNonPremultiplied.dst);

    sprite->setColor(ccColor3B {255, 0, 0});
    // The item's quad comes first and its dyeing part follows. The texture coordinates tell them
    // apart: white starts at 24/32 = 0.75 and blue at 16/32 = 0.5.
    const ccV3F_C4B_T2F_Quad& item = sprite->getQuads()[0];
    const ccV3F_C4B_T2F_Quad& dye = sprite->getQuads()[1];
    EXPECT_EQ(item.bl.texCoords.u, 0.75f) << "the white cell";
    EXPECT_EQ(dye.bl.texCoords.u, 0.5f) << "the blue cell";
    // The sprite's colour multiplies the white item, leaving red alone, while the dye quad keeps
    // the element's own colour.
    EXPECT_EQ(colour(item.tl), (std::vector<int> {255, 0, 0, 255}));
    EXPECT_EQ(colour(dye.tl), (std::vector<int> {255, 255, 255, 255})) << "dye colour only";
    EXPECT_EQ(sprite->getColor().g, 0);

    // The PNG's texture has premultiplied alpha: opacity scales the alpha
    // once and the colour of item quads twice.
    CCHierarchiesSprite* premultiplied = make(sheetPath, path);
    ASSERT_NE(premultiplied, nullptr);
    // The numbers below hold for premultiplied alpha only, so this is required before going on.
    ASSERT_TRUE(premultiplied->isOpacityModifyRGB());
    premultiplied->setOpacity(128);
    EXPECT_EQ(premultiplied->getOpacity(), 128);
    EXPECT_EQ(premultiplied->getColor().r, 255) << "the colour as set";
    const ccV3F_C4B_T2F_Quad& faded = premultiplied->getQuads()[0];
    const ccV3F_C4B_T2F_Quad& fadedDye = premultiplied->getQuads()[1];
    // Scaling 255 by 128/255 once gives 128, the alpha. The item's colour is scaled again: 128 *
    // 128 / 255 is about 64.25, stored as 64. The dye's colour is scaled once and stays at 128.
    EXPECT_EQ(colour(faded.br), (std::vector<int> {64, 64, 64, 128}));
    EXPECT_EQ(colour(fadedDye.br), (std::vector<int> {128, 128, 128, 128}));
}

TEST_F(HierarchiesSpriteTest, EventsReachTheDelegateWhenTheirFrameIsShown)
{
    HierarchyFile f = cellAnimation();
    f.events.push_back({0, "start", {}});
    Recorder recorder;
    // The delegate is handed in at creation; set afterwards, it would miss the event of frame 0.
    CCHierarchiesSprite* sprite = make(sheetPath, writeAnimation("events.hanims", f), &recorder);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(recorder.events, (std::vector<std::string> {"start"}))
        << "frame 0 is shown by the initialisation";
    EXPECT_TRUE(sprite->displayFrame(0));
    // Asking for the frame already shown succeeds but does not send its event again.
    EXPECT_EQ(recorder.events.size(), 1u);

    EXPECT_TRUE(sprite->displayFrame(3));
    EXPECT_TRUE(sprite->displayFrame(3));
    EXPECT_EQ(recorder.events, (std::vector<std::string> {"start", "boom"}));
    EXPECT_EQ(recorder.frames.back(), 0) << "heard before the frame is shown";
    // A refresh handles the current frame anew, so "boom" is heard once more, unlike with a
    // repeated displayFrame().
    sprite->refreshCurrentFrame();
    EXPECT_EQ(recorder.events, (std::vector<std::string> {"start", "boom", "boom"}));

    // A frame past the end: the event is heard, nothing else changes.
    const std::vector<float> before = rect(sprite);
    const size_t quads = sprite->getQuads().size();
    EXPECT_FALSE(sprite->displayFrame(50));
    // The last frame is 9, so 10 is the first index that fails. Neither 10 nor -1 has an event, so
    // "past" stays the last one heard.
    EXPECT_FALSE(sprite->displayFrame(10));
    EXPECT_FALSE(sprite->displayFrame(-1));
    EXPECT_EQ(recorder.events.back(), "past");
    EXPECT_EQ(sprite->getCurrentFrame(), 3);
    EXPECT_EQ(rect(sprite), before);
    EXPECT_EQ(sprite->getQuads().size(), quads);

    sprite->setEventDelegate(nullptr);
    sprite->refreshCurrentFrame();
    // Still start, boom, boom and past: with no delegate, the refresh of frame 3 has nobody to
    // tell.
    EXPECT_EQ(recorder.events.size(), 4u);
}

TEST_F(HierarchiesSpriteTest, EmptyAndZeroSizedFramesKeepTheNodeFinite)
{
    CCHierarchiesSprite* sprite = make();
    ASSERT_NE(sprite, nullptr);
    ASSERT_TRUE(sprite->displayFrame(7));
    EXPECT_TRUE(sprite->getQuads().empty());
    // An empty frame gives finite values but a negative size, so the content size cannot be used
    // as an extent while the sprite has no quads.
    EXPECT_EQ(rect(sprite), (std::vector<float> {0.5f, 0.5f, -20000, -20000}));
    EXPECT_EQ(draw(sprite), 0u);

    // An item whose rectangle the sheet lacks draws as a point.
    HierarchyFile f = cellAnimation();
    // The name is missing from the sheet, so the item's size is zero. It still makes a quad, with
    // all four corners at one point.
    f.items[0].name = "c/none";
    HierarchyElement e = spriteElement(0, 3, 4);
    f.layers[0].keyFrames[0].elements = {e};
    CCHierarchiesSprite* point = make(sheetPath, writeAnimation("point.hanims", f));
    ASSERT_NE(point, nullptr);
    ASSERT_EQ(point->getQuads().size(), 1u);
    // The anchor is normally the offset divided by the size. Here that would be a division by
    // zero, so it is set to 0 instead; a NaN would spread into the node's transform.
    EXPECT_EQ(rect(point), (std::vector<float> {0, 0, 0, 0}));
    EXPECT_FALSE(std::isnan(point->getAnchorPointInPoints().x));
    draw(point);

    // A line: zero height only. (Its own animation file: frames of the
    // other one are already built with the other sheet's sizes.)
    SheetFile thin = cellSheet();
    // The first child is red, which frame 0 shows. Its width stays 8, so width and height have to
    // be guarded against zero separately.
    thin.definitions[0].children[0].h = 0;
    CCHierarchiesSprite* line =
        make(writeSheet("thin.sprites", thin), writeAnimation("line.hanims", cellAnimation()));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(rect(line), (std::vector<float> {0, 0, 8, 0}));
}

TEST_F(HierarchiesSpriteTest, AnimateTimesFramesAndLoops)
{
    HierarchyFile f = cellAnimation();
    f.frameRate = 20;
    // At 20 frames a second the ten frames 0 to 9 last 0.5 seconds and the five frames 5 to 9 last
    // 0.25.
    f.animations = {{"run", 0, 9, false, {}}, {"loop", 0, 9, true, {}}, {"late", 5, 9, false, {}}};
    CCHierarchiesSprite* sprite = make(sheetPath, writeAnimation("timed.hanims", f));
    ASSERT_NE(sprite, nullptr);

    // An unknown name and a missing animation both give null rather than an action that does
    // nothing.
    EXPECT_EQ(CCHierarchiesAnimate::create("walk", sprite->animation()), nullptr);
    EXPECT_EQ(CCHierarchiesAnimate::create("run", nullptr), nullptr);
    CCHierarchiesAnimate* run = CCHierarchiesAnimate::create("run", sprite->animation());
    ASSERT_NE(run, nullptr);
    EXPECT_FLOAT_EQ(run->getDuration(), 0.5f);
    run->startWithTarget(sprite);
    // The frame is the progress times the steps between first and last frame, rounded down: 0.5 *
    // 9 = 4.5 gives 4 and 0.99 * 9 = 8.91 gives 8. The last frame is reached only at exactly 1.
    struct Step {
        float t;
        int frame;
    } steps[] = {{0, 0}, {0.5f, 4}, {0.99f, 8}, {1, 9}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.t);
        run->update(s.t);
        EXPECT_EQ(sprite->getCurrentFrame(), s.frame);
    }
    CCHierarchiesAnimate* late = CCHierarchiesAnimate::create("late", sprite->animation());
    EXPECT_FLOAT_EQ(late->getDuration(), 0.25f);
    late->startWithTarget(sprite);
    late->update(0.5f);
    // Counted from the animation's own start: 5 + 0.5 * 4 = 7.
    EXPECT_EQ(sprite->getCurrentFrame(), 7);

    // Starting the action again resets its time, so the updates above do not count towards the
    // ticks below.
    run->startWithTarget(sprite);
    run->tick(0);
    run->tick(0.3f);
    EXPECT_FALSE(run->isDone());
    run->tick(0.2f);
    EXPECT_EQ(sprite->getCurrentFrame(), 9);
    EXPECT_TRUE(run->isDone());

    // A looping animation shows its end frame, then starts over with the
    // time left beyond its duration.
    CCHierarchiesAnimate* loop = CCHierarchiesAnimate::create("loop", sprite->animation());
    loop->startWithTarget(sprite);
    loop->tick(0);
    // With a duration of 0.5, 0.2 is progress 0.4 and frame 3. Adding 0.4 makes 0.6, so the end
    // frame shows and 0.1 is carried over. Then 0.3 gives 0.6 * 9 = 5.4, frame 5. Next 0.7 shows
    // the end again and carries 0.2, and 0.25 gives frame 4.
    const struct {
        float dt;
        int frame;
    } loopSteps[] = {{0.2f, 3}, {0.4f, 9}, {0.2f, 5}, {0.4f, 9}, {0.05f, 4}};
    for (const auto& s : loopSteps) {
        loop->tick(s.dt);
        EXPECT_EQ(sprite->getCurrentFrame(), s.frame);
        // Not even on the steps that show the end frame, so whoever runs a looping action has to
        // stop it.
        EXPECT_FALSE(loop->isDone());
    }
    EXPECT_LT(loop->getElapsed(), 0.5f);

    run->setTag(12);
    // The copy belongs to the caller, hence the release at the end. Besides the name it has to
    // carry the tag, the duration and the animation's frame range.
    CCHierarchiesAnimate* copy = static_cast<CCHierarchiesAnimate*>(run->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getAnimationName(), "run");
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.5f);
    EXPECT_EQ(copy->getTag(), 12);
    EXPECT_EQ(copy->getAnimationInfo().endFrameIndex, 9);
    copy->release();
}

TEST_F(HierarchiesSpriteTest, SpritesOfOneFileShareBuiltFramesAndCachesCountUsers)
{
    CCHierarchiesSpriteSheetCache* sheets = CCHierarchiesSpriteSheetCache::sharedSpriteSheetCache();
    CCHierarchiesSpriteAnimationCache* animations = CCHierarchiesSpriteAnimationCache::sharedAnimationCache();
    CCHierarchiesSpriteRuntimeAnimationCache* runtime =
        CCHierarchiesSpriteRuntimeAnimationCache::sharedRuntimeAnimationCache();
    // The second sheet's rectangles are twice as large.
    const std::string bigSheet = writeSheet("big.sprites", cellSheet(16));

    // Made with new instead of create(), so that release() below destroys the sprite at once and
    // the counts can be checked right after it.
    CCHierarchiesSprite* first = new CCHierarchiesSprite();
    ASSERT_TRUE(
        first->initWithFiles(sheetPath.c_str(), animationPath.c_str(), nullptr, (dir.path() + "/").c_str()));
    CCHierarchiesSprite* second = new CCHierarchiesSprite();
    ASSERT_TRUE(
        second->initWithFiles(bigSheet.c_str(), animationPath.c_str(), nullptr, (dir.path() + "/").c_str()));
    // Both sprites use one loaded animation, so its two counts are 2, while each sheet has a
    // single user.
    EXPECT_EQ(first->animation(), second->animation());
    EXPECT_EQ(animations->referenceCount(animationPath.c_str()), 2);
    EXPECT_EQ(runtime->referenceCount(animationPath.c_str()), 2);
    EXPECT_EQ(sheets->referenceCount(sheetPath.c_str()), 1);
    EXPECT_EQ(sheets->referenceCount(bigSheet.c_str()), 1);

    // Frame 0 was built by the first sprite, with its sheet's sizes.
    EXPECT_EQ(rect(second), (std::vector<float> {0, 0, 8, 8}));
    ASSERT_TRUE(second->displayFrame(4));
    // Green stands at (16, -8) in the file, so its corner is 16 right and 8 up. Divided by the
    // size 16 this gives the anchor (-1, -0.5).
    EXPECT_EQ(rect(second), (std::vector<float> {-1, -0.5f, 16, 16})) << "built by the second";
    ASSERT_TRUE(first->displayFrame(4));
    EXPECT_EQ(rect(first), rect(second)) << "not rebuilt by the first";
    const CCHierarchiesSpriteRuntimeAnimationCache::RuntimeAnimation* entry =
        runtime->findRuntimeAnimation(animationPath.c_str());
    ASSERT_NE(entry, nullptr);
    // There is a place for each of the frames 0 to 9, but a frame is built when first shown. Frame
    // 3 was never shown, so its place is still empty.
    EXPECT_EQ(entry->getFrameCount(), 10u);
    ASSERT_NE(entry->builtFrame(4), nullptr);
    EXPECT_EQ(entry->builtFrame(3), nullptr);
    EXPECT_EQ(entry->builtFrame(4)->quads.size(), 1u);

    // Each sprite finishes its own copy: texture coordinates from its sheet.
    EXPECT_EQ(first->getQuads()[0].br.texCoords.u, 0.5f);
    // Green starts at x = 8. With the first sheet it ends at (8 + 8) / 32 = 0.5, with the second
    // at (8 + 16) / 32 = 0.75, although both sprites share the built positions.
    EXPECT_EQ(second->getQuads()[0].br.texCoords.u, 0.75f);

    // Destroying a sprite returns its references. The first sheet has no user left, while the
    // shared animation is kept by the second sprite.
    first->release();
    EXPECT_EQ(runtime->referenceCount(animationPath.c_str()), 1);
    EXPECT_EQ(sheets->referenceCount(sheetPath.c_str()), 0);
    second->release();
    // The last user has gone and the entry with it, so the pointer in entry must not be used from
    // here on.
    EXPECT_EQ(runtime->findRuntimeAnimation(animationPath.c_str()), nullptr);
    EXPECT_EQ(animations->referenceCount(animationPath.c_str()), 0);
    EXPECT_EQ(sheets->referenceCount(bigSheet.c_str()), 0);
}

TEST_F(HierarchiesSpriteTest, FailedInitialisationGivesTheCacheReferencesBack)
{
    // The sheet and the animation themselves can be loaded, so the failure comes at the image,
    // after references to them have been taken.
    SheetFile noImage = cellSheet();
    noImage.imageName = "missing.png";
    const std::string sheet = writeSheet("noimage.sprites", noImage);
    EXPECT_EQ(make(sheet, animationPath), nullptr);
    EXPECT_EQ(make(dir.file("absent.sprites"), animationPath), nullptr) << "an empty sheet names no image";
    // Checked after both failures. A reference left behind would keep the data in the cache for
    // good, since there is no sprite to give it back.
    EXPECT_EQ(CCHierarchiesSpriteSheetCache::sharedSpriteSheetCache()->referenceCount(sheet.c_str()), 0);
    EXPECT_EQ(
        CCHierarchiesSpriteAnimationCache::sharedAnimationCache()->referenceCount(animationPath.c_str()), 0);
    // The runtime entry must be gone altogether; one that remained would hand its built frames to
    // the next sprite using this path.
    EXPECT_EQ(CCHierarchiesSpriteRuntimeAnimationCache::sharedRuntimeAnimationCache()->findRuntimeAnimation(
                  animationPath.c_str()),
        nullptr);
}

}  // namespace
