// A writer-made layout file of about 2,000 nodes (sprites, both labels,
// colour layers, menus with image items, nested files and a timeline),
// loaded again and again, against the same tree built in code through the
// same classes with the same values. Prints the median load and build times,
// the load time per node and their ratio (target: load / code <= 1.5).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/support/bench_support.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/layout/CCBReader.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Fonts.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/Plists.h"
#include "tools/layout/LayoutWriter.h"

using namespace engine;
using namespace engine::extension;

namespace {

// Makes one layout in two ways on each run, by reading generated files and by direct calls, and
// compares the median times. The image, sheet and font are written first, then the text from
// groupJson becomes panel.ccbi, with badge.ccbi beside it for the nested nodes. groupJson and
// buildGroupInCode mirror each other value for value, so a change to one has to be made in the
// other. countNodes compares the sizes of the two trees, and the verdict depends on them being
// equal. A tree is used only until the autorelease pool is popped.
constexpr int kGroups = 222;  // nine records each, plus the root and one more
// The first three runs are timed but not recorded, so one-time costs such as first use of the
// sheet and fonts stay out of the medians.
constexpr int kWarmUp = 3;
// Odd, so the median is a single measured run: index 15 / 2 = 7 of the sorted values has seven on
// either side.
constexpr int kRuns = 15;

using benchsupport::Clock;
using benchsupport::millisecondsSince;

// The owner resolves the menu items' handler, as a panel does.
class Panel : public CCObject, public CCBSelectorResolver {
public:
    void onTap(CCObject*) { }
    CCMenuHandler resolveMenuItemSelector(CCObject*, const char* name) override
    {
        // Only the first letter is compared, which is enough for "onTap", the one selector the
        // layout names. A name starting with another letter, or an empty one, gives a null
        // handler.
        return name[0] == 'o' ? CC_MENU_HANDLER(Panel::onTap) : nullptr;
    }
    ControlHandler resolveControlSelector(CCObject*, const char*) override { return nullptr; }
};

// Takes its own copy, so sorting leaves the caller's run order alone. The list must not be empty;
// with an even count the upper of the two middle values is returned.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::string num(double value)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%g", value);
    return text;
}

// One group: a container with a sprite (with a timeline in every tenth
// group), a system-font label, a bitmap-font label, a colour layer, a menu
// with an image item and a nested file.
std::string groupJson(int i)
{
    // Groups fill rows of twenty, 24 points apart across and 28 down. i / 20 is a whole-number
    // division, so group 45 lands in column 5 of row 2, at (120, 56). The last group, 221, is at
    // (24, 308), inside the 480 by 320 root.
    const double x = (i % 20) * 24, y = (i / 20) * 28;
    std::string timeline;
    // The text ends in its own comma because it is inserted before "properties"; left empty, the
    // JSON is still valid. Of 222 groups, 23 get the timeline (0, 10, up to 220).
    if (i % 10 == 0)
        timeline = R"("timelines": [{"sequence": 0, "properties": [{"name": "rotation", "type": "Degrees",
            "keyframes": [{"time": 0, "value": 0}, {"time": 1, "easing": 2, "option": 2, "value": 90}]}]}],)";
    return R"({"class": "CCNode", "properties": [
        {"type": "Position", "name": "position", "value": [)" +
        num(x) + ", " + num(y) + R"(]},
        {"type": "Size", "name": "contentSize", "value": [24, 28]}], "children": [
      {"class": "CCSprite", )" +
        timeline + R"( "properties": [
        {"type": "Position", "name": "position", "value": [12, 14]},
        {"type": "Degrees", "name": "rotation", "value": 15},
        {"type": "ScaleLock", "name": "scale", "value": [0.5, 0.5], "scaleType": 1},
        {"type": "SpriteFrame", "name": "displayFrame", "value": ["ui.plist", "icon.png"]},
        {"type": "Color3", "name": "color", "value": [200, 180, 160]},
        {"type": "Byte", "name": "opacity", "value": 220}]},
      {"class": "CCLabelTTF", "properties": [
        {"type": "Position", "name": "position", "value": [50, 10], "positionType": 4},
        {"type": "FontTTF", "name": "fontName", "value": "Sans"},
        {"type": "FloatScale", "name": "fontSize", "value": 12, "scaleType": 1},
        {"type": "Text", "name": "string", "value": "L)" +
        std::to_string(i) + R"("}]},
      {"class": "CCLabelBMFont", "properties": [
        {"type": "FntFile", "name": "fntFile", "value": "digits.fnt"},
        {"type": "Text", "name": "string", "value": ")" +
        std::to_string(i % 1000) + R"("}]},
      {"class": "CCLayerColor", "properties": [
        {"type": "Size", "name": "contentSize", "value": [24, 4]},
        {"type": "Color3", "name": "color", "value": [10, 20, 30]},
        {"type": "Byte", "name": "opacity", "value": 128}]},
      {"class": "CCMenu", "properties": [{"type": "Position", "name": "position", "value": [0, 0]}], "children": [
        {"class": "CCMenuItemImage", "properties": [
          {"type": "Position", "name": "position", "value": [4, 4]},
          {"type": "SpriteFrame", "name": "normalSpriteFrame", "value": ["ui.plist", "button.png"]},
          {"type": "SpriteFrame", "name": "selectedSpriteFrame", "value": ["ui.plist", "button.png"]},
          {"type": "Block", "name": "block", "value": {"selector": "onTap", "target": "owner"}}]}]},
      {"class": "CCBFile", "properties": [
        {"type": "Position", "name": "position", "value": [2, 2]},
        {"type": "CCBFile", "name": "ccbFile", "value": "badge.ccbi"}]}]})";
}

