// Node loaders and property types: positions, sizes and scales resolved
// against their container (on a phone and on a pad), the platform byte,
// every property type decoded, values beyond their bounds, handler
// resolution, the standard loaders' properties, unexpected names and the
// loader library.
#include <cstdio>
#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCBFile.h"
#include "engine/layout/CCLayerGradientLoader.h"
#include "engine/layout/CCNodeLoader.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/render/CCTexture2D.h"
#include "engine/scene/CCLayer.h"
#include "engine/sprites/CCAnimation.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "tests/engine/layout/layout_test.h"
#include "tools/fixtures/Animations.h"
#include "tools/fixtures/Fonts.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/Plists.h"

using namespace engine;
using namespace engine::extension;
using layouttest::LayoutTest;
using layouttest::logLines;
using layoutwriter::Bytes;

namespace {

// Every RecorderLoader appends here, because the library owns the loader and a test sees only the
// loaded node. SetUp empties it, and a test that loads several files in a loop must clear it
// between them. Entries stand in the order the properties were applied, so comparing the whole
// vector checks order, omissions and extras at once.
std::vector<std::string> g_applied;

// The attribute makes the compiler check the arguments from the second on against the printf
// string in the first. It sits on a separate declaration because GCC does not take it after the
// declarator of a function definition.
std::string format(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
std::string format(const char* fmt, ...)
{
    // Output longer than 511 characters is cut without an error. Some tests pass whole JSON
    // templates through here, so a template that grows past that size would reach the encoder with
    // its closing brackets missing.
    char text[512];
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(text, sizeof(text), fmt, args);
    va_end(args);
    // The return type is std::string, so the local array is copied before it goes out of scope.
    return text;
}

// Records every value it is asked to apply, by type and name.
class RecorderLoader : public CCNodeLoader {
public:
    // The new loader carries one reference that the autorelease pool will drop, so a caller must
    // hand it to something that retains it. Registering it in a library does: the last test sees
    // the count rise from 1 to 2.
    static RecorderLoader* create()
    {
        RecorderLoader* loader = new RecorderLoader();
        loader->autorelease();
        return loader;
    }

protected:
    // Builds one line from the property type, the name and the value. An Integer property named
    // "i" with -123456 becomes "Integer i=-123456", the form the expected lists use.
    void record(const char* type, CCString* name, const std::string& value)
    {
        g_applied.push_back(std::string(type) + " " + name->getString() + "=" + value);
    }
    // None of these overrides calls the base class, so names such as "p" or "sf", which mean
    // nothing to a node, are recorded and not logged as unexpected. The type prefix shows which
    // apply method the reader picked.
    void applyPositionProperty(CCNode*, CCNode*, CCString* n, const CCPoint& v, CCBReader*) override
    {
        record("Position", n, format("%g,%g", v.x, v.y));
    }
    void applyPointProperty(CCNode*, CCNode*, CCString* n, const CCPoint& v, CCBReader*) override
    {
        record("Point", n, format("%g,%g", v.x, v.y));
    }
    void applyPointLockProperty(CCNode*, CCNode*, CCString* n, const CCPoint& v, CCBReader*) override
    {
        record("PointLock", n, format("%g,%g", v.x, v.y));
    }
    void applySizeProperty(CCNode*, CCNode*, CCString* n, const CCSize& v, CCBReader*) override
    {
        record("Size", n, format("%g,%g", v.width, v.height));
    }
    void applyScaleLockProperty(CCNode*, CCNode*, CCString* n, const float* v, CCBReader*) override
    {
        // The pointer leads to two floats, the horizontal factor first, so both elements must be
        // readable.
        record("ScaleLock", n, format("%g,%g", v[0], v[1]));
    }
    void applyFloatProperty(CCNode*, CCNode*, CCString* n, float v, CCBReader*) override
    {
        // %g prints six significant digits, which hides the rounding of a float: 0.1 is not exact
        // in binary, yet it is recorded as "0.1".
        record("Float", n, format("%g", v));
    }
    void applyDegreesProperty(CCNode*, CCNode*, CCString* n, float v, CCBReader*) override
    {
        record("Degrees", n, format("%g", v));
    }
    void applyFloatScaleProperty(CCNode*, CCNode*, CCString* n, float v, CCBReader*) override
    {
        record("FloatScale", n, format("%g", v));
    }
    void applyIntegerProperty(CCNode*, CCNode*, CCString* n, int v, CCBReader*) override
    {
        record("Integer", n, format("%d", v));
    }
    void applyIntegerLabeledProperty(CCNode*, CCNode*, CCString* n, int v, CCBReader*) override
    {
        record("IntegerLabeled", n, format("%d", v));
    }
    void applyFloatVarProperty(CCNode*, CCNode*, CCString* n, const float* v, CCBReader*) override
    {
        record("FloatVar", n, format("%g,%g", v[0], v[1]));
    }
    void applyCheckProperty(CCNode*, CCNode*, CCString* n, bool v, CCBReader*) override
    {
        // The value arrives as a bool, so any non-zero number in the layout reads as true; the
        // value 2 in the decoding test is recorded as "true".
        record("Check", n, v ? "true" : "false");
    }
    void applySpriteFrameProperty(CCNode*, CCNode*, CCString* n, CCSpriteFrame* v, CCBReader*) override
    {
        // Writes the frame's rectangle as x, y, width, height, so "8,4,10,12" shows that the frame
        // was cut from its sheet and "0,0,4,6" that it spans the whole 4 x 6 image. A null frame
        // is a valid value here and is recorded as such.
        record("SpriteFrame", n,
            v ? format("%g,%g,%g,%g", v->getRect().origin.x, v->getRect().origin.y, v->getRect().size.width,
                    v->getRect().size.height)
              : "null");
    }
    void applyAnimationProperty(CCNode*, CCNode*, CCString* n, CCAnimation* v, CCBReader*) override
    {
        // Compares pointers, so the animation must be the very object the shared cache holds under
        // "walk". The extra test of v matters: if the cache had no such entry and gave null, a
        // null v would compare equal and pass as "walk".
        record("Animation", n,
            v == CCAnimationCache::sharedAnimationCache()->animationByName("walk") && v ? "walk" : "other");
    }
    void applyTextureProperty(CCNode*, CCNode*, CCString* n, CCTexture2D* v, CCBReader*) override
    {
        // The content size holds floats, so both sides are cast to int to match %d.
        record("Texture", n,
            v ? format("%dx%d", int(v->getContentSize().width), int(v->getContentSize().height)) : "null");
    }
    void applyByteProperty(CCNode*, CCNode*, CCString* n, unsigned char v, CCBReader*) override
    {
        // An unsigned char is promoted to int in a variadic call, so 255 prints as a number and
        // not as a character.
        record("Byte", n, format("%d", v));
    }
    void applyColor3Property(CCNode*, CCNode*, CCString* n, const ccColor3B& v, CCBReader*) override
    {
        record("Color3", n, format("%d,%d,%d", v.r, v.g, v.b));
    }
    void applyColor4FVarProperty(CCNode*, CCNode*, CCString* n, const ccColor4F* v, CCBReader*) override
    {
        // The pointer leads to two colours in a row. The slash parts them, so eight numbers such
        // as 1, 0.5, 0, 0.25, 0, 0, 0.5, 1 show which four went to each.
        record("Color4FVar", n,
            format(
                "%g,%g,%g,%g/%g,%g,%g,%g", v[0].r, v[0].g, v[0].b, v[0].a, v[1].r, v[1].g, v[1].b, v[1].a));
    }
    void applyFlipProperty(CCNode*, CCNode*, CCString* n, const bool* v, CCBReader*) override
    {
        record("Flip", n, format("%d,%d", v[0], v[1]));
    }
    void applyBlendFuncProperty(CCNode*, CCNode*, CCString* n, const ccBlendFunc& v, CCBReader*) override
    {
        record("BlendFunc", n, format("%u,%u", v.src, v.dst));
    }
    void applyFntFileProperty(CCNode*, CCNode*, CCString* n, CCString* v, CCBReader*) override
    {
        record("FntFile", n, v->getString());
    }
    void applyStringProperty(CCNode*, CCNode*, CCString* n, CCString* v, CCBReader*) override
    {
        record("String", n, v->getString());
    }
    void applyTextProperty(CCNode*, CCNode*, CCString* n, CCString* v, CCBReader*) override
    {
        record("Text", n, v->getString());
    }
    void applyFontTTFProperty(CCNode*, CCNode*, CCString* n, CCString* v, CCBReader*) override
    {
        record("FontTTF", n, v->getString());
    }
    // This method and the next are defined further down, because their bodies name methods of
    // LoaderOwner, which is declared after this class.
    void applyBlockProperty(CCNode*, CCNode*, CCString* n, BlockData* v, CCBReader*) override;
    void applyBlockCCControlProperty(
        CCNode*, CCNode*, CCString* n, BlockCCControlData* v, CCBReader*) override;
    void applyCCBFileProperty(CCNode*, CCNode*, CCString* n, CCNode* v, CCBReader*) override
    {
        // The value is the root node of the nested file. Its tag is recorded because the test
        // gives that root a tag of its own, which tells it from any other node.
        record("CCBFile", n, v ? format("tag %d", v->getTag()) : "null");
    }
};

// Resolves "onOk" and "onSlide" when it is the target itself.
class LoaderOwner : public CCObject, public CCBSelectorResolver {
public:
    // The one handler that gets run: the menu item test activates an item and reads the count. The
    // other two have empty bodies and serve only as distinct member pointers to compare with.
    void onOk(CCObject*) { ++okCalls; }
    void onSlide(CCObject*, unsigned int) { }
    void onOther(CCObject*) { }
    CCMenuHandler resolveMenuItemSelector(CCObject* target, const char* name) override
    {
        // Checks the target as well as the name, so a reader that passed the wrong object would
        // get null. The name is turned into a string to compare its characters and not its
        // address, which needs a non-null name.
        return target == this && std::string(name) == "onOk" ? CC_MENU_HANDLER(LoaderOwner::onOk) : nullptr;
    }
    ControlHandler resolveControlSelector(CCObject* target, const char* name) override
    {
        // The cast turns a pointer to a LoaderOwner method into the general handler type. Such a
        // pointer may only be called on an object that really is a LoaderOwner, which the check of
        // the target ensures here.
        return target == this && std::string(name) == "onSlide"
            ? static_cast<ControlHandler>(&LoaderOwner::onSlide)
            : nullptr;
    }
    int okCalls = 0;
};

// A reader-level resolver that knows "onOther" for any target.
class ReaderResolver : public CCBSelectorResolver {
public:
    // Ignores the target, so it answers "onOther" even for a node that is no LoaderOwner. The
    // tests compare the resulting pointer and do not call it.
    CCMenuHandler resolveMenuItemSelector(CCObject*, const char* name) override
    {
        return std::string(name) == "onOther" ? CC_MENU_HANDLER(LoaderOwner::onOther) : nullptr;
    }
    ControlHandler resolveControlSelector(CCObject*, const char*) override { return nullptr; }
};

void RecorderLoader::applyBlockProperty(CCNode*, CCNode*, CCString* n, BlockData* v, CCBReader* reader)
{
    // "null" covers both missing block data and a handler that is neither onOk nor onOther. The
    // part after the handler's name tells whether the target is the object passed to the load as
    // owner.
    std::string value = "null";
    if (v && v->handler == CC_MENU_HANDLER(LoaderOwner::onOk))
        value = std::string("onOk") + (v->target == reader->owner() ? " on owner" : " on other");
    else if (v && v->handler == CC_MENU_HANDLER(LoaderOwner::onOther))
        value = std::string("onOther") + (v->target == reader->owner() ? " on owner" : " on other");
    record("Block", n, value);
}

void RecorderLoader::applyBlockCCControlProperty(
    CCNode*, CCNode*, CCString* n, BlockCCControlData* v, CCBReader* reader)
{
    // Reads v without a null check, since the reader does not apply a control property whose
    // handler was not resolved. The handler resolution test relies on that and expects no entry
    // for one.
    record("BlockCCControl", n,
        format("%s %s events %u",
            v->handler == static_cast<ControlHandler>(&LoaderOwner::onSlide) ? "onSlide" : "?",
            v->target == reader->owner() ? "on owner" : "on other", v->controlEvents));
}

class NodeLoaderTest : public LayoutTest {
protected:
    void SetUp() override
    {
        LayoutTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function. Without this check
        // the set-up would carry on with a fixture that is only partly ready.
        if (HasFatalFailure())
            return;
        g_applied.clear();
        library = CCNodeLoaderLibrary::createDefaultLibrary();
        // Adds the recorder beside the standard loaders, so a layout can name "Recorder" as a node
        // class and the standard classes still resolve in the same file.
        library->registerLoader("Recorder", RecorderLoader::create());
    }

    // A file of one node of the class with the given properties.
    CCNode* loadOne(const std::string& className, const std::string& properties, CCObject* owner = nullptr)
    {
        // The properties are JSON objects joined by commas, without the brackets.
        // loadOne("CCNode", P) encodes {"root": {"class": "CCNode", "properties": [P]}}. Each raw
        // string ends at the first parenthesis followed by a quote, which is why the quote before
        // the class name belongs to the text.
        return loadBytes(
            encode(R"({"root": {"class": ")" + className + R"(", "properties": [)" + properties + "]}}"),
            owner, library);
    }

    // The first child of a root whose content size is the container.
    CCNode* loadChild(const CCSize& container, const std::string& className, const std::string& properties)
    {
        // The size is a property of the root, and the child is resolved against it, which lets a
        // test choose the container. Only the first piece goes through format, so a percent sign
        // in the class name or the properties is left alone.
        CCNode* root = loadBytes(encode(format(R"({"root": {"class": "CCNode", "properties": [
                {"type": "Size", "name": "contentSize", "value": [%g, %g]}], "children": [{"class": ")",
                                            container.width, container.height) +
                                     className + R"(", "properties": [)" + properties + "]}]}}"),
            nullptr, library);
        // Gives null both when the load fails and when the root has no child, so a caller needs
        // just one check before it uses the node.
        return root && root->getChildrenCount() ? static_cast<CCNode*>(root->getChildren()->objectAtIndex(0))
                                                : nullptr;
    }

    // Writes a 4 x 6 image and a 32 x 32 sheet with one frame, "f.png", of 10 x 12 at 8,4. The
    // sizes all differ, so an expected value shows which picture and which side it came from. It
    // must run before the layout that uses these files is loaded.
    void writeImages()
    {
        ASSERT_TRUE(fixtures::writePng(
            dir.file("img.png"), fixtures::Image::solid(4, 6, fixtures::Rgba {1, 2, 3, 255})));
        ASSERT_TRUE(fixtures::writePng(
            dir.file("ui.png"), fixtures::Image::solid(32, 32, fixtures::Rgba {9, 9, 9, 255})));
        fixtures::SheetFrame frame;
        frame.name = "f.png";
        frame.x = 8;
        frame.y = 4;
        frame.width = 10;
        frame.height = 12;
        ASSERT_TRUE(fixtures::writePlist(dir.file("ui.plist"), fixtures::spriteSheet(2, {frame}, "ui.png")));
    }

    // Passed to each load by the helpers and set anew for every test in SetUp.
    CCNodeLoaderLibrary* library = nullptr;
};

