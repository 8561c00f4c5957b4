#include "engine/base/CCObject.h"

#include <unordered_map>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCScriptSupport.h"

namespace engine {

namespace {
unsigned int s_objectCount = 0;

// Script reference ids of the objects that have one. Made on first use and
// never freed: objects may die during static destruction.
std::unordered_map<const CCObject*, int>& luaIDs()
{
    static auto* table = new std::unordered_map<const CCObject*, int>();
    return *table;
}
}  // namespace

CCObject* CCCopying::copyWithZone(CCZone* zone)
{
    CC_UNUSED_PARAM(zone);
    return nullptr;
}

CCObject::CCObject() : m_uID(++s_objectCount), m_uReference(1), m_bManaged(false), m_bHasLuaID(false)
{ }

CCObject::~CCObject()
{
    // The current pool may still hold the reference that autorelease() handed it:
    // take the entry out so the next drain does not touch this object.
    if (m_bManaged)
        CCAutoreleasePoolStack::sharedPoolStack()->removeObject(this);

    CCScriptEngineProtocol* engine = CCScriptEngineRegistry::sharedRegistry()->getScriptEngine();
    if (engine && (m_bHasLuaID || engine->getEngineKind() == kScriptEngineExtended))
        engine->releaseScriptObject(this);
    if (m_bHasLuaID)
        luaIDs().erase(this);
}

int CCObject::recordedLuaID() const
{
    const auto found = luaIDs().find(this);
    return found == luaIDs().end() ? 0 : found->second;
}

void CCObject::setLuaID(int id)
{
    if (id != 0)
        luaIDs()[this] = id;
    else if (m_bHasLuaID)
        luaIDs().erase(this);
    m_bHasLuaID = id != 0;
}

void CCObject::release()
{
    if (m_uReference == 0) {
        CCAssert(false, "release of an object without references");
        return;
    }
    --m_uReference;
    if (m_uReference == 0)
        delete this;
}

CCObject* CCObject::autorelease()
{
    CCAutoreleasePoolStack::sharedPoolStack()->addObject(this);
    m_bManaged = true;
    return this;
}

bool CCObject::isEqual(const CCObject* object)
{
    return this == object;
}

void CCObject::update(float delta)
{
    CC_UNUSED_PARAM(delta);
}

}  // namespace engine
