// The hot update on the title scene against the development server
// in-process: the server's hot-update folder holds each test's own files,
// the writable folder starts empty, the seed comes from the test's resource
// folder, and the city is a recording scene.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/network/CCHttpClient.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCProgressTimer.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/flow/account/HotUpdateList.h"
#include "game/flow/account/LoginLayer.h"
#include "game/flow/account/UpgradeLayer.h"
#include "game/flow/flow_test.h"
#include "game/foundation/crypto/MD5.h"
#include "game/foundation/crypto/RequestCodec.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/text/NUITextBox.h"
#include "support/dev_server_login.h"
#include "support/http_client.h"
#include "support/http_test_server.h"
#include "support/http_worker.h"
#include "support/panel_kit.h"
#include "tools/fixtures/Files.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
namespace fs = std::filesystem;

namespace {

// The city the switch is handed: counted, and recognised by its class.
class RecordedCity : public CCScene {
public:
    static RecordedCity* create()
    {
        RecordedCity* scene = new RecordedCity();
        scene->init();
        scene->autorelease();
        ++made;
        return scene;
    }
    static int made;
};
int RecordedCity::made = 0;

std::string text(const char* key)
{
    return getLocalizedString(key);
}

class HotUpdateTest : public flowtest::FlowTest {
protected:
    void SetUp() override
    {
        FlowTest::SetUp();
        if (HasFatalFailure())
            return;
        writeRouter(routerScript());
        ASSERT_NE(enterTitle(), nullptr) << allLines();
        titleScene = director->getRunningScene();
        // Most tests start past the first run's seeding.
        CCUserDefault::sharedUserDefault()->setBoolForKey("flag_copy_res_from_app", false);
        fs::remove_all(hotDir());
        fs::create_directories(hotDir());
        RecordedCity::made = 0;
        installSceneFactory(
            SceneKind::City, [](int) -> CCScene* { return RecordedCity::create(); },
            [](CCScene* s) { return dynamic_cast<RecordedCity*>(s) != nullptr; });
    }
    void TearDown() override
    {
        installSceneFactory(SceneKind::City, nullptr);
        FlowTest::TearDown();
    }

    std::string hotDir() { return server().contentPath() + "/hotupdate"; }
    // A file the server offers under `path`.
    void serve(const std::string& path, const std::string& bytes)
    {
        ASSERT_TRUE(fixtures::writeFile(hotDir() + "/" + path, bytes));
    }
    std::string local(const std::string& path) const { return writable.file("download/" + path); }
    static std::string read(const std::string& path)
    {
        const fixtures::Bytes bytes = fixtures::readFile(path);
        return std::string(bytes.begin(), bytes.end());
    }
    // The list as the server sends it, for the files served so far.
    std::string serverList()
    {
        return vmtest::httpGet(data()->_serverLoginData["data"]["resouces"]["file"].stringOrEmpty()).body;
    }
    // The account and game-server logins, with the files served so far.
    void logIn()
    {
        ASSERT_TRUE(server().server().reloadContent());
        ASSERT_NO_FATAL_FAILURE(vmtest::logInToDevServer(server().baseUrl()));
        server().forgetRequests();
        logSeen = server().server().logLines().size();
    }
    UpgradeLayer* open()
    {
        CCNode* panel =
            loadCCBPanel("menu_upgrade.ccbi", title(), CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
        UpgradeLayer* layer = dynamic_cast<UpgradeLayer*>(panel);
        if (!layer) {
            ADD_FAILURE() << "menu_upgrade.ccbi gave no UpgradeLayer\n" << allLines();
            return nullptr;
        }
        centerPanel(layer);
        scene()->addChild(layer, 1, 1);
        return layer;
    }
    bool upgradeShown() const
    {
        return director->getRunningScene() == titleScene &&
            dynamic_cast<UpgradeLayer*>(titleScene->getChildByTag(1)) != nullptr;
    }
    // Frames, each handing over the reply that is ready, until nothing is
    // under way and the layer has gone (or the scene changed). `beforeReply`
    // runs once a reply is ready, before the frame that hands it over.
    void runUpdate(const std::function<void()>& beforeReply = nullptr)
    {
        for (int i = 0; i < 5000; ++i) {
            if (CCHttpClient::pendingCount() > 0) {
                ASSERT_TRUE(vmtest::waitForHttpWorker()) << "the HTTP worker never finished a transfer";
                if (beforeReply)
                    beforeReply();
            } else if (!upgradeShown()) {
                return;
            }
            frame();
        }
        FAIL() << "the hot update never ended\n" << allLines();
    }
    // The server's log lines of GETs below `prefix` since logIn().
    std::vector<std::string> gets(const std::string& prefix)
    {
        std::vector<std::string> found;
        const std::vector<std::string> lines = server().server().logLines();
        for (std::size_t i = logSeen; i < lines.size(); ++i)
            if (lines[i].rfind("GET " + prefix, 0) == 0)
                found.push_back(lines[i]);
        return found;
    }
    std::vector<std::string> fileGets() { return gets("/hot/files/"); }
    // Writes the installed list: version 1 and these paths with their sums.
    bool writeInstalled(const std::vector<std::pair<std::string, std::string>>& entries)
    {
        JsonValue data;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            data[i]["path"] = entries[i].first;
            data[i]["md5"] = entries[i].second;
        }
        JsonValue list;
        list["version"] = 1;
        list["data"] = data;
        return fixtures::writeFile(writable.file("hot_update_file.json"), list.toCompactString());
    }
    // The update fetched one file, `path`, and nothing else.
    void expectOnlyFetched(const std::string& path)
    {
        const std::vector<std::string> got = fileGets();
        ASSERT_EQ(got.size(), 1u) << allLines();
        EXPECT_EQ(got[0].rfind("GET /hot/files/" + path + " ", 0), 0u) << got[0];
    }
    NUIAlert* alertOnTitle() const { return dynamic_cast<NUIAlert*>(titleScene->getChildByTag(1)); }
    // Removes everything below `folder` that is a file; what remains.
    static std::vector<std::string> filesBelow(const std::string& folder)
    {
        std::vector<std::string> files;
        std::error_code error;
        for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end;
             it.increment(error))
            if (it->is_regular_file())
                files.push_back(fs::relative(it->path(), folder).generic_string());
        std::sort(files.begin(), files.end());
        return files;
    }

