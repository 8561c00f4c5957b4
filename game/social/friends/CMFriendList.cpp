/*
 * Lists the player's friends and open requests and sends the actions on the selected one.
 * refreshFriendList asks the server, the reply is sorted into _friends, and buildListStep first
 * creates the rows, then fills one per timer tick and selects the first. A row's tag is its index
 * in _friends, so rows, array and _selectedIndex must stay in step. An entry's status drives the
 * buttons: 0 is a request sent, 1 a friend, 2 a request received. Replies to actions either fetch
 * the list anew or change the entry in place.
 */
#include "game/social/friends/CMFriendList.h"

#include "engine/base/CCPointExtension.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/transitions/CCTransition.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/net/NetModule.h"
#include "game/social/shared/SocialPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/guides/CMTutorialSingleFunc.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/PanelOver.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/scenes/TransitionScene.h"
#include "game/ui/text/NameLabels.h"

using namespace engine;
using namespace engine::extension;
using namespace socialpanels;
using JsonBox::JsonValue;

namespace {

constexpr float kFriendNameWidth = 140.0f;
constexpr float kListBuildInterval = 0.1f;
constexpr int kArenaMatchView = 2;
const char kDialogColour[] = "##C(38,10,7)##";

// Tags of a row's children in menu_friend_list_item.ccbi; they must match that layout, because
// fillRow and the selection find the nodes by these numbers alone.
enum FriendRowTag {
    kFriendRowMenu = 1,
    kFriendRowHighlight = 3,
    kFriendRowName = 4,
    kFriendRowDetails = 5,
    kFriendRowSent = 6,
    kFriendRowHighlight2 = 7,
    kFriendRowReceived = 8,
    kFriendRowPortrait = 9,
    kFriendRowHelped = 10,
};

}  // namespace

PANEL_BINDINGS(CMFriendList, PanelBinding, PANEL_MEMBER(CMFriendList, _tagTable),
    PANEL_MEMBER(CMFriendList, _nodeInfoCard), PANEL_MEMBER(CMFriendList, _nodeButtons),
    PANEL_MEMBER(CMFriendList, _nodeTagTableTips), PANEL_MEMBER(CMFriendList, _labelTagTableTips),
    PANEL_MEMBER(CMFriendList, _labelTitle), PANEL_MEMBER(CMFriendList, _labelLevel),
    PANEL_MEMBER(CMFriendList, _labelRank), PANEL_MEMBER(CMFriendList, _labelWins),
    PANEL_MEMBER(CMFriendList, _labelLastLoginTime), PANEL_MEMBER(CMFriendList, _labelValueLevel),
    PANEL_MEMBER(CMFriendList, _labelValueRank), PANEL_MEMBER(CMFriendList, _labelValueWins),
    PANEL_MEMBER(CMFriendList, _labelValueLastLoginTime), PANEL_MEMBER(CMFriendList, _labelButtonAdd),
    PANEL_MEMBER(CMFriendList, _labelButtonFight), PANEL_MEMBER(CMFriendList, _labelButtonRemove),
    PANEL_MEMBER(CMFriendList, _labelButtonHelp), PANEL_MEMBER(CMFriendList, _menuItemAdd),
    PANEL_MEMBER(CMFriendList, _menuItemHelp), PANEL_MEMBER(CMFriendList, _menuItemFight),
    PANEL_MEMBER(CMFriendList, _menuItemRemove), PANEL_MENU(CMFriendList, "onButtonAdd", onButtonAdd),
    PANEL_MENU(CMFriendList, "onButtonHelp", onButtonHelp),
    PANEL_MENU(CMFriendList, "onButtonFight", onButtonFight),
    PANEL_MENU(CMFriendList, "onButtonRemove", onButtonRemove),
    PANEL_MENU(CMFriendList, "onButtonCloseView", onButtonCloseView))

void CMFriendList::registerTouchHandler()
{
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, 0, true);
}

CMFriendList* CMFriendList::create()
{
    return createPanelWithLayerInit<CMFriendList>();
}

