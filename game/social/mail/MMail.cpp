/*
 * Runs a mail box with a receive tab that lists mails and a send tab with native entries for a
 * title and a body. The list, send and status requests share onMailResponse, which tells them
 * apart by the tag set on the NetModule. A list reply is stored in DatModule's _mailList, picks
 * the opening tab and starts a timer that adds one row per tick. A row's index in that list serves
 * as its tag, as its menu item's tag and as the tag of the detail panel it opens. Leaving the
 * scene clears the list.
 */
#include "game/social/mail/MMail.h"

#include <ctime>

#include "engine/base/CCPointExtension.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/social/shared/SocialPanels.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using namespace socialpanels;
using JsonBox::JsonValue;

namespace {

const char kEmptyMail[] = "标题和内容不能为空。";
const char kMailSent[] = "邮箱已发送成功";

}  // namespace

PANEL_BINDINGS(MMail, PanelBinding, PANEL_MEMBER(MMail, _labelTitle), PANEL_MEMBER(MMail, _mailsList),
    PANEL_MEMBER(MMail, _messageTips), PANEL_MEMBER(MMail, m_pLabelTitle),
    PANEL_MEMBER(MMail, m_pLabelContent), PANEL_MEMBER(MMail, m_newIconSprite), PANEL_MEMBER(MMail, _sprTab1),
    PANEL_MEMBER(MMail, _sprTab2), PANEL_MEMBER(MMail, m_nodeForSend), PANEL_MEMBER(MMail, m_nodeForReveice),
    PANEL_MENU(MMail, "onDoNothing", onDoNothing), PANEL_MENU(MMail, "onButtonCloseView", onButtonCloseView),
    PANEL_MENU(MMail, "onButtonSendBox", onButtonSendBox),
    PANEL_MENU(MMail, "onButtonReceiveBox", onButtonReceiveBox),
    PANEL_MENU(MMail, "onButtonSendMail", onButtonSendMail))

MMail* MMail::create()
{
    return createPanelWithLayerInit<MMail>();
}

MMail::~MMail()
{
    if (m_pTitleField)
        m_pTitleField->release();
    if (m_pContentView)
        m_pContentView->release();
}

void MMail::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (_mailsList) {
        _mailsList->setClippingEnabled(true);
        _mailsList->setKnobImage(nullptr);
    }
    if (m_pLabelTitle) {
        // The label from the layout is a template: the entry takes over its size, font, colour and
        // place. It is not attached yet; attachEntries does that when the send tab opens.
        m_pTitleField = HGNativeTextField::create(
            "", m_pLabelTitle->getDimensions(), m_pLabelTitle->getFontName(), m_pLabelTitle->getFontSize());
        if (m_pTitleField) {
            m_pTitleField->setPosition(m_pLabelTitle->getPosition());
            m_pTitleField->setAnchorPoint(m_pLabelTitle->getAnchorPoint());
            m_pTitleField->setTextColor(m_pLabelTitle->getColor());
            m_pTitleField->setMaxLength(kTitleLength);
            m_pTitleField->setDelegate(static_cast<HGNativeTextFieldDelegate*>(this));
            m_pTitleField->setReturnKeyType(1);
            // Held by a reference of the panel's own, because detachEntries removes the entry from
            // its parent, which could otherwise free it. The destructor gives the reference back.
            m_pTitleField->retain();
        }
    }
    if (m_pLabelContent) {
        m_pContentView = HGNativeTextView::create("", m_pLabelContent->getDimensions(),
            m_pLabelContent->getFontName(), m_pLabelContent->getFontSize());
        if (m_pContentView) {
            m_pContentView->setPosition(m_pLabelContent->getPosition());
            m_pContentView->setAnchorPoint(m_pLabelContent->getAnchorPoint());
            m_pContentView->setTextColor(m_pLabelContent->getColor());
            m_pContentView->setMaxLength(kContentLength);
            m_pContentView->setDelegate(static_cast<HGNativeTextViewDelegate*>(this));
            m_pContentView->retain();
        }
    }
}

void MMail::onSceneEnter()
{
    CCLayer::onSceneEnter();
    show(_messageTips, true);
    scheduleTimerOnce(CC_TIMER_HANDLER(MMail::requestMailList), 0);
}

void MMail::onSceneExit()
{
    CCLayer::onSceneExit();
    // Back to a value that is not an array, which onButtonReceiveBox takes as not read. CMMailInfo
    // looks its mail up in this list, so the list has to last as long as this panel is open.
    DatModule::sharedDatModule()->_mailList = JsonValue();
    if (m_pTitleField)
        m_pTitleField->closeKeyboard();
    if (m_pContentView)
        m_pContentView->closeKeyboard();
}

void MMail::onTextViewBeginEditing(HGNativeTextView*)
{
    m_slide.begin(this);
}

void MMail::onTextViewEndEditing(HGNativeTextView*)
{
    m_slide.end(this);
}

