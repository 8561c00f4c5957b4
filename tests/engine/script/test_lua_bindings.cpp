// Engine classes driven from Lua scripts: menus whose Lua tap handlers hear
// taps, sprites from image files, action sequences, the audio front and the
// settings store. Frames are stepped by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCSet.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCTouch.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/SimpleAudioEngine.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/script/CCLuaEngine.h"
#include "engine/script/tolua_fix.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "support/lua_fixture.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Images.h"

using namespace engine;

namespace {

// An installed Lua engine, a running scene known to Lua as "scene", the
// fixture folder known as "dir" and also used as the writable folder.
class LuaBindingsTest : public vmtest::LuaSceneTest {
protected:
    // The base fixture goes first, since the steps after it need its Lua state and director. The
    // member dir already exists by now, so its path can be handed to both C++ and Lua.
    void SetUp() override
    {
        LuaSceneTest::SetUp();
        // A fatal assertion inside the base SetUp returns from that function alone, so the failure
        // has to be checked here before the engine is used.
        if (HasFatalFailure())
            return;
        // The settings test writes through the shared store, so the writable folder is pointed at
        // the temporary one before a test body runs.
        CCFileUtilsDesktop::setWritablePath(dir.path());
        scene = runScene();
        setGlobal("dir", dir.path());
    }
    // The script side is torn down before the shared caches are dropped. The caches and the
    // settings store are process-wide, so purging them keeps frames, textures and values of one
    // test out of the next.
    void TearDown() override
    {
        LuaSceneTest::TearDown();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        CCUserDefault::purgeSharedUserDefault();
        // The temporary folder goes with the fixture object after this method, so the path must
        // not go on pointing into it.
        CCFileUtilsDesktop::setWritablePath("");
    }

    // Reads the global array from index 1 up to the first element that is not a number, so {13,
    // 11, nil} gives 13 and 11. A global that is missing or not a table gives an empty vector,
    // because the loop condition fails at once.
    std::vector<double> numbers(const char* name)
    {
        std::vector<double> out;
        lua_getglobal(L, name);
        for (int i = 1; lua_istable(L, -1); ++i) {
            lua_rawgeti(L, -1, i);
            const bool isNumber = lua_isnumber(L, -1);
            if (isNumber)
                out.push_back(lua_tonumber(L, -1));
            // The element is popped before the break is decided, so on either way out the table is
            // back on top, where the loop condition and the last pop expect it.
            lua_pop(L, 1);
            if (!isNumber)
                break;
        }
        lua_pop(L, 1);
        return out;
    }

    // A touch that goes down and up at a GL point, through the dispatcher.
    void tap(const CCPoint& gl)
    {
        // One touch object serves both phases, with no move between them, so it ends exactly where
        // it began.
        CCTouch* touch = new CCTouch();
        // Touch positions are given in view coordinates, where y grows downwards, so the GL height
        // is turned round. In a window 320 high, a GL y of 40 becomes 280.
        touch->setTouchInfo(1, gl.x, director->getWinSize().height - gl.y);
        CCSet* set = new CCSet();
        set->addObject(touch);
        director->getTouchDispatcher()->dispatchTouchesBegan(set, nullptr);
        director->getTouchDispatcher()->dispatchTouchesEnded(set, nullptr);
        // Gives back the references that came with new; nothing here uses the set or the touch
        // afterwards.
        set->release();
        touch->release();
    }

    // Writes a one-colour image into the fixture folder and returns its path. The check is an
    // EXPECT because a fatal assertion cannot be used in a function that returns a value.
    std::string png(const char* name, int width, int height, fixtures::Rgba colour)
    {
        const std::string path = dir.file(name);
        EXPECT_TRUE(fixtures::writePng(path, fixtures::Image::solid(width, height, colour)));
        return path;
    }

    // As a member it outlives SetUp, the test body and TearDown, so files written by a test stay
    // readable throughout.
    fixtures::TempDir dir;
    CCScene* scene = nullptr;
};

}  // namespace