void CMFriendList::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (_tagTable) {
        _tagTable->removeAllItems();
        _tagTable->setClippingEnabled(true);
        _tagTable->setKnobImage(nullptr);
    }
    // Both act on a selected friend, so they stay off until updateButtons has an entry to judge
    // by.
    enable(_menuItemHelp, false);
    enable(_menuItemRemove, false);
    refreshFriendList();
}

// Opens the feature's introduction when the player data has no nonzero tutorial.friendlist. The
// flag is not set here, so the introduction returns on each entry until it is.
void CMFriendList::onSceneEnter()
{
    CCLayer::onSceneEnter();
    if (player()["tutorial"]["friendlist"].intOrZero() != 0)
        return;
    CCNode* parent = getParent();
    if (!parent)
        return;
    registerPanelLoader(library(), "CMTutorialSingleFunc");
    CCNode* intro = loadCCBPanel("tutorial_single_func.ccbi", this, library(), nullptr);
    if (!intro)
        return;
    centerPanel(intro);
    if (CMTutorialSingleFunc* pages = dynamic_cast<CMTutorialSingleFunc*>(intro))
        pages->setFeatureKey("friendlist");
    // Goes on the parent with a high order of 1000, so that it lies over this list.
    parent->addChild(intro, 1000, 1000);
}

// Fetches the list anew. The rows are cleared at once and the selection is set to -1, so until the
// reply arrives selectedEntry gives null and the actions on a friend send nothing.
void CMFriendList::refreshFriendList()
{
    show(_nodeTagTableTips, true);
    setLabel(_labelTagTableTips, getLocalizedString("town_friendz_hint10027"));
    NetModule* net = NetModule::create(this, 0);
    net->addRequest(
        this, NET_REPLY_HANDLER(CMFriendList::onFriendListResponse), "friends.get_friends_info", nullptr);
    net->send();
    if (_tagTable)
        _tagTable->removeAllItems();
    _buildIndex = -1;
    _selectedIndex = -1;
    showLoadingOverlay(this, this, 1);
}

void CMFriendList::onFriendListResponse(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    if (step.succeeded()) {
        step.mergeBaseData();
        // Sorting replaces _friends, and the build index must be -1 for the step after it to
        // create rows rather than go on filling.
        sortFriends(step.response()["friends_info"].arrayOrEmpty());
        _buildIndex = -1;
        buildListStep();
        step.takeNews();
        removeLoadingOverlay(this);
        return;
    }
    // The list closes and its alert stays on the screen beneath; it says
    // the list could not be read, and why.
    retain();
    // Leaving the parent can drop the last other reference to this list, and the lines after it
    // still use it; the retain above and the release at the end keep it alive between them.
    if (CCNode* parent = getParent()) {
        showAcceptAlert(parent, this, getLocalizedString("ui_friend_list_failed") + step.errorText(),
            kFailedListTag, kFailedListTag);
        removeFromParentAndCleanup(true);
    }
    step.takeNews();
    removeLoadingOverlay(this);
    release();
}

// Groups the entries by status: received requests first, then friends, then sent requests. Within
// a group the server's order is kept, so statuses 0, 1, 2, 1 become 2, 1, 1, 0. An entry with any
// other status is left out of the list.
void CMFriendList::sortFriends(const JsonBox::JsonArray& entries)
{
    JsonBox::JsonArray sorted;
    for (int status : {2, 1, 0})
        for (const JsonValue& entry : entries)
            if (entry["status"].intOrZero() == status)
                sorted.push_back(entry);
    _friends = std::move(sorted);
}

