// The tile map's reading: the elements of a map file as the parser meets
// them (tilesets, layers and their data, object groups, properties), and the
// tilesets the map names in files of their own.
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

namespace {

// The attributes of one element; a name given twice keeps its first value.
class Attributes {
public:
    // Takes the parser's flat list of name, value, name, value, ended by a null. A null list means
    // no attributes, and a name without a value ends the reading too.
    explicit Attributes(const char** list)
    {
        for (const char** at = list; at && at[0] && at[1]; at += 2)
            m_values.emplace(at[0], at[1]);
    }
    // "" when absent.
    const std::string& text(const char* name) const
    {
        // One shared empty string serves every missing name, so a reference can be returned either
        // way. A reference to a found value lives as long as this Attributes object.
        static const std::string empty;
        auto found = m_values.find(name);
        return found == m_values.end() ? empty : found->second;
    }
    int integer(const char* name) const { return clampedInt(text(name)); }
    float real(const char* name) const { return static_cast<float>(std::atof(text(name).c_str())); }

    // atoi without the overflow: out-of-range texts saturate.
    static int clampedInt(const std::string& value)
    {
        // strtol saturates at the limits of long. Where long is wider than int the two tests below
        // narrow it further: "3000000000" gives 2147483647. Text that starts with no number gives
        // 0, so a missing attribute reads as 0.
        const long parsed = std::strtol(value.c_str(), nullptr, 10);
        if (parsed > INT_MAX)
            return INT_MAX;
        if (parsed < INT_MIN)
            return INT_MIN;
        return static_cast<int>(parsed);
    }

private:
    std::map<std::string, std::string> m_values;
};

// A float truncated to int; out-of-range values saturate and NaN gives 0.
int truncated(double value)
{
    // NaN fails every comparison, so it would slip past both range tests below and reach the cast,
    // which is undefined for it.
    if (std::isnan(value))
        return 0;
    // The limits are tested before the cast because converting a double that int cannot hold is
    // undefined. Values in range lose their fraction towards zero: 127.5 gives 127 and -3.9 gives
    // -3.
    if (value >= 2147483647.0)
        return INT_MAX;
    if (value <= -2147483648.0)
        return INT_MIN;
    return static_cast<int>(value);
}

// A tile id in decimal; the flip bits make ids above INT_MAX common.
uint32_t parseGid(const char* text, char** end)
{
    errno = 0;
    // Reads 64 bits wide, so 2147483649 (tile 1 with its top bit set) arrives whole where an int
    // would not hold it. On return end points just past the digits, which is how storeTextTiles
    // moves on. An empty text gives 0, the id of an empty cell.
    const unsigned long long value = std::strtoull(text, end, 10);
    return static_cast<uint32_t>(value);
}

// The last entry stands for the element being read, since startElement appends each tileset, layer
// and group as it opens. The cast is unchecked: the caller must name the type that the array
// really holds.
template <typename T> T* lastOf(CCArray* array)
{
    if (!array || array->count() == 0)
        return nullptr;
    return static_cast<T*>(array->lastObject());
}

}  // namespace

