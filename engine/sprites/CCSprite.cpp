/*
 * Allocates, initialises and retextures sprites while storing little in each one. Offset and
 * texture edges are normally derived from the rect, texture, flips and content size; setTexture,
 * setVertexRect and setContentSize read the old result before changing an input, and a value that
 * no longer follows is put aside in the Views block with a flag. The factories go through
 * makeSprite to an init method, and those that succeed pass through the three-argument
 * initWithTexture, where m_bRectPending suspends this bookkeeping until the rect is applied. Blend
 * functions and atlas indexes too large for 16 bits go to Views as well.
 */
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

// A sprite that init accepts is autoreleased; one it refuses is deleted at once, which is possible
// because no one else was given it.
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

    // Prefers the slot freed last, else cuts the next one from the current block. Both block
    // pointers start out null and so equal, which makes the first call allocate; the 257th call
    // without a give in between allocates again.
    void* take()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_free) {
            void* slot = m_free;
            // The first bytes of a free slot hold the address of the next free one, so the list
            // needs no memory of its own.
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

    // The object in the slot must already be destroyed, as the list link overwrites its first
    // bytes.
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
    // A derived class inherits this operator, and a larger object would not fit a slot. operator
    // delete repeats the test so that memory goes back where it came from; the virtual destructor
    // makes the size it receives that of the real class.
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
        // Stored before refreshViews runs, which looks the block up through views() and would
        // otherwise return without filling it.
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
    // Written into the existing objects, so references handed out by getTextureRect and
    // getOffsetPosition stay valid and see the new values.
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
        // Edges and offset are read before m_sRect changes, because both may be derived from it.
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
    // With content 100 wide, a rect 80 wide and no frame offset, the offset is 10. Widening the
    // content to 120 would place it at 20, so setOffsetPosition keeps 10 aside.
    const ccVertex2F offset = offsetPosition();
    CCNode::setContentSize(size);
    setOffsetPosition(offset.x, offset.y);
}

// Centres the rect in the content box and adds the frame's offset, which alone is mirrored by a
// flip. With content 100, rect 80 and frame offset 4, x is 4 + 10 = 14, or -4 + 10 = 6 when
// flipped.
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
    // An offset equal to the derived one needs no storage, and clearing the flag lets it follow
    // the rect and content size again.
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
    // Cleared first, because setTexture does nothing while a batch node is set.
    m_pobBatchNode = nullptr;
    m_bRectPending = true;
    setShaderProgram(CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTextureColor));
    m_bRecursiveDirty = false;
    setDirty(false);
    m_bOpacityModifyRGB = true;
    m_nOpacity = 255;
    m_sColor = m_sColorUnmodified = ccWHITE;
    // Stays in force for a new sprite given a null texture: setTexture sees no change and returns
    // before refreshBlendFunc can choose another.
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
    // Runs first because it resets flips, colour and anchor; setDisplayFrame then applies the
    // frame to a sprite in a known state.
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
    // Edges are fractions of the texture: pixel 64 is 0.5 in a texture 128 wide but 0.25 in one
    // 256 wide. They are taken before the swap so that keepTexCoords can hold on to 0.5.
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
    // If either factor does not fit, the pair goes to the views whole; cut to 16 bits, 0x10000
    // would turn into 0.
    if (blendFunc.src < kBlendElsewhere && blendFunc.dst < kBlendElsewhere) {
        m_sBlendFunc = {static_cast<uint16_t>(blendFunc.src), static_cast<uint16_t>(blendFunc.dst)};
    } else {
        madeViews().blendFunc = blendFunc;
        m_sBlendFunc = {kBlendElsewhere, kBlendElsewhere};
    }
}

// Reached for indexes from 0xFFFE up. 0xFFFE itself, 65534, goes to the views too, since in the
// field that value marks an index kept there.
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
    // The views exist here, since setAtlasIndexElsewhere makes them before it stores the marker.
    return m_nAtlasIndex == kIndexNone ? kCCSpriteIndexNone : views()->atlasIndex;
}

CCTextureAtlas* CCSprite::getTextureAtlas() const
{
    if (const Views* made = views()) {
        // The flag tells an atlas set to null by hand from none set; the former still hides the
        // batch node's atlas.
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

// The two settings belong together. A premultiplied source is added without further scaling by
// alpha, so fading has to scale RGB as well: at opacity 128, white drops to about 128 in each
// channel. Otherwise blending applies the alpha and the colour stays as set. A null texture takes
// the second branch.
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

}  // namespace engine
