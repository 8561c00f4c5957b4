#ifndef ENGINE_HIERARCHIES_CCHIERARCHIESSPRITE_H
#define ENGINE_HIERARCHIES_CCHIERARCHIESSPRITE_H

#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "engine/hierarchies/CCHierarchiesSpriteAnimation.h"
#include "engine/hierarchies/CCHierarchiesSpriteSheet.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/ccTypes.h"
#include "engine/scene/CCNode.h"

namespace engine {

class CCHierarchiesSprite;
class CCTextureAtlas;

// Hears the texts that an animation attaches to frames, as a sprite comes
// to show those frames.
class CCHierarchiesSpriteEventDelegate {
public:
    virtual void onAnimationEvent(CCHierarchiesSprite* sprite, const std::string& content) = 0;

protected:
    ~CCHierarchiesSpriteEventDelegate() = default;
};

// A node that draws one frame of a hierarchical animation: every element of
// every layer at that frame, an item of the sprite sheet transformed and
// tinted, all as quads of one texture atlas in one draw call. The
// animation's origin sits at the node's anchor point, and the content size
// encloses the frame. Sheets, animations and built frames are shared with
// the other sprites of the same files through their caches; the sprite
// holds one reference in each from its initialisation to its destruction.
class CCHierarchiesSprite : public CCNode, public CCTextureProtocol, public CCRGBAProtocol {
public:
    // Which item a symbol shows and the colour its dyeing parts take.
    struct SymbolState {
        std::string itemName;
        int itemIndex = 0;
        ccColor3B dyeColor = {0, 0, 0};
    };

    // The current frame of a sprite that shows none.
    static constexpr int kNoFrame = INT_MAX;

    CCHierarchiesSprite();
    ~CCHierarchiesSprite() override;

    // Autoreleased, or null when initialisation fails. The file names are
    // the cache keys, used as given; the image of the sheet is looked for as
    // `resourceDirectory` followed directly by the sheet's image name.
    static CCHierarchiesSprite* create(const char* sheetFileName, const char* animationFileName,
        CCHierarchiesSpriteEventDelegate* delegate, const char* resourceDirectory);
    // False when the sheet's image cannot be loaded; the cache references
    // taken are then given back.
    virtual bool initWithFiles(const char* sheetFileName, const char* animationFileName,
        CCHierarchiesSpriteEventDelegate* delegate, const char* resourceDirectory);

    virtual CCHierarchiesSpriteSheet* spriteSheet() { return m_pSheet; }
    virtual CCHierarchiesSpriteAnimation* animation() { return m_pAnimation; }
    virtual CCTextureAtlas* textureAtlas() { return m_pTextureAtlas; }
    // Mirror the drawing about the anchor from the next draw on.
    virtual bool isFlipX() { return m_bFlipX; }
    virtual void setFlipX(bool flip) { m_bFlipX = flip; }
    virtual bool isFlipY() { return m_bFlipY; }
    virtual void setFlipY(bool flip) { m_bFlipY = flip; }
    // Not retained.
    virtual CCHierarchiesSpriteEventDelegate* eventDelegate() { return m_pEventDelegate; }
    virtual void setEventDelegate(CCHierarchiesSpriteEventDelegate* delegate) { m_pEventDelegate = delegate; }

    // --- texture and blending -------------------------------------------------
    void setBlendFunc(ccBlendFunc blendFunc) override { m_sBlendFunc = blendFunc; }
    ccBlendFunc getBlendFunc() override { return m_sBlendFunc; }
    CCTexture2D* getTexture() override;
    // The atlas takes the texture; a texture without premultiplied alpha
    // gets the straight-alpha blend function; the frame is finished anew.
    void setTexture(CCTexture2D* texture) override;