// Follows a tap handler through its life: registered, replaced, unregistered and wrongly given.
// The global list taps grows over the whole test, so each expectation repeats the earlier entries
// and would also show a stray call.
TEST_F(LuaBindingsTest, MenuItemsMadeInLuaHandTheirTagToTheirLuaTapHandler)
{
    png("button.png", 40, 20, {200, 40, 40, 255});
    // The items are kept in the global byTag because later chunks change them, and a local of this
    // chunk would be out of their reach.
    run("taps = {}\n"
        "local function onTap(tag) table.insert(taps, tag) end\n"
        "local items = CCArray:create()\n"
        "byTag = {}\n"
        "for tag = 11, 13 do\n"
        "    local item = CCMenuItemImage:create(dir .. '/button.png', dir .. '/button.png')\n"
        "    item:setTag(tag)\n"
        "    item:registerScriptTapHandler(onTap)\n"
        "    items:addObject(item)\n"
        "    byTag[tag] = item\n"
        "end\n"
        "menu = CCMenu:createWithArray(items)\n"
        "menu:alignItemsHorizontallyWithPadding(10)\n"
        "menu:setTag(1)\n"
        "scene:addChild(menu)\n");
    frame();
    CCMenu* menu = dynamic_cast<CCMenu*>(scene->getChildByTag(1));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->getChildrenCount(), 3u);
    auto item = [&](int tag) { return static_cast<CCMenuItem*>(menu->getChildByTag(tag)); };
    // Item positions are relative to the menu, while a tap needs a point in the world, hence the
    // conversion.
    auto centreOf = [&](int tag) { return menu->convertToWorldSpace(item(tag)->getPosition()); };

    // Item 13 is reached through the touch dispatcher and item 11 by a direct activate, so both
    // routes must hand over the item's own tag. Going from 13 to 11 also differs from the order of
    // creation.
    tap(centreOf(13));
    item(11)->activate();
    EXPECT_EQ(numbers("taps"), (std::vector<double> {13, 11}));

    // Items disabled or stripped of their handler from Lua stay silent; a
    // handler given again is a new function id and the old ones are freed.
    const int replaced = item(13)->getScriptTapHandler();
    // Both ids are read before the next chunk runs, because afterwards the items no longer report
    // them: item 11 gives 0 and item 13 a newer id.
    const int dropped = item(11)->getScriptTapHandler();
    run("byTag[12]:setEnabled(false)\n"
        "byTag[11]:unregisterScriptTapHandler()\n"
        "byTag[13]:registerScriptTapHandler(function(tag) table.insert(taps, tag * 10) end)\n");
    EXPECT_EQ(item(11)->getScriptTapHandler(), 0);
    EXPECT_GT(item(13)->getScriptTapHandler(), replaced);
    for (int released : {replaced, dropped}) {
        // The lookup pushes a value in either case, nil for an id that is no longer stored, so
        // each pass has to pop one.
        toluafixGetFunctionByRefid(L, released);
        EXPECT_TRUE(lua_isnil(L, -1)) << "handler " << released << " is still stored";
        lua_pop(L, 1);
    }
    // Of these three attempts one reaches Lua: item 12 is disabled, item 11 has no handler, and
    // item 13 now runs the new function, which adds 13 * 10 = 130.
    tap(centreOf(12));
    item(11)->activate();
    tap(centreOf(13));
    EXPECT_EQ(numbers("taps"), (std::vector<double> {13, 11, 130}));

    // A handler that is not a function is a script error, not a crash.
    EXPECT_EQ(engine->runScriptString("byTag[13]:registerScriptTapHandler(5)"), 1);
    // The refused registration must leave the earlier handler in place, so this tap adds a second
    // 130.
    tap(centreOf(13));
    EXPECT_EQ(numbers("taps"), (std::vector<double> {13, 11, 130, 130}));
}

