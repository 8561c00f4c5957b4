/*
 * Draws a set of characters into one page picture with a descriptor of where each glyph lies, and
 * turns font sizes into file names and back. drawBitmapFont holds the mutex of the shared Faces
 * while it finds a face for each character, renders the glyph and outlines it. Then pack chooses
 * the page width and the places, and the descriptor and the page are filled from the same two
 * parallel lists. The opened faces outlive a call, so the pixel size and the glyph slot in them
 * are state that calls share.
 */
#include "tools/content/BitmapFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <mutex>

namespace content {

const char kBitmapFontFamily[] = "Noto Sans CJK SC";

namespace {

// bitmapFontName and bitmapFontSize both build on these two, which keeps writing and reading a
// name in step.
const char kPrefix[] = "fonts/label_";
const char kSuffix[] = ".fnt";
const fixtures::Rgba kOutline = {32, 22, 12, 255};
const int kSpacing = 1;  // between glyphs on the page

// The faces fontconfig ranks for the family, best first, each opened when a
// character first needs it. Made once for the run.
class Faces {
public:
    static Faces& shared()
    {
        // A local static is made on the first call, and the language makes that safe when threads
        // arrive together.
        static Faces faces;
        return faces;
    }

    // To be asked before faceFor: when FreeType does not start, the constructor returns early and
    // leaves no candidates either.
    bool ready(std::string* error) const
    {
        if (!m_library || m_candidates.empty()) {
            *error = std::string("no font for \"") + kBitmapFontFamily + "\" (fontconfig finds none)";
            return false;
        }
        return true;
    }

    // The face that draws `code` and its glyph index; null when none does.
    FT_Face faceFor(char32_t code, FT_UInt* index)
    {
        for (Candidate& candidate : m_candidates) {
            // The character set rules a file out without opening it. A candidate that came without
            // one is opened and asked directly.
            if (candidate.charset && !FcCharSetHasChar(candidate.charset, code))
                continue;
            if (!candidate.opened) {
                // Set before the attempt, so a file that does not open is tried once and not again
                // for each character.
                candidate.opened = true;
                if (FT_New_Face(m_library, candidate.file.c_str(), candidate.index, &candidate.face) != 0)
                    candidate.face = nullptr;
                // Faces holding only fixed-size pictures are dropped, since a font may be asked
                // for at sizes they do not have.
                if (candidate.face && !FT_IS_SCALABLE(candidate.face)) {
                    FT_Done_Face(candidate.face);
                    candidate.face = nullptr;
                }
                if (candidate.face)
                    FT_Select_Charmap(candidate.face, FT_ENCODING_UNICODE);
            }
            if (!candidate.face)
                continue;
            *index = FT_Get_Char_Index(candidate.face, code);
            // FreeType returns index 0 for a character the face lacks, so the search goes on to
            // the next candidate.
            if (*index != 0)
                return candidate.face;
        }
        return nullptr;
    }

    // The first face, whose line metrics every glyph sits on.
    // The face of the family's own CJK characters, whose line metrics
    // every glyph sits on.
    FT_Face primary()
    {
        // Only the face matters here; the index is dropped. A digit stands in when no candidate
        // draws the CJK character.
        FT_UInt index = 0;
        FT_Face face = faceFor(U'字', &index);
        return face ? face : faceFor(U'0', &index);
    }

    // The methods do not lock it themselves: the caller holds it for as long as it uses a face
    // they returned.
    std::mutex mutex;

private:
    struct Candidate {
        std::string file;
        int index = 0;
        FcCharSet* charset = nullptr;  // owned copy
        bool opened = false;
        FT_Face face = nullptr;
    };

