// The push button: what create() makes, titles, colours, labels and
// backgrounds per state with their fall-back to Normal, the sizes that follow
// the title, the margins and the desired size, the press zoom, and the event
// sequences of touches sent through the touch dispatcher.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "control_test.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"
#include "engine/input/CCTouchHandler.h"
#include "engine/scene/CCAction.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "engine/ui/CCScale9Sprite.h"
#include "support/rgba_state.h"

using namespace engine;
using namespace engine::extension;
using controltest::ControlTest;
using controltest::Heard;

namespace {

// A label of a fixed size whatever its text, so that sizes are exact.
class FixedLabel : public CCNode, public CCLabelProtocol, public vmtest::RGBAState {
public:
    // The label is 40 x 20 unless told otherwise, and the sizes expected in these tests are worked
    // out from that.
    static FixedLabel* make(const char* text, float width = 40, float height = 20)
    {
        FixedLabel* label = new FixedLabel();
        label->m_text = text;
        label->setContentSize(CCSize(width, height));
        label->autorelease();
        return label;
    }
    // Changes the text but not the content size, unlike a real label, so a new title does not move
    // the button's expected size.
    void setString(const char* text) override { m_text = text; }
    // The pointer belongs to the label's own string and is good only until the next setString.
    const char* getString() override { return m_text.c_str(); }

private:
    // Three different colour parts let a test tell which one it reads: red 10 and blue 30 are
    // looked for later as the Normal title colour.
    FixedLabel() : RGBAState({10, 20, 30}, 255) { }
    std::string m_text;
};

// The default background is created anew at each call, so two buttons made this way do not share
// one.
CCControlButton* makeButton(CCNode* label, CCScale9Sprite* background = CCScale9Sprite::create())
{
    CCControlButton* button = new CCControlButton();
    EXPECT_TRUE(button->initFromLabelAndBackground(label, background));
    button->autorelease();
    return button;
}

// Keeps a button without a title object, "(none)", apart from one whose title is the empty text.
std::string shown(CCControlButton* button)
{
    return button->shownTitle() ? button->shownTitle()->getString() : "(none)";
}

// A background that counts the sizes it is given: the button sizes it once
// per layout.
class CountingSlices : public CCScale9Sprite {
public:
    // Skips the create() of the base and leaves setting up to the button; the count may already
    // have moved by the time the button is built, so tests reset it first.
    static CountingSlices* make()
    {
        CountingSlices* slices = new CountingSlices();
        slices->autorelease();
        return slices;
    }
    // Counts, then passes the size on, so the background still gets its real size and the button's
    // own size stays right.
    void setContentSize(const CCSize& size) override
    {
        ++sizings;
        CCScale9Sprite::setContentSize(size);
    }
    int sizings = 0;
};

// Bits 0 to 8, from PressDown at 1 up to ValueChanged at 256.
const unsigned int kAllEvents = 0x1FF;

}  // namespace

