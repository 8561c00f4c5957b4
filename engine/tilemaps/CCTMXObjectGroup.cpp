/*
 * Holds one object layer's properties and objects and looks entries up by name. Both containers
 * start empty and are owned through reference counts, so the setters swap references. The lookups
 * return the stored item itself without retaining it, or null when nothing matches.
 */
#include "engine/tilemaps/CCTMXObjectGroup.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"

namespace engine {

CCTMXObjectGroup::CCTMXObjectGroup() : m_pProperties(new CCDictionary()), m_pObjects(new CCArray())
{ }

CCTMXObjectGroup::~CCTMXObjectGroup()
{
    CC_SAFE_RELEASE(m_pObjects);
    CC_SAFE_RELEASE(m_pProperties);
}

void CCTMXObjectGroup::setProperties(CCDictionary* properties)
{
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

void CCTMXObjectGroup::setObjects(CCArray* objects)
{
    // Retaining before releasing keeps the array alive when the caller passes the one already
    // held.
    CC_SAFE_RETAIN(objects);
    CC_SAFE_RELEASE(m_pObjects);
    m_pObjects = objects;
}

CCDictionary* CCTMXObjectGroup::objectNamed(const char* name)
{
    if (!name || !m_pObjects)
        return nullptr;
    CCObject* item = nullptr;
    CCARRAY_FOREACH(m_pObjects, item)
    {
        CCDictionary* object = dynamic_cast<CCDictionary*>(item);
        if (!object)
            continue;
        // An object with no string under "name" is passed over, so it cannot match even an empty
        // name.
        CCString* value = dynamic_cast<CCString*>(object->objectForKey(std::string("name")));
        if (value && value->m_sString == name)
            return object;
    }
    return nullptr;
}

CCString* CCTMXObjectGroup::propertyNamed(const char* name)
{
    if (!name || !m_pProperties)
        return nullptr;
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(std::string(name)));
}

}  // namespace engine
