// 200 hierarchical sprites of 20 parts each, one animation file, playing a
// looping 60-frame animation at 30 frames per second while frames are
// stepped at 60 per second, headless at 960 × 640.
//
// CPU figures, per sprite per frame: sampling the layers (with the tweens),
// a full frame build without the runtime frame cache (sampling,
// interpolation, quad building and finishing), and showing a frame that
// the cache already holds (copy and finish); the cache must make a
// repeated frame at least 5× cheaper than a build.
//
// Frame figures: a whole stepped frame of the sprites (actions and drawing)
// against a plain GLES2 floor that draws the same 4000 quads from one
// streamed vertex buffer with one draw call. Each frame ends with a
// one-pixel read so that the renderer has finished.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <GLES2/gl2.h>

#include "bench/support/bench_support.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCGeometry.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/render/CCGLProgram.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/ccTypes.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "tools/fixtures/Files.h"
#include "tools/fixtures/Hierarchies.h"
#include "tools/fixtures/Images.h"

using namespace engine;
using benchsupport::Clock;
using benchsupport::median;
using benchsupport::millisecondsSince;

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;
constexpr int kSprites = 200;
constexpr int kParts = 20;
constexpr int kAnimationFrames = 60;
constexpr int kFrameRate = 30;
constexpr float kStep = 1.0f / 60.0f;
constexpr int kWarmUp = 30;
constexpr int kFrames = 240;

// A 128 × 48 sheet of twenty 16 × 16 parts, each its own colour with a
// transparent rim, and an animation of twenty layers, one part each,
// swinging, scaling, skewing and fading through key frames every 15 frames
// (half the layers with rotation not a number, so their skews turn as angles).
struct Files {
    fixtures::TempDir dir;
    std::string sheet, animation;

    Files()
    {
        fixtures::Image image = fixtures::Image::solid(128, 48, fixtures::Rgba {0, 0, 0, 0});
        fixtures::SheetFile sheetFile;
        sheetFile.imageName = "parts.png";
        sheetFile.width = 128;
        sheetFile.height = 48;
        fixtures::HierarchyFile file;
        file.frameRate = kFrameRate;
        file.animations = {{"loop", 0, kAnimationFrames - 1, true, {}}};
        std::vector<fixtures::SheetEntry> parts;
        for (int p = 0; p < kParts; ++p) {
            const int x = (p % 8) * 16, y = (p / 8) * 16;
            const fixtures::Rgba colour = {static_cast<uint8_t>(60 + p * 9),
                static_cast<uint8_t>(200 - p * 7), static_cast<uint8_t>(40 + (p * 37) % 200), 255};
            for (int row = 1; row < 15; ++row)
                for (int col = 1; col < 15; ++col)
                    image.set(x + col, y + row, colour);
            parts.push_back(fixtures::SheetEntry::sprite("p" + std::to_string(p) + ".png", x, y, 16, 16));
            file.items.push_back({"body/p" + std::to_string(p) + ".png", 0, 0, -1, {}});
            file.symbols.push_back({"part" + std::to_string(p), p, {}});

            fixtures::HierarchyLayer layer;
            layer.name = "layer" + std::to_string(p);
            for (int k = 0; k <= kAnimationFrames / 15; ++k) {
                fixtures::HierarchyElement e;
                e.symbolIndex = p;
                const float phase = static_cast<float>(p) * 0.7f + static_cast<float>(k) * 1.3f;
                e.x = 24.0f * std::cos(phase);
                e.y = 24.0f * std::sin(phase);
                e.anchorX = 8;
                e.anchorY = 8;
                e.scaleX = 0.8f + 0.1f * static_cast<float>(k % 3);
                e.scaleY = 1.1f - 0.1f * static_cast<float>(k % 2);
                e.rotation = p % 2 ? NAN : static_cast<float>(k * 40);
                e.skewX = static_cast<float>((k * 50 + p * 10) % 360);
                e.skewY = static_cast<float>((k * 50 + p * 10 + 5 * k) % 360);
                e.alphaPercent = 0.6f + 0.1f * static_cast<float>(k % 4);
                e.redAmount = k * 10;
                fixtures::HierarchyKeyFrame key;
                key.id = k * 15;
                key.duration = k * 15 < kAnimationFrames ? 15 : 1;
                key.isMotion = true;
                key.elements = {e};
                layer.keyFrames.push_back(key);
            }
            file.layers.push_back(layer);
        }
        sheetFile.definitions = {fixtures::SheetEntry::dir("body/", parts)};
        sheet = dir.file("parts.sprites");
        animation = dir.file("parts.hanims");
        fixtures::writePng(dir.file("parts.png"), image);
        fixtures::writeSheet(sheet, sheetFile);
        fixtures::writeHierarchy(animation, file);
    }
};

