// Reading TMX maps into their description: tile data in every encoding,
// data that is short, long or broken, compressed data that inflates beyond
// its layer, layers after compressed ones, map, layer, group, object and
// tile properties, external tileset files (each read once per map), the
// bound on tilesets, object coordinates, misplaced elements and files that
// do not parse.
#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCString.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/tilemaps/CCTMXObjectGroup.h"
#include "engine/tilemaps/CCTMXXMLParser.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/TileMaps.h"

#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <unistd.h>

#include <string>
#include <vector>

using namespace engine;
using fixtures::TmxEncoding;

namespace {

// Gives a test its own folder, which serves both as the resource root and as the place where
// relative paths in map text start. A test describes a map with smallMap and layer, parse turns
// that into XML and runs the parser on it, and the static helpers read the result. Tests that need
// XML the description cannot express edit the text and call the parser directly. Parsed maps are
// not released by the tests, and TearDown pops the autorelease pool.
class TmxParserTest : public ::testing::Test {
protected:
    void SetUp() override { CCFileUtilsDesktop::setResourceRoot(dir.path()); }
    void TearDown() override
    {
        // The root is static state and would otherwise go on naming this test's folder after the
        // test has ended.
        CCFileUtilsDesktop::setResourceRoot("");
        // Keeps objects autoreleased in one test from piling up into the next.
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }

    // A 3 × 2 orthogonal map of 8 × 8 tiles with one tileset.
    static fixtures::TmxMap smallMap()
    {
        fixtures::TmxMap map;
        map.width = 3;
        map.height = 2;
        map.tileWidth = map.tileHeight = 8;
        fixtures::TmxTileset tileset;
        tileset.tileWidth = tileset.tileHeight = 8;
        tileset.image = "tiles.png";
        map.tilesets.push_back(tileset);
        return map;
    }
    static fixtures::TmxLayer layer(const std::string& name, TmxEncoding encoding, std::vector<uint32_t> gids)
    {
        // The size stays 3 × 2 whatever number of ids is passed. Tests use this to give too few or
        // too many, or none at all when they fill rawData themselves.
        fixtures::TmxLayer layer;
        layer.name = name;
        layer.width = 3;
        layer.height = 2;
        layer.encoding = encoding;
        layer.gids = std::move(gids);
        return layer;
    }
    CCTMXMapInfo* parse(const fixtures::TmxMap& map)
    {
        // The folder is passed along because the tilesets' image and file names are relative to
        // it.
        return CCTMXMapInfo::formatWithXML(fixtures::tmxText(map).c_str(), dir.path().c_str());
    }
    static CCTMXLayerInfo* layerAt(CCTMXMapInfo* info, unsigned int index)
    {
        // The cast is unchecked, so the index has to be that of an existing layer.
        return static_cast<CCTMXLayerInfo*>(info->getLayers()->objectAtIndex(index));
    }
    static std::vector<uint32_t> tilesOf(CCTMXLayerInfo* layer)
    {
        // A layer without tiles gives an empty list, so comparing it with expected ids fails
        // instead of reading through null.
        if (!layer->tiles)
            return {};
        // Copies the ids out, with the length taken from the layer's own tile count, so padding
        // and cutting show up in comparisons.
        return std::vector<uint32_t>(layer->tiles, layer->tiles + layer->tileCount());
    }
    static std::string text(CCObject* object)
    {
        CCString* string = dynamic_cast<CCString*>(object);
        return string ? string->getString() : "<none>";
    }

    fixtures::TempDir dir;
};

// Six ids for the 3 × 2 layer: two plain ones, the empty tile 0, and three that carry flip flags
// in their top bits. For example 0x60000004 is tile 4 with two flags set. The parser must keep the
// flags, and reading the ids as signed numbers would spoil those with the highest bit set.
const std::vector<uint32_t> kGids = {1, 2, 0, 0x80000003u, 0x60000004u, 0xE0000005u};

// Pairs an encoding with a name for failure messages. Tests loop over the table, so an encoding
// added here is covered by those loops too.
const struct EncodingCase {
    const char* name;
    TmxEncoding encoding;
} kEncodings[] = {
    {"xml", TmxEncoding::Xml},
    {"csv", TmxEncoding::Csv},
    {"base64", TmxEncoding::Base64},
    {"base64 zlib", TmxEncoding::Base64Zlib},
    {"base64 gzip", TmxEncoding::Base64Gzip},
};

}  // namespace

TEST_F(TmxParserTest, EveryEncodingGivesTheSameTileIds)
{
    for (const EncodingCase& c : kEncodings) {
        SCOPED_TRACE(c.name);
        fixtures::TmxMap map = smallMap();
        map.layers.push_back(layer("ground", c.encoding, kGids));
        CCTMXMapInfo* info = parse(map);
        ASSERT_NE(nullptr, info);
        // Checked with ASSERT because layerAt below needs the layer to exist.
        ASSERT_EQ(1u, info->getLayers()->count());
        EXPECT_EQ(kGids, tilesOf(layerAt(info, 0)));
    }
}

TEST_F(TmxParserTest, EachLayerDecodesWithItsOwnEncoding)
{
    // Every pair of encodings in both orders: nothing of the first layer's
    // compression or text may leak into the second.
    for (const EncodingCase& first : kEncodings) {
        // Five encodings by five give 25 maps, including those where both layers share an
        // encoding.
        for (const EncodingCase& second : kEncodings) {
            SCOPED_TRACE(std::string(first.name) + " then " + second.name);
            fixtures::TmxMap map = smallMap();
            // These ids differ from the second layer's, so data left over from one layer would be
            // visible in the other.
            map.layers.push_back(layer("a", first.encoding, {1, 1, 1, 1, 1, 1}));
            map.layers.push_back(layer("b", second.encoding, kGids));
            CCTMXMapInfo* info = parse(map);
            ASSERT_NE(nullptr, info);
            EXPECT_EQ(std::vector<uint32_t>(6, 1u), tilesOf(layerAt(info, 0)));
            EXPECT_EQ(kGids, tilesOf(layerAt(info, 1)));
        }
    }
}

