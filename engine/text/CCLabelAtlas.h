#ifndef ENGINE_SCENE_CCLABELATLAS_H
#define ENGINE_SCENE_CCLABELATLAS_H

// Text drawn from a character-map image: each byte of the text picks one
// tile, counted from the first character, row by row across the image.
// Tiles sit side by side from the node's origin; line feeds are not special.

#include <string>

#include "engine/render/CCProtocols.h"
#include "engine/sprites/CCAtlasNode.h"

namespace engine {

class CCLabelAtlas : public CCAtlasNode, public CCLabelProtocol {
public:
    CCLabelAtlas();
    ~CCLabelAtlas() override;

    // Null when the image cannot be loaded or holds no whole tile, or the
    // first character is not a byte (above 255).
    static CCLabelAtlas* create(const char* text, const char* charMapFile, unsigned int itemWidth,
        unsigned int itemHeight, unsigned int startCharMap);
    // From a property list naming "textureFilename", "itemWidth",
    // "itemHeight" (pixels, 1 to kCCAtlasMaxItemSize points) and "firstChar"
    // (0 to 255); null when it cannot be read, a value is out of range or
    // its image cannot be loaded.
    static CCLabelAtlas* create(const char* text, const char* fntFile);

    bool initWithText(const char* text, const char* charMapFile, unsigned int itemWidth,
        unsigned int itemHeight, unsigned int startCharMap);
    bool initWithText(const char* text, const char* fntFile);

    void setString(const char* text) override;
    const char* getString() override { return m_sString.c_str(); }

    void updateAtlasValues() override;

    unsigned char getMapStartChar() const { return m_cMapStartChar; }

protected:
    std::string m_sString;
    unsigned char m_cMapStartChar = 0;
};

}  // namespace engine

#endif
