// Menu items: activation of handlers and script tap handlers, the looks of
// label, font, sprite, image and toggle items in each state, and an image
// item's pixels changing while a menu holds it pressed.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/base/CCSet.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCTouch.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelAtlas.h"
#include "engine/text/CCLabelTTF.h"
#include "support/gl_context.h"
#include "support/rgba_state.h"
#include "support/scene_fixture.h"
#include "tools/fixtures/Images.h"

using namespace engine;

namespace {

using Log = std::vector<std::string>;
// Filled by the script recorder with taps and handler releases, so their order can be checked
// together.
Log g_itemLog;

// A label that is only a coloured node with text.
class FakeLabel : public CCNode, public vmtest::RGBAState, public CCLabelProtocol {
public:
    // Starts red so that the white expected after the first unselect cannot be the label's own
    // starting colour.
    FakeLabel() : RGBAState({255, 0, 0}, 255) { }
    static FakeLabel* make(const char* text)
    {
        FakeLabel* label = new FakeLabel();
        label->setString(text);
        label->autorelease();
        return label;
    }
    // 10 points per character, 16 high.
    void setString(const char* s) override
    {
        // The text is stored as a copy and the size follows from its length, so "Play" measures 40
        // x 16. An item wrapping this label has to take its size again after the text changes.
        text = s;
        setContentSize(CCSize(10.0f * text.size(), 16));
    }
    // The pointer belongs to the stored string and is good until the next setString or the end of
    // the label.
    const char* getString() override { return text.c_str(); }

    std::string text;
};

class Target : public CCObject {
public:
    void onTap(CCObject* sender)
    {
        taps.push_back(sender);
        // For a toggle the index is read during the call, which records whether the selection had
        // already moved when the handler ran. Other senders leave indexSeen alone.
        if (CCMenuItemToggle* toggle = dynamic_cast<CCMenuItemToggle*>(sender))
            indexSeen = toggle->getSelectedIndex();
    }
    // Plain pointers without a retain: they are good for comparing, but an item may be gone by the
    // time the list is read.
    std::vector<CCObject*> taps;
    // No toggle in these tests has that many sub-items, so 99 means that no toggle has called the
    // handler yet.
    unsigned int indexSeen = 99;
};

// Stands in for a Lua engine and runs no script. It writes down the handler number of each tap and
// each release that reaches it.
class ScriptRecorder : public CCScriptEngineProtocol {
public:
    int getEngineKind() override { return kScriptEngineLua; }
    void releaseScriptHandler(int handler) override
    {
        g_itemLog.push_back("release " + std::to_string(handler));
    }
    int dispatchMenuItemEvent(CCMenuItem* item) override
    {
        g_itemLog.push_back("tap " + std::to_string(item->getScriptTapHandler()));
        return 0;
    }
};

class MenuItemTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        g_itemLog.clear();
        SceneTest::SetUp();
    }
    void TearDown() override
    {
        // The engine is installed in a registry shared by all tests, so it is taken out here even
        // when a test stopped early. Tests that install no engine do no harm by this.
        CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(nullptr);
        SceneTest::TearDown();
    }
};

bool sameColor(const ccColor3B& c, uint8_t r, uint8_t g, uint8_t b)
{
    return c.r == r && c.g == g && c.b == b;
}

// A sprite without texture with a given size.
CCSprite* box(float w, float h)
{
    CCSprite* sprite = CCSprite::create();
    // Without a texture the sprite has no size of its own, so it is set by hand.
    sprite->setContentSize(CCSize(w, h));
    return sprite;
}

// Writes an opaque 8 x 8 image into the test's temporary directory and returns its path, or an
// empty string when writing fails. Callers check for the empty string before use and delete the
// file when they are done.
std::string writeSolidPNG(const std::string& name, uint8_t r, uint8_t g, uint8_t b)
{
    const std::string path = ::testing::TempDir() + "menu_item_" + name + ".png";
    return fixtures::writePng(path, fixtures::Image::solid(8, 8, {r, g, b, 255})) ? path : std::string();
}

}  // namespace

