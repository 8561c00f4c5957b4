// Hierarchical animations: the records a file gives, what a damaged or
// malformed file still gives, the cache, sampling a frame of every layer
// and the interpolation of elements and angles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCCommon.h"
#include "engine/hierarchies/CCHierarchiesInterpolation.h"
#include "engine/hierarchies/CCHierarchiesSpriteAnimation.h"
#include "engine/hierarchies/CCHierarchiesSpriteAnimationCache.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Hierarchies.h"

using namespace engine;
using Animation = CCHierarchiesSpriteAnimation;
using fixtures::HierarchyElement;
using fixtures::HierarchyFile;
using fixtures::HierarchyKeyFrame;
using fixtures::HierarchyLayer;

namespace {

// Global because the observer is a free function with no fixture to write to; it holds the lines
// of one test at a time, since SetUp empties it.
std::vector<std::string> g_animationLog;

void observeAnimationLog(const char* text)
{
    // Stores a std::string copy, so the text has to stay valid only during the call.
    g_animationLog.push_back(text);
}

// Gives each test an empty log and its own directory. Tests that build an Animation directly read
// the file each time, while the cache is shared by the process and has to be left without entries
// by the test that uses it.
class AnimationFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_animationLog.clear();
        CCSetLogObserver(observeAnimationLog);
    }
    void TearDown() override
    {
        // The observer goes first, so a line logged while the pool is popped no longer reaches the
        // vector.
        CCSetLogObserver(nullptr);
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }

    // With the default name a second write in the same test replaces the first file at the same
    // path, which the cache test relies on. A failed write is reported but the path is still
    // returned, because a fatal assertion needs a function returning void.
    std::string write(const HierarchyFile& file, const std::string& name = "a.hanims")
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixtures::writeHierarchy(path, file));
        return path;
    }

    fixtures::TempDir dir;
};

HierarchyElement element(int symbol, float x, float y)
{
    HierarchyElement e;
    e.symbolIndex = symbol;
    e.x = x;
    e.y = y;
    return e;
}

// The id is the first frame shown and the duration counts frames, so id 10 with duration 5 covers
// frames 10 to 14.
HierarchyKeyFrame keyFrame(int id, int duration, bool motion, std::vector<HierarchyElement> elements)
{
    HierarchyKeyFrame k;
    k.id = id;
    k.duration = duration;
    k.isMotion = motion;
    k.elements = std::move(elements);
    return k;
}

// Two items (the first dyed by the second), two symbols, animations
// "run" 0…9 and "jump" 10…30 (looping), events and one layer.
HierarchyFile sampleFile()
{
    HierarchyFile f;
    f.version = "2.1";
    f.frameRate = 20;
    // The fourth value is the index of the dyeing item: item 0 points at item 1, and -1 in item 1
    // points at none.
    f.items = {{"body/arm.png", 1.5f, -2.25f, 1, {}}, {"body/arm_dye.png", 3, 4, -1, {}}};
    f.symbols = {{"arm", 0, {}}, {"hand", 1, {}}};
    f.animations = {{"run", 0, 9, false, {}}, {"jump", 10, 30, true, {}}};
    // Two events share frame 5 so that a lookup has to choose between them.
    f.events = {{5, "step", {}}, {5, "second", {}}, {12, "land", {}}};
    // Neighbouring fields get different values, so two attributes read in each other's place make
    // ReadsEveryRecord fail.
    HierarchyElement e = element(1, 10.5f, -20);
    e.anchorX = 2;
    e.anchorY = 3;
    e.scaleX = -2;
    e.scaleY = 0.5f;
    e.rotation = 45;
    e.skewX = 10;
    e.skewY = -10;
    e.depth = 7;
    e.alphaPercent = 0.5f;
    e.alphaAmount = 12;
    e.redPercent = 0.25f;
    e.redAmount = -3;
    e.greenPercent = 0;
    e.greenAmount = 255;
    e.bluePercent = 1;
    e.blueAmount = 0;
    f.layers = {{"front", {keyFrame(0, 31, false, {e, element(0, 1, 2)})}, {}}};
    return f;
}

