// The ledger as a road plays: what it reads off the screen (the figures the
// game keeps, the HUD's once they have counted up, the open building panel's
// level) and its wait for a step's replies to settle before it holds them
// against the player's record on the development server.
#include "app/desktop/roadkit/LedgerWatch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/platform/CCUserDefault.h"
#include "engine/text/CCLabelTTF.h"
#include "game/city/buildings/BuildingPanel.h"
#include "game/city/hud/CMMain.h"
#include "game/foundation/net/NetModule.h"
#include "support/control_token.h"
#include "support/http_client.h"
#include "tests/game/city/hud/city_hud_test.h"
#include "tools/devserver/DevServer.h"

using namespace engine;
using JsonBox::JsonValue;

namespace {

// A building panel with nothing but its level label, as a panel's layout
// binds it.
class LevelOnlyPanel : public BuildingPanel {
public:
    static LevelOnlyPanel* create(const char* className, const char* level)
    {
        LevelOnlyPanel* panel = new LevelOnlyPanel(*findBuildingFamilyRow(className));
        panel->init();
        panel->autorelease();
        panel->m_pLabelLevel = CCLabelTTF::create(level, "", 20);
        panel->addChild(panel->m_pLabelLevel);
        return panel;
    }
    void nodeDidLoad(CCNode*, extension::CCNodeLoader*) override { }

private:
    explicit LevelOnlyPanel(const BuildingFamilyRow& family) : BuildingPanel(family) { }
};

class LedgerWatchTest : public citytest::CityHudTest {
protected:
    void SetUp() override
    {
        CityHudTest::SetUp();
        if (HasFatalFailure())
            return;
        // The settings file in this test's writable folder, not an earlier one's.
        CCUserDefault::purgeSharedUserDefault();
        runLedger().setPrinting(false);
    }
    void TearDown() override
    {
        runLedger().setPrinting(true);
        if (m_server)
            m_server->stop();
        CityHudTest::TearDown();
        CCUserDefault::purgeSharedUserDefault();
    }

    // The development server with a new visitor's record, logged in to the
    // game server as the game does; the game keeps what the record holds.
    void startRecordServer()
    {
        devserver::DevServerOptions options;
        options.contentDir = VM_DEVSERVER_CONTENT_DIR;
        options.logSink = [](const std::string&) {};
        options.controlToken = vmtest::kControlToken;
        m_server.reset(new devserver::DevServer(options));
        ASSERT_TRUE(m_server->start());
        const vmtest::HttpReply visitor = vmtest::httpPost(m_server->baseUrl() + "/account/visitor_login.php",
            "mac=ledger&platform=appstore&machine=pc&idfa=0&from_third_platform=0");
        JsonValue login = JsonValue::parseString(visitor.body);
        m_uid = login["data"]["player_data"]["uid"].stringOrEmpty();
        ASSERT_FALSE(m_uid.empty()) << visitor.body;
        JsonValue& entry = login["data"]["game_server"][0];
        const vmtest::HttpReply game = vmtest::httpPost(entry["game_base_url"].stringOrEmpty(),
            "select_token=" + NetModule::urlEncode(entry["select_token"].stringOrEmpty()) +
                "&sns_url=x&player_data=%7B%7D");
        ASSERT_EQ(game.status, 200) << game.body;
        ASSERT_TRUE(m_server->playerSnapshot(m_uid, m_record));
        DatModule::sharedDatModule()->_userDataServer = m_record;
    }
    ServerControl control() const
    {
        return ServerControl(
            "http://127.0.0.1:" + std::to_string(m_server->port()) + "/router.php", vmtest::kControlToken);
    }

    static const LedgerFigure* figure(const std::vector<LedgerFigure>& figures, const std::string& what)
    {
        for (const LedgerFigure& f : figures)
            if (f.what == what)
                return &f;
        return nullptr;
    }
    // The ledger's differences since `from` of them.
    static std::vector<std::string> differencesSince(int from)
    {
        const std::vector<std::string>& faults = runLedger().faults();
        return std::vector<std::string>(faults.begin() + from, faults.end());
    }