// Sets a sprite up in Lua and checks it from C++, then goes the other way, so both sides must be
// looking at the same object.
TEST_F(LuaBindingsTest, SpritesFromImageFilesAreSetUpFromLua)
{
    png("box.png", 8, 4, {10, 200, 30, 255});
    // The sprite is local to the chunk, so its tag is the way C++ finds it again. The frame takes
    // a 4 x 4 piece of the 8 x 4 image, which lets the test tell a frame's size from its texture's
    // size.
    run("local sprite = CCSprite:create(dir .. '/box.png')\n"
        "sprite:setTag(21)\n"
        "sprite:setPosition(30, 40)\n"
        "sprite:setOpacity(128)\n"
        "sprite:setColor(ccc3(255, 128, 0))\n"
        "sprite:setFlipX(true)\n"
        "scene:addChild(sprite, 2)\n"
        "missing = CCSprite:create(dir .. '/missing.png')\n"
        "local texture = sprite:getTexture()\n"
        "textureSize = { texture:getPixelsWide(), texture:getPixelsHigh() }\n"
        "local frame = CCSpriteFrame:createWithTexture(texture, CCRect(0, 0, 4, 4))\n"
        "CCSpriteFrameCache:sharedSpriteFrameCache():addSpriteFrame(frame, 'left half')\n"
        "local half = CCSprite:createWithSpriteFrameName('left half')\n"
        "halfSize = { half:getContentSize().width, half:getContentSize().height }\n"
        "sameTexture = half:getTexture() == texture\n");
    frame();

    // The cast gives null both when there is no child with tag 21 and when that child is not a
    // sprite, so one assertion covers both.
    CCSprite* sprite = dynamic_cast<CCSprite*>(scene->getChildByTag(21));
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->getPosition().equals(CCPoint(30, 40)));
    EXPECT_EQ(sprite->getZOrder(), 2);
    EXPECT_EQ(sprite->getOpacity(), 128);
    EXPECT_EQ(sprite->getColor().r, 255);
    EXPECT_EQ(sprite->getColor().g, 128);
    EXPECT_EQ(sprite->getColor().b, 0);
    EXPECT_TRUE(sprite->isFlipX());
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(8, 4)));
    EXPECT_EQ(numbers("textureSize"), (std::vector<double> {8, 4}));
    EXPECT_EQ(numbers("halfSize"), (std::vector<double> {4, 4}));
    EXPECT_EQ(text("sameTexture"), "true");
    EXPECT_EQ(text("missing"), "nil");

    // What C++ changes, Lua reads; a child comes back as a node until cast.
    sprite->setPosition(CCPoint(5, 6));
    sprite->setOpacity(17);
    EXPECT_EQ(number("scene:getChildByTag(21):getPositionX()"), 5);
    // getOpacity is not a plain node method, so the returned child is cast to the sprite type
    // first; getPositionX above works without a cast.
    EXPECT_EQ(number("tolua.cast(scene:getChildByTag(21), 'CCSprite'):getOpacity()"), 17);
}

