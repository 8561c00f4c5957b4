#pragma once
// The panel test kit: a panel read from a writer-made layout file the way the
// game reads it, played with fingers through the touch dispatcher while
// frames are stepped by hand, against the development server in-process.
//
//   TEST_F(ShopPanelTest, BuyingSpendsGold)  // class ShopPanelTest : public vmtest::PanelTest {};
//   {
//       loaders()->registerLoader("ShopPanel", ShopPanelLoader::create());
//       writePanel("shop.ccbi", description("tests/game/shop/layouts/shop.json"));
//       seedPlayer(R"({"user": {"gold": 100}})");  // handleRequest() replaces a server handler
//       startServer();                        // logged in, the player's data loaded
//       ShopPanel* shop = loadPanel<ShopPanel>("shop.ccbi");
//       ASSERT_NE(shop, nullptr) << allLines();
//       run(shop);                            // frames step only while a scene runs
//       tap(member("m_pBuy"));                // the node the layout binds to m_pBuy
//       deliverReplies();                     // frames until every reply is handled
//       ASSERT_EQ(gatewayRequests().size(), 1u);
//       EXPECT_EQ(gatewayRequests()[0].name, "shop.buy");
//       EXPECT_EQ(playerData()["user"]["gold"].intOrZero(), 90);
//   }
//
// The pieces serve other fixtures too: TouchPad (touch_pad.h), findByTag,
// findAll and centreOf (node_search.h), PanelFiles (panel_files.h) and
// GameServer (game_server.h).

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/desktop/CCDevice.h"
#include "engine/scene/CCScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/links/FeatureLink.h"
#include "game/ui/panels/PanelLoaders.h"
#include "support/back_layer.h"
#include "support/game_server.h"
#include "support/node_search.h"
#include "support/panel_files.h"
#include "support/scene_fixture.h"
#include "support/stand_in_panels.h"
#include "support/touch_pad.h"
#include "tools/fixtures/Files.h"

class HGNativeTextField;
class HGNativeTextView;
class HGDragList;

class NUIAlertView;

namespace vmtest {

std::ostream& operator<<(std::ostream& out, const GatewayRequest& request);

// A refused request and the text the player should read for it: a code in
// "err", a code in "data", the exchange itself failing (-1: the network's
// text) and a refusal without a code, whose text is the panel's own.
struct RefusalText {
    const char* what;
    JsonBox::JsonValue reply;
    std::string text;
};
std::vector<RefusalText> refusalTexts(const std::string& noCodeText);

// The text an alert view shows: its text labels' texts, in order; "" for no view.
std::string alertViewText(NUIAlertView* view);

// A second press after the press that sent an action, given through the
// window's own event pump (PanelTest::pressTwice): on the same button, or on
// another row of the panel, `after` seconds after the first. One press, one
// action: until the action's result has been shown, it does nothing.
struct SecondPress {
    const char* what;
    double after;
    bool sameButton;
};
// The second presses every such action is tried with: the same button and
// another row, 0.3, 1.0 and 1.5 s after the first.
const std::vector<SecondPress>& secondPresses();

// A panel that sends a request, and how it leaves the screen before the reply
// comes, for PanelTest::sweepLateReplies.
struct LateReply {
    std::string name;  // what the case does, for the failure messages
    std::string request;  // the request the refusing run refuses
    // Puts the panel on the screen and returns it (null fails the case).
    std::function<engine::CCNode*()> open;
    // Makes the panel send `request`.
    std::function<void(engine::CCNode* panel)> send;
    // Takes the panel off the screen: it closes, its hub shows another tab,
    // or the screen makes way for another (PanelTest::leaveScene).
    std::function<void(engine::CCNode* panel)> leave;
};

// What a feature's panel tests stand on, declared once by the feature's
// fixture and laid out by PanelTest::standOn, in the order of the fields:
//
//   vmtest::PanelGround ground;
//   ground.pictures = {"samurai", "ui"};
//   ground.layouts = {{"samurai", {"menu_vassal", "menu_samuri_list"}}, {"ui", {"loading", "alert"}}};
//   ground.tables = {{"samuri_base", &DatModule::_samuriBase}, {"stringlist", &DatModule::_stringList}};
//   ground.registration = registerSamuraiNavigation;
//   ground.loaders = {"HGVList", "LoadingLayer", "MVassal", "MSamuriList"};
//   standOn(ground);
//
// What it changes beyond the test's folder (the writable path, the clock,
// the panel loaders and scene factories provided) PanelTest::TearDown puts
// back.
struct PanelGround {
    // A folder "writable" of the resource folder as the game's writable path.
    bool writable = true;
    // Everything the content build wrote, copied in.
    bool builtContent = false;
    // Image descriptions content/images/<name>.json: each picture drawn plain.
    std::vector<std::string> pictures;
    // Files as the content build wrote them, at the same path of the
    // resource folder.
    std::vector<std::string> built;
    // The game's layouts, a folder of content/layouts and the names in it,
    // each the panel <name>.ccbi.
    std::vector<std::pair<std::string, std::vector<std::string>>> layouts;
    // Plain layouts of panels the feature opens, (file, class): a root of
    // that class, 960 × 640 or as large as its parent (standInLayout), the
    // class provided as a stand-in.
    std::vector<std::pair<std::string, std::string>> standInLayouts;
    bool standInsFillParent = false;
    // The game's tables content/tables/<name>.json, into the data module's
    // members; the language is simplified Chinese.
    std::vector<std::pair<std::string, JsonBox::JsonValue DatModule::*>> tables;
    // Tables given their index by id once read.
    std::vector<JsonBox::JsonValue DatModule::*> indexed;
    // The feature's registration function, as game/flow calls it.
    void (*registration)() = nullptr;
    // More class names provided as stand-ins (stand_in_panels.h), after the
    // feature's own loaders: a name here replaces the feature's loader.
    std::vector<std::string> standIns;
    // The loaders registered in the shared library, by class name.
    std::vector<std::string> loaders;
    // The player's data set in the data module (JSON), when not empty.
    std::string player;
    // The engine clock's seconds, when not 0; the system's time comes back
    // after the test.
    long clock = 0;
};

// A running director on a 960 × 640 phone window; the resource folder is a
// fresh temporary one; the engine's log is collected line by line and file
// failure alerts are off (a missing file is the reader's failure to report).
class PanelTest : public SceneTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The device, the window in points and the content scale.
    void useWindow(const engine::CCDeviceProfile& profile, float width, float height, float scale);

