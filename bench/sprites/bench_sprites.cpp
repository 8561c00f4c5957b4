// N moving 26 × 37 alpha-blended sprites of one texture in batch nodes of at
// most 15,000 sprites, headless at 960 × 640, against a plain GLES2 floor that
// draws the same quads from one streamed vertex buffer with one draw call per
// 15,000 quads. Each frame ends with a one-pixel read so the renderer has
// finished; the median frame of each is printed with their ratio. The
// sprites are untinted, so the engine draws them with its texture-only
// program; the floor multiplies every texel by the vertex colour, as a plain
// renderer that does not look at the colours would.
//
// The figure that counts is the fresh process: the game is one process with
// one scene, and costs that a long-running process hides (the heap growing
// and shrinking every frame, say) show only there. So each N runs in a
// process of its own, the engine's and the floor's alternately, three times
// over; the median of the three is printed. The in-process ring that follows
// runs every N in this one process, frames of engine and floor interleaved,
// and adds the engine's CPU time per sprite for a frame without the GL draw.
//
// After the timed frames every sprite is shrunk to 2 × 2 pixels on a grid of
// its own cell and the cells that show a sprite are counted: both renderers
// must draw all N.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <string>
#include <unistd.h>
#include <vector>

#include <GLES2/gl2.h>

#include "bench/support/bench_support.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCGeometry.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/CCTextureAtlas.h"
#include "engine/render/ccGLStateCache.h"
#include "engine/render/ccTypes.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteBatchNode.h"

using namespace engine;
using benchsupport::Clock;
using benchsupport::median;
using benchsupport::millisecondsSince;

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kSpriteW = 26;
constexpr int kSpriteH = 37;
constexpr int kWarmUp = 30;
constexpr int kFrames = 240;
constexpr int kPerBatch = 15000;  // one batch node and one floor draw call; 16-bit indices
constexpr int kCell = 4;  // the counting grid: 240 × 160 cells
constexpr int kFreshRuns = 3;

// Sprite centres bouncing inside the window; both renderers move them alike.
struct Motion {
    std::vector<float> x, y, vx, vy;

    explicit Motion(int n)
    {
        std::srand(7);
        for (int i = 0; i < n; ++i) {
            x.push_back(static_cast<float>(std::rand() % (kWidth - kSpriteW)) + kSpriteW / 2.0f);
            y.push_back(static_cast<float>(std::rand() % (kHeight - kSpriteH)) + kSpriteH / 2.0f);
            vx.push_back(static_cast<float>(std::rand() % 7) - 3.0f + 0.5f);
            vy.push_back(static_cast<float>(std::rand() % 7) - 3.0f + 0.5f);
        }
    }
    void step()
    {
        const size_t n = x.size();
        for (size_t i = 0; i < n; ++i) {
            x[i] += vx[i];
            y[i] += vy[i];
            if (x[i] < kSpriteW / 2.0f || x[i] > kWidth - kSpriteW / 2.0f)
                vx[i] = -vx[i];
            if (y[i] < kSpriteH / 2.0f || y[i] > kHeight - kSpriteH / 2.0f)
                vy[i] = -vy[i];
        }
    }
};

