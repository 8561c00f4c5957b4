// The text drawing's fonts: fontconfig's choices kept between runs, the
// faces opened (a resource file, else the system font and its fallbacks),
// the kept faces and chains readied on threads of their own, and the glyphs
// drawn, each once a face and size.
#include "engine/platform/TextFonts.h"

#include "engine/base/CCCommon.h"
#include "engine/base/ccHash.h"
#include "engine/platform/CCFileUtils.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace engine {
namespace text_fonts {

namespace {

// A character the game's texts are full of, drawn ahead to ready its face.
constexpr uint32_t kWarmCharacter = 0x4E00;

// `S_ISREG` turns away folders, and `stat` follows links, so a link to a font file counts. A null
// path gives false before `stat` sees it.
bool isRegularFile(const char* path)
{
    struct stat info;
    return path && stat(path, &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

// Replaces whatever was held before with the list stored at `path`. The path is kept even when the
// file cannot be read or is refused, so that the next `remember` writes a fresh list there.
void FontLookupCache::open(const std::string& path)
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
    // The cap is tested before each append, so the text may pass `kMaxBytes` by less than one
    // buffer. A line cut by the cap has no newline and is dropped like any other unfinished one.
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
        // The first line is the header and the stamp. When either differs nothing is loaded, and
        // each name goes through fontconfig again.
        if (first) {
            first = false;
            if (fields.size() != 2 || fields[0] != kHeader || fields[1] != stamp())
                return;  // written under another font configuration
            continue;
        }
        // An entry is name, path, face index, size and modification time, separated by tabs. A
        // line with another number of fields is skipped alone; the lines after it still count.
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

// An entry holds only while its font file has the size and modification time noted with it, so a
// replaced or deleted font counts as not found. `face` is written only on success.
bool FontLookupCache::find(const std::string& name, FaceKey& face) const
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

std::map<std::string, FaceKey> FontLookupCache::unchangedEntries() const
{
    std::map<std::string, FaceKey> unchanged;
    for (const auto& item : m_entries) {
        FaceKey face;
        if (find(item.first, face))
            unchanged.emplace(item.first, face);
    }
    return unchanged;
}

// Notes the file's present size and time with the choice, then writes the whole list anew under
// the present stamp. Does nothing when no path is set, when the file cannot be examined, or when a
// text cannot be stored; the empty name is one of those, so the default font is matched afresh in
// each run.
void FontLookupCache::remember(const std::string& name, const FaceKey& face)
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
        text += item.first + "\t" + item.second.face.path + "\t" + std::to_string(item.second.face.index) +
            "\t" + std::to_string(item.second.size) + "\t" + std::to_string(item.second.mtime) + "\n";
    CCFileUtils::writeFileAtomically(m_path, text.data(), text.size());
}

// Tabs part the fields and newlines end the entries, so a text holding one would break the list
// when read back.
bool FontLookupCache::storable(const std::string& text)
{
    return !text.empty() && text.find_first_of("\t\n\r") == std::string::npos;
}

// Empty fields are kept: "a\t\tb" gives three, and an empty line gives one empty field. The field
// counts checked in `open` depend on this.
std::vector<std::string> FontLookupCache::split(const std::string& line)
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

// The modification time is in nanoseconds: 5 s and 7 ns give 5000000007. On failure both outputs
// stay as the caller set them.
bool FontLookupCache::fileTimes(const std::string& path, long long& size, long long& mtime)
{
    struct stat info;
    if (stat(path.c_str(), &info) != 0)
        return false;
    size = static_cast<long long>(info.st_size);
    mtime = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
    return true;
}

// Hashes the places where fontconfig finds its settings, fonts and caches, each with its
// modification time, into 16 hex digits. A font installed into one of these folders, or an
// environment variable pointing elsewhere, thus makes the stored list stale. Changes deeper inside
// a subfolder do not alter the time of the folder above it.
std::string FontLookupCache::stamp()
{
    std::vector<std::string> places = {"/etc/fonts/fonts.conf", "/etc/fonts/conf.d", "/etc/fonts/local.conf",
        "/usr/share/fonts", "/usr/local/share/fonts", "/var/cache/fontconfig"};
    const char* home = std::getenv("HOME");
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    const char* cacheHome = std::getenv("XDG_CACHE_HOME");
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const std::string homeDir = home ? home : "";
    places.push_back(
        (configHome && *configHome ? std::string(configHome) : homeDir + "/.config") + "/fontconfig");
    places.push_back(
        (cacheHome && *cacheHome ? std::string(cacheHome) : homeDir + "/.cache") + "/fontconfig");
    places.push_back((dataHome && *dataHome ? std::string(dataHome) : homeDir + "/.local/share") + "/fonts");
    places.push_back(homeDir + "/.fonts");
    if (const char* file = std::getenv("FONTCONFIG_FILE"))
        places.push_back(file);
    if (const char* path = std::getenv("FONTCONFIG_PATH"))
        places.push_back(path);
    uint64_t hash = kHashStart;
    for (const std::string& place : places) {
        long long size = 0, mtime = 0;
        // A place that does not exist keeps the time 0, so its later appearance changes the stamp
        // too.
        fileTimes(place, size, mtime);
        hash = ccHashText(ccHashText(hash, place.c_str()), std::to_string(mtime).c_str());
    }
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

FontLibrary& FontLibrary::shared()
{
    static FontLibrary library;
    return library;
}

// A finished thread stays joinable until it is joined, which happens only in the destructor, so
// the thread starts at most once. A call that finds no faces starts nothing, and a later one may
// try again.
void FontLibrary::prepareKeptFaces()
{
    if (!m_library || m_preparing.joinable())
        return;
    // Each face once, though several names may keep it.
    std::set<FaceKey> faces;
    for (const auto& entry : m_lookups.unchangedEntries())
        faces.insert(entry.second);
    if (faces.empty())
        return;
    // The lock is taken anew for each face, so text drawing can get in between two of them. The
    // faces land in `m_faces`, where `systemChain` finds them without touching the disk. Capturing
    // `this` is sound because the destructor joins the thread before the maps go.
    m_preparing = std::thread([this, faces = std::move(faces)] {
        for (const FaceKey& face : faces) {
            std::lock_guard<std::mutex> lock(m_mutex);
            openFace(face);
        }
    });
}

// Goes further than `prepareKeptFaces`: it builds the chain of each kept name and draws one
// character through it. Fallbacks are ranked only when the primary face lacks that character, as
// `faceFor` decides.
void FontLibrary::prepareKeptChains()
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

// Takes no lock itself, while the preparing threads change the same maps under `m_mutex`, so the
// caller must hold it once they may run. The chain stays owned by `m_chains`; null means that no
// usable font was found.
FontChain* FontLibrary::chainFor(const char* fontName)
{
    if (!m_library)
        return nullptr;
    std::string name = fontName ? fontName : "";
    // The resources are asked every time: a font file may arrive later.
    std::string file = resourceFile(name);
    if (file.empty())
        return systemChain(name);
    // The prefixes "file:" and "name:" keep a resource file and a system font of the same name
    // apart in one map.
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

// Answers with the same key under which `chainFor` files its chain. Once a resource file for the
// name arrives, the answer turns from "name:X" into "file:" and its path, which tells callers that
// pictures drawn before are out of date. `resourceFile` may open a face, so this needs the same
// lock as `chainFor`.
std::string FontLibrary::identityOf(const char* fontName)
{
    const std::string name = fontName ? fontName : "";
    const std::string file = m_library ? resourceFile(name) : std::string();
    return file.empty() ? "name:" + name : "file:" + file;
}

// A kept choice that still holds is opened directly, and fontconfig need not start for it. When
// there is none, or its file does not open, fontconfig chooses and the choice is remembered.
FontChain* FontLibrary::systemChain(const std::string& name)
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

// Files the chain only once it has a primary face, which `faceFor` relies on without checking. A
// name without any font is not filed, so the next request looks again.
FontChain* FontLibrary::keepChain(
    const std::string& key, const std::string& name, std::unique_ptr<FontChain> chain)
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

// Tries the primary face, then the answer noted for this character, then the fallbacks in
// fontconfig's order. Null means that no face has the character; that is noted in `chosen` too, so
// the search runs once a character and chain.
FT_Face FontLibrary::faceFor(FontChain& chain, uint32_t code)
{
    if (FT_Get_Char_Index(chain.primary, code) != 0)
        return chain.primary;
    auto found = chain.chosen.find(code);
    if (found != chain.chosen.end())
        return found->second;
    listFallbacks(chain);
    FT_Face face = nullptr;
    for (size_t i = 0; i < chain.fallbackFiles.size() && !face; ++i) {
        // The character set fontconfig reported rules a font out without opening its file. A font
        // without a reported set has to be opened to find out.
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

FontLibrary::FontLibrary()
{
    if (FT_Init_FreeType(&m_library) != 0) {
        m_library = nullptr;
        CCConsoleLog("FreeType could not start");
    }
}

// The order matters: the threads use the maps and the library, so they are joined first, and every
// face must be released before the library that made it.
FontLibrary::~FontLibrary()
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

// Opens each file and index once; the faces stay open until the library is destroyed, so callers
// must not release them. A failure is kept as null and not tried again, even if the file changes
// later.
FT_Face FontLibrary::openFace(const FaceKey& key)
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
    // Characters are looked up by their Unicode code in `faceFor`, so the face's character map has
    // to be the Unicode one.
    if (face)
        FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    m_faces[key] = face;
    return face;
}

// "Foo" is tried as it stands, then as "Foo.ttf", "Foo.otf" and "Foo.ttc"; "Foo.TTF" already names
// a font file and is tried only as it stands. Empty when nothing fits.
std::string FontLibrary::resourceFile(const std::string& name)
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
        // The file check comes first because `openFace` keeps failures: a path asked for before
        // its file arrived would otherwise stay unusable.
        if (isRegularFile(path) && openFace(FaceKey {path, 0}))
            return path;
    }
    return std::string();
}

// The caller owns the pattern and must have called `startFontconfig`. Families are added in order
// of preference: "Foo-Bold", unless it is an installed PostScript name, asks for the family
// "Foo-Bold", then "Foo" with the style "Bold", then "sans-serif".
FcPattern* FontLibrary::patternForName(const std::string& name)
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
        // Splits at the last dash, and only with text on both sides: "A-B-Bold" gives "A-B" and
        // "Bold", while "-Bold" and "Foo-" stay whole.
        if (dash != std::string::npos && dash > 0 && dash + 1 < name.size()) {
            std::string family = name.substr(0, dash);
            std::string style = name.substr(dash + 1);
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
            FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(style.c_str()));
        }
    }
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    // Fontconfig expects both substitutions, in this order, before a pattern is matched or sorted.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

// Uses a listing because it returns only fonts that carry the name, whereas a match settles for
// the nearest font and could not tell whether the name exists.
bool FontLibrary::hasPostScriptName(const std::string& name)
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

FT_Face FontLibrary::faceFromPattern(FcPattern* match, FaceKey& key)
{
    FcChar8* file = nullptr;
    int index = 0;
    if (FcPatternGetString(match, FC_FILE, 0, &file) != FcResultMatch || !file)
        return nullptr;
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    // The file name belongs to `match`, which the caller destroys, so it is copied into the key.
    // The index stays 0 when the pattern has none.
    key = FaceKey {reinterpret_cast<const char*>(file), index};
    return openFace(key);
}

void FontLibrary::startFontconfig()
{
    if (!m_fontconfigReady) {
        FcInit();
        m_fontconfigReady = true;
    }
}

// Fontconfig answers with the nearest font, so the face may be of another family than the one
// asked for. `chosen` is meaningful only when a face is returned.
FT_Face FontLibrary::matchSystemFont(const std::string& name, FaceKey& chosen)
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

void FontLibrary::listFallbacks(FontChain& chain)
{
    if (chain.fallbacksListed)
        return;
    // Set before the work, so a listing that fails is not repeated for each missing character; the
    // chain then simply has no fallbacks.
    chain.fallbacksListed = true;
    startFontconfig();
    if (FcPattern* pattern = patternForName(chain.fallbackName)) {
        collectFallbacks(chain, pattern);
        FcPatternDestroy(pattern);
    }
}

void FontLibrary::collectFallbacks(FontChain& chain, FcPattern* pattern)
{
    FcResult result = FcResultNoMatch;
    // `FcTrue` leaves out fonts that add no characters to those ranked before them, which keeps
    // the list short.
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
        // The two lists run in parallel, one entry each for a font, so they must grow together.
        // The character set is owned by `sorted`, destroyed below; `FcCharSetCopy` takes a
        // reference that outlives it.
        chain.fallbackFiles.push_back(FaceKey {reinterpret_cast<const char*>(file), index});
        chain.fallbackCharsets.push_back(set ? FcCharSetCopy(set) : nullptr);
    }
    FcFontSetDestroy(sorted);
}

// A face has one current size, shared by everything that uses it, so this must come before its
// metrics are read or a glyph is loaded. After a failure the noted size is forgotten, and the next
// call sets it again.
bool FontLibrary::useSize(FT_Face face, int size)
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

// On failure `ascent` and `descent` stay untouched and nothing is kept.
bool FontLibrary::lineMetrics(FT_Face face, int size, int& ascent, int& descent)
{
    const auto key = std::make_pair(face, size);
    auto found = m_lineMetrics.find(key);
    if (found == m_lineMetrics.end()) {
        if (!useSize(face, size))
            return false;
        // FreeType measures in 64ths of a pixel; adding 63 before the shift rounds up, so that no
        // line is cut. An ascender of 1000 gives 1063 >> 6 = 16 pixels. The descender is negative
        // below the baseline: -250 gives 313 >> 6 = 4.
        const std::pair<int, int> metrics((int)((face->size->metrics.ascender + 63) >> 6),
            (int)((-face->size->metrics.descender + 63) >> 6));
        found = m_lineMetrics.emplace(key, metrics).first;
    }
    ascent = found->second.first;
    descent = found->second.second;
    return true;
}

// Draws a glyph on first use and keeps it, failures included. A later call may empty the map, so
// the returned reference must not be held across another call.
const DrawnGlyph& FontLibrary::glyph(FT_Face face, int size, FT_UInt index)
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
        // Adding 32 rounds to the nearest pixel: an advance of 625 gives 657 >> 6 = 10.
        drawn.advance = (int)((slot->advance.x + 32) >> 6);
        if (m.width > 0) {
            // The ink edges are rounded outwards, left down and right up. With a bearing of -10
            // and a width of 500, the left edge is -1 and the right edge is 553 >> 6 = 8. A glyph
            // without ink, such as a space, skips this.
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
    // Counted after the budget check, so the newest glyph is always kept and the total may pass
    // the budget by that one glyph.
    m_glyphBytes += sizeof(DrawnGlyph) + drawn.coverage.size();
    return m_glyphs.emplace(key, std::move(drawn)).first->second;
}

// Copies the bitmap out because the slot is reused by the face's next glyph. Rows are packed to
// exactly `width` bytes, while FreeType's rows lie `pitch` bytes apart and may be padded.
void FontLibrary::takeCoverage(FT_GlyphSlot slot, DrawnGlyph& drawn)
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
        // One-bit bitmaps hold eight pixels a byte, leftmost in the highest bit: column 10 is read
        // from byte 1 with the mask 0x80 >> 2 = 0x20 and becomes 0 or 255. Other bitmaps are taken
        // as one byte of coverage a pixel.
        for (unsigned column = 0; column < bitmap.width; ++column)
            target[column] = bitmap.pixel_mode == FT_PIXEL_MODE_MONO
                ? ((source[column >> 3] & (0x80 >> (column & 7))) ? 255 : 0)
                : source[column];
    }
}

}  // namespace text_fonts
}  // namespace engine
