// The text field and text view over the GL view: where their overlays lie as
// their nodes move, scale and hide, and what typed text (SDL events through
// the window) does to them.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/actions/CCActionInterval.h"
#include "engine/input/CCTextInputDispatcher.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "game/ui/text/HGNativeTextField.h"
#include "game/ui/text/HGNativeTextView.h"
#include "game/ui/text/desktop/HGTextOverlay.h"
#include "support/gl_context.h"
#include "support/scene_fixture.h"
#include "support/touch_pad.h"

using namespace engine;

namespace {

std::string describe(const HGNativeFrame& f)
{
    return "(" + std::to_string(f.x) + ", " + std::to_string(f.y) + ", " + std::to_string(f.width) + ", " +
        std::to_string(f.height) + ")";
}

::testing::AssertionResult frameIs(const HGNativeFrame& actual, int x, int y, int width, int height)
{
    HGNativeFrame want;
    want.x = x;
    want.y = y;
    want.width = width;
    want.height = height;
    if (actual == want)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "frame " << describe(actual) << ", expected " << describe(want);
}

// The rows (from the bottom) that hold a pixel `ink` says is its colour:
// the height of what was drawn in that colour, 0 for nothing.
template <class Ink> int inkHeight(const vmtest::Pixels& pixels, Ink ink)
{
    int lowest = pixels.height;
    int highest = -1;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x)
            if (ink(pixels.at(x, y))) {
                lowest = std::min(lowest, y);
                highest = std::max(highest, y);
            }
    return highest < 0 ? 0 : highest - lowest + 1;
}

// What a panel hears from its field or view.
class Panel : public HGNativeTextFieldDelegate, public HGNativeTextViewDelegate {
public:
    void onTextFieldBeginEditing(HGNativeTextField*) override { heard.push_back("begin"); }
    void onTextFieldEndEditing(HGNativeTextField*) override { heard.push_back("end"); }
    void onTextFieldReturn(HGNativeTextField*) override { heard.push_back("return"); }
    void onTextViewBeginEditing(HGNativeTextView*) override { heard.push_back("view begin"); }
    void onTextViewEndEditing(HGNativeTextView*) override { heard.push_back("view end"); }
    void onTextViewReturn(HGNativeTextView*) override { heard.push_back("view return"); }
    std::vector<std::string> heard;
};

// A layer under everything that counts the touches reaching the scene.
class Backdrop : public CCLayerColor {
public:
    static Backdrop* make()
    {
        Backdrop* layer = new Backdrop();
        layer->initWithColor(ccc4(0, 0, 255, 255));
        layer->setTouchEnabled(true);
        layer->autorelease();
        return layer;
    }
    void touchesBegan(CCSet*, CCEvent*) override { ++began; }
    int began = 0;
};

class NativeTextTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        // Design 480 × 320 on the 960 × 640 view: both scale factors are 2.
        director->getOpenGLView()->setDesignResolutionSize(480, 320, kResolutionShowAll);
        window = CCDesktopWindow::sharedWindow();
        ASSERT_NE(nullptr, window);
        scene = CCScene::create();
        backdrop = Backdrop::make();
        scene->addChild(backdrop);
        panel = CCNode::create();
        scene->addChild(panel);
        director->runWithScene(scene);
    }
    void TearDown() override
    {
        window->setKeyboardVisible(false);
        SceneTest::TearDown();
    }

    // Text as the window receives it from the keyboard.
    void type(const char* text)
    {
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, text, sizeof event.text.text - 1);
        window->handleEvent(event);
    }
    void press(SDL_Keycode key)
    {
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        window->handleEvent(event);
    }
    void tapOn(HGTextOverlay* overlay)
    {
        const CCRect rect = overlay->getSceneRect();
        pad.tap(CCPoint(rect.getMidX(), rect.getMidY()));
    }

    CCDesktopWindow* window = nullptr;
    CCScene* scene = nullptr;
    Backdrop* backdrop = nullptr;
    CCNode* panel = nullptr;
    vmtest::TouchPad pad;
};

