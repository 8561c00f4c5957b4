/*
 * Runs the friend match panel: it asks the server for the player's friends on entering, lists
 * those not fought today and sends a battle against the selected one. onSceneEnter fits the list
 * to the screen and calls requestFriendList, whose reply stores the full friend list, filters it
 * into m_jsonRivals and starts buildRivalList. That method then continues on a timer, one row per
 * tick, with m_nBuildIndex as its position. A battle reply marks the friend as fought in the
 * stored list before entering the battle. Unlike the league, the rivals come only from a reply, so
 * the panel has none to show until it arrives.
 */
#include "game/arena/CMArenaMatch.h"

#include "engine/base/CCPointExtension.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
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

}  // namespace

// Ties layout names to members and the one button callback. The string must match the name used in
// the layout, so renaming the handler alone does not change what the layout looks for.
PANEL_BINDINGS(CMArenaMatch, PanelBinding, PANEL_MEMBER(CMArenaMatch, m_pNodeBottom),
    PANEL_MEMBER(CMArenaMatch, m_pNodeTop), PANEL_MEMBER(CMArenaMatch, m_pNodeStartButton),
    PANEL_MEMBER(CMArenaMatch, m_pLabelCost), PANEL_MEMBER(CMArenaMatch, m_pLabelCostValue),
    PANEL_MEMBER(CMArenaMatch, m_pOpponentList), PANEL_MEMBER(CMArenaMatch, m_pBgOpponentList),
    PANEL_MEMBER(CMArenaMatch, _nodeTagTableTips), PANEL_MEMBER(CMArenaMatch, _labelTagTableTips),
    PANEL_MEMBER(CMArenaMatch, m_pNodeFormation), PANEL_MEMBER(CMArenaMatch, m_pMenuItemStartBattle),
    PANEL_MEMBER(CMArenaMatch, m_pLabelStartBattle), PANEL_MEMBER(CMArenaMatch, m_pParticleFire),
    PANEL_MEMBER(CMArenaMatch, m_pSpriteVs),
    PANEL_MENU(CMArenaMatch, "onButtonStartBattle", onButtonStartBattle))

CMArenaMatch* CMArenaMatch::create()
{
    return createPanelWithOwnInit<CMArenaMatch>();
}

bool CMArenaMatch::init()
{
    return CCLayer::init();
}

void CMArenaMatch::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    placeRivalPanel(m_pNodeTop, m_pNodeBottom, m_pNodeFormation, m_pNodeStartButton, m_pOpponentList);
    // Shows getCorpPower() in the label, whatever the member's name suggests.
    if (m_pLabelCostValue)
        m_pLabelCostValue->setString(std::to_string(DatModule::sharedDatModule()->getCorpPower()).c_str());
    // Stays off until a friend has been listed and selected.
    setStartEnabled(false);
    // Offsets the content scale factor: at a factor of 2, a layout scale of 1.0 becomes 0.5.
    if (m_pParticleFire)
        m_pParticleFire->setScale(m_pParticleFire->getScale() / scale());
}

// Looks the main panel up among this layer's siblings by tag. It needs a parent, so it yields null
// before the layer is added to one, and callers test for that.
CMArenaMain* CMArenaMatch::mainPanel() const
{
    CCNode* hub = getParent();
    return hub ? dynamic_cast<CMArenaMain*>(hub->getChildByTag(ArenaHub::kMainTag)) : nullptr;
}

