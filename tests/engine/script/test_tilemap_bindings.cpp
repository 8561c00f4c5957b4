// Tile maps driven from Lua: a map read from TMX text, its layers' tiles
// read, set with flips and removed, objects and properties looked up, and
// a parallax node and a motion streak made from a script.
#include <gtest/gtest.h>

#include <string>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/script/CCLuaEngine.h"
#include "engine/script/tolua_fix.h"
#include "engine/tilemaps/CCTMXLayer.h"
#include "engine/tilemaps/CCTMXTiledMap.h"
#include "engine/tilemaps/CCTMXXMLParser.h"
#include "support/lua_fixture.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Fonts.h"
#include "tools/fixtures/TileMaps.h"

using namespace engine;

namespace {

// Builds a small map in C++, writes it as a TMX file beside its tile image, and lets a Lua script
// load and change it in a running scene. The results are read back mostly as text from Lua
// expressions, and once through the C++ map object to show that both sides see the same tiles.
// SetUp writes the image and publishes the directory as "dir" before a script loads anything.
class TilemapBindingsTest : public vmtest::LuaSceneTest {
protected:
    void SetUp() override
    {
        LuaSceneTest::SetUp();
        if (HasFatalFailure())
            return;
        // The image lies in the same directory as the map, which names it without a path.
        ASSERT_TRUE(fixtures::writePng(dir.file("tiles.png"), fixtures::charMapImage(4, 4, 8, 8)));
        scene = runScene();
        setGlobal("dir", dir.path());
    }
    void TearDown() override
    {
        LuaSceneTest::TearDown();
        // Keeps the tile texture from staying in the shared cache after the test.
        CCTextureCache::purgeSharedTextureCache();
    }

    fixtures::TempDir dir;
    CCScene* scene = nullptr;
};

}  // namespace

TEST_F(TilemapBindingsTest, MapsLayersAndObjectsFromLua)
{
    fixtures::TmxMap map;
    map.width = 3;
    map.height = 2;
    map.tileWidth = map.tileHeight = 8;
    fixtures::TmxTileset tileset;
    tileset.tileWidth = tileset.tileHeight = 8;
    tileset.image = "tiles.png";
    // Tile ids count from 0 within the tileset while gids count from 1, so this property of tile 2
    // is looked up below with gid 3.
    tileset.tiles = {{2, {{"cost", "3"}}}};
    map.tilesets.push_back(tileset);
    map.properties = {{"title", "Odawara"}};
    fixtures::TmxLayer ground;
    ground.name = "ground";
    ground.width = 3;
    ground.height = 2;
    // Row by row from the top: (0, 0) to (2, 0) hold 1, 2, 3 and (0, 1) to (2, 1) hold 0, 5, 6,
    // where 0 is an empty cell.
    ground.gids = {1, 2, 3, 0, 5, 6};
    ground.encoding = fixtures::TmxEncoding::Base64Gzip;
    map.layers.push_back(ground);
    fixtures::TmxObjectGroup group;
    group.name = "spawns";
    // Attributes come first, then custom properties; both are read from the same dictionary below.
    // TMX measures y downwards, the map upwards: 2 rows × 8 - 0 - height 8 = 8.
    group.objects = {{{{"name", "gate"}, {"x", "8"}, {"y", "0"}, {"height", "8"}}, {{"side", "east"}}}};
    map.objectGroups.push_back(group);
    ASSERT_TRUE(fixtures::writeTmx(dir.file("castle.tmx"), map));

    // The map is added to the scene first, because the C++ check at the end takes child 0. "layer"
    // is local to this chunk, so its tag, 4, is what later expressions use to find it.
    run("map = CCTMXTiledMap:create(dir .. '/castle.tmx')\n"
        "scene:addChild(map)\n"
        "ground = map:layerNamed('ground')\n"
        "ground:setTileGID(7, CCPoint(0, 1), kCCTMXTileHorizontalFlag)\n"
        "ground:removeTileAt(CCPoint(1, 0))\n"
        "gate = map:objectGroupNamed('spawns'):objectNamed('gate')\n"
        "streak = CCMotionStreak:create(0.5, -1, 10, ccc3(255, 0, 0), dir .. '/tiles.png')\n"
        "parallax = CCParallaxNode:create()\n"
        "local layer = CCNode:create()\n"
        "layer:setTag(4)\n"
        "parallax:addChild(layer, 1, CCPoint(0.5, 0.5), CCPoint(0, 0))\n"
        "parallax:setPosition(100, 0)\n"
        "scene:addChild(parallax)\n"
        "scene:addChild(streak)\n"
        "missing = CCTMXTiledMap:create(dir .. '/missing.tmx')\n");
    // The parallax node places its children when it is visited, so a frame must run before the
    // child's position is read.
    frame();

    EXPECT_EQ("3", text("ground:tileGIDAt(CCPoint(2, 0))"));
    EXPECT_EQ("7", text("ground:tileGIDAt(CCPoint(0, 1))"));
    EXPECT_EQ("0", text("ground:tileGIDAt(CCPoint(1, 0))"));
    // The flag shares no bit with 7, so adding it here equals the bitwise or in the C++ check
    // below.
    EXPECT_EQ("true", text("ground:tileGIDAndFlagsAt(CCPoint(0, 1)) == 7 + kCCTMXTileHorizontalFlag"));
    EXPECT_EQ("ground", text("ground:getLayerName()"));
    EXPECT_EQ("3", text("map:getMapSize().width"));
    EXPECT_EQ(std::to_string(CCTMXOrientationOrtho), text("map:getMapOrientation()"));
    EXPECT_EQ("Odawara", text("map:propertyNamed('title'):getCString()"));
    // objectForKey hands Lua a plain object; the cast is needed before getCString can be called.
    EXPECT_EQ("3", text("tolua.cast(map:propertiesForGID(3):objectForKey('cost'), 'CCString'):getCString()"));
    EXPECT_EQ("8", text("tolua.cast(gate:objectForKey('x'), 'CCString'):getCString()"));
    EXPECT_EQ("8", text("tolua.cast(gate:objectForKey('y'), 'CCString'):getCString()"));
    EXPECT_EQ("east", text("tolua.cast(gate:objectForKey('side'), 'CCString'):getCString()"));
    EXPECT_EQ("nil", text("map:objectGroupNamed('none')"));
    EXPECT_EQ("nil", text("missing"));
    // The child must move by half of the node's 100: -100 + 100 × 0.5 = -50, relative to its
    // parent.
    EXPECT_EQ("-50", text("parallax:getChildByTag(4):getPositionX()"));
    EXPECT_EQ("0", text("streak:getPositionX()"));

    CCTMXTiledMap* tiled = dynamic_cast<CCTMXTiledMap*>(scene->getChildren()->objectAtIndex(0));
    ASSERT_NE(nullptr, tiled);
    EXPECT_EQ(7u | kCCTMXTileHorizontalFlag, tiled->layerNamed("ground")->tileGIDAndFlagsAt(CCPoint(0, 1)));
}
