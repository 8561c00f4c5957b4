// Lua script host: running chunks and files, reading globals, the glue's
// object and function tables, bound engine classes used from Lua, and the
// engine events that reach Lua handlers (node entry and exit, layer touches,
// script timers, notifications). Frames are stepped by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCNotificationCenter.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/base/CCSet.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCTouch.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "engine/script/CCLuaEngine.h"
#include "engine/script/tolua_fix.h"
#include "support/lua_fixture.h"
#include "tools/fixtures/Files.h"

using namespace engine;

namespace {

// A fresh Lua engine installed for each test, with a running director.
class LuaEngineTest : public vmtest::LuaSceneTest {
protected:
    // The notification center is shared by the process, so it is purged after the base teardown to
    // give the next test a center without this test's observer.
    void TearDown() override
    {
        LuaSceneTest::TearDown();
        CCNotificationCenter::purgeSharedNotificationCenter();
    }

    // Returns a marker text when the global is missing or is not a string, so a failed comparison
    // shows what went wrong. Lua also counts a number as a string here, so 42 would come back as
    // "42".
    std::string globalString(const char* name)
    {
        lua_getglobal(L, name);
        // The text is copied into a std::string before the pop, because Lua's pointer is sure to
        // be valid just while the value is on the stack.
        std::string value = lua_isstring(L, -1) ? lua_tostring(L, -1) : "<not a string>";
        lua_pop(L, 1);
        return value;
    }

