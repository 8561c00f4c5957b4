// The in-game options panel, the credits above it and the account details,
// read from the game's own layouts and opened on a stand-in HUD (z 1000,
// tag 1000) as the city opens them, against the development server
// in-process. The device is id "D-1", machine "x86_64", advertising id
// "0f"; the route configuration names the third-platform id "77".
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/input/CCTouchDispatcher.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/SimpleAudioEngine.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/scene/CCScheduler.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlSlider.h"
#include "game/flow/account/AccountForms.h"
#include "game/flow/boot/TitleScene.h"
#include "game/flow/flow_test.h"
#include "game/flow/ingame/CMOptions.h"
#include "game/flow/ingame/MCredit.h"
#include "game/flow/ingame/OptionsNavigation.h"
#include "game/flow/ingame/PlayerInfoComLayer.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/desktop/DesktopSystem.h"
#include "game/foundation/device/desktop/DesktopUrlOpener.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/social/mail/MMail.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/text/HGNativeTextField.h"
#include "game/ui/text/desktop/HGTextOverlay.h"
#include "game/ui/text/desktop/HGTextOverlayHost.h"
#include "support/keyboard_room.h"
#include "tools/fixtures/Files.h"

using namespace engine;
using namespace engine::extension;
using flowtest::answer;
using JsonBox::JsonValue;

namespace {

// Account plug-ins that write down what they are asked, under the names the
// options panel logs out (the foundation registers no plug-in of the first
// two names; a first registration wins).
std::vector<std::string>& pluginCalls()
{
    // A function-local static outlives each test, so entries from one test would still be there in
    // the next. SetUp clears the list, and tests that loop over several channels clear it again at
    // the start of each round.
    static std::vector<std::string> calls;
    return calls;
}

// Each call adds one line made of the plug-in's name and the action, such as "DynamicWdjPay
// logout". The tests compare the whole list, so they check the order of the calls and the absence
// of extra ones as well.
class RecordingChannel : public plugin::ProtocolDynamic {
public:
    explicit RecordingChannel(const char* name) : m_name(name) { }
    void logout() override { pluginCalls().push_back(m_name + " logout"); }
    void enterUserCenter() override { pluginCalls().push_back(m_name + " userCenter"); }

private:
    std::string m_name;
};

// The same string is registered as a plug-in and written to router.lua as ProtocolType. That match
// is what gives the options panel a channel account; a test that writes another name there gets
// the behaviour without one.
const char kTestChannel[] = "DynamicOptionsTestChannel";

// Runs in every SetUp although the manager is shared; because the first registration of a name
// wins, the repeats change nothing. The plug-ins write to pluginCalls() and not to members, so a
// test needs no pointer to the instance that was created.
void registerRecordingPlugins()
{
    plugin::PluginManager* manager = plugin::PluginManager::sharedPluginManager();
    manager->registerPlugin(
        kTestChannel, []() -> plugin::PluginProtocol* { return new RecordingChannel(kTestChannel); });
    manager->registerPlugin(
        "DynamicWdjPay", []() -> plugin::PluginProtocol* { return new RecordingChannel("DynamicWdjPay"); });
}

// Takes the place of the announcement panel: it reports success but adds no node to the parent.
// The owner and parent pointers are kept for comparison only and are not retained.
class RecordingSocial : public SocialLink {
public:
    bool openAnnouncement(CCObject* owner, CCNode* parent, int zOrder, int tag, const JsonValue& source,
        const std::string& title, int mode) override
    {
        // Flattens the request into one comparable line: z-order, tag, title, mode, and the ID of
        // the first entry in the source. A request at z 1001 with tag 1, title "FAQ", mode 0 and
        // first ID "q1" becomes "1001 1 FAQ 0 q1".
        asked.push_back(std::to_string(zOrder) + " " + std::to_string(tag) + " " + title + " " +
            std::to_string(mode) + " " + source["base"]["base"][0]["ID"].stringOrEmpty());
        owners.push_back(owner);
        parents.push_back(parent);
        return true;
    }
    std::vector<std::string> asked;
    std::vector<CCObject*> owners;
    std::vector<CCNode*> parents;
};

// Every test here starts with a bare layer as the HUD, a configured recording channel and an
// identified device. Panels are opened with openOptions() or openOnHud(), driven by taps and
// typing, and checked through the HUD's children, the forms the server received and the saved user
// defaults.
class OptionsTest : public flowtest::FlowTest {
protected:
    // The base set-up has to come first: it starts the server whose address goes into the router
    // script and the account URL, and it purges the shared user defaults and data module that the
    // lines after it fill.
    void SetUp() override
    {
        FlowTest::SetUp();
        // A failed ASSERT in the base leaves only the base's own SetUp, so this function has to
        // stop by itself before it uses a server that may not be running.
        if (HasFatalFailure())
            return;
        identifyDevice();
        DesktopSystem::setAppVersion("1.2.3");
        // This switch and the list of opened URLs belong to the process, not to the fixture;
        // TearDown clears the list and turns the switch on again for whatever runs next.
        DesktopUrlOpener::setHandOff(false);
        DesktopUrlOpener::clearOpenedUrls();
        // The base has just purged the script engines, so the first read of the route
        // configuration gets this file. A test that rewrites the file later has to purge the
        // registry again.
        writeRouter(routerScript(kTestChannel));
        registerRecordingPlugins();
        pluginCalls().clear();
        registerOptionsNavigation();
        // These tests do not pass through the title, so the account address is set by hand. Forms
        // then arrive under "/account/", for example "/account/register.php".
        data()->_routerConfig["url"] = server().baseUrl() + "/account";
        // Buttons are found by their localized caption and messages are compared with localized
        // texts, so the new data module needs its string table before any panel opens.
        data()->loadStringTable();
        // A raw pointer that is good only while its scene is on stage. A test that lets the scene
        // be replaced has to create and run a new layer before it opens another panel.
        hud = CCLayer::create();
        run(hud);
    }
    // Undoes the process-wide settings made by this fixture and its tests, with the base's own
    // clean-up in the middle.
    void TearDown() override
    {
        // A test installs a RecordingSocial that lives on its own stack. That object is gone by
        // the time TearDown runs, so the pointer to it has to be dropped here.
        SocialLinks::install(nullptr);
        if (CCDesktopWindow* window = CCDesktopWindow::sharedWindow())
            window->setKeyboardVisible(false);
        FlowTest::TearDown();
        DesktopSystem::setAppVersion("");
        DesktopSystem::setMachineName("");
        DesktopUrlOpener::clearOpenedUrls();
        DesktopUrlOpener::setHandOff(true);
    }

