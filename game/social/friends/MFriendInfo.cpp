/*
 * Fills a player's card from one JSON object and handles its buttons. Both public fill methods go
 * through fillCommon, which stores the player's identifier, then write their own figures and end
 * in fillButtons, which stores the relation and the origin of the card. The request's reply
 * handler reads those two stored values again to choose its message and to decide whether the
 * friend list is refreshed. Sending a request successfully and opening the details both end with
 * the card removing itself, so whatever must outlast it is attached to its parent or grandparent.
 */
#include "game/social/friends/MFriendInfo.h"

#include "engine/base/CCPointExtension.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenu.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/net/NetModule.h"
#include "game/social/friends/CMFriendList.h"
#include "game/social/friends/MFormationUserInfo.h"
#include "game/social/shared/SocialPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/panels/ModalGuard.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/text/NameLabels.h"

using namespace engine;
using namespace engine::extension;
using namespace socialpanels;
using JsonBox::JsonValue;

namespace {

// The widest a name may be drawn on the card before its font is reduced.
constexpr float kInfoNameWidth = 140.0f;
// The card takes six points off a name that is too wide before going on in
// steps of three.
constexpr float kFirstNameStep = 6.0f;
// Font size for the relation text that the challenge card writes on its add button in place of the
// normal caption.
constexpr float kChallengeTipFontSize = 20.0f;

}  // namespace

PANEL_BINDINGS(MFriendInfo, PanelBinding, PANEL_MEMBER(MFriendInfo, _portraitFrame),
    PANEL_MEMBER(MFriendInfo, _nodeInfoCard), PANEL_MEMBER(MFriendInfo, _labelTitle),
    PANEL_MEMBER(MFriendInfo, _labelName), PANEL_MEMBER(MFriendInfo, _labelLevel),
    PANEL_MEMBER(MFriendInfo, _labelRank), PANEL_MEMBER(MFriendInfo, _labelWins),
    PANEL_MEMBER(MFriendInfo, _labelLastLoginTime), PANEL_MEMBER(MFriendInfo, _labelValueLevel),
    PANEL_MEMBER(MFriendInfo, _labelValueRank), PANEL_MEMBER(MFriendInfo, _labelValueWins),
    PANEL_MEMBER(MFriendInfo, _labelValueLastLoginTime), PANEL_MEMBER(MFriendInfo, _buttonFunc),
    PANEL_MEMBER(MFriendInfo, _buttonFunc1), PANEL_MEMBER(MFriendInfo, _labelButtonAddFriend),
    PANEL_MEMBER(MFriendInfo, _labelButtonShowInfo), PANEL_MEMBER(MFriendInfo, _labelTip),
    PANEL_MEMBER(MFriendInfo, _portraitFormation),
    PANEL_MENU(MFriendInfo, "onButtonAddFriend", onButtonAddFriend),
    PANEL_MENU(MFriendInfo, "onButtonCloseView", onButtonCloseView),
    PANEL_MENU(MFriendInfo, "onButtonShowUserInfo", onButtonShowUserInfo),
    PANEL_MENU(MFriendInfo, "onButtonShowInfo", onButtonShowUserInfo))

void MFriendInfo::registerTouchHandler()
{
    // The last argument asks the dispatcher to swallow claimed touches, and touchBegan claims each
    // one it is offered.
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, 0, true);
}

void MFriendInfo::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    ModalGuard::guard(this);
}

MFriendInfo* MFriendInfo::create()
{
    return createPanelWithLayerInit<MFriendInfo>();
}

// Call it before filling the card: fillButtons runs at the end of both fills and may hide or show
// single buttons again, which a later call here would undo.
void MFriendInfo::setButtonsVisible(bool visible)
{
    show(_buttonFunc, visible);
    show(_labelButtonAddFriend, visible);
    show(_buttonFunc1, visible);
    show(_labelButtonShowInfo, visible);
    show(_labelTip, visible);
}