// Each step of the sequence leaves its own trace, so the final state shows whether all of them ran
// and in the right order.
TEST_F(LuaBindingsTest, SequencesBuiltInLuaRunStepByStepToTheirEndValues)
{
    png("dot.png", 2, 2, {255, 255, 255, 255});
    // The move by starts where the move to ended, so only a sequence ends
    // at (60, 40); the eased scale still ends at its own value.
    run("done = {}\n"
        "local sprite = CCSprite:create(dir .. '/dot.png')\n"
        "sprite:setTag(31)\n"
        "scene:addChild(sprite)\n"
        "local steps = CCArray:create()\n"
        "steps:addObject(CCMoveTo:create(0.1, ccp(50, 60)))\n"
        "steps:addObject(CCMoveBy:create(0.1, ccp(10, -20)))\n"
        "steps:addObject(CCSpawn:createWithTwoActions(CCFadeTo:create(0.1, 64),\n"
        "                                             CCEaseIn:create(CCScaleTo:create(0.1, 3), 2)))\n"
        "steps:addObject(CCHide:create())\n"
        "steps:addObject(CCCallFunc:create(function() table.insert(done, sprite:getPositionX()) end))\n"
        "sprite:runAction(CCSequence:create(steps))\n");
    CCNode* sprite = scene->getChildByTag(31);
    ASSERT_NE(sprite, nullptr);
    // After a single frame the first move is still under way, so neither the hide nor the callback
    // at the end may have taken effect.
    frame();
    EXPECT_TRUE(numbers("done").empty());
    EXPECT_TRUE(sprite->isVisible());

    // The three timed steps last 0.1 s each, 0.3 s in all. At 1/60 s a frame that is 18 frames, so
    // 30 leave room for the instant steps at the end.
    for (int i = 0; i < 30; ++i)
        frame();
    EXPECT_NEAR(sprite->getPosition().x, 60, 1e-3);
    EXPECT_NEAR(sprite->getPosition().y, 40, 1e-3);
    EXPECT_EQ(static_cast<CCSprite*>(sprite)->getOpacity(), 64);
    EXPECT_FLOAT_EQ(sprite->getScale(), 3);
    EXPECT_FALSE(sprite->isVisible());
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
    // A single entry shows that the callback ran once, and its value of 60 that it ran after both
    // moves.
    EXPECT_EQ(numbers("done"), (std::vector<double> {60}));
}

TEST_F(LuaBindingsTest, AudioVolumesSetFromLuaAreClamped)
{
    struct Case {
        const char* volume;
        float expected;
    };
    // Values above 1 come back as 1 and values below 0 as 0. In Lua 0 / 0 is not a number and
    // fails every comparison, so it needs its own case; the expected result is full volume.
    const Case cases[] = {{"0.25", 0.25f}, {"1.5", 1.0f}, {"-0.2", 0.0f}, {"0 / 0", 1.0f}, {"1", 1.0f}};
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    for (const Case& c : cases) {
        // The volume is pasted into the script as source text, so Lua itself evaluates an
        // expression such as 0 / 0.
        run(std::string("local audio = SimpleAudioEngine:sharedEngine()\n") +
            "audio:setBackgroundMusicVolume(" + c.volume +
            ")\n"
            "audio:setEffectsVolume(" +
            c.volume + ")\n");
        EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), c.expected) << c.volume;
        EXPECT_FLOAT_EQ(audio->getEffectsVolume(), c.expected) << c.volume;
        EXPECT_FLOAT_EQ(number("SimpleAudioEngine:sharedEngine():getEffectsVolume()"), c.expected)
            << c.volume;
    }
}

TEST_F(LuaBindingsTest, UserDefaultsWrittenFromLuaSurviveAReload)
{
    // Stores one value of each supported type. The result of flush goes into a global, as it is
    // the sign that the values were written out.
    run("local store = CCUserDefault:sharedUserDefault()\n"
        "store:setBoolForKey('sound', true)\n"
        "store:setIntegerForKey('level', -42)\n"
        "store:setFloatForKey('speed', 1.5)\n"
        "store:setDoubleForKey('ratio', 0.125)\n"
        "store:setStringForKey('name', 'hanzo')\n"
        "flushed = store:flush()\n");
    EXPECT_EQ(text("flushed"), "true");

    // A fresh store reads the file back.
    CCUserDefault::purgeSharedUserDefault();
    CCUserDefault* store = CCUserDefault::sharedUserDefault();
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->getBoolForKey("sound"));
    EXPECT_EQ(store->getIntegerForKey("level"), -42);
    EXPECT_EQ(store->getStringForKey("name"), "hanzo");

    struct Case {
        const char* expression;
        const char* expected;
    };
    // The last four rows ask for a key that was not stored: a default given in the call comes back
    // as it is, as 7 does, and without one the result is false or an empty string.
    const Case cases[] = {
        {"getBoolForKey('sound')", "true"},
        {"getIntegerForKey('level')", "-42"},
        {"getFloatForKey('speed')", "1.5"},
        {"getDoubleForKey('ratio')", "0.125"},
        {"getStringForKey('name')", "hanzo"},
        {"getIntegerForKey('absent', 7)", "7"},
        {"getBoolForKey('absent')", "false"},
        {"getStringForKey('absent')", ""},
        {"getStringForKey('absent', 'fallback')", "fallback"},
    };
    // Results are compared as text. The fractions 1.5 and 0.125 are exact in binary, so no
    // rounding digits can appear in them.
    for (const Case& c : cases)
        EXPECT_EQ(text(std::string("CCUserDefault:sharedUserDefault():") + c.expression), c.expected)
            << c.expression;
}

