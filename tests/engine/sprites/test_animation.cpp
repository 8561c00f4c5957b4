// Animations from code and from animation lists of both layouts: the frames
// and delays they hold, what happens to missing frames, copies, the cache,
// and a sprite showing one frame of a cached animation.
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"
#include "engine/render/CCTexture2D.h"
#include "engine/sprites/CCAnimation.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "support/sprite_test_view.h"
#include "tools/fixtures/Animations.h"
#include "tools/fixtures/Plists.h"

using namespace engine;
using namespace spritetest;
using fixtures::AnimationEntry;
using fixtures::AnimationStep;
using fixtures::Rgba;

namespace {

// Checks animations built by hand or read from list files, using four one-colour sprite frames cut
// from one small sheet. SetUp only writes the sheet; a test loads it through loadSheet or lets a
// list name it. readList writes a list and feeds it to the shared animation cache, and animation
// and frame then look up what arrived. Since both caches are shared, tests that repeat a load in a
// loop purge them between rounds.
class AnimationTest : public SpriteView {
protected:
    void SetUp() override
    {
        SpriteView::SetUp();
        // Frames f0 … f3: 8 × 8 cells of red, green, blue, white, in a sheet
        // that the lists can name.
        writePng("cells.png", cellStrip());
        std::vector<fixtures::SheetFrame> frames;
        for (int i = 0; i < 4; ++i) {
            fixtures::SheetFrame f;
            f.name = "f" + std::to_string(i);
            // Cells lie side by side, so f2 starts at x = 2 × 8 = 16.
            f.x = i * 8.0f;
            f.width = f.height = 8;
            frames.push_back(f);
        }
        sheet = dir.file("cells.plist");
        ASSERT_TRUE(fixtures::writePlist(sheet, fixtures::spriteSheet(1, frames, "cells.png")));
    }

    // Gives the cached object itself, so pointers can be compared for identity; nullptr if the
    // sheet is not loaded or lacks the name.
    CCSpriteFrame* frame(const char* name)
    {
        return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name);
    }
    void loadSheet() { CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(sheet.c_str()); }

    // Each call overwrites the same file. Loading reports nothing back, so tests judge it by what
    // the cache holds afterwards.
    void readList(const fixtures::PlistValue& list)
    {
        const std::string path = dir.file("animations.plist");
        EXPECT_TRUE(fixtures::writePlist(path, list));
        CCAnimationCache::sharedAnimationCache()->addAnimationsWithFile(path.c_str());
    }
    CCAnimation* animation(const char* name)
    {
        return CCAnimationCache::sharedAnimationCache()->animationByName(name);
    }

    // The cast is unchecked and i must be in range, which is why tests on loaded lists assert the
    // frame count first.
    static CCAnimationFrame* step(CCAnimation* a, unsigned int i)
    {
        return static_cast<CCAnimationFrame*>(a->getFrames()->objectAtIndex(i));
    }

    // Full path of the sheet's list, for loadSheet and for animation lists that name their sheets.
    std::string sheet;
};

