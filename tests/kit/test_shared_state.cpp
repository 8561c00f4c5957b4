// The tests of a folder share one process: each must find the engine's and
// the game's shared state as a new process has it, whatever ran before. A
// second process of this executable runs, in this order, a test that leaves
// every piece behind and one that looks for it.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "engine/base/CCClock.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/scene/CCScene.h"
#include "engine/script/CCLuaEngine.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/links/BattleLink.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/links/RewardsLink.h"
#include "game/ui/links/SamuraiLink.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/links/TrooperLink.h"
#include "game/ui/panels/PanelLoaders.h"
#include "support/gl_context.h"
#include "support/scene_fixture.h"

extern "C" {
#include <lauxlib.h>
#include <lua.h>
}

using namespace engine;

namespace {

// Environment variable that marks the second process. The SharedStateChild tests skip without it,
// so an ordinary run of the executable neither leaves the state behind nor looks for it.
const char kChild[] = "VM_SHARED_STATE_CHILD";

// A plain function, so that its address can be given to providePanelLoader, while the loader
// library is given the loader it returns.
engine::extension::CCNodeLoader* newLayerLoader()
{
    return engine::extension::CCLayerLoader::create();
}

CCScene* newScene(int)
{
    return CCScene::create();
}

// Reads the global that LeavesEveryPieceBehind sets, and serves both child tests. lua_getfield
// pushes one value even for a missing global (nil), so the single pop leaves the stack as it was.
bool leftBehindGlobal()
{
    lua_State* state = CCLuaEngine::sharedEngine()->getLuaState();
    lua_getfield(state, LUA_GLOBALSINDEX, "leftBehind");
    const bool found = !lua_isnil(state, -1);
    lua_pop(state, 1);
    return found;
}

template <class Link> void installLink()
{
    // Each Link type gets its own static object, which outlives the test that installs it. The
    // installed pointer therefore stays valid if the slot is still filled when the next test runs.
    static Link link;
    LinkSlot<Link>::install(&link);
}

// The feature links that are installed.
std::string installedLinks()
{
    // Every installed link adds its name and a space, so battle and shop together give "battle
    // shop " and a failure names what was left. With none installed the result is empty.
    std::string names;
    names += BattleLinks::isInstalled() ? "battle " : "";
    names += CityLinks::isInstalled() ? "city " : "";
    names += EquipmentLinks::isInstalled() ? "equipment " : "";
    names += FlowLinks::isInstalled() ? "flow " : "";
    names += RewardsLinks::isInstalled() ? "rewards " : "";
    names += SamuraiLinks::isInstalled() ? "samurai " : "";
    names += ShopLinks::isInstalled() ? "shop " : "";
    names += SocialLinks::isInstalled() ? "social " : "";
    names += TrooperLinks::isInstalled() ? "trooper " : "";
    return names;
}

TEST(SharedState, EachTestFindsItAsANewProcessHasIt)
{
    // readlink writes no terminator. Reading at most one byte less than the zeroed buffer keeps a
    // final zero, so the path can be used as a string.
    char self[4096] = {};
    ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);
    // The variable is set for the child alone. Shuffling is turned off because the leaving test
    // must run before the looking one, the quotes keep a path with spaces whole, and 2>&1 brings
    // error output into the failure message.
    const std::string command = std::string(kChild) + "=1 '" + self +
        "' --gtest_brief=1 --gtest_shuffle=0 --gtest_filter='SharedStateChild.*' 2>&1";
    FILE* child = popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[512];
    // Reads to the end of the output before pclose, so the child cannot stall on a full pipe.
    while (std::fgets(buffer, sizeof buffer, child))
        output += buffer;
    EXPECT_EQ(pclose(child), 0) << output;
    // A zero exit status is not enough: skipped tests, or a filter that matches none, also end
    // with 0. Two passed tests show that both really ran.
    EXPECT_NE(output.find("[  PASSED  ] 2 tests."), std::string::npos) << output;
}

TEST(SharedStateChild, LeavesEveryPieceBehind)
{
    if (!std::getenv(kChild))
        GTEST_SKIP() << "only run as the second process of SharedState";
    ASSERT_TRUE(vmtest::ensureGLContext());
    vmtest::startHeadlessDirector();
    CCDirector::sharedDirector()->runWithScene(CCScene::create());
    DatModule::sharedDatModule()->_userDataServer = JsonBox::JsonValue::parseString(R"({"left": "behind"})");
    CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(CCLuaEngine::sharedEngine());
    ASSERT_EQ(luaL_dostring(CCLuaEngine::sharedEngine()->getLuaState(), "leftBehind = 1"), 0);
    // Shows that the helper can see the global, without which the later check for its absence
    // would prove nothing.
    ASSERT_TRUE(leftBehindGlobal());
    engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary()->registerLoader(
        "LeftBehind", newLayerLoader());
    providePanelLoader("LeftBehind", &newLayerLoader);
    installSceneFactory(SceneKind::Info, &newScene);
    installLink<BattleLink>();
    installLink<CityLink>();
    installLink<EquipmentLink>();
    installLink<FlowLink>();
    installLink<RewardsLink>();
    installLink<SamuraiLink>();
    installLink<ShopLink>();
    installLink<SocialLink>();
    installLink<TrooperLink>();
    CCClock::set(1000, 0);
    // Changes the environment of the whole process, so it lasts past this test unless something
    // removes it.
    setenv("VM_LEFT_BEHIND", "1", 1);
}

TEST(SharedStateChild, FindsNoPieceLeftBehind)
{
    if (!std::getenv(kChild))
        GTEST_SKIP() << "only run as the second process of SharedState";
    EXPECT_FALSE(CCDirector::hasSharedDirector());
    // Looks for the value stored by the test before, whatever else the data holds.
    EXPECT_EQ(
        DatModule::sharedDatModule()->_userDataServer.toCompactString().find("behind"), std::string::npos);
    EXPECT_FALSE(leftBehindGlobal());
    EXPECT_EQ(
        engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary()->findLoader("LeftBehind"), nullptr);
    // The built-in loader must still be there: a library that was merely emptied would pass the
    // check above but differ from a new process's.
    EXPECT_NE(engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary()->findLoader("CCLayer"), nullptr);
    EXPECT_FALSE(hasPanelLoader("LeftBehind"));
    EXPECT_FALSE(hasSceneFactory(SceneKind::Info));
    EXPECT_EQ(installedLinks(), "");
    EXPECT_FALSE(CCClock::isSet());
    EXPECT_EQ(std::getenv("VM_LEFT_BEHIND"), nullptr);
}

}  // namespace
