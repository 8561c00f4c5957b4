// The loader library with all its standard loaders: a screen that uses every
// one of them loads through the shared library and draws; the control
// button, nine-slice sprite, scroll view and particle loaders apply their
// properties; their names that are not theirs are reported.
#include <string>
#include <vector>

#include "engine/base/CCString.h"
#include "engine/layout/CCBFileLoader.h"
#include "engine/layout/CCControlButtonLoader.h"
#include "engine/layout/CCLabelBMFontLoader.h"
#include "engine/layout/CCLabelTTFLoader.h"
#include "engine/layout/CCLayerColorLoader.h"
#include "engine/layout/CCLayerGradientLoader.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCMenuItemImageLoader.h"
#include "engine/layout/CCMenuLoader.h"
#include "engine/layout/CCParticleSystemQuadLoader.h"
#include "engine/layout/CCScale9SpriteLoader.h"
#include "engine/layout/CCScrollViewLoader.h"
#include "engine/layout/CCSpriteLoader.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "engine/ui/CCScale9Sprite.h"
#include "engine/ui/CCScrollView.h"
#include "support/gl_context.h"
#include "tests/engine/layout/layout_test.h"
#include "tools/fixtures/Fonts.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/Plists.h"

using namespace engine;
using namespace engine::extension;
using layouttest::LayoutTest;
using layouttest::logLines;

