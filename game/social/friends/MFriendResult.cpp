/*
 * Shows a list of players with a button to befriend or accept them, beginning with today's rivals
 * from the shared user data and changing to the results of a search. _players backs the rows, and
 * a row's tag is its index there. buildListStep creates the rows at once and then fills them one
 * by one on a timer. A button press finds its row, stores the index in _actionIndex and sends a
 * request, and the reply handler uses that index to update data and row. _showingRivals tells the
 * handlers whether the index also points into today_rivals.
 */
#include "game/social/friends/MFriendResult.h"

#include "engine/base/CCPointExtension.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/social/friends/CMFriendList.h"
#include "game/social/shared/SocialPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/text/NameLabels.h"

using namespace engine;
using namespace engine::extension;
using namespace socialpanels;
using JsonBox::JsonValue;

namespace {

// The widest a name may be drawn in a row before its font is reduced.
constexpr float kResultNameWidth = 160.0f;
// Seconds between two filled rows; a list of 20 takes about two seconds to fill.
constexpr float kResultBuildInterval = 0.1f;
// The err value of a refused friends.send that gets its own message in onSendResponse.
constexpr int kErrorAlreadyAsked = 9001;

// Children of a row are found by these tags, so the numbers have to agree with those set in
// menu_friend_result_item.ccbi.
enum ResultRowTag {
    kResultRowName = 1,
    kResultRowLevel = 4,
    kResultRowRank = 6,
    kResultRowMenu = 7,
    kResultRowCaption = 8,
    kResultRowStatus = 9
};

// The button is child 1 of the row's menu. rowIndexOf walks the same two levels upwards, so a
// change of nesting affects both.
CCNode* actionButtonOf(CCNode* row)
{
    return childOf(childOf(row, kResultRowMenu), 1);
}

// Both states change together, so a hidden button cannot be pressed and a visible one responds.
void setButton(CCNode* button, bool on)
{
    enable(button, on);
    show(button, on);
}

}  // namespace

PANEL_BINDINGS(MFriendResult, PanelBinding, PANEL_MEMBER(MFriendResult, m_pUserList),
    PANEL_MEMBER(MFriendResult, m_pLabelRefresh), PANEL_MEMBER(MFriendResult, _labelTips),
    PANEL_MEMBER(MFriendResult, _labelName), PANEL_MEMBER(MFriendResult, _labelOK),
    PANEL_MENU(MFriendResult, "onButtonConfirm", onButtonConfirm),
    PANEL_MENU(MFriendResult, "onButtonCloseView", onButtonCloseView),
    PANEL_MENU(MFriendResult, "onButtonUserAdd", onButtonUserAdd),
    PANEL_MENU(MFriendResult, "onButtonUserAccept", onButtonUserAccept))

void MFriendResult::registerTouchHandler()
{
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, 0, true);
}

MFriendResult* MFriendResult::create()
{
    return createPanelWithLayerInit<MFriendResult>();
}

void MFriendResult::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pUserList) {
        // Clipping keeps rows that are scrolled out of the list from being drawn over the rest of
        // the panel.
        m_pUserList->setClippingEnabled(true);
        m_pUserList->setKnobImage(nullptr);
    }
    // The label serves as a template for the native text field, which takes over its size, font,
    // position, anchor and colour. Both share one parent, so the copied position means the same
    // place.
    if (_labelName && _labelName->getParent()) {
        _textField = HGNativeTextField::create(
            "", _labelName->getDimensions(), _labelName->getFontName(), _labelName->getFontSize());
        if (_textField) {
            _textField->setPosition(_labelName->getPosition());
            _textField->setAnchorPoint(_labelName->getAnchorPoint());
            _labelName->getParent()->addChild(_textField);
            _textField->setTextColor(_labelName->getColor());
            _textField->setDelegate(this);
        }
    }
    // While this is true, _players and today_rivals have the same order, and one index serves for
    // both.
    _showingRivals = true;
    _players = player()["arena"]["today_rivals"].arrayOrEmpty();
    _buildIndex = -1;
    buildListStep();
}