TEST_F(TmxParserTest, BrokenDataLeavesOnlyItsOwnLayerWithoutTiles)
{
    fixtures::TmxMap map = smallMap();
    fixtures::TmxLayer broken = layer("broken", TmxEncoding::Base64Zlib, {});
    // The base64 itself is well formed, so decoding succeeds and the failure comes at the
    // inflating step.
    broken.rawData = "bm90IHpsaWIgZGF0YQ==";  // "not zlib data"
    map.layers.push_back(broken);
    fixtures::TmxLayer plain = layer("plain", TmxEncoding::Base64, kGids);
    map.layers.push_back(plain);
    // Has no ids, so its data element is written empty. That gives a recognisable piece of text to
    // replace below.
    fixtures::TmxLayer unknown = layer("unknown", TmxEncoding::Base64, {});
    map.layers.push_back(unknown);
    std::string text = fixtures::tmxText(map);
    // A third layer in an encoding the reader does not know.
    const std::string marker = "<data encoding=\"base64\">\n   \n";
    // The search runs from the end so that it finds the last layer's data element. Checking the
    // match first keeps a change in the writer's layout from making replace throw.
    ASSERT_NE(std::string::npos, text.rfind(marker));
    text.replace(text.rfind(marker), marker.size(), "<data encoding=\"hex\">\n   01020304\n");

    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(text.c_str(), dir.path().c_str());
    ASSERT_NE(nullptr, info);
    // Bad data costs the layer its tiles, but the layer keeps its place in the list, so the
    // indexes of the later ones do not shift.
    EXPECT_EQ(nullptr, layerAt(info, 0)->tiles);
    EXPECT_EQ(kGids, tilesOf(layerAt(info, 1)));
    EXPECT_EQ(nullptr, layerAt(info, 2)->tiles);
}

TEST_F(TmxParserTest, ShortDataIsPaddedWithEmptyTilesAndLongDataCut)
{
    // The layer has room for six ids. Two ids leave four zeros after them, and eight ids lose the
    // last two, except in the compressed encodings handled below.
    const struct {
        const char* name;
        std::vector<uint32_t> gids;
        std::vector<uint32_t> expected;
    } cases[] = {
        {"short", {7, 8}, {7, 8, 0, 0, 0, 0}},
        {"none", {}, {0, 0, 0, 0, 0, 0}},
        {"long", {1, 2, 3, 4, 5, 6, 7, 8}, {1, 2, 3, 4, 5, 6}},
    };
    for (const auto& c : cases) {
        for (const EncodingCase& e : kEncodings) {
            SCOPED_TRACE(std::string(c.name) + ", " + e.name);
            fixtures::TmxMap map = smallMap();
            map.layers.push_back(layer("l", e.encoding, c.gids));
            CCTMXMapInfo* info = parse(map);
            ASSERT_NE(nullptr, info);
            // The two compressed encodings differ from the others when data is too long, so the
            // loop has to tell them apart.
            const bool compressed =
                e.encoding == TmxEncoding::Base64Zlib || e.encoding == TmxEncoding::Base64Gzip;
            // Compressed data longer than the layer is refused, not cut
            // (CompressedDataInflatesToAtMostTheLayersTiles).
            if (compressed && c.gids.size() > 6)
                EXPECT_EQ(nullptr, layerAt(info, 0)->tiles);
            else
                EXPECT_EQ(c.expected, tilesOf(layerAt(info, 0)));
        }
    }
    // Bytes that end inside a tile id: the partial id is dropped.
    fixtures::TmxMap map = smallMap();
    fixtures::TmxLayer partial = layer("l", TmxEncoding::Base64, {});
    // Ids are four bytes, lowest first: 9, 0, 0, 0 makes tile 9. The remaining 4, 0 is half an id,
    // so the second tile is 0 and not 4.
    partial.rawData = fixtures::base64Text({9, 0, 0, 0, 4, 0});
    map.layers.push_back(partial);
    CCTMXMapInfo* info = parse(map);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ((std::vector<uint32_t> {9, 0, 0, 0, 0, 0}), tilesOf(layerAt(info, 0)));
}

TEST_F(TmxParserTest, CompressedDataInflatesToAtMostTheLayersTiles)
{
    // A 3 × 2 layer holds 24 bytes of ids. Data that inflates to more is
    // refused whole, however little it takes compressed; the layers around
    // it keep theirs.
    const std::vector<uint32_t> six = {1, 2, 3, 4, 5, 6};
    const struct {
        const char* name;
        // The bytes as they should be after inflating. They are compressed in the loop, so one row
        // serves both zlib and gzip.
        fixtures::Bytes inflated;
        std::vector<uint32_t> expected;  // empty: refused
    } cases[] = {
        {"exactly the layer", fixtures::gidBytes(six), six},
        {"one id short", fixtures::gidBytes({1, 2, 3, 4, 5}), {1, 2, 3, 4, 5, 0}},
        {"one byte more",
            [&] {
                // Makes 25 bytes, the smallest amount over the 24 that the layer holds.
                fixtures::Bytes b = fixtures::gidBytes(six);
                b.push_back(0);
                return b;
            }(),
            {}},
        {"a megabyte of zeros", fixtures::Bytes(1 << 20, 0), {}},
    };
    for (const auto& c : cases) {
        // Both wrappers are tried because they have different headers and trailers around the same
        // kind of compressed data.
        for (bool gzip : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (gzip ? ", gzip" : ", zlib"));
            fixtures::TmxMap map = smallMap();
            // The neighbours use different encodings. The one after is zlib, so it shows that a
            // refused layer leaves nothing behind that disturbs the next inflation.
            map.layers.push_back(layer("before", TmxEncoding::Csv, six));
            fixtures::TmxLayer data =
                layer("data", gzip ? TmxEncoding::Base64Gzip : TmxEncoding::Base64Zlib, {});
            // Raw data goes past the fixture's own encoding of ids, which allows lengths that are
            // not whole tiles.
            data.rawData = fixtures::base64Text(
                gzip ? fixtures::gzipBytes(c.inflated) : fixtures::zlibBytes(c.inflated));
            map.layers.push_back(data);
            map.layers.push_back(layer("after", TmxEncoding::Base64Zlib, six));
            CCTMXMapInfo* info = parse(map);
            ASSERT_NE(nullptr, info);
            EXPECT_EQ(six, tilesOf(layerAt(info, 0)));
            // No row expects an empty but present layer, so an empty list can stand for a refused
            // one.
            if (c.expected.empty())
                EXPECT_EQ(nullptr, layerAt(info, 1)->tiles);
            else
                EXPECT_EQ(c.expected, tilesOf(layerAt(info, 1)));
            EXPECT_EQ(six, tilesOf(layerAt(info, 2)));
        }
    }
}

