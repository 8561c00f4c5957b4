// A sprite's quad: its texture rectangle and coordinates, its flips, its
// transform in a batch and its colour.
#include "engine/sprites/CCSprite.h"

#include <cstddef>
#include <mutex>

#include <GLES2/gl2.h>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPlatformMacros.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCShaderCache.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCAnimation.h"
#include "engine/sprites/CCAnimationCache.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/sprites/SpritesDetail.h"

namespace engine {

using sprites_detail::contentScaleFactor;

// --- texture rectangle --------------------------------------------------------------------------

void CCSprite::setTextureRect(const CCRect& rect)
{
    setTextureRect(rect, false, rect.size);
}

void CCSprite::setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize)
{
    // Without a texture the edges stay as they are, and what they follow
    // from must not change under them.
    const TexCoords before = texCoords();
    // While this flag is up keepTexCoords returns at once, so a call to it from within the two
    // setters below cannot freeze edges worked out from a half-changed rect. The choice is made
    // once, after both have run.
    m_bRectPending = true;
    m_bRectRotated = rotated;
    setContentSize(untrimmedSize);
    setVertexRect(rect);
    m_bRectPending = false;
    if (texCoordsTexture())
        applyTextureCoords(rect);
    else
        keepTexCoords(before);

    // The offset follows from the frame's offset, the flips, the content
    // size and the rect from now on.
    m_bOffsetKept = false;
    refreshViews();

    // A batched sprite's quad is stored in the atlas and has to be rewritten by updateTransform.
    // Without a batch node getQuad builds the quad afresh, so there is nothing to mark.
    if (m_pobBatchNode)
        setDirty(true);
}

const ccV3F_C4B_T2F_Quad* CCSprite::quadInAtlas() const
{
    if (!m_pobBatchNode)
        return nullptr;
    const CCTextureAtlas* atlas = getTextureAtlas();
    return atlas ? atlas->quadAt(getAtlasIndex()) : nullptr;
}

// Colour and texture edges are rebuilt from the sprite's fields on every call. The corners of a
// batched sprite are copied from the atlas, where updateTransform put them already transformed, so
// they are as old as its last run. Without a stored quad they are the untransformed local corners.
ccV3F_C4B_T2F_Quad CCSprite::getQuad() const
{
    ccV3F_C4B_T2F_Quad quad = quadWithoutCorners();
    if (const ccV3F_C4B_T2F_Quad* placed = quadInAtlas()) {
        quad.tl.vertices = placed->tl.vertices;
        quad.bl.vertices = placed->bl.vertices;
        quad.tr.vertices = placed->tr.vertices;
        quad.br.vertices = placed->br.vertices;
    } else {
        setSelfDrawingCorners(quad);
    }
    return quad;
}

ccV3F_C4B_T2F_Quad CCSprite::quadWithoutCorners() const
{
    // Until updateColor has set the flag, the quad is transparent black whatever m_sColor and
    // m_nOpacity hold.
    const ccColor4B colour =
        m_bQuadColoured ? ccColor4B {m_sColor.r, m_sColor.g, m_sColor.b, m_nOpacity} : ccColor4B {0, 0, 0, 0};
    ccV3F_C4B_T2F_Quad quad;
    quad.tl = {{}, colour, {}};
    quad.bl = {{}, colour, {}};
    quad.tr = {{}, colour, {}};
    quad.br = {{}, colour, {}};
    const TexCoords e = texCoords();
    // A rotated frame lies turned by a quarter in the texture. Going from bottom left to bottom
    // right of the sprite runs from top to bottom in the image, and going up the sprite runs from
    // left to right.
    if (e.rotated) {
        quad.bl.texCoords = tex2(e.left, e.top);
        quad.br.texCoords = tex2(e.left, e.bottom);
        quad.tl.texCoords = tex2(e.right, e.top);
        quad.tr.texCoords = tex2(e.right, e.bottom);
    } else {
        quad.bl.texCoords = tex2(e.left, e.bottom);
        quad.br.texCoords = tex2(e.right, e.bottom);
        quad.tl.texCoords = tex2(e.left, e.top);
        quad.tr.texCoords = tex2(e.right, e.top);
    }
    return quad;
}

