#ifndef ENGINE_SCENE_CCBMFONTCONFIGURATION_H
#define ENGINE_SCENE_CCBMFONTCONFIGURATION_H

// A parsed bitmap-font descriptor (.fnt, text form): where each character
// lies in the page image and how it is placed. Descriptors are cached
// process-wide by the name they were loaded under.

#include <cstddef>
#include <string>

#include <uthash.h>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCObject.h"

namespace engine {

struct CCBMFontCharDef {
    unsigned int charID = 0;
    CCRect rect;  // in the page image, pixels
    short xOffset = 0;  // from the pen position
    short yOffset = 0;  // of the glyph's top from the line top
    short xAdvance = 0;  // pen movement after the glyph
};

struct CCBMFontPadding {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

struct tCCFontDefHashElement {
    unsigned int key;
    CCBMFontCharDef fontDef;
    UT_hash_handle hh;
};

struct tCCKerningHashElement {
    int key;  // (first << 16) | (second & 0xffff)
    int amount;
    UT_hash_handle hh;
};

class CCBMFontConfiguration : public CCObject {
public:
    CCBMFontConfiguration() = default;
    ~CCBMFontConfiguration() override;

    // Autoreleased, or null when the file cannot be read (see readFntFile).
    static CCBMFontConfiguration* create(const char* fntFile);
    bool initWithFNTfile(const char* fntFile);

    // False when the file cannot be read or is a descriptor in XML form (one
    // log line naming it); lines it does not understand are skipped.
    bool readFntFile(const char* fntFile);
    // The same on descriptor text already in memory (`length` bytes, need not
    // be zero-terminated); `fntFile` names the descriptor for the page path.
    void parseConfigData(const char* data, std::size_t length, const char* fntFile);

    // Line readers. Each takes one line without its line feed.
    void readInfoLine(const std::string& line);
    void readCommonLine(const std::string& line);
    void readPageLine(const std::string& line, const char* fntFile);
    void readCharLine(const std::string& line, CCBMFontCharDef& definition);
    void readKerningLine(const std::string& line);

    // The definition of a character (the one read last when its id repeats),
    // or null.
    const CCBMFontCharDef* getCharDef(unsigned int code) const;
    // The kerning amount of a pair; false when the descriptor lists none.
    bool getKerningAmount(int first, int second, int& amount) const;

    unsigned int getCommonHeight() const { return m_nCommonHeight; }
    const CCBMFontPadding& getPadding() const { return m_tPadding; }
    const char* getAtlasName() const { return m_sAtlasName.c_str(); }

    tCCFontDefHashElement* m_pFontDefDictionary = nullptr;
    unsigned int m_nCommonHeight = 0;
    CCBMFontPadding m_tPadding;
    std::string m_sAtlasName;
    tCCKerningHashElement* m_pKerningDictionary = nullptr;

private:
    void purgeDefinitions();
};

// The cached configuration of that exact name, read on first use; null
// (and nothing cached) when the file cannot be read.
CCBMFontConfiguration* loadFntConfiguration(const char* fntFile);
// Empties the cache; labels keep the configurations they hold.
void removeFntConfigurations();

}  // namespace engine

#endif