TEST_F(AnimationTest, BuiltFromCodeCountsDelayUnits)
{
    loadSheet();
    CCAnimation* simple = CCAnimation::create();
    EXPECT_EQ(simple->getLoops(), 1u);
    EXPECT_EQ(simple->getFrames()->count(), 0u);
    for (const char* name : {"f0", "f1", "f2"})
        simple->addSpriteFrame(frame(name));
    simple->setDelayPerUnit(0.25f);
    // Each added sprite frame counts as one delay unit, so the duration is 3 × 0.25 = 0.75 s.
    EXPECT_FLOAT_EQ(simple->getTotalDelayUnits(), 3);
    EXPECT_FLOAT_EQ(simple->getDuration(), 0.75f);
    EXPECT_EQ(step(simple, 1)->getSpriteFrame(), frame("f1")) << "sprite frames are kept, not copied";

    // The nullptr marks the end of the argument list.
    CCArray* spriteFrames = CCArray::createWithObjects(frame("f3"), frame("f0"), nullptr);
    CCAnimation* fromFrames = CCAnimation::createWithSpriteFrames(spriteFrames, 0.1f);
    EXPECT_EQ(fromFrames->getFrames()->count(), 2u);
    EXPECT_EQ(step(fromFrames, 0)->getSpriteFrame(), frame("f3"));
    EXPECT_FLOAT_EQ(step(fromFrames, 1)->getDelayUnits(), 1);
    EXPECT_FLOAT_EQ(fromFrames->getDuration(), 0.2f);

    // Animation frames given to create are copied, sprite frames and all.
    CCArray* steps = CCArray::create();
    const float units[] = {2, 1, 0.5f};
    for (int i = 0; i < 3; ++i) {
        CCAnimationFrame* s = new CCAnimationFrame();
        s->initWithSpriteFrame(frame(("f" + std::to_string(i)).c_str()), units[i], nullptr);
        steps->addObject(s);
        // The array holds its own reference, so the one from new is given up here.
        s->release();
    }
    CCAnimation* timed = CCAnimation::create(steps, 0.5f, 2);
    // 2 + 1 + 0.5 = 3.5 units, at 0.5 s each 1.75 s.
    EXPECT_FLOAT_EQ(timed->getTotalDelayUnits(), 3.5f);
    EXPECT_FLOAT_EQ(timed->getDuration(), 1.75f);
    EXPECT_EQ(timed->getLoops(), 2u);
    // Changing the source frame after the animation was made must not reach the copy, which stays
    // at 2 units.
    static_cast<CCAnimationFrame*>(steps->objectAtIndex(0))->setDelayUnits(9);
    EXPECT_FLOAT_EQ(step(timed, 0)->getDelayUnits(), 2);
    // A different object with the same rectangle: the sprite frame was copied as well.
    EXPECT_NE(step(timed, 0)->getSpriteFrame(), frame("f0"));
    EXPECT_TRUE(step(timed, 0)->getSpriteFrame()->getRect().equals(frame("f0")->getRect()));

    timed->setRestoreOriginalFrame(true);
    // copy returns an object the caller owns, hence the release at the end.
    CCAnimation* copy = static_cast<CCAnimation*>(timed->copy());
    EXPECT_TRUE(copy->getRestoreOriginalFrame());
    EXPECT_FLOAT_EQ(copy->getTotalDelayUnits(), 3.5f);
    EXPECT_EQ(copy->getLoops(), 2u);
    copy->release();
}

TEST_F(AnimationTest, FramesFromImagesAndTextures)
{
    CCAnimation* a = CCAnimation::create();
    a->addSpriteFrameWithFileName(dir.file("cells.png").c_str());
    // An image that cannot be loaded adds no frame, so the count stays at 1.
    a->addSpriteFrameWithFileName(dir.file("absent.png").c_str());
    ASSERT_EQ(a->getFrames()->count(), 1u);
    CCSpriteFrame* whole = step(a, 0)->getSpriteFrame();
    // A frame made from a file covers the whole image: 4 cells × 8 = 32 wide.
    EXPECT_TRUE(whole->getRect().equals(CCRect(0, 0, 32, 8)));
    a->addSpriteFrameWithTexture(whole->getTexture(), CCRect(8, 0, 8, 8));
    EXPECT_FLOAT_EQ(a->getTotalDelayUnits(), 2);
    EXPECT_TRUE(step(a, 1)->getSpriteFrame()->getRect().equals(CCRect(8, 0, 8, 8)));
}