TEST_F(NativeTextTest, FieldFrameFollowsItsNodeInWholeViewPoints)
{
    HGNativeTextField* field = HGNativeTextField::create("Name", CCSize(120, 30), "DejaVu Sans", 40);
    ASSERT_NE(nullptr, field);
    field->setPosition(CCPoint(10.6f, 20.3f));
    panel->setPosition(CCPoint(100, 50));
    panel->addChild(field);
    HGTextOverlay* overlay = field->getNativeField();
    EXPECT_TRUE(overlay->isHidden()) << "hidden until the first visit";
    EXPECT_FLOAT_EQ(80.0f, overlay->getFontSize()) << "measured in the view's points, as the frame is";

    frame();
    EXPECT_TRUE(overlay->isInView());
    EXPECT_FALSE(overlay->isHidden());
    // World box (110.6, 70.3, 120, 30); y flipped against 320; times 2.
    EXPECT_TRUE(frameIs(overlay->getFrame(), 221, 439, 240, 60));

    panel->setScale(1.5f);
    frame();
    // World box (115.9, 80.45, 180, 45).
    EXPECT_TRUE(frameIs(overlay->getFrame(), 231, 389, 360, 90));

    panel->setScale(1.0f);
    panel->runAction(CCMoveTo::create(0.5f, CCPoint(200, 150)));
    for (int i = 0; i < 40; ++i)
        frame();
    EXPECT_TRUE(frameIs(overlay->getFrame(), 421, 239, 240, 60));

    // Hiding the node hides the overlay at the next visit; hiding only the
    // parent leaves it as it was, since the node is no longer visited.
    field->setFieldVisible(false);
    EXPECT_FALSE(overlay->isHidden());
    frame();
    EXPECT_TRUE(overlay->isHidden());
    field->setFieldVisible(true);
    frame();
    EXPECT_FALSE(overlay->isHidden());
    panel->setVisible(false);
    frame();
    EXPECT_FALSE(overlay->isHidden());
    panel->setVisible(true);

    // Leaving the scene takes the overlay off the view; coming back puts it on.
    field->retain();
    field->removeFromParentAndCleanup(true);
    EXPECT_FALSE(overlay->isInView());
    panel->addChild(field);
    field->release();
    EXPECT_TRUE(overlay->isInView());
}

TEST_F(NativeTextTest, TheOverlayIsDrawnAboveTheSceneInsideItsFrame)
{
    HGNativeTextField* field = HGNativeTextField::create("WWWWWWWW", CCSize(100, 20), "DejaVu Sans", 40);
    field->setTextColor(ccColor3B {255, 0, 0});
    field->setPosition(CCPoint(40, 200));
    panel->addChild(field);
    // A layer over the field's node: the overlay still lies above it.
    CCLayerColor* cover = CCLayerColor::create(ccc4(0, 255, 0, 255), 480, 320);
    scene->addChild(cover, 10);
    frame();
    frame();

    const HGNativeFrame f = field->getNativeField()->getFrame();
    vmtest::Pixels pixels = vmtest::readFramebuffer();
    ASSERT_EQ(960, pixels.width);
    int redInside = 0, redOutside = 0;
    for (int y = 0; y < pixels.height; ++y)
        for (int x = 0; x < pixels.width; ++x) {
            const uint8_t* p = pixels.at(x, y);
            if (p[0] < 200 || p[1] > 60)
                continue;
            // The frame's rows counted from the top of the view.
            const int fromTop = pixels.height - 1 - y;
            const bool inside = x >= f.x && x < f.x + f.width && fromTop >= f.y && fromTop < f.y + f.height;
            (inside ? redInside : redOutside)++;
        }
    EXPECT_GT(redInside, 50) << vmtest::saveFailureImage(pixels, "native_text_overlay");
    EXPECT_EQ(0, redOutside) << "clipped to the frame";
}

