/*
 * Draws an image at varying sizes by cutting it into nine sprites that share one batch node:
 * corners keep their size, edges stretch along one axis and the centre along both. The
 * initialisers lead to initFromBatchNode, which has rebuildFromBatchNode cut the pieces when there
 * is a batch. Changing the size only marks the layout dirty, and visit runs updatePositions before
 * drawing. New slices or a new frame rebuild all the pieces, while opacity and colour are stored
 * here and passed on to the pieces that exist.
 */
#include "engine/ui/CCScale9Sprite.h"

#include <algorithm>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/render/CCTexture2D.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/sprites/CCSpriteFrameCache.h"

namespace engine {
namespace extension {

namespace {

// Capacity of the batch node: the nine pieces.
const unsigned int kPieceCount = 9;

enum PieceTag {
    kCentre = 0,
    kTop = 1,
    kLeft = 2,
    kRight = 3,
    kBottom = 4,
    kTopRight = 5,
    kTopLeft = 6,
    kBottomRight = 7,
    kBottomLeft = 8,
};

// NaN falls to the low end, so nothing downstream sees it.
float clampTo(float value, float low, float high)
{
    // The comparison is negated because every comparison with NaN is false; a plain value < low
    // would let NaN through.
    if (!(value >= low))
        return low;
    return value > high ? high : value;
}

template <typename Apply> void forEachPiece(CCSpriteBatchNode* batch, Apply apply)
{
    // Before the first build there is no batch, so the colour setters only store their values.
    if (!batch)
        return;
    CCObject* each = nullptr;
    CCARRAY_FOREACH(batch->getChildren(), each)
    {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(each))
            apply(rgba);
    }
}

}  // namespace

CCScale9Sprite::CCScale9Sprite() = default;

CCScale9Sprite::~CCScale9Sprite()
{
    releasePieces();
    if (m_scale9Image)
        m_scale9Image->release();
}

CCScale9Sprite* CCScale9Sprite::create()
{
    CCScale9Sprite* sprite = new CCScale9Sprite();
    sprite->autorelease();
    return sprite;
}

CCScale9Sprite* CCScale9Sprite::createWithSpriteFrame(CCSpriteFrame* frame)
{
    CCScale9Sprite* sprite = new CCScale9Sprite();
    // On failure the sprite is deleted before it was ever autoreleased, and the caller gets null.
    if (!sprite->initFromSpriteFrame(frame)) {
        delete sprite;
        return nullptr;
    }
    sprite->autorelease();
    return sprite;
}

// Each piece is held by the reference from new in makePiece and by the batch node as its child;
// this gives up the first. Clearing the pointers matters because updatePositions takes a set
// m_centre to mean that all nine pieces exist.
void CCScale9Sprite::releasePieces()
{
    CCSprite** pieces[] = {&m_topLeft, &m_top, &m_topRight, &m_left, &m_centre, &m_right, &m_bottomLeft,
        &m_bottom, &m_bottomRight};
    for (CCSprite** piece : pieces) {
        if (*piece)
            (*piece)->release();
        *piece = nullptr;
    }
}

void CCScale9Sprite::setContentSize(const CCSize& size)
{
    CCNode::setContentSize(size);
    // Layout waits for the next visit, so several size changes in one frame cost a single pass.
    // Until then the pieces keep their former places.
    m_positionsAreDirty = true;
}

void CCScale9Sprite::visit()
{
    if (m_positionsAreDirty) {
        updatePositions();
        m_positionsAreDirty = false;
    }
    CCNode::visit();
}

void CCScale9Sprite::setDesiredSize(const CCSize& size)
{
    setContentSize(size);
    // A build starts both sizes over from the image, so a desired size has to be set again after
    // replaceSpriteFrame.
    m_preferredSize = size;
}

// --- initialisers -------------------------------------------------------------------

bool CCScale9Sprite::init()
{
    // Succeeds without a batch: the sprite is valid but has no pieces until something builds them.
    return initFromBatchNode(nullptr, ccZeroRect, ccZeroRect);
}

bool CCScale9Sprite::initFromBatchNode(
    CCSpriteBatchNode* batchNode, const CCRect& rect, bool rotated, const CCRect& capInsets)
{
    if (batchNode) {
        rebuildFromBatchNode(batchNode, rect, rotated, capInsets);
        // Only initialisation centres the anchor; replaceSpriteFrame and the slice setters go
        // straight to the rebuild and leave the owner's anchor alone.
        setAnchorPoint(CCPoint(0.5f, 0.5f));
    }
    m_positionsAreDirty = true;
    return true;
}

bool CCScale9Sprite::initFromBatchNode(
    CCSpriteBatchNode* batchNode, const CCRect& rect, const CCRect& capInsets)
{
    return initFromBatchNode(batchNode, rect, false, capInsets);
}

bool CCScale9Sprite::initFromFile(const char* file, const CCRect& rect, const CCRect& capInsets)
{
    CCSpriteBatchNode* batch = file ? CCSpriteBatchNode::create(file, kPieceCount) : nullptr;
    if (!batch) {
        CCConsoleLog("CCScale9Sprite: cannot load the image '%s'", file ? file : "(null)");
        return false;
    }
    return initFromBatchNode(batch, rect, capInsets);
}

bool CCScale9Sprite::initFromFile(const char* file, const CCRect& rect)
{
    return initFromFile(file, rect, ccZeroRect);
}

// The argument order tells the two overloads apart: a rectangle before the file name means cap
// insets, one after it means the part of the texture to use.
bool CCScale9Sprite::initFromFile(const CCRect& capInsets, const char* file)
{
    return initFromFile(file, ccZeroRect, capInsets);
}

bool CCScale9Sprite::initFromFile(const char* file)
{
    return initFromFile(file, ccZeroRect);
}

bool CCScale9Sprite::initFromSpriteFrame(CCSpriteFrame* frame, const CCRect& capInsets)
{
    CCTexture2D* texture = frame ? frame->getTexture() : nullptr;
    // The batch is made from the frame's own texture, since the pieces of a batch node must share
    // its texture.
    CCSpriteBatchNode* batch = texture ? CCSpriteBatchNode::createWithTexture(texture, kPieceCount) : nullptr;
    if (!batch) {
        CCConsoleLog("CCScale9Sprite: no sprite frame, or a frame without texture");
        return false;
    }
    return initFromBatchNode(batch, frame->getRect(), frame->isRotated(), capInsets);
}

bool CCScale9Sprite::initFromSpriteFrame(CCSpriteFrame* frame)
{
    return initFromSpriteFrame(frame, ccZeroRect);
}

bool CCScale9Sprite::initFromFrameName(const char* name, const CCRect& capInsets)
{
    CCSpriteFrame* frame =
        name ? CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name) : nullptr;
    if (!frame) {
        CCConsoleLog("CCScale9Sprite: no sprite frame named '%s'", name ? name : "(null)");
        return false;
    }
    return initFromSpriteFrame(frame, capInsets);
}

