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

namespace {

template <typename Init> CCSprite* makeSprite(Init init)
{
    CCSprite* sprite = new CCSprite();
    if (init(sprite)) {
        sprite->autorelease();
        return sprite;
    }
    delete sprite;
    return nullptr;
}

// Slots of one size, handed out from blocks that are kept for the process's
// life and reused through a list of free slots. Under the address sanitizer
// every sprite comes from the heap, so that its checks see each one.
class SlotPool {
public:
    explicit SlotPool(std::size_t size) : m_size(size) { }

    void* take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_free) {
            void* slot = m_free;
            m_free = *static_cast<void**>(slot);
            return slot;
        }
        if (m_next == m_end) {
            const std::size_t block = m_size * kSlotsPerBlock;
            m_next = static_cast<char*>(::operator new(block));
            m_end = m_next + block;
        }
        void* slot = m_next;
        m_next += m_size;
        return slot;
    }

    void give(void* slot)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        *static_cast<void**>(slot) = m_free;
        m_free = slot;
    }

private:
    static const std::size_t kSlotsPerBlock = 256;
    const std::size_t m_size;
    std::mutex m_mutex;
    void* m_free = nullptr;
    char* m_next = nullptr;
    char* m_end = nullptr;
};

#if defined(__SANITIZE_ADDRESS__)
const bool kPooled = false;
#else
const bool kPooled = true;
#endif

SlotPool& spritePool()
{
    static SlotPool* pool = new SlotPool(sizeof(CCSprite));  // outlives every sprite
    return *pool;
}

}  // namespace

void* CCSprite::operator new(std::size_t size)
{
    if (!kPooled || size != sizeof(CCSprite))
        return ::operator new(size);
    return spritePool().take();
}

void CCSprite::operator delete(void* pointer, std::size_t size)
{
    if (!pointer)
        return;
    if (!kPooled || size != sizeof(CCSprite)) {
        ::operator delete(pointer);
        return;
    }
    spritePool().give(pointer);
}

CCSprite::CCSprite()
    : m_bDirty(false),
      m_bRecursiveDirty(false),
      m_bHasChildren(false),
      m_bShouldBeHidden(false),
      m_bRectRotated(false),
      m_bOpacityModifyRGB(true),
      m_bFlipX(false),
      m_bFlipY(false),
      m_bTexCoordsKept(false),
      m_bRectPending(false),
      m_bOffsetKept(false),
      m_bQuadColoured(false)
{ }

CCSprite::~CCSprite()
{
    CC_SAFE_RELEASE(m_pobTexture);
}

// --- geometry handed out as objects ------------------------------------------------------------

CCSprite::Views* CCSprite::views() const
{
    return m_pExtras ? static_cast<Views*>(m_pExtras->subclass.get()) : nullptr;
}

CCSprite::Views& CCSprite::madeViews() const
{
    Extras& more = extras();
    if (!more.subclass) {
        more.subclass = std::make_unique<Views>();
        refreshViews();
    }
    return *static_cast<Views*>(more.subclass.get());
}

void CCSprite::refreshViews() const
{
    Views* made = views();
    if (!made)
        return;
    made->textureRect.setOriginAndSize(m_sRect.x, m_sRect.y, m_sRect.width, m_sRect.height);
    const ccVertex2F offset = offsetPosition();
    made->offsetPosition.x = offset.x;
    made->offsetPosition.y = offset.y;
}

const CCRect& CCSprite::getTextureRect() const
{
    return madeViews().textureRect;
}

const CCPoint& CCSprite::getOffsetPosition() const
{
    return madeViews().offsetPosition;
}