// Spreads the build over time, with _buildIndex as its state. At -1 it creates the rows and starts
// the timer; from 0 it fills one row per tick; at the count it stops the timer. With three
// friends, the direct call creates rows 0 to 2, three ticks fill them and the fourth ends the
// build.
void CMFriendList::buildListStep(float)
{
    const int count = static_cast<int>(_friends.size());
    // An empty list needs no rows and no timer: the hint says so, and the buttons fall back to
    // their state without a selection.
    if (count < 1) {
        setLabel(_labelTagTableTips, getLocalizedString("town_friendz_hint10014"));
        show(_nodeTagTableTips, true);
        updateButtons(-1);
        return;
    }
    if (_buildIndex == -1) {
        CCNode* container = _tagTable ? _tagTable->getContainer() : nullptr;
        for (int i = 0; i < count && _tagTable; ++i) {
            // A row that already carries this tag is kept. That is what lets resortAndRebuild go
            // through here without clearing the table: the old rows are simply filled again.
            if (container && container->getChildByTag(i))
                continue;
            CCNode* row = loadCCBPanel("menu_friend_list_item.ccbi", _tagTable, library(), nullptr);
            if (!row)
                continue;
            // The tag ties the row to its entry: onRowTouched reads it back as the index into
            // _friends.
            row->setTag(i);
            _tagTable->addItem(row);
        }
        show(_nodeTagTableTips, false);
        scheduleTimer(CC_TIMER_HANDLER(CMFriendList::buildListStep), kListBuildInterval);
        _buildIndex = 0;
        return;
    }
    if (_buildIndex < count) {
        fillRow(_buildIndex);
        // The first friend is selected as soon as its row is filled, without waiting for the rest.
        // _selectedIndex is set here because selectFriend leaves it alone.
        if (_buildIndex == 0) {
            _selectedIndex = 0;
            selectFriend(0);
        }
        ++_buildIndex;
        return;
    }
    unscheduleTimer(CC_TIMER_HANDLER(CMFriendList::buildListStep));
}

// Writes one entry into its row. A row may be filled a second time after a new sorting, so each
// part has to be set or cleared whatever it showed before.
void CMFriendList::fillRow(int index)
{
    if (index < 0 || _friends.empty() || index >= static_cast<int>(_friends.size()) || !_tagTable)
        return;
    CCNode* row = _tagTable->getContainer()->getChildByTag(index);
    if (!row)
        return;
    const JsonValue& entry = _friends[static_cast<size_t>(index)];
    const int status = entry["status"].intOrZero();
    // Exactly one of the three parts shows for the statuses that sortFriends lets through.
    show(childOf(row, kFriendRowDetails), status == 1);
    show(childOf(row, kFriendRowSent), status == 0);
    show(childOf(row, kFriendRowReceived), status == 2);

    if (CCSprite* portrait = portraitOf(entry["sid"].stringOrEmpty()))
        if (CCSprite* target = dynamic_cast<CCSprite*>(childOf(row, kFriendRowPortrait))) {
            // Measured before the frame is swapped, because the new picture may have another size.
            // A placeholder of 100 by 100 at scale 0.5 gives a box of 50 by 50, into which the
            // portrait is then fitted.
            const CCSize frame = target->getContentSize();
            const float scale = target->getScale();
            target->setDisplayFrame(portrait->displayFrame());
            fitInto(target, frame.width * scale, frame.height * scale);
        }

    CCLabelTTF* name = dynamic_cast<CCLabelTTF*>(childOf(row, kFriendRowName));
    const std::string userName = entry["user_name"].stringOrEmpty();
    if (name) {
        // Characters drawn for an earlier name share one tag, so they are removed one after
        // another until none is found; otherwise the new name would be drawn over them.
        while (CCNode* old = name->getChildByTag(kNameCharacterTag))
            name->removeChild(old, true);
        name->setString(userName.c_str());
        const float size = fitLabelWidth(name, kFriendNameWidth);
        // The whole name is set on the label first so that fitLabelWidth can work out the size. A
        // name with wide characters is then drawn character by character at that size, and the
        // label's own text is emptied so that it does not appear twice.
        if (hasWideCharacter(userName)) {
            drawNameByCharacters(name, userName, size, 0, 0, 0, 1, kNameCharacterTag);
            name->setString("");
        }
    }
    // Sixteen bytes are enough for a 32-bit number: -2147483648 takes 11 characters and the
    // closing zero. The buffer is used again for the rank once the level's label is set.
    char number[16];
    CCNode* details = childOf(row, kFriendRowDetails);
    setLabel(childOf(details, 2), DatModule::intToString(entry["hq_level"].intOrZero(), number));
    const int rank = entry["rank"].intOrZero();
    setLabel(childOf(details, 4), rank < 1 ? "N/A" : DatModule::intToString(rank, number));
    show(childOf(row, kFriendRowHelped), entry["can_help"].intOrZero() == 0);
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(childOf(childOf(row, kFriendRowMenu), 1)))
        button->setHandler(this, CC_MENU_HANDLER(CMFriendList::onRowTouched));
}

