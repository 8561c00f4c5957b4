// Sprite frames and the sprite frame cache: sheets of every format drawn
// frame by frame (rotated and trimmed frames included), aliases, loading a
// list once, removal, and the frame's points and pixels.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/CCDictionary.h"
#include "engine/render/CCTexture2D.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "support/sprite_test_view.h"
#include "tools/fixtures/Plists.h"

using namespace engine;
using namespace spritetest;
using fixtures::Image;
using fixtures::PlistValue;
using fixtures::Rgba;
using fixtures::SheetFrame;

namespace {

// The sheet's picture, 64 × 64:
// - "plain" at (0, 0), 16 × 16: red, green / blue, white quadrants;
// - "rotated", a 16 × 8 picture (red, green along the bottom, blue, yellow
//   along the top) stored turned into 8 × 16 pixels at (32, 0);
// - "trimmed", 16 × 8 at (0, 32): cyan left half, magenta right half, kept
//   from a 32 × 32 original, its centre (4, -6) from the original's centre.
Image sheetImage()
{
    Image image = Image::solid(64, 64, Rgba {0, 0, 0, 0});
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.set(x, y, y < 8 ? (x < 8 ? kRed : kGreen) : (x < 8 ? kBlue : kWhite));
    // Here u runs along the upright picture and v up from its bottom edge. Turned clockwise, the
    // bottom edge becomes the left column and the left edge the top row, so picture point (12, 2),
    // which is green, is stored at column 34, row 12.
    for (int u = 0; u < 16; ++u) {
        for (int v = 0; v < 8; ++v) {
            const Rgba colour = v < 4 ? (u < 8 ? kRed : kGreen) : (u < 8 ? kBlue : kYellow);
            image.set(32 + v, u, colour);
        }
    }
    for (int y = 32; y < 40; ++y)
        for (int x = 0; x < 16; ++x)
            image.set(x, y, x < 8 ? kCyan : kMagenta);
    return image;
}

// withRotated is false for sheets of formats 0 and 1: a list of format 1 has its "rotated" key
// ignored, so a turned frame can be described from format 2 on.
std::vector<SheetFrame> sheetFrames(bool withRotated)
{
    std::vector<SheetFrame> frames;
    SheetFrame plain;
    plain.name = "plain";
    plain.width = plain.height = 16;
    frames.push_back(plain);
    if (withRotated) {
        SheetFrame rotated;
        rotated.name = "rotated";
        rotated.x = 32;
        // The size is that of the upright picture, 16 × 8, although the sheet holds it as 8
        // columns by 16 rows. The test expects the frame's rect to keep this upright width.
        rotated.width = 16;
        rotated.height = 8;
        rotated.rotated = true;
        rotated.aliases = {"turned", "sideways"};
        frames.push_back(rotated);
    }
    SheetFrame trimmed;
    trimmed.name = "trimmed";
    trimmed.y = 32;
    trimmed.width = 16;
    trimmed.height = 8;
    // The offset runs from centre to centre with y upwards. In the 32 × 32 box the picture's
    // centre lies at (16 + 4, 16 - 6) = (20, 10); taking off half of 16 × 8 puts its bottom-left
    // corner at (12, 6).
    trimmed.offsetX = 4;
    trimmed.offsetY = -6;
    trimmed.sourceWidth = trimmed.sourceHeight = 32;
    frames.push_back(trimmed);
    return frames;
}

class SpriteFrameCacheTest : public SpriteView {
protected:
    // Asks for the shared instance on every call, so a test can purge the cache midway and go on
    // without holding a pointer to the old one.
    CCSpriteFrameCache* cache() { return CCSpriteFrameCache::sharedSpriteFrameCache(); }

    // Writes a sheet of the format into ui/ beside its texture; format 0
    // names no texture, so its image takes the list's name.
    std::string writeSheet(int format, const std::string& name = "sheet")
    {
        const std::string texture = format == 0 ? name + ".png" : "atlas.png";
        // The checks here are EXPECT because a fatal ASSERT needs a function that returns void.
        // The path is returned even if a write failed, and the test goes on with that failure
        // recorded.
        EXPECT_TRUE(fixtures::writePng(dir.file("ui/" + texture), sheetImage()));
        const std::string plist = dir.file("ui/" + name + ".plist");
        EXPECT_TRUE(fixtures::writePlist(
            plist, fixtures::spriteSheet(format, sheetFrames(format >= 2), format == 0 ? "" : texture)));
        return plist;
    }

