// The title screen as the game runs it: its layout, timelines, overlay,
// alerts and pictures from the game's generated content, its requests
// answered by the development server in-process, frames stepped by hand.
// The device is version "1.0.3", device id "D-1", machine "x86_64",
// advertising id "0f"; the route configuration names the server and the
// third-platform id "77".
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/CCScriptSupport.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "game/city/hud/CityHud.h"
#include "game/flow/account/LoginLayer.h"
#include "game/flow/account/LoginStyleLayer.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/flow/boot/TitleScene.h"
#include "game/flow/flow_test.h"
#include "game/flow/options/OptionsLayer.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/RouterConfig.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/device/desktop/DesktopSystem.h"
#include "game/foundation/device/desktop/DesktopUrlOpener.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "support/panel_kit.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

namespace fs = std::filesystem;

// The whole body is compared, so the order of the fields counts too. Hyphens and underscores are
// expected escaped: "D-1" becomes "D%2D1" and "x86_64" becomes "x86%5F64".
const char kInstallBody[] = "mac=D%2D1&idfa=0f&machine=x86%5F64&from_third_platform=77";

// Frames of 1/60 s.
int framesFor(double seconds)
{
    // Adding 0.5 rounds to the nearest frame before the cast cuts the fraction, so a product a
    // hair below a whole number does not lose a frame. 1.45 s gives 87.
    return static_cast<int>(seconds * 60.0 + 0.5);
}

using flowtest::answer;

class TitleTest : public flowtest::FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        // An ASSERT that failed in the base SetUp has only left that function; the rest here needs
        // what it sets up.
        if (HasFatalFailure())
            return;
        identifyDevice();
        DesktopSystem::setAppVersion("1.0.3");
        // With the hand-off switched off, the addresses the game opens are read back through
        // openedUrls().
        DesktopUrlOpener::setHandOff(false);
        DesktopUrlOpener::clearOpenedUrls();
        writeRouter(routerScript());
    }
    void TearDown() override
    {
        // The base takes down the stage first. What follows are settings of the whole process,
        // which would otherwise carry over into the next test.
        FlowTest::TearDown();
        DesktopSystem::setAppVersion("");
        DesktopSystem::setMachineName("");
        // The test without network sets this to 0.
        DesktopSystem::setReachability(1);
        DesktopUrlOpener::clearOpenedUrls();
        DesktopUrlOpener::setHandOff(true);
        unsetenv("VM_SERVER_URL");
    }

    // A new title scene on the stage, as the restart and the splash bring it.
    TitleScene* enter()
    {
        TitleScene* scene = TitleScene::create();
        // An ASSERT cannot be used here, because it returns without a value and this function
        // returns the scene.
        EXPECT_NE(scene, nullptr);
        // The director needs a running scene before one can be replaced, so the first title of a
        // test is started with runWithScene().
        if (director->getRunningScene())
            director->replaceScene(scene);
        else
            director->runWithScene(scene);
        // The director switches scenes on a frame; until then scene() would not find the new
        // title.
        frame();
        return scene;
    }
    // The title on stage with its configuration answered and its buttons
    // back after the opening timeline.
    TitleLayer* enterAndWait()
    {
        enter();
        deliverReplies();
        // 162 frames cover the opening timeline of 2 s and the 0.5 s in which the buttons fade in.
        // The result is null when no title came up, so callers check it.
        frames(framesFor(2.7));
        return layer();
    }
    // Null while a transition or the reload scene is running, since neither is a TitleScene.
    TitleScene* scene() const { return dynamic_cast<TitleScene*>(director->getRunningScene()); }
    TitleLayer* layer() const
    {
        // Looked up on each call, so after a change of scene it gives the new title's layer and
        // not a stale pointer.
        return scene() ? dynamic_cast<TitleLayer*>(scene()->getChildByTag(TitleScene::kTitleLayerTag))
                       : nullptr;
    }

    // The text of the panel's first label that names a layout file: which
    // stand-in was opened.
    static std::string fileShownBy(CCNode* panel)
    {
        for (CCLabelTTF* label : vmtest::findAll<CCLabelTTF>(panel)) {
            const std::string text = label->getString();
            if (text.find(".ccbi") != std::string::npos)
                return text;
        }
        return "";
    }
};