void CMFriendList::onRowTouched(CCObject* sender)
{
    CCNode* item = dynamic_cast<CCNode*>(sender);
    // The button sits in the menu and the menu in the row, so the row is two parents up, matching
    // the lookup at the end of fillRow.
    CCNode* row = item && item->getParent() ? item->getParent()->getParent() : nullptr;
    if (!row)
        return;
    // The old highlight has to go while _selectedIndex still names the old row.
    deselectFriend(_selectedIndex);
    _selectedIndex = row->getTag();
    selectFriend(_selectedIndex);
}

void CMFriendList::deselectFriend(int index)
{
    if (index < 0 || !_tagTable)
        return;
    CCNode* row = _tagTable->getContainer()->getChildByTag(index);
    show(childOf(row, kFriendRowHighlight), false);
    show(childOf(row, kFriendRowHighlight2), false);
}

// Highlights the row and fills the details beside the list. It does not store the index; callers
// set _selectedIndex themselves, and the action buttons go by that value.
void CMFriendList::selectFriend(int index)
{
    if (index < 0 || _friends.empty() || index >= static_cast<int>(_friends.size()))
        return;
    const JsonValue& entry = _friends[static_cast<size_t>(index)];
    CCNode* row = _tagTable ? _tagTable->getContainer()->getChildByTag(index) : nullptr;
    show(childOf(row, kFriendRowHighlight), true);
    show(childOf(row, kFriendRowHighlight2), true);
    char number[16];
    setLabel(_labelValueLevel, DatModule::intToString(entry["hq_level"].intOrZero(), number));
    const int rank = entry["rank"].intOrZero();
    setLabel(_labelValueRank, rank == -1 ? "N/A" : DatModule::intToString(rank, number));
    // Divided as a float: a rate of 55 becomes 0.55, where whole numbers would give 0.
    setLabel(_labelValueWins, formatPercent(static_cast<float>(entry["rate"].intOrZero()) / 100.0f));
    setLabel(_labelValueLastLoginTime, loginTimeText(entry["last_login_time"].wholeOrZero()));
    show(childOf(row, kFriendRowHelped), entry["can_help"].intOrZero() == 0);
    updateButtons(index);
}

// Sets the buttons for one entry. The help button has two uses: for a received request its caption
// changes and it accepts, for a friend it helps as long as can_help is not 0, and for a sent
// request it is off. Remove works for all three.
void CMFriendList::updateButtons(int index)
{
    if (index < 0 || _friends.empty() || index >= static_cast<int>(_friends.size())) {
        // Without a selection the caption stays; with nothing to select it
        // offers help again.
        if (index >= 0)
            setLabel(_labelButtonHelp, getLocalizedString("item_hint_051"));
        enable(_menuItemHelp, false);
        enable(_menuItemRemove, false);
        enable(_menuItemAdd, true);
        enable(_menuItemFight, true);
        return;
    }
    const JsonValue& entry = _friends[static_cast<size_t>(index)];
    const int status = entry["status"].intOrZero();
    setLabel(_labelButtonHelp, getLocalizedString(status == 2 ? "item_hint_052" : "item_hint_051"));
    if (status == 2)
        enable(_menuItemHelp, true);
    else if (status == 0)
        enable(_menuItemHelp, false);
    else
        enable(_menuItemHelp, entry["can_help"].intOrZero() != 0);
    enable(_menuItemRemove, true);
}

// The pointer leads into _friends and is void once sortFriends replaces the array, so use it at
// once and do not keep it.
JsonValue* CMFriendList::selectedEntry()
{
    if (_selectedIndex < 0 || _selectedIndex >= static_cast<int>(_friends.size()))
        return nullptr;
    return &_friends[static_cast<size_t>(_selectedIndex)];
}

