#pragma once
// The fonts CCImage's text drawing (CCImageText.cpp) takes its faces and
// glyphs from, kept by CCImageFonts.cpp: a font name's chain of faces (its
// own, then fontconfig's fallbacks), fontconfig's choices kept between runs,
// and the glyphs drawn, each once a face and size.
#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {
namespace text_fonts {

constexpr int kDefaultFontSize = 12;

struct FaceKey {
    std::string path;
    int index;
    bool operator<(const FaceKey& other) const
    {
        return index != other.index ? index < other.index : path < other.path;
    }
};

// One requested font name: its own face first, then fallbacks in fontconfig's
// order, listed the first time a character is missing from the primary face
// and opened the first time a character needs them.
struct FontChain {
    FT_Face primary = nullptr;
    std::string fallbackName;  // the name fontconfig ranks the fallbacks for
    bool fallbacksListed = false;
    std::vector<FaceKey> fallbackFiles;
    std::vector<FcCharSet*> fallbackCharsets;  // owned copies
    std::unordered_map<uint32_t, FT_Face> chosen;  // character -> face (null: none has it)

    ~FontChain()
    {
        for (FcCharSet* set : fallbackCharsets)
            if (set)
                FcCharSetDestroy(set);
    }
};

// The file fontconfig chose for each system font name, kept between runs:
// starting fontconfig reads some fifty configuration files and every cache,
// several milliseconds before the first text can be drawn. An entry holds
// while its font file keeps its size and time, and the whole list while the
// places that change when fonts are installed, removed or configured (the
// configuration, the font folders, fontconfig's caches) keep their times.
class FontLookupCache {
public:
    struct Entry {
        FaceKey face;
        long long size = 0;
        long long mtime = 0;
    };

    // Reads the list kept at `path`; an empty path keeps nothing.
    void open(const std::string& path);

    // The face kept for `name` when its file is unchanged.
    bool find(const std::string& name, FaceKey& face) const;

    // The kept names whose faces' files are unchanged, with their faces.
    std::map<std::string, FaceKey> unchangedEntries() const;

    // Keeps fontconfig's choice for `name` and rewrites the list.
    void remember(const std::string& name, const FaceKey& face);

private:
    static constexpr const char* kHeader = "font-lookups-1";
    static constexpr size_t kMaxBytes = 1 << 20;

    static bool storable(const std::string& text);

    static std::vector<std::string> split(const std::string& line);

    static bool fileTimes(const std::string& path, long long& size, long long& mtime);

    // The times of the places a font installation or configuration change
    // touches (a missing one counts as time 0).
    static std::string stamp();

    std::string m_path;
    std::map<std::string, Entry> m_entries;
};

// A glyph as one face draws it at one pixel size: its metrics and its
// coverage, one byte a pixel. Loading and hinting a glyph costs far more
// than drawing its coverage, and texts repeat their glyphs.
struct DrawnGlyph {
    bool loaded = false;  // FreeType could load it; otherwise it takes no room
    int advance = 0;  // pixels
    int inkLeft = 0;  // from the pen
    int inkRight = 0;  // from the pen
    int left = 0;  // the coverage's left edge from the pen
    int top = 0;  // its top row above the baseline
    int width = 0;
    int rows = 0;
    std::vector<unsigned char> coverage;
};

struct GlyphKey {
    FT_Face face;
    int size;
    FT_UInt index;
    bool operator==(const GlyphKey& other) const
    {
        return face == other.face && size == other.size && index == other.index;
    }
};

struct GlyphKeyHash {
    size_t operator()(const GlyphKey& key) const
    {
        size_t hash = std::hash<const void*>()(key.face);
        hash ^= std::hash<uint64_t>()((uint64_t(unsigned(key.size)) << 32) | key.index) +
            0x9e3779b97f4a7c15ull + (hash << 6) + (hash >> 2);
        return hash;
    }
};

class FontLibrary {
public:
    static FontLibrary& shared();

