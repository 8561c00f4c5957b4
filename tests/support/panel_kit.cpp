/*
 * Sets up a small running game for each test: a temporary resource folder filled from the source
 * tree, a phone window, the data module and, on request, a server in the same process. The test's
 * thread drives everything by stepping frames. Requests leave through an HTTP worker, and their
 * replies reach the game only inside a stepped frame, so the waiting helpers wait for the worker
 * first and then step. Log lines arrive from both threads and share one mutex. Process-wide
 * settings changed for a feature's ground leave an undo step in m_restores, which TearDown runs
 * last first. Layouts must be written before panels are loaded, and a scene must run before
 * replies can be delivered.
 */
#include "support/panel_kit.h"

#include <SDL.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>

#include "engine/base/CCClock.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/desktop/CCDesktopWindow.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/platform/desktop/CCFileUtilsDesktop.h"
#include "engine/render/CCProtocols.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCActionManager.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCAnimationCache.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/BackKey.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGDragList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelNodes.h"
#include "game/ui/panels/PlayerDataView.h"
#include "game/ui/panels/ScreenRef.h"
#include "game/ui/text/HGNativeTextField.h"
#include "game/ui/text/HGNativeTextView.h"
#include "game/ui/text/desktop/HGTextOverlay.h"
#include "support/dev_server_login.h"
#include "support/http_worker.h"
#include "support/node_search.h"
#include "support/window_input.h"
#include "tools/devserver/GatewayHandlers.h"
#include "tools/devserver/HandlerKit.h"
#include "tools/fixtures/Images.h"

using engine::extension::CCHttpClient;
using JsonBox::JsonValue;

namespace vmtest {

namespace {

// Lines come from the main thread and from the HTTP worker alike.
std::mutex& logMutex()
{
    // A local static is built on first use, and the language makes that construction thread-safe,
    // so whichever thread logs first finds a ready mutex.
    static std::mutex mutex;
    return mutex;
}

// The one store of log lines for the process. It does no locking itself: whoever calls it must
// hold logMutex() for as long as the reference is in use.
std::vector<std::string>& collected()
{
    static std::vector<std::string> lines;
    return lines;
}

// The log observer that SetUp installs. It copies the text into a string under the lock, so
// nothing depends on the caller's buffer once it returns.
void collectLog(const char* text)
{
    std::lock_guard<std::mutex> lock(logMutex());
    collected().push_back(text);
}

// Held shut by the test's thread, waited on by the server's.
class ReplyGate {
public:
    // Opening is for good: the flag is never set back, so a wait() that starts after open()
    // returns at once. Each run that needs a shut gate therefore makes a new one.
    void open()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_open = true;
        }
        // Notified after the lock is released, so the woken thread does not run straight into a
        // mutex that is still held.
        m_opened.notify_all();
    }
    // Blocks the server's thread until open(), or for 20 s at most. The predicate is checked
    // before sleeping and after each wake, so neither an early open() nor a spurious wake goes
    // wrong.
    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        if (!m_opened.wait_for(lock, std::chrono::seconds(20), [this] { return m_open; }))
            fprintf(stderr, "a held reply let go after 20 s: its gate was never opened\n");
        // Still under the lock, so the flag tells exactly how the wait ended: it becomes true only
        // when the time ran out with the gate shut, which answeredEarly() then reports.
        m_answered = !m_open;
    }
    // Whether a reply went through before the gate was opened.
    bool answeredEarly()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_answered;
    }

private:
    // Guards both flags below, which the test's thread and the server's thread read and write.
    std::mutex m_mutex;
    std::condition_variable m_opened;
    bool m_open = false;
    bool m_answered = false;
};

}  // namespace

// Lets a failed expectation on a request show its name and its parameters as JSON on one line,
// instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const GatewayRequest& request)
{
    return out << request.name << " " << request.params.toCompactString();
}

void PanelTest::SetUp()
{
    SceneTest::SetUp();
    // A fatal failure in the base only returns from the base's own SetUp, so it has to be looked
    // for here before anything relies on the director.
    if (HasFatalFailure())
        return;
    // The root is set before the first file is read, so that lookups go to this test's folder and
    // not to one an earlier test used.
    engine::CCFileUtilsDesktop::setResourceRoot(dir.path());
    clearLog();
    engine::CCSetLogObserver(collectLog);
    // The setting is remembered before it is switched off, because TearDown puts back this value
    // and not a fixed one.
    m_failureAlert = engine::CCFileUtils::isFailureAlertEnabled();
    engine::CCFileUtils::setFailureAlertEnabled(false);
    m_files.reset(new PanelFiles(dir.path()));
    useWindow(engine::CCDevice::phoneProfile(), 960, 640, 1.0f);
    // The back key and the player's data read again reach the screens as
    // the game has them from its launch.
    listenForBackKey();
    listenForPlayerDataReread();
}

