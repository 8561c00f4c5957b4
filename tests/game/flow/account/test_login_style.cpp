// The title's choice of login against the development server in-process.
// The device is id "D-1", machine "x86_64", advertising id "0f"; the route
// configuration names the third-platform id "77".
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "game/flow/account/AccountForms.h"
#include "game/flow/account/LoginLayer.h"
#include "game/flow/account/LoginStyleLayer.h"
#include "game/flow/account/ServerListLayer.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/flow/flow_test.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/desktop/DesktopSystem.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "support/panel_kit.h"

using namespace engine;
using namespace engine::extension;
using engine::plugin::PluginManager;
using engine::plugin::PluginProtocol;
using engine::plugin::ProtocolDynamic;
using engine::plugin::StringMap;
using JsonBox::JsonValue;

namespace {

// Gives null when the plug-in is absent or of another type, so a test asserts the result before
// using it.
ProtocolDynamic* facebook()
{
    return dynamic_cast<ProtocolDynamic*>(PluginManager::sharedPluginManager()->getPlugin("DynamicFacebook"));
}

// A 360 plug-in, which this build does not have: it records how it was set
// up and started.
class RecordingQihoo : public ProtocolDynamic {
public:
    // Both overrides only record and never report a result. A test plays the plug-in's answer
    // itself by calling notifyLoginResult.
    void configDeveloperInfo(const StringMap& info) override { configured = info; }
    void login() override { ++logins; }
    StringMap configured;
    int logins = 0;
};

// The factory has to be registered before getPlugin asks for the name. The test calls this before
// it opens the panel, so the plug-in is there when the panel's button is tapped.
RecordingQihoo* qihoo()
{
    PluginManager::sharedPluginManager()->registerPlugin(
        "DynamicQihooPay", []() -> PluginProtocol* { return new RecordingQihoo(); });
    return dynamic_cast<RecordingQihoo*>(PluginManager::sharedPluginManager()->getPlugin("DynamicQihooPay"));
}

// Each test starts on the title with the device identified and the routes written. The tests then
// open the login panel with openStyle, press its buttons, and let deliverReplies bring in the
// server's answers before they look at the scene.
class LoginStyleTest : public flowtest::FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // A fatal assertion in the base SetUp only leaves that function, so without this check the
        // set-up would go on with a fixture that is half built.
        if (HasFatalFailure())
            return;
        // The device and the route configuration are in place before the title is entered. The
        // form that the visitor login sends carries values from both.
        identifyDevice();
        writeRouter(routerScript());
        ASSERT_NE(enterTitle(), nullptr) << allLines();
    }
    void TearDown() override
    {
        FlowTest::TearDown();
        // These settings are static and outlive the fixture. They are cleared so that the version
        // 1.2.3 set by one test does not reach the next.
        DesktopSystem::setMachineName("");
        DesktopSystem::setAppVersion("");
    }

    // The panel as the title opens it after this visitor check reply.
    LoginStyleLayer* openStyle(const char* visitorCheck)
    {
        // The reply is put straight where the title keeps the account information, so no visitor
        // check is sent. The text "null" parses to a null value and stands for a failed check.
        data()->_accountInfo = JsonValue::parseString(visitorCheck);
        title()->hideStartButtons();
        title()->openLoginStyleMenu();
        frame();
        return panel();
    }
    // Tag 1 of the scene is shared with LoginLayer. The cast makes this null both when the tag is
    // free and when another layer has taken it.
    LoginStyleLayer* panel() const { return dynamic_cast<LoginStyleLayer*>(scene()->getChildByTag(1)); }
};

TEST_F(LoginStyleTest, TheVisitorButtonFollowsTheVisitorCheck)
{
    const struct {
        const char* reply;
        bool shown;
    } cases[] = {
        {"null", false},  // the check failed
        {R"({"result": 1, "data": 2})", false},
        {R"({"result": 0, "data": 0})", false},
        {R"({"result": 1})", true},
        {R"({"result": 1, "data": 1})", true},
    };
    // The button needs a result of 1, and then a missing data or a data of 1 shows it while 2
    // hides it. A result of 0 hides it whatever the data.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        LoginStyleLayer* style = openStyle(c.reply);
        ASSERT_NE(style, nullptr) << allLines();
        EXPECT_EQ(style->getButtonVisitor()->isVisible(), c.shown);
        EXPECT_EQ(style->getLabelVisitor()->isVisible(), c.shown);
        // Takes the panel away before the next round, so that panel() cannot find the one of an
        // earlier reply.
        scene()->removeChildByTag(1, true);
    }
}

