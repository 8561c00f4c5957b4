/*
 * Runs the arena mode in which the player fights friends. The friend list is requested when the
 * rivals are loaded; the reply is stored whole in the player data under "friends_rivals", while
 * m_jsonRivals gets just the friends whose today_battle is 0. After a battle keepFoughtRivals
 * marks the friend in the stored list, won or lost. highlightRival ties the start button to the
 * friend selected.
 */
#include "game/arena/modes/CMArenaMatch.h"

#include "engine/menus/CCMenuItem.h"
#include "engine/particles/CCParticleSystemQuad.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/arena/main/CMArenaMain.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/arena/shared/ArenaRows.h"
#include "game/foundation/data/DatModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace { }  // namespace

PANEL_BINDINGS(CMArenaMatch, ArenaRivalPanel, PANEL_MEMBER(CMArenaMatch, m_pLabelCost),
    PANEL_MEMBER(CMArenaMatch, m_pLabelCostValue), PANEL_MEMBER(CMArenaMatch, m_pOpponentList),
    PANEL_MEMBER(CMArenaMatch, m_pBgOpponentList))

CMArenaMatch* CMArenaMatch::create()
{
    return createPanelWithOwnInit<CMArenaMatch>();
}

void CMArenaMatch::nodeDidLoad(CCNode* node, CCNodeLoader* loader)
{
    ArenaRivalPanel::nodeDidLoad(node, loader);
    if (m_pLabelCostValue)
        m_pLabelCostValue->setString(std::to_string(DatModule::sharedDatModule()->getCorpPower()).c_str());
    if (m_pParticleFire)
        m_pParticleFire->setScale(m_pParticleFire->getScale() / contentScale());
}

void CMArenaMatch::fitRivalList(float room)
{
    if (!m_pOpponentList)
        return;
    const float listHeight = m_pOpponentList->getContentSize().height;
    const float height = room - 48 / contentScale();
    // Taken before the list is resized. With a content scale of 1, a room of 500 and a list of
    // 300, height is 500 - 48 = 452 and shift is 76; list and background both move down 76, the
    // list becomes 426 high and the background 452, which leaves 26 for its border.
    const float shift = (height - listHeight) / 2;
    m_pOpponentList->setPositionY(m_pOpponentList->getPositionY() - shift);
    m_pOpponentList->setContentSize(
        CCSize(m_pOpponentList->getContentSize().width, height - 26 / contentScale()));
    if (m_pBgOpponentList && m_pBgOpponentList->getContentSize().height > 0) {
        m_pBgOpponentList->setScaleY(height / m_pBgOpponentList->getContentSize().height);
        m_pBgOpponentList->setPositionY(m_pBgOpponentList->getPositionY() - shift);
    }
}

void CMArenaMatch::requestFriendList()
{
    showTip("item_hint_006");
    sendPanelRequest("arena.refresh_friend_list", NET_REPLY_HANDLER(CMArenaMatch::onFriendListResponse));
}

void CMArenaMatch::onFriendListResponse(NetModule*, JsonValue& reply)
{
    removeLoadingOverlay(this);
    const ReplyStep step(reply);
    if (step.succeeded()) {
        const JsonBox::JsonArray friends = step.response()["data"].arrayOrEmpty();
        // All friends are stored, the fought ones too, because keepFoughtRivals looks them up here
        // by uid.
        DatModule::sharedDatModule()->_userDataServer["arena"]["friends_rivals"] = JsonValue(friends);
        // The list asked for again (the player's data read again) replaces
        // the one shown.
        m_jsonRivals.clear();
        // Friends with today_battle 0, 1 and 0 give a list of two, the first and the third, in the
        // server's order.
        for (const JsonValue& friendRow : friends)
            if (arenaInt(friendRow["today_battle"]) == 0)
                m_jsonRivals.push_back(friendRow);
        // Notes that the player has friends at all, even when every one of them was filtered out
        // above. It is not set back to false by a later reply.
        if (!friends.empty())
            m_bFriendsReceived = true;
        step.mergeBaseData();
    }
    step.takeNews();
    // Also run after a failure, when m_jsonRivals still holds the friends of an earlier reply, or
    // nothing.
    rebuildRivalList();
    // A list that could not be had says so, not that the player has no
    // friend to fight.
    if (!step.succeeded() && m_jsonRivals.empty())
        showTip("item_hint_009");
    if (CMArenaMain* main = mainPanel()) {
        main->refreshChallengeInfo();
        main->refreshPayoffTime();
    }
}

const char* CMArenaMatch::noRivalsTip() const
{
    // Tells two kinds of empty list apart: friends have been received but none is left to fight,
    // or no friend has been received yet.
    return m_bFriendsReceived ? "item_hint_124" : "town_friendz_hint10014";
}

void CMArenaMatch::showNoRivals()
{
    showNode(m_pParticleFire, false);
}

void CMArenaMatch::finishRivalList()
{
    showNode(m_pParticleFire, true);
    // Opens the start for the list as a whole; highlightRival sets it again for the friend
    // selected.
    if (m_pMenuItemStartBattle)
        m_pMenuItemStartBattle->setEnabled(true);
    showNode(m_pSpriteVs, true);
}

void CMArenaMatch::highlightRival(int index)
{
    // An index outside the list changes nothing: neither the highlight nor the start button.
    if (!isRivalIndex(index, m_jsonRivals.size()))
        return;
    setRowHighlighted(rowAt(index), true);
    // A today_battle of 1 switches the start off and hides the versus sprite; 0 brings both back,
    // so moving from a fought friend to another one opens the start again.
    const bool fought = arenaInt(m_jsonRivals[static_cast<size_t>(index)]["today_battle"]) > 0;
    setStartEnabled(!fought);
    showNode(m_pSpriteVs, !fought);
}

void CMArenaMatch::fillRivalCard(CCNode* card, JsonValue& rival)
{
    SocialLink& social = SocialLinks::get();
    social.setPlayerInfo(card, rival);
    // A friend already: the card offers no friendship.
    social.setPlayerCardButtonsVisible(card, false);
}

NetReplyHandler CMArenaMatch::battleReplyHandler() const
{
    return NET_REPLY_HANDLER(CMArenaMatch::onFriendBattleResponse);
}

int CMArenaMatch::battleRewardCount(const JsonValue&) const
{
    // Taken from the player data; neither the reply nor the result of the battle has a part in it.
    return arenaInt(arenaPlayer()["arena"]["kizuna"]);
}

void CMArenaMatch::keepFoughtRivals(const JsonValue&, const JsonValue& asked, bool)
{
    // The friend counts as fought, won or lost.
    JsonBox::JsonArray friends = arenaPlayer()["arena"]["friends_rivals"].arrayOrEmpty();
    for (const JsonValue& uid : asked.arrayOrEmpty()) {
        // The loop variable is a reference so that the mark lands in friends itself, the copy
        // written back whole below; a plain value would lose it.
        for (JsonValue& friendRow : friends) {
            if (friendRow["uid"] == uid) {
                friendRow["today_battle"] = 1;
                // The uid is settled by its first match, and the search goes on with the next uid
                // asked for.
                break;
            }
        }
    }
    DatModule::sharedDatModule()->_userDataServer["arena"]["friends_rivals"] = JsonValue(friends);
}

void CMArenaMatch::onFriendBattleResponse(NetModule*, JsonValue& reply)
{
    takeBattleReply(reply);
}
