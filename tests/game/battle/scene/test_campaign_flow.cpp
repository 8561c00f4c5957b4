// The campaign from end to end, against the in-process development server
// and through the real scene switcher: the level map, a touch on an enemy,
// the start panel, the attack, the battle replayed from the server's record,
// its result's OK, and the map again with what follows a battle: the
// rewards panel and, when the attack opened a level, the level result
// popup; after a defeat the "defeated" introduction.
#include <gtest/gtest.h>

#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "game/battle/campaign_test.h"
#include "game/battle/hud/BMResult.h"
#include "game/battle/map/CMLevelMain.h"
#include "game/battle/map/CMResult.h"
#include "game/battle/map/CMStart.h"
#include "game/battle/map/LevelScene.h"
#include "game/battle/replay/BattleCore.h"
#include "game/battle/scene/BattleScene.h"
#include "support/battle_replay.h"
#include "tools/fixtures/BattleRecords.h"

using namespace engine;
using namespace campaigntest;
using JsonBox::JsonValue;

namespace {

// A test seeds the player, starts the server, prepares the battle, installs the real scenes and
// only then calls playFirstPosition, which drives the map, the attack, the replay and the way
// back. The outcome is fixed beforehand by prepareBattle's flag, so a test only checks what the
// map shows and what was stored afterwards.
class CampaignFlowTest : public CampaignTest {
protected:
    // The battle the server answers with, and the content it needs.
    fixtures::BattleRecord prepareBattle(bool won)
    {
        fixtures::BattleDescription battle = fixtures::sampleBattle(2, 4, 7);
        battle.hasResult = true;
        // The flag sets result, rank, stars and rewards together so that they agree: 1, "A", 3 and
        // a reward for a victory; -1, no rank, no stars and an empty object for a defeat. They
        // must be set before fightBattle builds the record from the description.
        battle.result.result = won ? 1 : -1;
        battle.result.rank = won ? "A" : "";
        battle.result.star = won ? 3 : 0;
        battle.rewardsJson = won ? R"({"iid": "302001", "num": 1, "coin": 50})" : "{}";
        const fixtures::BattleRecord record = fixtures::fightBattle(battle);
        EXPECT_TRUE(vmtest::prepareBattleFolders(dir.path(), dir.file("writable"), record));
        EXPECT_TRUE(fixtures::writeCampaignLevels(dir.file("writable/download")));
        DatModule::buildIdIndex(DatModule::sharedDatModule()->_effects);
        const std::string text = fixtures::battleRecordText(record);
        // The handler runs when the attack request arrives, long after this method has returned,
        // so it captures the record's text and the flag by value.
        handleRequest("instance.attack", [text, won](devserver::GatewayContext&) {
            JsonValue data;
            data["result"] = 1;
            data["data"]["restNum"] = 4;
            data["data"]["battle_data"] = JsonValue::parseString(text);
            // A won last position opens the next level.
            if (won)
                data["base_data"]["instance_attack_list"]["2"]["team_info"]["10001"] =
                    JsonValue::parseString(R"({"status": 0, "star": 0, "is_first_attack": 1})");
            // After a victory position 10001 reads status 1 with 3 stars. After a defeat it
            // differs from the seeded entry only in is_first_attack, which drops from 1 to 0.
            data["base_data"]["instance_attack_list"]["1"]["team_info"]["10001"] =
                JsonValue::parseString(won ? R"({"status": 1, "star": 3, "is_first_attack": 0})"
                                           : R"({"status": 0, "star": 0, "is_first_attack": 0})");
            return data;
        });
        return record;
    }

