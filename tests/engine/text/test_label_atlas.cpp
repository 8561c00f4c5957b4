// Character-map labels and TGA tile maps: which cell of the image each byte
// or map cell draws, colour and opacity of the atlas node, growth of the
// atlas and refusal of images, maps and character-map values that cannot be used.
#include "engine/base/CCCommon.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/sprites/CCAtlasNode.h"
#include "engine/text/CCLabelAtlas.h"
#include "engine/tilemaps/CCTileMapAtlas.h"
#include "support/sprite_test_view.h"
#include "tools/fixtures/Fonts.h"
#include "tools/fixtures/Plists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace engine;
using spritetest::sameColour;
using spritetest::SpriteView;

namespace {

// The character map: 4 x 4 cells of 8 x 8 pixels, cell i in cellColour(i).
class AtlasTest : public SpriteView {
protected:
    // The base fixture is set up first and torn down last, so the resource root is changed only
    // while the view is up. The map written here is 32 x 32 pixels.
    void SetUp() override
    {
        SpriteView::SetUp();
        CCFileUtilsDesktop::setResourceRoot(dir.path());
        ASSERT_TRUE(fixtures::writePng(dir.file("chars.png"), fixtures::charMapImage(4, 4, 8, 8)));
    }
    void TearDown() override
    {
        CCFileUtilsDesktop::setResourceRoot("");
        SpriteView::TearDown();
    }

    // The colour drawn at the centre of the 8 x 8 cell (column, row) of a
    // node drawn at (10, 10).
    static fixtures::Rgba cellAt(int column, int row) { return pixel(10 + 8 * column + 4, 10 + 8 * row + 4); }
};

TEST_F(AtlasTest, EachByteDrawsItsCell)
{
    // A byte draws the cell at its distance from the first character: '5' - '0' = 5, which in rows
    // of four is column 1 of row 1.
    CCLabelAtlas* label = CCLabelAtlas::create("0159", "chars.png", 8, 8, '0');
    ASSERT_NE(nullptr, label);
    // Taken from the image size: 32 pixels / 8 = 4 cells each way.
    EXPECT_EQ(4u, label->getItemsPerRow());
    EXPECT_EQ(4u, label->getItemsPerColumn());
    EXPECT_FLOAT_EQ(32, label->getContentSize().width);
    EXPECT_FLOAT_EQ(8, label->getContentSize().height);
    label->setPosition(CCPoint(10, 10));
    // Four characters still count as one draw, since their quads share one atlas.
    EXPECT_EQ(1u, draw(label));
    const int cells[] = {0, 1, 5, 9};
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(sameColour(cellAt(i, 0), fixtures::cellColour(cells[i])))
            << "byte " << i << " " << saveView("label_atlas");
    // Column 4 is the first one past the text, so nothing may be drawn there.
    EXPECT_TRUE(sameColour(cellAt(4, 0), spritetest::kBackground));

    // A shorter text draws only its own cells; a longer one grows the atlas.
    label->setString("3");
    // Drawing does not wipe the view; without this the cells of the longer text would still be
    // there and the background check would fail.
    clear();
    draw(label);
    EXPECT_TRUE(sameColour(cellAt(0, 0), fixtures::cellColour(3)));
    EXPECT_TRUE(sameColour(cellAt(1, 0), spritetest::kBackground));
    label->setString("0123456789");
    // The label began with four characters. The capacity may grow beyond what is needed, so only
    // the lower bound is checked, while the number of quads to draw has to be exact.
    EXPECT_GE(label->getTextureAtlas()->getCapacity(), 10u);
    EXPECT_EQ(10u, label->getQuadsToDraw());
    clear();
    draw(label);
    EXPECT_TRUE(sameColour(cellAt(9, 0), fixtures::cellColour(9)));

    // The empty text is one cell high and draws nothing.
    label->setString("");
    EXPECT_FLOAT_EQ(0, label->getContentSize().width);
    EXPECT_FLOAT_EQ(8, label->getContentSize().height);
    EXPECT_EQ(0u, draw(label));
}

TEST_F(AtlasTest, CellsCountRowByRowFromTheFirstCharacter)
{
    // A 256 x 256 map of 16 x 16 cells.
    ASSERT_TRUE(fixtures::writePng(dir.file("big.png"), fixtures::charMapImage(16, 16, 16, 16)));
    // The three bytes cover a cell in the middle, a byte below the first character and the first
    // character itself.
    CCLabelAtlas* label = CCLabelAtlas::create("A 0", "big.png", 16, 16, '0');
    ASSERT_NE(nullptr, label);
    struct Case {
        int index;
        float column, row;
    } cases[] = {
        {0, 1, 1},  // 'A' - '0' = 17
        {1, 0, 15},  // ' ' - '0' wraps to 240
        {2, 0, 0},
    };
    // Read directly because the map's cells are told apart here by texture coordinates, not by
    // drawn pixels.
    const ccV3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        const ccV3F_C4B_T2F_Quad& q = quads[c.index];
        // Texture coordinates run from the top left of the image: 'A' in column 1, row 1 spans
        // 1/16 to 2/16 both ways.
        EXPECT_FLOAT_EQ(c.column / 16, q.tl.texCoords.u);
        EXPECT_FLOAT_EQ(c.row / 16, q.tl.texCoords.v);
        EXPECT_FLOAT_EQ((c.column + 1) / 16, q.br.texCoords.u);
        EXPECT_FLOAT_EQ((c.row + 1) / 16, q.br.texCoords.v);
        // The place on screen follows the position in the text and not the cell: the third
        // character spans x from 32 to 48 although it draws cell 0.
        EXPECT_FLOAT_EQ(16.0f * c.index, q.bl.vertices.x);
        EXPECT_FLOAT_EQ(16.0f * (c.index + 1), q.tr.vertices.x);
        EXPECT_FLOAT_EQ(16, q.tr.vertices.y);
    }
}