// Checks the defaults create() leaves behind, then that initialisation fails on a title node that
// lacks the label interface.
TEST_F(ControlTest, CreateMakesAnEmptyHelveticaButtonOfTheMarginsSize)
{
    CCControlButton* button = CCControlButton::create();
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->stateTitleFont(CCControl::Normal), "Helvetica");
    EXPECT_FLOAT_EQ(button->stateTitleFontSize(CCControl::Normal), 12);
    // The default label is a font label and no bitmap one, so this query answers with an empty
    // name, not null.
    EXPECT_STREQ(button->stateTitleBitmapFont(CCControl::Normal), "");
    EXPECT_EQ(shown(button), "");
    EXPECT_TRUE(button->zoomsWhenPressed());
    EXPECT_TRUE(button->titleAnchor().equals(CCPoint(0.5f, 0.5f)));
    EXPECT_TRUE(button->getAnchorPoint().equals(CCPoint(0.5f, 0.5f)));
    EXPECT_FALSE(button->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(button->leftRightMargin(), 8);
    EXPECT_EQ(button->topBottomMargin(), 2);
    EXPECT_EQ(button->getHandlerPriority(), 1);
    EXPECT_EQ(button->getOpacity(), 255);
    EXPECT_TRUE(button->isOpacityModifyRGB());
    ASSERT_NE(button->backgroundNode(), nullptr);
    // The background node is there from the start although it has no batch node to draw from, so
    // layout has something to size.
    EXPECT_EQ(button->backgroundNode()->getBatchNode(), nullptr);
    // An empty title has no size: the background is the margins alone.
    EXPECT_TRUE(button->backgroundNode()->getContentSize().equals(CCSize(16, 4)));
    // Margins count on both sides: 2 x 8 = 16 wide and 2 x 2 = 4 high, and the title sits at the
    // middle, (8, 2).
    EXPECT_TRUE(button->getContentSize().equals(CCSize(16, 4)));
    EXPECT_TRUE(button->titleNode()->isVisible());
    EXPECT_TRUE(button->backgroundNode()->isVisible());
    EXPECT_TRUE(button->titleNode()->getPosition().equals(CCPoint(8, 2)));

    // A title that is no text label is refused.
    CCControlButton* refused = new CCControlButton();
    // A plain node has no text to show. The call answers false, and the caller still owns the
    // object and must release it.
    EXPECT_FALSE(refused->initFromLabelAndBackground(CCNode::create(), CCScale9Sprite::create()));
    refused->release();
}