bool CCScale9Sprite::initFromFrameName(const char* name)
{
    return initFromFrameName(name, ccZeroRect);
}

// --- building -----------------------------------------------------------------------

bool CCScale9Sprite::rebuildFromBatchNode(
    CCSpriteBatchNode* batchNode, const CCRect& rect, bool rotated, const CCRect& capInsets)
{
    // Leaves before anything is torn down, so the present pieces stay as they are.
    if (!batchNode)
        return false;
    const uint8_t opacity = m_cOpacity;
    const ccColor3B color = m_tColor;

    // Removes every child, including those the owner added. The batch node survives this through
    // the sprite's own reference, which setSliceInsets relies on when it passes the same batch in
    // again.
    removeAllChildrenWithCleanup(true);
    releasePieces();

    if (batchNode != m_scale9Image) {
        // The new batch is retained before the old one is released; when both are the same the
        // references stay untouched.
        batchNode->retain();
        if (m_scale9Image)
            m_scale9Image->release();
        m_scale9Image = batchNode;
    }
    // A reused batch still holds the previous pieces, which would otherwise be drawn along with
    // the new ones.
    m_scale9Image->removeAllChildrenWithCleanup(true);

    m_capInsets = capInsets;

    CCTexture2D* texture = m_scale9Image->getTexture();
    CCRect image = rect;
    // The zero rectangle stands for the whole texture.
    if (image.equals(ccZeroRect) && texture) {
        const CCSize textureSize = texture->getContentSize();
        image = CCRect(0, 0, textureSize.width, textureSize.height);
    }
    const float x = image.origin.x;
    const float y = image.origin.y;
    const float w = std::max(0.0f, image.size.width);
    const float h = std::max(0.0f, image.size.height);

    // Keeps the resolved rectangle, not the zero one that may have been passed, because the slice
    // setters compute and rebuild from it.
    m_spriteRect = image;
    m_bSpriteFrameRotated = rotated;
    m_originalSize = CCSize(image.size.width, image.size.height);
    m_preferredSize = m_originalSize;

    CCRect caps = capInsets;
    // Without insets the centre is the middle third each way: a 90 by 60 image at the origin gets
    // (30, 20, 30, 20). When rotated it gets (20, 30, 30, 20), since the origin follows the
    // texture's axes while the size stays in displayed width and height.
    if (caps.equals(ccZeroRect)) {
        caps =
            rotated ? CCRect(x + h / 3, y + w / 3, w / 3, h / 3) : CCRect(x + w / 3, y + h / 3, w / 3, h / 3);
    }
    // Insets reaching past the image would cut pieces of negative size: keep
    // the centre inside the image. A rotated image lies on its side in the
    // texture, its height along x and its width along y.
    float cx = caps.origin.x, cy = caps.origin.y, cw = caps.size.width, ch = caps.size.height;
    if (rotated) {
        cx = clampTo(cx, x, x + h);
        cy = clampTo(cy, y, y + w);
        ch = clampTo(ch, 0, x + h - cx);
        cw = clampTo(cw, 0, y + w - cy);
    } else {
        // The origin is clamped before the size, so the room left for the size is not negative. In
        // an image 90 wide at x 0, insets starting at 80 with width 30 are cut to width 10, and
        // the right column becomes empty.
        cx = clampTo(cx, x, x + w);
        cy = clampTo(cy, y, y + h);
        cw = clampTo(cw, 0, x + w - cx);
        ch = clampTo(ch, 0, y + h - cy);
    }
    m_capInsetsInternal = CCRect(cx, cy, cw, ch);

    // Sizes are given as displayed, and the rotated flag makes the sprite read them sideways from
    // the texture. The z values place edges above the centre and corners above the edges.
    auto makePiece = [&](float px, float py, float pw, float ph, int z, int tag) {
        CCSprite* piece = new CCSprite();
        piece->initWithTexture(texture, CCRect(px, py, pw, ph), rotated);
        m_scale9Image->addChild(piece, z, tag);
        return piece;
    };
    // Distances from the image's sides to the centre, as displayed.
    if (rotated) {
        // On a rotated image the displayed bottom lies at low x and the displayed left at low y.
        // For the 90 by 60 image with default insets, bottomHeight is 20, leftWidth is 30 and the
        // top row starts at x 40.
        const float bottomHeight = cx - x;
        const float leftWidth = cy - y;
        const float rightWidth = w - leftWidth - cw;
        const float topHeight = h - ch - bottomHeight;
        m_centre = makePiece(cx, cy, cw, ch, 0, kCentre);
        m_top = makePiece(cx + ch, cy, cw, topHeight, 1, kTop);
        m_left = makePiece(cx, y, leftWidth, ch, 1, kLeft);
        m_right = makePiece(cx, cy + cw, rightWidth, ch, 1, kRight);
        m_bottom = makePiece(x, cy, cw, bottomHeight, 1, kBottom);
        m_topRight = makePiece(cx + ch, cy + cw, rightWidth, topHeight, 2, kTopRight);
        m_topLeft = makePiece(cx + ch, y, leftWidth, topHeight, 2, kTopLeft);
        m_bottomRight = makePiece(x, cy + cw, rightWidth, bottomHeight, 2, kBottomRight);
        m_bottomLeft = makePiece(x, y, leftWidth, bottomHeight, 2, kBottomLeft);
    } else {
        // Texture y runs downwards, so the rows above the centre form the top. The 90 by 60 image
        // with default insets has side columns 30 wide, top and bottom rows 20 high, and a bottom
        // right piece starting at (60, 40).
        const float leftWidth = cx - x;
        const float topHeight = cy - y;
        const float rightWidth = w - leftWidth - cw;
        const float bottomHeight = h - topHeight - ch;
        m_centre = makePiece(cx, cy, cw, ch, 0, kCentre);
        m_top = makePiece(cx, y, cw, topHeight, 1, kTop);
        m_left = makePiece(x, cy, leftWidth, ch, 1, kLeft);
        m_right = makePiece(cx + cw, cy, rightWidth, ch, 1, kRight);
        m_bottom = makePiece(cx, cy + ch, cw, bottomHeight, 1, kBottom);
        m_topRight = makePiece(cx + cw, y, rightWidth, topHeight, 2, kTopRight);
        m_topLeft = makePiece(x, y, leftWidth, topHeight, 2, kTopLeft);
        m_bottomRight = makePiece(cx + cw, cy + ch, rightWidth, bottomHeight, 2, kBottomRight);
        m_bottomLeft = makePiece(x, cy + ch, leftWidth, bottomHeight, 2, kBottomLeft);
    }

    // Resets the sprite to the image's own size and marks the layout dirty, so the new pieces are
    // placed at the next visit.
    setContentSize(CCSize(image.size.width, image.size.height));
    addChild(m_scale9Image);

    // The first build leaves the pieces as sprites start out; later ones
    // carry the stored colour over.
    if (m_bSpritesGenerated) {
        // Has to follow the creation of the pieces, because the setters reach only sprites already
        // in the batch.
        setOpacity(opacity);
        setColor(color);
    }
    m_bSpritesGenerated = true;
    return true;
}

