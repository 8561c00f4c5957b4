// The toolkit's loaders read their own properties from writer-made layout
// files and pass every other one to the loaders they derive from.
#include <gtest/gtest.h>

#include "engine/sprites/CCSprite.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGDroppableMenuItemImageLoader.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGHListLoader.h"
#include "game/ui/lists/HGHPages.h"
#include "game/ui/lists/HGHPagesLoader.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGMenuLoader.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGUILayerLoader.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/lists/HGVListLoader.h"
#include "support/panel_kit.h"
#include "tools/fixtures/Images.h"

using namespace engine;
using namespace engine::extension;

namespace {

// Adds the toolkit's loaders and the images they need to the panel fixture, so a test can write a
// layout, load it and inspect the nodes that come out.
class ToolkitLoaders : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // A fatal assertion inside the base SetUp returns from that function only, so the failure
        // has to be checked here before its directory and loaders are used.
        if (HasFatalFailure())
            return;
        // The files must exist before a panel that names them is loaded. They are 8 by 16, which
        // lets the background check below tell the image's own size from the one the list sets.
        for (const char* name : {"knob.png", "back.png", "piece.png"})
            ASSERT_TRUE(fixtures::writePng(dir.file(name), fixtures::Image::solid(8, 16, fixtures::Rgba {})));
        CCNodeLoaderLibrary* library = loaders();
        // The registered name is the string a layout gives as "class"; the two must match exactly
        // for the loader to be chosen.
        library->registerLoader("HGUILayer", HGUILayerLoader::create());
        library->registerLoader("HGVList", HGVListLoader::create());
        library->registerLoader("HGHList", HGHListLoader::create());
        library->registerLoader("HGHPages", HGHPagesLoader::create());
        library->registerLoader("HGMenu", HGMenuLoader::create());
        library->registerLoader("HGDroppableMenuItemImage", HGDroppableMenuItemImageLoader::create());
    }
    // Searches direct children only, so the menu's item, tag 6, has to be looked up through the
    // menu.
    static CCNode* child(CCNode* root, int tag) { return root->getChildByTag(tag); }
};

// Each node has a tag of its own to be found by. Beside the properties the toolkit's loaders read,
// the layout holds inherited ones such as tag and contentSize, and four names that no loader
// knows, each used once so that its log line can be counted.
const char* kPanel = R"({"root": {"class": "CCNode", "children": [
  {"class": "HGUILayer", "properties": [
    {"type": "Integer", "name": "tag", "value": 1},
    {"type": "Check", "name": "isClippingEnabled", "value": true},
    {"type": "Check", "name": "isTouchEnabled", "value": false}]},
  {"class": "HGVList", "properties": [
    {"type": "Integer", "name": "tag", "value": 2},
    {"type": "Size", "name": "contentSize", "value": [200, 100]},
    {"type": "Check", "name": "isClippingEnabled", "value": true},
    {"type": "Check", "name": "isPagingEnabled", "value": false},
    {"type": "Check", "name": "isScrollEnabled", "value": false},
    {"type": "Float", "name": "padding", "value": 7},
    {"type": "Float", "name": "knobImageFadeInOutDuration", "value": 0.5},
    {"type": "String", "name": "knobImage", "value": "knob.png"},
    {"type": "String", "name": "backgroundImage", "value": "back.png"},
    {"type": "Check", "name": "isBouncy", "value": true},
    {"type": "String", "name": "caption", "value": "x"}]},
  {"class": "HGHList", "properties": [
    {"type": "Integer", "name": "tag", "value": 3},
    {"type": "Check", "name": "isScrollEnabled", "value": false},
    {"type": "Check", "name": "isClippingEnabled", "value": true},
    {"type": "Float", "name": "padding", "value": 3},
    {"type": "String", "name": "backgroundImage", "value": "back.png"},
    {"type": "Float", "name": "spacing", "value": 1}]},
  {"class": "HGHPages", "properties": [
    {"type": "Integer", "name": "tag", "value": 4},
    {"type": "Check", "name": "isClippingEnabled", "value": false}],
   "children": [{"class": "CCNode", "properties": [{"type": "Integer", "name": "tag", "value": 0}]}]},
  {"class": "HGMenu", "properties": [
    {"type": "Integer", "name": "tag", "value": 5},
    {"type": "Check", "name": "delayTouch", "value": true},
    {"type": "Check", "name": "isTouchEnabled", "value": true}],
   "children": [{"class": "HGDroppableMenuItemImage", "properties": [
     {"type": "Integer", "name": "tag", "value": 6},
     {"type": "String", "name": "draggable", "value": "piece.png"},
     {"type": "Check", "name": "isEnabled", "value": false},
     {"type": "String", "name": "label", "value": "y"}]}]}
]}})";

