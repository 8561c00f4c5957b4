// The campaign's roads: a level played from the city, the chapter played
// through, and the tour's battle with its lottery and result.
#include "app/desktop/RoadDriver.h"
#include "app/desktop/ServerControl.h"
#include "app/desktop/TourActions.h"
#include "app/desktop/TourLog.h"
#include "app/desktop/TourNodes.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCString.h"
#include "engine/base/CCTime.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/network/CCHttpClient.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/desktop/CCEGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "engine/ui/CCLayerPanZoom.h"
#include "game/arena/CMArenaMain.h"
#include "game/arena/CMArenaTitle.h"
#include "game/battle/hud/BMMain.h"
#include "game/battle/hud/BMResult.h"
#include "game/battle/levels/CMLevelList.h"
#include "game/battle/map/CMLevelMain.h"
#include "game/battle/map/CMResult.h"
#include "game/battle/map/CMStart.h"
#include "game/battle/map/CMSweepAttack.h"
#include "game/battle/map/LevelLayer.h"
#include "game/battle/map/LevelScene.h"
#include "game/battle/replay/BattleCore.h"
#include "game/battle/scene/BattleScene.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHud.h"
#include "game/city/map/BuildingUnit.h"
#include "game/city/scene/CityCore.h"
#include "game/flow/account/LoginLayer.h"
#include "game/flow/account/LoginStyleLayer.h"
#include "game/flow/account/ServerListLayer.h"
#include "game/flow/account/UpgradeLayer.h"
#include "game/flow/boot/SplashScene.h"
#include "game/flow/boot/StoryScene.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/flow/boot/TitleScene.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/navigation/SceneFactories.h"
#include "game/rewards/CMDailyFlipCards.h"
#include "game/rewards/CMFeedbackReward.h"
#include "game/rewards/MRewards.h"
#include "game/shop/CMGiftPackage.h"
#include "game/social/info/CMInfoMain.h"
#include "game/social/rankings/CMLeaderboard.h"
#include "game/social/rankings/CMLeaderboardSub.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGHPages.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelCheck.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelLooks.h"

using namespace engine;

using JsonBox::JsonValue;
using tour::bindingOf;
using tour::boundButton;
using tour::classOf;
using tour::drag;
using tour::eachChild;
using tour::findFirst;
using tour::gameSeconds;
using tour::kPanelSeconds;
using tour::kSettle;
using tour::playerData;
using tour::shown;
using tour::tap;

bool RoadDriver::failOnMessage(CCNode* screen)
{
    NUIAlert* alert = findFirst<NUIAlert>(screen);
    if (!alert || !shown(alert))
        return false;
    const char* text = alert->getLabelText() ? alert->getLabelText()->getString() : "";
    fail("a message at the " + m_step + " step: " + text);
    return true;
}

bool RoadDriver::playLevel(CCScene* running)
{
    if (isSceneOfKind(running, SceneKind::City))
        return playLevelInCity(running);
    if (dynamic_cast<LevelScene*>(running))
        return playLevelMap(running);
    if (dynamic_cast<BattleScene*>(running))
        return playLevelBattle(running);
    return false;
}

bool RoadDriver::playLevelInCity(CCScene* running)
{
    if (failOnMessage(running))
        return true;
    if (CMLevelList* list = findFirst<CMLevelList>(running)) {
        at("level list", list);
        // The tour plays the newest level, whose battle opens the next.
        const bool byLevel = m_playChapter || m_road == Road::kTour;
        if (m_road == Road::kTour)
            m_targetLevel = tourLevel();
        if (gameSeconds() - m_screenSince >= kPanelSettleSeconds)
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
            if (gameSeconds() - m_screenSince > kRetapSeconds) {
                fail("the level list shows no row of level " + std::to_string(m_targetLevel));
                return true;
            }
            container->setPositionY(placeholder->getPositionY() - 1);
            return true;
        }
        if (m_playChapter && m_targetLevel > 1 && chosen && gameSeconds() - m_screenSince >= kSettleSeconds)
            wantShot("level-list");
        CCNode* button = CMLevelList::rowButton(chosen);
        if (shown(button))
            tapWhenSettled(button);
        return true;
    }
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