    // A panel as the HUD opens one: read for the HUD, centred, at z 1000
    // with tag 1000.
    template <class T> T* openOnHud(const char* file, const char* className)
    {
        // The loaders go into the library before the layout is read, because the reader looks up
        // the classes named in the file there. The list and the loading overlay are registered
        // along with the panel's own class.
        CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
        for (const char* name : {className, "HGVList", "LoadingLayer"})
            registerPanelLoader(library, name);
        CCNode* panel = loadCCBPanel(file, hud, library, nullptr);
        T* typed = dynamic_cast<T*>(panel);
        // Reached when the layout gave no panel at all and also when it gave one of another class.
        // A function with a return value cannot use ASSERT, so the failure is added here and the
        // caller has to check the result for null.
        if (!typed) {
            ADD_FAILURE() << file << " gives no panel of its class\n" << allLines();
            return nullptr;
        }
        centerPanel(panel);
        hud->addChild(panel, 1000, 1000);
        frame();
        return typed;
    }
    CMOptions* openOptions() { return openOnHud<CMOptions>("menu_options.ccbi", "CMOptions"); }

    // Types as the keyboard does: a tap on the field, the text, the keyboard
    // closed, and the panel settled again.
    void typeInto(HGNativeTextField* field, const std::string& text)
    {
        // The macro leaves only this helper when typing fails, not the calling test; the failure
        // is still recorded, but the test goes on with its next line.
        ASSERT_NO_FATAL_FAILURE(typeText(field, text));
        field->closeKeyboard();
        frames(12);
    }
    // An empty string means that the field is not touched at all: no tap, no editing, no clearing.
    // Text from an earlier try therefore stays, and a test that wants to replace it has to empty
    // the field first.
    void fillBindForm(CMOptions* options, const char* email, const char* password, const char* confirmation)
    {
        for (auto entry : {std::make_pair(options->getTextFieldUsername(), email),
                 std::make_pair(options->getTextFieldPassword(), password),
                 std::make_pair(options->getTextFieldPasswordConfirm(), confirmation)})
            if (*entry.second)
                typeInto(entry.first, entry.second);
    }
    // A null field gives false whichever state is asked for, and so does a mixture of shown and
    // hidden fields. A false result for "visible" therefore does not mean that all of them are
    // hidden.
    static bool shown(std::initializer_list<HGNativeTextField*> fields, bool visible)
    {
        for (HGNativeTextField* field : fields)
            if (!field || field->isVisible() != visible)
                return false;
        return true;
    }
    static bool bindFieldsShown(CMOptions* options, bool visible)
    {
        return shown({options->getTextFieldUsername(), options->getTextFieldPassword(),
                         options->getTextFieldPasswordConfirm()},
            visible);
    }
    // The visible menu item of the panel under the label `caption`.
    static CCMenuItemImage* buttonUnder(CCNode* panel, const std::string& caption)
    {
        // Caption and button are separate nodes, so they are paired by place: the label's position
        // in world coordinates has to equal the centre of a visible item. If a label with the
        // right text has no such item, the search goes on to the next label with that text.
        for (CCLabelTTF* label : vmtest::findAll<CCLabelTTF>(panel)) {
            if (label->getString() != caption)
                continue;
            const CCPoint at = label->getParent()->convertToWorldSpace(label->getPosition());
            for (CCMenuItemImage* item : vmtest::findAll<CCMenuItemImage>(panel))
                if (item->isVisible() && vmtest::centreOf(item).equals(at))
                    return item;
        }
        return nullptr;
    }
    // The close picture in the panel's top right corner.
    static CCMenuItemImage* closeButton(CCNode* panel)
    {
        // The position is compared in the coordinates of the item's own parent, so centring the
        // panel on the HUD does not matter. A layout that moves the close picture away from (845,
        // 575) makes this return null.
        for (CCMenuItemImage* item : vmtest::findAll<CCMenuItemImage>(panel))
            if (item->isVisible() && item->getPosition().equals(CCPoint(845, 575)))
                return item;
        return nullptr;
    }
    // Gives null both when no child has the alert's tag and when the child with that tag is of
    // another class.
    NUIAlert* hudAlert() const { return dynamic_cast<NUIAlert*>(hud->getChildByTag(CMOptions::kAlertTag)); }
    // Reads the file itself and not the shared CCUserDefault, so a test can tell a value that has
    // reached the disk from one that is only held in memory.
    std::string userDefaultsFile() const
    {
        const fixtures::Bytes bytes = fixtures::readFile(writable.path() + "/UserDefault.xml");
        return std::string(bytes.begin(), bytes.end());
    }
    static std::string text(const char* key) { return getLocalizedString(key); }

    CCLayer* hud = nullptr;
};

// ------------------------------------------------------------ the options panel

TEST_F(OptionsTest, VolumesActAtOnceAndAreSavedWhenThePanelLeaves)
{
    SimpleAudioEngine* audio = SimpleAudioEngine::sharedEngine();
    // Both volumes start at 0.5, a value the panel is not expected to choose, so the 1.0 read
    // after opening has to come from the panel.
    audio->setBackgroundMusicVolume(0.5f);
    audio->setEffectsVolume(0.5f);
    CMOptions* options = openOptions();
    ASSERT_NE(options, nullptr);
    CCControlSlider* music = options->getSliderMusic();
    CCControlSlider* effects = options->getSliderSound();
    ASSERT_NE(music, nullptr);
    ASSERT_NE(effects, nullptr);
    // Nothing saved: both at the top, and the audio follows at once.
    EXPECT_FLOAT_EQ(music->sliderValue(), 1.0f);
    EXPECT_FLOAT_EQ(effects->sliderValue(), 1.0f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), 1.0f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.0f);
    EXPECT_EQ(std::string(options->getLabelVersion()->getString()), "Ver 1.2.3");