TEST_F(LoginStyleTest, AVisitorLoginOpensTheServerListAsAVisitor)
{
    data()->_routerConfig["url"] = server().baseUrl() + "/account";
    LoginStyleLayer* style = openStyle(R"({"result": 1, "data": 0})");
    ASSERT_NE(style, nullptr) << allLines();
    tap(style->getButtonVisitor());
    // The pending mark and the overlay are checked before deliverReplies, because both must be
    // there while the request is still under way.
    EXPECT_TRUE(style->isVisitorLoginPending());
    CCNode* overlay = style->getChildByTag(LoginStyleLayer::kOverlayTag);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->getZOrder(), 128);
    deliverReplies();
    // The form encoding also escapes the dash and the underscore: D-1 goes out as D%2D1 and x86_64
    // as x86%5F64. The comparison is with the whole list, so a second request would fail it too.
    EXPECT_EQ(server().formBodies("/account/visitor_login.php"),
        std::vector<std::string> {
            "mac=D%2D1&platform=appstore&machine=x86%5F64&idfa=0f&from_third_platform=77"});
    // Once the reply is in, the panel has closed, the account information carries the visitor
    // mark, and the server list sits under tag 2.
    EXPECT_EQ(panel(), nullptr);
    EXPECT_TRUE(data()->_accountInfo["is_visitor"].boolOrFalse());
    ServerListLayer* list = dynamic_cast<ServerListLayer*>(scene()->getChildByTag(2));
    ASSERT_NE(list, nullptr) << allLines();
    EXPECT_EQ(list->getZOrder(), 2);
}

// A visitor login that fails says what happened: the server's refusal is
// one, a reply that says nothing or cannot be read is another, and a failed
// transfer reads as the failure to reach the server.
TEST_F(LoginStyleTest, AFailedVisitorLoginSaysWhatHappened)
{
    data()->_routerConfig["url"] = server().baseUrl() + "/account";
    const struct {
        const char* name;
        devserver::Fault fault;
        const char* key;
    } cases[] = {
        {"no result", devserver::Fault::NoResult, "item_hint_083"},
        {"garbage", devserver::Fault::Garbage, "item_hint_083"},
        {"error status", devserver::Fault::Http500, "item_hint_082"},
        {"a body cut short", devserver::Fault::CutShort, "item_hint_082"},
    };
    // The first two faults deliver a reply without a usable result and give item_hint_083. An
    // error status and a body cut short count as failed transfers and give item_hint_082, even
    // though the server did answer.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(server().server().setFault("visitor_login", c.fault, 1));
        LoginStyleLayer* style = openStyle(R"({"result": 1, "data": 0})");
        ASSERT_NE(style, nullptr) << allLines();
        tap(style->getButtonVisitor());
        deliverReplies();
        EXPECT_EQ(panel(), nullptr);
        NUIAlert* alert = vmtest::findFirst<NUIAlert>(scene());
        ASSERT_NE(alert, nullptr) << allLines();
        EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString(c.key));
        // Makes sure the expected text differs from that of item_hint_086. If both keys had the
        // same text, the check above could not tell the two messages apart.
        EXPECT_NE(getLocalizedString(c.key), getLocalizedString("item_hint_086"));
        EXPECT_EQ(scene()->getChildByTag(2), nullptr) << "no server list";
        // findFirst searches the whole scene, so an alert left here would be taken for the next
        // case's.
        alert->removeFromParentAndCleanup(true);
    }
}

