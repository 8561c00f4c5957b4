// The account server's forms and the login and register panels on the
// title scene, against the development server in-process. The device is
// id "D-1", machine "x86_64", advertising id "0f"; the route configuration
// names the third-platform id "77".
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/input/CCKeypadDispatcher.h"
#include "engine/layout/CCBSequence.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpRequest.h"
#include "engine/network/CCHttpResponse.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/flow/account/AccountForms.h"
#include "game/flow/account/LoginLayer.h"
#include "game/flow/account/LoginReply.h"
#include "game/flow/account/RegisterLayer.h"
#include "game/flow/account/ServerListLayer.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/flow/flow_test.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/desktop/DesktopSystem.h"
#include "game/foundation/device/desktop/DesktopUrlOpener.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/text/HGNativeTextField.h"
#include "game/ui/text/desktop/HGTextOverlay.h"
#include "support/keyboard_room.h"
#include "support/panel_kit.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

using flowtest::answer;

// Fixture for the login side and the base of RegisterTest. It adds fixed starting values to the
// flow test: a known device, app version 1.2.3 and an address opener whose opened addresses the
// tests read back. The helpers find panels by their tag on the scene and return null when the type
// does not match, so a test asserts on the pointer before using it.
class AccountTest : public flowtest::FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // A fatal assertion in the base SetUp() ends only that function, so the failure has to be
        // looked for here. Without this check the lines below would run on a scene or server that
        // may not stand.
        if (HasFatalFailure())
            return;
        identifyDevice();
        // The version cases are measured against this value: 1.2 counts as older, 1.2.3 as the
        // same, and 1.3, 1.3.0 and 1.4 as newer. Changing it changes what those rows mean.
        DesktopSystem::setAppVersion("1.2.3");
        // Handing off is switched off before a test can tap an upgrade button, and the list is
        // emptied so that openedUrls() holds only what this test opened.
        DesktopUrlOpener::setHandOff(false);
        DesktopUrlOpener::clearOpenedUrls();
        writeRouter(routerScript());
    }
    void TearDown() override
    {
        // TearDown() runs even after a SetUp() that failed fatally, so the window may be missing
        // and is asked for first. A test that ends with a field still being edited leaves the
        // keyboard up, and this puts it away.
        if (CCDesktopWindow* window = CCDesktopWindow::sharedWindow())
            window->setKeyboardVisible(false);
        FlowTest::TearDown();
        // These settings are static and outlive the fixture object. They are put back so that a
        // later test in the same process does not start with this version, machine name or list of
        // addresses.
        DesktopSystem::setAppVersion("");
        DesktopSystem::setMachineName("");
        DesktopUrlOpener::clearOpenedUrls();
        DesktopUrlOpener::setHandOff(true);
    }

    // The login panel as the title opens it, on the scene at z 1, tag 1.
    LoginLayer* openLogin()
    {
        // Hides the start buttons first and then opens the menu, then runs a frame before looking
        // for the panel. Tests that leave the panel later check that the title's buttons are
        // enabled again.
        title()->hideStartButtons();
        title()->openLoginMenu();
        frame();
        return loginPanel();
    }
    // Tag 1 is not the login panel's alone: the server list opened by the title's own login uses
    // it too. The cast gives null for such a node, so a null result means that no login panel is
    // there, not that the tag is free.
    LoginLayer* loginPanel() const { return dynamic_cast<LoginLayer*>(scene()->getChildByTag(1)); }

    // Types as the keyboard does: a tap on the field, the text, the keyboard
    // closed.
    void typeInto(HGNativeTextField* field, const std::string& text)
    {
        // The macro stops this helper when the typing itself failed, so closeKeyboard() is not
        // called on a field that was never reached. The caller still goes on, because a fatal
        // assertion only leaves the function it stands in.
        ASSERT_NO_FATAL_FAILURE(typeText(field, text));
        field->closeKeyboard();
        frame();
    }
    // The alert on the scene under tag 127.
    NUIAlert* sceneAlert() const { return dynamic_cast<NUIAlert*>(scene()->getChildByTag(127)); }
    static std::string text(const char* key) { return getLocalizedString(key); }
    // A missing field counts as hidden, so a true result proves that each listed field exists and
    // is visible. A false result alone does not tell which of them was hidden or missing.
    static bool fieldsShown(std::initializer_list<HGNativeTextField*> fields)
    {
        for (HGNativeTextField* field : fields)
            if (!field || !field->isVisible())
                return false;
        return true;
    }
    // A press and a release of the mouse, in the window's units (its top
    // left first) as the design's points lie in it; then a frame.
    void tapThroughWindow(const CCPoint& at)
    {
        // Goes through the window's own event handling instead of the tap() helper, so whatever
        // the window does before passing a click on, such as finishing composed text, takes part
        // in the test.
        CCDesktopWindow* window = CCDesktopWindow::sharedWindow();
        ASSERT_NE(window, nullptr);
        const float height = director->getWinSize().height;
        for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
            SDL_Event event;
            // SDL_Event is a union, and only the type, the button and the position are set below.
            // Clearing it first keeps the other fields from holding leftover stack bytes.
            std::memset(&event, 0, sizeof event);
            event.type = type;
            event.button.button = SDL_BUTTON_LEFT;
            event.button.x = static_cast<int>(at.x);
            // The scene counts y upwards from the bottom and the window downwards from the top, so
            // y is turned over: in a scene 640 high, a point at y 100 is sent as 540. The cast
            // drops fractions, so the click can lie up to a unit off the exact point.
            event.button.y = static_cast<int>(height - at.y);
            window->handleEvent(event);
        }
        frame();
    }
    // Where the field shows now, in the scene's points.
    static CCPoint centre(HGNativeTextField* field)
    {
        // The rectangle is read at the time of the call and follows the panel when it slides. A
        // test that wants the place from before a move has to keep the returned point.
        const CCRect rect = field->getNativeField()->getSceneRect();
        return CCPoint(rect.getMidX(), rect.getMidY());
    }
    static CCMenuItemImage* viewButton(NUIAlertView* view, size_t index)
    {
        // The index follows the order in which findAll() meets the image items. In the alerts used
        // here 0 is the agreeing button and 1 the cancelling one; an index past the end gives
        // null.
        const std::vector<CCMenuItemImage*> items = vmtest::findAll<CCMenuItemImage>(view);
        return index < items.size() ? items[index] : nullptr;
    }
};

