/*
 * Runs the rival list and the start of a battle for the arena modes, which supply the list, the
 * request and the rewards through virtual methods. Entering the scene sizes the list and calls
 * loadRivals; the mode fills m_jsonRivals and starts rebuildRivalList, whose steps then run on a
 * timer. m_nSelectedRival links the rows, the card and the start button, and is checked against
 * m_jsonRivals before use. The battle's reply is stored in the shared DatModule before the battle
 * is entered.
 */
#include "game/arena/modes/ArenaRivalPanel.h"

#include "engine/menus/CCMenuItem.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/arena/main/CMArenaMain.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelOver.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

PANEL_BINDINGS(ArenaRivalPanel, PanelBinding, PANEL_MEMBER(ArenaRivalPanel, m_pNodeBottom),
    PANEL_MEMBER(ArenaRivalPanel, m_pNodeTop), PANEL_MEMBER(ArenaRivalPanel, m_pNodeStartButton),
    PANEL_MEMBER(ArenaRivalPanel, m_pMenuItemStartBattle), PANEL_MEMBER(ArenaRivalPanel, m_pLabelStartBattle),
    PANEL_MEMBER(ArenaRivalPanel, _nodeTagTableTips), PANEL_MEMBER(ArenaRivalPanel, _labelTagTableTips),
    PANEL_MEMBER(ArenaRivalPanel, m_pNodeFormation), PANEL_MEMBER(ArenaRivalPanel, m_pParticleFire),
    PANEL_MEMBER(ArenaRivalPanel, m_pSpriteVs),
    PANEL_MENU(ArenaRivalPanel, "onButtonStartBattle", onButtonStartBattle))

bool ArenaRivalPanel::init()
{
    return CCLayer::init();
}

void ArenaRivalPanel::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    placeRivalPanel(m_pNodeTop, m_pNodeBottom, m_pNodeFormation, m_pNodeStartButton, rivalList());
    // Nothing in this class opens the start button again, so that is up to the mode.
    setStartEnabled(false);
}

// Finds the main panel as a sibling on the hub. It gives null until this panel has been added to
// the hub, so callers must allow for that.
CMArenaMain* ArenaRivalPanel::mainPanel() const
{
    CCNode* hub = getParent();
    return hub ? dynamic_cast<CMArenaMain*>(hub->getChildByTag(ArenaHub::kMainTag)) : nullptr;
}

void ArenaRivalPanel::onSceneEnter()
{
    CCLayer::onSceneEnter();
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    CMArenaMain* main = mainPanel();
    // Without the main panel or its nodes, fixed heights stand in: a window 320 high leaves 320 -
    // 46 - 142 = 132 for the list.
    const float top = main && main->m_pNodeTop ? main->m_pNodeTop->getContentSize().height : 46;
    const float bottom =
        main && main->m_pNodeBottomLeague ? main->m_pNodeBottomLeague->getContentSize().height : 142;
    fitRivalList(win.height - top - bottom);
    refreshFormation();
    scheduleTimer(CC_TIMER_HANDLER(ArenaRivalPanel::refreshFormation), 1.0f);
    // Comes last because a mode may build its list at once, and the list has its size by now.
    loadRivals();
}

void ArenaRivalPanel::refreshFormation(float)
{
    refreshFormationStrip(m_pNodeFormation, this);
}

void ArenaRivalPanel::showPlayerData()
{
    refreshFormation();
    loadRivals();
}

void ArenaRivalPanel::setStartEnabled(bool on)
{
    setStartButton(m_pMenuItemStartBattle, m_pLabelStartBattle, on);
}

void ArenaRivalPanel::showTip(const char* key)
{
    if (_labelTagTableTips)
        _labelTagTableTips->setString(getLocalizedString(key).c_str());
    if (_nodeTagTableTips)
        _nodeTagTableTips->setVisible(true);
}

CCNode* ArenaRivalPanel::rowAt(int index) const
{
    return rivalRowAt(rivalList(), index);
}

void ArenaRivalPanel::rebuildRivalList()
{
    // -1 makes the next step add the rows anew; that step runs at once, not on a tick.
    m_nBuildIndex = -1;
    buildRivalList();
}

// m_nBuildIndex holds the state: -1 means the rows are still to be added, 0 to count - 1 names the
// next row to fill, and count means done. With three rivals, the first call adds three rows, three
// ticks fill them and a fourth stops the timer and finishes.
void ArenaRivalPanel::buildRivalList(float)
{
    const int count = static_cast<int>(m_jsonRivals.size());
    if (count == 0) {
        showTip(noRivalsTip());
        if (m_pMenuItemStartBattle)
            m_pMenuItemStartBattle->setEnabled(false);
        showNode(m_pSpriteVs, false);
        showNoRivals();
        return;
    }
    if (m_nBuildIndex == -1) {
        addRivalRows(rivalList(), count);
        showNode(_nodeTagTableTips, false);
        scheduleTimer(CC_TIMER_HANDLER(ArenaRivalPanel::buildRivalList), kRowSeconds);
        m_nBuildIndex = 0;
        return;
    }
    if (m_nBuildIndex < count) {
        fillRivalRow(m_nBuildIndex);
        // The first row is selected as soon as it is filled, so the selection is valid before the
        // rest are done.
        if (m_nBuildIndex == 0) {
            m_nSelectedRival = 0;
            highlightRival(0);
        }
        ++m_nBuildIndex;
        return;
    }
    unscheduleTimer(CC_TIMER_HANDLER(ArenaRivalPanel::buildRivalList));
    finishRivalList();
}