// The order matters throughout: replies are delivered while the data and the log observer still
// exist, the remembered nodes go before the director ends, the data module goes after it, and the
// undo steps come last.
void PanelTest::TearDown()
{
    // Replies still on their way reach their handlers before the data goes.
    if (m_server && m_server->isRunning())
        deliverReplies();
    // PanelFiles retains the nodes it built. Letting go of them here means they are not kept alive
    // past the end of the director.
    m_files.reset();
    // A restart the server caused is not owed to the next test's title.
    NetModule::takeRestartNotice();
    engine::CCSetLogObserver(nullptr);
    engine::CCFileUtils::setFailureAlertEnabled(m_failureAlert);
    useWindow(engine::CCDevice::phoneProfile(), 960, 640, 1.0f);
    // A timeline played on a file that never reached the stage keeps its end
    // call, which holds the file's nodes and they the action manager.
    director->getActionManager()->removeAllActions();
    engine::CCAnimationCache::purgeSharedAnimationCache();
    engine::CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    SceneTest::TearDown();
    // After the director: what it ends may still read the data.
    DatModule::purgeSharedDatModule();
    m_server.reset();
    engine::CCTextureCache::purgeSharedTextureCache();
    engine::CCFileUtilsDesktop::setResourceRoot("");
    // Undone in reverse, so that a step may rely on what was changed before it still being in
    // place.
    for (auto restore = m_restores.rbegin(); restore != m_restores.rend(); ++restore)
        (*restore)();
    m_restores.clear();
}

// Each step that can fail fatally is wrapped, because an ASSERT returns only from the function it
// stands in. When one fails the rest of the ground is not laid, but the undo steps pushed so far
// still run in TearDown.
void PanelTest::standOn(const PanelGround& ground)
{
    // Pushed before anything is provided, so a ground that fails halfway is cleared too. Being the
    // first pushed here, it runs last of the steps this function adds.
    m_restores.push_back([] {
        clearPanelLoaders();
        clearSceneFactories();
    });
    if (ground.builtContent) {
#ifdef VM_GAME_CONTENT_DIR
        // With an error_code the copy reports trouble through `error` instead of throwing, so it
        // becomes an ordinary test failure with a message.
        std::error_code error;
        std::filesystem::copy(VM_GAME_CONTENT_DIR, dir.path(),
            std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing,
            error);
        ASSERT_FALSE(error) << error.message();
#else
        FAIL() << "no built content to copy";
#endif
    }
    // The settings are read from the writable folder of the test that
    // stands now, never from one an earlier test left (and removed).
    engine::CCUserDefault::purgeSharedUserDefault();
    // The purge is pushed before the writable path's undo step and so runs after it: by the time
    // the settings object is dropped, the path is already back to its default.
    m_restores.push_back([] { engine::CCUserDefault::purgeSharedUserDefault(); });
    if (ground.writable) {
        // mkdir gives 0 only when it makes the folder itself, so laying a second writable ground
        // in the same test fails here.
        ASSERT_EQ(mkdir(dir.file("writable").c_str(), 0700), 0);
        engine::CCFileUtilsDesktop::setWritablePath(dir.file("writable"));
        m_restores.push_back([] { engine::CCFileUtilsDesktop::setWritablePath(""); });
    }
    for (const std::string& pictures : ground.pictures)
        ASSERT_NO_FATAL_FAILURE(writePictures("content/images/" + pictures + ".json"));
    for (const std::string& file : ground.built)
        ASSERT_NO_FATAL_FAILURE(copyBuilt(file, dir.file(file)));
    // The names are passed one at a time because writeGamePanels takes an initializer list, which
    // cannot be made from a vector.
    for (const auto& folder : ground.layouts)
        for (const std::string& name : folder.second)
            ASSERT_NO_FATAL_FAILURE(writeGamePanels(folder.first, {name.c_str()}));
    for (const auto& standIn : ground.standInLayouts)
        ASSERT_NO_FATAL_FAILURE(
            writePanel(standIn.first, standInLayout(standIn.second, ground.standInsFillParent)));
    DatModule* data = DatModule::sharedDatModule();
    data->setLanguageSuffix("_sc");
    // `table.second` is a pointer to a member of DatModule, so the pair {"stringlist",
    // &DatModule::_stringList} parses content/tables/stringlist.json into data->_stringList.
    for (const auto& table : ground.tables)
        data->*table.second = JsonValue::parseString(description("content/tables/" + table.first + ".json"));
    // The index is built from the rows, so this has to come after the tables are parsed.
    for (JsonValue DatModule::*table : ground.indexed)
        DatModule::buildIdIndex(data->*table);
    if (ground.registration)
        ground.registration();
    for (const auto& standIn : ground.standInLayouts)
        ASSERT_TRUE(provideStandIn(standIn.second)) << "no stand-in slot left for " << standIn.second;
    for (const std::string& name : ground.standIns)
        ASSERT_TRUE(provideStandIn(name)) << "no stand-in slot left for " << name;
    // These go into the shared library, which panels fall back on for a class that loaders() does
    // not know.
    engine::extension::CCNodeLoaderLibrary* library =
        engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary();
    for (const std::string& name : ground.loaders)
        registerPanelLoader(library, name.c_str());
    if (!ground.player.empty())
        setPlayer(ground.player);
    // 0 leaves the system's time running, so a ground cannot ask for a clock that stands at second
    // 0.
    if (ground.clock != 0) {
        engine::CCClock::set(ground.clock, 0);
        m_restores.push_back([] { engine::CCClock::useSystemTime(); });
    }
}

