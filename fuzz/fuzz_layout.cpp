// Layout files on arbitrary bytes: every load ends, with a tree or with null,
// without reading outside the data, and everything it made is freed. The
// standard loaders run on a headless GL context, as in the game.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCCommon.h"
#include "engine/layout/CCBReader.h"
#include "engine/layout/CCData.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"

using namespace engine;
using namespace engine::extension;

namespace {

class FuzzApplication : public CCApplication {
public:
    bool didFinishLaunching() override { return true; }
    void didEnterBackground() override { }
    void willEnterForeground() override { }
};

void quiet(const char*)
{ }

bool setUp()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("EGL_PLATFORM", "surfaceless", 0);
    static FuzzApplication application;
    CCWindowConfig config;
    config.title = "fuzz_layout";
    config.headless = 1;
    CCDesktopWindow* window = CCDesktopWindow::create(config);
    if (!window || !window->makeCurrent())
        return false;
    CCDirector::sharedDirector()->setOpenGLView(CCEGLView::sharedGLView());
    CCFileUtils::setFailureAlertEnabled(false);
    // The log would print a line for most inputs.
    CCSetLogObserver(quiet);
    return true;
}

unsigned countNodes(CCNode* node)
{
    unsigned count = 1;
    CCObject* child = nullptr;
    CCARRAY_FOREACH(node->getChildren(), child)
    {
        count += countNodes(static_cast<CCNode*>(child));
    }
    return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = setUp();
    if (!ready)
        std::abort();

    // The file in its own block of exactly its size.
    unsigned char* copy = new unsigned char[size ? size : 1];
    std::memcpy(copy, data, size);
    CCData* bytes = new CCData(copy, size);
    CCBReader* reader = new CCBReader(CCNodeLoaderLibrary::sharedLoaderLibrary());
    CCBAnimationManager* manager = nullptr;
    CCNode* root = reader->loadFromData(bytes, nullptr, CCSize(480, 320), &manager);
    if (root) {
        if (manager != reader->currentAnimationManager() || root->getUserObject())
            std::abort();
        volatile unsigned nodes = countNodes(root);
        (void)nodes;
    } else if (manager) {
        std::abort();
    }
    bytes->release();
    reader->release();
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();
    return 0;
}