namespace {

// Resolves the button's handler when it is the target itself.
class StandardOwner : public CCObject, public CCBSelectorResolver {
public:
    // Each delivered event is appended, so the screen test can compare both which events arrived
    // and in what order.
    void onPress(CCObject*, unsigned int event) { events.push_back(event); }
    void onTap(CCObject*) { }
    // The name is matched only for a callback aimed at this object. Null is the answer for
    // everything else, including a known name on another target.
    CCMenuHandler resolveMenuItemSelector(CCObject* target, const char* name) override
    {
        // The target is tested first, so the name is not read for a foreign target. For this
        // object the name must not be null, because it is turned into a std::string.
        return target == this && std::string(name) == "onTap" ? CC_MENU_HANDLER(StandardOwner::onTap)
                                                              : nullptr;
    }
    ControlHandler resolveControlSelector(CCObject* target, const char* name) override
    {
        // Same rule as for menu items, but with a separate name: "onTap" asked for as a control
        // handler gives null, just as "onPress" does when asked for as a menu handler.
        return target == this && std::string(name) == "onPress" ? CC_CONTROL_HANDLER(StandardOwner::onPress)
                                                                : nullptr;
    }
    // Raw event values in order of arrival, one entry per call of onPress.
    std::vector<unsigned int> events;
};

// Every standard loader on one 480 x 320 screen. Filled areas, bottom-left
// first: a red colour layer (0..100, 0..100), a blue gradient (100..200),
// a green sprite centred at (250, 50), a yellow nine-slice 80 x 40 centred at
// (350, 50), a cyan button background 60 x 30 centred at (430, 150), and a
// 100 x 60 scroll view at (0, 200) over a magenta container 300 wide.
const char* const kScreen = R"({"root": {"class": "CCLayer",
  "properties": [{"type": "Size", "name": "contentSize", "value": [480, 320]}],
  "children": [
    {"class": "CCLayerColor", "properties": [
      {"type": "Size", "name": "contentSize", "value": [100, 100]},
      {"type": "Color3", "name": "color", "value": [255, 0, 0]},
      {"type": "Byte", "name": "opacity", "value": 255}]},
    {"class": "CCLayerGradient", "properties": [
      {"type": "Position", "name": "position", "value": [100, 0]},
      {"type": "Size", "name": "contentSize", "value": [100, 100]},
      {"type": "Color3", "name": "startColor", "value": [0, 0, 255]},
      {"type": "Color3", "name": "endColor", "value": [0, 0, 255]},
      {"type": "Byte", "name": "startOpacity", "value": 255},
      {"type": "Byte", "name": "endOpacity", "value": 255}]},
    {"class": "CCSprite", "properties": [
      {"type": "Position", "name": "position", "value": [250, 50]},
      {"type": "SpriteFrame", "name": "displayFrame", "value": ["", "green.png"]}]},
    {"class": "CCScale9Sprite", "properties": [
      {"type": "Position", "name": "position", "value": [350, 50]},
      {"type": "SpriteFrame", "name": "spriteFrame", "value": ["ui.plist", "yellow.png"]},
      {"type": "Size", "name": "contentSize", "value": [5, 5]},
      {"type": "BlendFunc", "name": "blendFunc", "value": [1, 771]},
      {"type": "Float", "name": "insetLeft", "value": 2},
      {"type": "Float", "name": "insetTop", "value": 3},
      {"type": "Float", "name": "insetRight", "value": 4},
      {"type": "Float", "name": "insetBottom", "value": 5},
      {"type": "Size", "name": "preferedSize", "value": [80, 40]},
      {"type": "Color3", "name": "color", "value": [255, 255, 255]},
      {"type": "Byte", "name": "opacity", "value": 255}]},
    {"class": "CCLabelTTF", "properties": [
      {"type": "Position", "name": "position", "value": [240, 300]},
      {"type": "FontTTF", "name": "fontName", "value": "Sans"},
      {"type": "Text", "name": "string", "value": "Title"}]},
    {"class": "CCLabelBMFont", "properties": [
      {"type": "Position", "name": "position", "value": [240, 280]},
      {"type": "FntFile", "name": "fntFile", "value": "grid.fnt"},
      {"type": "Text", "name": "string", "value": "AB"}]},
    {"class": "CCMenu", "properties": [{"type": "Position", "name": "position", "value": [0, 0]}], "children": [
      {"class": "CCMenuItemImage", "properties": [
        {"type": "Position", "name": "position", "value": [300, 280]},
        {"type": "SpriteFrame", "name": "normalSpriteFrame", "value": ["ui.plist", "yellow.png"]},
        {"type": "Block", "name": "block", "value": {"selector": "onTap"}}]}]},
    {"class": "CCControlButton", "member": "button", "properties": [
      {"type": "Position", "name": "position", "value": [430, 150]},
      {"type": "Check", "name": "zoomOnTouchDown", "value": false},
      {"type": "String", "name": "title|1", "value": "OK"},
      {"type": "String", "name": "title|2", "value": "Pressed"},
      {"type": "String", "name": "title|3", "value": "Off"},
      {"type": "FontTTF", "name": "titleTTF|2", "value": "Serif"},
      {"type": "FloatScale", "name": "titleTTFSize|1", "value": 14},
      {"type": "FloatScale", "name": "titleTTFSize|2", "value": 9},
      {"type": "Color3", "name": "titleColor|1", "value": [10, 20, 30]},
      {"type": "Color3", "name": "titleColor|3", "value": [40, 50, 60]},
      {"type": "Point", "name": "labelAnchorPoint", "value": [0.25, 0.75]},
      {"type": "SpriteFrame", "name": "backgroundSpriteFrame|1", "value": ["", "cyan.png"]},
      {"type": "SpriteFrame", "name": "backgroundSpriteFrame|2", "value": ["", ""]},
      {"type": "Size", "name": "preferedSize", "value": [60, 30]},
      {"type": "Check", "name": "selected", "value": true},
      {"type": "Check", "name": "enabled", "value": true},
      {"type": "BlockCCControl", "name": "ccControl", "value": {"selector": "onPress", "events": 33}}]},
    {"class": "CCScrollView", "properties": [
      {"type": "Position", "name": "position", "value": [0, 200]},
      {"type": "Size", "name": "contentSize", "value": [100, 60]},
      {"type": "Check", "name": "clipsToBounds", "value": true},
      {"type": "Check", "name": "bounces", "value": true},
      {"type": "IntegerLabeled", "name": "direction", "value": 0},
      {"type": "Float", "name": "scale", "value": 1},
      {"type": "CCBFile", "name": "container", "value": "rows.ccbi"}]},
    {"class": "CCParticleSystemQuad", "properties": [
      {"type": "Position", "name": "position", "value": [240, 160]},
      {"type": "IntegerLabeled", "name": "emitterMode", "value": 1},
      {"type": "Point", "name": "posVar", "value": [3, 4]},
      {"type": "Point", "name": "gravity", "value": [0, -10]},
      {"type": "Float", "name": "emissionRate", "value": 0},
      {"type": "Float", "name": "duration", "value": 2.5},
      {"type": "Integer", "name": "totalParticles", "value": 20},
      {"type": "FloatVar", "name": "life", "value": [1.5, 0.5]},
      {"type": "FloatVar", "name": "startSize", "value": [8, 1]},
      {"type": "FloatVar", "name": "endSize", "value": [2, 0.25]},
      {"type": "FloatVar", "name": "startSpin", "value": [10, 1]},
      {"type": "FloatVar", "name": "endSpin", "value": [20, 2]},
      {"type": "FloatVar", "name": "angle", "value": [90, 5]},
      {"type": "FloatVar", "name": "speed", "value": [30, 3]},
      {"type": "FloatVar", "name": "tangentialAccel", "value": [4, 0.5]},
      {"type": "FloatVar", "name": "radialAccel", "value": [6, 0.75]},
      {"type": "FloatVar", "name": "startRadius", "value": [40, 4]},
      {"type": "FloatVar", "name": "endRadius", "value": [0, 0]},
      {"type": "FloatVar", "name": "rotatePerSecond", "value": [45, 15]},
      {"type": "Color4FVar", "name": "startColor", "value": [1, 0.5, 0, 1, 0, 0.25, 0, 0]},
      {"type": "Color4FVar", "name": "endColor", "value": [0, 0, 1, 0.5, 0.5, 0, 0, 0.5]},
      {"type": "BlendFunc", "name": "blendFunc", "value": [770, 1]},
      {"type": "Texture", "name": "texture", "value": "green.png"}]},
    {"class": "CCBFile", "properties": [
      {"type": "Position", "name": "position", "value": [20, 300]},
      {"type": "Integer", "name": "tag", "value": 6},
      {"type": "CCBFile", "name": "ccbFile", "value": "badge.ccbi"}]},
    {"class": "CCNode", "properties": [{"type": "Integer", "name": "tag", "value": 9}]}]}})";