    std::unique_ptr<devserver::DevServer> m_server;
    std::string m_uid;
    JsonValue m_record;
};

// The game's figures and the HUD's, each with the path of the record it
// stands for; a label still counting up is left out and the reading is not
// settled; the open building panel's level stands for its building's.
TEST_F(LedgerWatchTest, TheScreensFiguresAreReadWithTheRecordsPathsOnceTheHudHasCountedUp)
{
    setPlayer(R"({"user": {"coin": 1800, "gold": 20}, "city": {"hq": {"lv": 2}, "barrack": {"lv": 3}}})");
    CityHud* hud = enterCity();
    ASSERT_NE(hud, nullptr);
    bool settled = false;
    std::vector<LedgerFigure> figures = shownFigures(hud->getParent(), settled);
    EXPECT_TRUE(settled);
    const struct {
        const char* what;
        const char* shown;
        const char* path;
    } expected[] = {
        {"the game's coin", "1800", "user.coin"},
        {"the game's barrack level", "3", "city.barrack.lv"},
        {"HUD coins", "1800", "user.coin"},
        {"HUD gold", "20", "user.gold"},
        {"HUD population", "5", "user.population"},
        {"HUD bonds", "1", "user.kizuna"},
        {"HUD level", "2", "city.hq.lv"},
    };
    for (const auto& e : expected) {
        const LedgerFigure* f = figure(figures, e.what);
        ASSERT_NE(f, nullptr) << e.what;
        EXPECT_EQ(f->shown, e.shown) << e.what;
        EXPECT_EQ(f->path, e.path) << e.what;
    }
    EXPECT_EQ(figure(figures, "the barrack panel's level"), nullptr) << "no panel open";

    // The coins change: while the HUD counts up to them its label is not
    // read; the game's own figure is.
    DatModule::sharedDatModule()->_userDataServer["user"]["coin"] = 2400;
    hud->refreshUserInfo();
    stepSeconds(0.5);
    figures = shownFigures(hud->getParent(), settled);
    EXPECT_FALSE(settled);
    EXPECT_EQ(figure(figures, "HUD coins"), nullptr);
    ASSERT_NE(figure(figures, "the game's coin"), nullptr);
    EXPECT_EQ(figure(figures, "the game's coin")->shown, "2400");
    stepSeconds(CMMain::kCountUpSeconds);
    figures = shownFigures(hud->getParent(), settled);
    EXPECT_TRUE(settled);
    ASSERT_NE(figure(figures, "HUD coins"), nullptr);
    EXPECT_EQ(figure(figures, "HUD coins")->shown, "2400");

    // A building panel open on the HUD: its level, against its building's.
    hud->addChild(LevelOnlyPanel::create("CMBarrack", "4"), 50);
    frame();
    figures = shownFigures(hud->getParent(), settled);
    const LedgerFigure* level = figure(figures, "the barrack panel's level");
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->shown, "4");
    Ledger ledger;
    ledger.setPrinting(false);
    ledger.compare("panel", {*level}, DatModule::sharedDatModule()->_userDataServer);
    ASSERT_EQ(ledger.differences(), 1);
    EXPECT_EQ(
        ledger.faults()[0], "panel: the barrack panel's level shows 4, the server keeps 3 (city.barrack.lv)");
}

// Nothing is compared before a step's reply; after it, not before the
// game has been quiet for kQuietSeconds nor while the HUD still counts up;
// then once, the figures as they came to rest held against the server's
// record, and not again until the next reply.
TEST_F(LedgerWatchTest, ItComparesOnceTheRepliesOfAStepHaveSettledAndTheHudHasCountedUp)
{
    ASSERT_NO_FATAL_FAILURE(startRecordServer());
    CityHud* hud = enterCity();
    ASSERT_NE(hud, nullptr);
    CCNode* scene = hud->getParent();
    LedgerWatch watch(control());
    const int comparedBefore = runLedger().comparisons();
    const int differencesBefore = runLedger().differences();
    auto watchFor = [&](double seconds, const char* step) {
        for (int i = 0; i < static_cast<int>(seconds / vmtest::kFrameDelta + 0.5); ++i) {
            frame();
            watch.afterFrame(scene, step);
        }
    };

    watchFor(3.0, "before any reply");
    EXPECT_EQ(runLedger().comparisons(), comparedBefore) << "no reply came: nothing to compare";

    // A reply is taken; a second later it turns out to have changed the
    // coins, which the HUD counts up to until past the quiet time.
    frame();
    watch.afterFrame(scene, "a step", true);
    watchFor(1.0, "a step");
    DatModule::sharedDatModule()->_userDataServer["user"]["coin"] =
        m_record["user"]["coin"].intOrZero() + 250;
    hud->refreshUserInfo();
    watchFor(LedgerWatch::kQuietSeconds - 1.0 + 0.2, "a step");
    EXPECT_EQ(runLedger().comparisons(), comparedBefore) << "compared while the HUD counted";
    watchFor(CMMain::kCountUpSeconds, "a step");
    const int compared = runLedger().comparisons() - comparedBefore;
    EXPECT_GT(compared, 5) << "the game's figures, the HUD's and the bags";
    const long long kept = m_record["user"]["coin"].intOrZero();
    const std::string coins = std::to_string(kept + 250) + ", the server keeps " + std::to_string(kept);
    const std::vector<std::string> expected = {"a step: the game's coin shows " + coins + " (user.coin)",
        "a step: HUD coins shows " + coins + " (user.coin)"};
    EXPECT_EQ(differencesSince(differencesBefore), expected)
        << "the coins the game and the HUD came to rest at, nothing else";
    EXPECT_EQ(watch.lastRecord()["user"]["uid"].stringOrEmpty(), m_uid);

    watchFor(3.0, "a step");
    EXPECT_EQ(runLedger().comparisons() - comparedBefore, compared) << "compared once a step";

    // The next step's reply brings the game back to the record: it agrees.
    DatModule::sharedDatModule()->_userDataServer["user"]["coin"] = kept;
    hud->refreshUserInfo();
    frame();
    watch.afterFrame(scene, "the next step", true);
    watchFor(LedgerWatch::kQuietSeconds + 0.2, "the next step");
    EXPECT_EQ(runLedger().comparisons() - comparedBefore, 2 * compared);
    EXPECT_EQ(runLedger().differences(), differencesBefore + 2);
}

}  // namespace
