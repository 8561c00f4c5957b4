// Tiled maps and their layers: where tiles land for each orientation and
// encoding (positions and pixels read back), vertex z, flip bits, the tile
// sprites made on request, changing and removing tiles, the atlas order,
// refused coordinates and calls after the map is released, and which
// layers the map builds.
#include "engine/base/CCArray.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/tilemaps/CCTMXLayer.h"
#include "engine/tilemaps/CCTMXObjectGroup.h"
#include "engine/tilemaps/CCTMXTiledMap.h"
#include "engine/tilemaps/CCTMXXMLParser.h"
#include "support/sprite_test_view.h"
#include "tools/fixtures/Fonts.h"
#include "tools/fixtures/TileMaps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

using namespace engine;
using fixtures::TmxEncoding;
using spritetest::sameColour;
using spritetest::SpriteView;

namespace {

// Tileset images: "tiles.png" holds 4 × 4 tiles of 8 × 8 pixels, tile i in
// cellColour(i) (gid i + 1); "quads.png" holds one 8 × 8 tile split into
// red, green, blue and white quarters, to see flips.
class TiledMapTest : public SpriteView {
protected:
    // Both images are written before any test body runs, because the maps the tests build refer to
    // them by file name. The base fixture comes first: it supplies the directory they go into and
    // the view that the pixels are read from.
    void SetUp() override
    {
        SpriteView::SetUp();
        // A failed ASSERT returns only from the function it stands in, so a fatal failure in the
        // base SetUp would not stop this one by itself.
        if (HasFatalFailure())
            return;
        // Makes bare names such as "world.tmx" or "tiles.png" resolve inside the test's own
        // directory.
        CCFileUtilsDesktop::setResourceRoot(dir.path());
        ASSERT_TRUE(fixtures::writePng(dir.file("tiles.png"), fixtures::charMapImage(4, 4, 8, 8)));
        ASSERT_TRUE(fixtures::writePng(dir.file("quads.png"),
            fixtures::Image::quadrants(
                8, 8, spritetest::kRed, spritetest::kGreen, spritetest::kBlue, spritetest::kWhite)));
    }
    void TearDown() override
    {
        // The root is set through a static call and outlives the fixture object, so it is replaced
        // here, before the base class tears down.
        CCFileUtilsDesktop::setResourceRoot("");
        SpriteView::TearDown();
    }

    // Describes a map with one tileset whose tiles have the size of the map's cells. It has no
    // layers yet; each test pushes its own. A second tileset needs its own firstGid, above the ids
    // used by this one.
    static fixtures::TmxMap map(
        int width, int height, int tileWidth = 8, int tileHeight = 8, const std::string& image = "tiles.png")
    {
        fixtures::TmxMap map;
        map.width = width;
        map.height = height;
        map.tileWidth = tileWidth;
        map.tileHeight = tileHeight;
        fixtures::TmxTileset tileset;
        tileset.tileWidth = tileWidth;
        tileset.tileHeight = tileHeight;
        tileset.image = image;
        map.tilesets.push_back(tileset);
        return map;
    }
    // The gids run row by row from the top left, so tile (x, y) is entry x + y * width. Flip flags
    // may already be set in the high bits of an entry.
    static fixtures::TmxLayer layer(const std::string& name, int width, int height,
        std::vector<uint32_t> gids, TmxEncoding e = TmxEncoding::Base64Zlib)
    {
        fixtures::TmxLayer layer;
        layer.name = name;
        layer.width = width;
        layer.height = height;
        layer.gids = std::move(gids);
        layer.encoding = e;
        return layer;
    }
    // Goes through TMX text, so each map built here also passes through the parser. The directory
    // is handed over as the place to find the tileset images. The result can be null, which
    // callers check before using it.
    CCTMXTiledMap* build(const fixtures::TmxMap& description)
    {
        return CCTMXTiledMap::createWithXML(fixtures::tmxText(description).c_str(), dir.path().c_str());
    }
    // The bottom-left corner of quad i of the layer's atlas.
    static CCPoint quadCorner(CCTMXLayer* layer, unsigned int i)
    {
        // The index i counts quads in the atlas, not cells: empty cells have no quad. It must be
        // below getTotalQuads().
        const ccV3F_C4B_T2F_Quad& quad = layer->getTextureAtlas()->getQuads()[i];
        return CCPoint(quad.bl.vertices.x, quad.bl.vertices.y);
    }
    // The colour in the middle of the 8 × 8 cell whose bottom-left corner is (x, y).
    static fixtures::Rgba cell(int x, int y) { return pixel(x + 4, y + 4); }
    // The colours of the four quarters of the cell: top left, top right,
    // bottom left, bottom right.
    static std::vector<fixtures::Rgba> quarters(int x, int y)
    {
        // A quarter is 4 pixels wide, so offsets 2 and 6 fall in the middle of each half, away
        // from the borders. View y grows upwards, which makes y + 6 the top pair.
        return {pixel(x + 2, y + 6), pixel(x + 6, y + 6), pixel(x + 2, y + 2), pixel(x + 6, y + 2)};
    }
};

// Compares with a small tolerance, since positions come out of float arithmetic. A NaN coordinate
// never matches, as comparisons with NaN are false.
bool samePoint(const CCPoint& a, const CCPoint& b)
{
    return std::abs(a.x - b.x) < 1e-3f && std::abs(a.y - b.y) < 1e-3f;
}

std::string show(const CCPoint& p)
{
    return "(" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")";
}

}  // namespace

