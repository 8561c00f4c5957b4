// A tile map layer's tiles: each one's index, rectangle and sprite, the
// tiles added, replaced and removed, and the quads drawn of those in view.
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

// --- tiles ----------------------------------------------------------------------------------

int CCTMXLayer::tileIndex(const CCPoint& c) const
{
    // The comparisons are negated so that a NaN coordinate is refused too. A null m_pTiles, as
    // releaseMap leaves it, refuses everything.
    if (!m_pTiles || !(c.x >= 0) || !(c.y >= 0) || c.x >= static_cast<float>(m_nWidth) ||
        c.y >= static_cast<float>(m_nHeight))
        return -1;
    // In a layer 10 wide, tile (3, 2) has index 23.
    const int z = static_cast<int>(c.x + c.y * static_cast<float>(m_nWidth));
    // A fractional row can pass the test above and still run past the end: (5, 9.5) in a 10 by 10
    // layer gives 100, which is refused here.
    return z < m_nWidth * m_nHeight ? z : -1;
}

int CCTMXLayer::atlasIndexForZ(int z) const
{
    // The binary search needs atlasZOrder in ascending order. With {0, 3, 7}, position 3 gives 1,
    // while position 4 is not listed and gives -1.
    auto found = std::lower_bound(atlasZOrder.begin(), atlasZOrder.end(), z);
    if (found == atlasZOrder.end() || *found != z)
        return -1;
    return static_cast<int>(found - atlasZOrder.begin());
}

CCRect CCTMXLayer::tileRectInPoints(unsigned int gid, float scale)
{
    CCRect rect = m_pTileSet ? m_pTileSet->rectForGID(gid) : CCRect();
    // A scale of 0 or less leaves the rectangle in pixels instead of dividing by it.
    if (scale > 0)
        rect = CCRect(
            rect.origin.x / scale, rect.origin.y / scale, rect.size.width / scale, rect.size.height / scale);
    return rect;
}

void CCTMXLayer::configureTileSprite(CCSprite* sprite, const CCPoint& position, unsigned int gid)
{
    // The reusable sprite still carries the settings of the tile before it, so flips, rotation and
    // anchor are all reset before the flags of this tile are applied.
    sprite->setPosition(positionAt(position));
    sprite->setVertexZ(static_cast<float>(tileVertexZ(position)));
    sprite->setAnchorPoint(CCPoint(0, 0));
    sprite->setOpacity(layerOpacity);
    sprite->setFlipX(false);
    sprite->setFlipY(false);
    sprite->setRotation(0.0f);
    sprite->setAnchorPoint(CCPoint(0, 0));

    const bool horizontal = (gid & kCCTMXTileHorizontalFlag) != 0;
    const bool vertical = (gid & kCCTMXTileVerticalFlag) != 0;
    if (gid & kCCTMXTileDiagonalFlag) {
        // A diagonal flip is a turn about the tile's centre plus a mirror.
        sprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
        const CCSize& size = sprite->getContentSize();
        const CCPoint corner = positionAt(position);
        // A quarter turn swaps width and height, so the half sides are swapped as well. A tile of
        // 32 by 48 with its corner at (0, 0) is centred at (24, 16) and covers 48 by 32 once
        // turned.
        sprite->setPosition(CCPoint(corner.x + size.height / 2, corner.y + size.width / 2));
        // One mirror flag alone needs only a turn. With both flags or neither, the turn is
        // combined with a horizontal mirror.
        if (vertical && !horizontal) {
            sprite->setRotation(270.0f);
        } else if (horizontal && !vertical) {
            sprite->setRotation(90.0f);
        } else if (horizontal && vertical) {
            sprite->setRotation(90.0f);
            sprite->setFlipX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlipX(true);
        }
    } else {
        if (horizontal)
            sprite->setFlipX(true);
        if (vertical)
            sprite->setFlipY(true);
    }
}

