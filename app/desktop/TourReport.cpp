/*
 * Turns the results of a tour into something to read: faults picked out of log lines, text for
 * each panel, a closing count and one picture made of the screenshots. The text and the count both
 * look at a panel's `skipped` before its `faults`, so a skipped panel's faults show up in neither.
 * The picture goes by `screenshot` alone: panels that name one are laid out on an RGBA canvas in
 * their given order, shrunk to one common tile size, each with its name in a strip below. The
 * functions share no state beyond the constants.
 */
#include "app/desktop/TourReport.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "engine/platform/CCImage.h"

using namespace engine;

// Each line is tried against all three patterns, but for a pattern only its first match in the
// line counts. The result is grouped by kind (files, captions, null children), not kept in log
// order; within files and captions the order is that of first appearance.
std::vector<std::string> faultsInLog(const std::vector<std::string>& lines)
{
    // What a line names between `start` and `end` (or the line's end), each
    // name once: a file asked for again and again is still one missing file.
    auto collect = [](const std::string& line, const std::string& start, const std::string& end,
                       std::vector<std::string>& names) {
        const std::size_t at = line.find(start);
        if (at == std::string::npos)
            return;
        // "Get data from file(a.png) failed" gives "a.png": the name starts right after `start`
        // and stops before `end`. A line cut off before `end` still gives the rest of the line as
        // the name.
        const std::size_t from = at + start.size();
        const std::size_t to = line.find(end, from);
        const std::string name = line.substr(from, to == std::string::npos ? std::string::npos : to - from);
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    };
    std::vector<std::string> files;
    // A caption that names a key the string table lacks shows the key.
    std::vector<std::string> keys;
    // These lines are counted, not collected by name, so repeats add up here: three of them become
    // one fault, "child is null: 3 times".
    int nullChildren = 0;
    for (const std::string& line : lines) {
        collect(line, "Get data from file(", ") failed", files);
        collect(line, "layout text: no string for \"", "\"", keys);
        if (line.find("child is null") != std::string::npos)
            ++nullChildren;
    }
    std::vector<std::string> faults;
    for (const std::string& path : files)
        faults.push_back("missing file: " + path);
    for (const std::string& name : keys)
        faults.push_back("caption without its text: @" + name);
    if (nullChildren > 0)
        faults.push_back(
            "child is null: " + std::to_string(nullChildren) + (nullChildren == 1 ? " time" : " times"));
    return faults;
}

std::string tourPanelLines(const TourPanel& panel)
{
    if (!panel.skipped.empty())
        return "tour: skipped  " + panel.name + ": " + panel.skipped + "\n";
    if (panel.faults.empty())
        return "tour: ok        " + panel.name + "\n";
    // The spaces pad "ok", "1 fault" and "2 faults" to ten characters alike, so the panel names
    // line up; from ten faults on the name moves a column to the right.
    const std::size_t n = panel.faults.size();
    std::string text =
        "tour: " + std::to_string(n) + (n == 1 ? " fault   " : " faults  ") + panel.name + "\n";
    for (const std::string& fault : panel.faults)
        text += "        - " + fault + "\n";
    return text;
}

// `panels` leaves the skipped ones out, so five panels with two skipped and one holding three
// faults count as 3 panels, 1 with faults, 3 faults, 2 skipped.
TourCount countTour(const std::vector<TourPanel>& panels)
{
    TourCount count;
    for (const TourPanel& panel : panels) {
        if (!panel.skipped.empty()) {
            ++count.skipped;
            continue;
        }
        ++count.panels;
        count.faults += static_cast<int>(panel.faults.size());
        if (!panel.faults.empty())
            ++count.withFaults;
    }
    return count;
}

std::string tourSummaryLine(const TourCount& count)
{
    return "tour: " + std::to_string(count.panels) + " panels looked at, " +
        std::to_string(count.withFaults) + " with faults, " + std::to_string(count.faults) +
        (count.faults == 1 ? " fault" : " faults") + "; " + std::to_string(count.skipped) + " skipped";
}

