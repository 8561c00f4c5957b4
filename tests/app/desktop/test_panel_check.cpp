// What a player would see wrong on a panel: the check on scratch
// panels that hold one fault each (and their sound versions), then on every
// layout the game's content holds, read with its class, laid out at the
// design size with the built pictures.
#include <gtest/gtest.h>

#include <cstdlib>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "engine/base/CCPointExtension.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/hud/CityHud.h"
#include "game/foundation/data/DatModule.h"
#include "game/ui/lists/HGUILayer.h"
#include "support/game_layouts.h"
#include "tools/fixtures/Fonts.h"
#include "tools/fixtures/Hierarchies.h"
#include "tools/fixtures/Images.h"
#include "tools/looks/MapUnderHud.h"
#include "tools/looks/PanelCheck.h"
#include "tools/looks/PanelWords.h"

using namespace engine;

namespace {

// Bounds handed to the checks as the screen. Coordinates start at the bottom left, so (480, 320)
// is the middle, and the 500 × 360 frame that many cases centre there covers x 230 to 730 and y
// 140 to 500; the positions in the cases are chosen against those edges.
const CCSize kDesign(960, 640);

// Used for failure messages: one indented line per fault, in the order the check told them, and an
// empty string when there are none.
std::string faultLines(const std::vector<PanelFault>& faults)
{
    std::string text;
    for (const PanelFault& fault : faults)
        text += "  " + describeFault(fault) + "\n";
    return text;
}

// Adds nothing to its base, which brings the scratch folder, writePanel, loadPanel, run and the
// log. The cases share one course: write the pictures, write a layout or build nodes by hand, run
// the panel, then compare the kinds of fault told.
class PanelCheckTest : public vmtest::GameLayoutTest { };

// A 500 × 360 frame in the middle of the screen; a label, a menu item and a
// control button on it, each placed and filled by the case.
std::string scratchPanel(
    const std::string& labelAt, const std::string& itemPicture, const std::string& buttonTitle)
{
    // The arguments are spliced into the JSON as they stand. labelAt is a bare array such as [480,
    // 360], while itemPicture and buttonTitle land between quotes already written here, so neither
    // may hold a quote or a backslash. The frame is the first child and is drawn under the rest.
    return R"({"root": {"class": "CCLayer", "children": [
      {"class": "CCSprite", "properties": [
        {"type": "Position", "name": "position", "value": [480, 320], "positionType": 0},
        {"type": "SpriteFrame", "name": "displayFrame", "value": ["", "frame.png"]}]},
      {"class": "CCLabelTTF", "properties": [
        {"type": "Position", "name": "position", "value": )" +
        labelAt + R"(, "positionType": 0},
        {"type": "Text", "name": "string", "value": "招募"},
        {"type": "FloatScale", "name": "fontSize", "value": 20}]},
      {"class": "CCMenu", "properties": [
        {"type": "Position", "name": "position", "value": [0, 0], "positionType": 0}], "children": [
        {"class": "CCMenuItemImage", "properties": [
          {"type": "Position", "name": "position", "value": [420, 280], "positionType": 0},
          {"type": "SpriteFrame", "name": "normalSpriteFrame", "value": ["", ")" +
        itemPicture + R"("]}]}]},
      {"class": "CCControlButton", "properties": [
        {"type": "Position", "name": "position", "value": [540, 280]},
        {"type": "String", "name": "title|1", "value": ")" +
        buttonTitle + R"("},
        {"type": "FloatScale", "name": "titleTTFSize|1", "value": 16},
        {"type": "Size", "name": "preferedSize", "value": [80, 40]}]}
    ]}})";
}