// Puts the class name into the JSON as it is, without escaping. For "MVassal" the result is a root
// of that class whose contentSize is [960, 640]; with fillParent it is [100, 100] with sizeType 1,
// which makes it as large as its parent.
std::string PanelTest::standInLayout(const std::string& className, bool fillParent)
{
    return R"({"root": {"class": ")" + className +
        R"(", "properties": [{"type": "Size", "name": "contentSize", )" +
        (fillParent ? R"("value": [100, 100], "sizeType": 1)" : R"("value": [960, 640])") + "}]}}";
}

// Collects the scores of the title rows as numbers, in the order of the rows and without sorting:
// rows with "0" and "50" give [0, 50]. The title table must be loaded first. std::stoi throws on a
// score that is not a number, an empty one included.
void PanelTest::rankTitles()
{
    DatModule* data = DatModule::sharedDatModule();
    JsonBox::JsonArray rank;
    for (const JsonValue& row : static_cast<const JsonValue&>(data->_title)["base"]["base"].arrayOrEmpty())
        rank.push_back(JsonValue(std::stoi(row["score"].stringOrEmpty())));
    data->_title["rank"] = JsonValue(std::move(rank));
}

void PanelTest::setPlayer(const std::string& json)
{
    DatModule::sharedDatModule()->_userDataServer = JsonValue::parseString(json);
}

// Frame and design size are set alike, so one point of the scene is one point of the window, with
// no borders. The profile must be in place before the content scale is raised, since the device
// decides whether that is allowed.
void PanelTest::useWindow(const engine::CCDeviceProfile& profile, float width, float height, float scale)
{
    // Back to scale 1 while the old device still allows the change.
    director->enableRetinaDisplay(false);
    engine::CCDevice::setProfile(profile);
    engine::CCEGLView* view = engine::CCEGLView::sharedGLView();
    view->setFrameSize(width, height);
    view->setDesignResolutionSize(width, height, engine::kResolutionShowAll);
    // The scale is only compared with 1: 1.5 and 2 both just turn the high resolution on.
    if (scale > 1.0f)
        ASSERT_TRUE(director->enableRetinaDisplay(true));
}

void PanelTest::writeLayout(const std::string& path, const std::string& json)
{
    std::string error;
    ASSERT_TRUE(m_files->write(path, json, &error)) << path << ": " << error;
}

// An empty suffix stands for the data module's language at the time of the call: with "_sc",
// shop.ccbi lands at ccb_sc/shop.ccbi. Changing the language afterwards does not move files
// already written.
void PanelTest::writePanel(const std::string& file, const std::string& json, const std::string& suffix)
{
    writeLayout(
        "ccb" + (suffix.empty() ? DatModule::sharedDatModule()->getLanguageSuffix() : suffix) + "/" + file,
        json);
}

