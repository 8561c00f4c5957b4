// A sprite's frames, its membership of a batch node, its children, and its
// drawing.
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

// --- frames -------------------------------------------------------------------------------------

void CCSprite::setDisplayFrame(CCSpriteFrame* frame)
{
    // A null frame leaves the sprite exactly as it was.
    if (!frame)
        return;
    const CCPoint& offset = frame->getOffset();
    // The offset is written when it is not zero, or when the views already exist and may hold an
    // older offset that must go back to zero. A plain sprite given an untrimmed frame therefore
    // creates no views.
    if (offset.x != 0.0f || offset.y != 0.0f || views())
        madeViews().unflippedOffset = {offset.x, offset.y};
    // The edges are applied afresh below when there is a texture to measure
    // them in; otherwise they stay as they are.
    const TexCoords before = texCoords();
    // The flag is up only while the texture is switched, because the frame's own rectangle is
    // applied by setTextureRect at the end.
    m_bRectPending = true;
    CCTexture2D* texture = frame->getTexture();
    if (texture != m_pobTexture)
        setTexture(texture);
    m_bRectRotated = frame->isRotated();
    m_bRectPending = false;
    if (!texCoordsTexture())
        keepTexCoords(before);
    // This comes last because the texture, the offset and the rotation of the new frame must
    // already be in place.
    setTextureRect(frame->getRect(), m_bRectRotated, frame->getOriginalSize());
}

// Follows the same steps as setDisplayFrame, but takes no offset or rotation from a frame.
void CCSprite::setTextureShowing(CCTexture2D* texture, const CCRect& rect)
{
    const TexCoords before = texCoords();
    m_bRectPending = true;
    // The qualified name calls this class's setTexture directly, so an override in a subclass does
    // not run here.
    CCSprite::setTexture(texture);
    m_bRectPending = false;
    if (!texCoordsTexture())
        keepTexCoords(before);
    setTextureRect(rect);
}

void CCSprite::setDisplayFrameWithAnimationName(const char* name, int index)
{
    CCAnimation* animation = CCAnimationCache::sharedAnimationCache()->animationByName(name);
    // The index must be tested while it is still signed: -1 cast to a 32-bit unsigned int would
    // become 4294967295.
    if (!animation || index < 0 || !animation->getFrames())
        return;
    CCAnimationFrame* step = static_cast<CCAnimationFrame*>(
        animation->getFrames()->objectAtIndex(static_cast<unsigned int>(index)));
    if (!step)
        return;
    setDisplayFrame(step->getSpriteFrame());
}

// Tests by value, not by frame identity: the rectangle, the GL texture name and the trim offset
// must be exactly equal. Rotation and original size take no part.
bool CCSprite::isFrameDisplayed(CCSpriteFrame* frame)
{
    if (!frame)
        return false;
    // A frame that knows only a file name asks the texture cache here, so this test can load an
    // image. A missing texture counts as name 0 on either side.
    CCTexture2D* texture = frame->getTexture();
    const GLuint frameName = texture ? texture->getName() : 0;
    const GLuint ownName = m_pobTexture ? m_pobTexture->getName() : 0;
    const CCRect& frameRect = frame->getRect();
    const bool sameRect = frameRect.origin.x == m_sRect.x && frameRect.origin.y == m_sRect.y &&
        frameRect.size.width == m_sRect.width && frameRect.size.height == m_sRect.height;
    const ccVertex2F unflipped = unflippedOffset();
    return sameRect && frameName == ownName && frame->getOffset().x == unflipped.x &&
        frame->getOffset().y == unflipped.y;
}

// Builds a new autoreleased frame from the sprite's current state on each call. The creator used
// takes pixels, so every length in points is multiplied first: at a scale factor of 2, a 16 by 8
// rectangle is passed as 32 by 16.
CCSpriteFrame* CCSprite::displayFrame()
{
    const float f = contentScaleFactor();
    const PlainSize& content = m_obContentSize;
    const ccVertex2F unflipped = unflippedOffset();
    return CCSpriteFrame::createWithTexture(m_pobTexture,
        CCRect(m_sRect.x * f, m_sRect.y * f, m_sRect.width * f, m_sRect.height * f), m_bRectRotated,
        CCPoint(unflipped.x * f, unflipped.y * f), CCSize(content.width * f, content.height * f));
}

// --- batch membership ---------------------------------------------------------------------------