TEST_F(LuaBindingsTest, AnimationsAndTransitionsStartedFromLuaPlayOut)
{
    // Left half red, right half blue: the frames are the two halves.
    ASSERT_TRUE(fixtures::writePng(dir.file("strip.png"),
        fixtures::Image::quadrants(
            4, 2, {255, 0, 0, 255}, {0, 0, 255, 255}, {255, 0, 0, 255}, {0, 0, 255, 255})));
    // The sprite is left in a global on purpose: the end of the test uses that handle once the
    // scene is gone. Two frames of 0.1 s give the duration of 0.2 s checked below.
    run("local texture = CCTextureCache:sharedTextureCache():addImage(dir .. '/strip.png')\n"
        "local frames = CCArray:create()\n"
        "frames:addObject(CCSpriteFrame:createWithTexture(texture, CCRect(0, 0, 2, 2)))\n"
        "frames:addObject(CCSpriteFrame:createWithTexture(texture, CCRect(2, 0, 2, 2)))\n"
        "CCAnimationCache:sharedAnimationCache():addAnimation(\n"
        "    CCAnimation:createWithSpriteFrames(frames, 0.1), 'blink')\n"
        "local animation = CCAnimationCache:sharedAnimationCache():animationByName('blink')\n"
        "duration = animation:getDuration()\n"
        "sprite = CCSprite:createWithSpriteFrame(frames:objectAtIndex(0))\n"
        "sprite:setTag(41)\n"
        "scene:addChild(sprite)\n"
        "sprite:runAction(CCAnimate:create(animation))\n");
    EXPECT_NEAR(number("duration"), 0.2, 1e-6);
    CCSprite* sprite = dynamic_cast<CCSprite*>(scene->getChildByTag(41));
    ASSERT_NE(sprite, nullptr);
    frame();
    // The left edge of the texture rectangle tells which frame is showing: 0 for the first half, 2
    // for the second.
    EXPECT_FLOAT_EQ(sprite->getTextureRect().origin.x, 0);
    // With the frame above this makes 16 steps of 1/60 s, about 0.27 s, which is past the 0.2 s of
    // the animation. The sprite then stays on its last frame.
    for (int i = 0; i < 15; ++i)
        frame();
    EXPECT_FLOAT_EQ(sprite->getTextureRect().origin.x, 2);
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);

    // A fade hands the window over to the next scene once its time is up.
    run("local nextScene = CCScene:create()\n"
        "nextScene:setTag(77)\n"
        "CCDirector:sharedDirector():replaceScene(CCTransitionFade:create(0.2, nextScene, ccc3(0, 0, 0)))\n");
    frame();
    ASSERT_NE(director->getRunningScene(), nullptr);
    // While the fade lasts, the running scene is the transition itself and not yet the scene with
    // tag 77.
    EXPECT_TRUE(director->getRunningScene()->isTransitionScene());
    // Twenty frames are about 0.33 s, more than the 0.2 s the fade takes.
    for (int i = 0; i < 20; ++i)
        frame();
    ASSERT_NE(director->getRunningScene(), nullptr);
    EXPECT_EQ(director->getRunningScene()->getTag(), 77);
    // The old scene went with its sprite: Lua's handle to it is dead.
    EXPECT_EQ(engine->runScriptString("sprite:getParent()"), 1);
}