void CCSprite::setVertexRect(const CCRect& rect)
{
    if (m_bRectPending) {
        m_sRect = {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
    } else {
        const TexCoords before = texCoords();
        const ccVertex2F offset = offsetPosition();
        m_sRect = {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
        keepTexCoords(before);
        setOffsetPosition(offset.x, offset.y);
    }
    refreshViews();
}

void CCSprite::setContentSize(const CCSize& size)
{
    if (m_bRectPending) {
        CCNode::setContentSize(size);
        return;
    }
    const ccVertex2F offset = offsetPosition();
    CCNode::setContentSize(size);
    setOffsetPosition(offset.x, offset.y);
}

ccVertex2F CCSprite::placedOffset() const
{
    const ccVertex2F unflipped = unflippedOffset();
    float relativeX = unflipped.x;
    float relativeY = unflipped.y;
    if (m_bFlipX)
        relativeX = -relativeX;
    if (m_bFlipY)
        relativeY = -relativeY;
    const PlainSize& content = m_obContentSize;
    return ccVertex2F {
        relativeX + (content.width - m_sRect.width) / 2, relativeY + (content.height - m_sRect.height) / 2};
}

void CCSprite::setOffsetPosition(float x, float y)
{
    const ccVertex2F placed = placedOffset();
    if (placed.x == x && placed.y == y) {
        m_bOffsetKept = false;
    } else {
        madeViews().keptOffset = {x, y};
        m_bOffsetKept = true;
    }
    refreshViews();
}

// --- factories and initialisers ---------------------------------------------------------------

CCSprite* CCSprite::create()
{
    return makeSprite([](CCSprite* s) { return s->init(); });
}

CCSprite* CCSprite::create(const char* file)
{
    return makeSprite([&](CCSprite* s) { return s->initWithFile(file); });
}

CCSprite* CCSprite::create(const char* file, const CCRect& rect)
{
    return makeSprite([&](CCSprite* s) { return s->initWithFile(file, rect); });
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture)
{
    return makeSprite([&](CCSprite* s) { return s->initWithTexture(texture); });
}

CCSprite* CCSprite::createWithTexture(CCTexture2D* texture, const CCRect& rect)
{
    return makeSprite([&](CCSprite* s) { return s->initWithTexture(texture, rect); });
}

CCSprite* CCSprite::createWithSpriteFrame(CCSpriteFrame* frame)
{
    if (!frame)
        return nullptr;
    return makeSprite([&](CCSprite* s) { return s->initWithSpriteFrame(frame); });
}

CCSprite* CCSprite::createWithSpriteFrameName(const char* name)
{
    return createWithSpriteFrame(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name));
}

bool CCSprite::init()
{
    return initWithTexture(nullptr, ccZeroRect);
}

bool CCSprite::initWithTexture(CCTexture2D* texture)
{
    // Without a texture there is nothing to measure: the sprite is empty.
    CCRect rect;
    if (texture) {
        const CCSize size = texture->getContentSize();
        rect.size = size;
    }
    return initWithTexture(texture, rect);
}

bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect)
{
    return initWithTexture(texture, rect, false);
}

bool CCSprite::initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated)
{
    m_pobBatchNode = nullptr;
    m_bRectPending = true;
    setShaderProgram(CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTextureColor));
    m_bRecursiveDirty = false;
    setDirty(false);
    m_bOpacityModifyRGB = true;
    m_nOpacity = 255;
    m_sColor = m_sColorUnmodified = ccWHITE;
    setBlendFunc(kCCBlendFuncDefault);
    m_bFlipX = m_bFlipY = false;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_bHasChildren = false;

    // No edges yet: all zero, which is also what follows without a texture.
    m_bTexCoordsKept = false;
    m_bQuadColoured = true;

    setTexture(texture);
    m_bRectPending = false;
    setTextureRect(rect, rotated, rect.size);
    setBatchNode(nullptr);
    return true;
}

bool CCSprite::initWithFile(const char* file)
{
    CCTexture2D* texture = file ? CCTextureCache::sharedTextureCache()->addImage(file) : nullptr;
    if (!texture)
        return false;
    const CCSize size = texture->getContentSize();
    return initWithTexture(texture, CCRect(0, 0, size.width, size.height));
}

