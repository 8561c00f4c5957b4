/*
 * Runs the arena mode whose rivals already lie in the player data under "today_rivals", so opening
 * it sends no request. Lists are drawn from m_jsonRivals, a copy taken from that entry, while the
 * outcome of a battle is written to the entry itself by keepFoughtRivals. The refresh button asks
 * the server for other rivals; its reply is merged first, then the copy is taken again and the
 * list rebuilt.
 */
#include "game/arena/modes/CMArenaLeague.h"

#include "engine/base/CCCommon.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/arena/main/CMArenaMain.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelTexts.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Returns a copy: changes made to it reach the player data only when the caller writes the array
// back, as keepFoughtRivals does.
JsonBox::JsonArray todayRivals()
{
    return arenaPlayer()["arena"]["today_rivals"].arrayOrEmpty();
}

}  // namespace

PANEL_BINDINGS(CMArenaLeague, ArenaRivalPanel, PANEL_MEMBER(CMArenaLeague, m_pLabelCost),
    PANEL_MEMBER(CMArenaLeague, m_pLabelCostValue), PANEL_MEMBER(CMArenaLeague, m_pLabelRefresh),
    PANEL_MEMBER(CMArenaLeague, m_pLabelRefreshGoldCost), PANEL_MEMBER(CMArenaLeague, m_pOpponentList),
    PANEL_MEMBER(CMArenaLeague, m_pBgOpponentList), PANEL_MEMBER(CMArenaLeague, m_pButtonRefresh),
    PANEL_CONTROL(CMArenaLeague, "onButtonRefresh", onButtonRefresh))

CMArenaLeague* CMArenaLeague::create()
{
    return createPanelWithOwnInit<CMArenaLeague>();
}

void CMArenaLeague::nodeDidLoad(CCNode* node, CCNodeLoader* loader)
{
    ArenaRivalPanel::nodeDidLoad(node, loader);
    if (m_pLabelCostValue)
        m_pLabelCostValue->setString(std::to_string(DatModule::sharedDatModule()->getCorpPower()).c_str());
    if (m_pLabelRefreshGoldCost) {
        // The caption comes from the string table, which the reader fills only after this step.
        resolvePanelTexts(m_pLabelRefreshGoldCost);
        // A std::string must not be built from a null pointer, so a label without text counts as
        // empty. The cost is then joined to the caption, so a cost of 20 puts "20" straight after
        // it.
        const std::string shown =
            m_pLabelRefreshGoldCost->getString() ? m_pLabelRefreshGoldCost->getString() : "";
        const int cost = arenaInt(arenaPlayer()["arena"]["refresh_gold_cost"]);
        m_pLabelRefreshGoldCost->setString((shown + std::to_string(cost)).c_str());
    }
    if (m_pParticleFire)
        m_pParticleFire->setScale(m_pParticleFire->getScale() / contentScale());
}

void CMArenaLeague::fitRivalList(float room)
{
    if (!m_pOpponentList)
        return;
    // Height and width are read before setContentSize changes them; the move and the background's
    // scale both depend on the old height.
    const float listHeight = m_pOpponentList->getContentSize().height;
    const float height = room - 90 / contentScale();
    const float width = m_pOpponentList->getContentSize().width;
    // With a content scale of 1, a room of 500 and a list of 300, height is 500 - 90 = 410: the
    // list moves down by half the growth, 55, and the background is stretched by 410 / 300.
    m_pOpponentList->setPositionY(m_pOpponentList->getPositionY() - (height - listHeight) / 2);
    m_pOpponentList->setContentSize(CCSize(width, height));
    if (m_pBgOpponentList && listHeight > 0) {
        m_pBgOpponentList->setScaleY(height / listHeight);
        // Copied after the list has moved, so the background lands on its new place.
        m_pBgOpponentList->setPosition(m_pOpponentList->getPosition());
    }
}

void CMArenaLeague::loadRivals()
{
    m_jsonRivals = todayRivals();
    rebuildRivalList();
}

void CMArenaLeague::showNoRivals()
{
    if (m_pOpponentList)
        m_pOpponentList->removeAllItems();
    showNode(m_pParticleFire, false);
}