TEST_F(LoginStyleTest, APluginResultGoesToTheAccountServerOrShowsItsMessage)
{
    ASSERT_NE(facebook(), nullptr);
    data()->_routerConfig["url"] = server().baseUrl() + "/account";
    LoginStyleLayer* style = openStyle(R"({"result": 1})");
    ASSERT_NE(style, nullptr) << allLines();
    // The handler is called directly, without a tap. Starting the login also makes the panel the
    // plug-in's listener, and the results below reach it that way.
    style->onButtonLoginFacebook(nullptr);
    EXPECT_EQ(facebook()->getLoginResultListener(), style);

    // Cancelled: the plug-in's message, nothing sent, the panel stays.
    facebook()->notifyLoginResult(1, "cancelled", "", "");
    // The message hangs under tag 1 of the panel itself, not under the scene's tag 1, which holds
    // the panel.
    NUIAlert* message = dynamic_cast<NUIAlert*>(style->getChildByTag(1));
    ASSERT_NE(message, nullptr) << allLines();
    EXPECT_EQ(message->getZOrder(), 1);
    EXPECT_STREQ(message->getLabelText()->getString(), "cancelled");
    EXPECT_STREQ(message->getLabelButtonOKText()->getString(), "关闭");
    EXPECT_EQ(style->getChildByTag(LoginStyleLayer::kOverlayTag), nullptr);
    // Any request that was wrongly sent would arrive here, so the empty list below is checked only
    // after this.
    deliverReplies();
    EXPECT_TRUE(server().formBodies("/account/login_facebook.php").empty());
    EXPECT_EQ(panel(), style);

    // A visitor login first, then a token: the login is no visitor's.
    style->onButtonLoginVisitor(nullptr);
    // The visitor login has put up its own overlay. With that removed, the overlay found after the
    // token can only come from the token's login.
    style->removeChildByTag(LoginStyleLayer::kOverlayTag, true);
    facebook()->notifyLoginResult(0, "", "u1", "TOK");
    // The token must clear the pending visitor mark, or the account would be taken for a visitor's
    // when the reply comes.
    EXPECT_FALSE(style->isVisitorLoginPending());
    EXPECT_NE(style->getChildByTag(LoginStyleLayer::kOverlayTag), nullptr);
    deliverReplies();
    EXPECT_EQ(server().formBodies("/account/login_facebook.php"),
        std::vector<std::string> {account::facebookLoginForm("TOK")});
}

TEST_F(LoginStyleTest, APanelThatLeftHearsNoLateResult)
{
    ASSERT_NE(facebook(), nullptr);
    LoginStyleLayer* style = openStyle(R"({"result": 1})");
    ASSERT_NE(style, nullptr) << allLines();
    style->onButtonLoginFacebook(nullptr);
    ASSERT_EQ(facebook()->getLoginResultListener(), style);
    // The panel leaves while the plug-in still holds it as listener. It has to take itself out, or
    // the late result would be delivered to a panel that is gone.
    scene()->removeChildByTag(1, true);
    frame();
    EXPECT_EQ(facebook()->getLoginResultListener(), nullptr);
    facebook()->notifyLoginResult(0, "", "u1", "TOK");  // must reach nothing
    deliverReplies();
    EXPECT_TRUE(server().formBodies("/account/login_facebook.php").empty());
}

TEST_F(LoginStyleTest, TheAccountButtonOpensTheLoginPanel)
{
    LoginStyleLayer* style = openStyle(R"({"result": 1})");
    ASSERT_NE(style, nullptr) << allLines();
    style->onButtonLoginAccount(nullptr);
    // The scene's tag 1 is not free here: the login panel has taken it, and panel() is null
    // because the cast fails.
    EXPECT_EQ(panel(), nullptr);
    EXPECT_NE(dynamic_cast<LoginLayer*>(scene()->getChildByTag(1)), nullptr) << allLines();
}