void CCScale9Sprite::replaceSpriteFrame(CCSpriteFrame* frame)
{
    CCTexture2D* texture = frame ? frame->getTexture() : nullptr;
    CCSpriteBatchNode* batch = texture ? CCSpriteBatchNode::createWithTexture(texture, kPieceCount) : nullptr;
    if (!batch) {
        CCConsoleLog("CCScale9Sprite: no sprite frame, or a frame without texture, to replace with");
        return;
    }
    // The new frame starts with the default thirds. The four slice distances were measured on the
    // old image and are cleared so that a later slice setter does not mix them in.
    rebuildFromBatchNode(batch, frame->getRect(), frame->isRotated(), ccZeroRect);
    m_insetLeft = 0;
    m_insetTop = 0;
    m_insetRight = 0;
    m_insetBottom = 0;
}

void CCScale9Sprite::setSliceInsets(const CCRect& insets)
{
    if (!m_scale9Image) {
        m_capInsets = insets;
        return;
    }
    // The rebuild sets the content size to the image's own, so the current size is saved here and
    // put back afterwards.
    const CCSize size = getContentSize();
    rebuildFromBatchNode(m_scale9Image, m_spriteRect, m_bSpriteFrameRotated, insets);
    setContentSize(size);
}

CCRect CCScale9Sprite::capInsetsFromSlices() const
{
    // Four zero distances give the zero rectangle, which the rebuild reads as the default thirds,
    // not as a centre filling the image.
    if (m_insetLeft == 0 && m_insetTop == 0 && m_insetRight == 0 && m_insetBottom == 0)
        return ccZeroRect;
    const float x = m_spriteRect.origin.x;
    const float y = m_spriteRect.origin.y;
    const float w = m_spriteRect.size.width;
    const float h = m_spriteRect.size.height;
    if (m_bSpriteFrameRotated) {
        // Follows the rebuild's layout for rotated images: the bottom distance moves x and the
        // left one moves y. For a 90 by 60 image at the origin with left 10 and bottom 5, the
        // result is (5, 10, 80, 55).
        return CCRect(x + m_insetBottom, y + m_insetLeft, w - m_insetRight - m_insetLeft,
            h - m_insetTop - m_insetBottom);
    }
    // A distance left at zero means no border on that side: left 10 alone on a 90 by 60 image
    // gives (10, 0, 80, 60).
    return CCRect(
        x + m_insetLeft, y + m_insetTop, w - m_insetLeft - m_insetRight, h - m_insetTop - m_insetBottom);
}

