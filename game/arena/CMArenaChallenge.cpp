/*
 * Runs the challenge panel from loading to battle. Entering the scene stretches the list to the
 * screen and requests the rivals; the reply is kept in m_jsonRivals and the rows are then filled
 * one per timer tick, the first being selected. Credits and cool-down are read from the shared
 * player data whenever they are needed, so a reply must be merged there before the display is
 * refreshed. refreshEnergy and updateCoolDown together decide whether a battle can start. A battle
 * reply is written to the shared battle data, and the battle scene is entered last.
 */
#include "game/arena/CMArenaChallenge.h"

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
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/data/TimeFormats.h"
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

CCNodeLoaderLibrary* library()
{
    return CCNodeLoaderLibrary::sharedLoaderLibrary();
}

float scale()
{
    return CCDirector::sharedDirector()->getContentScaleFactor();
}

// A missing node counts as height 0, which lets the layout sums below run without checks.
float heightOf(CCNode* node)
{
    return node ? node->getContentSize().height : 0;
}

// Looked up afresh at each use instead of being stored, so it follows whatever the last merge put
// into the player data.
const JsonValue& challengeRecord()
{
    return arenaPlayer()["arena"]["challenge"];
}

}  // namespace

std::string creditPurchaseText(int gold)
{
    return fillTextTemplate(getLocalizedString("arena_revolt_buy"), {std::to_string(gold)});
}

// Ties the layout's named nodes and its two menu callbacks to this class. The code below still
// checks most of these members for null before use, and new code should do the same.
PANEL_BINDINGS(CMArenaChallenge, PanelBinding, PANEL_MEMBER(CMArenaChallenge, m_pNodeBottom),
    PANEL_MEMBER(CMArenaChallenge, m_pNodeTop), PANEL_MEMBER(CMArenaChallenge, m_pNodeStartButton),
    PANEL_MEMBER(CMArenaChallenge, m_pLabelEnergyCounter),
    PANEL_MEMBER(CMArenaChallenge, m_pButtonPurchaseEnergy),
    PANEL_MEMBER(CMArenaChallenge, m_pLabelCoolDownTime), PANEL_MEMBER(CMArenaChallenge, m_pBgRivalList),
    PANEL_MEMBER(CMArenaChallenge, m_pRivalList), PANEL_MEMBER(CMArenaChallenge, m_pBgPlayerTag),
    PANEL_MEMBER(CMArenaChallenge, m_pNodePlayer), PANEL_MEMBER(CMArenaChallenge, m_pMenuItemStartBattle),
    PANEL_MEMBER(CMArenaChallenge, m_pLabelStartBattle), PANEL_MEMBER(CMArenaChallenge, m_pSpriteBg),
    PANEL_MEMBER(CMArenaChallenge, _nodeTagTableTips), PANEL_MEMBER(CMArenaChallenge, _labelTagTableTips),
    PANEL_MEMBER(CMArenaChallenge, m_pNodeFormation), PANEL_MEMBER(CMArenaChallenge, m_pParticleFire),
    PANEL_MEMBER(CMArenaChallenge, m_pSpriteVs),
    PANEL_MENU(CMArenaChallenge, "onButtonPurchaseExtraEnergy", onButtonPurchaseExtraEnergy),
    PANEL_MENU(CMArenaChallenge, "onButtonStartBattle", onButtonStartBattle))

CMArenaChallenge* CMArenaChallenge::create()
{
    return createPanelWithOwnInit<CMArenaChallenge>();
}

bool CMArenaChallenge::init()
{
    return CCLayer::init();
}

void CMArenaChallenge::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    placeRivalPanel(m_pNodeTop, m_pNodeBottom, m_pNodeFormation, m_pNodeStartButton, m_pRivalList);
    setStartButton(m_pMenuItemStartBattle, m_pLabelStartBattle, false);
    // The fire shows by its scale: none while no battle can start.
    m_fFireScale = m_pParticleFire ? m_pParticleFire->getScale() / scale() : 1.0f;
    // Ticks once a second until updateCoolDown finds the cool-down over and unschedules itself.
    scheduleTimer(CC_TIMER_HANDLER(CMArenaChallenge::updateCoolDown), 1.0f);
    if (m_pParticleFire)
        m_pParticleFire->setScale(0);
    // Must come after the fire's scale is saved and zeroed: this call may open the start, which
    // restores the saved scale.
    refreshEnergy();
}