    CCScene* titleScene = nullptr;
    std::size_t logSeen = 0;
};

TEST_F(HotUpdateTest, TheListIsFetchedOnceInstalledAndItsVersionTravelsWithTheInit)
{
    serve("json/a.json", R"({"a": 1})");
    serve("img/b.png", std::string(1000, 'b'));
    ASSERT_NO_FATAL_FAILURE(logIn());
    const std::string list = serverList();
    logSeen = server().server().logLines().size();
    ASSERT_NE(open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate());

    EXPECT_EQ(gets("/hot/hot_update_file.json").size(), 1u);
    EXPECT_EQ(fileGets().size(), 2u);
    EXPECT_EQ(read(writable.file("hot_update_file.json")), list);
    EXPECT_EQ(read(local("json/a.json")), R"({"a": 1})");
    EXPECT_EQ(read(local("img/b.png")), std::string(1000, 'b'));
    EXPECT_EQ(data()->_hotUpdateVersion, JsonValue::parseString(list)["version"].intOrZero());

    // One envelope, one request, and it carries the list's version.
    const std::vector<std::string> bodies = server().server().gatewayBodies();
    ASSERT_EQ(bodies.size(), 1u);
    RequestCodec::Frame frame;
    ASSERT_TRUE(RequestCodec::openFrame(bodies[0], frame));
    const JsonValue envelope = JsonValue::parseString(frame.body.substr(0, std::size_t(frame.length)));
    EXPECT_TRUE(envelope["hotver"].holdsInt());
    EXPECT_EQ(envelope["hotver"].intOrZero(), data()->_hotUpdateVersion);
    EXPECT_NE(data()->_hotUpdateVersion, 0);
    EXPECT_EQ(JsonValue::parseString(envelope["data"].stringOrEmpty())[1].toCompactString(),
        R"([["player.init"]])");
    // The reply is the player's record on the server, whole.
    EXPECT_EQ(data()->_userDataServer["user"]["uid"].stringOrEmpty(), vmtest::GameServer::kPlayerUid);
    EXPECT_EQ(data()->_userDataServer["city"]["hq"]["lv"].intOrZero(),
        server().seededPlayer()["city"]["hq"]["lv"].intOrZero());

    // The reply hands the city over through a 3 s fade; the tables were
    // read again from the download folder.
    EXPECT_EQ(RecordedCity::made, 1);
    frames(170);
    EXPECT_FALSE(isSceneOfKind(director->getRunningScene(), SceneKind::City));
    frames(30);
    EXPECT_TRUE(isSceneOfKind(director->getRunningScene(), SceneKind::City)) << allLines();
}

TEST_F(HotUpdateTest, OnlyWhatIsMissingOrChangedIsFetchedAndWhatIsGoneIsDeleted)
{
    serve("json/a.json", "AAAA");
    serve("json/b.json", "BBBB");
    serve("json/c.json", "CCCC");
    ASSERT_NO_FATAL_FAILURE(logIn());
    // Installed: A as the server has it (its file is gone: trusted all the
    // same) and D, which the new list lacks. B is on disk already.
    ASSERT_TRUE(writeInstalled({{"json/a.json", md5Hex("AAAA")}, {"json/d.json", md5Hex("DDDD")}}));
    ASSERT_TRUE(fixtures::writeFile(local("json/b.json"), "BBBB"));
    ASSERT_TRUE(fixtures::writeFile(local("json/d.json"), "DDDD"));
    ASSERT_NE(open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate());

    ASSERT_NO_FATAL_FAILURE(expectOnlyFetched("json/c.json"));
    EXPECT_FALSE(fs::exists(local("json/d.json")));
    EXPECT_FALSE(fs::exists(local("json/a.json")));
    EXPECT_EQ(read(local("json/c.json")), "CCCC");
    EXPECT_EQ(RecordedCity::made, 1);
}

TEST_F(HotUpdateTest, AnInterruptedFileResumesFromItsPart)
{
    std::string whole;
    for (int i = 0; i < 1000; ++i)
        whole += char('a' + i % 26);
    serve("img/big.bin", whole);
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_TRUE(fixtures::writeFile(local("img/big.bin.part"), whole.substr(0, 300)));
    ASSERT_NE(open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate());

    const std::vector<std::string> got = fileGets();
    ASSERT_EQ(got.size(), 1u) << allLines();
    EXPECT_NE(got[0].find(" 206 "), std::string::npos) << got[0];
    EXPECT_NE(got[0].find("from 300"), std::string::npos) << got[0];
    EXPECT_EQ(read(local("img/big.bin")), whole);
    EXPECT_FALSE(fs::exists(local("img/big.bin.part")));
}

TEST_F(HotUpdateTest, PartsOfFilesNoLongerToFetchAreRemoved)
{
    serve("json/a.json", "AAAA");
    serve("json/c.json", "CCCC");
    ASSERT_NO_FATAL_FAILURE(logIn());
    // A is on the disk whole; C is still to come. The other parts were cut
    // off under lists that named them, and no list names them now.
    ASSERT_TRUE(fixtures::writeFile(local("json/a.json"), "AAAA"));
    ASSERT_TRUE(fixtures::writeFile(local("json/a.json.part"), "AA"));
    ASSERT_TRUE(fixtures::writeFile(local("json/dropped.json.part"), "DD"));
    ASSERT_TRUE(fixtures::writeFile(local("img/deep/dropped.png.part"), "PP"));
    ASSERT_TRUE(fixtures::writeFile(local("img/other.png"), "not ours to judge"));
    ASSERT_NE(open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate());

    EXPECT_EQ(filesBelow(writable.file("download")),
        (std::vector<std::string> {"img/other.png", "json/a.json", "json/c.json"}));
    EXPECT_EQ(read(local("json/c.json")), "CCCC");
}