TEST_F(MenuItemTest, ActivationCallsHandlerAndScriptOnlyWhileEnabled)
{
    Target target;
    // Made before the engine is installed, on purpose: the order of these lines is what the
    // expectation on the log depends on.
    CCMenuItem* plain = CCMenuItem::create(&target, CC_MENU_HANDLER(Target::onTap));
    ScriptRecorder* engine = new ScriptRecorder();
    CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(engine);
    CCMenuItem* scripted = CCMenuItem::create(&target, CC_MENU_HANDLER(Target::onTap));
    scripted->registerScriptTapHandler(4);
    EXPECT_TRUE(plain->isEnabled());

    plain->activate();
    scripted->activate();
    // Both items call the target, in the order they were activated. A script handler adds to the
    // normal handler and does not replace it.
    EXPECT_EQ(target.taps, (std::vector<CCObject*> {plain, scripted}));
    EXPECT_EQ(g_itemLog, Log {"tap 4"}) << "an item made before the engine never reaches it";

    g_itemLog.clear();
    // Disabled items must reach neither the target nor the script, so the tap count stays at 2 and
    // the log stays empty.
    for (CCMenuItem* item : {plain, scripted}) {
        item->setEnabled(false);
        item->activate();
    }
    EXPECT_EQ(target.taps.size(), 2u);
    EXPECT_TRUE(g_itemLog.empty());

    // A second tap handler releases the first; the item releases the last.
    scripted->registerScriptTapHandler(5);
    // The retain makes the test the last owner once the pool is drained, so the release below
    // destroys the item at a known point and handler 5 is let go there. The other item may be
    // destroyed by the drain, so it is not used after this.
    scripted->retain();
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    scripted->release();
    EXPECT_EQ(g_itemLog, (Log {"release 4", "release 5"}));
}

TEST_F(MenuItemTest, ItemRectangleFollowsPositionAnchorAndSize)
{
    CCMenuItem* item = CCMenuItem::create();
    item->setContentSize(CCSize(40, 20));
    item->setPosition(CCPoint(100, 50));
    // With the default anchor in the middle, the corner is 100 - 20 = 80 and 50 - 10 = 40.
    EXPECT_TRUE(item->rect().equals(CCRect(80, 40, 40, 20)));
    // An anchor of (0, 1) is the top left corner, so x stays 100 and the lower edge is 50 - 20 =
    // 30.
    item->setAnchorPoint(CCPoint(0, 1));
    EXPECT_TRUE(item->rect().equals(CCRect(100, 30, 40, 20)));
}

TEST_F(MenuItemTest, LabelItemColoursThroughPressAndDisable)
{
    FakeLabel* label = FakeLabel::make("Play");
    Target target;
    CCMenuItemLabel* item = CCMenuItemLabel::create(label, &target, CC_MENU_HANDLER(Target::onTap));
    EXPECT_TRUE(item->getContentSize().equals(CCSize(40, 16)));
    // The item moves the label's anchor to its lower left corner, so the label fills the item from
    // (0, 0).
    EXPECT_TRUE(label->getAnchorPoint().equals(CCPoint(0, 0)));
    EXPECT_EQ(label->getParent(), item);

    item->selected();
    EXPECT_TRUE(sameColor(label->color, 200, 200, 200));
    item->unselected();
    EXPECT_TRUE(sameColor(label->color, 255, 255, 255));

    // The colour is changed on the label itself, behind the item's back. Disabling has to remember
    // this blue so that enabling can bring it back.
    label->setColor(ccc3(0, 0, 255));
    item->setEnabled(false);
    EXPECT_TRUE(sameColor(label->color, 126, 126, 126));
    item->selected();  // a disabled item does not light up
    EXPECT_TRUE(sameColor(label->color, 126, 126, 126));
    EXPECT_FALSE(item->isSelected());
    item->setDisabledColor(ccc3(1, 1, 1));
    // Disabling twice must do nothing the second time. If it ran again it would remember the grey
    // 126 as the colour to restore, and the blue expected after enabling would be lost.
    item->setEnabled(false);  // no change: the colour stays
    EXPECT_TRUE(sameColor(label->color, 126, 126, 126));
    item->setEnabled(true);
    EXPECT_TRUE(sameColor(label->color, 0, 0, 255));

    // Activation restores the base scale before the handler runs.
    item->setScale(0.5f);
    // The item was at 0.5 without being pressed, and activating sets it to the base scale of 1.
    item->activate();
    EXPECT_FLOAT_EQ(item->getScale(), 1.0f);
    EXPECT_EQ(target.taps.size(), 1u);

    // Eight characters of 10 points make 80, so the item's size must follow the new text.
    item->setString("Continue");
    EXPECT_TRUE(item->getContentSize().equals(CCSize(80, 16)));
    item->setOpacity(90);
    EXPECT_EQ(label->opacity, 90);

    // A new label replaces the old one as the only child.
    FakeLabel* other = FakeLabel::make("x");
    item->setLabel(other);
    // The old label can still be asked for its parent because the autorelease pool, not drained in
    // this test, keeps it alive.
    EXPECT_EQ(label->getParent(), nullptr);
    EXPECT_EQ(item->getChildrenCount(), 1u);
    EXPECT_TRUE(item->getContentSize().equals(CCSize(10, 16)));
}