void ArenaRivalPanel::fillRivalRow(int index)
{
    CCNode* row = rowAt(index);
    if (!row || index >= static_cast<int>(m_jsonRivals.size()))
        return;
    // The row is filled by the free function of the same name; the leading :: is needed because
    // this member hides it.
    const JsonValue rival = m_jsonRivals[static_cast<size_t>(index)];
    ::fillRivalRow(row, rival, kNameWidth, rowFont(), this, CC_MENU_HANDLER(ArenaRivalPanel::onRivalSelected),
        CC_MENU_HANDLER(ArenaRivalPanel::onRivalInfo));
    showRivalFigures(row, rival);
}

void ArenaRivalPanel::showRivalFigures(CCNode* row, const JsonValue& rival)
{
    showLeagueFigures(row, arenaInt(rival["score"]), arenaInt(rival["rate"]), false);
}

void ArenaRivalPanel::highlightRival(int index)
{
    markRivalRow(rivalList(), index, !m_jsonRivals.empty(), true);
}

void ArenaRivalPanel::unhighlightRival(int index)
{
    markRivalRow(rivalList(), index, !m_jsonRivals.empty(), false);
}

void ArenaRivalPanel::selectRowOf(CCObject* sender)
{
    const int row = rivalRowOf(sender);
    if (row < 0)
        return;
    // The old row is unmarked while its index is still known. A sender outside any row has
    // returned already, leaving the selection as it was.
    unhighlightRival(m_nSelectedRival);
    m_nSelectedRival = row;
    highlightRival(m_nSelectedRival);
}

void ArenaRivalPanel::onRivalSelected(CCObject* sender)
{
    selectRowOf(sender);
}

void ArenaRivalPanel::onRivalInfo(CCObject* sender)
{
    selectRowOf(sender);
    // The card lies on the hub, over its bars and the whole screen: nothing
    // of the hub is drawn over a dialog.
    CCNode* holder = getParent();
    // The selection can still be -1 here, when the sender gave no row and none was selected
    // before.
    if (!isRivalIndex(m_nSelectedRival, m_jsonRivals.size()) || !holder)
        return;
    // A reference, not a copy: whatever the mode's fillRivalCard writes into the rival stays in
    // m_jsonRivals.
    JsonValue& rival = m_jsonRivals[static_cast<size_t>(m_nSelectedRival)];
    CCNode* card = loadRivalCard(this, rival);
    if (!card)
        return;
    fillRivalCard(card, rival);
    openDialog(holder, card, kCardTag, kCardTag, this);
}

void ArenaRivalPanel::onButtonStartBattle(CCObject*)
{
    playClickSound();
    if (!isRivalIndex(m_nSelectedRival, m_jsonRivals.size()))
        return;
    // When the warning is put up, the battle waits for onConfirmStartBattle; otherwise it is sent
    // straight away.
    if (!warnBeforeBattle(this, CC_MENU_HANDLER(ArenaRivalPanel::onConfirmStartBattle), centredWarning()))
        sendBattle();
}

void ArenaRivalPanel::onConfirmStartBattle(CCObject*)
{
    playClickSound();
    // Checked again because showPlayerData may have reloaded the rivals while the warning was
    // open.
    if (!isRivalIndex(m_nSelectedRival, m_jsonRivals.size()))
        return;
    sendBattle();
}

// Expects a valid selection, which both callers check; -1 would turn into a huge index.
void ArenaRivalPanel::sendBattle()
{
    requestArenaBattle(this, m_jsonRivals[static_cast<size_t>(m_nSelectedRival)]["uid"], battleRequest(),
        battleReplyHandler());
}

void ArenaRivalPanel::sendPanelRequest(const char* name, NetReplyHandler onReply)
{
    NetModule* net = NetModule::create(this, 0);
    // Returning here also skips the overlay, so the panel is not left covered with no request
    // under way.
    if (!net)
        return;
    const JsonValue request(name);
    // The closing nullptr ends the argument list, so the request carries its name alone.
    net->addRequestWithValues(this, onReply, &request, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1, true);
}

void ArenaRivalPanel::takeBattleReply(JsonValue& reply)
{
    const ReplyStep step(reply);
    const JsonValue& response = step.response();
    // A failed reply ends here, before any shared data is changed.
    if (battleReplyFailed(this, step, kAlertTag))
        return;
    DatModule* data = DatModule::sharedDatModule();
    data->_battleData = response["data"];
    // The type is added after the assignment above, which replaces the whole battle data and would
    // wipe it out.
    data->_battleData["data"]["type"] = battleType();
    const JsonValue& base = response["data"]["base"];
    const bool won = arenaInt(base["result"]["result"]) >= 1;
    // A result of 1 or more is a win. The mode's reward then replaces "rewards", where
    // CMArenaMain::onSceneEnter looks for it; otherwise the reply's own entry stays.
    if (won) {
        JsonValue reward;
        reward["iid"] = battleRewardId();
        reward["num"] = battleRewardCount(base);
        data->_battleData["base"]["rewards"] = reward;
    }
    // Must run before the next statement empties the request's data, from which the mode reads the
    // rivals it asked for.
    keepFoughtRivals(base, static_cast<const JsonValue&>(data->_battleRequest)["data"], won);
    data->_battleRequest["data"] = JsonValue(JsonBox::JsonArray());
    if (base["arena"].holdsObject())
        DatModule::mergeJson(data->_userDataServer["arena"], base["arena"]);
    step.mergeBaseData();
    step.takeNews();
    // Last, so that the battle starts with all the data above in place.
    enterArenaBattle();
}