TEST_F(NativeTextTest, TypedTextRespectsTheLimitThePlaceholderAndReturn)
{
    Panel listener;
    HGNativeTextField* field = HGNativeTextField::create("Your name", CCSize(200, 30), "DejaVu Sans", 40);
    field->setPosition(CCPoint(100, 100));
    field->setDelegate(&listener);
    field->setMaxLength(5);
    panel->addChild(field);
    frame();
    HGTextOverlay* overlay = field->getNativeField();
    EXPECT_STREQ("Your name", field->getText());

    // A tap begins editing and clears the creation text; it never reaches the scene.
    tapOn(overlay);
    EXPECT_EQ(0, backdrop->began);
    EXPECT_TRUE(overlay->isFirstResponder());
    EXPECT_TRUE(window->isKeyboardVisible());
    EXPECT_STREQ("", field->getText());
    EXPECT_EQ(std::vector<std::string> {"begin"}, listener.heard);
    EXPECT_TRUE(overlay->isCaretShown());

    type("ab");
    type("\xE6\x97\xA5\xE6\x9C\xAC");  // two characters, two units
    EXPECT_STREQ("ab\xE6\x97\xA5\xE6\x9C\xAC", field->getText());
    type("cd");
    EXPECT_STREQ("ab\xE6\x97\xA5\xE6\x9C\xAC", field->getText())
        << "a change past the limit is refused whole";
    type("c");
    EXPECT_STREQ("ab\xE6\x97\xA5\xE6\x9C\xAC"
                 "c",
        field->getText());
    press(SDLK_BACKSPACE);
    press(SDLK_BACKSPACE);
    EXPECT_STREQ("ab\xE6\x97\xA5", field->getText()) << "deleting works by characters";
    type("\xF0\x9F\x98\x80");  // outside the basic plane: two units
    type("\xF0\x9F\x98\x80");
    EXPECT_STREQ("ab\xE6\x97\xA5\xF0\x9F\x98\x80", field->getText());

    listener.heard.clear();
    press(SDLK_RETURN);
    EXPECT_STREQ("ab\xE6\x97\xA5\xF0\x9F\x98\x80", field->getText()) << "no line break enters";
    EXPECT_EQ((std::vector<std::string> {"end", "return"}), listener.heard);
    EXPECT_FALSE(overlay->isFirstResponder());
    EXPECT_FALSE(window->isKeyboardVisible());
    type("z");
    EXPECT_STREQ("ab\xE6\x97\xA5\xF0\x9F\x98\x80", field->getText());

    // Later taps keep what was typed.
    listener.heard.clear();
    tapOn(overlay);
    EXPECT_STREQ("ab\xE6\x97\xA5\xF0\x9F\x98\x80", field->getText());
    EXPECT_TRUE(field->closeKeyboard());
    EXPECT_EQ((std::vector<std::string> {"begin", "end"}), listener.heard);
    EXPECT_TRUE(field->closeKeyboard()) << "nothing to give up";

    // A name set before editing stays; the empty text lets the next edit clear.
    field->setText("Taro");
    EXPECT_TRUE(field->openKeyboard());
    EXPECT_STREQ("Taro", field->getText());
    field->closeKeyboard();
    field->setText("");
    EXPECT_STREQ("", field->getText());
    field->setMaxLength(0);
    EXPECT_EQ(0, field->getMaxLength());
    EXPECT_TRUE(field->openKeyboard());
    type("a long name without any limit");
    EXPECT_STREQ("a long name without any limit", field->getText());

    // Leaving the scene gives the keyboard up.
    field->retain();
    field->removeFromParentAndCleanup(true);
    EXPECT_FALSE(overlay->isFirstResponder());
    EXPECT_FALSE(window->isKeyboardVisible());
    EXPECT_FALSE(field->openKeyboard()) << "a control off the view cannot take the keyboard";
    field->release();
}

TEST_F(NativeTextTest, SecretEntryMasksWhatIsDrawnAndReturnKeysAreChosen)
{
    HGNativeTextField* field = HGNativeTextField::create("", CCSize(200, 30), "DejaVu Sans", 40);
    panel->addChild(field);
    frame();
    HGTextOverlay* overlay = field->getNativeField();
    field->setSecureEntry(true);
    ASSERT_TRUE(field->openKeyboard());
    type("pa\xC3\x9F");
    EXPECT_STREQ("pa\xC3\x9F", field->getText());
    EXPECT_EQ("\xE2\x80\xA2\xE2\x80\xA2\xE2\x80\xA2", overlay->getShownText());
    field->setSecureEntry(false);
    EXPECT_EQ("pa\xC3\x9F", overlay->getShownText());

    EXPECT_EQ(1, overlay->getReturnKeyType()) << "Done";
    field->setReturnKeyType(3);
    EXPECT_EQ(3, overlay->getReturnKeyType());
    field->setReturnKeyType(9);
    EXPECT_EQ(3, overlay->getReturnKeyType()) << "unknown kinds change nothing";
    EXPECT_TRUE(field->hasNativeView());
    field->closeKeyboard();
}

TEST_F(NativeTextTest, TextViewWrapsAndEndsEditingOnReturn)
{
    Panel listener;
    HGNativeTextView* view = HGNativeTextView::create("Write here", CCSize(100, 60), "DejaVu Sans", 40);
    ASSERT_NE(nullptr, view);
    view->setDelegate(&listener);
    view->setMaxLength(200);
    view->setPosition(CCPoint(30, 40));
    panel->addChild(view);
    frame();
    HGTextOverlay* overlay = view->getNativeView();
    EXPECT_TRUE(overlay->isMultiline());
    EXPECT_TRUE(frameIs(overlay->getFrame(), 60, 440, 200, 120));

    ASSERT_TRUE(view->openKeyboard());
    EXPECT_STREQ("", view->getText());
    const std::string line(150, 'x');
    type(line.substr(0, 30).c_str());
    std::string body = line.substr(0, 30);
    while (body.size() < 200) {
        // SDL delivers at most 31 bytes per event: paste in pieces.
        const std::string piece(std::min<size_t>(20, 200 - body.size()), 'y');
        type(piece.c_str());
        body += piece;
    }
    EXPECT_EQ(body, view->getText());
    type("z");
    EXPECT_EQ(body, view->getText()) << "the mail body holds 200 units";

    listener.heard.clear();
    press(SDLK_RETURN);
    EXPECT_EQ(body, view->getText()) << "Return never enters a line break";
    EXPECT_EQ((std::vector<std::string> {"view end", "view return"}), listener.heard);
    EXPECT_FALSE(window->isKeyboardVisible());

    // Moving the panel moves the view in whole points.
    panel->setPosition(CCPoint(0.75f, 0.25f));
    frame();
    EXPECT_TRUE(frameIs(overlay->getFrame(), 61, 439, 200, 120));
}

