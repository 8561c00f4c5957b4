/*
 * Sets up and runs the reading of a TMX map, and holds the tileset and layer descriptions it
 * fills. The format functions create a map info whose init method first calls initMapInfo to make
 * fresh containers and reset parse state, then runs a SAX reader that reports back to the same
 * object. Layer ids go into arrays sized by layerSize, so that size must be set before ids are
 * stored. Containers are shared by reference count, while the id arrays are plain memory governed
 * by ownTiles.
 */
#include "engine/tilemaps/CCTMXXMLParser.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include <zlib.h>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCPlatformMacros.h"
#include "engine/base/CCString.h"
#include "engine/base/base64.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/ZipUtils.h"
#include "engine/tilemaps/CCTMXObjectGroup.h"

namespace engine {

// --- tilesets -------------------------------------------------------------------------------

CCRect CCTMXTilesetInfo::rectForGID(unsigned int gid)
{
    // Flip flags are removed first, so a flipped tile shares the rectangle of the unflipped one.
    gid &= kCCFlippedMask;
    if (gid < firstGid || (gid & kCCTMXTileFourthFlag))
        return CCRect();
    gid -= firstGid;
    const float stepX = tileSize.width + static_cast<float>(spacing);
    // The last column has no spacing after it, so one spacing is added back before dividing. An
    // image 256 wide with margin 1, spacing 2 and tiles 32 wide gives 256 / 34, about 7.5, so 7
    // columns. The negated tests below also reject a NaN from a zero step, and the upper bound
    // keeps the conversion to unsigned in range.
    const float across =
        (imageSize.width - 2.0f * static_cast<float>(margin) + static_cast<float>(spacing)) / stepX;
    // An image narrower than one tile (or a tileset without a tile width)
    // has no columns to pick from.
    if (!(stepX > 0) || !(across >= 1) || across > 1e9f)
        return CCRect();
    const unsigned int columns = static_cast<unsigned int>(across);
    // Continuing with 7 columns and tiles 32 high, gid 10 with firstGid 1 is index 9: column 2,
    // row 1, so x is 69 and y is 35.
    const float x = static_cast<float>(gid % columns) * stepX + static_cast<float>(margin);
    const float y = static_cast<float>(gid / columns) * (tileSize.height + static_cast<float>(spacing)) +
        static_cast<float>(margin);
    return CCRect(x, y, tileSize.width, tileSize.height);
}

// --- layers ---------------------------------------------------------------------------------

CCTMXLayerInfo::CCTMXLayerInfo() : m_pProperties(new CCDictionary())
{ }

CCTMXLayerInfo::~CCTMXLayerInfo()
{
    CC_SAFE_RELEASE(m_pProperties);
    if (ownTiles)
        delete[] tiles;
}

void CCTMXLayerInfo::setProperties(CCDictionary* properties)
{
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

unsigned int CCTMXLayerInfo::tileCount() const
{
    // The negated comparisons also turn away NaN. Bounding each side first keeps the 64-bit
    // product from overflowing. Fractions are cut per side, so 10.5 × 4 counts 40; 4096 × 1024 is
    // exactly the limit and passes, while 4096 × 1025 gives 0.
    const float w = layerSize.width, h = layerSize.height;
    if (!(w >= 1) || !(h >= 1) || w > kCCTMXMaxLayerTiles || h > kCCTMXMaxLayerTiles)
        return 0;
    const unsigned long long count = static_cast<unsigned long long>(w) * static_cast<unsigned long long>(h);
    return count > kCCTMXMaxLayerTiles ? 0 : static_cast<unsigned int>(count);
}

void CCTMXLayerInfo::storeBytes(const unsigned char* bytes, unsigned int count)
{
    // An array that was handed over is only forgotten here, not deleted. The flag is then set
    // again because the new array belongs to this object.
    if (ownTiles)
        delete[] tiles;
    tiles = nullptr;
    ownTiles = true;
    const unsigned int total = tileCount();
    if (total == 0) {
        CCConsoleLog("TMX layer \"%s\" has no usable size; its tiles are dropped", name.c_str());
        return;
    }
    tiles = new uint32_t[total];
    // The caller must supply at least four bytes for each id counted here; ids beyond the layer's
    // size are not read.
    const unsigned int used = count < total ? count : total;
    for (unsigned int i = 0; i < used; ++i) {
        const unsigned char* p = bytes + 4 * i;
        // Building each id from single bytes makes the result independent of the host's byte order
        // and alignment. Bytes 01 00 00 80 give 0x80000001, tile 1 with the horizontal flip.
        tiles[i] = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
    }
    // Missing ids read as empty tiles.
    std::memset(tiles + used, 0, sizeof(uint32_t) * (total - used));
}

void CCTMXLayerInfo::storeTiles(const uint32_t* ids, unsigned int count)
{
    // The old array goes before the copy is made, so ids must not point into it.
    if (ownTiles)
        delete[] tiles;
    tiles = nullptr;
    ownTiles = true;
    const unsigned int total = tileCount();
    if (total == 0) {
        CCConsoleLog("TMX layer \"%s\" has no usable size; its tiles are dropped", name.c_str());
        return;
    }
    // Missing ids read as empty tiles, extra ones are dropped.
    tiles = new uint32_t[total]();
    if (ids && count)
        std::memcpy(tiles, ids, sizeof(uint32_t) * (count < total ? count : total));
}

// --- map ------------------------------------------------------------------------------------

CCTMXMapInfo::CCTMXMapInfo() = default;

CCTMXMapInfo::~CCTMXMapInfo()
{
    clearExternalTilesets();
    CC_SAFE_RELEASE(m_pTilesets);
    CC_SAFE_RELEASE(m_pLayers);
    CC_SAFE_RELEASE(m_pProperties);
    CC_SAFE_RELEASE(m_pTileProperties);
    CC_SAFE_RELEASE(m_pObjectGroups);
}

CCTMXMapInfo* CCTMXMapInfo::formatWithTMXFile(const char* tmxFile)
{
    CCTMXMapInfo* info = new CCTMXMapInfo();
    if (!info->initWithTMXFile(tmxFile)) {
        info->release();
        return nullptr;
    }
    info->autorelease();
    return info;
}

CCTMXMapInfo* CCTMXMapInfo::formatWithXML(const char* tmxString, const char* resourcePath)
{
    CCTMXMapInfo* info = new CCTMXMapInfo();
    if (!info->initWithXML(tmxString, resourcePath)) {
        info->release();
        return nullptr;
    }
    info->autorelease();
    return info;
}

bool CCTMXMapInfo::initWithTMXFile(const char* tmxFile)
{
    if (!tmxFile || !*tmxFile)
        return false;
    initMapInfo(tmxFile, nullptr);
    // The full path stored by initMapInfo is what gets parsed, so that call has to come first.
    if (!parseXMLFile(m_sTMXFileName.c_str())) {
        CCConsoleLog("TMX map %s cannot be read", tmxFile);
        return false;
    }
    return true;
}

bool CCTMXMapInfo::initWithXML(const char* tmxString, const char* resourcePath)
{
    initMapInfo(nullptr, resourcePath);
    return parseXMLString(tmxString);
}

void CCTMXMapInfo::initMapInfo(const char* tmxFile, const char* resourcePath)
{
    // The setters add their own reference to these autoreleased arrays. The dictionaries below
    // come from new and already carry one, so they are assigned directly; going through a setter
    // would leave an extra reference.
    setTilesets(CCArray::create());
    setLayers(CCArray::create());
    if (tmxFile)
        m_sTMXFileName = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(tmxFile);
    if (resourcePath)
        m_sResourcePath = resourcePath;
    setObjectGroups(CCArray::createWithCapacity(4));
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = new CCDictionary();
    CC_SAFE_RELEASE(m_pTileProperties);
    m_pTileProperties = new CCDictionary();
    m_sCurrentString.clear();
    m_bStoringCharacters = false;
    m_nLayerAttribs = TMXLayerAttribNone;
    m_nParentElement = TMXPropertyNone;
    clearExternalTilesets();
    m_bTilesetRefused = false;
    m_bTilesetLimitLogged = false;
}

void CCTMXMapInfo::clearExternalTilesets()
{
    // The entries hold plain pointers with a reference each, which clearing the map alone would
    // not give back.
    for (auto& file : m_externalTilesets) {
        for (ExternalTilesets::Entry& entry : file.second.entries)
            entry.tileset->release();
        for (ExternalTilesets::TileProperties& tile : file.second.tiles)
            tile.properties->release();
    }
    m_externalTilesets.clear();
    // This points at a cached file's record, which no longer exists once the map is emptied.
    m_pReadingTilesets = nullptr;
}

bool CCTMXMapInfo::roomForTileset()
{
    // The check comes before adding: at 255 tilesets one more fits, at 256 it is refused. The
    // array must exist, so initMapInfo has to have run.
    if (m_pTilesets->count() < kCCTMXMaxTilesets)
        return true;
    if (!m_bTilesetLimitLogged) {
        CCConsoleLog("TMX map %s holds more than %u tilesets; the others are ignored",
            m_sTMXFileName.empty() ? "(text)" : m_sTMXFileName.c_str(), kCCTMXMaxTilesets);
        m_bTilesetLimitLogged = true;
    }
    return false;
}

bool CCTMXMapInfo::parseXMLFile(const char* file)
{
    CCSAXReader reader;
    if (!file || !reader.init("UTF-8"))
        return false;
    reader.attachDelegator(this);
    return reader.parseFile(file);
}

bool CCTMXMapInfo::parseXMLString(const char* text)
{
    if (!text || !*text)
        return false;
    const size_t length = std::strlen(text);
    // The reader takes the length as an int, so a longer text would not survive the cast below.
    if (length > static_cast<size_t>(INT_MAX))
        return false;
    CCSAXReader reader;
    if (!reader.init("UTF-8"))
        return false;
    reader.attachDelegator(this);
    return reader.parseBuffer(text, static_cast<int>(length));
}

void CCTMXMapInfo::setLayers(CCArray* layers)
{
    // As in the other setters, retaining first allows the current array to be set again.
    CC_SAFE_RETAIN(layers);
    CC_SAFE_RELEASE(m_pLayers);
    m_pLayers = layers;
}

void CCTMXMapInfo::setTilesets(CCArray* tilesets)
{
    CC_SAFE_RETAIN(tilesets);
    CC_SAFE_RELEASE(m_pTilesets);
    m_pTilesets = tilesets;
}

void CCTMXMapInfo::setObjectGroups(CCArray* groups)
{
    CC_SAFE_RETAIN(groups);
    CC_SAFE_RELEASE(m_pObjectGroups);
    m_pObjectGroups = groups;
}

void CCTMXMapInfo::setProperties(CCDictionary* properties)
{
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

void CCTMXMapInfo::setTileProperties(CCDictionary* properties)
{
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pTileProperties);
    m_pTileProperties = properties;
}

std::string CCTMXMapInfo::resolvedName(const std::string& name, bool forImage) const
{
    // Inside an external tileset file, names are relative to that file.
    const std::string& base = m_sExternalFile.empty() ? m_sTMXFileName : m_sExternalFile;
    // The directory part is kept with its slash: "maps/level1.tmx" and "tiles.png" give
    // "maps/tiles.png". A base without a slash, or no base at all, falls through to the resource
    // path, where "res" gives "res/tiles.png".
    const size_t slash = base.rfind('/');
    if (slash != std::string::npos)
        return base.substr(0, slash + 1) + name;
    // With no directory to prepend, an image name is passed on unchanged.
    if (forImage && m_sResourcePath.empty())
        return name;
    return m_sResourcePath + "/" + name;
}

}  // namespace engine