TEST_F(NodeLoaderTest, PositionsResolveAgainstTheContainer)
{
    // With [10, 20] in 480 x 320, type 1 measures y from the top (320 - 20 = 300), type 2 also x
    // from the right (480 - 10 = 470), and type 3 x alone. Type 4 takes percentages: 50 of 480 is
    // 240 and 12.5 of 320 is 40. Type 5 multiplies by the layout scale, which is 1 here, and type
    // 6 gives 0,0.
    struct Case {
        const char* value;
        int type;
        float x, y;
    };
    // The root's container is the 480 x 320 the file is loaded with.
    const Case cases[] = {
        {"[10, 20]", 0, 10, 20},
        {"[10, 20]", 1, 10, 300},
        {"[10, 20]", 2, 470, 300},
        {"[10, 20]", 3, 470, 20},
        {"[50, 12.5]", 4, 240, 40},
        {"[33.3, 10]", 4, 159, 32},  // 159.84: cut to a whole point
        {"[10, 20]", 5, 10, 20},
        {"[10, 20]", 6, 0, 0},
    };
    for (const Case& c : cases) {
        // Names the case in any failure below, as all of them share the same assertion lines.
        SCOPED_TRACE(format("%s type %d", c.value, c.type));
        CCNode* node = loadOne("CCNode",
            format(R"({"type": "Position", "name": "position", "value": %s, "positionType": %d})", c.value,
                c.type));
        ASSERT_NE(node, nullptr);
        // Exact comparison of floats works because every expected coordinate is a whole number.
        EXPECT_EQ(node->getPosition().x, c.x);
        EXPECT_EQ(node->getPosition().y, c.y);
    }
}