// Returns a value, so it cannot use ASSERT: an unreadable or empty description is recorded as a
// failure, yet the caller goes on with an empty text.
std::string PanelTest::description(const std::string& path)
{
    std::ifstream in(std::string(VM_SOURCE_DIR) + "/" + path);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << "no description at " << path;
    return text.str();
}

void PanelTest::writeGamePanels(const std::string& folder, std::initializer_list<const char*> names)
{
    for (const char* name : names) {
        const std::string json = description("content/layouts/" + folder + "/" + name + ".json");
        writePanel(std::string(name) + ".ccbi", json);
        // The bitmap fonts it names, with their pages, as the build drew them.
        const std::string prefix = "\"fonts/label_";
        for (size_t at = json.find(prefix); at != std::string::npos; at = json.find(prefix, at + 1)) {
            // The fonts are found by scanning the text, not by parsing it. In "fonts/label_20.fnt"
            // with its quotes, `at` is the opening quote and `end` the dot, so the piece between
            // them is fonts/label_20. When no ending follows, no later match can have one either,
            // and the search stops.
            const size_t end = json.find(".fnt\"", at);
            if (end == std::string::npos)
                break;
            const std::string font = json.substr(at + 1, end - at - 1);
            // Several layouts often name the same font, so a file already in this test's folder is
            // not copied again.
            for (const std::string& file : {font + ".fnt", font + ".png"})
                if (!std::filesystem::exists(dir.file(file)))
                    ASSERT_NO_FATAL_FAILURE(copyBuilt(file, dir.file(file)));
        }
    }
}

void PanelTest::loadGameTables(std::initializer_list<std::pair<const char*, JsonValue*>> tables)
{
    for (const auto& table : tables)
        *table.second =
            JsonValue::parseString(description(std::string("content/tables/") + table.first + ".json"));
}

void PanelTest::writePictures(const std::string& path)
{
    // Every picture is one solid colour, so its file depends on its size
    // alone: each size is encoded once in the process, not once per test.
    static std::map<std::pair<int, int>, fixtures::Bytes> encoded;
    const JsonValue images = JsonValue::parseString(description(path));
    for (const JsonValue& image : images["images"].arrayOrEmpty()) {
        // A size that is absent, zero or negative becomes 1, so the encoder is never asked for an
        // empty picture.
        const std::pair<int, int> size(
            std::max(image["size"][0].intOrZero(), 1), std::max(image["size"][1].intOrZero(), 1));
        // Looking up a new size inserts empty bytes, which the next step fills through this
        // reference. Two pictures of 64 × 64 thus share one encoding and differ only in the file
        // name.
        fixtures::Bytes& bytes = encoded[size];
        if (bytes.empty())
            bytes = fixtures::pngBytes(fixtures::Image::solid(size.first, size.second, {90, 70, 50, 255}));
        ASSERT_TRUE(fixtures::writeFile(dir.file(image["name"].stringOrEmpty()), bytes));
    }
}

// The tap goes to the middle of the field's rectangle on the screen and must really give it the
// keyboard, so a covered or disabled field fails here instead of silently receiving text.
void PanelTest::typeText(HGNativeTextField* field, const std::string& text)
{
    ASSERT_NE(field, nullptr);
    const engine::CCRect rect = field->getNativeField()->getSceneRect();
    tap(engine::CCPoint(rect.getMidX(), rect.getMidY()));
    ASSERT_TRUE(field->getNativeField()->isFirstResponder()) << allLines();
    SDL_Event event;
    // Clearing the event first also ends the text: strncpy copies at most one byte less than the
    // buffer holds, so the last byte stays zero. Longer text is cut without a word; 31 bytes hold
    // ten Chinese characters of three bytes each.
    std::memset(&event, 0, sizeof event);
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text.c_str(), sizeof event.text.text - 1);
    // Handed straight to the window's handler and not queued, so the text has been dealt with when
    // this returns.
    engine::CCDesktopWindow::sharedWindow()->handleEvent(event);
}

// Follows the same steps as the field's version, reaching the keyboard's target through
// getNativeView().
void PanelTest::typeText(HGNativeTextView* view, const std::string& text)
{
    ASSERT_NE(view, nullptr);
    const engine::CCRect rect = view->getNativeView()->getSceneRect();
    tap(engine::CCPoint(rect.getMidX(), rect.getMidY()));
    ASSERT_TRUE(view->getNativeView()->isFirstResponder()) << allLines();
    SDL_Event event;
    std::memset(&event, 0, sizeof event);
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text.c_str(), sizeof event.text.text - 1);
    engine::CCDesktopWindow::sharedWindow()->handleEvent(event);
}

