// The chapter played through: each position of each level of the list won
// in turn, the rewards closed, the boss's words read, and back to the city
// for the next level once one is won whole.
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roads/level/LevelRoad.h"
#include "app/desktop/visits/SceneVisits.h"

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "game/battle/map/CMLevelMain.h"
#include "game/battle/map/CMStart.h"
#include "game/battle/map/LevelLayer.h"
#include "game/foundation/data/DatModule.h"
#include "game/rewards/MRewards.h"

using namespace engine;

using roadkit::classOf;
using roadkit::eachChild;
using roadkit::findFirst;
using roadkit::shown;

void LevelRoad::tapBackToCity(CMLevelMain* hud)
{
    // A level's intro folds the map's menu, which holds the way back: it is
    // unfolded first.
    if (hud && !hud->isScrollMenuOpen()) {
        tapWhenSettled(roadkit::boundButton(hud, "onButtonScroll"));
        return;
    }
    tapOrFail(roadkit::boundButton(hud, "onButtonBack"), "the level map shows no button back to the city");
}

int LevelRoad::levelAfter(int levelId)
{
    const JsonBox::JsonValue& rows =
        static_cast<const JsonBox::JsonValue&>(DatModule::sharedDatModule()->_stageList)["base"]["base"];
    bool found = false;
    for (const JsonBox::JsonValue& row : rows.arrayOrEmpty()) {
        const int id = std::atoi(row["id"].stringOrEmpty().c_str());
        if (found)
            return id;
        found = id == levelId;
    }
    return 0;
}

bool LevelRoad::closeLevelRewards(CMLevelMain* hud)
{
    // The rewards of a won battle (or the pages after a lost one) close
    // with their first button. They share tag 1 with the HUD's top-left
    // group, which holds no button.
    CCNode* panel = nullptr;
    CCNode* button = nullptr;
    eachChild(hud, [&](CCNode* child) {
        if (button || (child->getTag() != 1 && child->getTag() != 1001) || !shown(child))
            return;
        button = roadkit::firstButton(child);
        if (button)
            panel = child;
    });
    if (!panel)
        return false;
    at("rewards", panel);
    if (screenSeconds() >= kPanelSettleSeconds) {
        const std::string className = classOf(panel);
        // After a lost battle the panel is the defeat's introduction pages.
        const char* what =
            className == "CMTutorialSingleFunc" ? "the defeat's introduction" : "level rewards";
        lookAtOnce(what + (className.empty() ? "" : " (" + className + ")"), panel);
    }
    // The won drop's box holds the window over the draw: its OK leads on.
    auto* lottery = dynamic_cast<MRewards*>(panel);
    CCNode* wonOk = lottery && shown(lottery->getWonBox())
        ? roadkit::boundButton(lottery, "onButtonCloseDetail")
        : nullptr;
    tapWhenSettled(wonOk ? wonOk : rewardsClose(panel, button));
    return true;
}

bool LevelRoad::chapterWon()
{
    m_done = true;
    return true;
}

bool LevelRoad::playChapterMap(CCScene* running)
{
    CMLevelMain* hud = findFirst<CMLevelMain>(running);
    LevelLayer* map = findFirst<LevelLayer>(running);
    if (!hud || !map)
        return false;
    if (closeLevelRewards(hud))
        return true;
    if (chapterLost())
        return false;
    // The boss's words before the battle: each tap brings the next line.
    CCMenuItemImage* next = hud->getMenuItemNextDialogue();
    const bool talking = hud->isDialogueShown();
    if (talking && shown(next) && next->isEnabled()) {
        at("boss dialogue", next);
        if (screenSeconds() >= kSettleSeconds)
            wantShot("boss-dialogue");
        tapWhenSettled(next);
        return true;
    }
    if (findFirst<CMStart>(running))
        return false;
    if (nextPosition(map->getLevelId()) >= 0)
        return false;
    // The level is won whole: the next one must have opened.
    const int after = levelAfter(map->getLevelId());
    if (after == 0) {
        std::printf("road: the chapter is played, %d battles won, level %d last %s\n", m_battles,
            map->getLevelId(), moment().c_str());
        std::fflush(stdout);
        return chapterWon();
    }
    const JsonBox::JsonValue& attacks = static_cast<const JsonBox::JsonValue&>(
        DatModule::sharedDatModule()->_userDataServer)["instance_attack_list"];
    if (!attacks.hasMember(std::to_string(after))) {
        fail("level " + std::to_string(after) + " did not open after level " +
            std::to_string(map->getLevelId()));
        return true;
    }
    if (m_targetLevel != after) {
        m_targetLevel = after;
        std::printf(
            "road: level %d is won, level %d is open %s\n", map->getLevelId(), after, moment().c_str());
        std::fflush(stdout);
    }
    // Back to the city, whose level list leads on.
    at("level map", map);
    tapBackToCity(hud);
    return true;
}

void LevelRoad::battleLost(CCNode*, const std::string& level)
{
    fail("the battle at level " + level + " was lost");
}

bool LevelRoad::playChapterResult(CCNode* result)
{
    if (!m_resultCounted) {
        m_resultCounted = true;
        const JsonBox::JsonValue& record = DatModule::sharedDatModule()->_battleData;
        const std::string level = record["levelid"].stringOrEmpty();
        if (record["base"]["result"]["result"].intOrZero() != 1) {
            battleLost(result, level);
            return true;
        }
        ++m_battles;
        std::printf("road: battle %d won, level %s %s\n", m_battles, level.c_str(), moment().c_str());
        std::fflush(stdout);
        progress().note(
            RoadProgress::Event::kBattleWon, "battle " + std::to_string(m_battles) + " won, level " + level);
    }
    // OK is the panel's last button (the first is the whole screen's).
    tapWhenSettled(roadkit::lastShownItem(result));
    return true;
}
