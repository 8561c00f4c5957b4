#include "engine/base/CCObject.h"

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCScriptSupport.h"

namespace engine {

namespace {
unsigned int s_objectCount = 0;
}  // namespace

CCObject* CCCopying::copyWithZone(CCZone* zone)
{
    CC_UNUSED_PARAM(zone);
    return nullptr;
}

CCObject::CCObject() : m_uID(++s_objectCount), m_nLuaID(0), m_uReference(1), m_bManaged(false)
{ }

CCObject::~CCObject()
{
    // The current pool may still hold the reference that autorelease() handed it:
    // take the entry out so the next drain does not touch this object.
    if (m_bManaged)
        CCAutoreleasePoolStack::sharedPoolStack()->removeObject(this);

    CCScriptEngineProtocol* engine = CCScriptEngineRegistry::sharedRegistry()->getScriptEngine();
    if (engine && (m_nLuaID != 0 || engine->getEngineKind() == kScriptEngineExtended))
        engine->releaseScriptObject(this);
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
