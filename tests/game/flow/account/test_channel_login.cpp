// The title's plug-in set-up and channel login, against the development
// server in-process and the desktop channel stand-in.
// The device is id "D-1", machine "x86_64", advertising id "0f"; the route
// configuration names the third-platform id "77".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/flow/account/AccountForms.h"
#include "game/flow/account/ServerListLayer.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/flow/flow_test.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/desktop/DesktopSystem.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/foundation/plugins/desktop/DesktopChannelSdk.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "support/panel_kit.h"
#include "tools/fixtures/Files.h"

using namespace engine;
using namespace engine::extension;
using engine::plugin::PluginManager;
using engine::plugin::ProtocolDynamic;
using JsonBox::JsonValue;

namespace {

class TitleChannelTest : public flowtest::FlowTest {
protected:
    // The default argument doubles as the default constructor that TEST_F needs when this fixture
    // is used directly.
    explicit TitleChannelTest(const char* protocolType = "") : m_protocolType(protocolType) { }
    void SetUp() override
    {
        DesktopChannelSdk::reset();
        FlowTest::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so without this check
        // the set-up would go on regardless.
        if (HasFatalFailure())
            return;
        identifyDevice();
        writeRouter(routerScript(m_protocolType) + "Login_PHP = \"/login_channel.php\"\n");
        ASSERT_NE(enterTitle(), nullptr) << allLines();
    }
    void TearDown() override
    {
        FlowTest::TearDown();
        // The machine name is process-wide too, so it is cleared for whichever test runs next.
        DesktopSystem::setMachineName("");
    }

    // Counts only loading layers that are direct children of the title; one nested deeper or
    // placed on the scene is ignored.
    int overlays() const
    {
        int count = 0;
        for (CCNode* node : vmtest::findAll<LoadingLayer>(title()))
            count += node->getParent() == title() ? 1 : 0;
        return count;
    }
    // Returns the first server list attached directly to the scene, or null if there is none.
    ServerListLayer* listOnScene() const
    {
        for (ServerListLayer* list : vmtest::findAll<ServerListLayer>(scene()))
            if (list->getParent() == scene())
                return list;
        return nullptr;
    }