TEST_F(NodeLoaderTest, SizesResolveAgainstTheParent)
{
    // Against a 100 x 100 parent, type 1 takes both sides as percentages and type 2 subtracts
    // them: 100 - 10 = 90 and 100 - 20 = 80. Type 3 makes only the width a percentage and type 4
    // only the height, so 50.5 becomes 50 while 7 stays. The unknown type 9 leaves the value as
    // given.
    struct Case {
        const char* value;
        int type;
        float width, height;
    };
    const Case cases[] = {
        {"[33, 50]", 0, 33, 50},
        {"[33, 50]", 1, 33, 50},
        {"[33.9, 50]", 1, 33, 50},  // cut, not rounded
        {"[10, 20]", 2, 90, 80},
        {"[33.9, 7]", 3, 33, 7},
        {"[7, 50.5]", 4, 7, 50},
        {"[3, 4]", 5, 3, 4},
        {"[3, 4]", 9, 3, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(format("%s type %d", c.value, c.type));
        // Goes through a child because a root would be resolved against the 480 x 320 the file is
        // loaded with. In a container of 100 a percentage equals its length in points, so the
        // fractions show whether a side was treated as one: 33.9 becomes 33.
        CCNode* node = loadChild(CCSize(100, 100), "CCNode",
            format(
                R"({"type": "Size", "name": "contentSize", "value": %s, "sizeType": %d})", c.value, c.type));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getContentSize().width, c.width);
        EXPECT_EQ(node->getContentSize().height, c.height);
    }
}