TEST_F(MenuItemTest, FontItemsTakeTheClassFontWhenMade)
{
    EXPECT_EQ(CCMenuItemFont::fontSize(), 32u);
    EXPECT_STREQ(CCMenuItemFont::fontName(), "Marker Felt");
    // The class font is shared by all font items and read when an item is made. This one must keep
    // size 32 although the class font changes on the next line.
    CCMenuItemFont* early = CCMenuItemFont::create("Start");
    CCMenuItemFont::setFontSize(20);
    CCMenuItemFont::setFontName("Helvetica");
    CCMenuItemFont* late = CCMenuItemFont::create("Start");
    // Puts the defaults back for later tests. It comes before the ASSERT checks, so a failure
    // there cannot leave the changed font behind.
    CCMenuItemFont::setFontSize(32);
    CCMenuItemFont::setFontName("Marker Felt");

    CCLabelTTF* earlyLabel = dynamic_cast<CCLabelTTF*>(early->getLabel());
    CCLabelTTF* lateLabel = dynamic_cast<CCLabelTTF*>(late->getLabel());
    ASSERT_NE(earlyLabel, nullptr);
    ASSERT_NE(lateLabel, nullptr);
    EXPECT_FLOAT_EQ(earlyLabel->getFontSize(), 32);
    EXPECT_EQ(early->fontSizeObj(), 32u);
    EXPECT_FLOAT_EQ(lateLabel->getFontSize(), 20);
    EXPECT_STREQ(late->fontNameObj(), "Helvetica");
    EXPECT_GT(early->getContentSize().height, late->getContentSize().height);

    // The per-item setter makes a new label with the current text.
    early->setString("Go");
    early->setFontSizeObj(20);
    CCLabelTTF* rebuilt = dynamic_cast<CCLabelTTF*>(early->getLabel());
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_NE(rebuilt, earlyLabel);
    EXPECT_STREQ(rebuilt->getString(), "Go");
    EXPECT_FLOAT_EQ(rebuilt->getFontSize(), 20);
    EXPECT_EQ(early->getChildrenCount(), 1u);
    EXPECT_TRUE(early->getContentSize().equals(rebuilt->getContentSize()));
}

TEST_F(MenuItemTest, AtlasFontItemWrapsACharacterMapLabel)
{
    // The 8 x 8 image holds two cells of 4 x 8, which starting from '0' are '0' and '1'. The text
    // "0110" therefore stays inside the map.
    const std::string map = writeSolidPNG("charmap", 255, 255, 255);
    ASSERT_FALSE(map.empty());
    Target target;
    CCMenuItemAtlasFont* item =
        CCMenuItemAtlasFont::create("0110", map.c_str(), 4, 8, '0', &target, CC_MENU_HANDLER(Target::onTap));
    CCLabelAtlas* label = dynamic_cast<CCLabelAtlas*>(item->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getString(), "0110");
    EXPECT_TRUE(item->getContentSize().equals(label->getContentSize()));
    EXPECT_GT(item->getContentSize().width, 0);
    item->activate();
    EXPECT_EQ(target.taps.size(), 1u);

    // Without its character map the item is made, without a label.
    CCMenuItemAtlasFont* broken = CCMenuItemAtlasFont::create("1", "no_such_map.png", 4, 8, '0');
    ASSERT_NE(broken, nullptr);
    EXPECT_EQ(broken->getLabel(), nullptr);
    // Both calls would normally recolour the label, so they must cope with there being none. The
    // enabled state still has to change.
    broken->selected();
    broken->setEnabled(false);
    EXPECT_FALSE(broken->isEnabled());
    std::remove(map.c_str());
}