    Faces()
    {
        if (FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
            return;
        }
        FcInit();
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(kBitmapFontFamily));
        FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_BOLD);
        // fontconfig wants both substitutions done before a sort, or the pattern lacks the
        // configured aliases and defaults.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        // FcTrue trims the list, leaving out fonts that add no character to those ranked before
        // them.
        if (FcFontSet* sorted = FcFontSort(nullptr, pattern, FcTrue, nullptr, &result)) {
            for (int i = 0; i < sorted->nfont; ++i) {
                FcChar8* file = nullptr;
                if (FcPatternGetString(sorted->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file)
                    continue;
                Candidate candidate;
                candidate.file = reinterpret_cast<const char*>(file);
                FcPatternGetInteger(sorted->fonts[i], FC_INDEX, 0, &candidate.index);
                FcCharSet* charset = nullptr;
                // The set found here belongs to the pattern, which goes with the list below; the
                // copy holds its own reference.
                if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) == FcResultMatch &&
                    charset)
                    candidate.charset = FcCharSetCopy(charset);
                // Candidate has no destructor, so copies made here and when the vector grows share
                // pointers that ~Faces alone releases.
                m_candidates.push_back(candidate);
            }
            FcFontSetDestroy(sorted);
        }
        FcPatternDestroy(pattern);
    }

    ~Faces()
    {
        // The faces go before the library, because FT_Done_FreeType frees the faces still open and
        // closing them afterwards would touch freed memory.
        for (Candidate& candidate : m_candidates) {
            if (candidate.face)
                FT_Done_Face(candidate.face);
            if (candidate.charset)
                FcCharSetDestroy(candidate.charset);
        }
        if (m_library)
            FT_Done_FreeType(m_library);
    }

    FT_Library m_library = nullptr;
    std::vector<Candidate> m_candidates;
};

// One glyph drawn with its outline: the picture and where it sits.
struct Glyph {
    char32_t code = 0;
    fixtures::Image image;
    int left = 0, top = 0;  // from the pen and the baseline, outline included
    int advance = 0;
};

// White fill over the fill's alpha widened by `radius` pixels in the
// outline colour.
fixtures::Image outlined(const FT_Bitmap& bitmap, int radius)
{
    const int width = static_cast<int>(bitmap.width), height = static_cast<int>(bitmap.rows);
    // The outline needs `radius` more pixels on each side: a 10 x 14 glyph with radius 2 becomes
    // 14 x 18.
    const int outWidth = width + 2 * radius, outHeight = height + 2 * radius;
    std::vector<int> fill(static_cast<size_t>(outWidth) * outHeight, 0);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            fill[(y + radius) * outWidth + x + radius] = bitmap.buffer[y * bitmap.pitch + x];
    fixtures::Image image = fixtures::Image::solid(outWidth, outHeight, {0, 0, 0, 0});
    for (int y = 0; y < outHeight; ++y) {
        for (int x = 0; x < outWidth; ++x) {
            int edge = 0;
            for (int dy = -radius; dy <= radius; ++dy) {
                for (int dx = -radius; dx <= radius; ++dx) {
                    const int sx = x + dx, sy = y + dy;
                    // The extra `radius` rounds the disc out. Radius 1 admits sums up to 2, so
                    // diagonal neighbours count; radius 2 admits up to 6, so (2, 1) counts and (2,
                    // 2) does not.
                    if (dx * dx + dy * dy > radius * radius + radius || sx < 0 || sy < 0 || sx >= outWidth ||
                        sy >= outHeight)
                        continue;
                    // The strongest fill within reach becomes the outline's alpha. The pixel
                    // itself is within reach, so edge is at least a.
                    edge = std::max(edge, fill[sy * outWidth + sx]);
                }
            }
            const int a = fill[y * outWidth + x];
            const int alpha = a + edge * (255 - a) / 255;
            // Leaves the pixel clear and keeps the division by alpha below from dividing by zero.
            if (alpha == 0)
                continue;
            // The fill over the outline, unpremultiplied.
            auto channel = [&](int outline) {
                // Scaled by 255, so dividing by alpha gives the plain colour: a = 100, edge = 255
                // and outline 32 give 25500 + 4960 = 30460, and over alpha 255 that is 119. The
                // limit of 255 is needed because alpha is rounded down: a = 1 and edge = 1 give
                // 286 over 1.
                const int premultiplied = 255 * a + outline * edge * (255 - a) / 255;
                return static_cast<std::uint8_t>(std::min(255, premultiplied / alpha));
            };
            image.set(x, y,
                {channel(kOutline.r), channel(kOutline.g), channel(kOutline.b),
                    static_cast<std::uint8_t>(alpha)});
        }
    }
    return image;
}