    // A finger a quarter along the track sets the music while it is down.
    const CCRect box = music->boundingBox();
    // boundingBox() is given in the parent's coordinates, so the parent does the conversion. With
    // a left edge at 100 and a width of 200, the point lies at x = 150 in the parent before it is
    // converted.
    const CCPoint quarter = music->getParent()->convertToWorldSpace(
        CCPoint(box.getMinX() + box.size.width * 0.25f, box.getMidY()));
    // The finger goes down in the middle of the slider and then moves left, so a value below one
    // half shows that the slider followed the move and not just the first touch.
    touch(kCCTouchBegan, vmtest::centreOf(music));
    touch(kCCTouchMoved, quarter);
    const float dragged = music->sliderValue();
    EXPECT_GT(dragged, 0.05f);
    EXPECT_LT(dragged, 0.5f);
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), dragged);
    touch(kCCTouchEnded, quarter);
    // Lifting the finger may settle the slider on a slightly different value, so the audio is
    // compared with the slider again and not with the dragged value. The effects volume has to be
    // untouched by the music slider.
    EXPECT_FLOAT_EQ(audio->getBackgroundMusicVolume(), music->sliderValue());
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 1.0f);
    effects->setSliderValue(0.25f);
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.25f);
    // At this point both volumes have changed and are audible, but the file must not mention them:
    // saving belongs to the moment the panel leaves.
    EXPECT_EQ(userDefaultsFile().find("background_music_volumn"), std::string::npos);

    // Read before the close button is tapped, because the panel leaves the HUD with that tap and
    // its sliders must not be used afterwards.
    const float saved = music->sliderValue();
    tap(closeButton(options));
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);
    const std::string file = userDefaultsFile();
    EXPECT_NE(file.find("background_music_volumn"), std::string::npos) << file;
    // Dropping the shared object forces the next one to load the file. The default of -1 lies
    // outside the range of a volume, so a key that was not written cannot pass as a saved value.
    CCUserDefault::purgeSharedUserDefault();
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    EXPECT_FLOAT_EQ(defaults->getFloatForKey("background_music_volumn", -1.0f), saved);
    EXPECT_FLOAT_EQ(defaults->getFloatForKey("effect_volumn", -1.0f), 0.25f);

    // The next panel starts from what was saved.
    audio->setEffectsVolume(1.0f);
    options = openOptions();
    ASSERT_NE(options, nullptr);
    EXPECT_FLOAT_EQ(options->getSliderSound()->sliderValue(), 0.25f);
    // The effects volume was moved to 1.0 before the panel opened, so 0.25 here shows that opening
    // applies the saved value to the audio and does not merely set the slider.
    EXPECT_FLOAT_EQ(audio->getEffectsVolume(), 0.25f);
}