TEST_F(AtlasTest, OpacityPremultipliesTheColourSent)
{
    CCLabelAtlas* label = CCLabelAtlas::create("0", "chars.png", 8, 8, '0');
    ASSERT_NE(nullptr, label);
    ASSERT_TRUE(label->isOpacityModifyRGB());
    label->setOpacity(128);
    // 255 * 128 / 255 = 128: the colour sent to the vertices is scaled by the opacity, while
    // getColor() still returns what was set.
    EXPECT_EQ(128, label->getDrawColor().r);
    EXPECT_EQ(128, label->getDrawColor().b);
    EXPECT_EQ(255, label->getColor().r) << "the colour as set";
    label->setColor(ccColor3B {255, 0, 0});
    // A colour set after the opacity is scaled as well, so the order of the two setters does not
    // matter.
    EXPECT_EQ(128, label->getDrawColor().r);
    EXPECT_EQ(0, label->getDrawColor().g);

    label->setOpacity(255);
    label->setPosition(CCPoint(10, 10));
    draw(label);
    fixtures::Rgba cell = fixtures::cellColour(0);
    // At full opacity, pure red lets the cell's red through unchanged and removes its green and
    // blue.
    EXPECT_TRUE(sameColour(cellAt(0, 0), fixtures::Rgba {cell.r, 0, 0, 255}));
}

TEST_F(AtlasTest, LabelsFromPropertyLists)
{
    fixtures::PlistValue map = fixtures::PlistValue::dict();
    // The numbers are given as strings, and firstChar is a character code: 65 is 'A', so "BC"
    // draws cells 1 and 2.
    map.set("textureFilename", fixtures::PlistValue::string("chars.png"))
        .set("itemWidth", fixtures::PlistValue::string("8"))
        .set("itemHeight", fixtures::PlistValue::string("8"))
        .set("firstChar", fixtures::PlistValue::string("65"));
    ASSERT_TRUE(fixtures::writePlist(dir.file("digits.plist"), map));
    CCLabelAtlas* label = CCLabelAtlas::create("BC", "digits.plist");
    ASSERT_NE(nullptr, label);
    label->setPosition(CCPoint(10, 10));
    draw(label);
    EXPECT_TRUE(sameColour(cellAt(0, 0), fixtures::cellColour(1)));
    EXPECT_TRUE(sameColour(cellAt(1, 0), fixtures::cellColour(2)));

    // A property list that is readable but names no image gives no label, just like one that does
    // not exist.
    fixtures::PlistValue noImage = fixtures::PlistValue::dict();
    noImage.set("itemWidth", fixtures::PlistValue::string("8"));
    ASSERT_TRUE(fixtures::writePlist(dir.file("noimage.plist"), noImage));
    EXPECT_EQ(nullptr, CCLabelAtlas::create("BC", "noimage.plist"));
    EXPECT_EQ(nullptr, CCLabelAtlas::create("BC", "missing.plist"));
}

// Filled by the observer below, which is a plain function and can only reach a global.
std::vector<std::string> g_atlasLog;

void collectLog(const char* text)
{
    g_atlasLog.push_back(text);
}