    // --- Layout files and panels ---

    // The layout file for a description, at a path of the resource folder.
    void writeLayout(const std::string& path, const std::string& json);
    // The same as a panel: ccb<suffix>/<file>, the language's suffix by default.
    void writePanel(const std::string& file, const std::string& json, const std::string& suffix = "");
    // A description kept in the source tree (path from the repository root).
    static std::string description(const std::string& path);
    // The game's own layouts content/layouts/<folder>/<name>.json, each as
    // the panel <name>.ccbi, with the bitmap fonts they name as the content
    // build drew them.
    void writeGamePanels(const std::string& folder, std::initializer_list<const char*> names);
    // The game's tables content/tables/<name>.json, each parsed into its place.
    static void loadGameTables(std::initializer_list<std::pair<const char*, JsonBox::JsonValue*>> tables);
    // Where the test registers its panel classes.
    engine::extension::CCNodeLoaderLibrary* loaders() { return m_files->loaders(); }
    // The panel read through loadCCBPanel; null (the log says why) or of another class than T.
    template <class T = engine::CCNode>
    T* loadPanel(const std::string& file, engine::CCObject* owner = nullptr,
        engine::extension::CCBAnimationManager** manager = nullptr)
    {
        return dynamic_cast<T*>(m_files->load(file, owner, manager));
    }
    // The node the file bound to member `name` (of the panel loaded last, or
    // of `panel`); a node the class binds nothing to is found by the
    // description's "handle" instead.
    template <class T = engine::CCNode>
    T* member(const std::string& name, engine::CCNode* panel = nullptr) const
    {
        return dynamic_cast<T*>(m_files->member(name, panel));
    }

    // A plain layout of a panel of another feature: a root of the class,
    // 960 × 640, or as large as its parent with `fillParent`.
    static std::string standInLayout(const std::string& className, bool fillParent = false);

    // --- A feature's ground ---

    // Lays the ground out (PanelGround); a fixture calls it once from SetUp.
    void standOn(const PanelGround& ground);
    // Installs a link of the test's own until the test ends.
    template <class Link> void installLink(Link* link)
    {
        LinkSlot<Link>::install(link);
        m_restores.push_back([] { LinkSlot<Link>::install(nullptr); });
    }
    // The title table's rank list, made as the game makes it once its
    // tables are read.
    static void rankTitles();
    // The player's data set directly in the data module (no server).
    static void setPlayer(const std::string& json);

    // --- Pictures and built files ---

    // Every picture an image description (path from the repository root)
    // names, as a plain rectangle of its size in the resource folder.
    void writePictures(const std::string& path);
    // A file as the content build wrote it, copied to `to`.
    static void copyBuilt(const std::string& file, const std::string& to);

    // --- The scene and fingers ---

    // A scene of the back layer and the content (when not null) runs, in
    // place of the one running before; one frame is stepped.
    void run(engine::CCNode* content);
    // The scene runs in place of the one running before; one frame is stepped.
    void runScene(engine::CCScene* scene);
    void touch(int phase, const engine::CCPoint& at, int finger = 0) { pad.touch(phase, at, finger); }
    void tap(const engine::CCPoint& at) { pad.tap(at); }
    void tap(engine::CCNode* node) { pad.tap(node); }
    void drag(engine::CCNode* node, const engine::CCPoint& to, int moves = 4, int framesPerMove = 0)
    {
        pad.drag(node, to, moves, framesPerMove);
    }
    // Frames for `seconds` of the fixed frame time.
    void stepSeconds(double seconds) { frames(static_cast<int>(seconds / kFrameDelta + 0.5)); }
    // Types as the keyboard does: a tap on the field, which must take the
    // keyboard, then the text. The keyboard stays open; no frame is stepped.
    void typeText(HGNativeTextField* field, const std::string& text);
    // The same for a text view (one keyboard event: at most 31 bytes).
    void typeText(HGNativeTextView* view, const std::string& text);