// A part as long as the file (its transfer ended after the update had gone)
// is refused by the server's range check: the file comes again from its
// start, and the four tries stay for real failures.
TEST_F(HotUpdateTest, APartHoldingTheWholeFileStartsOverWithoutSpendingATry)
{
    const std::string whole(700, 'q');
    serve("img/whole.bin", whole);
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_TRUE(fixtures::writeFile(local("img/whole.bin.part"), whole));
    ASSERT_TRUE(fixtures::writeFile(writable.file("hot_update_file_new.json.part"), serverList()));
    logSeen = server().server().logLines().size();
    bool armed = false;
    ASSERT_NE(open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate([&] {
        // Three failures after the refused range: with it counted, the
        // fourth try would be the last.
        if (!armed && fileGets().size() == 1) {
            ASSERT_TRUE(server().server().setFault("hot_file", devserver::Fault::Http500, 3));
            armed = true;
        }
    }));
    EXPECT_EQ(gets("/hot/hot_update_file.json").size(), 2u);
    const std::vector<std::string> got = fileGets();
    ASSERT_EQ(got.size(), 5u) << allLines();
    EXPECT_NE(got[0].find(" 416 "), std::string::npos) << got[0];
    EXPECT_EQ(read(local("img/whole.bin")), whole);
    EXPECT_EQ(RecordedCity::made, 1) << allLines();
}

TEST_F(HotUpdateTest, TransfersCutOffInTheBodyKeepWhatCameAndErrorPagesAddNothing)
{
    std::string whole(4000, 'x');
    for (std::size_t i = 0; i < whole.size(); ++i)
        whole[i] = char('A' + i % 23);
    serve("img/big.bin", whole);
    ASSERT_NO_FATAL_FAILURE(logIn());
    // A 500 first (nothing kept), then a body cut in half (its half kept and
    // resumed from), then the rest.
    ASSERT_TRUE(server().server().setFault("hot_file", devserver::Fault::Http500, 1));
    bool cutArmed = false;
    ASSERT_NE(open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate([&] {
        if (!cutArmed && fileGets().size() == 1) {
            EXPECT_FALSE(fs::exists(local("img/big.bin.part")));
            ASSERT_TRUE(server().server().setFault("hot_file", devserver::Fault::CutShort, 1));
            cutArmed = true;
        }
    }));
    const std::vector<std::string> got = fileGets();
    ASSERT_EQ(got.size(), 3u) << allLines();
    EXPECT_NE(got[2].find("from 2000"), std::string::npos) << got[2];
    EXPECT_EQ(read(local("img/big.bin")), whole);
    EXPECT_FALSE(fs::exists(local("img/big.bin.part")));
    EXPECT_EQ(RecordedCity::made, 1);
}

TEST_F(HotUpdateTest, ErrorPagesNeverReachThePart)
{
    // Files fetched from a server whose replies are error pages with a body.
    vmtest::HttpTestServer pages;
    ASSERT_TRUE(pages.start());
    for (const char* status : {"404", "500"}) {
        JsonValue entry;
        entry["path"] = std::string("status/") + status;
        entry["md5"] = md5Hex("x");
        JsonValue list;
        list["version"] = 4;
        list["data"] = JsonValue(JsonBox::JsonArray {entry});
        serve(std::string("lists/") + status + ".json", list.toCompactString());
    }
    ASSERT_NO_FATAL_FAILURE(logIn());
    for (const char* status : {"404", "500"}) {
        SCOPED_TRACE(status);
        const std::string part = local(std::string("status/") + status + ".part");
        ASSERT_TRUE(fixtures::writeFile(part, std::string(300, 'p')));
        data()->_serverLoginData["data"]["resouces"]["file"] =
            server().baseUrl() + "/hot/files/lists/" + status + ".json";
        data()->_serverLoginData["data"]["resouces"]["url"] = pages.url("/");
        ASSERT_NE(open(), nullptr);
        ASSERT_NO_FATAL_FAILURE(runUpdate());
        // The part may be given up (a failure that brought nothing), but it
        // never takes the page.
        if (fs::exists(part))
            EXPECT_EQ(read(part), std::string(300, 'p'));
        std::vector<std::string> ranges;
        for (const vmtest::HttpTestServer::SeenRequest& seen : pages.seen())
            if (seen.path == std::string("/status/") + status)
                ranges.push_back(seen.range);
        // The first try resumes from the part. This server refuses a range
        // past the end of its page (416), which starts the file over from
        // its beginning without spending a try; four tries follow.
        EXPECT_EQ(ranges, (std::vector<std::string> {"bytes=300-", "", "", "", ""}));
        NUIAlert* alert = alertOnTitle();
        ASSERT_NE(alert, nullptr) << allLines();
        EXPECT_EQ(alert->getLabelText()->getString(), text("item_hint_082"));
        titleScene->removeChildByTag(1, true);
    }
}

