#ifndef ENGINE_SCENE_CCATLASNODE_H
#define ENGINE_SCENE_CCATLASNODE_H

// Draws equal-sized tiles cut from one texture through a texture atlas,
// tinted by one colour uniform, in one draw call.

#include "engine/render/CCProtocols.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"

namespace engine {

// No texture is this wide or high: a larger tile size is a broken value.
const unsigned int kCCAtlasMaxItemSize = 65536;

class CCTextureAtlas;
class CCTexture2D;

class CCAtlasNode : public CCNode, public CCRGBAProtocol, public CCTextureProtocol {
public:
    CCAtlasNode();
    ~CCAtlasNode() override;

    // Null when the image cannot be loaded or holds no whole tile, or a tile
    // size is 0 or above kCCAtlasMaxItemSize.
    static CCAtlasNode* create(
        const char* tileFile, unsigned int tileWidth, unsigned int tileHeight, unsigned int itemsToRender);
    bool initWithTileImage(
        const char* tileFile, unsigned int tileWidth, unsigned int tileHeight, unsigned int itemsToRender);

    virtual CCTextureAtlas* getTextureAtlas() { return m_pTextureAtlas; }
    virtual void setTextureAtlas(CCTextureAtlas* atlas);

    bool isOpacityModifyRGB() override { return m_bIsOpacityModifyRGB; }
    // Stores the flag only.
    void setOpacityModifyRGB(bool value) override { m_bIsOpacityModifyRGB = value; }
    ccBlendFunc getBlendFunc() override { return m_tBlendFunc; }
    void setBlendFunc(ccBlendFunc blendFunc) override { m_tBlendFunc = blendFunc; }
    uint8_t getOpacity() override { return m_cOpacity; }
    void setOpacity(uint8_t opacity) override;
    // The colour as set, also while it is sent premultiplied.
    const ccColor3B& getColor() override;
    void setColor(const ccColor3B& color) override;

    virtual unsigned int getQuadsToDraw() { return m_uQuadsToDraw; }
    virtual void setQuadsToDraw(unsigned int quads) { m_uQuadsToDraw = quads; }

    // Writes the quads; nothing in the base.
    virtual void updateAtlasValues() { }

    CCTexture2D* getTexture() override;
    void setTexture(CCTexture2D* texture) override;

    void draw() override;

    unsigned int getItemsPerRow() const { return m_uItemsPerRow; }
    unsigned int getItemsPerColumn() const { return m_uItemsPerColumn; }
    unsigned int getItemWidth() const { return m_uItemWidth; }
    unsigned int getItemHeight() const { return m_uItemHeight; }
    // The colour the shader receives (premultiplied when opacity modifies RGB).
    const ccColor3B& getDrawColor() const { return m_tColor; }

protected:
    void measureItemGrid();
    void updateBlendFunc();
    void updateOpacityModifyRGB();

    unsigned int m_uItemsPerRow = 0;
    unsigned int m_uItemsPerColumn = 0;
    unsigned int m_uItemWidth = 0;
    unsigned int m_uItemHeight = 0;
    ccColor3B m_tColorUnmodified = {255, 255, 255};
    CCTextureAtlas* m_pTextureAtlas = nullptr;  // retained
    bool m_bIsOpacityModifyRGB = false;
    ccBlendFunc m_tBlendFunc = kCCBlendFuncDefault;
    uint8_t m_cOpacity = 0;
    ccColor3B m_tColor = {255, 255, 255};
    unsigned int m_uQuadsToDraw = 0;
    int m_nUniformColor = 0;
};

}  // namespace engine

#endif