// The main panel is a sibling under the same hub, so this gives null while the panel has no
// parent. Callers check for that and skip the main panel's refresh.
CMArenaMain* CMArenaChallenge::mainPanel() const
{
    CCNode* hub = getParent();
    return hub ? dynamic_cast<CMArenaMain*>(hub->getChildByTag(ArenaHub::kMainTag)) : nullptr;
}

// Fits the list between the main panel's top and bottom parts, leaving room for the own row, then
// starts the formation timer and asks for the rivals. This waits for scene entry because the
// neighbours' heights are reached through the parent.
void CMArenaChallenge::onSceneEnter()
{
    CCLayer::onSceneEnter();
    const float h = CCDirector::sharedDirector()->getWinSize().height;
    CMArenaMain* main = mainPanel();
    const float top = main && main->m_pNodeTop ? heightOf(main->m_pNodeTop) : 46;
    const float bottom = main && main->m_pNodeBottomLeague ? heightOf(main->m_pNodeBottomLeague) : 142;
    // At scale 1, a screen of 960 with top 46, bottom 142 and an own row of 80 leaves 960 - 46 -
    // 142 - 80 - 36 = 656. A list 600 high then gives a shift of 56.
    const float height = h - top - bottom - heightOf(m_pNodePlayer) - 36 / scale();
    const float shift = m_pRivalList ? height - heightOf(m_pRivalList) : 0;
    if (m_pRivalList) {
        // Half the shift goes to the list's position and the full shift to the own row beneath it.
        // With a shift of 56 at scale 1 the list moves down 28 - 8 = 20 and the row moves down 56.
        m_pRivalList->setPositionY(m_pRivalList->getPositionY() - shift / 2 + 8 / scale());
        m_pRivalList->setContentSize(CCSize(m_pRivalList->getContentSize().width, height - 26 / scale()));
    }
    if (m_pBgRivalList && heightOf(m_pBgRivalList) > 0) {
        m_pBgRivalList->setScaleY(height / heightOf(m_pBgRivalList));
        m_pBgRivalList->setPositionY(m_pBgRivalList->getPositionY() - shift / 2 + 6 / scale());
    }
    if (m_pNodePlayer)
        m_pNodePlayer->setPositionY(m_pNodePlayer->getPositionY() - shift);
    if (m_pBgPlayerTag)
        m_pBgPlayerTag->setPositionY(m_pBgPlayerTag->getPositionY() - shift + 4 / scale());
    refreshFormation();
    // Re-reads the player data every second, so a changed formation or leader appears in the strip
    // without this panel being told.
    scheduleTimer(CC_TIMER_HANDLER(CMArenaChallenge::refreshFormation), 1.0f);
    requestChallengeList();
    // The own row is filled from data already held and does not wait for the reply.
    refreshPlayerRow();
}

void CMArenaChallenge::onSceneExit()
{
    unscheduleTimer(CC_TIMER_HANDLER(CMArenaChallenge::updateCoolDown));
    CCLayer::onSceneExit();
}

void CMArenaChallenge::refreshFormation(float)
{
    refreshFormationStrip(m_pNodeFormation, this);
}

void CMArenaChallenge::refreshPlayerRow()
{
    if (!m_pNodePlayer)
        return;
    // The row is loaded once and found again by tag 1, so later calls refresh it instead of
    // stacking a second one.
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

// Sets the text and shows the tip. It stays visible until buildRivalList has added rows and hides
// it.
void CMArenaChallenge::showTip(const char* key)
{
    if (_labelTagTableTips)
        _labelTagTableTips->setString(getLocalizedString(key).c_str());
    if (_nodeTagTableTips)
        _nodeTagTableTips->setVisible(true);
}

void CMArenaChallenge::requestChallengeList()
{
    showTip("item_hint_006");
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    // The request carries nothing but its name; the null pointer ends the list of values.
    const JsonValue name("arena.refresh_challenge_list");
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(CMArenaChallenge::onChallengeListResponse), &name, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1, true);
}

