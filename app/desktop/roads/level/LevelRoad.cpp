// The campaign's roads: a level played from the city, on the level map, in
// the battle, up to its result.
#include "app/desktop/roads/level/LevelRoad.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/visits/SceneVisits.h"

#include <cstdio>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/ui/CCControlButton.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "game/battle/hud/BMResult.h"
#include "game/battle/levels/CMLevelList.h"
#include "game/battle/map/CMStart.h"
#include "game/battle/map/LevelLayer.h"
#include "game/battle/map/LevelScene.h"
#include "game/battle/scene/BattleScene.h"
#include "game/city/hud/CMMain.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/ui/dialogs/NUIAlertView.h"

using namespace engine;

using roadkit::eachChild;
using roadkit::findFirst;
using roadkit::shown;

bool LevelRoad::playAhead(CCScene* running)
{
    return m_playLevel && m_cityFrames >= kCityFrames && levelMayStart() && playLevel(running);
}

bool LevelRoad::playLevel(CCScene* running)
{
    if (isSceneOfKind(running, SceneKind::City))
        return playLevelInCity(running);
    if (dynamic_cast<LevelScene*>(running))
        return playLevelMap(running);
    if (dynamic_cast<BattleScene*>(running))
        return playLevelBattle(running);
    return false;
}

int LevelRoad::wantedPosition(int levelId)
{
    return m_playChapter ? nextPosition(levelId) : 0;
}

bool LevelRoad::playLevelInCity(CCScene* running)
{
    if (failOnMessage(running))
        return true;
    if (CMLevelList* list = findFirst<CMLevelList>(running))
        return playLevelList(list);
    at("city", running);
    // The campaign's button on the main form's first page, captioned
    // from the string table.
    const std::string campaignTitle = getLocalizedString("ui_campaign");
    CMMain* form = findFirst<CMMain>(running);
    extension::CCControlButton* campaign = nullptr;
    std::vector<CCNode*> pending {form};
    while (!pending.empty() && !campaign) {
        CCNode* node = pending.back();
        pending.pop_back();
        auto* button = dynamic_cast<extension::CCControlButton*>(node);
        const std::string title =
            button && button->shownTitle() ? button->shownTitle()->getCString() : std::string();
        if (!title.empty() && title == campaignTitle)
            campaign = button;
        eachChild(node, [&](CCNode* child) { pending.push_back(child); });
    }
    if (campaign && shown(campaign))
        tapWhenSettled(campaign);
    return true;
}

bool LevelRoad::playLevelList(CMLevelList* list)
{
    at("level list", list);
    const bool byLevel = picksByLevel();
    if (screenSeconds() >= kPanelSettleSeconds)
        lookAtOnce("campaign level list (CMLevelList)", list);
    // The row already selected, else the first: a touch on a
    // selected row enters its level map, on another selects it.
    // Playing the chapter, the row of the level it is at: a first
    // touch selects it, the next enters.
    CCNode* chosen = nullptr;
    for (CCNode* row : list->builtRows()) {
        if (row->getTag() < 0)
            continue;
        if (byLevel) {
            if (row->getTag() == m_targetLevel)
                chosen = row;
        } else if (!chosen || CMLevelList::isRowSelected(row)) {
            chosen = row;
        }
    }
    if (byLevel && !chosen) {
        // A row is built once it scrolls into view: the list is
        // dragged to the level's row, as the list itself brings the
        // default row into view.
        CCNode* placeholder = list->placeholderOfLevel(m_targetLevel);
        CCNode* container = placeholder ? placeholder->getParent() : nullptr;
        if (!placeholder) {
            fail("the level list has no row of level " + std::to_string(m_targetLevel));
            return true;
        }
        if (screenSeconds() > kRetapSeconds) {
            fail("the level list shows no row of level " + std::to_string(m_targetLevel));
            return true;
        }
        container->setPositionY(placeholder->getPositionY() - 1);
        return true;
    }
    if (m_playChapter && m_targetLevel > 1 && chosen && screenSeconds() >= kSettleSeconds)
        wantShot("level-list");
    CCNode* button = CMLevelList::rowButton(chosen);
    if (shown(button))
        tapWhenSettled(button);
    return true;
}