// In a batch the atlas's texture counts, not the sprite's own. A texture with a zero side is
// treated as none, as texCoordsOf divides by both sides.
CCTexture2D* CCSprite::texCoordsTexture() const
{
    CCTexture2D* texture = m_pobTexture;
    if (m_pobBatchNode) {
        CCTextureAtlas* atlas = getTextureAtlas();
        texture = atlas ? atlas->getTexture() : nullptr;
    }
    if (!texture || texture->getPixelsWide() == 0 || texture->getPixelsHigh() == 0)
        return nullptr;
    return texture;
}

// Turns a rect in points into edges as fractions of the texture's pixel size. On false, *out is
// left untouched; derivedTexCoords relies on this for its zero result.
bool CCSprite::texCoordsOf(const PlainRect& rect, CCTexture2D* texture, TexCoords* out) const
{
    if (!texture)
        return false;
    const float f = contentScaleFactor();
    const float x = rect.x * f;
    const float y = rect.y * f;
    const float width = rect.width * f;
    const float height = rect.height * f;
    const float atlasWidth = static_cast<float>(texture->getPixelsWide());
    const float atlasHeight = static_cast<float>(texture->getPixelsHigh());
    if (atlasWidth <= 0 || atlasHeight <= 0)
        return false;

    // Width and height change places here: a 30 x 10 rect at the origin of a 100 x 100 texture, at
    // scale 1, covers 10 across and 30 down, so right is 0.1 and bottom 0.3. For the same reason a
    // horizontal flip swaps top and bottom.
    if (m_bRectRotated) {
        float left = x / atlasWidth;
        float right = (x + height) / atlasWidth;
        float top = y / atlasHeight;
        float bottom = (y + width) / atlasHeight;
        if (m_bFlipX)
            std::swap(top, bottom);
        if (m_bFlipY)
            std::swap(left, right);
        *out = TexCoords {left, right, top, bottom, true};
    } else {
        // Rect (64, 0, 32, 16) in a 128 x 64 texture at scale 1 gives left 0.5, right 0.75, top 0
        // and bottom 0.25. A horizontal flip makes left 0.75 and right 0.5; the rect itself does
        // not change.
        float left = x / atlasWidth;
        float right = (x + width) / atlasWidth;
        float top = y / atlasHeight;
        float bottom = (y + height) / atlasHeight;
        if (m_bFlipX)
            std::swap(left, right);
        if (m_bFlipY)
            std::swap(top, bottom);
        *out = TexCoords {left, right, top, bottom, false};
    }
    return true;
}

CCSprite::TexCoords CCSprite::derivedTexCoords() const
{
    TexCoords coords = {0.0f, 0.0f, 0.0f, 0.0f, false};
    // The result can be ignored: without a usable texture coords keeps the zeros it was given
    // above.
    texCoordsOf(m_sRect, texCoordsTexture(), &coords);
    return coords;
}

CCSprite::TexCoords CCSprite::texCoords() const
{
    return m_bTexCoordsKept ? views()->texCoords : derivedTexCoords();
}

void CCSprite::setTexCoords(const TexCoords& coords, bool derived)
{
    // Lowering the flag is enough. An older stored value may stay behind, but texCoords does not
    // look at it while the flag is down.
    if (derived) {
        m_bTexCoordsKept = false;
        return;
    }
    // The storage is made before the flag goes up, because texCoords reads views() without a null
    // check once the flag is set.
    madeViews().texCoords = coords;
    m_bTexCoordsKept = true;
}