    // A formation at full strength, room in the bag, level 1's first position open.
    void seedCampaignPlayer()
    {
        // The corp names s1 twice, as leader and at place 5, and the samurai has 300 of 300 hp.
        // Level 2 is absent here, so finding it later proves that the attack's reply was merged.
        seedPlayer(R"({"user": {"energy": 10, "bag": 20, "population": 10, "gold": 50},
            "samuri": {"s1": {"sid": "1", "tid": "1", "hp": 300, "mhp": 300, "atk": 60, "def": 20}},
            "corp": {"leader": "s1", "5": "s1"}, "item": {}, "tutorial": {"tutorial": 11},
            "instance_attack_list": {"1": {"team_info": {"10001": {"status": 0, "star": 0, "is_first_attack": 1}}}}})");
    }

    void useRealScenes()
    {
        // A negative level stands for no level given and leads to the scene's own default; zero
        // and above are passed on.
        installSceneFactory(SceneKind::Level, [](int level) -> CCScene* {
            return level >= 0 ? LevelScene::create(level) : LevelScene::create();
        });
        installSceneFactory(SceneKind::Battle, [](int) -> CCScene* { return BattleScene::create(); });
    }

    LevelLayer* runningMap()
    {
        std::vector<LevelLayer*> maps = vmtest::findAll<LevelLayer>(director->getRunningScene());
        return maps.empty() ? nullptr : maps.front();
    }
    template <class T> T* onStage()
    {
        // Searches the running scene afresh on each call and returns the first match or null. Ask
        // again after a scene change instead of keeping the pointer.
        std::vector<T*> found = vmtest::findAll<T>(director->getRunningScene());
        return found.empty() ? nullptr : found.front();
    }
    // Steps frames until `done`, at most `limit`.
    template <class Done> bool stepUntil(Done done, int limit)
    {
        // The condition is tested before each frame and once more after the last, so a limit of 60
        // steps at most 60 frames and a limit of 0 still tests once.
        for (int i = 0; i < limit; ++i) {
            if (done())
                return true;
            frame();
        }
        return done();
    }

    // From the map of level 1 to the battle's result and back.
    void playFirstPosition()
    {
        // The fatal assertions below end only this helper, so a caller must check HasFatalFailure
        // before it goes on. The frames let the scene switch happen before the map is looked up.
        director->replaceScene(LevelScene::create(1));
        frames(3);
        LevelLayer* map = runningMap();
        ASSERT_NE(map, nullptr) << allLines();
        CCMenuItem* enemy = nullptr;
        // The figure is the menu child tagged 0 somewhere under the pan and zoom layer. The loops
        // don't stop at a match, so the last one found is used.
        for (CCMenu* menu : vmtest::findAll<CCMenu>(map->getPanZoom()))
            for (CCNode* child : vmtest::childrenOf(menu))
                if (child->getTag() == 0)
                    enemy = dynamic_cast<CCMenuItem*>(child);
        ASSERT_NE(enemy, nullptr);
        tap(enemy);
        CMStart* start = onStage<CMStart>();
        ASSERT_NE(start, nullptr) << "a touch on the figure opens the start panel\n" << allLines();
        // The attack button: the panel's own menu holds close, attack and sweep.
        CCMenu* buttons = nullptr;
        for (CCNode* child : vmtest::childrenOf(start))
            if (CCMenu* menu = dynamic_cast<CCMenu*>(child))
                buttons = menu;
        ASSERT_NE(buttons, nullptr);
        const std::vector<CCNode*> items = vmtest::childrenOf(buttons);
        // Guards the index below: with exactly three items, the second is the attack.
        ASSERT_EQ(items.size(), 3u);
        tap(items[1]);
        // The tap only sends the request; the battle scene can't come before the reply has been
        // delivered.
        deliverReplies();
        ASSERT_TRUE(stepUntil([this] { return onStage<BattleCore>() != nullptr; }, 60)) << allLines();
        EXPECT_EQ(DatModule::sharedDatModule()->_battleData["data"]["type"].intOrZero(), 3);

        BattleCore* core = onStage<BattleCore>();
        // Skipping doesn't put the result on stage at once, hence the generous limit of 3000
        // frames. The OK handler is then called directly instead of through a tap.
        core->skipToEnd();
        ASSERT_TRUE(stepUntil([this] { return onStage<BMResult>() != nullptr; }, 3000)) << allLines();
        onStage<BMResult>()->onButtonOk(nullptr);
        // The lookup gives null as long as the running scene holds no LevelLayer, so a map found
        // here means the battle scene has been left.
        ASSERT_TRUE(stepUntil([this] { return runningMap() != nullptr; }, 60)) << allLines();
        frames(2);
    }
};