TEST_F(HotUpdateTest, RepeatsEndInTheirMessagesOnTheTitle)
{
    const struct {
        const char* name;
        const char* endpoint;
        devserver::Fault fault;
        int times;  // -1: every time
        std::size_t listGets;
        std::size_t fileGets;
        const char* key;  // null: the update completes
    } cases[] = {
        {"a digest that never matches", "hot_file", devserver::Fault::BadMd5, -1, 1, 4, "item_hint_119"},
        {"four transfer failures", "hot_file", devserver::Fault::Http500, 4, 1, 4, "item_hint_082"},
        {"three failures, then success", "hot_file", devserver::Fault::Http500, 3, 1, 5, nullptr},
        {"a failing list", "hot_list", devserver::Fault::Http500, -1, 1, 0, "item_hint_082"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(writable.file("download"));
        fs::remove(writable.file("hot_update_file.json"));
        fs::remove_all(hotDir());
        serve("json/one.json", "one");
        serve("json/two.json", "two");
        ASSERT_NO_FATAL_FAILURE(logIn());
        server().server().clearFaults();
        ASSERT_TRUE(server().server().setFault(c.endpoint, c.fault, c.times));
        RecordedCity::made = 0;
        ASSERT_NE(open(), nullptr);
        ASSERT_NO_FATAL_FAILURE(runUpdate());
        server().server().clearFaults();

        EXPECT_EQ(gets("/hot/hot_update_file.json").size(), c.listGets);
        EXPECT_EQ(fileGets().size(), c.fileGets) << allLines();
        if (c.key) {
            NUIAlert* alert = alertOnTitle();
            ASSERT_NE(alert, nullptr) << allLines();
            EXPECT_EQ(alert->getZOrder(), 1);
            EXPECT_EQ(alert->getLabelText()->getString(), text(c.key));
            EXPECT_FALSE(text(c.key).empty()) << c.key << " has no text in the string table";
            EXPECT_TRUE(title()->getButtonStart()->isEnabledState());
            EXPECT_EQ(RecordedCity::made, 0);
            EXPECT_TRUE(gatewayRequests().empty());
            titleScene->removeChildByTag(1, true);
        } else {
            EXPECT_EQ(RecordedCity::made, 1);
            return;  // the scene changes: the last case
        }
    }
}

TEST_F(HotUpdateTest, EachFileStartsItsRepeatsAfreshAndTheLabelStopsAtAHundred)
{
    // Six files: a sixth of the bar per request, which repeats push past
    // the whole.
    for (const char* name :
        {"json/1.json", "json/2.json", "json/3.json", "json/4.json", "json/5.json", "json/6.json"})
        serve(name, name);
    ASSERT_NO_FATAL_FAILURE(logIn());
    // Three failures for the first file, and three more for the second one
    // once the first has come: the second would fail for good were the
    // repeats counted across files.
    ASSERT_TRUE(server().server().setFault("hot_file", devserver::Fault::Http500, 3));
    bool armedAgain = false;
    float highest = 0;
    UpgradeLayer* layer = open();
    ASSERT_NE(layer, nullptr);
    layer->retain();
    ASSERT_NO_FATAL_FAILURE(runUpdate([&] {
        if (!armedAgain && fileGets().size() == 4) {
            ASSERT_TRUE(server().server().setFault("hot_file", devserver::Fault::Http500, 3));
            armedAgain = true;
        }
        highest = std::max(highest, layer->getTargetPercent());
        EXPECT_LE(std::atoi(layer->getLabelProgress()->getString()), 100);
    }));
    layer->release();
    EXPECT_TRUE(armedAgain);
    EXPECT_GT(highest, 100.0f) << "repeats raise the target past the whole";
    EXPECT_EQ(fileGets().size(), 12u) << allLines();
    EXPECT_EQ(RecordedCity::made, 1);
}

TEST_F(HotUpdateTest, HostilePathsRefuseTheWholeList)
{
    serve("json/good.json", "good");
    // Besides paths that leave the folder: names another file's resume part
    // or an atomic write's temporary file would have, which the update
    // itself would delete.
    const char* const hostile[] = {"", "/etc/x", "../x", "a/../b", "a\\b", "json/good.json.part",
        "json/good.json.tmp123-0123456789abcdef", "a//b", "a/./b", "json/"};
    for (std::size_t i = 0; i < sizeof hostile / sizeof hostile[0]; ++i) {
        // Each list names a good file first, so a refusal that came late
        // would show as a GET or a written file.
        JsonValue list;
        list["version"] = 9;
        JsonValue good;
        good["path"] = "json/good.json";
        good["md5"] = md5Hex("good");
        JsonValue bad;
        bad["path"] = hostile[i];
        bad["md5"] = md5Hex("x");
        JsonBox::JsonArray entries;
        entries.push_back(good);
        entries.push_back(bad);
        list["data"] = JsonValue(std::move(entries));
        serve("lists/" + std::to_string(i) + ".json", list.toCompactString());
    }
    ASSERT_TRUE(fixtures::writeFile(writable.file("hot_update_file.json"), R"({"version": 1, "data": []})"));
    ASSERT_TRUE(fixtures::writeFile(writable.file("x"), "outside"));
    ASSERT_NO_FATAL_FAILURE(logIn());
    for (std::size_t i = 0; i < sizeof hostile / sizeof hostile[0]; ++i) {
        SCOPED_TRACE(std::string("path \"") + hostile[i] + "\"");
        data()->_serverLoginData["data"]["resouces"]["file"] =
            server().baseUrl() + "/hot/files/lists/" + std::to_string(i) + ".json";
        logSeen = server().server().logLines().size();
        ASSERT_NE(open(), nullptr);
        ASSERT_NO_FATAL_FAILURE(runUpdate());
        EXPECT_EQ(fileGets().size(), 1u) << "the list alone";
        EXPECT_TRUE(filesBelow(writable.file("download")).empty());
        EXPECT_EQ(read(writable.file("hot_update_file.json")), R"({"version": 1, "data": []})");
        EXPECT_EQ(read(writable.file("x")), "outside");
        NUIAlert* alert = alertOnTitle();
        ASSERT_NE(alert, nullptr) << allLines();
        EXPECT_EQ(alert->getLabelText()->getString(), text("item_hint_082"));
        EXPECT_TRUE(gatewayRequests().empty());
        titleScene->removeChildByTag(1, true);
    }
}

TEST_F(HotUpdateTest, AnInstalledPathOutsideTheFolderIsNeverDeleted)
{
    serve("json/good.json", "good");
    ASSERT_TRUE(writeInstalled({{"../victim", "00"}, {"/tmp/x", "00"}}));
    ASSERT_TRUE(fixtures::writeFile(writable.file("victim"), "keep me"));
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NE(open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate());
    EXPECT_EQ(read(writable.file("victim")), "keep me");
    EXPECT_EQ(read(local("json/good.json")), "good");
    EXPECT_EQ(RecordedCity::made, 1);
}

TEST_F(HotUpdateTest, AnInstalledListWithOneBadPathStillHandlesItsOtherEntries)
{
    serve("json/a.json", "AAAA");
    serve("json/c.json", "CCCC");
    ASSERT_NO_FATAL_FAILURE(logIn());
    // Installed: A as the server has it (trusted without its file), D which
    // the new list drops, and one entry whose path leaves the folder.
    ASSERT_TRUE(writeInstalled(
        {{"json/a.json", md5Hex("AAAA")}, {"../victim", "00"}, {"json/d.json", md5Hex("DDDD")}}));
    ASSERT_TRUE(fixtures::writeFile(writable.file("victim"), "keep me"));
    ASSERT_TRUE(fixtures::writeFile(local("json/d.json"), "DDDD"));
    ASSERT_NE(open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate());

    ASSERT_NO_FATAL_FAILURE(expectOnlyFetched("json/c.json"));
    EXPECT_FALSE(fs::exists(local("json/d.json"))) << "the dropped file no longer shadows the bundle's";
    EXPECT_EQ(read(writable.file("victim")), "keep me");
    EXPECT_EQ(RecordedCity::made, 1);
}

TEST_F(HotUpdateTest, AFirstRunSeedsFromTheShippedCopyAndFetchesNothingItHolds)
{
    serve("json/a.json", "AAAA");
    serve("json/b.json", "BBBB");
    serve("img/c.png", "CCCC");
    // The shipped copy holds every file; b was fetched by an earlier,
    // interrupted run, and the seed's older b must not replace it.
    ASSERT_TRUE(fixtures::writeFile(dir.file("download/json/a.json"), "AAAA"));
    ASSERT_TRUE(fixtures::writeFile(dir.file("download/json/b.json"), "old b"));
    ASSERT_TRUE(fixtures::writeFile(dir.file("download/img/c.png"), "CCCC"));
    ASSERT_TRUE(fixtures::writeFile(local("json/b.json"), "BBBB"));
    CCUserDefault::sharedUserDefault()->setBoolForKey("flag_copy_res_from_app", true);
    CCFileUtils::setFailureAlertEnabled(true);
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NE(open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate());
    const bool alertAfter = CCFileUtils::isFailureAlertEnabled();
    CCFileUtils::setFailureAlertEnabled(false);

    EXPECT_TRUE(fileGets().empty()) << allLines();
    EXPECT_EQ(read(local("json/a.json")), "AAAA");
    EXPECT_EQ(read(local("json/b.json")), "BBBB");
    EXPECT_EQ(read(local("img/c.png")), "CCCC");
    EXPECT_FALSE(CCUserDefault::sharedUserDefault()->getBoolForKey("flag_copy_res_from_app", true));
    EXPECT_TRUE(alertAfter) << "the failure alert is back as it was";
    const std::vector<vmtest::GatewayRequest> sent = gatewayRequests();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "player.init");
}