// The container of the scroll view. It is as high as the view (60) but three times as wide (300
// against 100), so 200 units lie outside and both the bounce limits and the clipping probe have
// something to show.
const char* const kRows = R"({"root": {"class": "CCLayerColor", "properties": [
    {"type": "Size", "name": "contentSize", "value": [300, 60]},
    {"type": "Color3", "name": "color", "value": [255, 0, 255]},
    {"type": "Byte", "name": "opacity", "value": 255}]}})";

// The nested file. Its root carries tag 5 on purpose: the record that includes it sets tag 6, so
// reading 6 afterwards shows that the record's properties are applied over those of the nested
// root. The plain child gives the test something to count.
const char* const kBadge = R"({"root": {"class": "CCNode", "properties": [
    {"type": "Integer", "name": "tag", "value": 5}], "children": [{"class": "CCNode"}]}})";

// Puts the images, the sprite sheet, the font and the two nested files that the screen refers to
// into the test directory before each test. It also adds helpers to read a drawn pixel and to load
// a file with a single node.
class StandardLoaderTest : public LayoutTest {
protected:
    // The base class goes first because the director and the test directory are used right after
    // it.
    void SetUp() override
    {
        LayoutTest::SetUp();
        // A fatal assertion in the base SetUp only returns from that function, so this one has to
        // look for the failure itself and stop before it uses what was not set up.
        if (HasFatalFailure())
            return;
        // The design size equals the size of the screen in kScreen, so positions in the file and
        // probe points share one coordinate system. Show-all scaling keeps the aspect ratio and
        // may leave borders, which is why pixel() adds the origin of the view port.
        director->getOpenGLView()->setDesignResolutionSize(480, 320, kResolutionShowAll);
        // Drawn unscaled around (250, 50), this 20 x 20 image covers 240..260 by 40..60. The probe
        // at (250, 65) relies on that size to hit the background.
        ASSERT_TRUE(
            fixtures::writePng(dir.file("green.png"), fixtures::Image::solid(20, 20, {0, 255, 0, 255})));
        // Smaller than the button's 60 x 30, so the background has to be stretched for cyan to
        // reach the corner probe.
        ASSERT_TRUE(
            fixtures::writePng(dir.file("cyan.png"), fixtures::Image::solid(12, 12, {0, 255, 255, 255})));
        // The sheet's page is 32 x 32 while its frame is only 16 x 16, so a nine-slice that took
        // the whole page for its source would report the wrong source size.
        ASSERT_TRUE(
            fixtures::writePng(dir.file("ui.png"), fixtures::Image::solid(32, 32, {255, 255, 0, 255})));
        fixtures::SheetFrame yellow;
        yellow.name = "yellow.png";
        yellow.width = 16;
        yellow.height = 16;
        // The frame is found through the sheet: the records name "ui.plist" and "yellow.png", and
        // there is no image file called yellow.png in the directory.
        ASSERT_TRUE(fixtures::writePlist(dir.file("ui.plist"), fixtures::spriteSheet(2, {yellow}, "ui.png")));
        // The font is made for the letters A and B, and the bitmap label in the screen uses just
        // those two.
        ASSERT_TRUE(fixtures::writeBitmapFont(dir.path(), "grid.fnt", fixtures::gridFont("AB", 4, 4, 5, 6)));
        // These must exist before the screen is loaded, because it pulls both in by name. The
        // screen itself is written by the one test that needs it.
        write("rows.ccbi", kRows);
        write("badge.ccbi", kBadge);
    }

