#ifndef ENGINE_TILEMAPS_CCTMXTILEDMAP_H
#define ENGINE_TILEMAPS_CCTMXTILEDMAP_H

#include "engine/base/CCGeometry.h"
#include "engine/scene/CCNode.h"

namespace engine {

class CCArray;
class CCDictionary;
class CCString;
class CCTMXLayer;
class CCTMXLayerInfo;
class CCTMXMapInfo;
class CCTMXObjectGroup;
class CCTMXTilesetInfo;

// The node that shows a TMX map: one CCTMXLayer child per visible layer,
// with z order and tag counting the visible layers from 0 in file order,
// plus the map's object groups and properties as read.
class CCTMXTiledMap : public CCNode {
public:
    CCTMXTiledMap();
    ~CCTMXTiledMap() override;

    // Null when the file cannot be read or parsed.
    static CCTMXTiledMap* create(const char* tmxFile);
    // Null when the text does not parse; relative names resolve against
    // resourcePath.
    static CCTMXTiledMap* createWithXML(const char* tmxString, const char* resourcePath);
    bool initFromTMXFile(const char* tmxFile);
    bool initWithXML(const char* tmxString, const char* resourcePath);

    // The first layer of that name, or null.
    CCTMXLayer* layerNamed(const char* name);
    CCTMXObjectGroup* objectGroupNamed(const char* name);
    CCString* propertyNamed(const char* name);
    CCDictionary* propertiesForGID(int gid);

    virtual const CCSize& getMapSize() { return m_tMapSize; }
    virtual void setMapSize(const CCSize& size) { m_tMapSize = size; }
    virtual const CCSize& getTileSize() { return m_tTileSize; }
    virtual void setTileSize(const CCSize& size) { m_tTileSize = size; }
    virtual int getMapOrientation() { return m_nMapOrientation; }
    virtual void setMapOrientation(int orientation) { m_nMapOrientation = orientation; }
    virtual CCArray* getObjectGroups() { return m_pObjectGroups; }
    virtual void setObjectGroups(CCArray* groups);
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

    CCDictionary* getTileProperties() { return m_pTileProperties; }

protected:
    void buildFromMapInfo(CCTMXMapInfo* mapInfo);
    CCTMXLayer* makeLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    CCTMXTilesetInfo* tilesetUsedByLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);

    CCSize m_tMapSize;
    CCSize m_tTileSize;
    int m_nMapOrientation = 0;
    CCArray* m_pObjectGroups = nullptr;
    CCDictionary* m_pProperties = nullptr;
    CCDictionary* m_pTileProperties = nullptr;
};

}  // namespace engine

#endif
