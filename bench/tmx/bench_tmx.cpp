// A 256 × 256 TMX map of 32 × 32 tiles in four Base64 + zlib layers (each
// layer holds every fourth cell, so together they tile the whole map once),
// headless at 960 × 640.
//
// Load: the median time of CCTMXTiledMap::create on the file (tileset image
// already cached) against a floor of plain Base64 decoding and zlib
// inflating of the same four layer texts.
//
// Frame: the median time of drawing the map while it scrolls against the
// sprite floor of bench_sprites (one program, one streamed vertex buffer,
// one draw call) drawing as many 32 × 32 quads as there are tiles on
// screen. Each frame ends with a one-pixel read so the renderer has
// finished.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include <GLES2/gl2.h>
#include <zlib.h>

#include "bench/support/bench_support.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCGeometry.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCRenderContext.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/CCTextureCache.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/ccTypes.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCDirector.h"
#include "engine/tilemaps/CCTMXLayer.h"
#include "engine/tilemaps/CCTMXTiledMap.h"
#include "tools/fixtures/Compression.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Fonts.h"
#include "tools/fixtures/Images.h"
#include "tools/fixtures/TileMaps.h"

using namespace engine;
using benchsupport::Clock;
using benchsupport::median;
using benchsupport::millisecondsSince;
using benchsupport::threadMilliseconds;

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kMapTiles = 256;
constexpr int kTile = 32;
constexpr int kLayers = 4;
constexpr int kLoads = 15;
constexpr int kWarmUp = 30;
constexpr int kFrames = 240;

void waitForRenderer()
{
    benchsupport::waitForRenderer(kWidth / 2, kHeight / 2);
}

// Layer k holds the cells whose (column mod 2, row mod 2) is (k mod 2, k / 2).
std::vector<uint32_t> layerGids(int k)
{
    std::vector<uint32_t> gids(static_cast<size_t>(kMapTiles) * kMapTiles, 0);
    for (int y = 0; y < kMapTiles; ++y)
        for (int x = 0; x < kMapTiles; ++x)
            if (x % 2 == k % 2 && y % 2 == k / 2)
                gids[static_cast<size_t>(x + y * kMapTiles)] =
                    1 + static_cast<uint32_t>((x * 7 + y * 3 + k) % 64);
    return gids;
}

// The floor's Base64 decoder: a table lookup per character.
std::vector<unsigned char> plainBase64(const std::string& text)
{
    static int table[256];
    static bool ready = false;
    if (!ready) {
        std::fill(table, table + 256, -1);
        const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        for (int i = 0; i < 64; ++i)
            table[static_cast<unsigned char>(alphabet[i])] = i;
        ready = true;
    }
    std::vector<unsigned char> out;
    out.reserve(text.size() * 3 / 4);
    unsigned int bits = 0;
    int count = 0;
    for (unsigned char c : text) {
        const int v = table[c];
        if (v < 0)
            continue;
        bits = bits << 6 | static_cast<unsigned int>(v);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out.push_back(static_cast<unsigned char>(bits >> count));
        }
    }
    return out;
}

// The sprite floor of bench_sprites: one program, one texture, one streamed
// vertex buffer, a static index buffer and one draw call per frame.
class FloorScene {
public:
    FloorScene(CCTexture2D* texture, int n)
        : m_texture(texture),
          m_n(n),
          m_quads(static_cast<size_t>(n)),
          m_floor(kWidth, kHeight, static_cast<size_t>(n))
    { }