TEST_F(TmxParserTest, LayersWithoutAUsableSizeGetNoTiles)
{
    // The widths are combined with a height of 100000. Zero and -3 are not usable sizes and "nan"
    // is not a number. 100000 × 100000 is ten thousand million tiles, more than 32 bits can count.
    // 4000 × 100000 is 400 million, which fits in 32 bits and so must be caught by a limit on the
    // amount.
    for (const char* size : {"0", "-3", "100000", "4000", "nan"}) {
        SCOPED_TRACE(size);
        fixtures::TmxMap map = smallMap();
        map.layers.push_back(layer("l", TmxEncoding::Base64Zlib, kGids));
        std::string text = fixtures::tmxText(map);
        const std::string width = "width=\"3\" height=\"2\"";
        // The search starts at the layer element because the map element describes the same 3 × 2
        // size and could match first.
        const size_t at = text.find(width, text.find("<layer"));
        text.replace(at, width.size(), std::string("width=\"") + size + "\" height=\"100000\"");
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(text.c_str(), "");
        ASSERT_NE(nullptr, info);
        // The layer is still listed and the map still loads; just the tile data is absent.
        EXPECT_EQ(nullptr, layerAt(info, 0)->tiles);
    }
}

TEST_F(TmxParserTest, AMapHoldsABoundedNumberOfTiles)
{
    // Five layers of 2048 × 2048 tiles in a few hundred bytes: four fit the
    // map's budget, the fifth gets no tiles.
    std::string text = "<map orientation=\"orthogonal\" width=\"2048\" height=\"2048\" tilewidth=\"8\" "
                       "tileheight=\"8\">";
    // The text gives one id per layer, while the declared size asks for 4,194,304. The cost
    // therefore comes from the sizes and not from the length of the document, and the four
    // accepted layers add up to 16,777,216 tiles.
    for (int i = 0; i < 5; ++i)
        text += "<layer name=\"l\" width=\"2048\" height=\"2048\"><data encoding=\"csv\">7</data></layer>";
    text += "</map>";
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(text.c_str(), "");
    ASSERT_NE(nullptr, info);
    ASSERT_EQ(5u, info->getLayers()->count());
    for (unsigned int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Must hold before the tiles are read below, so it stops the test instead of going on with
        // null.
        ASSERT_NE(nullptr, layerAt(info, i)->tiles);
        EXPECT_EQ(7u, layerAt(info, i)->tiles[0]);
        // The last tile is read to show that the whole layer was allocated and padded with zeros
        // after its single id.
        EXPECT_EQ(0u, layerAt(info, i)->tiles[2048 * 2048 - 1]);
    }
    EXPECT_EQ(nullptr, layerAt(info, 4)->tiles);
}

TEST_F(TmxParserTest, MapAndLayerAttributes)
{
    // The last row shows what happens to an orientation that is not supported as such: it is read
    // as orthogonal.
    const struct {
        const char* orientation;
        int expected;
    } orientations[] = {
        {"orthogonal", CCTMXOrientationOrtho},
        {"isometric", CCTMXOrientationIso},
        {"hexagonal", CCTMXOrientationHex},
        {"staggered", CCTMXOrientationOrtho},
    };
    for (const auto& c : orientations) {
        SCOPED_TRACE(c.orientation);
        fixtures::TmxMap map = smallMap();
        map.orientation = c.orientation;
        // Width and height differ so that swapping them would be noticed.
        map.tileWidth = 64;
        map.tileHeight = 32;
        CCTMXMapInfo* info = parse(map);
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(c.expected, info->getOrientation());
        EXPECT_TRUE(info->getMapSize().equals(CCSize(3, 2)));
        EXPECT_TRUE(info->getTileSize().equals(CCSize(64, 32)));
    }

    // A visible value of "0" hides the layer, while the word "false" does not. Opacity is scaled
    // to 255 and cut to a whole number: 0.5 gives 127.5, kept as 127. An empty opacity counts as
    // not given and leaves 255, but "0" is a real value.
    const struct {
        fixtures::TmxPairs attributes;
        bool visible;
        int opacity;
        CCPoint offset;
    } layers[] = {
        {{}, true, 255, CCPoint(0, 0)},
        {{{"visible", "0"}}, false, 255, CCPoint(0, 0)},
        {{{"visible", "false"}}, true, 255, CCPoint(0, 0)},
        {{{"visible", "1"}, {"opacity", "0.5"}}, true, 127, CCPoint(0, 0)},
        {{{"opacity", ""}, {"x", "2"}, {"y", "-1"}}, true, 255, CCPoint(2, -1)},
        {{{"opacity", "0"}}, true, 0, CCPoint(0, 0)},
    };
    fixtures::TmxMap map = smallMap();
    // All rows become layers of one map, in table order. Row and layer share an index, and an
    // attribute carried over from one layer to the next would show.
    for (const auto& c : layers) {
        fixtures::TmxLayer l = layer("l", TmxEncoding::Csv, kGids);
        l.attributes = c.attributes;
        map.layers.push_back(l);
    }
    CCTMXMapInfo* info = parse(map);
    ASSERT_NE(nullptr, info);
    for (unsigned int i = 0; i < map.layers.size(); ++i) {
        SCOPED_TRACE(i);
        CCTMXLayerInfo* l = layerAt(info, i);
        EXPECT_EQ(layers[i].visible, l->visible);
        EXPECT_EQ(layers[i].opacity, l->opacity);
        EXPECT_TRUE(l->offset.equals(layers[i].offset));
        EXPECT_TRUE(l->layerSize.equals(CCSize(3, 2)));
    }
}