void CMArenaChallenge::onChallengeListResponse(NetModule*, JsonValue& reply)
{
    removeLoadingOverlay(this);
    const ReplyStep step(reply);
    if (!step.succeeded()) {
        showTip("item_hint_009");
    } else {
        // Kept both here, where the rows and the selection index into it, and in the shared data.
        // It has to be set before buildRivalList, which takes its count from it.
        m_jsonRivals = step.response()["data"].arrayOrEmpty();
        DatModule::sharedDatModule()->_userDataServer["arena"]["challenge_rivals"] = JsonValue(m_jsonRivals);
        step.mergeBaseData();
    }
    step.takeNews();
    // Back to -1 so that the build starts over with new rows instead of going on from where an
    // earlier one ended.
    m_nBuildIndex = -1;
    buildRivalList();
    if (CMArenaMain* main = mainPanel()) {
        main->refreshChallengeInfo();
        main->refreshPayoffTime();
        main->refreshUserInfo(false);
    }
}

CCNode* CMArenaChallenge::rowAt(int index) const
{
    return rivalRowAt(m_pRivalList, index);
}

// A small state machine driven by m_nBuildIndex: -1 adds the empty rows and starts the timer, 0 to
// count - 1 fills one row per call, and count ends the build. For three rivals that is one direct
// call, three ticks that fill rows and a fourth that stops the timer, about 0.4 seconds in all.
// Spreading the rows out avoids loading all portraits in one frame.
void CMArenaChallenge::buildRivalList(float)
{
    const int count = static_cast<int>(m_jsonRivals.size());
    if (count == 0) {
        showTip("item_hint_006");
        if (m_pParticleFire)
            m_pParticleFire->setScale(0);
        if (m_pMenuItemStartBattle)
            m_pMenuItemStartBattle->setEnabled(false);
        if (m_pSpriteVs)
            m_pSpriteVs->setVisible(false);
        refreshEnergy();
        return;
    }
    if (m_nBuildIndex == -1) {
        addRivalRows(m_pRivalList, count);
        if (_nodeTagTableTips)
            _nodeTagTableTips->setVisible(false);
        scheduleTimer(CC_TIMER_HANDLER(CMArenaChallenge::buildRivalList), kRowSeconds);
        m_nBuildIndex = 0;
        return;
    }
    if (m_nBuildIndex < count) {
        fillRivalRow(m_nBuildIndex);
        // The first rival is selected as soon as its row is filled, so a battle has a target
        // without a tap.
        if (m_nBuildIndex == 0) {
            m_nSelectedRival = 0;
            highlightRival(0);
        }
        ++m_nBuildIndex;
        return;
    }
    unscheduleTimer(CC_TIMER_HANDLER(CMArenaChallenge::buildRivalList));
    refreshEnergy();
    // Needed after refreshEnergy, which returns early when the credits are full and leaves the
    // start as it was; this call opens it in that case.
    updateCoolDown();
}

// The shared function of the same name is called with a leading :: because this member would
// otherwise hide it. It hides the place label, which is why the rank is written and shown
// afterwards.
void CMArenaChallenge::fillRivalRow(int index)
{
    CCNode* row = rowAt(index);
    if (!row || index >= static_cast<int>(m_jsonRivals.size()))
        return;
    const JsonValue rival = m_jsonRivals[static_cast<size_t>(index)];
    ::fillRivalRow(row, rival, kNameWidth, "Helvetica", this,
        CC_MENU_HANDLER(CMArenaChallenge::onRivalSelected), CC_MENU_HANDLER(CMArenaChallenge::onRivalInfo));
    showChallengeFigures(row, arenaInt(rival["reputation"]));
    // Rivals' ranks are shown as the server sends them.
    if (CCLabelTTF* place = dynamic_cast<CCLabelTTF*>(row->getChildByTag(ArenaRow::kPlace))) {
        place->setString(std::to_string(arenaInt(rival["challenge_rank"])).c_str());
        place->setVisible(true);
    }
}