TEST_F(AnimationFileTest, ReadsEveryRecord)
{
    // The temporary path string dies at the end of this statement, so the pointer is good only
    // while the constructor runs.
    Animation a(write(sampleFile()).c_str());
    EXPECT_EQ(a.getVersion(), "2.1");
    EXPECT_EQ(a.getFrameRate(), 20);
    // One more than the largest end frame: "jump" ends at 30, which makes 31.
    EXPECT_EQ(a.getFrameCount(), 31u);

    Animation::Item item;
    ASSERT_TRUE(a.getItem(0, item));
    EXPECT_EQ(item.name, "body/arm.png");
    EXPECT_FLOAT_EQ(item.left, 1.5f);
    EXPECT_FLOAT_EQ(item.bottom, -2.25f);
    EXPECT_EQ(item.dyeingPartItemIndex, 1);
    // A failed lookup must leave the caller's record alone. Index 2 is one past the last item and
    // -1 is below the first, so both ends of the range are tried.
    Animation::Item untouched;
    untouched.name = "keep";
    EXPECT_FALSE(a.getItem(2, untouched));
    EXPECT_FALSE(a.getItem(-1, untouched));
    EXPECT_EQ(untouched.name, "keep");

    Animation::Symbol symbol;
    ASSERT_EQ(a.getSymbolCount(), 2u);
    ASSERT_TRUE(a.getSymbol(1, symbol));
    EXPECT_EQ(symbol.name, "hand");
    EXPECT_EQ(symbol.defaultItemIndex, 1);
    EXPECT_FALSE(a.getSymbol(2, symbol));

    Animation::AnimationInfo info;
    ASSERT_TRUE(a.getAnimation("jump", info));
    EXPECT_EQ(info.name, "jump");
    EXPECT_EQ(info.startFrameIndex, 10);
    EXPECT_EQ(info.endFrameIndex, 30);
    EXPECT_TRUE(info.loop);
    // Reuses the record that "jump" left with loop set, so the flag has to be written even when it
    // is false.
    ASSERT_TRUE(a.getAnimation("run", info));
    EXPECT_FALSE(info.loop);
    EXPECT_FALSE(a.getAnimation("walk", info));

    Animation::Event event;
    ASSERT_TRUE(a.getEvent(5, event));
    EXPECT_EQ(event.content, "step") << "the first event of a frame";
    ASSERT_TRUE(a.getEvent(12, event));
    EXPECT_EQ(event.content, "land");
    // An event belongs to its exact frame; the ones at 5 do not carry on to 6.
    EXPECT_FALSE(a.getEvent(6, event));

    ASSERT_EQ(a.getLayers().size(), 1u);
    const Animation::Layer& layer = a.getLayers()[0];
    EXPECT_EQ(layer.name, "front");
    ASSERT_EQ(layer.keyFrames.size(), 1u);
    EXPECT_EQ(layer.keyFrames[0].duration, 31);
    ASSERT_EQ(layer.keyFrames[0].elements.size(), 2u);
    const Animation::Element& e = layer.keyFrames[0].elements[0];
    EXPECT_EQ(e.symbolIndex, 1);
    // Vectors compare with exact equality. That works here because each of these values has an
    // exact binary float form and so survives being written as text.
    EXPECT_EQ((std::vector<float> {e.x, e.y, e.anchorX, e.anchorY, e.scaleX, e.scaleY, e.rotation, e.skewX,
                  e.skewY, e.alphaPercent, e.redPercent, e.greenPercent, e.bluePercent}),
        (std::vector<float> {10.5f, -20, 2, 3, -2, 0.5f, 45, 10, -10, 0.5f, 0.25f, 0, 1}));
    EXPECT_EQ((std::vector<int> {e.depth, e.alphaAmount, e.redAmount, e.greenAmount, e.blueAmount}),
        (std::vector<int> {7, 12, -3, 255, 0}));
    EXPECT_TRUE(g_animationLog.empty());
}

