// The level map: figures by "icontype" and status, stars, arrows and the
// tutorial shadow; only the positions the server lists, read without
// adding any; the view opening at the cover scale on the last enemy and
// kept per level; a map without picture or with a figure that cannot load;
// the start panel filled from the touched position; the scene remembering
// its level; drifting clouds.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "game/battle/campaign_test.h"
#include "game/battle/map/CMLevelMain.h"
#include "game/battle/map/CMStart.h"
#include "game/battle/map/LevelScene.h"
#include "game/ui/panels/NUIEffectsView.h"

using namespace engine;
using namespace engine::extension;
using namespace campaigntest;
using JsonBox::JsonValue;

namespace {

// Checks the level map from outside, by building it from data and then reading the node tree it
// made. A test that opens a map first writes the player's JSON, and the level's data where it
// needs its own, because the map is built from both. The static helpers then walk down from the
// pan-and-zoom layer to the menu, its items and what hangs on them, so they depend on how these
// nodes are nested and tagged. The saved view passes from one map to the next through the shared
// CCUserDefault, and a map writes it when it leaves the scene, so the order of opening and leaving
// matters.
class LevelMapTest : public CampaignTest {
protected:
    // The map layer: the pan-and-zoom layer's first child.
    static CCNode* mapLayer(LevelLayer* map)
    {
        // The pan-and-zoom layer holds other children too, the clouds among them, so the map layer
        // is told apart by a tag below the effect range.
        const std::vector<CCNode*> children = vmtest::childrenOf(map->getPanZoom());
        for (CCNode* child : children)
            if (child->getTag() < NUIEffectsView::kFirstEffectTag)
                return child;
        return nullptr;
    }
    static CCMenu* enemyMenu(LevelLayer* map)
    {
        // The first menu found under the map layer counts as the enemy menu, so another menu
        // placed before it would mislead the tests that read items.
        std::vector<CCMenu*> menus = vmtest::findAll<CCMenu>(mapLayer(map));
        return menus.empty() ? nullptr : menus.front();
    }
    static std::vector<CCMenuItem*> items(LevelLayer* map)
    {
        std::vector<CCMenuItem*> out;
        // The items keep the order of the menu's children, which lets a test use an index as the
        // place of an enemy in the list.
        for (CCNode* child : vmtest::childrenOf(enemyMenu(map)))
            if (CCMenuItem* item = dynamic_cast<CCMenuItem*>(child))
                out.push_back(item);
        return out;
    }
    // What an item holds besides its touch pictures and its figure: the stars.
    static std::vector<CCNode*> extras(CCNode* item)
    {
        std::vector<CCNode*> out;
        // The filter works by exclusion: any new kind of child given to an item would be counted
        // as a star panel.
        for (CCNode* child : vmtest::childrenOf(item))
            if (!dynamic_cast<CCSprite*>(child) && !dynamic_cast<CCHierarchiesSprite*>(child))
                out.push_back(child);
        return out;
    }
    // The arrow effects hung on the map, by their position.
    static std::vector<CCPoint> arrows(LevelLayer* map)
    {
        std::vector<CCPoint> out;
        // Looks exactly two levels down, at children of the map layer's children. The enemies'
        // figures are the same class but hang one level deeper, inside the menu's items, so they
        // are not mistaken for arrows.
        for (CCNode* holder : vmtest::childrenOf(mapLayer(map)))
            for (CCNode* effect : vmtest::childrenOf(holder))
                if (dynamic_cast<CCHierarchiesSprite*>(effect))
                    out.push_back(effect->getPosition());
        return out;
    }
    // A level of its own: positions with the given icontype, reward and
    // place; no picture unless `picture`.
    void writeCustomLevel(const std::string& id, const std::vector<std::string>& entries)
    {
        std::string list;
        // The entries are finished JSON objects and are pasted in as they are; the comma goes
        // before every entry but the first.
        for (const std::string& entry : entries)
            list += (list.empty() ? "" : ",") + entry;
        const std::string folder = dir.file("writable/download/level/" + id);
        std::filesystem::create_directories(folder);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before a map can read it.
        std::ofstream(folder + "/data.json")
            << R"({"EnemyPosList": {"name_sc": "L)" << id << R"(", "EnemyPos": [)" << list << "]}}";
    }
};

TEST_F(LevelMapTest, TheIconTypeChoosesKindColourAndAnimation)
{
    struct Case {
        int type;
        bool beaten;
        const char* image;
        const char* sheet;
        const char* animation;
    };
    // The rows fit one sum on type - 1 with C++ division, which rounds towards zero. The remainder
    // by 3 gives the kind: 0 soldier, 1 general, anything else boss. The quotient gives the
    // colour: 4 gives 3, so remainder 0 and quotient 1, a green soldier; 24 gives 23, so remainder
    // 2 and quotient 7, a yellow_mc boss. Type 0 gives -1, whose quotient is still 0, so red; -2
    // gives quotient -1 and 30 gives 9, both without a colour word.
    const Case cases[] = {
        {2, false, "level/npc_general.png", "anim/npc_red.sprites", "general"},
        {2, true, "level/npc_general.png", "anim/npc_red.sprites", "d_general"},
        {0, false, "level/npc_boss.png", "anim/npc_red.sprites", "boss"},
        {-1, false, "level/npc_boss.png", "anim/npc_red.sprites", "boss"},
        {-2, false, "level/npc_soldier.png", "anim/npc_.sprites", "soldier"},
        {4, false, "level/npc_soldier.png", "anim/npc_green.sprites", "soldier"},
        {9, true, "level/npc_boss.png", "anim/npc_blue.sprites", "d_boss"},
        {13, false, "level/npc_soldier.png", "anim/npc_red_mc.sprites", "soldier"},
        {24, false, "level/npc_boss.png", "anim/npc_yellow_mc.sprites", "boss"},
        {30, false, "level/npc_boss.png", "anim/npc_.sprites", "boss"},
    };
    for (const Case& c : cases) {
        const LevelLayer::FigureLook look = LevelLayer::figureLook(c.type, c.beaten);
        EXPECT_EQ(look.image, c.image) << c.type;
        EXPECT_EQ(look.sheet, c.sheet) << c.type;
        // Cuts the six letters of "hanims" and puts "sprites" there, so the two files of a figure
        // must share folder and base name.
        EXPECT_EQ(look.animations.substr(0, look.animations.size() - 6) + "sprites", c.sheet) << c.type;
        EXPECT_EQ(look.animation, c.animation) << c.type;
    }
}

TEST_F(LevelMapTest, OnlyListedPositionsShowWithTheirStarsAndArrowsAndNothingIsAdded)
{
    // The first position is beaten and already attacked, the second neither, so stars and arrow
    // must fall on different items.
    setPlayer(R"({"tutorial": {"tutorial": 11}, "instance_attack_list": {"1": {"team_info": {
        "10001": {"status": 1, "star": 2, "is_first_attack": 0},
        "10002": {"status": 0, "star": 0, "is_first_attack": 1}}}}})");
    LevelLayer* map = openMap();
    ASSERT_NE(map, nullptr) << allLines();
    const std::vector<CCMenuItem*> shown = items(map);
    // Stops the test here on a wrong count, since the lines below index into the list.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0]->getTag(), 0);
    EXPECT_EQ(shown[1]->getTag(), 1);
    // Pixel positions of the data file, in points.
    EXPECT_TRUE(shown[0]->getPosition().equals(ccp(360, 300)));
    EXPECT_TRUE(shown[1]->getPosition().equals(ccp(820, 560)));

    // Figures of the generated animation files, by colour.
    std::vector<CCHierarchiesSprite*> figures = vmtest::findAll<CCHierarchiesSprite>(shown[0]);
    ASSERT_EQ(figures.size(), 1u) << allLines();
    // The colour is read from the file name the figure really loaded, not from figureLook.
    EXPECT_NE(figures[0]->getAnimationFileName().find("npc_red.hanims"), std::string::npos);
    figures = vmtest::findAll<CCHierarchiesSprite>(shown[1]);
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_NE(figures[0]->getAnimationFileName().find("npc_green.hanims"), std::string::npos);

    // Stars once attacked: two of the three.
    std::vector<bool> stars;
    // Each star is a child tagged 1 to 3, visible up to the "star" value, here 2. A second panel
    // would add three more entries and fail the comparison as well.
    for (CCNode* panel : extras(shown[0]))
        for (int tag = 1; tag <= 3; ++tag)
            stars.push_back(panel->getChildByTag(tag)->isVisible());
    EXPECT_EQ(stars, (std::vector<bool> {true, true, false}));
    EXPECT_TRUE(extras(shown[1]).empty()) << "no stars before the first attack";

    // One arrow, over the unbeaten position only.
    const std::vector<CCPoint> hung = arrows(map);
    ASSERT_EQ(hung.size(), 1u) << allLines();
    // The arrow shares its enemy's x; its height is only required to be above the enemy, so the
    // exact offset may change freely.
    EXPECT_FLOAT_EQ(hung[0].x, 820);
    EXPECT_GT(hung[0].y, 560);

    // The unlisted position is read, never added.
    EXPECT_EQ(playerData()["instance_attack_list"]["1"]["team_info"].size(), 2u);
}