const char* const kBadgeJson =
    R"({"root": {"class": "CCNode", "children": [{"class": "CCSprite", "properties": [
    {"type": "SpriteFrame", "name": "displayFrame", "value": ["ui.plist", "icon.png"]},
    {"type": "Byte", "name": "opacity", "value": 200}]}]}})";

// Adds children in the order of the JSON, giving nine nodes before labels and menu items add their
// own: the container, four plain children, the menu and its item, and the badge with its sprite.
// The sheet must already be in the frame cache, since frames are looked up by name alone.
CCNode* buildGroupInCode(int i, Panel* panel, CCSpriteFrameCache* frames)
{
    CCNode* group = CCNode::create();
    group->setPosition(CCPoint((i % 20) * 24.0f, (i / 20) * 28.0f));
    group->setContentSize(CCSize(24, 28));

    CCSprite* sprite = CCSprite::create();
    sprite->setPosition(CCPoint(12, 14));
    sprite->setRotation(15);
    sprite->setScaleX(0.5f);
    sprite->setScaleY(0.5f);
    sprite->setDisplayFrame(frames->spriteFrameByName("icon.png"));
    sprite->setColor(ccc3(200, 180, 160));
    sprite->setOpacity(220);
    group->addChild(sprite);

    CCLabelTTF* ttf = CCLabelTTF::create();
    // The file gives this position as 50, 10 with positionType 4, while here the resulting point
    // is written out. A change to the pair or to the group's 24 by 28 size has to be carried over
    // by hand.
    ttf->setPosition(CCPoint(12, 2));
    ttf->setFontName("Sans");
    ttf->setFontSize(12);
    ttf->setString(("L" + std::to_string(i)).c_str());
    group->addChild(ttf);

    CCLabelBMFont* bm = CCLabelBMFont::create();
    bm->setFntFile("digits.fnt");
    bm->setString(std::to_string(i % 1000).c_str());
    group->addChild(bm);

    CCLayerColor* layer = CCLayerColor::create();
    layer->setContentSize(CCSize(24, 4));
    layer->setColor(ccc3(10, 20, 30));
    layer->setOpacity(128);
    group->addChild(layer);

    CCMenu* menu = CCMenu::create();
    menu->setPosition(CCPoint(0, 0));
    CCMenuItemImage* item = CCMenuItemImage::create();
    item->setPosition(CCPoint(4, 4));
    item->setNormalSpriteFrame(frames->spriteFrameByName("button.png"));
    item->setSelectedSpriteFrame(frames->spriteFrameByName("button.png"));
    // Bound directly, where the loaded tree gets its handler through the panel's
    // resolveMenuItemSelector.
    item->setHandler(panel, CC_MENU_HANDLER(Panel::onTap));
    menu->addChild(item);
    group->addChild(menu);

    CCNode* badge = CCNode::create();
    CCSprite* badgeSprite = CCSprite::create();
    badgeSprite->setDisplayFrame(frames->spriteFrameByName("icon.png"));
    badgeSprite->setOpacity(200);
    badge->addChild(badgeSprite);
    // The position goes on the nested root itself, as the file sets it on the CCBFile entry, so no
    // extra wrapper node is made here.
    badge->setPosition(CCPoint(2, 2));
    group->addChild(badge);
    return group;
}

CCNode* buildInCode(Panel* panel)
{
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    // Has to come before the groups, whose spriteFrameByName calls rely on it. It is inside the
    // timed span, as the sheet's name is also part of the layout being loaded.
    frames->addSpriteFramesWithFile("ui.plist");
    CCLayer* root = CCLayer::create();
    root->setContentSize(CCSize(480, 320));
    for (int i = 0; i < kGroups; ++i)
        root->addChild(buildGroupInCode(i, panel, frames));
    // Counterpart of the lone CCNode that closes the children list in the JSON.
    root->addChild(CCNode::create());
    return root;
}