// The caller must set m_sReferringFirstGid first, as both paths use it for tilesets that give no
// first id of their own. A first reference parses the file through startElement, which fills the
// record; later ones replay that record.
void CCTMXMapInfo::addExternalTilesets(const std::string& path)
{
    // A map may name one file many times (with different first ids): the
    // file is read at its first reference only, and its tilesets and tile
    // properties repeated from what that reading gave.
    auto known = m_externalTilesets.find(path);
    // The record exists from the first attempt on, even when the file could not be read. A
    // repeated reference to such a file therefore adds nothing and does not try the file again.
    if (known != m_externalTilesets.end()) {
        const ExternalTilesets& file = known->second;
        std::vector<CCTMXTilesetInfo*> added;
        for (const ExternalTilesets::Entry& entry : file.entries) {
            // Stopping early leaves added shorter than the file's entries. The positions still
            // match, as entries are taken in order from the first.
            if (!roomForTileset())
                break;
            const CCTMXTilesetInfo* original = entry.tileset;
            CCTMXTilesetInfo* tileset = new CCTMXTilesetInfo();
            tileset->name = original->name;
            // A file tileset without its own id follows the reference: named once with first id 1
            // and again with 101, it yields tilesets starting at 1 and at 101.
            tileset->firstGid = static_cast<uint32_t>(
                Attributes::clampedInt(entry.ownFirstGid.empty() ? m_sReferringFirstGid : entry.ownFirstGid));
            tileset->tileSize = original->tileSize;
            tileset->spacing = original->spacing;
            tileset->margin = original->margin;
            tileset->sourceImage = original->sourceImage;
            m_pTilesets->addObject(tileset);
            tileset->release();
            added.push_back(tileset);
        }
        for (const ExternalTilesets::TileProperties& tile : file.tiles) {
            // Tiles of a tileset that found no room above have no first id to count from, so their
            // properties are left out.
            if (tile.entry >= added.size())
                continue;
            // The key is worked out anew for each reference: local tile 5 sits at 6 under first id
            // 1 and at 106 under first id 101.
            m_pTileProperties->setObject(CCDictionary::createWithDictionary(tile.properties),
                static_cast<intptr_t>(added[tile.entry]->firstGid + tile.localId));
        }
        return;
    }
    // The record and the depth must be in place before parsing, because the parse calls back into
    // startElement, which records tilesets and tiles through the one and refuses nested files by
    // the other.
    m_pReadingTilesets = &m_externalTilesets[path];
    ++m_nExternalDepth;
    m_sExternalFile = path;
    if (!parseXMLFile(path.c_str()))
        CCConsoleLog("TMX tileset file %s cannot be read", path.c_str());
    m_sExternalFile.clear();
    --m_nExternalDepth;
    // Recording ends here, so that tilesets written in the map itself after this reference do not
    // join the file's record.
    m_pReadingTilesets = nullptr;
}

namespace {

// A tileset file the map names is read from the map's folder or below it:
// not an absolute path, no ".." segment, no backslash (which some writers
// take for a separator). A map from elsewhere must not make the game read
// any file it can name.
bool isInsideMapFolder(const std::string& name)
{
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos)
        return false;
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        const size_t end = slash == std::string::npos ? name.size() : slash;
        // Compares a whole segment, so "a/../b.tsx" is refused while "..a/b.tsx" passes. After a
        // trailing slash start equals the length, which compare accepts as an empty segment.
        if (name.compare(start, end - start, "..") == 0)
            return false;
        if (slash == std::string::npos)
            return true;
        start = slash + 1;
    }
}

}  // namespace

// --- SAX callbacks --------------------------------------------------------------------------

