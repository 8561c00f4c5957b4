#ifndef ENGINE_BASE_CCSCRIPTSUPPORT_H
#define ENGINE_BASE_CCSCRIPTSUPPORT_H

#include "engine/base/CCObject.h"

namespace engine {

class CCNode;
class CCMenuItem;
class CCNotificationCenter;
class CCCallFunc;
class CCTimer;
class CCLayer;
class CCSet;
class CCTouch;

// Kinds reported by getEngineKind. 0 means no engine; an engine of the extended
// kind also receives per-frame updates, transition events and every object's
// destruction.
enum {
    kScriptEngineNone = 0,
    kScriptEngineLua = 1,
    kScriptEngineExtended = 2,
};

// Node events handed to dispatchNodeEvent.
enum {
    kScriptNodeEventEnter = 0,
    kScriptNodeEventExit = 1,
    kScriptNodeEventEnterTransitionDidFinish = 2,
    kScriptNodeEventExitTransitionDidStart = 3,
};

// Touch events handed to the layer touch dispatches.
enum {
    kScriptTouchBegan = 0,
    kScriptTouchMoved = 1,
    kScriptTouchEnded = 2,
    kScriptTouchCancelled = 3,
};

// The engine's view of a script engine. Script functions are known by integer
// handler ids (first 1, 0 = none). The defaults do nothing and return 0, so an
// engine overrides only what it serves.
class CCScriptEngineProtocol {
public:
    virtual ~CCScriptEngineProtocol() = default;

    virtual int getEngineKind() = 0;
    // The object is being destroyed: forget its script-side record.
    virtual void releaseScriptObject(CCObject* object) { (void)object; }
    virtual void releaseScriptHandler(int handler) { (void)handler; }
    // 0 on success, 1 on failure.
    virtual int runScriptString(const char* code)
    {
        (void)code;
        return 1;
    }
    virtual int runScriptFile(const char* path)
    {
        (void)path;
        return 1;
    }
    virtual int callGlobalFunction(const char* name)
    {
        (void)name;
        return 0;
    }
    virtual int dispatchNodeEvent(CCNode* node, int event)
    {
        (void)node;
        (void)event;
        return 0;
    }
    virtual int dispatchMenuItemEvent(CCMenuItem* item)
    {
        (void)item;
        return 0;
    }
    virtual int dispatchNotificationEvent(CCNotificationCenter* center, const char* name)
    {
        (void)center;
        (void)name;
        return 0;
    }
    virtual int dispatchCallFuncEvent(CCCallFunc* action, CCNode* target)
    {
        (void)action;
        (void)target;
        return 0;
    }
    virtual int dispatchScheduleEvent(CCTimer* timer, float dt, CCNode* node)
    {
        (void)timer;
        (void)dt;
        (void)node;
        return 0;
    }
    virtual int dispatchLayerTouchesEvent(CCLayer* layer, int event, CCSet* touches)
    {
        (void)layer;
        (void)event;
        (void)touches;
        return 0;
    }
    virtual int dispatchLayerTouchEvent(CCLayer* layer, int event, CCTouch* touch)
    {
        (void)layer;
        (void)event;
        (void)touch;
        return 0;
    }
    virtual void appendScriptSearchPath(const char* directory) { (void)directory; }
};

// Holds the one installed script engine (none at start).
class CCScriptEngineRegistry {
public:
    static CCScriptEngineRegistry* sharedRegistry();
    // Deletes the installed engine and the registry; the next sharedRegistry()
    // starts empty.
    static void purgeSharedRegistry();

    // Deletes the previously installed engine and takes ownership of the new
    // one (null uninstalls).
    void installScriptEngine(CCScriptEngineProtocol* engine);
    CCScriptEngineProtocol* getScriptEngine() const { return m_pScriptEngine; }
    // 0 when no engine is installed.
    int getEngineKind() const
    {
        return m_pScriptEngine ? m_pScriptEngine->getEngineKind() : kScriptEngineNone;
    }

private:
    CCScriptEngineRegistry();
    ~CCScriptEngineRegistry();
    CCScriptEngineRegistry(const CCScriptEngineRegistry&) = delete;
    CCScriptEngineRegistry& operator=(const CCScriptEngineRegistry&) = delete;

    CCScriptEngineProtocol* m_pScriptEngine;
};

// The installed script engine, or null.
inline CCScriptEngineProtocol* installedScriptEngine()
{
    return CCScriptEngineRegistry::sharedRegistry()->getScriptEngine();
}

// A script handler registration. Entry ids come from one process-wide counter
// (first 1). Destroying an entry frees its handler id in the installed engine.
class CCScriptHandlerEntry : public CCObject {
public:
    ~CCScriptHandlerEntry() override;

    int getHandler() const { return m_nHandler; }
    int getEntryId() const { return m_nEntryId; }

protected:
    explicit CCScriptHandlerEntry(int handler);

    int m_nHandler;
    int m_nEntryId;
};

// A script timer registration kept by the scheduler: owns one reference to its
// timer.
class CCSchedulerScriptHandlerEntry : public CCScriptHandlerEntry {
public:
    static CCSchedulerScriptHandlerEntry* create(int handler, float interval, bool paused);
    ~CCSchedulerScriptHandlerEntry() override;

    CCTimer* getTimer() const { return m_pTimer; }
    bool isPaused() const { return m_bPaused; }
    void setPaused(bool paused) { m_bPaused = paused; }
    bool isMarkedForDeletion() const { return m_bMarkedForDeletion; }
    void markDeleted() { m_bMarkedForDeletion = true; }

private:
    CCSchedulerScriptHandlerEntry(int handler, bool paused);

    CCTimer* m_pTimer;
    bool m_bPaused;
    bool m_bMarkedForDeletion;
};

// A layer's script touch handler registration.
class CCTouchScriptHandlerEntry : public CCScriptHandlerEntry {
public:
    static CCTouchScriptHandlerEntry* create(
        int handler, bool isMultiTouches, int priority, bool swallowsTouches);

    bool isMultiTouches() const { return m_bIsMultiTouches; }
    int getPriority() const { return m_nPriority; }
    bool getSwallowsTouches() const { return m_bSwallowsTouches; }

private:
    CCTouchScriptHandlerEntry(int handler, bool isMultiTouches, int priority, bool swallowsTouches);

    bool m_bIsMultiTouches;
    int m_nPriority;
    bool m_bSwallowsTouches;
};

}  // namespace engine

#endif