CCSprite* CCTMXLayer::reusableTile(const CCRect& rect)
{
    // One sprite is made on first use and set up anew for each tile, so the pointer returned
    // describes a tile only until the next call. The destructor releases it.
    if (!reusableTileSprite)
        reusableTileSprite = new CCSprite();
    reusableTileSprite->initWithTexture(getTexture(), rect, false);
    reusableTileSprite->setBatchNode(this);
    return reusableTileSprite;
}

void CCTMXLayer::appendTile(unsigned int gid, const CCPoint& position)
{
    const int z = static_cast<int>(position.x + position.y * static_cast<float>(m_nWidth));
    CCSprite* tile = reusableTile(tileRectInPoints(gid, contentScaleFactor()));
    configureTileSprite(tile, position, gid);
    // The quad goes at the end, which keeps atlasZOrder sorted only because setupTiles hands over
    // tiles in ascending position.
    const unsigned int index = static_cast<unsigned int>(atlasZOrder.size());
    const unsigned int before = getTextureAtlas()->getTotalQuads();
    insertSpriteQuad(tile, index);
    // A full atlas keeps the id but shows no quad for it.
    if (getTextureAtlas()->getTotalQuads() != before)
        atlasZOrder.push_back(z);
}

void CCTMXLayer::appendPlainTile(unsigned int gid, int column, int row, const ccColor4B& colour)
{
    const float px = static_cast<float>(column), py = static_cast<float>(row);
    CCTextureAtlas* atlas = getTextureAtlas();
    // When the atlas cannot grow, neither a quad nor an order entry is added. The id stays in
    // m_pTiles, and tileAt later gives null for this tile.
    if (atlas->getTotalQuads() >= atlas->getCapacity() && !increaseAtlasCapacity()) {
        CCConsoleLog("CCTMXLayer: the atlas of layer \"%s\" is full", m_sLayerName.c_str());
        return;
    }
    // The arithmetic is that of the sprite path, step for step, so a tile
    // looks the same whichever way its quad was made. Plain floats: the
    // geometry types are objects, too slow to make for every tile.
    const float scale = m_fSetupScale;
    float rx = 0, ry = 0, rw = 0, rh = 0;
    const uint32_t id = gid & kCCFlippedMask;
    // The test against firstGid also protects the unsigned subtraction below, which would wrap
    // round for a smaller id. An id that fails leaves the rectangle at zero size, but the tile
    // still takes a quad and an order entry.
    if (m_pTileSet && m_uSetupColumns > 0 && id >= m_pTileSet->firstGid && !(id & kCCTMXTileFourthFlag)) {
        const uint32_t local = id - m_pTileSet->firstGid;
        const float spacing = static_cast<float>(m_pTileSet->spacing);
        const float margin = static_cast<float>(m_pTileSet->margin);
        // With firstGid 1, 4 columns, tiles of 32 by 32, spacing 2 and margin 1, id 6 has local
        // number 5. That is column 1 of row 1, at (35, 35) in the image.
        rx = static_cast<float>(local % m_uSetupColumns) * (m_pTileSet->tileSize.width + spacing) + margin;
        ry = static_cast<float>(local / m_uSetupColumns) * (m_pTileSet->tileSize.height + spacing) + margin;
        rw = m_pTileSet->tileSize.width;
        rh = m_pTileSet->tileSize.height;
    }
    if (scale > 0) {
        rx /= scale;
        ry /= scale;
        rw /= scale;
        rh /= scale;
    }
    float cx, cy;
    // The common orthogonal case is worked out in place; other orientations go through positionAt,
    // which already answers in points.
    if (m_nLayerOrientation == CCTMXOrientationOrtho) {
        cx = px * m_tMapTileSize.width / scale;
        cy = (m_tLayerSize.height - py - 1) * m_tMapTileSize.height / scale;
    } else {
        const CCPoint corner = positionAt(CCPoint(px, py));
        cx = corner.x;
        cy = corner.y;
    }
    const float z = automaticVertexZ ? static_cast<float>(tileVertexZ(CCPoint(px, py)))
                                     : static_cast<float>(fixedVertexZ);

    // The array is fetched after the capacity check, since growing may have moved it. The slot is
    // the first one past the quads in use.
    ccV3F_C4B_T2F_Quad& quad = atlas->getQuads()[atlas->getTotalQuads()];
    const float x2 = rw + cx, y2 = rh + cy;
    quad.bl.vertices = {cx, cy, z};
    quad.br.vertices = {x2, cy, z};
    quad.tl.vertices = {cx, y2, z};
    quad.tr.vertices = {x2, y2, z};
    quad.bl.colors = quad.br.colors = quad.tl.colors = quad.tr.colors = colour;

    // The rectangle goes back to pixels to be divided by the atlas size. In an atlas 136 wide, a
    // tile at x = 35 that is 32 wide runs from about 0.257 to 0.493.
    const float x = rx * scale, y = ry * scale;
    const float width = rw * scale, height = rh * scale;
    const float left = x / m_fSetupAtlasWidth, right = (x + width) / m_fSetupAtlasWidth;
    const float top = y / m_fSetupAtlasHeight, bottom = (y + height) / m_fSetupAtlasHeight;
    // The image's rows start at the top, so the lower corners of the quad take the larger vertical
    // coordinate.
    quad.bl.texCoords = {left, bottom};
    quad.br.texCoords = {right, bottom};
    quad.tl.texCoords = {left, top};
    quad.tr.texCoords = {right, top};
    // The quad counts as used only from here, and the order entry follows at once so that both
    // lists keep the same length.
    atlas->increaseTotalQuadsWith(1);
    atlasZOrder.push_back(static_cast<int>(px + py * static_cast<float>(m_nWidth)));
}