void CCTMXMapInfo::startElement(void*, const char* name, const char** attributes)
{
    if (!name)
        return;
    // Copies the texts, so the references taken from attrs below hold through the nested parse
    // that a tileset file sets off.
    const Attributes attrs(attributes);
    const std::string element = name;

    if (element == "map") {
        const std::string& orientation = attrs.text("orientation");
        if (orientation == "orthogonal")
            m_nOrientation = CCTMXOrientationOrtho;
        else if (orientation == "isometric")
            m_nOrientation = CCTMXOrientationIso;
        else if (orientation == "hexagonal")
            m_nOrientation = CCTMXOrientationHex;
        // Later elements count on these sizes: an object group's offset is scaled by the tile
        // size, and an object's y is measured from the map's full height.
        m_tMapSize = CCSize(attrs.real("width"), attrs.real("height"));
        m_tTileSize = CCSize(attrs.real("tilewidth"), attrs.real("tileheight"));
        m_nParentElement = TMXPropertyMap;
    } else if (element == "tileset") {
        const std::string& source = attrs.text("source");
        if (!source.empty()) {
            // Tileset files are followed one level deep. This also stops a file that names itself
            // from being parsed without end.
            if (m_nExternalDepth > 0) {
                CCConsoleLog("TMX tileset file names another tileset file (%s); ignored", source.c_str());
                return;
            }
            if (!isInsideMapFolder(source)) {
                CCConsoleLog("TMX tileset file %s lies outside the map's folder; ignored", source.c_str());
                return;
            }
            // The flag makes the image and tile elements of a refused tileset be skipped;
            // otherwise they would attach to the last tileset accepted before it. The closing
            // "tileset" lowers it again.
            if (!roomForTileset()) {
                m_bTilesetRefused = true;
                return;
            }
            const std::string path =
                CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(resolvedName(source, false).c_str());
            // A tileset file normally leaves its first id to the map that
            // uses it; its own, when given, takes precedence.
            m_sReferringFirstGid = attrs.text("firstgid");
            addExternalTilesets(path);
            // Cleared so that a later tileset written in the map without a first id does not
            // inherit this reference's.
            m_sReferringFirstGid.clear();
            return;
        }
        if (!roomForTileset()) {
            m_bTilesetRefused = true;
            return;
        }
        CCTMXTilesetInfo* tileset = new CCTMXTilesetInfo();
        tileset->name = attrs.text("name");
        const std::string& firstGid =
            attrs.text("firstgid").empty() ? m_sReferringFirstGid : attrs.text("firstgid");
        tileset->firstGid = static_cast<uint32_t>(Attributes::clampedInt(firstGid));
        tileset->spacing = static_cast<uint32_t>(attrs.integer("spacing"));
        tileset->margin = static_cast<uint32_t>(attrs.integer("margin"));
        tileset->tileSize = CCSize(attrs.real("tilewidth"), attrs.real("tileheight"));
        // The array takes its own reference, so the release further down leaves the array, and the
        // record if there is one, as the owners.
        m_pTilesets->addObject(tileset);
        if (m_pReadingTilesets) {
            tileset->retain();
            // Keeps the file's own first id as text, empty when absent, rather than the id just
            // worked out. A later reference can then tell whether to put in its own.
            m_pReadingTilesets->entries.push_back({tileset, attrs.text("firstgid")});
        }
        tileset->release();
    } else if (element == "tile") {
        // "tile" has two meanings: inside "data" it is one cell of the layer, elsewhere it
        // describes a tile of the latest tileset. Cells are collected in document order, and one
        // without a gid counts as 0.
        if (m_bInData) {
            if (m_bXmlTiles) {
                char* end = nullptr;
                m_xmlTiles.push_back(parseGid(attrs.text("gid").c_str(), &end));
            }
            return;
        }
        CCTMXTilesetInfo* tileset = lastOf<CCTMXTilesetInfo>(m_pTilesets);
        if (!tileset || m_bTilesetRefused) {
            if (!m_bTilesetRefused)
                CCConsoleLog("TMX \"tile\" before any tileset; ignored");
            m_nParentElement = TMXPropertyNone;
            return;
        }
        const uint32_t localId = static_cast<uint32_t>(attrs.integer("id"));
        // Global id is first id plus local id: tile 5 of a tileset starting at 101 is 106. The
        // "property" elements that follow find their dictionary by this number.
        m_uParentGID = tileset->firstGid + localId;
        CCDictionary* properties = new CCDictionary();
        m_pTileProperties->setObject(properties, static_cast<intptr_t>(m_uParentGID));
        // A "tile" that comes before the file's first tileset falls to a tileset of the map, which
        // is not this file's to repeat. The test keeps it out of the record.
        if (m_pReadingTilesets && !m_pReadingTilesets->entries.empty() &&
            m_pReadingTilesets->entries.back().tileset == tileset) {
            properties->retain();
            // Stores the tileset's position in the record and the local id, not the global one,
            // because the global id differs from one reference to the next.
            m_pReadingTilesets->tiles.push_back(
                {m_pReadingTilesets->entries.size() - 1, localId, properties});
        }
        properties->release();
        m_nParentElement = TMXPropertyTile;
    } else if (element == "layer") {
        CCTMXLayerInfo* layer = new CCTMXLayerInfo();
        layer->name = attrs.text("name");
        layer->layerSize = CCSize(attrs.real("width"), attrs.real("height"));
        // Any text but "0" shows the layer, and so does a missing attribute.
        layer->visible = attrs.text("visible") != "0";
        const std::string& opacity = attrs.text("opacity");
        // Opacity goes from a fraction to a byte: "0.5" gives 127.5 and is cut to 127. A missing
        // attribute means fully opaque, which is why it is tested before atof could turn it into
        // 0.
        layer->opacity =
            opacity.empty() ? 255 : static_cast<uint8_t>(truncated(std::atof(opacity.c_str()) * 255.0));
        layer->offset = CCPoint(attrs.real("x"), attrs.real("y"));
        m_pLayers->addObject(layer);
        layer->release();
        m_nParentElement = TMXPropertyLayer;
    } else if (element == "objectgroup") {
        CCTMXObjectGroup* group = new CCTMXObjectGroup();
        group->setGroupName(attrs.text("name").c_str());
        // The group's offset is given in tiles and kept in pixels: x of 2 with tiles 32 wide gives
        // 64.
        group->setPositionOffset(
            CCPoint(attrs.real("x") * m_tTileSize.width, attrs.real("y") * m_tTileSize.height));
        m_pObjectGroups->addObject(group);
        group->release();
        m_nParentElement = TMXPropertyObjectGroup;
    } else if (element == "image") {
        if (m_bTilesetRefused)
            return;
        CCTMXTilesetInfo* tileset = lastOf<CCTMXTilesetInfo>(m_pTilesets);
        if (!tileset) {
            CCConsoleLog("TMX \"image\" before any tileset; ignored");
            return;
        }
        tileset->sourceImage = resolvedName(attrs.text("source"), true);
    } else if (element == "data") {
        // Every layer's data stands alone: nothing of an earlier layer's
        // encoding or text carries over.
        m_nLayerAttribs = TMXLayerAttribNone;
        m_sCurrentString.clear();
        m_bStoringCharacters = false;
        m_bXmlTiles = m_bCsv = false;
        m_xmlTiles.clear();
        // m_bInData stays false here, so the closing "data" skips finishLayerData, and no text is
        // collected.
        if (!lastOf<CCTMXLayerInfo>(m_pLayers)) {
            CCConsoleLog("TMX \"data\" outside a layer; ignored");
            return;
        }
        m_bInData = true;
        // The encoding decides how the content is gathered: base64 and csv collect text, no
        // encoding collects "tile" elements. An unknown encoding collects neither, and
        // finishLayerData then stores nothing.
        const std::string& encoding = attrs.text("encoding");
        if (encoding == "base64") {
            m_nLayerAttribs |= TMXLayerAttribBase64;
            m_bStoringCharacters = true;
            const std::string& compression = attrs.text("compression");
            if (compression == "gzip")
                m_nLayerAttribs |= TMXLayerAttribGzip;
            else if (compression == "zlib")
                m_nLayerAttribs |= TMXLayerAttribZlib;
            else if (!compression.empty())
                CCConsoleLog("TMX layer data compressed with \"%s\" cannot be read", compression.c_str());
        } else if (encoding == "csv") {
            m_bCsv = true;
            m_bStoringCharacters = true;
        } else if (encoding.empty()) {
            m_bXmlTiles = true;
        } else {
            CCConsoleLog("TMX layer data encoded as \"%s\" cannot be read", encoding.c_str());
        }
    } else if (element == "object") {
        CCTMXObjectGroup* group = lastOf<CCTMXObjectGroup>(m_pObjectGroups);
        if (!group) {
            CCConsoleLog("TMX \"object\" before any object group; ignored");
            // Dropping the pointer and the parent keeps the properties of this ignored object from
            // landing on something read earlier.
            m_pCurrentObject = nullptr;
            m_nParentElement = TMXPropertyNone;
            return;
        }
        CCDictionary* object = new CCDictionary();
        // Each key is set even when its attribute is missing, with an empty text as its value. The
        // values stay text, as written in the map.
        for (const char* key : {"name", "type", "width", "height", "gid"})
            object->setObject(CCString::create(attrs.text(key)), std::string(key));
        const CCPoint& offset = group->getPositionOffset();
        // Computed wide: hostile numbers must not overflow.
        const long long x = static_cast<long long>(attrs.integer("x")) + truncated(offset.x);
        // Turns the file's y, counted down from the top, into the object's lower edge counted up
        // from the bottom. With a map 10 tiles high of 32 pixels, y 64, height 32 and no offset:
        // 320 - 64 - 32 = 224.
        const long long y =
            static_cast<long long>(truncated(static_cast<double>(m_tMapSize.height) * m_tTileSize.height)) -
            (static_cast<long long>(attrs.integer("y")) + truncated(offset.y)) - attrs.integer("height");
        object->setObject(CCString::create(std::to_string(x)), std::string("x"));
        object->setObject(CCString::create(std::to_string(y)), std::string("y"));
        group->getObjects()->addObject(object);
        object->release();
        // Held without a reference of its own: the group's array keeps the object alive until the
        // pointer is cleared at the closing "object".
        m_pCurrentObject = object;
        m_nParentElement = TMXPropertyObject;
    } else if (element == "property") {
        CCDictionary* target = nullptr;
        // The parent set by the latest opening element picks the dictionary. When there is none,
        // target stays null and the property is dropped.
        switch (m_nParentElement) {
        case TMXPropertyMap:
            target = m_pProperties;
            break;
        case TMXPropertyLayer:
            if (CCTMXLayerInfo* layer = lastOf<CCTMXLayerInfo>(m_pLayers))
                target = layer->getProperties();
            break;
        case TMXPropertyObjectGroup:
            if (CCTMXObjectGroup* group = lastOf<CCTMXObjectGroup>(m_pObjectGroups))
                target = group->getProperties();
            break;
        case TMXPropertyObject:
            target = m_pCurrentObject;
            break;
        case TMXPropertyTile:
            target = dynamic_cast<CCDictionary*>(
                m_pTileProperties->objectForKey(static_cast<intptr_t>(m_uParentGID)));
            break;
        default:
            break;
        }
        if (target)
            target->setObject(CCString::create(attrs.text("value")), attrs.text("name"));
    }
}

