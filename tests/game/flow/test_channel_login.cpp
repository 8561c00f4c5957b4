// The title's plug-in set-up and channel login, against the development
// server in-process and the desktop channel stand-in.
// The device is id "D-1", machine "x86_64", advertising id "0f"; the route
// configuration names the third-platform id "77".
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/CCScriptSupport.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/flow/AccountForms.h"
#include "game/flow/ServerListLayer.h"
#include "game/flow/TitleLayer.h"
#include "game/flow/TitleScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/device/desktop/DesktopKeychain.h"
#include "game/foundation/device/desktop/DesktopSystem.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/foundation/plugins/desktop/DesktopChannelSdk.h"
#include "game/ui/LoadingLayer.h"
#include "game/ui/NUIAlert.h"
#include "support/panel_kit.h"
#include "tools/fixtures/Files.h"

using namespace engine;
using namespace engine::extension;
using engine::plugin::PluginManager;
using engine::plugin::ProtocolDynamic;
using JsonBox::JsonValue;

namespace {

namespace fs = std::filesystem;

// Boots the title scene against a server started inside the test process. The plug-in name given
// to the constructor ends up in the route file that SetUp writes, so a derived fixture chooses the
// channel just by passing another name.
class TitleChannelTest : public vmtest::PanelTest {
protected:
    explicit TitleChannelTest(const char* protocolType = "") : m_protocolType(protocolType) { }
    void SetUp() override
    {
        DesktopChannelSdk::reset();
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        std::error_code error;
        // The tests rewrite router.lua, so they work on a copy of the game content in the
        // temporary folder. The overload with an error code does not throw on failure, which lets
        // the assertion print the reason.
        fs::copy(VM_GAME_CONTENT_DIR, dir.path(),
            fs::copy_options::recursive | fs::copy_options::overwrite_existing, error);
        ASSERT_FALSE(error) << error.message();
        // The path is set before the user defaults are used again, so that the new shared object
        // belongs to this test's own folder.
        CCFileUtilsDesktop::setWritablePath(writable.path());
        CCUserDefault::purgeSharedUserDefault();
        CCUserDefault::sharedUserDefault()->setStringForKey("sim_idfa", "0f");
        // This id and the advertising id and machine name set around it come back in the login
        // request, as mac, idfa and machine.
        ASSERT_TRUE(
            DesktopKeychain::save(DeviceHelper::kKeychainService, {{DeviceHelper::kMacAddressKey, "D-1"}}));
        DesktopSystem::setMachineName("x86_64");
        DesktopSystem::setReachability(1);
        CCScriptEngineRegistry::purgeSharedRegistry();
        // The loader library is shared by the whole process. Emptying it and registering the
        // standard loaders again removes loaders left by earlier tests.
        CCNodeLoaderLibrary* shared = CCNodeLoaderLibrary::sharedLoaderLibrary();
        shared->releaseAllLoaders();
        shared->registerStandardLoaders();
        DatModule::purgeSharedDatModule();
        SndModule::purgeSharedSndModule();
        SndModule::sharedSndModule()->loadSoundTable();
        // The server has to be running before the route file is written, because the file contains
        // its base address. The file in turn must exist before the scene is created.
        ASSERT_TRUE(server().start());
        ASSERT_TRUE(fixtures::writeFile(dir.file("router.lua"),
            R"(routerURL = ")" + server().baseUrl() + R"(/router.php"
From_Third_Platform_id = "77"
ProtocolType = ")" +
                m_protocolType + R"("
Login_PHP = "/login.php"
)"));
        TitleScene* scene = TitleScene::create();
        ASSERT_NE(scene, nullptr);
        director->runWithScene(scene);
        frame();
        deliverReplies();
        frames(162);
        // Requests made while the title came up are forgotten, so a test counts only those it
        // causes itself.
        server().forgetRequests();
        ASSERT_NE(title(), nullptr) << allLines();
    }
    void TearDown() override
    {
        // The process-wide settings are put back after the base teardown. The user defaults are
        // purged before the writable path they used is reset.
        PanelTest::TearDown();
        DesktopSystem::setMachineName("");
        SndModule::purgeSharedSndModule();
        CCScriptEngineRegistry::purgeSharedRegistry();
        CCUserDefault::purgeSharedUserDefault();
        CCFileUtilsDesktop::setWritablePath("");
    }

    CCNode* scene() const { return director->getRunningScene(); }
    // Gives null when no scene is running or when the child under tag 0 is not a TitleLayer, as
    // after the scene was replaced.
    TitleLayer* title() const
    {
        return scene() ? dynamic_cast<TitleLayer*>(scene()->getChildByTag(0)) : nullptr;
    }
    static DatModule* data() { return DatModule::sharedDatModule(); }
    // The search goes through the whole subtree, but only loading layers placed directly on the
    // title count.
    int overlays() const
    {
        int count = 0;
        for (CCNode* node : vmtest::findAll<LoadingLayer>(title()))
            count += node->getParent() == title() ? 1 : 0;
        return count;
    }
    ServerListLayer* listOnScene() const
    {
        for (ServerListLayer* list : vmtest::findAll<ServerListLayer>(scene()))
            if (list->getParent() == scene())
                return list;
        return nullptr;
    }

    std::string m_protocolType;
    // As a member it outlives TearDown, so the folder still exists while the path to it is being
    // reset.
    fixtures::TempDir writable;
};

// The name must be the one under which the plug-in manager knows the channel, since the tests
// fetch the channel by it too.
class TitleChannelPluginTest : public TitleChannelTest {
protected:
    TitleChannelPluginTest() : TitleChannelTest("DynamicBRISKOLT") { }
};

TEST_F(TitleChannelTest, WithoutAChannelStartOnlyAsksAboutVisitors)
{
    // An empty name and the name of an unknown plug-in must behave alike: no channel request and a
    // single post, the visitor check.
    for (const char* name : {"", "NoSuchPlugin"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(fixtures::writeFile(dir.file("router.lua"),
            R"(routerURL = ")" + server().baseUrl() + R"(/router.php"
From_Third_Platform_id = "77"
ProtocolType = ")" +
                name + R"("
)"));
        server().forgetRequests();
        title()->onStartClicked(nullptr, 0);
        EXPECT_FALSE(title()->getButtonStart()->isEnabledState());
        EXPECT_EQ(overlays(), 1) << "the visitor check's only";
        deliverReplies();
        std::vector<std::string> paths;
        for (const devserver::FormPost& post : server().formPosts())
            paths.push_back(post.path);
        EXPECT_EQ(paths, std::vector<std::string> {"/account/can_visitor.php"});
        EXPECT_TRUE(DesktopChannelSdk::requests().empty());
        // Clears what the pass may have left on the scene under tag 1, so the second name starts
        // without it.
        scene()->removeChildByTag(1, true);
    }
}

TEST_F(TitleChannelPluginTest, ACancelledLoginRemovesItsOverlay)
{
    DesktopChannelSdk::scriptLogin(DesktopChannelSdk::LoginOutcome::Cancel);
    title()->onStartClicked(nullptr, 0);
    // One overlay belongs to the visitor check and one to the channel login.
    EXPECT_EQ(overlays(), 2);
    EXPECT_EQ(DesktopChannelSdk::deliverPending(), 0) << "the channel's client reports no cancel itself";
    ProtocolDynamic* channel =
        dynamic_cast<ProtocolDynamic*>(PluginManager::sharedPluginManager()->getPlugin("DynamicBRISKOLT"));
    ASSERT_NE(channel, nullptr);
    // The scripted cancel delivers nothing, so the result is reported by hand. It removes the
    // login's overlay and enables the start button at once, while the other overlay waits for the
    // server's reply.
    channel->notifyLoginResult(1, "cancelled", "", "");
    EXPECT_EQ(overlays(), 1);
    EXPECT_TRUE(title()->getButtonStart()->isEnabledState());
    deliverReplies();
    EXPECT_EQ(overlays(), 0);
    EXPECT_TRUE(server().formBodies("/account/login.php").empty());
}

TEST_F(TitleChannelPluginTest, AChannelLoginOpensTheServerList)
{
    server().handleForm("login", [](const std::string&, int& code, std::string& reply) {
        code = 200;
        reply = R"({"result": 1, "data": {"game_server": [{"server_id": 1, "server_name": "s1-A"}]}})";
    });
    DesktopChannelSdk::scriptLogin(DesktopChannelSdk::LoginOutcome::Success, "TOK");
    // Starts as true so that the false found later must come from the login.
    data()->_accountInfo["is_visitor"] = true;
    title()->onStartClicked(nullptr, 0);
    // The channel's result has to arrive first, because it is what sends the login request that
    // deliverReplies then answers.
    DesktopChannelSdk::deliverPending();
    deliverReplies();
    server().handleForm("login", nullptr);
    const std::vector<std::string> bodies = server().formBodies("/account/login.php");
    ASSERT_EQ(bodies.size(), 1u) << allLines();
    // The hyphen and the underscore are percent-encoded too, so "D-1" is sent as D%2D1. The
    // comparison ends at "machine_sys=", leaving the value after it unchecked.
    const std::string start =
        "tokenKey=TOK&mac=D%2D1&idfa=0f&from_third_platform=77&machine=x86%5F64&machine_sys=";
    EXPECT_EQ(bodies[0].substr(0, start.size()), start);
    EXPECT_TRUE(title()->getButtonStart()->isEnabledState());
    // The type is checked separately, so that a missing value read as false cannot pass for a
    // stored false.
    EXPECT_TRUE(data()->_accountInfo["is_visitor"].holdsBool());
    EXPECT_FALSE(data()->_accountInfo["is_visitor"].boolOrFalse());
    ServerListLayer* list = listOnScene();
    ASSERT_NE(list, nullptr) << allLines();
    // The list is a child of the scene and not of the title, with order 1 and tag 1.
    EXPECT_EQ(list->getZOrder(), 1);
    EXPECT_EQ(list->getTag(), 1);
}

TEST_F(TitleChannelPluginTest, ATitleThatLeftHearsNoLateResult)
{
    ProtocolDynamic* channel =
        dynamic_cast<ProtocolDynamic*>(PluginManager::sharedPluginManager()->getPlugin("DynamicBRISKOLT"));
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->getLoginResultListener(), title());
    director->replaceScene(CCScene::create());
    // Replacing the scene takes effect only as frames run. By then the title must have withdrawn
    // itself as listener, or a late result would be sent to a layer that has gone.
    frames(3);
    EXPECT_EQ(channel->getLoginResultListener(), nullptr);
}

}  // namespace