    // Draws the named frame with its bottom-left at (64, 64).
    void drawFrame(const char* name)
    {
        clear();
        CCSprite* sprite = CCSprite::createWithSpriteFrameName(name);
        // A failed ASSERT leaves just this helper, not the test that called it. The caller's
        // colour checks then run on the view as clear() left it.
        ASSERT_NE(sprite, nullptr) << name;
        // With the anchor in the corner, position (64, 64) is the bottom-left of the frame's whole
        // original box, so the offsets given to expectAt count from there, trimmed margins
        // included.
        sprite->setAnchorPoint(CCPoint(0, 0));
        sprite->setPosition(CCPoint(64, 64));
        EXPECT_EQ(draw(sprite), 1u);
    }

    // Takes a point relative to the corner drawFrame uses, and adds it to the message because many
    // checks in a row differ in nothing but their place.
    void expectAt(int x, int y, Rgba colour)
    {
        EXPECT_TRUE(sameColour(pixel(64 + x, 64 + y), colour)) << x << ", " << y;
    }
};

TEST_F(SpriteFrameCacheTest, EveryFormatDrawsItsFramesIncludingRotatedAndTrimmed)
{
    for (int format = 0; format <= 3; ++format) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        // Every round writes the same sheet.plist, and a list already recorded is not read again.
        // Without a new cache, formats 1 to 3 would be checked against the frames of format 0.
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        cache()->addSpriteFramesWithFile(writeSheet(format).c_str());

        drawFrame("plain");
        // Image rows count down from the top while the view's y counts up: height 12 in the
        // 16-pixel picture is row 3, in the red quadrant. The four points lie near the middles of
        // the quadrants, away from edges where filtering could mix colours.
        expectAt(4, 12, kRed);
        expectAt(12, 12, kGreen);
        expectAt(4, 4, kBlue);
        expectAt(12, 4, kWhite);

        if (format >= 2) {
            drawFrame("rotated");
            CCSpriteFrame* frame = cache()->spriteFrameByName("rotated");
            EXPECT_TRUE(frame->isRotated());
            // Width 16 is the upright one; the stored region is 8 wide.
            EXPECT_FLOAT_EQ(frame->getRect().size.width, 16);
            expectAt(4, 2, kRed);
            expectAt(12, 2, kGreen);
            expectAt(4, 6, kBlue);
            expectAt(12, 6, kYellow);
            // The upright picture ends at height 8. Drawn as it is stored, 8 × 16, it would cover
            // this point, so background here shows that the frame was turned back.
            expectAt(4, 10, kBackground);
        }

        // The 32 × 32 box holds the 16 × 8 picture at (12, 6).
        drawFrame("trimmed");
        CCSpriteFrame* trimmed = cache()->spriteFrameByName("trimmed");
        EXPECT_FLOAT_EQ(trimmed->getOriginalSize().width, 32);
        EXPECT_FLOAT_EQ(trimmed->getOffset().y, -6);
        // The picture spans x 12 to 27 and y 6 to 13, with the colours meeting at x 20. The next
        // two checks hit one half each, and the three after them fall left of, above and below the
        // picture.
        expectAt(16, 10, kCyan);
        expectAt(24, 10, kMagenta);
        expectAt(6, 10, kBackground);
        expectAt(16, 20, kBackground);
        expectAt(16, 3, kBackground);
        // HasFailure stays true for the rest of the test once a check has failed. Without the
        // return, every later format would be reported and saved as failed too.
        if (HasFailure()) {
            ADD_FAILURE() << "view saved at " << saveView("frames_format_" + std::to_string(format));
            return;
        }
    }
}

