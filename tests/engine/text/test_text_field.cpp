// Text input: who holds the keyboard, text and backspaces typed into the
// window reaching the holder, a text field's editing, placeholder and
// listener.
#include "engine/base/CCShellHooks.h"
#include "engine/input/CCIMEDelegate.h"
#include "engine/input/CCTextInputDispatcher.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCTextFieldTTF.h"
#include "support/sprite_test_view.h"

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>
#include <string>
#include <vector>

using namespace engine;

namespace {

// Recorders append here in the order they are called, so one comparison checks both what was said
// and its sequence across several delegates. SetUp empties it for a new test, and tests empty it
// again between steps.
std::vector<std::string> g_log;

// A delegate that may always take and give up the keyboard and says so.
class Recorder : public CCIMEDelegate {
public:
    explicit Recorder(const char* name) : m_name(name) { }
    bool mayAttachWithIME() override { return true; }
    bool mayDetachWithIME() override { return true; }
    void attachedWithIME() override { g_log.push_back(m_name + " attached"); }
    void detachedWithIME() override { g_log.push_back(m_name + " detached"); }
    void insertText(const char* text, int length) override
    {
        // The length bounds the copy, so the text need not end in a zero byte at that point.
        g_log.push_back(m_name + " text " + std::string(text, length));
    }
    void deleteBackward() override { g_log.push_back(m_name + " delete"); }
    void keyboardWillShow(CCKeyboardFrameInfo&) override { g_log.push_back(m_name + " will show"); }

private:
    std::string m_name;
};

// Overrides nothing, so it shows how the base class answers when asked to take the keyboard.
class PlainDelegate : public CCIMEDelegate { };

// Answers the field's questions from flags that a test flips between steps, and keeps copies of
// the text offered for insertion and deletion. Deletions are recorded but not refused.
class Listener : public CCTextFieldListener {
public:
    bool refuseAttach(CCTextFieldTTF*) override { return noAttach; }
    bool refuseDetach(CCTextFieldTTF*) override { return noDetach; }
    bool refuseInsert(CCTextFieldTTF*, const char* text, int length) override
    {
        // Recorded before the answer is given, so refused insertions appear in the list too.
        inserts.push_back(std::string(text, length));
        return noInsert;
    }
    bool refuseDelete(CCTextFieldTTF*, const char* text, int length) override
    {
        deletes.push_back(std::string(text, length));
        return false;
    }
    bool refuseDraw(CCTextFieldTTF*) override { return noDraw; }

    bool noAttach = false, noDetach = false, noInsert = false, noDraw = false;
    std::vector<std::string> inserts, deletes;
};

class TextInputTest : public spritetest::SpriteView {
protected:
    void SetUp() override
    {
        // A failed assertion ends SetUp here, so the steps below do not run without a GL context.
        ASSERT_TRUE(vmtest::ensureGLContext());
        CCDirector::sharedDirector()->setOpenGLView(CCEGLView::sharedGLView());
        SpriteView::SetUp();
        g_log.clear();
        window = CCDesktopWindow::sharedWindow();
        ASSERT_NE(nullptr, window);
        dispatcher = CCTextInputDispatcher::sharedTextInputDispatcher();
    }
    void TearDown() override
    {
        // The window is shared between tests, so a keyboard left visible by a test that stopped
        // early would carry over into the next one.
        window->setKeyboardVisible(false);
        SpriteView::TearDown();
    }

    // Text as the window receives it from the keyboard.
    void type(const char* text)
    {
        SDL_Event event;
        // strncpy writes no terminator when the text fills the space it is given. One byte is held
        // back from it, and this zeroing makes that byte the end of the text.
        std::memset(&event, 0, sizeof event);
        event.type = SDL_TEXTINPUT;
        std::strncpy(event.text.text, text, sizeof event.text.text - 1);
        window->handleEvent(event);
    }
    void press(SDL_Keycode key)
    {
        // Sends the key going down and no release after it. The modifiers stay zero, and the event
        // goes straight to the window instead of through SDL's queue.
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = SDL_KEYDOWN;
        event.key.keysym.sym = key;
        window->handleEvent(event);
    }

    CCTextFieldTTF* field(const char* placeholder = "name")
    {
        return CCTextFieldTTF::textFieldWithPlaceHolder(placeholder, "DejaVu Sans", 20);
    }