    std::mutex& mutex() { return m_mutex; }

    // Where fontconfig's choices are kept between runs (under the mutex).
    void setLookupCache(const std::string& path) { m_lookups.open(path); }

    // Opens the faces of the kept choices on a thread of its own (called
    // under the mutex, once): a large CJK face takes milliseconds to open,
    // which the first text would otherwise wait for after the GL context is
    // made. Text drawn meanwhile waits only for the face being opened.
    void prepareKeptFaces();

    // Makes the kept names' chains on a thread of its own (called under the
    // mutex, once), with what their first Chinese text needs: fontconfig
    // started, the fallbacks ranked, the face that draws the characters
    // opened and one of them drawn.
    void prepareKeptChains();

    // Null when neither a resource file nor fontconfig yields a usable face.
    FontChain* chainFor(const char* fontName);

    // What a text in `fontName` is drawn with, as chainFor chooses it: the
    // resource file, else the system font of that name.
    std::string identityOf(const char* fontName);

    // The chain of a system font name (fontconfig's choice, kept between
    // runs); null when nothing usable answers to it.
    FontChain* systemChain(const std::string& name);

    FontChain* keepChain(const std::string& key, const std::string& name, std::unique_ptr<FontChain> chain);

    // The face that draws `code`: the primary face when it has the
    // character, else the first fallback that has it; null when none has it.
    FT_Face faceFor(FontChain& chain, uint32_t code);

private:
    FontLibrary();

    ~FontLibrary();

    FT_Face openFace(const FaceKey& key);

    // A font file among the resources: the name as given, or, when it has
    // no font file extension, with one added. Empty when there is none.
    std::string resourceFile(const std::string& name);

    // A PostScript name ("Helvetica-Bold") when an installed font carries it,
    // otherwise a family name; "Family-Style" also asks for the style.
    static FcPattern* patternForName(const std::string& name);

    static bool hasPostScriptName(const std::string& name);

    FT_Face faceFromPattern(FcPattern* match, FaceKey& key);

    // fontconfig is started the first time a name is looked up in it.
    void startFontconfig();

    // fontconfig's best face for a system font name, and its file.
    FT_Face matchSystemFont(const std::string& name, FaceKey& chosen);

    // Fills the chain's fallbacks, in fontconfig's order, once.
    void listFallbacks(FontChain& chain);

    static void collectFallbacks(FontChain& chain, FcPattern* pattern);

public:
    // Sets the face's pixel size when it differs from the one last set
    // (under the mutex): a TrueType face runs its hinting program again on
    // every change of size.
    bool useSize(FT_Face face, int size);

    // The face's ascent and descent at the size, in whole pixels (under the
    // mutex); false when the face cannot take that size.
    bool lineMetrics(FT_Face face, int size, int& ascent, int& descent);

    // The glyph `index` of the face at the size, loaded and drawn the first
    // time it is asked for (under the mutex). Valid until the next call.
    const DrawnGlyph& glyph(FT_Face face, int size, FT_UInt index);

private:
    static constexpr size_t kGlyphBudget = size_t(8) << 20;

    // The rendered bitmap as one byte of coverage a pixel.
    static void takeCoverage(FT_GlyphSlot slot, DrawnGlyph& drawn);

    FT_Library m_library = nullptr;
    bool m_fontconfigReady = false;
    FontLookupCache m_lookups;
    std::thread m_preparing;
    std::thread m_preparingChains;
    std::mutex m_mutex;
    std::map<FaceKey, FT_Face> m_faces;
    std::map<std::string, std::unique_ptr<FontChain>> m_chains;
    std::unordered_map<FT_Face, int> m_sizes;  // the pixel size last set on each face
    std::map<std::pair<FT_Face, int>, std::pair<int, int>> m_lineMetrics;
    std::unordered_map<GlyphKey, DrawnGlyph, GlyphKeyHash> m_glyphs;
    size_t m_glyphBytes = 0;
};

}  // namespace text_fonts
}  // namespace engine