TEST_F(SpriteFrameCacheTest, AliasesFindTheSameFrameUntilItIsRemoved)
{
    cache()->addSpriteFramesWithFile(writeSheet(3).c_str());
    CCSpriteFrame* frame = cache()->spriteFrameByName("rotated");
    ASSERT_NE(frame, nullptr);
    // Pointers are compared, not contents: an alias has to lead to the very same frame object, not
    // to an equal copy.
    EXPECT_EQ(cache()->spriteFrameByName("turned"), frame);
    EXPECT_EQ(cache()->spriteFrameByName("sideways"), frame);
    EXPECT_EQ(cache()->spriteFrameByName("Turned"), nullptr) << "names are case sensitive";

    // Removing by an alias takes the frame away under its own name and its other alias as well.
    // The frame may be destroyed by this, so what follows asks by name and leaves the old pointer
    // alone.
    cache()->removeSpriteFrameByName("turned");
    EXPECT_EQ(cache()->spriteFrameByName("rotated"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("turned"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("sideways"), nullptr);
    EXPECT_NE(cache()->spriteFrameByName("plain"), nullptr);
    // A null name has to be accepted without effect.
    cache()->removeSpriteFrameByName(nullptr);
}

TEST_F(SpriteFrameCacheTest, AListIsReadOncePerNameUntilFramesAreDropped)
{
    const std::string plist = writeSheet(2);
    cache()->addSpriteFramesWithFile(plist.c_str());
    CCSpriteFrame* plain = cache()->spriteFrameByName("plain");
    ASSERT_NE(plain, nullptr);
    // Read now, because the frame may not outlive the removal below, while its texture is needed
    // for that removal and for loading the list again.
    CCTexture2D* texture = plain->getTexture();

    // Frames removed by texture: the list is still recorded, nothing comes back.
    cache()->removeSpriteFramesFromTexture(texture);
    EXPECT_EQ(cache()->spriteFrameByName("plain"), nullptr);
    cache()->addSpriteFramesWithFile(plist.c_str());
    EXPECT_EQ(cache()->spriteFrameByName("plain"), nullptr);

    // The texture form does not consult the record; a frame still held
    // survives the removal of unused ones, which forgets the record.
    cache()->addSpriteFramesWithFile(plist.c_str(), texture);
    // The frame found earlier was dropped with its texture's frames, so the pointer has to be
    // looked up anew.
    plain = cache()->spriteFrameByName("plain");
    ASSERT_NE(plain, nullptr);
    // This extra reference is what makes the frame count as used. "trimmed" has no holder besides
    // the cache and goes with the unused ones.
    plain->retain();
    cache()->removeUnusedSpriteFrames();
    EXPECT_EQ(cache()->spriteFrameByName("plain"), plain);
    EXPECT_EQ(cache()->spriteFrameByName("trimmed"), nullptr);
    // With the record forgotten, the list is read again: "trimmed" comes back, while the name
    // "plain" is still taken by the retained frame.
    cache()->addSpriteFramesWithFile(plist.c_str());
    EXPECT_NE(cache()->spriteFrameByName("trimmed"), nullptr);
    EXPECT_EQ(cache()->spriteFrameByName("plain"), plain) << "a cached name keeps its first frame";
    plain->release();

    // Unlike removal by texture, removal by file also forgets that the list was read, which is why
    // the plain add after it brings the frames back.
    cache()->removeSpriteFramesFromFile(plist.c_str());
    EXPECT_EQ(cache()->spriteFrameByName("trimmed"), nullptr);
    cache()->addSpriteFramesWithFile(plist.c_str());
    EXPECT_NE(cache()->spriteFrameByName("trimmed"), nullptr);

    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    EXPECT_EQ(cache()->spriteFrameByName("trimmed"), nullptr);
}

TEST_F(SpriteFrameCacheTest, AListWhoseTextureIsMissingIsTriedAgain)
{
    const std::string plist = dir.file("late.plist");
    ASSERT_TRUE(fixtures::writePlist(plist, fixtures::spriteSheet(1, sheetFrames(false), "late.png")));
    // The picture does not exist yet, so no frame is added. The list must not be recorded as read
    // either, or the second attempt below would be skipped.
    cache()->addSpriteFramesWithFile(plist.c_str());
    EXPECT_EQ(cache()->spriteFrameByName("plain"), nullptr);
    writePng("late.png", sheetImage());
    cache()->addSpriteFramesWithFile(plist.c_str());
    EXPECT_NE(cache()->spriteFrameByName("plain"), nullptr);
    // An unreadable list adds nothing and breaks nothing.
    cache()->addSpriteFramesWithFile(dir.file("absent.plist").c_str());
    cache()->removeSpriteFramesFromFile(dir.file("absent.plist").c_str());
    EXPECT_NE(cache()->spriteFrameByName("plain"), nullptr);
}

// The sheet's picture comes to the prefetch through a pipe standing at its
// name; a picture of another size is then put there. Frames as wide as the
// piped picture show the sheet took the prefetched pixels.
TEST_F(SpriteFrameCacheTest, ASheetsPictureIsPrefetchedForTheSheetsLoad)
{
    const std::string plist = dir.file("early.plist");
    ASSERT_TRUE(fixtures::writePlist(plist, fixtures::spriteSheet(1, sheetFrames(false), "early.png")));
    const std::string picture = dir.file("early.png");
    // Opening a pipe for reading waits for a writer, and this thread does not open it for writing
    // until after the prefetch call. The call therefore has to return while the reading goes on
    // elsewhere; reading the picture within it would block the test for good.
    ASSERT_EQ(mkfifo(picture.c_str(), 0600), 0);
    cache()->prefetchSheetPicture(plist.c_str());
    const fixtures::Bytes sent = fixtures::pngBytes(sheetImage());
    const int pipe = open(picture.c_str(), O_WRONLY);  // until the prefetch opens it
    ASSERT_GE(pipe, 0);
    // A write to a blocking pipe waits while the pipe is full, so a picture larger than its buffer
    // gets through as the prefetch reads. The count is compared to catch a partial write.
    ASSERT_EQ(write(pipe, sent.data(), sent.size()), static_cast<ssize_t>(sent.size()));
    // Closing the last writing end gives the reader its end of file; until then it could not know
    // that the picture is complete.
    close(pipe);
    writePng("small.png", fixtures::Image::solid(4, 4, {0, 255, 0, 255}));
    // The rename swaps the pipe for an ordinary file in one step. The prefetch already has the
    // pipe open, since the open above waited for it, and so keeps reading the piped bytes.
    ASSERT_EQ(std::rename(dir.file("small.png").c_str(), picture.c_str()), 0);

    cache()->addSpriteFramesWithFile(plist.c_str());
    CCSpriteFrame* frame = cache()->spriteFrameByName("plain");
    ASSERT_NE(frame, nullptr);
    // A width of 64 means the piped picture was used; 4 would mean the sheet had read the file now
    // at that name.
    EXPECT_EQ(frame->getTexture()->getPixelsWide(), unsigned(sheetImage().width));
    // A loaded sheet is not prefetched again.
    cache()->prefetchSheetPicture(plist.c_str());
    EXPECT_EQ(cache()->spriteFrameByName("plain"), frame);
}

TEST_F(SpriteFrameCacheTest, FrameKeysAreReadByFormat)
{
    CCTexture2D* texture =
        CCTextureCache::sharedTextureCache()->addImage(writePng("t.png", sheetImage()).c_str());
    ASSERT_NE(texture, nullptr);
    auto frameDict = [](std::initializer_list<std::pair<const char*, PlistValue>> keys) {
        PlistValue d = PlistValue::dict();
        for (const auto& k : keys)
            d.set(k.first, k.second);
        return d;
    };
    // A negative format leaves the metadata out altogether, which the first case uses to show that
    // such a list is read as format 0.
    auto sheet = [](int format, const PlistValue& frame) {
        PlistValue root = PlistValue::dict();
        root.set("frames", PlistValue::dict().set("f", frame));
        if (format >= 0)
            root.set("metadata", PlistValue::dict().set("format", PlistValue::integer(format)));
        return root;
    };
    // One list with a single frame "f" and what should come of it; rect, rotated and original are
    // compared just where present is true. For format 3 the place comes from textureRect and the
    // size from spriteSize: {{7,8},{30,40}} with {3,4} gives (7, 8, 3, 4). A negative original
    // size loses its sign, -10 × -12 becoming 10 × 12, whereas a negative place or width, or a
    // number that is not finite, drops the frame.
    struct Case {
        const char* name;
        PlistValue list;
        bool present;
        CCRect rect;
        bool rotated;
        CCSize original;
    } cases[] = {
        {"format 0 without metadata, negative original size",
            sheet(-1,
                frameDict(
                    {{"x", PlistValue::real(1)}, {"y", PlistValue::real(2)}, {"width", PlistValue::real(3)},
                        {"height", PlistValue::real(4)}, {"originalWidth", PlistValue::integer(-10)},
                        {"originalHeight", PlistValue::integer(-12)}})),
            true, CCRect(1, 2, 3, 4), false, CCSize(10, 12)},
        {"format 1 ignores rotated",
            sheet(1,
                frameDict({{"frame", PlistValue::string("{{1,2},{3,4}}")},
                    {"rotated", PlistValue::boolean(true)}, {"sourceSize", PlistValue::string("{5,6}")}})),
            true, CCRect(1, 2, 3, 4), false, CCSize(5, 6)},
        {"format 2 honours rotated",
            sheet(2,
                frameDict({{"frame", PlistValue::string("{{1,2},{3,4}}")},
                    {"rotated", PlistValue::boolean(true)}, {"sourceSize", PlistValue::string("{5,6}")}})),
            true, CCRect(1, 2, 3, 4), true, CCSize(5, 6)},
        {"format 3 takes the size from spriteSize",
            sheet(3,
                frameDict({{"textureRect", PlistValue::string("{{7,8},{30,40}}")},
                    {"spriteSize", PlistValue::string("{3,4}")},
                    {"spriteSourceSize", PlistValue::string("{9,9}")}})),
            true, CCRect(7, 8, 3, 4), false, CCSize(9, 9)},
        {"unknown format", sheet(7, frameDict({{"frame", PlistValue::string("{{1,2},{3,4}}")}})), false,
            CCRect(), false, CCSize()},
        {"format 0, NaN place",
            sheet(0,
                frameDict({{"x", PlistValue::real(std::nan(""))}, {"y", PlistValue::real(2)},
                    {"width", PlistValue::real(3)}, {"height", PlistValue::real(4)}})),
            false, CCRect(), false, CCSize()},
        {"format 0, infinite width",
            sheet(0,
                frameDict({{"x", PlistValue::real(1)}, {"y", PlistValue::real(2)},
                    {"width", PlistValue::real(INFINITY)}, {"height", PlistValue::real(4)}})),
            false, CCRect(), false, CCSize()},
        {"format 1, negative width", sheet(1, frameDict({{"frame", PlistValue::string("{{1,2},{-3,4}}")}})),
            false, CCRect(), false, CCSize()},
        {"format 2, negative place", sheet(2, frameDict({{"frame", PlistValue::string("{{1,-2},{3,4}}")}})),
            false, CCRect(), false, CCSize()},
        {"format 2, NaN offset",
            sheet(2,
                frameDict({{"frame", PlistValue::string("{{1,2},{3,4}}")},
                    {"offset", PlistValue::string("{nan,0}")}})),
            false, CCRect(), false, CCSize()},
        {"format 3, infinite size",
            sheet(3,
                frameDict({{"textureRect", PlistValue::string("{{7,8},{30,40}}")},
                    {"spriteSize", PlistValue::string("{inf,4}")}})),
            false, CCRect(), false, CCSize()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // All cases use the name "f", and a cached name keeps its first frame, so a leftover would
        // hide what the next list gives.
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        const std::string plist = dir.file("keys.plist");
        ASSERT_TRUE(fixtures::writePlist(plist, c.list));
        // These lists name no texture, so it is handed in. This form also ignores the record of
        // lists read, which suits a file rewritten under one name.
        cache()->addSpriteFramesWithFile(plist.c_str(), texture);
        CCSpriteFrame* frame = cache()->spriteFrameByName("f");
        ASSERT_EQ(frame != nullptr, c.present);
        if (!frame)
            continue;
        // The pixel getters are compared because the numbers in a list are pixels, whatever the
        // content scale.
        EXPECT_TRUE(frame->getRectInPixels().equals(c.rect));
        EXPECT_EQ(frame->isRotated(), c.rotated);
        EXPECT_TRUE(frame->getOriginalSizeInPixels().equals(c.original));
        EXPECT_EQ(frame->getTexture(), texture);
    }
    // A sheet without frames is ignored.
    CCDictionary* empty = CCDictionary::create();
    cache()->addSpriteFramesWithSheet(empty, texture);
    cache()->removeSpriteFramesWithSheet(empty);
}

TEST_F(SpriteFrameCacheTest, AddingAFrameByHandReplacesButASheetDoesNot)
{
    CCTexture2D* texture =
        CCTextureCache::sharedTextureCache()->addImage(writePng("t.png", sheetImage()).c_str());
    CCSpriteFrame* mine = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 2, 2));
    // Has to be in the cache before the sheet, which brings a "plain" of its own, 16 × 16, and
    // must leave the name alone.
    cache()->addSpriteFrame(mine, "plain");
    cache()->addSpriteFramesWithFile(writeSheet(1).c_str());
    EXPECT_EQ(cache()->spriteFrameByName("plain"), mine);
    CCSpriteFrame* other = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 4, 4));
    cache()->addSpriteFrame(other, "plain");
    EXPECT_EQ(cache()->spriteFrameByName("plain"), other);
    // The one reference left is that of the autorelease pool, which also keeps the replaced frame
    // readable here.
    EXPECT_EQ(mine->retainCount(), 1u) << "the replaced frame is released";
}