// For use after a change to something the edges are derived from, with the edges as they were
// before it. They are stored only if deriving them now gives another result; edges already kept
// stay as they are.
void CCSprite::keepTexCoords(const TexCoords& before)
{
    if (m_bRectPending || m_bTexCoordsKept)
        return;
    if (!(derivedTexCoords() == before))
        setTexCoords(before, false);
}

// Corners in the sprite's own space, with no transform and z at 0. Offset (2, 3) and a 10 x 20
// rect give bottom left (2, 3) and top right (12, 23).
void CCSprite::setSelfDrawingCorners(ccV3F_C4B_T2F_Quad& quad) const
{
    const ccVertex2F offset = offsetPosition();
    const float x1 = offset.x;
    const float y1 = offset.y;
    const float x2 = x1 + m_sRect.width;
    const float y2 = y1 + m_sRect.height;
    quad.tl.vertices = vertex3(x1, y2, 0);
    quad.bl.vertices = vertex3(x1, y1, 0);
    quad.tr.vertices = vertex3(x2, y2, 0);
    quad.br.vertices = vertex3(x2, y1, 0);
}

void CCSprite::applyTextureCoords(const CCRect& rect)
{
    const PlainRect plain = {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
    TexCoords coords;
    // On failure both the current edges and the kept flag stay as they were.
    if (!texCoordsOf(plain, texCoordsTexture(), &coords))
        return;
    // The edges of the sprite's own rect follow from it; those of another
    // rect are kept.
    const bool ownRect = plain.x == m_sRect.x && plain.y == m_sRect.y && plain.width == m_sRect.width &&
        plain.height == m_sRect.height;
    setTexCoords(coords, ownRect);
}

void CCSprite::setFlipX(bool flip)
{
    if (flip == m_bFlipX)
        return;
    m_bFlipX = flip;
    // The edges and the offset both depend on the flips, so the whole rect is set again, with the
    // same rotation and content size.
    setTextureRect(textureRect(), m_bRectRotated, CCSize(m_obContentSize.width, m_obContentSize.height));
}

void CCSprite::setFlipY(bool flip)
{
    if (flip == m_bFlipY)
        return;
    m_bFlipY = flip;
    setTextureRect(textureRect(), m_bRectRotated, CCSize(m_obContentSize.width, m_obContentSize.height));
}

// --- transform in the batch ---------------------------------------------------------------------

CCAffineTransform CCSprite::transformToBatch()
{
    // The walk up is a few products per level; a sprite does not keep the
    // result, as most sit right in their batch node.
    CCNode* parent = m_pParent;
    // The recursion ends at the batch node or at a missing parent. Each parent in between is cast
    // to a sprite, so no other kind of node may stand between a sprite and its batch node.
    if (!parent || parent == static_cast<CCNode*>(m_pobBatchNode))
        return nodeToParentTransform();
    return CCAffineTransformConcat(
        nodeToParentTransform(), static_cast<CCSprite*>(parent)->transformToBatch());
}

void CCSprite::updateTransform()
{
    // A change made through the node's own non-virtual setters (setScale,
    // ignoreAnchorPointForPosition) shows only as a stale node transform.
    if (m_bTransformDirty && !m_bDirty && m_pobBatchNode)
        setDirtyRecursively(true);
    // The stored corners include the transforms of all parents up to the batch node, which is why
    // a stale node transform marks the children dirty as well.
    if (m_bDirty) {
        CCNode* parent = m_pParent;
        const bool parentIsBatch = !parent || parent == static_cast<CCNode*>(m_pobBatchNode);
        ccV3F_C4B_T2F_Quad quad = quadWithoutCorners();
        // The parent's hidden flag is current here, since updateTransform settles a sprite before
        // it goes on to its children. Hiding one sprite thus reaches its whole subtree.
        if (!m_bVisible || (!parentIsBatch && static_cast<CCSprite*>(parent)->m_bShouldBeHidden)) {
            m_bShouldBeHidden = true;
        } else {
            m_bShouldBeHidden = false;
            const CCAffineTransform t = transformToBatch();
            const ccVertex2F offset = offsetPosition();
            const float x1 = offset.x;
            const float y1 = offset.y;
            const float x2 = x1 + m_sRect.width;
            const float y2 = y1 + m_sRect.height;
            const float z = m_pExtras ? m_pExtras->vertexZ : 0.0f;
            // Each corner goes through the affine transform. With a = d = 2, b = c = 0, tx = 5, ty
            // = 7, a zero offset and a 10 x 10 rect, bottom left lands on (5, 7) and top right on
            // (25, 27).
            quad.tl.vertices = vertex3(t.a * x1 + t.c * y2 + t.tx, t.b * x1 + t.d * y2 + t.ty, z);
            quad.bl.vertices = vertex3(t.a * x1 + t.c * y1 + t.tx, t.b * x1 + t.d * y1 + t.ty, z);
            quad.tr.vertices = vertex3(t.a * x2 + t.c * y2 + t.tx, t.b * x2 + t.d * y2 + t.ty, z);
            quad.br.vertices = vertex3(t.a * x2 + t.c * y1 + t.tx, t.b * x2 + t.d * y1 + t.ty, z);
        }
        // Hidden, the corners stay zero: the quad covers nothing.
        const unsigned int index = getAtlasIndex();
        // A sprite without an atlas index has no slot to write to; its dirty flags are cleared
        // below all the same.
        if (index != kCCSpriteIndexNone) {
            if (CCTextureAtlas* atlas = getTextureAtlas())
                atlas->updateQuad(&quad, index);
        }
        m_bRecursiveDirty = false;
        setDirty(false);
    }

    // Only a batched sprite's children are sure to be sprites.
    if (m_bHasChildren && m_pChildren && m_pobBatchNode) {
        // Children are visited even when this sprite was not dirty, as one of them may have
        // changed by itself.
        ccObjArray* children = m_pChildren->data;
        for (unsigned int i = 0; i < children->count; ++i)
            static_cast<CCSprite*>(children->items[i])->updateTransform();
    }
}

// --- colour -------------------------------------------------------------------------------------

void CCSprite::updateColor()
{
    m_bQuadColoured = true;
    if (m_pobBatchNode) {
        const unsigned int index = getAtlasIndex();
        CCTextureAtlas* atlas = getTextureAtlas();
        if (index != kCCSpriteIndexNone && atlas) {
            // The quad is written as a whole. getQuad takes the corners from the same atlas slot,
            // so only colour and texture edges can change and the sprite does not move.
            const ccV3F_C4B_T2F_Quad quad = getQuad();
            atlas->updateQuad(&quad, index);
        } else {
            setDirty(true);
        }
    }
}

void CCSprite::setColor(const ccColor3B& color)
{
    // The colour as given is kept beside the one in use, which is scaled by opacity when
    // m_bOpacityModifyRGB is set: red 200 at opacity 128 becomes 100, the fraction being cut off.
    m_sColor = m_sColorUnmodified = color;
    if (m_bOpacityModifyRGB) {
        const float opacity = static_cast<float>(m_nOpacity);
        m_sColor.r = static_cast<uint8_t>(opacity * color.r / 255.0f);
        m_sColor.g = static_cast<uint8_t>(opacity * color.g / 255.0f);
        m_sColor.b = static_cast<uint8_t>(opacity * color.b / 255.0f);
    }
    updateColor();
}

const ccColor3B& CCSprite::getColor()
{
    return m_bOpacityModifyRGB ? m_sColorUnmodified : m_sColor;
}

void CCSprite::setOpacity(uint8_t opacity)
{
    m_nOpacity = opacity;
    if (m_bOpacityModifyRGB) {
        // Starts from the unscaled colour. Scaling m_sColor again would lose more at each step,
        // and a fade to 0 and back would end in black. The new opacity must already be stored, as
        // setColor reads it.
        const ccColor3B plain = m_sColorUnmodified;
        setColor(plain);
    }
    updateColor();
}

}  // namespace engine