TEST_F(NodeLoaderTest, LayoutScaleDoublesOnAPad)
{
    for (bool pad : {false, true}) {
        SCOPED_TRACE(pad ? "pad" : "phone");
        // The profile must be in place before the load, because the scale is worked into the
        // values while the file is read and the node keeps only the results.
        CCDevice::setProfile(pad ? CCDevice::padProfile() : CCDevice::phoneProfile());
        const float s = pad ? 2 : 1;
        EXPECT_EQ(CCBReader::layoutScale(), s);
        // On the pad the scale 0.5 becomes 1, the position 10,20 becomes 20,40, the width 3
        // becomes 6 and the font size 12 becomes 24. Each property carries its own scale type, so
        // this checks four separate paths to the same factor.
        CCNode* node = loadOne("CCLabelTTF", R"(
            {"type": "ScaleLock", "name": "scale", "value": [0.5, 0.5], "scaleType": 1},
            {"type": "Position", "name": "position", "value": [10, 20], "positionType": 5},
            {"type": "Size", "name": "dimensions", "value": [3, 4], "sizeType": 5},
            {"type": "FloatScale", "name": "fontSize", "value": 12, "scaleType": 1})");
        ASSERT_NE(node, nullptr);
        CCLabelTTF* label = static_cast<CCLabelTTF*>(node);
        // Multiplying by 1 or 2 is exact in binary, so the scaled values can be compared without a
        // tolerance.
        EXPECT_EQ(label->getScaleX(), 0.5f * s);
        EXPECT_EQ(label->getScaleY(), 0.5f * s);
        EXPECT_EQ(label->getPosition().x, 10 * s);
        EXPECT_EQ(label->getPosition().y, 20 * s);
        EXPECT_EQ(label->getDimensions().width, 3 * s);
        EXPECT_EQ(label->getFontSize(), 12 * s);
        // Scale type 0 keeps the factors on either device.
        CCNode* plain =
            loadOne("CCNode", R"({"type": "ScaleLock", "name": "scale", "value": [0.5, 3], "scaleType": 0})");
        EXPECT_EQ(plain->getScaleX(), 0.5f);
        EXPECT_EQ(plain->getScaleY(), 3.0f);
    }
}

TEST_F(NodeLoaderTest, PlatformBytesAreReadButNotApplied)
{
    // Four of the properties carry a platform and the last does not. The position type 1 measures
    // y from the top, so 320 - 20 = 300 proves that the value was resolved as well as stored while
    // it was read.
    CCNode* node = loadOne("CCNode", R"(
        {"type": "Position", "name": "position", "value": [10, 20], "positionType": 1, "platform": 1},
        {"type": "Check", "name": "visible", "value": false, "platform": 2},
        {"type": "ScaleLock", "name": "scale", "value": [3, 4], "platform": 1},
        {"type": "Degrees", "name": "rotation", "value": 33, "platform": 1},
        {"type": "Integer", "name": "tag", "value": 12})");
    ASSERT_NE(node, nullptr);
    // Reading a position or a scale sets it even when it is not applied.
    EXPECT_EQ(node->getPosition().y, 300);
    EXPECT_EQ(node->getScaleY(), 4);
    // The file asks for a hidden node turned by 33 degrees. The node keeps its defaults, since
    // these two kinds take effect only when they are applied.
    EXPECT_TRUE(node->isVisible());
    EXPECT_EQ(node->getRotation(), 0);
    // The tag comes last on purpose: a right value shows that the reader consumed the skipped
    // properties completely and was still in step with the file.
    EXPECT_EQ(node->getTag(), 12);
}

TEST_F(NodeLoaderTest, EveryPropertyTypeIsDecoded)
{
    // The images and the sheet have to exist first, since the animation list names ui.plist as its
    // source of frames and the layout refers to both.
    writeImages();
    ASSERT_TRUE(fixtures::writePlist(dir.file("anims.plist"),
        fixtures::animationList(
            2, {fixtures::AnimationEntry {"walk", {fixtures::AnimationStep("f.png")}}}, {"ui.plist"})));
    // A second layout whose root carries tag 31, for the nested file property to load.
    write("part.ccbi",
        R"({"root": {"class": "CCNode", "properties": [{"type": "Integer", "name": "tag", "value": 31}]}})");
    // The test holds the one reference from new and gives it back at the end, so the owner
    // outlives the nodes' use of it in the checks.
    LoaderOwner* owner = new LoaderOwner();
    // Each property here yields one line of the expected list, in the same order, so a new entry
    // needs its line at the same place there. The animation is named with a directory, x/y,
    // although the file is written without one, and must still be found.
    CCNode* root = loadOne("Recorder", R"(
        {"type": "Position", "name": "p", "value": [10, 20], "positionType": 2},
        {"type": "Size", "name": "s", "value": [50, 25], "sizeType": 1},
        {"type": "Point", "name": "pt", "value": [0.25, -7]},
        {"type": "PointLock", "name": "pl", "value": [1, 2]},
        {"type": "ScaleLock", "name": "sl", "value": [1.5, -2]},
        {"type": "Degrees", "name": "d", "value": -90.5},
        {"type": "Integer", "name": "i", "value": -123456},
        {"type": "Float", "name": "f", "value": 0.1},
        {"type": "FloatVar", "name": "fv", "value": [4, 0.5]},
        {"type": "Check", "name": "c", "value": 2},
        {"type": "SpriteFrame", "name": "sf", "value": {"sheet": "ui.plist", "image": "f.png"}},
        {"type": "SpriteFrame", "name": "whole", "value": ["", "img.png"]},
        {"type": "SpriteFrame", "name": "none", "value": ["ui.plist", ""]},
        {"type": "Texture", "name": "t", "value": "img.png"},
        {"type": "Texture", "name": "nt", "value": ""},
        {"type": "Byte", "name": "b", "value": 255},
        {"type": "Color3", "name": "c3", "value": [1, 128, 255]},
        {"type": "Color4FVar", "name": "c4", "value": [1, 0.5, 0, 0.25, 0, 0, 0.5, 1]},
        {"type": "Flip", "name": "fl", "value": [true, false]},
        {"type": "BlendFunc", "name": "bf", "value": [770, 771]},
        {"type": "FntFile", "name": "fnt", "value": "fonts/a.fnt"},
        {"type": "Text", "name": "tx", "value": "漢字"},
        {"type": "FontTTF", "name": "ttf", "value": "Arial"},
        {"type": "IntegerLabeled", "name": "il", "value": 2},
        {"type": "Block", "name": "bl", "value": {"selector": "onOk", "target": "owner"}},
        {"type": "Animation", "name": "an", "value": {"file": "x/y/anims.plist", "name": "walk"}},
        {"type": "CCBFile", "name": "cf", "value": "part.ccbi"},
        {"type": "String", "name": "st", "value": "plain"},
        {"type": "BlockCCControl", "name": "bc", "value": {"selector": "onSlide", "target": 2, "events": 288}},
        {"type": "FloatScale", "name": "fs", "value": 7.25, "scaleType": 0})",
        owner);
    ASSERT_NE(root, nullptr) << allLines();
    // Values appear as resolved, not as written. Position type 2 turns 10,20 into 480 - 10 = 470
    // and 320 - 20 = 300. Size type 1 takes 50 percent of 480 and 25 percent of 320, giving 240
    // and 80. The control's numeric target 2 comes out as the owner.
    const std::vector<std::string> expected = {
        "Position p=470,300",
        "Size s=240,80",
        "Point pt=0.25,-7",
        "PointLock pl=1,2",
        "ScaleLock sl=1.5,-2",
        "Degrees d=-90.5",
        "Integer i=-123456",
        "Float f=0.1",
        "FloatVar fv=4,0.5",
        "Check c=true",
        "SpriteFrame sf=8,4,10,12",
        "SpriteFrame whole=0,0,4,6",
        "SpriteFrame none=null",
        "Texture t=4x6",
        "Texture nt=null",
        "Byte b=255",
        "Color3 c3=1,128,255",
        "Color4FVar c4=1,0.5,0,0.25/0,0,0.5,1",
        "Flip fl=1,0",
        "BlendFunc bf=770,771",
        "FntFile fnt=fonts/a.fnt",
        "Text tx=漢字",
        "FontTTF ttf=Arial",
        "IntegerLabeled il=2",
        "Block bl=onOk on owner",
        "Animation an=walk",
        "CCBFile cf=tag 31",
        "String st=plain",
        "BlockCCControl bc=onSlide on owner events 288",
        "FloatScale fs=7.25",
    };
    EXPECT_EQ(g_applied, expected);
    EXPECT_TRUE(logLines().empty()) << allLines();
    owner->release();
}