TEST_F(AnimationTest, FirstLayoutListsLeaveOutMissingFrames)
{
    // One animation that loses a step, one that loses its only step, and one written without a
    // frames entry.
    std::vector<AnimationEntry> entries(3);
    entries[0].name = "walk";
    entries[0].steps = {{"f0"}, {"missing"}, {"f2"}};
    entries[0].delay = 0.2f;
    entries[1].name = "ghost";
    entries[1].steps = {{"missing"}};
    entries[2].name = "bare";
    entries[2].withFrames = false;
    for (int format : {0, 1}) {
        SCOPED_TRACE(testing::Message() << "format " << format);
        // Without this, the "walk" stored for format 0 could pass the checks for format 1.
        CCAnimationCache::purgeSharedAnimationCache();
        // These lists are written without a sheet name, so the frames must be in the cache before
        // the list is read.
        loadSheet();
        readList(fixtures::animationList(format, entries));
        CCAnimation* walk = animation("walk");
        ASSERT_NE(walk, nullptr);
        ASSERT_EQ(walk->getFrames()->count(), 2u);
        // With the missing step gone, f2 moves from index 2 to index 1.
        EXPECT_TRUE(step(walk, 1)->getSpriteFrame()->getRect().equals(frame("f2")->getRect()));
        EXPECT_FLOAT_EQ(step(walk, 1)->getDelayUnits(), 1);
        EXPECT_FLOAT_EQ(walk->getDelayPerUnit(), 0.2f);
        // Only the two remaining steps count: 2 × 0.2 = 0.4 s.
        EXPECT_FLOAT_EQ(walk->getDuration(), 0.4f);
        // Lists in these formats get one loop, while a format 2 list without a loops key gives 0,
        // as the next test shows.
        EXPECT_EQ(walk->getLoops(), 1u);
        EXPECT_FALSE(walk->getRestoreOriginalFrame());
        EXPECT_EQ(animation("ghost"), nullptr) << "an animation left without frames is not stored";
        EXPECT_EQ(animation("bare"), nullptr);
    }
}

TEST_F(AnimationTest, SecondLayoutListsLoadTheirSheetsAndKeepStepData)
{
    std::vector<AnimationEntry> entries(3);
    entries[0].name = "attack";
    // Each step holds a frame name, delay units and user info. The missing one is dropped, and the
    // one given -1 units comes back with 0.
    entries[0].steps = {{"f1", 2, {{"event", "hit"}}}, {"missing", 1, {}}, {"f3", -1, {}}, {"f0", 0.5f, {}}};
    entries[0].delay = 0.1f;
    entries[0].restore = 1;
    entries[1].name = "looping";
    entries[1].steps = {{"f2"}};
    entries[1].loops = 4;
    entries[2].name = "lost";
    entries[2].steps = {{"missing"}};
    // The sheet is named by the list, not loaded by the test.
    readList(fixtures::animationList(2, entries, {sheet}));
    // The frame can be found only if reading the list also loaded the sheet it names.
    ASSERT_NE(frame("f1"), nullptr);

    CCAnimation* attack = animation("attack");
    ASSERT_NE(attack, nullptr);
    ASSERT_EQ(attack->getFrames()->count(), 3u);
    // Units of f1, f3 and f0, in list order with the missing step left out.
    const float units[] = {2, 0, 0.5f};
    for (unsigned int i = 0; i < 3; ++i)
        EXPECT_FLOAT_EQ(step(attack, i)->getDelayUnits(), units[i]) << i;
    // 2 + 0 + 0.5 = 2.5 units, at 0.1 s each 0.25 s.
    EXPECT_FLOAT_EQ(attack->getTotalDelayUnits(), 2.5f);
    EXPECT_FLOAT_EQ(attack->getDuration(), 0.25f);
    EXPECT_EQ(attack->getLoops(), 0u) << "no loops key";
    EXPECT_TRUE(attack->getRestoreOriginalFrame());
    CCDictionary* info = step(attack, 0)->getUserInfo();
    ASSERT_NE(info, nullptr);
    EXPECT_STREQ(info->valueForKey("event")->getCString(), "hit");
    // Index 1 is f3, which was written without user info.
    EXPECT_EQ(step(attack, 1)->getUserInfo(), nullptr);

    EXPECT_EQ(animation("looping")->getLoops(), 4u);
    EXPECT_FALSE(animation("looping")->getRestoreOriginalFrame());
    // Unlike the first layout, this one stores an animation even when none of its steps is found.
    ASSERT_NE(animation("lost"), nullptr) << "kept, though empty";
    EXPECT_EQ(animation("lost")->getFrames()->count(), 0u);
}