// The checks are for an empty password, an empty e-mail and two passwords that differ, each with
// its own message. The comparison is exact: "pw" against "pw " fails with item_hint_093 and
// nothing is sent. Spaces count as a password, and the form of the address is left to the server,
// so the last two cases do go out.
TEST_F(OptionsTest, TheBindFormIsCheckedBeforeAnythingIsSent)
{
    const struct {
        const char* name;
        const char* email;
        const char* password;
        const char* confirmation;
        const char* key;  // null: sent
    } cases[] = {
        {"no password", "a@b.c", "", "", "item_hint_091"},
        {"no e-mail", "", "pw", "pw", "item_hint_092"},
        {"confirmation with a trailing space", "a@b.c", "pw", "pw ", "item_hint_093"},
        {"confirmation differs", "a@b.c", "pw", "px", "item_hint_093"},
        {"a password of spaces", "a@b.c", "   ", "   ", nullptr},
        {"an address that is no address", "x", "pw", "pw", nullptr},
    };
    // The answer is a refusal (data 1, item_hint_086) on purpose: the panel then stays open after
    // a sent form just as it does after a local check, and all cases can share the same ending.
    server().handleForm("register", answer(R"({"result": 0, "data": 1})"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the forms sent by an earlier case would still be listed and the checks on
        // an empty or single-entry list would fail.
        server().forgetRequests();
        CMOptions* options = openOptions();
        ASSERT_NE(options, nullptr);
        fillBindForm(options, c.email, c.password, c.confirmation);
        tap(buttonUnder(options, getLocalizedString("ui_bind")));
        deliverReplies();
        // Collected after the replies have been delivered, so a form that was sent against the
        // rules would have arrived by now and would be seen.
        const std::vector<std::string> sent = server().formBodies("/account/register.php");
        NUIAlert* alert = hudAlert();
        ASSERT_NE(alert, nullptr) << allLines();
        // One above the panel's own z-order of 1000, so that the message covers it.
        EXPECT_EQ(alert->getZOrder(), 1001);
        if (c.key) {
            EXPECT_TRUE(sent.empty());
            EXPECT_EQ(alert->getLabelText()->getString(), text(c.key));
        } else {
            EXPECT_EQ(sent, std::vector<std::string> {account::bindAccountForm(c.email, c.password)});
            EXPECT_EQ(alert->getLabelText()->getString(), text("item_hint_086"));
        }
        // Guards the comparison above: if the string table had an empty text for the key, an empty
        // message box would match it.
        EXPECT_FALSE(text(c.key ? c.key : "item_hint_086").empty());
        // The native fields draw above the whole scene and would cover the message, so they are
        // hidden while it is up and return with its OK button.
        EXPECT_TRUE(bindFieldsShown(options, false));
        tap(alert->getMenuItemButtonOK());
        EXPECT_TRUE(bindFieldsShown(options, true));
        EXPECT_EQ(hud->getChildByTag(1000), options);
        // Clears the HUD so that the next case opens a new panel with empty fields and is the only
        // holder of tag 1000.
        hud->removeAllChildrenWithCleanup(true);
    }
    // Takes the test's own answer for this form away again.
    server().handleForm("register", nullptr);
}

TEST_F(OptionsTest, ABindThatGoesThroughMakesTheVisitorAnAccount)
{
    // The device plays as a visitor on the development server.
    account::postAccountForm(
        account::kVisitorLoginPath, account::visitorLoginForm(), "login", nullptr, nullptr);
    deliverReplies();
    // The login above is posted with null for its last two arguments, so the test sets the visitor
    // flag itself instead of relying on the reply being stored.
    data()->_accountInfo["is_visitor"] = true;
    server().forgetRequests();

    CMOptions* options = openOptions();
    ASSERT_NE(options, nullptr);
    fillBindForm(options, "a@b.c", "pw", "pw");
    // The server wants six letters of password: the first try is refused.
    tap(buttonUnder(options, getLocalizedString("ui_bind")));
    // Looked up between the tap and the delivery of the reply, the only span in which the overlay
    // is expected: it appears when the form is sent and has to be gone once the answer is in.
    CCNode* overlay = hud->getChildByTag(LoadingLayer::kLoadingOverlayTag);
    ASSERT_NE(dynamic_cast<LoadingLayer*>(overlay), nullptr);
    EXPECT_EQ(overlay->getZOrder(), 1001);
    deliverReplies();
    EXPECT_EQ(hud->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    ASSERT_NE(hudAlert(), nullptr);
    // The message for data 3 in the table of refusals. The panel and its e-mail stay, so the
    // second try needs new passwords only.
    EXPECT_EQ(hudAlert()->getLabelText()->getString(), text("item_hint_088"));
    tap(hudAlert()->getMenuItemButtonOK());
    frame();  // the fields are drawn again

    // The refused "pw" is still in both fields; they are emptied first so that they hold nothing
    // but the new password.
    for (HGNativeTextField* field : {options->getTextFieldPassword(), options->getTextFieldPasswordConfirm()})
        field->setText("");
    typeInto(options->getTextFieldPassword(), "secret7");
    typeInto(options->getTextFieldPasswordConfirm(), "secret7");
    server().forgetRequests();
    tap(buttonUnder(options, getLocalizedString("ui_bind")));
    deliverReplies();
    // The whole body is compared, so the order of the values and their escaping are fixed too. The
    // device id "D-1" goes out as "D%2D1" and the machine "x86_64" as "x86%5F64", while the "@"
    // and "." of the e-mail are sent as they are. The final 77 comes from the router script.
    EXPECT_EQ(server().formBodies("/account/register.php"),
        std::vector<std::string> {"email=a@b.c&password=secret7&bind=1&mac=D%2D1&idfa=0f&machine=x86%5F64"
                                  "&from_third_platform=77"});
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    EXPECT_EQ(defaults->getStringForKey("username", "-"), "a@b.c");
    EXPECT_EQ(defaults->getStringForKey("password", "-"), "secret7");
    // Asks first whether a boolean is stored at all, because boolOrFalse() alone could not tell a
    // stored false from a value that is missing or of another type.
    EXPECT_TRUE(data()->_accountInfo["is_visitor"].holdsBool());
    EXPECT_FALSE(data()->_accountInfo["is_visitor"].boolOrFalse());
    NUIAlert* alert = hudAlert();
    ASSERT_NE(alert, nullptr) << allLines();
    EXPECT_EQ(alert->getLabelText()->getString(), text("item_hint_084"));
    // After a success the fields stay hidden until OK is tapped, and that tap takes both the
    // message and the panel off the HUD.
    EXPECT_TRUE(bindFieldsShown(options, false));
    // The account is the server's now: logging in with it works.
    account::postAccountForm(
        account::kLoginPath, account::loginForm("a@b.c", "secret7"), "login", nullptr, nullptr);
    deliverReplies();
    tap(alert->getMenuItemButtonOK());
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);
    EXPECT_EQ(hud->getChildByTag(CMOptions::kAlertTag), nullptr);
}

// With a numeric "result" of 0 the message follows "data": 0 to 4 give item_hint_085 to
// item_hint_089 in order, and another number such as 7 gives item_hint_090. A missing "data" is
// treated like 0. An unreadable reply gives item_hint_083, as does a "result" that is a string,
// and a failed transfer gives item_hint_082.
TEST_F(OptionsTest, BindRefusalsAndFailuresFollowTheTable)
{
    const struct {
        const char* reply;
        int status;
        const char* key;
    } cases[] = {
        {R"({"result": 0, "data": 0})", 200, "item_hint_085"},
        {R"({"result": 0, "data": 1})", 200, "item_hint_086"},
        {R"({"result": 0, "data": 2})", 200, "item_hint_087"},
        {R"({"result": 0, "data": 3})", 200, "item_hint_088"},
        {R"({"result": 0, "data": 4})", 200, "item_hint_089"},
        {R"({"result": 0, "data": 7})", 200, "item_hint_090"},
        {R"({"result": 0})", 200, "item_hint_085"},
        {"not json", 200, "item_hint_083"},
        // No "result" is no answer: read as unreadable, not as a refusal.
        {R"({"data": 0})", 200, "item_hint_083"},
        {R"({"result": "1", "data": 0})", 200, "item_hint_083"},
        {"", 500, "item_hint_082"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply);
        CMOptions* options = openOptions();
        ASSERT_NE(options, nullptr);
        fillBindForm(options, "a@b.c", "pw", "pw");
        server().handleForm("register", answer(c.reply, c.status));
        tap(buttonUnder(options, getLocalizedString("ui_bind")));
        deliverReplies();
        EXPECT_EQ(hud->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
        NUIAlert* alert = hudAlert();
        ASSERT_NE(alert, nullptr) << allLines();
        EXPECT_EQ(alert->getLabelText()->getString(), text(c.key));
        EXPECT_FALSE(text(c.key).empty());
        EXPECT_TRUE(bindFieldsShown(options, false));
        // The account name is saved only after a successful bind; a refusal or a failure must
        // leave the user defaults without one.
        EXPECT_TRUE(CCUserDefault::sharedUserDefault()->getStringForKey("username", "").empty());
        tap(alert->getMenuItemButtonOK());
        EXPECT_TRUE(bindFieldsShown(options, true));
        hud->removeAllChildrenWithCleanup(true);
    }
    server().handleForm("register", nullptr);
}

// The reply reports a success, the outcome with the most to do: it would save the account and open
// a message. With the panel gone neither may happen, which the empty HUD and the unset user name
// show.
TEST_F(OptionsTest, ABindReplyAfterThePanelWentShowsNothing)
{
    CMOptions* options = openOptions();
    ASSERT_NE(options, nullptr);
    fillBindForm(options, "a@b.c", "pw", "pw");
    server().handleForm("register", answer(R"({"result": 1})"));
    tap(buttonUnder(options, getLocalizedString("ui_bind")));
    // Makes certain that the request is really out before the panel is removed; otherwise the rest
    // of the test would prove nothing about a late reply.
    ASSERT_NE(hud->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
    // The HUD lets the panel go while the request is out; the request alone
    // keeps it.
    hud->removeChild(options, true);
    deliverReplies();
    server().handleForm("register", nullptr);
    // The form did reach the server, so the silence that follows is the panel's doing and not the
    // result of a request that was never sent.
    EXPECT_EQ(server().formBodies("/account/register.php").size(), 1u);
    EXPECT_EQ(hud->getChildrenCount(), 0u) << "no message box, no overlay left behind";
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getStringForKey("username", "-"), "-");
    // Two more frames give anything still scheduled for the released panel a chance to run within
    // this test.
    frames(2);
}

// Over a phone's on-screen keyboard (the desktop's, which covers nothing,
// moves no panel: EditSlideTest).
TEST_F(OptionsTest, TheKeyboardLiftsThePanelOnceWhileFieldsAreEdited)
{
    vmtest::OnScreenKeyboard keyboard;
    CMOptions* options = openOptions();
    ASSERT_NE(options, nullptr);
    const CCPoint rest = options->getPosition();
    // Moving from one field to the next reports the start of the second edit before the end of the
    // first, so the count of editing fields goes 1, 2, 1. It does not touch zero in between, and
    // so the panel neither drops nor rises a second time.
    options->onTextFieldBeginEditing(options->getTextFieldUsername());
    frames(12);
    options->onTextFieldBeginEditing(options->getTextFieldPassword());
    options->onTextFieldEndEditing(options->getTextFieldUsername());
    frames(12);
    // The helper returns a description of what is wrong, and an empty string when the panel is
    // raised as it should be from its resting place.
    EXPECT_EQ(vmtest::raisedForTheKeyboard(options, rest), "");
    EXPECT_EQ(options->getEditingFields(), 1);
    options->onTextFieldEndEditing(options->getTextFieldPassword());
    frames(7);
    EXPECT_TRUE(options->getPosition().equals(rest));
}

TEST_F(OptionsTest, LogoutAsksEveryAccountPlugInAndTheReportRestarts)
{
    CMOptions* options = openOptions();
    ASSERT_NE(options, nullptr);
    tap(buttonUnder(options, getLocalizedString("ui_logout")));
    // The order counts: the configured channel is asked first and DynamicWdjPay after it. With a
    // channel present the panel does not leave by itself; it waits for onLogout().
    EXPECT_EQ(pluginCalls(),
        (std::vector<std::string> {std::string(kTestChannel) + " logout", "DynamicWdjPay logout"}));
    EXPECT_EQ(hud->getChildByTag(1000), options) << "the panel waits for the channel's report";
    EXPECT_EQ(director->getNextScene(), nullptr);
    EXPECT_EQ(countLines("Logout: waiting for the channel"), 1u) << allLines();

    // The cast reaches onLogout() through the listener interface, the way a channel reports to the
    // panel.
    static_cast<plugin::LogoutListener*>(options)->onLogout();
    // The director keeps a replacement scene as its next scene until a frame runs, so the
    // transition has to be examined before the test steps any further.
    auto* fade = dynamic_cast<CCTransitionFade*>(director->getNextScene());
    ASSERT_NE(fade, nullptr);
    EXPECT_FLOAT_EQ(fade->getDuration(), 1.0f);
    // The components are not negative, so a sum of zero means that each of them is zero and the
    // fade goes through black.
    EXPECT_EQ(fade->getFadeColor().r + fade->getFadeColor().g + fade->getFadeColor().b, 0);
    EXPECT_NE(dynamic_cast<ReloadScene*>(fade->getIncomingScene()), nullptr);
}

TEST_F(OptionsTest, LogoutWithoutAChannelGoesBackToTheTitle)
{
    // No channel configured, or one the build does not hold: nothing would
    // ever report the logout.
    for (const char* channel : {"", "NoSuchChannel"}) {
        SCOPED_TRACE(channel);
        writeRouter(routerScript(channel));
        // The script host still holds the globals of the router.lua used before. Purging it makes
        // the next read run the file that was just written.
        engine::CCScriptEngineRegistry::purgeSharedRegistry();
        pluginCalls().clear();
        // The log line is expected exactly once per round, so the lines of the previous round have
        // to go.
        clearLog();
        CMOptions* options = openOptions();
        ASSERT_NE(options, nullptr);
        tap(buttonUnder(options, getLocalizedString("ui_logout")));
        // DynamicWdjPay is asked to log out even when there is no channel; only the configured
        // plug-in drops out of the list.
        EXPECT_EQ(pluginCalls(), std::vector<std::string> {"DynamicWdjPay logout"});
        EXPECT_EQ(countLines("Logout: no channel account"), 1u) << allLines();
        auto* fade = dynamic_cast<CCTransitionFade*>(director->getNextScene());
        ASSERT_NE(fade, nullptr) << "no way back to the title";
        EXPECT_FLOAT_EQ(fade->getDuration(), 1.0f);
        EXPECT_NE(dynamic_cast<ReloadScene*>(fade->getIncomingScene()), nullptr);
        // The fade plays out (touches come back after it) before the next case.
        stepSeconds(1.2);
        EXPECT_NE(dynamic_cast<ReloadScene*>(director->getRunningScene()), nullptr);
        // The old layer left with the scene that was replaced. The member has to point to a layer
        // on stage again, because openOptions() adds the panel to it.
        hud = CCLayer::create();
        run(hud);
    }
}

// With a channel the tap calls its user centre and the panel stays open. With an empty or unknown
// channel no plug-in is called and the panel closes.
TEST_F(OptionsTest, ThePartnerEntryOpensTheUserCentreOnlyWithAChannel)
{
    const struct {
        const char* channel;
        std::vector<std::string> calls;
        bool stays;
    } cases[] = {
        {kTestChannel, {std::string(kTestChannel) + " userCenter"}, true},
        {"", {}, false},
        {"NoSuchChannel", {}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        writeRouter(routerScript(c.channel));
        engine::CCScriptEngineRegistry::purgeSharedRegistry();
        pluginCalls().clear();
        CMOptions* options = openOptions();
        ASSERT_NE(options, nullptr);
        // The entry is shown in all three cases; whether a channel exists decides only what the
        // tap does.
        EXPECT_TRUE(options->getMenuEnterLingQian()->isVisible());
        EXPECT_TRUE(options->getLabelEnterLingQian()->isVisible());
        tap(buttonUnder(options, getLocalizedString("ui_partner")));
        EXPECT_EQ(pluginCalls(), c.calls);
        // Only the pointers are compared, so the line also holds when the panel has been closed
        // and must no longer be used.
        EXPECT_EQ(hud->getChildByTag(1000) == options, c.stays);
        hud->removeAllChildrenWithCleanup(true);
    }
}

TEST_F(OptionsTest, SubPanelsOpenAboveThePanel)
{
    CMOptions* options = openOptions();
    ASSERT_NE(options, nullptr);
    // Nobody offers the announcement panel yet: nothing opens.
    tap(buttonUnder(options, text("ui_faq")));
    EXPECT_EQ(hud->getChildByTag(CMOptions::kSubPanelTag), nullptr);

    RecordingSocial social;
    SocialLinks::install(&social);
    // The entry is nested as base, base, first element, the path the recorder reads. Finding "q1"
    // in its line shows that the panel passed on the FAQ data and not some other source.
    data()->_faq = JsonValue::parseString(R"({"base": {"base": [{"ID": "q1"}]}})");
    tap(buttonUnder(options, text("ui_faq")));
    // The FAQ is asked for at z 1001, one above the options, with the HUD as its parent and the
    // options panel as its owner.
    EXPECT_EQ(social.asked, std::vector<std::string> {"1001 1 FAQ 0 q1"});
    ASSERT_EQ(social.parents.size(), 1u);
    EXPECT_EQ(social.parents[0], hud);
    EXPECT_EQ(social.owners[0], options);

    tap(buttonUnder(options, getLocalizedString("ui_credits")));
    // The recorder added no node for the FAQ, so the child found under this tag comes from the
    // credits button.
    CCNode* credits = hud->getChildByTag(CMOptions::kSubPanelTag);
    ASSERT_NE(dynamic_cast<MCredit*>(credits), nullptr) << allLines();
    EXPECT_EQ(credits->getZOrder(), 1001);
    EXPECT_EQ(hud->getChildByTag(1000), options);
}

// The fields draw above the whole scene: a sub-panel opened while one of
// them still holds the keyboard takes the keyboard from it, and nothing of
// the fields shows over the sub-panel nor takes a tap or a key until the
// sub-panel closes.
TEST_F(OptionsTest, ASubPanelOverTheFieldsTakesTheKeyboardAndHidesThem)
{
    // The mail panel's loader has to be offered before its button is tapped; openOnHud() registers
    // only the options panel, the list and the loading overlay.
    providePanelLoader<MMailLoader>("MMail");
    CMOptions* options = openOptions();
    ASSERT_NE(options, nullptr);
    HGNativeTextField* field = options->getTextFieldUsername();
    // Uses typeText() and not typeInto(), which would close the keyboard: the field has to be in
    // the middle of an edit when the sub-panel opens.
    ASSERT_NO_FATAL_FAILURE(typeText(field, "ab@c"));
    HGTextOverlay* overlay = field->getNativeField();
    ASSERT_TRUE(overlay->isFirstResponder());
    ASSERT_EQ(options->getEditingFields(), 1);

    tap(buttonUnder(options, text("ui_mail")));
    // The mail panel's own loading overlay, a cover too, goes with its reply.
    deliverReplies();
    frame();
    CCNode* mail = hud->getChildByTag(CMOptions::kSubPanelTag);
    ASSERT_NE(dynamic_cast<MMail*>(mail), nullptr) << allLines();
    EXPECT_FALSE(overlay->isFirstResponder());
    EXPECT_EQ(options->getEditingFields(), 0) << "the field's editing ended";
    // Every field of the options lies under the mail panel: none is drawn.
    for (HGNativeTextField* each : {options->getTextFieldUsername(), options->getTextFieldPassword(),
             options->getTextFieldPasswordConfirm()}) {
        // Two separate states: the field stays visible as a node while its native overlay is
        // hidden. This is what lets the fields return once the cover is gone, without the panel
        // having to show them again.
        EXPECT_TRUE(each->isVisible());
        EXPECT_TRUE(each->getNativeField()->isHidden());
    }
    // Keys and taps on the field's place no longer reach it.
    const CCRect rect = overlay->getSceneRect();
    const CCPoint middle(rect.getMidX(), rect.getMidY());
    EXPECT_EQ(HGTextOverlayHost::sharedHost()->overlayAt(middle), nullptr);
    // The event is handed to the window as typed text from SDL would be. Clearing it first and
    // copying at most one byte less than the buffer holds keeps the text terminated.
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, "zz", sizeof event.text.text - 1);
    CCDesktopWindow::sharedWindow()->handleEvent(event);
    frame();
    EXPECT_STREQ(field->getText(), "ab@c");
    EXPECT_FALSE(overlay->isFirstResponder());

    // Gone again, the mail panel leaves the fields as they were.
    mail->removeFromParentAndCleanup(true);
    frame();
    EXPECT_FALSE(overlay->isHidden());
    // The same point that found nothing under the mail panel now finds the field's overlay again,
    // and the text is still the "ab@c" typed before the cover came.
    EXPECT_EQ(HGTextOverlayHost::sharedHost()->overlayAt(middle), overlay);
    EXPECT_STREQ(field->getText(), "ab@c");
}

// ------------------------------------------------------------ the credits

class CreditTest : public OptionsTest {
protected:
    MCredit* openCredits()
    {
        MCredit* credits = openOnHud<MCredit>("menu_credit.ccbi", "MCredit");
        // The roll's timer starts with the first frame on stage and fires
        // in the next; the move's first step only starts its clock.
        frames(2);
        return credits;
    }
    // Steps the scheduler, and the actions with it, by `seconds` at once.
    void step(float seconds) { director->getScheduler()->update(seconds); }
    // The distance the text has to roll: the height of the whole text minus the height of the
    // window it is seen through. A text of 1000 points in a list of 300 travels 700.
    static float travelOf(MCredit* credits)
    {
        return credits->getList()->getContainer()->getContentSize().height -
            credits->getList()->getContentSize().height;
    }
};

// Follows the container through one cycle by stepping the scheduler in large jumps: the start, the
// middle, just before the end, the rebuild and a quarter of the next roll. Distances are compared
// within one point.
TEST_F(CreditTest, OneCycleRollsTheTextThroughAndStartsOver)
{
    MCredit* credits = openCredits();
    ASSERT_NE(credits, nullptr);
    HGVList* list = credits->getList();
    ASSERT_NE(list, nullptr);
    // The player cannot drag the text, since the position belongs to the roll, and whatever lies
    // outside the list is clipped.
    EXPECT_FALSE(list->scrollEnabled);
    EXPECT_TRUE(list->isClippingEnabled());
    CCNode* container = list->getContainer();
    // Six titles, six details, five gaps and a blank at each end.
    EXPECT_EQ(container->getChildrenCount(), 19u);
    // Cut down to whole points, so 812.7 becomes 812. The expected duration is this distance times
    // the seconds per point.
    const float d = static_cast<float>(static_cast<int>(travelOf(credits)));
    ASSERT_GT(d, list->getContentSize().height + 6 * MCredit::kTitleFontSize);
    const float seconds = d * MCredit::kSecondsPerPoint;
    // The container's top at the list's top: the roll starts on blank.
    const float start = list->getContentSize().height - container->getContentSize().height;
    EXPECT_NEAR(container->getPosition().y, start, 1.0f);

    const float atStart = container->getPosition().y;
    step(seconds * 0.5f);
    // Half the time has to give half the distance, which shows that the roll runs at an even
    // speed.
    EXPECT_NEAR(container->getPosition().y - atStart, d * 0.5f, 1.0f);
    // The timer's clock has one frame more than the move's.
    step(seconds * 0.5f - 0.03f);
    EXPECT_NEAR(container->getPosition().y - atStart, d - 1.0f, 1.0f);
    EXPECT_EQ(container->getChildrenCount(), 19u);
    // The timer fires at the end of the roll: rebuilt, back at the start.
    step(0.05f);
    EXPECT_EQ(container->getChildrenCount(), 19u);
    EXPECT_NEAR(container->getPosition().y, start, 1.0f);
    // The new move spends its first step on starting its clock. A step of zero length uses that
    // up, so that the quarter after it counts in full.
    step(0.0f);
    step(seconds * 0.25f);
    EXPECT_NEAR(container->getPosition().y - start, d * 0.25f, 1.0f);

    // Removing the panel stops it: nothing runs on it any more.
    hud->removeAllChildrenWithCleanup(true);
    // Steps through the time of a whole roll, in which a timer or move left on the removed panel
    // would have run.
    step(seconds);
}

TEST_F(CreditTest, ADetailWithLineBreaksLengthensTheRoll)
{
    MCredit* plain = openCredits();
    ASSERT_NE(plain, nullptr);
    const float plainTravel = travelOf(plain);
    hud->removeAllChildrenWithCleanup(true);

    const fixtures::Bytes bytes = fixtures::readFile(dir.file("json/stringlist.json"));
    // Changes one row of the generated string table and writes the file back, so that the panel is
    // tested through the same loading path as ordinary content.
    JsonValue strings = JsonValue::parseString(std::string(bytes.begin(), bytes.end()));
    for (JsonValue& row : strings["StringList"]["String"].arrayRef())
        if (row["ID"].stringOrEmpty() == "credit_qa_detail")
            row["string_sc"] = "one\ntwo\nthree\nfour";
    ASSERT_TRUE(fixtures::writeFile(dir.file("json/stringlist.json"), strings.toCompactString()));
    // The table was already loaded in SetUp, so the edited file takes effect only after it is
    // loaded again, and only for a panel opened afterwards.
    data()->loadStringTable();
    MCredit* lines = openCredits();
    ASSERT_NE(lines, nullptr);
    const float longer = travelOf(lines) - plainTravel;
    // Three more lines of the detail's size.
    EXPECT_GT(longer, 3 * MCredit::kDetailFontSize);
    EXPECT_LT(longer, 3 * 2 * MCredit::kDetailFontSize);
}

// ------------------------------------------------------------ the account details

class UserInfoTest : public OptionsTest {
protected:
    // The player id and the server number go into the verification form, which therefore begins
    // "uid=U7&server_id=3".
    void SetUp() override
    {
        OptionsTest::SetUp();
        if (HasFatalFailure())
            return;
        data()->_loginData["data"]["player_data"]["uid"] = "U7";
        data()->_currentServer["server_id"] = 3;
    }
    PlayerInfoComLayer* openInfo()
    {
        return openOnHud<PlayerInfoComLayer>("menu_user_info.ccbi", "PlayerInfoComLayer");
    }
    // The message box of this panel is a child of the panel itself, unlike that of the options,
    // which is a child of the HUD. It therefore goes when the panel goes.
    NUIAlert* message(PlayerInfoComLayer* panel) const
    {
        return dynamic_cast<NUIAlert*>(panel->getChildByTag(PlayerInfoComLayer::kMessageTag));
    }
};

// For a refusal the message follows "err_id": 1 to 5 have texts of their own, while another code
// such as 9, or none, gives verify_other_err. A reply without "result" counts as unreadable even
// if it carries an "err_id". An empty field is caught before anything is sent.
TEST_F(UserInfoTest, VerificationRepliesFollowTheTable)
{
    const struct {
        const char* name;
        const char* email;
        const char* reply;  // null: nothing sent
        int status;
        const char* key;
    } cases[] = {
        {"empty field", "", nullptr, 200, "verify_email_null"},
        {"missing value", "a@b.c", R"({"result": 0, "err_id": 1})", 200, "verify_param_null"},
        {"verified already", "a@b.c", R"({"result": 0, "err_id": 2})", 200, "verify_email_verified"},
        {"no such player", "a@b.c", R"({"result": 0, "err_id": 3})", 200, "verify_user_invalid"},
        {"another account's", "a@b.c", R"({"result": 0, "err_id": 4})", 200, "verify_email_by_other"},
        {"on its way", "a@b.c", R"({"result": 0, "err_id": 5})", 200, "verify_on_processing"},
        {"other code", "a@b.c", R"({"result": 0, "err_id": 9})", 200, "verify_other_err"},
        {"no code", "a@b.c", R"({"result": 0})", 200, "verify_other_err"},
        {"unreadable", "a@b.c", "<html>", 200, "item_hint_083"},
        {"no result", "a@b.c", R"({"err_id": 3})", 200, "item_hint_083"},
        {"transfer failed", "a@b.c", "", 500, "item_hint_082"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().forgetRequests();
        PlayerInfoComLayer* panel = openInfo();
        ASSERT_NE(panel, nullptr);
        if (*c.email)
            typeInto(panel->getMailField(), c.email);
        if (c.reply)
            server().handleForm("verify_email", answer(c.reply, c.status));
        tap(panel->getButtonCommit());
        if (c.reply)
            EXPECT_NE(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
        deliverReplies();
        server().handleForm("verify_email", nullptr);
        // The form is compared in full when one is expected; for the empty field the list has to
        // be empty.
        EXPECT_EQ(server().formBodies("/account/verify_email.php"),
            c.reply ? std::vector<std::string> {"uid=U7&server_id=3&email=a@b.c"}
                    : std::vector<std::string> {});
        EXPECT_EQ(panel->getChildByTag(LoadingLayer::kLoadingOverlayTag), nullptr);
        // The tip beside the field belongs to the local check: it shows for an empty field and
        // stays hidden for any answer from the server.
        EXPECT_EQ(panel->getTipsLabel()->isVisible(), c.reply == nullptr);
        NUIAlert* box = message(panel);
        ASSERT_NE(box, nullptr) << allLines();
        EXPECT_EQ(box->getZOrder(), PlayerInfoComLayer::kMessageZOrder);
        EXPECT_EQ(box->getLabelText()->getString(), text(c.key));
        EXPECT_FALSE(text(c.key).empty());
        tap(box->getMenuItemButtonOK());
        // The panel stays with what was typed, ready for another try.
        EXPECT_EQ(hud->getChildByTag(1000), panel);
        EXPECT_TRUE(panel->getMailField()->isVisible());
        EXPECT_STREQ(panel->getMailField()->getText(), c.email);
        hud->removeAllChildrenWithCleanup(true);
    }
}

TEST_F(UserInfoTest, ASuccessHidesTheFieldAndOnlyItsOkCloses)
{
    PlayerInfoComLayer* panel = openInfo();
    ASSERT_NE(panel, nullptr);
    typeInto(panel->getMailField(), "a@b.c");
    // The development server has no player "U7": the test answers for it.
    server().handleForm("verify_email", answer(R"({"result": 1})"));
    tap(panel->getButtonCommit());
    deliverReplies();
    server().handleForm("verify_email", nullptr);
    NUIAlert* box = message(panel);
    ASSERT_NE(box, nullptr) << allLines();
    EXPECT_EQ(box->getLabelText()->getString(), text("verify_to_check_email"));
    EXPECT_FALSE(panel->getMailField()->isVisible());
    // Waits well beyond the tap to show that the success message does not close the panel after a
    // time; the OK button does that.
    frames(30);
    EXPECT_EQ(hud->getChildByTag(1000), panel);
    tap(box->getMenuItemButtonOK());
    EXPECT_EQ(hud->getChildByTag(1000), nullptr);
}

TEST_F(UserInfoTest, TheLinkOpensTheSiteOnlyWhenTheTouchEndsOnIt)
{
    PlayerInfoComLayer* panel = openInfo();
    ASSERT_NE(panel, nullptr);
    CCLabelTTF* link = panel->getWebSiteLabel();
    ASSERT_NE(link, nullptr);
    ASSERT_EQ(link->getChildrenCount(), 1u) << "the underline";
    const CCPoint on = vmtest::centreOf(link);
    // A point 200 below the link's centre, far enough to count as having left it.
    const CCPoint off(on.x, on.y - 200.0f);

    // Pressing scales the link, and leaving it restores the size at once. Letting go outside opens
    // nothing, so a player can still change their mind after touching it.
    touch(kCCTouchBegan, on);
    EXPECT_FLOAT_EQ(link->getScale(), PlayerInfoComLayer::kLinkPressedScale);
    touch(kCCTouchMoved, off);
    EXPECT_FLOAT_EQ(link->getScale(), 1.0f);
    touch(kCCTouchEnded, off);
    EXPECT_FLOAT_EQ(link->getScale(), 1.0f);
    EXPECT_TRUE(DesktopUrlOpener::openedUrls().empty());

    // The link claims touches without taking them: the catch-all button
    // under it still hears the tap and closes the keyboard.
    HGNativeTextField* field = panel->getMailField();
    const CCRect rect = field->getNativeField()->getSceneRect();
    tap(CCPoint(rect.getMidX(), rect.getMidY()));
    ASSERT_TRUE(field->getNativeField()->isFirstResponder());
    tap(on);
    // The list holds exactly one entry, so the cancelled touch before opened nothing and this tap
    // opened the site once.
    EXPECT_EQ(DesktopUrlOpener::openedUrls(), std::vector<std::string> {PlayerInfoComLayer::kWebSiteUrl});
    EXPECT_FLOAT_EQ(link->getScale(), 1.0f);
    EXPECT_FALSE(field->getNativeField()->isFirstResponder());
    EXPECT_EQ(hud->getChildByTag(1000), panel);
}

// Over a phone's on-screen keyboard, as the options'.
TEST_F(UserInfoTest, ThePanelStaysRaisedUntilTheLastEditEnds)
{
    vmtest::OnScreenKeyboard keyboard;
    PlayerInfoComLayer* panel = openInfo();
    ASSERT_NE(panel, nullptr);
    const CCPoint rest = panel->getPosition();
    HGNativeTextField* field = panel->getMailField();
    // Two starts are reported for the same field, so one end leaves one edit open and the panel
    // has to stay up. Only the second end brings the count to zero and lets the panel return to
    // its resting place.
    panel->onTextFieldBeginEditing(field);
    panel->onTextFieldBeginEditing(field);
    EXPECT_FALSE(panel->getLabelMail()->isVisible());
    frames(12);
    panel->onTextFieldEndEditing(field);
    frames(12);
    EXPECT_EQ(vmtest::raisedForTheKeyboard(panel, rest), "");
    // An empty field shows its placeholder again.
    EXPECT_TRUE(panel->getLabelMail()->isVisible());
    panel->onTextFieldEndEditing(field);
    frames(12);
    EXPECT_TRUE(panel->getPosition().equals(rest));
}

}  // namespace