TEST_F(LevelMapTest, TheMapOpensAtTheCoverScaleOnTheLastEnemyAndKeepsItsViewPerLevel)
{
    setPlayer(R"({"instance_attack_list": {"1": {"team_info": {
        "10001": {"status": 1, "star": 3, "is_first_attack": 0},
        "10002": {"status": 0, "star": 0, "is_first_attack": 1}}}}})");
    LevelLayer* map = openMap();
    ASSERT_NE(map, nullptr);
    CCLayerPanZoom* panZoom = map->getPanZoom();
    ASSERT_NE(panZoom, nullptr);
    // A 1600 × 1000 picture covers 960 × 640 from 0.64 on.
    EXPECT_FLOAT_EQ(panZoom->getScaleX(), 0.64f);
    // The cover scale is the larger of 960 / 1600 = 0.6 and 640 / 1000 = 0.64. It lies between
    // these two limits, so neither of them alters it.
    EXPECT_FLOAT_EQ(panZoom->lowerScaleLimit(), 0.25f);
    EXPECT_FLOAT_EQ(panZoom->upperScaleLimit(), 1.5f);
    // Centred on (820, 560): x by the scale, y not, then kept inside the window.
    EXPECT_NEAR(panZoom->getPosition().x, 480 - 820 * 0.64f, 0.01);
    // At 0.64 the picture is 1024 × 640. That leaves x the range -64 to 0, which holds -44.8, but
    // y fits the window exactly and can only be 0, whatever the centring gave.
    EXPECT_NEAR(panZoom->getPosition().y, 0, 0.01);

    panZoom->setScaleClamped(1.2f);
    // The scale has to be set first. At 1.2 the picture is 1920 × 1200, so x may go down to -960
    // and y to -560; at 0.64 this position would leave part of the window uncovered.
    panZoom->setPositionInPanArea(ccp(-500, -300));
    run(nullptr);  // the map leaves the scene and saves its view
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    // The fallback -1 is no possible scale, so a key that was never written shows up as a failure.
    EXPECT_FLOAT_EQ(defaults->getFloatForKey("level_1_scale", -1), 1.2f);
    EXPECT_FLOAT_EQ(defaults->getFloatForKey("level_1_posx", 0), -500);
    EXPECT_FLOAT_EQ(defaults->getFloatForKey("level_1_posy", 0), -300);

    map = openMap();
    EXPECT_FLOAT_EQ(map->getPanZoom()->getScaleX(), 1.2f);
    EXPECT_TRUE(map->getPanZoom()->getPosition().equals(ccp(-500, -300)));

    // Saved scales at or under the cover scale are ignored, above the limit clamped.
    struct Case {
        float saved;
        float opened;
    };
    for (const Case& c : {Case {0.64f, 0.64f}, Case {0.3f, 0.64f}, Case {-1.0f, 0.64f}, Case {2.5f, 1.5f}}) {
        // The key is written while the previous map is still open, and that map saves its own
        // scale on leaving. The expected values therefore rely on the new map reading the key
        // before the old one goes.
        defaults->setFloatForKey("level_1_scale", c.saved);
        map = openMap();
        EXPECT_FLOAT_EQ(map->getPanZoom()->getScaleX(), c.opened) << c.saved;
    }

    // Another level keeps its own keys.
    writeLevel("2", 1);
    LevelLayer* other = openMap(2);
    ASSERT_NE(other, nullptr);
    run(nullptr);
    // The loop left 2.5 under this key; 1.5 is the clamped scale that its last map saved on
    // leaving. Had level 2 written here, its own scale would show instead.
    EXPECT_FLOAT_EQ(defaults->getFloatForKey("level_1_scale", -1), 1.5f);
    EXPECT_TRUE(defaults->getFloatForKey("level_2_scale", -1) > 0);
}