TEST_F(AccountTest, EveryFormReachesTheServerAsBuilt)
{
    // The forms' paths are joined to this address, which is why the bodies are looked up under
    // "/account" plus the path. With the base address alone, the requests would arrive at other
    // paths than those asked for below.
    data()->_routerConfig["url"] = server().baseUrl() + "/account";
    // The expected bodies are written out by hand, since comparing a builder with itself would
    // prove nothing. The order of the fields is part of the check, and so is the leading & of the
    // visitor check.
    const struct {
        const char* path;
        std::string body;
        const char* expected;
    } cases[] = {
        {"/login.php", account::loginForm("a@b.c", "p w"),
            "email=a%40b%2Ec&password=p%20w&mac=D%2D1&platform=appstore&machine=x86%5F64&idfa=0f"
            "&from_third_platform=77"},
        {"/can_visitor.php", account::canVisitorForm(), "&mac=D%2D1"},
        {"/register.php", account::registerForm("x@y.z", "pw1", false),
            "email=x@y.z&password=pw1&from_third_platform=77&mac=D%2D1&idfa=0f&machine=x86%5F64"},
        {"/register.php", account::registerForm("x@y.z", "pw1", true),
            "email=x@y.z&password=pw1&from_third_platform=77&bind=1&mac=D%2D1&idfa=0f&machine=x86%5F64"},
        {"/register.php", account::bindAccountForm("x@y.z", "pw1"),
            "email=x@y.z&password=pw1&bind=1&mac=D%2D1&idfa=0f&machine=x86%5F64&from_third_platform=77"},
        {"/forgot_password.php", account::forgotPasswordForm("x@y.z"),
            "email=x@y.z&mac=D%2D1&platform=appstore&machine=x86%5F64"},
        {"/count_install.php", account::countInstallForm(),
            "mac=D%2D1&idfa=0f&machine=x86%5F64&from_third_platform=77"},
        {"/visitor_login.php", account::visitorLoginForm(),
            "mac=D%2D1&platform=appstore&machine=x86%5F64&idfa=0f&from_third_platform=77"},
        {"/login_facebook.php", account::facebookLoginForm("T-1"),
            "mac=D%2D1&platform=facebook&token=T%2D1&machine=x86%5F64&idfa=0f&from_third_platform=77"},
        {"/login_360.php", account::qihooLoginForm("T-1"),
            "mac=D%2D1&access=access&platform=qihoo&token=T%2D1&machine=x86%5F64&idfa=0f"
            "&from_third_platform=77"},
        {"/login_channel.php", account::channelLoginForm("T-1", true),
            "tokenKey=T-1&mac=D%2D1&idfa=0f&from_third_platform=77&machine=x86%5F64&machine_sys=ios"},
        {"/login_channel.php", account::channelLoginForm("T-1", false),
            "tokenKey=T-1&mac=D%2D1&idfa=0f&from_third_platform=77&machine=x86%5F64"},
        {"/verify_email.php", account::verifyEmailForm("10001", 3, "x@y.z"),
            "uid=10001&server_id=3&email=x@y.z"},
        // Raw fields keep what was typed except the bytes a form decoder reads.
        {"/register.php", account::registerForm("a&b=c", "p+q%r s", false),
            "email=a%26b%3Dc&password=p%2Bq%25r s&from_third_platform=77&mac=D%2D1&idfa=0f&machine=x86%5F64"},
        {"/forgot_password.php", account::forgotPasswordForm("me&you@x.y"),
            "email=me%26you@x.y&mac=D%2D1&platform=appstore&machine=x86%5F64"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        // Several rows post to the same path, such as the four for /register.php. Without
        // forgetting the earlier requests, the list read below would also hold the bodies of the
        // rows before.
        server().forgetRequests();
        account::postAccountForm(c.path, c.body, "test", nullptr, nullptr);
        deliverReplies();
        EXPECT_EQ(
            server().formBodies(std::string("/account") + c.path), std::vector<std::string> {c.expected});
    }
}

TEST_F(AccountTest, TheTitleSendsItsAccountFormsThroughTheBuilders)
{
    TitleLayer* layer = enterTitle();
    ASSERT_NE(layer, nullptr) << allLines();
    layer->sendInstallReport();
    layer->sendVisitorCheck();
    deliverReplies();
    // The builder's exact text is fixed by the test above, so comparing with the builder is enough
    // here to show that the title sends that form, and sends it once.
    EXPECT_EQ(server().formBodies("/account/count_install.php"),
        std::vector<std::string> {account::countInstallForm()});
    EXPECT_EQ(server().formBodies("/account/can_visitor.php"), std::vector<std::string> {"&mac=D%2D1"});
}

TEST_F(AccountTest, TheLoginPanelChecksTheClientVersion)
{
    // With the app at 1.2.3, a server version of 1.2 opens the server list alone, an optional
    // 1.3.0 opens the list with a prompt over it, and a forced 1.3 opens no list and shows a
    // one-button message instead.
    const struct {
        const char* name;
        const char* current;
        int forced;
        bool list;
        bool prompt;
        bool forcedMessage;
    } cases[] = {
        {"older server version", "1.2", 0, true, false, false},
        {"newer, optional", "1.3.0", 0, true, true, false},
        {"newer, forced", "1.3", 1, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The data module is shared by the whole process. Purging it before the title is entered
        // keeps the previous row's login data from satisfying the checks of this one.
        DatModule::purgeSharedDatModule();
        DesktopUrlOpener::clearOpenedUrls();
        TitleLayer* layer = enterTitle();
        ASSERT_NE(layer, nullptr) << allLines();
        // The reply is put together around the row's values. The third row, for example, yields
        // "current_version": "1.3" and "force_upgrade": 1, with the flag as a JSON number and not
        // as true or false.
        server().handleForm("login",
            answer(
                std::string(
                    R"({"result": 1, "data": {"game_server": [{"server_id": 1}], "client_upgrade": {"current_version": ")") +
                c.current + R"(", "force_upgrade": )" + std::to_string(c.forced) +
                R"(, "upgrade_url": "https://example.org/up"}}})"));
        LoginLayer* login = openLogin();
        ASSERT_NE(login, nullptr) << allLines();
        login->onButtonLogin(nullptr);
        // The overlay is looked for before deliverReplies(), because it must be up from the moment
        // the button is pressed. Once the reply has landed, the panel that carries it is gone.
        CCNode* overlay = login->getChildByTag(LoginLayer::kOverlayTag);
        ASSERT_NE(dynamic_cast<LoadingLayer*>(overlay), nullptr);
        EXPECT_EQ(overlay->getZOrder(), 128);
        deliverReplies();
        // Takes the canned answer away again, so later logins get the server's own. It has to wait
        // until deliverReplies() has run, or the canned reply might not be the one used.
        server().handleForm("login", nullptr);
        EXPECT_EQ(server().formBodies("/account/login.php").size(), 1u);
        EXPECT_EQ(loginPanel(), nullptr) << "the panel closes in every outcome";
        // The reply is kept in the data module in each of the three outcomes, even when a forced
        // upgrade stops the player before the server list.
        EXPECT_EQ(data()->_loginData["data"]["client_upgrade"]["current_version"].stringOrEmpty(), c.current);

        CCNode* list = scene()->getChildByTag(2);
        EXPECT_EQ(list != nullptr, c.list);
        if (list)
            EXPECT_EQ(list->getZOrder(), 2);
        // The optional prompt and the forced message both stand under tag 127. Only the type tells
        // them apart, so each branch below casts to the one it expects.
        CCNode* top = scene()->getChildByTag(127);
        if (c.prompt) {
            NUIAlertView* prompt = dynamic_cast<NUIAlertView*>(top);
            ASSERT_NE(prompt, nullptr) << allLines();
            EXPECT_EQ(prompt->getZOrder(), 127);
            // The version shown is the server's, followed by a plain comma. The login panel is the
            // one tested here; the other login paths use a different separator, which
            // TheLoginReplyVariantsDifferOnlyWhereTheyShould checks.
            EXPECT_NE(
                vmtest::labelsText(prompt).find(text("item_hint_114") + "1.3.0," + text("item_hint_115")),
                std::string::npos)
                << vmtest::labelsText(prompt);
            tap(viewButton(prompt, 0));
            EXPECT_EQ(DesktopUrlOpener::openedUrls(), std::vector<std::string> {"https://example.org/up"});
        } else if (c.forcedMessage) {
            NUIAlert* alert = dynamic_cast<NUIAlert*>(top);
            ASSERT_NE(alert, nullptr) << allLines();
            EXPECT_EQ(alert->getLabelText()->getString(), text("item_hint_113"));
            // A forced upgrade also sends the player back to the title: the sequence HideMenuLogin
            // has to be running and the start button enabled while the message still stands.
            ASSERT_NE(layer->getAnimationManager(), nullptr);
            ASSERT_NE(layer->getAnimationManager()->runningSequence(), nullptr);
            EXPECT_STREQ(layer->getAnimationManager()->runningSequence()->name(), "HideMenuLogin");
            EXPECT_TRUE(layer->getButtonStart()->isEnabledState());
            // The list of addresses was emptied at the start of the row, so an exact match with
            // one entry shows that the address was opened once and not a second time by something
            // before the tap.
            tap(alert->getMenuItemButtonOK());
            EXPECT_EQ(DesktopUrlOpener::openedUrls(), std::vector<std::string> {"https://example.org/up"});
        } else {
            EXPECT_EQ(top, nullptr);
        }
    }
}

TEST_F(AccountTest, TheLoginPanelRemembersTheAccountAndReturnsOnRefusal)
{
    enterTitle();
    LoginLayer* login = openLogin();
    ASSERT_NE(login, nullptr) << allLines();
    // A first start: empty fields, the tick shown.
    EXPECT_STREQ(login->getUsernameField()->getText(), "");
    EXPECT_STREQ(login->getPasswordField()->getText(), "");
    EXPECT_TRUE(login->getSpriteChecked()->isVisible());
    // The tick is taken away before logging in. The password typed below is therefore sent to the
    // server but must not be stored on the device.
    tap(login->getMenuItemRP());
    EXPECT_FALSE(login->isRememberPassword());
    EXPECT_FALSE(login->getSpriteChecked()->isVisible());

    // The capitals matter: a login sends and stores the name as typed, whereas a registration
    // stores it in lower case, as ASuccessStoresTheNameInLowerCaseAndOpensTheLoginPanel shows.
    typeInto(login->getUsernameField(), "Taro@Example.org");
    typeInto(login->getPasswordField(), "secret");
    server().handleForm("login", answer(R"({"result": 1, "data": {"game_server": [{"server_id": 1}]}})"));
    login->onButtonLogin(nullptr);
    // Checked before the reply is delivered: the fields have to disappear as soon as the request
    // starts, not when it ends.
    EXPECT_FALSE(login->getUsernameField()->isVisible());
    deliverReplies();
    server().handleForm("login", nullptr);
    ASSERT_EQ(server().formBodies("/account/login.php").size(), 1u);
    EXPECT_EQ(server().formBodies("/account/login.php")[0], account::loginForm("Taro@Example.org", "secret"));
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    // The fallbacks are chosen to differ from the expected values. Reading "" for the password and
    // not "-" shows that an empty password was really written, and false for rememberPass cannot
    // come from its fallback of true.
    EXPECT_EQ(defaults->getStringForKey("username", "-"), "Taro@Example.org");
    EXPECT_EQ(defaults->getStringForKey("password", "-"), "");
    EXPECT_FALSE(defaults->getBoolForKey("rememberPass", true));
    EXPECT_FALSE(data()->_accountInfo["is_visitor"].boolOrFalse());
    // The check above would also pass if nothing had been stored, so this one makes sure that a
    // real false was written for an account that is no visitor.
    EXPECT_TRUE(data()->_accountInfo["is_visitor"].holdsBool());
    // The successful login left the server list on the scene under tag 2. It is removed so that
    // the next login panel opens over the title alone.
    scene()->removeChildByTag(2, true);

    // The next panel shows the name only; a refusal sends it back to the title.
    login = openLogin();
    ASSERT_NE(login, nullptr);
    EXPECT_STREQ(login->getUsernameField()->getText(), "Taro@Example.org");
    EXPECT_STREQ(login->getPasswordField()->getText(), "");
    EXPECT_FALSE(login->getSpriteChecked()->isVisible());
    login->onButtonLogin(nullptr);  // the server's own answer: no such account
    deliverReplies();
    EXPECT_EQ(loginPanel(), nullptr);
    NUIAlert* alert = sceneAlert();
    ASSERT_NE(alert, nullptr) << allLines();
    EXPECT_EQ(alert->getZOrder(), 127);
    EXPECT_EQ(alert->getLabelText()->getString(), text("item_hint_086")) << "every refusal's text";
    // Both buttons are checked because openLogin() hid them. A refusal must give the player the
    // whole title back, not only the message.
    EXPECT_TRUE(title()->getButtonStart()->isEnabledState());
    EXPECT_TRUE(title()->getButtonOption()->isEnabledState());
}

// Keys an input method is still composing belong to the field that holds
// the keyboard: a tap through the window types them there before it reaches
// another field or the login button, and they are typed once.
TEST_F(AccountTest, ComposedKeysReachTheirFieldBeforeTheNextTapActs)
{
    enterTitle();
    LoginLayer* login = openLogin();
    ASSERT_NE(login, nullptr) << allLines();
    CCDesktopWindow* window = CCDesktopWindow::sharedWindow();
    ASSERT_NE(window, nullptr);
    CCMenuItem* loginButton = nullptr;
    // The panel has no getter for this button, so it is found by what it does: the direct children
    // of each menu are searched for the item whose handler is onButtonLogin. This also proves that
    // the layout connects a button to that method.
    for (CCMenu* menu : vmtest::findAll<CCMenu>(login))
        for (CCNode* child : vmtest::childrenOf(menu))
            if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(child))
                if (item->getHandler() == CC_MENU_HANDLER(LoginLayer::onButtonLogin))
                    loginButton = item;
    ASSERT_NE(loginButton, nullptr) << "the layout has no login button";
    // Stands in for an input method at work: the event carries text that is still being composed
    // and has not been entered. The text must be shorter than the event's buffer; the copy leaves
    // the last byte alone, which the clearing above has set to zero.
    auto compose = [&](const char* text) {
        SDL_Event event;
        std::memset(&event, 0, sizeof event);
        event.type = SDL_TEXTEDITING;
        std::strncpy(event.edit.text, text, sizeof event.edit.text - 1);
        window->handleEvent(event);
    };
    // typeText() is used and not typeInto(), which would close the keyboard. The field has to go
    // on holding it, since composed text belongs to the field being edited.
    ASSERT_NO_FATAL_FAILURE(typeText(login->getUsernameField(), "Taro@"));
    compose("Example.org");
    EXPECT_STREQ(login->getUsernameField()->getText(), "Taro@") << "nothing typed while it is composed";
    // Two things must happen in order within this one tap: "Example.org" is added to the "Taro@"
    // already there, and only then does the password field take the keyboard. The other way round,
    // the text would land in the password.
    tapThroughWindow(centre(login->getPasswordField()));
    EXPECT_STREQ(login->getUsernameField()->getText(), "Taro@Example.org");
    ASSERT_TRUE(login->getPasswordField()->getNativeField()->isFirstResponder())
        << "the tap reached the field";
    // Nothing may be left marked once it has been typed. Otherwise the next tap would enter the
    // same text again, this time into the password field.
    EXPECT_EQ(window->getMarkedText(), "");

    // The password exists only as composed text when the button is tapped. The form can hold
    // "secret" only if the tap enters it before the login handler reads the fields.
    compose("secret");
    server().handleForm("login", answer(R"({"result": 1, "data": {"game_server": [{"server_id": 1}]}})"));
    tapThroughWindow(vmtest::centreOf(loginButton));
    deliverReplies();
    server().handleForm("login", nullptr);
    ASSERT_EQ(server().formBodies("/account/login.php").size(), 1u) << "the button acted";
    EXPECT_EQ(server().formBodies("/account/login.php")[0], account::loginForm("Taro@Example.org", "secret"))
        << "each field's keys typed once";
}

TEST_F(AccountTest, TheBackKeyLeavesTheLoginPanelForTheTitleButNotWhileARequestRuns)
{
    enterTitle();
    CCKeypadDispatcher* keys = CCDirector::sharedDirector()->getKeypadDispatcher();
    LoginLayer* login = openLogin();
    ASSERT_NE(login, nullptr);

    // A request under way keeps the panel: its reply still has to land.
    server().handleForm("can_visitor", answer(R"({"result": 0})"));
    // Starts a visitor check whose reply is not delivered yet, so the back key below meets a panel
    // with a request open.
    login->onButtonRegister(nullptr);
    // Asked at once: the reply may land within the next frame and move on.
    keys->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ(loginPanel(), login);
    deliverReplies();
    server().handleForm("can_visitor", nullptr);
    // The delivered answer of 0 moved the scene on to the register panel under tag 125. It is
    // cleared away so that the second half starts from the title.
    scene()->removeChildByTag(125, true);

    login = openLogin();
    ASSERT_NE(login, nullptr);
    // This time no request is open, so the same key has to close the panel. A frame is run before
    // looking, and the title must then be usable without a message having appeared.
    keys->dispatchKeypadMSG(kTypeBackClicked);
    frame();
    EXPECT_EQ(loginPanel(), nullptr);
    EXPECT_EQ(sceneAlert(), nullptr) << "leaving is no failure";
    EXPECT_TRUE(title()->getButtonStart()->isEnabledState());
    EXPECT_TRUE(title()->getButtonOption()->isEnabledState());
    keys->dispatchKeypadMSG(kTypeBackClicked);  // the title itself stays
    frame();
    EXPECT_NE(title(), nullptr);
}

// The panel's close button is its way back too, the one a player sees: the
// title's buttons come back.
TEST_F(AccountTest, TheLoginPanelsCloseButtonLeadsBackToTheTitle)
{
    enterTitle();
    LoginLayer* login = openLogin();
    ASSERT_NE(login, nullptr);
    CCMenuItem* close = nullptr;
    for (CCMenu* menu : vmtest::findAll<CCMenu>(login))
        for (CCNode* child : vmtest::childrenOf(menu))
            if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(child))
                if (item->getHandler() == CC_MENU_HANDLER(LoginLayer::onButtonClose))
                    close = item;
    ASSERT_NE(close, nullptr) << "the layout has no close button";
    // The button is tapped rather than its handler called, so the test fails as well when the
    // button is there but cannot be reached by a touch.
    tap(close);
    frame();
    EXPECT_EQ(loginPanel(), nullptr);
    EXPECT_EQ(sceneAlert(), nullptr) << "leaving is no failure";
    EXPECT_TRUE(title()->getButtonStart()->isEnabledState());
}

TEST_F(AccountTest, ForgotPasswordFollowsItsResults)
{
    // The reply column has three kinds of value: null for a form that must not be sent, an empty
    // string for a failed transfer, and text for a server answer. The same number means different
    // things by result: 10001 gives a refusal message only beside "result": 0, while a reply
    // without a result counts as unreadable.
    const struct {
        const char* name;
        const char* email;
        const char* reply;  // null: not sent
        const char* key;  // null: nothing shown, the panel stays with its fields
    } cases[] = {
        {"empty e-mail", "", nullptr, "item_hint_116"},
        {"mail sent", "a@b.c", R"({"result": 1, "data": 10004})", "item_hint_111"},
        {"other success", "a@b.c", R"({"result": 1, "data": 0})", nullptr},
        {"10000", "a@b.c", R"({"result": 0, "data": 10000})", "item_hint_110"},
        {"10001", "a@b.c", R"({"result": 0, "data": 10001})", "item_hint_109"},
        {"10002", "a@b.c", R"({"result": 0, "data": 10002})", "item_hint_108"},
        {"other refusal", "a@b.c", R"({"result": 0, "data": 5})", "item_hint_107"},
        {"unreadable", "a@b.c", "garbage", "item_hint_083"},
        {"no result", "a@b.c", R"({"data": 10001})", "item_hint_083"},
        {"transfer failed", "a@b.c", "", "item_hint_082"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enterTitle();
        LoginLayer* login = openLogin();
        ASSERT_NE(login, nullptr) << allLines();
        login->getUsernameField()->setText(c.email);
        tap(login->getButtonFP());
        EXPECT_FALSE(login->getUsernameField()->isVisible());
        // The question comes up in each row, even for an empty e-mail. The address is refused only
        // after the player has agreed, which is why the alert is looked for after the tap below.
        NUIAlertView* question = dynamic_cast<NUIAlertView*>(scene()->getChildByTag(126));
        ASSERT_NE(question, nullptr) << allLines();
        EXPECT_EQ(question->getZOrder(), 126);
        // The null check comes first because a std::string must not be built from a null pointer.
        // An empty reply is sent with status 500, which is how the row for the failed transfer
        // comes about.
        if (c.reply)
            server().handleForm("forgot_password", answer(c.reply, std::string(c.reply).empty() ? 500 : 200));
        tap(viewButton(question, 0));
        deliverReplies();
        server().handleForm("forgot_password", nullptr);
        // An empty list is expected when the row has no reply, so the row with the empty e-mail
        // fails if any form was sent at all.
        EXPECT_EQ(server().formBodies("/account/forgot_password.php"),
            c.reply ? std::vector<std::string> {account::forgotPasswordForm(c.email)}
                    : std::vector<std::string> {});
        NUIAlert* alert = sceneAlert();
        if (!c.key) {
            EXPECT_EQ(alert, nullptr);
            // The pointer itself is compared: the panel has to be the one that was opened, not a
            // new one put in its place. Its overlay must be gone, or the fields would be back but
            // the panel still covered.
            EXPECT_EQ(loginPanel(), login);
            EXPECT_TRUE(fieldsShown({login->getUsernameField(), login->getPasswordField()}));
            EXPECT_EQ(login->getChildByTag(LoginLayer::kOverlayTag), nullptr);
            continue;
        }
        ASSERT_NE(alert, nullptr) << allLines();
        EXPECT_EQ(alert->getLabelText()->getString(), text(c.key));
        if (!c.reply) {
            // Nothing sent; the fields come back with the message's OK.
            EXPECT_EQ(loginPanel(), login);
            tap(alert->getMenuItemButtonOK());
            EXPECT_TRUE(fieldsShown({login->getUsernameField(), login->getPasswordField()}));
        } else {
            // A message after a sent request closes the panel, and that includes the good news of
            // 10004. Only the success with another number, handled above, leaves the panel open.
            EXPECT_EQ(loginPanel(), nullptr);
            EXPECT_TRUE(title()->getButtonStart()->isEnabledState());
        }
    }
}

// Over a phone's on-screen keyboard the panel makes room once, however the
// player goes from field to field (on the desktop it stays: RegisterTest's
// ThePanelsStayPutForTheDesktopsKeyboard).
TEST_F(AccountTest, TheLoginPanelSlidesOnceWhileFieldsAreEdited)
{
    // A local object, so the on-screen keyboard's behaviour is in place before the panel opens and
    // lasts until the test ends.
    vmtest::OnScreenKeyboard keyboard;
    TitleLayer* layer = enterTitle();
    LoginLayer* login = openLogin();
    ASSERT_NE(login, nullptr);
    // Both resting places are noted before any field is edited. Read later, they would already
    // include the step upwards and the comparison would mean nothing.
    const CCPoint panelAt = login->getPosition();
    const CCPoint titleAt = layer->getNodeTitle()->getPosition();
    const float height = director->getWinSize().height;
    login->onTextFieldBeginEditing(login->getUsernameField());
    frames(12);
    // The new field begins before the old one ends, which is the order that could fool a simple
    // flag: the second begin must not raise the panel again, and the late end must not lower it
    // while the password is being edited.
    login->onTextFieldBeginEditing(login->getPasswordField());
    login->onTextFieldEndEditing(login->getUsernameField());
    frames(12);
    // An empty string is the passing answer here.
    EXPECT_EQ(vmtest::raisedForTheKeyboard(login, panelAt), "");
    // The title moves up by an eighth of the scene's height, for example 80 units when the height
    // is 640. Raising twice would give 160 and fail.
    EXPECT_FLOAT_EQ(layer->getNodeTitle()->getPosition().y, titleAt.y + height * 0.125f);
    // With this no field is left in editing, so now both have to come down to exactly where they
    // started.
    login->onTextFieldEndEditing(login->getPasswordField());
    frames(12);
    EXPECT_TRUE(login->getPosition().equals(panelAt));
    EXPECT_TRUE(layer->getNodeTitle()->getPosition().equals(titleAt));
}

TEST_F(AccountTest, RegisterButtonOpensTheRegisterPanel)
{
    enterTitle();
    LoginLayer* login = openLogin();
    ASSERT_NE(login, nullptr);
    server().handleForm("can_visitor", answer(R"({"result": 0})"));
    login->onButtonRegister(nullptr);
    // The overlay for the visitor check lies at z 1, unlike the one at 128 that a login puts up
    // under the same tag.
    EXPECT_EQ(login->getChildByTag(LoginLayer::kOverlayTag)->getZOrder(), 1);
    deliverReplies();
    server().handleForm("can_visitor", nullptr);
    EXPECT_EQ(loginPanel(), nullptr);
    CCNode* panel = scene()->getChildByTag(125);
    ASSERT_NE(dynamic_cast<RegisterLayer*>(panel), nullptr) << allLines();
    EXPECT_EQ(panel->getZOrder(), 125);
    // The register panel depends on this stored answer, so the reply has to be kept. The second
    // check makes sure the 0 is a number from the reply and not the fallback for a missing one.
    EXPECT_EQ(data()->_accountInfo["result"].intOrZero(), 0);
    EXPECT_TRUE(data()->_accountInfo["result"].holdsInt());
}

TEST_F(AccountTest, TheLoginReplyVariantsDifferOnlyWhereTheyShould)
{
    // The separator expected in the prompts of the login style and of the title. The login panel's
    // own prompt uses a plain comma.
    const char* const full = "\xEF\xBC\x8C";
    // Each row isolates one difference. The same "garbage" gives item_hint_083 for the login style
    // but item_hint_082 for the title. Version 1.2 prompts in the login style, although the login
    // panel stays silent about it with the app at 1.2.3.
    const struct {
        const char* name;
        LoginReplyVariant variant;
        bool visitor;
        const char* body;  // null: the transfer failed
        // The list's place depends on the variant and the reply: the title puts it at z 1 and tag
        // 1 when there is no upgrade, but at 2 and 2 when the optional prompt comes with it. The
        // login style uses 2 and 2 in both cases.
        int listZ;  // -1: no server list
        int listTag;
        const char* key;  // the one-button message, or null
        const char* separator;  // the optional prompt's, or null
        int promptZ;
    } cases[] = {
        {"style, same version, visitor", LoginReplyVariant::LoginStyle, true,
            R"({"result": 1, "data": {"client_upgrade": {"current_version": "1.2.3"}}})", 2, 2, nullptr,
            nullptr, 0},
        {"style, older server version prompts", LoginReplyVariant::LoginStyle, false,
            R"({"result": 1, "data": {"client_upgrade": {"current_version": "1.2"}}})", 2, 2, nullptr, full,
            127},
        {"style, unreadable", LoginReplyVariant::LoginStyle, false, "garbage", -1, 0, "item_hint_083",
            nullptr, 0},
        {"title, no upgrade", LoginReplyVariant::Title, false, R"({"result": 1})", 1, 1, nullptr, nullptr, 0},
        {"title, optional upgrade", LoginReplyVariant::Title, false,
            R"({"result": 1, "data": {"client_upgrade": {"current_version": "1.4"}}})", 2, 2, nullptr, full,
            2},
        {"title, unreadable", LoginReplyVariant::Title, false, "garbage", -1, 0, "item_hint_082", nullptr, 0},
        {"title, refused", LoginReplyVariant::Title, false, R"({"result": 3})", -1, 0, "item_hint_086",
            nullptr, 0},
        {"panel, wrong password", LoginReplyVariant::LoginPanel, false, R"({"result": 0, "data": 1})", -1, 0,
            "item_hint_086", nullptr, 0},
        {"style, refused with another code", LoginReplyVariant::LoginStyle, false,
            R"({"result": 0, "data": 77})", -1, 0, "item_hint_086", nullptr, 0},
        // A refusal of the server's own table says its own cause.
        {"panel, too many failed logins", LoginReplyVariant::LoginPanel, false,
            R"({"result": 0, "data": 1007})", -1, 0, "sys_error1007", nullptr, 0},
        {"style, too many accounts made", LoginReplyVariant::LoginStyle, true,
            R"({"result": 0, "data": 1006})", -1, 0, "sys_error1006", nullptr, 0},
        {"panel, transfer failed", LoginReplyVariant::LoginPanel, false, nullptr, -1, 0, "item_hint_082",
            nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DatModule::purgeSharedDatModule();
        TitleLayer* layer = enterTitle();
        ASSERT_NE(layer, nullptr) << allLines();
        CCNode* handler = layer;
        // The title handles its own replies and has to survive them. The other variants close the
        // panel they are given, and a bare layer is enough to show that; it is placed at z 1 and
        // tag 1, where the login panel would stand.
        if (c.variant != LoginReplyVariant::Title) {
            handler = CCLayer::create();
            scene()->addChild(handler, 1, 1);
        }
        // The request is created with one reference belonging to this test, which gives it up as
        // soon as the response has been built around it. The response in turn is released only
        // after the reply has been handled.
        CCHttpRequest* request = new CCHttpRequest();
        CCHttpResponse* response = new CCHttpResponse(request);
        request->release();
        response->setSucceeded(c.body != nullptr);
        // A null body stands for a failed transfer and leaves the response empty. Otherwise the
        // text is copied without its closing zero, so the reader has to go by the length, as with
        // a real reply.
        if (c.body)
            response->getBody()->assign(c.body, c.body + std::strlen(c.body));
        handleLoginReply(response, c.variant, handler, c.visitor);
        response->release();

        // Read before another frame runs: create() leaves the layer to the autorelease pool, so it
        // can still be asked for its parent after it has been taken off the scene.
        if (c.variant != LoginReplyVariant::Title)
            EXPECT_EQ(handler->getParent(), nullptr) << "the panel closes";
        CCNode* list = nullptr;
        CCNode* prompt = nullptr;
        // The list and the prompt are told apart by type, since their tags change from variant to
        // variant. findAll() also goes down into nested nodes, so those that do not stand directly
        // on the scene are passed over.
        for (CCNode* child : vmtest::findAll<CCNode>(scene())) {
            if (child->getParent() != scene())
                continue;
            if (dynamic_cast<NUIAlertView*>(child))
                prompt = child;
            else if (dynamic_cast<ServerListLayer*>(child))
                list = child;
        }
        if (c.listZ < 0) {
            EXPECT_EQ(list, nullptr);
        } else {
            ASSERT_NE(list, nullptr) << allLines();
            EXPECT_EQ(list->getZOrder(), c.listZ);
            EXPECT_EQ(list->getTag(), c.listTag);
            // The flag comes from the argument given to handleLoginReply(), not from the reply,
            // and is checked only where the login succeeded.
            EXPECT_EQ(data()->_accountInfo["is_visitor"].boolOrFalse(), c.visitor);
        }
        if (c.key) {
            ASSERT_NE(sceneAlert(), nullptr) << allLines();
            EXPECT_EQ(sceneAlert()->getLabelText()->getString(), text(c.key));
            // Whichever way the player tried to log in, a message must leave the title ready for
            // another attempt.
            EXPECT_TRUE(layer->getButtonStart()->isEnabledState());
        }
        // Checks both directions at once: a row with a separator needs a prompt, and a row without
        // one must not get it.
        EXPECT_EQ(prompt != nullptr, c.separator != nullptr);
        if (prompt && c.separator) {
            EXPECT_EQ(prompt->getZOrder(), c.promptZ);
            EXPECT_NE(vmtest::labelsText(prompt).find(c.separator), std::string::npos)
                << vmtest::labelsText(prompt);
        }
    }
}

// The register panel as the login panel opens it, with `status` as the
// last visitor check's answer.
class RegisterTest : public AccountTest {
protected:
    // Puts the panel up without passing through the login panel, so a test can choose the visitor
    // check's answer. With "data": 1 confirming first asks about binding the visitor account, with
    // "data": 0 it registers directly, and "null" stands for no answer. Returns null when the
    // layout does not yield a RegisterLayer.
    RegisterLayer* openRegister(const char* status)
    {
        enterTitle();
        // Set once the title stands and before the panel is loaded, so the panel finds the wanted
        // answer from its first moment.
        data()->_accountInfo = JsonValue::parseString(status);
        CCNode* panel =
            loadCCBPanel("menu_register.ccbi", title(), CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
        RegisterLayer* layer = dynamic_cast<RegisterLayer*>(panel);
        if (!layer)
            return nullptr;
        // The panel is centred before it joins the scene, and goes under the same tag and z of 125
        // that the login panel's register button uses. registerPanel() relies on that tag.
        centerPanel(layer);
        scene()->addChild(layer, 125, 125);
        frame();
        return layer;
    }
    RegisterLayer* registerPanel() const { return dynamic_cast<RegisterLayer*>(scene()->getChildByTag(125)); }
    // Enters the values through the keyboard, field by field, so the editing callbacks run too.
    // Tests that only need the values there call setText() instead.
    void fill(RegisterLayer* panel, const char* email, const char* password, const char* confirmation)
    {
        typeInto(panel->getUsernameField(), email);
        typeInto(panel->getPasswordField(), password);
        typeInto(panel->getConfirmField(), confirmation);
    }
    static bool shown(RegisterLayer* panel)
    {
        return fieldsShown({panel->getUsernameField(), panel->getPasswordField(), panel->getConfirmField()});
    }
};

TEST_F(RegisterTest, LocalRulesStopInTheirOrderAndSendNothing)
{
    RegisterLayer* panel = openRegister(R"({"result": 1, "data": 0})");
    ASSERT_NE(panel, nullptr) << allLines();
    // The rows also fix the order of the checks. With everything empty the e-mail is missing as
    // well, yet item_hint_091 must win over item_hint_092. The last pair differs only in its
    // capitals, so the comparison of the passwords has to respect case.
    const struct {
        const char* email;
        const char* password;
        const char* confirmation;
        const char* key;
    } cases[] = {
        {"", "", "", "item_hint_091"},
        {"", "pw1234", "pw1234", "item_hint_092"},
        {"a@b.c", "pw1234", "PW1234", "item_hint_093"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        panel->getUsernameField()->setText(c.email);
        panel->getPasswordField()->setText(c.password);
        panel->getConfirmField()->setText(c.confirmation);
        panel->onButtonConfirm(nullptr);
        // These local refusals stand on the panel itself, whereas the messages that follow a
        // server's reply stand on the scene.
        NUIAlert* alert = dynamic_cast<NUIAlert*>(panel->getChildByTag(127));
        ASSERT_NE(alert, nullptr) << allLines();
        EXPECT_EQ(alert->getZOrder(), 127);
        EXPECT_EQ(alert->getLabelText()->getString(), text(c.key));
        EXPECT_FALSE(shown(panel));
        // OK has to remove the message and bring the fields back. The next row uses the same
        // panel, so a message left behind would be found there in place of the new one.
        tap(alert->getMenuItemButtonOK());
        EXPECT_TRUE(shown(panel));
        EXPECT_EQ(panel->getChildByTag(127), nullptr);
    }
    // Delivers whatever may be waiting before counting. Without it a form sent by mistake could
    // still be on its way and the empty list would prove nothing.
    deliverReplies();
    EXPECT_TRUE(server().formBodies("/account/register.php").empty());
}

TEST_F(RegisterTest, AVisitorAccountIsBoundOnlyWhenThePlayerSaysSo)
{
    // Both answers register the account. The choice only decides whether the form carries bind=1,
    // so cancelling the question does not cancel the registration.
    for (const bool bind : {true, false}) {
        SCOPED_TRACE(bind ? "OK" : "cancel");
        RegisterLayer* panel = openRegister(R"({"result": 1, "data": 1})");
        ASSERT_NE(panel, nullptr) << allLines();
        fill(panel, "a@b.c", "pw1234", "pw1234");
        server().handleForm("register", answer(R"({"result": 1})"));
        panel->onButtonConfirm(nullptr);
        // The question is on the scene under tag 127 before anything is sent, and the fields stay
        // hidden while it is open.
        NUIAlertView* question = dynamic_cast<NUIAlertView*>(scene()->getChildByTag(127));
        ASSERT_NE(question, nullptr) << allLines();
        EXPECT_FALSE(shown(panel));
        EXPECT_NE(vmtest::labelsText(question).find(text("item_hint_118")), std::string::npos);
        // Button 0 agrees to the binding and button 1 declines. After either one the loading
        // overlay must appear on the panel at once.
        tap(viewButton(question, bind ? 0 : 1));
        EXPECT_NE(dynamic_cast<LoadingLayer*>(panel->getChildByTag(1)), nullptr);
        deliverReplies();
        server().handleForm("register", nullptr);
        EXPECT_EQ(server().formBodies("/account/register.php"),
            std::vector<std::string> {account::registerForm("a@b.c", "pw1234", bind)});
        // The registration succeeded and opened the login panel under tag 1. It is taken away
        // before the next round.
        scene()->removeChildByTag(1, true);
    }
}

TEST_F(RegisterTest, ASuccessStoresTheNameInLowerCaseAndOpensTheLoginPanel)
{
    RegisterLayer* panel = openRegister(R"({"result": 1, "data": 0})");
    ASSERT_NE(panel, nullptr) << allLines();
    fill(panel, "Foo@Bar.COM", "pw1234", "pw1234");
    panel->onButtonConfirm(nullptr);  // the server's own answer: a new account
    deliverReplies();
    EXPECT_EQ(server().formBodies("/account/register.php"),
        std::vector<std::string> {account::registerForm("Foo@Bar.COM", "pw1234", false)});
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    EXPECT_EQ(defaults->getStringForKey("username", "-"), "foo@bar.com");
    EXPECT_EQ(defaults->getStringForKey("password", "-"), "pw1234");
    EXPECT_EQ(registerPanel(), nullptr);
    // The login panel takes both values from the device's storage, so the name appears in lower
    // case and the password is already filled in.
    LoginLayer* login = loginPanel();
    ASSERT_NE(login, nullptr) << allLines();
    EXPECT_EQ(login->getZOrder(), 1);
    EXPECT_STREQ(login->getUsernameField()->getText(), "foo@bar.com");
    EXPECT_STREQ(login->getPasswordField()->getText(), "pw1234");
}

TEST_F(RegisterTest, RepliesThatFailFollowTheirTable)
{
    const struct {
        const char* name;
        const char* reply;
        int status;
        const char* key;
        // A refusal the server has put into words keeps the panel, so the player can correct the
        // entry. A reply that cannot be read, or none at all, leads back to the title.
        bool stays;
    } cases[] = {
        {"data 0", R"({"result": 0, "data": 0})", 200, "item_hint_085", true},
        {"data 4", R"({"result": 0, "data": 4})", 200, "item_hint_089", true},
        {"data 7", R"({"result": 0, "data": 7})", 200, "item_hint_090", true},
        {"too many accounts made", R"({"result": 0, "data": 1006})", 200, "sys_error1006", true},
        {"unreadable", "garbage", 200, "item_hint_083", false},
        {"transfer failed", "", 500, "item_hint_082", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterLayer* panel = openRegister(R"({"result": 1, "data": 0})");
        ASSERT_NE(panel, nullptr) << allLines();
        panel->getUsernameField()->setText("a@b.c");
        panel->getPasswordField()->setText("pw1234");
        panel->getConfirmField()->setText("pw1234");
        server().handleForm("register", answer(c.reply, c.status));
        panel->onButtonConfirm(nullptr);
        deliverReplies();
        server().handleForm("register", nullptr);
        NUIAlert* alert = sceneAlert();
        ASSERT_NE(alert, nullptr) << allLines();
        EXPECT_EQ(alert->getLabelText()->getString(), text(c.key));
        if (!c.stays) {
            EXPECT_EQ(registerPanel(), nullptr);
            EXPECT_TRUE(title()->getButtonStart()->isEnabledState());
            continue;
        }
        // The same panel object has to remain, not a fresh one, because the player's entries live
        // in its fields.
        ASSERT_EQ(registerPanel(), panel);
        EXPECT_EQ(panel->getChildByTag(1), nullptr) << "the overlay is gone";
        // Although the request is over, the fields wait for the message's OK. Showing them earlier
        // would be caught here, and losing what was typed is caught by the last check.
        EXPECT_FALSE(shown(panel));
        tap(alert->getMenuItemButtonOK());
        EXPECT_TRUE(shown(panel));
        EXPECT_STREQ(panel->getUsernameField()->getText(), "a@b.c");
    }
}

// Over a phone's on-screen keyboard: one step up while any field is edited.
TEST_F(RegisterTest, ThePanelAndTheTitleComeBackToRestAfterAnyRunOfFields)
{
    // The three ways an editing run can end: the keyboard is dismissed on the panel, confirming is
    // refused locally, or the registration goes through and the panel closes.
    enum class Ending { TapOutside, Confirm, Register };
    const struct {
        const char* name;
        // The orders include going back to an earlier field, as in 2, 0, 2, 1, and tapping the
        // field that already has the keyboard, as in 0, 0. Counting begins and ends naively would
        // go wrong on such runs.
        std::vector<int> fields;  // 0 e-mail, 1 password, 2 again: tapped in this order
        Ending ending;
    } cases[] = {
        {"e-mail", {0}, Ending::TapOutside},
        {"e-mail, password, again", {0, 1, 2}, Ending::TapOutside},
        {"again, e-mail, again, password", {2, 0, 2, 1}, Ending::TapOutside},
        {"e-mail twice", {0, 0}, Ending::TapOutside},
        {"password, e-mail, then confirm refused", {1, 0}, Ending::Confirm},
        {"e-mail, password, again, then registered", {0, 1, 2}, Ending::Register},
    };
    vmtest::OnScreenKeyboard keyboard;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegisterLayer* panel = openRegister(R"({"result": 1, "data": 0})");
        ASSERT_NE(panel, nullptr) << allLines();
        CCNode* titleNode = title()->getNodeTitle();
        ASSERT_NE(titleNode, nullptr);
        // Taken before the first tap, once for the whole run, so that steps adding up from field
        // to field would show.
        const CCPoint rest = panel->getPosition();
        const CCPoint titleRest = titleNode->getPosition();
        const float height = director->getWinSize().height;
        HGNativeTextField* const fields[] = {
            panel->getUsernameField(), panel->getPasswordField(), panel->getConfirmField()};
        for (int index : c.fields) {
            // The place is read again for each tap, because the panel has moved up after the first
            // one and the fields with it.
            const CCRect rect = fields[index]->getNativeField()->getSceneRect();
            tap(CCPoint(rect.getMidX(), rect.getMidY()));
            ASSERT_TRUE(fields[index]->getNativeField()->isFirstResponder()) << index;
            frames(8);
            EXPECT_EQ(vmtest::raisedForTheKeyboard(panel, rest), "") << "one step up, whatever the field";
            // The same height is expected after each field of the run: after three fields the
            // title is still up by one eighth, not three.
            EXPECT_FLOAT_EQ(titleNode->getPosition().y, titleRest.y + height * 0.125f);
        }
        switch (c.ending) {
        case Ending::TapOutside: {
            // The panel's frame takes the keyboard away: a corner of it, away from every field.
            CCMenuItemImage* frameItem = vmtest::findAll<CCMenuItemImage>(panel).front();
            tap(frameItem->convertToWorldSpace(CCPoint(10, 10)));
            break;
        }
        case Ending::Confirm:
            // The refusal leaves the panel open with its message, so this ending shows that
            // confirming gives up the keyboard as well and brings the panel down.
            panel->onButtonConfirm(nullptr);  // empty fields: refused on the panel
            break;
        case Ending::Register:
            // Valid values are put in directly, so the keyboard still belongs to the last field
            // tapped when the form is confirmed.
            fields[0]->setText("a@b.c");
            fields[1]->setText("pw1234");
            fields[2]->setText("pw1234");
            panel->onButtonConfirm(nullptr);
            deliverReplies();
            EXPECT_EQ(registerPanel(), nullptr) << allLines();
            break;
        }
        frames(8);
        // After a registration the panel has been removed and its pointer must not be used. The
        // title outlives all three endings, so its position is checked in each of them.
        if (c.ending != Ending::Register) {
            EXPECT_TRUE(panel->getPosition().equals(rest)) << panel->getPosition().y << " at rest " << rest.y;
        }
        EXPECT_TRUE(titleNode->getPosition().equals(titleRest))
            << titleNode->getPosition().y << " at rest " << titleRest.y;
    }
}

// The desktop's keyboard covers none of the window: a field that takes it
// leaves the panel and the title where the player sees them, and a click
// on the next field, where it showed before, reaches that field.
TEST_F(RegisterTest, ThePanelsStayPutForTheDesktopsKeyboard)
{
    // Each row pairs a way to open a panel with a way to list its fields. Both work on the shared
    // base type, so one loop can serve the login and the register panel.
    const struct {
        const char* name;
        std::function<AccountFormLayer*()> open;
        std::function<std::vector<HGNativeTextField*>(AccountFormLayer*)> fields;
    } cases[] = {
        {"log in",
            [this]() -> AccountFormLayer* {
                enterTitle();
                return openLogin();
            },
            [](AccountFormLayer* panel) {
                return std::vector<HGNativeTextField*> {panel->getUsernameField(), panel->getPasswordField()};
            }},
        {"register", [this]() -> AccountFormLayer* { return openRegister(R"({"result": 1, "data": 0})"); },
            [](AccountFormLayer* panel) {
                // The cast is unchecked and holds only because this row's open function returns a
                // RegisterLayer. The two functions of a row must be kept together.
                auto* form = static_cast<RegisterLayer*>(panel);
                return std::vector<HGNativeTextField*> {
                    form->getUsernameField(), form->getPasswordField(), form->getConfirmField()};
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AccountFormLayer* panel = c.open();
        ASSERT_NE(panel, nullptr) << allLines();
        const std::vector<HGNativeTextField*> fields = c.fields(panel);
        CCNode* titleNode = title()->getNodeTitle();
        ASSERT_NE(titleNode, nullptr);
        const CCPoint rest = panel->getPosition();
        const CCPoint titleRest = titleNode->getPosition();
        // The places are collected before the first click and not updated. If a panel slid when a
        // field took the keyboard, the next click would miss its field and the loop below would
        // notice.
        std::vector<CCPoint> places;
        for (HGNativeTextField* field : fields)
            places.push_back(centre(field));
        for (size_t i = 0; i < fields.size(); ++i) {
            SCOPED_TRACE("field " + std::to_string(i));
            tapThroughWindow(places[i]);
            ASSERT_TRUE(fields[i]->getNativeField()->isFirstResponder())
                << "the click where the field showed";
            // Long enough for a slide to show, since TheLoginPanelSlidesOnceWhileFieldsAreEdited
            // lets one finish in as many frames. Checking at once could miss a movement that had
            // only begun.
            frames(12);
            EXPECT_TRUE(panel->getPosition().equals(rest)) << panel->getPosition().y << " at rest " << rest.y;
            EXPECT_TRUE(titleNode->getPosition().equals(titleRest));
            EXPECT_TRUE(centre(fields[i]).equals(places[i]));
        }
        // Giving the keyboard back must not move anything either: a panel that was never raised
        // may not be lowered below its resting place.
        fields.back()->closeKeyboard();
        frames(12);
        EXPECT_TRUE(panel->getPosition().equals(rest));
    }
}

// The cancel button and the back key (Escape presses the cancel of a panel
// without a close button) alike.
TEST_F(RegisterTest, CancelGoesBackToTheLoginPanel)
{
    // Both ways out go through the same checks. The first calls the handler itself, the second
    // sends the key through the dispatcher and so depends on the open panel listening for it.
    const std::pair<const char*, std::function<void(RegisterLayer*)>> cases[] = {
        {"the cancel button", [](RegisterLayer* panel) { panel->onButtonCancel(nullptr); }},
        {"the back key",
            [](RegisterLayer*) {
                CCDirector::sharedDirector()->getKeypadDispatcher()->dispatchKeypadMSG(kTypeBackClicked);
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        // The stored visitor answer is null here, so going back has to work without one.
        RegisterLayer* panel = openRegister("null");
        ASSERT_NE(panel, nullptr) << allLines();
        c.second(panel);
        frame();
        EXPECT_EQ(registerPanel(), nullptr);
        // The login panel was not open before, since openRegister() skips it. Finding it here
        // shows that cancelling opened it, in its usual place at z 1 and tag 1.
        ASSERT_NE(loginPanel(), nullptr);
        EXPECT_EQ(loginPanel()->getZOrder(), 1);
        deliverReplies();
        EXPECT_TRUE(server().formBodies("/account/register.php").empty());
        // Removed at the end of each round, or the second round could find the first one's login
        // panel and pass without the back key having done anything.
        loginPanel()->removeFromParentAndCleanup(true);
    }
}

}  // namespace
