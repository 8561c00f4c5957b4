/*
 * Captures a node's drawing in a texture and draws that texture back over a mesh of triangles. The
 * base class owns the capture cycle: startCapture redirects drawing, finishCapture restores the
 * screen and calls drawGrid, which ends in the shared drawMesh. The two mesh classes differ in
 * buildVertices and indexOf: one shares points between neighbouring cells, the other gives every
 * tile its own four corners. Both keep a current mesh, which the setters change, beside an
 * original one. A grid must be initialised before it captures or draws, since that creates the
 * texture, grabber and vertices.
 */
#include "engine/effects/CCGrid.h"

#include <new>

#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/effects/CCGrabber.h"
#include "engine/effects/EffectsDetail.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCRenderContext.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/kmGL.h"
#include "engine/render/mat4.h"
#include "engine/scene/CCCamera.h"
#include "engine/scene/CCNode.h"

namespace engine {

using effects_detail::finish;

namespace {

// While the reuse count is positive, the mesh as it is becomes the one the
// next action starts from.
template <class Mesh> void keepCurrentMesh(Mesh& original, const Mesh& current, int& reuseCount)
{
    // With a count of 2, the next two calls copy the mesh and a third leaves the original alone.
    if (reuseCount > 0) {
        original = current;
        --reuseCount;
    }
}

}  // namespace

// --- CCGridBase ----------------------------------------------------------------

CCGridBase::~CCGridBase()
{
    if (m_pTexture)
        m_pTexture->release();
    if (m_pGrabber)
        m_pGrabber->release();
}

bool CCGridBase::initWithGridSize(const ccGridSize& gridSize)
{
    // The check is virtual, so each mesh kind applies its own vertex limit, and it runs before any
    // memory is taken.
    if (!acceptsGridSize(gridSize))
        return false;
    if (!CCDirector::hasSharedDirector())
        return false;
    const CCSize size = CCDirector::sharedDirector()->getWinSizeInPixels();
    // Written as a negated test so that a NaN size is refused as well.
    if (!(size.width >= 1.0f && size.height >= 1.0f)) {
        CCConsoleLog("Engine: a grid needs a window to capture");
        return false;
    }
    // A 480 x 320 window gets a 512 x 512 texture. The window size is passed on as the content
    // size, so the picture fills only part of the texture.
    const unsigned int width = ccNextPowerOfTwo(static_cast<uint32_t>(size.width));
    const unsigned int height = ccNextPowerOfTwo(static_cast<uint32_t>(size.height));
    // The trailing parentheses zero the pixels, and nothrow turns a failed allocation into the
    // null tested below. Casting the width first makes the whole product size_t, at four bytes per
    // RGBA pixel.
    unsigned char* data = new (std::nothrow) unsigned char[static_cast<size_t>(width) * height * 4]();
    if (!data) {
        CCConsoleLog("Engine: not enough memory for a grid texture");
        return false;
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithPixelData(data, kCCTexture2DPixelFormat_RGBA8888, width, height, size);
    delete[] data;
    // The other overload takes its own reference, so the one from new is dropped below whether it
    // succeeds or not.
    const bool ok = initWithGridSize(gridSize, texture, false);
    texture->release();
    return ok;
}

bool CCGridBase::initWithGridSize(const ccGridSize& gridSize, CCTexture2D* texture, bool flipped)
{
    if (!texture || !acceptsGridSize(gridSize))
        return false;
    m_bActive = false;
    m_nReuseGrid = 0;
    m_sGridSize = gridSize;
    // Retained before the old one is released, so passing in the texture already held cannot
    // destroy it.
    texture->retain();
    if (m_pTexture)
        m_pTexture->release();
    m_pTexture = texture;
    m_bIsTextureFlipped = flipped;
    const CCSize pixels = texture->getContentSizeInPixels();
    const float scale = CCRenderContext::getContentScaleFactor();
    // Size of one cell in points. A 480 x 320 pixel picture at scale 2 with 15 x 10 cells gives
    // 480 / 2 / 15 = 16 by 320 / 2 / 10 = 16.
    m_obStep = CCPoint(pixels.width / scale / static_cast<float>(gridSize.x),
        pixels.height / scale / static_cast<float>(gridSize.y));
    if (m_pGrabber)
        m_pGrabber->release();
    m_pGrabber = new CCGrabber();
    m_pGrabber->attachTexture(m_pTexture);
    m_pShaderProgram = CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTexture);
    // Comes last because the mesh is computed from the texture, grid size, step and flip flag set
    // above.
    buildVertices();
    return true;
}

void CCGridBase::activate(bool active)
{
    m_bActive = active;
    if (!active && CCDirector::hasSharedDirector()) {
        CCDirector* director = CCDirector::sharedDirector();
        director->setProjection(director->getProjection());
    }
}

void CCGridBase::setTextureFlipped(bool flipped)
{
    if (m_bIsTextureFlipped == flipped)
        return;
    // Set before the rebuild, which reads it. The rebuild also resets both the current and the
    // original mesh, so any deformation made so far is lost.
    m_bIsTextureFlipped = flipped;
    buildVertices();
}

void CCGridBase::startCapture()
{
    // Kept for finishCapture, which hands it back to the director.
    m_directorProjection = CCDirector::sharedDirector()->getProjection();
    applyPixelProjection();
    m_pGrabber->beginCapture(m_pTexture);
}

void CCGridBase::finishCapture(CCNode* target)
{
    // The order matters: drawing must leave the texture before that texture is used as a source,
    // and the director's projection must be back before the mesh is drawn to the screen.
    m_pGrabber->endCapture(m_pTexture);
    CCDirector::sharedDirector()->setProjection(m_directorProjection);
    if (target) {
        CCCamera* camera = target->getCamera();
        if (camera && camera->isDirty()) {
            // Moving to the anchor before locate() and back after it makes the camera pivot about
            // the anchor instead of the node's origin.
            const CCPoint anchor = target->getAnchorPointInPoints();
            kmGLTranslatef(anchor.x, anchor.y, 0.0f);
            camera->locate();
            kmGLTranslatef(-anchor.x, -anchor.y, 0.0f);
        }
    }
    // drawMesh binds no texture itself, so the captured one has to be bound here.
    ccGLStateBindTexture2D(m_pTexture->getName());
    drawGrid();
}

void CCGridBase::applyPixelProjection()
{
    const CCSize size = CCDirector::sharedDirector()->getWinSizeInPixels();
    const float scale = CCRenderContext::getContentScaleFactor();
    glViewport(0, 0, static_cast<GLsizei>(size.width * scale), static_cast<GLsizei>(size.height * scale));
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    kmMat4 ortho;
    kmMat4BuildOrthographic(&ortho, 0.0f, size.width * scale, 0.0f, size.height * scale, -1.0f, 1.0f);
    kmGLMultMatrix(&ortho);
    // Modelview is left as the current matrix, reset to identity, so later kmGL transforms do not
    // alter the projection just built.
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    ccGLStateProjectionChanged();
}

void CCGridBase::drawMesh(
    const float* vertices, const float* texCoordinates, const GLushort* indices, bool programFirst)
{
    // Without a program the mesh is silently skipped.
    if (!m_pShaderProgram)
        return;
    // The flag only decides whether the program is bound before or after the attributes are
    // enabled; CCTiledGrid3D asks for the first, CCGrid3D for the second.
    if (programFirst) {
        m_pShaderProgram->bindProgram();
        m_pShaderProgram->setMVPMatrixUniform();
    }
    ccGLStateEnableVertexAttribs(ccAttribFlagPosition | ccAttribFlagTexCoords);
    if (!programFirst) {
        m_pShaderProgram->bindProgram();
        m_pShaderProgram->setMVPMatrixUniform();
    }
    // Stride 0 means tightly packed data, so the vertex types must hold nothing but their floats.
    // The pointers lead straight into the grid's vectors, which must stay unchanged in size until
    // the draw call below.
    glVertexAttribPointer(ccAttribIndexPosition, 3, GL_FLOAT, GL_FALSE, 0, vertices);
    glVertexAttribPointer(ccAttribIndexTexCoords, 2, GL_FLOAT, GL_FALSE, 0, texCoordinates);
    // Two triangles, six indices, per cell: 15 x 10 cells draw 900 indices.
    glDrawElements(GL_TRIANGLES, m_sGridSize.x * m_sGridSize.y * 6, GL_UNSIGNED_SHORT, indices);
    ++ccDrawCallCount;
}

// --- CCGrid3D ----------------------------------------------------------------

CCGrid3D* CCGrid3D::create(const ccGridSize& gridSize)
{
    CCGrid3D* grid = new CCGrid3D();
    return finish(grid, grid->initWithGridSize(gridSize));
}

CCGrid3D* CCGrid3D::create(const ccGridSize& gridSize, CCTexture2D* texture, bool flipped)
{
    CCGrid3D* grid = new CCGrid3D();
    return finish(grid, grid->initWithGridSize(gridSize, texture, flipped));
}

bool CCGrid3D::isValidGridSize(const ccGridSize& gridSize)
{
    // A grid has one more point than cells each way. 255 x 255 cells need 256 * 256 = 65536 points
    // and just fit; 256 x 255 need 65792 and are refused.
    return gridSize.x >= 1 && gridSize.y >= 1 &&
        (static_cast<long>(gridSize.x) + 1) * (static_cast<long>(gridSize.y) + 1) <= kMaxGridVertices;
}

bool CCGrid3D::acceptsGridSize(const ccGridSize& gridSize) const
{
    if (!isValidGridSize(gridSize)) {
        CCConsoleLog("Engine: a grid of %d x %d cells cannot be drawn", gridSize.x, gridSize.y);
        return false;
    }
    return true;
}

long CCGrid3D::indexOf(const ccGridSize& position) const
{
    // The upper bounds are inclusive, because x cells have x + 1 points.
    if (position.x < 0 || position.y < 0 || position.x > m_sGridSize.x || position.y > m_sGridSize.y)
        return -1;
    // With 15 x 10 cells, point (2, 3) is 2 * 11 + 3 = 25. The size test also covers a grid whose
    // mesh has not been built, where (0, 0) passes the bounds above.
    const long index = static_cast<long>(position.x) * (m_sGridSize.y + 1) + position.y;
    return index < static_cast<long>(m_vertices.size()) ? index : -1;
}

ccVertex3F CCGrid3D::vertex(const ccGridSize& position) const
{
    const long index = indexOf(position);
    return index < 0 ? ccVertex3F {0.0f, 0.0f, 0.0f} : m_vertices[index];
}

ccVertex3F CCGrid3D::originalVertex(const ccGridSize& position) const
{
    const long index = indexOf(position);
    return index < 0 ? ccVertex3F {0.0f, 0.0f, 0.0f} : m_originalVertices[index];
}

void CCGrid3D::setVertex(const ccGridSize& position, const ccVertex3F& vertex)
{
    const long index = indexOf(position);
    if (index >= 0)
        m_vertices[index] = vertex;
}

void CCGrid3D::drawGrid()
{
    // Taking the first element needs a built mesh; the smallest accepted grid has four points.
    drawMesh(&m_vertices[0].x, m_texCoordinates.data(), m_indices.data(), false);
}

void CCGrid3D::reuseVertices()
{
    keepCurrentMesh(m_originalVertices, m_vertices, m_nReuseGrid);
}

void CCGrid3D::buildVertices()
{
    const float width = static_cast<float>(m_pTexture->getPixelsWide());
    const float height = static_cast<float>(m_pTexture->getPixelsHigh());
    const float imageHeight = m_pTexture->getContentSizeInPixels().height;
    const int cols = m_sGridSize.x;
    const int rows = m_sGridSize.y;
    const size_t points = static_cast<size_t>(cols + 1) * (rows + 1);

    m_vertices.assign(points, ccVertex3F {0.0f, 0.0f, 0.0f});
    m_texCoordinates.assign(points * 2, 0.0f);
    m_indices.assign(static_cast<size_t>(cols) * rows * 6, 0);

    for (int i = 0; i < cols; ++i) {
        for (int j = 0; j < rows; ++j) {
            const float x1 = static_cast<float>(i) * m_obStep.x;
            const float x2 = x1 + m_obStep.x;
            const float y1 = static_cast<float>(j) * m_obStep.y;
            const float y2 = y1 + m_obStep.y;
            // Corners run bottom left, bottom right, top right, top left. With 10 rows, cell (0,
            // 0) uses points 0, 11, 12 and 1, giving triangles 0, 11, 1 and 11, 12, 1.
            const GLushort a = static_cast<GLushort>(i * (rows + 1) + j);
            const GLushort b = static_cast<GLushort>((i + 1) * (rows + 1) + j);
            const GLushort c = static_cast<GLushort>((i + 1) * (rows + 1) + j + 1);
            const GLushort d = static_cast<GLushort>(i * (rows + 1) + j + 1);
            // Cells are stored row by row although points are numbered column by column; the index
            // values tie the two together.
            GLushort* cell = &m_indices[static_cast<size_t>(j * cols + i) * 6];
            const GLushort order[6] = {a, b, d, b, c, d};
            for (int k = 0; k < 6; ++k)
                cell[k] = order[k];

            const GLushort corners[4] = {a, b, c, d};
            const ccVertex3F positions[4] = {{x1, y1, 0.0f}, {x2, y1, 0.0f}, {x2, y2, 0.0f}, {x1, y2, 0.0f}};
            for (int k = 0; k < 4; ++k) {
                // Neighbouring cells write their shared points again with the same position, up to
                // rounding, and the last write stays.
                m_vertices[corners[k]] = positions[k];
                // Flipping counts from the picture's height, not the texture's: for a 320-pixel
                // picture in a 512-pixel texture, y = 0 maps to 320 / 512 = 0.625.
                const float py = m_bIsTextureFlipped ? imageHeight - positions[k].y : positions[k].y;
                m_texCoordinates[corners[k] * 2] = positions[k].x / width;
                m_texCoordinates[corners[k] * 2 + 1] = py / height;
            }
        }
    }
    // Until something moves a vertex, the current and original meshes are equal.
    m_originalVertices = m_vertices;
}

// --- CCTiledGrid3D ------------------------------------------------------------

CCTiledGrid3D* CCTiledGrid3D::create(const ccGridSize& gridSize)
{
    CCTiledGrid3D* grid = new CCTiledGrid3D();
    return finish(grid, grid->initWithGridSize(gridSize));
}

CCTiledGrid3D* CCTiledGrid3D::create(const ccGridSize& gridSize, CCTexture2D* texture, bool flipped)
{
    CCTiledGrid3D* grid = new CCTiledGrid3D();
    return finish(grid, grid->initWithGridSize(gridSize, texture, flipped));
}

bool CCTiledGrid3D::isValidGridSize(const ccGridSize& gridSize)
{
    // 128 x 128 tiles need exactly 65536 vertices and fit; 129 x 128 need 66048 and do not.
    return gridSize.x >= 1 && gridSize.y >= 1 &&
        static_cast<long>(gridSize.x) * gridSize.y * 4 <= kMaxGridVertices;
}

bool CCTiledGrid3D::acceptsGridSize(const ccGridSize& gridSize) const
{
    if (!isValidGridSize(gridSize)) {
        CCConsoleLog("Engine: a tiled grid of %d x %d tiles cannot be drawn", gridSize.x, gridSize.y);
        return false;
    }
    return true;
}

long CCTiledGrid3D::indexOf(const ccGridSize& position) const
{
    // Exclusive upper bounds here, since positions name tiles and not the points between them.
    if (position.x < 0 || position.y < 0 || position.x >= m_sGridSize.x || position.y >= m_sGridSize.y)
        return -1;
    // With 15 x 10 tiles, tile (2, 3) is 2 * 10 + 3 = 23.
    const long index = static_cast<long>(position.x) * m_sGridSize.y + position.y;
    return index < static_cast<long>(m_vertices.size()) ? index : -1;
}

ccQuad3 CCTiledGrid3D::tile(const ccGridSize& position) const
{
    const long index = indexOf(position);
    return index < 0 ? ccQuad3 {} : m_vertices[index];
}

ccQuad3 CCTiledGrid3D::originalTile(const ccGridSize& position) const
{
    const long index = indexOf(position);
    return index < 0 ? ccQuad3 {} : m_originalVertices[index];
}

void CCTiledGrid3D::setTile(const ccGridSize& position, const ccQuad3& quad)
{
    const long index = indexOf(position);
    if (index >= 0)
        m_vertices[index] = quad;
}

void CCTiledGrid3D::drawGrid()
{
    // The quads are read as one flat run of floats, twelve per tile, starting at the first corner.
    drawMesh(&m_vertices[0].bl.x, m_texCoordinates.data(), m_indices.data(), true);
}

void CCTiledGrid3D::reuseVertices()
{
    keepCurrentMesh(m_originalVertices, m_vertices, m_nReuseGrid);
}

void CCTiledGrid3D::buildVertices()
{
    const float width = static_cast<float>(m_pTexture->getPixelsWide());
    const float height = static_cast<float>(m_pTexture->getPixelsHigh());
    const float imageHeight = m_pTexture->getContentSizeInPixels().height;
    const int cols = m_sGridSize.x;
    const int rows = m_sGridSize.y;
    const size_t tiles = static_cast<size_t>(cols) * rows;

    m_vertices.assign(tiles, ccQuad3 {});
    m_texCoordinates.assign(tiles * 8, 0.0f);
    m_indices.assign(tiles * 6, 0);

    for (int i = 0; i < cols; ++i) {
        for (int j = 0; j < rows; ++j) {
            const size_t k = static_cast<size_t>(i) * rows + j;
            const float x1 = static_cast<float>(i) * m_obStep.x;
            const float x2 = x1 + m_obStep.x;
            const float y1 = static_cast<float>(j) * m_obStep.y;
            const float y2 = y1 + m_obStep.y;
            // Corners go bottom left, bottom right, top left, top right; the texture coordinates
            // and indices below rely on this same order.
            m_vertices[k] = ccQuad3 {{x1, y1, 0.0f}, {x2, y1, 0.0f}, {x1, y2, 0.0f}, {x2, y2, 0.0f}};
            const float t1 = (m_bIsTextureFlipped ? imageHeight - y1 : y1) / height;
            const float t2 = (m_bIsTextureFlipped ? imageHeight - y2 : y2) / height;
            const float coords[8] = {x1 / width, t1, x2 / width, t1, x1 / width, t2, x2 / width, t2};
            for (int c = 0; c < 8; ++c)
                m_texCoordinates[k * 8 + c] = coords[c];
        }
    }
    for (size_t k = 0; k < tiles; ++k) {
        // Tiles share no vertices, so tile 1 uses 4, 5, 6 and 5, 6, 7. In the largest mesh the
        // last tile starts at 65532 and ends at 65535, still within 16 bits.
        const GLushort base = static_cast<GLushort>(k * 4);
        const GLushort order[6] = {base, static_cast<GLushort>(base + 1), static_cast<GLushort>(base + 2),
            static_cast<GLushort>(base + 1), static_cast<GLushort>(base + 2),
            static_cast<GLushort>(base + 3)};
        for (int c = 0; c < 6; ++c)
            m_indices[k * 6 + c] = order[c];
    }
    m_originalVertices = m_vertices;
}

}  // namespace engine