TEST_F(LevelMapTest, TheTutorialIgnoresTheSavedViewAndShadowsTheFirstEnemy)
{
    setPlayer(R"({"tutorial": {"tutorial": 3}, "instance_attack_list": {"1": {"team_info": {
        "10001": {"status": 0, "star": 0, "is_first_attack": 1},
        "10002": {"status": 0, "star": 0, "is_first_attack": 1}}}}})");
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    // A scale of 1.3 lies between the cover scale and the upper limit, so outside the tutorial it
    // would be taken over; only the tutorial step explains why it is not.
    defaults->setFloatForKey("level_1_scale", 1.3f);
    defaults->setFloatForKey("level_1_posx", -700);
    defaults->setFloatForKey("level_1_posy", -200);
    LevelLayer* map = openMap();
    ASSERT_NE(map, nullptr);
    EXPECT_FLOAT_EQ(map->getPanZoom()->getScaleX(), 0.64f);
    // The view is centred on the second position at x 820, giving -44.8 and not the saved -700,
    // although the shadow belongs to the first enemy.
    EXPECT_NEAR(map->getPanZoom()->getPosition().x, 480 - 820 * 0.64f, 0.01);
    const std::vector<CCMenuItem*> shown = items(map);
    ASSERT_EQ(shown.size(), 2u);
    auto shadows = [](CCMenuItem* item) {
        int count = 0;
        // The shadow is a child of the figure itself, so the count is the number of children below
        // the figures; any other child added to a figure would be counted too.
        for (CCHierarchiesSprite* figure : vmtest::findAll<CCHierarchiesSprite>(item))
            count += static_cast<int>(vmtest::childrenOf(figure).size());
        return count;
    };
    EXPECT_EQ(shadows(shown[0]), 1);
    EXPECT_EQ(shadows(shown[1]), 0);
}

