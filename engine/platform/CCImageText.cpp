// Text rendering into CCImage with FreeType. Fonts come from a TrueType or
// OpenType file among the resources when one of that name exists, otherwise
// from fontconfig by family (or PostScript) name. Characters the chosen font
// lacks are drawn from the fonts fontconfig ranks next for that name, so
// Chinese and Japanese text finds a CJK face whatever font was asked for.
#include "engine/platform/CCImage.h"

#include "engine/base/CCCommon.h"
#include "engine/base/ccHash.h"
#include "engine/platform/CCFileUtils.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <fontconfig/fontconfig.h>

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace engine {

namespace {

constexpr int kDefaultFontSize = 12;
// A character the game's texts are full of, drawn ahead to ready its face.
constexpr uint32_t kWarmCharacter = 0x4E00;
constexpr int kMaxFontSize = 1024;
constexpr unsigned long kMaxTextSide = 65535;
constexpr unsigned long kMaxTextPixelBytes = 256ul * 1024 * 1024;
constexpr unsigned kLimitless = 0x7fffffff;  // a requested side of 0: no limit

bool isRegularFile(const char* path)
{
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

// ---------------------------------------------------------------------------
// Fonts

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
    void open(const std::string& path)
    {
        m_path = path;
        m_entries.clear();
        if (path.empty())
            return;
        FILE* file = std::fopen(path.c_str(), "r");
        if (!file)
            return;
        std::string text;
        char buffer[4096];
        size_t got;
        while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0 && text.size() < kMaxBytes)
            text.append(buffer, got);
        std::fclose(file);
        size_t at = 0;
        bool first = true;
        while (at < text.size()) {
            size_t newline = text.find('\n', at);
            if (newline == std::string::npos)
                break;  // a cut-off last line is not trusted
            std::string line = text.substr(at, newline - at);
            at = newline + 1;
            std::vector<std::string> fields = split(line);
            if (first) {
                first = false;
                if (fields.size() != 2 || fields[0] != kHeader || fields[1] != stamp())
                    return;  // written under another font configuration
                continue;
            }
            if (fields.size() != 5)
                continue;
            Entry entry;
            entry.face.path = fields[1];
            entry.face.index = std::atoi(fields[2].c_str());
            entry.size = std::atoll(fields[3].c_str());
            entry.mtime = std::atoll(fields[4].c_str());
            m_entries[fields[0]] = entry;
        }
    }

    // The face kept for `name` when its file is unchanged.
    bool find(const std::string& name, FaceKey& face) const
    {
        auto found = m_entries.find(name);
        if (found == m_entries.end())
            return false;
        long long size = 0, mtime = 0;
        if (!fileTimes(found->second.face.path, size, mtime) || size != found->second.size ||
            mtime != found->second.mtime)
            return false;
        face = found->second.face;
        return true;
    }

    // The kept names whose faces' files are unchanged, with their faces.
    std::map<std::string, FaceKey> unchangedEntries() const
    {
        std::map<std::string, FaceKey> unchanged;
        for (const auto& item : m_entries) {
            FaceKey face;
            if (find(item.first, face))
                unchanged.emplace(item.first, face);
        }
        return unchanged;
    }

    // Keeps fontconfig's choice for `name` and rewrites the list.
    void remember(const std::string& name, const FaceKey& face)
    {
        if (m_path.empty() || !storable(name) || !storable(face.path))
            return;
        Entry entry;
        entry.face = face;
        if (!fileTimes(face.path, entry.size, entry.mtime))
            return;
        m_entries[name] = entry;
        std::string text = std::string(kHeader) + "\t" + stamp() + "\n";
        for (const auto& item : m_entries)
            text += item.first + "\t" + item.second.face.path + "\t" +
                std::to_string(item.second.face.index) + "\t" + std::to_string(item.second.size) + "\t" +
                std::to_string(item.second.mtime) + "\n";
        CCFileUtils::writeFileAtomically(m_path, text.data(), text.size());
    }

private:
    static constexpr const char* kHeader = "font-lookups-1";
    static constexpr size_t kMaxBytes = 1 << 20;

    static bool storable(const std::string& text)
    {
        return !text.empty() && text.find_first_of("\t\n\r") == std::string::npos;
    }

    static std::vector<std::string> split(const std::string& line)
    {
        std::vector<std::string> fields;
        size_t at = 0;
        for (;;) {
            size_t tab = line.find('\t', at);
            fields.push_back(line.substr(at, tab == std::string::npos ? std::string::npos : tab - at));
            if (tab == std::string::npos)
                return fields;
            at = tab + 1;
        }
    }

    static bool fileTimes(const std::string& path, long long& size, long long& mtime)
    {
        struct stat info;
        if (stat(path.c_str(), &info) != 0)
            return false;
        size = static_cast<long long>(info.st_size);
        mtime = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
        return true;
    }

    // The times of the places a font installation or configuration change
    // touches (a missing one counts as time 0).
    static std::string stamp()
    {
        std::vector<std::string> places = {"/etc/fonts/fonts.conf", "/etc/fonts/conf.d",
            "/etc/fonts/local.conf", "/usr/share/fonts", "/usr/local/share/fonts", "/var/cache/fontconfig"};
        const char* home = std::getenv("HOME");
        const char* configHome = std::getenv("XDG_CONFIG_HOME");
        const char* cacheHome = std::getenv("XDG_CACHE_HOME");
        const char* dataHome = std::getenv("XDG_DATA_HOME");
        const std::string homeDir = home ? home : "";
        places.push_back(
            (configHome && *configHome ? std::string(configHome) : homeDir + "/.config") + "/fontconfig");
        places.push_back(
            (cacheHome && *cacheHome ? std::string(cacheHome) : homeDir + "/.cache") + "/fontconfig");
        places.push_back(
            (dataHome && *dataHome ? std::string(dataHome) : homeDir + "/.local/share") + "/fonts");
        places.push_back(homeDir + "/.fonts");
        if (const char* file = std::getenv("FONTCONFIG_FILE"))
            places.push_back(file);
        if (const char* path = std::getenv("FONTCONFIG_PATH"))
            places.push_back(path);
        uint64_t hash = kHashStart;
        for (const std::string& place : places) {
            long long size = 0, mtime = 0;
            fileTimes(place, size, mtime);
            hash = ccHashText(ccHashText(hash, place.c_str()), std::to_string(mtime).c_str());
        }
        char text[17];
        std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
        return text;
    }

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
    static FontLibrary& shared()
    {
        static FontLibrary library;
        return library;
    }

    std::mutex& mutex() { return m_mutex; }

    // Where fontconfig's choices are kept between runs (under the mutex).
    void setLookupCache(const std::string& path) { m_lookups.open(path); }

    // Opens the faces of the kept choices on a thread of its own (called
    // under the mutex, once): a large CJK face takes milliseconds to open,
    // which the first text would otherwise wait for after the GL context is
    // made. Text drawn meanwhile waits only for the face being opened.
    void prepareKeptFaces()
    {
        if (!m_library || m_preparing.joinable())
            return;
        // Each face once, though several names may keep it.
        std::set<FaceKey> faces;
        for (const auto& entry : m_lookups.unchangedEntries())
            faces.insert(entry.second);
        if (faces.empty())
            return;
        m_preparing = std::thread([this, faces = std::move(faces)] {
            for (const FaceKey& face : faces) {
                std::lock_guard<std::mutex> lock(m_mutex);
                openFace(face);
            }
        });
    }

    // Makes the kept names' chains on a thread of its own (called under the
    // mutex, once), with what their first Chinese text needs: fontconfig
    // started, the fallbacks ranked, the face that draws the characters
    // opened and one of them drawn.
    void prepareKeptChains()
    {
        if (!m_library || m_preparingChains.joinable())
            return;
        std::vector<std::string> names;
        for (const auto& entry : m_lookups.unchangedEntries())
            names.push_back(entry.first);
        if (names.empty())
            return;
        m_preparingChains = std::thread([this, names = std::move(names)] {
            for (const std::string& name : names) {
                std::lock_guard<std::mutex> lock(m_mutex);
                if (FontChain* chain = systemChain(name))
                    if (FT_Face face = faceFor(*chain, kWarmCharacter))
                        glyph(face, kDefaultFontSize, FT_Get_Char_Index(face, kWarmCharacter));
            }
        });
    }

    // Null when neither a resource file nor fontconfig yields a usable face.
    FontChain* chainFor(const char* fontName)
    {
        if (!m_library)
            return nullptr;
        std::string name = fontName ? fontName : "";
        // The resources are asked every time: a font file may arrive later.
        std::string file = resourceFile(name);
        if (file.empty())
            return systemChain(name);
        const std::string key = "file:" + file;
        auto found = m_chains.find(key);
        if (found != m_chains.end())
            return found->second.get();
        std::unique_ptr<FontChain> chain(new FontChain());
        chain->primary = openFace(FaceKey {file, 0});
        // A file of our own: the system fonts stand in for what it lacks.
        chain->fallbackName = "";
        return keepChain(key, name, std::move(chain));
    }

    // What a text in `fontName` is drawn with, as chainFor chooses it: the
    // resource file, else the system font of that name.
    std::string identityOf(const char* fontName)
    {
        const std::string name = fontName ? fontName : "";
        const std::string file = m_library ? resourceFile(name) : std::string();
        return file.empty() ? "name:" + name : "file:" + file;
    }

    // The chain of a system font name (fontconfig's choice, kept between
    // runs); null when nothing usable answers to it.
    FontChain* systemChain(const std::string& name)
    {
        if (!m_library)
            return nullptr;
        const std::string key = "name:" + name;
        auto found = m_chains.find(key);
        if (found != m_chains.end())
            return found->second.get();
        std::unique_ptr<FontChain> chain(new FontChain());
        chain->fallbackName = name;
        FaceKey kept;
        if (m_lookups.find(name, kept))
            chain->primary = openFace(kept);
        if (!chain->primary) {
            FaceKey chosen;
            chain->primary = matchSystemFont(name, chosen);
            if (chain->primary)
                m_lookups.remember(name, chosen);
        }
        return keepChain(key, name, std::move(chain));
    }

    FontChain* keepChain(const std::string& key, const std::string& name, std::unique_ptr<FontChain> chain)
    {
        if (!chain->primary) {
            // fontconfig had nothing usable for the name; its first fallback will do.
            listFallbacks(*chain);
            for (size_t i = 0; i < chain->fallbackFiles.size() && !chain->primary; ++i)
                chain->primary = openFace(chain->fallbackFiles[i]);
        }
        if (!chain->primary) {
            CCConsoleLog("no font found for \"%s\"", name.c_str());
            return nullptr;
        }
        FontChain* result = chain.get();
        m_chains[key] = std::move(chain);
        return result;
    }

    // The face that draws `code`: the primary face when it has the
    // character, else the first fallback that has it; null when none has it.
    FT_Face faceFor(FontChain& chain, uint32_t code)
    {
        if (FT_Get_Char_Index(chain.primary, code) != 0)
            return chain.primary;
        auto found = chain.chosen.find(code);
        if (found != chain.chosen.end())
            return found->second;
        listFallbacks(chain);
        FT_Face face = nullptr;
        for (size_t i = 0; i < chain.fallbackFiles.size() && !face; ++i) {
            FcCharSet* set = chain.fallbackCharsets[i];
            if (set && !FcCharSetHasChar(set, code))
                continue;
            FT_Face candidate = openFace(chain.fallbackFiles[i]);
            if (candidate && FT_IS_SCALABLE(candidate) && FT_Get_Char_Index(candidate, code) != 0)
                face = candidate;
        }
        chain.chosen[code] = face;
        return face;
    }

private:
    FontLibrary()
    {
        if (FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
            CCConsoleLog("FreeType could not start");
        }
    }

    ~FontLibrary()
    {
        if (m_preparing.joinable())
            m_preparing.join();
        if (m_preparingChains.joinable())
            m_preparingChains.join();
        m_chains.clear();
        for (auto& entry : m_faces)
            if (entry.second)
                FT_Done_Face(entry.second);
        if (m_library)
            FT_Done_FreeType(m_library);
    }

    FT_Face openFace(const FaceKey& key)
    {
        auto found = m_faces.find(key);
        if (found != m_faces.end())
            return found->second;
        FT_Face face = nullptr;
        if (FT_New_Face(m_library, key.path.c_str(), key.index, &face) != 0)
            face = nullptr;
        if (face && !FT_IS_SCALABLE(face)) {
            // Bitmap-only faces cannot be sized freely.
            FT_Done_Face(face);
            face = nullptr;
        }
        if (face)
            FT_Select_Charmap(face, FT_ENCODING_UNICODE);
        m_faces[key] = face;
        return face;
    }

    // A font file among the resources: the name as given, or, when it has
    // no font file extension, with one added. Empty when there is none.
    std::string resourceFile(const std::string& name)
    {
        if (name.empty())
            return std::string();
        static const char* const kSuffixes[] = {"", ".ttf", ".otf", ".ttc"};
        std::string lower = name.size() > 4 ? name.substr(name.size() - 4) : std::string();
        std::transform(lower.begin(), lower.end(), lower.begin(),
            [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        const bool named = lower == ".ttf" || lower == ".otf" || lower == ".ttc";
        for (const char* suffix : kSuffixes) {
            if (named && suffix[0] != '\0')
                break;
            std::string candidate = name + suffix;
            const char* path = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(candidate.c_str());
            // A relative name comes back as it was when the bundle lacks it;
            // a file that happens to sit in the working folder is not ours.
            if (path[0] != '/' && candidate == path)
                continue;
            if (isRegularFile(path) && openFace(FaceKey {path, 0}))
                return path;
        }
        return std::string();
    }

    // A PostScript name ("Helvetica-Bold") when an installed font carries it,
    // otherwise a family name; "Family-Style" also asks for the style.
    static FcPattern* patternForName(const std::string& name)
    {
        FcPattern* pattern = FcPatternCreate();
        if (!pattern)
            return nullptr;
        if (name.empty()) {
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        } else if (hasPostScriptName(name)) {
            FcPatternAddString(pattern, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
        } else {
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
            size_t dash = name.rfind('-');
            if (dash != std::string::npos && dash > 0 && dash + 1 < name.size()) {
                std::string family = name.substr(0, dash);
                std::string style = name.substr(dash + 1);
                FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
                FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
            }
        }
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        return pattern;
    }

    static bool hasPostScriptName(const std::string& name)
    {
        FcPattern* query = FcPatternCreate();
        if (!query)
            return false;
        FcPatternAddString(query, FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
        FcFontSet* set = objects ? FcFontList(nullptr, query, objects) : nullptr;
        bool found = set && set->nfont > 0;
        if (set)
            FcFontSetDestroy(set);
        if (objects)
            FcObjectSetDestroy(objects);
        FcPatternDestroy(query);
        return found;
    }

    FT_Face faceFromPattern(FcPattern* match, FaceKey& key)
    {
        FcChar8* file = nullptr;
        int index = 0;
        if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file)
            return nullptr;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        key = FaceKey {reinterpret_cast<const char*>(file), index};
        return openFace(key);
    }

    // fontconfig is started the first time a name is looked up in it.
    void startFontconfig()
    {
        if (!m_fontconfigReady) {
            FcInit();
            m_fontconfigReady = true;
        }
    }

    // fontconfig's best face for a system font name, and its file.
    FT_Face matchSystemFont(const std::string& name, FaceKey& chosen)
    {
        startFontconfig();
        FcPattern* pattern = patternForName(name);
        if (!pattern)
            return nullptr;
        FT_Face face = nullptr;
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            face = faceFromPattern(match, chosen);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        return face;
    }

    // Fills the chain's fallbacks, in fontconfig's order, once.
    void listFallbacks(FontChain& chain)
    {
        if (chain.fallbacksListed)
            return;
        chain.fallbacksListed = true;
        startFontconfig();
        if (FcPattern* pattern = patternForName(chain.fallbackName)) {
            collectFallbacks(chain, pattern);
            FcPatternDestroy(pattern);
        }
    }

    static void collectFallbacks(FontChain& chain, FcPattern* pattern)
    {
        FcResult result = FcResultNoMatch;
        FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result);
        if (!sorted)
            return;
        for (int i = 0; i < sorted->nfont; ++i) {
            FcChar8* file = nullptr;
            int index = 0;
            if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
                continue;
            FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &index);
            FcCharSet* set = nullptr;
            FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &set);
            chain.fallbackFiles.push_back(FaceKey {reinterpret_cast<const char*>(file), index});
            chain.fallbackCharsets.push_back(set ? FcCharSetCopy(set) : nullptr);
        }
        FcFontSetDestroy(sorted);
    }

public:
    // Sets the face's pixel size when it differs from the one last set
    // (under the mutex): a TrueType face runs its hinting program again on
    // every change of size.
    bool useSize(FT_Face face, int size)
    {
        auto found = m_sizes.find(face);
        if (found != m_sizes.end() && found->second == size)
            return true;
        if (FT_Set_Pixel_Sizes(face, 0, (FT_UInt)size) != 0) {
            m_sizes.erase(face);
            return false;
        }
        m_sizes[face] = size;
        return true;
    }

    // The face's ascent and descent at the size, in whole pixels (under the
    // mutex); false when the face cannot take that size.
    bool lineMetrics(FT_Face face, int size, int& ascent, int& descent)
    {
        const auto key = std::make_pair(face, size);
        auto found = m_lineMetrics.find(key);
        if (found == m_lineMetrics.end()) {
            if (!useSize(face, size))
                return false;
            const std::pair<int, int> metrics((int)((face->size->metrics.ascender + 63) >> 6),
                (int)((-face->size->metrics.descender + 63) >> 6));
            found = m_lineMetrics.emplace(key, metrics).first;
        }
        ascent = found->second.first;
        descent = found->second.second;
        return true;
    }

    // The glyph `index` of the face at the size, loaded and drawn the first
    // time it is asked for (under the mutex). Valid until the next call.
    const DrawnGlyph& glyph(FT_Face face, int size, FT_UInt index)
    {
        const GlyphKey key {face, size, index};
        auto found = m_glyphs.find(key);
        if (found != m_glyphs.end())
            return found->second;
        DrawnGlyph drawn;
        if (useSize(face, size) && FT_Load_Glyph(face, index, FT_LOAD_DEFAULT) == 0) {
            FT_GlyphSlot slot = face->glyph;
            const FT_Glyph_Metrics& m = slot->metrics;
            drawn.loaded = true;
            drawn.advance = (int)((slot->advance.x + 32) >> 6);
            if (m.width > 0) {
                drawn.inkLeft = (int)(m.horiBearingX >> 6);
                drawn.inkRight = (int)((m.horiBearingX + m.width + 63) >> 6);
            }
            if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0)
                takeCoverage(slot, drawn);
        }
        // Past the budget the kept glyphs are let go and kept afresh.
        if (m_glyphBytes > kGlyphBudget) {
            m_glyphs.clear();
            m_glyphBytes = 0;
        }
        m_glyphBytes += sizeof(DrawnGlyph) + drawn.coverage.size();
        return m_glyphs.emplace(key, std::move(drawn)).first->second;
    }

private:
    static constexpr size_t kGlyphBudget = size_t(8) << 20;

    // The rendered bitmap as one byte of coverage a pixel.
    static void takeCoverage(FT_GlyphSlot slot, DrawnGlyph& drawn)
    {
        const FT_Bitmap& bitmap = slot->bitmap;
        drawn.left = slot->bitmap_left;
        drawn.top = slot->bitmap_top;
        drawn.width = (int)bitmap.width;
        drawn.rows = (int)bitmap.rows;
        drawn.coverage.assign((size_t)bitmap.width * bitmap.rows, 0);
        for (unsigned row = 0; row < bitmap.rows; ++row) {
            const unsigned char* source = bitmap.buffer + (long)row * bitmap.pitch;
            unsigned char* target = drawn.coverage.data() + (size_t)row * bitmap.width;
            for (unsigned column = 0; column < bitmap.width; ++column)
                target[column] = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                    ? ((source[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0)
                    : source[column];
        }
    }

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

// ---------------------------------------------------------------------------
// Layout

// UTF-8 to code points; a byte that starts no well-formed sequence gives
// U+FFFD and the scan goes on at the next byte. Stops at a zero byte.
std::vector<uint32_t> decodeUtf8(const char* text)
{
    std::vector<uint32_t> codes;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        unsigned char lead = *p;
        int extra = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            codes.push_back(lead);
            ++p;
            continue;
        } else if (lead >= 0xC2 && lead <= 0xDF) {
            extra = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            extra = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            extra = 3;
            code = lead & 0x07;
        } else {
            codes.push_back(0xFFFD);
            ++p;
            continue;
        }
        int i = 1;
        for (; i <= extra; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                break;  // also stops at the terminating zero
            code = (code << 6) | (p[i] & 0x3F);
        }
        if (i <= extra) {
            codes.push_back(0xFFFD);
            p += i;
            continue;
        }
        static const uint32_t kMinimum[4] = {0, 0x80, 0x800, 0x10000};
        if (code < kMinimum[extra] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            code = 0xFFFD;
        codes.push_back(code);
        p += extra + 1;
    }
    return codes;
}

bool isSpace(uint32_t code)
{
    return code == ' ' || code == '\t' || code == 0x3000 || code == 0xA0;
}

// Scripts written without spaces may break between any two characters.
bool breaksAnywhere(uint32_t code)
{
    return (code >= 0x2E80 && code <= 0x9FFF) || (code >= 0xAC00 && code <= 0xD7AF) ||
        (code >= 0xF900 && code <= 0xFAFF) || (code >= 0xFF00 && code <= 0xFFEF) ||
        (code >= 0x20000 && code <= 0x3FFFF);
}

// A line may end between these two characters.
bool breaksBefore(uint32_t previous, uint32_t code)
{
    if (isSpace(code))
        return false;
    return isSpace(previous) || breaksAnywhere(code) || breaksAnywhere(previous);
}

struct Glyph {
    uint32_t code = 0;
    FT_Face face = nullptr;
    FT_UInt index = 0;
    int advance = 0;  // pixels
    int inkLeft = 0;  // from the pen
    int inkRight = 0;  // from the pen
};

struct Line {
    size_t begin = 0;  // glyph range
    size_t end = 0;
    int width = 0;  // pixels, trailing spaces not counted
};

struct Layout {
    std::vector<Glyph> glyphs;
    std::vector<Line> lines;
    int ascent = 0;
    int lineHeight = 0;
    int width = 0;
};

// Makes the line as tall as the face needs at the size; false when the face
// cannot take that size.
bool addMetrics(FontLibrary& fonts, FT_Face face, int size, int& ascent, int& descent)
{
    int faceAscent = 0, faceDescent = 0;
    if (!fonts.lineMetrics(face, size, faceAscent, faceDescent))
        return false;
    ascent = std::max(ascent, faceAscent);
    descent = std::max(descent, faceDescent);
    return true;
}

Glyph shapeGlyph(FontLibrary& fonts, FontChain& chain, uint32_t code, int size, int& ascent, int& descent)
{
    Glyph glyph;
    glyph.code = code;
    FT_Face face = fonts.faceFor(chain, code);
    if (!face)
        face = chain.primary;  // drawn as the primary font's missing-glyph box
    if (face != chain.primary && !addMetrics(fonts, face, size, ascent, descent))
        face = chain.primary;
    glyph.face = face;
    glyph.index = FT_Get_Char_Index(face, code);
    const DrawnGlyph& drawn = fonts.glyph(face, size, glyph.index);
    glyph.advance = drawn.advance;
    glyph.inkLeft = drawn.inkLeft;
    glyph.inkRight = drawn.inkRight;
    return glyph;
}

// Lines of the text, broken at line feeds and, within `maxWidth`, at spaces
// (or between characters of scripts without spaces, or anywhere inside a
// word too long for a line of its own). Every line takes at least one glyph.
void breakLines(Layout& layout, const std::vector<uint32_t>& codes, FontLibrary& fonts, FontChain& chain,
    int size, unsigned maxWidth)
{
    int ascent = 0, descent = 0;
    addMetrics(fonts, chain.primary, size, ascent, descent);

    // Extent of glyphs [begin, end) drawn from pen 0, trailing spaces left out.
    auto extent = [&](size_t begin, size_t end) {
        int pen = 0, right = 0;
        for (size_t i = begin; i < end; ++i) {
            const Glyph& g = layout.glyphs[i];
            if (!isSpace(g.code))
                right = std::max(right, std::max(pen + g.advance, pen + g.inkRight));
            pen += g.advance;
        }
        return right;
    };

    size_t lineBegin = 0;
    size_t lastBreak = SIZE_MAX;  // a line may end before this glyph
    auto finishLine = [&](size_t end) {
        int width = extent(lineBegin, end);
        if (width == 0) {
            // A line of spaces still takes their room, as far as the box allows.
            for (size_t i = lineBegin; i < end; ++i)
                width += layout.glyphs[i].advance;
            width = (int)std::min<unsigned>((unsigned)std::max(width, 0), maxWidth);
        }
        layout.lines.push_back(Line {lineBegin, end, width});
    };

    for (size_t c = 0; c < codes.size(); ++c) {
        uint32_t code = codes[c];
        if (code == '\r' && c + 1 < codes.size() && codes[c + 1] == '\n')
            continue;
        if (code == '\n' || code == '\r') {
            finishLine(layout.glyphs.size());
            lineBegin = layout.glyphs.size();
            lastBreak = SIZE_MAX;
            continue;
        }
        if (code < 0x20 && code != '\t')
            continue;
        Glyph glyph = shapeGlyph(fonts, chain, code == '\t' ? ' ' : code, size, ascent, descent);
        if (code == '\t') {
            glyph.code = '\t';
            glyph.advance *= 4;
        }
        size_t here = layout.glyphs.size();
        if (here > lineBegin && breaksBefore(layout.glyphs[here - 1].code, glyph.code))
            lastBreak = here;
        layout.glyphs.push_back(glyph);
        if (maxWidth == kLimitless || isSpace(glyph.code))
            continue;
        // Too wide: end the line at its last break, or inside a word that
        // does not fit a line of its own, until the rest fits.
        while (layout.glyphs.size() - lineBegin > 1 &&
            (unsigned)extent(lineBegin, layout.glyphs.size()) > maxWidth) {
            size_t cut;
            if (lastBreak != SIZE_MAX && lastBreak > lineBegin) {
                cut = lastBreak;
            } else {
                cut = lineBegin + 1;
                while (cut + 1 < layout.glyphs.size() && (unsigned)extent(lineBegin, cut + 1) <= maxWidth)
                    ++cut;
            }
            finishLine(cut);
            lineBegin = cut;
            lastBreak = SIZE_MAX;
            for (size_t i = cut + 1; i < layout.glyphs.size(); ++i)
                if (breaksBefore(layout.glyphs[i - 1].code, layout.glyphs[i].code))
                    lastBreak = i;
        }
    }
    finishLine(layout.glyphs.size());

    layout.ascent = ascent;
    layout.lineHeight = ascent + descent;
    for (const Line& line : layout.lines)
        layout.width = std::max(layout.width, line.width);
}

void drawGlyph(unsigned char* pixels, int width, int height, const DrawnGlyph& glyph, int left, int top)
{
    for (int row = 0; row < glyph.rows; ++row) {
        int y = top + row;
        if (y < 0 || y >= height)
            continue;
        const unsigned char* source = glyph.coverage.data() + (size_t)row * glyph.width;
        for (int column = 0; column < glyph.width; ++column) {
            int x = left + column;
            if (x < 0 || x >= width)
                continue;
            const unsigned coverage = source[column];
            if (!coverage)
                continue;
            unsigned char* p = pixels + ((size_t)y * width + x) * 4;
            unsigned alpha = p[3] + coverage - p[3] * coverage / 255;
            // White, premultiplied: every channel equals the alpha.
            p[0] = p[1] = p[2] = p[3] = (unsigned char)std::min(alpha, 255u);
        }
    }
}

}  // namespace

void CCImage::setFontLookupCache(const char* path)
{
    FontLibrary& fonts = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(fonts.mutex());
    fonts.setLookupCache(path ? path : "");
}

std::string CCImage::textFontIdentity(const char* fontName)
{
    FontLibrary& fonts = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(fonts.mutex());
    return fonts.identityOf(fontName);
}

void CCImage::prepareKeptFonts()
{
    FontLibrary& fonts = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(fonts.mutex());
    fonts.prepareKeptFaces();
}

void CCImage::prepareKeptFontFallbacks()
{
    FontLibrary& fonts = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(fonts.mutex());
    fonts.prepareKeptChains();
}

bool CCImage::initWithText(
    const char* text, int width, int height, ETextAlign alignment, const char* fontName, int fontSize)
{
    if (!text)
        return false;
    int size = fontSize > 0 ? std::min(fontSize, kMaxFontSize) : kDefaultFontSize;
    unsigned requestedWidth = width > 0 ? (unsigned)width : 0;
    unsigned requestedHeight = height > 0 ? (unsigned)height : 0;

    FontLibrary& fonts = FontLibrary::shared();
    std::lock_guard<std::mutex> lock(fonts.mutex());
    FontChain* chain = fonts.chainFor(fontName);
    int primaryAscent = 0, primaryDescent = 0;
    if (!chain || !fonts.lineMetrics(chain->primary, size, primaryAscent, primaryDescent))
        return false;

    Layout layout;
    breakLines(layout, decodeUtf8(text), fonts, *chain, size, requestedWidth ? requestedWidth : kLimitless);

    // Measured size, constrained to the requested box.
    bool empty = layout.glyphs.empty();
    unsigned measuredWidth = empty ? 0 : (unsigned)std::max(layout.width, 0);
    unsigned long totalHeight =
        empty ? 0 : (unsigned long)layout.lines.size() * (unsigned long)layout.lineHeight;
    unsigned measuredHeight =
        (unsigned)std::min<unsigned long>(totalHeight, requestedHeight ? requestedHeight : kLimitless);

    int vertical = (alignment >> 4) & 0x0f;
    int horizontal = alignment & 0x0f;
    int offsetY = 0;
    if (requestedHeight > measuredHeight) {
        if (vertical == 3)
            offsetY = (int)((requestedHeight - measuredHeight) * 0.5f);
        else if (vertical != 1)
            offsetY = (int)(requestedHeight - measuredHeight);
    }

    unsigned long bitmapWidth = (requestedWidth > measuredWidth) ? requestedWidth : measuredWidth;
    unsigned long bitmapHeight = (requestedHeight > measuredHeight) ? requestedHeight : measuredHeight;
    if (bitmapWidth == 0 || bitmapHeight == 0)
        return false;  // nothing to draw into
    if (bitmapWidth > kMaxTextSide || bitmapHeight > kMaxTextSide ||
        bitmapWidth * bitmapHeight * 4 > kMaxTextPixelBytes) {
        CCConsoleLog("text of %lux%lu pixels is too large to render", bitmapWidth, bitmapHeight);
        return false;
    }

    unsigned char* pixels = new (std::nothrow) unsigned char[bitmapWidth * bitmapHeight * 4];
    if (!pixels)
        return false;
    std::memset(pixels, 0, bitmapWidth * bitmapHeight * 4);

    const int w = (int)bitmapWidth, h = (int)bitmapHeight;
    for (size_t n = 0; n < layout.lines.size(); ++n) {
        const Line& line = layout.lines[n];
        long lineTop = offsetY + (long)n * layout.lineHeight;
        if (lineTop >= h)
            break;
        int x = 0;
        if (horizontal == 3)
            x = (w - line.width) / 2;
        else if (horizontal == 2)
            x = w - line.width;
        int baseline = (int)lineTop + layout.ascent;
        for (size_t i = line.begin; i < line.end; ++i) {
            const Glyph& g = layout.glyphs[i];
            if (!isSpace(g.code) && g.face) {
                const DrawnGlyph& drawn = fonts.glyph(g.face, size, g.index);
                if (drawn.loaded)
                    drawGlyph(pixels, w, h, drawn, x + drawn.left, baseline - drawn.top);
            }
            x += g.advance;
        }
    }

    adoptPixels(pixels, (unsigned short)bitmapWidth, (unsigned short)bitmapHeight, true);
    return true;
}

}  // namespace engine