TEST_F(HotUpdateTest, APartialSeedLeavesTheRestToFetch)
{
    serve("json/a.json", "AAAA");
    serve("json/b.json", "BBBB");
    ASSERT_TRUE(fixtures::writeFile(dir.file("download/json/a.json"), "AAAA"));
    CCUserDefault::sharedUserDefault()->setBoolForKey("flag_copy_res_from_app", true);
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NE(open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate());
    ASSERT_NO_FATAL_FAILURE(expectOnlyFetched("json/b.json"));
    EXPECT_EQ(RecordedCity::made, 1);
}

// Seeding fills the bar and the downloads start their count from 0 again:
// the bar never empties meanwhile, its label says what it shows, and the
// update ends on a full bar beside "100%".
TEST_F(HotUpdateTest, TheBarOnlyFillsAndItsLabelSaysWhatItShows)
{
    for (const char* name : {"json/a.json", "json/b.json", "json/c.json", "json/d.json"})
        serve(name, name);
    ASSERT_TRUE(fixtures::writeFile(dir.file("download/json/a.json"), "json/a.json"));
    CCUserDefault::sharedUserDefault()->setBoolForKey("flag_copy_res_from_app", true);
    ASSERT_NO_FATAL_FAILURE(logIn());
    UpgradeLayer* layer = open();
    ASSERT_NE(layer, nullptr);
    layer->retain();
    float last = 0;
    float highestTarget = 0;
    bool targetFell = false;
    const auto check = [&] {
        const float bar = layer->getProgressTimer()->getPercentage();
        EXPECT_GE(bar, last) << "the bar went back";
        last = bar;
        EXPECT_EQ(std::string(layer->getLabelProgress()->getString()), std::to_string(int(bar)) + "%");
        targetFell = targetFell || layer->getTargetPercent() < highestTarget;
        highestTarget = std::max(highestTarget, layer->getTargetPercent());
    };
    for (int i = 0; i < 5000 && upgradeShown(); ++i) {
        if (CCHttpClient::pendingCount() > 0)
            ASSERT_TRUE(vmtest::waitForHttpWorker());
        frame();
        if (upgradeShown() || layer->getParent())
            check();
    }
    EXPECT_TRUE(targetFell) << "the case needs the count to start again after the seeding";
    EXPECT_EQ(RecordedCity::made, 1) << allLines();
    EXPECT_EQ(layer->getProgressTimer()->getPercentage(), 100.0f);
    EXPECT_STREQ(layer->getLabelProgress()->getString(), "100%");
    layer->release();
}

TEST_F(HotUpdateTest, TheDisplayShowsATipInItsColourAndTheAdvertisement)
{
    EXPECT_EQ(UpgradeLayer::tipKey(3), "game_tips_0003");
    EXPECT_EQ(UpgradeLayer::tipKey(9), "game_tips_0009");
    EXPECT_EQ(UpgradeLayer::tipKey(10), "game_tips_0010");
    ASSERT_NO_FATAL_FAILURE(logIn());
    UpgradeLayer* layer = open();
    ASSERT_NE(layer, nullptr);
    const std::string key = layer->getTipKey();
    EXPECT_EQ(key.rfind("game_tips_00", 0), 0u);
    const int number = std::atoi(key.c_str() + 12);
    EXPECT_GE(number, 1);
    EXPECT_LE(number, 10);
    NUITextBox* box = vmtest::findFirst<NUITextBox>(layer->getLabelTip());
    ASSERT_NE(box, nullptr);
    EXPECT_STREQ(layer->getLabelTip()->getString(), "");
    const JsonValue& words = box->getTokenHolder()["words"];
    ASSERT_GT(words.size(), 0u);
    EXPECT_EQ(words[0].stringOrEmpty(), "##C(38,10,7)##");
    ASSERT_NE(layer->getProgressTimer(), nullptr);
    EXPECT_EQ(layer->getProgressTimer()->getType(), kCCProgressTimerTypeBar);
    EXPECT_NE(layer->getChildByTag(UpgradeLayer::kAdvertTag), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate());
}