// The same twelve ids are written in five encodings and must give the same picture. The ids differ
// from one another apart from the zeros, so a swapped or shifted cell shows up as a wrong colour.
TEST_F(TiledMapTest, EveryEncodingDrawsTheTilesInTheirCells)
{
    // 4 × 3 tiles; gid g draws cellColour(g - 1); 0 is empty.
    const std::vector<uint32_t> gids = {1, 2, 0, 4, 0, 6, 7, 0, 9, 0, 11, 12};
    const TmxEncoding encodings[] = {TmxEncoding::Xml, TmxEncoding::Csv, TmxEncoding::Base64,
        TmxEncoding::Base64Zlib, TmxEncoding::Base64Gzip};
    for (TmxEncoding encoding : encodings) {
        SCOPED_TRACE(static_cast<int>(encoding));
        fixtures::TmxMap description = map(4, 3);
        description.layers.push_back(layer("ground", 4, 3, gids, encoding));
        CCTMXTiledMap* tiled = build(description);
        ASSERT_NE(nullptr, tiled);
        CCTMXLayer* ground = tiled->layerNamed("ground");
        ASSERT_NE(nullptr, ground);
        // Twelve cells, four of them with gid 0: empty cells take no quad, which leaves 8.
        EXPECT_EQ(8u, ground->getTextureAtlas()->getTotalQuads());
        EXPECT_TRUE(tiled->getContentSize().equals(CCSize(32, 24)));

        clear();
        // An uneven offset from the origin also shows that the tiles follow the map's position.
        tiled->setPosition(CCPoint(10, 20));
        EXPECT_EQ(1u, draw(tiled));
        // The file counts rows downwards and the view counts upwards, hence 2 - y. Tile (3, 0) has
        // gid 4, so cellColour(3) is expected in the cell at (10 + 24, 20 + 16) = (34, 36).
        for (int y = 0; y < 3; ++y) {
            for (int x = 0; x < 4; ++x) {
                const uint32_t gid = gids[x + y * 4];
                // Row 0 is the top row of the map.
                const fixtures::Rgba seen = cell(10 + 8 * x, 20 + 8 * (2 - y));
                EXPECT_TRUE(
                    sameColour(seen, gid ? fixtures::cellColour(int(gid) - 1) : spritetest::kBackground))
                    << "tile (" << x << ", " << y << ") " << saveView("tmx_encoding");
            }
        }
    }
}

