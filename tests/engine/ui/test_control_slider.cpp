// The slider: its size and parts after creation, the range setters and the
// value clamping with ValueChanged on every set, the progress bar that
// follows the thumb, and values set by touches through the touch
// dispatcher (bounds, allowed bounds, the thumb's overhang, disabling).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_test.h"
#include "engine/base/CCArray.h"
#include "engine/render/CCTextureCache.h"
#include "engine/sprites/CCSprite.h"
#include "engine/ui/CCControlSlider.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"

using namespace engine;
using namespace engine::extension;
using controltest::ControlTest;
using fixtures::Image;
using fixtures::Rgba;

namespace {

// Parts are flat PNGs of known pixel size, so each expected coordinate follows from simple
// arithmetic on the sizes. GoogleTest builds a new fixture for each test, which gives each one its
// own directory.
class SliderTest : public ControlTest {
protected:
    void TearDown() override
    {
        // The base tears down first and the texture cache is emptied last, because the cache is
        // shared and would otherwise carry textures from one test to the next.
        ControlTest::TearDown();
        CCTextureCache::purgeSharedTextureCache();
    }
    CCSprite* sprite(const std::string& name, int width, int height)
    {
        const std::string path = dir.file(name);
        // EXPECT rather than ASSERT, because a fatal GoogleTest assertion can only be used in a
        // function that returns void.
        EXPECT_TRUE(fixtures::writePng(path, Image::solid(width, height, Rgba {200, 100, 50, 255})));
        CCSprite* made = CCSprite::create(path.c_str());
        EXPECT_NE(made, nullptr) << name;
        return made;
    }
    // A track and bar 200 x 20 and a thumb 20 x 30: the slider is 200 x 30.
    // Centred at (240, 160), its track runs from x 140 to 340.
    CCControlSlider* placedSlider()
    {
        CCControlSlider* slider = CCControlSlider::create(
            sprite("track.png", 200, 20), sprite("bar.png", 200, 20), sprite("thumb.png", 20, 30));
        slider->setPosition(CCPoint(240, 160));
        return slider;
    }

    fixtures::TempDir dir;
};

}  // namespace

TEST_F(SliderTest, CreatedSliderHoldsItsPartsAtValueZero)
{
    CCControlSlider* slider = placedSlider();
    ASSERT_NE(slider, nullptr);
    EXPECT_TRUE(slider->getContentSize().equals(CCSize(200, 30)));
    EXPECT_FALSE(slider->isIgnoreAnchorPointForPosition());
    EXPECT_FLOAT_EQ(slider->sliderValue(), 0);
    EXPECT_FLOAT_EQ(slider->lowerBound(), 0);
    EXPECT_FLOAT_EQ(slider->upperBound(), 1);
    EXPECT_FLOAT_EQ(slider->lowerAllowedBound(), 0);
    EXPECT_FLOAT_EQ(slider->upperAllowedBound(), 1);

    CCSprite* track = slider->trackSprite();
    CCSprite* bar = slider->fillSprite();
    CCSprite* thumb = slider->knobSprite();
    EXPECT_TRUE(track->getPosition().equals(CCPoint(100, 15)));
    // Anchored at its left middle, the bar keeps its left edge at 0 while its width follows the
    // value.
    EXPECT_TRUE(bar->getAnchorPoint().equals(CCPoint(0, 0.5f)));
    EXPECT_TRUE(bar->getPosition().equals(CCPoint(0, 15)));
    EXPECT_TRUE(thumb->getPosition().equals(CCPoint(0, 15)));
    EXPECT_EQ(slider->getChildren()->lastObject(), thumb);  // drawn on top
    EXPECT_FLOAT_EQ(bar->getTextureRect().size.width, 0);

    // The setters keep a sprite only.
    CCSprite* other = sprite("other.png", 10, 10);
    slider->setKnobSprite(other);
    EXPECT_EQ(slider->knobSprite(), other);
    EXPECT_EQ(other->getParent(), nullptr);
    // The count stays at three: the thumb from creation is still a child, and the new sprite was
    // never added.
    EXPECT_EQ(slider->getChildrenCount(), 3u);
}

