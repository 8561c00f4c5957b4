// The application delegate hears the channel's logout for the whole run: a
// logout the channel reports (here after a logout the game asked for)
// restarts the game once, however often the channel reports it.
#include "app/desktop/AppDelegate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/CCScriptSupport.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/transitions/CCTransition.h"
#include "game/flow/boot/TitleScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/foundation/plugins/desktop/DesktopChannelSdk.h"
#include "support/scene_fixture.h"
#include "tools/fixtures/Files.h"

using namespace engine;

namespace {

class LogoutListenerTest : public vmtest::SceneTest {
protected:
    void SetUp() override
    {
        SceneTest::SetUp();
        if (HasFatalFailure())
            return;
        CCFileUtilsDesktop::setResourceRoot(dir.path() + "/res");
        CCFileUtilsDesktop::setWritablePath(dir.path() + "/writable");
        CCScriptEngineRegistry::purgeSharedRegistry();
        DatModule::purgeSharedDatModule();
        DesktopChannelSdk::reset();
    }
    void TearDown() override
    {
        DesktopChannelSdk::deliverPending();
        DesktopChannelSdk::reset();
        app.reset();
        DatModule::purgeSharedDatModule();
        SceneTest::TearDown();
        CCScriptEngineRegistry::purgeSharedRegistry();
        CCFileUtils::purgeSharedFileUtils();
        CCFileUtilsDesktop::setResourceRoot("");
        CCFileUtilsDesktop::setWritablePath("");
        // The launch read its settings from this test's folder, which goes.
        CCUserDefault::purgeSharedUserDefault();
    }
    void launchWithChannel(const std::string& channel)
    {
        ASSERT_TRUE(
            fixtures::writeFile(dir.path() + "/res/router.lua", "ProtocolType = \"" + channel + "\"\n"));
        app = std::make_unique<AppDelegate>();
        app->didFinishLaunching();
        frame();
    }
    static plugin::ProtocolDynamic* channelPlugin()
    {
        return dynamic_cast<plugin::ProtocolDynamic*>(
            plugin::PluginManager::sharedPluginManager()->getPlugin("DynamicBRISKOLT"));
    }

    fixtures::TempDir dir;
    std::unique_ptr<AppDelegate> app;
};

TEST_F(LogoutListenerTest, TheChannelsLogoutReportRestartsOnce)
{
    launchWithChannel("DynamicBRISKOLT");
    plugin::ProtocolDynamic* channel = channelPlugin();
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->getLogoutListener(), static_cast<plugin::LogoutListener*>(app.get()));

    // The options panel's logout: the channel answers with its report, the
    // delegate restarts and logs the channel out, which reports once more.
    channel->logout();
    EXPECT_EQ(DesktopChannelSdk::deliverPending(), 2);
    EXPECT_EQ(DesktopChannelSdk::requests(), (std::vector<std::string> {"logout", "logout"}));
    auto* fade = dynamic_cast<CCTransitionFade*>(director->getNextScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 1.0f);
    EXPECT_NE(dynamic_cast<ReloadScene*>(fade->getIncomingScene()), nullptr);
    frames(3);
    EXPECT_EQ(DesktopChannelSdk::deliverPending(), 0);

    // The delegate stops listening when it goes.
    app.reset();
    EXPECT_EQ(channel->getLogoutListener(), nullptr);
}

TEST_F(LogoutListenerTest, WithoutAChannelNothingListens)
{
    launchWithChannel("");
    plugin::ProtocolDynamic* channel = channelPlugin();
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->getLogoutListener(), nullptr);
}

}  // namespace