void MMail::requestMailList(float)
{
    NetModule* net = NetModule::create(this, 0);
    net->setTag(kListTag);
    const JsonValue name("mail.get_all_mail");
    net->addRequestWithValues(this, NET_REPLY_HANDLER(MMail::onMailResponse), &name, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
}

// No overlay is shown, so the player can go on while it is sent. A good reply matches neither tag
// branch in onMailResponse and is merely merged; a failed one still raises an alert.
void MMail::sendMailStatus(const std::string& mailId)
{
    NetModule* net = NetModule::create(this, 0);
    net->setTag(kStatusTag);
    const JsonValue name("mail.set_mail_status");
    const JsonValue id(mailId);
    net->addRequestWithValues(this, NET_REPLY_HANDLER(MMail::onMailResponse), &name, &id, nullptr);
    net->send();
}

// Puts both entries beside their labels, because the copied positions are in the coordinates of
// the labels' parents. The title's parent stands for the pair, so once they are attached a
// repeated call does nothing.
void MMail::attachEntries()
{
    if (!m_pTitleField || !m_pContentView || m_pTitleField->getParent())
        return;
    if (m_pLabelTitle && m_pLabelTitle->getParent())
        m_pLabelTitle->getParent()->addChild(
            m_pTitleField, m_pTitleField->getZOrder(), m_pTitleField->getTag());
    if (m_pLabelContent && m_pLabelContent->getParent())
        m_pLabelContent->getParent()->addChild(
            m_pContentView, m_pContentView->getZOrder(), m_pContentView->getTag());
}

void MMail::detachEntries()
{
    if (!m_pTitleField || !m_pContentView || !m_pTitleField->getParent())
        return;
    m_pTitleField->closeKeyboard();
    m_pContentView->closeKeyboard();
    // Without cleanup, as the entries are only set aside and attachEntries will put the same
    // objects back.
    m_pTitleField->removeFromParentAndCleanup(false);
    m_pContentView->removeFromParentAndCleanup(false);
}

void MMail::onButtonSendBox(CCObject*)
{
    playClickSound();
    m_bReceiveTab = false;
    show(_sprTab1, true);
    show(_sprTab2, false);
    show(m_nodeForSend, true);
    show(m_nodeForReveice, false);
    // The list's tip (reading, or could not be read) speaks of the list only.
    show(_messageTips, false);
    attachEntries();
}

void MMail::onButtonReceiveBox(CCObject*)
{
    playClickSound();
    m_bReceiveTab = true;
    show(_sprTab1, false);
    show(_sprTab2, true);
    show(m_nodeForSend, false);
    show(m_nodeForReveice, true);
    // An array, even an empty one, means the list was read; until then, or after a failed read,
    // the tip is shown.
    show(_messageTips, !DatModule::sharedDatModule()->_mailList.holdsArray());
    detachEntries();
}

void MMail::showAlert(const std::string& text)
{
    NUIAlert* alert =
        NUIAlert::createWithText(this, text.c_str(), getLocalizedString("globe_accpect").c_str());
    // Taken down before the early return, so the overlay goes away even when the alert cannot be
    // shown. The send request relies on this for both outcomes of its reply.
    removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    if (!alert || !getParent())
        return;
    alert->setCallback(this, CC_MENU_HANDLER(MMail::onAlertClosed));
    getParent()->addChild(alert, kAlertTag, kAlertTag);
    // The entries are drawn over everything: they give way to the alert.
    if (!m_bReceiveTab)
        detachEntries();
}

void MMail::onAlertClosed(CCObject*)
{
    if (!m_bReceiveTab)
        attachEntries();
}

void MMail::onButtonSendMail(CCObject*)
{
    playClickSound();
    const std::string body = m_pContentView ? m_pContentView->getText() : "";
    const std::string title = m_pTitleField ? m_pTitleField->getText() : "";
    // A missing entry counts as empty and gets the alert instead of a request. The text is not
    // trimmed here, so a single space passes this test.
    if (body.empty() || title.empty()) {
        showAlert(kEmptyMail);
        return;
    }
    NetModule* net = NetModule::create(this, 0);
    net->setTag(kSendTag);
    const JsonValue name("mail.send_mail");
    const JsonValue titleValue(title);
    const JsonValue bodyValue(body);
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(MMail::onMailResponse), &name, &titleValue, &bodyValue, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1);
}

