/*
 * Turns a parsed TMX description into a node with one child per layer it can build. Both init
 * methods clear the content size, have CCTMXMapInfo parse the source, and pass the result to
 * buildFromMapInfo, which copies the sizes, retains the shared containers and adds the layers. The
 * lookups afterwards search those children and containers and return borrowed pointers or null.
 */
#include "engine/tilemaps/CCTMXTiledMap.h"

#include <algorithm>
#include <cstring>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCPlatformMacros.h"
#include "engine/base/CCString.h"
#include "engine/tilemaps/CCTMXLayer.h"
#include "engine/tilemaps/CCTMXObjectGroup.h"
#include "engine/tilemaps/CCTMXXMLParser.h"

namespace engine {

CCTMXTiledMap::CCTMXTiledMap() = default;

CCTMXTiledMap::~CCTMXTiledMap()
{
    CC_SAFE_RELEASE(m_pProperties);
    CC_SAFE_RELEASE(m_pObjectGroups);
    CC_SAFE_RELEASE(m_pTileProperties);
}

CCTMXTiledMap* CCTMXTiledMap::create(const char* tmxFile)
{
    CCTMXTiledMap* map = new CCTMXTiledMap();
    // A failed init drops the creation reference at once; a map that succeeds is autoreleased, so
    // a caller that keeps it must retain it or add it to a parent.
    if (!map->initFromTMXFile(tmxFile)) {
        map->release();
        return nullptr;
    }
    map->autorelease();
    return map;
}

CCTMXTiledMap* CCTMXTiledMap::createWithXML(const char* tmxString, const char* resourcePath)
{
    CCTMXTiledMap* map = new CCTMXTiledMap();
    if (!map->initWithXML(tmxString, resourcePath)) {
        map->release();
        return nullptr;
    }
    map->autorelease();
    return map;
}

bool CCTMXTiledMap::initFromTMXFile(const char* tmxFile)
{
    // buildFromMapInfo only ever grows the content size, so it has to start from zero.
    setContentSize(CCSize(0, 0));
    // The description is autoreleased, so it is not released here, and whatever must outlive it is
    // retained in buildFromMapInfo.
    CCTMXMapInfo* mapInfo = CCTMXMapInfo::formatWithTMXFile(tmxFile);
    if (!mapInfo)
        return false;
    buildFromMapInfo(mapInfo);
    return true;
}

bool CCTMXTiledMap::initWithXML(const char* tmxString, const char* resourcePath)
{
    setContentSize(CCSize(0, 0));
    CCTMXMapInfo* mapInfo = CCTMXMapInfo::formatWithXML(tmxString, resourcePath);
    if (!mapInfo)
        return false;
    buildFromMapInfo(mapInfo);
    return true;
}

void CCTMXTiledMap::setObjectGroups(CCArray* groups)
{
    // Retain comes first so that setting the array already held does not destroy it.
    CC_SAFE_RETAIN(groups);
    CC_SAFE_RELEASE(m_pObjectGroups);
    m_pObjectGroups = groups;
}

void CCTMXTiledMap::setProperties(CCDictionary* properties)
{
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

void CCTMXTiledMap::buildFromMapInfo(CCTMXMapInfo* mapInfo)
{
    m_tMapSize = mapInfo->getMapSize();
    m_tTileSize = mapInfo->getTileSize();
    m_nMapOrientation = mapInfo->getOrientation();
    setObjectGroups(mapInfo->getObjectGroups());
    setProperties(mapInfo->getProperties());
    CCDictionary* tileProperties = mapInfo->getTileProperties();
    // There is no setter for the tile properties, so the same retain, release and assign order is
    // written out here.
    CC_SAFE_RETAIN(tileProperties);
    CC_SAFE_RELEASE(m_pTileProperties);
    m_pTileProperties = tileProperties;

    // Hidden layers take no number: of four layers with the second one hidden, the others get 0, 1
    // and 2.
    int visibleIndex = 0;
    unsigned long long tiles = 0;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(mapInfo->getLayers(), object)
    {
        CCTMXLayerInfo* layerInfo = static_cast<CCTMXLayerInfo*>(object);
        if (!layerInfo->visible)
            continue;
        // Every built layer holds width × height ids, read or not.
        tiles += layerInfo->tileCount();
        // The sum is never reduced, so once it passes the limit all later visible layers are
        // refused too, however small. Layers of 2048 × 2048 hold 4,194,304 ids each: four of them
        // reach the limit of 16,777,216 exactly and are built, a fifth is not.
        if (tiles > kCCTMXMaxMapTiles) {
            CCConsoleLog(
                "TMX layer \"%s\": the map holds too many tiles; not built", layerInfo->name.c_str());
            ++visibleIndex;
            continue;
        }
        // A visible layer that cannot be built still takes its number, so
        // the tags of the others stay those of the file.
        if (CCTMXLayer* layer = makeLayer(layerInfo, mapInfo)) {
            addChild(layer, visibleIndex, visibleIndex);
            // Width and height grow independently: layers of 320 × 200 and 100 × 480 give a map of
            // 320 × 480.
            const CCSize& own = getContentSize();
            const CCSize& size = layer->getContentSize();
            setContentSize(CCSize(std::max(own.width, size.width), std::max(own.height, size.height)));
        }
        ++visibleIndex;
    }
}

CCTMXLayer* CCTMXTiledMap::makeLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo)
{
    // This is null when the map has no tilesets, and CCTMXLayer::create is still called with it.
    CCTMXTilesetInfo* tileset = tilesetUsedByLayer(layerInfo, mapInfo);
    CCTMXLayer* layer = CCTMXLayer::create(tileset, layerInfo, mapInfo);
    if (!layer)
        return nullptr;
    // From here on the description no longer deletes the id array. When create fails the flag
    // stays set, so the description still frees the ids itself.
    layerInfo->ownTiles = false;
    layer->setupTiles();
    return layer;
}

CCTMXTilesetInfo* CCTMXTiledMap::tilesetUsedByLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo)
{
    CCArray* tilesets = mapInfo->getTilesets();
    if (!tilesets || tilesets->count() == 0)
        return nullptr;
    // A layer whose ids were never stored has a null array; a count of 0 keeps the loop below from
    // reading it.
    const unsigned int count = layerInfo->tiles ? layerInfo->tileCount() : 0;
    CCObject* object = nullptr;
    // Going backwards finds the tileset with the highest firstGid first, provided they are listed
    // in ascending order. With tilesets starting at 1 and 101, a layer holding ids 5 and 150 gets
    // the second, and one holding only 5 gets the first. A single matching tile decides for the
    // whole layer.
    CCARRAY_FOREACH_REVERSE(tilesets, object)
    {
        CCTMXTilesetInfo* tileset = static_cast<CCTMXTilesetInfo*>(object);
        for (unsigned int i = 0; i < count; ++i) {
            // A tile with the fourth flag draws nothing: it picks no tileset.
            const uint32_t gid = layerInfo->tiles[i];
            if (gid != 0 && (gid & kCCFlippedMask) >= tileset->firstGid && !(gid & kCCTMXTileFourthFlag))
                return tileset;
        }
    }
    // A layer without tiles yet draws from the first tileset, so tiles can
    // be set on it later.
    return static_cast<CCTMXTilesetInfo*>(tilesets->objectAtIndex(0));
}

