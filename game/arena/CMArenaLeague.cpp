/*
 * Runs the daily league panel: it fits the rival list to the screen, fills it one row per timer
 * tick, tracks the selected rival and sends the battle and refresh requests. The row and button
 * work goes through free helpers that the friend match uses too, while this class keeps the list,
 * the selection and the build position. nodeDidLoad prepares the bound nodes, then onSceneEnter
 * measures the neighbouring main panel, copies the day's rivals and starts buildRivalList. A
 * battle reply rewrites the stored rivals and ends in enterArenaBattle, whereas a refresh reply
 * stays here and rebuilds the list.
 */
#include "game/arena/CMArenaLeague.h"

#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "engine/ui/CCControlButton.h"
#include "game/arena/ArenaHub.h"
#include "game/arena/ArenaRows.h"
#include "game/arena/CMArenaMain.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelTexts.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

float scale()
{
    return CCDirector::sharedDirector()->getContentScaleFactor();
}

void clickSound()
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
}

// Returns a copy, so callers can erase from it or append to it without touching the stored player
// data until they write it back. If the value is not an array the result is empty, which
// buildRivalList treats as having no rivals.
JsonBox::JsonArray todayRivals()
{
    return arenaPlayer()["arena"]["today_rivals"].arrayOrEmpty();
}

}  // namespace

// Ties layout names to members and button callbacks. The start button is a menu item and passes
// only its sender, while refresh is a control button whose callback also takes the event, so the
// two handlers need different signatures.
PANEL_BINDINGS(CMArenaLeague, PanelBinding, PANEL_MEMBER(CMArenaLeague, m_pNodeBottom),
    PANEL_MEMBER(CMArenaLeague, m_pNodeTop), PANEL_MEMBER(CMArenaLeague, m_pNodeStartButton),
    PANEL_MEMBER(CMArenaLeague, m_pLabelCost), PANEL_MEMBER(CMArenaLeague, m_pLabelCostValue),
    PANEL_MEMBER(CMArenaLeague, m_pLabelRefresh), PANEL_MEMBER(CMArenaLeague, m_pLabelRefreshGoldCost),
    PANEL_MEMBER(CMArenaLeague, m_pOpponentList), PANEL_MEMBER(CMArenaLeague, m_pBgOpponentList),
    PANEL_MEMBER(CMArenaLeague, m_pButtonRefresh), PANEL_MEMBER(CMArenaLeague, m_pMenuItemStartBattle),
    PANEL_MEMBER(CMArenaLeague, m_pLabelStartBattle), PANEL_MEMBER(CMArenaLeague, _nodeTagTableTips),
    PANEL_MEMBER(CMArenaLeague, _labelTagTableTips), PANEL_MEMBER(CMArenaLeague, m_pNodeFormation),
    PANEL_MEMBER(CMArenaLeague, m_pParticleFire), PANEL_MEMBER(CMArenaLeague, m_pSpriteVs),
    PANEL_MENU(CMArenaLeague, "onButtonStartBattle", onButtonStartBattle),
    PANEL_CONTROL(CMArenaLeague, "onButtonRefresh", onButtonRefresh))

CMArenaLeague* CMArenaLeague::create()
{
    return createPanelWithOwnInit<CMArenaLeague>();
}

bool CMArenaLeague::init()
{
    return CCLayer::init();
}

void CMArenaLeague::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    placeRivalPanel(m_pNodeTop, m_pNodeBottom, m_pNodeFormation, m_pNodeStartButton, m_pOpponentList);
    // Despite the member's name, the figure shown is getCorpPower(), not a price.
    if (m_pLabelCostValue)
        m_pLabelCostValue->setString(std::to_string(DatModule::sharedDatModule()->getCorpPower()).c_str());
    if (m_pLabelRefreshGoldCost) {
        // The caption comes from the string table, which the reader fills only after this step.
        resolvePanelTexts(m_pLabelRefreshGoldCost);
        const std::string shown =
            m_pLabelRefreshGoldCost->getString() ? m_pLabelRefreshGoldCost->getString() : "";
        // The number is appended to the resolved caption, so the caption must be in place first.
        // With a caption of "Gold " and a cost of 50 the label reads "Gold 50".
        const int cost = arenaInt(arenaPlayer()["arena"]["refresh_gold_cost"]);
        m_pLabelRefreshGoldCost->setString((shown + std::to_string(cost)).c_str());
    }
    // No rival is selected yet. The last step of buildRivalList turns the button on.
    setStartEnabled(false);
    // Divides the layout's scale by the content scale factor: a scale of 1.0 becomes 0.5 at a
    // factor of 2. It works on the current value, so running it twice would shrink the fire twice.
    if (m_pParticleFire)
        m_pParticleFire->setScale(m_pParticleFire->getScale() / scale());
}