// Without a desired size the background is the title plus the margins on both sides: 40 + 2 x 8 =
// 56 by 20 + 2 x 2 = 24. As soon as one dimension is desired the margins drop out, and the other
// dimension is the bare title's.
TEST_F(ControlTest, ButtonSizeFollowsTitleMarginsAndDesiredSize)
{
    struct Case {
        const char* name;
        CCSize desired;
        int marginH, marginV;
        CCSize background, button;
    } cases[] = {
        {"around the title", CCSize(0, 0), 8, 2, CCSize(56, 24), CCSize(56, 24)},
        {"no margins", CCSize(0, 0), 0, 0, CCSize(40, 20), CCSize(40, 20)},
        {"wider margins", CCSize(0, 0), 20, 10, CCSize(80, 40), CCSize(80, 40)},
        {"desired width only", CCSize(100, 0), 8, 2, CCSize(100, 20), CCSize(100, 20)},
        {"desired height only", CCSize(0, 44), 8, 2, CCSize(40, 44), CCSize(40, 44)},
        {"desired size", CCSize(120, 44), 8, 2, CCSize(120, 44), CCSize(120, 44)},
        {"desired size below the title", CCSize(30, 10), 8, 2, CCSize(30, 10), CCSize(40, 20)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCControlButton* button = makeButton(FixedLabel::make("OK"));
        // Margins are set before the desired size, so the last layout of each case has both
        // values.
        button->setEdgeMargins(c.marginH, c.marginV);
        button->setDesiredSize(c.desired);
        EXPECT_TRUE(button->desiredSize().equals(c.desired));
        const CCSize background = button->backgroundNode()->getContentSize();
        EXPECT_TRUE(background.equals(c.background)) << background.width << " x " << background.height;
        // The button covers title and background together. With 30 x 10 desired, the background
        // shrinks to that while the button stays at the title's 40 x 20.
        const CCSize size = button->getContentSize();
        EXPECT_TRUE(size.equals(c.button)) << size.width << " x " << size.height;
        // Both children are centred in the button's final size, even where the background is
        // smaller than the button.
        EXPECT_TRUE(button->titleNode()->getPosition().equals(CCPoint(size.width / 2, size.height / 2)));
        EXPECT_TRUE(button->backgroundNode()->getPosition().equals(CCPoint(size.width / 2, size.height / 2)));
    }

    // Backgrounds set later take the desired size too; back to 0 x 0 sizes
    // them around the title again.
    CCControlButton* button = makeButton(FixedLabel::make("OK"));
    button->setDesiredSize(CCSize(100, 30));
    CCScale9Sprite* pressed = CCScale9Sprite::create();
    // The button hands its desired size to a background as it is set, so the Pressed one is sized
    // although that state is not shown.
    button->setStateBackground(pressed, CCControl::Pressed);
    EXPECT_TRUE(pressed->desiredSize().equals(CCSize(100, 30)));
    EXPECT_TRUE(pressed->getContentSize().equals(CCSize(100, 30)));
    button->setDesiredSize(CCSize(0, 0));
    // The margins were never changed on this button, so the size returns to 40 + 16 by 20 + 4.
    EXPECT_TRUE(button->getContentSize().equals(CCSize(56, 24)));
}

// Holds nest: setters in between only store their values and mark a layout as due, and the release
// that ends the outermost hold runs it once. The background's count of sizings stands for the
// number of layouts.
TEST_F(ControlTest, AHeldButtonLaysOutOnceAtTheOutermostRelease)
{
    CountingSlices* slices = CountingSlices::make();
    CCControlButton* button = makeButton(FixedLabel::make("OK"), slices);
    CCNode* title = button->titleNode();
    ASSERT_TRUE(button->getContentSize().equals(CCSize(56, 24)));
    // Building the button has sized the background already, so the count starts again from here.
    slices->sizings = 0;

    // A release without a hold, and a hold that nothing asked to lay out,
    // lay nothing out.
    button->releaseLayout();
    button->holdLayout();
    button->releaseLayout();
    EXPECT_EQ(slices->sizings, 0);
    EXPECT_FALSE(button->isLayoutHeld());

    // Two holds, so the first release below must leave the button held.
    button->holdLayout();
    button->holdLayout();
    // Five setters follow that would each lay out on their own if the button were not held.
    button->setEdgeMargins(20, 10);
    button->setStateTitle(CCString::create("Go"), CCControl::Normal);
    button->setStateTitleColor(ccColor3B {200, 0, 0}, CCControl::Normal);
    button->setEnabledState(false);
    button->setEnabledState(true);
    button->releaseLayout();
    // Still held by the outer hold: nothing has moved.
    EXPECT_TRUE(button->isLayoutHeld());
    EXPECT_EQ(slices->sizings, 0);
    EXPECT_TRUE(button->getContentSize().equals(CCSize(56, 24)));
    // The table for Normal has "Go" by now, but the shown title and the label's text change only
    // in a layout.
    EXPECT_EQ(shown(button), "OK");
    EXPECT_STREQ(dynamic_cast<CCLabelProtocol*>(title)->getString(), "OK");

    button->releaseLayout();
    EXPECT_FALSE(button->isLayoutHeld());
    // One sizing for all five setters together.
    EXPECT_EQ(slices->sizings, 1);
    // The new margins apply: 40 + 2 x 20 = 80 by 20 + 2 x 10 = 40, which puts title and background
    // at (40, 20).
    EXPECT_TRUE(button->getContentSize().equals(CCSize(80, 40)));
    EXPECT_EQ(shown(button), "Go");
    EXPECT_STREQ(dynamic_cast<CCLabelProtocol*>(title)->getString(), "Go");
    EXPECT_EQ(dynamic_cast<CCRGBAProtocol*>(title)->getColor().r, 200);
    EXPECT_TRUE(title->isVisible());
    EXPECT_TRUE(title->getPosition().equals(CCPoint(40, 20)));
    EXPECT_TRUE(slices->getPosition().equals(CCPoint(40, 20)));

    // Unheld again: every setter lays out at once; a stray release changes
    // nothing.
    button->releaseLayout();
    button->setEdgeMargins(0, 0);
    EXPECT_EQ(slices->sizings, 2);
    EXPECT_TRUE(button->getContentSize().equals(CCSize(40, 20)));

    // The scoped hold lets go as it ends, and takes no hold on no button.
    {
        // The hold lasts to the closing brace, so its order against the setter matters: the new
        // margins are stored inside and the size is still 40 x 20 there.
        CCControlButtonLayoutHold hold(button);
        CCControlButtonLayoutHold none(nullptr);
        button->setEdgeMargins(8, 2);
        EXPECT_TRUE(button->getContentSize().equals(CCSize(40, 20)));
    }
    // Leaving the block ran the one layout that was due: 2 + 1 = 3.
    EXPECT_EQ(slices->sizings, 3);
    EXPECT_TRUE(button->getContentSize().equals(CCSize(56, 24)));

    // A button freed while held leaves nothing behind.
    CCControlButton* dropped = makeButton(FixedLabel::make("X"));
    // This retain is paired with the release below, which leaves the pool's reference. The button
    // goes when the pool drains, with its hold still open and a layout still due.
    dropped->retain();
    dropped->holdLayout();
    dropped->setStateTitle(CCString::create("Y"), CCControl::Normal);
    dropped->release();
}

// A state with no entry of its own answers with Normal's, and if Normal has none either, with a
// built-in default. The same rule is checked for titles, colours, labels and backgrounds.
TEST_F(ControlTest, PerStateValuesFallBackToNormal)
{
    CCControlButton* button = makeButton(FixedLabel::make("start"));
    // The title table starts with the text the label had when the button was made, stored for
    // Normal.
    EXPECT_EQ(button->stateTitle(CCControl::Pressed)->getString(), "start");
    EXPECT_EQ(button->stateTitleColor(CCControl::Disabled).b, 30);  // the label's colour at initialisation
    EXPECT_EQ(button->stateTitleLabel(CCControl::Pressed), button->stateTitleLabel(CCControl::Normal));
    EXPECT_EQ(button->stateBackground(CCControl::Disabled), button->stateBackground(CCControl::Normal));

    button->setStateTitle(CCString::create("OK"), CCControl::Normal);
    EXPECT_EQ(shown(button), "OK");
    EXPECT_EQ(button->stateTitle(CCControl::Pressed)->getString(), "OK");
    // Disabled has no title of its own, so the change of state goes through a layout and still
    // shows "OK".
    button->setEnabledState(false);
    EXPECT_EQ(shown(button), "OK");
    EXPECT_STREQ(static_cast<FixedLabel*>(button->titleNode())->getString(), "OK");
    button->setEnabledState(true);

    // Another state's title waits for that state.
    button->setStateTitle(CCString::create("Go!"), CCControl::Pressed);
    button->setStateTitleColor(ccColor3B {200, 0, 0}, CCControl::Pressed);
    EXPECT_EQ(shown(button), "OK");
    run(button);
    button->setPosition(CCPoint(240, 160));
    // The press moves the button to Pressed and lays it out. That state has its own title and
    // colour but no label, so both are written to the Normal label.
    touch(kCCTouchBegan, 240, 160);
    EXPECT_EQ(shown(button), "Go!");
    EXPECT_EQ(button->shownTitleColor().r, 200);
    EXPECT_EQ(static_cast<FixedLabel*>(button->titleNode())->color.r, 200);
    // Back to Normal, and the layout must restore the text and the red of 10 on the shared label.
    touch(kCCTouchEnded, 240, 160);
    EXPECT_EQ(shown(button), "OK");
    EXPECT_EQ(button->shownTitleColor().r, 10);

    // A null title leaves the state to fall back.
    button->setStateTitle(nullptr, CCControl::Pressed);
    EXPECT_EQ(button->stateTitle(CCControl::Pressed)->getString(), "OK");

    // Without tables, the answers are the defaults.
    CCControlButton* bare = new CCControlButton();
    // Before initialisation there is nothing to look up. The title comes back as an empty string
    // object, so it can be used without a null check, while the label answer is null.
    EXPECT_EQ(bare->stateTitle(CCControl::Normal)->getString(), "");
    EXPECT_EQ(bare->stateTitleColor(CCControl::Normal).g, 255);
    EXPECT_EQ(bare->stateTitleLabel(CCControl::Normal), nullptr);
    bare->release();
    // With an empty table in place even Normal has no colour, so the answer is the default 255 and
    // not the label's 10.
    button->setTitleColorTable(CCDictionary::create());
    EXPECT_EQ(button->stateTitleColor(CCControl::Pressed).r, 255);
}

// Font and size belong to a state's label. Changing the size acts on the label in use, while
// changing the font puts a new label in its place.
TEST_F(ControlTest, LabelsPerStateAndTheirFonts)
{
    CCControlButton* button = CCControlButton::create();
    run(button);
    button->setStateTitle(CCString::create("Play"), CCControl::Normal);
    CCNode* normal = button->stateTitleLabel(CCControl::Normal);
    // Keeps the old label alive after the button drops it, so that its parent and reference count
    // can still be read.
    normal->retain();

    // The Pressed state has no label: the size goes to the Normal one.
    button->setStateTitleFontSize(20, CCControl::Pressed);
    // Set through Pressed but read back through Normal, since both states share the one label; its
    // pointer is unchanged.
    EXPECT_FLOAT_EQ(button->stateTitleFontSize(CCControl::Normal), 20);
    EXPECT_EQ(button->stateTitleLabel(CCControl::Normal), normal);

    // A new font is a new 12-point label showing the state's title.
    button->setStateTitleFont("Arial", CCControl::Normal);
    CCLabelTTF* arial = dynamic_cast<CCLabelTTF*>(button->stateTitleLabel(CCControl::Normal));
    ASSERT_NE(arial, nullptr);
    EXPECT_NE(arial, normal);
    EXPECT_STREQ(button->stateTitleFont(CCControl::Normal), "Arial");
    EXPECT_FLOAT_EQ(button->stateTitleFontSize(CCControl::Normal), 12);
    EXPECT_STREQ(arial->getString(), "Play");
    // The replaced label must leave the child list as well as the table, or it would still be
    // drawn under the new one.
    EXPECT_EQ(normal->getParent(), nullptr);
    EXPECT_EQ(normal->retainCount(), 1u);  // only the test holds it now
    normal->release();
    EXPECT_EQ(arial->getParent(), button);
    // The label is placed at order 1, so it draws above children at order 0.
    EXPECT_EQ(arial->getZOrder(), 1);
    EXPECT_EQ(button->titleNode(), arial);

    // A label of its own for Pressed is kept hidden until pressed.
    FixedLabel* pressed = FixedLabel::make("", 60, 30);
    button->setStateTitleLabel(pressed, CCControl::Pressed);
    EXPECT_FALSE(pressed->isVisible());
    EXPECT_EQ(pressed->getParent(), button);
    // Pressed has its own label now, so there is no fall-back. That label is no font label, and
    // the queries answer with an empty name and size 0 instead of Normal's "Arial" and 12.
    EXPECT_STREQ(button->stateTitleFont(CCControl::Pressed), "");
    EXPECT_FLOAT_EQ(button->stateTitleFontSize(CCControl::Pressed), 0);
    EXPECT_STREQ(button->stateTitleBitmapFont(CCControl::Pressed), "");
    button->setPressedState(true);  // relays out, but the state is still Normal
    // The flag alone does not pick the label. The layout goes by the current state, which a touch
    // changes and this setter does not.
    EXPECT_EQ(button->titleNode(), arial);
}

// Replacing an entry releases the old one, and here old and new are the same object. It must not
// lose its last reference on the way, leave the child list or be added twice.
TEST_F(ControlTest, SettingTheEntryAStateAlreadyHoldsChangesNothing)
{
    CCControlButton* button = makeButton(FixedLabel::make("OK"));
    run(button);
    CCNode* label = button->stateTitleLabel(CCControl::Normal);
    CCScale9Sprite* background = button->stateBackground(CCControl::Normal);
    // Read after run, whose frame has drained the pool, so the counts hold only lasting references
    // and can be compared after the next frame.
    const unsigned int labelRefs = label->retainCount();
    const unsigned int backgroundRefs = background->retainCount();
    unsigned int children = button->getChildrenCount();

    button->setStateTitleLabel(label, CCControl::Normal);
    button->setStateBackground(background, CCControl::Normal);
    frame();  // drains the pool: a freed label or background would show here
    EXPECT_EQ(label->retainCount(), labelRefs);
    EXPECT_EQ(background->retainCount(), backgroundRefs);
    EXPECT_EQ(label->getParent(), button);
    EXPECT_EQ(background->getParent(), button);
    EXPECT_EQ(button->getChildrenCount(), children);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(button->titleNode(), label);
    EXPECT_STREQ(static_cast<FixedLabel*>(label)->getString(), "OK");

    // Entries of a state not shown are held by the tables and the child list
    // alone: handing them over again must not free them half way.
    FixedLabel* pressedLabel = FixedLabel::make("P");
    CCScale9Sprite* pressedBackground = CCScale9Sprite::create();
    button->setStateTitleLabel(pressedLabel, CCControl::Pressed);
    button->setStateBackground(pressedBackground, CCControl::Pressed);
    frame();
    // One reference from the label table and one from the child list; the pool's went with the
    // frame above.
    EXPECT_EQ(pressedLabel->retainCount(), 2u);
    button->setStateTitleLabel(pressedLabel, CCControl::Pressed);
    button->setStateBackground(pressedBackground, CCControl::Pressed);
    // Compared without a frame in between, so the count has to be right at once and not only after
    // the pool drains.
    EXPECT_EQ(pressedLabel->retainCount(), 2u);
    EXPECT_EQ(pressedBackground->retainCount(), 2u);
    EXPECT_EQ(button->stateTitleLabel(CCControl::Pressed), pressedLabel);
    EXPECT_EQ(button->stateBackground(CCControl::Pressed), pressedBackground);
    EXPECT_EQ(pressedLabel->getParent(), button);
    EXPECT_EQ(pressedBackground->getParent(), button);
    EXPECT_FALSE(pressedLabel->isVisible());

    // The Normal label given to another state as well stays a single child
    // (the state's own label leaves).
    children = button->getChildrenCount();
    // Normal's label is a child already and is not added again, while the old Pressed label is
    // taken out, which makes one child less. That label has lost both its references here, so
    // pressedLabel must not be used below.
    button->setStateTitleLabel(label, CCControl::Pressed);
    EXPECT_EQ(button->getChildrenCount(), children - 1);
    EXPECT_EQ(button->stateTitleLabel(CCControl::Pressed), label);
    // The string passed in comes out of the very table it is written to, so replacing the entry
    // must not free it before it is stored again.
    button->setStateTitle(button->stateTitle(CCControl::Normal), CCControl::Normal);
    EXPECT_EQ(button->stateTitle(CCControl::Normal)->getString(), "OK");
}

// Opacity goes to the hidden backgrounds too, not just the shown one, so a later change of state
// does not bring up a background with the old value.
TEST_F(ControlTest, OpacityReachesTheBackgroundsOfEveryState)
{
    CCControlButton* button = makeButton(FixedLabel::make("OK"));
    CCScale9Sprite* pressed = CCScale9Sprite::create();
    CCScale9Sprite* disabled = CCScale9Sprite::create();
    button->setStateBackground(pressed, CCControl::Pressed);
    button->setStateBackground(disabled, CCControl::Disabled);
    EXPECT_FALSE(pressed->isVisible());
    button->setOpacity(100);
    EXPECT_EQ(button->getOpacity(), 100);
    EXPECT_EQ(button->backgroundNode()->getOpacity(), 100);
    EXPECT_EQ(pressed->getOpacity(), 100);
    EXPECT_EQ(disabled->getOpacity(), 100);
    EXPECT_EQ(static_cast<FixedLabel*>(button->titleNode())->opacity, 100);

    // A replaced background leaves the button's children.
    CCScale9Sprite* other = CCScale9Sprite::create();
    // No frame has run since pressed was created, so the pool still holds it and its parent can be
    // read after the button lets go.
    button->setStateBackground(other, CCControl::Pressed);
    EXPECT_EQ(pressed->getParent(), nullptr);
    EXPECT_EQ(other->getParent(), button);
}

// Each case sends its steps at y 160 and compares the full list heard, with order, state and flag.
// The handler sees the state after the change: PressDown comes with Pressed already set, DragExit
// and the releases with Normal.
TEST_F(ControlTest, TouchesGiveTheButtonEventSequences)
{
    // The button is 56 x 24 around (240, 160): x 212 … 268, y 148 … 172.
    const float in = 240, out = 300;
    const int P = CCControl::Pressed, N = CCControl::Normal;
    struct Step {
        int phase;
        float x;
    };
    // In the long case, crossing the edge gives DragExit or DragEnter, and a further move on the
    // same side gives DragOutside or DragInside. A touch that begins beside the box is not
    // claimed, so its end inside gives no event.
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::vector<Heard> heard;
    } cases[] = {
        {"tap", {{kCCTouchBegan, in}, {kCCTouchEnded, in}},
            {{CCControl::PressDown, P, true}, {CCControl::ReleaseInside, N, false}}},
        {"out, in and release inside",
            {{kCCTouchBegan, in}, {kCCTouchMoved, in + 5}, {kCCTouchMoved, out}, {kCCTouchMoved, out + 5},
                {kCCTouchMoved, in}, {kCCTouchMoved, in - 5}, {kCCTouchEnded, in - 5}},
            {{CCControl::PressDown, P, true}, {CCControl::DragInside, P, true},
                {CCControl::DragExit, N, false}, {CCControl::DragOutside, N, false},
                {CCControl::DragEnter, P, true}, {CCControl::DragInside, P, true},
                {CCControl::ReleaseInside, N, false}}},
        {"release outside", {{kCCTouchBegan, in}, {kCCTouchMoved, out}, {kCCTouchEnded, out}},
            {{CCControl::PressDown, P, true}, {CCControl::DragExit, N, false},
                {CCControl::ReleaseOutside, N, false}}},
        {"cancel", {{kCCTouchBegan, in}, {kCCTouchCancelled, in}},
            {{CCControl::PressDown, P, true}, {CCControl::Cancel, N, false}}},
        {"edge of the box", {{kCCTouchBegan, 268}, {kCCTouchEnded, 268}},
            {{CCControl::PressDown, P, true}, {CCControl::ReleaseInside, N, false}}},
        {"beside the box", {{kCCTouchBegan, 268.5f}, {kCCTouchEnded, in}}, {}},
    };
    CCControlButton* button = makeButton(FixedLabel::make("OK"));
    button->setPosition(CCPoint(240, 160));
    button->addHandlerForControlEvents(log, controltest::onEvent(), kAllEvents);
    run(button);
    // No frame runs between the touches, so the press zoom does not advance and the box keeps its
    // 56 x 24; the edge cases at 268 and 268.5 rely on that.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log->clear();
        back->began = 0;
        for (const Step& s : c.steps)
            touch(s.phase, s.x, 160);
        EXPECT_EQ(log->heard, c.heard);
        EXPECT_EQ(back->began, c.heard.empty() ? 1 : 0);  // claimed touches are swallowed
        // However the touch ended, the button must be back at rest, or the next case would start
        // from a leftover press.
        EXPECT_FALSE(button->isTracking());
        EXPECT_EQ(button->currentState(), CCControl::Normal);
    }
}