TEST_F(MenuItemTest, SpriteItemShowsTheImageOfItsState)
{
    // The flags say which optional images are given. An image that is missing falls back to the
    // normal one, so the item does not vanish while pressed or disabled.
    struct Case {
        const char* name;
        bool withSelected, withDisabled;
        // Visible image after: press, release, disable ("n", "s", "d").
        const char* pressed;
        const char* disabled;
    } cases[] = {
        {"all images", true, true, "s", "d"},
        {"normal only", false, false, "n", "n"},
        {"no disabled image", true, false, "s", "n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The normal image has a size of its own, unlike the 50 x 50 of the others, so the 30 x 12
        // expected of the item can come from nowhere else.
        CCSprite* normal = box(30, 12);
        CCSprite* selected = c.withSelected ? box(50, 50) : nullptr;
        CCSprite* disabled = c.withDisabled ? box(50, 50) : nullptr;
        CCMenuItemSprite* item = CCMenuItemSprite::create(normal, selected, disabled);
        // Joins the letters of all visible images. Two showing at once would give "ns", so
        // comparing with one letter also checks that the others are hidden.
        auto shown = [&] {
            std::string out;
            if (normal->isVisible())
                out += "n";
            if (selected && selected->isVisible())
                out += "s";
            if (disabled && disabled->isVisible())
                out += "d";
            return out;
        };
        EXPECT_TRUE(item->getContentSize().equals(CCSize(30, 12)));
        EXPECT_EQ(item->getChildByTag(kCCMenuItemNormalImageTag), normal);
        // Where the image was not given the pointer is null, and the check then demands that no
        // child carries the tag.
        EXPECT_EQ(item->getChildByTag(kCCMenuItemSelectedImageTag), selected);
        EXPECT_EQ(item->getChildByTag(kCCMenuItemDisabledImageTag), disabled);
        EXPECT_EQ(shown(), "n");
        item->selected();
        EXPECT_EQ(shown(), c.pressed);
        item->unselected();
        EXPECT_EQ(shown(), "n");
        item->setEnabled(false);
        EXPECT_EQ(shown(), c.disabled);
        item->setEnabled(true);
        EXPECT_EQ(shown(), "n");

        // Colour and opacity must reach the hidden images too, or an item would change its look
        // when pressed.
        item->setColor(ccc3(10, 20, 30));
        item->setOpacity(77);
        for (CCSprite* image : {normal, selected, disabled}) {
            if (!image)
                continue;
            EXPECT_TRUE(sameColor(image->getColor(), 10, 20, 30));
            EXPECT_EQ(image->getOpacity(), 77);
        }
        EXPECT_EQ(item->getOpacity(), 77);
    }

    // Replacing the normal image takes its size; the old one leaves.
    CCSprite* first = box(10, 10);
    CCMenuItemSprite* item = CCMenuItemSprite::create(first, nullptr);
    CCSprite* second = box(64, 32);
    item->setNormalImage(second);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_TRUE(item->getContentSize().equals(CCSize(64, 32)));
    // A null image is allowed and takes the old one away, which leaves the item without children
    // and with no size.
    item->setNormalImage(nullptr);
    EXPECT_EQ(item->getChildrenCount(), 0u);
    EXPECT_TRUE(item->getContentSize().equals(CCSize(0, 0)));
    item->selected();  // nothing to show, nothing to crash
    EXPECT_TRUE(item->isSelected());
}

TEST_F(MenuItemTest, ImageItemDrawsTheSelectedImageWhilePressed)
{
    const std::string red = writeSolidPNG("red", 255, 0, 0);
    const std::string green = writeSolidPNG("green", 0, 255, 0);
    ASSERT_FALSE(red.empty());
    ASSERT_FALSE(green.empty());
    CCMenuItemImage* item = CCMenuItemImage::create(red.c_str(), green.c_str(), "no_such_image.png");
    ASSERT_NE(item->getNormalImage(), nullptr);
    ASSERT_NE(item->getSelectedImage(), nullptr);
    EXPECT_EQ(item->getDisabledImage(), nullptr) << "a missing file leaves its image out";
    EXPECT_TRUE(item->getContentSize().equals(CCSize(8, 8)));
    item->setScale(4);  // 32 x 32 points around the menu's origin

    CCMenu* menu = CCMenu::createWithItem(item);
    CCScene* scene = CCScene::create();
    scene->addChild(menu);
    director->runWithScene(scene);
    const CCSize win = director->getWinSize();
    // Draws a frame first, so the pixel read shows the current state. Window points are turned
    // into framebuffer pixels by the ratio of the widths: a framebuffer twice as wide gives a
    // scale of 2, and the centre in points is doubled.
    auto centreColour = [&] {
        frame();
        const float scale = static_cast<float>(vmtest::readFramebuffer().width) / win.width;
        vmtest::Pixels p = vmtest::readPixels(
            static_cast<int>(win.width / 2 * scale), static_cast<int>(win.height / 2 * scale), 1, 1);
        return std::vector<int> {p.at(0, 0)[0], p.at(0, 0)[1], p.at(0, 0)[2]};
    };
    // Besides checking the unpressed look, this call runs the scene's first frame, which has to
    // come before the touch below.
    EXPECT_EQ(centreColour(), (std::vector<int> {255, 0, 0}));

    CCTouch* touch = new CCTouch();
    // At half the height y is the same whether it is counted up or down, so no flip is needed
    // here.
    touch->setTouchInfo(1, win.width / 2, win.height / 2);
    CCSet* set = new CCSet();
    set->addObject(touch);
    director->getTouchDispatcher()->dispatchTouchesBegan(set, nullptr);
    EXPECT_EQ(centreColour(), (std::vector<int> {0, 255, 0}));
    director->getTouchDispatcher()->dispatchTouchesEnded(set, nullptr);
    EXPECT_EQ(centreColour(), (std::vector<int> {255, 0, 0}));
    // The framebuffer still holds the last frame drawn, so the saved image shows the item after
    // the release even if an earlier check failed.
    if (HasFailure())
        ADD_FAILURE() << "frame saved at "
                      << vmtest::saveFailureImage(vmtest::readFramebuffer(), "menu_item_image");
    // Gives back the references from new once both phases have been sent with the same set and
    // touch.
    set->release();
    touch->release();
    std::remove(red.c_str());
    std::remove(green.c_str());
}

TEST_F(MenuItemTest, ToggleCyclesThroughItsSubItems)
{
    CCMenuItem* a = CCMenuItemLabel::create(FakeLabel::make("a"));
    CCMenuItem* b = CCMenuItemLabel::create(FakeLabel::make("bb"));
    CCMenuItem* c = CCMenuItemLabel::create(FakeLabel::make("ccc"));
    CCMenuItemToggle* toggle = CCMenuItemToggle::create(a);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->selectedItem(), a);
    EXPECT_EQ(a->getParent(), toggle);
    EXPECT_TRUE(toggle->getContentSize().equals(CCSize(10, 16)));
    // The shown item sits in the middle of the toggle: half of 10 x 16 is (5, 8).
    EXPECT_TRUE(a->getPosition().equals(CCPoint(5, 8)));

    toggle->addSubItem(b);
    toggle->addSubItem(c);
    EXPECT_EQ(toggle->selectedItem(), a) << "adding does not change the shown item";

    Target target;
    toggle->setHandler(&target, CC_MENU_HANDLER(Target::onTap));
    // Selecting by index swaps the shown child but does not call the handler, as the single tap
    // counted further down confirms.
    toggle->setSelectedIndex(2);
    EXPECT_EQ(a->getParent(), nullptr);
    EXPECT_EQ(toggle->getChildByTag(kCCMenuItemToggleShownTag), c);
    // Activating moves on from index 2, the last of three, and wraps round to 0 before the handler
    // is called.
    toggle->activate();
    EXPECT_EQ(target.indexSeen, 0u) << "the handler sees the new selection";
    EXPECT_EQ(toggle->getChildrenCount(), 1u);

    // Out of range: ignored.
    toggle->setSelectedIndex(3);
    toggle->setSelectedIndex(kCCMenuItemToggleNoIndex);
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(toggle->getChildByTag(kCCMenuItemToggleShownTag), a);

    // Pressing and disabling reach the sub-items.
    toggle->selected();
    EXPECT_TRUE(a->isSelected());
    toggle->unselected();
    EXPECT_FALSE(a->isSelected());
    toggle->setEnabled(false);
    // The third sub-item is not the shown one, so disabling has to go through the whole list and
    // not just the visible child.
    EXPECT_FALSE(c->isEnabled());
    // A disabled toggle neither moves on nor calls its handler, so the index stays 0 and the tap
    // count 1.
    toggle->activate();
    EXPECT_EQ(toggle->getSelectedIndex(), 0u);
    EXPECT_EQ(target.taps.size(), 1u);

    toggle->setOpacity(50);
    // The second sub-item is not shown either, yet it takes the opacity. The cast is needed to
    // reach the label item's getter.
    EXPECT_EQ(static_cast<CCMenuItemLabel*>(b)->getOpacity(), 50);

    // Without sub-items nothing is shown and nothing breaks.
    CCMenuItemToggle* empty = CCMenuItemToggle::create(nullptr);
    EXPECT_EQ(empty->getSelectedIndex(), kCCMenuItemToggleNoIndex);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
    EXPECT_EQ(empty->selectedItem(), nullptr);
    empty->selected();
    // There is nothing to move on to, so the index must stay at the no-index value.
    empty->activate();
    EXPECT_EQ(empty->getSelectedIndex(), kCCMenuItemToggleNoIndex);

    // The null ends the list of sub-items. The first one listed becomes the shown one; it is free
    // to be added because the other toggle is showing a different item.
    CCMenuItemToggle* listed =
        CCMenuItemToggle::createWithTarget(&target, CC_MENU_HANDLER(Target::onTap), b, c, nullptr);
    EXPECT_EQ(listed->getSubItems()->count(), 2u);
    EXPECT_EQ(listed->selectedItem(), b);
}