void PanelTest::copyBuilt(const std::string& file, const std::string& to)
{
#ifdef VM_GAME_CONTENT_DIR
    // Read once in the process: the font pages are megabytes, and most
    // tests of a folder copy the same ones.
    static std::map<std::string, fixtures::Bytes> read;
    // The entry is made empty and filled by the first successful read. A read that failed leaves
    // it empty, so the next call tries the disk again.
    fixtures::Bytes& bytes = read[file];
    if (bytes.empty())
        bytes = fixtures::readFile(std::string(VM_GAME_CONTENT_DIR) + "/" + file);
    ASSERT_FALSE(bytes.empty()) << file;
    ASSERT_TRUE(fixtures::writeFile(to, bytes)) << to;
#else
    FAIL() << "no built content to copy " << file << " from";
#endif
}

// Each run makes a new back layer, so `back` has to be read again after it. Content may be null,
// which gives a bare scene: enough to let frames hand replies over, and a way to push the old
// screen out.
void PanelTest::run(engine::CCNode* content)
{
    engine::CCScene* scene = engine::CCScene::create();
    back = BackLayer::make();
    scene->addChild(back);
    if (content)
        scene->addChild(content);
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    frame();
}

// For scenes the game builds itself: no back layer is added, and `back` keeps the value it had.
void PanelTest::runScene(engine::CCScene* scene)
{
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
    frame();
}

std::string PanelTest::textOf(engine::CCNode* node)
{
    engine::CCLabelProtocol* label = dynamic_cast<engine::CCLabelProtocol*>(node);
    return label && label->getString() ? label->getString() : "<none>";
}

std::string PanelTest::listSays(engine::CCNode* list)
{
    engine::CCLabelTTF* note = listEmptyNote(list);
    if (!note)
        return "";
    // Starts at the note itself and climbs to the root, since one hidden ancestor is enough to
    // hide the note.
    for (engine::CCNode* node = note; node; node = node->getParent())
        if (!node->isVisible())
            return "";
    // The box and the note's position are each given in the coordinates of a parent, so they can
    // only be compared when both nodes have the same one.
    const engine::CCRect box = list->boundingBox();
    if (!box.containsPoint(note->getPosition()) || note->getParent() != list->getParent())
        return "";
    return note->getString() ? note->getString() : "";
}

namespace {

// Counts the activations of a button in place of its handler, which it
// gives back when it goes.
class ButtonPresses : public engine::CCObject {
public:
    // The old target and handler are read in the initializers, before setHandler overwrites them.
    explicit ButtonPresses(engine::CCMenuItem* button)
        : m_button(button), m_target(button->getTarget()), m_handler(button->getHandler())
    {
        // Held so that the destructor still has a button to give its handler back to, even if the
        // list dropped the row meanwhile. The old target is not held.
        button->retain();
        button->setHandler(this, CC_MENU_HANDLER(ButtonPresses::onPress));
    }
    ~ButtonPresses() override
    {
        m_button->setHandler(m_target, m_handler);
        m_button->release();
    }
    void onPress(engine::CCObject*) { ++count; }
    int count = 0;

private:
    engine::CCMenuItem* m_button;
    engine::CCObject* m_target;
    engine::CCMenuHandler m_handler;
};

}  // namespace

engine::CCMenuItem* PanelTest::rowButton(HGDragList* list)
{
    if (!list)
        return nullptr;
    const engine::CCRect window = list->getClippingRect();
    // Rows scrolled out of the window are still nodes of the container, so being visible is not
    // enough: the middle must also lie in the clipping rectangle, where a finger can reach it.
    for (engine::CCMenuItem* item : findAll<engine::CCMenuItem>(list->getContainer()))
        if (item->isEnabled() && panelcheck::shownWithParents(item) && window.containsPoint(centreOf(item)))
            return item;
    return nullptr;
}

