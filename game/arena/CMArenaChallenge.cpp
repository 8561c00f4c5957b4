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

float heightOf(CCNode* node)
{
    return node ? node->getContentSize().height : 0;
}

const JsonValue& challengeRecord()
{
    return arenaPlayer()["arena"]["challenge"];
}

const ccColor3B kStartOn = {246, 235, 208};
const ccColor3B kStartOff = {127, 127, 127};

}  // namespace

std::string creditPurchaseText(int gold)
{
    return fillTextTemplate(getLocalizedString("arena_revolt_buy"), {std::to_string(gold)});
}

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
    CCDirector* director = CCDirector::sharedDirector();
    director->getScheduler()->setTimeScale(1.0f);
    const CCSize win = director->getWinSize();
    if (m_pNodeBottom)
        m_pNodeBottom->setPosition(ccp(win.width / 2, 0));
    if (m_pNodeTop)
        m_pNodeTop->setPosition(ccp(win.width / 2, win.height));
    const float extra = 640 / scale() - win.height;
    if (m_pNodeFormation) {
        m_pNodeFormation->setPositionY(m_pNodeFormation->getPositionY() + 0.33f * extra);
        if (CCNode* caption = m_pNodeFormation->getChildByTag(100))
            caption->setPositionY(caption->getPositionY() - 0.33f * extra);
    }
    if (m_pNodeStartButton)
        m_pNodeStartButton->setPositionY(m_pNodeStartButton->getPositionY() + 0.52f * extra);
    if (m_pRivalList) {
        m_pRivalList->setClippingEnabled(true);
        m_pRivalList->setKnobImage(nullptr);
    }
    if (m_pMenuItemStartBattle)
        m_pMenuItemStartBattle->setEnabled(false);
    if (m_pLabelStartBattle)
        m_pLabelStartBattle->setColor(kStartOff);
    // The fire shows by its scale: none while no battle can start.
    m_fFireScale = m_pParticleFire ? m_pParticleFire->getScale() / scale() : 1.0f;
    scheduleTimer(CC_TIMER_HANDLER(CMArenaChallenge::updateCoolDown), 1.0f);
    if (m_pParticleFire)
        m_pParticleFire->setScale(0);
    refreshEnergy();
}

CMArenaMain* CMArenaChallenge::mainPanel() const
{
    CCNode* hub = getParent();
    return hub ? dynamic_cast<CMArenaMain*>(hub->getChildByTag(ArenaHub::kMainTag)) : nullptr;
}

void CMArenaChallenge::onSceneEnter()
{
    CCLayer::onSceneEnter();
    const float h = CCDirector::sharedDirector()->getWinSize().height;
    CMArenaMain* main = mainPanel();
    const float top = main && main->m_pNodeTop ? heightOf(main->m_pNodeTop) : 46;
    const float bottom = main && main->m_pNodeBottomLeague ? heightOf(main->m_pNodeBottomLeague) : 142;
    const float height = h - top - bottom - heightOf(m_pNodePlayer) - 36 / scale();
    const float shift = m_pRivalList ? height - heightOf(m_pRivalList) : 0;
    if (m_pRivalList) {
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
    scheduleTimer(CC_TIMER_HANDLER(CMArenaChallenge::refreshFormation), 1.0f);
    requestChallengeList();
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
        m_jsonRivals = step.response()["data"].arrayOrEmpty();
        DatModule::sharedDatModule()->_userDataServer["arena"]["challenge_rivals"] = JsonValue(m_jsonRivals);
        step.mergeBaseData();
    }
    step.takeNews();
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
    if (!m_pRivalList || index < 0)
        return nullptr;
    return m_pRivalList->getContainer()->getChildByTag(index);
}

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
        if (m_pRivalList) {
            m_pRivalList->removeAllItems();
            for (int i = 0; i < count; ++i) {
                CCNode* row = loadCCBPanel("arena_list_item.ccbi", m_pRivalList, library(), nullptr);
                if (!row)
                    break;
                row->setTag(i);
                m_pRivalList->addItem(row);
            }
        }
        if (_nodeTagTableTips)
            _nodeTagTableTips->setVisible(false);
        scheduleTimer(CC_TIMER_HANDLER(CMArenaChallenge::buildRivalList), kRowSeconds);
        m_nBuildIndex = 0;
        return;
    }
    if (m_nBuildIndex < count) {
        fillRivalRow(m_nBuildIndex);
        if (m_nBuildIndex == 0) {
            m_nSelectedRival = 0;
            highlightRival(0);
        }
        ++m_nBuildIndex;
        return;
    }
    unscheduleTimer(CC_TIMER_HANDLER(CMArenaChallenge::buildRivalList));
    refreshEnergy();
    updateCoolDown();
}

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
    if (index >= 0 && !m_jsonRivals.empty())
        setRowHighlighted(rowAt(index), true);
}

void CMArenaChallenge::unhighlightRival(int index)
{
    if (index >= 0 && !m_jsonRivals.empty())
        setRowHighlighted(rowAt(index), false);
}

bool CMArenaChallenge::coolingDown() const
{
    return getSecondsSinceServerTime(arenaInt(challengeRecord()["cd_time"])) < 0;
}

