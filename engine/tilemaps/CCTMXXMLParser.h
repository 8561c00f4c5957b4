#ifndef ENGINE_TILEMAPS_CCTMXXMLPARSER_H
#define ENGINE_TILEMAPS_CCTMXXMLPARSER_H

// Reading of TMX tile maps into plain description objects: the map, its
// tilesets, its tile layers with their decoded tile ids, its object groups
// and the custom properties of all of them. The tiled map node builds its
// layers from this tree; nothing here draws.
//
// Tile data may be XML "tile" elements, CSV text, or Base64 text, the latter
// optionally zlib- or gzip-compressed. External tileset files are read into
// the same description as if they stood inline.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCObject.h"
#include "engine/platform/CCSAXParser.h"

namespace engine {

class CCArray;
class CCDictionary;
class CCString;

enum {
    CCTMXOrientationOrtho = 0,
    CCTMXOrientationHex = 1,
    CCTMXOrientationIso = 2,
};

// Flags of the current "data" element.
enum {
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
};

// Which element the next "property" belongs to.
enum {
    TMXPropertyNone,
    TMXPropertyMap,
    TMXPropertyLayer,
    TMXPropertyObjectGroup,
    TMXPropertyObject,
    TMXPropertyTile,
};

// The top three bits of a tile id flip the tile; the rest is its number.
const uint32_t kCCTMXTileHorizontalFlag = 0x80000000u;
const uint32_t kCCTMXTileVerticalFlag = 0x40000000u;
const uint32_t kCCTMXTileDiagonalFlag = 0x20000000u;
const uint32_t kCCFlipedAll = kCCTMXTileHorizontalFlag | kCCTMXTileVerticalFlag | kCCTMXTileDiagonalFlag;
const uint32_t kCCFlippedMask = ~kCCFlipedAll;
// Next to the three flips, some editors write a fourth flag (a turn of
// hexagonal tiles). kCCFlippedMask keeps it, so the id it leaves names no
// tile of any tileset: such a tile draws nothing.
const uint32_t kCCTMXTileFourthFlag = 0x10000000u;

// The most tilesets one map reads, inline or from files: a map uses a few,
// and each layer draws from one of them. The tilesets after these are
// ignored.
const unsigned int kCCTMXMaxTilesets = 256;

// A layer whose width × height exceeds kCCTMXMaxLayerTiles gets no tile
// data, nor do the layers after the map's layers hold kCCTMXMaxMapTiles:
// a small hostile file must not make the reader allocate gigabytes.
const unsigned int kCCTMXMaxLayerTiles = 4u * 1024u * 1024u;
const unsigned int kCCTMXMaxMapTiles = 16u * 1024u * 1024u;

// One tileset: where its tiles lie in its image.
class CCTMXTilesetInfo : public CCObject {
public:
    // The tile's rectangle in the image, in pixels; the zero rectangle when
    // the image is narrower than one tile, the id lies below firstGid or
    // carries kCCTMXTileFourthFlag.
    CCRect rectForGID(unsigned int gid);

    std::string name;
    uint32_t firstGid = 0;
    CCSize tileSize;
    uint32_t spacing = 0;
    uint32_t margin = 0;
    std::string sourceImage;
    CCSize imageSize;
};

// One tile layer and its decoded tile ids.
class CCTMXLayerInfo : public CCObject {
public:
    CCTMXLayerInfo();
    ~CCTMXLayerInfo() override;

    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

    // Replaces the tile ids with a copy of `count` ids (zero-padded or cut to
    // layerSize); null when the layer has no tiles to hold.
    void storeTiles(const uint32_t* ids, unsigned int count);
    // The same from `count` little-endian 32-bit ids.
    void storeBytes(const unsigned char* bytes, unsigned int count);
    // width × height, or 0 when the size is not a usable tile count.
    unsigned int tileCount() const;

    std::string name;
    CCSize layerSize;
    uint32_t* tiles = nullptr;  // new[]; freed here while ownTiles
    bool visible = true;
    uint8_t opacity = 255;
    bool ownTiles = true;
    CCPoint offset;

private:
    CCDictionary* m_pProperties = nullptr;
};

class CCTMXMapInfo : public CCObject, public CCSAXDelegator {
public:
    CCTMXMapInfo();
    ~CCTMXMapInfo() override;

    // Null when the file cannot be read or is not well-formed.
    static CCTMXMapInfo* formatWithTMXFile(const char* tmxFile);
    // Relative names in the text resolve against resourcePath.
    static CCTMXMapInfo* formatWithXML(const char* tmxString, const char* resourcePath);

    bool initWithTMXFile(const char* tmxFile);
    bool initWithXML(const char* tmxString, const char* resourcePath);
    bool parseXMLFile(const char* file);
    bool parseXMLString(const char* text);

