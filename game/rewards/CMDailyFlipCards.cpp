/*
 * Runs the daily card game: the player turns cards while flips are left, and the server records
 * each one. A press sends the card's dealt bonus id, and only a successful reply marks the card
 * and starts its turn. The reply also refreshes the flip count, which drives the point lights and
 * decides when the game ends. After the last flip a timer turns the cards not chosen and brings
 * back the close button.
 */
#include "game/rewards/CMDailyFlipCards.h"

#include <string>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCPointExtension.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/rewards/RewardsPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/WindowHold.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace rewardspanels;

namespace {

const char kFlipRequest[] = "player.get_daily_bonus_record";

// Allowed flips minus used ones: 3 allowed and 1 used leave 2. A missing field counts as 0.
int flipsLeftOf(const JsonValue& data)
{
    return data["can_get_daily_bonus_num"].intOrZero() - data["daily_bonus_num"].intOrZero();
}

}  // namespace

PANEL_BINDINGS(CMDailyFlipCards, PanelBinding, PANEL_MEMBER(CMDailyFlipCards, m_pLabelInfo),
    PANEL_MEMBER(CMDailyFlipCards, m_pMenuItemClose), PANEL_MEMBER(CMDailyFlipCards, m_pLabelClose),
    PANEL_MEMBER(CMDailyFlipCards, m_pMenuItemPoint0), PANEL_MEMBER(CMDailyFlipCards, m_pMenuItemPoint1),
    PANEL_MEMBER(CMDailyFlipCards, m_pMenuItemPoint2),
    PANEL_MENU(CMDailyFlipCards, "onDoNothing", onDoNothing),
    PANEL_MENU(CMDailyFlipCards, "onButtonClose", onButtonClose),
    PANEL_MENU(CMDailyFlipCards, "onButtonFlip", onButtonFlip))

CMDailyFlipCards* CMDailyFlipCards::create()
{
    return createPanelWithoutInit<CMDailyFlipCards>();
}

// Cards are the children of the panel's node with tag 0, and a card's tag is its index from 0.
CCNode* CMDailyFlipCards::cardAt(int index)
{
    return childOf(getChildByTag(0), index);
}

// The face is the child with tag 0 of the card's body, which is itself the card's child with tag
// 0. It is the part that turns.
CCNode* CMDailyFlipCards::faceOf(int index)
{
    return childOf(childOf(cardAt(index), 0), 0);
}

// Deals the cards face down: names, counts and icons are filled in now but hidden, so a turn only
// has to switch what is visible and needs no lookup.
void CMDailyFlipCards::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    DatModule* data = DatModule::sharedDatModule();
    const JsonValue& board = static_cast<const JsonValue&>(data->_sboard)["SboardList"]["Sboard"];
    if (!board.arrayOrEmpty().empty() && m_pLabelInfo)
        m_pLabelInfo->setString(localized(board.arrayOrEmpty()[0], "sboard").c_str());

    const JsonValue& player = playerData();
    m_nFlipsLeft = flipsLeftOf(player);
    // The close waits until every card is turned (or a flip fails).
    showNode(m_pMenuItemClose, false);
    showNode(m_pLabelClose, false);

    const JsonValue& bonuses = static_cast<const JsonValue&>(data->_bonusDaily)["bonuslist"]["bonus"];
    const JsonBox::JsonArray& dealt = player["new_daily_bonus"].arrayOrEmpty();
    for (int i = 0; i < kCardCount; ++i) {
        CCNode* card = cardAt(i);
        CCNode* body = childOf(card, 0);
        CCNode* name = childOf(card, 1);
        CCNode* count = childOf(body, 1);
        showNode(name, false);
        showNode(count, false);
        // A card without a dealt bonus, or whose bonus or item the tables
        // lack, shows empty texts and the missing picture.
        const std::string id =
            static_cast<size_t>(i) < dealt.size() ? textOf(dealt[static_cast<size_t>(i)]) : std::string();
        const JsonValue& bonus = id.empty() ? sharedNullValue() : bonuses[id];
        const JsonValue& item = itemRow(textOf(bonus["iid"]));
        setLabel(name, localized(item, "name"));
        setLabel(count, textOf(bonus["count"]));
        CCNode* face = faceOf(i);
        if (!face)
            continue;
        CCSprite* icon = itemPicture(item["image"]["imageicon"].stringOrEmpty());
        if (!icon)
            continue;
        const CCSize size = face->getContentSize();
        icon->setPosition(ccp(size.width / 2, size.height / 2));
        icon->setVisible(false);
        // Kept under kIconTag so that flipCard can dim the icon and onCardTurned can show it.
        face->addChild(icon, 100, kIconTag);
    }
    updateFlipPoints();
}

// Lights go out from the first on: with 2 flips left, light 0 is off (2 > 2 fails) and lights 1
// and 2 are on. More than 3 flips look the same as 3.
void CMDailyFlipCards::updateFlipPoints()
{
    CCMenuItemImage* lights[] = {m_pMenuItemPoint0, m_pMenuItemPoint1, m_pMenuItemPoint2};
    for (int i = 0; i < 3; ++i)
        if (lights[i])
            lights[i]->setEnabled(m_nFlipsLeft > 2 - i);
}

void CMDailyFlipCards::onDoNothing(CCObject*)
{ }

void CMDailyFlipCards::onButtonClose(CCObject*)
{
    playClickSound();
    CityLinks::get().showNextEntryDialog(getParent());
    removeFromParentAndCleanup(true);
}

