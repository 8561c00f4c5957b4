/*
 * Runs the arena mode in which a battle needs energy and a finished cool-down. Loading the rivals
 * sends a request and fills the player's own row at once; a good reply replaces m_jsonRivals, is
 * copied into the shared player data and then feeds rebuildRivalList. Energy, limit and cool-down
 * are read from the "challenge" record of that player data, so a reply has to be merged before the
 * labels are refreshed. refreshEnergy and updateCoolDown decide between them, through
 * setStartOpen, whether a battle can start, the latter also on a one-second timer.
 */
#include "game/arena/modes/CMArenaChallenge.h"

#include "engine/menus/CCMenuItem.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/arena/main/CMArenaMain.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

const JsonValue& challengeRecord()
{
    // Looked up on each call and not kept by the panel, so every check of energy or cool-down sees
    // the player data as it stands at that moment.
    return arenaPlayer()["arena"]["challenge"];
}

}  // namespace

std::string creditPurchaseText(int gold)
{
    return fillTextTemplate(getLocalizedString("arena_revolt_buy"), {std::to_string(gold)});
}

PANEL_BINDINGS(CMArenaChallenge, ArenaRivalPanel, PANEL_MEMBER(CMArenaChallenge, m_pLabelEnergyCounter),
    PANEL_MEMBER(CMArenaChallenge, m_pButtonPurchaseEnergy),
    PANEL_MEMBER(CMArenaChallenge, m_pLabelCoolDownTime), PANEL_MEMBER(CMArenaChallenge, m_pBgRivalList),
    PANEL_MEMBER(CMArenaChallenge, m_pRivalList), PANEL_MEMBER(CMArenaChallenge, m_pBgPlayerTag),
    PANEL_MEMBER(CMArenaChallenge, m_pNodePlayer), PANEL_MEMBER(CMArenaChallenge, m_pSpriteBg),
    PANEL_MENU(CMArenaChallenge, "onButtonPurchaseExtraEnergy", onButtonPurchaseExtraEnergy))

CMArenaChallenge* CMArenaChallenge::create()
{
    return createPanelWithOwnInit<CMArenaChallenge>();
}

void CMArenaChallenge::nodeDidLoad(CCNode* node, CCNodeLoader* loader)
{
    ArenaRivalPanel::nodeDidLoad(node, loader);
    // The fire shows by its scale: none while no battle can start.
    m_fFireScale = m_pParticleFire ? m_pParticleFire->getScale() / contentScale() : 1.0f;
    // Ticks once a second to count the cool-down label down; updateCoolDown takes the timer off
    // itself once the time has passed.
    scheduleTimer(CC_TIMER_HANDLER(CMArenaChallenge::updateCoolDown), 1.0f);
    // Has to come after m_fFireScale is taken: once the scale is zero, the particle could no
    // longer tell what size to return to.
    if (m_pParticleFire)
        m_pParticleFire->setScale(0);
    refreshEnergy();
}

// Shares out the height of the room between the list and the player's row. With a content scale of
// 1, a room of 500, a row of 80 and a list of 300, height is 500 - 80 - 36 = 384 and shift is 84.
// The list then moves down 42 - 8 = 34 and becomes 358 high, while the player's row below moves
// down the full 84. In a small room shift is negative and everything moves up instead.
void CMArenaChallenge::fitRivalList(float room)
{
    const float height = room - heightOf(m_pNodePlayer) - 36 / contentScale();
    // Measured before the list is resized below; taken afterwards it would be the fixed 26 /
    // contentScale() and no longer the growth.
    const float shift = m_pRivalList ? height - heightOf(m_pRivalList) : 0;
    if (m_pRivalList) {
        m_pRivalList->setPositionY(m_pRivalList->getPositionY() - shift / 2 + 8 / contentScale());
        m_pRivalList->setContentSize(
            CCSize(m_pRivalList->getContentSize().width, height - 26 / contentScale()));
    }
    // The height is a divisor here, so a background without one is left alone.
    if (m_pBgRivalList && heightOf(m_pBgRivalList) > 0) {
        m_pBgRivalList->setScaleY(height / heightOf(m_pBgRivalList));
        m_pBgRivalList->setPositionY(m_pBgRivalList->getPositionY() - shift / 2 + 6 / contentScale());
    }
    if (m_pNodePlayer)
        m_pNodePlayer->setPositionY(m_pNodePlayer->getPositionY() - shift);
    if (m_pBgPlayerTag)
        m_pBgPlayerTag->setPositionY(m_pBgPlayerTag->getPositionY() - shift + 4 / contentScale());
}