namespace {

constexpr int kLabelHeight = 36;
constexpr int kGap = 6;
constexpr int kLabelFontSize = 13;
const uint8_t kBackground[3] = {32, 32, 36};
const uint8_t kEmptyTile[3] = {96, 96, 96};
const uint8_t kNameColour[3] = {235, 235, 235};
const uint8_t kFaultColour[3] = {255, 90, 80};

// Pixels are four bytes each, row after row from the top, without padding. `at` does not check its
// range, so callers keep x and y inside the canvas; `fill` clips its rectangle to the canvas
// itself.
struct Canvas {
    int width;
    int height;
    std::vector<uint8_t> rgba;

    // The cast comes first so that the whole offset is worked out in size_t; an int product could
    // overflow on a tall sheet.
    uint8_t* at(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
    void fill(int x0, int y0, int w, int h, const uint8_t colour[3])
    {
        for (int y = std::max(0, y0); y < std::min(height, y0 + h); ++y)
            for (int x = std::max(0, x0); x < std::min(width, x0 + w); ++x) {
                uint8_t* p = at(x, y);
                p[0] = colour[0], p[1] = colour[1], p[2] = colour[2], p[3] = 255;
            }
    }
};

// False for a file that cannot be opened, is empty or does not decode as PNG; the caller then
// draws a grey tile in its place.
bool readImage(const std::string& path, CCImage& image)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    const std::vector<char> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return !bytes.empty() &&
        image.initWithEncodedData(bytes.data(), static_cast<int>(bytes.size()), CCImage::kFormatPNG);
}

// The image shrunk into the rectangle: each tile pixel the mean of the
// source pixels it covers, so thin text and lines stay visible.
void drawScaled(Canvas& canvas, const CCImage& image, int x0, int y0, int w, int h)
{
    const int sw = image.getPixelWidth();
    const int sh = image.getPixelHeight();
    const uint8_t* src = image.getPixelData();
    for (int ty = 0; ty < h; ++ty) {
        // Tile row `ty` covers source rows sy0 up to but not including sy1. With 640 rows shrunk
        // to 213, row 1 starts at 640 / 213 = 3 and ends before 1280 / 213 = 6.
        const int sy0 = ty * sh / h;
        const int sy1 = std::max(sy0 + 1, (ty + 1) * sh / h);
        for (int tx = 0; tx < w; ++tx) {
            const int sx0 = tx * sw / w;
            // The +1 keeps at least one source pixel when the picture is narrower than the tile.
            // From 100 to 320 wide, tx = 1 would run from 0 to 0, leaving n at zero for the
            // divisions below; now it reads column 0.
            const int sx1 = std::max(sx0 + 1, (tx + 1) * sw / w);
            unsigned sum[3] = {0, 0, 0};
            unsigned n = 0;
            for (int sy = sy0; sy < sy1; ++sy)
                for (int sx = sx0; sx < sx1; ++sx) {
                    const uint8_t* p = src + (static_cast<std::size_t>(sy) * sw + sx) * 4;
                    sum[0] += p[0], sum[1] += p[1], sum[2] += p[2];
                    ++n;
                }
            uint8_t* d = canvas.at(x0 + tx, y0 + ty);
            d[0] = static_cast<uint8_t>(sum[0] / n);
            d[1] = static_cast<uint8_t>(sum[1] / n);
            d[2] = static_cast<uint8_t>(sum[2] / n);
            d[3] = 255;
        }
    }
}

// The name in the strip under a tile, centred, cut to the strip.
void drawName(Canvas& canvas, const std::string& name, int x0, int y0, int w, const uint8_t colour[3])
{
    CCImage text;
    if (!text.initWithText(name.c_str(), w - 4, 0, CCImage::kAlignTop, nullptr, kLabelFontSize))
        return;
    const int tw = text.getPixelWidth();
    // Drawing starts two rows into the strip, so two rows fewer fit: at most 34 of text.
    const int th = std::min<int>(text.getPixelHeight(), kLabelHeight - 2);
    // Text wider than the tile starts at its left edge, not before it, and the loop below cuts off
    // what passes the right edge.
    const int left = x0 + std::max(0, (w - tw) / 2);
    const uint8_t* src = text.getPixelData();
    for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw && left + x < x0 + w; ++x) {
            // Only the alpha of the rendered text is used, as the share of `colour` in the mix.
            // Over a background of 32, a colour value of 235 at alpha 128 gives (32 * 127 + 235 *
            // 128) / 255 = 133. The canvas keeps its own alpha of 255.
            const unsigned a = src[(static_cast<std::size_t>(y) * tw + x) * 4 + 3];
            uint8_t* d = canvas.at(left + x, y0 + 2 + y);
            for (int c = 0; c < 3; ++c)
                d[c] = static_cast<uint8_t>((d[c] * (255 - a) + colour[c] * a) / 255);
        }
}

}  // namespace