// Each of the four slice setters recomputes the insets from all four stored distances and rebuilds
// at once when there is a batch, so the last call settles the result.
void CCScale9Sprite::setLeftSlice(float inset)
{
    m_insetLeft = inset;
    setSliceInsets(capInsetsFromSlices());
}

void CCScale9Sprite::setTopSlice(float inset)
{
    m_insetTop = inset;
    setSliceInsets(capInsetsFromSlices());
}

void CCScale9Sprite::setRightSlice(float inset)
{
    m_insetRight = inset;
    setSliceInsets(capInsetsFromSlices());
}

void CCScale9Sprite::setBottomSlice(float inset)
{
    m_insetBottom = inset;
    setSliceInsets(capInsetsFromSlices());
}

// --- layout and colour ----------------------------------------------------------------

void CCScale9Sprite::updatePositions()
{
    if (!m_centre)
        return;
    const CCSize size = getContentSize();
    const CCSize centre = m_centre->getContentSize();

    // A size below the corners leaves no room to stretch: the centre and the
    // edges shrink to nothing rather than turn inside out, and an empty centre
    // has nothing to stretch.
    const float sizableWidth =
        std::max(0.0f, size.width - m_topLeft->getContentSize().width - m_topRight->getContentSize().width);
    const float sizableHeight = std::max(
        0.0f, size.height - m_topLeft->getContentSize().height - m_bottomRight->getContentSize().height);
    // With corners and centre 30 wide, a size of 150 leaves 90 to fill and a scale of 3. A size of
    // 50 gives a scale of 0, and the corners still take 60.
    const float horizontalScale = centre.width > 0 ? sizableWidth / centre.width : 0.0f;
    const float verticalScale = centre.height > 0 ? sizableHeight / centre.height : 0.0f;
    m_centre->setScaleX(horizontalScale);
    m_centre->setScaleY(verticalScale);

    const float leftWidth = m_bottomLeft->getContentSize().width;
    const float bottomHeight = m_bottomLeft->getContentSize().height;
    // The right column starts where the stretched centre ends: 30 + 30 * 3 = 120, and its own 30
    // completes the 150.
    const float rightX = leftWidth + centre.width * horizontalScale;
    const float topY = bottomHeight + centre.height * verticalScale;

    CCSprite* pieces[] = {
        m_topLeft, m_top, m_topRight, m_left, m_centre, m_right, m_bottomLeft, m_bottom, m_bottomRight};
    // With the anchor at the lower left, each position is a piece's lower left corner and scaling
    // grows it only right and up.
    for (CCSprite* piece : pieces)
        piece->setAnchorPoint(CCPoint(0, 0));

    m_bottomLeft->setPosition(CCPoint(0, 0));
    m_bottomRight->setPosition(CCPoint(rightX, 0));
    m_topLeft->setPosition(CCPoint(0, topY));
    m_topRight->setPosition(CCPoint(rightX, topY));
    m_left->setPosition(CCPoint(0, bottomHeight));
    // The side pieces are as high as the centre and take its vertical scale, so their ends meet
    // the corners; top and bottom do the same horizontally.
    m_left->setScaleY(verticalScale);
    m_right->setPosition(CCPoint(rightX, bottomHeight));
    m_right->setScaleY(verticalScale);
    m_bottom->setPosition(CCPoint(leftWidth, 0));
    m_bottom->setScaleX(horizontalScale);
    m_top->setPosition(CCPoint(leftWidth, topY));
    m_top->setScaleX(horizontalScale);
    m_centre->setPosition(CCPoint(leftWidth, bottomHeight));
}

void CCScale9Sprite::setOpacity(uint8_t opacity)
{
    // Stored as well as passed on, so that a rebuild can give the same opacity to the new pieces;
    // setColor works the same way.
    m_cOpacity = opacity;
    forEachPiece(m_scale9Image, [opacity](CCRGBAProtocol* piece) { piece->setOpacity(opacity); });
}

void CCScale9Sprite::setColor(const ccColor3B& color)
{
    m_tColor = color;
    forEachPiece(m_scale9Image, [&color](CCRGBAProtocol* piece) { piece->setColor(color); });
}

void CCScale9Sprite::setOpacityModifyRGB(bool value)
{
    m_bOpacityModifyRGB = value;
    forEachPiece(m_scale9Image, [value](CCRGBAProtocol* piece) { piece->setOpacityModifyRGB(value); });
}

}  // namespace extension
}  // namespace engine