    // Quads on a grid of 32-pixel cells, shifted by the scroll offset.
    void frame(float scrollX, float scrollY)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        const ccColor4B white = {255, 255, 255, 255};
        const int columns = kWidth / kTile + 1;
        const float shiftX = -std::fmod(scrollX, static_cast<float>(kTile));
        const float shiftY = -std::fmod(scrollY, static_cast<float>(kTile));
        const float u = 1.0f / 8, v = 1.0f / 8;
        for (int i = 0; i < m_n; ++i) {
            const float x1 = shiftX + static_cast<float>((i % columns) * kTile);
            const float y1 = shiftY + static_cast<float>((i / columns) * kTile);
            const float x2 = x1 + kTile;
            const float y2 = y1 + kTile;
            ccV3F_C4B_T2F_Quad& q = m_quads[static_cast<size_t>(i)];
            q.tl = {{x1, y2, 0}, white, {0, 0}};
            q.bl = {{x1, y1, 0}, white, {0, v}};
            q.tr = {{x2, y2, 0}, white, {u, 0}};
            q.br = {{x2, y1, 0}, white, {u, v}};
        }
        m_floor.draw(m_texture->getName(), m_quads.data(), m_quads.size());
        waitForRenderer();
    }

    // The engine's state cache is invalidated too: the tile layers bind
    // through it.
    void restore(GLuint engineProgram) { m_floor.restore(engineProgram, true); }

private:
    CCTexture2D* m_texture;
    int m_n;
    std::vector<ccV3F_C4B_T2F_Quad> m_quads;
    benchsupport::QuadFloor m_floor;
};

// The scroll offset of frame i: diagonally across the map and back.
void scrollAt(int i, float& x, float& y)
{
    const float span = static_cast<float>(kMapTiles * kTile - kWidth);
    const float t = std::fmod(static_cast<float>(i) * 3.0f, 2 * span);
    x = t < span ? t : 2 * span - t;
    y = x * static_cast<float>(kMapTiles * kTile - kHeight) / span;
}

}  // namespace