TEST_F(SpriteFrameCacheTest, FramesKeepPointsAndPixels)
{
    CCTexture2D* texture =
        CCTextureCache::sharedTextureCache()->addImage(writePng("t.png", sheetImage()).c_str());
    CCDirector* director = CCDirector::sharedDirector();
    // At scale 2 one point is two pixels. The rect (10, 20, 30, 40) given in points becomes (20,
    // 40, 60, 80) in pixels, and the pixel offset (3, 5) becomes (1.5, 2.5) points.
    director->changeContentScale(2);
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(10, 20, 30, 40));
    const CCRect inPixels = frame->getRectInPixels();
    const CCSize original = frame->getOriginalSize();
    const CCSize originalInPixels = frame->getOriginalSizeInPixels();
    frame->setOffsetInPixels(CCPoint(3, 5));
    const CCPoint offset = frame->getOffset();
    // Sets the size in points alone; the size in pixels stays 60 × 80 instead of following to 100
    // × 100.
    frame->setOriginalSize(CCSize(50, 50));
    const CCSize unchangedPixels = frame->getOriginalSizeInPixels();
    // The director is shared, so the scale is put back before anything is checked. The values were
    // copied into locals while it was 2.
    director->changeContentScale(1);

    EXPECT_TRUE(inPixels.equals(CCRect(20, 40, 60, 80)));
    EXPECT_TRUE(original.equals(CCSize(30, 40)));
    EXPECT_TRUE(originalInPixels.equals(CCSize(60, 80)));
    EXPECT_TRUE(offset.equals(CCPoint(1.5f, 2.5f)));
    EXPECT_TRUE(unchangedPixels.equals(CCSize(60, 80)));
}