// Sends the flip but does not mark the card: that waits for the reply, so a card whose flip failed
// can be pressed again.
void CMDailyFlipCards::onButtonFlip(CCObject* sender)
{
    if (m_nFlipsLeft < 1)
        return;
    // The flip button sits in a menu of the face: item, menu, face, card
    // body, card.
    CCNode* card = dynamic_cast<CCNode*>(sender);
    for (int up = 0; card && up < 4; ++up)
        card = card->getParent();
    if (!card)
        return;
    const int index = card->getTag();
    // Guards the array access against a tag outside the cards and refuses a card already turned.
    if (index < 0 || index >= kCardCount || m_bFlipped[index])
        return;

    const JsonBox::JsonArray& dealt = playerData()["new_daily_bonus"].arrayOrEmpty();
    const std::string id =
        static_cast<size_t>(index) < dealt.size() ? textOf(dealt[static_cast<size_t>(index)]) : std::string();
    // Mode 1: the flip goes alone, without a refresh of the player's data
    // ahead of it.
    NetModule* net = NetModule::create(this, 1);
    net->addRequest(this, NET_REPLY_HANDLER(CMDailyFlipCards::onDailyBonusRecordResponse), kFlipRequest,
        id.c_str(), nullptr);
    // The reply turns the card this press chose, whatever was pressed since.
    net->setUserObject(card);
    net->send();
    showLoadingOverlay(this, this, 1, true);
}

// Takes in the result of one flip. The counters are copied before the flips left are worked out,
// because both the lights and the choice of ending below depend on the new number.
void CMDailyFlipCards::onDailyBonusRecordResponse(NetModule* net, JsonValue& reply)
{
    const ReplyStep step(reply);
    const JsonValue& response = step.response();
    CCNode* card = net ? dynamic_cast<CCNode*>(net->getUserObject()) : nullptr;
    // Without a card the index is -1: the counters are still updated, but no card turns.
    const int index = card ? card->getTag() : -1;
    if (step.succeeded()) {
        JsonValue& data = DatModule::sharedDatModule()->_userDataServer;
        data["can_get_daily_bonus_num"] = response["data"]["can_get_daily_bonus_num"];
        data["daily_bonus_num"] = response["data"]["daily_bonus_num"];
        data["tmp_backpack"] = response["tmp_backpack"];
        m_nFlipsLeft = flipsLeftOf(playerData());
        updateFlipPoints();
        if (index >= 0 && index < kCardCount) {
            // Marked at once, so that revealRemainingCards passes over this card.
            m_bFlipped[index] = true;
            flipCard(index, true);
        }
        step.mergeBaseData();
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
            hud->refreshUserInfo();
        removeLoadingOverlay(this);
        // The card turns, and after the last flip the others follow: the
        // window is held until what the flips gave has been shown.
        if (m_nFlipsLeft < 1) {
            scheduleTimerOnce(CC_TIMER_HANDLER(CMDailyFlipCards::revealRemainingCards), kRevealDelay);
            // Covers the wait and one full turn of two halves; the reveal starts all its cards
            // together, so their number does not matter. A flip with more to come holds for its
            // own turn only.
            holdWindowFor(this, kRevealDelay + 2 * kTurnHalf);
        } else {
            holdWindowFor(this, 2 * kTurnHalf);
        }
    } else {
        step.showError(this, ReplyStep::kDefaultErrorKey, 1, kAlertTag);
        removeLoadingOverlay(this);
        // A flip that fails may fail again: the close is the way out, so the
        // player is never held by the cards.
        showNode(m_pMenuItemClose, true);
        showNode(m_pLabelClose, true);
    }
    step.takeNews();
}

// Turns one card, either the player's choice or one revealed at the end. A revealed card has its
// frame disabled and its icon drawn at 128 of 255, about half strength, to set it apart from what
// was won.
void CMDailyFlipCards::flipCard(int index, bool chosen)
{
    CCNode* face = faceOf(index);
    if (!face)
        return;
    if (CCMenuItem* frame = dynamic_cast<CCMenuItem*>(childOf(face->getChildByTag(2), 0)))
        frame->setEnabled(chosen);
    if (!chosen)
        if (CCSprite* icon = dynamic_cast<CCSprite*>(face->getChildByTag(kIconTag)))
            icon->setOpacity(128);
    // The face narrows to zero width, onCardTurned swaps its parts, and it widens again. The swap
    // must stay between the two halves: at zero width it cannot be seen.
    face->runAction(CCSequence::create(CCScaleTo::create(kTurnHalf, 0.0f, 1.0f),
        CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(CMDailyFlipCards::onCardTurned)),
        CCScaleTo::create(kTurnHalf, 1.0f, 1.0f), nullptr));
}

// Hides the back, tags 0 and 1, and shows the front, tag 2, with the icon. The sequence passes the
// face itself, so the card is found by going up from it.
void CMDailyFlipCards::onCardTurned(CCNode* face)
{
    if (!face)
        return;
    showNode(face->getChildByTag(0), false);
    showNode(face->getChildByTag(1), false);
    showNode(face->getChildByTag(2), true);
    showNode(face->getChildByTag(kIconTag), true);
    // Tag 1 means two things here: under the body it is the count, under the card it is the name.
    // Both stay hidden until this moment so they don't give the bonus away.
    showNode(childOf(face->getParent(), 1), true);
    CCNode* body = face->getParent();
    showNode(childOf(body ? body->getParent() : nullptr, 1), true);
}

// Runs once, kRevealDelay after the reply to the last flip. Each card left is marked before it
// turns, so no card is turned twice.
void CMDailyFlipCards::revealRemainingCards(float)
{
    for (int i = 0; i < kCardCount; ++i) {
        if (m_bFlipped[i])
            continue;
        m_bFlipped[i] = true;
        flipCard(i, false);
    }
    // The close comes back as the turns begin; the window hold set with the timer lasts until they
    // end.
    showNode(m_pMenuItemClose, true);
    showNode(m_pLabelClose, true);
}