// The text typed into a field is drawn as large as the label it stands in
// for would draw it, whatever the view's scale, and follows the scale when
// the window changes.
TEST_F(NativeTextTest, TypedTextIsAsLargeAsTheLabelItStandsFor)
{
    auto red = [](const uint8_t* p) { return p[0] > 200 && p[1] < 80 && p[2] < 80; };
    auto green = [](const uint8_t* p) { return p[1] > 200 && p[0] < 80 && p[2] < 80; };
    CCLabelTTF* label = CCLabelTTF::create("HHHH", "DejaVu Sans", 40);
    ASSERT_NE(nullptr, label);
    label->setColor(ccColor3B {0, 255, 0});
    label->setAnchorPoint(CCPoint(0, 0));
    label->setPosition(CCPoint(20, 20));
    panel->addChild(label);
    HGNativeTextField* field = HGNativeTextField::create("", CCSize(200, 70), "DejaVu Sans", 40);
    ASSERT_NE(nullptr, field);
    field->setTextColor(ccColor3B {255, 0, 0});
    field->setText("HHHH");
    field->setAnchorPoint(CCPoint(0, 0));
    field->setPosition(CCPoint(250, 20));
    panel->addChild(field);

    // Design 480 × 320 on the view (scale 2), then 960 × 640 (scale 1).
    for (const int designWidth : {480, 960}) {
        SCOPED_TRACE(designWidth);
        director->getOpenGLView()->setDesignResolutionSize(
            static_cast<float>(designWidth), designWidth * 2.0f / 3.0f, kResolutionShowAll);
        frame();
        frame();
        const vmtest::Pixels pixels = vmtest::readFramebuffer();
        const int typed = inkHeight(pixels, red);
        const int labelled = inkHeight(pixels, green);
        EXPECT_GT(labelled, 20) << vmtest::saveFailureImage(pixels, "native_text_size");
        EXPECT_NEAR(typed, labelled, 2) << vmtest::saveFailureImage(pixels, "native_text_size");
    }
}

// A label laid under a field to say what to type shows only while the
// field shows, holds no text and is not being edited, however the text came.
TEST_F(NativeTextTest, ThePlaceholderLabelHidesWhileTheFieldHoldsText)
{
    CCLabelTTF* placeholder = CCLabelTTF::create("Type here", "DejaVu Sans", 20);
    ASSERT_NE(nullptr, placeholder);
    placeholder->setPosition(CCPoint(100, 100));
    panel->addChild(placeholder);
    HGNativeTextField* field = HGNativeTextField::create("", CCSize(200, 30), "DejaVu Sans", 20);
    ASSERT_NE(nullptr, field);
    field->setPosition(CCPoint(100, 100));
    panel->addChild(field);
    field->setPlaceholderLabel(placeholder);
    frame();
    EXPECT_TRUE(placeholder->isVisible()) << "an empty field";

    field->setText("VASTMEREL");
    EXPECT_FALSE(placeholder->isVisible()) << "a text set by the panel";
    field->setText("");
    EXPECT_TRUE(placeholder->isVisible());

    // Editing hides it; typed text keeps it hidden once editing ends.
    tapOn(field->getNativeField());
    frame();
    EXPECT_FALSE(placeholder->isVisible()) << "while the keyboard is held";
    type("GIFT");
    frame();
    field->closeKeyboard();
    frame();
    EXPECT_FALSE(placeholder->isVisible()) << "a typed text";
    ASSERT_TRUE(field->openKeyboard());
    for (int i = 0; i < 4; ++i)
        press(SDLK_BACKSPACE);
    field->closeKeyboard();
    frame();
    EXPECT_TRUE(placeholder->isVisible()) << "every character taken back";

    // A hidden field takes its placeholder with it, and gives it back only when empty.
    field->setVisible(false);
    EXPECT_FALSE(placeholder->isVisible());
    field->setVisible(true);
    EXPECT_TRUE(placeholder->isVisible());
    field->setText("CODE");
    placeholder->setVisible(true);  // as a panel restores its entry after an alert
    field->setFieldVisible(true);
    EXPECT_FALSE(placeholder->isVisible());
    frame();
    EXPECT_FALSE(placeholder->isVisible());

    // The label is kept: it may leave its parent before the field does.
    placeholder->removeFromParentAndCleanup(true);
    frame();
    field->setPlaceholderLabel(nullptr);
}

}  // namespace
