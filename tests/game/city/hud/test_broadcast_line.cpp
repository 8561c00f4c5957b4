// The main form's broadcast line, on the settable clock with stepped
// frames: one queued text at a time, a short one faded in and out, a long
// one scrolled through the ticker's clip (read back from the frame buffer),
// a scroll cut short by leaving the city, and the backend broadcast put back
// into the queue at the rate the server asks (never faster than every 30 s).
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "city_hud_test.h"
#include "engine/base/CCArray.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/hud/CMMain.h"
#include "game/ui/panels/MarqueeLayer.h"
#include "support/gl_context.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// Puts texts into the shared DatModule broadcast list and watches the main form take them out,
// show them and hide them. A test calls enterForm first, because it fills the form and line
// pointers that the other helpers read without a null check. After that, stepSeconds, untilShowing
// and untilHidden move time on by whole frames and measure it on the same clock, so real time
// plays no part. The label is looked up under the line on demand, since it moves into a
// MarqueeLayer while a long text scrolls and back afterwards.
class BroadcastLineTest : public citytest::CityHudTest {
protected:
    void SetUp() override
    {
        CityHudTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it is checked
        // here before the shared data is touched.
        if (HasFatalFailure())
            return;
        DatModule* data = DatModule::sharedDatModule();
        data->_broadcastList = JsonValue::parseString("[]");
        data->_backendBroadcast = JsonValue();
        // The flag is static and outlasts the form, which is why TearDown sets it to true again.
        CMMain::scrollMenuClosed = false;
    }
    void TearDown() override
    {
        DatModule* data = DatModule::sharedDatModule();
        data->_broadcastList = JsonValue::parseString("[]");
        data->_backendBroadcast = JsonValue();
        CityHudTest::TearDown();
        CMMain::scrollMenuClosed = true;
    }

    // Returns null if the HUD, the form or its line is absent, so one assertion on the result
    // covers all three. A later call replaces both pointers.
    CMMain* enterForm()
    {
        setPlayer("");
        CityHud* hud = enterCity();
        form = hud ? dynamic_cast<CMMain*>(hud->getChildByTag(CityHud::kMainFormTag)) : nullptr;
        line = form ? form->getNodeBoardcast() : nullptr;
        return line ? form : nullptr;
    }
    // Wraps the text as a one-element array of objects with a "content" key, the shape handed to
    // addNewBroadcasts.
    static void queue(const std::string& text)
    {
        JsonBox::JsonArray one;
        JsonValue entry = JsonValue::parseString("{}");
        entry["content"] = text;
        one.push_back(entry);
        DatModule::sharedDatModule()->addNewBroadcasts(one);
    }
    // Counts the texts still waiting. The one being shown has already left the list.
    static size_t queued() { return DatModule::sharedDatModule()->_broadcastList.arrayOrEmpty().size(); }
    static double now()
    {
        ccTimeValue time {};
        ccGetTimeOfDay(&time, nullptr);
        return time.tv_sec + time.tv_usec / 1e6;
    }
    // Rounds to the nearest whole frame, so a quotient that falls just short of an integer does
    // not lose one. With frames of 1/60 s, 3.05 s is 183 frames.
    void stepSeconds(double seconds) { frames(static_cast<int>(seconds / vmtest::kFrameDelta + 0.5)); }
    // Steps frames until the line shows (at most `limit` seconds); the
    // seconds it took, or -1.
    double untilShowing(double limit)
    {
        const double start = now();
        while (!line->isVisible() && now() - start < limit)
            frames(1);
        // Visibility decides, not the elapsed time, so a line that appears on the very last frame
        // still counts.
        return line->isVisible() ? now() - start : -1;
    }
    // A line that is hidden already gives about 0, the same as one that hides at once, so callers
    // check that it is visible first.
    double untilHidden(double limit)
    {
        const double start = now();
        while (line->isVisible() && now() - start < limit)
            frames(1);
        return line->isVisible() ? -1 : now() - start;
    }
    CCLabelTTF* text() const
    {
        for (CCLabelTTF* label : vmtest::findAll<CCLabelTTF>(line))
            return label;
        return nullptr;
    }
    // Null means that no scroll is under way; the tests use this to tell a short text from a long
    // one.
    MarqueeLayer* clip() const { return vmtest::findFirst<MarqueeLayer>(line); }
    // Whether any pixel of the line's row between design x `from` and `to`
    // is bright (the text is white, the bar dark).
    bool brightBetween(float from, float to, float y)
    {
        CCEGLViewProtocol* glView = CCDirector::sharedDirector()->getOpenGLView();
        const CCRect& port = glView->getViewPortRect();
        // Design coordinates become frame buffer pixels by the view's scale plus the viewport's
        // origin. With scale 2 and origin 0, design x 10 to 20 reads pixels 20 to 40.
        const int x0 = static_cast<int>(port.origin.x + from * glView->getScaleX());
        const int x1 = static_cast<int>(port.origin.x + to * glView->getScaleX());
        const int py = static_cast<int>(port.origin.y + y * glView->getScaleY());
        if (x1 <= x0)
            return false;
        // Nine rows centred on py, from py - 4 to py + 4, so thin strokes are not missed by a
        // single row.
        const vmtest::Pixels pixels = vmtest::readPixels(x0, py - 4, x1 - x0, 9);
        for (int row = 0; row < pixels.height; ++row)
            for (int x = 0; x < pixels.width; ++x) {
                const uint8_t* p = pixels.at(x, row);
                if (p[0] > 150 && p[1] > 150 && p[2] > 150)
                    return true;
            }
        return false;
    }