TEST_F(LevelMapTest, AMapWithoutPictureOrFigureFilesIsStillBuilt)
{
    // Level 7 (past the campaign's levels): no background.png; its first figure's animation files do
    // not exist (no colour word), its second's do.
    writeCustomLevel("7",
        {R"({"id": "1", "pos": {"x": "100", "y": "100"}, "icontype": "30"})",
            R"({"id": "2", "pos": {"x": "300", "y": "200"}, "icontype": "1"})"});
    // Stars and arrow follow different fields. Position 1 is unbeaten but no longer at its first
    // attack, so it gets both; position 2 is beaten with its first attack still set, so it gets
    // neither.
    setPlayer(R"({"instance_attack_list": {"7": {"team_info": {
        "1": {"status": 0, "star": 1, "is_first_attack": 0}, "2": {"status": 1, "star": 0, "is_first_attack": 1}}}}})");
    LevelLayer* map = openMap(7);
    ASSERT_NE(map, nullptr) << allLines();
    CCLayerPanZoom* panZoom = map->getPanZoom();
    ASSERT_NE(panZoom, nullptr);
    // With no picture the content size is zero, and a cover scale worked out by dividing by it
    // would be infinite or not a number. The checks below require a finite scale within the
    // limits.
    EXPECT_TRUE(panZoom->getContentSize().equals(CCSize(0, 0)));
    const float scale = panZoom->getScaleX();
    EXPECT_TRUE(std::isfinite(scale));
    EXPECT_GE(scale, 0.25f);
    EXPECT_LE(scale, 1.5f);
    for (CCNode* child : vmtest::childrenOf(mapLayer(map)))
        EXPECT_EQ(dynamic_cast<CCSprite*>(child), nullptr) << "no picture, no empty sprite";

    const std::vector<CCMenuItem*> shown = items(map);
    ASSERT_EQ(shown.size(), 2u);
    // A figure that cannot load must not take its item along: the position still counts in the
    // menu and keeps its stars.
    EXPECT_TRUE(vmtest::findAll<CCHierarchiesSprite>(shown[0]).empty());
    EXPECT_EQ(extras(shown[0]).size(), 1u) << "the stars stay";
    EXPECT_EQ(vmtest::findAll<CCHierarchiesSprite>(shown[1]).size(), 1u);
    EXPECT_EQ(arrows(map).size(), 1u) << "the arrow of the unbeaten position stays";
}

