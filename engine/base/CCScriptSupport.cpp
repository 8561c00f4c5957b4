/*
 * Keeps the process-wide registry of the installed script engine and the entries that tie script
 * handler ids to object lifetime. Installing hands the engine to the registry, which deletes it on
 * replacement or purge. A handler entry looks the engine up when destroyed, so entries may outlive
 * it.
 */
#include "engine/base/CCScriptSupport.h"

namespace engine {

namespace {
CCScriptEngineRegistry* s_sharedRegistry = nullptr;
int s_entryCount = 0;
}  // namespace

CCScriptEngineRegistry* CCScriptEngineRegistry::sharedRegistry()
{
    if (!s_sharedRegistry)
        s_sharedRegistry = new CCScriptEngineRegistry();
    return s_sharedRegistry;
}

void CCScriptEngineRegistry::purgeSharedRegistry()
{
    CCScriptEngineRegistry* registry = s_sharedRegistry;
    if (!registry)
        return;
    // Cleared before the delete, so a lookup made while the engine is being destroyed gets a
    // fresh, empty registry instead of the dying one.
    s_sharedRegistry = nullptr;
    delete registry;
}

CCScriptEngineRegistry::CCScriptEngineRegistry() : m_pScriptEngine(nullptr)
{ }

CCScriptEngineRegistry::~CCScriptEngineRegistry()
{
    installScriptEngine(nullptr);
}

void CCScriptEngineRegistry::installScriptEngine(CCScriptEngineProtocol* engine)
{
    // Without this check, reinstalling the current engine would delete it and then store the
    // dangling pointer.
    if (engine == m_pScriptEngine)
        return;
    // Objects destroyed while the old engine shuts down must not reach it.
    CCScriptEngineProtocol* old = m_pScriptEngine;
    m_pScriptEngine = nullptr;
    delete old;
    m_pScriptEngine = engine;
}

CCScriptHandlerEntry::CCScriptHandlerEntry(int handler) : m_nHandler(handler), m_nEntryId(++s_entryCount)
{ }

CCScriptHandlerEntry::~CCScriptHandlerEntry()
{
    CCScriptEngineProtocol* engine = CCScriptEngineRegistry::sharedRegistry()->getScriptEngine();
    if (engine && m_nHandler != 0)
        engine->releaseScriptHandler(m_nHandler);
}

CCTouchScriptHandlerEntry* CCTouchScriptHandlerEntry::create(
    int handler, bool isMultiTouches, int priority, bool swallowsTouches)
{
    CCTouchScriptHandlerEntry* entry =
        new CCTouchScriptHandlerEntry(handler, isMultiTouches, priority, swallowsTouches);
    // The caller gets an autoreleased entry and must retain it to keep it.
    entry->autorelease();
    return entry;
}

CCTouchScriptHandlerEntry::CCTouchScriptHandlerEntry(
    int handler, bool isMultiTouches, int priority, bool swallowsTouches)
    : CCScriptHandlerEntry(handler),
      m_bIsMultiTouches(isMultiTouches),
      m_nPriority(priority),
      m_bSwallowsTouches(swallowsTouches)
{ }

}  // namespace engine