    // Both are borrowed from the scene and dangle once the city is left.
    CMMain* form = nullptr;
    CCNode* line = nullptr;
};

TEST_F(BroadcastLineTest, AShortTextFadesInAndOutAndTheNextFollows)
{
    ASSERT_NE(enterForm(), nullptr) << allLines();
    stepSeconds(2.5);
    EXPECT_FALSE(line->isVisible()) << "nothing queued";

    // Two texts are queued before the first tick, so the count of 1 below proves that a tick takes
    // one and leaves the other.
    queue("Castle open");
    queue("Second");
    const double wait = untilShowing(1.1);
    ASSERT_GE(wait, 0.0) << "the next tick takes it";
    ASSERT_NE(text(), nullptr);
    EXPECT_STREQ(text()->getString(), "Castle open");
    EXPECT_EQ(queued(), 1u);
    EXPECT_EQ(clip(), nullptr) << "it fits: no scrolling";
    stepSeconds(3.0);
    EXPECT_EQ(text()->getOpacity(), 255);
    stepSeconds(3.05);
    EXPECT_EQ(text()->getOpacity(), 0) << "faded out after 6 s";
    EXPECT_TRUE(line->isVisible());
    const double hidden = untilHidden(1.0);
    ASSERT_GE(hidden, 0.0);
    // 3.0 s and 3.05 s have been stepped since the line showed, so hidden should come to about
    // 0.95 s.
    EXPECT_NEAR(6.05 + hidden, 7.0, 0.05) << "the line hides after 7 s";

    EXPECT_GE(untilShowing(1.1), 0.0);
    EXPECT_STREQ(text()->getString(), "Second");
    EXPECT_EQ(queued(), 0u);
}

TEST_F(BroadcastLineTest, ALongTextScrollsInsideTheClipAndComesBack)
{
    ASSERT_NE(enterForm(), nullptr) << allLines();
    CCLabelTTF* label = text();
    ASSERT_NE(label, nullptr);
    // Taken before anything is queued, as the resting place the label must return to after the
    // scroll.
    const CCPoint home = label->getPosition();
    const std::string message = "The daimyo of Owari summons every samurai of the realm to the great autumn "
                                "tournament at Kiyosu castle";
    queue(message);
    ASSERT_GE(untilShowing(1.1), 0.0);
    const float width = label->getContentSize().width;
    // The text moves 30 units a second and the time is rounded up to whole seconds: a width of 700
    // gives 23.3, so 24 s. More than 9 s means wider than 270, which is more than the clip's 250.
    const double seconds = std::ceil(width / 30.0f);
    ASSERT_GT(seconds, 9.0) << width;

    MarqueeLayer* marquee = clip();
    ASSERT_NE(marquee, nullptr);
    EXPECT_EQ(label->getParent(), marquee);
    EXPECT_FLOAT_EQ(marquee->getContentSize().width, 400.0f - 150.0f);
    EXPECT_FLOAT_EQ(marquee->getContentSize().height, 28.0f);
    EXPECT_FLOAT_EQ(label->getPositionX(), 125.0f) << "starting in the middle";
    EXPECT_FLOAT_EQ(label->getAnchorPoint().x, 0.0f);

    // Half way the text reaches past both edges of the clip.
    stepSeconds(0.5 + seconds / 2);
    // Half the scroll moves the label by half its width. At width 720 its left edge is at 125 -
    // 360 = -235 and its right edge at 485, past both ends of 0 to 250. The tolerance is two
    // frames of movement.
    EXPECT_NEAR(label->getPositionX(), 125.0f - width / 2, 30.0f / 60 * 2);
    const CCPoint origin = marquee->convertToWorldSpace(CCPoint(0, 0));
    const float y = origin.y + 14;
    EXPECT_TRUE(brightBetween(origin.x + 2, origin.x + 248, y)) << "the text shows inside";
    EXPECT_FALSE(brightBetween(origin.x - 75, origin.x - 1, y)) << "nothing left of the clip";
    EXPECT_FALSE(brightBetween(origin.x + 251, origin.x + 325, y)) << "nothing right of the clip";
    if (HasFailure())
        ADD_FAILURE() << "frame saved at "
                      << vmtest::saveFailureImage(vmtest::readFramebuffer(), "broadcast");

    // The scroll ends after 0.5 + d + 0.5 s; the line hides at d + 2 s.
    stepSeconds(seconds / 2 + 0.55);
    // This is d + 1.05 s after the line showed, just past the end of the scroll. Parent, tag,
    // position and anchor must all be restored, or the next text would start from the wrong place.
    EXPECT_EQ(clip(), nullptr);
    EXPECT_EQ(label->getParent(), line);
    EXPECT_EQ(line->getChildByTag(0), label);
    EXPECT_TRUE(label->getPosition().equals(home));
    EXPECT_FLOAT_EQ(label->getAnchorPoint().x, 0.5f);
    EXPECT_TRUE(line->isVisible());
    const double hidden = untilHidden(1.5);
    ASSERT_GE(hidden, 0.0);
    EXPECT_NEAR(0.5 + seconds + 0.55 + hidden, seconds + 2, 0.05) << "the line hides after d + 2 s";
}