// Runs as a small state machine on _buildIndex. At -1 it creates empty rows and starts the timer,
// from 0 to count - 1 it fills one row per tick, and at count it stops. With three players the
// direct call creates three rows, the next three ticks fill rows 0, 1 and 2, and the fourth tick
// ends the timer.
void MFriendResult::buildListStep(float)
{
    const int count = static_cast<int>(_players.size());
    // An empty list clears the rows and shows the hint in their place.
    if (count < 1) {
        if (m_pUserList)
            m_pUserList->removeAllItems();
        setLabel(m_pLabelRefresh, getLocalizedString("item_hint_059"));
        show(m_pLabelRefresh, true);
        return;
    }
    if (_buildIndex == -1) {
        if (m_pUserList) {
            m_pUserList->removeAllItems();
            for (int i = 0; i < count; ++i) {
                CCNode* row = loadCCBPanel("menu_friend_result_item.ccbi", m_pUserList, library(), nullptr);
                if (!row)
                    continue;
                // The tag is the index in _players, not the position in the list. If row 1 fails
                // to load, the next row still carries 2 and finds its own player.
                row->setTag(i);
                m_pUserList->addItem(row);
            }
        }
        show(m_pLabelRefresh, false);
        scheduleTimer(CC_TIMER_HANDLER(MFriendResult::buildListStep), kResultBuildInterval);
        _buildIndex = 0;
        return;
    }
    if (_buildIndex < count) {
        fillRow(_buildIndex);
        ++_buildIndex;
        return;
    }
    // Reached on the tick after the last row was filled.
    unscheduleTimer(CC_TIMER_HANDLER(MFriendResult::buildListStep));
}

void MFriendResult::fillRow(int index)
{
    if (_players.empty() || index < 0 || index >= static_cast<int>(_players.size()) || !m_pUserList)
        return;
    // Looked up by tag; a row whose layout failed to load is simply absent and is skipped.
    CCNode* row = m_pUserList->getContainer()->getChildByTag(index);
    if (!row)
        return;
    const JsonValue& entry = _players[static_cast<size_t>(index)];
    const int status = entry["status"].intOrZero();
    CCNode* button = actionButtonOf(row);
    CCMenuItem* item = dynamic_cast<CCMenuItem*>(button);
    // The button is offered for 2, a request to accept, and for values outside 0 to 2, a stranger
    // to ask. A status of 3 therefore gets the add caption and handler.
    if (status == 2 || (status != 0 && status != 1)) {
        setButton(button, true);
        setLabel(childOf(row, kResultRowCaption),
            getLocalizedString(status == 2 ? "item_hint_057" : "item_hint_058"));
        show(childOf(row, kResultRowCaption), true);
        show(childOf(row, kResultRowStatus), false);
        // One button serves for both actions, so its handler has to be chosen along with its
        // caption.
        if (item)
            item->setHandler(this,
                status == 2 ? CC_MENU_HANDLER(MFriendResult::onButtonUserAccept)
                            : CC_MENU_HANDLER(MFriendResult::onButtonUserAdd));
    } else {
        // For 0, a request already sent, and 1, a friend, nothing is left to press, so a status
        // text takes the button's place.
        setButton(button, false);
        show(childOf(row, kResultRowCaption), false);
        setLabel(childOf(row, kResultRowStatus),
            getLocalizedString(status == 0 ? "item_hint_055" : "item_hint_056"));
        show(childOf(row, kResultRowStatus), true);
    }

    CCLabelTTF* name = dynamic_cast<CCLabelTTF*>(childOf(row, kResultRowName));
    const std::string userName = entry["user_name"].stringOrEmpty();
    if (name) {
        name->setString(userName.c_str());
        const float size = fitLabelWidth(name, kResultNameWidth);
        if (hasWideCharacter(userName)) {
            // Here the characters are added to the row and not to the label, so the label can be
            // hidden; its position still tells where they go.
            name->setVisible(false);
            drawNameByCharacters(
                row, userName, size, name->getPositionX(), name->getPositionY(), 0, 0.5f, kNameCharacterTag);
        }
    }
    setLabel(childOf(row, kResultRowLevel), "Lv. " + std::to_string(entry["hq_level"].intOrZero()));
    const int rank = entry["rank"].intOrZero();
    setLabel(childOf(row, kResultRowRank), rank < 1 ? std::string("N/A") : std::to_string(rank));
}