// Each case after the first differs from the sound panel in one argument only, so the fault it
// tells can be laid to that one change.
TEST_F(PanelCheckTest, TellsEachFaultOfAScratchPanel)
{
    // The picture's size is the frame's size on the panel, since the layout gives it no scale; the
    // positions in the cases rely on 500 × 360.
    ASSERT_TRUE(
        fixtures::writePng(dir.file("frame.png"), fixtures::Image::solid(500, 360, {90, 60, 30, 255})));
    ASSERT_TRUE(
        fixtures::writePng(dir.file("item.png"), fixtures::Image::solid(60, 40, {200, 180, 40, 255})));
    // Same size as item.png but wholly transparent: the item still has a picture and an area, and
    // only the pixels tell that a player sees nothing there.
    ASSERT_TRUE(fixtures::writePng(dir.file("clear.png"), fixtures::Image::solid(60, 40, {0, 0, 0, 0})));
    struct Case {
        const char* what;
        const char* labelAt;
        const char* itemPicture;
        const char* buttonTitle;
        std::vector<std::string> kinds;  // the faults told, in walk order
    };
    // With the frame covering x 230 to 730 and y 140 to 500, a label at y 580 is above the frame
    // yet on the screen, and one centred at x 730 has half its text past the right edge. At (950,
    // 630) the two characters of size 20 reach about x 970, past 960 as well as past the frame,
    // hence two faults, the screen's first.
    const Case cases[] = {
        {"sound", "[480, 360]", "item.png", "确定", {}},
        {"label moved off its frame", "[480, 580]", "item.png", "确定", {"label outside panel"}},
        {"label astride the frame's edge", "[730, 320]", "item.png", "确定", {"label outside panel"}},
        {"label off the screen", "[950, 630]", "item.png", "确定",
            {"label outside screen", "label outside panel"}},
        {"control button without title", "[480, 360]", "item.png", "", {"button without caption"}},
        {"menu item without picture", "[480, 360]", "", "确定", {"button without caption"}},
        {"menu item with a clear picture", "[480, 360]", "clear.png", "确定", {"button without caption"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writePanel("scratch.ccbi", scratchPanel(c.labelAt, c.itemPicture, c.buttonTitle));
        CCNode* panel = loadPanel("scratch.ccbi");
        ASSERT_NE(panel, nullptr) << allLines();
        run(panel);
        const std::vector<PanelFault> faults = checkPanel(panel, kDesign);
        std::vector<std::string> kinds;
        for (const PanelFault& fault : faults)
            kinds.push_back(fault.kind);
        // The whole list is compared, order included, so a fault too many fails a case just as a
        // missing one does, and the sound case must give an empty list.
        EXPECT_EQ(kinds, c.kinds) << faultLines(faults);
        // The root is the only node the layout declares as a CCLayer. Finding that name in a fault
        // on a label or a button shows that the fault's node text leads back to the root, not just
        // to the node itself.
        for (const PanelFault& fault : faults)
            EXPECT_NE(fault.node.find("CCLayer"), std::string::npos) << describeFault(fault);
    }
}

// Only the control button moves between the two rounds; the label, the menu item and the frame
// stay as in the sound panel.
TEST_F(PanelCheckTest, AButtonParkedOffTheScreenIsNotSeenButOnePeekingInIs)
{
    ASSERT_TRUE(
        fixtures::writePng(dir.file("frame.png"), fixtures::Image::solid(500, 360, {90, 60, 30, 255})));
    ASSERT_TRUE(
        fixtures::writePng(dir.file("item.png"), fixtures::Image::solid(60, 40, {200, 180, 40, 255})));
    const std::string sound = scratchPanel("[480, 360]", "item.png", "确定");
    // Singles out the control button's position: the other positions in the layout are followed by
    // a positionType, so this text with its closing brace occurs once.
    const std::string at = R"("value": [540, 280]})";
    // If the layout's wording changes, this stops the test with a plain failure;
    // std::string::replace would throw on a position of npos.
    ASSERT_NE(sound.find(at), std::string::npos);
    // The button is 80 wide about its centre. At x 1100 it covers 1060 to 1140, wholly past the
    // screen's 960; at x 950 it covers 910 to 990, so 50 of it shows and 30 is cut off.
    for (const char* place : {"[1100, 280]", "[950, 280]"}) {
        SCOPED_TRACE(place);
        std::string description = sound;
        description.replace(description.find(at), at.size(), std::string(R"("value": )") + place + "}");
        writePanel("parked.ccbi", description);
        CCNode* panel = loadPanel("parked.ccbi");
        ASSERT_NE(panel, nullptr) << allLines();
        run(panel);
        const std::vector<PanelFault> faults = checkPanel(panel, kDesign);
        if (std::string(place) == "[1100, 280]") {
            EXPECT_TRUE(faults.empty()) << faultLines(faults);
        } else {
            // Only the first fault is held to a kind; further ones for the same button would not
            // fail the case.
            ASSERT_FALSE(faults.empty());
            EXPECT_EQ(faults[0].kind, "outside the design size") << faultLines(faults);
        }
    }
}

// A list's window under a frame drawn after it: hidden when the frame is
// opaque over the window's middle; sound when the frame is drawn first, or
// when it is an outline whose middle is clear.
TEST_F(PanelCheckTest, TellsAListHiddenUnderAPictureDrawnAfterIt)
{
    ASSERT_TRUE(
        fixtures::writePng(dir.file("frame.png"), fixtures::Image::solid(500, 360, {40, 50, 70, 255})));
    // Starts as the same opaque picture and has its middle cleared, which leaves a border 20 thick
    // round a hole of 460 × 320. Centred at (480, 320) the hole covers x 250 to 710 and y 160 to
    // 480, so the list's window lies wholly within it.
    fixtures::Image outline = fixtures::Image::solid(500, 360, {40, 50, 70, 255});
    for (int y = 20; y < 340; ++y)
        for (int x = 20; x < 480; ++x)
            outline.set(x, y, {0, 0, 0, 0});
    ASSERT_TRUE(fixtures::writePng(dir.file("outline.png"), outline));
    struct Case {
        const char* what;
        const char* picture;
        bool pictureFirst;
        bool hidden;
    };
    // The first two cases use the same picture and differ only in drawing order; the first and the
    // third use the same order and differ only in the picture's middle. A check that looked at
    // overlap alone would fail one or the other.
    const Case cases[] = {
        {"an opaque frame drawn over the list", "frame.png", false, true},
        {"the frame drawn behind the list", "frame.png", true, false},
        {"an outline drawn over the list", "outline.png", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCLayer* panel = CCLayer::create();
        HGUILayer* list = HGUILayer::create();
        ASSERT_NE(list, nullptr);
        // Placed at (260, 170), the window covers x 260 to 700 and y 170 to 470, inside the frame
        // by 30 on every side and with its middle at the frame's.
        list->setContentSize(CCSize(440, 300));
        list->setPosition(CCPoint(260, 170));
        list->setClippingEnabled(true);
        // Gives the list something to show: the opaque frame at half size, 250 × 180, centred on
        // the window's own middle (220, 150), since a child's position is counted from the list's
        // corner.
        CCSprite* row = CCSprite::create(dir.file("frame.png").c_str());
        row->setScale(0.5f);
        row->setPosition(CCPoint(220, 150));
        list->addChild(row);
        CCSprite* frame = CCSprite::create(dir.file(c.picture).c_str());
        ASSERT_NE(frame, nullptr);
        frame->setPosition(CCPoint(480, 320));
        // Both children have the same z, so the one added first is drawn first and the other lies
        // over it. The casts give the two branches a common type, as a sprite pointer and a list
        // pointer do not convert to each other.
        panel->addChild(c.pictureFirst ? static_cast<CCNode*>(frame) : list);
        panel->addChild(c.pictureFirst ? static_cast<CCNode*>(list) : frame);
        run(panel);
        std::vector<std::string> kinds;
        const std::vector<PanelFault> faults = checkPanel(panel, kDesign);
        for (const PanelFault& fault : faults)
            kinds.push_back(fault.kind);
        // The picture and the list stay in place in every case, so an empty result for the sound
        // ones also shows that no other rule objects to this arrangement.
        EXPECT_EQ(
            kinds, c.hidden ? std::vector<std::string> {"list under a picture"} : std::vector<std::string> {})
            << faultLines(faults);
    }
}

TEST_F(PanelCheckTest, AnAnimatedFigureOverAClearTouchAreaIsTheButtonsPicture)
{
    // A campaign enemy: a clear picture gives the touch area, the figure
    // drawn over it is what shows.
    ASSERT_TRUE(fixtures::writePng(dir.file("area.png"), fixtures::Image::solid(60, 80, {0, 0, 0, 0})));
    ASSERT_TRUE(
        fixtures::writePng(dir.file("figure.png"), fixtures::Image::solid(40, 60, {200, 60, 40, 255})));
    // The sheet cuts the whole picture as one piece named "body", and the hierarchy below asks for
    // its piece by that name; the two names have to stay the same.
    ASSERT_TRUE(fixtures::writeSheet(
        dir.file("figure.sprites"), fixtures::sheetOfRects("figure.png", 40, 60, {{"body", 0, 0, 40, 60}})));
    ASSERT_TRUE(
        fixtures::writeHierarchy(dir.file("figure.hanims"), fixtures::stillHierarchy(24, 1, {"body"})));
    // The round without the figure comes first and must tell a fault: it shows that the clear area
    // alone does not pass, so that the empty result of the second round is owed to the figure.
    for (bool withFigure : {false, true}) {
        SCOPED_TRACE(withFigure ? "with its figure" : "alone");
        // The normal and the selected picture are two sprites made from one file, because a node
        // can have only one parent. Both are clear.
        CCMenuItemSprite* item = CCMenuItemSprite::create(CCSprite::create(dir.file("area.png").c_str()),
            CCSprite::create(dir.file("area.png").c_str()), nullptr);
        ASSERT_NE(item, nullptr);
        item->setPosition(CCPoint(480, 320));
        if (withFigure) {
            CCHierarchiesSprite* figure = CCHierarchiesSprite::create(dir.file("figure.sprites").c_str(),
                dir.file("figure.hanims").c_str(), nullptr, (dir.path() + "/").c_str());
            ASSERT_NE(figure, nullptr) << allLines();
            // Puts the figure on a frame before it is looked at, and stops the test if that frame
            // cannot be shown.
            ASSERT_TRUE(figure->displayFrame(0));
            // The middle of the 60 × 80 touch area, in the item's own coordinates because the
            // figure is added as the item's child.
            figure->setPosition(CCPoint(30, 40));
            item->addChild(figure);
        }
        CCMenu* menu = CCMenu::create();
        // With the menu at the origin, the item's (480, 320) is the middle of the screen too.
        menu->setPosition(CCPoint(0, 0));
        menu->addChild(item);
        CCLayer* panel = CCLayer::create();
        panel->addChild(menu);
        run(panel);
        const std::vector<PanelFault> faults = checkPanel(panel, kDesign);
        if (withFigure) {
            EXPECT_TRUE(faults.empty()) << faultLines(faults);
        } else {
            ASSERT_EQ(faults.size(), 1u) << faultLines(faults);
            // A clear picture is told under the same kind as a missing one: what counts is that
            // the button shows nothing.
            EXPECT_EQ(faults[0].kind, "button without caption");
        }
    }
}

TEST_F(PanelCheckTest, TellsTextLargerThanItsBox)
{
    // Thirty-four characters, about 640 across at size 20. A box 400 wide takes them in two lines,
    // which a height of 80 holds; a box 120 wide needs about six lines, far more than its height
    // of 30.
    const std::string text = "扫荡5次需要5点体力。确定扫荡吗？扫荡5次需要5点体力。确定扫荡吗？";
    for (const char* box : {"[400, 80]", "[120, 30]"}) {
        SCOPED_TRACE(box);
        writePanel("box.ccbi",
            std::string(R"({"root": {"class": "CCLayer", "children": [
          {"class": "CCLabelTTF", "properties": [
            {"type": "Position", "name": "position", "value": [480, 320], "positionType": 0},
            {"type": "Text", "name": "string", "value": ")") +
                text + R"("},
            {"type": "FloatScale", "name": "fontSize", "value": 20},
            {"type": "Size", "name": "dimensions", "value": )" +
                box + "}]}]}}");
        CCNode* panel = loadPanel("box.ccbi");
        ASSERT_NE(panel, nullptr) << allLines();
        run(panel);
        const std::vector<PanelFault> faults = checkPanel(panel, kDesign);
        if (std::string(box) == "[400, 80]") {
            EXPECT_TRUE(faults.empty()) << faultLines(faults);
        } else {
            ASSERT_EQ(faults.size(), 1u) << faultLines(faults);
            EXPECT_EQ(faults[0].kind, "text overflows its box");
            // Looks only for the box's own size, which comes from the layout; the size the text
            // needs depends on the font it is drawn with.
            EXPECT_NE(faults[0].detail.find("has 120 × 30"), std::string::npos) << faults[0].detail;
        }
    }
}

TEST_F(PanelCheckTest, TellsBitmapFontTextItsFontHasNoGlyphFor)
{
    // The font holds the ten digits and nothing else, so any other character in a label is one it
    // cannot draw.
    ASSERT_TRUE(
        fixtures::writeBitmapFont(dir.path(), "digits.fnt", fixtures::gridFont("0123456789", 8, 12, 9, 14)));
    // Expected code points are in hexadecimal with a leading space, as they follow "lacks" in the
    // detail: x is U+0078 and 数 is U+6570.
    const struct {
        const char* text;
        const char* lacks;  // "" for none
    } cases[] = {{"2026", ""}, {"x12", " U+0078"}, {"数7数", " U+6570"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        writePanel("count.ccbi",
            std::string(R"({"root": {"class": "CCLayer", "children": [
          {"class": "CCLabelBMFont", "properties": [
            {"type": "Position", "name": "position", "value": [480, 320], "positionType": 0},
            {"type": "FntFile", "name": "fntFile", "value": "digits.fnt"},
            {"type": "Text", "name": "string", "value": ")") +
                c.text + R"("}]}]}})");
        CCNode* panel = loadPanel("count.ccbi");
        ASSERT_NE(panel, nullptr) << allLines();
        run(panel);
        const std::vector<PanelFault> faults = checkPanel(panel, kDesign);
        // An empty string means the text must be sound; the pointer is to a literal, so its first
        // character can be read without a null test.
        if (!*c.lacks) {
            EXPECT_TRUE(faults.empty()) << faultLines(faults);
            continue;
        }
        // One fault per label, not per character: 数7数 lacks a glyph in two places and still gives
        // a single fault.
        ASSERT_EQ(faults.size(), 1u) << faultLines(faults);
        EXPECT_EQ(faults[0].kind, "glyph missing");
        EXPECT_NE(faults[0].detail.find(std::string("\"digits.fnt\" lacks") + c.lacks), std::string::npos)
            << faults[0].detail;
    }
}

// A 500 × 360 frame with a Chinese heading, and the nodes of the case on it.
std::string wordsPanel(const std::string& nodes)
{
    // The nodes go straight after the heading's closing brace, so each fragment must begin with
    // its own comma; an empty string is good JSON as well. The heading also makes this a Chinese
    // panel, which the rule on Latin words depends on.
    return R"({"root": {"class": "CCLayer", "children": [
      {"class": "CCSprite", "properties": [
        {"type": "Position", "name": "position", "value": [480, 320], "positionType": 0},
        {"type": "SpriteFrame", "name": "displayFrame", "value": ["", "frame.png"]}]},
      {"class": "CCLabelTTF", "properties": [
        {"type": "Position", "name": "position", "value": [480, 470], "positionType": 0},
        {"type": "Text", "name": "string", "value": "招募"},
        {"type": "FloatScale", "name": "fontSize", "value": 20}]})" +
        nodes + "]}}";
}

std::string wordsLabel(const char* text, const char* at, const char* extra = "")
{
    // The fragment begins with a comma and a space because it follows another child. A label that
    // is the first child has to lose those two characters, as the English panel further down does
    // with substr(2). extra is put after the last property and so needs a comma of its own, as
    // kGreen and kRed have.
    return std::string(R"(, {"class": "CCLabelTTF", "properties": [
        {"type": "Position", "name": "position", "value": )") +
        at + R"(, "positionType": 0},
        {"type": "Text", "name": "string", "value": ")" +
        text + R"("},
        {"type": "FloatScale", "name": "fontSize", "value": 20})" +
        extra + "]}";
}

std::string wordsPicture(const char* file, const char* at)
{
    // Begins with a comma like wordsLabel, so the two can be joined in any order; that order is
    // the drawing order, and a picture written after a label lies over it.
    return std::string(R"(, {"class": "CCSprite", "properties": [
        {"type": "Position", "name": "position", "value": )") +
        at + R"(, "positionType": 0},
        {"type": "SpriteFrame", "name": "displayFrame", "value": ["", ")" +
        file + R"("]}]})";
}

