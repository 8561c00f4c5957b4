// Text rendering into CCImage with FreeType. Fonts come from a TrueType or
// OpenType file among the resources when one of that name exists, otherwise
// from fontconfig by family (or PostScript) name. Characters the chosen font
// lacks are drawn from the fonts fontconfig ranks next for that name, so
// Chinese and Japanese text finds a CJK face whatever font was asked for.
#include "engine/platform/CCImage.h"
#include "engine/platform/TextFonts.h"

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

constexpr int kMaxFontSize = 1024;
constexpr unsigned long kMaxTextSide = 65535;
constexpr unsigned long kMaxTextPixelBytes = 256ul * 1024 * 1024;
constexpr unsigned kLimitless = 0x7fffffff;  // a requested side of 0: no limit

}  // namespace

using text_fonts::DrawnGlyph;
using text_fonts::FontChain;
using text_fonts::FontLibrary;
using text_fonts::kDefaultFontSize;

namespace {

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