// Counts the node itself plus everything below it, so a leaf gives 1 and a badge with its sprite
// gives 2. Children that labels and menu items create for themselves count too, which is why the
// result can exceed the record count.
unsigned countNodes(CCNode* node)
{
    unsigned count = 1;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(node->getChildren(), child)
    {
        count += countNodes(static_cast<CCNode*>(child));
    }
    return count;
}

}  // namespace

int main()
{
    benchsupport::HeadlessApplication application;
    if (!benchsupport::openHeadlessContext("bench_layout", false))
        return 1;

    fixtures::TempDir dir;
    // Lets the layout and the code name their resources by bare file name, such as "ui.plist".
    CCFileUtilsDesktop::setResourceRoot(dir.path());
    fixtures::writePng(
        dir.file("ui.png"), fixtures::Image::solid(64, 64, fixtures::Rgba {200, 100, 50, 255}));
    fixtures::SheetFrame icon, button;
    icon.name = "icon.png";
    icon.width = icon.height = 16;
    button.name = "button.png";
    button.x = 16;
    button.width = 32;
    button.height = 16;
    fixtures::writePlist(dir.file("ui.plist"), fixtures::spriteSheet(2, {icon, button}, "ui.png"));
    // The font has digits only, so the bitmap label shows just the group number, without the "L"
    // of the system-font label.
    fixtures::writeBitmapFont(dir.path(), "digits.fnt", fixtures::gridFont("0123456789", 6, 8, 7, 10));

    std::string json = R"({"sequences": [{"name": "pulse", "id": 0, "duration": 1}],
        "root": {"class": "CCLayer", "properties": [{"type": "Size", "name": "contentSize", "value": [480, 320]}],
        "children": [)";
    for (int i = 0; i < kGroups; ++i)
        json += groupJson(i) + ",";
    // Also closes the list validly: each group is followed by a comma, and JSON allows none before
    // the bracket.
    json += R"({"class": "CCNode"}]}})";
    std::string error;
    // The second file is not tried when the first fails, so the message printed belongs to the one
    // that failed.
    if (!layoutwriter::writeLayoutFile(json, dir.file("panel.ccbi"), &error) ||
        !layoutwriter::writeLayoutFile(kBadgeJson, dir.file("badge.ccbi"), &error)) {
        std::fprintf(stderr, "layout writer: %s\n", error.c_str());
        return 1;
    }

    Panel* panel = new Panel();
    CCAutoreleasePoolStack* pools = CCAutoreleasePoolStack::sharedPoolStack();
    std::vector<double> loadMs, codeMs;
    // Every group is nine records (the nested file's two included).
    const unsigned records = kGroups * 9 + 2;
    unsigned loadedNodes = 0, codeNodes = 0;
    for (int run = 0; run < kWarmUp + kRuns; ++run) {
        // Alternate, so both meet the same load on the machine.
        Clock::time_point start = Clock::now();
        CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::sharedLoaderLibrary());
        CCNode* loaded = reader->loadCcbiFile("panel.ccbi", panel, CCSize(480, 320));
        // Released inside the timed span, so the cost of making and dropping a reader counts as
        // load time. The tree is still used afterwards, held by the autorelease pool.
        reader->release();
        const double load = millisecondsSince(start);
        if (!loaded) {
            std::fprintf(stderr, "the layout did not load\n");
            return 1;
        }
        // Counting has to come before the pop, which may free the tree, and after the clock is
        // read, so that it costs the load nothing.
        loadedNodes = countNodes(loaded);
        // Frees the loaded tree outside both timed spans, so the build in code does not pay for
        // it.
        pools->popPool();

        start = Clock::now();
        CCNode* built = buildInCode(panel);
        const double code = millisecondsSince(start);
        codeNodes = countNodes(built);
        pools->popPool();
        if (run >= kWarmUp) {
            loadMs.push_back(load);
            codeMs.push_back(code);
        }
    }
    const double load = median(loadMs), code = median(codeMs);
    // A ratio of the two medians, not a median of the per-run ratios.
    const double ratio = load / code;
    std::printf(
        "layout records %u (nodes in the tree with label glyphs and item images %u, built in code %u)\n",
        records, loadedNodes, codeNodes);
    std::printf("%12s %12s %14s %8s\n", "load ms", "code ms", "load us/node", "ratio");
    std::printf("%12.3f %12.3f %14.3f %8.3f\n", load, code, load * 1000.0 / records, ratio);
    // Speed alone is not enough: 6 ms against 4 ms gives 1.5 and passes, but with trees of
    // different sizes the line still says missed. The exit code is 0 either way.
    std::printf(
        "target: load / code <= 1.5: %s\n", ratio <= 1.5 && loadedNodes == codeNodes ? "met" : "missed");
    panel->release();
    // _Exit does not flush stdio, so without this the figures could be lost when the output goes
    // to a pipe or a file.
    std::fflush(stdout);
    std::_Exit(0);
}