// A menu with one wide face at (480, 300), a caption on it or not.
std::string wordsButton(bool captioned, const char* face = "face.png")
{
    // The caption is a child of the menu item, so (70, 25) is counted from the item's corner: the
    // middle of a face of 140 × 50. Without a caption the string is empty and the item has no
    // children at all.
    const std::string caption = captioned ? R"(, "children": [{"class": "CCLabelTTF", "properties": [
          {"type": "Position", "name": "position", "value": [70, 25], "positionType": 0},
          {"type": "Text", "name": "string", "value": "升级"},
          {"type": "FloatScale", "name": "fontSize", "value": 20}]}])"
                                          : "";
    return std::string(R"(, {"class": "CCMenu", "properties": [
        {"type": "Position", "name": "position", "value": [0, 0], "positionType": 0}], "children": [
        {"class": "CCMenuItemImage", "properties": [
          {"type": "Position", "name": "position", "value": [480, 300], "positionType": 0},
          {"type": "SpriteFrame", "name": "normalSpriteFrame", "value": ["", ")") +
        face + R"("]}])" + caption + "}]}";
}

// The rules of a filled panel: a text across the box it stands in, a plaque
// without its title, a plain button face without its caption, a figure
// alone, English beside the Chinese, a refusal in green; each case fails one
// rule, or none.
TEST_F(PanelCheckTest, TellsTheWordsAndFiguresOfAFilledPanel)
{
    ASSERT_TRUE(
        fixtures::writePng(dir.file("frame.png"), fixtures::Image::solid(500, 360, {90, 60, 30, 255})));
    ASSERT_TRUE(fixtures::writePng(dir.file("box.png"), fixtures::Image::solid(200, 40, {60, 40, 20, 255})));
    ASSERT_TRUE(fixtures::writePng(dir.file("row.png"), fixtures::Image::solid(340, 40, {60, 40, 20, 255})));
    ASSERT_TRUE(fixtures::writePng(
        dir.file("title_plate_s.png"), fixtures::Image::solid(160, 44, {200, 160, 60, 255})));
    ASSERT_TRUE(
        fixtures::writePng(dir.file("coin.png"), fixtures::Image::solid(32, 32, {230, 200, 40, 255})));
    ASSERT_TRUE(
        fixtures::writePng(dir.file("face.png"), fixtures::Image::solid(140, 50, {140, 90, 40, 255})));
    ASSERT_TRUE(
        fixtures::writePng(dir.file("worded.png"), fixtures::Image::solid(140, 50, {40, 90, 140, 255})));
    // Fourteen characters of size 20, about 280 across. Centred on the 340 wide row they leave 30
    // free at each end; on the 200 wide box they stick out by 40 at each end. Moved to x 400 they
    // begin near 260, while the row begins at 310, but they are still on the frame, which begins
    // at 230, so only the box's rule is broken.
    const char* kLong = "武田家的军旗，象征风林火山。";
    // A further property for wordsLabel's extra argument, as red, green and blue from 0 to 255.
    const char* kGreen = R"(, {"type": "Color3", "name": "color", "value": [0, 255, 0]})";
    const char* kRed = R"(, {"type": "Color3", "name": "color", "value": [255, 80, 60]})";
    // The tests above pass no options. With these, an opaque face such as face.png is told when it
    // has no caption, while scratchPanel's opaque item without words is sound there.
    PanelCheckOptions options;
    options.filled = true;
    // Matched with their case and apart from the digits and dots around them: "Lv.10 VIP3" passes,
    // while "LV.10" is told although Lv is in the list.
    options.latinWords = {"Lv", "VIP"};
    // Green is a fault only for a message in this list; the success message in the same green is
    // sound.
    options.refusals = {"所需道具不足。"};
    // A face listed here counts as captioned by its own art: worded.png alone passes where
    // face.png alone is told.
    options.wordedPictures = {"/worded.png"};
    struct Case {
        const char* what;
        std::string nodes;
        std::vector<std::string> kinds;
    };
    // Nearness decides for figures: a word 100 to the left, an icon 60 to the left or a heading 30
    // above is enough. At the end of a row the word and its figure are 280 apart and the row's
    // picture, x 310 to 650, holds them together. A clock and a version are made of digits but are
    // not figures in want of a word, whereas 163/125/13 is. The plaque over its title has the same
    // two nodes as the titled one in the other order, so the title is hidden.
    const Case cases[] = {
        {"sound", wordsPicture("row.png", "[480, 400]") + wordsLabel(kLong, "[480, 400]"), {}},
        {"a text wider than its box", wordsPicture("box.png", "[480, 400]") + wordsLabel(kLong, "[480, 400]"),
            {"label crosses its box"}},
        {"a text off its box's left edge",
            wordsPicture("row.png", "[480, 400]") + wordsLabel(kLong, "[400, 400]"),
            {"label crosses its box"}},
        {"a titled plaque",
            wordsPicture("title_plate_s.png", "[480, 300]") + wordsLabel("进化", "[480, 300]"), {}},
        {"an empty plaque", wordsPicture("title_plate_s.png", "[480, 300]"), {"plaque without caption"}},
        {"a plaque over its title",
            wordsLabel("进化", "[480, 300]") + wordsPicture("title_plate_s.png", "[480, 300]"),
            {"plaque without caption"}},
        {"a figure alone", wordsLabel("18000", "[480, 300]"), {"figure without label"}},
        {"figures alone", wordsLabel("163/125/13", "[480, 300]"), {"figure without label"}},
        {"a figure with its word", wordsLabel("铜钱", "[380, 300]") + wordsLabel("18000", "[480, 300]"), {}},
        {"a figure with its icon", wordsPicture("coin.png", "[420, 300]") + wordsLabel("18000", "[480, 300]"),
            {}},
        {"a figure under its heading", wordsLabel("攻击", "[480, 330]") + wordsLabel("121", "[480, 300]"),
            {}},
        {"a plain face with its caption", wordsButton(true), {}},
        {"a plain face without caption", wordsButton(false), {"button without caption"}},
        {"a face whose art carries its words", wordsButton(false, "worded.png"), {}},
        {"a clock", wordsLabel("00:10:00", "[480, 300]"), {}},
        {"a version", wordsLabel("0.1.0", "[480, 300]"), {}},
        {"a figure at the end of its row",
            wordsPicture("row.png", "[480, 300]") + wordsLabel("好友数量", "[360, 300]") +
                wordsLabel("4", "[640, 300]"),
            {}},
        {"N/A", wordsLabel("好友 N/A", "[480, 300]"), {"latin word in a chinese panel"}},
        {"FAQ", wordsLabel("FAQ", "[480, 300]"), {"latin word in a chinese panel"}},
        {"LV beside Lv", wordsLabel("LV.10", "[480, 300]"), {"latin word in a chinese panel"}},
        {"a declared word", wordsLabel("Lv.10 VIP3", "[480, 300]"), {}},
        {"a code and an address", wordsLabel("VM20001 www.vastmerel.example", "[480, 300]"), {}},
        {"a refusal in green", wordsLabel("所需道具不足。", "[480, 300]", kGreen),
            {"refusal in the success colour"}},
        {"a refusal in red", wordsLabel("所需道具不足。", "[480, 300]", kRed), {}},
        {"a success in green", wordsLabel("进化成功！", "[480, 300]", kGreen), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        writePanel("words.ccbi", wordsPanel(c.nodes));
        CCNode* panel = loadPanel("words.ccbi");
        ASSERT_NE(panel, nullptr) << allLines();
        run(panel);
        // The options are given on each call; the checks in the other tests of this fixture run
        // without them.
        const std::vector<PanelFault> faults = checkPanel(panel, kDesign, options);
        std::vector<std::string> kinds;
        for (const PanelFault& fault : faults)
            kinds.push_back(fault.kind);
        EXPECT_EQ(kinds, c.kinds) << faultLines(faults);
    }
    // A panel without Chinese may show English.
    writePanel("english.ccbi",
        R"({"root": {"class": "CCLayer", "children": [)" + wordsLabel("Loading", "[480, 300]").substr(2) +
            "]}}");
    CCNode* english = loadPanel("english.ccbi");
    ASSERT_NE(english, nullptr) << allLines();
    run(english);
    // "Loading" is not among the allowed words and the options are the same as above, so the empty
    // result comes from the panel having no Chinese on it.
    EXPECT_TRUE(checkPanel(english, kDesign, options).empty());
}

// A building of the map drawn over the HUD's counter, where the map lies
// above the HUD, or showing through a counter's text that has no bar behind
// it; under a backed counter, or beside it, the building is sound.
TEST_F(PanelCheckTest, TellsTheMapDrawnOverTheHud)
{
    ASSERT_TRUE(
        fixtures::writePng(dir.file("counter.png"), fixtures::Image::solid(200, 40, {40, 30, 20, 255})));
    ASSERT_TRUE(
        fixtures::writePng(dir.file("building.png"), fixtures::Image::solid(120, 120, {160, 40, 40, 255})));
    // The counter covers x 140 to 340 and y 595 to 635, with its text in the middle. The building
    // is 120 square and centred at y 580, so it reaches from 520 to 640: at x 230 it covers 170 to
    // 290 and lies across the counter, at x 600 it covers 540 to 660 and is well clear of it.
    const struct {
        const char* what;
        int mapZ;  // the map's z among the scene's children; the HUD's is 1
        bool bar;  // the counter's text has its bar behind it
        float buildingX;
        bool told;
    } cases[] = {
        {"map under a backed counter", 0, true, 230, false},
        {"map over the HUD", 2, true, 230, true},
        {"map through a counter without its bar", 0, false, 230, true},
        {"the building beside a counter without its bar", 0, false, 600, false},
        {"map over the HUD, the building elsewhere", 2, true, 600, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CCLayer* scene = CCLayer::create();
        CCNode* map = CCNode::create();
        CCNode* hud = CCNode::create();
        // The building belongs to the map and the counter to the HUD; the two are siblings, so
        // which is drawn over the other is settled by their z in the scene and not by their own
        // children.
        CCSprite* building = CCSprite::create(dir.file("building.png").c_str());
        ASSERT_NE(building, nullptr);
        building->setPosition(ccp(c.buildingX, 580));
        map->addChild(building);
        if (c.bar) {
            CCSprite* counter = CCSprite::create(dir.file("counter.png").c_str());
            ASSERT_NE(counter, nullptr);
            counter->setPosition(ccp(240, 615));
            hud->addChild(counter);
        }
        CCLabelTTF* coins = CCLabelTTF::create("600000", "", 20);
        coins->setPosition(ccp(240, 615));
        hud->addChild(coins);
        // The map is added first in every case, so only its z moves it: 0 puts it under the HUD's
        // 1, and 2 puts it above.
        scene->addChild(map, c.mapZ);
        scene->addChild(hud, 1);
        run(scene);
        const std::vector<PanelFault> faults = checkMapUnderHud(map, hud, kDesign);
        // One fault for the building, even where it covers both the bar and the text on it.
        EXPECT_EQ(faults.size(), c.told ? 1u : 0u) << faultLines(faults);
        // The count above is an EXPECT and lets the test go on, so the list is tested again before
        // its first entry is read.
        if (c.told && !faults.empty())
            EXPECT_EQ(faults[0].kind, "map drawn over the HUD");
    }
}

// Needs no fixture: an alert is checked as a string, without a panel or a scene.
TEST(PanelCheckAlerts, TellsABlankAlertAndOneInEnglish)
{
    const std::set<std::string> allowed = {"Lv"};
    // Spaces and line breaks alone count as blank. One foreign word in a Chinese message is enough
    // to be told, as (timeout) shows, and a message wholly in English is told too, unlike a panel
    // without Chinese. Lv.10 passes because Lv is allowed.
    const struct {
        const char* text;
        const char* kind;  // "" for a sound message
    } cases[] = {
        {"", "blank alert"},
        {"  \n", "blank alert"},
        {"Unknown Error Code 424242!", "alert in English"},
        {"无法连接服务器 (timeout)", "alert in English"},
        {"所需道具不足。", ""},
        {"主公等级达到Lv.10后开放。", ""},
    };
    for (const auto& c : cases) {
        const std::vector<PanelFault> faults = checkAlertText(c.text, allowed);
        if (*c.kind) {
            ASSERT_EQ(faults.size(), 1u) << c.text;
            EXPECT_EQ(faults[0].kind, c.kind) << c.text;
        } else {
            EXPECT_TRUE(faults.empty()) << c.text << ": " << faultLines(faults);
        }
    }
}

// Gathers what is wrong with all the layouts into one text and compares it at the end, so a single
// run names every layout at fault and does not stop at the first.
TEST_F(PanelCheckTest, EveryLayoutOfTheContentHoldsItsText)
{
    // The built pictures, so that a picture the layouts name is the one a
    // player sees.
    std::error_code error;
    // The form that takes an error code reports a failed copy through it and does not throw, so
    // the assertion below can give the reason.
    std::filesystem::copy(VM_GAME_CONTENT_DIR, dir.path(),
        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing, error);
    ASSERT_FALSE(error) << error.message();
    // The title's layout asks the route configuration's address on entering:
    // an address nothing listens on, refused at once, and never a local
    // run's server, whose stalled reply would hold the process's transfers.
    const char* kept = std::getenv("VM_SERVER_URL");
    // Copied before setenv, which may make the pointer from getenv invalid. Afterwards kept is
    // only tested for null, to tell a variable that was not set from one that was empty.
    const std::string server = kept ? kept : "";
    setenv("VM_SERVER_URL", "http://127.0.0.1:1/router.php", 1);
    // The texts the layouts take from the string table.
    DatModule* data = DatModule::sharedDatModule();
    // The table must be loaded before its index is built, and both must be done before a layout is
    // read, or the layouts would find no strings.
    loadGameTables({{"stringlist", &data->_stringList}});
    DatModule::buildIdIndex(data->_stringList);
    const std::vector<vmtest::GameLayout> layouts = writeAllLayouts();
    ASSERT_FALSE(layouts.empty());
    std::vector<std::string> unused;
    std::set<std::string> provided;
    engine::extension::CCNodeLoaderLibrary* library = gameLibrary(layouts, &unused, &provided);
    library->retain();  // outlives the frames the panels run

    std::string told;
    for (const vmtest::GameLayout& layout : layouts) {
        // The city's HUD places its groups on the screen's corners itself.
        CCNode* panel = layout.key == "city/hud_c" ? static_cast<CCNode*>(CityHud::create())
                                                   : loadGameLayout(layout, layouts, library);
        // A layout that cannot be read is a fault like the others; the loop goes on to the next
        // one because there is no panel to run or check.
        if (!panel) {
            told += layout.description + ": cannot be read\n";
            continue;
        }
        // A panel whose request fails on entering may close itself; it is
        // looked at all the same.
        panel->retain();
        // The panel runs before its list rows are added and before it is checked, so that what it
        // does on entering is part of what is looked at.
        run(panel);
        // The rows its code reads into its lists, each against its list.
        addListRows(layout, layouts, panel, library);
        // Read after the rows are added, so that a string missing from a row is told as well as
        // one missing from the panel itself.
        for (const std::string& line : logLines()) {
            if (line.find("layout text: no string for") != std::string::npos)
                told += layout.description + ": " + line + "\n";
        }
        // The lines have been told under this layout and must not be told again under the next.
        clearLog();
        // Checked without options: the rules for filled panels are not asked for here.
        for (const PanelFault& fault : checkPanel(panel, kDesign))
            told += layout.description + ": " + describeFault(fault) + "\n";
        // Gives back the hold taken before the panel ran; nothing may use the pointer after this.
        panel->release();
    }
    run(nullptr);
    // Matches the retain above, and comes only after the last panel has been left.
    library->release();
    // Puts the environment back for the tests that follow in this process. A variable that was not
    // set is removed again, since an empty one would not be the same.
    if (kept)
        setenv("VM_SERVER_URL", server.c_str(), 1);
    else
        unsetenv("VM_SERVER_URL");
    // On failure the text itself is printed, one line for each layout and fault.
    EXPECT_EQ(told, "");
}

}  // namespace