// Finds the main panel as a tagged sibling under the shared parent. The result is null before this
// layer has a parent, or when the tagged child is absent or of another type, so callers check it.
CMArenaMain* CMArenaLeague::mainPanel() const
{
    CCNode* hub = getParent();
    return hub ? dynamic_cast<CMArenaMain*>(hub->getChildByTag(ArenaHub::kMainTag)) : nullptr;
}

void CMArenaLeague::onSceneEnter()
{
    CCLayer::onSceneEnter();
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    CMArenaMain* main = mainPanel();
    // The main panel's bars set how much height is left for the list. The fixed 46 and 142 stand
    // in when the panel or its node is not there.
    const float top = main && main->m_pNodeTop ? main->m_pNodeTop->getContentSize().height : 46;
    const float bottom =
        main && main->m_pNodeBottomLeague ? main->m_pNodeBottomLeague->getContentSize().height : 142;
    if (m_pOpponentList) {
        const float listHeight = m_pOpponentList->getContentSize().height;
        // For a window 568 high, the fallback bars and a scale factor of 2, this gives 568 - 46 -
        // 142 - 45 = 335.
        const float height = win.height - top - bottom - 90 / scale();
        const float width = m_pOpponentList->getContentSize().width;
        // Moves the list down by half the height it gains: growing from 300 to 335 lowers it by
        // 17.5. listHeight was read before the resize, and both this shift and the background
        // scale below depend on that old value.
        m_pOpponentList->setPositionY(m_pOpponentList->getPositionY() - (height - listHeight) / 2);
        m_pOpponentList->setContentSize(CCSize(width, height));
        // Guards the division, since a list with no height gives no ratio to stretch the
        // background by.
        if (m_pBgOpponentList && listHeight > 0) {
            m_pBgOpponentList->setScaleY(height / listHeight);
            m_pBgOpponentList->setPosition(m_pOpponentList->getPosition());
        }
    }
    // Draws the strip at once, because the timer's first call comes only after a second.
    refreshFormation();
    scheduleTimer(CC_TIMER_HANDLER(CMArenaLeague::refreshFormation), 1.0f);
    m_jsonRivals = todayRivals();
    // A new build must start from -1. Any other value would make buildRivalList go on filling rows
    // from there, or finish at once, without adding the rows.
    m_nBuildIndex = -1;
    buildRivalList();
}

void CMArenaLeague::refreshFormation(float)
{
    refreshFormationStrip(m_pNodeFormation, this);
}

void CMArenaLeague::setStartEnabled(bool on)
{
    setStartButton(m_pMenuItemStartBattle, m_pLabelStartBattle, on);
}

CCNode* CMArenaLeague::rowAt(int index) const
{
    return rivalRowAt(m_pOpponentList, index);
}

// Takes one step per call. With three rivals, the direct call at -1 adds three rows and starts the
// timer, the next three ticks fill rows 0 to 2, and the fourth finds index 3 equal to the count
// and finishes, after about 0.4 seconds. An empty list is handled before any of this and adds no
// rows.
void CMArenaLeague::buildRivalList(float)
{
    const int count = static_cast<int>(m_jsonRivals.size());
    if (count == 0) {
        if (_labelTagTableTips)
            _labelTagTableTips->setString(getLocalizedString("item_hint_006").c_str());
        if (_nodeTagTableTips)
            _nodeTagTableTips->setVisible(true);
        if (m_pOpponentList)
            m_pOpponentList->removeAllItems();
        if (m_pParticleFire)
            m_pParticleFire->setVisible(false);
        if (m_pMenuItemStartBattle)
            m_pMenuItemStartBattle->setEnabled(false);
        if (m_pSpriteVs)
            m_pSpriteVs->setVisible(false);
        return;
    }
    if (m_nBuildIndex == -1) {
        addRivalRows(m_pOpponentList, count);
        if (_nodeTagTableTips)
            _nodeTagTableTips->setVisible(false);
        scheduleTimer(CC_TIMER_HANDLER(CMArenaLeague::buildRivalList), kRowSeconds);
        m_nBuildIndex = 0;
        return;
    }
    if (m_nBuildIndex < count) {
        fillRivalRow(m_nBuildIndex);
        // The first rival becomes the selection as soon as its row has content, so a valid
        // selection exists before the start button is enabled.
        if (m_nBuildIndex == 0) {
            m_nSelectedRival = 0;
            highlightRival(0);
        }
        ++m_nBuildIndex;
        return;
    }
    // Has to stop the timer here, or this closing part would run on every tick and keep restarting
    // the fire.
    unscheduleTimer(CC_TIMER_HANDLER(CMArenaLeague::buildRivalList));
    setStartEnabled(true);
    if (m_pButtonRefresh)
        m_pButtonRefresh->setEnabledState(true);
    if (m_pParticleFire) {
        m_pParticleFire->resetSystem();
        m_pParticleFire->setVisible(true);
    }
    if (m_pSpriteVs)
        m_pSpriteVs->setVisible(true);
}