bool CCSprite::initWithFile(const char* file, const CCRect& rect)
{
    CCTexture2D* texture = file ? CCTextureCache::sharedTextureCache()->addImage(file) : nullptr;
    if (!texture)
        return false;
    return initWithTexture(texture, rect);
}

bool CCSprite::initWithSpriteFrame(CCSpriteFrame* frame)
{
    if (!frame)
        return false;
    const bool result = initWithTexture(frame->getTexture(), frame->getRect());
    setDisplayFrame(frame);
    return result;
}

bool CCSprite::initWithSpriteFrameName(const char* name)
{
    return initWithSpriteFrame(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name));
}

// --- texture and blending -----------------------------------------------------------------------

void CCSprite::setTexture(CCTexture2D* texture)
{
    if (m_pobBatchNode || texture == m_pobTexture)
        return;
    const TexCoords before = texCoords();
    CC_SAFE_RETAIN(texture);
    CC_SAFE_RELEASE(m_pobTexture);
    m_pobTexture = texture;
    keepTexCoords(before);
    refreshBlendFunc();
}

ccBlendFunc CCSprite::getBlendFunc()
{
    if (m_sBlendFunc.src == kBlendElsewhere && m_sBlendFunc.dst == kBlendElsewhere)
        return views()->blendFunc;
    return ccBlendFunc {m_sBlendFunc.src, m_sBlendFunc.dst};
}

void CCSprite::setBlendFunc(ccBlendFunc blendFunc)
{
    if (blendFunc.src < kBlendElsewhere && blendFunc.dst < kBlendElsewhere) {
        m_sBlendFunc = {static_cast<uint16_t>(blendFunc.src), static_cast<uint16_t>(blendFunc.dst)};
    } else {
        madeViews().blendFunc = blendFunc;
        m_sBlendFunc = {kBlendElsewhere, kBlendElsewhere};
    }
}

void CCSprite::setAtlasIndexElsewhere(unsigned int index)
{
    if (index == kCCSpriteIndexNone) {
        m_nAtlasIndex = kIndexNone;
    } else {
        madeViews().atlasIndex = index;
        m_nAtlasIndex = kIndexElsewhere;
    }
}

unsigned int CCSprite::atlasIndexElsewhere() const
{
    return m_nAtlasIndex == kIndexNone ? kCCSpriteIndexNone : views()->atlasIndex;
}

CCTextureAtlas* CCSprite::getTextureAtlas() const
{
    if (const Views* made = views()) {
        if (made->atlasSet)
            return made->atlas;
    }
    return m_pobBatchNode ? m_pobBatchNode->getTextureAtlas() : nullptr;
}

void CCSprite::setTextureAtlas(CCTextureAtlas* atlas)
{
    const TexCoords before = texCoords();
    Views& made = madeViews();
    made.atlas = atlas;
    made.atlasSet = true;
    keepTexCoords(before);
}

ccVertex2F CCSprite::unflippedOffset() const
{
    const Views* made = views();
    return made ? made->unflippedOffset : ccVertex2F {0.0f, 0.0f};
}

void CCSprite::refreshBlendFunc()
{
    if (m_pobTexture && m_pobTexture->hasPremultipliedAlpha()) {
        setBlendFunc(kCCBlendFuncDefault);
        setOpacityModifyRGB(true);
    } else {
        setBlendFunc(kCCBlendFuncNonPremultiplied);
        setOpacityModifyRGB(false);
    }
}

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
    const ccColor4B colour =
        m_bQuadColoured ? ccColor4B {m_sColor.r, m_sColor.g, m_sColor.b, m_nOpacity} : ccColor4B {0, 0, 0, 0};
    ccV3F_C4B_T2F_Quad quad;
    quad.tl = {{}, colour, {}};
    quad.bl = {{}, colour, {}};
    quad.tr = {{}, colour, {}};
    quad.br = {{}, colour, {}};
    const TexCoords e = texCoords();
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
    texCoordsOf(m_sRect, texCoordsTexture(), &coords);
    return coords;
}