void CMArenaChallenge::setStartOpen(bool open)
{
    if (m_pMenuItemStartBattle)
        m_pMenuItemStartBattle->setEnabled(open);
    if (m_pLabelStartBattle)
        m_pLabelStartBattle->setColor(open ? kStartOn : kStartOff);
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
    if (energy >= limit) {
        // Full: nothing to buy. The button stays off for the panel's life.
        if (m_pButtonPurchaseEnergy)
            m_pButtonPurchaseEnergy->setEnabled(false);
        return;
    }
    setStartOpen(!coolingDown() && energy >= 1);
}

void CMArenaChallenge::updateCoolDown(float)
{
    const int since = getSecondsSinceServerTime(arenaInt(challengeRecord()["cd_time"]));
    if (since < 0) {
        if (m_pLabelCoolDownTime) {
            m_pLabelCoolDownTime->setString(formatDuration(-since, false).c_str());
            m_pLabelCoolDownTime->setVisible(true);
        }
        setStartOpen(false);
        return;
    }
    if (m_pLabelCoolDownTime)
        m_pLabelCoolDownTime->setVisible(false);
    if (arenaInt(challengeRecord()["energy"]) > 0)
        setStartOpen(true);
    unscheduleTimer(CC_TIMER_HANDLER(CMArenaChallenge::updateCoolDown));
}

void CMArenaChallenge::onButtonPurchaseExtraEnergy(CCObject*)
{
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
        step.mergeBaseData();
        refreshEnergy();
        if (CMArenaMain* main = mainPanel())
            main->refreshUserInfo(false);
    }
    step.takeNews();
}

void CMArenaChallenge::selectRowOf(CCObject* sender)
{
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCNode* holder = button ? button->getParent() : nullptr;
    CCNode* row = holder ? holder->getParent() : nullptr;
    if (!row)
        return;
    unhighlightRival(m_nSelectedRival);
    m_nSelectedRival = row->getTag();
    highlightRival(m_nSelectedRival);
}

void CMArenaChallenge::onRivalSelected(CCObject* sender)
{
    selectRowOf(sender);
}

void CMArenaChallenge::onRivalInfo(CCObject* sender)
{
    selectRowOf(sender);
    if (m_nSelectedRival < 0 || m_nSelectedRival >= static_cast<int>(m_jsonRivals.size()) || !getParent())
        return;
    registerPanelLoader(library(), "MFriendInfo");
    CCNode* card = loadCCBPanel("menu_friend_info.ccbi", this, library(), nullptr);
    if (!card)
        return;
    const CCSize win = CCDirector::sharedDirector()->getWinSize();
    card->setPosition(ccp((win.width - 960 / scale()) / 2, (win.height - 640 / scale()) / 2));
    JsonValue& rival = m_jsonRivals[static_cast<size_t>(m_nSelectedRival)];
    rival["from_arena"] = 1;
    SocialLinks::get().setRevoltPlayerInfo(card, rival, 1);
    getParent()->addChild(card, kCardTag, kCardTag);
}

void CMArenaChallenge::onButtonStartBattle(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    if (m_nSelectedRival < 0 || m_nSelectedRival >= static_cast<int>(m_jsonRivals.size()))
        return;
    if (formationNeedsWarning()) {
        NUIAlertView* warning =
            NUIAlertView::createWithText(this, getLocalizedString("item_hint_010").c_str(), nullptr, nullptr);
        if (!warning)
            return;
        warning->setOkCallback(this, CC_MENU_HANDLER(CMArenaChallenge::onConfirmStartBattle));
        addChild(warning);
        centerPanel(warning);
        return;
    }
    sendBattle();
}

void CMArenaChallenge::onConfirmStartBattle(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    if (m_nSelectedRival < 0 || m_nSelectedRival >= static_cast<int>(m_jsonRivals.size()))
        return;
    sendBattle();
}

void CMArenaChallenge::sendBattle()
{
    const JsonValue uid = m_jsonRivals[static_cast<size_t>(m_nSelectedRival)]["uid"];
    JsonBox::JsonArray asked;
    asked.push_back(uid);
    DatModule::sharedDatModule()->_battleRequest["data"] = JsonValue(asked);
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    const JsonValue name("arena.challenge_battle");
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(CMArenaChallenge::onChallengeBattleResponse), &name, &uid, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1, true);
}

void CMArenaChallenge::onChallengeBattleResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    const JsonValue& response = step.response();
    if (!step.succeeded()) {
        step.showError(this, ReplyStep::kDefaultErrorKey, kAlertTag, kAlertTag, this);
        removeLoadingOverlay(this);
        step.takeNews();
        return;
    }
    DatModule* data = DatModule::sharedDatModule();
    data->_battleData = response["data"];
    data->_battleData["data"]["type"] = 4;
    const JsonValue& result = response["data"]["base"]["result"];
    if (arenaInt(result["result"]) > 0) {
        JsonValue reward;
        reward["iid"] = kReputationRewardId;
        reward["num"] = arenaInt(result["reputation"]);
        data->_battleData["base"]["rewards"] = reward;
    }
    data->_battleRequest["data"] = JsonValue(JsonBox::JsonArray());
    const JsonValue& delta = response["data"]["base"]["arena"];
    if (delta.holdsObject())
        DatModule::mergeJson(data->_userDataServer["arena"], delta);
    step.mergeBaseData();
    step.takeNews();
    if (TransitionScene* next = TransitionScene::create()) {
        next->setNextScene(TransitionScene::kSceneBattle, -1);
        CCDirector::sharedDirector()->replaceScene(CCTransitionFade::create(0.01f, next, ccc3(0, 0, 0)));
    }
}