TEST_F(NodeLoaderTest, HandlersComeFromTheTargetThenTheReadersResolver)
{
    LoaderOwner* owner = new LoaderOwner();
    ReaderResolver resolver;
    // The owner knows onOk and not onOther, the reader's resolver the reverse. So onOther on the
    // owner is null without the resolver and found with it, which shows the second step. With the
    // root as target the resolver still answers, and the handler is then recorded "on other".
    struct Case {
        const char* value;
        bool readerResolver;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"selector": "onOk", "target": "owner"})", false, "onOk on owner"},
        {R"({"selector": "onOther", "target": "owner"})", false, "null"},
        {R"({"selector": "onOther", "target": "owner"})", true, "onOther on owner"},
        {R"({"selector": "onOk", "target": "root"})", true, "null"},  // the root is no resolver
        {R"({"selector": "onOther", "target": "root"})", true, "onOther on other"},
        {R"({"selector": "onOk", "target": 0})", true, "null"},
        {R"({"selector": "onOk", "target": 3})", true, "null"},
        {R"({"selector": "", "target": "owner"})", true, "null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        // All cases share one record, so entries of the previous case would otherwise show up in
        // this comparison.
        g_applied.clear();
        // The reader is built by hand so that a resolver can be passed as its third argument, or
        // null for the cases that must do without one.
        CCBReader* reader = new CCBReader(library, nullptr, c.readerResolver ? &resolver : nullptr, nullptr);
        reader->autorelease();
        unsigned char* bytes = nullptr;
        const Bytes file = encode(std::string(R"({"root": {"class": "Recorder", "properties": [
            {"type": "Block", "name": "block", "value": )") +
            c.value + R"(},
            {"type": "BlockCCControl", "name": "control", "value": {"selector": "onNothing", "events": 1}}]}})");
        // The encoded file is copied into an array of its own because CCData is given a raw
        // pointer. The test releases the CCData and does not delete the array itself.
        bytes = new unsigned char[file.size()];
        std::copy(file.begin(), file.end(), bytes);
        CCData* data = new CCData(bytes, file.size());
        ASSERT_NE(reader->loadFromData(data, owner, CCSize(480, 320)), nullptr);
        data->release();
        // An unresolved control handler is not applied at all.
        EXPECT_EQ(g_applied, std::vector<std::string> {std::string("Block block=") + c.expected});
    }
    owner->release();
}