    CCDesktopWindow* window = nullptr;
    CCTextInputDispatcher* dispatcher = nullptr;
};

TEST_F(TextInputTest, TheKeyboardChangesHandsOnlyWhenBothSidesAgree)
{
    PlainDelegate plain;
    EXPECT_FALSE(plain.attachWithIME()) << "a plain delegate never takes the keyboard";

    Recorder first("first"), second("second");
    EXPECT_TRUE(first.attachWithIME());
    EXPECT_TRUE(second.attachWithIME());
    // The old holder hears that it lost the keyboard before the new one hears that it got it.
    EXPECT_EQ((std::vector<std::string> {"first attached", "first detached", "second attached"}), g_log);
    EXPECT_EQ(&second, dispatcher->getKeyboardHolder());

    // Text and backspaces go to the holder only; notices go to everyone.
    g_log.clear();
    dispatcher->deliverInsertText("ab", 2);
    // An empty insertion is not passed on: the expected list below has no entry for it.
    dispatcher->deliverInsertText("", 0);
    dispatcher->deliverDeleteBackward();
    CCKeyboardFrameInfo info;
    dispatcher->deliverKeyboardWillShow(info);
    EXPECT_EQ(
        (std::vector<std::string> {"second text ab", "second delete", "first will show", "second will show"}),
        g_log);

    EXPECT_FALSE(first.detachWithIME()) << "only the holder detaches";
    {
        // The inner block ends this delegate's life while it holds the keyboard. A pointer kept
        // past that would make the insertion below call a destroyed object.
        Recorder gone("gone");
        EXPECT_TRUE(gone.attachWithIME());
    }
    EXPECT_EQ(nullptr, dispatcher->getKeyboardHolder()) << "a destroyed holder leaves no holder";
    g_log.clear();
    dispatcher->deliverInsertText("x", 1);
    EXPECT_TRUE(g_log.empty());
}

TEST_F(TextInputTest, TypedTextEditsTheFieldByWholeCharacters)
{
    CCTextFieldTTF* name = field();
    ASSERT_NE(nullptr, name);
    EXPECT_STREQ("", name->getString());
    EXPECT_STREQ("name", name->getPlaceHolder());
    ASSERT_TRUE(name->attachWithIME());
    EXPECT_TRUE(window->isKeyboardVisible()) << "attaching shows the keyboard";

    type("a");
    type("\xC3\xA9");  // two bytes
    type("\xE6\x97\xA5");  // three bytes
    EXPECT_STREQ("a\xC3\xA9\xE6\x97\xA5", name->getString());
    // Six bytes were typed (1 + 2 + 3), but the count is of characters.
    EXPECT_EQ(3, name->getCharCount());

    // One backspace removes all three bytes of the last character. Removing a single byte would
    // leave broken UTF-8 in the field.
    press(SDLK_BACKSPACE);
    EXPECT_STREQ("a\xC3\xA9", name->getString());
    press(SDLK_BACKSPACE);
    EXPECT_STREQ("a", name->getString());
    EXPECT_EQ(1, name->getCharCount());
    press(SDLK_BACKSPACE);
    press(SDLK_BACKSPACE);  // nothing left: nothing happens
    EXPECT_STREQ("", name->getString());
    EXPECT_EQ(0, name->getCharCount());

    // Return gives the keyboard up.
    type("ok");
    press(SDLK_RETURN);
    EXPECT_STREQ("ok", name->getString());
    EXPECT_FALSE(window->isKeyboardVisible());
    EXPECT_EQ(nullptr, dispatcher->getKeyboardHolder());
    // With no holder, typed text has nowhere to go and the field keeps what it had.
    type("more");
    EXPECT_STREQ("ok", name->getString());
}

TEST_F(TextInputTest, BackspaceNeverScansBeforeTheText)
{
    CCTextFieldTTF* name = field();
    // Stray continuation bytes with no lead byte before them.
    name->setString("\x80\x81");
    // Bytes from 0x80 to 0xBF continue a UTF-8 character and do not start one, so two of them
    // count as no characters.
    EXPECT_EQ(0, name->getCharCount());
    // The search for a lead byte has to stop at the start of the text. Both bytes go, although no
    // lead byte was found.
    name->deleteBackward();
    EXPECT_STREQ("", name->getString());

    name->setString("a\x80\x81");
    name->deleteBackward();
    EXPECT_STREQ("", name->getString()) << "the lead byte and its continuation bytes go together";
}

TEST_F(TextInputTest, InsertionsStopAtTheFirstLineFeed)
{
    CCTextFieldTTF* name = field();
    ASSERT_TRUE(name->attachWithIME());
    dispatcher->deliverInsertText("ab\ncd", 5);
    // The part after the line feed is dropped, and the line feed itself gives up the keyboard, as
    // the return key does.
    EXPECT_STREQ("ab", name->getString());
    EXPECT_EQ(nullptr, dispatcher->getKeyboardHolder());

    ASSERT_TRUE(name->attachWithIME());
    // A line feed alone adds no text but still ends the input.
    dispatcher->deliverInsertText("\n", 1);
    EXPECT_STREQ("ab", name->getString());
    EXPECT_EQ(nullptr, dispatcher->getKeyboardHolder());
}

TEST_F(TextInputTest, ListenerRefusesSteps)
{
    Listener listener;
    CCTextFieldTTF* name = field();
    name->setFieldDelegate(&listener);
    ASSERT_TRUE(name->attachWithIME());

    listener.noInsert = true;
    // The text is cut at the line feed before the listener is asked, so it is offered "x" and not
    // all three bytes.
    dispatcher->deliverInsertText("x\ny", 3);
    EXPECT_STREQ("", name->getString());
    EXPECT_EQ(name, dispatcher->getKeyboardHolder()) << "a refused insertion keeps the keyboard";
    EXPECT_EQ(std::vector<std::string> {"x"}, listener.inserts);

    listener.noInsert = false;
    dispatcher->deliverInsertText("a\xC3\xA9", 3);
    name->deleteBackward();
    // The listener is shown the whole two-byte character about to go, not its last byte.
    EXPECT_EQ(std::vector<std::string> {"\xC3\xA9"}, listener.deletes);

    // A holder that refuses to let go keeps the keyboard.
    listener.noDetach = true;
    CCTextFieldTTF* other = field("other");
    // The second field has no listener to object, so the refusal comes from the present holder.
    EXPECT_FALSE(other->attachWithIME());
    EXPECT_EQ(name, dispatcher->getKeyboardHolder());
    listener.noDetach = false;
    listener.noAttach = true;
    // The flag belongs to the first field's listener, so it does not stop this field. The first
    // field may now let go.
    EXPECT_TRUE(other->attachWithIME());
    EXPECT_FALSE(name->attachWithIME());
    other->detachWithIME();
}

// The placeholder shows grey while the field is empty; typed text shows in
// the label's colour.
TEST_F(TextInputTest, PlaceholderDrawsInItsColourWhileEmpty)
{
    CCTextFieldTTF* name = field("WWW");
    name->setAnchorPoint(CCPoint(0, 0));
    name->setPosition(CCPoint(10, 10));
    auto brightest = [&]() {
        clear();
        draw(name);
        vmtest::Pixels pixels = vmtest::readPixels(0, 0, spritetest::kView, spritetest::kView);
        int most = 0;
        // Pixels are four bytes each and the step lands on the red one. Red is enough here, as the
        // text is expected in grey or white.
        for (size_t i = 0; i < pixels.rgba.size(); i += 4)
            most = std::max<int>(most, pixels.rgba[i]);
        return most;
    };
    // The placeholder's grey is about half of 255, and the tolerance of 2 leaves room for rounding
    // in blending.
    EXPECT_NEAR(127, brightest(), 2);
    ASSERT_TRUE(name->attachWithIME());
    type("W");
    EXPECT_EQ(255, brightest());
    press(SDLK_BACKSPACE);
    EXPECT_NEAR(127, brightest(), 2);
    EXPECT_EQ(255, name->getColor().r) << "the label's colour is kept";

    Listener listener;
    listener.noDraw = true;
    name->setFieldDelegate(&listener);
    // Refusing the draw suppresses the placeholder as well, so nothing but the cleared view is
    // read back.
    EXPECT_EQ(0, brightest());
    // The listener is a local declared after the field was made, so the field must drop its
    // pointer before the test ends.
    name->setFieldDelegate(nullptr);
    name->detachWithIME();
}

}  // namespace