TEST_F(SliderTest, ValueIsClampedAndEverySetIsReported)
{
    CCControlSlider* slider = placedSlider();
    slider->addHandlerForControlEvents(log, controltest::onEvent(), CCControl::ValueChanged);
    struct Case {
        const char* name;
        // The thumb's x is the stored value's share of the range times the track's 200 points, so
        // 0.25 gives 50. The row "same again" sets the value already held and still expects an
        // event.
        float set, stored, thumbX;
    } cases[] = {
        {"inside", 0.25f, 0.25f, 50},
        {"above", 2, 1, 200},
        {"same again", 1, 1, 200},
        {"below", -3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each row, so that the comparison below proves exactly one event per set.
        log->clear();
        slider->setSliderValue(c.set);
        EXPECT_FLOAT_EQ(slider->sliderValue(), c.stored);
        EXPECT_EQ(log->events(), (std::vector<unsigned int> {CCControl::ValueChanged}));
        EXPECT_FLOAT_EQ(slider->knobSprite()->getPositionX(), c.thumbX);
        // The bar shows its image up to the thumb.
        const CCRect shown = slider->fillSprite()->getTextureRect();
        // The bar is cropped, not squeezed: at 0.25 its texture rectangle is 50 wide but still 20
        // high.
        EXPECT_FLOAT_EQ(shown.size.width, c.thumbX);
        EXPECT_FLOAT_EQ(shown.size.height, 20);
        EXPECT_FLOAT_EQ(slider->fillSprite()->getContentSize().width, c.thumbX);
    }
}

TEST_F(SliderTest, RangeSettersKeepAGapAndReclamp)
{
    CCControlSlider* slider = placedSlider();
    slider->setSliderValue(0.5f);
    slider->addHandlerForControlEvents(log, controltest::onEvent(), CCControl::ValueChanged);

    // The new lower bound 5 passes the upper bound 1, so the upper bound is pushed to 6. The value
    // 0.5 is clamped up to 5, and the whole change reports a single event.
    slider->setLowerBound(5);
    EXPECT_FLOAT_EQ(slider->lowerBound(), 5);
    EXPECT_FLOAT_EQ(slider->lowerAllowedBound(), 5);
    EXPECT_FLOAT_EQ(slider->upperBound(), 6);
    EXPECT_FLOAT_EQ(slider->sliderValue(), 5);
    EXPECT_EQ(log->heard.size(), 1u);

    // The same rule downwards: -1 lies under the lower bound 5, which drops to -2, and the value 5
    // is cut to -1. That is the top of the new range, so the thumb stands at the full 200.
    slider->setUpperBound(-1);
    EXPECT_FLOAT_EQ(slider->upperBound(), -1);
    EXPECT_FLOAT_EQ(slider->upperAllowedBound(), -1);
    EXPECT_FLOAT_EQ(slider->lowerBound(), -2);
    EXPECT_FLOAT_EQ(slider->sliderValue(), -1);
    EXPECT_EQ(log->heard.size(), 2u);
    EXPECT_FLOAT_EQ(slider->knobSprite()->getPositionX(), 200);

    // The allowed bounds are plain values.
    slider->setLowerAllowedBound(-10);
    EXPECT_FLOAT_EQ(slider->lowerAllowedBound(), -10);
    EXPECT_FLOAT_EQ(slider->lowerBound(), -2);
}

TEST_F(SliderTest, TouchesSetTheValueAlongTheTrack)
{
    CCControlSlider* slider = placedSlider();
    slider->setLowerBound(0);
    slider->setUpperBound(1);
    run(slider);
    slider->addHandlerForControlEvents(log, controltest::onEvent(), CCControl::ValueChanged);

    struct Case {
        const char* name;
        // The thumb is 20 wide and sticks out 10 past either end of the track, so touches count
        // from -10 to 210 inclusive, with the value clamped to the range. At -10.5 the touch is
        // refused.
        float x;  // relative to the track's left end
        bool claimed;
        float value;
    } cases[] = {
        {"a quarter", 50, true, 0.25f},
        {"the right end", 200, true, 1},
        {"half a thumb left of the track", -10, true, 0},
        {"half a thumb right of the track", 210, true, 1},
        {"beyond the thumb's overhang", -10.5f, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from 0.5 shows that a refused touch changes nothing. The log is cleared after
        // this call because the set itself reports an event.
        slider->setSliderValue(0.5f);
        log->clear();
        back->began = 0;
        touch(kCCTouchBegan, 140 + c.x, 160);
        // The touch reaches back only when the slider has not claimed it.
        EXPECT_EQ(back->began, c.claimed ? 0 : 1);
        if (c.claimed) {
            EXPECT_TRUE(slider->isSelectedState());
            EXPECT_EQ(slider->knobSprite()->getColor().r, 166);
            EXPECT_FLOAT_EQ(slider->sliderValue(), c.value);
            EXPECT_EQ(log->heard.size(), 1u);
        }
        touch(kCCTouchEnded, 140 + c.x, 160);
        EXPECT_FALSE(slider->isSelectedState());
        EXPECT_EQ(slider->knobSprite()->getColor().r, 255);
        EXPECT_FLOAT_EQ(slider->sliderValue(), c.claimed ? c.value : 0.5f);
        EXPECT_EQ(slider->currentState(), CCControl::Normal);  // never Pressed
    }

    // A drag follows the finger, beyond the slider too; the release sets the
    // value under the thumb once more.
    log->clear();
    touch(kCCTouchBegan, 140 + 20, 160);
    // The y of 200 lies above the slider, which spans 145 to 175, yet the claimed touch still
    // counts: 150 / 200 is 0.75.
    touch(kCCTouchMoved, 140 + 150, 200);
    EXPECT_FLOAT_EQ(slider->sliderValue(), 0.75f);
    touch(kCCTouchMoved, 140 + 400, 160);
    EXPECT_FLOAT_EQ(slider->sliderValue(), 1);
    touch(kCCTouchMoved, 140 + 100, 160);
    touch(kCCTouchEnded, 140 + 100, 160);
    EXPECT_FLOAT_EQ(slider->sliderValue(), 0.5f);
    // One event for the begin, three for the moves and one for the end, although the end repeats
    // the last value.
    EXPECT_EQ(log->heard.size(), 5u);
}

TEST_F(SliderTest, AllowedBoundsLimitTheFingerOnly)
{
    CCControlSlider* slider = placedSlider();
    slider->setLowerBound(0);
    slider->setUpperBound(10);
    // Set after the range, because setLowerBound and setUpperBound overwrite the allowed bound on
    // their side.
    slider->setLowerAllowedBound(2);
    slider->setUpperAllowedBound(5);
    run(slider);

    // The right end would read 10 and is cut to 5; the left end below would read 0 and is raised
    // to 2.
    touch(kCCTouchBegan, 140 + 200, 160);
    EXPECT_FLOAT_EQ(slider->sliderValue(), 5);
    touch(kCCTouchMoved, 140, 160);
    EXPECT_FLOAT_EQ(slider->sliderValue(), 2);
    touch(kCCTouchEnded, 140, 160);
    EXPECT_FLOAT_EQ(slider->sliderValue(), 2);

    // A value set from code is clamped to the range 0 to 10 only, so 8 stands although a finger
    // could not pass 5.
    slider->setSliderValue(8);
    EXPECT_FLOAT_EQ(slider->sliderValue(), 8);
}

TEST_F(SliderTest, DisabledSliderDimsItsThumbAndClaimsNothing)
{
    CCControlSlider* slider = placedSlider();
    run(slider);
    slider->setEnabledState(false);
    EXPECT_EQ(slider->knobSprite()->getOpacity(), 128);
    // The middle of the track would read 0.5 if the touch were claimed, so a value still at 0
    // proves it was ignored.
    touch(kCCTouchBegan, 240, 160);
    touch(kCCTouchEnded, 240, 160);
    EXPECT_EQ(back->began, 1);
    EXPECT_FLOAT_EQ(slider->sliderValue(), 0);
    slider->setEnabledState(true);
    EXPECT_EQ(slider->knobSprite()->getOpacity(), 255);

    // A cancelled touch leaves the slider selected with its thumb darkened
    // until a later touch ends.
    touch(kCCTouchBegan, 240, 160);
    touch(kCCTouchCancelled, 240, 160);
    EXPECT_TRUE(slider->isSelectedState());
    EXPECT_EQ(slider->knobSprite()->getColor().r, 166);
    // 190 is 50 points along the track, which gives 0.25. This touch's end also clears the
    // selected state left by the cancelled one.
    touch(kCCTouchBegan, 190, 160);
    touch(kCCTouchEnded, 190, 160);
    EXPECT_FALSE(slider->isSelectedState());
    EXPECT_FLOAT_EQ(slider->sliderValue(), 0.25f);
}

TEST_F(SliderTest, MissingSpritesStillStoreAndReport)
{
    CCControlSlider* slider = CCControlSlider::create(sprite("track.png", 200, 20), nullptr, nullptr);
    ASSERT_NE(slider, nullptr);
    slider->addHandlerForControlEvents(log, controltest::onEvent(), CCControl::ValueChanged);
    slider->setSliderValue(0.5f);
    EXPECT_FLOAT_EQ(slider->sliderValue(), 0.5f);
    EXPECT_EQ(log->heard.size(), 1u);
    // With no thumb to add height, the slider is just as large as its track.
    EXPECT_TRUE(slider->getContentSize().equals(CCSize(200, 20)));

    // A track without width: the finger reads the lower bound, never NaN.
    CCControlSlider* flat =
        CCControlSlider::create(CCSprite::create(), CCSprite::create(), sprite("knob.png", 20, 30));
    flat->setPosition(CCPoint(240, 160));
    // The bound 3 passes the default upper bound 1, so the range becomes 3 to 4 and the value 0 is
    // lifted to 3.
    flat->setLowerBound(3);
    run(flat);
    touch(kCCTouchBegan, 240, 160);
    touch(kCCTouchEnded, 240, 160);
    EXPECT_FLOAT_EQ(flat->sliderValue(), 3);
    EXPECT_FLOAT_EQ(flat->knobSprite()->getPositionX(), 0);
}