void CMArenaMatch::onSceneEnter()
{
    CCLayer::onSceneEnter();
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    CMArenaMain* main = mainPanel();
    // Falls back to fixed bar heights of 46 and 142 when the main panel cannot be measured.
    const float top = main && main->m_pNodeTop ? main->m_pNodeTop->getContentSize().height : 46;
    const float bottom =
        main && main->m_pNodeBottomLeague ? main->m_pNodeBottomLeague->getContentSize().height : 142;
    if (m_pOpponentList) {
        const float listHeight = m_pOpponentList->getContentSize().height;
        // With a window 568 high, the fallback bars and a scale factor of 2, this is 568 - 46 -
        // 142 - 24 = 356. The background takes all of it, while the list gets 356 - 13 = 343.
        const float height = win.height - top - bottom - 48 / scale();
        // Half the gain over the old list height, so it has to be worked out before the list is
        // resized. The list and the background are lowered by the same amount and keep their
        // relative position.
        const float shift = (height - listHeight) / 2;
        m_pOpponentList->setPositionY(m_pOpponentList->getPositionY() - shift);
        m_pOpponentList->setContentSize(
            CCSize(m_pOpponentList->getContentSize().width, height - 26 / scale()));
        // The background is scaled against its own height, so a height of zero must be kept out of
        // the division.
        if (m_pBgOpponentList && m_pBgOpponentList->getContentSize().height > 0) {
            m_pBgOpponentList->setScaleY(height / m_pBgOpponentList->getContentSize().height);
            m_pBgOpponentList->setPositionY(m_pBgOpponentList->getPositionY() - shift);
        }
    }
    refreshFormation();
    scheduleTimer(CC_TIMER_HANDLER(CMArenaMatch::refreshFormation), 1.0f);
    requestFriendList();
}

void CMArenaMatch::refreshFormation(float)
{
    refreshFormationStrip(m_pNodeFormation, this);
}

// Shows a waiting text, then sends the request. The text is set first, so it stays visible until
// the reply arrives, also when no request could be created. The overlay shown here is removed at
// the start of onFriendListResponse.
void CMArenaMatch::requestFriendList()
{
    if (_labelTagTableTips)
        _labelTagTableTips->setString(getLocalizedString("item_hint_006").c_str());
    if (_nodeTagTableTips)
        _nodeTagTableTips->setVisible(true);
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    const JsonValue name("arena.refresh_friend_list");
    net->addRequestWithValues(this, NET_REPLY_HANDLER(CMArenaMatch::onFriendListResponse), &name, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1, true);
}

void CMArenaMatch::onFriendListResponse(NetModule*, JsonValue& reply)
{
    removeLoadingOverlay(this);
    const ReplyStep step(reply);
    if (step.succeeded()) {
        const JsonBox::JsonArray friends = step.response()["data"].arrayOrEmpty();
        // The whole list is stored, friends already fought included, because
        // onFriendBattleResponse later looks up the fought friend in it by uid.
        DatModule::sharedDatModule()->_userDataServer["arena"]["friends_rivals"] = JsonValue(friends);
        // Only friends with today_battle at 0 become rows: values of 0, 1 and 0 for three friends
        // give two rows.
        for (const JsonValue& friendRow : friends)
            if (arenaInt(friendRow["today_battle"]) == 0)
                m_jsonRivals.push_back(friendRow);
        // Records that the server sent friends at all, even if each of them was filtered out
        // above. The empty-list text depends on it.
        if (!friends.empty())
            m_bFriendsReceived = true;
        step.mergeBaseData();
    }
    step.takeNews();
    // Starts the build from the beginning. This runs after a failed reply too, where nothing was
    // added, so a panel still without rivals shows its empty text.
    m_nBuildIndex = -1;
    buildRivalList();
    if (CMArenaMain* main = mainPanel()) {
        main->refreshChallengeInfo();
        main->refreshPayoffTime();
    }
}

void CMArenaMatch::setStartEnabled(bool on)
{
    setStartButton(m_pMenuItemStartBattle, m_pLabelStartBattle, on);
}

CCNode* CMArenaMatch::rowAt(int index) const
{
    return rivalRowAt(m_pOpponentList, index);
}