void CMArenaLeague::finishRivalList()
{
    setStartEnabled(true);
    // Ends the pause that onButtonRefresh began by switching the button off.
    if (m_pButtonRefresh)
        m_pButtonRefresh->setEnabledState(true);
    if (m_pParticleFire) {
        // Starts the particles afresh before they are shown, as showNoRivals may have hidden them.
        m_pParticleFire->resetSystem();
        m_pParticleFire->setVisible(true);
    }
    showNode(m_pSpriteVs, true);
}

void CMArenaLeague::fillRivalCard(CCNode* card, JsonValue& rival)
{
    SocialLink& social = SocialLinks::get();
    social.setPlayerCardButtonsVisible(card, true);
    social.setPlayerInfo(card, rival);
}

NetReplyHandler CMArenaLeague::battleReplyHandler() const
{
    return NET_REPLY_HANDLER(CMArenaLeague::onTodayBattleResponse);
}

int CMArenaLeague::battleRewardCount(const JsonValue&) const
{
    // Read from the player data and not from the battle reply, so the value is the one standing
    // there when the count is asked for.
    return arenaInt(arenaPlayer()["arena"]["score_bonus"]);
}

void CMArenaLeague::keepFoughtRivals(const JsonValue& base, const JsonValue& asked, bool won)
{
    // A rival beaten leaves the day's list; the server deals the ones that follow.
    JsonBox::JsonArray rivals = todayRivals();
    // With rivals 11, 12 and 13, a win over 12 and 14 appended, the list becomes 11, 13, 14. After
    // a defeat nothing is erased and it becomes 11, 12, 13, 14.
    if (won) {
        for (const JsonValue& uid : asked.arrayOrEmpty()) {
            for (auto it = rivals.begin(); it != rivals.end(); ++it) {
                if ((*it)["uid"] == uid) {
                    rivals.erase(it);
                    // Needed after the erase, which leaves the iterator invalid; it also means one
                    // entry at most goes for each uid.
                    break;
                }
            }
        }
    }
    for (const JsonValue& rival : base["today_rivals_append"].arrayOrEmpty())
        rivals.push_back(rival);
    // The whole array is written back, as the steps above worked on a copy. m_jsonRivals is not
    // touched here.
    DatModule::sharedDatModule()->_userDataServer["arena"]["today_rivals"] = JsonValue(rivals);
}

void CMArenaLeague::showAlertText(const std::string& text)
{
    showAcceptAlert(this, this, text, kAlertTag, kAlertTag);
}

void CMArenaLeague::onTodayBattleResponse(NetModule*, JsonValue& reply)
{
    takeBattleReply(reply);
}

void CMArenaLeague::onButtonRefresh(CCObject*, unsigned int)
{
    playClickSound();
    // Switched off before the request is sent, so a second tap can't ask again while the first is
    // under way.
    if (m_pButtonRefresh)
        m_pButtonRefresh->setEnabledState(false);
    if (m_jsonRivals.empty()) {
        showAlertText(getLocalizedString("item_hint_231"));
        return;
    }
    sendPanelRequest(
        "arena.refresh_enemy_list", NET_REPLY_HANDLER(CMArenaLeague::onRefreshEnemyListResponse));
}

void CMArenaLeague::onRefreshEnemyListResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    CCConsoleLog("CMArenaLeague: refresh reply %s", step.response().toCompactString().c_str());
    removeLoadingOverlay(this);
    CMArenaMain* main = mainPanel();
    if (!step.succeeded()) {
        step.showError(this, ReplyStep::kDefaultErrorKey, kAlertTag, kAlertTag, this);
        // The button has to come back after a refusal too, or the player could not try again.
        if (m_pButtonRefresh)
            m_pButtonRefresh->setEnabledState(true);
    } else {
        step.mergeBaseData();
        if (main)
            main->refreshUserInfo(true);
    }
    step.takeNews();
    // Read after mergeBaseData, so rivals that came with the reply are the ones shown. After a
    // failure this takes up the stored list again.
    m_jsonRivals = todayRivals();
    rebuildRivalList();
    if (m_jsonRivals.empty())
        showAlertText(getLocalizedString("item_hint_231"));
    if (main) {
        main->refreshChallengeInfo();
        main->refreshPayoffTime();
    }
}
