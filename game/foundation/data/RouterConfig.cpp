/*
 * Reads configuration values from a Lua script by running it and fetching one global. The getters
 * at the end pass their key to a helper, which picks the platform's file, has it run on the
 * engine's shared Lua state and turns a null result into "". Each read overwrites the single text
 * buffer of the shared object, so a value must be copied before the next one is read.
 */
#include "game/foundation/data/RouterConfig.h"

#include "game/foundation/data/TableLookups.h"

#include "engine/base/CCScriptSupport.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/script/CCLuaEngine.h"

extern "C" {
#include "lauxlib.h"
#include "lua.h"
}

RouterConfig* RouterConfig::sharedRouterConfig()
{
    static RouterConfig* s_config = nullptr;
    if (!s_config) {
        s_config = new RouterConfig();
        engine::CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(
            engine::CCLuaEngine::sharedEngine());
    }
    return s_config;
}

const char* RouterConfig::getString(const char* fileName, const char* globalName)
{
    // The registry may have been purged since (the application's end deletes
    // the engine): the next read brings up a fresh host.
    engine::CCLuaEngine* host = engine::CCLuaEngine::sharedEngine();
    engine::CCScriptEngineRegistry* registry = engine::CCScriptEngineRegistry::sharedRegistry();
    if (registry->getScriptEngine() != host)
        registry->installScriptEngine(host);
    lua_State* L = host->getLuaState();
    if (!L || !fileName || !globalName)
        return nullptr;

    // The script runs again on every read, side effects included.
    const char* path = engine::CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(fileName);
    // The order matters: loading pushes the chunk that lua_pcall then consumes. Either failure
    // leaves an error message on the stack, which the reset below drops.
    if (!path || !*path || luaL_loadfile(L, path) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
        lua_settop(L, 0);
        return nullptr;
    }
    // LUA_MULTRET keeps whatever the script returns, so those values are dropped too. This empties
    // the whole stack: nothing may be kept on it across a call.
    lua_settop(L, 0);
    lua_getfield(L, LUA_GLOBALSINDEX, globalName);
    const char* result = nullptr;
    // lua_isstring also accepts numbers, which is how a numeric global comes back as text.
    if (lua_isstring(L, -1)) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        // A number's text lives only on the stack: keep our own copy.
        m_value.assign(text, length);
        result = m_value.c_str();
    }
    lua_pop(L, 1);
    return result;
}

std::string getRouterFileName()
{
    engine::CCApplication* application = engine::CCApplication::sharedApplication();
    if (!application)
        return std::string();
    const int platform = application->getTargetPlatform();
    if (platform == engine::kTargetAndroid || platform == engine::kTargetIphone ||
        platform == engine::kTargetIpad)
        return "router.lua";
    return std::string();
}

// The router file's values the table lookups offer (TableLookups.h).
namespace {

std::string routeValue(const char* key)
{
    // The temporary file name lives until the end of this statement, long enough for the call.
    const char* value = RouterConfig::sharedRouterConfig()->getString(getRouterFileName().c_str(), key);
    return value ? std::string(value) : std::string();
}

}  // namespace

std::string getFromThirdPlatformId()
{
    return routeValue("From_Third_Platform_id");
}

std::string getProtocolType()
{
    return routeValue("ProtocolType");
}

std::string getLoginPhp()
{
    return routeValue("Login_PHP");
}

std::string getChannelType()
{
    return routeValue("ChannelType");
}

std::string getGameAnalyticsChannelId()
{
    return routeValue("TalkingDataChannelID");
}