void CMArenaChallenge::loadRivals()
{
    // The rivals arrive later, in onChallengeListResponse; the own row needs no reply and is
    // filled from the data at hand.
    requestChallengeList();
    refreshPlayerRow();
}

void CMArenaChallenge::onSceneExit()
{
    unscheduleTimer(CC_TIMER_HANDLER(CMArenaChallenge::updateCoolDown));
    CCLayer::onSceneExit();
}

void CMArenaChallenge::refreshPlayerRow()
{
    if (!m_pNodePlayer)
        return;
    // Tag 1 marks the row added by an earlier call. It is loaded once and refilled after that;
    // without the tag each refresh would stack another row on the node.
    CCNode* row = m_pNodePlayer->getChildByTag(1);
    if (!row) {
        row = loadCCBPanel("arena_list_item.ccbi", m_pNodePlayer, library(), nullptr);
        if (!row)
            return;
        m_pNodePlayer->addChild(row, 1, 1);
    }
    fillOwnRow(row, kOwnNameWidth, "Helvetica");
    showChallengeFigures(row, arenaInt(arenaPlayer()["user"]["reputation"]));
    showRowPlace(row, arenaInt(challengeRecord()["challenge_rank"]));
}

void CMArenaChallenge::requestChallengeList()
{
    showTip("item_hint_006");
    sendPanelRequest(
        "arena.refresh_challenge_list", NET_REPLY_HANDLER(CMArenaChallenge::onChallengeListResponse));
}

void CMArenaChallenge::onChallengeListResponse(NetModule*, JsonValue& reply)
{
    removeLoadingOverlay(this);
    const ReplyStep step(reply);
    if (step.succeeded()) {
        // A failed reply skips this, so the rivals from an earlier reply stay in place and are the
        // ones rebuilt below.
        m_jsonRivals = step.response()["data"].arrayOrEmpty();
        DatModule::sharedDatModule()->_userDataServer["arena"]["challenge_rivals"] = JsonValue(m_jsonRivals);
        step.mergeBaseData();
    }
    step.takeNews();
    rebuildRivalList();
    // A list that could not be had says so, not that every rival was beaten.
    if (!step.succeeded() && m_jsonRivals.empty())
        showTip("item_hint_009");
    if (CMArenaMain* main = mainPanel()) {
        main->refreshChallengeInfo();
        main->refreshPayoffTime();
        main->refreshUserInfo(false);
    }
}

void CMArenaChallenge::showNoRivals()
{
    if (m_pParticleFire)
        m_pParticleFire->setScale(0);
    refreshEnergy();
}

void CMArenaChallenge::finishRivalList()
{
    // Both calls are needed. At 5/5 refreshEnergy returns before it touches the start button, and
    // updateCoolDown is what opens it; at 0/5 refreshEnergy closes it and updateCoolDown leaves it
    // closed.
    refreshEnergy();
    updateCoolDown();
}

void CMArenaChallenge::showRivalFigures(CCNode* row, const JsonValue& rival)
{
    showChallengeFigures(row, arenaInt(rival["reputation"]));
    // Rivals' ranks are shown as the server sends them.
    if (CCLabelTTF* place = dynamic_cast<CCLabelTTF*>(row->getChildByTag(ArenaRow::kPlace))) {
        place->setString(std::to_string(arenaInt(rival["challenge_rank"])).c_str());
        place->setVisible(true);
    }
}

bool CMArenaChallenge::coolingDown() const
{
    // cd_time is the moment the cool-down ends, so the seconds since it are negative while it lies
    // ahead: 30 seconds to go gives -30 and true, while 0 already counts as over.
    return getSecondsSinceServerTime(arenaTime(challengeRecord()["cd_time"])) < 0;
}

void CMArenaChallenge::setStartOpen(bool open)
{
    // Button, label, versus sprite and fire change together, so they can't disagree about whether
    // a battle may start. The fire is switched by scale and gets back the size kept in
    // nodeDidLoad.
    setStartButton(m_pMenuItemStartBattle, m_pLabelStartBattle, open);
    showNode(m_pSpriteVs, open);
    if (m_pParticleFire)
        m_pParticleFire->setScale(open ? m_fFireScale : 0);
}