TEST_F(NodeLoaderTest, StandardLoadersApplyTheirProperties)
{
    writeImages();
    ASSERT_TRUE(
        fixtures::writeBitmapFont(dir.path(), "fonts/grid.fnt", fixtures::gridFont("AB", 4, 4, 5, 6)));
    // The directory is set only around the load. It shows in the font names checked below: the
    // name ending in .ttf gets "res_hd/" in front, while "Helvetica" stays as it is.
    CCFileUtils::sharedFileUtils()->setResourceDirectory("res_hd");
    LoaderOwner* owner = new LoaderOwner();
    // The order of the children fixes the indexes used below: colour layer 0, gradient 1, sprite
    // 2, bitmap label 3, the two TTF labels 4 and 5, menu 6. A child added in the middle shifts
    // all the later ones.
    CCNode* root = loadBytes(encode(R"({"root": {"class": "CCLayer",
        "properties": [{"type": "Check", "name": "isTouchEnabled", "value": true},
                       {"type": "Check", "name": "isAccelerometerEnabled", "value": true},
                       {"type": "Check", "name": "isMouseEnabled", "value": true},
                       {"type": "Check", "name": "isKeyboardEnabled", "value": true}],
        "children": [
          {"class": "CCLayerColor", "properties": [
            {"type": "Color3", "name": "color", "value": [10, 20, 30]},
            {"type": "Byte", "name": "opacity", "value": 40},
            {"type": "BlendFunc", "name": "blendFunc", "value": [1, 771]}]},
          {"class": "CCLayerGradient", "properties": [
            {"type": "Color3", "name": "startColor", "value": [1, 2, 3]},
            {"type": "Color3", "name": "endColor", "value": [4, 5, 6]},
            {"type": "Byte", "name": "startOpacity", "value": 7},
            {"type": "Byte", "name": "endOpacity", "value": 8},
            {"type": "Point", "name": "vector", "value": [1, 0]},
            {"type": "BlendFunc", "name": "blendFunc", "value": [770, 1]}]},
          {"class": "CCSprite", "properties": [
            {"type": "SpriteFrame", "name": "displayFrame", "value": ["ui.plist", "f.png"]},
            {"type": "Flip", "name": "flip", "value": [false, true]},
            {"type": "Color3", "name": "color", "value": [50, 60, 70]},
            {"type": "Byte", "name": "opacity", "value": 80},
            {"type": "BlendFunc", "name": "blendFunc", "value": [1, 1]}]},
          {"class": "CCLabelBMFont", "properties": [
            {"type": "FntFile", "name": "fntFile", "value": "fonts/grid.fnt"},
            {"type": "Text", "name": "string", "value": "BA"},
            {"type": "Color3", "name": "color", "value": [90, 100, 110]},
            {"type": "Byte", "name": "opacity", "value": 120}]},
          {"class": "CCLabelTTF", "properties": [
            {"type": "FontTTF", "name": "fontName", "value": "DFPKanTeiRyu-XB.ttf"},
            {"type": "Text", "name": "string", "value": "x"},
            {"type": "FloatScale", "name": "fontSize", "value": 18},
            {"type": "IntegerLabeled", "name": "horizontalAlignment", "value": 2},
            {"type": "IntegerLabeled", "name": "verticalAlignment", "value": 1},
            {"type": "Size", "name": "dimensions", "value": [60, 30]}]},
          {"class": "CCLabelTTF", "properties": [{"type": "FontTTF", "name": "fontName", "value": "Helvetica"}]},
          {"class": "CCMenu", "children": [
            {"class": "CCMenuItemImage", "properties": [
              {"type": "SpriteFrame", "name": "normalSpriteFrame", "value": ["ui.plist", "f.png"]},
              {"type": "SpriteFrame", "name": "selectedSpriteFrame", "value": ["", ""]},
              {"type": "SpriteFrame", "name": "disabledSpriteFrame", "value": ["", "img.png"]},
              {"type": "Block", "name": "block", "value": {"selector": "onOk", "target": "owner"}},
              {"type": "Check", "name": "isEnabled", "value": false}]},
            {"class": "CCMenuItemImage", "properties": [
              {"type": "Block", "name": "block", "value": {"selector": "onNothing", "target": "owner"}}]}]}]}})"),
        owner, library);
    // Reset before the first assertion, because a failing ASSERT leaves the test at once and the
    // shared file utilities would keep the directory for the tests that follow.
    CCFileUtils::sharedFileUtils()->setResourceDirectory("");
    ASSERT_NE(root, nullptr) << allLines();
    EXPECT_TRUE(logLines().empty()) << allLines();
    // The array holds plain objects, so the result is cast to a node first. The dynamic casts
    // below then prove that the loader created the class the layout named.
    const auto child = [&](CCNode* parent, unsigned int i) {
        return static_cast<CCNode*>(parent->getChildren()->objectAtIndex(i));
    };

    CCLayer* layer = dynamic_cast<CCLayer*>(root);
    ASSERT_NE(layer, nullptr);
    // The layout also switches on mouse and keyboard. Those two have no check of their own here;
    // the empty log above shows that their names were accepted.
    EXPECT_TRUE(layer->isTouchEnabled());
    EXPECT_TRUE(layer->isAccelerometerEnabled());

    CCLayerColor* colour = dynamic_cast<CCLayerColor*>(child(root, 0));
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->getColor().g, 20);
    EXPECT_EQ(colour->getOpacity(), 40);
    EXPECT_EQ(colour->getBlendFunc().src, 1u);
    EXPECT_EQ(colour->getBlendFunc().dst, 771u);
    // The layout gives this layer no size, so the width shows that it fills the window by default.
    EXPECT_EQ(colour->getContentSize().width, director->getWinSize().width);

    CCLayerGradient* gradient = dynamic_cast<CCLayerGradient*>(child(root, 1));
    ASSERT_NE(gradient, nullptr);
    EXPECT_EQ(gradient->getStartColor().b, 3);
    EXPECT_EQ(gradient->getEndColor().r, 4);
    EXPECT_EQ(gradient->getStartOpacity(), 7);
    EXPECT_EQ(gradient->getEndOpacity(), 8);
    EXPECT_EQ(gradient->getVector().x, 1);
    EXPECT_EQ(gradient->getBlendFunc().dst, 1u);

    CCSprite* sprite = dynamic_cast<CCSprite*>(child(root, 2));
    ASSERT_NE(sprite, nullptr);
    // Compares with the frame in the shared cache, which loading the sprite has filled from
    // ui.plist.
    EXPECT_TRUE(
        sprite->isFrameDisplayed(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("f.png")));
    // The two flags differ, so this pair would fail if the axes were swapped.
    EXPECT_FALSE(sprite->isFlipX());
    EXPECT_TRUE(sprite->isFlipY());
    EXPECT_EQ(sprite->getColor().r, 50);
    EXPECT_EQ(sprite->getOpacity(), 80);
    EXPECT_EQ(sprite->getBlendFunc().dst, 1u);

    CCLabelBMFont* bmLabel = dynamic_cast<CCLabelBMFont*>(child(root, 3));
    ASSERT_NE(bmLabel, nullptr);
    EXPECT_STREQ(bmLabel->getFntFile(), "fonts/grid.fnt");
    EXPECT_STREQ(bmLabel->getString(), "BA");
    EXPECT_EQ(bmLabel->getColor().b, 110);
    EXPECT_EQ(bmLabel->getOpacity(), 120);

    CCLabelTTF* ttf = dynamic_cast<CCLabelTTF*>(child(root, 4));
    ASSERT_NE(ttf, nullptr);
    EXPECT_STREQ(ttf->getFontName(), "res_hd/DFPKanTeiRyu-XB.ttf");
    EXPECT_STREQ(ttf->getString(), "x");
    EXPECT_EQ(ttf->getFontSize(), 18);
    // The alignments are stored as plain integers: 2 must map to right for the horizontal one and
    // 1 to centre for the vertical one.
    EXPECT_EQ(ttf->getHorizontalAlignment(), kCCTextAlignmentRight);
    EXPECT_EQ(ttf->getVerticalAlignment(), kCCVerticalTextAlignmentCenter);
    EXPECT_EQ(ttf->getDimensions().height, 30);
    EXPECT_STREQ(static_cast<CCLabelTTF*>(child(root, 5))->getFontName(), "Helvetica");

    CCMenu* menu = dynamic_cast<CCMenu*>(child(root, 6));
    ASSERT_NE(menu, nullptr);
    CCMenuItemImage* item = dynamic_cast<CCMenuItemImage*>(child(menu, 0));
    ASSERT_NE(item, nullptr);
    ASSERT_NE(item->getNormalImage(), nullptr);
    // The width 10 belongs to the sheet's frame and the height 6 below to img.png, so the two
    // images cannot have been exchanged.
    EXPECT_EQ(item->getNormalImage()->getContentSize().width, 10);
    EXPECT_EQ(item->getSelectedImage(), nullptr);
    ASSERT_NE(item->getDisabledImage(), nullptr);
    EXPECT_EQ(item->getDisabledImage()->getContentSize().height, 6);
    EXPECT_FALSE(item->isEnabled());
    EXPECT_EQ(item->getTarget(), owner);
    // The layout left the item disabled, so it is enabled before it is activated. The count then
    // proves that target and handler fit together as a working call, beyond both being stored.
    item->setEnabled(true);
    item->activate();
    EXPECT_EQ(owner->okCalls, 1);
    CCMenuItemImage* unbound = dynamic_cast<CCMenuItemImage*>(child(menu, 1));
    ASSERT_NE(unbound, nullptr);
    // No resolver knows "onNothing". The item is still created, without a handler, and the empty
    // log above shows that this counts as no error.
    EXPECT_EQ(unbound->getHandler(), nullptr);
    owner->release();
}