void waitForRenderer()
{
    benchsupport::waitForRenderer(kWidth / 2, kHeight / 2);
}

long coveredPixels()
{
    return benchsupport::coveredPixels(kWidth, kHeight);
}

// The sprites on a grid, each running the looping animation from its own
// starting point, so that they show different frames.
class EngineScene {
public:
    explicit EngineScene(const Files& files)
    {
        m_root = new CCNode();
        m_actions = new CCActionManager();
        const std::string resources = files.dir.path() + "/";
        for (int i = 0; i < kSprites; ++i) {
            CCHierarchiesSprite* sprite = CCHierarchiesSprite::create(
                files.sheet.c_str(), files.animation.c_str(), nullptr, resources.c_str());
            if (!sprite) {
                std::fprintf(stderr, "sprite not created\n");
                std::exit(1);
            }
            sprite->setPosition(CCPoint(
                40.0f + static_cast<float>(i % 20) * 46.0f, 40.0f + static_cast<float>(i / 20) * 60.0f));
            m_root->addChild(sprite);
            m_sprites.push_back(sprite);
            CCHierarchiesAnimate* animate = CCHierarchiesAnimate::create("loop", sprite->animation());
            m_actions->addAction(CCRepeatForever::create(animate), sprite, false);
            m_phase.push_back((i * 7) % kAnimationFrames);
        }
        // Spread the starting points: each sprite's action is ticked alone.
        for (int i = 0; i < kSprites; ++i)
            for (int s = 0; s < m_phase[static_cast<size_t>(i)] * 2; ++s)
                advanceOne(m_sprites[static_cast<size_t>(i)]);
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    }
    ~EngineScene()
    {
        m_actions->removeAllActions();
        m_actions->release();
        m_root->release();
    }

    GLuint program() const { return m_sprites[0]->getShaderProgram()->getProgram(); }
    const std::vector<CCHierarchiesSprite*>& sprites() const { return m_sprites; }

    // One stepped frame: the actions, then the drawing. Returns the draw calls.
    unsigned long frame()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        m_actions->update(kStep);
        ccDrawCallCount = 0;
        kmGLPushMatrix();
        m_root->visit();
        kmGLPopMatrix();
        waitForRenderer();
        return ccDrawCallCount;
    }

    void draw()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        kmGLPushMatrix();
        m_root->visit();
        kmGLPopMatrix();
    }

private:
    void advanceOne(CCHierarchiesSprite* sprite)
    {
        CCAction* action = m_actions->getActionByTag(kCCActionTagInvalid, sprite);
        if (action)
            action->tick(kStep);
    }

    CCNode* m_root = nullptr;
    CCActionManager* m_actions = nullptr;
    std::vector<CCHierarchiesSprite*> m_sprites;
    std::vector<int> m_phase;
};

// The floor: the quads the sprites show, placed in the window once, drawn
// from one streamed vertex buffer with one draw call per frame.
class FloorScene {
public:
    FloorScene(CCTexture2D* texture, const std::vector<CCHierarchiesSprite*>& sprites) : m_texture(texture)
    {
        for (CCHierarchiesSprite* sprite : sprites) {
            const CCPoint origin = sprite->getPosition();
            for (ccV3F_C4B_T2F_Quad q : sprite->getQuads()) {
                for (ccV3F_C4B_T2F* corner : {&q.tl, &q.bl, &q.tr, &q.br}) {
                    corner->vertices.x += origin.x;
                    corner->vertices.y += origin.y;
                }
                m_quads.push_back(q);
            }
        }
        m_floor = std::make_unique<benchsupport::QuadFloor>(kWidth, kHeight, m_quads.size());
    }

    size_t quads() const { return m_quads.size(); }

    void draw()
    {
        glClear(GL_COLOR_BUFFER_BIT);
        m_floor->draw(m_texture->getName(), m_quads.data(), m_quads.size());
    }

    void frame()
    {
        draw();
        waitForRenderer();
    }

    void restore(GLuint engineProgram) { m_floor->restore(engineProgram); }

private:
    CCTexture2D* m_texture;
    std::vector<ccV3F_C4B_T2F_Quad> m_quads;
    std::unique_ptr<benchsupport::QuadFloor> m_floor;
};