    virtual int getOrientation() { return m_nOrientation; }
    virtual void setOrientation(int orientation) { m_nOrientation = orientation; }
    virtual const CCSize& getMapSize() { return m_tMapSize; }
    virtual void setMapSize(const CCSize& size) { m_tMapSize = size; }
    virtual const CCSize& getTileSize() { return m_tTileSize; }
    virtual void setTileSize(const CCSize& size) { m_tTileSize = size; }
    virtual CCArray* getLayers() { return m_pLayers; }
    virtual void setLayers(CCArray* layers);
    virtual CCArray* getTilesets() { return m_pTilesets; }
    virtual void setTilesets(CCArray* tilesets);
    virtual CCArray* getObjectGroups() { return m_pObjectGroups; }
    virtual void setObjectGroups(CCArray* groups);
    virtual int getParentElement() { return m_nParentElement; }
    virtual void setParentElement(int element) { m_nParentElement = element; }
    virtual unsigned int getParentGID() { return m_uParentGID; }
    virtual void setParentGID(unsigned int gid) { m_uParentGID = gid; }
    virtual int getLayerAttribs() { return m_nLayerAttribs; }
    virtual void setLayerAttribs(int attribs) { m_nLayerAttribs = attribs; }
    virtual bool getStoringCharacters() { return m_bStoringCharacters; }
    virtual void setStoringCharacters(bool storing) { m_bStoringCharacters = storing; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

    void startElement(void* context, const char* name, const char** attributes) override;
    void endElement(void* context, const char* name) override;
    void textHandler(void* context, const char* text, int length) override;

    CCDictionary* getTileProperties() { return m_pTileProperties; }
    void setTileProperties(CCDictionary* properties);
    const std::string& getTMXFileName() const { return m_sTMXFileName; }
    void setTMXFileName(const std::string& name) { m_sTMXFileName = name; }
    const std::string& getResourcePath() const { return m_sResourcePath; }
    const std::string& getCurrentString() const { return m_sCurrentString; }
    void setCurrentString(const std::string& text) { m_sCurrentString = text; }

private:
    // What one external tileset file added to the map, kept so that the
    // file's further references in the same map are not read again.
    struct ExternalTilesets {
        struct Entry {
            CCTMXTilesetInfo* tileset;  // retained
            std::string ownFirstGid;  // the file's own "firstgid", "" when it has none
        };
        struct TileProperties {
            std::size_t entry;  // index in entries
            uint32_t localId;
            CCDictionary* properties;  // retained
        };
        std::vector<Entry> entries;
        std::vector<TileProperties> tiles;
    };

    void initMapInfo(const char* tmxFile, const char* resourcePath);
    void clearExternalTilesets();
    // Reads the tileset file at `path`, or repeats what it gave before.
    void addExternalTilesets(const std::string& path);
    // False, with one log line per map, once the map holds kCCTMXMaxTilesets.
    bool roomForTileset();
    // `name` relative to the map file (or the resource path).
    std::string resolvedName(const std::string& name, bool forImage) const;
    void finishLayerData();
    void storeTextTiles();

    int m_nOrientation = CCTMXOrientationOrtho;
    CCSize m_tMapSize;
    CCSize m_tTileSize;
    CCArray* m_pLayers = nullptr;
    CCArray* m_pTilesets = nullptr;
    CCArray* m_pObjectGroups = nullptr;
    int m_nParentElement = TMXPropertyNone;
    unsigned int m_uParentGID = 0;
    int m_nLayerAttribs = TMXLayerAttribNone;
    bool m_bStoringCharacters = false;
    CCDictionary* m_pProperties = nullptr;
    std::string m_sTMXFileName;
    std::string m_sResourcePath;
    std::string m_sCurrentString;
    CCDictionary* m_pTileProperties = nullptr;

    // Inside a "data" element: its "tile" children are tile ids, not tileset
    // tiles. The ids of XML-encoded data collect in m_xmlTiles.
    bool m_bInData = false;
    bool m_bXmlTiles = false;
    bool m_bCsv = false;
    std::basic_string<uint32_t> m_xmlTiles;
    // External tileset files are read from the map only, never from another
    // tileset file, so a file naming itself cannot recurse.
    int m_nExternalDepth = 0;
    // Tile ids stored so far, against kCCTMXMaxMapTiles.
    unsigned long long m_uTilesStored = 0;
    std::string m_sExternalFile;
    std::string m_sReferringFirstGid;
    // The tileset files read for this map, by full path; the one being read.
    std::map<std::string, ExternalTilesets> m_externalTilesets;
    ExternalTilesets* m_pReadingTilesets = nullptr;
    // Inside a "tileset" element that was refused: its children are ignored.
    bool m_bTilesetRefused = false;
    bool m_bTilesetLimitLogged = false;
    // The last object started; null outside an "object" element.
    CCDictionary* m_pCurrentObject = nullptr;
};

}  // namespace engine

#endif
