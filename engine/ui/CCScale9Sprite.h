#ifndef ENGINE_UI_CCSCALE9SPRITE_H
#define ENGINE_UI_CCSCALE9SPRITE_H

#include <cstdint>

#include "engine/base/CCGeometry.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"

namespace engine {

class CCSprite;
class CCSpriteBatchNode;
class CCSpriteFrame;

namespace extension {

// One image rectangle drawn at any size without stretching its borders: cap
// insets cut it into nine pieces; the corners keep their size, the edges
// stretch along one axis and the centre along both. The pieces are sprites
// of one batch node, so the whole sprite is one draw call.
//
// Rectangles of the image and of the cap insets are in the texture's space
// (points, origin at the top left, y down) and absolute: the cap insets
// include the image rectangle's origin. The zero cap-insets rectangle asks for
// the middle third on each axis.
class CCScale9Sprite : public CCNode, public CCRGBAProtocol {
public:
    CCScale9Sprite();
    ~CCScale9Sprite() override;

    // Constructed, not initialised: no image, nothing to draw, until an
    // initialiser or replaceSpriteFrame gives it one.
    static CCScale9Sprite* create();
    // Default cap insets; null for a null frame.
    static CCScale9Sprite* createWithSpriteFrame(CCSpriteFrame* frame);

    void setContentSize(const CCSize& size) override;
    // Lays the pieces out first when the size or the pieces changed.
    void visit() override;

    virtual CCSize sourceSize() const { return m_originalSize; }
    virtual CCSize desiredSize() const { return m_preferredSize; }
    // The content size; the next build resets the desired size to the image's.
    virtual void setDesiredSize(const CCSize& size);
    virtual CCRect sliceInsets() const { return m_capInsets; }
    // Rebuilds with the new insets and keeps the content size.
    virtual void setSliceInsets(const CCRect& insets);
    // Per-edge insets from the image's sides; all four at 0 ask for the
    // default thirds.
    virtual float leftSlice() const { return m_insetLeft; }
    virtual void setLeftSlice(float inset);
    virtual float topSlice() const { return m_insetTop; }
    virtual void setTopSlice(float inset);
    virtual float rightSlice() const { return m_insetRight; }
    virtual void setRightSlice(float inset);
    virtual float bottomSlice() const { return m_insetBottom; }
    virtual void setBottomSlice(float inset);

    // --- colour (also handed to the nine pieces) ---------------------------------
    uint8_t getOpacity() override { return m_cOpacity; }
    void setOpacity(uint8_t opacity) override;
    const ccColor3B& getColor() override { return m_tColor; }
    void setColor(const ccColor3B& color) override;
    void setOpacityModifyRGB(bool value) override;
    bool isOpacityModifyRGB() override { return m_bOpacityModifyRGB; }

    // --- initialisers -----------------------------------------------------------
    // No image.
    virtual bool init();
    // A null batch node leaves the sprite without image.
    virtual bool initFromBatchNode(
        CCSpriteBatchNode* batchNode, const CCRect& rect, bool rotated, const CCRect& capInsets);
    virtual bool initFromBatchNode(CCSpriteBatchNode* batchNode, const CCRect& rect, const CCRect& capInsets);
    // The zero rectangle means the whole image. False when it does not load.
    virtual bool initFromFile(const char* file, const CCRect& rect, const CCRect& capInsets);
    virtual bool initFromFile(const char* file, const CCRect& rect);
    virtual bool initFromFile(const CCRect& capInsets, const char* file);
    virtual bool initFromFile(const char* file);
    // False for a null frame or a frame without texture.
    virtual bool initFromSpriteFrame(CCSpriteFrame* frame, const CCRect& capInsets);
    virtual bool initFromSpriteFrame(CCSpriteFrame* frame);
    // False when the sprite-frame cache has no such frame.
    virtual bool initFromFrameName(const char* name, const CCRect& capInsets);
    virtual bool initFromFrameName(const char* name);

    // Replaces the nine pieces with pieces of the rectangle; the content size
    // becomes the rectangle's size. False for a null batch node.
    virtual bool rebuildFromBatchNode(
        CCSpriteBatchNode* batchNode, const CCRect& rect, bool rotated, const CCRect& capInsets);
    // Rebuilds from the frame with default insets and clears the per-edge
    // insets; the content size becomes the frame's size.
    virtual void replaceSpriteFrame(CCSpriteFrame* frame);

    // --- what the last build made ---------------------------------------------------
    CCSpriteBatchNode* getBatchNode() const { return m_scale9Image; }
    const CCRect& getImageRect() const { return m_spriteRect; }
    bool isImageRotated() const { return m_bSpriteFrameRotated; }
    // The insets the pieces were cut with (after the default and the bounds).
    const CCRect& getEffectiveCapInsets() const { return m_capInsetsInternal; }
    CCSprite* getTopLeft() const { return m_topLeft; }
    CCSprite* getTop() const { return m_top; }
    CCSprite* getTopRight() const { return m_topRight; }
    CCSprite* getLeft() const { return m_left; }
    CCSprite* getCentre() const { return m_centre; }
    CCSprite* getRight() const { return m_right; }
    CCSprite* getBottomLeft() const { return m_bottomLeft; }
    CCSprite* getBottom() const { return m_bottom; }
    CCSprite* getBottomRight() const { return m_bottomRight; }

protected:
    // Places and scales the pieces for the content size.
    void updatePositions();
    // The cap insets the per-edge values stand for.
    CCRect capInsetsFromSlices() const;
    void releasePieces();

    CCSize m_originalSize;
    CCSize m_preferredSize;
    CCRect m_capInsets;
    float m_insetLeft = 0;
    float m_insetTop = 0;
    float m_insetRight = 0;
    float m_insetBottom = 0;
    uint8_t m_cOpacity = 0;
    ccColor3B m_tColor = {255, 255, 255};
    bool m_bSpritesGenerated = false;
    CCRect m_spriteRect;
    bool m_bSpriteFrameRotated = false;
    CCRect m_capInsetsInternal;
    bool m_positionsAreDirty = false;
    CCSpriteBatchNode* m_scale9Image = nullptr;
    CCSprite* m_topLeft = nullptr;
    CCSprite* m_top = nullptr;
    CCSprite* m_topRight = nullptr;
    CCSprite* m_left = nullptr;
    CCSprite* m_centre = nullptr;
    CCSprite* m_right = nullptr;
    CCSprite* m_bottomLeft = nullptr;
    CCSprite* m_bottom = nullptr;
    CCSprite* m_bottomRight = nullptr;
    bool m_bOpacityModifyRGB = false;
};

}  // namespace extension
}  // namespace engine

#endif