    std::string m_protocolType;
};

class TitleChannelPluginTest : public TitleChannelTest {
protected:
    TitleChannelPluginTest() : TitleChannelTest("DynamicBRISKOLT") { }
};

// Runs the same click with two protocol types that lead to no channel; both must end in the
// visitor check alone.
TEST_F(TitleChannelTest, WithoutAChannelStartOnlyAsksAboutVisitors)
{
    for (const char* name : {"", "NoSuchPlugin"}) {
        SCOPED_TRACE(name);
        // Replaces the whole file from SetUp, Login_PHP included. On the second pass its last line
        // reads ProtocolType = "NoSuchPlugin".
        ASSERT_TRUE(fixtures::writeFile(dir.file("router.lua"),
            R"(routerURL = ")" + server().baseUrl() + R"(/router.php"
From_Third_Platform_id = "77"
ProtocolType = ")" +
                name + R"("
)"));
        // Drops what entering the title or the previous pass sent, so the paths below belong to
        // this click.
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
        // Clears the tagged child this pass left on the scene, so the second pass does not start
        // with it.
        scene()->removeChildByTag(1, true);
    }
}

// Follows the overlay count from 2 to 1 to 0: the cancel takes away the channel's overlay, the
// server's reply the visitor check's.
TEST_F(TitleChannelPluginTest, ACancelledLoginRemovesItsOverlay)
{
    DesktopChannelSdk::scriptLogin(DesktopChannelSdk::LoginOutcome::Cancel);
    title()->onStartClicked(nullptr, 0);
    EXPECT_EQ(overlays(), 2);
    EXPECT_EQ(DesktopChannelSdk::deliverPending(), 0) << "the channel's client reports no cancel itself";
    ProtocolDynamic* channel =
        dynamic_cast<ProtocolDynamic*>(PluginManager::sharedPluginManager()->getPlugin("DynamicBRISKOLT"));
    ASSERT_NE(channel, nullptr);
    channel->notifyLoginResult(1, "cancelled", "", "");
    EXPECT_EQ(overlays(), 1);
    // The button comes back while the visitor check is still unanswered.
    EXPECT_TRUE(title()->getButtonStart()->isEnabledState());
    deliverReplies();
    EXPECT_EQ(overlays(), 0);
    EXPECT_TRUE(server().formBodies("/account/login_channel.php").empty());
}

// Walks the whole path: the click starts the channel login, its token goes out in a form, and the
// reply opens the server list.
TEST_F(TitleChannelPluginTest, AChannelLoginOpensTheServerList)
{
    const std::string prompted =
        R"({"result": 1, "data": {"game_server": [{"server_id": 1, "server_name": "s1-A"}], )"
        R"("client_upgrade": {"current_version": "99.0", "force_upgrade": 0}}})";
    const struct {
        const char* name;
        std::string reply;  // empty: the development server's own
        int z;
        int tag;
        bool prompt;
    } cases[] = {
        {"the server's own reply, no upgrade", "", 1, 1, false},
        {"a newer client: the optional prompt", prompted, 2, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.reply.empty())
            server().handleForm("login_channel", flowtest::answer(c.reply));
        server().forgetRequests();
        DesktopChannelSdk::scriptLogin(DesktopChannelSdk::LoginOutcome::Success, "TOK");
        // Seeded with true so that the false checked below must have been written by the login.
        data()->_accountInfo["is_visitor"] = true;
        title()->onStartClicked(nullptr, 0);
        // The channel's answer comes first because the login form carries its token; the server's
        // reply can only follow that form.
        DesktopChannelSdk::deliverPending();
        deliverReplies();
        // Uninstalls the scripted reply before an ASSERT below can leave the test early.
        server().handleForm("login_channel", nullptr);
        // Comparing with a one-element list also proves the form was posted once. Field order
        // counts, and even the hyphen and underscore are escaped: D-1 becomes D%2D1 and x86_64
        // becomes x86%5F64.
        EXPECT_EQ(server().formBodies("/account/login_channel.php"),
            std::vector<std::string> {
                "tokenKey=TOK&mac=D%2D1&idfa=0f&from_third_platform=77&machine=x86%5F64&machine_sys=ios"})
            << allLines();
        EXPECT_TRUE(title()->getButtonStart()->isEnabledState());
        EXPECT_TRUE(data()->_accountInfo["is_visitor"].holdsBool());
        EXPECT_FALSE(data()->_accountInfo["is_visitor"].boolOrFalse());
        ServerListLayer* list = listOnScene();
        ASSERT_NE(list, nullptr) << allLines();
        EXPECT_EQ(list->getZOrder(), c.z);
        EXPECT_EQ(list->getTag(), c.tag);
        // Searched by type, not tag, because in the upgrade case the list and the prompt both
        // carry tag 2.
        NUIAlertView* prompt = nullptr;
        for (NUIAlertView* view : vmtest::findAll<NUIAlertView>(scene()))
            if (view->getParent() == scene())
                prompt = view;
        EXPECT_EQ(prompt != nullptr, c.prompt);
        if (prompt) {
            EXPECT_EQ(prompt->getZOrder(), 2);
            EXPECT_EQ(prompt->getTag(), 2);
        }
        // The visitor check's reply opened a login menu beside: the next
        // case starts from the title alone.
        for (CCNode* child : vmtest::childrenOf(scene()))
            if (child != title())
                child->removeFromParentAndCleanup(true);
        title()->showStartButtons();
    }
}

// The channel belongs to the plug-in manager and outlives the title, so a listener left registered
// would point at a title that is gone.
TEST_F(TitleChannelPluginTest, ATitleThatLeftHearsNoLateResult)
{
    ProtocolDynamic* channel =
        dynamic_cast<ProtocolDynamic*>(PluginManager::sharedPluginManager()->getPlugin("DynamicBRISKOLT"));
    ASSERT_NE(channel, nullptr);
    EXPECT_EQ(channel->getLoginResultListener(), title());
    // The director swaps scenes in its main loop, not inside this call, so frames must run before
    // the listener is checked.
    director->replaceScene(CCScene::create());
    frames(3);
    EXPECT_EQ(channel->getLoginResultListener(), nullptr);
}

}  // namespace