void CCSprite::setBatchNode(CCSpriteBatchNode* batchNode)
{
    // The edges are read before the membership changes and put back at the end, so joining or
    // leaving a batch does not alter them.
    const TexCoords before = texCoords();
    m_pobBatchNode = batchNode;
    // The atlas is the batch node's again.
    if (Views* made = views()) {
        made->atlas = nullptr;
        made->atlasSet = false;
    }
    // Without a batch there is no atlas slot to refer to and nothing to refresh, so the index and
    // both dirty flags are reset.
    if (!batchNode) {
        m_nAtlasIndex = kIndexNone;
        m_bRecursiveDirty = false;
        setDirty(false);
    }
    keepTexCoords(before);
}

// Flags this sprite, then goes down through its sprite children. A child that is not a sprite is
// passed over together with whatever lies below it.
void CCSprite::setDirtyRecursively(bool dirty)
{
    m_bRecursiveDirty = dirty;
    setDirty(dirty);
    if (m_bHasChildren && m_pChildren) {
        CCObject* object = nullptr;
        CCARRAY_FOREACH(m_pChildren, object)
        {
            if (CCSprite* child = dynamic_cast<CCSprite*>(object))
                child->setDirtyRecursively(true);
        }
    }
}

void CCSprite::markTransformDirty()
{
    // The flag doubles as a guard: until it is cleared, further changes cost only this test.
    // Moving and then rotating a batched sprite walks its subtree once. A sprite outside a batch
    // marks nothing.
    if (m_pobBatchNode && !m_bRecursiveDirty) {
        m_bRecursiveDirty = true;
        setDirty(true);
        if (m_bHasChildren)
            setDirtyRecursively(true);
    }
}

void CCSprite::setPosition(const CCPoint& position)
{
    // As in the setters that follow, the base class stores the value first, and then a batched
    // sprite is marked.
    CCNode::setPosition(position);
    markTransformDirty();
}

void CCSprite::setRotation(float degrees)
{
    CCNode::setRotation(degrees);
    markTransformDirty();
}

void CCSprite::setSkewX(float degrees)
{
    CCNode::setSkewX(degrees);
    markTransformDirty();
}

void CCSprite::setSkewY(float degrees)
{
    CCNode::setSkewY(degrees);
    markTransformDirty();
}

void CCSprite::setScaleX(float scale)
{
    CCNode::setScaleX(scale);
    markTransformDirty();
}

void CCSprite::setScaleY(float scale)
{
    CCNode::setScaleY(scale);
    markTransformDirty();
}

void CCSprite::setScale(float scale)
{
    CCNode::setScale(scale);
    markTransformDirty();
}

void CCSprite::setVertexZ(float z)
{
    CCNode::setVertexZ(z);
    markTransformDirty();
}

void CCSprite::setAnchorPoint(const CCPoint& point)
{
    CCNode::setAnchorPoint(point);
    markTransformDirty();
}

void CCSprite::setVisible(bool visible)
{
    // Showing and hiding are marked like a transform change, so the flags also reach the sprites
    // below.
    CCNode::setVisible(visible);
    markTransformDirty();
}

// --- children -----------------------------------------------------------------------------------

void CCSprite::addChild(CCNode* child)
{
    // The shorter overloads fill in the child's own order and tag and end in the three-argument
    // one. The test is needed because the child is read to do so.
    if (child)
        addChild(child, child->getZOrder(), child->getTag());
}

void CCSprite::addChild(CCNode* child, int zOrder)
{
    if (child)
        addChild(child, zOrder, child->getTag());
}

void CCSprite::addChild(CCNode* child, int zOrder, int tag)
{
    if (!child)
        return;
    if (m_pobBatchNode) {
        // The batch node draws quads only: a child must be a sprite of its texture.
        CCSprite* sprite = dynamic_cast<CCSprite*>(child);
        // All refusals come before any change, so a rejected child leaves both the tree and the
        // batch untouched. The last test stops a sprite from becoming its own child.
        if (!sprite || !m_pobBatchNode->accepts(sprite) || child->getParent() || child == this) {
            CCConsoleLog(
                "CCSprite::addChild: a batched sprite takes only free sprites of its batch's texture");
            return;
        }
        // Room is requested for the child with everything below it, and before it is linked into
        // the tree.
        if (!m_pobBatchNode->reserve(CCSpriteBatchNode::subtreeSize(sprite))) {
            CCConsoleLog("CCSprite::addChild: the batch node is full");
            return;
        }
        CCNode::addChild(child, zOrder, tag);
        // The base class may decline the child; the batch must then not be given a sprite that has
        // no place in the tree.
        if (child->getParent() != this)
            return;
        m_pobBatchNode->appendChild(sprite);
        if (!m_bReorderChildDirty)
            markReorderDirtyUpwards();
    } else {
        CCNode::addChild(child, zOrder, tag);
    }
    // Lets the dirty marking descend. Only removeAllChildrenWithCleanup lowers it in this code, so
    // it can stay true after the last child is removed singly.
    m_bHasChildren = true;
}