TEST_F(AnimationTest, ListsOfAnotherFormatOnlyLoadTheirSheets)
{
    std::vector<AnimationEntry> entries(1);
    entries[0].name = "walk";
    entries[0].steps = {{"f0"}};
    // A format number other than 0, 1 and 2, and a second-layout list that leaves its format
    // number out.
    const struct {
        int format;
        bool writeFormat;
    } cases[] = {{3, true}, {2, false}};
    for (const auto& c : cases) {
        CCAnimationCache::purgeSharedAnimationCache();
        // The frame cache is emptied too, so finding f0 proves that this round's list loaded the
        // sheet.
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        readList(fixtures::animationList(c.format, entries, {sheet}, c.writeFormat));
        EXPECT_NE(frame("f0"), nullptr);
        EXPECT_EQ(animation("walk"), nullptr);
    }
    // Nor does an unreadable list or one without animations add anything.
    CCAnimationCache::sharedAnimationCache()->addAnimationsWithFile(dir.file("absent.plist").c_str());
    CCAnimationCache::sharedAnimationCache()->addAnimationsWithDictionary(CCDictionary::create());
}

TEST_F(AnimationTest, CacheStoresReplacesAndForgetsByName)
{
    CCAnimationCache* cache = CCAnimationCache::sharedAnimationCache();
    CCAnimation* first = CCAnimation::create();
    CCAnimation* second = CCAnimation::create();
    // Keeps the animation alive once the cache lets go of it, so that its count can still be read.
    first->retain();
    cache->addAnimation(first, "run");
    EXPECT_EQ(cache->animationByName("run"), first);
    // Taken while the cache holds its reference; replacing the entry must lower it by exactly one.
    const unsigned int held = first->retainCount();
    cache->addAnimation(second, "run");
    EXPECT_EQ(cache->animationByName("run"), second);
    EXPECT_EQ(first->retainCount(), held - 1) << "the replaced animation is released";
    first->release();
    EXPECT_EQ(cache->animationByName("never"), nullptr);
    // A null name is accepted: the lookup finds nothing and the removal below does nothing.
    EXPECT_EQ(cache->animationByName(nullptr), nullptr);
    cache->removeAnimationByName(nullptr);
    cache->removeAnimationByName("run");
    EXPECT_EQ(cache->animationByName("run"), nullptr);

    cache->addAnimation(CCAnimation::create(), "kept");
    CCAnimationCache::purgeSharedAnimationCache();
    // The purge discards the shared cache object, so it is fetched anew instead of through the old
    // pointer.
    EXPECT_EQ(CCAnimationCache::sharedAnimationCache()->animationByName("kept"), nullptr);
}

TEST_F(AnimationTest, SpriteShowsAFrameOfACachedAnimation)
{
    loadSheet();
    std::vector<AnimationEntry> entries(1);
    entries[0].name = "cycle";
    entries[0].steps = {{"f0"}, {"f2"}, {"f3"}};
    readList(fixtures::animationList(0, entries));

    CCSprite* sprite = CCSprite::createWithSpriteFrameName("f0");
    ASSERT_NE(sprite, nullptr);
    // An 8 × 8 frame centred here covers 16 to 24 on both axes, so the pixel read at (20, 20) lies
    // well inside it.
    sprite->setPosition(CCPoint(20, 20));
    // The order matters. Index 7 is beyond the three frames and comes right after index 2, so
    // white is expected to remain; index 0 comes last and leaves red for the final check.
    const struct {
        int index;
        Rgba colour;
    } cases[] = {{1, kBlue}, {2, kWhite}, {7, kWhite}, {0, kRed}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        sprite->setDisplayFrameWithAnimationName("cycle", c.index);
        // Clearing first makes sure the pixel comes from this draw and not from the previous
        // round.
        clear();
        draw(sprite);
        EXPECT_TRUE(sameColour(pixel(20, 20), c.colour));
    }
    // An unknown animation name leaves the sprite with the frame it had, f0 from the last case.
    sprite->setDisplayFrameWithAnimationName("no such animation", 0);
    clear();
    draw(sprite);
    EXPECT_TRUE(sameColour(pixel(20, 20), kRed));
}

}  // namespace