// The versions are compared as texts, not by order. With 1.2.3 as the own version, both 1.10 and
// 1.0.9 bring the prompt, and only the identical text passes without one.
TEST_F(LoginStyleTest, AnyDifferenceOfVersionTextsPromptsWithTheFullWidthComma)
{
    DesktopSystem::setAppVersion("1.2.3");
    data()->_routerConfig["url"] = server().baseUrl() + "/account";
    const struct {
        const char* name;
        const char* current;
        int forced;
        bool list;
        bool prompt;
    } cases[] = {
        {"the same text", "1.2.3", 0, true, false},
        {"equal by number, another text", "1.2", 0, true, true},
        {"older own version", "1.10", 0, true, true},
        {"newer own version", "1.0.9", 0, true, true},
        {"forced", "1.2", 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round scripts its own answer. The pieces join into one object, for the forced case
        // ending in "client_upgrade": {"current_version": "1.2", "force_upgrade": 1}, and the last
        // three braces close the upgrade, the data and the whole reply.
        server().handleForm("visitor_login",
            flowtest::answer(std::string(R"({"result": 1, "data": {"game_server": [{"server_id": 1}], )") +
                R"("client_upgrade": {"current_version": ")" + c.current + R"(", "force_upgrade": )" +
                std::to_string(c.forced) + "}}}"));
        LoginStyleLayer* style = openStyle(R"({"result": 1})");
        ASSERT_NE(style, nullptr) << allLines();
        style->onButtonLoginVisitor(nullptr);
        deliverReplies();
        EXPECT_EQ(panel(), nullptr) << "the panel closes in every outcome";

        CCNode* list = scene()->getChildByTag(2);
        // An optional upgrade opens the server list as well as the prompt, while a forced one
        // keeps the list away.
        EXPECT_EQ(dynamic_cast<ServerListLayer*>(list) != nullptr, c.list) << allLines();
        CCNode* top = scene()->getChildByTag(127);
        if (c.prompt) {
            NUIAlertView* prompt = dynamic_cast<NUIAlertView*>(top);
            ASSERT_NE(prompt, nullptr) << allLines();
            EXPECT_EQ(prompt->getZOrder(), 127);
            // The three bytes are the full-width comma in UTF-8. The prompt must read as
            // item_hint_114, the server's version, that comma and item_hint_115 with nothing
            // between them, so for 1.10 the version shown is the server's and not the own 1.2.3.
            EXPECT_NE(vmtest::labelsText(prompt).find(getLocalizedString("item_hint_114") + c.current +
                          "\xEF\xBC\x8C" + getLocalizedString("item_hint_115")),
                std::string::npos)
                << vmtest::labelsText(prompt);
        } else if (c.forced) {
            // A forced upgrade uses the same tag 127 but a plain NUIAlert, so the type of the node
            // tells the two outcomes apart.
            NUIAlert* alert = dynamic_cast<NUIAlert*>(top);
            ASSERT_NE(alert, nullptr) << allLines();
            EXPECT_EQ(alert->getLabelText()->getString(), getLocalizedString("item_hint_113"));
        } else {
            EXPECT_EQ(top, nullptr);
        }
        // Both tags are cleared, or the list and the prompt of this case would be found by the
        // lookups of the next.
        scene()->removeChildByTag(2, true);
        scene()->removeChildByTag(127, true);
    }
    server().handleForm("visitor_login", nullptr);
}

TEST_F(LoginStyleTest, The360ButtonHandsItsPluginTheAccountServer)
{
    RecordingQihoo* plugin = qihoo();
    ASSERT_NE(plugin, nullptr);
    data()->_routerConfig["url"] = server().baseUrl() + "/account";
    LoginStyleLayer* style = openStyle(R"({"result": 1})");
    ASSERT_NE(style, nullptr) << allLines();
    // The layout's fourth button.
    const std::vector<CCMenuItemImage*> buttons = vmtest::findAll<CCMenuItemImage>(style);
    // The button is picked by its position, so the count is asserted first. It keeps index 3 in
    // range and fails when the layout gains or loses a button.
    ASSERT_EQ(buttons.size(), 4u);
    tap(buttons[3]);
    EXPECT_EQ(plugin->logins, 1);
    // The whole map is compared: the account server's address is the only setting handed over, and
    // it is the routed url unchanged.
    EXPECT_EQ(plugin->configured, (StringMap {{"loginServer", server().baseUrl() + "/account"}}));
    EXPECT_EQ(plugin->getLoginResultListener(), style);

    // This build also has the Facebook plug-in, which takes the token first.
    plugin->notifyLoginResult(0, "", "u1", "TOK");
    deliverReplies();
    EXPECT_EQ(server().formBodies("/account/login_facebook.php"),
        std::vector<std::string> {account::facebookLoginForm("TOK")});
    EXPECT_TRUE(server().formBodies("/account/login_360.php").empty());
    ASSERT_NE(scene()->getChildByTag(2), nullptr) << "the development server logs the token in" << allLines();
    // A login by token must not be marked as a visitor's. A missing mark reads as false here too.
    EXPECT_FALSE(data()->_accountInfo["is_visitor"].boolOrFalse());

    // A panel that left is no listener of the 360 plug-in either.
    style = openStyle(R"({"result": 1})");
    ASSERT_NE(style, nullptr) << allLines();
    style->onButtonLoginQiHoo(nullptr);
    // The new panel has to be the listener before it is removed, otherwise the null below would
    // prove nothing.
    ASSERT_EQ(plugin->getLoginResultListener(), style);
    scene()->removeChildByTag(1, true);
    frame();
    EXPECT_EQ(plugin->getLoginResultListener(), nullptr);
}

}  // namespace