bool RoadDriver::playLevelMap(CCScene* running)
{
    m_resultCounted = false;
    if (m_road == Road::kTour && playTourSweep(running))
        return true;
    if (failOnMessage(running))
        return true;
    if (m_playChapter && playChapterMap(running))
        return true;
    if (m_road == Road::kTour && playTourLevelMap(running))
        return true;
    if (CMStart* start = findFirst<CMStart>(running)) {
        // A question before the attack (too few troops to refill the
        // formation, a full bag) is answered yes, as a player set on
        // the attack answers it.
        CCNode* question = nullptr;
        eachChild(start, [&](CCNode* child) {
            if (dynamic_cast<NUIAlertView*>(child) && shown(child))
                question = child;
        });
        if (question) {
            at("attack question", question);
            CCNode* yes = nullptr;
            yes = tour::firstButton(question);
            tapWhenSettled(yes);
            return true;
        }
        at("start panel", start);
        if (gameSeconds() - m_screenSince >= kPanelSettleSeconds)
            lookAtOnce("level start (CMStart)", start);
        // The panel's own menu holds close, attack and sweep.
        CCNode* buttons = nullptr;
        eachChild(start, [&](CCNode* child) {
            if (dynamic_cast<CCMenu*>(child))
                buttons = child;
        });
        CCArray* items = buttons ? buttons->getChildren() : nullptr;
        // The days' new player runs out of energy within the chapter: he
        // waits for it to grow back, both clocks leaping the wait.
        if (m_road == Road::kDays && tour::userFigure("energy") < 1 && m_energyWaitedAt != m_battles) {
            m_energyWaitedAt = m_battles;
            constexpr long long kEnergyWait = 1800;
            if (!ServerControl::fromEnvironment().advanceClock(kEnergyWait)) {
                fail("the energy is spent and the server's clock cannot be moved on (/_control/clock)");
                return true;
            }
            leapClock(kEnergyWait);
            std::printf("road: the energy is spent; the player waits %lld s for it %s\n", kEnergyWait,
                moment().c_str());
            std::fflush(stdout);
        }
        // The tour sweeps a won position before it fights.
        if (m_road == Road::kTour && !m_tourSwept) {
            CCNode* sweep = tour::boundButton(start, "onButtonSweep");
            if (shown(sweep)) {
                tapWhenSettled(sweep);
                return true;
            }
        }
        if (items && items->count() == 3)
            tapWhenSettled(dynamic_cast<CCNode*>(items->objectAtIndex(1)));
        return true;
    }
    LevelLayer* map = findFirst<LevelLayer>(running);
    if (!map)
        return true;
    at("level map", map);
    if (gameSeconds() - m_screenSince >= kPanelSettleSeconds)
        lookAtOnce("level map", running);
    // The enemies stand on the map as menu items tagged by their order.
    const int won = m_road == Road::kTour && !m_tourSwept ? wonPosition(map->getLevelId()) : -1;
    const int wanted = m_playChapter ? nextPosition(map->getLevelId())
        : won >= 0                   ? won
        : m_road == Road::kTour      ? std::max(0, nextPosition(map->getLevelId()))
                                     : 0;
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
    if (shown(enemy)) {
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
            return true;
        }
        tapWhenSettled(enemy);
    }
    return true;
}

bool RoadDriver::playLevelBattle(CCScene* running)
{
    BMResult* result = findFirst<BMResult>(running);
    if (result && shown(result) && m_playChapter) {
        at("result", result);
        return playChapterResult(result);
    }
    if (result && shown(result)) {
        at("result", result);
        if (m_road == Road::kTour) {
            if (gameSeconds() - m_screenSince < kPanelSettleSeconds)
                return true;
            lookAtOnce("battle result (BMResult)", result);
            if (m_levelRewards.leaveResult(*this, result))
                return true;
        }
        std::printf("road: the stage is played %s\n", moment().c_str());
        std::fflush(stdout);
        m_done = true;
        return true;
    }
    at("battle", running);
    if (m_road == Road::kTour && gameSeconds() - m_screenSince >= 2.0) {
        lookAtOnce("battle", running);
        // Once the battle is looked at, the tour skips the rest with a skip
        // item when it holds one (the button turns off at the tap: one skip
        // a battle): the result then shows a skipped battle's field beside
        // the record's losses and kills.
        BMMain* control = findFirst<BMMain>(running);
        BattleCore* core = control ? control->getBattleCore() : nullptr;
        if (core && core->_state == BattleCore::kStatePlaying && control->m_pMenuItemSkip &&
            control->m_pMenuItemSkip->isEnabled() && control->m_pLabelItemCount &&
            std::string(control->m_pLabelItemCount->getString()) != "")
            tapWhenSettled(control->m_pMenuItemSkip);
    }
    if (gameSeconds() - m_screenSince >= kBattleShotSeconds)
        wantShot("battle");
    return true;
}

void RoadDriver::tapBackToCity(CMLevelMain* hud)
{
    // A level's intro folds the map's menu, which holds the way back: it is
    // unfolded first.
    if (hud && !hud->isScrollMenuOpen()) {
        tapWhenSettled(tour::boundButton(hud, "onButtonScroll"));
        return;
    }
    CCNode* back = tour::boundButton(hud, "onButtonBack");
    if (!back) {
        fail("the level map shows no button back to the city");
        return;
    }
    tapWhenSettled(back);
}

int RoadDriver::levelAfter(int levelId)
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