TEST_F(AtlasTest, CharacterMapsWithSizesOrAFirstCharacterOutOfRangeGiveNoLabel)
{
    // Each row spoils one value and leaves the others usable (8, 8 and 48, the code of '0'), so a
    // refusal can only come from the spoilt one. Besides plain negatives there are values too
    // large for an integer, values that are not finite, and a width of less than one pixel.
    struct Case {
        const char* width;
        const char* height;
        const char* first;
    } cases[] = {
        {"-1", "8", "48"},
        {"1e20", "8", "48"},
        {"8", "nan", "48"},
        {"8", "inf", "48"},
        {"0.5", "8", "48"},
        {"8", "8", "256"},
        {"8", "8", "-1"},
        {"8", "8", "1e20"},
    };
    CCSetLogObserver(collectLog);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.width) + " x " + c.height + " from " + c.first);
        fixtures::PlistValue map = fixtures::PlistValue::dict();
        map.set("textureFilename", fixtures::PlistValue::string("chars.png"))
            .set("itemWidth", fixtures::PlistValue::string(c.width))
            .set("itemHeight", fixtures::PlistValue::string(c.height))
            .set("firstChar", fixtures::PlistValue::string(c.first));
        ASSERT_TRUE(fixtures::writePlist(dir.file("map.plist"), map));
        g_atlasLog.clear();
        EXPECT_EQ(nullptr, CCLabelAtlas::create("01", "map.plist"));
        // A refusal logs exactly one line; asserted because the next check indexes it.
        ASSERT_EQ(g_atlasLog.size(), 1u);
        EXPECT_NE(g_atlasLog[0].find("out of range"), std::string::npos) << g_atlasLog[0];
    }
    // The same bounds hold for values given in code.
    g_atlasLog.clear();
    EXPECT_EQ(nullptr, CCLabelAtlas::create("01", "chars.png", 8, 8, 256));
    // One more than the largest size allowed, to test the bound itself.
    EXPECT_EQ(nullptr, CCAtlasNode::create("chars.png", 8, kCCAtlasMaxItemSize + 1, 2));
    // One line for each of the two refusals above.
    EXPECT_EQ(g_atlasLog.size(), 2u);
    CCSetLogObserver(nullptr);
    // 255 is the last code a byte can hold, so it is accepted where 256 was not.
    EXPECT_NE(nullptr, CCLabelAtlas::create("01", "chars.png", 8, 8, 255));
}

TEST_F(AtlasTest, UnusableImagesGiveNoNode)
{
    // The image is 32 x 32 pixels, so 40 across or 33 down leaves no whole tile, and a width of 0
    // would mean dividing by zero.
    struct Case {
        const char* file;
        unsigned width, height;
    } cases[] = {
        {"missing.png", 8, 8},
        {"chars.png", 0, 8},  // no tile size
        {"chars.png", 40, 8},  // wider than the image: no whole tile
        {"chars.png", 8, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + std::to_string(c.width) + "x" + std::to_string(c.height));
        // The label and the plain atlas node have to refuse the same inputs.
        EXPECT_EQ(nullptr, CCLabelAtlas::create("01", c.file, c.width, c.height, '0'));
        EXPECT_EQ(nullptr, CCAtlasNode::create(c.file, c.width, c.height, 2));
    }
}

// A 3 x 2 map (cells listed bottom row first) on the character map as tiles.
class TileMapTest : public AtlasTest {
protected:
    void SetUp() override
    {
        AtlasTest::SetUp();
        // Red holds the tile number and 0 means no tile, so {0, 9, 9} is empty in spite of its
        // green and blue. The list runs along x first: 5 lies at (1, 0), 7 at (0, 1) and 1 at (2,
        // 1).
        std::vector<fixtures::Rgb> cells = {
            {0, 0, 0}, {5, 50, 51}, {0, 9, 9},  // y = 0
            {7, 70, 71}, {0, 0, 0}, {1, 10, 11},  // y = 1
        };
        ASSERT_TRUE(fixtures::writeFile(dir.file("map.tga"), fixtures::tileMapTga(3, 2, cells)));
    }
};