TEST_F(BroadcastLineTest, LeavingMidScrollReleasesTheLabel)
{
    ASSERT_NE(enterForm(), nullptr) << allLines();
    queue("A proclamation long enough to scroll across the whole of the broadcast line and beyond it");
    ASSERT_GE(untilShowing(1.1), 0.0);
    CCLabelTTF* label = text();
    ASSERT_NE(label, nullptr);
    ASSERT_NE(clip(), nullptr);
    stepSeconds(2.0);
    // The extra reference keeps the label alive past its scene, so its count can still be read.
    label->retain();
    run(nullptr);  // the city is left; the form goes with its scene
    frames(2);
    EXPECT_EQ(label->retainCount(), 1u) << "only this test still holds the label";
    label->release();
}

TEST_F(BroadcastLineTest, TheBackendBroadcastIsQueuedAgainAtItsRate)
{
    const std::string message = "Double rewards this weekend";
    CCLabelTTF* measure = CCLabelTTF::create(message.c_str(), "Helvetica", 20);
    ASSERT_NE(measure, nullptr);
    // The expected gap is 30 s plus the scroll time of the text: a width of 250 would give 30 + 9
    // = 39. The rate is not part of it, because 10 and 30 both come out at the 30 s minimum.
    const float gap = 30.0f + std::ceil(measure->getContentSize().width / 30.0f);

    for (int rate : {10, 30}) {
        SCOPED_TRACE(rate);
        DatModule::sharedDatModule()->_broadcastList = JsonValue::parseString("[]");
        DatModule::sharedDatModule()->_backendBroadcast =
            JsonValue::parseString(R"({"message": ")" + message + R"(", "rate": )" + std::to_string(rate) +
                R"(, "end_time": )" + std::to_string(static_cast<long>(now()) + 3600) + "}");
        ASSERT_NE(enterForm(), nullptr) << allLines();
        EXPECT_FLOAT_EQ(form->getBackendBroadcastGap(), 0.0f);
        stepSeconds(1.02);
        EXPECT_FLOAT_EQ(form->getBackendBroadcastGap(), gap) << "the first check schedules it";
        if (rate == 30)
            continue;
        // The check falls about 1 s after entry, so the text is due near 31 s. This step stops at
        // 30.92 s and the next one passes it at 31.12 s.
        stepSeconds(29.9);
        EXPECT_EQ(queued(), 0u);
        EXPECT_FALSE(line->isVisible());
        stepSeconds(0.2);
        EXPECT_EQ(queued(), 1u) << "30 s after the check";
        ASSERT_GE(untilShowing(1.1), 0.0);
        EXPECT_EQ(text()->getString(), message);
    }

    // One that ends within a second is left alone.
    DatModule::sharedDatModule()->_broadcastList = JsonValue::parseString("[]");
    ASSERT_NE(enterForm(), nullptr);
    // The cast drops the fraction, so at most one second is left: at 100.7 the end is 101, only
    // 0.3 s away.
    DatModule::sharedDatModule()->_backendBroadcast =
        JsonValue::parseString(R"({"message": "Last call", "rate": 30, "end_time": )" +
            std::to_string(static_cast<long>(now()) + 1) + "}");
    stepSeconds(1.5);
    EXPECT_FLOAT_EQ(form->getBackendBroadcastGap(), 0.0f);
    // Long enough for a 30 s wait counted from the first check to have run out, so an empty queue
    // shows that nothing was scheduled.
    stepSeconds(31.0);
    EXPECT_EQ(queued(), 0u);
    EXPECT_FALSE(line->isVisible());
}

}  // namespace
