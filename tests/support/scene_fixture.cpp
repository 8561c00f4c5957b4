#include "support/scene_fixture.h"

#include "engine/base/CCAutoreleasePool.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "support/gl_context.h"

namespace vmtest {

engine::CCDisplayLinkDriver* startHeadlessDirector()
{
    engine::CCDisplayLinkDriver* driver = engine::CCDisplayLinkDriver::sharedDriver();
    driver->setManualMode(true, kFrameDelta);
    engine::CCDirector* director = engine::CCDirector::sharedDirector();
    director->setOpenGLView(engine::CCEGLView::sharedGLView());
    // Stepped frames leave the pixels out; a test that reads them gets the
    // picture drawn in full (readPixels).
    director->setRasterizesFrames(false);
    driver->start();
    return driver;
}

void endDirector()
{
    // A test may have ended the director already: end the one there is now.
    engine::CCDirector* director = engine::CCDirector::sharedDirector();
    director->end();
    director->runFrame();
    engine::CCAutoreleasePoolStack::sharedPoolStack()->popPool();
}

void dispatchTouches(engine::CCTouchDispatcher* dispatcher, int phase, engine::CCSet* touches)
{
    switch (phase) {
    case engine::kCCTouchBegan:
        dispatcher->dispatchTouchesBegan(touches, nullptr);
        break;
    case engine::kCCTouchMoved:
        dispatcher->dispatchTouchesMoved(touches, nullptr);
        break;
    case engine::kCCTouchEnded:
        dispatcher->dispatchTouchesEnded(touches, nullptr);
        break;
    default:
        dispatcher->dispatchTouchesCancelled(touches, nullptr);
        break;
    }
}

void SceneTest::SetUp()
{
    ASSERT_TRUE(ensureGLContext());
    driver = startHeadlessDirector();
    director = engine::CCDirector::sharedDirector();
}

void SceneTest::TearDown()
{
    endDirector();
}

}  // namespace vmtest
