#ifndef ENGINE_SCENE_CCSPRITE_H
#define ENGINE_SCENE_CCSPRITE_H

#include <cstddef>
#include <cstdint>

#include "engine/base/CCAffineTransform.h"
#include "engine/base/CCGeometry.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"

namespace engine {

class CCSpriteBatchNode;
class CCSpriteFrame;
class CCTexture2D;
class CCTextureAtlas;

// Atlas index of a sprite that is not batched.
const uint32_t kCCSpriteIndexNone = 0xFFFFFFFFu;

// A node that shows a rectangle of a texture: a whole image, a region of a
// texture or a sprite frame (possibly stored rotated and trimmed). It keeps
// one quad. Alone it draws itself with one draw call; inside a batch node its
// quad lives in the batch node's atlas, it works out its corners in the batch
// node's space whenever it is dirty and the batch node draws all at once.
// A sprite without a texture is empty and draws nothing.
class CCSprite : public CCNode, public CCTextureProtocol, public CCRGBAProtocol {
public:
    CCSprite();
    ~CCSprite() override;

    // Sprites of this class come from slots of their exact size, taken from
    // blocks of many: a scene holds thousands, and the heap's own header and
    // rounding would add a twentieth to each. Classes of other sizes use the
    // heap.
    static void* operator new(std::size_t size);
    static void operator delete(void* pointer, std::size_t size);

    // A sprite without texture.
    static CCSprite* create();
    static CCSprite* create(const char* file);
    static CCSprite* create(const char* file, const CCRect& rect);
    // A null texture gives an empty sprite.
    static CCSprite* createWithTexture(CCTexture2D* texture);
    static CCSprite* createWithTexture(CCTexture2D* texture, const CCRect& rect);
    // Null for a null frame.
    static CCSprite* createWithSpriteFrame(CCSpriteFrame* frame);
    // Null when the sprite frame cache has no such frame.
    static CCSprite* createWithSpriteFrameName(const char* name);

    // --- colour (CCRGBAProtocol) ---------------------------------------------
    uint8_t getOpacity() override { return m_nOpacity; }
    void setOpacity(uint8_t opacity) override;
    // The colour as set (before opacity scaling) while opacity modifies RGB.
    const ccColor3B& getColor() override;
    void setColor(const ccColor3B& color) override;

    virtual bool isDirty() { return m_bDirty; }
    virtual void setDirty(bool dirty) { m_bDirty = dirty; }

    ccBlendFunc getBlendFunc() override;
    void setBlendFunc(ccBlendFunc blendFunc) override;

    virtual bool init();
    virtual void setDirtyRecursively(bool dirty);
    // Hides the node's non-virtual setter so that a batched sprite notices.
    virtual void setScale(float scale);
    void setOpacityModifyRGB(bool value) override { m_bOpacityModifyRGB = value; }
    bool isOpacityModifyRGB() override { return m_bOpacityModifyRGB; }

    // --- texture (CCTextureProtocol) -----------------------------------------
    // Ignored while batched.
    void setTexture(CCTexture2D* texture) override;
    CCTexture2D* getTexture() override { return m_pobTexture; }

    virtual bool initWithTexture(CCTexture2D* texture);
    virtual bool initWithTexture(CCTexture2D* texture, const CCRect& rect);
    virtual bool initWithTexture(CCTexture2D* texture, const CCRect& rect, bool rotated);
    virtual bool initWithSpriteFrame(CCSpriteFrame* frame);
    virtual bool initWithSpriteFrameName(const char* name);
    virtual bool initWithFile(const char* file);
    virtual bool initWithFile(const char* file, const CCRect& rect);

    // Writes the quad's corners into the batch node's atlas when dirty, then
    // does the same for the child sprites.
    virtual void updateTransform();

    // rect in points; clears the rotated flag.
    virtual void setTextureRect(const CCRect& rect);
    virtual void setTextureRect(const CCRect& rect, bool rotated, const CCSize& untrimmedSize);
    virtual void setVertexRect(const CCRect& rect);

    virtual void setDisplayFrame(CCSpriteFrame* frame);
    virtual bool isFrameDisplayed(CCSpriteFrame* frame);
    // A new autoreleased frame of what the sprite shows.
    virtual CCSpriteFrame* displayFrame();

    virtual CCSpriteBatchNode* getBatchNode() { return m_pobBatchNode; }
    virtual void setBatchNode(CCSpriteBatchNode* batchNode);

    // Frame `index` of the cached animation `name`; nothing when absent.
    virtual void setDisplayFrameWithAnimationName(const char* name, int index);