void CMArenaChallenge::highlightRival(int index)
{
    markRivalRow(m_pRivalList, index, !m_jsonRivals.empty(), true);
}

void CMArenaChallenge::unhighlightRival(int index)
{
    markRivalRow(m_pRivalList, index, !m_jsonRivals.empty(), false);
}

// The server gives the time at which the cool-down ends. While that lies ahead the seconds since
// it are negative: 30 seconds to go gives -30, and at 0 the cool-down is over.
bool CMArenaChallenge::coolingDown() const
{
    return getSecondsSinceServerTime(arenaInt(challengeRecord()["cd_time"])) < 0;
}

// Start button, versus picture and fire change together here, so they cannot disagree. Closing
// scales the fire to 0 and opening restores the scale saved at load.
void CMArenaChallenge::setStartOpen(bool open)
{
    setStartButton(m_pMenuItemStartBattle, m_pLabelStartBattle, open);
    if (m_pSpriteVs)
        m_pSpriteVs->setVisible(open);
    if (m_pParticleFire)
        m_pParticleFire->setScale(open ? m_fFireScale : 0);
}

void CMArenaChallenge::refreshEnergy()
{
    const int energy = arenaInt(challengeRecord()["energy"]);
    const int limit = arenaInt(challengeRecord()["limit"]);
    if (m_pLabelEnergyCounter)
        m_pLabelEnergyCounter->setString((std::to_string(energy) + "/" + std::to_string(limit)).c_str());
    // With 5 of 5 credits the start is not decided here but by updateCoolDown.
    if (energy >= limit) {
        // Full: nothing to buy. The button stays off for the panel's life.
        if (m_pButtonPurchaseEnergy)
            m_pButtonPurchaseEnergy->setEnabled(false);
        return;
    }
    // Below the limit a battle needs both an elapsed cool-down and a credit: 3/5 opens the start
    // once the time is up, 0/5 keeps it closed.
    setStartOpen(!coolingDown() && energy >= 1);
}

// Serves as the one-second timer and is also called directly when the list is complete. While time
// remains it shows the countdown and holds the start closed.
void CMArenaChallenge::updateCoolDown(float)
{
    const int since = getSecondsSinceServerTime(arenaInt(challengeRecord()["cd_time"]));
    if (since < 0) {
        if (m_pLabelCoolDownTime) {
            // The value is negative during the cool-down, so it is negated for display: -75 is
            // shown as a duration of 75 seconds.
            m_pLabelCoolDownTime->setString(formatDuration(-since, false).c_str());
            m_pLabelCoolDownTime->setVisible(true);
        }
        setStartOpen(false);
        return;
    }
    if (m_pLabelCoolDownTime)
        m_pLabelCoolDownTime->setVisible(false);
    // Without a credit the start is left as it is, not opened by the end of the cool-down alone.
    if (arenaInt(challengeRecord()["energy"]) > 0)
        setStartOpen(true);
    unscheduleTimer(CC_TIMER_HANDLER(CMArenaChallenge::updateCoolDown));
}

void CMArenaChallenge::onButtonPurchaseExtraEnergy(CCObject*)
{
    showTip("item_hint_006");
    // The button just asks; the request is sent from the OK callback, so dismissing the question
    // spends nothing.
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
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    const JsonValue name("arena.buy_challenge_credit");
    net->addRequestWithValues(this, NET_REPLY_HANDLER(CMArenaChallenge::onBuyCreditResponse), &name, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1, true);
}

void CMArenaChallenge::onBuyCreditResponse(NetModule*, JsonValue& reply)
{
    removeLoadingOverlay(this);
    const ReplyStep step(reply);
    if (!step.succeeded()) {
        showTip("item_hint_008");
        step.showError(this, ReplyStep::kDefaultErrorKey, kCreditAlertTag, kCreditAlertTag, this);
    } else {
        // The merge must come first, since refreshEnergy reads the new credit count from the
        // shared player data. If the purchase fills the credits, it also switches the purchase
        // button off.
        step.mergeBaseData();
        refreshEnergy();
        if (CMArenaMain* main = mainPanel())
            main->refreshUserInfo(false);
    }
    step.takeNews();
}