TEST_F(TmxParserTest, PropertiesReachTheirElements)
{
    fixtures::TmxMap map = smallMap();
    map.properties = {{"music", "castle.ogg"}, {"season", "autumn"}};
    // Tile properties are written with ids local to the tileset but stored under map-wide ids.
    // With a first id of 5, local tiles 0 and 3 end up under 5 and 8.
    map.tilesets[0].firstGid = 5;
    map.tilesets[0].tiles = {{0, {{"walkable", "no"}}}, {3, {{"cost", "4"}}}};
    fixtures::TmxLayer l = layer("ground", TmxEncoding::Base64, kGids);
    l.properties = {{"cc_vertexz", "-5"}};
    map.layers.push_back(l);
    fixtures::TmxObjectGroup group;
    group.name = "spawns";
    group.properties = {{"team", "red"}};
    fixtures::TmxObject object;
    object.attributes = {{"name", "gate"}, {"type", "door"}, {"x", "8"}, {"y", "0"}};
    // The name "type" is used for both an attribute and a property, to settle which of the two
    // wins.
    object.properties = {{"type", "secret"}, {"key", "iron"}};
    group.objects.push_back(object);
    map.objectGroups.push_back(group);

    CCTMXMapInfo* info = parse(map);
    ASSERT_NE(nullptr, info);
    EXPECT_EQ("castle.ogg", text(info->getProperties()->objectForKey(std::string("music"))));
    EXPECT_EQ("autumn", text(info->getProperties()->objectForKey(std::string("season"))));
    EXPECT_EQ("-5", text(layerAt(info, 0)->getProperties()->objectForKey(std::string("cc_vertexz"))));
    CCDictionary* tiles = info->getTileProperties();
    ASSERT_EQ(2u, tiles->count());
    // The cast to intptr_t makes this a lookup by number, while property names are looked up as
    // strings.
    CCDictionary* first = dynamic_cast<CCDictionary*>(tiles->objectForKey(static_cast<intptr_t>(5)));
    CCDictionary* fourth = dynamic_cast<CCDictionary*>(tiles->objectForKey(static_cast<intptr_t>(8)));
    // Covers a missing entry and one that is not a dictionary, since the cast gives null for both.
    ASSERT_TRUE(first && fourth);
    EXPECT_EQ("no", text(first->objectForKey(std::string("walkable"))));
    EXPECT_EQ("4", text(fourth->objectForKey(std::string("cost"))));

    CCTMXObjectGroup* objects = static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
    EXPECT_STREQ("spawns", objects->getGroupName());
    ASSERT_NE(nullptr, objects->propertyNamed("team"));
    EXPECT_EQ("red", objects->propertyNamed("team")->getString());
    // An unknown name gives null and not an empty string, so callers have to test before reading.
    EXPECT_EQ(nullptr, objects->propertyNamed("missing"));
    CCDictionary* gate = objects->objectNamed("gate");
    ASSERT_NE(nullptr, gate);
    // The property named "type" replaces the attribute.
    EXPECT_EQ("secret", text(gate->objectForKey(std::string("type"))));
    EXPECT_EQ("iron", text(gate->objectForKey(std::string("key"))));
    EXPECT_EQ(nullptr, objects->objectNamed("window"));
}

TEST_F(TmxParserTest, ObjectsAreCountedUpFromTheMapBottomWithTheGroupOffset)
{
    // A 10 × 10 map of 32-pixel tiles: 320 pixels high.
    fixtures::TmxMap map;
    // The tile size is left at the fixture's default, which the expected numbers below depend on.
    map.width = map.height = 10;
    fixtures::TmxObjectGroup plain;
    plain.name = "plain";
    // TMX counts y down from the top, and the parser turns it round to the object's bottom edge:
    // map height - y - object height. The first object gives 320 - 0 - 32 = 288. The second has no
    // height and gives 320 - 100 = 220, and the third gives 320 - 300 = 20.
    plain.objects = {
        {{{"name", "top"}, {"x", "0"}, {"y", "0"}, {"width", "16"}, {"height", "32"}}, {}},
        {{{"name", "point"}, {"x", "40"}, {"y", "100"}}, {}},
        {{{"name", "tile"}, {"x", "7"}, {"y", "300"}, {"gid", "12"}, {"type", "coin"}}, {}},
    };
    fixtures::TmxObjectGroup shifted;
    shifted.name = "shifted";
    // The offset is in tiles, so 2 and 1 become 64 and 32 pixels. The object then lies at x = 10 +
    // 64 = 74 and y = 320 - 20 - 8 - 32 = 260. The offset moves it down, so it is taken away from
    // y.
    shifted.attributes = {{"x", "2"}, {"y", "1"}};
    shifted.objects = {{{{"name", "o"}, {"x", "10"}, {"y", "20"}, {"height", "8"}}, {}}};
    map.objectGroups = {plain, shifted};

    CCTMXMapInfo* info = parse(map);
    ASSERT_NE(nullptr, info);
    ASSERT_EQ(2u, info->getObjectGroups()->count());
    CCTMXObjectGroup* first = static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
    CCTMXObjectGroup* second = static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(1));
    EXPECT_TRUE(second->getPositionOffset().equals(CCPoint(64, 32)));

    const struct {
        CCTMXObjectGroup* group;
        const char* name;
        const char *x, *y, *width, *height, *type, *gid;
    } cases[] = {
        {first, "top", "0", "288", "16", "32", "", ""},
        {first, "point", "40", "220", "", "", "", ""},
        {first, "tile", "7", "20", "", "", "coin", "12"},
        {second, "o", "74", "260", "", "8", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCDictionary* object = c.group->objectNamed(c.name);
        ASSERT_NE(nullptr, object);
        EXPECT_EQ(c.x, text(object->objectForKey(std::string("x"))));
        EXPECT_EQ(c.y, text(object->objectForKey(std::string("y"))));
        EXPECT_EQ(c.width, text(object->objectForKey(std::string("width"))));
        EXPECT_EQ(c.height, text(object->objectForKey(std::string("height"))));
        EXPECT_EQ(c.type, text(object->objectForKey(std::string("type"))));
        EXPECT_EQ(c.gid, text(object->objectForKey(std::string("gid"))));
    }
}