    // --- colour and opacity -----------------------------------------------------
    // The colour as set while opacity modifies RGB, else the displayed one.
    const ccColor3B& getColor() override;
    void setColor(const ccColor3B& color) override;
    void setOpacity(uint8_t opacity) override;
    uint8_t getOpacity() override { return m_nOpacity; }
    bool isOpacityModifyRGB() override { return m_bOpacityModifyRGB; }
    // Stores the flag only.
    void setOpacityModifyRGB(bool value) override { m_bOpacityModifyRGB = value; }

    // Shows the frame: true when it is shown (or already was), false past
    // the animation's last frame. The frame's event, if any, goes to the
    // delegate first (even when the frame then cannot be shown).
    bool displayFrame(int frame);
    // Shows the current frame again with the present colour, opacity and texture.
    void refreshCurrentFrame();

    // The miss path of displayFrame: samples the animation at the frame,
    // builds its quads and bounds into the sprite and stores them in the
    // runtime frame cache. False, with nothing changed, past the last frame.
    bool buildFrame(unsigned int frame);
    // Replaces the texture markers of the quads with this sprite's texture
    // coordinates and tints them with its colour, opacity and dye colours.
    void finishQuads();

    int getCurrentFrame() const { return m_nCurrentFrame; }
    const std::vector<ccV3F_C4B_T2F_Quad>& getQuads() const { return m_quads; }
    const std::string& getSheetFileName() const { return m_sheetFileName; }
    const std::string& getAnimationFileName() const { return m_animationFileName; }
    const std::map<std::string, SymbolState>& getSymbolStates() const { return m_symbolStates; }

    void draw() override;

protected:
    // Anchor and content size from a frame's bounds.
    void applyBounds(const CCRect& bounds);

    CCHierarchiesSpriteSheet* m_pSheet = nullptr;  // one sheet cache reference
    CCHierarchiesSpriteAnimation* m_pAnimation = nullptr;  // one animation cache reference
    CCTextureAtlas* m_pTextureAtlas = nullptr;  // retained
    bool m_bFlipX = false;
    bool m_bFlipY = false;
    CCHierarchiesSpriteEventDelegate* m_pEventDelegate = nullptr;  // weak
    std::string m_sheetFileName;
    std::string m_animationFileName;
    std::map<std::string, SymbolState> m_symbolStates;
    int m_nCurrentFrame = kNoFrame;
    std::vector<ccV3F_C4B_T2F_Quad> m_quads;
    ccBlendFunc m_sBlendFunc = kCCBlendFuncNonPremultiplied;
    uint8_t m_nOpacity = 255;
    ccColor3B m_sDisplayedColor = {255, 255, 255};
    ccColor3B m_sRealColor = {255, 255, 255};
    bool m_bOpacityModifyRGB = false;
    bool m_bRuntimeRegistered = false;

private:
    // What a symbol index leads to for this sprite: its state, item and
    // rectangle, and those of its dyeing part.
    struct ResolvedSymbol {
        bool ready = false;
        const SymbolState* state = nullptr;
        const CCHierarchiesSpriteAnimation::Item* item = nullptr;
        const CCHierarchiesSpriteSheet::SpriteDefinition* rectangle = nullptr;
        bool hasDyeingPart = false;
        const CCHierarchiesSpriteAnimation::Item* dyeItem = nullptr;
        const CCHierarchiesSpriteSheet::SpriteDefinition* dyeRectangle = nullptr;
    };
    const ResolvedSymbol& resolveSymbol(int symbolIndex);

    // Appends the quad of one item of an element; updates the bounds.
    void appendElementQuad(const CCHierarchiesSpriteAnimation::Element& element, float left, float bottom,
        const CCHierarchiesSpriteSheet::SpriteDefinition* rectangle, bool itemQuad, CCPoint& min,
        CCPoint& max);

    std::vector<std::vector<CCHierarchiesSpriteAnimation::Element>> m_sampled;  // scratch of buildFrame
    CCRect m_frameBounds;  // of the frame buildFrame built last
    std::vector<ResolvedSymbol> m_resolved;  // by symbol index; the last for indices without symbol
};

}  // namespace engine

#endif