TEST_F(LevelMapTest, TouchingAnEnemyOpensTheStartPanelFilledFromItsPosition)
{
    writeCustomLevel("4",
        {
            R"({"id": "41", "icontype": "1", "name_sc": "一", "level": "Lv.4", "reward": "302001", "script": "9"})",
            R"({"id": "42", "icontype": "1", "name_sc": "二", "level": "Lv.5", "reward": "302001,7001"})",
            R"({"id": "43", "icontype": "1", "name_sc": "三", "level": "Lv.6", "reward": ",7001"})",
            R"({"id": "44", "icontype": "1", "name_sc": "四", "level": "Lv.7", "reward": "0"})",
        });
    // An empty object is enough to list a position; no status, star or attack field is needed for
    // it to show.
    setPlayer(R"({"instance_attack_list": {"4": {"team_info": {"41": {}, "42": {}, "43": {}, "44": {}}}}})");
    LevelLayer* map = openMap(4);
    ASSERT_NE(map, nullptr);
    const std::vector<CCMenuItem*> shown = items(map);
    ASSERT_EQ(shown.size(), 4u);

    // Returns "-" when there is no node, no user object or one that is not a string, so a slot
    // without an item differs from one with an empty id.
    auto idOf = [](CCNode* node) {
        CCString* id = node ? dynamic_cast<CCString*>(node->getUserObject()) : nullptr;
        return id ? std::string(id->getCString()) : std::string("-");
    };
    struct Case {
        int index;
        const char* name;
        const char* level;
        const char* script;
        // These two lists stand for the children tagged 7, 8 and 9, in that order.
        std::vector<bool> shown789;
        std::vector<std::string> ids789;
        std::string label2, label3, label10;
    };
    const std::string scroll = "扫荡卷轴";
    // A single reward goes to slot 9 with its name in label 10; two rewards go to slots 7 and 8
    // with the first name in label 2. In ",7001" the empty first part still takes slot 7, without
    // id or name, so 7001 stays in slot 8. The reward "0" gives no slot an id.
    const Case cases[] = {
        {0, "一", "Lv.4", "9", {false, false, true}, {"-", "-", "302001"}, "", "", scroll},
        {1, "二", "Lv.5", "", {true, true, false}, {"302001", "7001", "-"}, scroll, "", ""},
        {2, "三", "Lv.6", "", {true, true, false}, {"-", "7001", "-"}, "", "", ""},
        {3, "四", "Lv.7", "", {true, true, true}, {"-", "-", "-"}, "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Calls the handler directly with the item as sender, so no touch has to be simulated.
        map->onEnemyTouched(shown[c.index]);
        CMStart* start = nullptr;
        for (CCNode* child : vmtest::childrenOf(map))
            if (CMStart* panel = dynamic_cast<CMStart*>(child))
                start = panel;
        ASSERT_NE(start, nullptr) << allLines();
        EXPECT_EQ(start->getLevelId(), "4");
        // The ids were written as 41 to 44, so index 0 must give "41".
        EXPECT_EQ(start->getEnemyPosId(), "4" + std::to_string(c.index + 1));
        // Only the first entry has a script; for the others the panel must report an empty string.
        EXPECT_EQ(start->getScript(), c.script);
        CCNode* content = start->getChildByTag(5);
        ASSERT_NE(content, nullptr);
        EXPECT_EQ(textOf(content->getChildByTag(6)), c.name);
        EXPECT_EQ(textOf(content->getChildByTag(1)), c.level);
        std::vector<bool> visible;
        std::vector<std::string> ids;
        for (int tag : {7, 8, 9}) {
            visible.push_back(content->getChildByTag(tag)->isVisible());
            ids.push_back(idOf(content->getChildByTag(tag)));
        }
        EXPECT_EQ(visible, c.shown789);
        EXPECT_EQ(ids, c.ids789);
        EXPECT_EQ(textOf(content->getChildByTag(2)), c.label2);
        EXPECT_EQ(textOf(content->getChildByTag(10)), c.label10);
        // Takes the panel away so that the search in the next round can only find the one opened
        // by that round.
        start->removeFromParentAndCleanup(true);
    }
}

TEST_F(LevelMapTest, TheSceneRemembersItsLevel)
{
    setPlayer("{}");
    writeLevel("2", 0);
    // Each scene runs once: the HUD lets its timelines go when it leaves.
    auto show = [this](LevelScene* scene) {
        // A scene that failed to build is not handed to the director; the null is returned and
        // fails the caller's assertion.
        if (scene)
            director->replaceScene(scene);
        // In cocos2d, replaceScene only queues the new scene, so frames must pass before it is
        // entered.
        frames(2);
        return scene;
    };
    ASSERT_NE(show(LevelScene::create(1)), nullptr);
    EXPECT_EQ(CCUserDefault::sharedUserDefault()->getIntegerForKey("default_level_id", 0), 1);
    ASSERT_NE(show(LevelScene::create(2)), nullptr);
    // Without an argument the scene takes the stored level. Level 1 was stored earlier, so getting
    // 2 also shows that the later scene replaced the value.
    LevelScene* remembered = show(LevelScene::create());
    ASSERT_NE(remembered, nullptr);
    std::vector<LevelLayer*> layers = vmtest::findAll<LevelLayer>(remembered);
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(layers[0]->getLevelId(), 2);
    // The HUD is a direct child of the level layer, found by its tag; the cast also checks its
    // class.
    EXPECT_NE(dynamic_cast<CMLevelMain*>(layers[0]->getChildByTag(LevelLayer::kHudTag)), nullptr)
        << allLines();
    run(nullptr);
}

TEST_F(LevelMapTest, CloudsDriftRightOnTheMap)
{
    // No position is listed for this player, and the clouds must appear all the same.
    setPlayer("{}");
    LevelLayer* map = openMap();
    ASSERT_NE(map, nullptr);
    int placed = 0;
    // The clouds are children of the pan-and-zoom layer, not of the map layer, and the tag in each
    // record is the link to its node.
    for (int i = 0; i < LevelLayer::kCloudCount; ++i)
        placed += map->getPanZoom()->getChildByTag(static_cast<int>(map->getCloud(i).tag)) ? 1 : 0;
    EXPECT_EQ(placed, LevelLayer::kCloudCount) << allLines();
    // Kept as a copy, so that stepping the map cannot change the values compared later.
    const LevelLayer::Cloud before = map->getCloud(0);
    EXPECT_FLOAT_EQ(before.y, 100);  // one row in ten of the map's height
    EXPECT_GE(before.speed, 0.5f);
    EXPECT_LT(before.speed, 1.5f);
    stepSeconds(0.5);
    const LevelLayer::Cloud after = map->getCloud(0);
    EXPECT_GT(after.x, before.x);
    // The drift is kept in the record, so the node must have been moved along with it.
    EXPECT_TRUE(map->getPanZoom()
                    ->getChildByTag(static_cast<int>(after.tag))
                    ->getPosition()
                    .equals(ccp(after.x, after.y)));
}

}  // namespace