TEST_F(TmxParserTest, ExternalTilesetFilesReadAsIfInline)
{
    fixtures::TmxMap map = smallMap();
    map.tilesets.clear();
    fixtures::TmxTileset inner;
    inner.name = "inner";
    inner.firstGid = 1;
    inner.image = "inner.png";
    map.tilesets.push_back(inner);
    // The usual tileset file: no first id of its own, the map gives it.
    fixtures::TmxTileset terrain;
    terrain.name = "terrain";
    terrain.firstGid = 17;
    terrain.image = "terrain.png";
    terrain.tiles = {{2, {{"kind", "water"}}}};
    terrain.externalFile = "sets/terrain.tsx";
    map.tilesets.push_back(terrain);
    // A file that names its own first id keeps it.
    fixtures::TmxTileset own = terrain;
    own.name = "own";
    own.firstGid = 40;
    own.firstGidInFile = true;
    own.tiles.clear();
    own.externalFile = "own.tsx";
    map.tilesets.push_back(own);
    map.layers.push_back(layer("l", TmxEncoding::Csv, kGids));
    // This call also puts the tileset files on disk. The map file itself is replaced below by the
    // edited text.
    ASSERT_TRUE(fixtures::writeTmx(dir.file("maps/world.tmx"), map));
    // The map refers to "own.tsx" with another first id than the file's.
    std::string text = fixtures::tmxText(map);
    const std::string refer = "firstgid=\"40\" source=\"own.tsx\"";
    ASSERT_NE(std::string::npos, text.find(refer));
    // Map and file now disagree, 99 against 40, so the result shows which one is used.
    text.replace(text.find(refer), refer.size(), "firstgid=\"99\" source=\"own.tsx\"");
    ASSERT_TRUE(fixtures::writeFile(dir.file("maps/world.tmx"), text));

    // The same map is read once from its file and once from text with the folder given, and both
    // must resolve names alike. The cast gives the two list items one type.
    for (const char* path : {"maps/world.tmx", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(path ? path : "from text");
        CCTMXMapInfo* info = path ? CCTMXMapInfo::formatWithTMXFile(path)
                                  : CCTMXMapInfo::formatWithXML(text.c_str(), dir.file("maps").c_str());
        ASSERT_NE(nullptr, info);
        ASSERT_EQ(3u, info->getTilesets()->count());
        const struct {
            const char* name;
            uint32_t firstGid;
            // Image paths start from the folder of the file that names them: the map's for the
            // inline tileset, and maps/sets for the one in sets/terrain.tsx.
            std::string image;
        } expected[] = {
            {"inner", 1, dir.file("maps/inner.png")},
            {"terrain", 17, dir.file("maps/sets/terrain.png")},
            {"own", 40, dir.file("maps/terrain.png")},
        };
        for (unsigned int i = 0; i < 3; ++i) {
            CCTMXTilesetInfo* tileset = static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(i));
            SCOPED_TRACE(expected[i].name);
            EXPECT_EQ(expected[i].name, tileset->name);
            EXPECT_EQ(expected[i].firstGid, tileset->firstGid);
            EXPECT_EQ(expected[i].image, tileset->sourceImage);
        }
        // Local tile 2 of the tileset that starts at 17 is stored under 17 + 2 = 19.
        CCDictionary* water =
            dynamic_cast<CCDictionary*>(info->getTileProperties()->objectForKey(static_cast<intptr_t>(19)));
        ASSERT_NE(nullptr, water);
        // The string named text in this test hides the helper of the same name, hence the explicit
        // this.
        EXPECT_EQ("water", this->text(water->objectForKey(std::string("kind"))));
        EXPECT_EQ(kGids, tilesOf(layerAt(info, 0)));
    }
}

// Counts the times files are opened while it watches them. Open and close
// are both watched: inotify merges identical events that follow each other.
class OpenCounter {
public:
    // The descriptor does not block, so reading with nothing queued returns at once instead of
    // waiting. The file has to exist already, as a watch cannot be placed on a missing path.
    explicit OpenCounter(const std::string& path)
        : m_fd(inotify_init1(IN_NONBLOCK)), m_watch(inotify_add_watch(m_fd, path.c_str(), IN_OPEN | IN_CLOSE))
    { }
    // Closing the descriptor also removes its watch.
    ~OpenCounter() { close(m_fd); }
    // Tests must check this first: a counter that failed to start would report no opens and could
    // make a test pass for the wrong reason.
    bool watching() const { return m_fd >= 0 && m_watch >= 0; }
    // The opens since the last call.
    int opens()
    {
        int count = 0;
        // Events are read in place through a cast, so the buffer needs the alignment of their
        // type.
        alignas(inotify_event) char buffer[4096];
        ssize_t got;
        // Reads until the queue is empty, so the next call starts counting from nothing.
        while ((got = read(m_fd, buffer, sizeof buffer)) > 0) {
            for (char* at = buffer; at < buffer + got;) {
                const inotify_event* event = reinterpret_cast<const inotify_event*>(at);
                // Close events arrive here too and are passed over without being counted.
                count += (event->mask & IN_OPEN) != 0;
                // Events vary in size: a fixed header is followed by len bytes of name. Stepping
                // by the header alone would go wrong whenever a name is present.
                at += sizeof(inotify_event) + event->len;
            }
        }
        return count;
    }

private:
    // Declared before the watch because members are initialised in this order, and the watch needs
    // an open descriptor.
    int m_fd;
    int m_watch;
};