void CMArenaChallenge::refreshEnergy()
{
    const int energy = arenaInt(challengeRecord()["energy"]);
    const int limit = arenaInt(challengeRecord()["limit"]);
    if (m_pLabelEnergyCounter)
        m_pLabelEnergyCounter->setString((std::to_string(energy) + "/" + std::to_string(limit)).c_str());
    if (energy >= limit) {
        // Full: nothing to buy. The button stays off for the panel's life.
        if (m_pButtonPurchaseEnergy)
            m_pButtonPurchaseEnergy->setEnabled(false);
        // Leaves the start button as it was; in finishRivalList the call to updateCoolDown that
        // follows settles it.
        return;
    }
    // Energy 3 of 5 opens the start when the cool-down is over, but not with 20 seconds left;
    // energy 0 keeps it closed in either case.
    setStartOpen(!coolingDown() && energy >= 1);
}

void CMArenaChallenge::updateCoolDown(float)
{
    const long long since = getSecondsSinceServerTime(arenaTime(challengeRecord()["cd_time"]));
    if (since < 0) {
        if (m_pLabelCoolDownTime) {
            // The sign is turned because since counts backwards here: -75 is shown as a duration
            // of 75 seconds.
            m_pLabelCoolDownTime->setString(formatDuration(-since, false).c_str());
            m_pLabelCoolDownTime->setVisible(true);
        }
        setStartOpen(false);
        return;
    }
    if (m_pLabelCoolDownTime)
        m_pLabelCoolDownTime->setVisible(false);
    // Without energy the start is left as refreshEnergy set it, not closed here.
    if (arenaInt(challengeRecord()["energy"]) > 0)
        setStartOpen(true);
    unscheduleTimer(CC_TIMER_HANDLER(CMArenaChallenge::updateCoolDown));
}

void CMArenaChallenge::onButtonPurchaseExtraEnergy(CCObject*)
{
    // Nothing is bought by this tap: the request goes out from onConfirmBuyCredit, once the
    // question is answered with OK.
    showTip("item_hint_006");
    NUIAlertView* question =
        NUIAlertView::createWithText(this, creditPurchaseText(kCreditPrice).c_str(), nullptr, nullptr);
    if (!question)
        return;
    question->setOkCallback(this, CC_MENU_HANDLER(CMArenaChallenge::onConfirmBuyCredit));
    addChild(question);
    centerPanel(question);
}

void CMArenaChallenge::onConfirmBuyCredit(CCObject*)
{
    sendPanelRequest("arena.buy_challenge_credit", NET_REPLY_HANDLER(CMArenaChallenge::onBuyCreditResponse));
}

void CMArenaChallenge::onBuyCreditResponse(NetModule*, JsonValue& reply)
{
    removeLoadingOverlay(this);
    const ReplyStep step(reply);
    if (!step.succeeded()) {
        showTip("item_hint_008");
        step.showError(this, ReplyStep::kDefaultErrorKey, kCreditAlertTag, kCreditAlertTag, this);
    } else {
        // Must precede refreshEnergy, which reads energy and limit from the player data and not
        // from the reply.
        step.mergeBaseData();
        refreshEnergy();
        if (CMArenaMain* main = mainPanel())
            main->refreshUserInfo(false);
    }
    step.takeNews();
}

void CMArenaChallenge::fillRivalCard(CCNode* card, JsonValue& rival)
{
    SocialLinks::get().setRevoltPlayerInfo(card, rival, 1);
}

NetReplyHandler CMArenaChallenge::battleReplyHandler() const
{
    return NET_REPLY_HANDLER(CMArenaChallenge::onChallengeBattleResponse);
}

int CMArenaChallenge::battleRewardCount(const JsonValue& base) const
{
    // The amount comes from the battle reply itself, so it can differ from one battle to the next.
    return arenaInt(base["result"]["reputation"]);
}

void CMArenaChallenge::onChallengeBattleResponse(NetModule*, JsonValue& reply)
{
    // Gives NET_REPLY_HANDLER a method of this class to call; the handling is the inherited
    // takeBattleReply.
    takeBattleReply(reply);
}