// Measures a tap first and then a drag from the same point. `by` must not be zero, because the
// distance moved is divided by its length.
void PanelTest::expectRowButtonDragsList(
    HGDragList* list, const engine::CCPoint& by, engine::CCMenuItem* button)
{
    if (!button)
        button = rowButton(list);
    ASSERT_NE(button, nullptr) << "no row button shows in the list";
    engine::CCNode* rows = list->getContainer();
    // Takes the button's handler from here to the end of the function, so neither the tap nor the
    // drag triggers the game's own action.
    ButtonPresses presses(button);

    const engine::CCPoint at = centreOf(button);
    pad.tap(at);
    // Lets the list come to rest before its position is read, so that movement left over from the
    // tap is not counted as the drag's.
    frames(40);
    EXPECT_EQ(presses.count, 1) << "a tap on the row's button";

    presses.count = 0;
    const engine::CCPoint before = rows->getPosition();
    pad.drag(at, ccpAdd(at, by), 6, 1);
    const engine::CCPoint moved = ccpSub(rows->getPosition(), before);
    EXPECT_EQ(presses.count, 0) << "a drag that starts on the row's button pressed it";
    // Along the list the rows follow the finger, damped past an end (to
    // three tenths of the way).
    const float along = ccpDot(moved, by) / ccpLength(by);
    // A quarter leaves a margin below the three tenths of a damped drag. With `by` (0, 100) and
    // rows moved by (3, 30), `along` is 30 and passes; rows that moved by (30, 0) give 0 and fail.
    EXPECT_GE(along, ccpLength(by) * 0.25f)
        << "the rows moved (" << moved.x << ", " << moved.y << ") under a drag of (" << by.x << ", " << by.y
        << ") that starts on a row's button";
    // The rows settle while the counter is still in place, so a late activation cannot reach the
    // real handler.
    frames(40);
}

const std::vector<std::string> PanelTest::logLines()
{
    std::lock_guard<std::mutex> lock(logMutex());
    return collected();
}

void PanelTest::clearLog()
{
    std::lock_guard<std::mutex> lock(logMutex());
    collected().clear();
}

// Counts lines and not occurrences: a line that holds the part twice adds one. An empty part
// matches each line.
size_t PanelTest::countLines(const std::string& part)
{
    size_t count = 0;
    for (const std::string& line : logLines())
        count += line.find(part) != std::string::npos;
    return count;
}

std::vector<std::string> PanelTest::strayOutput(const std::string& captured)
{
    std::vector<std::string> stray;
    std::istringstream lines(captured);
    std::string line;
    // rfind with position 0 looks at the start of the line only. "Engine: ready" and
    // "ccb_sc/shop.ccbi" are dropped, while "see Engine: ready" is kept, and so is a blank line.
    while (std::getline(lines, line))
        if (line.rfind("Engine: ", 0) != 0 && line.rfind("ccb", 0) != 0)
            stray.push_back(line);
    return stray;
}

std::string PanelTest::allLines()
{
    std::string text;
    for (const std::string& line : logLines())
        text += line + "\n";
    return text;
}

// Makes the server without starting it, so handlers can be replaced and the player seeded first. A
// test that never asks has no server, which is why TearDown looks at the pointer.
GameServer& PanelTest::server()
{
    if (!m_server)
        m_server.reset(new GameServer());
    return *m_server;
}

void PanelTest::logIn()
{
    ASSERT_NO_FATAL_FAILURE(logInToDevServer(server().baseUrl()));
    NetModule* net = NetModule::create(nullptr, 1);
    // The game's own handler takes the reply, so the player's data is merged in the way it is in
    // play.
    net->addRequest(net, NET_REPLY_HANDLER(NetModule::onPlayerInfoResponse), "player.init", nullptr);
    net->send();
    ASSERT_NO_FATAL_FAILURE(deliverReplies());
    ASSERT_TRUE(playerData().holdsObject()) << "no player data after player.init";
    // Forgotten so that the first entry of gatewayRequests() is the test's own first request.
    server().forgetRequests();
}

void PanelTest::startServer()
{
    // A director started again draws no frame, so hands no reply over,
    // before it runs a scene.
    if (!director->getRunningScene())
        ASSERT_NO_FATAL_FAILURE(run(nullptr));
    ASSERT_TRUE(server().start()) << "the development server did not start";
    ASSERT_NO_FATAL_FAILURE(logIn());
}

// Before the server runs only the stored record changes, and startServer() loads it later. On a
// running server the new login also delivers waiting replies and forgets the recorded requests, so
// read those before seeding again.
void PanelTest::seedPlayer(const std::string& json)
{
    const JsonValue delta = JsonValue::parseString(json);
    ASSERT_TRUE(delta.holdsObject()) << "not a JSON object: " << json;
    ASSERT_TRUE(server().seedPlayer(delta)) << "the player's record could not be changed";
    if (server().isRunning())
        ASSERT_NO_FATAL_FAILURE(logIn());
}

