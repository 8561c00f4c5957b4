// A writer-made layout file of about 2,000 nodes (sprites, both labels,
// colour layers, menus with image items, nested files and a timeline),
// loaded again and again, against the same tree built in code through the
// same classes with the same values. Prints the median load and build times,
// the load time per node and their ratio (target: load / code <= 1.5).
//
// Then a screen of 500 sprites whose timeline moves, fades, tints, turns and
// scales every one of them with easing, played frame by frame, against the
// same tree running the same actions built in code. Prints the median frame
// times (actions stepped, tree drawn) and their ratio (target: <= 1.2).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include "engine/actions/CCActionEase.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCBReader.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScheduler.h"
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

constexpr int kGroups = 222;  // nine records each, plus the root and one more
constexpr int kWarmUp = 3;
constexpr int kRuns = 15;

using Clock = std::chrono::steady_clock;

class BenchApplication : public CCApplication {
public:
    bool didFinishLaunching() override { return true; }
    void didEnterBackground() override { }
    void willEnterForeground() override { }
};

// The owner resolves the menu items' handler, as a panel does.
class Panel : public CCObject, public CCBSelectorResolver {
public:
    void onTap(CCObject*) { }
    CCMenuHandler resolveMenuItemSelector(CCObject*, const char* name) override
    {
        return name[0] == 'o' ? CC_MENU_HANDLER(Panel::onTap) : nullptr;
    }
    ControlHandler resolveControlSelector(CCObject*, const char*) override { return nullptr; }
};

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
    const double x = (i % 20) * 24, y = (i / 20) * 28;
    std::string timeline;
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
    item->setHandler(panel, CC_MENU_HANDLER(Panel::onTap));
    menu->addChild(item);
    group->addChild(menu);

    CCNode* badge = CCNode::create();
    CCSprite* badgeSprite = CCSprite::create();
    badgeSprite->setDisplayFrame(frames->spriteFrameByName("icon.png"));
    badgeSprite->setOpacity(200);
    badge->addChild(badgeSprite);
    badge->setPosition(CCPoint(2, 2));
    group->addChild(badge);
    return group;
}

CCNode* buildInCode(Panel* panel)
{
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    frames->addSpriteFramesWithFile("ui.plist");
    CCLayer* root = CCLayer::create();
    root->setContentSize(CCSize(480, 320));
    for (int i = 0; i < kGroups; ++i)
        root->addChild(buildGroupInCode(i, panel, frames));
    root->addChild(CCNode::create());
    return root;
}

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

double millisecondsSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

constexpr int kAnimated = 500;
constexpr int kTimelineRounds = 6;
constexpr int kFramesPerRound = 60;
constexpr float kFrameDelta = 1.0f / 60.0f;

CCPoint animatedPosition(int i)
{
    return CCPoint(10.0f + (i % 25) * 18.0f, 10.0f + (i / 25) * 15.0f);
}

// Each sprite: a move out and back (ease-out, then linear), a fade, a tint,
// a quarter turn and a swell (elastic-out, then back-in) over four seconds.
std::string animatedSpriteJson(int i)
{
    const CCPoint p = animatedPosition(i);
    const std::string x = num(p.x), y = num(p.y), x2 = num(p.x + 20);
    return R"({"class": "CCSprite", "timelines": [{"sequence": 0, "properties": [
        {"name": "position", "type": "Position", "keyframes": [
          {"time": 0, "easing": "out", "option": 2, "value": [)" +
        x + ", " + y + R"(]}, {"time": 2, "value": [)" + x2 + ", " + y + R"(]}, {"time": 4, "value": [)" + x +
        ", " + y + R"(]}]},
        {"name": "opacity", "type": "Byte", "keyframes": [{"time": 0, "value": 255}, {"time": 4, "value": 128}]},
        {"name": "color", "type": "Color3", "keyframes": [
          {"time": 0, "value": [255, 255, 255]}, {"time": 4, "value": [255, 0, 0]}]},
        {"name": "rotation", "type": "Degrees", "keyframes": [{"time": 0, "value": 0}, {"time": 4, "value": 90}]},
        {"name": "scale", "type": "ScaleLock", "keyframes": [
          {"time": 0, "easing": "elasticOut", "option": 0.3, "value": [1, 1]},
          {"time": 2, "easing": "backIn", "value": [1.5, 1.5]}, {"time": 4, "value": [1, 1]}]}]}],
      "properties": [
        {"type": "Position", "name": "position", "value": [)" +
        x + ", " + y + R"(]},
        {"type": "SpriteFrame", "name": "displayFrame", "value": ["ui.plist", "icon.png"]}]})";
}

CCNode* buildAnimatedInCode()
{
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    CCLayer* root = CCLayer::create();
    root->setContentSize(CCSize(480, 320));
    for (int i = 0; i < kAnimated; ++i) {
        CCSprite* sprite = CCSprite::create();
        sprite->setPosition(animatedPosition(i));
        sprite->setDisplayFrame(frames->spriteFrameByName("icon.png"));
        root->addChild(sprite);
    }
    return root;
}

// The same actions as the timeline, built the way a screen would in code.
void runActionsInCode(CCNode* root)
{
    for (int i = 0; i < kAnimated; ++i) {
        CCSprite* sprite = static_cast<CCSprite*>(root->getChildren()->objectAtIndex(i));
        const CCPoint p = animatedPosition(i);
        sprite->setPosition(p);
        sprite->setOpacity(255);
        sprite->setColor(ccc3(255, 255, 255));
        sprite->setRotation(0);
        sprite->setScale(1);
        sprite->runAction(CCSequence::createWithTwoActions(
            CCEaseOut::create(CCMoveTo::create(2, CCPoint(p.x + 20, p.y)), 2), CCMoveTo::create(2, p)));
        sprite->runAction(CCFadeTo::create(4, 128));
        sprite->runAction(CCTintTo::create(4, 255, 0, 0));
        sprite->runAction(CCRotateTo::create(4, 90));
        sprite->runAction(
            CCSequence::createWithTwoActions(CCEaseElasticOut::create(CCScaleTo::create(2, 1.5f, 1.5f), 0.3f),
                CCEaseBackIn::create(CCScaleTo::create(2, 1, 1))));
    }
}