TEST_F(TmxParserTest, EachTilesetFileIsReadOncePerMap)
{
    // One file named three times with different first ids, one that names
    // its own first id twice, and an inline tileset between them: every
    // reference gives its own tileset and tile properties, as if each read
    // the file.
    fixtures::TmxMap map = smallMap();
    map.tilesets.clear();
    fixtures::TmxTileset shared;
    shared.name = "shared";
    shared.image = "shared.png";
    shared.tiles = {{2, {{"kind", "water"}}}, {5, {{"kind", "rock"}}}};
    shared.externalFile = "sets/shared.tsx";
    // Starts as a copy, so it names the same image. Its file lies beside the map and not in sets,
    // so that name leads to another path.
    fixtures::TmxTileset own = shared;
    own.name = "own";
    own.firstGid = 500;
    own.firstGidInFile = true;
    own.externalFile = "own.tsx";
    own.tiles = {{1, {{"kind", "own"}}}};
    fixtures::TmxTileset inline_;
    inline_.name = "inline";
    inline_.image = "inline.png";
    // Builds the order shared 1, shared 101, own, shared 201. Another own follows after the loop,
    // and the inline tileset is then put in at index 2, giving the six entries expected below.
    for (uint32_t firstGid : {1u, 101u, 201u}) {
        shared.firstGid = firstGid;
        map.tilesets.push_back(shared);
        if (firstGid == 101u)
            map.tilesets.push_back(own);
    }
    map.tilesets.push_back(own);
    inline_.firstGid = 301;
    map.tilesets.insert(map.tilesets.begin() + 2, inline_);
    ASSERT_TRUE(fixtures::writeTmx(dir.file("maps/world.tmx"), map));
    // The second reference to "own.tsx" asks for another first id: the
    // file's own still stands.
    std::string text = fixtures::tmxText(map);
    const std::string refer = "firstgid=\"500\" source=\"own.tsx\"";
    ASSERT_NE(std::string::npos, text.rfind(refer));
    // Searching from the end changes the second reference and leaves the first at 500.
    text.replace(text.rfind(refer), refer.size(), "firstgid=\"700\" source=\"own.tsx\"");
    ASSERT_TRUE(fixtures::writeFile(dir.file("maps/world.tmx"), text));

    // The counters start after the files are written, so that writing them is not counted.
    OpenCounter sharedOpens(dir.file("maps/sets/shared.tsx"));
    OpenCounter ownOpens(dir.file("maps/own.tsx"));
    ASSERT_TRUE(sharedOpens.watching() && ownOpens.watching());
    // Loads twice to tell a record kept for one map from one that outlives it: the second load has
    // to open the files again.
    for (int load = 0; load < 2; ++load) {
        SCOPED_TRACE(load);
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile("maps/world.tmx");
        ASSERT_NE(nullptr, info);
        // Once per map load, not once per reference (nor once for ever).
        EXPECT_EQ(1, sharedOpens.opens());
        EXPECT_EQ(1, ownOpens.opens());

        const struct {
            const char* name;
            uint32_t firstGid;
            std::string image;
        } expected[] = {
            {"shared", 1, dir.file("maps/sets/shared.png")},
            {"shared", 101, dir.file("maps/sets/shared.png")},
            {"inline", 301, dir.file("maps/inline.png")},
            {"own", 500, dir.file("maps/shared.png")},
            {"shared", 201, dir.file("maps/sets/shared.png")},
            {"own", 500, dir.file("maps/shared.png")},
        };
        ASSERT_EQ(6u, info->getTilesets()->count());
        for (unsigned int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            CCTMXTilesetInfo* tileset = static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(i));
            EXPECT_EQ(expected[i].name, tileset->name);
            EXPECT_EQ(expected[i].firstGid, tileset->firstGid);
            EXPECT_EQ(expected[i].image, tileset->sourceImage);
            EXPECT_TRUE(tileset->tileSize.equals(CCSize(32, 32)));
        }
        // References to one file must give separate objects, so that changing one tileset does not
        // change another.
        for (unsigned int i = 1; i < 6; ++i)
            EXPECT_NE(info->getTilesets()->objectAtIndex(0), info->getTilesets()->objectAtIndex(i));

        CCDictionary* tiles = info->getTileProperties();
        // Three references to the shared file with two tiles each make six. The other file is used
        // twice but with the same first id, so both uses fall on key 501 and add one.
        EXPECT_EQ(7u, tiles->count());
        const struct {
            intptr_t gid;
            const char* kind;
        } properties[] = {{3, "water"}, {6, "rock"}, {103, "water"}, {106, "rock"}, {203, "water"},
            {206, "rock"}, {501, "own"}};
        // Keys are first id plus local id: the first use gives 1 + 2 = 3 and 1 + 5 = 6, the second
        // 103 and 106, the third 203 and 206.
        for (const auto& p : properties) {
            SCOPED_TRACE(p.gid);
            CCDictionary* tile = dynamic_cast<CCDictionary*>(tiles->objectForKey(p.gid));
            ASSERT_NE(nullptr, tile);
            EXPECT_EQ(p.kind, this->text(tile->objectForKey(std::string("kind"))));
        }
        // Each reference has properties of its own to change.
        EXPECT_NE(
            tiles->objectForKey(static_cast<intptr_t>(3)), tiles->objectForKey(static_cast<intptr_t>(103)));
    }
}

