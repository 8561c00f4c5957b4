/*
 * Builds a contact sheet from pictures handed over one at a time, keeping just a small deflated
 * RGB tile of each. The first usable picture fixes the tile height; later ones are scaled to it.
 * Tiles and names are matched by position, so a picture that fails still takes up a place as an
 * empty tile. The sheet is drawn in bands, one per row of tiles, and both outputs go through the
 * same band drawing: `compose` gathers the bands into an image, `write` feeds them to libpng. Add
 * the pictures before asking for sizes or output, as the sizes follow from the tiles held.
 */
#include "app/desktop/roadkit/ContactSheet.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>
#include <fstream>
#include <iterator>

#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCImage.h"

using namespace engine;

namespace {

constexpr int kLabelHeight = 36;
constexpr int kGap = 6;
constexpr int kLabelFontSize = 13;
const uint8_t kBackground[3] = {32, 32, 36};
const uint8_t kEmptyTile[3] = {96, 96, 96};
const uint8_t kNameColour[3] = {235, 235, 235};
const uint8_t kFaultColour[3] = {255, 90, 80};

// The name in the strip under a tile, centred, cut to the strip; `band` is
// RGB rows `width` wide, the strip starting at row `y0`.
void drawName(std::vector<uint8_t>& band, int width, const std::string& name, int x0, int y0, int w,
    const uint8_t colour[3])
{
    CCImage text;
    // A tile without a name keeps the plain background in its strip.
    if (name.empty() ||
        !text.initWithText(name.c_str(), w - 4, 0, CCImage::kAlignTop, nullptr, kLabelFontSize))
        return;
    const int tw = text.getPixelWidth();
    const int th = std::min<int>(text.getPixelHeight(), kLabelHeight - 2);
    const int left = x0 + std::max(0, (w - tw) / 2);
    const uint8_t* src = text.getPixelData();
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw && left + x < x0 + w; ++x) {
            const unsigned a = src[(static_cast<std::size_t>(y) * tw + x) * 4 + 3];
            // The row step is the width of the whole band, not of the tile, and a pixel is three
            // bytes here while the text's is four.
            uint8_t* d = &band[(static_cast<std::size_t>(y0 + 2 + y) * width + left + x) * 3];
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint8_t>((d[c] * (255 - a) + colour[c] * a) / 255);
        }
}

// libpng's write callback: the pointer given to png_set_write_fn comes back as the vector that
// gathers the file's bytes.
void appendBytes(png_structp png, png_bytep data, png_size_t length)
{
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + length);
}

// Nothing to flush for a vector, but the function has to be there: given a null one, libpng may
// use its default, which treats the pointer as a FILE.
void flushNothing(png_structp)
{ }

}  // namespace

// The lower bounds keep the divisions by the column count valid and leave a positive width for the
// label text, which is four pixels narrower than the tile.
ContactSheet::ContactSheet(int columns, int tileWidth)
    : m_columns(std::max(1, columns)), m_tileWidth(std::max(8, tileWidth))
{ }