// Works as a small state machine driven by m_nBuildIndex. For two friends, the first call adds two
// rows and starts the timer, two ticks fill them, and a third finds the index equal to the count
// and finishes. With no friends it shows the hint, hides the battle decorations and returns before
// any row is added.
void CMArenaMatch::buildRivalList(float)
{
    const int count = static_cast<int>(m_jsonRivals.size());
    if (count == 0) {
        // The first text is for a player whose friends have all been fought today, the second for
        // one who received no friends.
        if (_labelTagTableTips)
            _labelTagTableTips->setString(
                getLocalizedString(m_bFriendsReceived ? "item_hint_124" : "town_friendz_hint10014").c_str());
        if (_nodeTagTableTips)
            _nodeTagTableTips->setVisible(true);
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
        scheduleTimer(CC_TIMER_HANDLER(CMArenaMatch::buildRivalList), kRowSeconds);
        m_nBuildIndex = 0;
        return;
    }
    if (m_nBuildIndex < count) {
        fillRivalRow(m_nBuildIndex);
        // Selecting row 0 has to wait until it is filled. highlightRival also sets the start
        // button from that friend's today_battle.
        if (m_nBuildIndex == 0) {
            m_nSelectedRival = 0;
            highlightRival(0);
        }
        ++m_nBuildIndex;
        return;
    }
    // Ends the ticking; otherwise the lines below would run again every 0.1 seconds and override
    // what highlightRival sets.
    unscheduleTimer(CC_TIMER_HANDLER(CMArenaMatch::buildRivalList));
    if (m_pParticleFire)
        m_pParticleFire->setVisible(true);
    // No check of today_battle is needed, as the reply handler put only unfought friends into the
    // list.
    if (m_pMenuItemStartBattle)
        m_pMenuItemStartBattle->setEnabled(true);
    if (m_pSpriteVs)
        m_pSpriteVs->setVisible(true);
}

// Fills a row that already exists, and does nothing if the row or its friend is missing. The ::
// before the inner call is required: without it the name would resolve to this one-argument
// member.
void CMArenaMatch::fillRivalRow(int index)
{
    CCNode* row = rowAt(index);
    if (!row || index >= static_cast<int>(m_jsonRivals.size()))
        return;
    const JsonValue rival = m_jsonRivals[static_cast<size_t>(index)];
    ::fillRivalRow(row, rival, kNameWidth, "Helvetica", this, CC_MENU_HANDLER(CMArenaMatch::onRivalSelected),
        CC_MENU_HANDLER(CMArenaMatch::onRivalInfo));
    showLeagueFigures(row, arenaInt(rival["score"]), arenaInt(rival["rate"]), false);
}

// Does more than light the row: it also decides whether the battle may start. With today_battle at
// 1 the start button is off and the versus sprite hidden, with 0 both are on. An index outside the
// list changes nothing.
void CMArenaMatch::highlightRival(int index)
{
    if (!isRivalIndex(index, m_jsonRivals.size()))
        return;
    setRowHighlighted(rowAt(index), true);
    // A friend fought today cannot be fought again.
    const bool fought = arenaInt(m_jsonRivals[static_cast<size_t>(index)]["today_battle"]) > 0;
    setStartEnabled(!fought);
    if (m_pSpriteVs)
        m_pSpriteVs->setVisible(!fought);
}

void CMArenaMatch::unhighlightRival(int index)
{
    markRivalRow(m_pOpponentList, index, !m_jsonRivals.empty(), false);
}

// Clears the old highlight before storing the new index, since afterwards the old row could no
// longer be found. A sender that belongs to no row leaves the selection alone.
void CMArenaMatch::selectRowOf(CCObject* sender)
{
    const int row = rivalRowOf(sender);
    if (row < 0)
        return;
    unhighlightRival(m_nSelectedRival);
    m_nSelectedRival = row;
    highlightRival(m_nSelectedRival);
}

void CMArenaMatch::onRivalSelected(CCObject* sender)
{
    selectRowOf(sender);
}

