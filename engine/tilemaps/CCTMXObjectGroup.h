#ifndef ENGINE_TILEMAPS_CCTMXOBJECTGROUP_H
#define ENGINE_TILEMAPS_CCTMXOBJECTGROUP_H

#include <string>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCObject.h"

namespace engine {

class CCArray;
class CCDictionary;
class CCString;

// An object layer of a tile map: its objects as dictionaries of strings
// ("name", "type", "x", "y", "width", "height", "gid" and the object's own
// properties), in file order, with y counted upward from the map's bottom.
class CCTMXObjectGroup : public CCObject {
public:
    CCTMXObjectGroup();
    ~CCTMXObjectGroup() override;

    virtual const CCPoint& getPositionOffset() { return m_tPositionOffset; }
    virtual void setPositionOffset(const CCPoint& offset) { m_tPositionOffset = offset; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);
    virtual CCArray* getObjects() { return m_pObjects; }
    virtual void setObjects(CCArray* objects);

    const char* getGroupName() const { return m_sGroupName.c_str(); }
    void setGroupName(const char* name) { m_sGroupName = name ? name : ""; }

    // The first object whose "name" is `name`, or null.
    CCDictionary* objectNamed(const char* name);
    CCString* propertyNamed(const char* name);

private:
    CCPoint m_tPositionOffset;
    CCDictionary* m_pProperties = nullptr;
    CCArray* m_pObjects = nullptr;
    std::string m_sGroupName;
};

}  // namespace engine

#endif