// False when no panel names a screenshot or the sizes are too small. A screenshot that cannot be
// read does not fail the sheet.
bool composeContactSheet(const std::vector<TourPanel>& panels, int columns, int tileWidth, CCImage& sheet)
{
    std::vector<const TourPanel*> shown;
    for (const TourPanel& panel : panels)
        if (!panel.screenshot.empty())
            shown.push_back(&panel);
    if (shown.empty() || columns < 1 || tileWidth < 8)
        return false;

    // Keyed by the panel's address in the caller's vector, which must not change during the call.
    // An entry holds the reference from `new` until the loop at the end releases it; a panel
    // without an entry had an unreadable picture.
    std::map<const TourPanel*, CCImage*> images;
    int tileHeight = 0;
    for (const TourPanel* panel : shown) {
        CCImage* image = new CCImage();
        if (readImage(panel->screenshot, *image)) {
            images[panel] = image;
            // The first readable picture sets the height for all tiles, so one of another shape is
            // stretched to fit.
            if (tileHeight == 0)
                tileHeight = tileWidth * image->getPixelHeight() / image->getPixelWidth();
        } else {
            image->release();
        }
    }
    // With no picture to take the shape from, tiles have the screen's.
    if (tileHeight == 0)
        tileHeight = tileWidth * 2 / 3;

    const int count = static_cast<int>(shown.size());
    // Fewer pictures than columns make a narrower sheet. Rows round up: 5 pictures in 4 columns
    // need (5 + 3) / 4 = 2.
    const int cols = std::min(columns, count);
    const int rows = (count + cols - 1) / cols;
    // One gap leads and one follows each tile, so two columns of 320 make 6 + 2 * 326 = 658
    // pixels. The tile positions below use the same step, which keeps the unchecked drawing inside
    // the canvas.
    Canvas canvas {kGap + cols * (tileWidth + kGap), kGap + rows * (tileHeight + kLabelHeight + kGap), {}};
    canvas.rgba.assign(static_cast<std::size_t>(canvas.width) * canvas.height * 4, 0);
    canvas.fill(0, 0, canvas.width, canvas.height, kBackground);
    for (int i = 0; i < count; ++i) {
        const TourPanel* panel = shown[i];
        const int x = kGap + (i % cols) * (tileWidth + kGap);
        const int y = kGap + (i / cols) * (tileHeight + kLabelHeight + kGap);
        auto found = images.find(panel);
        if (found != images.end())
            drawScaled(canvas, *found->second, x, y, tileWidth, tileHeight);
        else
            canvas.fill(x, y, tileWidth, tileHeight, kEmptyTile);
        drawName(canvas, panel->name, x, y + tileHeight, tileWidth,
            panel->faults.empty() ? kNameColour : kFaultColour);
    }
    for (auto& entry : images)
        entry.second->release();
    return sheet.initWithPixels(
        canvas.rgba.data(), static_cast<int>(canvas.rgba.size()), canvas.width, canvas.height);
}