void MFriendInfo::fillCommon(const JsonValue& player)
{
    // The identifier comes first because showsThePlayerHimself, called later from fillButtons,
    // compares against the stored value and not against the JSON.
    setPlayerUuid(playerIdOf(player));

    // The portrait becomes a sibling of the frame, so the frame's position can be used as it is; a
    // frame without a parent offers no place to add it.
    if (_portraitFrame && _portraitFrame->getParent())
        if (CCSprite* portrait = portraitOf(player["sid"].stringOrEmpty())) {
            portrait->setPosition(_portraitFrame->getPosition());
            fitInto(
                portrait, _portraitFrame->getContentSize().width, _portraitFrame->getContentSize().height);
            _portraitFrame->getParent()->addChild(portrait);
        }

    const std::string formation = player["formation"].stringOrEmpty();
    // Without a formation the sprite stays as the layout left it. A formation of "3" loads
    // tech/t3.png.
    if (!formation.empty() && _portraitFormation) {
        _portraitFormation->setVisible(true);
        // The formation pictures ship with the game, not with the update.
        if (CCSprite* icon = CCSprite::create(("tech/t" + formation + ".png").c_str())) {
            const CCSize size = _portraitFormation->getContentSize();
            // A child's position counts from its parent's lower left corner, so half the width and
            // half the height put the icon in the middle.
            icon->setPosition(ccp(size.width * 0.5f, size.height * 0.5f));
            // Tag 1 marks the icon, so filling the card again replaces the old picture and does
            // not stack a second one on it.
            _portraitFormation->removeChildByTag(1, true);
            _portraitFormation->addChild(icon, 1, 1);
        }
    }

    const std::string name = player["user_name"].stringOrEmpty();
    if (_labelName) {
        _labelName->setString(name.c_str());
        // The fitted size is kept because drawing the name character by character needs the same
        // size after the label has been emptied.
        const float size = fitLabelWidth(_labelName, kInfoNameWidth, 3.0f, kFirstNameStep);
        // The characters are drawn onto the label itself. It is therefore emptied and not hidden,
        // since hiding a node hides its children too.
        if (hasWideCharacter(name)) {
            _labelName->setString("");
            drawNameByCharacters(_labelName, name, size, 0, 0, 0, 1, kNameCharacterTag);
        }
    }
    setLabel(_labelValueLevel, std::to_string(player["hq_level"].intOrZero()));
}

void MFriendInfo::setPlayerInfo(const JsonValue& player)
{
    fillCommon(player);
    const int rank = player["rank"].intOrZero();
    // A rank below 1, which includes a missing one, shows as N/A; a rank of 12 shows as 12.
    setLabel(_labelValueRank, rank < 1 ? std::string("N/A") : std::to_string(rank));
    // The rate is a whole number of hundredths: 57 becomes 0.57. The cast must come before the
    // division, or integer division would turn every rate below 100 into 0.
    setLabel(_labelValueWins, formatPercent(static_cast<float>(player["rate"].intOrZero()) / 100.0f));
    setLabel(_labelValueLastLoginTime, loginTimeText(player["last_login_time"].wholeOrZero()));
    fillButtons(player, false);
}

// Reuses the rank and win widgets for other figures, so the captions are replaced along with the
// values.
void MFriendInfo::setRevoltPlayerInfo(const JsonValue& player, bool showFormation)
{
    fillCommon(player);
    setLabel(_labelRank, getLocalizedString("arena_revolt_honour"));
    setLabel(_labelValueRank, std::to_string(player["reputation"].intOrZero()));
    setLabel(_labelWins, getLocalizedString("arena_revolt_samu_lvl"));
    setLabel(_labelValueWins, std::to_string(player["samurai_max_level"].intOrZero()));
    setLabel(_labelValueLastLoginTime, loginTimeText(player["last_login_time"].wholeOrZero()));
    fillButtons(player, true);
    // Has to follow fillCommon, which makes the formation sprite visible whenever the player has a
    // formation.
    if (!showFormation)
        show(_portraitFormation, false);
}

bool MFriendInfo::showsThePlayerHimself() const
{
    // The cast gives a read-only view, so looking up a missing user cannot change the shared data.
    const JsonValue& user =
        static_cast<const JsonValue&>(DatModule::sharedDatModule()->_userDataServer)["user"];
    // The identifier may arrive as a number or as text; both become text, so 1234 and "1234" match
    // the same stored identifier.
    const std::string self =
        user["uid"].holdsInt() ? std::to_string(user["uid"].intOrZero()) : user["uid"].stringOrEmpty();
    // An empty identifier counts as no match, or a card without one would pass for the player's
    // own while no user data is loaded.
    return !self.empty() && self == _playerUuid;
}

