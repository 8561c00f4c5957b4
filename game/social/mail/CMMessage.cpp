/*
 * Marks the messages read on the server, then builds their rows one per timer tick, and lets a row
 * with a battle replay start that replay. Entering the scene schedules the request; a good reply
 * is merged and starts the row timer. m_nRowCount is both the number of rows built and the index
 * of the next message, and each row carries its index as its tag, so a click finds its message. A
 * replay click asks for the battle's history, stores it in DatModule and replaces the scene.
 */
#include "game/social/mail/CMMessage.h"

#include <ctime>

#include "engine/base/CCPointExtension.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/social/shared/SocialPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/links/CityLink.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/scenes/TransitionScene.h"

using namespace engine;
using namespace engine::extension;
using namespace socialpanels;
using JsonBox::JsonValue;

namespace {

constexpr int kReplayBattleType = 5;

}  // namespace

PANEL_BINDINGS(CMMessage, PanelBinding, PANEL_MEMBER(CMMessage, _labelTitle),
    PANEL_MEMBER(CMMessage, _messageList), PANEL_MEMBER(CMMessage, _messageTips),
    PANEL_MENU(CMMessage, "onButtonCloseView", onButtonCloseView))

void CMMessage::registerTouchHandler()
{
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, 0, true);
}

CMMessage* CMMessage::create()
{
    return createPanelWithLayerInit<CMMessage>();
}

void CMMessage::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (_messageList) {
        _messageList->setClippingEnabled(true);
        _messageList->setKnobImage(nullptr);
    }
}

void CMMessage::onSceneEnter()
{
    CCLayer::onSceneEnter();
    show(_messageTips, true);
    scheduleTimerOnce(CC_TIMER_HANDLER(CMMessage::requestMarkAsRead), 0);
}

void CMMessage::onSceneExit()
{
    CCLayer::onSceneExit();
    // The local copy is marked on leaving, so this step does not take the unread mark (status 0)
    // from rows still being built while the panel is open.
    DatModule::sharedDatModule()->markAllMessagesRead();
}

void CMMessage::requestMarkAsRead(float)
{
    const JsonValue name("message.mark_as_read");
    const JsonValue latest(DatModule::sharedDatModule()->getLatestMessageTime());
    NetModule* net = NetModule::create(this, 0);
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(CMMessage::onMarkAsReadResponse), &name, &latest, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
}

void CMMessage::onMarkAsReadResponse(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    step.takeNews();
    removeLoadingOverlay(this);
    show(_messageTips, false);
    if (!step.succeeded()) {
        // The list could not be had: it says so, rather than showing itself
        // empty as if there were no messages.
        showAcceptAlert(this, this, getLocalizedString("ui_message_list_failed") + step.errorText(), 1, 1);
        return;
    }
    m_nRowCount = 0;
    // The timer first fires on a later tick, after mergeBaseData below has run, so the first row
    // is already built from the merged data. The merge must stay within this call.
    scheduleTimer(CC_TIMER_HANDLER(CMMessage::addNextMessageRow), 0);
    if (getParent())
        CityLinks::get().hideNewBadge(getParent());
    step.mergeBaseData();
}

// Adds one row per tick, which spreads the cost of a long list over many frames. The timer is not
// stopped at the end: further ticks return at the bounds test, and a message appended later would
// get its row. A row that fails to load leaves the count alone, so the same index is tried again.
void CMMessage::addNextMessageRow(float)
{
    const JsonBox::JsonArray messages = player()["messages"].arrayOrEmpty();
    if (m_nRowCount >= static_cast<int>(messages.size()) || !_messageList)
        return;
    CCNode* row = loadCCBPanel("menu_message_item.ccbi", _messageList, library(), nullptr);
    if (!row)
        return;
    row->setTag(m_nRowCount);
    fillMessageRow(row, messages[static_cast<size_t>(m_nRowCount)]);
    _messageList->addItem(row);
    ++m_nRowCount;
}

bool CMMessage::isReplayable(const JsonValue& message)
{
    const int type = message["type"].intOrZero();
    // A message of type 12 with replay_id 7 passes; type 3 with 7 fails, and so does type 1 with
    // an id that reads as 0.
    return message["content"]["replay_id"].intOrZero() >= 1 &&
        (type == 1 || type == 2 || type == 12 || type == 13);
}

