#ifndef ENGINE_SCENE_CCSPRITEBATCHNODE_H
#define ENGINE_SCENE_CCSPRITEBATCHNODE_H

#include "engine/render/CCProtocols.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"

namespace engine {

class CCArray;
class CCSprite;
class CCTexture2D;
class CCTextureAtlas;

// Capacity of a batch node made with capacity 0.
const unsigned int kCCSpriteBatchDefaultCapacity = 29;

// Draws every sprite of its subtree (all of one texture) with one draw call.
// The quads live in a texture atlas in drawing order: descendants[i] has
// atlas index i, and a sprite's children with negative z come before it.
// A z-order change or an addition marks the order dirty; the next visit
// re-sorts and swaps quads before drawing. Children must be sprites of the
// batch node's texture; anything else is refused.
class CCSpriteBatchNode : public CCNode, public CCTextureProtocol {
public:
    CCSpriteBatchNode();
    ~CCSpriteBatchNode() override;

    // Null for a null texture.
    static CCSpriteBatchNode* createWithTexture(CCTexture2D* texture);
    static CCSpriteBatchNode* createWithTexture(CCTexture2D* texture, unsigned int capacity);
    // Null when the image does not load.
    static CCSpriteBatchNode* create(const char* imageFile);
    static CCSpriteBatchNode* create(const char* imageFile, unsigned int capacity);

    // False for a null texture.
    bool initWithTexture(CCTexture2D* texture, unsigned int capacity);
    bool initWithFile(const char* imageFile, unsigned int capacity);

    CCTexture2D* getTexture() override;
    // A null texture is ignored.
    void setTexture(CCTexture2D* texture) override;
    void setBlendFunc(ccBlendFunc blendFunc) override { m_blendFunc = blendFunc; }
    ccBlendFunc getBlendFunc() override { return m_blendFunc; }

    CCTextureAtlas* getTextureAtlas() const { return m_pobTextureAtlas; }
    void setTextureAtlas(CCTextureAtlas* atlas);
    // Every batched sprite in atlas order.
    CCArray* getDescendants() const { return m_pobDescendants; }

    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;
    void removeChild(CCNode* child, bool cleanup) override;
    void removeChildAtIndex(unsigned int index, bool cleanup);
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(CCNode* child, int zOrder) override;
    void sortAllChildren() override;
    void draw() override;
    void visit() override;

    // Adds a sprite and its subtree at the end of the atlas; false (nothing
    // added) when the atlas cannot hold them.
    bool appendChild(CCSprite* sprite);
    // Adds a sprite and its subtree at an atlas index.
    void insertChild(CCSprite* sprite, unsigned int index);
    void removeSpriteFromAtlas(CCSprite* sprite);
    void reorderBatch(bool reorder) { m_bReorderChildDirty = reorder; }
    bool isReorderDirty() const { return m_bReorderChildDirty; }

    // Grows the atlas by a third, up to what 16-bit indices address; false
    // when it is already that large (or memory runs out).
    bool increaseAtlasCapacity();
    // Room for `extra` more quads, growing the atlas as needed; false when it
    // cannot hold them.
    bool reserve(unsigned int extra);
    // Whether the sprite may join: it and every node below it must be
    // sprites of this node's texture (or of none).
    bool accepts(CCSprite* sprite);
    // Sprites in the subtree, the sprite itself included.
    static unsigned int subtreeSize(CCSprite* sprite);

    unsigned int rebuildIndexInOrder(CCSprite* parent, unsigned int index);
    unsigned int highestAtlasIndexInChild(CCSprite* sprite);
    unsigned int lowestAtlasIndexInChild(CCSprite* sprite);
    unsigned int atlasIndexForChild(CCSprite* sprite, int z);

    // Puts a sprite's quad into the atlas without making it a child.
    void insertSpriteQuad(CCSprite* sprite, unsigned int index);
    // Adds a child whose quad is already in the atlas at index z.
    CCSpriteBatchNode* addChildWithPlacedQuad(CCSprite* child, int z, int tag);

private:
    void refreshBlendFuncForTexture();
    void renumberSubtree(CCSprite* sprite, unsigned int* index);
    void assignAtlasIndex(CCSprite* sprite, unsigned int* index);
    void swapQuads(unsigned int a, unsigned int b);
    // Runs a change of the atlas or its texture, the sprites' texture
    // coordinates staying as they were.
    template <typename Change> void keepingTexCoords(Change change);

    CCTextureAtlas* m_pobTextureAtlas = nullptr;
    ccBlendFunc m_blendFunc = kCCBlendFuncDefault;
    CCArray* m_pobDescendants = nullptr;
};

}  // namespace engine

#endif
