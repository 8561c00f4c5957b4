// The restart on the running director, stepped at 1/60 s: it replaces itself
// once, 3 to 3.2 s after it entered, with a fade to a new title; on the way
// the reward poller stops, the online time is reported once, the data module
// starts afresh and the caches keep only what is in use.

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCClock.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/render/CCTextureCache.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/transitions/CCTransition.h"
#include "game/flow/boot/TitleScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/plugins/desktop/DesktopAnalytics.h"
#include "support/scene_fixture.h"
#include "tools/fixtures/Fixtures.h"

#include <gtest/gtest.h>

#include <string>

using namespace engine;
using JsonBox::JsonValue;

namespace {

constexpr long kStart = 1700000000;

double clockSeconds()
{
    ccTimeValue now {};
    CCClock::now(&now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_usec) / 1e6;
}

class ReloadTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        DatModule::purgeSharedDatModule();
        DesktopAnalytics::clear();
        CCClock::set(kStart, 0);
    }
    void TearDown() override
    {
        SceneTest::TearDown();
        DesktopAnalytics::clear();
        CCClock::useSystemTime();
        DatModule::purgeSharedDatModule();
    }

    // The online-time reports the analytics plug-in received.
    static int onlineReports()
    {
        int count = 0;
        for (const DesktopAnalytics::Call& call : DesktopAnalytics::calls())
            if (call.service == "app" && call.operation == "eventWithDuration" && !call.arguments.empty() &&
                call.arguments[0] == "online")
                ++count;
        return count;
    }

    fixtures::TempDir dir;
};

TEST_F(ReloadTest, RestartsOnceAfterThreeSeconds)
{
    // A player in the game: logged in, playing, the reward poller running.
    DatModule* old = DatModule::sharedDatModule();
    old->retain();
    old->_routerConfig = JsonValue::parseString(R"({"url":"http://127.0.0.1:1"})");
    old->_loginData = JsonValue::parseString(R"({"data":{"game_server":[{"server_id":4}]}})");
    old->_userDataServer = JsonValue::parseString(R"({"user":{"uid":"10001"}})");
    old->_loginRecordBlocked = false;
    old->recordLogin();
    old->startPushRewardCheck();

    // A texture a sprite shows, and one only a cached frame still holds.
    const std::string used = dir.file("used.png"), unused = dir.file("unused.png");
    ASSERT_TRUE(fixtures::writePng(used, fixtures::Image::solid(8, 8, fixtures::Rgba {255, 0, 0, 255})));
    ASSERT_TRUE(fixtures::writePng(unused, fixtures::Image::solid(8, 8, fixtures::Rgba {0, 255, 0, 255})));
    CCTextureCache* textures = CCTextureCache::sharedTextureCache();
    CCSprite* shown = CCSprite::createWithTexture(textures->addImage(used.c_str()));
    ASSERT_NE(shown, nullptr);
    shown->retain();
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        CCSpriteFrame::createWithTexture(textures->addImage(unused.c_str()), CCRect(0, 0, 8, 8)), "cached");
    CCAutoreleasePoolStack::sharedPoolStack()->popPool();

    ReloadScene* reload = ReloadScene::create();
    ASSERT_NE(reload, nullptr);
    reload->retain();
    director->runWithScene(reload);
    frame();  // it enters
    const double entered = clockSeconds();

    // Each fade is seen on the frame it starts, as the running scene.
    int fades = 0;
    double restartedAfter = 0;
    CCScene* seen = nullptr;
    for (int i = 0; i < 300; ++i) {
        frame();
        auto* fade = dynamic_cast<CCTransitionFade*>(director->getRunningScene());
        if (!fade || fade == seen)
            continue;
        seen = fade;
        ++fades;
        restartedAfter = clockSeconds() - entered;
        EXPECT_FLOAT_EQ(fade->getDuration(), 1.0f);
        EXPECT_EQ(fade->getFadeColor().r + fade->getFadeColor().g + fade->getFadeColor().b, 0);
        EXPECT_NE(dynamic_cast<TitleScene*>(fade->getIncomingScene()), nullptr);
    }
    EXPECT_EQ(fades, 1);
    EXPECT_GE(restartedAfter, 3.0);
    EXPECT_LE(restartedAfter, 3.2);
    EXPECT_NE(dynamic_cast<TitleScene*>(director->getRunningScene()), nullptr);
    EXPECT_GT(reload->getElapsedTime(), 3.0f);

    EXPECT_FALSE(old->isPushRewardCheckRunning());
    EXPECT_EQ(onlineReports(), 1);
    DatModule* fresh = DatModule::sharedDatModule();
    EXPECT_NE(fresh, old);
    EXPECT_TRUE(fresh->_routerConfig.holdsNull());
    EXPECT_TRUE(fresh->_loginData.holdsNull());
    EXPECT_TRUE(fresh->_userDataServer.holdsNull());

    EXPECT_EQ(CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName("cached"), nullptr);
    EXPECT_EQ(textures->textureForKey(unused.c_str()), nullptr);
    EXPECT_EQ(textures->textureForKey(used.c_str()), shown->getTexture());

    shown->release();
    reload->release();
    old->release();
}

}  // namespace