void CCTMXMapInfo::endElement(void*, const char* name)
{
    if (!name)
        return;
    const std::string element = name;
    if (element == "data") {
        // The data must be stored before the lines below empty the buffers it is read from.
        if (m_bInData)
            finishLayerData();
        m_bInData = false;
        m_bStoringCharacters = false;
        m_bXmlTiles = m_bCsv = false;
        m_xmlTiles.clear();
        m_sCurrentString.clear();
    } else if (element == "tileset") {
        m_bTilesetRefused = false;
    } else if (element == "map" || element == "layer" || element == "objectgroup") {
        m_nParentElement = TMXPropertyNone;
    } else if (element == "object") {
        // The parent does not fall back to the group, so a group's own properties must come before
        // its first object to be kept.
        m_nParentElement = TMXPropertyNone;
        m_pCurrentObject = nullptr;
    }
}

// A parser may deliver one element's text in several pieces, so each is appended and the whole is
// decoded at the closing "data". The length is needed because the piece need not end in a null.
void CCTMXMapInfo::textHandler(void*, const char* text, int length)
{
    if (m_bStoringCharacters && text && length > 0)
        m_sCurrentString.append(text, static_cast<size_t>(length));
}

// Runs at the closing "data", while the flags set at its opening still hold, and picks the one way
// of reading that fits them.
void CCTMXMapInfo::finishLayerData()
{
    CCTMXLayerInfo* layer = lastOf<CCTMXLayerInfo>(m_pLayers);
    if (!layer)
        return;
    // The total runs across layers and is raised before the test. A layer dropped here still
    // counts, so once the limit is passed the layers after it are dropped as well.
    m_uTilesStored += layer->tileCount();
    if (m_uTilesStored > kCCTMXMaxMapTiles) {
        CCConsoleLog(
            "TMX layer \"%s\": the map holds too many tiles; its data is dropped", layer->name.c_str());
        return;
    }
    if (m_bXmlTiles) {
        layer->storeTiles(m_xmlTiles.data(), static_cast<unsigned int>(m_xmlTiles.size()));
        return;
    }
    if (m_bCsv) {
        storeTextTiles();
        return;
    }
    if (!(m_nLayerAttribs & TMXLayerAttribBase64))
        return;

    unsigned char* decoded = nullptr;
    const int decodedLength = decodeBase64(reinterpret_cast<const unsigned char*>(m_sCurrentString.data()),
        static_cast<unsigned int>(m_sCurrentString.size()), &decoded);
    if (!decoded) {
        // Data without a single character is no tiles, not broken tiles.
        if (m_sCurrentString.find_first_not_of(" \t\r\n") == std::string::npos) {
            layer->storeTiles(nullptr, 0);
            return;
        }
        CCConsoleLog("TMX layer \"%s\": its Base64 data does not decode", layer->name.c_str());
        return;
    }
    unsigned char* bytes = decoded;
    int length = decodedLength;
    if (m_nLayerAttribs & (TMXLayerAttribGzip | TMXLayerAttribZlib)) {
        // The layer holds width × height ids and no more: data that inflates
        // beyond them is refused rather than inflated and cut.
        const unsigned int count = layer->tileCount();
        // A layer without cells needs no inflating, but the decoded buffer must still be freed on
        // this way out.
        if (count == 0) {
            delete[] decoded;
            layer->storeBytes(nullptr, 0);
            return;
        }
        // Four bytes per id: a layer of 10 × 10 tiles needs 400 bytes, and the limit follows from
        // the layer's size, not from what the data says.
        const unsigned int needed = count * 4;
        unsigned char* inflated = nullptr;
        unsigned int inflatedLength = 0;
        const int status = inflateBufferCore(decoded, static_cast<unsigned int>(decodedLength), &inflated,
            &inflatedLength, needed + 1, needed);
        // The compressed bytes are done with whether inflating worked or not. From here on the
        // inflated buffer is the one left to free.
        delete[] decoded;
        length = static_cast<int>(inflatedLength);
        if (status != 0 || !inflated) {
            delete[] inflated;
            if (status == Z_BUF_ERROR)
                CCConsoleLog("TMX layer \"%s\": its data inflates beyond its %u tiles; refused",
                    layer->name.c_str(), count);
            else
                CCConsoleLog("TMX layer \"%s\": its compressed data does not inflate", layer->name.c_str());
            return;
        }
        // bytes now names the one live buffer, inflated or merely decoded, so the single delete[]
        // at the end serves both cases.
        bytes = inflated;
    }
    // Little-endian ids whatever the machine, straight into the layer.
    const unsigned int count = static_cast<unsigned int>(length) / 4;
    layer->storeBytes(bytes, count);
    delete[] bytes;
}

// Called from finishLayerData, which has already made sure that a layer exists.
void CCTMXMapInfo::storeTextTiles()
{
    CCTMXLayerInfo* layer = lastOf<CCTMXLayerInfo>(m_pLayers);
    std::basic_string<uint32_t> ids;
    const char* at = m_sCurrentString.c_str();
    const unsigned int limit = layer->tileCount();
    // Stops at the layer's tile count, so surplus numbers are not even parsed.
    while (*at && ids.size() < limit) {
        // Everything but a digit separates, so "12, 7" and a line break followed by "0" give 12, 7
        // and 0. Starting parseGid on a digit also makes sure that end moves forward and the loop
        // finishes.
        while (*at && !(*at >= '0' && *at <= '9'))
            ++at;
        if (!*at)
            break;
        char* end = nullptr;
        ids.push_back(parseGid(at, &end));
        at = end;
    }
    layer->storeTiles(ids.data(), static_cast<unsigned int>(ids.size()));
}

}  // namespace engine