TEST_F(TileMapTest, CellsDrawTheirTilesColumnByColumn)
{
    CCTileMapAtlas* map = CCTileMapAtlas::create("chars.png", "map.tga", 8, 8);
    ASSERT_NE(nullptr, map);
    // Only the three cells with a red other than 0 get a quad, but the content size covers the
    // whole map: 3 * 8 by 2 * 8.
    EXPECT_EQ(3, map->getItemsToRender());
    EXPECT_FLOAT_EQ(24, map->getContentSize().width);
    EXPECT_FLOAT_EQ(16, map->getContentSize().height);
    // Quads are numbered column by column, bottom to top.
    EXPECT_EQ(0, map->quadIndexAt(ccg(0, 1)));
    // Empty cells take no number: (0, 0) is skipped, so (0, 1) is quad 0 and (1, 0) follows as
    // quad 1.
    EXPECT_EQ(1, map->quadIndexAt(ccg(1, 0)));
    EXPECT_EQ(2, map->quadIndexAt(ccg(2, 1)));
    EXPECT_EQ(-1, map->quadIndexAt(ccg(0, 0)));

    map->setPosition(CCPoint(10, 10));
    EXPECT_EQ(1u, draw(map));
    struct Cell {
        int x, y, tile;  // tile -1: nothing drawn
    } cells[] = {{0, 0, -1}, {1, 0, 5}, {2, 0, -1}, {0, 1, 7}, {1, 1, -1}, {2, 1, 1}};
    for (const Cell& c : cells) {
        // Every cell of the map is checked, so a tile drawn in a wrong place shows up as well as
        // one left out.
        fixtures::Rgba expected = c.tile < 0 ? spritetest::kBackground : fixtures::cellColour(c.tile);
        EXPECT_TRUE(sameColour(cellAt(c.x, c.y), expected))
            << c.x << "," << c.y << " " << saveView("tile_map");
    }

    // An empty cell still gives back all that the map stores for it, green and blue included.
    ccColor3B stored = map->tileAt(ccg(2, 0));
    EXPECT_EQ(0, stored.r);
    EXPECT_EQ(9, stored.g);
    EXPECT_EQ(9, stored.b);
}

TEST_F(TileMapTest, SetTileChangesOnlyCellsThatHoldTiles)
{
    CCTileMapAtlas* map = CCTileMapAtlas::create("chars.png", "map.tga", 8, 8);
    ASSERT_NE(nullptr, map);
    // The cell holds tile 5, so it already has a quad that can be pointed at tile 2. A cell
    // without a tile has no quad, which is why the next call changes nothing.
    map->setTile(ccColor3B {2, 20, 21}, ccg(1, 0));
    map->setTile(ccColor3B {3, 30, 31}, ccg(0, 0));  // no tile there: ignored
    map->setTile(ccColor3B {3, 30, 31}, ccg(5, 5));  // outside: ignored
    ccColor3B changed = map->tileAt(ccg(1, 0));
    EXPECT_EQ(2, changed.r);
    EXPECT_EQ(20, changed.g);
    EXPECT_EQ(21, changed.b);
    // The ignored call must not touch the stored map either, or the map would list a tile that is
    // never drawn.
    EXPECT_EQ(0, map->tileAt(ccg(0, 0)).r);

    map->setPosition(CCPoint(10, 10));
    draw(map);
    EXPECT_TRUE(sameColour(cellAt(1, 0), fixtures::cellColour(2)));
    EXPECT_TRUE(sameColour(cellAt(0, 0), spritetest::kBackground));

    // Without the map the quads still draw.
    map->releaseMap();
    EXPECT_EQ(nullptr, map->getTGAData());
    // Wiped first, so that the tile seen below comes from the draw after the release.
    clear();
    draw(map);
    EXPECT_TRUE(sameColour(cellAt(0, 1), fixtures::cellColour(7)));
}

TEST_F(TileMapTest, UnusableMapsGiveNoNode)
{
    // An image with alpha is written with four bytes a cell, where a map cell is three.
    fixtures::Image rgba = fixtures::Image::solid(2, 2, fixtures::Rgba {1, 2, 3, 255});
    ASSERT_TRUE(fixtures::writeFile(dir.file("rgba.tga"), fixtures::tgaBytes(rgba)));  // 32 bits a cell
    // The header announces 4 x 4 cells of 24 bits, but none of those 48 bytes follow it.
    ASSERT_TRUE(fixtures::writeFile(dir.file("short.tga"), fixtures::tgaHeader(2, 4, 4, 24)));
    EXPECT_EQ(nullptr, CCTileMapAtlas::create("chars.png", "missing.tga", 8, 8));
    EXPECT_EQ(nullptr, CCTileMapAtlas::create("chars.png", "rgba.tga", 8, 8));
    EXPECT_EQ(nullptr, CCTileMapAtlas::create("chars.png", "short.tga", 8, 8));
    // Here the map is usable and the tile image is missing, which is refused too.
    EXPECT_EQ(nullptr, CCTileMapAtlas::create("missing.png", "map.tga", 8, 8));
}

}  // namespace