    // The colour under a design point of the frame buffer.
    std::vector<int> pixel(float x, float y)
    {
        CCEGLViewProtocol* glView = director->getOpenGLView();
        const CCRect& port = glView->getViewPortRect();
        // Scales the design point and shifts it by the view port's origin, then cuts off the
        // fraction. With an origin of (0, 20) and a scale of 2, the point (250, 50) becomes pixel
        // (500, 120). The y axis is not flipped, so design points and frame buffer both count from
        // the bottom.
        return vmtest::readPixel(static_cast<int>(port.origin.x + x * glView->getScaleX()),
            static_cast<int>(port.origin.y + y * glView->getScaleY()));
    }

    // Loads a one-node file of that class with those properties.
    CCNode* loadOne(const char* className, const std::string& properties)
    {
        // The properties are pasted as they are between the brackets of the JSON array, so the
        // caller passes complete objects separated by commas, with no comma at the end. Nothing is
        // escaped.
        return loadBytes(encode(std::string(R"({"root": {"class": ")") + className + R"(", "properties": [)" +
            properties + "]}}"));
    }
};

// Children are addressed by their place in the file, counted from 0. The index must be below the
// child count, and the cast is unchecked, so callers that need a concrete class apply dynamic_cast
// to the result.
CCNode* child(CCNode* parent, unsigned int index)
{
    return static_cast<CCNode*>(parent->getChildren()->objectAtIndex(index));
}

// Checks the shared library and a freshly created one side by side, then empties and refills only
// the fresh one, so the shared library stays filled for other tests. The lookup of "ccnode" shows
// that names are case-sensitive.
TEST_F(StandardLoaderTest, LibrariesHoldTheFourteenStandardLoaders)
{
    CCNodeLoaderLibrary* shared = CCNodeLoaderLibrary::sharedLoaderLibrary();
    CCNodeLoaderLibrary* own = CCNodeLoaderLibrary::createDefaultLibrary();
    // Fatal because the rest depends on two separate libraries: if both were the same object,
    // releasing the loaders further down would empty the shared one.
    ASSERT_NE(own, shared);
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        bool (*is)(CCNodeLoader*);
    };
    // CCNode is only checked for being present, since its loader has the type that all the others
    // are passed as. The other rows use dynamic_cast, which gives null for a null pointer too, so
    // a missing loader fails its row without a crash.
    const Case cases[] = {
        {"CCNode", [](CCNodeLoader* l) { return l != nullptr; }},
        {"CCLayer", [](CCNodeLoader* l) { return dynamic_cast<CCLayerLoader*>(l) != nullptr; }},
        {"CCLayerColor", [](CCNodeLoader* l) { return dynamic_cast<CCLayerColorLoader*>(l) != nullptr; }},
        {"CCLayerGradient",
            [](CCNodeLoader* l) { return dynamic_cast<CCLayerGradientLoader*>(l) != nullptr; }},
        {"CCSprite", [](CCNodeLoader* l) { return dynamic_cast<CCSpriteLoader*>(l) != nullptr; }},
        {"CCLabelBMFont", [](CCNodeLoader* l) { return dynamic_cast<CCLabelBMFontLoader*>(l) != nullptr; }},
        {"CCLabelTTF", [](CCNodeLoader* l) { return dynamic_cast<CCLabelTTFLoader*>(l) != nullptr; }},
        {"CCScale9Sprite", [](CCNodeLoader* l) { return dynamic_cast<CCScale9SpriteLoader*>(l) != nullptr; }},
        {"CCScrollView", [](CCNodeLoader* l) { return dynamic_cast<CCScrollViewLoader*>(l) != nullptr; }},
        {"CCBFile", [](CCNodeLoader* l) { return dynamic_cast<CCBFileLoader*>(l) != nullptr; }},
        {"CCMenu", [](CCNodeLoader* l) { return dynamic_cast<CCMenuLoader*>(l) != nullptr; }},
        {"CCMenuItemImage",
            [](CCNodeLoader* l) { return dynamic_cast<CCMenuItemImageLoader*>(l) != nullptr; }},
        {"CCControlButton",
            [](CCNodeLoader* l) { return dynamic_cast<CCControlButtonLoader*>(l) != nullptr; }},
        {"CCParticleSystemQuad",
            [](CCNodeLoader* l) { return dynamic_cast<CCParticleSystemQuadLoader*>(l) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.is(shared->findLoader(c.name)));
        EXPECT_TRUE(c.is(own->findLoader(c.name)));
        // Each library has loaders of its own.
        EXPECT_NE(shared->findLoader(c.name), own->findLoader(c.name));
    }
    // The shared bases are not registered.
    for (const char* base : {"CCMenuItem", "CCControl", "CCLabel", "ccnode"})
        EXPECT_EQ(shared->findLoader(base), nullptr) << base;

    // Releasing the loaders empties the library; it can be filled again.
    CCNodeLoader* sprite = own->findLoader("CCSprite");
    // Keeps the loader alive past the release of the library's reference, since its count is read
    // again afterwards.
    sprite->retain();
    // Taken after the test's own retain, so a drop by exactly one below is the reference that the
    // library gave up.
    const unsigned int held = sprite->retainCount();
    own->releaseAllLoaders();
    EXPECT_EQ(sprite->retainCount(), held - 1);
    EXPECT_EQ(own->findLoader("CCSprite"), nullptr);
    // Gives back the test's own reference. This must come after the last look at the count.
    sprite->release();
    own->registerStandardLoaders();
    EXPECT_NE(own->findLoader("CCParticleSystemQuad"), nullptr);
}

// Follows one file through the whole path: load it with an owner, read the properties back from
// the nodes, then run the scene and compare pixels. The property checks come first, so a wrong
// value is told apart from wrong drawing.
TEST_F(StandardLoaderTest, AScreenOfEveryStandardLoaderLoadsAndDraws)
{
    // Passed to the loader as the owner, it is both the target of the button's events and the
    // object that resolves their names.
    StandardOwner* owner = new StandardOwner();
    write("screen.ccbi", kScreen);
    CCNode* root = load("screen.ccbi", owner);
    ASSERT_NE(root, nullptr) << allLines();
    // An unknown property name leaves a line in the log, so an empty log means that the loaders
    // accepted the names used in the screen.
    EXPECT_TRUE(logLines().empty()) << allLines();
    // Fatal because the checks below index children up to 11. The menu item is not counted here,
    // as it is a child of the menu.
    ASSERT_EQ(root->getChildren()->count(), 12u);

    CCScale9Sprite* slices = dynamic_cast<CCScale9Sprite*>(child(root, 3));
    ASSERT_NE(slices, nullptr);
    // The record also gives a contentSize of 5 x 5. It must not win: the size comes from
    // preferedSize.
    EXPECT_TRUE(slices->getContentSize().equals(CCSize(80, 40)));
    // The four insets are all different (2, 3, 4, 5), so two sides that were swapped would show
    // up.
    EXPECT_EQ(slices->leftSlice(), 2);
    EXPECT_EQ(slices->topSlice(), 3);
    EXPECT_EQ(slices->rightSlice(), 4);
    EXPECT_EQ(slices->bottomSlice(), 5);
    // The source stays the 16 x 16 frame, neither the 32 x 32 page nor the stretched 80 x 40.
    EXPECT_TRUE(slices->sourceSize().equals(CCSize(16, 16)));

    CCControlButton* button = dynamic_cast<CCControlButton*>(child(root, 7));
    ASSERT_NE(button, nullptr);
    EXPECT_FALSE(button->zoomsWhenPressed());
    // The number after the bar in a property name selects the state: 1 is normal, 2 is pressed and
    // 3 is disabled. Title, font, size, colour and background use the same scheme.
    EXPECT_STREQ(button->stateTitle(CCControl::Normal)->getCString(), "OK");
    EXPECT_STREQ(button->stateTitle(CCControl::Pressed)->getCString(), "Pressed");
    EXPECT_STREQ(button->stateTitle(CCControl::Disabled)->getCString(), "Off");
    EXPECT_STREQ(button->stateTitleFont(CCControl::Pressed), "Serif");
    EXPECT_FLOAT_EQ(button->stateTitleFontSize(CCControl::Normal), 14);
    EXPECT_FLOAT_EQ(button->stateTitleFontSize(CCControl::Pressed), 9);
    // Checking the last channel of one colour and the first of another catches a reversed channel
    // order as well as a mix-up of states.
    EXPECT_EQ(button->stateTitleColor(CCControl::Normal).b, 30);
    EXPECT_EQ(button->stateTitleColor(CCControl::Disabled).r, 40);
    EXPECT_TRUE(button->titleAnchor().equals(CCPoint(0.25f, 0.75f)));
    EXPECT_TRUE(button->desiredSize().equals(CCSize(60, 30)));
    // The preferred size also becomes the real size of the button, which the background probes
    // near its edges depend on.
    EXPECT_TRUE(button->getContentSize().equals(CCSize(60, 30)));
    // No pressed background in the file: the state falls back to the normal one.
    EXPECT_EQ(button->stateBackground(CCControl::Pressed), button->stateBackground(CCControl::Normal));
    EXPECT_TRUE(button->isSelectedState());
    EXPECT_TRUE(button->isEnabledState());
    // The file registers the handler for the mask 33, which is 32 + 1 and so has two bits. Three
    // events are sent in one call, DragInside is filtered out, and the other two arrive as
    // separate calls with PressDown first.
    button->dispatchControlEvents(CCControl::PressDown | CCControl::DragInside | CCControl::ReleaseInside);
    EXPECT_EQ(owner->events, std::vector<unsigned int>({CCControl::PressDown, CCControl::ReleaseInside}));

    CCScrollView* scroll = dynamic_cast<CCScrollView*>(child(root, 8));
    ASSERT_NE(scroll, nullptr);
    // The contentSize in the file becomes the size of the visible window. getContentSize() on a
    // scroll view reports the container instead, hence the 300 checked below.
    EXPECT_TRUE(scroll->viewportSize().equals(CCSize(100, 60)));
    EXPECT_TRUE(scroll->clipsToBounds());
    EXPECT_TRUE(scroll->bounces());
    EXPECT_EQ(scroll->scrollDirection(), Horizontal);
    ASSERT_NE(scroll->containerNode(), nullptr);
    // A single child means that the container from the file is the only one, not an addition
    // beside another.
    EXPECT_EQ(scroll->getChildren()->count(), 1u);
    // With the anchor at the lower left and not ignored, the container's position is the position
    // of that corner, which the scroll limits take for granted.
    EXPECT_TRUE(scroll->containerNode()->getAnchorPoint().equals(CCPoint(0, 0)));
    EXPECT_FALSE(scroll->containerNode()->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(scroll->getContentSize().width, 300);
    // The container may overshoot by a fifth of the view.
    EXPECT_FLOAT_EQ(scroll->upperBounceLimit().x, 20);
    // At the far end the container sits at 100 - 300 = -200, and a fifth of the 100 wide view lets
    // it go 20 further, to -220. At the near end the same 20 is added to 0.
    EXPECT_FLOAT_EQ(scroll->lowerBounceLimit().x, -220);

    CCParticleSystemQuad* particles = dynamic_cast<CCParticleSystemQuad*>(child(root, 9));
    ASSERT_NE(particles, nullptr);
    // The record sets gravity and speed as well as radius values under this one mode. Both groups
    // must read back, so no setter may drop a value because of the mode.
    EXPECT_EQ(particles->getEmitterMode(), 1);
    EXPECT_TRUE(particles->getPosVar().equals(CCPoint(3, 4)));
    EXPECT_TRUE(particles->getGravity().equals(CCPoint(0, -10)));
    EXPECT_EQ(particles->getEmissionRate(), 0);
    EXPECT_FLOAT_EQ(particles->getDuration(), 2.5f);
    EXPECT_EQ(particles->getTotalParticles(), 20u);
    EXPECT_FLOAT_EQ(particles->getLife(), 1.5f);
    // A FloatVar holds the base value first and its variance second, here 1.5 and 0.5. The
    // following checks read sometimes one half and sometimes the other.
    EXPECT_FLOAT_EQ(particles->getLifeVar(), 0.5f);
    EXPECT_FLOAT_EQ(particles->getStartSizeVar(), 1);
    EXPECT_FLOAT_EQ(particles->getEndSize(), 2);
    EXPECT_FLOAT_EQ(particles->getStartSpin(), 10);
    EXPECT_FLOAT_EQ(particles->getEndSpinVar(), 2);
    EXPECT_FLOAT_EQ(particles->getAngle(), 90);
    EXPECT_FLOAT_EQ(particles->getSpeedVar(), 3);
    EXPECT_FLOAT_EQ(particles->getTangentialAccel(), 4);
    EXPECT_FLOAT_EQ(particles->getRadialAccelVar(), 0.75f);
    EXPECT_FLOAT_EQ(particles->getStartRadius(), 40);
    EXPECT_FLOAT_EQ(particles->getRotatePerSecond(), 45);
    EXPECT_FLOAT_EQ(particles->getRotatePerSecondVar(), 15);
    // A Color4FVar holds eight numbers, four for the base colour and then four for the variance.
    // For startColor, green is the second number (0.5) and its variance the sixth (0.25).
    EXPECT_FLOAT_EQ(particles->getStartColor().g, 0.5f);
    EXPECT_FLOAT_EQ(particles->getStartColorVar().g, 0.25f);
    EXPECT_FLOAT_EQ(particles->getEndColor().a, 0.5f);
    EXPECT_FLOAT_EQ(particles->getEndColorVar().r, 0.5f);
    EXPECT_EQ(particles->getBlendFunc().dst, 1u);
    // Asking the cache for the same file again returns the texture it already holds, so comparing
    // pointers shows that the emitter uses the shared one.
    EXPECT_EQ(particles->getTexture(), CCTextureCache::sharedTextureCache()->addImage("green.png"));

    // The nested file's root stands in the record's place, with its tag and position.
    EXPECT_EQ(child(root, 10)->getTag(), 6);
    EXPECT_TRUE(child(root, 10)->getPosition().equals(CCPoint(20, 300)));
    // The one child comes from badge.ccbi, so the nested content was loaded along with its root.
    EXPECT_EQ(child(root, 10)->getChildrenCount(), 1u);
    // The plain node follows the nested file in the screen, so its tag also shows that reading
    // went on correctly after the inclusion.
    EXPECT_EQ(child(root, 11)->getTag(), 9);

    CCScene* scene = CCScene::create();
    scene->addChild(root);
    director->runWithScene(scene);
    // Pixels can only be read once the scene has been drawn, so the frames run before the probes.
    frame();
    frame();
    struct Probe {
        const char* what;
        float x, y;
        int r, g, b;
    };
    // Points lie a few units inside or outside the computed edges. The nine-slice spans 310..390,
    // so 315 is inside it, past the left inset of 2, and 395 is just outside. The button spans
    // 400..460 by 135..165, which puts (403, 137) in its lower left corner. At x = 150 the 300
    // wide container would show magenta if the view did not cut it off at 100.
    const Probe probes[] = {
        {"colour layer", 50, 50, 255, 0, 0},
        {"gradient", 150, 50, 0, 0, 255},
        {"sprite", 250, 50, 0, 255, 0},
        {"beside the sprite", 250, 65, 0, 0, 0},
        {"nine-slice centre", 350, 50, 255, 255, 0},
        {"nine-slice stretched edge", 315, 50, 255, 255, 0},
        {"beside the nine-slice", 395, 50, 0, 0, 0},
        {"button background", 452, 142, 0, 255, 255},
        {"button background corner", 403, 137, 0, 255, 255},
        {"scroll view", 50, 230, 255, 0, 255},
        {"clipped container", 150, 230, 0, 0, 0},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.what);
        const std::vector<int> c = pixel(p.x, p.y);
        // Two steps per channel leave room for rounding in blending and scaling. Alpha is not
        // compared.
        EXPECT_NEAR(c[0], p.r, 2);
        EXPECT_NEAR(c[1], p.g, 2);
        EXPECT_NEAR(c[2], p.b, 2);
    }
    // This also holds when only a property check failed earlier, so the picture is saved in that
    // case too.
    if (HasFailure())
        ADD_FAILURE() << "frame saved at "
                      << vmtest::saveFailureImage(vmtest::readFramebuffer(), "standard_loaders");
    owner->release();
}

// Each row loads a node with one property under test and compares the complete log. The rows
// without a logged name are values or names that must pass in silence, even when the value is out
// of range.
TEST_F(StandardLoaderTest, NamesTheLoadersDoNotKnowAreReported)
{
    struct Case {
        const char* className;
        const char* property;
        const char* logged;  // null: nothing
    };
    // The button rows circle around the state suffix: a state that does not exist, a bar with no
    // number, two digits, and no suffix at all. "title|12" must not be read as state 1 with
    // something left over.
    const Case cases[] = {
        {"CCScale9Sprite", R"({"type": "BlendFunc", "name": "blendFunc", "value": [1, 1]})", nullptr},
        {"CCScale9Sprite", R"({"type": "Size", "name": "contentSize", "value": [5, 5]})", nullptr},
        {"CCScale9Sprite", R"({"type": "Float", "name": "insetMiddle", "value": 1})", "insetMiddle"},
        {"CCControlButton", R"({"type": "String", "name": "title|4", "value": "x"})", "title|4"},
        {"CCControlButton", R"({"type": "String", "name": "title|", "value": "x"})", "title|"},
        {"CCControlButton", R"({"type": "String", "name": "title|12", "value": "x"})", "title|12"},
        {"CCControlButton", R"({"type": "Color3", "name": "titleColor", "value": [1, 2, 3]})", "titleColor"},
        {"CCControlButton", R"({"type": "Check", "name": "isEnabled", "value": true})", "isEnabled"},
        {"CCControlButton", R"({"type": "BlockCCControl", "name": "ccControl", "value": {"selector": "x"}})",
            nullptr},
        {"CCScrollView", R"({"type": "Float", "name": "zoom", "value": 1})", "zoom"},
        {"CCScrollView", R"({"type": "IntegerLabeled", "name": "direction", "value": 7})", nullptr},
        {"CCParticleSystemQuad", R"({"type": "FloatVar", "name": "lifeSpan", "value": [1, 1]})", "lifeSpan"},
        {"CCParticleSystemQuad", R"({"type": "Texture", "name": "texture", "value": ""})", nullptr},
        {"CCParticleSystemQuad", R"({"type": "Integer", "name": "totalParticles", "value": -3})", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.property);
        // The log is shared between rows, so it is emptied before each load; otherwise the lines
        // of an earlier row would be compared again.
        logLines().clear();
        // A known property follows the one under test. If the loader did not consume the value of
        // a property it rejects, the reader would be out of step and the tag would not come out as
        // 4.
        CCNode* node = loadOne(
            c.className, std::string(c.property) + R"(, {"type": "Integer", "name": "tag", "value": 4})");
        ASSERT_NE(node, nullptr) << allLines();
        EXPECT_EQ(node->getTag(), 4);
        // The whole list is compared, so exactly one line is expected, with the name written as in
        // the file: Unexpected property: 'title|4'!
        if (c.logged)
            EXPECT_EQ(logLines(),
                std::vector<std::string> {std::string("Unexpected property: '") + c.logged + "'!"});
        else
            EXPECT_TRUE(logLines().empty()) << allLines();
    }
    // The view keeps its direction when the file's is unknown.
    CCScrollView* view = dynamic_cast<CCScrollView*>(
        loadOne("CCScrollView", R"({"type": "IntegerLabeled", "name": "direction", "value": -1})"));
    // Fatal because the view is used on the next line; dynamic_cast gives null both for a failed
    // load and for a node of another class.
    ASSERT_NE(view, nullptr);
    // The value -1 lies below the known directions, where the table's 7 lies above them. The view
    // is left at Both, which differs from the Horizontal that 0 gives, so an unknown value is not
    // treated as 0.
    EXPECT_EQ(view->scrollDirection(), Both);
}

}  // namespace
