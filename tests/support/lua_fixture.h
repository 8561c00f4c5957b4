#pragma once
// A scene test with the shared Lua engine installed as the script engine:
// chunks run in its state, and the values of Lua expressions are read back.

#include <string>

#include "support/scene_fixture.h"

struct lua_State;

namespace engine {
class CCLuaEngine;
class CCScene;
}  // namespace engine

namespace vmtest {

// Fixtures that set up more call LuaSceneTest::SetUp first and return when
// it failed (HasFatalFailure); their TearDown calls LuaSceneTest::TearDown,
// which ends the director before the script engine goes.
class LuaSceneTest : public SceneTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A new scene, run and stepped one frame, also known to Lua as the
    // global "scene".
    engine::CCScene* runScene();

    // Sets the Lua global `name` to the string `value`.
    void setGlobal(const char* name, const std::string& value);

    // Runs a chunk that must succeed.
    void run(const std::string& code);

    // The value of a Lua expression, evaluated in the state; as text via
    // tostring.
    double number(const std::string& expression);
    std::string text(const std::string& expression);

    engine::CCLuaEngine* engine = nullptr;
    lua_State* L = nullptr;
};

}  // namespace vmtest