void CCTMXLayer::shiftSpriteIndices(unsigned int from, int delta)
{
    CCObject* object = nullptr;
    CCARRAY_FOREACH(m_pChildren, object)
    {
        // The cast relies on addChild turning other nodes away, which leaves the sprites made by
        // tileAt as the children.
        CCSprite* sprite = static_cast<CCSprite*>(object);
        const unsigned int index = sprite->getAtlasIndex();
        // Sprites without a place in the atlas keep their marker value; shifting it would turn it
        // into a false index.
        if (index != kCCSpriteIndexNone && index >= from)
            sprite->setAtlasIndex(static_cast<unsigned int>(static_cast<int>(index) + delta));
    }
}

void CCTMXLayer::insertTile(unsigned int gid, const CCPoint& position)
{
    const int z = static_cast<int>(position.x + position.y * static_cast<float>(m_nWidth));
    CCSprite* tile = reusableTile(tileRectInPoints(gid, contentScaleFactor()));
    configureTileSprite(tile, position, gid);
    // This finds the slot behind all smaller positions: with {0, 3, 7}, position 5 goes in at 2.
    const unsigned int index = static_cast<unsigned int>(
        std::upper_bound(atlasZOrder.begin(), atlasZOrder.end(), z) - atlasZOrder.begin());
    const unsigned int before = getTextureAtlas()->getTotalQuads();
    // The sprites after the new quad move up before the reusable sprite
    // writes it, so none of them is mistaken for it.
    shiftSpriteIndices(index, 1);
    insertSpriteQuad(tile, index);
    if (getTextureAtlas()->getTotalQuads() == before) {
        // No quad was added, so the shift is undone. The sprites it moved now sit at index + 1 or
        // later. The tile's id has not been written yet, so the tile stays empty.
        shiftSpriteIndices(index + 1, -1);
        return;
    }
    atlasZOrder.insert(atlasZOrder.begin() + index, z);
    m_pTiles[z] = gid;
}

void CCTMXLayer::replaceTile(unsigned int gid, const CCPoint& position)
{
    const int z = static_cast<int>(position.x + position.y * static_cast<float>(m_nWidth));
    CCSprite* tile = reusableTile(tileRectInPoints(gid, layerContentScale));
    configureTileSprite(tile, position, gid);
    const int index = atlasIndexForZ(z);
    // A tile whose quad never fitted into the atlas only has its id changed.
    if (index >= 0) {
        // The reusable sprite borrows the tile's slot, and marking it dirty makes updateTransform
        // write the new quad over the old one.
        tile->setAtlasIndex(static_cast<unsigned int>(index));
        tile->setDirty(true);
        tile->updateTransform();
    }
    m_pTiles[z] = gid;
}