// Loads one rival into a row that addRivalRows has already created. The leading :: on the inner
// call picks the free function, because the member of the same name hides it. Indexes are expected
// to start at 0, and one past the end of the rivals is ignored.
void CMArenaLeague::fillRivalRow(int index)
{
    CCNode* row = rowAt(index);
    if (!row || index >= static_cast<int>(m_jsonRivals.size()))
        return;
    const JsonValue rival = m_jsonRivals[static_cast<size_t>(index)];
    ::fillRivalRow(row, rival, kNameWidth, "Helvetica-Bold", this,
        CC_MENU_HANDLER(CMArenaLeague::onRivalSelected), CC_MENU_HANDLER(CMArenaLeague::onRivalInfo));
    showLeagueFigures(row, arenaInt(rival["score"]), arenaInt(rival["rate"]), false);
}

void CMArenaLeague::highlightRival(int index)
{
    markRivalRow(m_pOpponentList, index, !m_jsonRivals.empty(), true);
}

void CMArenaLeague::unhighlightRival(int index)
{
    markRivalRow(m_pOpponentList, index, !m_jsonRivals.empty(), false);
}

// Moves the selection to the row that holds the sender, and keeps the old one when no row is
// found. The old row must lose its highlight before m_nSelectedRival is overwritten, as the index
// is the only record of which row is lit. Tapping the selected row again leaves it lit.
void CMArenaLeague::selectRowOf(CCObject* sender)
{
    const int row = rivalRowOf(sender);
    if (row < 0)
        return;
    unhighlightRival(m_nSelectedRival);
    m_nSelectedRival = row;
    highlightRival(m_nSelectedRival);
}

void CMArenaLeague::onRivalSelected(CCObject* sender)
{
    selectRowOf(sender);
}

void CMArenaLeague::onRivalInfo(CCObject* sender)
{
    // Selecting first makes the card and the highlighted row refer to the same rival, since the
    // card is built from m_nSelectedRival.
    selectRowOf(sender);
    if (!isRivalIndex(m_nSelectedRival, m_jsonRivals.size()))
        return;
    JsonValue& rival = m_jsonRivals[static_cast<size_t>(m_nSelectedRival)];
    CCNode* card = loadRivalCard(this, rival);
    if (!card)
        return;
    SocialLink& social = SocialLinks::get();
    social.setPlayerCardButtonsVisible(card, true);
    social.setPlayerInfo(card, rival);
    addChild(card, kCardTag, kCardTag);
}

void CMArenaLeague::onButtonStartBattle(CCObject*)
{
    clickSound();
    if (!isRivalIndex(m_nSelectedRival, m_jsonRivals.size()))
        return;
    // When the helper returns true the battle is not sent here, and onConfirmStartBattle carries
    // on once the player accepts. When it returns false the request goes out at once.
    if (!warnBeforeBattle(this, CC_MENU_HANDLER(CMArenaLeague::onConfirmStartBattle), false))
        sendBattle();
}

void CMArenaLeague::onConfirmStartBattle(CCObject*)
{
    clickSound();
    // Checked again because this handler runs later than the button press, and sendBattle indexes
    // the rivals directly.
    if (!isRivalIndex(m_nSelectedRival, m_jsonRivals.size()))
        return;
    sendBattle();
}

// Callers must have checked the selection: an index of -1 cast to size_t becomes a huge number,
// far outside the array.
void CMArenaLeague::sendBattle()
{
    requestArenaBattle(this, m_jsonRivals[static_cast<size_t>(m_nSelectedRival)]["uid"], "arena.today_battle",
        NET_REPLY_HANDLER(CMArenaLeague::onTodayBattleResponse));
}

