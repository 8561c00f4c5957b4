#ifndef ENGINE_BASE_LUA_CCLUAENGINE_H
#define ENGINE_BASE_LUA_CCLUAENGINE_H

#include "engine/base/CCScriptSupport.h"
#include "engine/script/CCLuaVariant.h"

struct lua_State;

namespace engine {

// Registers every bound engine class, method and constant in the state.
int registerEngineLuaBindings(lua_State* L);

// The Lua 5.1 script engine. Script functions live in the glue's function
// table under handler ids; events are handed to them with the arguments of
// each dispatch. Script errors never leave the engine: runs report 1, handler
// calls 0.
class CCLuaEngine : public CCScriptEngineProtocol {
public:
    // The process-wide engine, made on first use. Not installed: the caller
    // hands it to CCScriptEngineRegistry::installScriptEngine.
    static CCLuaEngine* sharedEngine();
    // Opens the shared engine's Lua state, with the libraries and the engine
    // bindings, on a thread of its own (meant for the start, while the GL
    // driver loads); sharedEngine takes it, waiting for it if need be. Only
    // the first call, before sharedEngine, has an effect.
    static void prepareSharedEngine();

    CCLuaEngine();
    ~CCLuaEngine() override;

    // A fresh state with the standard libraries, the engine bindings and the
    // glue tables. True when the state was made.
    bool initLuaState();
    lua_State* getLuaState() const { return m_state; }

    int getEngineKind() override { return kScriptEngineLua; }
    void releaseScriptObject(CCObject* object) override;
    void releaseScriptHandler(int handler) override;
    int runScriptString(const char* code) override;
    int runScriptFile(const char* path) override;
    int callGlobalFunction(const char* name) override;
    int dispatchNodeEvent(CCNode* node, int event) override;
    int dispatchMenuItemEvent(CCMenuItem* item) override;
    int dispatchNotificationEvent(CCNotificationCenter* center, const char* name) override;
    int dispatchCallFuncEvent(CCCallFunc* action, CCNode* target) override;
    int dispatchScheduleEvent(CCTimer* timer, float dt, CCNode* node) override;
    int dispatchLayerTouchesEvent(CCLayer* layer, int event, CCSet* touches) override;
    int dispatchLayerTouchEvent(CCLayer* layer, int event, CCTouch* touch) override;
    void appendScriptSearchPath(const char* directory) override;

    // Calls the handler with the `argCount` values on top of the stack; the
    // handler's number or boolean result as an int, 0 otherwise.
    int callHandler(int handler, int argCount);
    // Pushes the handler's function; false (nothing pushed) when there is none.
    bool pushHandlerFunction(int handler);

    void pushVariant(const CCLuaVariant& value);
    void pushVariantDict(const CCLuaVariantDict& dict);
    void pushVariantArray(const CCLuaVariantArray& array);

private:
    CCLuaEngine(const CCLuaEngine&) = delete;
    CCLuaEngine& operator=(const CCLuaEngine&) = delete;

    lua_State* m_state;
};

}  // namespace engine

#endif