CCSprite::TexCoords CCSprite::texCoords() const
{
    return m_bTexCoordsKept ? views()->texCoords : derivedTexCoords();
}

void CCSprite::setTexCoords(const TexCoords& coords, bool derived)
{
    if (derived) {
        m_bTexCoordsKept = false;
        return;
    }
    madeViews().texCoords = coords;
    m_bTexCoordsKept = true;
}

void CCSprite::keepTexCoords(const TexCoords& before)
{
    if (m_bRectPending || m_bTexCoordsKept)
        return;
    if (!(derivedTexCoords() == before))
        setTexCoords(before, false);
}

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
    if (m_bDirty) {
        CCNode* parent = m_pParent;
        const bool parentIsBatch = !parent || parent == static_cast<CCNode*>(m_pobBatchNode);
        ccV3F_C4B_T2F_Quad quad = quadWithoutCorners();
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
            quad.tl.vertices = vertex3(t.a * x1 + t.c * y2 + t.tx, t.b * x1 + t.d * y2 + t.ty, z);
            quad.bl.vertices = vertex3(t.a * x1 + t.c * y1 + t.tx, t.b * x1 + t.d * y1 + t.ty, z);
            quad.tr.vertices = vertex3(t.a * x2 + t.c * y2 + t.tx, t.b * x2 + t.d * y2 + t.ty, z);
            quad.br.vertices = vertex3(t.a * x2 + t.c * y1 + t.tx, t.b * x2 + t.d * y1 + t.ty, z);
        }
        // Hidden, the corners stay zero: the quad covers nothing.
        const unsigned int index = getAtlasIndex();
        if (index != kCCSpriteIndexNone) {
            if (CCTextureAtlas* atlas = getTextureAtlas())
                atlas->updateQuad(&quad, index);
        }
        m_bRecursiveDirty = false;
        setDirty(false);
    }

    // Only a batched sprite's children are sure to be sprites.
    if (m_bHasChildren && m_pChildren && m_pobBatchNode) {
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
            const ccV3F_C4B_T2F_Quad quad = getQuad();
            atlas->updateQuad(&quad, index);
        } else {
            setDirty(true);
        }
    }
}

void CCSprite::setColor(const ccColor3B& color)
{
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
        const ccColor3B plain = m_sColorUnmodified;
        setColor(plain);
    }
    updateColor();
}

// --- frames -------------------------------------------------------------------------------------

void CCSprite::setDisplayFrame(CCSpriteFrame* frame)
{
    if (!frame)
        return;
    const CCPoint& offset = frame->getOffset();
    if (offset.x != 0.0f || offset.y != 0.0f || views())
        madeViews().unflippedOffset = {offset.x, offset.y};
    // The edges are applied afresh below when there is a texture to measure
    // them in; otherwise they stay as they are.
    const TexCoords before = texCoords();
    m_bRectPending = true;
    CCTexture2D* texture = frame->getTexture();
    if (texture != m_pobTexture)
        setTexture(texture);
    m_bRectRotated = frame->isRotated();
    m_bRectPending = false;
    if (!texCoordsTexture())
        keepTexCoords(before);
    setTextureRect(frame->getRect(), m_bRectRotated, frame->getOriginalSize());
}

void CCSprite::setTextureShowing(CCTexture2D* texture, const CCRect& rect)
{
    const TexCoords before = texCoords();
    m_bRectPending = true;
    CCSprite::setTexture(texture);
    m_bRectPending = false;
    if (!texCoordsTexture())
        keepTexCoords(before);
    setTextureRect(rect);
}

void CCSprite::setDisplayFrameWithAnimationName(const char* name, int index)
{
    CCAnimation* animation = CCAnimationCache::sharedAnimationCache()->animationByName(name);
    if (!animation || index < 0 || !animation->getFrames())
        return;
    CCAnimationFrame* step = static_cast<CCAnimationFrame*>(
        animation->getFrames()->objectAtIndex(static_cast<unsigned int>(index)));
    if (!step)
        return;
    setDisplayFrame(step->getSpriteFrame());
}