// Four situations on one button, in order. Each sets its flag back before the next, so the steps
// cannot be moved about freely.
TEST_F(ControlTest, DisabledSelectedAndInvisibleButtonsUnderTouches)
{
    CCControlButton* button = makeButton(FixedLabel::make("OK"));
    button->setPosition(CCPoint(240, 160));
    button->addHandlerForControlEvents(log, controltest::onEvent(), kAllEvents);
    run(button);

    // Disabled: the touch goes past it.
    button->setEnabledState(false);
    // The button does not claim this touch, so it passes on to the back layer, which counts it
    // once.
    touch(kCCTouchBegan, 240, 160);
    touch(kCCTouchEnded, 240, 160);
    EXPECT_TRUE(log->heard.empty());
    EXPECT_EQ(back->began, 1);
    button->setEnabledState(true);

    // Disabled while tracked: moves are ignored, the release still counts,
    // and the button stays Disabled afterwards.
    touch(kCCTouchBegan, 240, 160);
    // The claim was made while the button was enabled and outlives the change, so the moves and
    // the release still reach it.
    button->setEnabledState(false);
    touch(kCCTouchMoved, 300, 160);
    // The pressed flag is down, yet no DragExit was sent: the list below holds only the press and
    // the release.
    EXPECT_FALSE(button->isPressedState());
    touch(kCCTouchMoved, 240, 160);
    touch(kCCTouchEnded, 240, 160);
    EXPECT_EQ(log->events(), (std::vector<unsigned int> {CCControl::PressDown, CCControl::ReleaseInside}));
    // The release must not turn the state to Normal, as it does for an enabled button.
    EXPECT_EQ(button->currentState(), CCControl::Disabled);
    button->setEnabledState(true);

    // Selected: claimed and released inside, no drag tracking.
    log->clear();
    // The moves out and back in would give DragExit and DragEnter on an unselected button. Here
    // they give no event, and the release is judged by where the touch ends.
    button->setSelectedState(true);
    touch(kCCTouchBegan, 240, 160);
    touch(kCCTouchMoved, 300, 160);
    EXPECT_FALSE(button->isPressedState());
    touch(kCCTouchMoved, 240, 160);
    touch(kCCTouchEnded, 240, 160);
    EXPECT_EQ(log->events(), (std::vector<unsigned int> {CCControl::PressDown, CCControl::ReleaseInside}));
    button->setSelectedState(false);

    // Invisible: still claims touches on its area.
    log->clear();
    back->began = 0;
    button->setVisible(false);
    touch(kCCTouchBegan, 240, 160);
    touch(kCCTouchEnded, 240, 160);
    EXPECT_EQ(log->events(), (std::vector<unsigned int> {CCControl::PressDown, CCControl::ReleaseInside}));
    // The back layer hears nothing, because the hidden button swallowed the touch.
    EXPECT_EQ(back->began, 0);
}

