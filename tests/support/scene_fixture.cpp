#include "support/scene_fixture.h"

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/desktop/CCEGLView.h"
#include "support/gl_context.h"

namespace vmtest {

engine::CCDisplayLinkDriver* startHeadlessDirector()
{
    engine::CCDisplayLinkDriver* driver = engine::CCDisplayLinkDriver::sharedDriver();
    driver->setManualMode(true, kFrameDelta);
    engine::CCDirector::sharedDirector()->setOpenGLView(engine::CCEGLView::sharedGLView());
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
