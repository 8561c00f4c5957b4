#pragma once
// The running director the scene tests share: the headless GL view as its
// view, the display link in manual mode so frames are stepped by hand with a
// fixed delta on the settable clock, and the director ended after each test.

#include <gtest/gtest.h>

#include "engine/platform/desktop/CCApplication.h"
#include "engine/platform/desktop/CCDisplayLinkDriver.h"
#include "engine/scene/CCDirector.h"

namespace engine {
class CCSet;
class CCTouchDispatcher;
}  // namespace engine

namespace vmtest {

// The time one stepped frame advances the clock.
constexpr double kFrameDelta = 1.0 / 60.0;

// The application object the director reaches for the display link's
// interval; launching does nothing.
class TestApplication : public engine::CCApplication {
public:
    bool didFinishLaunching() override { return true; }
    void didEnterBackground() override { }
    void willEnterForeground() override { }
};

// Puts the display link in manual mode with kFrameDelta, attaches the shared
// director to the headless GL view and starts the link. The GL context must
// already be current. Returns the driver.
engine::CCDisplayLinkDriver* startHeadlessDirector();

// Ends the shared director, runs the frame in which it lets go of its scenes
// and drops the autoreleased objects of the test.
void endDirector();

// Hands the set of touches to the dispatcher for one phase (kCCTouchBegan,
// Moved, Ended; anything else cancels), as the GL view does.
void dispatchTouches(engine::CCTouchDispatcher* dispatcher, int phase, engine::CCSet* touches);

// A test with the director running on the headless view. Fixtures that set
// up more call SceneTest::SetUp first and return when it failed
// (HasFatalFailure); their TearDown calls SceneTest::TearDown.
class SceneTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // One frame, through the display link, one fixed delta later.
    void frame() { ASSERT_TRUE(driver->stepFrame()); }
    // `count` frames; stops at the first that fails.
    void frames(int count)
    {
        for (int i = 0; i < count && !HasFatalFailure(); ++i)
            frame();
    }

    TestApplication application;
    engine::CCDisplayLinkDriver* driver = nullptr;
    engine::CCDirector* director = nullptr;
};

}  // namespace vmtest
