/*
 * Sets up a tile layer from parsed map data, fills its atlas with one quad per non-empty tile and
 * works out where tiles lie. initWithTilesetInfo takes over the settings and the tile ids but
 * makes no quads; setupTiles does that in a separate call afterwards. Two pieces of state must
 * stay in step: m_pTiles holds an id for each position, and atlasZOrder lists, in ascending order,
 * the positions that have a quad. Positions are computed in pixels with y pointing up, then
 * divided by the content scale to give points.
 */
#include "engine/tilemaps/CCTMXLayer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCPlatformMacros.h"
#include "engine/base/CCString.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/kmGL.h"
#include "engine/render/mat4.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/SpritesDetail.h"
#include "engine/tilemaps/CCTMXXMLParser.h"

namespace engine {

using sprites_detail::contentScaleFactor;

namespace {

CCPoint pixelsToPoints(const CCPoint& p)
{
    // At a scale of 2, the pixel position (64, 32) becomes (32, 16).
    const float scale = contentScaleFactor();
    return CCPoint(p.x / scale, p.y / scale);
}

}  // namespace

CCTMXLayer::CCTMXLayer() = default;

CCTMXLayer::~CCTMXLayer()
{
    CC_SAFE_RELEASE(m_pTileSet);
    CC_SAFE_RELEASE(reusableTileSprite);
    CC_SAFE_RELEASE(m_pProperties);
    delete[] m_pTiles;
}

CCTMXLayer* CCTMXLayer::create(CCTMXTilesetInfo* tileset, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo)
{
    CCTMXLayer* layer = new CCTMXLayer();
    if (!layer->initWithTilesetInfo(tileset, layerInfo, mapInfo)) {
        // A new object starts with one reference, so this release destroys the layer that failed
        // to initialise.
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool CCTMXLayer::initWithTilesetInfo(
    CCTMXTilesetInfo* tileset, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo)
{
    if (!layerInfo || !mapInfo)
        return false;
    const unsigned int count = layerInfo->tileCount();
    // A first guess that about a third of the tiles are filled: 100 tiles give room for 36 quads.
    // setupTiles later reserves by the real number.
    const unsigned int capacity = static_cast<unsigned int>(static_cast<float>(count) * 0.35f + 1);
    CCTexture2D* texture =
        tileset ? CCTextureCache::sharedTextureCache()->addImage(tileset->sourceImage.c_str()) : nullptr;
    // A missing tileset ends up here as well, since it leaves the texture null.
    if (!texture) {
        CCConsoleLog("TMX layer \"%s\" has no tileset image to draw from", layerInfo->name.c_str());
        return false;
    }
    if (!initWithTexture(texture, capacity))
        return false;

    m_sLayerName = layerInfo->name;
    m_tLayerSize = layerInfo->layerSize;
    // Without tiles both counts stay 0, so tileIndex refuses every coordinate and the loops over
    // the tiles do not run.
    if (count) {
        m_nWidth = static_cast<int>(m_tLayerSize.width);
        m_nHeight = static_cast<int>(m_tLayerSize.height);
    }
    layerOpacity = layerInfo->opacity;
    setProperties(CCDictionary::createWithDictionary(layerInfo->getProperties()));
    layerContentScale = contentScaleFactor();
    setTileSet(tileset);
    m_tMapTileSize = mapInfo->getTileSize();
    m_nLayerOrientation = mapInfo->getOrientation();

    // The offset depends on the map tile size and the orientation, so both have to be stored
    // before this call.
    const CCPoint offset = layerOffsetForOrientation(layerInfo->offset);
    setPosition(pixelsToPoints(offset));
    atlasZOrder.reserve(capacity);
    setContentSize(CCSize(m_tLayerSize.width * m_tMapTileSize.width / layerContentScale,
        m_tLayerSize.height * m_tMapTileSize.height / layerContentScale));
    automaticVertexZ = false;
    fixedVertexZ = 0;

    // The layer owns the tile ids from here on; a layer whose data did not
    // decode starts empty, so tiles can still be set on it.
    if (count) {
        if (layerInfo->tiles) {
            m_pTiles = layerInfo->tiles;
        } else {
            // The parentheses set every id to 0, which means an empty tile.
            m_pTiles = new uint32_t[count]();
            layerInfo->tiles = m_pTiles;
        }
    }
    layerInfo->ownTiles = false;
    return true;
}

void CCTMXLayer::setTileSet(CCTMXTilesetInfo* tileset)
{
    // Retaining first keeps the tileset alive when the same one is set again and this layer holds
    // the last reference.
    CC_SAFE_RETAIN(tileset);
    CC_SAFE_RELEASE(m_pTileSet);
    m_pTileSet = tileset;
}

void CCTMXLayer::setProperties(CCDictionary* properties)
{
    CC_SAFE_RETAIN(properties);
    CC_SAFE_RELEASE(m_pProperties);
    m_pProperties = properties;
}

void CCTMXLayer::releaseMap()
{
    delete[] m_pTiles;
    // The null pointer is what makes tileIndex refuse later calls, and it lets the destructor's
    // delete[] pass harmlessly.
    m_pTiles = nullptr;
    atlasZOrder.clear();
    // clear alone would keep the vector's storage, so it is asked to give that back too.
    atlasZOrder.shrink_to_fit();
}

CCString* CCTMXLayer::propertyNamed(const char* name)
{
    if (!name || !m_pProperties)
        return nullptr;
    // A property that is missing or is not a string gives null.
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(std::string(name)));
}

// --- set-up ---------------------------------------------------------------------------------

void CCTMXLayer::setupTiles()
{
    CCTexture2D* texture = getTexture();
    // The column count further down is taken from this size, so it is set from the loaded texture
    // first.
    if (m_pTileSet && texture)
        m_pTileSet->imageSize = texture->getContentSizeInPixels();
    // Nearest-pixel sampling keeps the colours of neighbouring tiles in the image from blending in
    // at a tile's edges.
    if (texture)
        texture->setAliasTexParameters();
    // This has to come before any quad is built, because the depth written into each quad depends
    // on automaticVertexZ and fixedVertexZ.
    applyLayerProperties();
    if (!m_pTiles || !texture)
        return;
    unsigned int filled = 0;
    const unsigned int total = static_cast<unsigned int>(m_nWidth * m_nHeight);
    for (unsigned int z = 0; z < total; ++z)
        filled += m_pTiles[z] != 0;
    reserve(std::min(filled, CCTextureAtlas::kCCTextureAtlasMaxCapacity));
    atlasZOrder.reserve(filled);
    m_fSetupScale = contentScaleFactor();
    m_fSetupAtlasWidth = static_cast<float>(texture->getPixelsWide());
    m_fSetupAtlasHeight = static_cast<float>(texture->getPixelsHigh());
    const bool plainQuads = m_fSetupAtlasWidth > 0 && m_fSetupAtlasHeight > 0;
    // The columns of the tileset image, as its rectangles count them.
    m_uSetupColumns = 0;
    if (m_pTileSet) {
        // With tiles 32 wide, spacing 2, margin 1 and an image 136 wide, the step is 34 and (136 -
        // 2 + 2) / 34 gives 4 columns.
        const float step = m_pTileSet->tileSize.width + static_cast<float>(m_pTileSet->spacing);
        const float across = (m_pTileSet->imageSize.width - 2.0f * static_cast<float>(m_pTileSet->margin) +
                                 static_cast<float>(m_pTileSet->spacing)) /
            step;
        // The bounds reject the infinity or NaN that a step of 0 produces, and keep the value
        // within what an unsigned int can hold.
        if (step > 0 && across >= 1 && across <= 1e9f)
            m_uSetupColumns = static_cast<unsigned int>(across);
    }
    // Every plain tile gets the colour the reusable sprite would give it.
    CCSprite* probe = reusableTile(CCRect());
    probe->setOpacity(layerOpacity);
    // This is a copy, so it stays the same when appendTile sets up the same sprite again for a
    // flipped tile.
    const ccColor4B colour = probe->getQuad().bl.colors;
    // Going row by row and left to right adds positions in ascending order. The binary searches on
    // atlasZOrder depend on that.
    for (int y = 0; y < m_nHeight; ++y) {
        for (int x = 0; x < m_nWidth; ++x) {
            const uint32_t gid = m_pTiles[x + y * m_nWidth];
            if (gid == 0)
                continue;
            // The direct path handles no flips and divides by the atlas size, so flipped tiles and
            // textures without a size go through the sprite.
            if ((gid & kCCFlipedAll) || !plainQuads)
                appendTile(gid, CCPoint(static_cast<float>(x), static_cast<float>(y)));
            else
                appendPlainTile(gid, x, y, colour);
        }
    }
}

void CCTMXLayer::applyLayerProperties()
{
    CCString* vertexZ = propertyNamed("cc_vertexz");
    if (!vertexZ)
        return;
    // The word "automatic" gives each tile a depth from its row or diagonal; other values are read
    // as one whole number for the entire layer.
    if (vertexZ->m_sString == "automatic") {
        automaticVertexZ = true;
        CCGLProgram* program =
            CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTextureColorAlphaTest);
        CCString* alpha = propertyNamed("cc_alpha_func");
        const float alphaValue = alpha ? alpha->floatValue() : 0.0f;
        if (program) {
            setShaderProgram(program);
            // The program is bound before its uniform is set, because OpenGL sets uniforms on the
            // program in use.
            program->bindProgram();
            program->setUniformFloat(program->getUniformLocation(kCCUniformAlphaTestValue), alphaValue);
        }
    } else {
        fixedVertexZ = vertexZ->intValue();
    }
}

// --- positions ------------------------------------------------------------------------------

CCPoint CCTMXLayer::layerOffsetForOrientation(const CCPoint& offset)
{
    // Rows count downwards in the map while y grows upwards here, hence the minus signs. An
    // orthogonal offset of (2, 3) with tiles of 32 by 32 gives (64, -96).
    const float w = m_tMapTileSize.width, h = m_tMapTileSize.height;
    switch (m_nLayerOrientation) {
    case CCTMXOrientationOrtho:
        return CCPoint(offset.x * w, -offset.y * h);
    case CCTMXOrientationIso:
        return CCPoint(w / 2 * (offset.x - offset.y), h / 2 * (-offset.x - offset.y));
    default:
        return CCPoint(0, 0);
    }
}

CCPoint CCTMXLayer::positionAt(const CCPoint& tileCoordinate)
{
    CCPoint position;
    switch (m_nLayerOrientation) {
    case CCTMXOrientationIso:
        position = isometricTilePosition(tileCoordinate);
        break;
    case CCTMXOrientationHex:
        position = hexagonalTilePosition(tileCoordinate);
        break;
    default:
        position = orthogonalTilePosition(tileCoordinate);
        break;
    }
    return pixelsToPoints(position);
}

CCPoint CCTMXLayer::orthogonalTilePosition(const CCPoint& p)
{
    // In a layer of 10 rows with tiles 32 high, row 0 lies at y = 288 and row 9 at y = 0.
    return CCPoint(p.x * m_tMapTileSize.width, (m_tLayerSize.height - p.y - 1) * m_tMapTileSize.height);
}

CCPoint CCTMXLayer::isometricTilePosition(const CCPoint& p)
{
    const float w = m_tMapTileSize.width, h = m_tMapTileSize.height;
    // In a 10 by 10 layer with tiles of 64 by 32, tile (0, 0) lies at (288, 288) and tile (9, 9)
    // at (288, 0). A step along either axis moves half a tile sideways and half a tile down.
    return CCPoint(
        w / 2 * (m_tLayerSize.width + p.x - p.y - 1), h / 2 * ((m_tLayerSize.height * 2 - p.x - p.y) - 2));
}

CCPoint CCTMXLayer::hexagonalTilePosition(const CCPoint& p)
{
    const float w = m_tMapTileSize.width, h = m_tMapTileSize.height;
    // Odd columns sit half a tile lower.
    const float shift = (static_cast<int>(p.x) % 2 == 1) ? -h / 2 : 0.0f;
    // Columns are three quarters of a tile apart, so tiles 32 wide start every 24 pixels and
    // overlap the next column's box.
    return CCPoint(p.x * w * 3 / 4, (m_tLayerSize.height - p.y - 1) * h + shift);
}

int CCTMXLayer::tileVertexZ(const CCPoint& p)
{
    if (!automaticVertexZ)
        return fixedVertexZ;
    switch (m_nLayerOrientation) {
    case CCTMXOrientationIso: {
        const float most =
            static_cast<float>(static_cast<unsigned int>(m_tLayerSize.width + m_tLayerSize.height));
        // In a 10 by 10 layer the depth runs from -20 at tile (0, 0) to -2 at tile (9, 9), so
        // tiles lower on the screen come out nearer.
        return static_cast<int>(-(most - (p.x + p.y)));
    }
    case CCTMXOrientationOrtho:
        // With 10 rows, row 0 gets -10 and row 9 gets -1.
        return static_cast<int>(-(m_tLayerSize.height - p.y));
    default:
        return 0;
    }
}

}  // namespace engine
