// A scrolling view of 2,000 sprites, most of them outside its 300 × 200
// viewport, against the same view holding 20 sprites (all inside): the
// difference must be no more than the cost of visiting the extra children.
// That cost is measured beside it as the floor: the same 2,000 sprites under
// a plain node, visited without the view inside the same scissor box. Each frame moves the offset, as a
// drag does, and ends with a one-pixel read so the renderer has finished;
// frames of the three scenes alternate so all meet the same load. Headless
// at 960 × 640; the median frame of each is printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <GLES2/gl2.h>

#include "bench/support/bench_support.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCGeometry.h"
#include "engine/platform/CCEGLViewProtocol.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/render/CCTexture2D.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/ui/CCScrollView.h"

using namespace engine;
using benchsupport::Clock;
using benchsupport::median;
using benchsupport::millisecondsSince;
using namespace engine::extension;

namespace {

constexpr int kWarmUp = 30;
constexpr int kFrames = 240;
constexpr int kColumns = 20;
constexpr float kSpacing = 50.0f;
const CCSize kViewport(300, 200);
const CCPoint kViewAt(100, 100);

CCTexture2D* makeTexture()
{
    std::vector<unsigned char> pixels(32 * 32 * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) {
        pixels[i] = 220;
        pixels[i + 1] = static_cast<unsigned char>(i % 200);
        pixels[i + 2] = 60;
        pixels[i + 3] = 255;
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithPixelData(pixels.data(), kCCTexture2DPixelFormat_RGBA8888, 32, 32, CCSize(32, 32));
    return texture;
}

// n sprites in rows of kColumns, from the bottom left corner of `parent`.
void fill(CCNode* parent, CCTexture2D* texture, int n)
{
    for (int i = 0; i < n; ++i) {
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        sprite->setPosition(CCPoint(20 + (i % kColumns) * kSpacing, 20 + (i / kColumns) * kSpacing));
        parent->addChild(sprite);
    }
}

CCScrollView* makeView(CCTexture2D* texture, int n)
{
    CCScrollView* view = CCScrollView::create();
    view->setViewportSize(kViewport);
    const int rows = (n + kColumns - 1) / kColumns;
    view->setContentSize(CCSize(kColumns * kSpacing, std::max(rows * kSpacing, kViewport.height)));
    view->setPosition(kViewAt);
    fill(view, texture, n);
    view->retain();
    return view;
}

void waitForRenderer()
{
    unsigned char pixel[4];
    glReadPixels(200, 150, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
}

// With `scissor`, the viewport's scissor box is set around the visit, so the
// plain node rasterises no more than the view does.
double timedFrame(CCNode* node, bool scissor = false)
{
    const Clock::time_point start = Clock::now();
    glClear(GL_COLOR_BUFFER_BIT);
    kmGLPushMatrix();
    if (scissor) {
        glEnable(GL_SCISSOR_TEST);
        CCDirector::sharedDirector()->getOpenGLView()->setScissorInPoints(
            kViewAt.x, kViewAt.y, kViewport.width, kViewport.height);
    }
    node->visit();
    if (scissor)
        glDisable(GL_SCISSOR_TEST);
    kmGLPopMatrix();
    waitForRenderer();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

int main()
{
    benchsupport::HeadlessApplication application;
    CCDesktopWindow* window = benchsupport::openHeadlessContext("bench_scrollview");
    if (!window)
        return 1;
    benchsupport::printRenderer(window);

    CCTexture2D* texture = makeTexture();
    CCScrollView* few = makeView(texture, 20);
    CCScrollView* many = makeView(texture, 2000);
    // The floor: the same children and offsets, a plain node, no view.
    CCNode* plain = CCNode::create();
    plain->setPosition(kViewAt);
    fill(plain, texture, 2000);
    plain->retain();
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();

    std::vector<double> fewFrames, manyFrames, plainFrames;
    for (int frame = 0; frame < kWarmUp + kFrames; ++frame) {
        // A drag back and forth over 60 points.
        const float x = -static_cast<float>(frame % 60);
        few->setScrollOffset(CCPoint(x, 0), false);
        many->setScrollOffset(CCPoint(x, 0), false);
        plain->setPosition(CCPoint(kViewAt.x + x, kViewAt.y));
        const double fewMs = timedFrame(few);
        const double manyMs = timedFrame(many);
        const double plainMs = timedFrame(plain, true);
        if (frame >= kWarmUp) {
            fewFrames.push_back(fewMs);
            manyFrames.push_back(manyMs);
            plainFrames.push_back(plainMs);
        }
    }
    const double fewMs = median(fewFrames);
    const double manyMs = median(manyFrames);
    const double plainMs = median(plainFrames);
    const double growth = manyMs - fewMs;
    std::printf("%-44s %10s %10s\n", "frame, median", "ms", "floor ms");
    std::printf("%-44s %10.3f %10s\n", "scroll view, 20 children (reference)", fewMs, "");
    std::printf("%-44s %10.3f %10.3f\n", "scroll view, 2000 children / plain visit", manyMs, plainMs);
    std::printf("%-44s %10.3f %10.3f\n", "growth over 20 children / visit of 2000", growth, plainMs);
    const bool met = growth <= plainMs * 1.1;
    std::printf("target: growth <= the visit of the 2000 children (+10%%): %s (ratio %.3f)\n",
        met ? "met" : "missed", growth / plainMs);
    few->release();
    many->release();
    plain->release();
    texture->release();
    std::fflush(stdout);
    // Leave the process without tearing down the GL driver.
    std::_Exit(0);
}