// A soft disc with transparent corners.
CCTexture2D* makeTexture()
{
    std::vector<unsigned char> pixels(kSpriteW * kSpriteH * 4);
    for (int row = 0; row < kSpriteH; ++row) {
        for (int col = 0; col < kSpriteW; ++col) {
            unsigned char* p = &pixels[(row * kSpriteW + col) * 4];
            const float dx = (col + 0.5f - kSpriteW / 2.0f) / (kSpriteW / 2.0f);
            const float dy = (row + 0.5f - kSpriteH / 2.0f) / (kSpriteH / 2.0f);
            const float d = std::sqrt(dx * dx + dy * dy);
            p[0] = static_cast<unsigned char>(40 + col * 8);
            p[1] = static_cast<unsigned char>(60 + row * 5);
            p[2] = 200;
            p[3] = static_cast<unsigned char>(d >= 1.0f ? 0 : 255 * (1.0f - d * d * 0.5f));
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithPixelData(
        pixels.data(), kCCTexture2DPixelFormat_RGBA8888, kSpriteW, kSpriteH, CCSize(kSpriteW, kSpriteH));
    return texture;
}

// The centre of sprite i's cell in the counting grid.
CCPoint cellCentre(int i)
{
    const int columns = kWidth / kCell;
    return CCPoint((i % columns) * kCell + kCell / 2.0f, (i / columns) * kCell + kCell / 2.0f);
}

// Cells of the counting grid that show a sprite (a pixel that is not the
// black clear colour).
long countDrawnSprites(int n)
{
    std::vector<unsigned char> pixels(static_cast<size_t>(kWidth) * kHeight * 4);
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    long drawn = 0;
    for (int i = 0; i < n; ++i) {
        const CCPoint centre = cellCentre(i);
        const size_t x = static_cast<size_t>(centre.x) - 1, y = static_cast<size_t>(centre.y) - 1;
        const unsigned char* p = &pixels[(y * kWidth + x) * 4];
        drawn += (p[0] | p[1] | p[2]) != 0;
    }
    return drawn;
}

void waitForRenderer()
{
    benchsupport::waitForRenderer(kWidth / 2, kHeight / 2);
}

// The engine's side: one batch node of N sprites, moved and drawn each frame.
class EngineScene {
public:
    EngineScene(CCTexture2D* texture, int n) : m_motion(n), m_n(n)
    {
        for (int first = 0; first < n; first += kPerBatch) {
            const int count = std::min(kPerBatch, n - first);
            CCSpriteBatchNode* batch =
                CCSpriteBatchNode::createWithTexture(texture, static_cast<unsigned int>(count));
            batch->retain();
            m_batches.push_back(batch);
            for (int i = first; i < first + count; ++i) {
                CCSprite* sprite = CCSprite::createWithTexture(texture);
                sprite->setPosition(CCPoint(m_motion.x[i], m_motion.y[i]));
                batch->addChild(sprite);
            }
        }
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }
    ~EngineScene()
    {
        for (CCSpriteBatchNode* batch : m_batches)
            batch->release();
    }

    // Sprite i is child i % kPerBatch of batch i / kPerBatch: all share one
    // z order, so sorting keeps the order they were added in. The scene
    // reaches its sprites through their batch nodes and keeps no list of
    // its own, which would count as the engine's memory per sprite.
    template <typename Visit> void forEachSprite(Visit visit)
    {
        int i = 0;
        for (CCSpriteBatchNode* batch : m_batches) {
            const ccObjArray* children = batch->getChildren()->data;
            for (unsigned int j = 0; j < children->count; ++j, ++i)
                visit(i, static_cast<CCSprite*>(children->items[j]));
        }
    }

    // The program the batches drew with last: white sprites draw with the
    // texture-only one, not the colour program they were given.
    GLuint program() const
    {
        CCSpriteBatchNode* batch = m_batches.back();
        return batch->getTextureAtlas()->drawingProgram(batch->getShaderProgram())->getProgram();
    }

    // Every sprite 2 × 2 pixels in a counting cell of its own; returns the
    // cells that show one.
    long countDrawn()
    {
        forEachSprite([](int i, CCSprite* sprite) {
            sprite->setScaleX(2.0f / kSpriteW);
            sprite->setScaleY(2.0f / kSpriteH);
            sprite->setPosition(cellCentre(i));
        });
        glClear(GL_COLOR_BUFFER_BIT);
        kmGLPushMatrix();
        for (CCSpriteBatchNode* batch : m_batches)
            batch->visit();
        kmGLPopMatrix();
        return countDrawnSprites(m_n);
    }

    void move()
    {
        m_motion.step();
        forEachSprite([this](int i, CCSprite* sprite) { sprite->setPosition(m_motion.x[i], m_motion.y[i]); });
    }

    // Returns the draw calls of the frame.
    unsigned long frame()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        move();
        ccDrawCallCount = 0;
        kmGLPushMatrix();
        for (CCSpriteBatchNode* batch : m_batches)
            batch->visit();
        kmGLPopMatrix();
        waitForRenderer();
        return ccDrawCallCount;
    }

    // The frame without the GL draw: positions, order, transform and every
    // sprite's quad written into the atlas.
    void cpuFrame()
    {
        move();
        for (CCSpriteBatchNode* batch : m_batches) {
            kmGLPushMatrix();
            batch->sortAllChildren();
            batch->transform();
            CCObject* object = nullptr;
            CCARRAY_FOREACH(batch->getChildren(), object)
            {
                static_cast<CCSprite*>(object)->updateTransform();
            }
            kmGLPopMatrix();
        }
    }

private:
    Motion m_motion;
    int m_n;
    std::vector<CCSpriteBatchNode*> m_batches;
};

// The floor: one program, one texture, one streamed vertex buffer, a static
// index buffer and one draw call per frame.
class FloorScene {
public:
    FloorScene(CCTexture2D* texture, int n)
        : m_texture(texture),
          m_n(n),
          m_motion(n),
          m_quads(static_cast<size_t>(n)),
          m_floor(kWidth, kHeight, static_cast<size_t>(std::min(n, kPerBatch)))
    { }

    void frame()
    {
        m_motion.step();
        draw(m_motion.x, m_motion.y, kSpriteW, kSpriteH);
        waitForRenderer();
    }

    long countDrawn()
    {
        std::vector<float> x(static_cast<size_t>(m_n)), y(static_cast<size_t>(m_n));
        for (int i = 0; i < m_n; ++i) {
            x[static_cast<size_t>(i)] = cellCentre(i).x;
            y[static_cast<size_t>(i)] = cellCentre(i).y;
        }
        draw(x, y, 2.0f, 2.0f);
        return countDrawnSprites(m_n);
    }

    void draw(const std::vector<float>& cx, const std::vector<float>& cy, float w, float h)
    {
        glClear(GL_COLOR_BUFFER_BIT);
        const ccColor4B white = {255, 255, 255, 255};
        for (int i = 0; i < m_n; ++i) {
            const float x1 = cx[static_cast<size_t>(i)] - w / 2.0f;
            const float y1 = cy[static_cast<size_t>(i)] - h / 2.0f;
            const float x2 = x1 + w;
            const float y2 = y1 + h;
            ccV3F_C4B_T2F_Quad& q = m_quads[static_cast<size_t>(i)];
            q.tl = {{x1, y2, 0}, white, {0, 0}};
            q.bl = {{x1, y1, 0}, white, {0, 1}};
            q.tr = {{x2, y2, 0}, white, {1, 0}};
            q.br = {{x2, y1, 0}, white, {1, 1}};
        }
        m_floor.draw(m_texture->getName(), m_quads.data(), m_quads.size());
    }

    // Puts back what the engine's state cache believes is bound: its program
    // and no buffers (the texture and the blend function are the same).
    void restore(GLuint engineProgram) { m_floor.restore(engineProgram); }

private:
    CCTexture2D* m_texture;
    int m_n;
    Motion m_motion;
    std::vector<ccV3F_C4B_T2F_Quad> m_quads;
    benchsupport::QuadFloor m_floor;
};

// The headless window and the director on it; false when there is no GL.
bool openContext(benchsupport::HeadlessApplication&, CCDesktopWindow** window)
{
    *window = benchsupport::openHeadlessContext("bench_sprites");
    return *window != nullptr;
}

// Bytes the heap has handed out and not taken back.
size_t heapInUse()
{
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// The process's peak resident memory, in KB.
long peakResidentKb()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return 0;
    char line[256];
    long kb = 0;
    while (std::fgets(line, sizeof line, status))
        if (std::sscanf(line, "VmHWM: %ld kB", &kb) == 1)
            break;
    std::fclose(status);
    return kb;
}

// One side in a process of its own: prints "<median ms> <draw calls>
// <sprites drawn> <heap bytes the scene holds> <peak resident KB>".
int runChild(const char* side, int n)
{
    benchsupport::HeadlessApplication application;
    CCDesktopWindow* window = nullptr;
    if (!openContext(application, &window))
        return 1;
    CCTexture2D* texture = makeTexture();
    std::vector<double> frames;
    frames.reserve(kFrames);
    unsigned long drawCalls = 0;
    long drawn = 0;
    const size_t heapBefore = heapInUse();
    size_t heapHeld = 0;
    if (std::strcmp(side, "engine") == 0) {
        EngineScene scene(texture, n);
        for (int frame = 0; frame < kWarmUp + kFrames; ++frame) {
            const Clock::time_point start = Clock::now();
            drawCalls = scene.frame();
            if (frame >= kWarmUp)
                frames.push_back(millisecondsSince(start));
        }
        heapHeld = heapInUse() - heapBefore;
        drawn = scene.countDrawn();
    } else {
        FloorScene scene(texture, n);
        for (int frame = 0; frame < kWarmUp + kFrames; ++frame) {
            const Clock::time_point start = Clock::now();
            scene.frame();
            if (frame >= kWarmUp)
                frames.push_back(millisecondsSince(start));
        }
        heapHeld = heapInUse() - heapBefore;
        drawCalls = static_cast<unsigned long>((n + kPerBatch - 1) / kPerBatch);
        drawn = scene.countDrawn();
    }
    std::printf("%.4f %lu %ld %zu %ld\n", median(frames), drawCalls, drawn, heapHeld, peakResidentKb());
    std::fflush(stdout);
    std::_Exit(0);
}

struct ChildResult {
    double ms = 0;
    unsigned long draws = 0;
    long drawn = 0;
    size_t heapBytes = 0;
    long peakKb = 0;
    bool ok = false;
};

ChildResult spawnChild(const std::string& self, const char* side, int n)
{
    ChildResult result;
    const std::string command = "'" + self + "' --child " + side + " " + std::to_string(n);
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    result.ok = std::fscanf(pipe, "%lf %lu %ld %zu %ld", &result.ms, &result.draws, &result.drawn,
                    &result.heapBytes, &result.peakKb) == 5;
    result.ok = pclose(pipe) == 0 && result.ok;
    return result;
}

std::string selfPath()
{
    char buffer[4096];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    return length > 0 ? std::string(buffer, static_cast<size_t>(length)) : std::string();
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && std::strcmp(argv[1], "--child") == 0)
        return runChild(argv[2], std::atoi(argv[3]));

    const std::vector<int> counts = {1000, 10000, 30000};
    int failures = 0;

    // Fresh processes: engine and floor alternate, the order flipping each run.
    std::printf("fresh process per run (median of %d runs of %d frames)\n", kFreshRuns, kFrames);
    std::printf("%7s %10s %10s %7s %11s %15s\n", "sprites", "engine ms", "floor ms", "ratio", "draws e/f",
        "drawn eng/flr");
    const std::string self = selfPath();
    double fresh10k = 0;
    // Memory by count: peak resident KB and heap bytes, medians over the runs.
    std::vector<double> enginePeak, floorPeak, engineHeap, floorHeap;
    for (int n : counts) {
        std::vector<double> engineMs, floorMs, ePeak, fPeak, eHeap, fHeap;
        ChildResult engine, floor;
        for (int run = 0; run < kFreshRuns; ++run) {
            if (run % 2 == 0) {
                engine = spawnChild(self, "engine", n);
                floor = spawnChild(self, "floor", n);
            } else {
                floor = spawnChild(self, "floor", n);
                engine = spawnChild(self, "engine", n);
            }
            if (!engine.ok || !floor.ok) {
                std::fprintf(stderr, "a child process failed at N = %d\n", n);
                return 1;
            }
            engineMs.push_back(engine.ms);
            floorMs.push_back(floor.ms);
            ePeak.push_back(static_cast<double>(engine.peakKb));
            fPeak.push_back(static_cast<double>(floor.peakKb));
            eHeap.push_back(static_cast<double>(engine.heapBytes));
            fHeap.push_back(static_cast<double>(floor.heapBytes));
        }
        enginePeak.push_back(median(ePeak));
        floorPeak.push_back(median(fPeak));
        engineHeap.push_back(median(eHeap));
        floorHeap.push_back(median(fHeap));
        const double e = median(engineMs), f = median(floorMs);
        if (n == 10000)
            fresh10k = e;
        const unsigned long batches = static_cast<unsigned long>((n + kPerBatch - 1) / kPerBatch);
        std::printf("%7d %10.3f %10.3f %7.3f %5lu/%-5lu %7ld/%ld\n", n, e, f, e / f, engine.draws,
            floor.draws, engine.drawn, floor.drawn);
        if (e / f > 1.1 || engine.draws != batches || engine.drawn != n || floor.drawn != n)
            ++failures;
    }

    // Memory per sprite: what a sprite more adds, between the fewest and
    // the most sprites, as peak resident memory and as heap held by the scene.
    const double more = counts.back() - counts.front();
    const double enginePerSprite = (enginePeak.back() - enginePeak.front()) / more;
    const double floorPerSprite = (floorPeak.back() - floorPeak.front()) / more;
    std::printf("memory per sprite (%d to %d sprites, fresh processes):\n", counts.front(), counts.back());
    std::printf("  peak resident: engine %.2f KB (%.1f to %.1f MB), floor %.2f KB (%.1f to %.1f MB)\n",
        enginePerSprite, enginePeak.front() / 1024, enginePeak.back() / 1024, floorPerSprite,
        floorPeak.front() / 1024, floorPeak.back() / 1024);
    std::printf("  heap held by the scene: engine %.0f bytes, floor %.0f bytes\n",
        (engineHeap.back() - engineHeap.front()) / more, (floorHeap.back() - floorHeap.front()) / more);
    // Where the engine's share goes: the sprite object as the allocator
    // hands it out, split into its node and its own part; within the node
    // the geometry (position, anchor point, content size), kept as plain
    // values (the objects their getters hand out are made on first use);
    // within the sprite nothing of its quad (its corners live in the atlas's
    // quad while batched, its texture coordinates follow from its rect and
    // texture); then the atlas's quad and the child and descendant arrays'
    // pointers.
    // The atlas keeps no index copy (the GL index buffer has it); what few
    // sprites use (camera, grid, user data, the inverse transform, skew,
    // vertex z, a script id, the geometry and texture rect and offset as
    // objects, a frame's offset, an atlas set by hand) is made on first use,
    // the shader program is a byte naming one of the programs in use, and
    // the transform is worked out when asked for. The driver's copy of the
    // quads and its vertex work the floor pays as well.
    // Sprites come from slots of their own size, so the object is what the
    // allocator takes.
    {
        const size_t nodeGeometry = 6 * sizeof(float);
        std::printf("  a sprite: object %zu bytes (a slot of its size): node %zu, sprite's own %zu; "
                    "geometry values %zu of it; atlas quad %zu, array entries %zu\n",
            sizeof(CCSprite), sizeof(CCNode), sizeof(CCSprite) - sizeof(CCNode), nodeGeometry,
            sizeof(ccV3F_C4B_T2F_Quad), 2 * sizeof(void*));
    }
    std::printf("  target: engine <= 0.90 KB per sprite: %s\n", enginePerSprite <= 0.9 ? "met" : "missed");

    benchsupport::HeadlessApplication application;
    CCDesktopWindow* window = nullptr;
    if (!openContext(application, &window))
        return 1;
    benchsupport::printRenderer(window);

    CCTexture2D* texture = makeTexture();
    std::printf("in-process ring (frames of engine and floor interleaved)\n");
    std::printf("%7s %10s %10s %7s %6s %12s %15s\n", "sprites", "engine ms", "floor ms", "ratio", "draws",
        "CPU ns/sprite", "drawn eng/flr");
    double inProcess10k = 0;
    for (int n : {1000, 4000, 10000, 30000}) {
        EngineScene engineScene(texture, n);
        FloorScene floorScene(texture, n);
        // Frames alternate between the two so that both meet the same load
        // on the machine.
        std::vector<double> engineFrames, floorFrames, cpuFrames;
        unsigned long drawCalls = 0;
        for (int frame = 0; frame < kWarmUp + kFrames; ++frame) {
            Clock::time_point start = Clock::now();
            drawCalls = engineScene.frame();
            const double engineMs = millisecondsSince(start);
            start = Clock::now();
            floorScene.frame();
            const double floorMs = millisecondsSince(start);
            floorScene.restore(engineScene.program());
            if (frame >= kWarmUp) {
                engineFrames.push_back(engineMs);
                floorFrames.push_back(floorMs);
            }
        }

        for (int frame = 0; frame < kWarmUp + kFrames; ++frame) {
            const Clock::time_point start = Clock::now();
            engineScene.cpuFrame();
            if (frame >= kWarmUp)
                cpuFrames.push_back(millisecondsSince(start) * 1e6 / n);
        }

        const long engineDrawn = engineScene.countDrawn();
        const long floorDrawn = floorScene.countDrawn();
        floorScene.restore(engineScene.program());

        const double engineMs = median(engineFrames);
        const double floorMs = median(floorFrames);
        if (n == 10000)
            inProcess10k = engineMs;
        std::printf("%7d %10.3f %10.3f %7.3f %6lu %12.1f %7ld/%ld\n", n, engineMs, floorMs,
            engineMs / floorMs, drawCalls, median(cpuFrames), engineDrawn, floorDrawn);
    }
    const double gap = fresh10k / inProcess10k;
    std::printf(
        "fresh process at 10,000: %.3f ms, in-process %.3f ms (%.2fx)\n", fresh10k, inProcess10k, gap);
    if (gap > 1.1)
        ++failures;
    std::printf("targets: fresh ratio <= 1.1 at every N, all sprites drawn, one draw call per %d sprites, "
                "fresh 10,000 within 10%% of in-process: %s\n",
        kPerBatch, failures ? "missed" : "met");
    texture->release();
    std::fflush(stdout);
    // Leave the process without tearing down the GL driver.
    std::_Exit(0);
}