void MMail::onMailResponse(NetModule* module, JsonValue& reply)
{
    ReplyStep step(reply);
    const int tag = module ? module->getTag() : -1;
    if (step.succeeded()) {
        if (tag == kListTag) {
            // Stored before a tab is opened: onButtonReceiveBox looks at the stored list to decide
            // on the tip, and the row timer reads it on later ticks.
            DatModule::sharedDatModule()->_mailList = step.response()["data"];
            m_nRowCount = 0;
            scheduleTimer(CC_TIMER_HANDLER(MMail::addNextMailRow), 0);
            const bool any = !step.response()["data"].arrayOrEmpty().empty();
            if (any)
                onButtonReceiveBox(nullptr);
            else
                onButtonSendBox(nullptr);
            show(m_newIconSprite, any);
            removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
            show(_messageTips, false);
            // A box with nothing sent yet says so on the receive tab.
            showListEmptyNote(_mailsList, !any, "ui_mail_empty");
        } else if (tag == kSendTag) {
            // The entries are cleared on success alone, so a failed send leaves the draft for
            // another try.
            if (m_pTitleField)
                m_pTitleField->setText("");
            if (m_pContentView)
                m_pContentView->setText("");
            showAlert(kMailSent);
        }
        step.mergeBaseData();
    } else {
        // The server's own words when it sent some; otherwise what failed
        // and why (a failed exchange reads as the network's failure).
        std::string text = step.response()["data"].stringOrEmpty();
        if (text.empty()) {
            const char* what = tag == kListTag ? "ui_mail_list_failed"
                : tag == kSendTag              ? "ui_mail_send_failed"
                                               : "ui_mail_status_failed";
            text = getLocalizedString(what) + step.errorText();
        }
        // The list is not coming: its tip no longer says it is being read.
        if (tag == kListTag && _messageTips)
            _messageTips->setString(getLocalizedString("ui_mail_list_unread").c_str());
        showAlert(text);
    }
    step.takeNews();
}

// Works like a cursor over the stored list: one row per tick, and past the end the call adds
// nothing. If the layout does not load, the count stays and the next tick tries the same mail
// again.
void MMail::addNextMailRow(float)
{
    const JsonBox::JsonArray mails = DatModule::sharedDatModule()->_mailList.arrayOrEmpty();
    if (m_nRowCount >= static_cast<int>(mails.size()) || !_mailsList)
        return;
    CCNode* row = loadCCBPanel("menu_message_item.ccbi", _mailsList, library(), nullptr);
    if (!row)
        return;
    // Set before fillMailRow, which copies the row's tag to the menu item.
    row->setTag(m_nRowCount);
    fillMailRow(row, mails[static_cast<size_t>(m_nRowCount)]);
    _mailsList->addItem(row);
    ++m_nRowCount;
}

void MMail::fillMailRow(CCNode* row, const JsonValue& mail)
{
    show(childOf(row, 1), mail["is_read"].intOrZero() == 0);
    setLabel(childOf(row, 2), rowTimeText(mail["reply_time"].wholeOrZero()));
    CCNode* area = childOf(row, 3);
    if (!area)
        return;
    const CCSize areaSize = area->getContentSize();
    CCLabelTTF* label = CCLabelTTF::create(mail["title"].stringOrEmpty().c_str(), "Helvetica", 20,
        CCSize(areaSize.width, 0), kCCTextAlignmentLeft);
    if (!label)
        return;
    label->setColor(ccc3(0, 0, 0));
    // The extra 10 is set before the item is made, since the item takes its size from the label,
    // and it counts into growth below. A text 54 high becomes 64; in a 40 high area growth is 24,
    // and the last argument is 19 because the menu hangs 5 lower.
    label->setContentSize(CCSize(label->getContentSize().width, label->getContentSize().height + 10));
    CCMenuItemLabel* item = CCMenuItemLabel::create(label, this, CC_MENU_HANDLER(MMail::onMailRowClicked));
    item->setAnchorPoint(ccp(0, 1));
    item->setPosition(ccp(0, areaSize.height));
    item->setTag(row->getTag());
    HGMenu* menu = HGMenu::create(item, nullptr);
    menu->setAnchorPoint(ccp(0, 1));
    menu->setPosition(ccp(0, areaSize.height - 5));
    menu->setContentSize(areaSize);
    menu->ignoreAnchorPointForPosition(false);
    area->addChild(menu, 1, 1);
    const float growth = label->getContentSize().height - areaSize.height;
    fitRowToText(row, area, growth, growth - 5);
}

void MMail::onMailRowClicked(CCObject* sender)
{
    CCNode* item = dynamic_cast<CCNode*>(sender);
    const JsonBox::JsonArray mails = DatModule::sharedDatModule()->_mailList.arrayOrEmpty();
    const int index = item ? item->getTag() : -1;
    // The parent is required as well, because the detail panel is added to it. The index is
    // checked against the list as it is now, not as it was when the row was built.
    if (index < 0 || index >= static_cast<int>(mails.size()) || !getParent())
        return;
    const JsonValue& mail = mails[static_cast<size_t>(index)];
    if (mail["is_read"].intOrZero() == 0) {
        // Up from the item through the menu and the area to the row, whose child 1 is the unread
        // mark.
        CCNode* row = item->getParent() && item->getParent()->getParent()
            ? item->getParent()->getParent()->getParent()
            : nullptr;
        show(childOf(row, 1), false);
        sendMailStatus(mail["mail_id"].stringOrEmpty());
    }
    registerPanelLoader(library(), "CMMailInfo");
    if (CCNode* info = loadCCBPanel("menu_options_mail_info.ccbi", this, library(), nullptr)) {
        centerPanel(info);
        // CMMailInfo reads its own tag on entering the scene and uses it as the index into
        // _mailList, so the index has to go in with addChild; set afterwards, it would come too
        // late.
        getParent()->addChild(info, kAlertTag, index);
    }
}

void MMail::onButtonCloseView(CCObject*)
{
    removeFromParentAndCleanup(true);
}
