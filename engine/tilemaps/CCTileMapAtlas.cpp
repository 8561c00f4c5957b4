/*
 * Loads a tile map from the pixels of an image and draws it as one quad for each cell whose red
 * byte is not zero. Loading counts those cells first, since the atlas needs its size up front,
 * then walks the grid to write the quads and note which quad belongs to which cell. Later changes
 * look that number up and rewrite the pixel and the quad together. The image, the index and the
 * count describe the same set of tiles, so they have to change in step.
 */
#include "engine/tilemaps/CCTileMapAtlas.h"

#include <cstdio>
#include <string>

#include "engine/base/CCCommon.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCInteger.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/TGAlib.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/scene/CCDirector.h"

namespace engine {

namespace {

// Cell (3, 12) becomes "3,12"; the comma keeps (1, 23) and (12, 3) apart. Writing and looking up
// must use this same form.
std::string cellKey(int x, int y)
{
    char key[32];
    std::snprintf(key, sizeof key, "%d,%d", x, y);
    return key;
}

}  // namespace

CCTileMapAtlas::CCTileMapAtlas() = default;

CCTileMapAtlas::~CCTileMapAtlas()
{
    releaseMap();
}

CCTileMapAtlas* CCTileMapAtlas::create(
    const char* tileImage, const char* mapFile, int tileWidth, int tileHeight)
{
    CCTileMapAtlas* map = new CCTileMapAtlas();
    if (map->initWithMapFile(tileImage, mapFile, tileWidth, tileHeight)) {
        map->autorelease();
        return map;
    }
    delete map;
    return nullptr;
}

// The count has to come before initWithTileImage, which is given it as the number of quads. If
// that call fails, the map read so far stays owned by this object and goes when it is destroyed.
bool CCTileMapAtlas::initWithMapFile(
    const char* tileImage, const char* mapFile, int tileWidth, int tileHeight)
{
    if (!mapFile || tileWidth <= 0 || tileHeight <= 0)
        return false;
    // A second call on the same object would otherwise leak the earlier map and index. Once past
    // this point the old map is gone, even if the new one fails to load.
    releaseMap();
    ccTgaImage* map = readTgaFile(CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(mapFile));
    // Cells are three bytes: only loaded 24-bit maps will do.
    if (!map || map->status != kTgaOk || map->pixelDepth != 24 || !map->imageData) {
        CCConsoleLog("tile map %s is not a readable 24-bit TGA image", mapFile);
        freeTgaImage(map);
        return false;
    }
    m_pTGAInfo = map;
    countTiles();
    if (!initWithTileImage(
            tileImage, (unsigned int)tileWidth, (unsigned int)tileHeight, (unsigned int)m_nItemsToRender))
        return false;
    // Set before updateAtlasValues, because writeTileQuad copies m_tColor into the vertices.
    m_tColor = m_tColorUnmodified = ccWHITE;
    m_pPosToAtlasIndex = new CCDictionary();
    updateAtlasValues();
    setContentSize(CCSize((float)(tileWidth * m_pTGAInfo->width), (float)(tileHeight * m_pTGAInfo->height)));
    return true;
}

void CCTileMapAtlas::releaseMap()
{
    if (m_pTGAInfo) {
        freeTgaImage(m_pTGAInfo);
        m_pTGAInfo = nullptr;
    }
    if (m_pPosToAtlasIndex) {
        m_pPosToAtlasIndex->release();
        m_pPosToAtlasIndex = nullptr;
    }
}

bool CCTileMapAtlas::contains(const ccGridSize& position) const
{
    return m_pTGAInfo && m_pTGAInfo->imageData && position.x >= 0 && position.y >= 0 &&
        position.x < (int)m_pTGAInfo->width && position.y < (int)m_pTGAInfo->height;
}

// Red alone decides: a pixel of (0, 200, 50) counts as empty.
void CCTileMapAtlas::countTiles()
{
    m_nItemsToRender = 0;
    const size_t cells = (size_t)m_pTGAInfo->width * m_pTGAInfo->height;
    for (size_t i = 0; i < cells; ++i)
        if (m_pTGAInfo->imageData[i * 3] != 0)
            ++m_nItemsToRender;
}

ccColor3B CCTileMapAtlas::tileAt(const ccGridSize& position)
{
    if (!contains(position))
        return ccColor3B {0, 0, 0};
    // Three bytes a cell, row after row: in a map 10 cells wide, cell (2, 3) starts at byte (2 + 3
    // * 10) * 3 = 96.
    const unsigned char* cell =
        m_pTGAInfo->imageData + ((size_t)position.x + (size_t)position.y * m_pTGAInfo->width) * 3;
    return ccColor3B {cell[0], cell[1], cell[2]};
}

// Gives -1 as well once releaseMap has dropped the index.
int CCTileMapAtlas::quadIndexAt(const ccGridSize& position)
{
    if (!m_pPosToAtlasIndex)
        return -1;
    CCInteger* index =
        dynamic_cast<CCInteger*>(m_pPosToAtlasIndex->objectForKey(cellKey(position.x, position.y)));
    return index ? index->getValue() : -1;
}

void CCTileMapAtlas::setTile(const ccColor3B& tile, const ccGridSize& position)
{
    if (!contains(position) || tile.r == 0)
        return;
    unsigned char* cell =
        m_pTGAInfo->imageData + ((size_t)position.x + (size_t)position.y * m_pTGAInfo->width) * 3;
    // An empty cell was never counted, so it has no quad to rewrite.
    if (cell[0] == 0)
        return;
    int index = quadIndexAt(position);
    if (index < 0 || index >= m_nItemsToRender)
        return;
    cell[0] = tile.r;
    cell[1] = tile.g;
    cell[2] = tile.b;
    writeTileQuad(position, tile, (unsigned int)index);
}

// Numbers the tiles column by column, from y = 0 up. With tiles at (0, 0), (1, 0) and (1, 1) they
// get quads 0, 1 and 2.
void CCTileMapAtlas::updateAtlasValues()
{
    if (!m_pTGAInfo || !m_pPosToAtlasIndex)
        return;
    int n = 0;
    for (int x = 0; x < (int)m_pTGAInfo->width; ++x) {
        // The limit on n keeps the writes within the counted quads if the image has gained tiles
        // since countTiles ran.
        for (int y = 0; y < (int)m_pTGAInfo->height && n < m_nItemsToRender; ++y) {
            ccColor3B cell = tileAt(ccg(x, y));
            if (cell.r == 0)
                continue;
            writeTileQuad(ccg(x, y), cell, (unsigned int)n);
            m_pPosToAtlasIndex->setObject(CCInteger::create(n), cellKey(x, y));
            ++n;
        }
    }
}

void CCTileMapAtlas::writeTileQuad(const ccGridSize& position, const ccColor3B& tile, unsigned int index)
{
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    CCTexture2D* texture = m_pTextureAtlas->getTexture();
    const float textureWide = (float)texture->getPixelsWide();
    const float textureHigh = (float)texture->getPixelsHigh();
    // Item sizes are scaled up to pixels to match the texture size, which is in pixels too.
    const float itemWide = m_uItemWidth * scale;
    const float itemHigh = m_uItemHeight * scale;

    // With 8 items a row, red 10 is column 2 of row 1. For 32-pixel items in a 256-pixel square
    // texture that gives left 0.25, right 0.375, top 0.125 and bottom 0.25.
    const unsigned int column = tile.r % m_uItemsPerRow;
    const unsigned int row = tile.r / m_uItemsPerRow;
    const float left = column * itemWide / textureWide;
    const float right = left + itemWide / textureWide;
    const float top = row * itemHigh / textureHigh;
    const float bottom = top + itemHigh / textureHigh;

    const int W = (int)m_uItemWidth, H = (int)m_uItemHeight;
    const int x = position.x, y = position.y;
    ccV3F_C4B_T2F_Quad quad;
    // Positions grow upwards while texture rows count downwards, so the upper corners take the
    // smaller texture value, top.
    quad.bl.vertices = ccVertex3F {(float)(x * W), (float)(y * H), 0.0f};
    quad.br.vertices = ccVertex3F {(float)(x * W + W), (float)(y * H), 0.0f};
    quad.tl.vertices = ccVertex3F {(float)(x * W), (float)(y * H + H), 0.0f};
    quad.tr.vertices = ccVertex3F {(float)(x * W + W), (float)(y * H + H), 0.0f};
    quad.tl.texCoords = ccTex2F {left, top};
    quad.tr.texCoords = ccTex2F {right, top};
    quad.bl.texCoords = ccTex2F {left, bottom};
    quad.br.texCoords = ccTex2F {right, bottom};
    ccColor4B color = {m_tColor.r, m_tColor.g, m_tColor.b, m_cOpacity};
    quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = color;
    m_pTextureAtlas->updateQuad(&quad, index);
}

}  // namespace engine