// Places the glyphs in rows, tallest first, on a page `side` pixels square;
// false when they do not fit. `height` receives the height the rows take.
bool pack(std::vector<Glyph>& glyphs, int side, std::vector<std::pair<int, int>>* places, int* height)
{
    // Indices are sorted and not the glyphs, so that places[i] still belongs to glyphs[i].
    std::vector<size_t> order(glyphs.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    // Stable, so glyphs of equal height keep their character order and the same input gives the
    // same page.
    std::stable_sort(order.begin(), order.end(),
        [&](size_t a, size_t b) { return glyphs[a].image.height > glyphs[b].image.height; });
    places->assign(glyphs.size(), {0, 0});
    int x = 0, y = 0, rowHeight = 0;
    for (size_t i : order) {
        const fixtures::Image& image = glyphs[i].image;
        // A glyph without a picture, such as a space, takes no room and keeps the place (0, 0).
        if (image.width == 0 || image.height == 0)
            continue;
        // On a page 256 wide, a glyph of 20 at x = 240 would end at 260, so it opens a new row one
        // pixel below the tallest glyph of the last.
        if (x + image.width > side) {
            x = 0;
            y += rowHeight + kSpacing;
            rowHeight = 0;
        }
        if (image.width > side || y + image.height > side)
            return false;
        (*places)[i] = {x, y};
        x += image.width + kSpacing;
        rowHeight = std::max(rowHeight, image.height);
    }
    *height = y + rowHeight;
    return true;
}

}  // namespace

std::string bitmapFontName(int size)
{
    return kPrefix + std::to_string(size) + kSuffix;
}

int bitmapFontSize(const std::string& fntName)
{
    const std::string prefix = kPrefix, suffix = kSuffix;
    // The `<=` asks for at least one character between prefix and suffix, so digits[0] below
    // exists.
    if (fntName.size() <= prefix.size() + suffix.size() || fntName.compare(0, prefix.size(), prefix) != 0 ||
        fntName.compare(fntName.size() - suffix.size(), suffix.size(), suffix) != 0)
        return 0;
    const std::string digits = fntName.substr(prefix.size(), fntName.size() - prefix.size() - suffix.size());
    // Three digits cannot overflow stoi, and refusing a leading zero leaves each size a single
    // name: "fonts/label_24.fnt" gives 24, "fonts/label_024.fnt" gives 0.
    if (digits.size() > 3 || digits[0] == '0' ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 0;
    const int size = std::stoi(digits);
    return size >= kSmallestBitmapFont && size <= kLargestBitmapFont ? size : 0;
}

void addCharacters(const std::string& utf8, std::set<char32_t>* characters)
{
    size_t i = 0;
    while (i < utf8.size()) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        int length = lead < 0x80  ? 1
            : (lead >> 5) == 0x6  ? 2
            : (lead >> 4) == 0xE  ? 3
            : (lead >> 3) == 0x1E ? 4
                                  : 0;
        // A stray continuation byte, or a sequence cut off by the end of the text, costs one byte.
        if (length == 0 || i + length > utf8.size()) {
            ++i;
            continue;
        }
        // The mask keeps the lead byte's payload. For E5 AD 97 it is 0x0F, leaving 5; the next
        // bytes add 0x2D and 0x17, which makes 0x5B57.
        char32_t code = length == 1 ? lead : lead & (0x7F >> length);
        bool good = true;
        for (int k = 1; k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
            good = good && (next & 0xC0) == 0x80;
            code = (code << 6) | (next & 0x3F);
        }
        // After a bad sequence only the lead byte is skipped, so a good character that starts
        // inside it is still found.
        i += good ? length : 1;
        if (good && code >= 0x20 && code != 0x7F && !(code >= 0x80 && code < 0xA0) && code <= 0xFFFF)
            characters->insert(code);
    }
}