TEST_F(CampaignFlowTest, AWonBattleReturnsToTheMapWithItsRewardsAndTheNewLevel)
{
    seedCampaignPlayer();
    startServer();
    prepareBattle(true);
    useRealScenes();
    CCUserDefault::sharedUserDefault()->setBoolForKey("level_1_showstory", false);
    playFirstPosition();
    if (HasFatalFailure())
        return;

    LevelLayer* map = runningMap();
    EXPECT_EQ(map->getLevelId(), 1);
    CMLevelMain* hud = dynamic_cast<CMLevelMain*>(map->getChildByTag(LevelLayer::kHudTag));
    ASSERT_NE(hud, nullptr);
    // This local hides the fixture's recorder of the same name, which is why the recorder is
    // reached through this-> below. The panel is recognised by tag 1 together with its class name.
    bool rewards = false;
    for (CCNode* child : vmtest::childrenOf(hud))
        rewards = rewards || (child->getTag() == 1 && classOf(child) == "MRewards");
    EXPECT_TRUE(rewards) << allLines();
    ASSERT_EQ(this->rewards.count("setBattleRewards"), 1u);
    // 302001 is the iid prepareBattle put in the rewards, so the server's reward reached the
    // panel's link unchanged.
    EXPECT_EQ(
        JsonValue::parseString(this->rewards.callsOf("setBattleRewards")[0].value())["iid"].stringOrEmpty(),
        "302001");
    // The default is false, so only a stored true passes.
    EXPECT_TRUE(CCUserDefault::sharedUserDefault()->getBoolForKey("open_result_view_flag", false));
    EXPECT_TRUE(playerData()["instance_attack_list"].hasMember("2"));

    // Closing the rewards panel with the flag set shows the level result.
    registerBattleNavigation();
    ASSERT_TRUE(BattleLinks::get().showLevelResult(hud));
    CMResult* result = nullptr;
    for (CCNode* child : vmtest::childrenOf(hud))
        if (CMResult* popup = dynamic_cast<CMResult*>(child))
            result = popup;
    ASSERT_NE(result, nullptr) << allLines();
    EXPECT_EQ(result->getTag(), 2);
}

TEST_F(CampaignFlowTest, ALostBattleReturnsToTheDefeatedIntroduction)
{
    seedCampaignPlayer();
    startServer();
    prepareBattle(false);
    useRealScenes();
    CCUserDefault::sharedUserDefault()->setBoolForKey("level_1_showstory", false);
    playFirstPosition();
    if (HasFatalFailure())
        return;
    // playFirstPosition ends only after a map was found, so the running map isn't null here.
    CMLevelMain* hud = dynamic_cast<CMLevelMain*>(runningMap()->getChildByTag(LevelLayer::kHudTag));
    ASSERT_NE(hud, nullptr);
    CMTutorialSingleFunc* intro = dynamic_cast<CMTutorialSingleFunc*>(hud->getChildByTag(1001));
    ASSERT_NE(intro, nullptr) << allLines();
    EXPECT_EQ(intro->getFeatureKey(), "defeated");
    EXPECT_EQ(rewards.count("setBattleRewards"), 0u);
    // The default is true, so a missing flag would fail: the defeat must leave a stored false,
    // which keeps an earlier victory's flag from lingering.
    EXPECT_FALSE(CCUserDefault::sharedUserDefault()->getBoolForKey("open_result_view_flag", true));
    // The record of the battle is gone from the shared data once the map is back.
    EXPECT_TRUE(DatModule::sharedDatModule()->_battleData.holdsNull());
}

}  // namespace