void CMArenaMatch::onRivalInfo(CCObject* sender)
{
    selectRowOf(sender);
    // Needed even after the selection step, because that step may leave the index at -1.
    if (!isRivalIndex(m_nSelectedRival, m_jsonRivals.size()))
        return;
    JsonValue& rival = m_jsonRivals[static_cast<size_t>(m_nSelectedRival)];
    CCNode* card = loadRivalCard(this, rival);
    if (!card)
        return;
    SocialLink& social = SocialLinks::get();
    social.setPlayerInfo(card, rival);
    // A friend already: the card offers no friendship.
    social.setPlayerCardButtonsVisible(card, false);
    addChild(card, kCardTag, kCardTag);
}

void CMArenaMatch::onButtonStartBattle(CCObject*)
{
    clickSound();
    if (!isRivalIndex(m_nSelectedRival, m_jsonRivals.size()))
        return;
    // A true result means the battle waits for onConfirmStartBattle; false sends it straight away.
    // The last argument is true here, where the league passes false.
    if (!warnBeforeBattle(this, CC_MENU_HANDLER(CMArenaMatch::onConfirmStartBattle), true))
        sendBattle();
}

void CMArenaMatch::onConfirmStartBattle(CCObject*)
{
    clickSound();
    // The confirmation arrives after the first check was made, so the index is tested again before
    // it is used.
    if (!isRivalIndex(m_nSelectedRival, m_jsonRivals.size()))
        return;
    sendBattle();
}

// Requires a valid selection, since m_nSelectedRival is cast and used as an index without a test.
void CMArenaMatch::sendBattle()
{
    requestArenaBattle(this, m_jsonRivals[static_cast<size_t>(m_nSelectedRival)]["uid"],
        "arena.friend_battle", NET_REPLY_HANDLER(CMArenaMatch::onFriendBattleResponse));
}

void CMArenaMatch::onFriendBattleResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    const JsonValue& response = step.response();
    if (battleReplyFailed(this, step, kAlertTag))
        return;
    DatModule* data = DatModule::sharedDatModule();
    data->_battleData = response["data"];
    // Marks a friend battle, where the league writes 1.
    data->_battleData["data"]["type"] = 2;
    const JsonValue& base = response["data"]["base"];
    // A reward entry is added only for a win, a result of 1 or more. Its amount is the player's
    // kizuna value as read before the merge below.
    if (arenaInt(base["result"]["result"]) >= 1) {
        JsonValue reward;
        reward["iid"] = kKizunaRewardId;
        reward["num"] = arenaInt(arenaPlayer()["arena"]["kizuna"]);
        data->_battleData["base"]["rewards"] = reward;
    }
    // The friend counts as fought, won or lost.
    JsonBox::JsonArray friends = arenaPlayer()["arena"]["friends_rivals"].arrayOrEmpty();
    // The cast picks the read-only subscript, so looking up the uids cannot change the request.
    // They must be read before the request data is emptied further down.
    const JsonValue& asked = static_cast<const JsonValue&>(data->_battleRequest)["data"];
    for (const JsonValue& uid : asked.arrayOrEmpty()) {
        for (JsonValue& friendRow : friends) {
            if (friendRow["uid"] == uid) {
                // Changes only the local copy; the assignment after the loops puts it into the
                // player data. m_jsonRivals is not updated here.
                friendRow["today_battle"] = 1;
                break;
            }
        }
    }
    data->_userDataServer["arena"]["friends_rivals"] = JsonValue(friends);
    data->_battleRequest["data"] = JsonValue(JsonBox::JsonArray());
    // Applied after friends_rivals is written back, and only when the reply carries an arena
    // object.
    if (base["arena"].holdsObject())
        DatModule::mergeJson(data->_userDataServer["arena"], base["arena"]);
    step.mergeBaseData();
    step.takeNews();
    // Comes last, when the battle data, the fought mark and the merged player data are all in
    // place.
    enterArenaBattle();
}