void CCSprite::reorderChild(CCNode* child, int zOrder)
{
    if (!child || zOrder == child->getZOrder())
        return;
    // When the flag is already up, the upward marking and the request to the batch are not
    // repeated.
    if (m_pobBatchNode && !m_bReorderChildDirty) {
        markReorderDirtyUpwards();
        m_pobBatchNode->reorderBatch(true);
    }
    CCNode::reorderChild(child, zOrder);
}

void CCSprite::removeChild(CCNode* child, bool cleanup)
{
    if (!child || child->getParent() != this)
        return;
    // The atlas is updated while the child is still linked. The cast relies on addChild admitting
    // only sprites while this one is batched.
    if (m_pobBatchNode)
        m_pobBatchNode->removeSpriteFromAtlas(static_cast<CCSprite*>(child));
    CCNode::removeChild(child, cleanup);
}

void CCSprite::removeAllChildrenWithCleanup(bool cleanup)
{
    // Every child leaves the atlas before the base class lets go of it, since that may drop its
    // last reference.
    if (m_pobBatchNode && m_pChildren) {
        CCObject* object = nullptr;
        CCARRAY_FOREACH(m_pChildren, object)
        {
            if (CCSprite* child = dynamic_cast<CCSprite*>(object))
                m_pobBatchNode->removeSpriteFromAtlas(child);
        }
    }
    CCNode::removeAllChildrenWithCleanup(cleanup);
    m_bHasChildren = false;
}

void CCSprite::sortAllChildren()
{
    if (!m_bReorderChildDirty)
        return;
    CCNode::sortAllChildren();
    // In a batch the sort continues downwards; a sprite child whose flag is not up returns at
    // once.
    if (m_pobBatchNode && m_pChildren) {
        CCObject* object = nullptr;
        CCARRAY_FOREACH(m_pChildren, object)
        {
            static_cast<CCNode*>(object)->sortAllChildren();
        }
    }
    m_bReorderChildDirty = false;
}

// Flags the sprite and its sprite ancestors up to the batch node, so that sortAllChildren can find
// its way down. With a batch holding A, A holding B and B holding C, a change in C flags C, B and
// A.
void CCSprite::markReorderDirtyUpwards()
{
    if (m_bReorderChildDirty)
        return;
    m_bReorderChildDirty = true;
    CCNode* node = m_pParent;
    while (node && node != static_cast<CCNode*>(m_pobBatchNode)) {
        CCSprite* sprite = dynamic_cast<CCSprite*>(node);
        if (!sprite)
            break;
        sprite->setReorderChildDirty(true);
        node = node->getParent();
    }
}

// --- drawing ------------------------------------------------------------------------------------

void CCSprite::draw()
{
    // A sprite without a texture image (or one in a batch) has nothing of its own to draw.
    if (m_pobBatchNode || !m_pobTexture || m_pobTexture->getName() == 0 || !m_pShaderProgram)
        return;

    // This local copy must live until glDrawArrays, which reads the vertices through pointers into
    // it.
    const ccV3F_C4B_T2F_Quad quad = getQuad();
    // Opaque white draws the same without the colour: the cheaper program.
    CCGLProgram* program = m_pShaderProgram;
    if (CCTextureAtlas::isOpaqueWhite(quad))
        program = CCShaderCache::sharedShaderCache()->programForOpaqueWhite(program);
    ccGLStateEnable(m_eGLServerState);
    // The program has to be in use before its matrix is set, because GL writes uniforms to the
    // current program.
    program->bindProgram();
    program->setMVPMatrixUniform();
    const ccBlendFunc blend = getBlendFunc();
    ccGLStateBlendFunc(blend.src, blend.dst);
    ccGLStateBindTexture2D(m_pobTexture->getName());
    ccGLStateEnableVertexAttribs(ccAttribFlagPosColorTex);

    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    // Drawing starts at tl, so the other three corners must follow it in memory in triangle strip
    // order.
    const char* base = reinterpret_cast<const char*>(&quad.tl);
    glVertexAttribPointer(
        ccAttribIndexPosition, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(ccV3F_C4B_T2F, vertices));
    glVertexAttribPointer(
        ccAttribIndexTexCoords, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(ccV3F_C4B_T2F, texCoords));
    // GL_TRUE maps colour bytes to the range 0 to 1, so 255 arrives in the shader as 1.0.
    glVertexAttribPointer(
        ccAttribIndexColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(ccV3F_C4B_T2F, colors));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++ccDrawCallCount;
}

}  // namespace engine