bool CCSprite::isFrameDisplayed(CCSpriteFrame* frame)
{
    if (!frame)
        return false;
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
    const TexCoords before = texCoords();
    m_pobBatchNode = batchNode;
    // The atlas is the batch node's again.
    if (Views* made = views()) {
        made->atlas = nullptr;
        made->atlasSet = false;
    }
    if (!batchNode) {
        m_nAtlasIndex = kIndexNone;
        m_bRecursiveDirty = false;
        setDirty(false);
    }
    keepTexCoords(before);
}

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
    if (m_pobBatchNode && !m_bRecursiveDirty) {
        m_bRecursiveDirty = true;
        setDirty(true);
        if (m_bHasChildren)
            setDirtyRecursively(true);
    }
}

void CCSprite::setPosition(const CCPoint& position)
{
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
    CCNode::setVisible(visible);
    markTransformDirty();
}

// --- children -----------------------------------------------------------------------------------

void CCSprite::addChild(CCNode* child)
{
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
        if (!sprite || !m_pobBatchNode->accepts(sprite) || child->getParent() || child == this) {
            CCConsoleLog(
                "CCSprite::addChild: a batched sprite takes only free sprites of its batch's texture");
            return;
        }
        if (!m_pobBatchNode->reserve(CCSpriteBatchNode::subtreeSize(sprite))) {
            CCConsoleLog("CCSprite::addChild: the batch node is full");
            return;
        }
        CCNode::addChild(child, zOrder, tag);
        if (child->getParent() != this)
            return;
        m_pobBatchNode->appendChild(sprite);
        if (!m_bReorderChildDirty)
            markReorderDirtyUpwards();
    } else {
        CCNode::addChild(child, zOrder, tag);
    }
    m_bHasChildren = true;
}

void CCSprite::reorderChild(CCNode* child, int zOrder)
{
    if (!child || zOrder == child->getZOrder())
        return;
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
    if (m_pobBatchNode)
        m_pobBatchNode->removeSpriteFromAtlas(static_cast<CCSprite*>(child));
    CCNode::removeChild(child, cleanup);
}

void CCSprite::removeAllChildrenWithCleanup(bool cleanup)
{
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
    if (m_pobBatchNode && m_pChildren) {
        CCObject* object = nullptr;
        CCARRAY_FOREACH(m_pChildren, object)
        {
            static_cast<CCNode*>(object)->sortAllChildren();
        }
    }
    m_bReorderChildDirty = false;
}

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

    const ccV3F_C4B_T2F_Quad quad = getQuad();
    // Opaque white draws the same without the colour: the cheaper program.
    CCGLProgram* program = m_pShaderProgram;
    if (CCTextureAtlas::isOpaqueWhite(quad))
        program = CCShaderCache::sharedShaderCache()->programForOpaqueWhite(program);
    ccGLStateEnable(m_eGLServerState);
    program->bindProgram();
    program->setMVPMatrixUniform();
    const ccBlendFunc blend = getBlendFunc();
    ccGLStateBlendFunc(blend.src, blend.dst);
    ccGLStateBindTexture2D(m_pobTexture->getName());
    ccGLStateEnableVertexAttribs(ccAttribFlagPosColorTex);

    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(&quad.tl);
    glVertexAttribPointer(
        ccAttribIndexPosition, 3, GL_FLOAT, GL_FALSE, stride, base + offsetof(ccV3F_C4B_T2F, vertices));
    glVertexAttribPointer(
        ccAttribIndexTexCoords, 2, GL_FLOAT, GL_FALSE, stride, base + offsetof(ccV3F_C4B_T2F, texCoords));
    glVertexAttribPointer(
        ccAttribIndexColor, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, base + offsetof(ccV3F_C4B_T2F, colors));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++ccDrawCallCount;
}

}  // namespace engine