// Gives a row the look that fillRow gives a settled status: 1 shows the friend text, other values
// the text for a request sent. It changes widgets alone, so the caller has to record the new
// status in the data itself.
void MFriendResult::updateRowStatus(int index, int state)
{
    if (_players.empty() || !m_pUserList)
        return;
    CCNode* row = m_pUserList->getContainer()->getChildByTag(index);
    if (!row)
        return;
    setButton(actionButtonOf(row), false);
    show(childOf(row, kResultRowCaption), false);
    setLabel(
        childOf(row, kResultRowStatus), getLocalizedString(state == 1 ? "item_hint_056" : "item_hint_055"));
    show(childOf(row, kResultRowStatus), true);
}

void MFriendResult::onButtonConfirm(CCObject*)
{
    std::string text;
    if (_textField) {
        // The keyboard is closed before the text is read. Without a text field the search goes out
        // with an empty string.
        _textField->closeKeyboard();
        text = _textField->getText();
    }
    const JsonValue name("friends.search");
    const JsonValue value(text);
    NetModule* net = NetModule::create(this, 0);
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(MFriendResult::onSearchResponse), &name, &value, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
}

void MFriendResult::onSearchResponse(NetModule*, JsonValue& reply)
{
    removeLoadingOverlay(this);
    ReplyStep step(reply);
    if (step.succeeded()) {
        // From now on an index into _players says nothing about today_rivals, so onSendResponse
        // has to find the rival by identifier.
        _showingRivals = false;
        step.mergeBaseData();
    } else {
        if (_textField)
            _textField->setText("");
        showAlert(getLocalizedString("item_hint_059"));
    }
    // Also done after a failure: a reply without friend_info empties the list, and buildListStep
    // then shows its hint.
    _players = step.response()["friend_info"].arrayOrEmpty();
    // Back to -1, so the next call discards the old rows and creates new ones, even if the
    // previous list was still being filled.
    _buildIndex = -1;
    buildListStep();
    step.takeNews();
}

// Goes from the pressed item to its menu and from there to the row, whose tag is the index. A
// sender without that nesting gives -1, which the callers reject.
int MFriendResult::rowIndexOf(CCObject* sender)
{
    CCNode* item = dynamic_cast<CCNode*>(sender);
    CCNode* row = item && item->getParent() ? item->getParent()->getParent() : nullptr;
    return row ? row->getTag() : -1;
}