    virtual void applyTextureCoords(const CCRect& rect);
    virtual void refreshBlendFunc();
    virtual void markReorderDirtyUpwards();

    // --- node overrides --------------------------------------------------------
    void setVertexZ(float z) override;
    void setRotation(float degrees) override;
    void setScaleX(float scale) override;
    void setScaleY(float scale) override;
    void setPosition(const CCPoint& position) override;
    using CCNode::setPosition;
    void setSkewX(float degrees) override;
    void setSkewY(float degrees) override;
    void setVisible(bool visible) override;
    void setAnchorPoint(const CCPoint& point) override;
    // The offset stays where it is until a rect is applied.
    void setContentSize(const CCSize& size) override;

    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;
    void removeChild(CCNode* child, bool cleanup) override;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(CCNode* child, int zOrder) override;
    void sortAllChildren() override;
    void draw() override;

    void setFlipX(bool flip);
    void setFlipY(bool flip);
    bool isFlipX() const { return m_bFlipX; }
    bool isFlipY() const { return m_bFlipY; }

    // --- plain accessors -------------------------------------------------------
    ccV3F_C4B_T2F_Quad getQuad() const;
    const CCRect& getTextureRect() const;
    bool isTextureRectRotated() const { return m_bRectRotated; }
    unsigned int getAtlasIndex() const
    {
        return m_nAtlasIndex < kIndexElsewhere ? m_nAtlasIndex : atlasIndexElsewhere();
    }
    void setAtlasIndex(unsigned int index)
    {
        if (index < kIndexElsewhere)
            m_nAtlasIndex = static_cast<uint16_t>(index);
        else
            setAtlasIndexElsewhere(index);
    }
    // The atlas the sprite's quad goes to: while batched, its batch node's
    // (unless one was set), else null (unless one was set).
    CCTextureAtlas* getTextureAtlas() const;
    // Not retained. Joining or leaving a batch node replaces it.
    void setTextureAtlas(CCTextureAtlas* atlas);
    const CCPoint& getOffsetPosition() const;
    bool isReorderChildDirty() const { return m_bReorderChildDirty; }
    void setReorderChildDirty(bool dirty) { m_bReorderChildDirty = dirty; }
    bool hasChildSprites() const { return m_bHasChildren; }

protected:
    friend class CCSpriteBatchNode;

    struct PlainRect {
        float x, y, width, height;
    };

    // A new texture, `rect` of it shown: setTexture, then setTextureRect,
    // without keeping the edges of the old texture on the way.
    void setTextureShowing(CCTexture2D* texture, const CCRect& rect);
    // Writes colour and opacity into the quad (and the atlas while batched).
    void updateColor();
    // A transform setter changed the node: a batched sprite must be redrawn.
    void markTransformDirty();
    // The quad's colour and texture coordinates; its corners are left to
    // the caller.
    ccV3F_C4B_T2F_Quad quadWithoutCorners() const;
    // The corners of the quad this sprite draws on its own, from the offset
    // and the rect.
    void setSelfDrawingCorners(ccV3F_C4B_T2F_Quad& quad) const;
    // The atlas's quad while the sprite has one there, else null.
    const ccV3F_C4B_T2F_Quad* quadInAtlas() const;
    // The texture's edges, flips applied; rotated: the texture rect is
    // stored a quarter turn round in the texture.
    struct TexCoords {
        float left, right, top, bottom;
        bool rotated;
        bool operator==(const TexCoords& other) const
        {
            return left == other.left && right == other.right && top == other.top && bottom == other.bottom &&
                rotated == other.rotated;
        }
    };
    // The edges the quad shows.
    TexCoords texCoords() const;
    // The edges of `rect` in `texture` as the flips and the rotation place
    // them; false without a texture of some size.
    bool texCoordsOf(const PlainRect& rect, CCTexture2D* texture, TexCoords* out) const;
    // The edges that follow from the rect and the texture.
    TexCoords derivedTexCoords() const;
    void setTexCoords(const TexCoords& coords, bool derived);
    // After a change to what the edges follow from: the edges stay what
    // they were (`before`), kept aside when they no longer follow.
    void keepTexCoords(const TexCoords& before);
    // The texture the texture coordinates are measured in.
    CCTexture2D* texCoordsTexture() const;
    unsigned int atlasIndexElsewhere() const;
    void setAtlasIndexElsewhere(unsigned int index);
    ccVertex2F unflippedOffset() const;
    // From this sprite's space to its batch node's, through its parents.
    CCAffineTransform transformToBatch();