    // The numbers of the global array `name`.
    std::vector<double> globalNumbers(const char* name)
    {
        std::vector<double> out;
        lua_getglobal(L, name);
        for (int i = 1; lua_istable(L, -1); ++i) {
            lua_rawgeti(L, -1, i);
            // Reading ends at the first nil and not at the first value of another type: an element
            // that cannot be read as a number is kept as 0 and so shows up in the comparison.
            if (lua_isnil(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            out.push_back(lua_tonumber(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }

    // Reads from index 1 up to the first element that is not a string. Numbers pass this check too
    // and are returned as text; a global that is not a table gives an empty list.
    std::vector<std::string> globalStrings(const char* name)
    {
        std::vector<std::string> out;
        lua_getglobal(L, name);
        for (int i = 1; lua_istable(L, -1); ++i) {
            lua_rawgeti(L, -1, i);
            // Leaving the loop also has to pop the element, so that the final pop below removes
            // the table and the stack ends where it began.
            if (!lua_isstring(L, -1)) {
                lua_pop(L, 1);
                break;
            }
            out.push_back(lua_tostring(L, -1));
            lua_pop(L, 1);
        }
        lua_pop(L, 1);
        return out;
    }
};

// A chunk reports 0 for success and 1 for failure, whether it failed to compile or while running,
// and leaves neither results nor messages on the stack.
TEST_F(LuaEngineTest, ChunksReportSuccessAndFailureAndLeaveTheStackAlone)
{
    EXPECT_EQ(engine->getEngineKind(), kScriptEngineLua);
    EXPECT_EQ(CCScriptEngineRegistry::sharedRegistry()->getEngineKind(), kScriptEngineLua);

    struct Case {
        const char* code;
        int result;
    };
    const Case cases[] = {
        {"answer = 6 * 7", 0}, {"answer = ", 1},  // does not compile
        {"error('boom')", 1},  // fails while running
        {"local t = nil; t.x = 1", 1},  // fails while running
        {"return 1, 2, 3", 0},  // results are not kept
    };
    for (const Case& c : cases) {
        // The depth is compared for each chunk, so a value left behind is blamed on the code that
        // left it.
        const int top = lua_gettop(L);
        EXPECT_EQ(engine->runScriptString(c.code), c.result) << c.code;
        EXPECT_EQ(lua_gettop(L), top) << c.code;
    }
    // The second chunk starts with the same name but does not compile, so it never runs and the 42
    // from the first one must still be there.
    lua_getglobal(L, "answer");
    EXPECT_EQ(lua_tointeger(L, -1), 42);
    lua_pop(L, 1);
}

// Runs a settings file written as Lua assignments and reads its globals back. A missing file and
// one with a syntax error both report 1, and no run may change the stack depth.
TEST_F(LuaEngineTest, RouteFileGlobalsAreReadFromTheState)
{
    fixtures::TempDir dir;
    const std::string router = dir.file("router.lua");
    ASSERT_TRUE(fixtures::writeFile(router,
        "routerURL = \"http://127.0.0.1:8080/route\"\n"
        "From_Third_Platform_id = \"7\"\n"
        "ProtocolType = \"http\"\n"
        "Login_PHP = \"login.php\"\n"
        "ChannelType = \"appstore\"\n"
        "TalkingDataChannelID = \"AppStore\"\n"));
    ASSERT_TRUE(fixtures::writeFile(dir.file("broken.lua"), "routerURL = = 1\n"));

    const int top = lua_gettop(L);
    EXPECT_EQ(engine->runScriptFile(router.c_str()), 0);
    EXPECT_EQ(engine->runScriptFile(dir.file("missing.lua").c_str()), 1);
    EXPECT_EQ(engine->runScriptFile(dir.file("broken.lua").c_str()), 1);
    EXPECT_EQ(lua_gettop(L), top);

    EXPECT_EQ(globalString("routerURL"), "http://127.0.0.1:8080/route");
    EXPECT_EQ(globalString("From_Third_Platform_id"), "7");
    EXPECT_EQ(globalString("ProtocolType"), "http");
    EXPECT_EQ(globalString("Login_PHP"), "login.php");
    EXPECT_EQ(globalString("ChannelType"), "appstore");
    EXPECT_EQ(globalString("TalkingDataChannelID"), "AppStore");
}

TEST_F(LuaEngineTest, SearchPathFindsModulesInAppendedFolders)
{
    fixtures::TempDir dir;
    ASSERT_TRUE(fixtures::writeFile(dir.file("helper.lua"), "return { value = 'from helper' }\n"));
    // The first require has to fail, which shows that the folder is not on the search path
    // beforehand. A module that was not found is not remembered as loaded, so the second require
    // searches again.
    EXPECT_EQ(engine->runScriptString("helper = require('helper')"), 1);
    engine->appendScriptSearchPath(dir.path().c_str());
    run("helper = require('helper').value");
    EXPECT_EQ(globalString("helper"), "from helper");
}

TEST_F(LuaEngineTest, GlobalFunctionResults)
{
    run("function three() return 3 end\n"
        "function tbl() return {} end\n"
        "function fails() error('no') end\n"
        "notAFunction = 5\n");
    struct Case {
        const char* name;
        int result;
    };
    // A number is passed on as it is; a table, an error, an unknown name and a global that is no
    // function all give 0. A caller therefore cannot tell a returned 0 from a failure.
    const Case cases[] = {
        {"three", 3},
        {"tbl", 0},
        {"fails", 0},
        {"undefined", 0},
        {"notAFunction", 0},
    };
    for (const Case& c : cases) {
        const int top = lua_gettop(L);
        EXPECT_EQ(engine->callGlobalFunction(c.name), c.result) << c.name;
        EXPECT_EQ(lua_gettop(L), top) << c.name;
    }
}

// Ids must not be reused, because an old id still held somewhere would otherwise call a different
// function. If the first id is 1, the three are 1, 2 and 3, and the next after removing 2 is 4.
TEST_F(LuaEngineTest, HandlerIdsFollowOnAndAreNeverReused)
{
    run("f1 = function() return 1 end; f2 = function() return 2 end; f3 = function() return 3 end");
    int ids[3];
    const char* names[3] = {"f1", "f2", "f3"};
    for (int i = 0; i < 3; ++i) {
        lua_getglobal(L, names[i]);
        // Storing leaves the function on the stack, so the pop that follows is needed for balance.
        ids[i] = toluafixRefFunction(L, -1, 0);
        lua_pop(L, 1);
    }
    // The counter is process-wide: a fresh process starts at 1.
    EXPECT_GE(ids[0], 1);
    // Later ids are checked against the first one and not against fixed numbers, since tests run
    // earlier in the process have already moved the counter.
    EXPECT_EQ(ids[1], ids[0] + 1);
    EXPECT_EQ(ids[2], ids[0] + 2);

    toluafixRemoveFunctionByRefid(L, ids[1]);
    toluafixRemoveFunctionByRefid(L, ids[1]);  // absent: nothing happens
    lua_getglobal(L, "f2");
    // The same function is stored again after its id was freed, and it still gets a new id instead
    // of the old one.
    EXPECT_EQ(toluafixRefFunction(L, -1, 0), ids[2] + 1);
    lua_pop(L, 1);

    lua_pushinteger(L, 5);
    // An id of 0 stands for no handler, so it can serve as the refusal.
    EXPECT_EQ(toluafixRefFunction(L, -1, 0), 0) << "only functions are stored";
    lua_pop(L, 1);

    // A handler call returns the function's number or boolean; a removed id
    // calls nothing.
    EXPECT_EQ(engine->callHandler(ids[0], 0), 1);
    EXPECT_EQ(engine->callHandler(ids[2], 0), 3);
    // A removed id gives 0, the same result as a handler that returns false or fails.
    EXPECT_EQ(engine->callHandler(ids[1], 0), 0);
    toluafixGetFunctionByRefid(L, ids[1]);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
}

TEST_F(LuaEngineTest, HandlerArgumentsResultsAndErrorHandler)
{
    run("function add(a, b) return a + b end\n"
        "function isBig(a) return a > 10 end\n"
        "function broken() error('broken handler') end\n");
    // Pushes the named global, stores it under a new id and pops it again, so the stack is empty
    // before the arguments of a call are pushed.
    auto ref = [&](const char* name) {
        lua_getglobal(L, name);
        const int id = toluafixRefFunction(L, -1, 0);
        lua_pop(L, 1);
        return id;
    };
    const int add = ref("add"), isBig = ref("isBig"), broken = ref("broken");

    // Arguments are pushed from first to last and the call is told how many there are. It takes
    // them off the stack: 40 and 2 go in, 42 comes out.
    lua_pushinteger(L, 40);
    lua_pushinteger(L, 2);
    EXPECT_EQ(engine->callHandler(add, 2), 42);
    lua_pushinteger(L, 11);
    // A boolean result becomes a number: 11 > 10 is true and gives 1, while 3 gives 0.
    EXPECT_EQ(engine->callHandler(isBig, 1), 1);
    lua_pushinteger(L, 3);
    EXPECT_EQ(engine->callHandler(isBig, 1), 0);
    EXPECT_EQ(lua_gettop(L), 0);

    EXPECT_EQ(engine->callHandler(broken, 0), 0);
    EXPECT_EQ(lua_gettop(L), 0) << "without an error handler the message is popped";

    // The error handler is looked up by its global name when a call fails, so defining it after
    // the handlers were stored is enough.
    run("function __G__TRACKBACK__(message) caught = message end");
    EXPECT_EQ(engine->callHandler(broken, 0), 0);
    // Lua puts the position in the source before the text of the error, so the test searches for
    // the text instead of comparing the whole message.
    EXPECT_NE(globalString("caught").find("broken handler"), std::string::npos);
}

// Takes one object through its record in the glue: first push, second push, refused push, removal
// and use after removal.
TEST_F(LuaEngineTest, PushedObjectsAreRecordedOnceAndNulledWhenRemoved)
{
    CCNode* node = CCNode::create();
    // This extra reference keeps the node alive to the end of the test, so what changes below is
    // the record and not the object's lifetime.
    node->retain();
    // A local copy of the id, which the push fills in through the pointer. The value 0 means the
    // object has no record yet.
    int luaID = node->getLuaID();
    EXPECT_EQ(luaID, 0);

    EXPECT_EQ(toluafixPushCCObject(L, static_cast<int>(node->m_uID), &luaID, node, "CCNode"), 0);
    EXPECT_EQ(luaID, static_cast<int>(node->m_uID));
    // A second push keeps the first record and gives the same userdata.
    EXPECT_EQ(toluafixPushCCObject(L, 999999, &luaID, node, "CCNode"), 0);
    EXPECT_EQ(luaID, static_cast<int>(node->m_uID));
    // Both pushes are still on the stack here. Raw equality ignores metamethods, so the two must
    // be the very same userdata.
    EXPECT_TRUE(lua_rawequal(L, -1, -2));
    // The userdata holds a pointer to the object, and this is the address of that pointer. It lets
    // the test watch the pointer being cleared.
    void** box = static_cast<void**>(lua_touserdata(L, -1));
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(*box, static_cast<void*>(node));
    // Keeps the userdata reachable from Lua, so it is not collected and box stays valid. This
    // takes the top value, and the pop after it removes the copy from the first push.
    lua_setglobal(L, "held");
    lua_pop(L, 1);

    // Without a place to write the id the push is refused with -1. It still pushes nil, so a
    // caller finds one value on the stack either way.
    EXPECT_EQ(toluafixPushCCObject(L, 1, nullptr, node, "CCNode"), -1);
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);

    // The results differ by cause: -1 for the id 0, 0 for a removal that worked, and -2 for an id
    // that is no longer recorded.
    EXPECT_EQ(toluafixRemoveCCObjectByRefid(L, 0), -1);
    EXPECT_EQ(toluafixRemoveCCObjectByRefid(L, luaID), 0);
    EXPECT_EQ(*box, nullptr) << "Lua's userdata no longer reaches the object";
    EXPECT_EQ(toluafixRemoveCCObjectByRefid(L, luaID), -2);
    EXPECT_EQ(engine->runScriptString("held:setTag(3)"), 1) << "a dead object refuses calls";
    // The tag is unchanged, so the refused call did not reach the node, although the node itself
    // is still alive.
    EXPECT_EQ(node->getTag(), kCCNodeTagInvalid);
    node->release();
}

// Broken records are refused with a log line that names the whole address.
TEST_F(LuaEngineTest, BrokenObjectRecordsAreReportedWithTheFullAddress)
{
    CCNode* node = CCNode::create();
    // The address is formatted by the stream library in the same run, so the expected text does
    // not depend on a platform's way of writing pointers.
    std::ostringstream address;
    address << static_cast<void*>(node);

    struct Case {
        const char* breakRecord;  // run with the registry, the address and the refid
        const char* message;
    };
    // The first chunk removes the type stored for the id; the second puts true where the userdata
    // should be, so the type is found but the object is not.
    const Case cases[] = {
        {"local reg, ptr, id = ...; reg.toluafix_refid_type_mapping[id] = nil",
            "[LUA ERROR] remove CCObject with NULL type, refid: "},
        {"local reg, ptr, id = ...; (rawget(reg.CCNode, 'tolua_ubox') or reg.tolua_ubox)[ptr] = true",
            "[LUA ERROR] remove CCObject with NULL userdata, refid: "},
    };
    for (const Case& c : cases) {
        // With the id set back to 0 the node counts as not yet pushed, so each case starts from a
        // complete record, whatever the case before it broke.
        node->setLuaID(0);
        toluafixPushObject(L, node, "CCNode");
        lua_pop(L, 1);
        // Loading leaves the compiled chunk on the stack. The three values pushed next become its
        // varargs, in the order reg, ptr, id.
        ASSERT_EQ(luaL_loadstring(L, c.breakRecord), 0);
        lua_pushvalue(L, LUA_REGISTRYINDEX);
        lua_pushlightuserdata(L, node);
        lua_pushinteger(L, node->getLuaID());
        ASSERT_EQ(lua_pcall(L, 3, 0, 0), 0);

        testing::internal::CaptureStdout();
        EXPECT_EQ(toluafixRemoveCCObjectByRefid(L, node->getLuaID()), -1) << c.message;
        // Output may still be buffered by the C library, so it is flushed before the captured text
        // is read.
        std::fflush(stdout);
        const std::string out = testing::internal::GetCapturedStdout();
        // Searching backwards from position 0 can match just at the start, so this tests that the
        // output begins with the expected line and allows more text after it.
        EXPECT_EQ(out.rfind(c.message + std::to_string(node->getLuaID()) + ", ptr: " + address.str(), 0), 0u)
            << out;
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(LuaEngineTest, DestroyedObjectsBecomeDeadInLua)
{
    CCScene* scene = runScene();
    run("child = CCNode:create(); child:setTag(4); scene:addChild(child)");
    // This drops the scene's reference. The one from create still waits in the autorelease pool,
    // which is why the pool has to be emptied before the node is really gone.
    scene->removeChildByTag(4, true);
    // The node is gone with its last reference; Lua's handle must not reach it.
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    EXPECT_EQ(engine->runScriptString("child:getTag()"), 1);
}

// Builds nodes in Lua and checks them from C++, through tags for the nodes and through globals for
// values that Lua read back.
TEST_F(LuaEngineTest, BoundClassesAreUsableFromLua)
{
    CCScene* scene = runScene();
    run("local node = CCNode:create()\n"
        "node:setPosition(12, 34)\n"
        "node:setTag(5)\n"
        "node:setScale(2)\n"
        "scene:addChild(node)\n"
        "local p = node:getPosition()\n"
        "readX, readY = p.x, p.y\n"
        "local layer = CCLayerColor:create(ccc4(255, 0, 0, 128), 100, 50)\n"
        "layer:setTag(6)\n"
        "scene:addChild(layer, 3)\n"
        "winWidth = CCDirector:sharedDirector():getWinSize().width\n"
        "parentIsScene = node:getParent() == scene\n"
        "text = CCString:create('42'):intValue()\n"
        "moved = ccpAdd(ccp(1, 2), CCPoint(3, 4))\n");

    CCNode* node = scene->getChildByTag(5);
    ASSERT_NE(node, nullptr);
    EXPECT_FLOAT_EQ(node->getPosition().x, 12.0f);
    EXPECT_FLOAT_EQ(node->getPosition().y, 34.0f);
    EXPECT_FLOAT_EQ(node->getScale(), 2.0f);
    EXPECT_EQ(node->getScriptKind(), kScriptEngineLua);

    // The layer was made with ccc4(255, 0, 0, 128), so the alpha part must turn up as its opacity
    // and the rest as its colour.
    CCLayerColor* layer = dynamic_cast<CCLayerColor*>(scene->getChildByTag(6));
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->getZOrder(), 3);
    EXPECT_FLOAT_EQ(layer->getContentSize().width, 100.0f);
    EXPECT_FLOAT_EQ(layer->getContentSize().height, 50.0f);
    EXPECT_EQ(layer->getOpacity(), 128);
    EXPECT_EQ(layer->getColor().r, 255);

    // The five globals are left on the stack while each is read from the top, and one pop of 5
    // below clears them together.
    lua_getglobal(L, "readX");
    EXPECT_EQ(lua_tonumber(L, -1), 12.0);
    lua_getglobal(L, "readY");
    EXPECT_EQ(lua_tonumber(L, -1), 34.0);
    lua_getglobal(L, "winWidth");
    EXPECT_EQ(lua_tonumber(L, -1), director->getWinSize().width);
    lua_getglobal(L, "parentIsScene");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_getglobal(L, "text");
    EXPECT_EQ(lua_tointeger(L, -1), 42);
    lua_pop(L, 5);
    // The sum (1 + 3, 2 + 4) is a bound point and not a plain number, so its fields are checked in
    // Lua.
    run("assert(moved.x == 4 and moved.y == 6)");

    // A wrong argument is a Lua error, not a crash.
    EXPECT_EQ(engine->runScriptString("scene:addChild(42)"), 1);
    EXPECT_EQ(engine->runScriptString("scene:registerScriptHandler(42)"), 1);
}

// Adding the node to a running scene gives enter and removing it gives exit. The two transition
// events are dispatched by hand in between and must add nothing to the list.
TEST_F(LuaEngineTest, NodeEntryAndExitReachTheNodeHandler)
{
    CCScene* scene = runScene();
    run("events = {}\n"
        "watched = CCNode:create()\n"
        "watched:setTag(8)\n"
        "watched:registerScriptHandler(function(event) table.insert(events, event.name) end)\n"
        "scene:addChild(watched)\n");
    CCNode* watched = scene->getChildByTag(8);
    ASSERT_NE(watched, nullptr);
    EXPECT_NE(watched->getScriptHandler(), 0);

    // Transition events are not sent on to Lua.
    EXPECT_EQ(engine->dispatchNodeEvent(watched, kCCNodeOnEnterTransitionDidFinish), 0);
    EXPECT_EQ(engine->dispatchNodeEvent(watched, kCCNodeOnExitTransitionDidStart), 0);

    // Removal drops the scene's reference, so the test holds its own until the node has been added
    // again.
    watched->retain();
    // The removal also cleans the node up, yet its handler has to survive that, as the third event
    // in the list shows.
    scene->removeChild(watched, true);
    scene->addChild(watched);
    watched->release();
    EXPECT_EQ(globalStrings("events"), (std::vector<std::string> {"enter", "exit", "enter"}));
}

TEST_F(LuaEngineTest, LayerTouchesReachTheScriptHandlerInGLCoordinates)
{
    CCScene* scene = runScene();
    // In single mode the handler gets the event and one x and y. The extra true on the second
    // layer selects the mode in which it gets one flat list of coordinates for all touches.
    run("single = {}\n"
        "local layer = CCLayer:create()\n"
        "layer:setTag(1)\n"
        "layer:registerScriptTouchHandler(function(event, x, y)\n"
        "    table.insert(single, event); table.insert(single, x); table.insert(single, y)\n"
        "    return event == kScriptTouchBegan\n"
        "end)\n"
        "layer:setTouchEnabled(true)\n"
        "scene:addChild(layer)\n"
        "multi = {}\n"
        "local many = CCLayer:create()\n"
        "many:setTag(2)\n"
        "many:registerScriptTouchHandler(function(event, points)\n"
        "    table.insert(multi, event)\n"
        "    for _, v in ipairs(points) do table.insert(multi, v) end\n"
        "end, true)\n"
        "scene:addChild(many)\n");
    CCLayer* layer = static_cast<CCLayer*>(scene->getChildByTag(1));
    CCLayer* many = static_cast<CCLayer*>(scene->getChildByTag(2));
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(many, nullptr);

    // Location in the view: y grows downwards from the top of the window.
    const float height = director->getWinSize().height;
    CCTouch* touch = new CCTouch();
    // A view position of height - 20 is 20 above the bottom edge, so Lua must see y = 20.
    touch->setTouchInfo(0, 10.0f, height - 20.0f);
    EXPECT_TRUE(layer->touchBegan(touch, nullptr)) << "the handler's true claims the touch";
    touch->setTouchInfo(0, 15.0f, height - 25.0f);
    layer->touchMoved(touch, nullptr);
    // The position is not set again before the end, so the ended event repeats 15, 25 from the
    // move.
    layer->touchEnded(touch, nullptr);
    EXPECT_EQ(globalNumbers("single"),
        (std::vector<double> {
            kScriptTouchBegan, 10, 20, kScriptTouchMoved, 15, 25, kScriptTouchEnded, 15, 25}));

    // Two touches arrive in the set's own order, which is by address.
    CCTouch* a = new CCTouch();
    CCTouch* b = new CCTouch();
    // Sorts the two touches by address, so that a, with the point (10, 20), comes first in the set
    // wherever the allocator placed them.
    if (b < a)
        std::swap(a, b);
    a->setTouchInfo(1, 10.0f, height - 20.0f);
    b->setTouchInfo(2, 30.0f, height - 40.0f);
    CCSet* touches = new CCSet();
    // The touches are added in the reverse order, so the expected list can come just from the
    // set's own ordering.
    touches->addObject(b);
    touches->addObject(a);
    // The layer's methods are called directly and not through the dispatcher, so this layer needs
    // no touch registration.
    many->touchesBegan(touches, nullptr);
    many->touchesCancelled(touches, nullptr);
    EXPECT_EQ(globalNumbers("multi"),
        (std::vector<double> {kScriptTouchBegan, 10, 20, 30, 40, kScriptTouchCancelled, 10, 20, 30, 40}));

    touches->release();
    a->release();
    b->release();
    touch->release();
}

TEST_F(LuaEngineTest, ScriptTimersFireWithTheElapsedTimeUntilUnscheduled)
{
    runScene();
    // An interval of 0 asks for a call on each frame. The returned id is kept in a global, as a
    // later chunk needs it to stop the timer.
    run("ticks = {}\n"
        "timer = CCDirector:sharedDirector():getScheduler():scheduleScriptFunc(\n"
        "    function(dt) table.insert(ticks, dt) end, 0, false)\n");
    for (int i = 0; i < 4; ++i)
        frame();
    const std::vector<double> ticks = globalNumbers("ticks");
    // The number of ticks is left open, but there must be at least one, or the loop below would
    // check nothing.
    ASSERT_FALSE(ticks.empty());
    for (double dt : ticks)
        EXPECT_NEAR(dt, 1.0 / 60.0, 1e-4);

    run("CCDirector:sharedDirector():getScheduler():unscheduleScriptEntry(timer)");
    frame();
    frame();
    // Two more frames have been stepped since the timer was stopped, so an equal count shows that
    // it no longer fires.
    EXPECT_EQ(globalNumbers("ticks").size(), ticks.size());
}

// One observer must hear notifications posted from C++ and from Lua alike, in the order they were
// posted.
TEST_F(LuaEngineTest, NotificationsReachTheCenterScriptObserver)
{
    run("names = {}\n"
        "CCNotificationCenter:sharedNotificationCenter():registerScriptObserver(\n"
        "    function(name) table.insert(names, name) end)\n");
    CCNotificationCenter* center = CCNotificationCenter::sharedNotificationCenter();
    center->postNotification("first");
    run("CCNotificationCenter:sharedNotificationCenter():postNotification('second')");
    EXPECT_EQ(globalStrings("names"), (std::vector<std::string> {"first", "second"}));

    // The id is read while the observer is still registered, so the test can look it up
    // afterwards.
    const int handler = center->getScriptHandler();
    center->unregisterScriptObserver();
    center->postNotification("third");
    EXPECT_EQ(globalStrings("names").size(), 2u);
    toluafixGetFunctionByRefid(L, handler);
    EXPECT_TRUE(lua_isnil(L, -1)) << "unregistering frees the handler";
    lua_pop(L, 1);
}

TEST_F(LuaEngineTest, MenuTapsAndCallFunctionActionsReachTheirHandlers)
{
    CCScene* scene = runScene();
    run("taps = {}\n"
        "function onTap(tag) table.insert(taps, tag) end\n");
    lua_getglobal(L, "onTap");
    const int tap = toluafixRefFunction(L, -1, 0);
    lua_pop(L, 1);
    // The item belongs to no menu here. Its activate method is called directly, which leaves touch
    // handling out of the test.
    CCMenuItem* item = CCMenuItem::create();
    item->setTag(7);
    item->activate();  // no tap handler yet: nothing reaches Lua
    item->registerScriptTapHandler(tap);
    item->activate();
    item->setEnabled(false);
    item->activate();
    // Three activations leave one entry: the first came before the handler was set and the last
    // after the item was disabled.
    EXPECT_EQ(globalNumbers("taps"), (std::vector<double> {7}));

    // A plain call-function action has no node to pass; the N form passes
    // the node that runs it.
    run("calls = {}\n"
        "local node = CCNode:create()\n"
        "node:setTag(9)\n"
        "scene:addChild(node)\n"
        "node:runAction(CCSequence:createWithTwoActions(\n"
        "    CCCallFunc:create(function(arg) table.insert(calls, tostring(arg)) end),\n"
        "    CCCallFuncN:create(function(n) table.insert(calls, 'tag ' .. n:getTag()) end)))\n");
    // Both actions are instant, so a few frames are enough to run the whole sequence. The handler
    // turns its argument into text because a nil could not be stored in the list.
    for (int i = 0; i < 4; ++i)
        frame();
    EXPECT_EQ(globalStrings("calls"), (std::vector<std::string> {"nil", "tag 9"}));
    ASSERT_NE(scene->getChildByTag(9), nullptr);
}

// Checks two things about variants: each kind arrives in Lua as the matching type, and each holds
// its own reference to an object, which the retain counts make visible.
TEST_F(LuaEngineTest, VariantsArePushedByKindAndCopiedDeeply)
{
    CCNode* node = CCNode::create();
    // Later counts are given relative to this one, so the test does not depend on how many
    // references a new node starts with.
    const unsigned int references = node->retainCount();
    {
        CCLuaVariantArray list;
        list.push_back(CCLuaVariant(1));
        list.push_back(CCLuaVariant(2.5f));
        list.push_back(CCLuaVariant(true));
        list.push_back(CCLuaVariant::makeString("four"));
        CCLuaVariantDict inner;
        inner["k"] = CCLuaVariant::makeString("v");
        list.push_back(CCLuaVariant(inner));
        CCLuaVariantDict dict;
        dict["list"] = CCLuaVariant(list);
        dict["node"] = CCLuaVariant(node, "CCNode");
        EXPECT_EQ(node->retainCount(), references + 1) << "a variant retains its object";

        CCLuaVariant copy;
        // The temporary made from dict takes a reference of its own and gives it back at the end
        // of the statement. That leaves two: one for dict and one for copy.
        copy.copyFrom(CCLuaVariant(dict));
        EXPECT_EQ(node->retainCount(), references + 2);
        // Clearing the source takes away just its own reference, so the copy must hold its
        // contents itself.
        dict.clear();
        EXPECT_EQ(node->retainCount(), references + 1);

        engine->pushVariant(copy);
        lua_setglobal(L, "pushed");
    }
    // With the variants gone the count is back where it started, although Lua still has the node
    // in pushed: a handle in Lua holds no reference.
    EXPECT_EQ(node->retainCount(), references);
    // The tag is set after the push, so reading 77 in Lua shows that it reaches the node itself
    // and not a snapshot.
    node->setTag(77);
    run("local l = pushed.list\n"
        "assert(l[1] == 1 and l[2] == 2.5 and l[3] == true and l[4] == 'four' and l[5].k == 'v')\n"
        "assert(pushed.node:getTag() == 77)\n"
        "assert(pushed.node.m_nLuaID > 0 and pushed.node.m_nLuaID == pushed.node.m_uID)\n");
    EXPECT_EQ(node->getLuaID(), static_cast<int>(node->m_uID));
}

// A state opened ahead on a thread (at the start, while the GL driver loads)
// is the one the shared engine takes: libraries and bindings ready, used
// from the main thread. Opening it again makes a fresh one.
TEST_F(LuaEngineTest, AStateOpenedAheadIsTheSharedEnginesWithItsBindings)
{
    // The purge comes first so that the engine the fixture installed is no longer the shared one
    // when the new state is prepared.
    CCScriptEngineRegistry::purgeSharedRegistry();
    CCLuaEngine::prepareSharedEngine();
    // The fixture's engine and L still refer to the old state, and the helpers work through them,
    // so both are replaced before the next script runs.
    engine = CCLuaEngine::sharedEngine();
    CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(engine);
    L = engine->getLuaState();
    ASSERT_NE(L, nullptr);
    run("local node = CCNode:create(); node:setTag(5)\n"
        "joined = string.format('%d', node:getTag())");
    EXPECT_EQ(globalString("joined"), "5");

    ASSERT_TRUE(engine->initLuaState());
    // Opening the state again replaces it, so the pointer must be fetched anew. The global joined
    // is gone with the old state.
    L = engine->getLuaState();
    lua_getglobal(L, "joined");
    EXPECT_TRUE(lua_isnil(L, -1));
    lua_pop(L, 1);
    // The new state must have the bindings as well, or creating a node here would be a script
    // error.
    run("again = CCNode:create():getTag()");
}

}  // namespace