TEST_F(TmxParserTest, AMapReadsABoundedNumberOfTilesets)
{
    // As many inline tilesets as the map may hold, then one more inline
    // (with an image and tile properties that must not land on the last
    // kept one) and one more from a file.
    fixtures::TmxMap map = smallMap();
    map.tilesets.clear();
    // Fills the map exactly to its limit, so the next tileset is the first one too many.
    for (unsigned int i = 0; i < kCCTMXMaxTilesets; ++i) {
        fixtures::TmxTileset tileset;
        tileset.name = "t" + std::to_string(i);
        tileset.firstGid = 1 + i;
        tileset.image = "kept.png";
        map.tilesets.push_back(tileset);
    }
    fixtures::TmxTileset extra;
    extra.name = "extra";
    extra.firstGid = 1000;
    extra.image = "extra.png";
    extra.tiles = {{0, {{"kind", "extra"}}}};
    map.tilesets.push_back(extra);
    // Changes the same description after its inline form was stored, so the second surplus tileset
    // comes from a file and takes the other way into the parser.
    extra.name = "file";
    extra.externalFile = "extra.tsx";
    map.tilesets.push_back(extra);
    map.layers.push_back(layer("l", TmxEncoding::Csv, kGids));
    ASSERT_TRUE(fixtures::writeTmx(dir.file("many.tmx"), map));

    // Static because the observer is a lambda without captures, which could not reach an ordinary
    // local. The separate reset to zero matters when the test is run more than once in a process.
    static int logged = 0;
    logged = 0;
    CCSetLogObserver([](const char*) { ++logged; });
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile("many.tmx");
    // The observer is taken off right after the parse, so it counts log lines from that call
    // alone.
    CCSetLogObserver(nullptr);
    ASSERT_NE(nullptr, info);
    // Two tilesets were refused, yet one line is expected, which keeps a map with a great many of
    // them from flooding the log.
    EXPECT_EQ(1, logged) << "one line for the tilesets refused";
    ASSERT_EQ(kCCTMXMaxTilesets, info->getTilesets()->count());
    CCTMXTilesetInfo* last = static_cast<CCTMXTilesetInfo*>(info->getTilesets()->lastObject());
    EXPECT_EQ("t" + std::to_string(kCCTMXMaxTilesets - 1), last->name);
    // The refused inline tileset's image element still follows in the document. It must not
    // overwrite the image of the last tileset that was kept.
    EXPECT_EQ(dir.file("kept.png"), last->sourceImage);
    // None of the kept tilesets has tile properties, so an entry here would have come from a
    // refused one.
    EXPECT_EQ(0u, info->getTileProperties()->count());
    // The rest of the map is read as usual.
    EXPECT_EQ(kGids, tilesOf(layerAt(info, 0)));
}

TEST_F(TmxParserTest, MissingOrSelfReferringTilesetFilesAreSkipped)
{
    // The file holds a reference to itself inside its own tileset. Following it would lead back to
    // the same file without end.
    ASSERT_TRUE(fixtures::writeFile(dir.file("loop.tsx"),
        std::string("<tileset firstgid=\"1\" name=\"loop\" tilewidth=\"8\" tileheight=\"8\">"
                    "<tileset source=\"loop.tsx\"/><image source=\"loop.png\"/></tileset>")));
    const std::string text = "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" "
                             "tileheight=\"8\"><tileset firstgid=\"1\" source=\"missing.tsx\"/>"
                             "<tileset firstgid=\"1\" source=\"loop.tsx\"/></map>";
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(text.c_str(), dir.path().c_str());
    ASSERT_NE(nullptr, info);
    // The missing file adds no entry, and the inner reference adds none beside the tileset that
    // contains it.
    ASSERT_EQ(1u, info->getTilesets()->count());
    EXPECT_EQ("loop", static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0))->name);
}

// A map names tileset files in its own folder or below it; one that names
// a file elsewhere does not get it read, and the map's other tilesets stay.
TEST_F(TmxParserTest, TilesetFilesOutsideTheMapsFolderAreNeverRead)
{
    const std::string set = "<tileset firstgid=\"1\" name=\"NAME\" tilewidth=\"8\" tileheight=\"8\">"
                            "<image source=\"t.png\"/></tileset>";
    // Builds a tileset file under a given name, so the name found in a parsed map tells which file
    // was read.
    auto named = [&set](const std::string& name) {
        std::string text = set;
        text.replace(text.find("NAME"), 4, name);
        return text;
    };
    // Lies one level above the maps folder, while the other file lies below it. Both are valid
    // tilesets, so a missing one was not skipped for bad content.
    ASSERT_TRUE(fixtures::writeFile(dir.file("secret.tsx"), named("secret")));
    ASSERT_TRUE(fixtures::writeFile(dir.file("maps/sets/inner.tsx"), named("inner")));
    OpenCounter secretOpens(dir.file("secret.tsx"));
    ASSERT_TRUE(secretOpens.watching());
    // The ways out of the folder: straight up, down and then further up, the parent folder itself,
    // the same climb with backslashes, and an absolute path. From maps, "sets/../../secret.tsx"
    // goes into sets, back to maps and then above it.
    const char* const outside[] = {
        "../secret.tsx", "sets/../../secret.tsx", "..", "sets\\..\\..\\secret.tsx", "/etc/hostname"};
    for (const char* source : outside) {
        SCOPED_TRACE(source);
        const std::string text =
            std::string("<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" "
                        "tileheight=\"8\"><tileset firstgid=\"1\" source=\"") +
            source + "\"/><tileset firstgid=\"5\" source=\"sets/inner.tsx\"/></map>";
        ASSERT_TRUE(fixtures::writeFile(dir.file("maps/world.tmx"), text));
        // Both ways of loading are tried, as the map's folder comes from the file's path in one
        // and from the argument in the other.
        for (bool fromFile : {true, false}) {
            CCTMXMapInfo* info = fromFile
                ? CCTMXMapInfo::formatWithTMXFile("maps/world.tmx")
                : CCTMXMapInfo::formatWithXML(text.c_str(), dir.file("maps").c_str());
            ASSERT_NE(nullptr, info);
            // The second tileset is allowed and has to survive the refusal of the first.
            ASSERT_EQ(1u, info->getTilesets()->count());
            EXPECT_EQ("inner", static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(0))->name);
        }
    }
    // Looks back over all ten loads. The lists above would not reveal a file that was opened and
    // then discarded, but this count does.
    EXPECT_EQ(0, secretOpens.opens());
}

