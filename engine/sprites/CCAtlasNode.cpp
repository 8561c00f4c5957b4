/*
 * Loads a tile image into a texture atlas, counts the whole tiles it holds and draws the atlas's
 * leading quads in a single colour. Init must set the atlas first, because the blend function, the
 * premultiply flag and the tile grid are all read from its texture. The colour is kept twice, as
 * set and as sent to the shader; opacity scales the second copy only while the premultiply flag is
 * on.
 */
#include "engine/sprites/CCAtlasNode.h"

#include "engine/base/CCCommon.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/ccGLStateCache.h"

#include <GLES2/gl2.h>

namespace engine {

CCAtlasNode::CCAtlasNode() = default;

CCAtlasNode::~CCAtlasNode()
{
    if (m_pTextureAtlas)
        m_pTextureAtlas->release();
}

CCAtlasNode* CCAtlasNode::create(
    const char* tileFile, unsigned int tileWidth, unsigned int tileHeight, unsigned int itemsToRender)
{
    CCAtlasNode* node = new CCAtlasNode();
    if (node->initWithTileImage(tileFile, tileWidth, tileHeight, itemsToRender)) {
        node->autorelease();
        return node;
    }
    // An init that fails at the tile grid has already stored its atlas; the destructor releases
    // it.
    delete node;
    return nullptr;
}

bool CCAtlasNode::initWithTileImage(
    const char* tileFile, unsigned int tileWidth, unsigned int tileHeight, unsigned int itemsToRender)
{
    if (tileWidth == 0 || tileHeight == 0 || tileWidth > kCCAtlasMaxItemSize ||
        tileHeight > kCCAtlasMaxItemSize) {
        CCConsoleLog(
            "atlas node: no %ux%u tiles of %s", tileWidth, tileHeight, tileFile ? tileFile : "(null)");
        return false;
    }
    m_uItemWidth = tileWidth;
    m_uItemHeight = tileHeight;
    m_cOpacity = 255;
    m_tColor = m_tColorUnmodified = ccWHITE;
    m_bIsOpacityModifyRGB = true;
    // This pair suits premultiplied colours; updateBlendFunc replaces it when the loaded texture
    // is not premultiplied.
    m_tBlendFunc = ccBlendFunc {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};

    CCTextureAtlas* atlas = new CCTextureAtlas();
    if (tileFile && atlas->initWithFile(tileFile, itemsToRender))
        setTextureAtlas(atlas);
    // setTextureAtlas has taken its own reference by now, so this gives up the one from new. After
    // a failed load it was the only one, and the atlas goes away.
    atlas->release();
    if (!m_pTextureAtlas || !getTexture()) {
        CCConsoleLog("atlas node: no texture atlas from %s", tileFile ? tileFile : "(null)");
        return false;
    }

    updateBlendFunc();
    updateOpacityModifyRGB();
    measureItemGrid();
    // Tiles are cut by whole rows and columns: without one, every tile
    // index would divide by zero.
    if (m_uItemsPerRow == 0 || m_uItemsPerColumn == 0) {
        CCConsoleLog("atlas node: %ux%u tiles do not fit %s", tileWidth, tileHeight, tileFile);
        return false;
    }
    m_uQuadsToDraw = itemsToRender;

    setShaderProgram(CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTexture_uColor));
    // Without a program the location is -1, and draw returns before it would use it.
    m_nUniformColor = getShaderProgram() ? getShaderProgram()->getUniformLocation("u_color") : -1;
    return true;
}

// Rounds down to whole tiles: a texture 100 wide and 64 high with 32x32 tiles gives 3 per row and
// 2 per column, leaving 4 of the width unused. The texture must exist, which init checks first.
void CCAtlasNode::measureItemGrid()
{
    CCSize size = getTexture()->getContentSize();
    m_uItemsPerColumn = m_uItemHeight ? (unsigned int)(size.height / (float)m_uItemHeight) : 0;
    m_uItemsPerRow = m_uItemWidth ? (unsigned int)(size.width / (float)m_uItemWidth) : 0;
}

void CCAtlasNode::setTextureAtlas(CCTextureAtlas* atlas)
{
    if (atlas == m_pTextureAtlas)
        return;
    if (atlas)
        atlas->retain();
    if (m_pTextureAtlas)
        m_pTextureAtlas->release();
    m_pTextureAtlas = atlas;
}

CCTexture2D* CCAtlasNode::getTexture()
{
    return m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr;
}

void CCAtlasNode::setTexture(CCTexture2D* texture)
{
    if (!m_pTextureAtlas)
        return;
    m_pTextureAtlas->setTexture(texture);
    updateBlendFunc();
    updateOpacityModifyRGB();
}

void CCAtlasNode::updateBlendFunc()
{
    CCTexture2D* texture = getTexture();
    if (texture && !texture->hasPremultipliedAlpha())
        m_tBlendFunc = ccBlendFunc {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
}

void CCAtlasNode::updateOpacityModifyRGB()
{
    CCTexture2D* texture = getTexture();
    m_bIsOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
}

const ccColor3B& CCAtlasNode::getColor()
{
    return m_bIsOpacityModifyRGB ? m_tColorUnmodified : m_tColor;
}

void CCAtlasNode::setColor(const ccColor3B& color)
{
    m_tColor = m_tColorUnmodified = color;
    if (m_bIsOpacityModifyRGB) {
        // The product is computed as int, so it does not wrap at 255: red 200 at opacity 128 gives
        // 200 * 128 / 255 = 100.
        m_tColor.r = (uint8_t)(color.r * m_cOpacity / 255);
        m_tColor.g = (uint8_t)(color.g * m_cOpacity / 255);
        m_tColor.b = (uint8_t)(color.b * m_cOpacity / 255);
    }
}

void CCAtlasNode::setOpacity(uint8_t opacity)
{
    m_cOpacity = opacity;
    if (m_bIsOpacityModifyRGB) {
        // Scaling starts from the colour as set, not from the scaled one, so fading to 0 and back
        // to 255 restores it exactly.
        ccColor3B base = m_tColorUnmodified;
        setColor(base);
    }
}

void CCAtlasNode::draw()
{
    CCGLProgram* program = getShaderProgram();
    if (!program || !m_pTextureAtlas)
        return;
    ccGLStateEnable(getGLServerState());
    program->bindProgram();
    program->setMVPMatrixUniform();
    ccGLStateBlendFunc(m_tBlendFunc.src, m_tBlendFunc.dst);
    // m_tColor already carries the opacity when the premultiply flag is on, so it is sent as it
    // stands.
    const float color[4] = {
        m_tColor.r / 255.0f, m_tColor.g / 255.0f, m_tColor.b / 255.0f, m_cOpacity / 255.0f};
    program->setUniformVec4Array(m_nUniformColor, color, 1);
    m_pTextureAtlas->drawNumberOfQuads(m_uQuadsToDraw, 0);
}

}  // namespace engine