void CMArenaChallenge::selectRowOf(CCObject* sender)
{
    // A negative row means that the sender belongs to no list row, and the present selection is
    // then kept. Otherwise the old row is unmarked before the index changes, or its marks would
    // stay on.
    const int row = rivalRowOf(sender);
    if (row < 0)
        return;
    unhighlightRival(m_nSelectedRival);
    m_nSelectedRival = row;
    highlightRival(m_nSelectedRival);
}

void CMArenaChallenge::onRivalSelected(CCObject* sender)
{
    selectRowOf(sender);
}

void CMArenaChallenge::onRivalInfo(CCObject* sender)
{
    // Opening the info also selects the rival, so the card and a battle started afterwards concern
    // the same one.
    selectRowOf(sender);
    if (!isRivalIndex(m_nSelectedRival, m_jsonRivals.size()) || !getParent())
        return;
    JsonValue& rival = m_jsonRivals[static_cast<size_t>(m_nSelectedRival)];
    CCNode* card = loadRivalCard(this, rival);
    if (!card)
        return;
    SocialLinks::get().setRevoltPlayerInfo(card, rival, 1);
    // Added to the hub and not to this panel, with a high order so that it lies above the panels.
    getParent()->addChild(card, kCardTag, kCardTag);
}

void CMArenaChallenge::onButtonStartBattle(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    if (!isRivalIndex(m_nSelectedRival, m_jsonRivals.size()))
        return;
    // When the warning is shown, the battle waits for onConfirmStartBattle; otherwise it is
    // requested at once.
    if (!warnBeforeBattle(this, CC_MENU_HANDLER(CMArenaChallenge::onConfirmStartBattle), true))
        sendBattle();
}

void CMArenaChallenge::onConfirmStartBattle(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    // Checked again because the confirmation comes later than the tap that asked for it, and the
    // list may have been replaced by then.
    if (!isRivalIndex(m_nSelectedRival, m_jsonRivals.size()))
        return;
    sendBattle();
}

// Callers must have checked the selection: -1 cast to size_t would index far beyond the list.
void CMArenaChallenge::sendBattle()
{
    requestArenaBattle(this, m_jsonRivals[static_cast<size_t>(m_nSelectedRival)]["uid"],
        "arena.challenge_battle", NET_REPLY_HANDLER(CMArenaChallenge::onChallengeBattleResponse));
}

void CMArenaChallenge::onChallengeBattleResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    const JsonValue& response = step.response();
    // A failed reply ends here, before the shared battle data is touched, and the panel stays
    // open.
    if (battleReplyFailed(this, step, kAlertTag))
        return;
    DatModule* data = DatModule::sharedDatModule();
    data->_battleData = response["data"];
    data->_battleData["data"]["type"] = 4;
    const JsonValue& result = response["data"]["base"]["result"];
    // A positive result adds the reputation as a reward entry for the battle data. A result of 1
    // with reputation 25 gives iid 900006 and num 25; at 0 or below no reward is written.
    if (arenaInt(result["result"]) > 0) {
        JsonValue reward;
        reward["iid"] = kReputationRewardId;
        reward["num"] = arenaInt(result["reputation"]);
        data->_battleData["base"]["rewards"] = reward;
    }
    data->_battleRequest["data"] = JsonValue(JsonBox::JsonArray());
    const JsonValue& delta = response["data"]["base"]["arena"];
    // The reply carries just the changed arena values, so they are merged into the stored ones
    // instead of replacing them, and anything but an object is ignored.
    if (delta.holdsObject())
        DatModule::mergeJson(data->_userDataServer["arena"], delta);
    step.mergeBaseData();
    step.takeNews();
    // Last, because the battle reads the shared data filled above.
    enterArenaBattle();
}