    // The texture rect as the object getTextureRect() hands out.
    CCRect textureRect() const { return CCRect(m_sRect.x, m_sRect.y, m_sRect.width, m_sRect.height); }
    void setOffsetPosition(float x, float y);
    // Where the rect's lower left corner sits in the untrimmed box.
    ccVertex2F offsetPosition() const { return m_bOffsetKept ? views()->keptOffset : placedOffset(); }
    // Where the frame's offset, the flips, the content size and the rect
    // place it.
    ccVertex2F placedOffset() const;

    // What few sprites use, made on first use: the objects
    // getTextureRect() and getOffsetPosition() hand out (kept current from
    // then on: few callers ask for them, and as geometry objects they would
    // carry a header each), a sprite frame's offset, an offset or an atlas
    // set by hand, texture coordinates that no longer follow from the rect
    // and the texture, a blend function or an atlas index beyond what the
    // sprite keeps in place. They hang off the node's extras, whose subclass part
    // is the sprite's alone: classes derived from it leave that part to it.
    struct Views : SubclassExtras {
        CCRect textureRect;
        CCPoint offsetPosition;
        ccVertex2F unflippedOffset = {0.0f, 0.0f};
        ccVertex2F keptOffset = {0.0f, 0.0f};
        CCTextureAtlas* atlas = nullptr;
        bool atlasSet = false;
        TexCoords texCoords = {0.0f, 0.0f, 0.0f, 0.0f, false};
        ccBlendFunc blendFunc = kCCBlendFuncDefault;
        unsigned int atlasIndex = kCCSpriteIndexNone;
    };
    void refreshViews() const;
    Views* views() const;
    Views& madeViews() const;

    // A blend factor is a GL enum, below 0xFFFF: two halves of a word. A
    // function beyond that is kept in the views, both halves 0xFFFF.
    struct BlendFactors {
        uint16_t src, dst;
    };
    static const uint16_t kBlendElsewhere = 0xFFFF;
    // Atlas indexes stay below the atlas's largest capacity, 16,384: two
    // bytes, 0xFFFF for none and 0xFFFE for an index kept in the views.
    static const uint16_t kIndexNone = 0xFFFF;
    static const uint16_t kIndexElsewhere = 0xFFFE;

    // Members run from the widest to the narrowest so that the object has no
    // holes: a scene holds thousands of sprites. The atlas is the batch
    // node's, found through it; the offset of the rect in the untrimmed box
    // follows from the frame's offset, the flips, the content size and the
    // rect (kept in the views when it no longer does).
    CCSpriteBatchNode* m_pobBatchNode = nullptr;
    CCTexture2D* m_pobTexture = nullptr;
    // The texture rect in points.
    PlainRect m_sRect = {0.0f, 0.0f, 0.0f, 0.0f};
    // The quad is kept in parts: its texture coordinates follow from the
    // rect, the texture, the flips and the rotation as they were when the
    // rect was last applied (kept in the views when they no longer do); its
    // colour is the sprite's colour and opacity. Its corners are kept once:
    // while batched in the atlas, where the sprite writes them when dirty;
    // otherwise they follow from the offset and the rect.
    BlendFactors m_sBlendFunc = {
        static_cast<uint16_t>(kCCBlendFuncDefault.src), static_cast<uint16_t>(kCCBlendFuncDefault.dst)};
    uint16_t m_nAtlasIndex = kIndexNone;
    uint8_t m_nOpacity = 255;
    ccColor3B m_sColor = {255, 255, 255};
    ccColor3B m_sColorUnmodified = {255, 255, 255};
    // The flags share two bytes (set by the constructor).
    bool m_bDirty : 1;
    bool m_bRecursiveDirty : 1;
    bool m_bHasChildren : 1;
    bool m_bShouldBeHidden : 1;
    bool m_bRectRotated : 1;
    bool m_bOpacityModifyRGB : 1;
    bool m_bFlipX : 1;
    bool m_bFlipY : 1;
    // The texture coordinates are kept in the views: they no longer follow
    // from the rect and the texture.
    bool m_bTexCoordsKept : 1;
    // A rect is about to be applied: the texture coordinates and the offset
    // that follow from it may change meanwhile.
    bool m_bRectPending : 1;
    // The offset is kept in the views: the content size or the vertex rect
    // changed since a rect was applied.
    bool m_bOffsetKept : 1;
    // The quad has no colour (all zero) until the sprite is initialised.
    bool m_bQuadColoured : 1;
};

}  // namespace engine

#endif