TEST_F(TmxParserTest, ElementsWithoutTheirParentAreIgnored)
{
    // The tile and image stand outside a tileset, the object outside a group and the first data
    // outside a layer. The second properties block comes after these strays and must add nothing
    // to the map either. A proper layer and group follow, to show that reading goes on normally.
    const std::string text =
        "<map orientation=\"orthogonal\" width=\"2\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">"
        "<properties><property name=\"kept\" value=\"yes\"/></properties>"
        "<tile id=\"3\"><properties><property name=\"a\" value=\"b\"/></properties></tile>"
        "<image source=\"early.png\"/>"
        "<object name=\"stray\" x=\"1\" y=\"1\"><properties>"
        "<property name=\"lost\" value=\"1\"/></properties></object>"
        "<data encoding=\"csv\">1,2</data>"
        "<properties><property name=\"lost\" value=\"yes\"/></properties>"
        "<layer name=\"l\" width=\"2\" height=\"1\"><data encoding=\"csv\">3,4</data></layer>"
        "<objectgroup name=\"g\"/>"
        "</map>"
        "<!-- after the map nothing has a parent -->";
    // The extra root element makes it possible to place a property after the map has closed, where
    // there is nothing left for it to belong to.
    const std::string wrapped = "<root>" + text + "<property name=\"orphan\" value=\"x\"/></root>";
    for (const std::string& document : {text, wrapped}) {
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(document.c_str(), dir.path().c_str());
        ASSERT_NE(nullptr, info);
        EXPECT_EQ(0u, info->getTilesets()->count());
        EXPECT_EQ(0u, info->getTileProperties()->count());
        // One entry means that "lost" and "orphan" did not end up among the map's own properties.
        EXPECT_EQ(1u, info->getProperties()->count());
        EXPECT_EQ("yes", this->text(info->getProperties()->objectForKey(std::string("kept"))));
        // These are the real layer's ids. The stray data held 1 and 2, which would show here if it
        // had been kept for the next layer.
        EXPECT_EQ((std::vector<uint32_t> {3, 4}), tilesOf(layerAt(info, 0)));
        CCTMXObjectGroup* group = static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
        EXPECT_EQ(0u, group->getObjects()->count());
    }
}

TEST_F(TmxParserTest, UnreadableInputGivesNull)
{
    // Empty text, a null pointer and wrongly nested tags all give null, so a caller has one result
    // to test for.
    EXPECT_EQ(nullptr, CCTMXMapInfo::formatWithXML("", ""));
    EXPECT_EQ(nullptr, CCTMXMapInfo::formatWithXML(nullptr, ""));
    EXPECT_EQ(nullptr, CCTMXMapInfo::formatWithXML("<map><layer></map>", ""));
    EXPECT_EQ(nullptr, CCTMXMapInfo::formatWithTMXFile("missing.tmx"));
    // This file exists but has no content, a different case from the missing one above.
    ASSERT_TRUE(fixtures::writeFile(dir.file("empty.tmx"), std::string()));
    EXPECT_EQ(nullptr, CCTMXMapInfo::formatWithTMXFile("empty.tmx"));
    ASSERT_TRUE(fixtures::writeTmx(dir.file("good.tmx"), smallMap()));
    // Shows that the same call succeeds on a good map, so the nulls above are due to the input and
    // not to the setup.
    EXPECT_NE(nullptr, CCTMXMapInfo::formatWithTMXFile("good.tmx"));
}

TEST_F(TmxParserTest, TileRectanglesFollowMarginAndSpacing)
{
    // With 8-pixel tiles, a 32-pixel image has four columns. Id 6 with first id 1 is index 5, so
    // column 1 of row 1, at (8, 8). The fourth flag is not dropped like the flip bits and gives an
    // empty rectangle.
    const struct {
        const char* name;
        // With margin 2 and spacing 3 a width of 41 holds three columns 11 pixels apart. Id 5 is
        // index 4, column 1 of row 1, at 2 + 11 = 13 both ways. A width of 7 holds no column at
        // all, and dividing by that count must be avoided.
        float imageWidth;
        // The ids are unsigned, so an id of 3 below a first id of 10 would wrap to a huge index if
        // simply subtracted. The expected result is an empty rectangle.
        uint32_t margin, spacing, firstGid, gid;
        CCRect expected;
    } cases[] = {
        {"first tile", 32, 0, 0, 1, 1, CCRect(0, 0, 8, 8)},
        {"second row", 32, 0, 0, 1, 6, CCRect(8, 8, 8, 8)},
        {"flip bits ignored", 32, 0, 0, 1, 6 | kCCFlipedAll, CCRect(8, 8, 8, 8)},
        {"fourth flag", 32, 0, 0, 1, 6 | kCCTMXTileFourthFlag, CCRect()},
        {"fourth flag and flips", 32, 0, 0, 1, 6 | kCCTMXTileFourthFlag | kCCFlipedAll, CCRect()},
        {"margin and spacing", 41, 2, 3, 1, 5, CCRect(13, 13, 8, 8)},
        {"later tileset", 32, 0, 0, 10, 13, CCRect(24, 0, 8, 8)},
        {"narrower than a tile", 7, 0, 0, 1, 3, CCRect()},
        {"below the first id", 32, 0, 0, 10, 3, CCRect()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Made with new and not by the parser, so the test owns it and has to release it at the
        // end of the loop.
        CCTMXTilesetInfo* tileset = new CCTMXTilesetInfo();
        tileset->tileSize = CCSize(8, 8);
        tileset->imageSize = CCSize(c.imageWidth, 32);
        tileset->margin = c.margin;
        tileset->spacing = c.spacing;
        tileset->firstGid = c.firstGid;
        const CCRect rect = tileset->rectForGID(c.gid);
        // EXPECT lets the loop carry on after a mismatch, so the release below is still reached
        // and the remaining rows are tried.
        EXPECT_TRUE(rect.equals(c.expected))
            << rect.origin.x << ", " << rect.origin.y << " " << rect.size.width;
        tileset->release();
    }
}