void ContactSheet::addPicture(const uint8_t* rgba, int sw, int sh)
{
    if (!rgba || sw <= 0 || sh <= 0) {
        addBlank();
        return;
    }
    // Set once and then kept, because stored tiles carry no size of their own and are inflated to
    // this one. A 960 x 640 picture at tile width 320 gives 320 * 640 / 960 = 213. Blanks added
    // earlier do not matter, as they hold no pixels.
    if (m_tileHeight == 0)
        m_tileHeight = std::max(1, m_tileWidth * sh / sw);
    const int w = m_tileWidth;
    const int h = m_tileHeight;
    std::vector<uint8_t> tile(static_cast<std::size_t>(w) * h * 3);
    for (int ty = 0; ty < h; ++ty) {
        const int sy0 = ty * sh / h;
        const int sy1 = std::max(sy0 + 1, (ty + 1) * sh / h);
        for (int tx = 0; tx < w; ++tx) {
            const int sx0 = tx * sw / w;
            // Each tile pixel averages at least one source pixel, even when the picture is smaller
            // than the tile, so `n` is never zero.
            const int sx1 = std::max(sx0 + 1, (tx + 1) * sw / w);
            unsigned sum[3] = {0, 0, 0};
            unsigned n = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx) {
                    const uint8_t* p = rgba + (static_cast<std::size_t>(sy) * sw + sx) * 4;
                    sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
                    ++n;
                }
            uint8_t* d = &tile[(static_cast<std::size_t>(ty) * w + tx) * 3];
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint8_t>(sum[c] / n);
        }
    }
    // Kept deflated, at the quickest level: as raw RGB a tour's tiles (140
    // of 320 x 213) were 28 MB of what the game held at its peak; deflated,
    // the heap holds 22 MB less at the end of a round.
    uLongf size = compressBound(static_cast<uLong>(tile.size()));
    // compressBound gives the worst case, so the output always has room; compress2 then sets
    // `size` to the length really used.
    std::vector<uint8_t> deflated(size);
    // A failure leaves an empty tile, the same mark `addBlank` stores, and the sheet shows it
    // grey.
    if (compress2(deflated.data(), &size, tile.data(), static_cast<uLong>(tile.size()), Z_BEST_SPEED) != Z_OK)
        size = 0;
    deflated.resize(size);
    // resize alone keeps the worst-case capacity allocated, which would undo the saving.
    deflated.shrink_to_fit();
    m_tiles.push_back(std::move(deflated));
}

// Adds one tile whatever happens, so the caller's names stay in step; the result only tells
// whether the file decoded as a PNG.
bool ContactSheet::addFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    const std::vector<char> bytes(file
            ? std::vector<char>((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>())
            : std::vector<char>());
    CCImage image;
    if (bytes.empty() ||
        !image.initWithEncodedData(bytes.data(), static_cast<int>(bytes.size()), CCImage::kFormatPNG)) {
        addBlank();
        return false;
    }
    addPicture(image.getPixelData(), image.getPixelWidth(), image.getPixelHeight());
    return true;
}

void ContactSheet::addBlank()
{
    m_tiles.emplace_back();
}

// With no picture to take the shape from, tiles have the screen's.
int ContactSheet::tileHeight() const
{
    return m_tileHeight > 0 ? m_tileHeight : m_tileWidth * 2 / 3;
}

int ContactSheet::width() const
{
    // The same column count as in `rows`. Taking at least one tile keeps it from being zero on an
    // empty sheet, where `rows` would otherwise divide by zero; that sheet has (0 + 1 - 1) / 1 = 0
    // rows.
    const int cols = std::min(m_columns, std::max(1, tiles()));
    return kGap + cols * (m_tileWidth + kGap);
}

int ContactSheet::rows() const
{
    const int cols = std::min(m_columns, std::max(1, tiles()));
    return (tiles() + cols - 1) / cols;
}

// Must agree with the bands `drawBand` makes, since `write` puts this height in the PNG header
// before any row is drawn.
int ContactSheet::height() const
{
    int h = 0;
    for (int row = 0; row < rows(); ++row)
        h += bandHeight(row);
    return h;
}

// Only the first band carries the gap above it; the others rely on the gap that ends the band
// before. With tiles 213 high the first band is 6 + 213 + 36 + 6 = 261 rows, the rest 255.
int ContactSheet::bandHeight(int row) const
{
    return (row == 0 ? kGap : 0) + tileHeight() + kLabelHeight + kGap;
}

