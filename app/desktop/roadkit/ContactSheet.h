#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine {
class CCImage;
}  // namespace engine

// The tour's contact sheet, built as the tour goes: each panel's picture is
// shrunk into its tile the moment it is taken and the picture let go, so the
// sheet holds tiles only, deflated, never the screenshots. The names under
// the tiles are written when the sheet is, so faults found after a picture
// was taken still colour its name.
class ContactSheet {
public:
    ContactSheet(int columns, int tileWidth);

    // The next tile: a picture (RGBA rows, top first) shrunk into it, each
    // tile pixel the mean of the picture's pixels it covers so thin text and
    // lines stay visible. The first picture gives every tile its shape.
    void addPicture(const uint8_t* rgba, int width, int height);
    // The next tile from a PNG file; grey when it cannot be read. False then.
    bool addFile(const std::string& path);
    // The next tile left grey: a panel whose picture could not be had.
    void addBlank();
    int tiles() const { return static_cast<int>(m_tiles.size()); }

    struct Name {
        std::string text;
        bool faulty = false;  // written red
    };
    // The whole sheet, `names` under the tiles in order (a tile without one
    // has none). False with no tile.
    bool compose(const std::vector<Name>& names, engine::CCImage& sheet) const;
    // The sheet written as a PNG file, a band of tiles at a time, so writing
    // it holds no more than one band beside the tiles.
    bool write(const std::string& path, const std::vector<Name>& names) const;

private:
    int tileHeight() const;
    int width() const;
    int rows() const;
    int height() const;
    // The sheet's rows of the band of tiles `row` (the top gap before the
    // first), RGB.
    int bandHeight(int row) const;
    void drawBand(int row, const std::vector<Name>& names, std::vector<uint8_t>& rgb) const;

    int m_columns;
    int m_tileWidth;
    int m_tileHeight = 0;  // 0 until a picture came
    std::vector<std::vector<uint8_t>> m_tiles;  // RGB deflated, empty for a grey tile
};