TEST_F(HotUpdateTest, RepliesAfterCancelReachNothing)
{
    serve("json/a.json", "AAAA");
    const struct {
        const char* name;
        bool afterInit;  // cancel while "player.init" is under way, else while the list is
    } cases[] = {{"the list", false}, {"player.init", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(writable.file("download"));
        fs::remove(writable.file("hot_update_file.json"));
        ASSERT_NO_FATAL_FAILURE(logIn());
        RecordedCity::made = 0;
        UpgradeLayer* layer = open();
        ASSERT_NE(layer, nullptr);
        if (c.afterInit) {
            // Until the update is installed and "player.init" queued (its
            // version is set just before), its reply not yet handed over.
            data()->_hotUpdateVersion = 0;
            for (int i = 0; i < 2000 && data()->_hotUpdateVersion == 0; ++i) {
                if (CCHttpClient::pendingCount() > 0)
                    ASSERT_TRUE(vmtest::waitForHttpWorker());
                frame();
            }
            ASSERT_NE(data()->_hotUpdateVersion, 0);
        }
        layer->onButtonCancel(nullptr);
        EXPECT_NE(dynamic_cast<LoginLayer*>(titleScene->getChildByTag(1)), nullptr) << allLines();
        deliverReplies();
        frames(200);
        EXPECT_EQ(director->getRunningScene(), titleScene);
        EXPECT_EQ(RecordedCity::made, 0);
        EXPECT_EQ(vmtest::findFirst<NUIAlert>(titleScene), nullptr);
        EXPECT_EQ(fileGets().size(), 0u + c.afterInit);
        EXPECT_EQ(gatewayRequests().size(), c.afterInit ? 1u : 0u);
        titleScene->removeChildByTag(1, true);
    }
}

TEST_F(HotUpdateTest, AnInitsReplyAfterTheUpdateLeftTouchesNothingFreed)
{
    serve("json/a.json", "AAAA");
    // A first update on a fresh title, its files fetched.
    const auto opened = [this]() -> CCNode* {
        fs::remove_all(writable.file("download"));
        fs::remove(writable.file("hot_update_file.json"));
        logIn();
        if (!enterTitle())
            return nullptr;
        titleScene = director->getRunningScene();
        return open();
    };
    // Until the update is installed and "player.init" is under way.
    const auto installed = [this](CCNode*) {
        data()->_hotUpdateVersion = 0;
        for (int i = 0; i < 2000 && data()->_hotUpdateVersion == 0; ++i) {
            if (CCHttpClient::pendingCount() > 0)
                ASSERT_TRUE(vmtest::waitForHttpWorker());
            frame();
        }
    };
    const auto cancel = [](CCNode* layer) { static_cast<UpgradeLayer*>(layer)->onButtonCancel(nullptr); };
    sweepLateReplies({
        {"the player's data, the update cancelled", "player.init", opened, installed, cancel},
        {"the player's data, the screen gone", "player.init", opened, installed, leaveScene()},
    });
    // The update that left the screen hands no city to whatever took its place.
    EXPECT_EQ(RecordedCity::made, 0);
}

TEST_F(HotUpdateTest, AnInitRefusedShowsItsMessage)
{
    serve("json/a.json", "AAAA");
    ASSERT_NO_FATAL_FAILURE(logIn());
    handleRequest("player.init", [](devserver::GatewayContext&) {
        JsonValue refused;
        refused["err"] = 3;
        return refused;
    });
    ASSERT_NE(open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate());
    NUIAlert* alert = alertOnTitle();
    ASSERT_NE(alert, nullptr) << allLines();
    EXPECT_EQ(alert->getLabelText()->getString(), text("item_hint_082"));
    EXPECT_EQ(RecordedCity::made, 0);
    EXPECT_EQ(director->getRunningScene(), titleScene);
}

// Whatever way the gateway fails "player.init", the title shows the
// update's message with its buttons back, and the game is not restarted
// behind the player's back (a restart says nothing, and a road that logs in
// again at once would go round for ever).
TEST_F(HotUpdateTest, EveryGatewayFailureOfTheInitShowsItsMessageAndTheWayBack)
{
    static int restarts;
    installSceneFactory(SceneKind::Reload, [](int) -> CCScene* {
        ++restarts;
        return nullptr;
    });
    const struct {
        const char* name;
        devserver::Fault fault;
    } cases[] = {
        {"error status", devserver::Fault::Http500},
        {"garbage", devserver::Fault::Garbage},
        {"no result", devserver::Fault::NoResult},
        {"a body cut short", devserver::Fault::CutShort},
        {"a bad checksum", devserver::Fault::BadCrc},
        {"a session error", devserver::Fault::ErrId},
        {"a result that is no list", devserver::Fault::ResultNotArray},
        {"a result short", devserver::Fault::ShortResult},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(writable.file("download"));
        fs::remove(writable.file("hot_update_file.json"));
        fs::remove_all(hotDir());
        serve("json/a.json", "AAAA");
        ASSERT_NO_FATAL_FAILURE(logIn());
        server().server().clearFaults();
        ASSERT_TRUE(server().server().setFault("gateway", c.fault));
        restarts = 0;
        RecordedCity::made = 0;
        ASSERT_NE(open(), nullptr);
        ASSERT_NO_FATAL_FAILURE(runUpdate());
        server().server().clearFaults();
        frames(10);
        EXPECT_EQ(restarts, 0);
        EXPECT_EQ(RecordedCity::made, 0);
        EXPECT_EQ(director->getRunningScene(), titleScene);
        NUIAlert* alert = alertOnTitle();
        ASSERT_NE(alert, nullptr) << allLines();
        EXPECT_EQ(alert->getLabelText()->getString(), text("item_hint_082"));
        EXPECT_TRUE(title()->getButtonStart()->isEnabledState());
        titleScene->removeChildByTag(1, true);
    }
    installSceneFactory(SceneKind::Reload, nullptr);
}

// A file whose server stops answering: its line says the layer waits, which
// try it is and how long it waits at most; a failed try says it tries again.
TEST_F(HotUpdateTest, AStalledOrFailedFileSaysItWaitsAndRetriesWithinAStatedTime)
{
    serve("json/a.json", "AAAA");
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_TRUE(server().server().setFault("hot_file", devserver::Fault::Http500, 1));
    UpgradeLayer* layer = open();
    ASSERT_NE(layer, nullptr);
    std::vector<std::string> lines;
    ASSERT_NO_FATAL_FAILURE(runUpdate([&] {
        if (upgradeShown())
            lines.push_back(layer->getLabelText()->getString());
    }));
    const std::string retrying = fillTextTemplate(text("hot_update_retrying"), {"2", "4"});
    EXPECT_NE(std::find(lines.begin(), lines.end(), retrying), lines.end()) << retrying;
    EXPECT_EQ(RecordedCity::made, 1);
}

TEST_F(HotUpdateTest, AStalledFileSaysItWaitsWithItsTryAndItsLongestWait)
{
    serve("json/a.json", "AAAA");
    ASSERT_NO_FATAL_FAILURE(logIn());
    // Held a few seconds, far less than the try's own limit: the file then
    // comes and the update goes on.
    server().server().setStallMilliseconds(3000);
    ASSERT_TRUE(server().server().setFault("hot_file", devserver::Fault::Stall, 1));
    UpgradeLayer* layer = open();
    ASSERT_NE(layer, nullptr);
    // The list comes; the file's request then hangs at the server.
    const auto stalled = [this] {
        for (const std::string& line : server().server().logLines())
            if (line.find("fault stall on hot_file") != std::string::npos)
                return true;
        return false;
    };
    for (int i = 0; i < 2000 && !stalled(); ++i) {
        CCHttpClient::waitForReadyResponse(0.05);
        frame();
    }
    ASSERT_TRUE(stalled()) << allLines();
    const std::string waiting = fillTextTemplate(
        text("hot_update_waiting"), {"1", "4", std::to_string(UpgradeLayer::kMostStallSeconds)});
    // The bar's timer, handed the time that passes (frames under the
    // sanitizers would take longer than the stall's real limit).
    layer->updateProgress(0.1f);
    EXPECT_NE(layer->getLabelText()->getString(), waiting);
    layer->updateProgress(UpgradeLayer::kWaitNoteSeconds);
    EXPECT_EQ(layer->getLabelText()->getString(), waiting) << allLines();
    EXPECT_FALSE(text("hot_update_waiting").empty());
    ASSERT_NO_FATAL_FAILURE(runUpdate());
    EXPECT_EQ(RecordedCity::made, 1);
}

// Bytes that fail their digest never take an installed file's place, and
// the installed list stops vouching for a file once its replacement has
// begun: listing the old version again finds the file as it is on the disk.
TEST_F(HotUpdateTest, SpoiledBytesNeverReplaceAnInstalledFile)
{
    const std::string v1 = R"({"t": 1})";
    const std::string v2 = R"({"t": 2})";
    auto installV1 = [&] {
        ASSERT_TRUE(fixtures::writeFile(local("json/t.json"), v1));
        ASSERT_TRUE(writeInstalled({{"json/t.json", md5Hex(v1)}}));
    };
    ASSERT_NO_FATAL_FAILURE(installV1());
    serve("json/t.json", v2);
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_TRUE(server().server().setFault("hot_file", devserver::Fault::BadMd5, -1));
    ASSERT_NE(open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate());
    server().server().clearFaults();
    EXPECT_EQ(fileGets().size(), 4u) << allLines();
    NUIAlert* alert = alertOnTitle();
    ASSERT_NE(alert, nullptr) << allLines();
    EXPECT_EQ(alert->getLabelText()->getString(), text("item_hint_119"));
    titleScene->removeChildByTag(1, true);
    EXPECT_EQ(read(local("json/t.json")), v1);
    EXPECT_FALSE(fs::exists(local("json/t.json.part"))) << "spoiled bytes are no beginning to resume from";

    // The server lists v1 again: nothing to fetch, v1 stays and is valid.
    serve("json/t.json", v1);
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NE(open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate());
    EXPECT_TRUE(fileGets().empty()) << allLines();
    EXPECT_EQ(read(local("json/t.json")), v1);
    EXPECT_EQ(RecordedCity::made, 1);
    const JsonValue installed = JsonValue::parseString(read(writable.file("hot_update_file.json")));
    EXPECT_EQ(installed["data"][0]["md5"].stringOrEmpty(), md5Hex(v1));
}

TEST_F(HotUpdateTest, AnUpdateCutShortVouchesOnlyForWhatItChecked)
{
    // a and b installed at v1; the update to v2 fetches a, then b fails for
    // good. The server goes back to v1: a, now v2 on the disk, is fetched
    // again rather than trusted by the old entry.
    const std::string a1 = "a one", a2 = "a two", b1 = "b one", b2 = "b two";
    ASSERT_TRUE(fixtures::writeFile(local("json/a.json"), a1));
    ASSERT_TRUE(fixtures::writeFile(local("json/b.json"), b1));
    ASSERT_TRUE(writeInstalled({{"json/a.json", md5Hex(a1)}, {"json/b.json", md5Hex(b1)}}));
    serve("json/a.json", a2);
    serve("json/b.json", b2);
    ASSERT_NO_FATAL_FAILURE(logIn());
    bool armed = false;
    ASSERT_NE(open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate([&] {
        if (!armed && fileGets().size() == 1) {
            ASSERT_TRUE(server().server().setFault("hot_file", devserver::Fault::Http500, -1));
            armed = true;
        }
    }));
    server().server().clearFaults();
    ASSERT_NE(alertOnTitle(), nullptr) << allLines();
    titleScene->removeChildByTag(1, true);
    ASSERT_EQ(read(local("json/a.json")), a2);
    EXPECT_EQ(read(local("json/b.json")), b1);

    serve("json/a.json", a1);
    serve("json/b.json", b1);
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NE(open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate());
    ASSERT_NO_FATAL_FAILURE(expectOnlyFetched("json/a.json"));
    EXPECT_EQ(read(local("json/a.json")), a1);
    EXPECT_EQ(read(local("json/b.json")), b1);
    EXPECT_EQ(RecordedCity::made, 1);
}

// The bytes of a file reach its part while they arrive, so an update that
// ends at any moment (here: cancelled with the server gone) is resumed from
// them.
TEST_F(HotUpdateTest, BytesReachThePartAsTheyArriveAndAreResumedFrom)
{
    // The test server's slow file: a dot every 100 ms, 300 in all.
    const std::string dots(300, '.');
    serve("slow", dots);
    ASSERT_NO_FATAL_FAILURE(logIn());
    vmtest::HttpTestServer pages;
    ASSERT_TRUE(pages.start());
    const std::string filesUrl = data()->_serverLoginData["data"]["resouces"]["url"].stringOrEmpty();
    data()->_serverLoginData["data"]["resouces"]["url"] = pages.url("/");
    UpgradeLayer* layer = open();
    ASSERT_NE(layer, nullptr);
    const std::string part = local("slow.part");
    // The list, the comparison, and the file's request.
    for (int i = 0; i < 400 && !fs::exists(part); ++i) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A few dots on the disk while the transfer still runs.
    bool arrived = false;
    for (int i = 0; i < 200 && !arrived; ++i) {
        arrived = fs::exists(part) && fs::file_size(part) >= 3;
        if (!arrived)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_TRUE(arrived) << allLines();
    EXPECT_EQ(CCHttpClient::readyResponseCount(), 0u) << "the transfer is still under way";
    layer->onButtonCancel(nullptr);
    pages.stop();
    deliverReplies();
    titleScene->removeChildByTag(1, true);
    const std::string kept = read(part);
    ASSERT_GE(kept.size(), 3u);
    EXPECT_EQ(kept, std::string(kept.size(), '.'));

    data()->_serverLoginData["data"]["resouces"]["url"] = filesUrl;
    logSeen = server().server().logLines().size();
    ASSERT_NE(open(), nullptr);
    ASSERT_NO_FATAL_FAILURE(runUpdate());
    const std::vector<std::string> got = fileGets();
    ASSERT_EQ(got.size(), 1u) << allLines();
    EXPECT_NE(got[0].find("from " + std::to_string(kept.size())), std::string::npos) << got[0];
    EXPECT_EQ(read(local("slow")), dots);
    EXPECT_FALSE(fs::exists(part));
    EXPECT_EQ(RecordedCity::made, 1);
}

// A list past its budget is refused with the list's message while it comes
// in or once it is read, and leaves nothing behind.
TEST_F(HotUpdateTest, ListsPastTheirBudgetAreRefused)
{
    std::string manyEntries = "{\"version\": 2, \"data\": [";
    for (std::size_t i = 0; i <= HotUpdateList::kMaxEntries; ++i)
        manyEntries += std::string(i ? "," : "") + "{\"path\":\"f" + std::to_string(i) + "\",\"md5\":\"\"}";
    manyEntries += "]}";
    std::string manyValues = "{\"version\": 2, \"data\": [0";
    for (std::size_t i = 0; i < HotUpdateList::kMaxValues; ++i)
        manyValues += ",0";
    manyValues += "]}";
    std::string tooLong = "{\"version\": 2, \"data\": [0";
    while (tooLong.size() <= HotUpdateList::kMaxBytes + 100000)
        tooLong += ",0,0,0,0,0,0,0,0,0,0";
    tooLong += "]}";
    serve("lists/entries.json", manyEntries);
    serve("lists/values.json", manyValues);
    serve("lists/long.json", tooLong);
    const std::string installed = R"({"version": 1, "data": []})";
    ASSERT_TRUE(fixtures::writeFile(writable.file("hot_update_file.json"), installed));
    ASSERT_NO_FATAL_FAILURE(logIn());
    for (const char* name : {"entries", "values", "long"}) {
        SCOPED_TRACE(name);
        data()->_serverLoginData["data"]["resouces"]["file"] =
            server().baseUrl() + "/hot/files/lists/" + name + ".json";
        logSeen = server().server().logLines().size();
        ASSERT_NE(open(), nullptr);
        ASSERT_NO_FATAL_FAILURE(runUpdate());
        EXPECT_EQ(fileGets().size(), 1u) << "the list alone";
        NUIAlert* alert = alertOnTitle();
        ASSERT_NE(alert, nullptr) << allLines();
        EXPECT_EQ(alert->getLabelText()->getString(), text("item_hint_082"));
        titleScene->removeChildByTag(1, true);
        EXPECT_EQ(read(writable.file("hot_update_file.json")), installed);
        EXPECT_FALSE(fs::exists(writable.file("hot_update_file_new.json.part")));
        EXPECT_TRUE(filesBelow(writable.file("download")).empty());
        EXPECT_TRUE(gatewayRequests().empty());
    }
}

// Temporary files that killed writers left in the download folder and
// beside the lists go when the update starts; parts, other files and the
// temporary files of writers still running stay.
TEST_F(HotUpdateTest, TemporaryFilesOfKilledWritersAreRemovedAtTheStart)
{
    const std::string dead = "99999999";  // beyond any process id
    const std::string alive = "1";
    const std::string suffix = "-0123456789abcdef";
    const std::vector<std::string> removed = {"download/json/a.json.tmp" + dead + suffix,
        "download/deep/er/b.png.tmp" + dead + suffix, "hot_update_file.json.tmp" + dead + suffix,
        "hot_update_file_new.json.tmp" + dead + suffix};
    const std::vector<std::string> kept = {"download/img/big.bin.part",
        "download/json/c.json.tmp" + alive + suffix, "download/json/d.json.tmp" + dead,
        "download/json/e.tmp12"};
    for (const std::string& name : removed)
        ASSERT_TRUE(fixtures::writeFile(writable.file(name), "x"));
    for (const std::string& name : kept)
        ASSERT_TRUE(fixtures::writeFile(writable.file(name), "x"));
    ASSERT_NO_FATAL_FAILURE(logIn());
    ASSERT_NE(open(), nullptr);
    for (const std::string& name : removed)
        EXPECT_FALSE(fs::exists(writable.file(name))) << name;
    for (const std::string& name : kept)
        EXPECT_TRUE(fs::exists(writable.file(name))) << name;
    ASSERT_NO_FATAL_FAILURE(runUpdate());
}

}  // namespace
