#include "game/social/mail/CMMailInfo.h"

#include "engine/base/CCPointExtension.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

PANEL_BINDINGS(CMMailInfo, PanelBinding, PANEL_MEMBER(CMMailInfo, _labelTitle),
    PANEL_MEMBER(CMMailInfo, _labelOK), PANEL_MEMBER(CMMailInfo, m_pVListMailInfo),
    PANEL_MENU(CMMailInfo, "onButtonOK", onButtonOK))

CMMailInfo* CMMailInfo::create()
{
    return createPanelWithLayerInit<CMMailInfo>();
}

void CMMailInfo::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (!m_pVListMailInfo)
        return;
    m_pVListMailInfo->setKnobImage(nullptr);
    m_pVListMailInfo->setClippingEnabled(true);
    m_pVListMailInfo->pagingEnabled = false;
}

void CMMailInfo::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // The mail box keeps its list while it is open; a tag outside it, or no
    // list at all, shows nothing.
    const JsonValue& mails = DatModule::sharedDatModule()->_mailList;
    const int tag = getTag();
    if (!m_pVListMailInfo || !mails.holdsArray() || tag < 0 ||
        tag >= static_cast<int>(mails.arrayOrEmpty().size()))
        return;
    const std::string reply = mails[static_cast<size_t>(tag)]["reply"].stringOrEmpty();
    CCLabelTTF* label = CCLabelTTF::create(
        reply.c_str(), "", 20, CCSize(m_pVListMailInfo->getContentSize().width, 0), kCCTextAlignmentLeft);
    if (!label)
        return;
    label->setColor(ccc3(0, 0, 0));
    label->setAnchorPoint(ccp(0, 0));
    HGListNode* holder = HGListNode::create();
    holder->setContentSize(label->getContentSize());
    holder->addChild(label);
    m_pVListMailInfo->addItem(holder);
    // A mail the server has not answered yet has no reply to show: the
    // detail says so instead of showing a blank page.
    showListEmptyNote(m_pVListMailInfo, reply.empty(), "ui_mail_no_reply", kListEmptyNoteOnLight);
}

void CMMailInfo::onButtonOK(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}