// Needs at least one tile and a row below `rows()`; both callers return early on an empty sheet.
// `rgb` is resized and painted over in full, so one buffer can serve all the bands.
void ContactSheet::drawBand(int row, const std::vector<Name>& names, std::vector<uint8_t>& rgb) const
{
    const int w = width();
    const int h = bandHeight(row);
    const int cols = std::min(m_columns, tiles());
    const int top = row == 0 ? kGap : 0;
    const int th = tileHeight();
    rgb.resize(static_cast<std::size_t>(w) * h * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        std::copy(kBackground, kBackground + 3, &rgb[i]);
    std::vector<uint8_t> tile;
    for (int column = 0; column < cols; ++column) {
        // With 5 tiles in 4 columns, row 1 starts at index 4 and stops at 5, leaving the rest of
        // the band as background.
        const int index = row * cols + column;
        if (index >= tiles())
            break;
        const int x0 = kGap + column * (m_tileWidth + kGap);
        // A tile that does not inflate to its size is left grey.
        tile.clear();
        if (!m_tiles[index].empty()) {
            uLongf size = static_cast<uLongf>(m_tileWidth) * th * 3;
            tile.resize(size);
            // `size` goes in as the room available and comes out as the bytes inflated. A shorter
            // result is refused too, since the copy below reads a full tile.
            if (uncompress(tile.data(), &size, m_tiles[index].data(),
                    static_cast<uLong>(m_tiles[index].size())) != Z_OK ||
                size != tile.size())
                tile.clear();
        }
        for (int y = 0; y < th; ++y) {
            uint8_t* d = &rgb[(static_cast<std::size_t>(top + y) * w + x0) * 3];
            if (tile.empty()) {
                for (int x = 0; x < m_tileWidth; ++x)
                    std::copy(kEmptyTile, kEmptyTile + 3, d + x * 3);
            } else {
                std::copy_n(&tile[static_cast<std::size_t>(y) * m_tileWidth * 3], m_tileWidth * 3, d);
            }
        }
        // Names may be fewer than tiles; the tiles past the last name go unlabelled.
        if (index < static_cast<int>(names.size()))
            drawName(rgb, w, names[index].text, x0, top + th, m_tileWidth,
                names[index].faulty ? kFaultColour : kNameColour);
    }
}

bool ContactSheet::compose(const std::vector<Name>& names, CCImage& sheet) const
{
    if (tiles() == 0)
        return false;
    const int w = width();
    std::vector<uint8_t> rgba;
    std::vector<uint8_t> band;
    for (int row = 0; row < rows(); ++row) {
        drawBand(row, names, band);
        // Bands are RGB and the image takes four bytes per pixel, so an opaque alpha is added to
        // each.
        for (std::size_t i = 0; i < band.size(); i += 3)
            rgba.insert(rgba.end(), {band[i], band[i + 1], band[i + 2], 255});
    }
    const int h = static_cast<int>(rgba.size() / 4 / w);
    return sheet.initWithPixels(rgba.data(), static_cast<int>(rgba.size()), w, h);
}

// Holds one band of raw pixels at a time, unlike `compose`, which needs the whole sheet. The PNG
// is encoded in memory first, so an encoding failure returns before `path` is touched.
bool ContactSheet::write(const std::string& path, const std::vector<Name>& names) const
{
    if (tiles() == 0)
        return false;
    const int w = width();
    const int h = height();
    std::vector<uint8_t> encoded;
    std::vector<uint8_t> band;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Covers both failures: `info` is also null when `png` could not be made, and destroying a
    // null struct does nothing.
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    // An error in the libpng calls below jumps back here with a nonzero value. `encoded` and
    // `band` are made before this point, so the jump skips no destructor of theirs and the return
    // frees them.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &encoded, appendBytes, flushNothing);
    png_set_IHDR(png, info, static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), 8, PNG_COLOR_TYPE_RGB,
        PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int row = 0; row < rows(); ++row) {
        drawBand(row, names, band);
        for (int y = 0; y < bandHeight(row); ++y)
            png_write_row(png, &band[static_cast<std::size_t>(y) * w * 3]);
    }
    // The last compressed data and the end chunk come out here, so `encoded` is complete only
    // after this call.
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return CCFileUtils::writeFileAtomically(path, encoded.data(), encoded.size());
}