int main()
{
    benchsupport::HeadlessApplication application;
    CCDesktopWindow* window = benchsupport::openHeadlessContext("bench_tmx");
    if (!window)
        return 1;
    benchsupport::printRenderer(window);

    // The map, its tileset image (8 × 8 tiles of 32 pixels) and the layer texts.
    fixtures::TempDir dir;
    fixtures::TmxMap map;
    map.width = map.height = kMapTiles;
    map.tileWidth = map.tileHeight = kTile;
    fixtures::TmxTileset tileset;
    tileset.tileWidth = tileset.tileHeight = kTile;
    tileset.image = "tiles.png";
    map.tilesets.push_back(tileset);
    std::vector<std::string> texts;
    for (int k = 0; k < kLayers; ++k) {
        fixtures::TmxLayer layer;
        layer.name = "layer" + std::to_string(k);
        layer.width = layer.height = kMapTiles;
        layer.gids = layerGids(k);
        layer.encoding = fixtures::TmxEncoding::Base64Zlib;
        texts.push_back(fixtures::base64Text(fixtures::zlibBytes(fixtures::gidBytes(layer.gids))));
        map.layers.push_back(layer);
    }
    const std::string mapPath = dir.file("map.tmx");
    if (!fixtures::writePng(dir.file("tiles.png"), fixtures::charMapImage(8, 8, kTile, kTile)) ||
        !fixtures::writeTmx(mapPath, map)) {
        std::fprintf(stderr, "cannot write the map\n");
        return 1;
    }
    size_t textBytes = 0;
    for (const std::string& text : texts)
        textBytes += text.size();

    // --- load -------------------------------------------------------------------------------
    std::vector<double> loads, floors, loadsCpu, floorsCpu;
    volatile size_t sink = 0;
    for (int run = 0; run <= kLoads; ++run) {
        double cpu = threadMilliseconds();
        Clock::time_point start = Clock::now();
        CCTMXTiledMap* loaded = CCTMXTiledMap::create(mapPath.c_str());
        const double loadMs = millisecondsSince(start);
        const double loadCpu = threadMilliseconds() - cpu;
        if (!loaded) {
            std::fprintf(stderr, "the map does not load\n");
            return 1;
        }
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();

        cpu = threadMilliseconds();
        start = Clock::now();
        for (const std::string& text : texts) {
            const std::vector<unsigned char> packed = plainBase64(text);
            std::vector<unsigned char> tiles(static_cast<size_t>(kMapTiles) * kMapTiles * 4);
            uLongf length = static_cast<uLongf>(tiles.size());
            uncompress(tiles.data(), &length, packed.data(), static_cast<uLong>(packed.size()));
            sink = sink + length + tiles[length / 2];
        }
        const double floorMs = millisecondsSince(start);
        const double floorCpu = threadMilliseconds() - cpu;
        if (run > 0) {  // the first load also decodes the tileset image
            loads.push_back(loadMs);
            floors.push_back(floorMs);
            loadsCpu.push_back(loadCpu);
            floorsCpu.push_back(floorCpu);
        }
    }
    const double loadMs = median(loads);
    const double loadFloorMs = median(floors);
    const double loadRatio = loadMs / loadFloorMs;
    std::printf("load: %d x %d map, %d Base64 + zlib layers (%zu bytes of text), %d loads\n", kMapTiles,
        kMapTiles, kLayers, textBytes, kLoads);
    std::printf("  wall: engine %8.3f ms   floor (decode + inflate) %8.3f ms   ratio %6.2f (target <= 2)\n",
        loadMs, loadFloorMs, loadRatio);
    std::printf("  CPU:  engine %8.3f ms   floor (decode + inflate) %8.3f ms   ratio %6.2f\n",
        median(loadsCpu), median(floorsCpu), median(loadsCpu) / median(floorsCpu));

    // --- frames -----------------------------------------------------------------------------
    CCTMXTiledMap* tiled = CCTMXTiledMap::create(mapPath.c_str());
    tiled->retain();
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    unsigned int quads = 0;
    for (int k = 0; k < kLayers; ++k)
        quads += tiled->layerNamed(("layer" + std::to_string(k)).c_str())->getTextureAtlas()->getTotalQuads();
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(dir.file("tiles.png").c_str());
    // Cells on screen while scrolling: 31 × 21 at most, each drawn once.
    const int visible = (kWidth / kTile + 1) * (kHeight / kTile + 1);
    FloorScene floorScene(texture, visible);
    const GLuint engineProgram = tiled->layerNamed("layer0")->getShaderProgram()->getProgram();

    std::vector<double> engineFrames, floorFrames;
    unsigned long drawCalls = 0;
    for (int frame = 0; frame < kWarmUp + kFrames; ++frame) {
        float x = 0, y = 0;
        scrollAt(frame, x, y);
        Clock::time_point start = Clock::now();
        glClear(GL_COLOR_BUFFER_BIT);
        tiled->setPosition(CCPoint(-x, -y));
        ccDrawCallCount = 0;
        kmGLPushMatrix();
        tiled->visit();
        kmGLPopMatrix();
        waitForRenderer();
        drawCalls = ccDrawCallCount;
        const double engineMs = millisecondsSince(start);
        start = Clock::now();
        floorScene.frame(x, y);
        const double floorMs = millisecondsSince(start);
        floorScene.restore(engineProgram);
        if (frame >= kWarmUp) {
            engineFrames.push_back(engineMs);
            floorFrames.push_back(floorMs);
        }
    }
    const double frameMs = median(engineFrames);
    const double frameFloorMs = median(floorFrames);
    const double frameRatio = frameMs / frameFloorMs;
    std::printf("frame: %u tile quads in %d layers, %d cells on screen, %lu draw calls\n", quads, kLayers,
        visible, drawCalls);
    std::printf("  engine %8.3f ms   floor (%d sprites)       %8.3f ms   ratio %6.2f (target <= 1.2)\n",
        frameMs, visible, frameFloorMs, frameRatio);
    std::printf("targets: load %s, frame %s\n", loadRatio <= 2 ? "met" : "missed",
        frameRatio <= 1.2 ? "met" : "missed");
    tiled->release();
    std::fflush(stdout);
    std::_Exit(static_cast<int>(sink & 0));
}