TEST_F(NodeLoaderTest, UnknownNamesAreLoggedAndIgnored)
{
    // Each class accepts its own set of names: the same isMouseEnabled is logged for a node and
    // taken silently by a layer, and a gradient layer refuses the plain colour and opacity. Names
    // are compared with case, so "Position" is not "position".
    struct Case {
        const char* className;
        const char* property;
        const char* logged;  // null: nothing
    };
    const Case cases[] = {
        {"CCNode", R"({"type": "Check", "name": "isMouseEnabled", "value": true})", "isMouseEnabled"},
        {"CCLayer", R"({"type": "Check", "name": "isMouseEnabled", "value": true})", nullptr},
        {"CCLayerGradient", R"({"type": "Color3", "name": "color", "value": [1, 2, 3]})", "color"},
        {"CCLayerGradient", R"({"type": "Byte", "name": "opacity", "value": 1})", "opacity"},
        {"CCLayerColor", R"({"type": "Color3", "name": "startColor", "value": [1, 2, 3]})", "startColor"},
        {"CCSprite", R"({"type": "Check", "name": "isTouchEnabled", "value": true})", "isTouchEnabled"},
        {"CCNode", R"({"type": "Float", "name": "speed", "value": 2})", "speed"},
        {"CCNode", R"({"type": "Position", "name": "Position", "value": [1, 2]})", "Position"},
        {"CCMenu", R"({"type": "Block", "name": "block", "value": {"selector": "x"}})", "block"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.className) + " " + c.property);
        logLines().clear();
        // The tag follows the property under test, so finding 4 on the node shows that an
        // unexpected name does not stop the properties after it.
        CCNode* node = loadOne(
            c.className, std::string(c.property) + R"(, {"type": "Integer", "name": "tag", "value": 4})");
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getTag(), 4);
        if (c.logged)
            EXPECT_EQ(logLines(),
                std::vector<std::string> {std::string("Unexpected property: '") + c.logged + "'!"});
        else
            EXPECT_TRUE(logLines().empty()) << allLines();
    }
}

// A float as its own four bytes (kind 5): for values a JSON number cannot hold.
std::string rawFloat(float value)
{
    // The bits are copied with memcpy, since reading a float through an integer pointer is
    // undefined in C++. The bytes follow the kind, lowest first: infinity is 0x7f800000 and
    // becomes "05 00 00 80 7f".
    uint32_t word = 0;
    std::memcpy(&word, &value, sizeof(word));
    return format("05 %02x %02x %02x %02x", word & 0xff, (word >> 8) & 0xff, (word >> 16) & 0xff, word >> 24);
}