CCTMXLayer* CCTMXTiledMap::layerNamed(const char* name)
{
    if (!name)
        return nullptr;
    CCObject* object = nullptr;
    // Other nodes may be children too, hence the checked cast. Layers that were hidden in the file
    // or could not be built are not children and are not found.
    CCARRAY_FOREACH(m_pChildren, object)
    {
        CCTMXLayer* layer = dynamic_cast<CCTMXLayer*>(object);
        if (layer && std::strcmp(layer->getLayerName(), name) == 0)
            return layer;
    }
    return nullptr;
}

CCTMXObjectGroup* CCTMXTiledMap::objectGroupNamed(const char* name)
{
    if (!name)
        return nullptr;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pObjectGroups, object)
    {
        // This cast is unchecked, so an array given to setObjectGroups must hold nothing but
        // object groups.
        CCTMXObjectGroup* group = static_cast<CCTMXObjectGroup*>(object);
        if (std::strcmp(group->getGroupName(), name) == 0)
            return group;
    }
    return nullptr;
}

CCString* CCTMXTiledMap::propertyNamed(const char* name)
{
    if (!name || !m_pProperties)
        return nullptr;
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(std::string(name)));
}

CCDictionary* CCTMXTiledMap::propertiesForGID(int gid)
{
    if (!m_pTileProperties)
        return nullptr;
    // Tile properties are keyed by integer, unlike the string keys of the map's own properties.
    // The gid is used as given: flip flags are not stripped here.
    return dynamic_cast<CCDictionary*>(m_pTileProperties->objectForKey(static_cast<intptr_t>(gid)));
}

}  // namespace engine