CCSprite* CCTMXLayer::tileAt(const CCPoint& tileCoordinate)
{
    const int z = tileIndex(tileCoordinate);
    if (z < 0)
        return nullptr;
    const uint32_t gid = m_pTiles[z] & kCCFlippedMask;
    if (gid == 0)
        return nullptr;
    // Tile sprites use their position index as their tag, so a second request finds the sprite
    // made by the first.
    if (CCSprite* existing = static_cast<CCSprite*>(getChildByTag(z)))
        return existing;
    const int index = atlasIndexForZ(z);
    if (index < 0)
        return nullptr;  // the atlas had no room for this tile's quad
    CCSprite* tile = new CCSprite();
    tile->initWithTexture(getTexture(), tileRectInPoints(gid, contentScaleFactor()));
    tile->setBatchNode(this);
    tile->setPosition(positionAt(tileCoordinate));
    tile->setVertexZ(static_cast<float>(tileVertexZ(tileCoordinate)));
    tile->setAnchorPoint(CCPoint(0, 0));
    tile->setOpacity(layerOpacity);
    // The tile is already listed in atlasZOrder from when its quad was built, so the order is left
    // alone here.
    addChildWithPlacedQuad(tile, index, z);
    // This gives up the reference from new; the layer keeps the sprite as its child, and the
    // caller gets a pointer it does not own.
    tile->release();
    return tile;
}

unsigned int CCTMXLayer::tileGIDAt(const CCPoint& tileCoordinate)
{
    return tileGIDAndFlagsAt(tileCoordinate) & kCCFlippedMask;
}

unsigned int CCTMXLayer::tileGIDAndFlagsAt(const CCPoint& tileCoordinate)
{
    const int z = tileIndex(tileCoordinate);
    return z < 0 ? 0 : m_pTiles[z];
}

void CCTMXLayer::setTileGID(unsigned int gid, const CCPoint& tileCoordinate)
{
    setTileGID(gid, tileCoordinate, 0);
}

void CCTMXLayer::setTileGID(unsigned int gid, const CCPoint& tileCoordinate, unsigned int flags)
{
    const int z = tileIndex(tileCoordinate);
    if (z < 0) {
        CCConsoleLog("CCTMXLayer::setTileGID: no tile (%g, %g) in layer \"%s\"", tileCoordinate.x,
            tileCoordinate.y, m_sLayerName.c_str());
        return;
    }
    // Flip bits may come inside the id as well as beside it.
    flags = (flags | gid) & kCCFlipedAll;
    // The flip bits have to be collected before this line strips them from the id.
    gid &= kCCFlippedMask;
    const uint32_t current = m_pTiles[z];
    // Setting a tile to what it already is ends here, before any quad or sprite is touched.
    if ((current & kCCFlippedMask) == gid && (current & kCCFlipedAll) == flags)
        return;
    // An id made up of flip bits alone counts as empty too, because the bits are already stripped.
    if (gid == 0) {
        removeTileAt(tileCoordinate);
        return;
    }
    const uint32_t stored = gid | flags;
    // An empty position needs a new quad. A filled one is changed in place, through its own sprite
    // if tileAt has made one and otherwise through the reusable sprite.
    if ((current & kCCFlippedMask) == 0) {
        insertTile(stored, tileCoordinate);
        return;
    }
    if (CCSprite* sprite = static_cast<CCSprite*>(getChildByTag(z))) {
        const CCRect rect = tileRectInPoints(gid, contentScaleFactor());
        sprite->setTextureRect(rect, false, rect.size);
        if (flags != 0)
            configureTileSprite(sprite, tileCoordinate, stored);
        m_pTiles[z] = stored;
        return;
    }
    replaceTile(stored, tileCoordinate);
}