// Gives -1 without a selection, which matches none of the statuses, so callers need no check of
// their own.
int CMFriendList::selectedStatus()
{
    const JsonValue* entry = selectedEntry();
    return entry ? (*entry)["status"].intOrZero() : -1;
}

void CMFriendList::onButtonAdd(CCObject*)
{
    playClickSound();
    deselectFriend(_selectedIndex);
    registerPanelLoader(library(), "MFriendResult");
    if (CCNode* search = loadCCBPanel("menu_friend_search_result.ccbi", this, library(), nullptr))
        openDialog(this, search, kSearchTag, kSearchTag);
}

// Accepting asks for confirmation first; helping a friend is sent straight away, provided the
// player has at least kHelpCoins. A sent request does nothing here.
void CMFriendList::onButtonHelp(CCObject*)
{
    playClickSound();
    const int status = selectedStatus();
    if (status == 2) {
        confirm("town_friendz_hint10021", CC_MENU_HANDLER(CMFriendList::sendAccept));
    } else if (status == 1) {
        if (player()["user"]["coin"].intOrZero() >= kHelpCoins)
            sendHelp();
        else
            showHudMessage(getLocalizedString("item_hint_050"));
    }
}

void CMFriendList::onButtonFight(CCObject*)
{
    playClickSound();
    TransitionScene* next = TransitionScene::create();
    if (!next)
        return;
    // The target has to be set before the fade takes over, since the list's own scene is replaced
    // by it.
    next->setNextScene(TransitionScene::kSceneArena, kArenaMatchView);
    if (CCTransitionFade* fade = CCTransitionFade::create(0.01f, next, ccBLACK))
        CCDirector::sharedDirector()->replaceScene(fade);
}

// What removing means depends on the status: withdrawing a sent request, declining a received one
// or deleting a friend. Each asks with its own text and sends nothing until confirmed.
void CMFriendList::onButtonRemove(CCObject*)
{
    playClickSound();
    switch (selectedStatus()) {
    case 0:
        confirm("town_friendz_hint10002", CC_MENU_HANDLER(CMFriendList::sendCancelRequest));
        break;
    case 2:
        confirm("town_friendz_hint10003", CC_MENU_HANDLER(CMFriendList::sendDecline));
        break;
    case 1:
        confirm("town_friendz_hint10004", CC_MENU_HANDLER(CMFriendList::sendDelete));
        break;
    default:
        break;
    }
}