bool RoadDriver::playChapterMap(CCScene* running)
{
    CMLevelMain* hud = findFirst<CMLevelMain>(running);
    LevelLayer* map = findFirst<LevelLayer>(running);
    if (!hud || !map)
        return false;
    // The rewards of a won battle (or the pages after a lost one) close
    // with their first button. They share tag 1 with the HUD's top-left
    // group, which holds no button.
    CCNode* panel = nullptr;
    CCNode* button = nullptr;
    eachChild(hud, [&](CCNode* child) {
        if (button || (child->getTag() != 1 && child->getTag() != 1001) || !shown(child))
            return;
        button = tour::firstButton(child);
        if (button)
            panel = child;
    });
    if (panel) {
        at("rewards", panel);
        if (gameSeconds() - m_screenSince >= kPanelSettleSeconds) {
            const std::string className = classOf(panel);
            lookAtOnce("level rewards" + (className.empty() ? "" : " (" + className + ")"), panel);
        }
        // After a lost battle the introduction of what to do pages on to
        // its close.
        if (m_road == Road::kDays) {
            for (const char* selector : {"onButtonCloseForm", "onButtonNext"}) {
                auto* own = dynamic_cast<CCMenuItem*>(tour::boundButton(panel, selector));
                if (own && own->isEnabled()) {
                    button = own;
                    break;
                }
            }
        }
        tapWhenSettled(button);
        return true;
    }
    // The days' chapter ends at a battle lost: the city's days go on.
    if (m_road == Road::kDays && m_chapterLost) {
        m_chapterPlayed = true;
        m_playLevel = false;
        return false;
    }
    // The boss's words before the battle: each tap brings the next line.
    CCMenuItemImage* next = hud->getMenuItemNextDialogue();
    const bool talking = hud->isDialogueShown();
    if (talking && shown(next) && next->isEnabled()) {
        at("boss dialogue", next);
        if (gameSeconds() - m_screenSince >= kSettleSeconds)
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
        // The days go on in the city.
        if (m_road == Road::kDays) {
            m_chapterPlayed = true;
            m_playLevel = false;
            return false;
        }
        m_done = true;
        return true;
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

bool RoadDriver::playChapterResult(CCNode* result)
{
    if (!m_resultCounted) {
        m_resultCounted = true;
        const JsonBox::JsonValue& record = DatModule::sharedDatModule()->_battleData;
        const std::string level = record["levelid"].stringOrEmpty();
        if (record["base"]["result"]["result"].intOrZero() != 1) {
            // A new player may lose in the chapter: the days go on in the
            // city, and the line says how far the chapter came.
            if (m_road == Road::kDays) {
                m_chapterLost = true;
                std::printf("road: the chapter ends at level %s, a battle lost after %d won %s\n",
                    level.c_str(), m_battles, moment().c_str());
                std::fflush(stdout);
                tapWhenSettled(tour::lastShownItem(result));
                return true;
            }
            fail("the battle at level " + level + " was lost");
            return true;
        }
        ++m_battles;
        std::printf("road: battle %d won, level %s %s\n", m_battles, level.c_str(), moment().c_str());
        std::fflush(stdout);
    }
    // OK is the panel's last button (the first is the whole screen's).
    tapWhenSettled(tour::lastShownItem(result));
    return true;
}

bool RoadDriver::playTourSweep(CCScene* running)
{
    CMSweepAttack* sweep = findFirst<CMSweepAttack>(running);
    if (!sweep || !shown(sweep) || !sweep->getParent())
        return false;
    m_tourSwept = true;
    // A question on the map (the five sweeps, a warning) is answered yes;
    // the panel's own word that the items are in the bag is accepted. A
    // refusal's message is the road's failure (failOnMessage).
    CCNode* box = nullptr;
    eachChild(sweep->getParent(), [&](CCNode* child) {
        if (dynamic_cast<NUIAlertView*>(child) && shown(child))
            box = child;
    });
    eachChild(sweep, [&](CCNode* child) {
        if (dynamic_cast<NUIAlert*>(child) && shown(child))
            box = child;
    });
    if (box) {
        at("sweep question", box);
        tapWhenSettled(tour::firstButton(box));
        return true;
    }
    if (findFirst<NUIAlert>(running) && shown(findFirst<NUIAlert>(running)))
        return false;
    at("level sweep", sweep);
    const std::size_t results = sweep->getSweepRewards().size();
    if (results == 0) {
        tapWhenSettled(tour::boundButton(sweep, "onButtonSweepByfive"));
        return true;
    }
    CCMenuItem* close = dynamic_cast<CCMenuItem*>(tour::boundButton(sweep, "onButtonCloseForm"));
    if (static_cast<std::size_t>(sweep->getShownCount()) < results || !close || !close->isEnabled() ||
        gameSeconds() - m_screenSince < kPanelSettleSeconds + 1.0)
        return true;
    lookAtOnce("level sweep: five sweeps revealed (CMSweepAttack)", sweep);
    tapWhenSettled(close);
    return true;
}

bool RoadDriver::playTourLevelMap(CCScene* running)
{
    CMLevelMain* hud = findFirst<CMLevelMain>(running);
    if (!hud)
        return false;
    if (m_levelRewards.rolling()) {
        const bool took = m_levelRewards.play(*this, hud, secondsSinceStart());
        if (m_levelRewards.over()) {
            std::printf("road: the stage is played %s\n", moment().c_str());
            std::fflush(stdout);
            m_done = true;
        }
        return took;
    }
    // The boss's words before the battle: each tap brings the next line.
    CCMenuItemImage* next = hud->getMenuItemNextDialogue();
    if (!hud->isDialogueShown() || !shown(next) || !next->isEnabled())
        return false;
    at("boss dialogue", next);
    tapWhenSettled(next);
    return true;
}