TEST_F(SpriteFrameCacheTest, AFrameByFileNameAsksTheTextureCacheEachTime)
{
    const std::string png = writePng("lazy.png", sheetImage());
    CCSpriteFrame* frame = CCSpriteFrame::create(png.c_str(), CCRect(0, 0, 16, 16));
    CCTextureCache* textures = CCTextureCache::sharedTextureCache();
    // Creating the frame has not loaded the picture; the getTexture call below does.
    EXPECT_EQ(textures->textureForKey(png.c_str()), nullptr);
    ASSERT_NE(frame->getTexture(), nullptr);
    // The frame does not hold it: dropping unused textures drops it, and
    // the next question loads it again.
    textures->removeUnusedTextures();
    EXPECT_EQ(textures->textureForKey(png.c_str()), nullptr);
    EXPECT_NE(frame->getTexture(), nullptr);

    // The copy belongs to the caller and is released at the end. It carries the file name rather
    // than a loaded texture, and changing its rect leaves the original frame's as it was.
    CCSpriteFrame* copy = static_cast<CCSpriteFrame*>(frame->copy());
    EXPECT_EQ(copy->getTextureFile(), png);
    copy->setRect(CCRect(1, 1, 2, 2));
    EXPECT_TRUE(frame->getRect().equals(CCRect(0, 0, 16, 16)));
    CCSprite* sprite = CCSprite::createWithSpriteFrame(copy);
    ASSERT_NE(sprite, nullptr);
    // The sprite gets its texture through the frame's file name, so it shares the one in the
    // texture cache instead of loading a second.
    EXPECT_EQ(sprite->getTexture(), textures->textureForKey(png.c_str()));
    copy->release();
}

}  // namespace
