/*
 * Runs Lua for the engine: it owns a Lua state, loads scripts into it and turns engine events into
 * calls of script functions. Each dispatch method asks the event's sender for a handler id,
 * returns 0 when there is none, empties the Lua stack, pushes the arguments and leaves the rest to
 * callHandler, which finds the function and converts its result. The state comes from
 * newEngineState, either on demand or ahead of time on a background thread, and PreparedState
 * passes it between the threads under a mutex. Preparing only helps when it is started before the
 * shared engine is first asked for.
 */
#include "engine/script/CCLuaEngine.h"

#include <condition_variable>
#include <mutex>
#include <string>

#include "engine/actions/CCActionInstant.h"
#include "engine/base/CCNotificationCenter.h"
#include "engine/base/CCSet.h"
#include "engine/base/CCSharedLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCTouch.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCNode.h"
#include "engine/scene/CCScheduler.h"
#include "engine/script/tolua_fix.h"

extern "C" {
#include "lualib.h"
}

// Generated from the package files beside this one.
int tolua_engine_bindings_open(lua_State* L);

namespace engine {

int registerEngineLuaBindings(lua_State* L)
{
    return tolua_engine_bindings_open(L);
}

namespace {
CCLuaEngine* s_sharedEngine = nullptr;

// The design-space point of a touch, in GL coordinates.
CCPoint touchPointGL(CCTouch* touch)
{
    return CCDirector::sharedDirector()->convertToGL(touch->getLocationInView());
}
}  // namespace

namespace {

// A state with the libraries and the bindings, or null.
lua_State* newEngineState()
{
    lua_State* state = luaL_newstate();
    if (!state)
        return nullptr;
    luaL_openlibs(state);
    registerEngineLuaBindings(state);
    toluafixOpen(state);
    return state;
}

// The state prepareSharedEngine opens ahead, until the shared engine takes it.
struct PreparedState {
    std::mutex mutex;
    std::condition_variable done;
    // Set when a caller claims the preparation and never reset, so at most one state is prepared
    // in the life of the process.
    bool started = false;
    // Set when the background work has ended, even if it failed and left state null; waiting on
    // state itself could then last for ever.
    bool ready = false;
    lua_State* state = nullptr;
};

// The object is never deleted, so its mutex and condition variable stay valid for a background
// thread that is still running while the process shuts down.
PreparedState& preparedState()
{
    static PreparedState* prepared = new PreparedState();
    return *prepared;
}

// The prepared state once it is ready, or null when none was prepared (or
// it was taken already).
lua_State* takePreparedState()
{
    PreparedState& prepared = preparedState();
    std::unique_lock<std::mutex> lock(prepared.mutex);
    // Without a preparation nobody would signal the condition, and the wait below would not end.
    if (!prepared.started)
        return nullptr;
    prepared.done.wait(lock, [&prepared] { return prepared.ready; });
    lua_State* state = prepared.state;
    // Ownership passes to the caller. Because ready stays true, a later call gets null at once
    // instead of waiting.
    prepared.state = nullptr;
    return state;
}

}  // namespace

void CCLuaEngine::prepareSharedEngine()
{
    PreparedState& prepared = preparedState();
    {
        std::lock_guard<std::mutex> lock(prepared.mutex);
        if (prepared.started || s_sharedEngine)
            return;
        // Claimed before the work is handed over, so an engine initialised in the meantime waits
        // for this state instead of opening a second one.
        prepared.started = true;
    }
    ccPrepareLibraryInBackground([&prepared] {
        // Opened without holding the lock: the mutex is taken only to publish the result, so a
        // repeated prepare call can return immediately.
        lua_State* state = newEngineState();
        std::lock_guard<std::mutex> lock(prepared.mutex);
        prepared.state = state;
        prepared.ready = true;
        prepared.done.notify_all();
    });
}

CCLuaEngine* CCLuaEngine::sharedEngine()
{
    if (!s_sharedEngine) {
        s_sharedEngine = new CCLuaEngine();
        s_sharedEngine->initLuaState();
    }
    return s_sharedEngine;
}

CCLuaEngine::CCLuaEngine() : m_state(nullptr)
{ }

CCLuaEngine::~CCLuaEngine()
{
    if (m_state)
        lua_close(m_state);
    m_state = nullptr;
    // Lets a later sharedEngine build a new engine instead of returning a deleted one.
    if (s_sharedEngine == this)
        s_sharedEngine = nullptr;
}

bool CCLuaEngine::initLuaState()
{
    // Closing a state frees everything in it, including the functions kept under handler ids, so
    // ids handed out earlier must not be used with the new state.
    if (m_state)
        lua_close(m_state);
    m_state = takePreparedState();
    // Reached when nothing was prepared, when the prepared state was already taken, or when the
    // background attempt gave null.
    if (!m_state)
        m_state = newEngineState();
    return m_state != nullptr;
}

void CCLuaEngine::releaseScriptObject(CCObject* object)
{
    if (object)
        toluafixRemoveCCObjectByRefid(m_state, object->getLuaID());
}

void CCLuaEngine::releaseScriptHandler(int handler)
{
    toluafixRemoveFunctionByRefid(m_state, handler);
}

int CCLuaEngine::runScriptString(const char* code)
{
    // Values below this level belong to the caller, so the stack is cut back to it and not to
    // zero. With 2 values present and a chunk returning 3, it goes from 5 back to 2.
    const int top = lua_gettop(m_state);
    if (luaL_loadstring(m_state, code ? code : "") != 0) {
        lua_gc(m_state, LUA_GCCOLLECT, 0);
        lua_pop(m_state, 1);
        return 1;
    }
    const int error = lua_pcall(m_state, 0, LUA_MULTRET, 0);
    lua_gc(m_state, LUA_GCCOLLECT, 0);
    // Nobody reads a chunk's results; left behind, runs without a dispatch in
    // between would pile them up past the space the C side may use.
    lua_settop(m_state, top);
    return error != 0 ? 1 : 0;
}

int CCLuaEngine::runScriptFile(const char* path)
{
    const int top = lua_gettop(m_state);
    // luaL_loadfile reads standard input when its name is null, hence the substitution. A failed
    // load skips the call; either failure leaves a message that the settop below removes.
    const bool ok =
        luaL_loadfile(m_state, path ? path : "") == 0 && lua_pcall(m_state, 0, LUA_MULTRET, 0) == 0;
    lua_settop(m_state, top);
    return ok ? 0 : 1;
}

int CCLuaEngine::callGlobalFunction(const char* name)
{
    lua_getglobal(m_state, name ? name : "");
    int result = 0;
    if (lua_isfunction(m_state, -1)) {
        // lua_isnumber also accepts a string that converts to a number, so a returned "12" gives
        // 12. An error or any other kind of result leaves 0.
        if (lua_pcall(m_state, 0, 1, 0) == 0 && lua_isnumber(m_state, -1))
            result = static_cast<int>(lua_tointeger(m_state, -1));
    }
    // The global when it was no function, else the result or the error.
    lua_pop(m_state, 1);
    return result;
}

void CCLuaEngine::appendScriptSearchPath(const char* directory)
{
    lua_getglobal(m_state, "package");
    if (!lua_istable(m_state, -1)) {
        lua_pop(m_state, 1);
        return;
    }
    lua_getfield(m_state, -1, "path");
    const char* old = lua_tostring(m_state, -1);
    // Copied while the value is still on the stack, because Lua may free the text once it is
    // popped. A path of "./?.lua" with the directory "scripts" becomes "./?.lua;scripts/?.lua".
    std::string path = old ? old : "";
    path += ";";
    path += directory ? directory : "";
    path += "/?.lua";
    lua_pop(m_state, 1);
    lua_pushstring(m_state, path.c_str());
    // The package table lies just below the new string. The call pops the string, leaving the
    // table for the last pop.
    lua_setfield(m_state, -2, "path");
    lua_pop(m_state, 1);
}

bool CCLuaEngine::pushHandlerFunction(int handler)
{
    toluafixGetFunctionByRefid(m_state, handler);
    if (!lua_isfunction(m_state, -1)) {
        lua_pop(m_state, 1);
        return false;
    }
    return true;
}

// Uses up the arguments whether or not the handler exists, so callers need not clean them up. A
// missing function, a script error and a result that is neither number nor boolean all give 0.
int CCLuaEngine::callHandler(int handler, int argCount)
{
    if (!pushHandlerFunction(handler)) {
        lua_pop(m_state, argCount);
        return 0;
    }
    // function below its arguments
    const int functionIndex = -(argCount + 1);
    lua_insert(m_state, functionIndex);

    int traceback = 0;
    lua_getglobal(m_state, "__G__TRACKBACK__");
    if (lua_isfunction(m_state, -1)) {
        lua_insert(m_state, functionIndex - 1);
        // lua_pcall wants the error handler below the function. With two arguments the stack goes
        // from a, b, f to f, a, b and then to traceback, f, a, b; the index is 4 - 2 - 1 = 1. It
        // is computed from the top so that values further down do not matter.
        traceback = lua_gettop(m_state) - argCount - 1;
    } else {
        lua_pop(m_state, 1);
    }

    if (lua_pcall(m_state, argCount, 1, traceback) != 0) {
        // With an error handler the stack stays as the failed call left it;
        // the next dispatch empties it.
        if (traceback == 0)
            lua_pop(m_state, 1);
        return 0;
    }
    int result = 0;
    if (lua_isnumber(m_state, -1))
        result = static_cast<int>(lua_tointeger(m_state, -1));
    else if (lua_isboolean(m_state, -1))
        result = lua_toboolean(m_state, -1);
    // Only the result is popped; a traceback function stays underneath until the next dispatch
    // clears the stack.
    lua_pop(m_state, 1);
    return result;
}

int CCLuaEngine::dispatchNodeEvent(CCNode* node, int event)
{
    const int handler = node ? node->getScriptHandler() : 0;
    if (handler == 0)
        return 0;
    const char* name = nullptr;
    if (event == kScriptNodeEventEnter)
        name = "enter";
    else if (event == kScriptNodeEventExit)
        name = "exit";
    else
        return 0;
    // Events other than enter and exit have returned by now, leaving the stack untouched. The
    // handler receives one table, such as { name = "enter" }.
    lua_settop(m_state, 0);
    CCLuaVariantDict dict;
    dict["name"] = CCLuaVariant::makeString(name);
    pushVariantDict(dict);
    return callHandler(handler, 1);
}

int CCLuaEngine::dispatchMenuItemEvent(CCMenuItem* item)
{
    const int handler = item ? item->getScriptTapHandler() : 0;
    if (handler == 0)
        return 0;
    lua_settop(m_state, 0);
    lua_pushinteger(m_state, item->getTag());
    return callHandler(handler, 1);
}

int CCLuaEngine::dispatchNotificationEvent(CCNotificationCenter* center, const char* name)
{
    const int handler = center ? center->getScriptHandler() : 0;
    if (handler == 0)
        return 0;
    lua_settop(m_state, 0);
    lua_pushstring(m_state, name ? name : "");
    return callHandler(handler, 1);
}

int CCLuaEngine::dispatchCallFuncEvent(CCCallFunc* action, CCNode* target)
{
    const int handler = action ? action->getScriptHandler() : 0;
    if (handler == 0)
        return 0;
    lua_settop(m_state, 0);
    toluafixPushObject(m_state, target, "CCNode");
    return callHandler(handler, 1);
}

int CCLuaEngine::dispatchScheduleEvent(CCTimer* timer, float dt, CCNode* node)
{
    (void)node;
    const int handler = timer ? timer->getScriptHandler() : 0;
    if (handler == 0)
        return 0;
    lua_settop(m_state, 0);
    // CCTimer passes the time gathered since it last fired, not the length of one frame: an
    // interval of 0.5 with steps of 0.2 hands over about 0.6.
    lua_pushnumber(m_state, dt);
    return callHandler(handler, 1);
}

int CCLuaEngine::dispatchLayerTouchesEvent(CCLayer* layer, int event, CCSet* touches)
{
    CCTouchScriptHandlerEntry* entry = layer ? layer->getScriptTouchHandlerEntry() : nullptr;
    const int handler = entry ? entry->getHandler() : 0;
    if (handler == 0)
        return 0;
    lua_settop(m_state, 0);
    lua_pushinteger(m_state, event);
    lua_newtable(m_state);
    if (touches) {
        // Coordinates go into one flat array counted from 1, so the nth touch is at 2n - 1 and 2n.
        // Two touches fill entries 1 to 4, and a null set gives an empty table.
        int index = 1;
        for (CCSetIterator it = touches->begin(); it != touches->end(); ++it) {
            CCTouch* touch = static_cast<CCTouch*>(*it);
            const CCPoint point = touchPointGL(touch);
            lua_pushnumber(m_state, point.x);
            lua_rawseti(m_state, -2, index++);
            lua_pushnumber(m_state, point.y);
            lua_rawseti(m_state, -2, index++);
        }
    }
    return callHandler(handler, 2);
}

int CCLuaEngine::dispatchLayerTouchEvent(CCLayer* layer, int event, CCTouch* touch)
{
    CCTouchScriptHandlerEntry* entry = layer ? layer->getScriptTouchHandlerEntry() : nullptr;
    const int handler = entry ? entry->getHandler() : 0;
    if (handler == 0 || !touch)
        return 0;
    lua_settop(m_state, 0);
    const CCPoint point = touchPointGL(touch);
    lua_pushinteger(m_state, event);
    lua_pushnumber(m_state, point.x);
    lua_pushnumber(m_state, point.y);
    return callHandler(handler, 3);
}

// Leaves exactly one value on the stack for each kind, nil for an unknown one. The table builders
// below rely on this for their indices, and call back here for nested values.
void CCLuaEngine::pushVariant(const CCLuaVariant& value)
{
    switch (value.getKind()) {
    case kCCLuaVariantInteger:
        lua_pushinteger(m_state, value.getInt());
        break;
    case kCCLuaVariantFloat:
        lua_pushnumber(m_state, value.getFloat());
        break;
    case kCCLuaVariantBoolean:
        lua_pushboolean(m_state, value.getBool());
        break;
    case kCCLuaVariantString:
        lua_pushstring(m_state, value.getString()->c_str());
        break;
    case kCCLuaVariantDictionary:
        pushVariantDict(*value.getDict());
        break;
    case kCCLuaVariantArray:
        pushVariantArray(*value.getArray());
        break;
    case kCCLuaVariantObject:
        toluafixPushObject(m_state, value.getObject(), value.getTypeName());
        break;
    default:
        lua_pushnil(m_state);
        break;
    }
}

void CCLuaEngine::pushVariantDict(const CCLuaVariantDict& dict)
{
    lua_newtable(m_state);
    for (const auto& item : dict) {
        lua_pushstring(m_state, item.first.c_str());
        pushVariant(item.second);
        // Key and value lie above the table, which puts it at -3; the call pops both, so the table
        // is on top again for the next item.
        lua_rawset(m_state, -3);
    }
}

void CCLuaEngine::pushVariantArray(const CCLuaVariantArray& array)
{
    lua_newtable(m_state);
    int index = 1;
    for (const CCLuaVariant& item : array) {
        pushVariant(item);
        lua_rawseti(m_state, -2, index++);
    }
}

}  // namespace engine