// Per sprite per frame, in nanoseconds: the median over kFrames rounds of
// `work` applied to every sprite with its own frame of the round.
template <class Work> double perSprite(const std::vector<CCHierarchiesSprite*>& sprites, Work work)
{
    std::vector<double> rounds;
    for (int round = 0; round < kWarmUp + kFrames; ++round) {
        const Clock::time_point start = Clock::now();
        for (size_t i = 0; i < sprites.size(); ++i)
            work(sprites[i],
                static_cast<unsigned int>((i * 7 + static_cast<size_t>(round)) % kAnimationFrames));
        const double ns = millisecondsSince(start) * 1e6 / static_cast<double>(sprites.size());
        if (round >= kWarmUp)
            rounds.push_back(ns);
    }
    return median(rounds);
}

}  // namespace

int main()
{
    benchsupport::HeadlessApplication application;
    CCDesktopWindow* window = benchsupport::openHeadlessContext("bench_hierarchies");
    if (!window)
        return 1;
    benchsupport::printRenderer(window);

    Files files;
    EngineScene scene(files);
    const std::vector<CCHierarchiesSprite*>& sprites = scene.sprites();

    // --- CPU per sprite per frame ------------------------------------------
    CCHierarchiesSpriteAnimation* animation = sprites[0]->animation();
    std::vector<std::vector<CCHierarchiesSpriteAnimation::Element>> sampled;
    const double sampling = perSprite(sprites, [&](CCHierarchiesSprite*, unsigned int frame) {
        sampled.clear();
        animation->getFrameElements(frame, sampled);
    });
    const double build = perSprite(sprites, [](CCHierarchiesSprite* sprite, unsigned int frame) {
        sprite->buildFrame(frame);
        sprite->finishQuads();
    });
    // Every frame is in the runtime cache by now: showing one is a copy and
    // a finish. Each round shows each sprite another frame than before.
    const double cached = perSprite(sprites, [](CCHierarchiesSprite* sprite, unsigned int frame) {
        sprite->displayFrame(static_cast<int>(frame));
    });
    const double ratio = build / cached;
    std::printf("\nCPU per sprite per frame (%d parts, %d sprites), median of %d rounds\n", kParts, kSprites,
        kFrames);
    std::printf("  %-52s %9.0f ns\n", "sampling and interpolation (getFrameElements)", sampling);
    std::printf("  %-52s %9.0f ns\n", "frame build without the cache (sample, quads, finish)", build);
    std::printf("  %-52s %9.0f ns\n", "repeated frame from the cache (copy, finish)", cached);
    std::printf("  cache speed-up %.1fx (target >= 5x): %s\n", ratio, ratio >= 5.0 ? "met" : "missed");

    // --- frame time against the floor ----------------------------------------
    CCTexture2D* texture = sprites[0]->getTexture();
    scene.frame();
    FloorScene floor(texture, sprites);
    scene.draw();
    const long engineCovered = coveredPixels();
    floor.draw();
    const long floorCovered = coveredPixels();
    floor.restore(scene.program());

    std::vector<double> engineFrames, floorFrames;
    unsigned long drawCalls = 0;
    for (int frame = 0; frame < kWarmUp + kFrames; ++frame) {
        Clock::time_point start = Clock::now();
        drawCalls = scene.frame();
        const double engineMs = millisecondsSince(start);
        start = Clock::now();
        floor.frame();
        const double floorMs = millisecondsSince(start);
        floor.restore(scene.program());
        if (frame >= kWarmUp) {
            engineFrames.push_back(engineMs);
            floorFrames.push_back(floorMs);
        }
    }
    const double engineMs = median(engineFrames);
    const double floorMs = median(floorFrames);
    std::printf("\nStepped frame at 60 per second, %zu quads, median of %d frames\n", floor.quads(), kFrames);
    std::printf("  %-24s %8.3f ms  (%lu draw calls, %ld pixels covered)\n", "hierarchical sprites", engineMs,
        drawCalls, engineCovered);
    std::printf("  %-24s %8.3f ms  (1 draw call, %ld pixels covered)\n", "floor", floorMs, floorCovered);
    std::printf("  ratio %.2f\n", engineMs / floorMs);
    std::fflush(stdout);
    // Leave the process without tearing down the GL driver.
    std::_Exit(ratio >= 5.0 ? 0 : 2);
}