TEST_F(LuaBindingsTest, LabelsAndProgressTimersFromLua)
{
    // Character map of 8 x 8 cells for '0' to '9'.
    ASSERT_TRUE(
        fixtures::writePng(dir.file("digits.png"), fixtures::Image::solid(80, 8, {255, 255, 255, 255})));
    // Each cell is 8 wide, so '123' measures 3 * 8 = 24 and '12345' measures 40. The percentages
    // 150 and -5 lie outside the range and come back as 100 and 0.
    run("local ttf = CCLabelTTF:create('Score', 'Sans', 24)\n"
        "ttf:setString('Score 10')\n"
        "ttfText = ttf:getString()\n"
        "ttfWidth = ttf:getContentSize().width\n"
        "local atlas = CCLabelAtlas:create('123', dir .. '/digits.png', 8, 8, string.byte('0'))\n"
        "atlasWidth = atlas:getContentSize().width\n"
        "atlas:setString('12345')\n"
        "atlasText = atlas:getString()\n"
        "atlasWidthAfter = atlas:getContentSize().width\n"
        "noFont = CCLabelBMFont:create('x', dir .. '/missing.fnt')\n"
        "local timer = CCProgressTimer:create(CCSprite:create(dir .. '/digits.png'))\n"
        "timer:setType(kCCProgressTimerTypeBar)\n"
        "percentages = {}\n"
        "for _, p in ipairs({40, 150, -5}) do\n"
        "    timer:setPercentage(p)\n"
        "    table.insert(percentages, timer:getPercentage())\n"
        "end\n"
        "timerType = timer:getType()\n");
    EXPECT_EQ(text("ttfText"), "Score 10");
    // The exact width depends on the font used, so the test asks just for a label that is not
    // empty.
    EXPECT_GT(number("ttfWidth"), 0);
    EXPECT_EQ(number("atlasWidth"), 24);
    EXPECT_EQ(text("atlasText"), "12345");
    EXPECT_EQ(number("atlasWidthAfter"), 40);
    EXPECT_EQ(text("noFont"), "nil");
    EXPECT_EQ(numbers("percentages"), (std::vector<double> {40, 100, 0}));
    EXPECT_EQ(number("timerType"), kCCProgressTimerTypeBar);
}

TEST_F(LuaBindingsTest, CompositesAndEasingsGivenNoActionAreNil)
{
    // A script that passes nil where an action belongs gets nil back, not a
    // crash of the whole program.
    const char* const calls[] = {
        "CCRepeat:create(nil, 3)",
        "CCRepeatForever:create(nil)",
        "CCReverseTime:create(nil)",
        "CCTargetedAction:create(scene, nil)",
        "CCSequence:createWithTwoActions(nil, CCDelayTime:create(1))",
        "CCSequence:createWithTwoActions(CCDelayTime:create(1), nil)",
        "CCSpawn:createWithTwoActions(nil, CCDelayTime:create(1))",
        "CCSpawn:createWithTwoActions(CCDelayTime:create(1), nil)",
        "CCActionEase:create(nil)",
        "CCEaseIn:create(nil, 2)",
        "CCEaseRateAction:create(nil, 2)",
        "CCEaseElasticOut:create(nil)",
        "CCEaseBounceInOut:create(nil)",
        "CCEaseSineIn:create(nil)",
        "CCAnimate:create(nil)",
    };
    // Composites that take two actions are listed with nil in either place, since a check on one
    // argument would not cover the other.
    for (const char* call : calls)
        EXPECT_EQ(text(call), "nil") << call;
}
