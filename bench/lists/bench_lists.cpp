// A vertical list of 10,000 placeholder rows against the same list with 20
// rows (the reference), both clipped to a 400 × 300 view and flung back and
// forth at the same pace over the same distance, so both show the same
// number of rows per frame. A third figure flings the long list through
// thousands of rows, building each row as it scrolls in. Each frame visits
// the list (culling included) and ends with a one-pixel read so the
// renderer has finished; frames of the scenes alternate so all meet the
// same load. Headless at 960 × 640; the median frame of each is printed.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <GLES2/gl2.h>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/render/kmGL.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;

namespace {

constexpr int kWarmUp = 30;
constexpr int kFrames = 300;
constexpr float kRowHeight = 40.0f;
constexpr float kFlingStep = 23.0f;  // points per frame
constexpr float kSwing = 480.0f;  // the back-and-forth distance
const CCSize kView(400, 300);

class BenchApplication : public CCApplication {
public:
    bool didFinishLaunching() override { return true; }
    void didEnterBackground() override { }
    void willEnterForeground() override { }
};

// Builds a row's content the first time it shows: a coloured bar.
class RowBuilder : public CCObject {
public:
    void build(CCNode* row)
    {
        ++built;
        const GLubyte shade = static_cast<GLubyte>(80 + (row->getTag() * 37) % 160);
        row->addChild(
            CCLayerColor::create(ccColor4B {shade, 90, 200, 255}, kView.width - 10, kRowHeight - 4));
    }
    int built = 0;
};

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : 0.5 * (values[n / 2 - 1] + values[n / 2]);
}

HGVList* makeList(int rows, RowBuilder* builder)
{
    HGVList* list = HGVList::create();
    list->setContentSize(kView);
    list->setPosition(CCPoint(100, 100));
    list->setClippingEnabled(true);
    for (int i = 0; i < rows; ++i) {
        HGListNode* row = HGListNode::create();
        row->setContentSize(CCSize(kView.width, kRowHeight));
        row->setTag(i);
        row->setShowCallback(builder, CC_CALLFUNCN_HANDLER(RowBuilder::build));
        list->addItem(row);
    }
    list->retain();
    return list;
}

double timedFrame(CCNode* node)
{
    const Clock::time_point start = Clock::now();
    glClear(GL_COLOR_BUFFER_BIT);
    kmGLPushMatrix();
    node->visit();
    kmGLPopMatrix();
    unsigned char pixel[4];
    glReadPixels(300, 250, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The container's y on frame n of a fling back and forth from the top.
float swingY(HGVList* list, int frame)
{
    const float top = kView.height - list->getContainer()->getContentSize().height;
    const int steps = static_cast<int>(kSwing / kFlingStep);
    const int phase = frame % (2 * steps);
    return top + kFlingStep * (phase < steps ? phase : 2 * steps - phase);
}

}  // namespace

int main()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);

    BenchApplication application;
    CCWindowConfig config;
    config.title = "bench_lists";
    config.headless = 1;
    CCDesktopWindow* window = CCDesktopWindow::create(config);
    if (!window || !window->makeCurrent()) {
        std::fprintf(stderr, "no headless GL context\n");
        return 1;
    }
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(CCEGLView::sharedGLView());
    director->setProjection(kCCDirectorProjection2D);
    std::printf("GL renderer: %s, drawable %d x %d\n",
        reinterpret_cast<const char*>(glGetString(GL_RENDERER)), window->getDrawableWidth(),
        window->getDrawableHeight());

    RowBuilder fewRows, manyRows, longRows;
    const Clock::time_point built = Clock::now();
    HGVList* few = makeList(20, &fewRows);
    HGVList* many = makeList(10000, &manyRows);
    HGVList* through = makeList(10000, &longRows);
    const double addMs = std::chrono::duration<double, std::milli>(Clock::now() - built).count();
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();

    std::vector<double> fewFrames, manyFrames, throughFrames;
    CCNode* throughContainer = through->getContainer();
    const float throughTop = kView.height - throughContainer->getContentSize().height;
    for (int frame = 0; frame < kWarmUp + kFrames; ++frame) {
        few->getContainer()->setPositionY(swingY(few, frame));
        many->getContainer()->setPositionY(swingY(many, frame));
        throughContainer->setPositionY(throughTop + kFlingStep * frame);
        const double fewMs = timedFrame(few);
        const double manyMs = timedFrame(many);
        const double throughMs = timedFrame(through);
        if (frame >= kWarmUp) {
            fewFrames.push_back(fewMs);
            manyFrames.push_back(manyMs);
            throughFrames.push_back(throughMs);
        }
        CCAutoreleasePoolStack::sharedPoolStack()->getCurrentPool()->drain();
    }
    const double fewMs = median(fewFrames);
    const double manyMs = median(manyFrames);
    const double throughMs = median(throughFrames);
    std::printf("adding 20 + 2 x 10,000 rows: %.1f ms\n", addMs);
    std::printf("%-52s %10s %14s\n", "frame while flinging, median", "ms", "reference ms");
    std::printf("%-52s %10.3f %14s\n", "list of 20 rows (reference)", fewMs, "");
    std::printf("%-52s %10.3f %14.3f\n", "list of 10,000 rows, same swing", manyMs, fewMs);
    std::printf("%-52s %10.3f %14.3f\n", "list of 10,000 rows, flung through (rows built)", throughMs, fewMs);
    std::printf("rows built: 20-row list %d, swinging list %d, flung-through list %d\n", fewRows.built,
        manyRows.built, longRows.built);
    const double ratio = manyMs / fewMs;
    std::printf("target: 10,000 rows within 1.2x of 20 rows: %s (ratio %.3f; flung through %.3f)\n",
        ratio <= 1.2 ? "met" : "missed", ratio, throughMs / fewMs);
    few->release();
    many->release();
    through->release();
    std::fflush(stdout);
    // Leave the process without tearing down the GL driver.
    std::_Exit(0);
}
