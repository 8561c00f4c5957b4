/*
 * Runs Lua chunks in the shared engine's state and carries values back through the global result_,
 * which each call of number() or text() overwrites. SetUp() has to come first, since it fills the
 * engine and state pointers the helpers use.
 */
#include "support/lua_fixture.h"

#include "engine/base/CCScriptSupport.h"
#include "engine/scene/CCScene.h"
#include "engine/script/CCLuaEngine.h"
#include "engine/script/tolua_fix.h"

using namespace engine;

namespace vmtest {

void LuaSceneTest::SetUp()
{
    SceneTest::SetUp();
    // A fatal assertion in the base only leaves the base's SetUp, so it has to be looked for here.
    if (HasFatalFailure())
        return;
    engine = CCLuaEngine::sharedEngine();
    CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(engine);
    L = engine->getLuaState();
}

void LuaSceneTest::TearDown()
{
    SceneTest::TearDown();
    CCScriptEngineRegistry::purgeSharedRegistry();
}

CCScene* LuaSceneTest::runScene()
{
    CCScene* scene = CCScene::create();
    director->runWithScene(scene);
    frame();
    toluafixPushObject(L, scene, "CCScene");
    lua_setglobal(L, "scene");
    return scene;
}

void LuaSceneTest::setGlobal(const char* name, const std::string& value)
{
    lua_pushstring(L, value.c_str());
    lua_setglobal(L, name);
}

void LuaSceneTest::run(const std::string& code)
{
    ASSERT_EQ(engine->runScriptString(code.c_str()), 0) << code;
}

double LuaSceneTest::number(const std::string& expression)
{
    run("result_ = " + expression);
    lua_getglobal(L, "result_");
    // A value that is no number, such as nil, reads as 0.
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

std::string LuaSceneTest::text(const std::string& expression)
{
    run("result_ = tostring(" + expression + ")");
    lua_getglobal(L, "result_");
    const std::string value = lua_tostring(L, -1);
    lua_pop(L, 1);
    return value;
}

}  // namespace vmtest