void CCTMXLayer::removeTileAt(const CCPoint& tileCoordinate)
{
    const int z = tileIndex(tileCoordinate);
    if (z < 0 || (m_pTiles[z] & kCCFlippedMask) == 0)
        return;
    // The index is looked up before the entry is erased, as it cannot be found afterwards.
    const int index = atlasIndexForZ(z);
    m_pTiles[z] = 0;
    if (index < 0)
        return;
    atlasZOrder.erase(atlasZOrder.begin() + index);
    if (CCSprite* sprite = static_cast<CCSprite*>(getChildByTag(z))) {
        // The base version is called directly. The override below would look the sprite up in
        // atlasZOrder, where this tile's entry is already gone, and would clear the tile that
        // follows it.
        CCSpriteBatchNode::removeChild(sprite, true);
        return;
    }
    getTextureAtlas()->removeQuadAtIndex(static_cast<unsigned int>(index));
    // The quads behind the removed one have moved down a place, so the sprites that refer to them
    // must follow.
    shiftSpriteIndices(static_cast<unsigned int>(index), -1);
}

void CCTMXLayer::addChild(CCNode*, int, int)
{
    CCConsoleLog("CCTMXLayer: tiles are added with setTileGID, not addChild");
}

void CCTMXLayer::removeChild(CCNode* child, bool cleanup)
{
    // A node that is not a child of this layer is ignored, so its atlas index cannot clear a tile
    // here.
    if (!child || child->getParent() != this)
        return;
    CCSprite* sprite = static_cast<CCSprite*>(child);
    const unsigned int index = sprite->getAtlasIndex();
    // The atlas index leads back to the tile position, so it is read before the base class takes
    // the sprite out. After releaseMap there is no id left to clear.
    if (m_pTiles && index < atlasZOrder.size()) {
        const int z = atlasZOrder[index];
        m_pTiles[z] = 0;
        atlasZOrder.erase(atlasZOrder.begin() + index);
    }
    CCSpriteBatchNode::removeChild(child, cleanup);
}