void CMFriendList::onButtonCloseView(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

void CMFriendList::confirm(const char* key, CCMenuHandler handler)
{
    const std::string text = std::string(kDialogColour) + getLocalizedString(key);
    NUIAlertView* dialog = NUIAlertView::createWithText(this, text.c_str(),
        getLocalizedString("globe_accpect").c_str(), getLocalizedString("globe_cancel").c_str());
    if (!dialog)
        return;
    dialog->setOkCallback(this, handler);
    addChild(dialog, kDialogTag, kDialogTag);
}

// Common path of the actions: sends the request with the selected entry's uuid and names the
// method that takes the reply. The overlay put up here is taken down by that method, so each new
// handler must remove it too.
void CMFriendList::sendAboutSelected(
    const char* request, void (CMFriendList::*handler)(NetModule*, JsonValue&))
{
    JsonValue* entry = selectedEntry();
    if (!entry)
        return;
    const JsonValue name(request);
    const JsonValue uuid = (*entry)["uuid"];
    NetModule* net = NetModule::create(this, 0);
    net->addRequestWithValues(this, static_cast<NetReplyHandler>(handler), &name, &uuid, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
}

// The status is checked again when the dialog is answered; if the selection is no longer a
// received request by then, nothing is sent.
void CMFriendList::sendAccept(CCObject*)
{
    if (selectedStatus() == 2)
        sendAboutSelected("friends.accept", &CMFriendList::onAcceptResponse);
}

void CMFriendList::sendCancelRequest(CCObject*)
{
    const int status = selectedStatus();
    if (status == 0 || status == 2)
        sendAboutSelected("friends.cancel", &CMFriendList::onCancelRequestResponse);
}

// Declining uses the same request as withdrawing; what differs is the status required and the
// texts its reply handler shows.
void CMFriendList::sendDecline(CCObject*)
{
    if (selectedStatus() == 2)
        sendAboutSelected("friends.cancel", &CMFriendList::onDeclineResponse);
}

void CMFriendList::sendDelete(CCObject*)
{
    if (selectedStatus() == 1)
        sendAboutSelected("friends.delete", &CMFriendList::onDeleteResponse);
}

void CMFriendList::sendHelp()
{
    if (selectedStatus() == 1)
        sendAboutSelected("friends.help", &CMFriendList::onHelpResponse);
}

// Shared end of the accept, withdraw, decline and delete replies: lifts the overlay, merges the
// data on success and shows the matching alert. The list itself is left to the caller.
bool CMFriendList::takeActionReply(JsonValue& reply, const char* successKey, const char* failureKey)
{
    removeLoadingOverlay(this);
    ReplyStep step(reply);
    const bool succeeded = step.succeeded();
    if (succeeded) {
        step.mergeBaseData();
        showAlert(getLocalizedString(successKey));
    } else {
        showAlert(step.errorText(failureKey));
    }
    step.takeNews();
    return succeeded;
}

void CMFriendList::onAcceptResponse(NetModule*, JsonValue& reply)
{
    // The entry is changed before the rebuild, which clears the selection that finds it. With
    // statuses 2, 2, 1, 0, accepting the first gives 1, 2, 1, 0, which is then sorted to 2, 1, 1,
    // 0.
    if (ReplyStep(reply).succeeded())
        if (JsonValue* entry = selectedEntry())
            (*entry)["status"] = 1;
    takeActionReply(reply, "town_friendz_hint10008", "town_friendz_hint10007");
    resortAndRebuild();
}

void CMFriendList::onCancelRequestResponse(NetModule*, JsonValue& reply)
{
    takeActionReply(reply, "town_friendz_hint10009", "town_friendz_hint10019");
    // The list is fetched again after a failure as well, so the rows follow the server's state
    // either way.
    refreshFriendList();
}

void CMFriendList::onDeclineResponse(NetModule*, JsonValue& reply)
{
    takeActionReply(reply, "town_friendz_hint10020", "town_friendz_hint10023");
    refreshFriendList();
}

void CMFriendList::onDeleteResponse(NetModule*, JsonValue& reply)
{
    takeActionReply(reply, "town_friendz_hint10024", "town_friendz_hint10011");
    refreshFriendList();
}

// Updates the one friend in place instead of fetching the list: can_help, the button and the row's
// mark must change together, or selecting the friend again would undo part of it.
void CMFriendList::onHelpResponse(NetModule*, JsonValue& reply)
{
    removeLoadingOverlay(this);
    ReplyStep step(reply);
    if (step.succeeded()) {
        step.mergeBaseData();
        if (JsonValue* entry = selectedEntry())
            (*entry)["can_help"] = 0;
        enable(_menuItemHelp, false);
        if (_tagTable)
            show(childOf(_tagTable->getContainer()->getChildByTag(_selectedIndex), kFriendRowHelped), true);
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent())) {
            hud->showMessage(getLocalizedString("town_friendz_hint10025"));
            hud->refreshUserInfo();
        }
    } else {
        showHudMessage(step.errorText("town_friendz_hint10026"));
    }
    step.takeNews();
}

void CMFriendList::showAlert(const std::string& text)
{
    if (NUIAlert* alert = showAcceptAlert(this, this, text, 1, kAlertTag))
        alert->setPosition(ccp(0, 0));
}

// The message needs a NUIHud as the direct parent; under another parent it is dropped silently.
void CMFriendList::showHudMessage(const std::string& text)
{
    if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
        hud->showMessage(text);
}

// Sorts the entries already held, without asking the server. The highlight is cleared while the
// old index is still known; the rows stay and are filled again one by one, and the selection
// returns to the first.
void CMFriendList::resortAndRebuild()
{
    deselectFriend(_selectedIndex);
    _selectedIndex = -1;
    const JsonBox::JsonArray copy = _friends;
    sortFriends(copy);
    _buildIndex = -1;
    buildListStep();
}