// _buttonFunc opens the details and _buttonFunc1 sends the request. The tests run in order: the
// player's own card first, then the origin of the card, then the relation.
void MFriendInfo::fillButtons(const JsonValue& player, bool challenge)
{
    // Status 0 is a request already sent, 1 a friend and 2 a request from the other player that
    // waits for an answer. Other values leave the add button on offer.
    const int status = player["status"].intOrZero();
    setPlayerStatus(status);
    _fromArena = player["from_arena"].intOrZero();
    if (showsThePlayerHimself()) {
        // His own details stay on offer; a request to himself, or a
        // relation's tip, would only be refused.
        show(_buttonFunc1, false);
        show(_labelButtonAddFriend, false);
        show(_labelTip, false);
        return;
    }
    // With from_arena at 0 the buttons stay as setButtonsVisible or the layout left them, whatever
    // the status.
    if (_fromArena == 0)
        return;
    if (status == 0 || status == 2) {
        const std::string tip = getLocalizedString(status == 0 ? "item_hint_053" : "item_hint_054");
        if (challenge) {
            // The challenge's card says the relation on the add button and
            // keeps the details beside it, each caption on its button.
            if (_labelButtonAddFriend) {
                _labelButtonAddFriend->setFontSize(kChallengeTipFontSize);
                _labelButtonAddFriend->setString(tip.c_str());
            }
            return;
        }
        // The standard card gives both buttons up and explains the relation in the tip.
        show(_buttonFunc, false);
        show(_labelButtonAddFriend, false);
        show(_buttonFunc1, false);
        show(_labelButtonShowInfo, false);
        setLabel(_labelTip, tip);
    } else if (status == 1) {
        // A friend: his details, nothing to ask.
        show(_labelButtonAddFriend, false);
        show(_buttonFunc1, false);
        if (challenge)
            return;
        show(_buttonFunc, true);
        show(_labelButtonShowInfo, true);
    }
}

// Sends the stored identifier under friends.send; the null pointer ends the argument list. The
// loading overlay stays up until onFriendRequestResponse takes it down.
void MFriendInfo::onButtonAddFriend(CCObject*)
{
    const JsonValue name("friends.send");
    const JsonValue uuid(_playerUuid);
    NetModule* net = NetModule::create(this, 0);
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(MFriendInfo::onFriendRequestResponse), &name, &uuid, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
}

void MFriendInfo::showAlertOnParent(const std::string& text)
{
    // The alert hangs on the parent so that it outlives the card. Call this before the card is
    // removed, because getParent returns null afterwards.
    if (NUIAlert* alert = showAcceptAlert(getParent(), this, text, kAlertTag, kAlertTag))
        alert->setPosition(ccp(handX(), handY()));
}

void MFriendInfo::onFriendRequestResponse(NetModule*, JsonValue& reply)
{
    removeLoadingOverlay(this);
    ReplyStep step(reply);
    if (step.succeeded()) {
        step.mergeBaseData();
        showAlertOnParent(getLocalizedString("town_friendz_hint10015"));
        // The cast gives null when the card lies over some other panel, and then there is no list
        // to refresh.
        if (_fromArena == 0)
            if (CMFriendList* list = dynamic_cast<CMFriendList*>(getParent()))
                list->refreshFriendList();
        removeFromParentAndCleanup(true);
    } else if (_playerStatus == 2) {
        // For statuses 2 and 0 the relation explains the refusal better than an error text, so the
        // server's own message is left to the remaining cases.
        showAlertOnParent(getLocalizedString("item_hint_054"));
    } else if (_playerStatus == 0) {
        showAlertOnParent(getLocalizedString("item_hint_053"));
    } else {
        showAlertOnParent(step.errorText("town_friendz_hint10016"));
    }
    // The card may already have left its parent here, so this step works through the local object
    // and none of the card's members.
    step.takeNews();
}

void MFriendInfo::onButtonCloseView(CCObject*)
{
    removeFromParentAndCleanup(true);
}

void MFriendInfo::onButtonShowUserInfo(CCObject*)
{
    playClickSound();
    // The loader must be in the library before the layout is read, or the layout's root could not
    // be created as a MFormationUserInfo.
    registerPanelLoader(library(), "MFormationUserInfo");
    CCNode* details = loadCCBPanel("menu_form_userinfo.ccbi", this, library(), nullptr);
    CCNode* parent = getParent();
    // The details go beside the card's parent, not into it, and so lie over the whole panel the
    // card was opened from.
    CCNode* grandparent = parent ? parent->getParent() : nullptr;
    // Without a loaded form or a place for it the card stays open, since it is removed further
    // down.
    if (!details || !grandparent)
        return;
    // Written before addChild, because adding to a running node makes the form enter at once, and
    // it needs the identifier by then.
    if (MFormationUserInfo* form = dynamic_cast<MFormationUserInfo*>(details))
        form->m_playerUuid = getPlayerUuid();
    details->setPosition(ccp(handX(), handY()));
    grandparent->addChild(details, kDetailsTag, kDetailsTag);
    removeFromParentAndCleanup(true);
}