bool drawBitmapFont(int size, const std::set<char32_t>& characters, const std::string& pageFile,
    DrawnFont* font, std::string* error)
{
    Faces& faces = Faces::shared();
    // Held to the end, because setting a size or loading a glyph changes a face that other calls
    // use too.
    std::lock_guard<std::mutex> lock(faces.mutex);
    if (!faces.ready(error))
        return false;
    FT_Face primary = faces.primary();
    if (!primary || FT_Set_Pixel_Sizes(primary, 0, static_cast<FT_UInt>(size)) != 0) {
        *error = std::string("the face of \"") + kBitmapFontFamily + "\" does not open at " +
            std::to_string(size) + " pixels";
        return false;
    }
    const int radius = size >= 20 ? 2 : 1;
    // FreeType gives these metrics in 64ths of a pixel, with the descender negative below the
    // baseline; both are rounded up so that lines do not clip.
    const int ascent = static_cast<int>(std::ceil(primary->size->metrics.ascender / 64.0));
    const int descent = static_cast<int>(std::ceil(-primary->size->metrics.descender / 64.0));

    std::vector<Glyph> glyphs;
    font->missing.clear();
    for (char32_t code : characters) {
        FT_UInt index = 0;
        FT_Face face = faces.faceFor(code, &index);
        // The size is set for each character, since its face may be a fallback or still carry the
        // size of an earlier call.
        if (!face || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0 ||
            FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) {
            font->missing.push_back(code);
            continue;
        }
        const FT_GlyphSlot slot = face->glyph;
        const bool inked = slot->bitmap.width > 0 && slot->bitmap.rows > 0;
        // outlined() reads one byte of coverage per pixel, so a glyph in another pixel format
        // counts as missing.
        if (inked && slot->bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
            font->missing.push_back(code);
            continue;
        }
        Glyph glyph;
        glyph.code = code;
        glyph.advance = static_cast<int>(std::lround(slot->advance.x / 64.0));
        if (inked) {
            // The slot's bitmap is overwritten by the next glyph loaded from this face, so its
            // pixels are taken now.
            glyph.image = outlined(slot->bitmap, radius);
            glyph.left = slot->bitmap_left - radius;
            glyph.top = slot->bitmap_top + radius;
        }
        // A glyph without ink is kept as well, for its advance.
        glyphs.push_back(std::move(glyph));
    }

    std::vector<std::pair<int, int>> places;
    int side = 256, used = 0;
    // Each failed try starts afresh on a page twice as wide and high.
    while (!pack(glyphs, side, &places, &used)) {
        side *= 2;
        if (side > 2048) {
            *error = std::to_string(glyphs.size()) + " glyphs at " + std::to_string(size) +
                " pixels do not fit a page of 2048 x 2048";
            return false;
        }
    }

    fixtures::FntFont& descriptor = font->descriptor;
    descriptor = fixtures::FntFont();
    descriptor.face = kBitmapFontFamily;
    descriptor.size = size;
    // The outline adds `radius` above and below the face's own line, so the baseline moves down by
    // the same amount.
    descriptor.lineHeight = ascent + descent + 2 * radius;
    descriptor.base = ascent + radius;
    // Rows the glyphs leave empty are cut off, down to a power of two.
    int pageHeight = side;
    // With side 512 and 200 rows used, 512 halves to 256 and stops there, as 128 would cut glyphs
    // off. It does not go below 64.
    while (pageHeight / 2 >= used && pageHeight > 64)
        pageHeight /= 2;
    descriptor.scaleW = side;
    descriptor.scaleH = pageHeight;
    descriptor.page = pageFile;
    font->page = fixtures::Image::solid(side, pageHeight, {0, 0, 0, 0});
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const Glyph& glyph = glyphs[i];
        fixtures::FntChar definition;
        definition.id = static_cast<unsigned>(glyph.code);
        definition.x = places[i].first;
        definition.y = places[i].second;
        definition.width = glyph.image.width;
        definition.height = glyph.image.height;
        definition.xoffset = glyph.left;
        // Turns a height above the baseline into a distance from the line's top: base 22 and top
        // 17 give 5.
        definition.yoffset = descriptor.base - glyph.top;
        definition.xadvance = glyph.advance;
        descriptor.chars.push_back(definition);
        for (int y = 0; y < glyph.image.height; ++y)
            for (int x = 0; x < glyph.image.width; ++x)
                font->page.set(definition.x + x, definition.y + y, glyph.image.at(x, y));
    }
    return true;
}

}  // namespace content