void CMArenaLeague::showAlertText(const std::string& text)
{
    showAcceptAlert(this, this, text, kAlertTag, kAlertTag);
}

// Turns a successful reply into battle data, updates the stored rivals and player, then enters the
// battle. The order matters: the fought uids are read from _battleRequest before it is emptied,
// and the player data is complete before enterArenaBattle runs.
void CMArenaLeague::onTodayBattleResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    const JsonValue& response = step.response();
    if (battleReplyFailed(this, step, kAlertTag))
        return;
    DatModule* data = DatModule::sharedDatModule();
    data->_battleData = response["data"];
    // Marks the battle as a league one; the friend match writes 2 in the same place.
    data->_battleData["data"]["type"] = 1;
    const JsonValue& base = response["data"]["base"];
    // A result of 1 or more is a win, 0 or less is not.
    const bool won = arenaInt(base["result"]["result"]) >= 1;
    if (won) {
        JsonValue reward;
        reward["iid"] = kScoreRewardId;
        // The bonus is read before this reply's arena values are merged further down.
        reward["num"] = arenaInt(arenaPlayer()["arena"]["score_bonus"]);
        data->_battleData["base"]["rewards"] = reward;
    }
    JsonBox::JsonArray rivals = todayRivals();
    // Only a win removes the rival. With A, B and C stored and B beaten, A and C remain, and an
    // appended D gives A, C, D. After a loss B stays, and the appended rivals are still added.
    if (won) {
        const JsonValue& asked = static_cast<const JsonValue&>(data->_battleRequest)["data"];
        for (const JsonValue& uid : asked.arrayOrEmpty()) {
            for (auto it = rivals.begin(); it != rivals.end(); ++it) {
                if ((*it)["uid"] == uid) {
                    rivals.erase(it);
                    // erase invalidates the iterator, so the inner loop must end here before it is
                    // advanced.
                    break;
                }
            }
        }
    }
    for (const JsonValue& rival : base["today_rivals_append"].arrayOrEmpty())
        rivals.push_back(rival);
    data->_userDataServer["arena"]["today_rivals"] = JsonValue(rivals);
    // Empties the list of asked uids now that they have been handled.
    data->_battleRequest["data"] = JsonValue(JsonBox::JsonArray());
    // Merged after today_rivals is written, so the server's arena values go on top of the updated
    // list. A reply without an arena object skips this.
    if (base["arena"].holdsObject())
        DatModule::mergeJson(data->_userDataServer["arena"], base["arena"]);
    step.mergeBaseData();
    step.takeNews();
    enterArenaBattle();
}

// Switches the button off first, so a second tap cannot send another request while this one is
// pending. A failed reply switches it on again, and after a successful one the last build step
// does.
void CMArenaLeague::onButtonRefresh(CCObject*, unsigned int)
{
    clickSound();
    if (m_pButtonRefresh)
        m_pButtonRefresh->setEnabledState(false);
    if (m_jsonRivals.empty()) {
        showAlertText(getLocalizedString("item_hint_231"));
        return;
    }
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    const JsonValue name("arena.refresh_enemy_list");
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(CMArenaLeague::onRefreshEnemyListResponse), &name, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1, true);
}

// Rebuilds the list after success and failure alike. On failure nothing is merged, so the rows
// come from the rivals already stored.
void CMArenaLeague::onRefreshEnemyListResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    CCConsoleLog("CMArenaLeague: refresh reply %s", step.response().toCompactString().c_str());
    removeLoadingOverlay(this);
    CMArenaMain* main = mainPanel();
    if (!step.succeeded()) {
        step.showError(this, ReplyStep::kDefaultErrorKey, kAlertTag, kAlertTag, this);
        if (m_pButtonRefresh)
            m_pButtonRefresh->setEnabledState(true);
    } else {
        // Must come before todayRivals() is read below, or the list would be rebuilt from the old
        // set.
        step.mergeBaseData();
        if (main)
            main->refreshUserInfo(true);
    }
    step.takeNews();
    m_jsonRivals = todayRivals();
    m_nBuildIndex = -1;
    buildRivalList();
    if (m_jsonRivals.empty())
        showAlertText(getLocalizedString("item_hint_231"));
    if (main) {
        main->refreshChallengeInfo();
        main->refreshPayoffTime();
    }
}