// What each child of `parent` under `tag` is, with its z order.
struct Child {
    CCNode* node = nullptr;
    // Stays -1 when no node was found, a value none of the checks expects.
    int zOrder = -1;
};
Child childOf(CCNode* parent, int tag)
{
    Child child;
    // A null parent is accepted, so a title that failed to appear shows up as a failed check on
    // the child and not as a crash.
    child.node = parent ? parent->getChildByTag(tag) : nullptr;
    if (child.node)
        child.zOrder = child.node->getZOrder();
    return child;
}

TEST_F(TitleTest, EnteringAsksForTheConfigurationUnderTheOverlayAndCountsTheInstall)
{
    // Lowered first, so that finding all four raised after enter() proves the title raised them.
    CityHud::showBoardOnEnter = CityHud::showFlipCardsOnEnter = CityHud::openPushRewardOnEnter =
        CityHud::openUserInfoOnEnter = false;
    enter();
    ASSERT_NE(layer(), nullptr) << allLines();
    // Read before deliverReplies(), while the request for the configuration is still open.
    const Child overlay = childOf(layer(), LoadingLayer::kLoadingOverlayTag);
    EXPECT_NE(dynamic_cast<LoadingLayer*>(overlay.node), nullptr);
    EXPECT_EQ(overlay.zOrder, 1);
    // The city's once-per-login dialogs will show again.
    EXPECT_TRUE(CityHud::showBoardOnEnter && CityHud::showFlipCardsOnEnter &&
        CityHud::openPushRewardOnEnter && CityHud::openUserInfoOnEnter);
    EXPECT_STREQ(layer()->getLabelVersion()->getString(), "1.0.3");

    deliverReplies();
    EXPECT_EQ(server().formBodies("/router.php"), std::vector<std::string> {"ver=1%2E0%2E3"});
    EXPECT_EQ(data()->_routerConfig["url"].stringOrEmpty(), server().baseUrl() + "/account");
    // The path starts with "/account" because the install is counted at the address the
    // configuration has just delivered, not at the router's own.
    EXPECT_EQ(server().formBodies("/account/count_install.php"), std::vector<std::string> {kInstallBody});
    EXPECT_EQ(layer()->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    EXPECT_EQ(scene()->getChildByTag(TitleLayer::kPanelTag), nullptr);
    EXPECT_EQ(scene()->getChildByTag(TitleLayer::kAlertTag), nullptr);
}

TEST_F(TitleTest, EachConfigurationReplyGivesItsAlertAndOkAsksAgain)
{
    const struct {
        const char* name;
        devserver::Fault fault;  // for the first request only
        const char* reply;  // the server's own when null
        // Also the tag the alert is found under on the scene. A reply that did not arrive or could
        // not be parsed gives 1; a parsed reply whose result is not the number 1 gives 127, and
        // that includes the text "1".
        int zOrder;  // 0: no alert
    } cases[] = {
        {"transfer failed", devserver::Fault::Http500, nullptr, 1},
        {"body not JSON", devserver::Fault::Garbage, nullptr, 1},
        {"result 0", devserver::Fault::None, R"({"result": 0, "data": {"url": "x"}})", 127},
        {"result missing", devserver::Fault::NoResult, nullptr, 127},
        {"result as text", devserver::Fault::None, R"({"result": "1", "data": {"url": "x"}})", 127},
        {"result 1", devserver::Fault::None, nullptr, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A kept configuration would stop the title from asking at all, so each case begins
        // without one.
        DatModule::purgeSharedDatModule();
        server().forgetRequests();
        // The fault is set for one request. The retry after OK must meet a working server.
        if (c.fault != devserver::Fault::None)
            ASSERT_TRUE(server().server().setFault("config", c.fault, 1));
        if (c.reply)
            server().handleForm("config", answer(c.reply));
        enter();
        deliverReplies();
        // The canned reply is withdrawn before OK is tapped, so the second request gets the
        // server's own answer.
        server().handleForm("config", nullptr);

        const Child alert = childOf(scene(), c.zOrder == 1 ? 1 : 127);
        if (c.zOrder == 0) {
            EXPECT_EQ(alert.node, nullptr);
            // A good configuration is followed by exactly one install count, and this case has no
            // alert to tap.
            EXPECT_EQ(server().formBodies("/count_install.php").size(), 1u);
            continue;
        }
        NUIAlert* box = dynamic_cast<NUIAlert*>(alert.node);
        ASSERT_NE(box, nullptr) << allLines();
        EXPECT_EQ(alert.zOrder, c.zOrder);
        EXPECT_EQ(box->getLabelText()->getString(), getLocalizedString("item_hint_061"));
        // Guards the comparison above it: a missing key could otherwise let two empty strings
        // match.
        EXPECT_FALSE(getLocalizedString("item_hint_061").empty());
        EXPECT_EQ(box->getLabelButtonOKText()->getString(), getLocalizedString("globe_accpect"));
        // Placed so that its design rectangle fills the 960 × 640 window.
        EXPECT_TRUE(box->getPosition().equals(CCPoint(0, 0)));
        // A refused reply must not be kept, or the title would take the configuration as known and
        // OK would have nothing to ask for.
        EXPECT_TRUE(data()->_routerConfig.holdsNull());
        EXPECT_EQ(layer()->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
        EXPECT_TRUE(server().formBodies("/count_install.php").empty());

        // OK asks again, under the overlay, and this time the server answers.
        tap(box->getMenuItemButtonOK());
        EXPECT_NE(layer()->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
        deliverReplies();
        // The failed request and the repeated one; forgetRequests() at the top of the loop keeps
        // the count to this case.
        EXPECT_EQ(server().formBodies("/router.php").size(), 2u);
        EXPECT_FALSE(data()->_routerConfig.holdsNull());
        EXPECT_EQ(server().formBodies("/count_install.php").size(), 1u);
        EXPECT_EQ(scene()->getChildByTag(c.zOrder), nullptr);
    }
}

TEST_F(TitleTest, WithoutNetworkTheAlertSitsOnTheLayerAndNothingIsSent)
{
    // Set before the title enters, because entering is what starts the request.
    DesktopSystem::setReachability(0);
    enter();
    // Here the alert is a child of the layer; the alerts for failed replies are children of the
    // scene.
    const Child alert = childOf(layer(), TitleLayer::kAlertTag);
    NUIAlert* box = dynamic_cast<NUIAlert*>(alert.node);
    ASSERT_NE(box, nullptr) << allLines();
    EXPECT_EQ(alert.zOrder, 127);
    EXPECT_EQ(box->getLabelText()->getString(), getLocalizedString("item_hint_061"));
    EXPECT_EQ(layer()->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    // Checked before any replies are delivered: no request was even queued, which an empty server
    // log alone would not show.
    EXPECT_EQ(CCHttpClient::pendingCount(), 0u);
    // Without the configuration a start has no account server to ask: it
    // waits, and nothing is posted to an address without its server.
    layer()->onStartClicked(nullptr, 0);
    EXPECT_EQ(CCHttpClient::pendingCount(), 0u);
    EXPECT_EQ(layer()->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    deliverReplies();
    EXPECT_TRUE(server().formPosts().empty());

    // Back online, OK asks.
    DesktopSystem::setReachability(1);
    tap(box->getMenuItemButtonOK());
    deliverReplies();
    // One request in all, so neither entering offline nor the early start left one behind to be
    // sent later.
    EXPECT_EQ(server().formBodies("/router.php").size(), 1u);
    EXPECT_FALSE(data()->_routerConfig.holdsNull());
    EXPECT_EQ(layer()->getChildByTag(TitleLayer::kAlertTag), nullptr);
}

TEST_F(TitleTest, TheConfigurationIsAskedOncePerDataModule)
{
    // The configuration lives in the data module and not in the scene, so it outlasts the title
    // that fetched it.
    enter();
    deliverReplies();
    ASSERT_EQ(server().formBodies("/router.php").size(), 1u);

    // Entering again with the answer kept: nothing is sent, no overlay.
    enter();
    EXPECT_EQ(CCHttpClient::pendingCount(), 0u);
    EXPECT_EQ(layer()->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);

    // The restart lets the data module go: the new title asks again and
    // counts the install again.
    director->replaceScene(ReloadScene::create());
    frame();
    // If the reload scene is already running, this is null and the loop below ends at the first
    // title with a layer. If the old title is still up, its address tells it from the new one.
    TitleLayer* old = layer();
    // At most 300 frames. scene() is null during transitions and in the reload scene, so those
    // frames keep the loop going.
    for (int i = 0; i < framesFor(5.0) && !(scene() && layer() != old); ++i)
        frame();
    ASSERT_NE(layer(), nullptr);
    deliverReplies();
    EXPECT_EQ(server().formBodies("/router.php").size(), 2u);
    EXPECT_EQ(
        server().formBodies("/count_install.php"), (std::vector<std::string> {kInstallBody, kInstallBody}));
}

TEST_F(TitleTest, ButtonsWaitForTheOpeningTimelineThenTheHaloPlays)
{
    // The second case starts with two other effects loaded, to show that the title replaces the
    // rows and does not append to them.
    const struct {
        const char* name;
        const char* effectsBefore;
    } cases[] = {
        {"fresh data module", nullptr},
        {"effects table loaded",
            R"({"dict": {"fx_a": 0, "fx_b": 1}, "base": {"base": [
                {"ID": "fx_a", "spr": "anim/a.sprites", "ani": "anim/a.hanims"},
                {"ID": "fx_b", "spr": "anim/b.sprites", "ani": "anim/b.hanims"}]}})"},
    };
    const JsonValue haloRows = JsonValue::parseString(
        R"([{"ID": "fx_halo", "spr": "anim/fx_halo.sprites", "ani": "anim/fx_halo.hanims"}])");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DatModule::purgeSharedDatModule();
        // A new sound module starts with no effect played, so a nonzero id further down can only
        // come from this title's opening sound.
        SndModule::purgeSharedSndModule();
        SndModule::sharedSndModule()->loadSoundTable();
        if (c.effectsBefore)
            data()->_effects = JsonValue::parseString(c.effectsBefore);
        enter();
        TitleLayer* title = layer();
        ASSERT_NE(title, nullptr) << allLines();
        ASSERT_NE(title->getButtonStart(), nullptr);
        ASSERT_NE(title->getButtonOption(), nullptr);

        // Until the opening timeline (2 s) ends: invisible and disabled. The
        // opening sound comes at 1.5 s whatever the timeline does.
        frames(framesFor(1.45));
        EXPECT_EQ(SndModule::sharedSndModule()->getLastEffectId(), 0u);
        frames(framesFor(0.1));
        EXPECT_NE(SndModule::sharedSndModule()->getLastEffectId(), 0u);
        frames(framesFor(0.35));
        for (CCControlButton* button : {title->getButtonStart(), title->getButtonOption()}) {
            EXPECT_EQ(button->getOpacity(), 0);
            EXPECT_FALSE(button->isEnabledState());
        }
        EXPECT_EQ(title->getBgStart()->getOpacity(), 0);

        // Then they and their backdrops fade in over 0.5 s, and the halo
        // plays once in the middle of the screen, the effects table holding
        // the halo alone.
        frames(framesFor(0.2));
        CCHierarchiesSprite* halo =
            dynamic_cast<CCHierarchiesSprite*>(title->getChildByTag(NUIEffectsView::kFirstEffectTag));
        ASSERT_NE(halo, nullptr) << allLines();
        EXPECT_TRUE(halo->getPosition().equals(CCPoint(480, 320)));
        EXPECT_FLOAT_EQ(halo->getScale(), 10.0f);
        EXPECT_EQ(data()->_effects["base"]["base"], haloRows);
        // The dict maps an effect's ID to its index in the rows, and the halo is now row 0.
        EXPECT_EQ(data()->_effects["dict"]["fx_halo"], JsonValue(0));
        // The whole dict is compared only for a fresh module. With a table loaded before, the
        // halo's own entry is what the test fixes.
        if (!c.effectsBefore)
            EXPECT_EQ(data()->_effects["dict"], JsonValue::parseString(R"({"fx_halo": 0})"));
        // At 157 frames, about 2.62 s, the half-second fade that began at 2 s has finished.
        frames(framesFor(0.5));
        for (CCControlButton* button : {title->getButtonStart(), title->getButtonOption()}) {
            EXPECT_EQ(button->getOpacity(), 255);
            EXPECT_TRUE(button->isEnabledState());
        }
        EXPECT_EQ(title->getBgStart()->getOpacity(), 255);
        EXPECT_EQ(title->getBgOption()->getOpacity(), 255);
        frames(framesFor(1.0));
        // The effect removes itself once it has played, so no node stays behind under its tag.
        EXPECT_EQ(title->getChildByTag(NUIEffectsView::kFirstEffectTag), nullptr);
        // The replies are fetched only now: the timeline, the fade and the halo above did not wait
        // for the configuration.
        deliverReplies();
    }
}

TEST_F(TitleTest, StartAsksWhetherAVisitorMayPlayAndOpensALoginMenu)
{
    const struct {
        const char* name;
        devserver::Fault fault;
        const char* reply;  // the server's own when null
        // A value containing ".ccbi" means a menu is expected; otherwise it is the text key of an
        // alert. Only a numeric result leads to a menu. Result 1 with data 0, 1 or none gives the
        // login styles, while data 2 or result 0 gives the plain login.
        const char* opened;  // the menu's file, or the alert's key
    } cases[] = {
        {"new device: result 1, data 0", devserver::Fault::None, nullptr, "menu_login_style.ccbi"},
        {"known visitor: data 1", devserver::Fault::None, R"({"result": 1, "data": 1})",
            "menu_login_style.ccbi"},
        {"data missing counts as 0", devserver::Fault::None, R"({"result": 1})", "menu_login_style.ccbi"},
        {"visitors refused: data 2", devserver::Fault::None, R"({"result": 1, "data": 2})",
            "menu_login.ccbi"},
        {"result 0", devserver::Fault::None, R"({"result": 0, "data": 0})", "menu_login.ccbi"},
        {"result as text", devserver::Fault::None, R"({"result": "1", "data": 0})", "item_hint_083"},
        {"body not JSON", devserver::Fault::Garbage, nullptr, "item_hint_083"},
        {"transfer failed", devserver::Fault::Http500, nullptr, "item_hint_082"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DatModule::purgeSharedDatModule();
        TitleLayer* title = enterAndWait();
        ASSERT_NE(title, nullptr) << allLines();
        // Drops the requests made while entering, so that the visitor question is counted for this
        // case alone.
        server().forgetRequests();
        if (c.fault != devserver::Fault::None)
            ASSERT_TRUE(server().server().setFault("can_visitor", c.fault, 1));
        if (c.reply)
            server().handleForm("can_visitor", answer(c.reply));

        // Start hides and disables both buttons: a second tap does nothing.
        tap(title->getButtonStart());
        EXPECT_FALSE(title->getButtonStart()->isEnabledState());
        EXPECT_FALSE(title->getButtonOption()->isEnabledState());
        const Child overlay = childOf(title, LoadingLayer::kLoadingOverlayTag);
        EXPECT_NE(dynamic_cast<LoadingLayer*>(overlay.node), nullptr);
        EXPECT_EQ(overlay.zOrder, 1);
        // The single body checked further down shows that this second tap sent nothing.
        tap(title->getButtonStart());
        deliverReplies();
        server().handleForm("can_visitor", nullptr);
        // The leading "&" is part of the body as it is sent.
        EXPECT_EQ(server().formBodies("/account/can_visitor.php"), std::vector<std::string> {"&mac=D%2D1"});
        EXPECT_EQ(title->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
        frames(framesFor(0.6));  // "ShowMenuLogin" and the fade-out end
        EXPECT_EQ(title->getButtonStart()->getOpacity(), 0);

        // Login menus and failure alerts are added to the scene, under the same tag, so the code
        // below has to tell them apart by type.
        const Child shown = childOf(scene(), TitleLayer::kPanelTag);
        ASSERT_NE(shown.node, nullptr) << allLines();
        EXPECT_EQ(shown.zOrder, 1);
        const std::string opened = c.opened;
        if (opened.find(".ccbi") != std::string::npos) {
            if (opened == "menu_login.ccbi")
                EXPECT_NE(dynamic_cast<LoginLayer*>(shown.node), nullptr);
            else if (opened == "menu_login_style.ccbi")
                EXPECT_NE(dynamic_cast<LoginStyleLayer*>(shown.node), nullptr);
            else
                EXPECT_EQ(fileShownBy(shown.node), opened);
            // The parsed reply is kept, even when it refuses visitors. Without a canned reply the
            // server's own result is 1.
            EXPECT_EQ(data()->_accountInfo["result"],
                JsonValue::parseString(c.reply ? c.reply : R"({"result": 1})")["result"]);
            scene()->removeChildByTag(TitleLayer::kPanelTag, true);
            continue;
        }
        // A failure's OK brings the buttons back, enabled.
        NUIAlert* box = dynamic_cast<NUIAlert*>(shown.node);
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->getLabelText()->getString(), getLocalizedString(c.opened));
        EXPECT_FALSE(getLocalizedString(c.opened).empty());
        // A failed question leaves no account data behind, unlike the replies that opened a menu.
        EXPECT_TRUE(data()->_accountInfo.holdsNull());
        tap(box->getMenuItemButtonOK());
        // 36 frames, enough for the half-second fade that brings the buttons back.
        frames(framesFor(0.6));
        EXPECT_TRUE(title->getButtonStart()->isEnabledState());
        EXPECT_TRUE(title->getButtonOption()->isEnabledState());
        EXPECT_EQ(title->getButtonStart()->getOpacity(), 255);
        EXPECT_EQ(scene()->getChildByTag(TitleLayer::kPanelTag), nullptr);
    }
}

TEST_F(TitleTest, OptionsOpenOnTheLayerAndHideMenuLoginBringsTheButtonsBack)
{
    TitleLayer* title = enterAndWait();
    ASSERT_NE(title, nullptr) << allLines();
    tap(title->getButtonOption());
    // The options panel is a child of the title layer, while the login panels hang on the scene
    // under the same tag.
    const Child options = childOf(title, TitleLayer::kPanelTag);
    EXPECT_NE(dynamic_cast<OptionsLayer*>(options.node), nullptr) << allLines();
    EXPECT_EQ(options.zOrder, 1);
    EXPECT_FALSE(title->getButtonStart()->isEnabledState());

    // A panel of the login road closing.
    title->removeChildByTag(TitleLayer::kPanelTag, true);
    // Taken before the menu is hidden, to compare with the resting height of 440 that the title
    // node must return to.
    const float titleY = title->getNodeTitle()->getPosition().y;
    title->hideMenuLogin();
    frames(framesFor(0.6));
    EXPECT_TRUE(title->getButtonStart()->isEnabledState());
    EXPECT_EQ(title->getButtonOption()->getOpacity(), 255);
    EXPECT_FLOAT_EQ(title->getNodeTitle()->getPosition().y, 440.0f);
    // The title node may have been moved up for the menu, or not at all, but not below its resting
    // place.
    EXPECT_GE(titleY, 440.0f);
}

TEST_F(TitleTest, RegisteredNamesKeepTheirFirstLoader)
{
    CCNodeLoaderLibrary* shared = CCNodeLoaderLibrary::sharedLoaderLibrary();
    CCLayerLoader* earlier = CCLayerLoader::create();
    // Registered before the title enters. When the title offers its own loader under this name,
    // the first one must stay.
    shared->registerLoader("LoadingLayer", earlier);
    enter();
    EXPECT_EQ(shared->findLoader("LoadingLayer"), earlier);
    for (std::size_t i = 0; i < kTitleLoaderCount; ++i)
        EXPECT_NE(shared->findLoader(kTitleLoaderNames[i]), nullptr) << kTitleLoaderNames[i];
    // The title's own loader lives in the scene's library only.
    EXPECT_EQ(shared->findLoader("TitleLayer"), nullptr);

    // Entering again offers them again; what the library held stays.
    CCNodeLoader* menu = shared->findLoader("HGMenu");
    enter();
    EXPECT_EQ(shared->findLoader("HGMenu"), menu);
    EXPECT_EQ(shared->findLoader("LoadingLayer"), earlier);
    deliverReplies();
}

TEST_F(TitleTest, LayoutAndRouteFaultsLeaveATitleThatCarriesOn)
{
    // Without the version label the rest of the title works.
    JsonValue layout = JsonValue::parseString(description("content/layouts/title/title.json"));
    JsonBox::JsonArray kept;
    // Copies all children but the version label, then puts the shortened list back, so the layout
    // is the shipped one less a single node.
    for (const JsonValue& child : layout["root"]["children"].arrayOrEmpty())
        if (child["member"].stringOrEmpty() != "_labelVersion")
            kept.push_back(child);
    layout["root"]["children"] = JsonValue(kept);
    writePanel("title.ccbi", layout.toCompactString());
    TitleLayer* title = enterAndWait();
    ASSERT_NE(title, nullptr) << allLines();
    // The member stays null, so the title must cope with having nowhere to write the version.
    EXPECT_EQ(title->getLabelVersion(), nullptr);
    EXPECT_TRUE(title->getButtonStart()->isEnabledState());
    EXPECT_FALSE(data()->_routerConfig.holdsNull());

    // A script without "routerURL": the empty address fails like any
    // transfer, and OK asks again.
    DatModule::purgeSharedDatModule();
    // The script engine goes as well as the data module: values set by the first script,
    // "routerURL" among them, could otherwise linger and hide that the new script lacks it.
    CCScriptEngineRegistry::purgeSharedRegistry();
    writeRouter("ProtocolType = \"\"\n");
    server().forgetRequests();
    enter();
    deliverReplies();
    // An empty address ends in the same place as a failed transfer: an alert on the scene under
    // the panel tag.
    NUIAlert* box = dynamic_cast<NUIAlert*>(scene()->getChildByTag(TitleLayer::kPanelTag));
    ASSERT_NE(box, nullptr) << allLines();
    EXPECT_EQ(box->getLabelText()->getString(), getLocalizedString("item_hint_061"));
    EXPECT_TRUE(server().formPosts().empty());
    // One line for each request attempted: the one with the working script and the one with the
    // empty address.
    EXPECT_EQ(countLines("rout_url="), 2u);

    // A title layout that cannot be read: an empty scene.
    fs::remove(dir.file("ccb_sc/title.ccbi"));
    // Created but not run: a layout that fails to load must still give a scene, just one without
    // children.
    TitleScene* empty = TitleScene::create();
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getChildrenCount(), 0u);
}

TEST_F(TitleTest, TheGamesRouteConfigurationNamesTheServerOfTheEnvironment)
{
    // SetUp has already written a router script here, so the copy has to be allowed to overwrite
    // it.
    fs::copy_file(std::string(VM_GAME_CONTENT_DIR) + "/router.lua", dir.file("router.lua"),
        fs::copy_options::overwrite_existing);
    RouterConfig* router = RouterConfig::sharedRouterConfig();
    // The script's built-in address shows only while the variable is unset, and the variable might
    // be set in the environment the tests run in.
    unsetenv("VM_SERVER_URL");
    EXPECT_STREQ(router->getString("router.lua", "routerURL"), "http://127.0.0.1:8642/router.php");
    EXPECT_EQ(getProtocolType(), "");

    const std::string address = server().baseUrl() + "/router.php";
    setenv("VM_SERVER_URL", address.c_str(), 1);
    // The same script gives a different address with no purge in between, so the value is worked
    // out again on each call and not remembered.
    EXPECT_EQ(std::string(router->getString("router.lua", "routerURL")), address);
    enter();
    deliverReplies();
    EXPECT_EQ(data()->_routerConfig["url"].stringOrEmpty(), server().baseUrl() + "/account");
    // The shipped configuration names no third platform. The field is still sent, with nothing
    // after the "=".
    EXPECT_EQ(server().formBodies("/count_install.php"),
        std::vector<std::string> {"mac=D%2D1&idfa=0f&machine=x86%5F64&from_third_platform="});
}

TEST_F(TitleTest, AnUnservedInstallCountShowsNothing)
{
    // The configuration names an account server without the install count.
    server().handleForm(
        "config", answer(R"({"result": 1, "data": {"url": ")" + server().baseUrl() + R"(/gone"}})"));
    enter();
    deliverReplies();
    EXPECT_EQ(server().formBodies("/gone/count_install.php"), std::vector<std::string> {kInstallBody});
    bool refused = false;
    // Path and status must stand on the same log line, so a 404 for another request does not
    // count.
    for (const std::string& line : server().server().logLines())
        refused = refused ||
            (line.find("/gone/count_install.php") != std::string::npos &&
                line.find("404") != std::string::npos);
    EXPECT_TRUE(refused);
    EXPECT_EQ(scene()->getChildByTag(TitleLayer::kPanelTag), nullptr);
    EXPECT_EQ(scene()->getChildByTag(TitleLayer::kAlertTag), nullptr);
    // The count is sent in the background: its failure must not reach the player, whether by an
    // alert on the scene or on the layer.
    EXPECT_EQ(layer()->getChildByTag(TitleLayer::kAlertTag), nullptr);
}

TEST_F(TitleTest, TheUpgradeOpensOnlyWebAddresses)
{
    // No scene is needed here, as the handler takes the address from the login data.
    TitleLayer* title = TitleLayer::create();
    ASSERT_NE(title, nullptr);
    const struct {
        const char* url;
        bool opened;
    } cases[] = {
        {"https://example.org/vastmerel", true},
        {"HTTP://example.org/update", true},
        {"file:///etc/passwd", false},
        {"vastmerel://upgrade", false},
        {"javascript:alert(1)", false},
        {"https://", false},
        {"", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        DesktopUrlOpener::clearOpenedUrls();
        data()->_loginData = JsonValue();
        // Indexing creates the missing levels, so the login data holds this one entry and nothing
        // else.
        data()->_loginData["data"]["client_upgrade"]["upgrade_url"] = c.url;
        title->onUpgradeConfirmed();
        // An accepted address is passed on exactly as it came, capitals included.
        EXPECT_EQ(DesktopUrlOpener::openedUrls(),
            c.opened ? std::vector<std::string> {c.url} : std::vector<std::string> {});
    }
}

TEST_F(TitleTest, TheChannelLoginListenerIsLetGoWhenTheTitleLeaves)
{
    // Must be written before the title enters, since ProtocolType decides which plugin the title
    // listens to.
    writeRouter(R"(routerURL = ")" + server().baseUrl() + R"(/router.php"
ProtocolType = "DynamicBRISKOLT"
)");
    auto* channel = dynamic_cast<plugin::ProtocolDynamic*>(
        plugin::PluginManager::sharedPluginManager()->getPlugin("DynamicBRISKOLT"));
    ASSERT_NE(channel, nullptr);
    TitleLayer* title = enterAndWait();
    ASSERT_NE(title, nullptr);
    // The plugin holds a plain reference to the title from here on, which is why leaving has to
    // clear it.
    EXPECT_EQ(channel->getLoginResultListener(), title);

    // A cancelled channel login: the buttons stay usable, one overlay goes.
    showLoadingOverlay(title, title, 1);
    showLoadingOverlay(title, title, 1);
    title->hideStartButtons();
    // The buttons were hidden the line before, so finding Start enabled right after this call
    // shows the callback brought them back at once.
    channel->notifyLoginResult(1, "cancelled", "", "");
    EXPECT_TRUE(title->getButtonStart()->isEnabledState());
    EXPECT_NE(title->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    removeLoadingOverlay(title);

    // The channel's logout restarts the game through a 1 s fade.
    title->onLogout();
    // One frame makes the transition the running scene, so it can be examined.
    frame();
    auto* fade = dynamic_cast<CCTransitionFade*>(director->getRunningScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 1.0f);
    EXPECT_NE(dynamic_cast<ReloadScene*>(fade->getIncomingScene()), nullptr);
    // 66 frames outlast the fade, so the title has left the stage by now. A listener still set
    // would point at a layer that is gone.
    frames(framesFor(1.1));
    EXPECT_EQ(channel->getLoginResultListener(), nullptr);
    // The reload scene goes on to bring a new title, which would register with the channel again;
    // an empty scene takes its place first.
    director->replaceScene(CCScene::create());
    frame();
}

}  // namespace