void PanelTest::deliverReplies()
{
    // A frame hands over at most one reply; a few spare frames allow for
    // requests that replies send in turn.
    for (int spare = 100; CCHttpClient::pendingCount() > 0 && !HasFatalFailure(); --spare) {
        // Allows 100 frames: `spare` is still 1 at the last of them, and a request pending after
        // that fails here. Without the limit a chain of requests that keeps renewing itself would
        // hang the run.
        ASSERT_GT(spare, 0) << "frames hand no reply over";
        ASSERT_TRUE(waitForHttpWorker()) << "the HTTP worker never finished a transfer";
        frame();
    }
}

void PanelTest::stepSecondsWithReplies(double seconds)
{
    // Adding a half rounds to the nearest frame. With frames of 1/60 s, 0.3 s could come out as
    // 17.99, which plain truncation would turn into 17 frames instead of 18.
    const int count = static_cast<int>(seconds / kFrameDelta + 0.5);
    for (int i = 0; i < count && !HasFatalFailure(); ++i) {
        // The wait comes before the frame, so a finished transfer is handed over in this very
        // frame and the timing does not depend on how fast the machine is.
        if (CCHttpClient::pendingCount() > 0)
            ASSERT_TRUE(waitForHttpWorker()) << "the HTTP worker never finished a transfer";
        frame();
    }
}

const std::vector<SecondPress>& secondPresses()
{
    static const std::vector<SecondPress> presses = {{"the same button 0.3 s after", 0.3, true},
        {"another row 0.3 s after", 0.3, false}, {"the same button 1.0 s after", 1.0, true},
        {"another row 1.0 s after", 1.0, false}, {"the same button 1.5 s after", 1.5, true},
        {"another row 1.5 s after", 1.5, false}};
    return presses;
}

void PanelTest::pressTwice(
    const engine::CCPoint& button, const engine::CCPoint& otherRow, const SecondPress& press)
{
    // Both clicks go to fixed points, not nodes: the second lands at the same place even when the
    // panel there has moved, closed or been covered, just as a finger would.
    mouseClick(button);
    ASSERT_NO_FATAL_FAILURE(stepSecondsWithReplies(press.after));
    mouseClick(press.sameButton ? button : otherRow);
    frame();
}

// Gives the live value, not a copy. The reference ends with the data module, which TearDown
// purges.
JsonValue& PanelTest::playerData()
{
    return DatModule::sharedDatModule()->_userDataServer;
}

void PanelTest::settleAfterReplies(double most)
{
    // A node off the screen has its timers and actions paused, so once the
    // panel left only the running scene's nodes and the replies can still
    // do something: when neither has for a while, nothing is left to come.
    const int quiet = static_cast<int>(kSettleQuiet / kFrameDelta + 0.5);
    // Reaching this limit is not a failure; the function simply returns. With `most` below
    // kSettleQuiet the early end can never happen, and all the frames are run.
    const int last = static_cast<int>(most / kFrameDelta + 0.5);
    engine::CCActionManager* actions = director->getActionManager();
    int still = 0;
    for (int frameCount = 0; frameCount < last && still < quiet; ++frameCount) {
        frame();
        bool busy = engine::extension::CCHttpClient::pendingCount() > 0;
        // With no scene running, only pending requests count as work.
        if (engine::CCScene* scene = director->getRunningScene()) {
            busy = busy || director->getNextScene() != nullptr ||
                actions->numberOfRunningActionsInTarget(scene) > 0;
            for (engine::CCNode* node : findAll<engine::CCNode>(scene)) {
                if (busy)
                    break;
                busy = actions->numberOfRunningActionsInTarget(node) > 0;
            }
        }
        // Counts quiet frames in a row, and one busy frame starts the count over. At 1/60 s a
        // frame, 90 quiet ones are needed: after 89 and then a single action, it takes 90 more.
        still = busy ? 0 : still + 1;
    }
}

// The labels' texts are joined with nothing between them, so "Buy" and "10" read as "Buy10".
std::string alertViewText(NUIAlertView* view)
{
    std::string text;
    for (engine::CCLabelTTF* label : findAll<engine::CCLabelTTF>(view ? view->getTextContents() : nullptr))
        text += label->getString() ? label->getString() : "";
    return text;
}