// The zoom is a scale action under a fixed tag. The tag is how a new zoom finds and replaces the
// running one, and how the test looks it up.
TEST_F(ControlTest, PressZoomsUpAndReleaseZoomsBack)
{
    CCControlButton* button = makeButton(FixedLabel::make("OK"));
    button->setPosition(CCPoint(240, 160));
    run(button);

    touch(kCCTouchBegan, 240, 160);
    CCAction* zoom = button->getActionByTag(CCControlButton::kZoomActionTag);
    ASSERT_NE(dynamic_cast<CCScaleTo*>(zoom), nullptr);
    // The value is too large for a signed int, so it is cast to the type getTag returns before
    // comparing.
    EXPECT_EQ(zoom->getTag(), static_cast<int>(0xCCCB0001u));
    EXPECT_FLOAT_EQ(static_cast<CCScaleTo*>(zoom)->getDuration(), 0.05f);
    // Five frames are enough for the 0.05 second action to end, after which the button stands at
    // 1.1 and the tag finds nothing.
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_FLOAT_EQ(button->getScale(), 1.1f);
    EXPECT_EQ(button->getActionByTag(CCControlButton::kZoomActionTag), nullptr);

    touch(kCCTouchEnded, 240, 160);
    // The way back is an action as well, not a jump, so the scale is 1.0 only after some more
    // frames.
    ASSERT_NE(button->getActionByTag(CCControlButton::kZoomActionTag), nullptr);
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);

    // A second press replaces a zoom still running: one action at a time.
    touch(kCCTouchBegan, 240, 160);
    // Leaving the box starts the zoom back while the zoom up has not advanced a frame. Without the
    // replacement, two actions would pull the scale in different directions.
    touch(kCCTouchMoved, 400, 160);
    EXPECT_EQ(button->numberOfRunningActions(), 1u);
    touch(kCCTouchEnded, 400, 160);

    // Selected buttons do not zoom up; with zoom off nothing runs at all.
    for (int i = 0; i < 5; ++i)
        frame();
    button->setSelectedState(true);
    touch(kCCTouchBegan, 240, 160);
    for (int i = 0; i < 5; ++i)
        frame();
    EXPECT_FLOAT_EQ(button->getScale(), 1.0f);
    touch(kCCTouchEnded, 240, 160);
    button->setSelectedState(false);
    // Selection was cleared just before, so the missing action here is due to this switch and not
    // to the selected flag.
    button->setZoomsWhenPressed(false);
    touch(kCCTouchBegan, 240, 160);
    EXPECT_EQ(button->getActionByTag(CCControlButton::kZoomActionTag), nullptr);
    touch(kCCTouchEnded, 240, 160);
}