bool LevelRoad::playLevelMap(CCScene* running)
{
    m_resultCounted = false;
    if (playMapFirst(running))
        return true;
    if (failOnMessage(running))
        return true;
    if (m_playChapter && playChapterMap(running))
        return true;
    if (playMapBeforeStart(running))
        return true;
    if (CMStart* start = findFirst<CMStart>(running))
        return playStartPanel(start);
    LevelLayer* map = findFirst<LevelLayer>(running);
    if (!map)
        return true;
    at("level map", map);
    if (screenSeconds() >= kPanelSettleSeconds)
        lookAtOnce("level map", running);
    tapEnemy(map);
    return true;
}

bool LevelRoad::playStartPanel(CMStart* start)
{
    // A question before the attack (too few troops to refill the
    // formation, a full bag) is answered yes, as a player set on
    // the attack answers it.
    if (CCNode* question = shownChildOf<NUIAlertView>(start, nullptr)) {
        answerQuestion("attack question", question);
        return true;
    }
    at("start panel", start);
    if (screenSeconds() >= kPanelSettleSeconds)
        lookAtOnce("level start (CMStart)", start);
    // The panel's own menu holds close, attack and sweep.
    CCNode* buttons = nullptr;
    eachChild(start, [&](CCNode* child) {
        if (dynamic_cast<CCMenu*>(child))
            buttons = child;
    });
    CCArray* items = buttons ? buttons->getChildren() : nullptr;
    if (beforeAttack(start))
        return true;
    if (items && items->count() == 3)
        tapWhenSettled(dynamic_cast<CCNode*>(items->objectAtIndex(1)));
    return true;
}

void LevelRoad::tapEnemy(LevelLayer* map)
{
    // The enemies stand on the map as menu items tagged by their order.
    const int wanted = wantedPosition(map->getLevelId());
    CCNode* enemy = nullptr;
    std::vector<CCNode*> pending {map->getPanZoom()};
    while (!pending.empty() && !enemy) {
        CCNode* node = pending.back();
        pending.pop_back();
        if (dynamic_cast<CCMenu*>(node))
            eachChild(node, [&](CCNode* child) {
                if (child->getTag() == wanted && dynamic_cast<CCMenuItem*>(child))
                    enemy = child;
            });
        eachChild(node, [&](CCNode* child) { pending.push_back(child); });
    }
    if (!shown(enemy))
        return;
    // An enemy off the screen is dragged into view first, as a
    // player would.
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    const CCSize size = enemy->getContentSize();
    const CCPoint centre = enemy->convertToWorldSpace(CCPoint(size.width * 0.5f, size.height * 0.5f));
    extension::CCLayerPanZoom* panZoom = map->getPanZoom();
    if (panZoom &&
        (centre.x < 40 || centre.y < 40 || centre.x > win.width - 40 || centre.y > win.height - 40)) {
        const CCPoint at = panZoom->getPosition();
        panZoom->setPositionInPanArea(
            CCPoint(at.x + win.width * 0.5f - centre.x, at.y + win.height * 0.5f - centre.y));
        return;
    }
    tapWhenSettled(enemy);
}

bool LevelRoad::playLevelBattle(CCScene* running)
{
    BMResult* result = findFirst<BMResult>(running);
    if (result && shown(result) && m_playChapter) {
        at("result", result);
        return playChapterResult(result);
    }
    if (result && shown(result)) {
        at("result", result);
        if (atResult(result))
            return true;
        std::printf("road: the stage is played %s\n", moment().c_str());
        std::fflush(stdout);
        m_done = true;
        return true;
    }
    at("battle", running);
    inBattle(running);
    if (screenSeconds() >= kBattleShotSeconds)
        wantShot("battle");
    return true;
}