// The localized texts are looked up during the call, so the game's strings must be loaded before
// it. The failed exchange is built by hand, as an object with just `err` at -1.
std::vector<RefusalText> refusalTexts(const std::string& noCodeText)
{
    JsonBox::JsonValue exchangeFailed;
    exchangeFailed["err"] = -1;
    return {
        {"a code in err", devserver::failureWithErr(1103), "羁绊不足。"},
        {"a code in data", devserver::failure(1104), getLocalizedString("sys_error1104")},
        {"the exchange failed", exchangeFailed, getLocalizedString("item_hint_061")},
        {"no code", devserver::failure(0), noCodeText},
    };
}

void PanelTest::sweepLateReplies(const std::vector<LateReply>& cases, int refusal, double settle)
{
    // The answers come from this table and not from the running server. A replacement the test
    // made earlier for a swept request is therefore not used, and is gone after the sweep. The
    // table must outlive `real`, which points into it.
    const devserver::GatewayHandlerTable table;
    for (const LateReply& sweep : cases) {
        const devserver::GatewayHandler* real = table.find(sweep.request);
        ASSERT_NE(real, nullptr) << "the server has no handler for " << sweep.request;
        for (const bool refused : {false, true}) {
            SCOPED_TRACE(sweep.name + (refused ? ", refused" : ", answered"));
            // The server holds its answer until the panel has left, so that
            // a busy machine cannot hand the reply over in one of the frames
            // before (a battle's would then carry the old screen off in its
            // transition). Bounded, so that a failed case cannot hang it.
            auto gate = std::make_shared<ReplyGate>();
            devserver::GatewayHandler answer = *real;
            if (refused)
                answer = [refusal](devserver::GatewayContext&) { return devserver::failure(refusal); };
            // The handler runs on the server's thread and may still be waiting when a failed check
            // leaves this function, so it shares ownership of the gate and holds its own copy of
            // the answer.
            handleRequest(sweep.request, [gate, answer](devserver::GatewayContext& context) {
                gate->wait();
                return answer(context);
            });
            // Cleared for each run, so the check at the end cannot be met by a request from the
            // run before.
            server().forgetRequests();

            engine::CCNode* panel = sweep.open();
            ASSERT_NE(panel, nullptr) << allLines();
            // Gives null once the panel is off the screen, so it can be asked after `panel` itself
            // may be a dangling pointer.
            const ScreenRef<engine::CCNode> probe(panel);
            ASSERT_NE(probe.get(), nullptr) << "the panel did not reach the screen";
            sweep.send(panel);
            // The worker may not have posted it yet, and the server holds it
            // (with its lock) until the gate opens: the HTTP client counts it.
            bool sent = engine::extension::CCHttpClient::pendingCount() > 0;
            // Asked only when nothing is pending: while a reply is held, the server's lock is too,
            // and this call would wait for it. If the gate timed out, the request is found here
            // and the early answer is reported below.
            if (!sent)
                for (const GatewayRequest& request : gatewayRequests())
                    sent = sent || request.name == sweep.request;
            ASSERT_TRUE(sent) << "nothing was sent";
            sweep.leave(panel);
            // A reply handed over while the panel was still on the screen
            // proves nothing about a late one.
            EXPECT_FALSE(gate->answeredEarly()) << "the reply came before the panel left";
            // When a check above fails fatally the gate stays shut, and the 20 s limit is what
            // lets the server's thread go on.
            gate->open();
            EXPECT_EQ(probe.get(), nullptr) << "the panel is still on the screen";
            // From here on only the game's own holds keep the panels the
            // kit read (and the nodes bound to their members) alive.
            m_files->forgetPanels();

            // The first round hands over the held reply and whatever it asks for in turn. Settling
            // then plays the actions and timers these started, and the second round takes any
            // request still open when that time ran out.
            ASSERT_NO_FATAL_FAILURE(deliverReplies());
            settleAfterReplies(settle);
            ASSERT_NO_FATAL_FAILURE(deliverReplies());
            // A pending count does not say which request it was. With the gate open the server can
            // be asked, so the name is checked now.
            bool asked = false;
            for (const GatewayRequest& request : gatewayRequests())
                asked = asked || request.name == sweep.request;
            EXPECT_TRUE(asked) << "the server never saw " << sweep.request;
            EXPECT_TRUE(findAll<LoadingLayer>(director->getRunningScene()).empty())
                << "a loading overlay stays on the screen";
        }
        // The later cases open their panels against the server's own answer.
        handleRequest(sweep.request, *real);
    }
}

}  // namespace vmtest
