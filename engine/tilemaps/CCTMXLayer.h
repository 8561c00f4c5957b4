#ifndef ENGINE_TILEMAPS_CCTMXLAYER_H
#define ENGINE_TILEMAPS_CCTMXLAYER_H

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/sprites/CCSpriteBatchNode.h"

namespace engine {

class CCDictionary;
class CCSprite;
class CCString;
class CCTMXLayerInfo;
class CCTMXMapInfo;
class CCTMXTilesetInfo;

// One tile layer of a map: every non-empty tile is one quad of the batch
// node's atlas, drawn from a single tileset's image. A tile gets a sprite of
// its own only when asked for (tileAt); tiles can be changed and removed.
//
// Tile coordinates are (column, row), (0, 0) the top-left tile. Coordinates
// outside the layer, and tile calls after releaseMap, are refused: queries
// give 0 or null and changes do nothing.
class CCTMXLayer : public CCSpriteBatchNode {
public:
    CCTMXLayer();
    ~CCTMXLayer() override;

    // Null without a tileset whose image loads.
    static CCTMXLayer* create(CCTMXTilesetInfo* tileset, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    bool initWithTilesetInfo(CCTMXTilesetInfo* tileset, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);

    // Builds the quads of all tiles.
    void setupTiles();
    // Frees the tile ids and the atlas order: the layer keeps drawing but
    // its tiles can no longer be read or changed.
    void releaseMap();

    // The tile's own sprite, made on first request; null for an empty tile.
    CCSprite* tileAt(const CCPoint& tileCoordinate);
    // The tile id without its flip bits; 0 for an empty tile.
    unsigned int tileGIDAt(const CCPoint& tileCoordinate);
    // The tile id with its flip bits; 0 for an empty tile.
    unsigned int tileGIDAndFlagsAt(const CCPoint& tileCoordinate);
    void setTileGID(unsigned int gid, const CCPoint& tileCoordinate);
    // `flags`: kCCTMXTileHorizontalFlag, kCCTMXTileVerticalFlag and
    // kCCTMXTileDiagonalFlag combined; gid 0 removes the tile.
    void setTileGID(unsigned int gid, const CCPoint& tileCoordinate, unsigned int flags);
    void removeTileAt(const CCPoint& tileCoordinate);
    // The tile's bottom-left corner in the layer, in points.
    CCPoint positionAt(const CCPoint& tileCoordinate);
    CCString* propertyNamed(const char* name);

    // Tiles join only through setTileGID.
    void addChild(CCNode* child, int zOrder, int tag) override;
    using CCSpriteBatchNode::addChild;
    // A tile sprite that leaves empties its tile.
    void removeChild(CCNode* child, bool cleanup) override;

    virtual const CCSize& getLayerSize() { return m_tLayerSize; }
    virtual void setLayerSize(const CCSize& size) { m_tLayerSize = size; }
    virtual const CCSize& getMapTileSize() { return m_tMapTileSize; }
    virtual void setMapTileSize(const CCSize& size) { m_tMapTileSize = size; }
    virtual uint32_t* getTiles() { return m_pTiles; }
    // Stores the pointer only; the layer frees it.
    virtual void setTiles(uint32_t* tiles) { m_pTiles = tiles; }
    virtual CCTMXTilesetInfo* getTileSet() { return m_pTileSet; }
    virtual void setTileSet(CCTMXTilesetInfo* tileset);
    virtual int getLayerOrientation() { return m_nLayerOrientation; }
    virtual void setLayerOrientation(int orientation) { m_nLayerOrientation = orientation; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

    const char* getLayerName() const { return m_sLayerName.c_str(); }
    void setLayerName(const char* name) { m_sLayerName = name ? name : ""; }

    uint8_t getLayerOpacity() const { return layerOpacity; }
    int getFixedVertexZ() const { return fixedVertexZ; }
    bool isAutomaticVertexZ() const { return automaticVertexZ; }
    // The tile position index of every quad, in atlas order.
    const std::vector<int>& getAtlasZOrder() const { return atlasZOrder; }

    // Draws only the quads of the rows in view when that is safe to tell.
    void draw() override;
    // The atlas range [start, start + count) that can reach the current
    // viewport; false when every quad must be drawn.
    bool visibleQuadRange(unsigned int* start, unsigned int* count);

protected:
    CCPoint layerOffsetForOrientation(const CCPoint& offset);
    CCPoint orthogonalTilePosition(const CCPoint& position);
    CCPoint isometricTilePosition(const CCPoint& position);
    CCPoint hexagonalTilePosition(const CCPoint& position);
    int tileVertexZ(const CCPoint& position);
    void applyLayerProperties();
    void configureTileSprite(CCSprite* sprite, const CCPoint& position, unsigned int gid);
    CCSprite* reusableTile(const CCRect& rect);
    void appendTile(unsigned int gid, const CCPoint& position);
    // appendTile for a tile without flip bits, computed without the
    // reusable sprite: the same corners, texture coordinates and colour.
    void appendPlainTile(unsigned int gid, int column, int row, const ccColor4B& colour);
    void insertTile(unsigned int gid, const CCPoint& position);
    void replaceTile(unsigned int gid, const CCPoint& position);
    // The atlas index of the quad of tile position z, or -1.
    int atlasIndexForZ(int z) const;
    // The position index of a coordinate inside the layer, or -1.
    int tileIndex(const CCPoint& tileCoordinate) const;
    CCRect tileRectInPoints(unsigned int gid, float scale);
    // Moves the atlas index of every tile sprite at or after `from` by delta.
    void shiftSpriteIndices(unsigned int from, int delta);

    CCSize m_tLayerSize;
    CCSize m_tMapTileSize;
    uint32_t* m_pTiles = nullptr;  // new[]
    CCTMXTilesetInfo* m_pTileSet = nullptr;
    int m_nLayerOrientation = 0;
    CCDictionary* m_pProperties = nullptr;
    std::string m_sLayerName;
    uint8_t layerOpacity = 255;
    int fixedVertexZ = 0;
    bool automaticVertexZ = false;
    CCSprite* reusableTileSprite = nullptr;
    std::vector<int> atlasZOrder;
    float layerContentScale = 1.0f;
    // Whole columns and rows of the layer.
    int m_nWidth = 0;
    int m_nHeight = 0;
    // Fixed while setupTiles runs.
    float m_fSetupScale = 1.0f;
    float m_fSetupAtlasWidth = 0;
    float m_fSetupAtlasHeight = 0;
    unsigned int m_uSetupColumns = 0;
};

}  // namespace engine

#endif