TEST_F(ToolkitLoaders, ReadTheirPropertiesFromLayoutFiles)
{
    writePanel("panel.ccbi", kPanel);
    CCNode* root = loadPanel("panel.ccbi");
    // Fatal, since the checks below go through root; the log is printed because it may say why
    // loading failed.
    ASSERT_NE(root, nullptr) << allLines();

    // The cast proves that the class name led to the right loader. It also gives null when the tag
    // is not found, so the assertion after it covers both.
    HGUILayer* layer = dynamic_cast<HGUILayer*>(child(root, 1));
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->isClippingEnabled());
    EXPECT_FALSE(layer->isTouchEnabled());
    // The layout sets no priority, so this is the value the layer was created with.
    EXPECT_EQ(layer->getTouchPriority(), -128);

    HGVList* vlist = dynamic_cast<HGVList*>(child(root, 2));
    ASSERT_NE(vlist, nullptr);
    EXPECT_TRUE(vlist->isClippingEnabled());
    EXPECT_FALSE(vlist->pagingEnabled);
    EXPECT_FALSE(vlist->scrollEnabled);
    // Also absent from the layout: switching off paging and scrolling must leave this flag on.
    EXPECT_TRUE(vlist->dragOutsideEnabled);
    EXPECT_FLOAT_EQ(vlist->getPadding(), 7);
    EXPECT_FLOAT_EQ(vlist->getKnobFadeDuration(), 0.5f);
    ASSERT_NE(dynamic_cast<CCSprite*>(vlist->getKnobImage()), nullptr);
    // The knob is fully transparent right after loading, although the layout gives no opacity.
    EXPECT_EQ(static_cast<CCSprite*>(vlist->getKnobImage())->getOpacity(), 0);
    ASSERT_NE(vlist->getBackgroundImage(), nullptr);
    // The negative order draws the background behind siblings of order zero and above.
    EXPECT_EQ(vlist->getBackgroundImage()->getZOrder(), -100);
    // The width is that of the contentSize in the layout, 200, and not the 8 of the image; the
    // height of 2048 likewise exceeds the image's 16.
    EXPECT_FLOAT_EQ(vlist->getBackgroundImage()->getTextureRect().size.width, 200);
    EXPECT_FLOAT_EQ(vlist->getBackgroundImage()->getTextureRect().size.height, 2048);

    HGHList* hlist = dynamic_cast<HGHList*>(child(root, 3));
    ASSERT_NE(hlist, nullptr);
    EXPECT_FALSE(hlist->scrollEnabled);
    EXPECT_TRUE(hlist->isClippingEnabled());
    EXPECT_FLOAT_EQ(hlist->getPadding(), 3);
    ASSERT_NE(hlist->getBackgroundImage(), nullptr);
    // The layout gives this list neither a size nor a position for its background, so the offset
    // comes from the list itself.
    EXPECT_FLOAT_EQ(hlist->getBackgroundImage()->getPositionX(), -1024);

    HGHPages* pages = dynamic_cast<HGHPages*>(child(root, 4));
    ASSERT_NE(pages, nullptr);
    EXPECT_FALSE(pages->isClippingEnabled());
    // The page view's content is its child with tag 0, so a child given in the layout must be
    // attached to the view directly and keep that tag.
    EXPECT_NE(pages->getChildByTag(0), nullptr);

    HGMenu* menu = dynamic_cast<HGMenu*>(child(root, 5));
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->delayTouch);
    auto* slot = dynamic_cast<HGDroppableMenuItemImage*>(menu->getChildByTag(6));
    ASSERT_NE(slot, nullptr);
    // isEnabled belongs to the menu item underneath, so this shows a property being passed on by
    // the item's own loader.
    EXPECT_FALSE(slot->isEnabled());
    ASSERT_NE(dynamic_cast<CCSprite*>(slot->getDraggable()), nullptr);
    // The layout gives only a file name; loading turns it into a sprite and attaches it to the
    // slot.
    EXPECT_EQ(slot->getDraggable()->getParent(), slot);

    // Names no loader knows are logged and skipped.
    for (const char* name : {"isBouncy", "caption", "spacing", "label"})
        EXPECT_EQ(countLines(std::string("Unexpected property: '") + name + "'!"), 1u) << name << "\n"
                                                                                       << allLines();
}

}  // namespace
