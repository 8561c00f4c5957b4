// The ground the title and login tests share: the game's generated content
// copied in, a writable folder of the test's own, fresh shared modules, the
// development server started, and the title scene brought on stage.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/base/CCScriptSupport.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/scene/CCScene.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/flow/boot/TitleScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/device/desktop/DesktopKeychain.h"
#include "game/foundation/device/desktop/DesktopSystem.h"
#include "support/panel_kit.h"
#include "tools/fixtures/Files.h"

namespace flowtest {

// A reply of the test's own for a form endpoint.
inline devserver::FormHandler answer(const std::string& body, int status = 200)
{
    return [body, status](const std::string&, int& code, std::string& reply) {
        code = status;
        reply = body;
    };
}

class FlowTest : public vmtest::PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        if (HasFatalFailure())
            return;
        vmtest::PanelGround ground;
        ground.writable = false;
        ground.builtContent = true;
        ASSERT_NO_FATAL_FAILURE(standOn(ground));
        engine::CCFileUtilsDesktop::setWritablePath(writable.path());
        engine::CCUserDefault::purgeSharedUserDefault();
        // Each test reads its own route configuration from a fresh Lua host:
        // globals of an earlier script would otherwise stay.
        engine::CCScriptEngineRegistry::purgeSharedRegistry();
        // The shared library as a fresh process has it.
        engine::extension::CCNodeLoaderLibrary* shared =
            engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary();
        shared->releaseAllLoaders();
        shared->registerStandardLoaders();
        DatModule::purgeSharedDatModule();
        SndModule::purgeSharedSndModule();
        SndModule::sharedSndModule()->loadSoundTable();
        ASSERT_TRUE(server().start());
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        SndModule::purgeSharedSndModule();
        engine::CCScriptEngineRegistry::purgeSharedRegistry();
        engine::CCUserDefault::purgeSharedUserDefault();
        engine::CCFileUtilsDesktop::setWritablePath("");
    }

    // The device id "D-1", machine "x86_64", advertising id "0f", online.
    void identifyDevice()
    {
        engine::CCUserDefault::sharedUserDefault()->setStringForKey("sim_idfa", "0f");
        ASSERT_TRUE(
            DesktopKeychain::save(DeviceHelper::kKeychainService, {{DeviceHelper::kMacAddressKey, "D-1"}}));
        DesktopSystem::setMachineName("x86_64");
        DesktopSystem::setReachability(1);
    }

    // The route configuration naming the development server and the
    // third-platform id "77".
    std::string routerScript(const std::string& protocolType = "")
    {
        return R"(routerURL = ")" + server().baseUrl() + R"(/router.php"
From_Third_Platform_id = "77"
ProtocolType = ")" +
            protocolType + "\"\n";
    }
    void writeRouter(const std::string& script)
    {
        ASSERT_TRUE(fixtures::writeFile(dir.file("router.lua"), script));
    }

    // The title with its configuration in and its buttons back.
    TitleLayer* enterTitle()
    {
        TitleScene* entered = TitleScene::create();
        if (!entered) {
            ADD_FAILURE() << "no title scene";
            return nullptr;
        }
        runScene(entered);
        deliverReplies();
        frames(162);
        server().forgetRequests();
        return title();
    }
    engine::CCNode* scene() const { return director->getRunningScene(); }
    TitleLayer* title() const
    {
        return scene() ? dynamic_cast<TitleLayer*>(scene()->getChildByTag(0)) : nullptr;
    }
    static DatModule* data() { return DatModule::sharedDatModule(); }

    fixtures::TempDir writable;
};

}  // namespace flowtest