    // The text of a label of any kind; "<none>" for anything else.
    static std::string textOf(engine::CCNode* node);
    // What an empty list says to the player (showListEmptyNote): the note's
    // text while it shows over the list, the note and every node above it
    // visible and its middle inside the list's rectangle; "" for none.
    static std::string listSays(engine::CCNode* list);

    // --- Rows of lists ---

    // The first shown, enabled menu item of `list`'s rows whose middle lies
    // in the list's window, or null.
    static engine::CCMenuItem* rowButton(HGDragList* list);
    // A tap on a row's button of `list` (`button`, or the first, rowButton)
    // reaches the button once, and a press that starts on it and moves `by`
    // points along the list moves the rows with the finger and reaches the
    // button never: the list hears a drag whichever of its buttons it starts
    // on. The button's handler is a counter meanwhile; the rows settle after.
    void expectRowButtonDragsList(
        HGDragList* list, const engine::CCPoint& by, engine::CCMenuItem* button = nullptr);

    // --- The log ---

    // The lines so far, as a copy: the HTTP worker logs from its own thread.
    static const std::vector<std::string> logLines();
    static size_t countLines(const std::string& part);
    static std::string allLines();
    static void clearLog();
    // The lines of captured standard output that are neither the engine's
    // log ("Engine: ...") nor the name of a layout file read ("ccb.../...").
    static std::vector<std::string> strayOutput(const std::string& captured);

    // --- The development server and the player's data ---

    // Starts the server, logs the test account in, loads the player's data
    // with "player.init" as a session does, then forgets that request.
    void startServer();
    // Made on first use; start it with startServer().
    GameServer& server();
    // Merges the JSON into the player's record on the server; once it runs,
    // logs in again and reloads the player's data.
    void seedPlayer(const std::string& json);
    void handleRequest(const std::string& name, devserver::GatewayHandler handler)
    {
        server().handle(name, std::move(handler));
    }
    // Decoded, in arrival order, since the server started (or last forgot them).
    std::vector<GatewayRequest> gatewayRequests() { return server().requests(); }
    // Steps frames until the HTTP client has handed every reply over, waiting
    // (bounded) for its worker, never for a frame.
    void deliverReplies();
    // Frames for `seconds` of the fixed frame time, each reply handed over in
    // the first frame after it was sent (the worker waited for, bounded): a
    // reply as fast as the server can give it.
    void stepSecondsWithReplies(double seconds);
    // Clicks `button` through the window (vmtest::mouseClick), and
    // `press.after` seconds later, the replies handed over as they come,
    // clicks `button` again or `otherRow`; then steps one frame.
    void pressTwice(const engine::CCPoint& button, const engine::CCPoint& otherRow, const SecondPress& press);
    // The player's server data, as the replies merged it.
    static JsonBox::JsonValue& playerData();

    // --- Replies that outlive their panel ---

    // Each case twice, its request answered as the server does and refused
    // with the code `refusal` (then answered as the server does again, for
    // the cases after it): the panel opens and sends, leaves the screen,
    // and only then does the server answer (it holds the request until
    // then, however fast the machine) and are the replies let through, and frames run what they
    // started (reveals, timers, follow-up requests): up to `settle` seconds,
    // ended sooner by settleAfterReplies.
    // Under the sanitizers a handler that reaches something freed stops the
    // run; once the panel has left, the kit lets go of every panel it read
    // (member() knows them no more), so nothing but the game keeps them.
    // A case fails when its request was not sent, when the panel is still
    // on the screen once it left, or when a loading overlay stays on the
    // screen after the replies.
    void sweepLateReplies(const std::vector<LateReply>& cases, int refusal = 1002, double settle = 6.0);
    // A `leave` for LateReply: a new screen takes the running one's place
    // (and frees it: the test keeps no hold on the old one).
    std::function<void(engine::CCNode*)> leaveScene()
    {
        return [this](engine::CCNode*) { run(nullptr); };
    }

    // Frames for at most `most` seconds, ended once no request has been
    // pending, no node of the running scene has run an action and no scene
    // has been waiting to run for kSettleQuiet seconds. A timer without an
    // action that fires later than that on the running scene is not waited
    // for.
    void settleAfterReplies(double most);
    static constexpr double kSettleQuiet = 1.5;

    fixtures::TempDir dir;
    BackLayer* back = nullptr;
    TouchPad pad;

private:
    void logIn();

    std::unique_ptr<PanelFiles> m_files;
    std::unique_ptr<GameServer> m_server;
    bool m_failureAlert = false;
    // What the ground and the test changed beyond the test's folder, undone
    // last first.
    std::vector<std::function<void()>> m_restores;
};

}  // namespace vmtest