bool CCTMXLayer::visibleQuadRange(unsigned int* start, unsigned int* count)
{
    // Only an orthogonal layer on the z = 0 plane, whose quads all sit in
    // their own rows (no tile sprites that may have moved), can tell its
    // rows in view from its atlas order.
    if (m_nLayerOrientation != CCTMXOrientationOrtho || !m_pTiles || automaticVertexZ || fixedVertexZ != 0 ||
        (m_pChildren && m_pChildren->count() > 0) || atlasZOrder.size() != getTextureAtlas()->getTotalQuads())
        return false;
    const float rowHeight = m_tMapTileSize.height / layerContentScale;
    if (!(rowHeight > 0))
        return false;

    // Layer points to clip space, restricted to the z = 0 plane: a 3 × 3
    // projective map whose inverse takes the viewport's corners back.
    kmMat4 projection, modelView;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelView);
    // The product of projection and model-view, stored column by column as OpenGL does.
    float m[16];
    for (int column = 0; column < 4; ++column)
        for (int row = 0; row < 4; ++row) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += projection.mat[k * 4 + row] * modelView.mat[column * 4 + k];
            m[column * 4 + row] = sum;
        }
    // The third column is left out because z is 0 for every point of the layer, and the third row
    // because clip depth is not needed.
    const double h[3][3] = {{m[0], m[4], m[12]}, {m[1], m[5], m[13]}, {m[3], m[7], m[15]}};
    const double det = h[0][0] * (h[1][1] * h[2][2] - h[1][2] * h[2][1]) -
        h[0][1] * (h[1][0] * h[2][2] - h[1][2] * h[2][0]) + h[0][2] * (h[1][0] * h[2][1] - h[1][1] * h[2][0]);
    // A matrix that is close to singular has no usable inverse; the negated test catches NaN as
    // well.
    if (!(std::fabs(det) > 1e-12))
        return false;
    double inverse[3][3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) {
            // Taking the indices in cyclic order gives each cofactor its sign without a separate
            // step, and swapping r and c transposes the result.
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            inverse[r][c] = (h[r1][c1] * h[r2][c2] - h[r1][c2] * h[r2][c1]) / det;
        }
    double lowest = 0, highest = 0;
    for (int corner = 0; corner < 4; ++corner) {
        // The two low bits of the counter give the four corners of clip space, from (-1, -1) to
        // (1, 1). Only y is kept from each, because whole rows are selected.
        const double cx = (corner & 1) ? 1.0 : -1.0, cy = (corner & 2) ? 1.0 : -1.0;
        const double w = inverse[2][0] * cx + inverse[2][1] * cy + inverse[2][2];
        if (!(w > 1e-12))
            return false;  // the plane is seen edge-on or from behind
        const double y = (inverse[1][0] * cx + inverse[1][1] * cy + inverse[1][2]) / w;
        if (!std::isfinite(y))
            return false;
        // The first corner sets both limits; starting from 0 would pull y = 0 into a range that
        // may not contain it.
        lowest = corner == 0 ? y : std::min(lowest, y);
        highest = corner == 0 ? y : std::max(highest, y);
    }

    // Row r covers [(H - r - 1), (H - r)] rows of height rowHeight; tiles
    // taller than a row reach into the rows above theirs.
    const double rows = m_tLayerSize.height;
    // Tiles 64 high on a map with rows of 32 give 2, so rows further down are included when their
    // tiles reach up into view.
    const double tileRows = m_pTileSet && m_pTileSet->tileSize.height > 0
        ? m_pTileSet->tileSize.height / m_tMapTileSize.height
        : 1;
    // With 20 rows of height 32 and y from 0 to 320 in view, first is floor(20 - 1 - 10) - 1 = 8
    // and last is 22, later limited to 19. The extra row on each side absorbs rounding.
    const double first = std::floor(rows - 1 - highest / rowHeight) - 1;
    const double last = std::ceil(rows - lowest / rowHeight + std::ceil(tileRows)) + 1;
    // The limits are applied while the values are still doubles, so a huge one cannot overflow the
    // int. A first row equal to the height, or a last row of -1, leads to an empty range.
    const int firstRow = static_cast<int>(std::max(0.0, std::min(first, static_cast<double>(m_nHeight))));
    const int lastRow = static_cast<int>(std::max(-1.0, std::min(last, static_cast<double>(m_nHeight - 1))));
    // Rows are contiguous in the sorted order, so two searches are enough: rows 8 to 19 of a layer
    // 10 wide are the positions from 80 up to, but not including, 200.
    const auto from = std::lower_bound(atlasZOrder.begin(), atlasZOrder.end(), firstRow * m_nWidth);
    const auto to = std::lower_bound(atlasZOrder.begin(), atlasZOrder.end(), (lastRow + 1) * m_nWidth);
    *start = static_cast<unsigned int>(from - atlasZOrder.begin());
    *count = to > from ? static_cast<unsigned int>(to - from) : 0u;
    return true;
}

void CCTMXLayer::draw()
{
    CCTextureAtlas* atlas = getTextureAtlas();
    unsigned int start = 0, count = 0;
    // The earlier tests run first because visibleQuadRange uses the atlas without checking it.
    // Whenever the rows in view cannot be told, the base class draws everything.
    if (!atlas || atlas->getTotalQuads() == 0 || !m_pShaderProgram || !visibleQuadRange(&start, &count)) {
        CCSpriteBatchNode::draw();
        return;
    }
    // No row is in view, so no drawing state is changed.
    if (count == 0)
        return;
    ccGLStateEnable(m_eGLServerState);
    CCGLProgram* program = atlas->drawingProgram(m_pShaderProgram);
    // The program is bound before its matrix is set, because the uniform goes to the program in
    // use.
    program->bindProgram();
    program->setMVPMatrixUniform();
    const ccBlendFunc blend = getBlendFunc();
    ccGLStateBlendFunc(blend.src, blend.dst);
    atlas->drawNumberOfQuads(count, start);
}

}  // namespace engine