// Each case puts a single tile on a 10 × 10 map and compares where its quad lands with a position
// worked out by hand. Checking corner tiles as well as inner ones catches a wrong axis direction,
// which a tile in the middle could hide.
TEST_F(TiledMapTest, TilePositionsForEachOrientation)
{
    // Orthogonal: (0, 0) is nine rows above the bottom, 9 * 32 = 288. Isometric: a step in x moves
    // half a tile right and half a tile down, so nine steps from (288, 288) give (288 + 9 * 32,
    // 288 - 9 * 16) = (576, 144). Hexagonal: columns are three quarters of a tile apart and odd
    // ones hang half a tile lower, so (3, 2) gives (3 * 24, 7 * 32 - 16) = (72, 208). Factor 2
    // halves positions and sizes.
    const struct {
        const char* name;
        const char* orientation;
        int tileWidth, tileHeight;
        float scale;
        CCPoint tile;
        CCPoint expected;
        CCSize content;
    } cases[] = {
        {"ortho top left", "orthogonal", 32, 32, 1, CCPoint(0, 0), CCPoint(0, 288), CCSize(320, 320)},
        {"ortho bottom right", "orthogonal", 32, 32, 1, CCPoint(9, 9), CCPoint(288, 0), CCSize(320, 320)},
        {"ortho at factor 2", "orthogonal", 32, 32, 2, CCPoint(0, 0), CCPoint(0, 144), CCSize(160, 160)},
        {"ortho at factor 2, far", "orthogonal", 32, 32, 2, CCPoint(9, 9), CCPoint(144, 0), CCSize(160, 160)},
        {"iso top", "isometric", 64, 32, 1, CCPoint(0, 0), CCPoint(288, 288), CCSize(640, 320)},
        {"iso right", "isometric", 64, 32, 1, CCPoint(9, 0), CCPoint(576, 144), CCSize(640, 320)},
        {"iso bottom", "isometric", 64, 32, 1, CCPoint(9, 9), CCPoint(288, 0), CCSize(640, 320)},
        {"hex even column", "hexagonal", 32, 32, 1, CCPoint(0, 0), CCPoint(0, 288), CCSize(320, 320)},
        {"hex odd column", "hexagonal", 32, 32, 1, CCPoint(1, 0), CCPoint(24, 272), CCSize(320, 320)},
        {"hex odd column, lower row", "hexagonal", 32, 32, 1, CCPoint(3, 2), CCPoint(72, 208),
            CCSize(320, 320)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string image = "tiles" + std::to_string(c.tileWidth) + ".png";
        // Two tiles side by side, so that gid 2 exists for either tile size. The file name carries
        // the width, which keeps the 32 and 64 pixel images apart.
        ASSERT_TRUE(fixtures::writePng(
            dir.file(image), fixtures::Image::solid(c.tileWidth * 2, c.tileHeight, spritetest::kRed)));
        fixtures::TmxMap description = map(10, 10, c.tileWidth, c.tileHeight, image);
        description.orientation = c.orientation;
        std::vector<uint32_t> gids(100, 0);
        // Index x + y * 10, for example 23 for tile (3, 2). All other cells stay empty, so the
        // tile under test is quad 0.
        gids[static_cast<size_t>(c.tile.x + c.tile.y * 10)] = 2;
        description.layers.push_back(layer("l", 10, 10, gids));
        // The factor is changed just around the build, since the layer works out its size and
        // quads there. It goes back to 1 before the first ASSERT, so a failure cannot leave it
        // changed for whatever runs next.
        CCDirector::sharedDirector()->changeContentScale(c.scale);
        CCTMXTiledMap* tiled = build(description);
        CCDirector::sharedDirector()->changeContentScale(1);
        ASSERT_NE(nullptr, tiled);
        CCTMXLayer* l = tiled->layerNamed("l");
        ASSERT_NE(nullptr, l);
        // The factor is 1 again by now. The factor 2 cases are judged by the quad written during
        // the build instead.
        if (c.scale == 1)
            EXPECT_TRUE(samePoint(l->positionAt(c.tile), c.expected)) << show(l->positionAt(c.tile));
        EXPECT_TRUE(l->getContentSize().equals(c.content));
        ASSERT_EQ(1u, l->getTextureAtlas()->getTotalQuads());
        EXPECT_TRUE(samePoint(quadCorner(l, 0), c.expected)) << show(quadCorner(l, 0));
    }
}

// A layer's own x and y are given in tiles and become a node position in points. Their meaning
// depends on the orientation, and y counts downwards in the file.
TEST_F(TiledMapTest, LayerOffsetsMoveTheLayer)
{
    // For the offset (2, 1) and 8 × 8 tiles: orthogonal gives (2 * 8, -1 * 8) = (16, -8);
    // isometric gives (4 * (2 - 1), -4 * (2 + 1)) = (4, -12); hexagonal layers stay at the origin.
    const struct {
        const char* orientation;
        CCPoint expected;
    } cases[] = {
        {"orthogonal", CCPoint(16, -8)},
        {"isometric", CCPoint(4, -12)},
        {"hexagonal", CCPoint(0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.orientation);
        fixtures::TmxMap description = map(2, 2);
        description.orientation = c.orientation;
        fixtures::TmxLayer l = layer("l", 2, 2, {1, 1, 1, 1});
        l.attributes = {{"x", "2"}, {"y", "1"}};
        description.layers.push_back(l);
        CCTMXTiledMap* tiled = build(description);
        ASSERT_NE(nullptr, tiled);
        EXPECT_TRUE(samePoint(tiled->layerNamed("l")->getPosition(), c.expected))
            << show(tiled->layerNamed("l")->getPosition());
    }
}

// The depth must be the same in both places that hold it: the quad written when the map is built,
// and the sprite made later for the same tile. If they differed, asking for a sprite would change
// the drawing order.
TEST_F(TiledMapTest, VertexZFromTheLayerProperties)
{
    // Orthogonal depth depends on the row: y - 10, so -10 at the top and -1 at the bottom, with
    // lower rows nearer. Isometric depth follows the diagonal: (2, 3) gives 2 + 3 - 20 = -15.
    // Hexagonal layers stay at 0 even when automatic, and text that is no number counts as 0.
    const struct {
        const char* name;
        const char* orientation;
        const char* value;  // null: no property
        CCPoint tile;
        float expected;
    } cases[] = {
        {"none", "orthogonal", nullptr, CCPoint(0, 0), 0},
        {"automatic, top row", "orthogonal", "automatic", CCPoint(3, 0), -10},
        {"automatic, bottom row", "orthogonal", "automatic", CCPoint(3, 9), -1},
        {"automatic iso", "isometric", "automatic", CCPoint(2, 3), -15},
        {"automatic hex", "hexagonal", "automatic", CCPoint(2, 3), 0},
        {"fixed", "orthogonal", "-5", CCPoint(4, 4), -5},
        {"not a number", "orthogonal", "deep", CCPoint(4, 4), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::TmxMap description = map(10, 10);
        description.orientation = c.orientation;
        std::vector<uint32_t> gids(100, 0);
        gids[static_cast<size_t>(c.tile.x + c.tile.y * 10)] = 3;
        fixtures::TmxLayer l = layer("l", 10, 10, gids);
        // The alpha value goes along with fixed depths as well, so the shader check below shows
        // that "automatic" selects the alpha test and the value alone does not.
        if (c.value)
            l.properties = {{"cc_vertexz", c.value}, {"cc_alpha_func", "0.5"}};
        description.layers.push_back(l);
        CCTMXTiledMap* tiled = build(description);
        ASSERT_NE(nullptr, tiled);
        CCTMXLayer* layer = tiled->layerNamed("l");
        // The quad is read before tileAt is called, while it still holds what the build wrote.
        ASSERT_EQ(1u, layer->getTextureAtlas()->getTotalQuads());
        EXPECT_FLOAT_EQ(c.expected, layer->getTextureAtlas()->getQuads()[0].bl.vertices.z);
        CCSprite* sprite = layer->tileAt(c.tile);
        ASSERT_NE(nullptr, sprite);
        EXPECT_FLOAT_EQ(c.expected, sprite->getVertexZ());
        // Just the exact word turns the automatic mode on. A number such as -5 sets a depth but
        // keeps the mode off.
        const bool automatic = c.value && std::string(c.value) == "automatic";
        EXPECT_EQ(automatic, layer->isAutomaticVertexZ());
        EXPECT_EQ(automatic,
            layer->getShaderProgram() ==
                CCShaderCache::sharedShaderCache()->findProgram(kCCShader_PositionTextureColorAlphaTest));
    }
}

// The four quarters of the tile have different colours, so each of the eight flag combinations
// gives its own pattern and none can pass for another.
TEST_F(TiledMapTest, FlipBitsTurnAndMirrorTheTile)
{
    const fixtures::Rgba R = spritetest::kRed, G = spritetest::kGreen, B = spritetest::kBlue,
                         W = spritetest::kWhite;
    // The diagonal flag swaps top right and bottom left, and acts before the other two. With R G /
    // B W, the diagonal gives R B / G W; mirroring that horizontally gives B R / W G, the row
    // "diagonal horizontal". Mirroring first and swapping afterwards would give G W / R B instead.
    const struct {
        const char* name;
        uint32_t flags;
        std::vector<fixtures::Rgba> expected;  // top left, top right, bottom left, bottom right
    } cases[] = {
        {"none", 0, {R, G, B, W}},
        {"horizontal", kCCTMXTileHorizontalFlag, {G, R, W, B}},
        {"vertical", kCCTMXTileVerticalFlag, {B, W, R, G}},
        {"both", kCCTMXTileHorizontalFlag | kCCTMXTileVerticalFlag, {W, B, G, R}},
        {"diagonal", kCCTMXTileDiagonalFlag, {R, B, G, W}},
        {"diagonal horizontal", kCCTMXTileDiagonalFlag | kCCTMXTileHorizontalFlag, {B, R, W, G}},
        {"diagonal vertical", kCCTMXTileDiagonalFlag | kCCTMXTileVerticalFlag, {G, W, R, B}},
        {"all", kCCFlipedAll, {W, G, B, R}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fixtures::TmxMap description = map(2, 1, 8, 8, "quads.png");
        // The flipped tile, then a plain one that must not inherit its flips.
        description.layers.push_back(layer("l", 2, 1, {1u | c.flags, 1u}));
        CCTMXTiledMap* tiled = build(description);
        ASSERT_NE(nullptr, tiled);
        CCTMXLayer* l = tiled->layerNamed("l");
        clear();
        tiled->setPosition(CCPoint(40, 40));
        draw(tiled);
        const std::vector<fixtures::Rgba> flipped = quarters(40, 40);
        // The second tile lies one tile width to the right, 40 + 8 = 48. It is compared with the
        // first case, which has no flags.
        const std::vector<fixtures::Rgba> plain = quarters(48, 40);
        for (int q = 0; q < 4; ++q) {
            EXPECT_TRUE(sameColour(flipped[size_t(q)], c.expected[size_t(q)]))
                << "quarter " << q << saveView("tmx_flip");
            EXPECT_TRUE(sameColour(plain[size_t(q)], cases[0].expected[size_t(q)])) << "plain quarter " << q;
        }
        // One getter strips the flags and the other keeps them, so the stored id must still hold
        // both parts after drawing.
        EXPECT_EQ(1u, l->tileGIDAt(CCPoint(0, 0)));
        EXPECT_EQ(1u | c.flags, l->tileGIDAndFlagsAt(CCPoint(0, 0)));

        // The sprite handed out for a flipped tile carries no flip.
        CCSprite* sprite = l->tileAt(CCPoint(0, 0));
        ASSERT_NE(nullptr, sprite);
        EXPECT_FALSE(sprite->isFlipX());
        EXPECT_FALSE(sprite->isFlipY());
        EXPECT_FLOAT_EQ(0, sprite->getRotation());
    }
}

// A tile marked with the fourth flag keeps its id in the layer but shows nothing, whether it came
// from the file or is set afterwards.
TEST_F(TiledMapTest, TilesWithTheFourthFlagDrawNothing)
{
    // Two tilesets; the flagged ids are above every first id, yet neither
    // may pick the layer's tileset nor draw a rectangle of their own.
    fixtures::TmxMap description = map(5, 1);
    fixtures::TmxTileset quads;
    quads.name = "quads";
    // The first image holds 16 tiles, gids 1 to 16, so the second tileset starts at 17.
    quads.firstGid = 17;
    quads.tileWidth = quads.tileHeight = 8;
    quads.image = "quads.png";
    description.tilesets.push_back(quads);
    const std::vector<uint32_t> gids = {1, kCCTMXTileFourthFlag | 2, 3,
        kCCTMXTileFourthFlag | kCCTMXTileHorizontalFlag | 4, kCCTMXTileFourthFlag | 17};
    description.layers.push_back(layer("l", 5, 1, gids));
    CCTMXTiledMap* tiled = build(description);
    ASSERT_NE(nullptr, tiled);
    CCTMXLayer* l = tiled->layerNamed("l");
    ASSERT_NE(nullptr, l);
    // The plain ids 1 and 3 belong to the first tileset, so that one must be chosen although a
    // flagged entry carries id 17.
    EXPECT_EQ("tiles", l->getTileSet()->name);
    // What is expected is the raw entry passed through the mask, so the getter must remove the
    // bits that the mask leaves out and no others.
    EXPECT_EQ(gids[1] & kCCFlippedMask, l->tileGIDAt(CCPoint(1, 0)));

    // Cells 1, 3 and 4 carry the flag and must show the background; cells 0 and 2 show that their
    // neighbours still draw normally.
    const fixtures::Rgba expected[] = {fixtures::cellColour(0), spritetest::kBackground,
        fixtures::cellColour(2), spritetest::kBackground, spritetest::kBackground};
    clear();
    tiled->setPosition(CCPoint(40, 40));
    draw(tiled);
    for (int x = 0; x < 5; ++x)
        EXPECT_TRUE(sameColour(cell(40 + 8 * x, 40), expected[x]))
            << "tile " << x << saveView("tmx_fourth_flag");

    // Set later, with or without a sprite for the tile, the flag still draws nothing.
    l->tileAt(CCPoint(2, 0));
    // Cell 0 has no sprite, while cell 2 was given one by the call above, so these two lines cover
    // both ways of updating a tile. The map is still at (40, 40), which is why the same cells are
    // read again.
    l->setTileGID(kCCTMXTileFourthFlag | 1, CCPoint(0, 0));
    l->setTileGID(kCCTMXTileFourthFlag | 1, CCPoint(2, 0));
    clear();
    draw(tiled);
    for (int x = 0; x < 5; ++x)
        EXPECT_TRUE(sameColour(cell(40 + 8 * x, 40), spritetest::kBackground))
            << "tile " << x << saveView("tmx_fourth_flag_set");
}

// An existing tile can be changed by rewriting its quad or, once it has a sprite, through that
// sprite. Both ways must end in the same picture, so the test runs once for each.
TEST_F(TiledMapTest, SettingFlipsOnAnExistingTile)
{
    const fixtures::Rgba R = spritetest::kRed, G = spritetest::kGreen, B = spritetest::kBlue,
                         W = spritetest::kWhite;
    for (bool withSprite : {false, true}) {
        SCOPED_TRACE(withSprite ? "tile with a sprite" : "tile without a sprite");
        fixtures::TmxMap description = map(2, 1, 8, 8, "quads.png");
        description.layers.push_back(layer("l", 2, 1, {1u, 1u}));
        CCTMXTiledMap* tiled = build(description);
        ASSERT_NE(nullptr, tiled);
        CCTMXLayer* l = tiled->layerNamed("l");
        // Asking for the sprite is what switches the tile to the second way. The pointer is kept
        // to see that the change reuses this sprite.
        CCSprite* sprite = withSprite ? l->tileAt(CCPoint(1, 0)) : nullptr;
        // The id stays 1 and just the flags differ, so an update that compared ids alone would
        // wrongly skip it.
        l->setTileGID(1, CCPoint(1, 0), kCCTMXTileDiagonalFlag | kCCTMXTileHorizontalFlag);
        EXPECT_EQ(1u, l->tileGIDAt(CCPoint(1, 0)));
        EXPECT_EQ(2u, l->getTextureAtlas()->getTotalQuads());
        if (withSprite) {
            EXPECT_EQ(sprite, l->tileAt(CCPoint(1, 0)));
        }
        clear();
        tiled->setPosition(CCPoint(40, 40));
        draw(tiled);
        // The pattern of diagonal plus horizontal: R G / B W becomes R B / G W, then B R / W G.
        const std::vector<fixtures::Rgba> expected = {B, R, W, G};
        const std::vector<fixtures::Rgba> seen = quarters(48, 40);
        for (int q = 0; q < 4; ++q)
            EXPECT_TRUE(sameColour(seen[size_t(q)], expected[size_t(q)]))
                << "quarter " << q << saveView("tmx_setflip");
        // The neighbour keeps red at the top left and white at the bottom right. The diagonal flag
        // alone would leave these two corners in place, but the combination set above moves both.
        const std::vector<fixtures::Rgba> first = quarters(40, 40);
        EXPECT_TRUE(sameColour(first[0], R));
        EXPECT_TRUE(sameColour(first[3], W));
    }
}

// A tile is drawn as a plain quad until tileAt is asked for it. The sprite then takes over that
// quad instead of adding one, and later calls return the same object.
TEST_F(TiledMapTest, TileSpritesAreMadeOnceAndMoveTheirQuad)
{
    fixtures::TmxMap description = map(3, 2);
    description.layers.push_back(layer("l", 3, 2, {1, 0, 3, 4, 5, 0}));
    CCTMXTiledMap* tiled = build(description);
    ASSERT_NE(nullptr, tiled);
    CCTMXLayer* l = tiled->layerNamed("l");
    EXPECT_EQ(nullptr, l->tileAt(CCPoint(1, 0)));
    CCSprite* sprite = l->tileAt(CCPoint(2, 0));
    ASSERT_NE(nullptr, sprite);
    EXPECT_EQ(sprite, l->tileAt(CCPoint(2, 0)));
    EXPECT_EQ(1u, l->getChildren()->count());
    // The tag is the tile's place in the layer, x + y * width = 2. The atlas index is 1 because
    // the empty cell (1, 0) has no quad. The two numbers agree only as long as no earlier cell is
    // empty.
    EXPECT_EQ(2, sprite->getTag());
    EXPECT_EQ(1u, sprite->getAtlasIndex());
    // Column 2 gives x = 16, and row 0 of two rows lies one tile above the bottom, y = 8. The
    // anchor at the corner makes this the tile's bottom-left point.
    EXPECT_TRUE(samePoint(sprite->getPosition(), CCPoint(16, 8)));
    EXPECT_TRUE(samePoint(sprite->getAnchorPoint(), CCPoint(0, 0)));

    // Moving the sprite moves what is drawn; no quad is added.
    sprite->setPosition(CCPoint(16, 24));
    clear();
    tiled->setPosition(CCPoint(10, 10));
    draw(tiled);
    EXPECT_EQ(4u, l->getTextureAtlas()->getTotalQuads());
    // The sprite moved 16 up inside a map placed at (10, 10), so it appears at (26, 34). Its old
    // cell (26, 18) must be empty, and tile (0, 0) stays where it was.
    EXPECT_TRUE(sameColour(cell(26, 34), fixtures::cellColour(2))) << saveView("tmx_sprite");
    EXPECT_TRUE(sameColour(cell(26, 18), spritetest::kBackground));
    EXPECT_TRUE(sameColour(cell(10, 18), fixtures::cellColour(0)));
}

// Entry i of the z order names the cell that quad i draws, in rising order, with z = x + y * 5.
// Each insertion or removal has to shift the quads, this list and the atlas index of existing
// sprites together. The sprite held in "late" has the highest z, so every quad added or removed
// before it must show in its index.
TEST_F(TiledMapTest, SettingAndRemovingTilesKeepsTheAtlasInOrder)
{
    // 5 × 4 with tiles at z = 0, 7, 13 and 19.
    std::vector<uint32_t> gids(20, 0);
    gids[0] = 1;
    gids[7] = 2;
    gids[13] = 3;
    gids[19] = 4;
    fixtures::TmxMap description = map(5, 4);
    description.layers.push_back(layer("l", 5, 4, gids));
    CCTMXTiledMap* tiled = build(description);
    ASSERT_NE(nullptr, tiled);
    CCTMXLayer* l = tiled->layerNamed("l");
    CCTextureAtlas* atlas = l->getTextureAtlas();
    CCSprite* late = l->tileAt(CCPoint(4, 3));  // z 19, quad 3
    ASSERT_NE(nullptr, late);
    EXPECT_EQ(3u, late->getAtlasIndex());

    // (3, 2) is z 13: taken. (0, 2) is z 10: a quad between 7 and 13.
    l->setTileGID(5, CCPoint(0, 2));
    EXPECT_EQ(5u, l->tileGIDAt(CCPoint(0, 2)));
    EXPECT_EQ((std::vector<int> {0, 7, 10, 13, 19}), l->getAtlasZOrder());
    EXPECT_EQ(5u, atlas->getTotalQuads());
    EXPECT_TRUE(samePoint(quadCorner(l, 2), l->positionAt(CCPoint(0, 2))));
    // The new quad went in at index 2, so the quads behind it moved up by one: from 3 to 4 for
    // this sprite.
    EXPECT_EQ(4u, late->getAtlasIndex());

    // The same id and flags again change nothing.
    l->setTileGID(5, CCPoint(0, 2));
    EXPECT_EQ(5u, atlas->getTotalQuads());

    // Replacing a tile without a sprite rewrites its quad in place.
    l->setTileGID(9, CCPoint(2, 1));
    EXPECT_EQ(9u, l->tileGIDAt(CCPoint(2, 1)));
    EXPECT_EQ(5u, atlas->getTotalQuads());
    // (1, 1) is z 6 and was empty until now, so this call does add a quad, between 0 and 7. The
    // sprite at z 19 moves from index 4 to 5.
    l->setTileGID(7, CCPoint(1, 1), kCCTMXTileHorizontalFlag);
    EXPECT_EQ(7u, l->tileGIDAt(CCPoint(1, 1)));
    EXPECT_EQ(7u | kCCTMXTileHorizontalFlag, l->tileGIDAndFlagsAt(CCPoint(1, 1)));
    EXPECT_EQ((std::vector<int> {0, 6, 7, 10, 13, 19}), l->getAtlasZOrder());
    EXPECT_EQ(5u, late->getAtlasIndex());

    // z 10 was quad 3. The quads for 13 and 19 close the gap, and the late sprite drops from 5 to
    // 4.
    l->removeTileAt(CCPoint(0, 2));
    EXPECT_EQ(0u, l->tileGIDAt(CCPoint(0, 2)));
    EXPECT_EQ((std::vector<int> {0, 6, 7, 13, 19}), l->getAtlasZOrder());
    EXPECT_EQ(4u, late->getAtlasIndex());
    l->removeTileAt(CCPoint(0, 2));  // already empty
    EXPECT_EQ(5u, atlas->getTotalQuads());

    // gid 0 removes, also a tile that has a sprite.
    CCSprite* early = l->tileAt(CCPoint(0, 0));
    ASSERT_NE(nullptr, early);
    // A tile sprite's tag is its z, 0 here, so looking up the child by that tag shows that the
    // sprite left the layer along with its quad.
    l->setTileGID(0, CCPoint(0, 0));
    EXPECT_EQ(0u, l->tileGIDAt(CCPoint(0, 0)));
    EXPECT_EQ(nullptr, l->getChildByTag(0));
    EXPECT_EQ((std::vector<int> {6, 7, 13, 19}), l->getAtlasZOrder());
    EXPECT_EQ(3u, late->getAtlasIndex());

    // Removing a tile sprite as a child empties its tile.
    l->removeChild(late, true);
    EXPECT_EQ(0u, l->tileGIDAt(CCPoint(4, 3)));
    EXPECT_EQ((std::vector<int> {6, 7, 13}), l->getAtlasZOrder());
    EXPECT_EQ(3u, atlas->getTotalQuads());

    // Every quad still sits where its tile belongs and shows its tile.
    clear();
    tiled->setPosition(CCPoint(0, 0));
    draw(tiled);
    // The colour is the gid minus 1: (1, 1) was set to 7, (2, 1) to 9, and (3, 2) still has its
    // first id 3. The other three cells were emptied along the way.
    const struct {
        int x, y;
        int colour;  // -1: empty
    } cells[] = {{0, 0, -1}, {1, 1, 6}, {2, 1, 8}, {3, 2, 2}, {4, 3, -1}, {0, 2, -1}};
    for (const auto& c : cells) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        const fixtures::Rgba seen = cell(8 * c.x, 8 * (3 - c.y));
        EXPECT_TRUE(sameColour(seen, c.colour < 0 ? spritetest::kBackground : fixtures::cellColour(c.colour)))
            << saveView("tmx_edit");
    }
}

// Two kinds of call must do nothing: those for a cell outside the 3 × 2 layer, and those made once
// the tile ids have been released. Reads give 0 or null, and writes leave the quads alone.
TEST_F(TiledMapTest, OutsideCoordinatesAndReleasedMapsAreRefused)
{
    fixtures::TmxMap description = map(3, 2);
    description.layers.push_back(layer("l", 3, 2, {1, 2, 3, 4, 5, 6}));
    CCTMXTiledMap* tiled = build(description);
    ASSERT_NE(nullptr, tiled);
    CCTMXLayer* l = tiled->layerNamed("l");
    // Several of these would slip past a careless check. (3, 0) gives index 3, a valid entry that
    // belongs to tile (0, 1). -0.5 becomes row 0 when cut to an integer. 1e9 is far outside any
    // layer, and NaN is neither below 0 nor above the width, so testing for those two alone would
    // let it pass.
    const CCPoint outside[] = {
        CCPoint(-1, 0), CCPoint(3, 0), CCPoint(0, 2), CCPoint(0, -0.5f), CCPoint(1e9f, 0), CCPoint(NAN, 0)};
    for (const CCPoint& p : outside) {
        SCOPED_TRACE(show(p));
        EXPECT_EQ(0u, l->tileGIDAt(p));
        EXPECT_EQ(nullptr, l->tileAt(p));
        l->setTileGID(9, p);
        l->removeTileAt(p);
        EXPECT_EQ(6u, l->getTextureAtlas()->getTotalQuads());
    }
    // Gives up the tile ids while the quads stay in the atlas. The layer can still be drawn but no
    // longer looked up or changed.
    l->releaseMap();
    EXPECT_EQ(nullptr, l->getTiles());
    EXPECT_EQ(0u, l->tileGIDAt(CCPoint(0, 0)));
    EXPECT_EQ(nullptr, l->tileAt(CCPoint(0, 0)));
    l->setTileGID(9, CCPoint(1, 1));
    l->removeTileAt(CCPoint(0, 0));
    // Drawing still works.
    EXPECT_EQ(6u, l->getTextureAtlas()->getTotalQuads());
    clear();
    EXPECT_EQ(1u, draw(tiled));
    // Tile (0, 0) is in the upper of two rows, so its cell starts at y = 8. It still shows its
    // colour, so the refused removal above left its quad alone.
    EXPECT_TRUE(sameColour(cell(0, 8), fixtures::cellColour(0)));
}

// Layers that share a name, a hidden one, an empty one and an object group are put in one map, to
// see which of them become children and which of two equal names is found.
TEST_F(TiledMapTest, OnlyVisibleLayersBecomeNodesNumberedInOrder)
{
    fixtures::TmxMap description = map(2, 1);
    description.properties = {{"name", "castle"}};
    // Tile properties are keyed by the id inside the tileset, counted from 0. Id 1 is gid 2 in the
    // map, which is why the lookup below succeeds for 2 and fails for 1.
    description.tilesets[0].tiles = {{1, {{"solid", "1"}}}};
    // The hidden layer comes first and shares the name "twin". The three twins hold gids 1, 2 and
    // 3, so the id read back tells which one was found.
    fixtures::TmxLayer hidden = layer("twin", 2, 1, {1, 1});
    hidden.attributes = {{"visible", "0"}};
    fixtures::TmxLayer first = layer("twin", 2, 1, {2, 2});
    first.properties = {{"depth", "3"}};
    fixtures::TmxLayer second = layer("twin", 2, 1, {3, 3});
    fixtures::TmxLayer other = layer("other", 2, 1, {0, 0}, TmxEncoding::Csv);
    description.layers = {hidden, first, second, other};
    fixtures::TmxObjectGroup group;
    group.name = "spawns";
    group.objects = {{{{"name", "start"}, {"x", "4"}, {"y", "0"}}, {}}};
    description.objectGroups.push_back(group);

    CCTMXTiledMap* tiled = build(description);
    ASSERT_NE(nullptr, tiled);
    // Two visible twins and "other". Neither the hidden layer nor the object group becomes a
    // child.
    EXPECT_EQ(3u, tiled->getChildren()->count());
    CCTMXLayer* twin = tiled->layerNamed("twin");
    ASSERT_NE(nullptr, twin);
    // The hidden layer uses up no number, so the first visible one gets 0 and "other", the third
    // visible one, gets 2.
    EXPECT_EQ(0, twin->getTag());
    EXPECT_EQ(0, twin->getZOrder());
    EXPECT_EQ(2u, twin->tileGIDAt(CCPoint(0, 0)));
    ASSERT_NE(nullptr, twin->propertyNamed("depth"));
    EXPECT_EQ("3", twin->propertyNamed("depth")->getString());
    EXPECT_EQ(nullptr, twin->propertyNamed("none"));
    EXPECT_EQ(2, tiled->layerNamed("other")->getTag());
    EXPECT_EQ(nullptr, tiled->layerNamed("missing"));

    // A layer without tiles is built empty and takes tiles later.
    CCTMXLayer* empty = tiled->layerNamed("other");
    EXPECT_EQ(0u, empty->getTextureAtlas()->getTotalQuads());
    // No cell of this layer names a tileset, yet it must be able to show gid 4, so the layer needs
    // a tileset even when it starts empty.
    empty->setTileGID(4, CCPoint(1, 0));
    EXPECT_EQ(1u, empty->getTextureAtlas()->getTotalQuads());
    EXPECT_EQ(4u, empty->tileGIDAt(CCPoint(1, 0)));

    EXPECT_EQ(CCTMXOrientationOrtho, tiled->getMapOrientation());
    EXPECT_TRUE(tiled->getMapSize().equals(CCSize(2, 1)));
    EXPECT_TRUE(tiled->getTileSize().equals(CCSize(8, 8)));
    ASSERT_NE(nullptr, tiled->propertyNamed("name"));
    EXPECT_EQ("castle", tiled->propertyNamed("name")->getString());
    ASSERT_NE(nullptr, tiled->propertiesForGID(2));
    EXPECT_EQ(nullptr, tiled->propertiesForGID(1));
    CCTMXObjectGroup* spawns = tiled->objectGroupNamed("spawns");
    ASSERT_NE(nullptr, spawns);
    ASSERT_NE(nullptr, spawns->objectNamed("start"));
    EXPECT_EQ(nullptr, tiled->objectGroupNamed("none"));

    // Children cannot be added to a layer except through tiles.
    CCSprite* stranger = CCSprite::create("tiles.png");
    // A child without a tile would have no cell or quad to stand for, so the layer refuses it and
    // the sprite stays without a parent.
    twin->addChild(stranger, 0, 5);
    EXPECT_EQ(nullptr, stranger->getParent());
}

// Loading by file name follows a different path from the text used elsewhere: the map and its
// external tileset have to be found on disk first. Failures to load the map give null, while a
// missing image costs just the layer that needs it.
TEST_F(TiledMapTest, MapsFromFilesAndMapsThatCannotBeBuilt)
{
    fixtures::TmxMap description = map(2, 1);
    description.tilesets[0].externalFile = "set.tsx";
    // gid 16 is the last tile of the 4 × 4 image, so the tileset has to be read in full for its
    // colour, cellColour(15), to appear.
    description.layers.push_back(layer("l", 2, 1, {1, 16}));
    ASSERT_TRUE(fixtures::writeTmx(dir.file("world.tmx"), description));
    // The bare name is resolved through the resource root set in SetUp, with no directory passed
    // in.
    CCTMXTiledMap* tiled = CCTMXTiledMap::create("world.tmx");
    ASSERT_NE(nullptr, tiled);
    ASSERT_NE(nullptr, tiled->layerNamed("l"));
    EXPECT_EQ(2u, tiled->layerNamed("l")->getTextureAtlas()->getTotalQuads());
    clear();
    draw(tiled);
    EXPECT_TRUE(sameColour(cell(8, 0), fixtures::cellColour(15))) << saveView("tmx_file");

    EXPECT_EQ(nullptr, CCTMXTiledMap::create("missing.tmx"));
    // The text breaks off inside the first tag. The parse fails and the caller gets null, not an
    // empty map.
    EXPECT_EQ(nullptr, CCTMXTiledMap::createWithXML("<map", ""));

    // A tileset whose image is missing: the map is built, that layer is not.
    fixtures::TmxMap noImage = map(2, 1, 8, 8, "missing.png");
    noImage.layers.push_back(layer("l", 2, 1, {1, 1}));
    CCTMXTiledMap* bare = build(noImage);
    ASSERT_NE(nullptr, bare);
    EXPECT_EQ(nullptr, bare->layerNamed("l"));
}

TEST_F(TiledMapTest, PlainTileQuadsEqualThoseOfTheirSprites)
{
    // The quads set up for plain tiles must be those a tile's own sprite
    // writes when it takes the quad over.
    for (float scale : {1.0f, 2.0f}) {
        // Full and half opacity are both tried, because the vertex colours have to match as well
        // as positions and texture coordinates.
        for (const char* opacity : {"1", "0.5"}) {
            SCOPED_TRACE(std::to_string(scale) + ", opacity " + opacity);
            fixtures::TmxMap description = map(4, 3);
            fixtures::TmxLayer l = layer("l", 4, 3, {1, 2, 0, 4, 16, 6, 7, 0, 9, 10, 11, 12});
            l.attributes = {{"opacity", opacity}};
            description.layers.push_back(l);
            // The factor stays changed until the sprites have written their quads, since both sets
            // must be worked out under the same factor to be comparable.
            CCDirector::sharedDirector()->changeContentScale(scale);
            CCTMXTiledMap* tiled = build(description);
            ASSERT_NE(nullptr, tiled);
            CCTMXLayer* layer = tiled->layerNamed("l");
            CCTextureAtlas* atlas = layer->getTextureAtlas();
            // A copy is needed because the sprites write into the same atlas array, and a pointer
            // would compare the new quads with themselves.
            const std::vector<ccV3F_C4B_T2F_Quad> before(
                atlas->getQuads(), atlas->getQuads() + atlas->getTotalQuads());
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x)
                    if (CCSprite* sprite = layer->tileAt(CCPoint(float(x), float(y))))
                        sprite->updateTransform();
            CCDirector::sharedDirector()->changeContentScale(1);
            // Twelve cells less two empty ones. Handing the quads to sprites must not add or drop
            // any.
            ASSERT_EQ(10u, atlas->getTotalQuads());
            for (unsigned int i = 0; i < 10; ++i) {
                SCOPED_TRACE(i);
                const ccV3F_C4B_T2F_Quad& after = atlas->getQuads()[i];
                // A byte comparison allows no rounding difference: even 0 and -0 count as unequal.
                // A tile therefore cannot shift or change shade at the moment its sprite is made.
                EXPECT_EQ(0, std::memcmp(&before[i], &after, sizeof after))
                    << "bl " << before[i].bl.vertices.x << "," << before[i].bl.vertices.y << " / "
                    << after.bl.vertices.x << "," << after.bl.vertices.y << " uv " << before[i].tr.texCoords.u
                    << "," << before[i].tr.texCoords.v << " / " << after.tr.texCoords.u << ","
                    << after.tr.texCoords.v << " colour " << int(before[i].bl.colors.r) << "/"
                    << int(after.bl.colors.r) << " a " << int(before[i].bl.colors.a) << "/"
                    << int(after.bl.colors.a);
            }
        }
    }
}

// Skipping rows outside the view must not be visible. Each case first compares the picture with
// the tile expected under each sampled pixel, then asks the layer directly whether it left quads
// out.
TEST_F(TiledMapTest, OnlyRowsInViewAreDrawnAndTheViewIsComplete)
{
    // 3 × 64 tiles of 8 pixels: 512 pixels high in a 128-pixel view.
    const int rows = 64;
    std::vector<uint32_t> gids;
    // Moving down one row adds 3 to the colour number, so a column repeats only after 16 rows, 128
    // pixels. Rows drawn in the wrong place by less than that show a wrong colour.
    for (int y = 0; y < rows; ++y)
        for (int x = 0; x < 3; ++x)
            gids.push_back(1 + static_cast<uint32_t>((x + y * 3) % 16));
    fixtures::TmxMap description = map(3, rows);
    description.layers.push_back(layer("l", 3, rows, gids));
    CCTMXTiledMap* tiled = build(description);
    ASSERT_NE(nullptr, tiled);
    CCTMXLayer* l = tiled->layerNamed("l");

    // At y = -200 the view covers map heights 200 to 328, which are rows 38 to 22. At y = -400 it
    // reaches 16 pixels past the top of the map, where the background must show. The turned cases
    // need more care, as the view's edges are then no longer parallel to the rows.
    const struct {
        const char* name;
        CCPoint position;
        float rotation, scale;
        bool culled;
    } cases[] = {
        {"bottom rows", CCPoint(8, 0), 0, 1, true},
        {"middle rows", CCPoint(16, -200), 0, 1, true},
        {"top rows", CCPoint(0, -400), 0, 1, true},
        {"half size", CCPoint(40, -100), 0, 0.5f, true},
        {"turned", CCPoint(100, -50), 90, 1, true},
        {"turned a little", CCPoint(60, -150), 30, 1.5f, true},
    };
    // All cases share one map, so position, rotation and scale are each set every time and nothing
    // carries over from the case before.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        tiled->setPosition(c.position);
        tiled->setRotation(c.rotation);
        tiled->setScale(c.scale);
        clear();
        draw(tiled);

        // Each sampled view pixel shows the tile under it, as the map's
        // own transform places it.
        int checked = 0;
        for (int py = 2; py < spritetest::kView; py += 5) {
            for (int px = 2; px < spritetest::kView; px += 5) {
                // Takes the centre of the pixel back through the map's position, rotation and
                // scale, which gives a point in map units where a tile is 8 wide.
                const CCPoint local = tiled->convertToNodeSpace(CCPoint(px + 0.5f, py + 0.5f));
                const float fx = local.x / 8, fy = local.y / 8;
                const float inX = fx - std::floor(fx), inY = fy - std::floor(fy);
                // Samples in the outer fifth of a tile, 1.6 units, are skipped, since rounding
                // when turned or scaled could give them to the neighbouring tile.
                if (inX < 0.2f || inX > 0.8f || inY < 0.2f || inY > 0.8f)
                    continue;  // too near a tile edge to tell
                const int column = static_cast<int>(std::floor(fx));
                // Local y grows upwards and rows are counted from the top: a point at y = 4 is in
                // cell 0 from the bottom, which is row 63.
                const int row = rows - 1 - static_cast<int>(std::floor(fy));
                fixtures::Rgba expected = spritetest::kBackground;
                // Points beside, above or below the map expect the background, so stray quads are
                // caught as well as missing ones.
                if (column >= 0 && column < 3 && row >= 0 && row < rows)
                    expected = fixtures::cellColour(static_cast<int>(gids[size_t(column + row * 3)]) - 1);
                // Stops at the first wrong pixel, as one misplaced row would otherwise report a
                // failure for many samples.
                ASSERT_TRUE(sameColour(pixel(px, py), expected))
                    << "view (" << px << ", " << py << ") " << saveView("tmx_cull");
                ++checked;
            }
        }
        // Guards against a case that passes because nearly all its samples were skipped. With 26
        // steps each way there are 676 to choose from.
        EXPECT_GT(checked, 50);

        unsigned int start = 0, count = 0;
        // The visible range depends on the current matrix, so the state during drawing is set up
        // by hand: the map's transform first, then the layer's inside it. The pop puts the matrix
        // back before anything is checked.
        kmGLPushMatrix();
        tiled->transform();
        l->transform();
        const bool culled = l->visibleQuadRange(&start, &count);
        kmGLPopMatrix();
        EXPECT_EQ(c.culled, culled);
        // Some of the 192 quads must be left out, but not all of them: an empty range would mean
        // that nothing is drawn.
        EXPECT_LT(count, l->getTextureAtlas()->getTotalQuads());
        EXPECT_GT(count, 0u);
    }

    // A tile sprite may have moved anywhere: then every quad is drawn.
    tiled->setPosition(CCPoint(0, 0));
    tiled->setRotation(0);
    tiled->setScale(1);
    // Asking for one sprite is enough to end the skipping for the whole layer, even though this
    // sprite has not been moved.
    ASSERT_NE(nullptr, l->tileAt(CCPoint(0, 0)));
    unsigned int start = 0, count = 0;
    kmGLPushMatrix();
    tiled->transform();
    l->transform();
    EXPECT_FALSE(l->visibleQuadRange(&start, &count));
    kmGLPopMatrix();
}