// One frame: the actions stepped, the tree drawn and the drawing finished.
double timedFrame(CCNode* root)
{
    const Clock::time_point start = Clock::now();
    CCDirector::sharedDirector()->getScheduler()->update(kFrameDelta);
    glClear(GL_COLOR_BUFFER_BIT);
    kmGLPushMatrix();
    root->visit();
    kmGLPopMatrix();
    unsigned char pixel[4];
    glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return millisecondsSince(start);
}

// Frame times of the timeline against the same actions in code; false when
// the screen does not load.
bool benchTimeline(fixtures::TempDir& dir)
{
    std::string json = R"({"sequences": [{"name": "swell", "id": 0, "duration": 4}],
        "root": {"class": "CCLayer", "properties": [{"type": "Size", "name": "contentSize", "value": [480, 320]}],
        "children": [)";
    for (int i = 0; i < kAnimated; ++i)
        json += (i ? "," : "") + animatedSpriteJson(i);
    json += "]}}";
    std::string error;
    if (!layoutwriter::writeLayoutFile(json, dir.file("timeline.ccbi"), &error)) {
        std::fprintf(stderr, "layout writer: %s\n", error.c_str());
        return false;
    }
    CCBAnimationManager* manager = nullptr;
    CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::sharedLoaderLibrary());
    CCNode* loaded = reader->loadCcbiFile("timeline.ccbi", nullptr, CCSize(480, 320), &manager);
    if (!loaded || !manager) {
        std::fprintf(stderr, "the timeline screen did not load\n");
        return false;
    }
    loaded->retain();
    manager->retain();
    reader->release();
    CCNode* coded = buildAnimatedInCode();
    coded->retain();
    // On the stage, so their actions run.
    loaded->onSceneEnter();
    coded->onSceneEnter();
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();

    CCActionManager* actions = CCDirector::sharedDirector()->getActionManager();
    std::vector<double> timelineMs, codeMs;
    for (int round = 0; round < kTimelineRounds; ++round) {
        // Alternate, so both meet the same load on the machine; the first
        // round warms up.
        manager->playSequenceNamed("swell");
        for (int frame = 0; frame < kFramesPerRound; ++frame) {
            const double ms = timedFrame(loaded);
            if (round > 0)
                timelineMs.push_back(ms);
        }
        actions->removeAllActions();
        runActionsInCode(coded);
        for (int frame = 0; frame < kFramesPerRound; ++frame) {
            const double ms = timedFrame(coded);
            if (round > 0)
                codeMs.push_back(ms);
        }
        actions->removeAllActions();
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }
    const double timeline = median(timelineMs), code = median(codeMs);
    const double ratio = timeline / code;
    std::printf(
        "\ntimeline on %d sprites (5 animated properties each), frame = actions stepped + tree drawn\n",
        kAnimated);
    std::printf("%12s %12s %8s\n", "timeline ms", "code ms", "ratio");
    std::printf("%12.3f %12.3f %8.3f\n", timeline, code, ratio);
    std::printf("target: timeline / code <= 1.2: %s\n", ratio <= 1.2 ? "met" : "missed");
    loaded->onSceneExit();
    coded->onSceneExit();
    manager->release();
    loaded->release();
    coded->release();
    return true;
}

}  // namespace

int main()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    BenchApplication application;
    CCWindowConfig config;
    config.title = "bench_layout";
    config.headless = 1;
    CCDesktopWindow* window = CCDesktopWindow::create(config);
    if (!window || !window->makeCurrent()) {
        std::fprintf(stderr, "no headless GL context\n");
        return 1;
    }
    CCDirector::sharedDirector()->setOpenGLView(CCEGLView::sharedGLView());

    fixtures::TempDir dir;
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
    fixtures::writeBitmapFont(dir.path(), "digits.fnt", fixtures::gridFont("0123456789", 6, 8, 7, 10));

    std::string json = R"({"sequences": [{"name": "pulse", "id": 0, "duration": 1}],
        "root": {"class": "CCLayer", "properties": [{"type": "Size", "name": "contentSize", "value": [480, 320]}],
        "children": [)";
    for (int i = 0; i < kGroups; ++i)
        json += groupJson(i) + ",";
    json += R"({"class": "CCNode"}]}})";
    std::string error;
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
        reader->release();
        const double load = millisecondsSince(start);
        if (!loaded) {
            std::fprintf(stderr, "the layout did not load\n");
            return 1;
        }
        loadedNodes = countNodes(loaded);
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
    const double ratio = load / code;
    std::printf(
        "layout records %u (nodes in the tree with label glyphs and item images %u, built in code %u)\n",
        records, loadedNodes, codeNodes);
    std::printf("%12s %12s %14s %8s\n", "load ms", "code ms", "load us/node", "ratio");
    std::printf("%12.3f %12.3f %14.3f %8.3f\n", load, code, load * 1000.0 / records, ratio);
    std::printf(
        "target: load / code <= 1.5: %s\n", ratio <= 1.5 && loadedNodes == codeNodes ? "met" : "missed");
    panel->release();
    std::fflush(stdout);
    if (!benchTimeline(dir))
        return 1;
    std::fflush(stdout);
    std::_Exit(0);
}