void CMMessage::fillMessageRow(CCNode* row, const JsonValue& message)
{
    show(childOf(row, 1), message["status"].intOrZero() == 0);
    setLabel(childOf(row, 2), rowTimeText(message["create_time"].wholeOrZero()));
    CCNode* area = childOf(row, 3);
    if (!area)
        return;
    JsonValue content = message["content"];
    std::string text = DatModule::sharedDatModule()->formatMessageText(content);
    const CCSize areaSize = area->getContentSize();
    // The cap counts links over the life of the panel: after ten, a further replayable message is
    // shown as plain text without the mark.
    const bool replay = m_nReplayLinks < kMostReplayLinks && isReplayable(message);
    if (replay) {
        ++m_nReplayLinks;
        text += kReplayMark;
    }
    CCLabelTTF* label =
        CCLabelTTF::create(text.c_str(), "Helvetica", 20, CCSize(areaSize.width, 0), kCCTextAlignmentLeft);
    if (!label)
        return;
    label->setColor(ccc3(0, 0, 0));
    label->setAnchorPoint(ccp(0, 1));
    label->setPosition(ccp(0, areaSize.height));
    if (replay) {
        // Inside its item the label sits at the item's origin; the item
        // hangs from the area's top as the plain label does.
        label->setAnchorPoint(ccp(0, 0));
        label->setPosition(ccp(0, 0));
        CCMenuItemLabel* item =
            CCMenuItemLabel::create(label, this, CC_MENU_HANDLER(CMMessage::onReplayClicked));
        item->setAnchorPoint(ccp(0, 1));
        item->setPosition(ccp(0, areaSize.height));
        HGMenu* menu = HGMenu::create(item, nullptr);
        menu->setAnchorPoint(ccp(0, 1));
        menu->setPosition(ccp(0, areaSize.height));
        menu->setContentSize(areaSize);
        menu->ignoreAnchorPointForPosition(false);
        area->addChild(menu, 1, 1);
    } else {
        area->addChild(label, 1, 1);
    }
    // The label wraps at the area's width and its height follows the text, so a 64 high text in a
    // 40 high area gives 24. A short text gives a negative value, which is passed on too.
    const float growth = label->getContentSize().height - areaSize.height;
    fitRowToText(row, area, growth, growth);
}

void CMMessage::onReplayClicked(CCObject* sender)
{
    playClickSound();
    CCNode* node = dynamic_cast<CCNode*>(sender);
    // From the clicked item up: menu, area, row. The tag read below is the row's, so another node
    // put between them would break the lookup.
    for (int i = 0; i < 3 && node; ++i)
        node = node->getParent();
    const JsonBox::JsonArray messages = player()["messages"].arrayOrEmpty();
    const int index = node ? node->getTag() : -1;
    if (index < 0 || index >= static_cast<int>(messages.size()))
        return;
    const JsonValue& content = messages[static_cast<size_t>(index)]["content"];
    const std::string from = content["sender"].stringOrEmpty();
    const std::string replay = std::to_string(content["replay_id"].intOrZero());
    NetModule* net = NetModule::create(this, 0);
    net->addRequest(this, NET_REPLY_HANDLER(CMMessage::onBattleHistoryResponse), "arena.get_battle_history",
        from.c_str(), replay.c_str(), nullptr);
    net->send();
    showLoadingOverlay(this, this, 1, true);
}

void CMMessage::onBattleHistoryResponse(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    if (step.succeeded()) {
        DatModule* data = DatModule::sharedDatModule();
        // The reply replaces the stored battle whole, so the type and the return scene have to be
        // written after it or they would be lost.
        data->_battleData = step.response()["data"];
        data->_battleData["data"]["type"] = kReplayBattleType;
        // The messages are read in the city: the result leads back there.
        data->_battleData["data"]["back_to_scene"] = TransitionScene::kSceneCity;
        data->_arenaBattleRivals["data"] = JsonValue(JsonBox::JsonArray());
        TransitionScene* next = TransitionScene::create();
        if (next) {
            next->setNextScene(TransitionScene::kSceneBattle, -1);
            if (CCTransitionFade* fade = CCTransitionFade::create(0.01f, next, ccBLACK))
                CCDirector::sharedDirector()->replaceScene(fade);
        }
    } else {
        step.showError(this);
        // The panel stays open after a failure, so the overlay put up by onReplayClicked has to
        // come down here.
        removeLoadingOverlay(this);
    }
    step.takeNews();
}

void CMMessage::onButtonCloseView(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}