// The expected counts show the reading order: version, frameRate, items, symbols, anims, events,
// layers. The first one missing ends the reading, and what came before it stays. Without symbols,
// for example, the two items remain, but the animations that are still in the file are not read.
TEST_F(AnimationFileTest, MissingPiecesStopReadingWhereTheyAre)
{
    struct Case {
        const char* name;
        const char* omitRootAttribute;
        const char* omitContainer;
        std::string version;
        int frameRate;
        size_t items, symbols, animations, events, layers;
        // Stays 1 unless the layers are reached too: "no events" and "no layers" both have two
        // animations read, yet give 1 and not 31.
        unsigned frameCount;
    } cases[] = {
        {"complete", "", "", "2.1", 20, 2, 2, 2, 3, 1, 31},
        {"no frameRate", "frameRate", "", "2.1", 0, 0, 0, 0, 0, 0, 1},
        {"no version", "version", "", "", 0, 0, 0, 0, 0, 0, 1},
        {"no items", "", "items", "2.1", 20, 0, 0, 0, 0, 0, 1},
        {"no symbols", "", "symbols", "2.1", 20, 2, 0, 0, 0, 0, 1},
        {"no anims", "", "anims", "2.1", 20, 2, 2, 0, 0, 0, 1},
        {"no events", "", "events", "2.1", 20, 2, 2, 2, 0, 0, 1},
        {"no layers", "", "layers", "2.1", 20, 2, 2, 2, 3, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built anew each round, so the omissions of earlier cases do not add up.
        HierarchyFile f = sampleFile();
        // An empty string stands for nothing left out; the test looks at its first character.
        if (*c.omitRootAttribute)
            f.rootTweaks.omit = {c.omitRootAttribute};
        if (*c.omitContainer)
            f.omitContainers = {c.omitContainer};
        Animation a(write(f).c_str());
        EXPECT_EQ(a.getVersion(), c.version);
        EXPECT_EQ(a.getFrameRate(), c.frameRate);
        EXPECT_EQ(a.getItems().size(), c.items);
        EXPECT_EQ(a.getSymbols().size(), c.symbols);
        EXPECT_EQ(a.getAnimations().size(), c.animations);
        EXPECT_EQ(a.getEvents().size(), c.events);
        EXPECT_EQ(a.getLayers().size(), c.layers);
        EXPECT_EQ(a.getFrameCount(), c.frameCount);
    }
}

// Unlike a missing container, an incomplete row ends only the list it stands in, and the next
// section is still read. Each list here has a bad row followed or preceded by good ones to show
// where it is cut.
TEST_F(AnimationFileTest, IncompleteRowsEndTheirListAndFlagsAreExact)
{
    HierarchyFile f = sampleFile();
    f.items.push_back({"c.png", 0, 0, -1, {}});
    f.items[1].tweaks.omit = {"dyeingPartItemIndex"};
    // Its default item 5 does not exist, yet the symbol is kept: the index is not checked against
    // the items.
    f.symbols.push_back({"ghost", 5, {}});
    // The largest end frame, 30, is in the middle of the list, so a count taken from the last
    // animation read would give 5 and not 31.
    f.animations = {{"a", 0, 10, true, {}}, {"a", 0, 3, false, {}}, {"b", 0, 30, false, {}},
        {"c", 0, 4, false, {}}, {"d", 0, 4, false, {}}};
    // Neither "True" nor "1" counts as set, but both are present, so these rows are complete and
    // the list goes on.
    f.animations[2].tweaks.text = {{"loop", "True"}};
    f.animations[3].tweaks.text = {{"loop", "1"}};
    f.animations[4].tweaks.omit = {"loop"};
    f.events[1].tweaks.omit = {"content"};
    HierarchyElement complete = element(0, 1, 1);
    HierarchyElement incomplete = element(0, 2, 2);
    incomplete.tweaks.omit = {"color_blue_amount"};
    HierarchyElement nanRotation = element(0, 3, 3);
    // NaN is a value and not a missing attribute, so this element is kept. Interpolation treats it
    // specially: with a NaN rotation the skews turn as angles.
    nanRotation.rotation = NAN;
    HierarchyKeyFrame badKey = keyFrame(5, 1, false, {complete});
    badKey.tweaks.omit = {"isMotion"};
    // Has a complete key frame, so only the missing name can end the layer list. The layer "two"
    // before it has no key frames and is still kept.
    HierarchyLayer nameless = {"nameless", {keyFrame(0, 1, false, {complete})}, {}};
    nameless.tweaks.omit = {"name"};
    f.layers = {{"one",
                    {keyFrame(0, 1, false, {nanRotation, complete, incomplete, complete}), badKey,
                        keyFrame(6, 1, false, {complete})},
                    {}},
        {"two", {}, {}}, nameless, {"after", {}, {}}};

    Animation a(write(f).c_str());
    EXPECT_EQ(a.getItems().size(), 1u) << "the item without dyeingPartItemIndex ends the list";
    EXPECT_EQ(a.getSymbols().size(), 3u);
    Animation::AnimationInfo info;
    ASSERT_TRUE(a.getAnimation("a", info));
    EXPECT_EQ(info.endFrameIndex, 10) << "the first of a name wins";
    EXPECT_TRUE(info.loop);
    ASSERT_TRUE(a.getAnimation("b", info));
    EXPECT_FALSE(info.loop) << "True";
    ASSERT_TRUE(a.getAnimation("c", info));
    EXPECT_FALSE(info.loop) << "1";
    EXPECT_FALSE(a.getAnimation("d", info)) << "no loop attribute ends the list";
    EXPECT_EQ(a.getFrameCount(), 31u);
    EXPECT_EQ(a.getEvents().size(), 1u);

    ASSERT_EQ(a.getLayers().size(), 2u) << "a nameless layer ends the layer list";
    const Animation::Layer& one = a.getLayers()[0];
    ASSERT_EQ(one.keyFrames.size(), 1u) << "an incomplete key frame ends the layer's list";
    ASSERT_EQ(one.keyFrames[0].elements.size(), 2u) << "an incomplete element ends the key frame's list";
    // NaN is not equal to itself, so an equality check could not confirm it.
    EXPECT_TRUE(std::isnan(one.keyFrames[0].elements[0].rotation));
    EXPECT_TRUE(a.getLayers()[1].keyFrames.empty());
}

// A syntax error anywhere discards the whole document, including a root whose attributes were
// already complete. An empty file or another root element is no syntax error, so it gives the same
// empty animation without a log line.
TEST_F(AnimationFileTest, MalformedFilesGiveAnEmptyAnimation)
{
    struct Case {
        const char* name;
        // In "mismatched quotes" the apostrophe does not close the value, which runs on to the
        // next double quote; the 3 after it is then no valid attribute.
        std::string text;
        bool logged;
    } cases[] = {
        {"empty", "", false},
        {"other root", "<Hierarchy version=\"1\" frameRate=\"3\"/>", false},
        {"cut short", "<Hierarchies version=\"1\" frameRate=\"3\"><items><Item name=\"a\"", true},
        {"mismatched quotes", "<Hierarchies version=\"1' frameRate=\"3\"/>", true},
        {"two roots and junk", "<Hierarchies version=\"1\" frameRate=\"3\"/><", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp clears the log once per test, and the count below is per case.
        g_animationLog.clear();
        const std::string path = dir.file("bad.hanims");
        ASSERT_TRUE(fixtures::writeFile(path, c.text));
        Animation a(path.c_str());
        EXPECT_EQ(a.getVersion(), "");
        EXPECT_EQ(a.getFrameRate(), 0);
        EXPECT_TRUE(a.getItems().empty());
        EXPECT_TRUE(a.getLayers().empty());
        EXPECT_EQ(a.getFrameCount(), 1u);
        EXPECT_EQ(g_animationLog.size(), c.logged ? 1u : 0u);
    }
    Animation missing(dir.file("missing.hanims").c_str());
    EXPECT_EQ(missing.getFrameCount(), 1u);
    EXPECT_TRUE(missing.getSymbols().empty());
}

// Follows one path through its whole life: two users, a rewrite on disk while it is in use, no
// users, and a fresh read.
TEST_F(AnimationFileTest, CacheSharesAnimationsByNameAndCountsUsers)
{
    CCHierarchiesSpriteAnimationCache* cache = CCHierarchiesSpriteAnimationCache::sharedAnimationCache();
    const std::string path = write(sampleFile());
    Animation* first = cache->addAnimation(path.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(cache->addAnimation(path.c_str()), first);
    EXPECT_EQ(cache->referenceCount(path.c_str()), 2);

    HierarchyFile changed = sampleFile();
    changed.frameRate = 60;
    // Overwrites the file behind the cached animation, so the frame rate tells which of the two
    // contents an add returns: 20 for the cached one, 60 for the new one.
    write(changed);
    cache->removeAnimation(path.c_str());
    // One user is left at this point, so the entry still exists and the file is not read again.
    // This add brings the count back to 2, hence the two removals below.
    EXPECT_EQ(cache->addAnimation(path.c_str())->getFrameRate(), 20);
    cache->removeAnimation(path.c_str());
    cache->removeAnimation(path.c_str());
    EXPECT_EQ(cache->referenceCount(path.c_str()), 0);
    // Removing a name without an entry must not push the count below zero, or the next add would
    // not start at 1.
    cache->removeAnimation(path.c_str());
    EXPECT_EQ(cache->addAnimation(path.c_str())->getFrameRate(), 60) << "read anew";
    cache->removeAnimation(path.c_str());
    EXPECT_EQ(cache->referenceCount(path.c_str()), 0);
}

// --- sampling ---------------------------------------------------------------------

// A layer with a motion key frame 10…14 towards a key frame at 15, a static
// key frame of two elements at 20…21, a one-frame motion key frame at 22 and
// a last motion key frame 23…25 with no successor; a second layer with a
// motion key frame of two elements.
HierarchyFile samplingFile()
{
    HierarchyFile f;
    // The end frame 40 lies past the last key frame at 30, which leaves valid frames where no
    // layer has anything to show.
    f.animations = {{"all", 0, 40, false, {}}};
    HierarchyElement from = element(1, 0, 100);
    from.anchorX = 5;
    from.anchorY = 6;
    from.depth = 3;
    from.scaleX = 1;
    from.skewX = 0;
    from.alphaPercent = 0;
    from.redAmount = 0;
    // Differs from the first element in symbol, anchor and depth too, so a result shows whether
    // these were tweened or kept.
    HierarchyElement to = element(2, 40, 200);
    to.anchorX = 50;
    to.anchorY = 60;
    to.depth = 9;
    to.scaleX = 3;
    to.skewX = 20;
    to.alphaPercent = 1;
    to.redAmount = 255;
    // The key frame at 20 has its motion flag set but holds two elements, and tweening is for
    // single ones. Nothing covers the frames before 10 or after 25 in this layer.
    f.layers = {{"moving",
                    {keyFrame(10, 5, true, {from}), keyFrame(15, 5, false, {to}),
                        keyFrame(20, 2, true, {element(0, 7, 7), element(0, 8, 8)}),
                        keyFrame(22, 1, true, {from}), keyFrame(23, 3, true, {from})},
                    {}},
        {"pair", {keyFrame(0, 30, true, {element(0, 1, 1), element(0, 2, 2)}), keyFrame(30, 1, false, {to})},
            {}}};
    return f;
}

// The weight is (frame - id) / (duration - 1). For frame 12 that is 2 / 4 = 0.5, so x goes from 0
// to 20 and the red amount of 127.5 is cut to 127. Frame 14 has weight 1 and already equals the
// key frame at 15. A duration of 1 would divide by zero, which is why frame 22 is a copy.
TEST_F(AnimationFileTest, SamplesEveryLayerAndTweensSingleElementMotion)
{
    Animation a(write(samplingFile()).c_str());
    struct Case {
        unsigned frame;
        // Sum over both layers: 1 + 2 at frame 10, 2 + 2 at frame 20, 0 + 2 at frame 27.
        int count;
        size_t moving;  // elements from the first layer
        float x, scaleX, skewX, alphaPercent;
        int redAmount;
    } cases[] = {
        {10, 3, 1, 0, 1, 0, 0, 0},
        {12, 3, 1, 20, 2, 10, 0.5f, 127},
        {14, 3, 1, 40, 3, 20, 1, 255},
        {15, 3, 1, 40, 3, 20, 1, 255},  // the static key frame
        {20, 4, 2, 7, 1, 0, 1, 0},  // two elements: copied as they are
        {22, 3, 1, 0, 1, 0, 0, 0},  // duration 1: copied
        {24, 3, 1, 0, 1, 0, 0, 0},  // no next key frame: copied
        {27, 2, 0, 0, 0, 0, 0, 0},  // after the layer's last key frame
        {40, 0, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("frame " + std::to_string(c.frame));
        std::vector<std::vector<Animation::Element>> out;
        ASSERT_EQ(a.getFrameElements(c.frame, out), c.count);
        // Stops the test before out[0] is used on a list that is too short.
        ASSERT_EQ(out.size(), 2u) << "one list per layer, empty ones too";
        ASSERT_EQ(out[0].size(), c.moving);
        // Values are compared for single elements only; for frame 20 the row checks the counts.
        if (c.moving == 1) {
            const Animation::Element& e = out[0][0];
            EXPECT_FLOAT_EQ(e.x, c.x);
            EXPECT_FLOAT_EQ(e.scaleX, c.scaleX);
            EXPECT_FLOAT_EQ(e.skewX, c.skewX);
            EXPECT_FLOAT_EQ(e.alphaPercent, c.alphaPercent);
            EXPECT_EQ(e.redAmount, c.redAmount);
            // Frame 15 is left out because it shows the second element, whose symbol is 2. Frame
            // 14 is in: even at weight 1 the symbol stays the first one's.
            if (c.frame >= 10 && c.frame < 15) {
                // Symbol, anchor and depth stay the first element's.
                EXPECT_EQ(e.symbolIndex, 1);
                EXPECT_FLOAT_EQ(e.anchorX, 5);
                EXPECT_FLOAT_EQ(e.anchorY, 6);
                EXPECT_EQ(e.depth, 3);
            }
        }
    }
    std::vector<std::vector<Animation::Element>> out;
    // Frame 40 is valid and gives 0 elements in two empty lists; 41 is out of range and gives -1
    // with nothing added.
    EXPECT_EQ(a.getFrameElements(41, out), -1);
    EXPECT_TRUE(out.empty());
    // As a signed int this would be -1 and pass a check for being less than 41, so the range has
    // to be checked unsigned.
    EXPECT_EQ(a.getFrameElements(0xFFFFFFFFu, out), -1);
}

// --- interpolation ----------------------------------------------------------------

TEST(HierarchiesInterpolation, AnglesTurnTheShorterWay)
{
    // From 170 to -170 the short way is 20 degrees across 180, so halfway is 180; plain linear
    // weights would give 0. Likewise 350 to 10 passes through 360 and not 180.
    struct Case {
        float from, to, t, expected;  // degrees
    } cases[] = {
        {170, -170, 0.5f, 180}, {-170, 170, 0.5f, -180}, {350, 10, 0.5f, 360}, {10, 350, 0.5f, 0},
        {0, 90, 0.5f, 45}, {0, 90, 0, 0}, {0, 90, 1, 90},
        {30, 30.01f, 0.5f, 30.005f},  // nearly equal: linear weights
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " -> " + std::to_string(c.to) + " at " + std::to_string(c.t));
        // The function works in radians, the table in degrees.
        const float result = ccHierarchiesDegrees(
            ccHierarchiesInterpolateAngle(ccHierarchiesRadians(c.from), ccHierarchiesRadians(c.to), c.t));
        // Equivalent angles: compare modulo 360, within float precision.
        const float difference = std::remainder(result - c.expected, 360.0f);
        // The remainder lies between -180 and 180, so a result of -180 where 180 is expected
        // counts as equal, while a turn the long way is off by 180 and fails.
        EXPECT_NEAR(difference, 0.0f, 0.01f) << result;
        // The remainder would accept extra full turns, so the size of the result is limited to one
        // turn plus rounding.
        EXPECT_LE(std::fabs(result), 360.01f);
    }
}

TEST(HierarchiesInterpolation, ElementsTweenLinearlyWithAngleRulesAndTruncatedAmounts)
{
    Animation::Element a, b;
    a.rotation = 0;
    b.rotation = 0;
    // Skews from 0 to 350 at 0.5 give 175 when tweened linearly. With a NaN rotation in the first
    // element, 350 counts as -10 and the result is -5. Amounts are cut and not rounded down:
    // -127.5 gives -127. In the last case the difference of the two amounts does not fit an int,
    // so it cannot be computed as one.
    struct Case {
        const char* name;
        float rotationA, rotationB, skewA, skewB, t;
        int amountA, amountB;
        float expectedSkew;
        int expectedAmount;
    } cases[] = {
        {"defined rotation: skews linear", 0, 0, 0, 350, 0.5f, 0, 255, 175, 127},
        {"nan rotation: skews as angles", NAN, 0, 0, 350, 0.5f, 0, 255, -5, 127},
        {"negative amounts truncate toward zero", 0, 0, 0, 0, 0.5f, 0, -255, 0, -127},
        {"t 0", 0, 0, 10, 20, 0, 3, 9, 10, 3},
        {"t 1", 0, 0, 10, 20, 1, 3, 9, 20, 9},
        {"extreme amounts", 0, 0, 0, 0, 0.5f, -2147483647 - 1, 2147483647, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        a.rotation = c.rotationA;
        b.rotation = c.rotationB;
        a.skewX = a.skewY = c.skewA;
        b.skewX = b.skewY = c.skewB;
        a.redAmount = a.greenAmount = a.blueAmount = a.alphaAmount = c.amountA;
        b.redAmount = b.greenAmount = b.blueAmount = b.alphaAmount = c.amountB;
        const Animation::Element e = ccHierarchiesInterpolateElement(a, b, c.t);
        EXPECT_NEAR(std::remainder(e.skewX - c.expectedSkew, 360.0f), 0.0f, 0.01f) << e.skewX;
        EXPECT_NEAR(std::remainder(e.skewY - c.expectedSkew, 360.0f), 0.0f, 0.01f) << e.skewY;
        // The checks above accept any equivalent angle, such as 355 for -5. This one asks for the
        // value itself.
        if (std::isnan(c.rotationA))
            EXPECT_NEAR(e.skewX, c.expectedSkew, 0.01f) << "the shorter way, not 175";
        else
            EXPECT_FLOAT_EQ(e.skewX, c.expectedSkew);
        EXPECT_EQ(e.redAmount, c.expectedAmount);
        EXPECT_EQ(e.alphaAmount, c.expectedAmount);
    }
}

// A channel is percent * 255 + amount, cut to an integer and held within 0 to 255: 0.2 * 255 + 1
// gives 52, and 265 becomes 255. NaN gives 0 and infinity 255; converting either to an int is
// undefined in C++, so they have to be dealt with before the conversion.
TEST(HierarchiesInterpolation, ColourChannelsClampAndScaleColumnsKeepDirection)
{
    struct Case {
        float percent;
        int amount;
        int expected;
    } channels[] = {
        {1, 10, 255},
        {0, -20, 0},
        {0.5f, 0, 127},
        {0, 127, 127},
        {0.2f, 1, 52},
        {NAN, 0, 0},
        {INFINITY, 0, 255},
    };
    for (const Case& c : channels) {
        SCOPED_TRACE(std::to_string(c.percent) + " " + std::to_string(c.amount));
        EXPECT_EQ(ccHierarchiesColorChannel(c.percent, c.amount), c.expected);
    }

    CCAffineTransform t = {3, 4, 0, 0, 7, 8};
    // The column (3, 4) has length 5; scaling it to length 10 gives (6, 8) and keeps its
    // direction.
    ccHierarchiesSetScaleX(t, 10);
    EXPECT_FLOAT_EQ(t.a, 6);
    EXPECT_FLOAT_EQ(t.b, 8);
    // A zero column has no direction, and dividing by its length would give NaN.
    ccHierarchiesSetScaleY(t, 2);  // a zero column takes the y axis
    EXPECT_FLOAT_EQ(t.c, 0);
    EXPECT_FLOAT_EQ(t.d, 2);
    // A negative scale turns the column round: (0, 2) becomes (0, -4). The translation is
    // untouched throughout.
    ccHierarchiesSetScaleY(t, -4);
    EXPECT_FLOAT_EQ(t.d, -4);
    EXPECT_FLOAT_EQ(t.tx, 7);

    ccV3F_C4B_T2F_Quad quad = {};
    for (ccV3F_C4B_T2F* corner : {&quad.tl, &quad.bl, &quad.tr, &quad.br})
        corner->colors = {200, 100, 50, 255};
    // Each channel is multiplied by the tint and divided by 255, then cut: 50 * 128 / 255 = 25.1
    // gives 25. At opacity 255 the alpha stays as it was.
    ccHierarchiesTintQuad(quad, ccColor3B {255, 0, 128}, 255, false);
    EXPECT_EQ((std::vector<int> {quad.tl.colors.r, quad.tl.colors.g, quad.tl.colors.b, quad.tl.colors.a}),
        (std::vector<int> {200, 0, 25, 255}));
    // Tinting works in place, so this starts from 200, 0, 25, 255. With the last argument true the
    // opacity scales the colours as well: 200 * 128 / 255 gives 100 and 25 * 128 / 255 = 12.5
    // gives 12.
    ccHierarchiesTintQuad(quad, ccColor3B {255, 255, 255}, 128, true);
    EXPECT_EQ((std::vector<int> {quad.br.colors.r, quad.br.colors.g, quad.br.colors.b, quad.br.colors.a}),
        (std::vector<int> {100, 0, 12, 128}));
}

}  // namespace