TEST_F(NodeLoaderTest, LengthsScalesAndFontSizesBeyondTheirBoundsFailTheLoad)
{
    const std::string inf = rawFloat(std::numeric_limits<float>::infinity());
    const std::string nan = rawFloat(std::numeric_limits<float>::quiet_NaN());
    // Labels with text, so that a font size or box reaches the text renderer.
    const auto label = [](const std::string& property) {
        // The text comes before the property under test and makes the label one that has something
        // to draw.
        return R"({"floats": "raw", "root": {"class": "CCLabelTTF", "properties": [
            {"type": "Text", "name": "string", "value": "x"}, )" +
            property + "]}}";
    };
    const auto node = [](const std::string& className, const std::string& property) {
        return R"({"floats": "raw", "root": {"class": ")" + className + R"(", "properties": [)" + property +
            "]}}";
    };
    // The message is only the part that names the value and the property. It is searched for
    // inside the logged line, so the wording around it is left open.
    struct Case {
        const char* what;
        std::string json;
        const char* message;
    };
    // The bound applies to the resolved value: 1e6 percent of 480 is 4.8e6, and that is the number
    // reported. Second components count too, as the anchor point's -2e6 and the scale's 2000 show.
    // Not-a-number needs its own cases because every ordered comparison with it is false, so a
    // plain test for "greater than the maximum" would let it through.
    const std::vector<Case> cases = {
        {"font size 1e20", label(R"({"type": "FloatScale", "name": "fontSize", "value": 1e20})"),
            "font size 1e+20 of fontSize"},
        {"negative font size", label(R"({"type": "FloatScale", "name": "fontSize", "value": -1})"),
            "font size -1 of fontSize"},
        {"font size not a number",
            label(R"({"type": "FloatScale", "name": "fontSize", "raw": ")" + nan + R"( 01"})"),
            "font size nan of fontSize"},
        {"label box", label(R"({"type": "Size", "name": "dimensions", "value": [1e20, 10]})"),
            "size 1e+20 of dimensions"},
        {"button title size",
            node("CCControlButton", R"({"type": "FloatScale", "name": "titleTTFSize|1", "value": 2000})"),
            "font size 2000 of titleTTFSize|1"},
        {"position at infinity",
            node("CCNode", R"({"type": "Position", "name": "position", "raw": ")" + inf + " 00 01\"}"),
            "position inf of position"},
        {"percent of the container beyond the bound",
            node("CCNode",
                R"({"type": "Position", "name": "position", "value": [1e6, 0], "positionType": 4})"),
            "position 4.8e+06 of position"},
        {"content size not a number",
            node("CCNode", R"({"type": "Size", "name": "contentSize", "raw": ")" + nan + " 00 01\"}"),
            "size nan of contentSize"},
        {"anchor point", node("CCNode", R"({"type": "Point", "name": "anchorPoint", "value": [0, -2e6]})"),
            "point -2e+06 of anchorPoint"},
        {"scale", node("CCNode", R"({"type": "ScaleLock", "name": "scale", "value": [1, 2000]})"),
            "scale 2000 of scale"},
        {"scroll view scale", node("CCScrollView", R"({"type": "Float", "name": "scale", "value": 1e20})"),
            "scale 1e+20 of scale"},
        {"keyframe position", R"({"floats": "raw", "sequences": [{"name": "s", "id": 0, "duration": 1}],
            "root": {"class": "CCNode", "timelines": [{"sequence": 0, "properties": [{"name": "position",
              "type": "Position", "keyframes": [{"time": 0, "value": [3e6, 0]}]}]}]}})",
            "keyframe position 3e+06 of position"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        logLines().clear();
        // One value out of range fails the whole file: the load gives null and not a node with
        // that property left out.
        EXPECT_EQ(loadBytes(encode(c.json), nullptr, library), nullptr);
        // Exactly one line means that the load stopped at the first bad value. This is an ASSERT
        // because the next line reads the first element.
        ASSERT_EQ(logLines().size(), 1u) << allLines();
        EXPECT_NE(logLines()[0].find(c.message), std::string::npos) << logLines()[0];
    }

    // The bounds themselves are values a layout may give.
    logLines().clear();
    // Nine significant digits are enough to write any float as text and read back the same one, so
    // the bounds arrive exactly and can be compared for equality. Position and scale also use the
    // negative bound, since both may be below zero, unlike a font size.
    CCNode* edge = loadBytes(
        encode(format(R"({"floats": "raw", "root": {"class": "CCNode", "properties": [
            {"type": "Position", "name": "position", "value": [%.9g, %.9g]},
            {"type": "Size", "name": "contentSize", "value": [%.9g, 0]},
            {"type": "ScaleLock", "name": "scale", "value": [%.9g, %.9g]}],
          "children": [{"class": "CCLabelTTF", "properties": [
            {"type": "FloatScale", "name": "fontSize", "value": %.9g}]}]}})",
            kCCBMaxLength, -kCCBMaxLength, kCCBMaxLength, kCCBMaxScale, -kCCBMaxScale, kCCBMaxFontSize)),
        nullptr, library);
    ASSERT_NE(edge, nullptr) << allLines();
    EXPECT_EQ(edge->getPosition().y, -kCCBMaxLength);
    EXPECT_EQ(edge->getContentSize().width, kCCBMaxLength);
    EXPECT_EQ(edge->getScaleY(), -kCCBMaxScale);
    EXPECT_EQ(
        static_cast<CCLabelTTF*>(edge->getChildren()->objectAtIndex(0))->getFontSize(), kCCBMaxFontSize);
    EXPECT_TRUE(logLines().empty()) << allLines();
}

TEST_F(NodeLoaderTest, LibraryKeepsTheFirstLoaderOfAName)
{
    CCNodeLoaderLibrary* shared = CCNodeLoaderLibrary::sharedLoaderLibrary();
    EXPECT_EQ(shared, CCNodeLoaderLibrary::sharedLoaderLibrary());
    // The library returns the base type, so the cast checks that the gradient has its specific
    // loader and not merely some loader.
    EXPECT_NE(dynamic_cast<CCLayerGradientLoader*>(shared->findLoader("CCLayerGradient")), nullptr);
    for (const char* name : {"CCNode", "CCLayer", "CCLayerColor", "CCSprite", "CCLabelBMFont", "CCLabelTTF",
             "CCBFile", "CCMenu", "CCMenuItemImage"})
        EXPECT_NE(shared->findLoader(name), nullptr) << name;
    EXPECT_EQ(shared->findLoader("CCMenuItem"), nullptr);

    // This library starts without a loader for the name, so the test controls all of its
    // registrations and leaves the shared one unchanged.
    CCNodeLoaderLibrary* own = CCNodeLoaderLibrary::create();
    EXPECT_EQ(own->findLoader("CMBag"), nullptr);
    CCNodeLoader* first = new CCNodeLoader();
    CCNodeLoader* second = new CCNodeLoader();
    own->registerLoader("CMBag", first);
    CCString* name = new CCString("CMBag");
    // Registers the same name through the overload that takes a CCString. The second loader must
    // be ignored: the name still finds the first, and the second keeps a count of 1, so the
    // library took no reference to it.
    own->registerLoader(name, second);
    EXPECT_EQ(own->findLoader("CMBag"), first);
    EXPECT_EQ(first->retainCount(), 2u);
    EXPECT_EQ(second->retainCount(), 1u);
    // Drops the library's reference, so the first loader goes from 2 back to 1. Its count can
    // still be read only because the test holds a reference of its own, which it releases below.
    own->releaseAllLoaders();
    EXPECT_EQ(own->findLoader("CMBag"), nullptr);
    EXPECT_EQ(first->retainCount(), 1u);
    first->release();
    second->release();
    name->release();
}

}  // namespace