void MFriendResult::sendAboutRow(
    const char* request, const JsonValue& id, void (MFriendResult::*handler)(NetModule*, JsonValue&))
{
    const JsonValue name(request);
    NetModule* net = NetModule::create(this, 0);
    // The cast turns a pointer to a method of this class into the general handler type. That holds
    // because the target passed with it is this same object.
    net->addRequestWithValues(this, static_cast<NetReplyHandler>(handler), &name, &id, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
}

void MFriendResult::onButtonUserAdd(CCObject* sender)
{
    // Remembered for the reply, which is handled without a sender. There is room for one index, so
    // a further press replaces it.
    _actionIndex = rowIndexOf(sender);
    if (_actionIndex < 0 || _actionIndex >= static_cast<int>(_players.size()))
        return;
    const JsonValue& entry = _players[static_cast<size_t>(_actionIndex)];
    sendAboutRow("friends.send", JsonValue(playerIdOf(entry)), &MFriendResult::onSendResponse);
}

void MFriendResult::onButtonUserAccept(CCObject* sender)
{
    _actionIndex = rowIndexOf(sender);
    if (_actionIndex < 0 || _actionIndex >= static_cast<int>(_players.size()))
        return;
    const JsonValue& entry = _players[static_cast<size_t>(_actionIndex)];
    // There is nothing to accept unless the other player has asked, so the stored status is tested
    // again before sending.
    if (entry["status"].intOrZero() != 2)
        return;
    // A present uuid is sent with the JSON type it came in; a null one is replaced by the
    // identifier from playerIdOf.
    const JsonValue id = entry["uuid"].holdsNull() ? JsonValue(playerIdOf(entry)) : entry["uuid"];
    sendAboutRow("friends.accept", id, &MFriendResult::onAcceptResponse);
}

// Returns a copy, so a change to it has no effect until it is passed to storeRivals.
JsonBox::JsonArray MFriendResult::rivals() const
{
    return player()["arena"]["today_rivals"].arrayOrEmpty();
}

// Replaces the whole array in the shared user data, which is where nodeDidLoad reads it, so the
// new status is still there when the panel is opened again.
void MFriendResult::storeRivals(const JsonBox::JsonArray& rivals)
{
    DatModule::sharedDatModule()->_userDataServer["arena"]["today_rivals"] = JsonValue(rivals);
}

void MFriendResult::onSendResponse(NetModule*, JsonValue& reply)
{
    removeLoadingOverlay(this);
    ReplyStep step(reply);
    if (step.succeeded()) {
        step.mergeBaseData();
        // Copied after the merge, so writing the copy back cannot undo what the merge may have
        // changed in the rivals.
        JsonBox::JsonArray copy = rivals();
        if (_showingRivals) {
            if (_actionIndex >= 0 && _actionIndex < static_cast<int>(copy.size())) {
                copy[static_cast<size_t>(_actionIndex)]["status"] = 0;
                storeRivals(copy);
            }
        } else if (_actionIndex >= 0 && _actionIndex < static_cast<int>(_players.size())) {
            JsonValue& shown = _players[static_cast<size_t>(_actionIndex)];
            const std::string uuid = shown["uuid"].stringOrEmpty();
            // The player found by search may also be one of today's rivals. A result with uuid
            // "77" marks the rival whose uid is "77" as asked, so both lists agree.
            for (JsonValue& rival : copy) {
                if (rival["uid"].stringOrEmpty() == uuid) {
                    rival["status"] = 0;
                    storeRivals(copy);
                }
            }
            shown["status"] = 0;
        }
        updateRowStatus(_actionIndex, 0);
    } else {
        // A request that was already sent gets its own message; other errors share a general one.
        const bool alreadyAsked = step.response()["err"].intOrZero() == kErrorAlreadyAsked;
        showAlert(getLocalizedString(alreadyAsked ? "item_hint_060" : "town_friendz_hint10007"));
    }
    step.takeNews();
}

void MFriendResult::onAcceptResponse(NetModule*, JsonValue& reply)
{
    removeLoadingOverlay(this);
    ReplyStep step(reply);
    if (step.succeeded()) {
        step.mergeBaseData();
        if (_showingRivals) {
            JsonBox::JsonArray copy = rivals();
            if (_actionIndex >= 0 && _actionIndex < static_cast<int>(copy.size())) {
                // Status 1 records the player as a friend, in the shared data for a rival and in
                // _players for a search result.
                copy[static_cast<size_t>(_actionIndex)]["status"] = 1;
                storeRivals(copy);
            }
        } else if (_actionIndex >= 0 && _actionIndex < static_cast<int>(_players.size())) {
            _players[static_cast<size_t>(_actionIndex)]["status"] = 1;
        }
        updateRowStatus(_actionIndex, 1);
    } else {
        showAlert(getLocalizedString("town_friendz_hint10007"));
    }
    step.takeNews();
}

void MFriendResult::showAlert(const std::string& text)
{
    // Attached to the parent, so the message stays when this panel closes, and placed at the
    // parent's origin.
    if (NUIAlert* alert = showAcceptAlert(getParent(), this, text, kAlertTag, kAlertTag))
        alert->setPosition(ccp(0, 0));
}

void MFriendResult::onButtonCloseView(CCObject*)
{
    // The list is refreshed before the removal, because afterwards getParent would no longer lead
    // to it. Under another kind of parent the cast gives null and the panel just closes.
    if (CMFriendList* list = dynamic_cast<CMFriendList*>(getParent()))
        list->refreshFriendList();
    removeFromParentAndCleanup(true);
}
