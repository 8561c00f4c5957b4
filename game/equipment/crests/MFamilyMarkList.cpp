/*
 * Lists the player's crests in grouped rows and starts the actions on the selected one: detail,
 * worship and smelting. Loading the panel groups the crests into m_rows and adds one placeholder
 * per row, whose tag is the row's index; buildRow() fills a placeholder when its show callback
 * fires. The selection is not stored anywhere: selectedRow() finds it by looking for the visible
 * highlight, and the action buttons start from that placeholder's tag. Sort choice and direction
 * are read from the user defaults on construction and written back on destruction.
 */
#include "game/equipment/crests/MFamilyMarkList.h"

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/equipment/crests/FamilyMarkPanels.h"
#include "game/equipment/crests/FamilyMarkRecords.h"
#include "game/equipment/crests/MFamilyMarkInfo.h"
#include "game/equipment/crests/MFamilyMarkSmelt.h"
#include "game/equipment/shared/ItemRecords.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/ProgressBar.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using itemrecords::localized;
using itemrecords::player;
using JsonBox::JsonValue;
using namespace familymarkpanels;

namespace {

const char kMarkOrderKey[] = "familylist.order";
const char kMarkAscendingKey[] = "familylist.ascending";
const char kMarkRowFile[] = "menu_family_mark_list_item.ccbi";
// The loading overlay is removed as a child of this list, so its tag does not clash with the 1000
// by which MFamilyMarkInfo finds the list among its own siblings.
constexpr int kMarkListOverlayTag = 1000;

std::string inUse()
{
    return player()["use_family_mark"].stringOrEmpty();
}

// True when any crest grouped into the row is the one in use, not just the first. A row without
// keys gives false.
bool holdsCrestInUse(const JsonValue& row)
{
    const std::string key = inUse();
    for (const JsonValue& sid : row["sid"].arrayOrEmpty())
        if (sid.stringOrEmpty() == key)
            return true;
    return false;
}

}  // namespace

// On the first run, with nothing stored yet, the list starts descending and in the default order,
// which is m_order 1.
MFamilyMarkList::MFamilyMarkList()
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    m_ascending = defaults->getBoolForKey(kMarkAscendingKey, false);
    m_order = defaults->getIntegerForKey(kMarkOrderKey, 1);
}

// Changes of order are written only here, when the list is destroyed, and flush() then saves them
// at once.
MFamilyMarkList::~MFamilyMarkList()
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    defaults->setBoolForKey(kMarkAscendingKey, m_ascending);
    defaults->setIntegerForKey(kMarkOrderKey, m_order);
    defaults->flush();
}

PANEL_BINDINGS(MFamilyMarkList, PanelBinding, PANEL_MEMBER(MFamilyMarkList, m_pFamilyList),
    PANEL_MEMBER(MFamilyMarkList, m_pSpriteAscending), PANEL_MEMBER(MFamilyMarkList, m_pSpriteDescending),
    PANEL_MEMBER(MFamilyMarkList, m_pSpriteOrderLevel), PANEL_MEMBER(MFamilyMarkList, m_pSpriteOrderRare),
    PANEL_MEMBER(MFamilyMarkList, m_pSpriteOrderDefault), PANEL_MEMBER(MFamilyMarkList, m_pMenuItemInfo),
    PANEL_MEMBER(MFamilyMarkList, m_pMenuItemSmelt), PANEL_MEMBER(MFamilyMarkList, m_pMenuItemServe),
    PANEL_MEMBER(MFamilyMarkList, m_pLabelEffect),
    PANEL_MENU(MFamilyMarkList, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MFamilyMarkList, "onButtonMarkInfo", onButtonMarkInfo),
    PANEL_MENU(MFamilyMarkList, "onButtonServe", onButtonServe),
    PANEL_MENU(MFamilyMarkList, "onButtonSmelt", onButtonSmelt),
    PANEL_MENU(MFamilyMarkList, "onButtonAscending", onButtonAscending),
    PANEL_MENU(MFamilyMarkList, "onButtonDescending", onButtonDescending),
    PANEL_MENU(MFamilyMarkList, "onButtonOrderLevel", onButtonOrderLevel),
    PANEL_MENU(MFamilyMarkList, "onButtonOrderDefault", onButtonOrderDefault))

MFamilyMarkList* MFamilyMarkList::create()
{
    return createPanelWithOwnInit<MFamilyMarkList>();
}

void MFamilyMarkList::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (!m_pFamilyList)
        return;
    m_pFamilyList->setClippingEnabled(true);
    m_pFamilyList->setKnobImage(nullptr);
    // The rows are grouped once, at load. Placeholder tags are indexes into this result, so m_rows
    // must keep its order for as long as the placeholders exist.
    m_rows = groupFamilyMarks(player()["family"], inUse(), {}, true);
    // The sample cell only supplies the size for the placeholders. If it cannot be loaded, the
    // list stays empty.
    CCNode* sample = loadCCBPanel(kMarkRowFile, m_pFamilyList, library(), nullptr);
    if (!sample)
        return;
    const CCSize size = sample->getContentSize();
    sample->cleanup();
    for (size_t i = 0; i < m_rows.arrayOrEmpty().size(); ++i) {
        HGListNode* placeholder = HGListNode::create();
        placeholder->setContentSize(size);
        placeholder->setShowCallback(this, CC_CALLFUNCN_HANDLER(MFamilyMarkList::buildRow));
        placeholder->setTag(static_cast<int>(i));
        m_pFamilyList->addItem(placeholder);
    }
}

void MFamilyMarkList::onSceneEnter()
{
    NUIForm::onSceneEnter();
    refreshOrderIndicators();
    showEffectText();
}

void MFamilyMarkList::onSceneExit()
{
    NUIForm::onSceneExit();
    // Leaving by any route ends up here, so the compose panel returns after a plain close as well
    // as after a successful worship.
    if (openedByCompose(this))
        reopenCompose(getParent());
}

// Shows which direction and order are active; m_order 0 is by level and 1 the default. It also
// switches off the info and serve buttons, which come back when a row is tapped or when buildRow()
// highlights one.
void MFamilyMarkList::refreshOrderIndicators()
{
    showNode(m_pSpriteAscending, m_ascending);
    showNode(m_pSpriteDescending, !m_ascending);
    showNode(m_pSpriteOrderLevel, m_order == 0);
    showNode(m_pSpriteOrderDefault, m_order == 1);
    enable(m_pMenuItemInfo, false);
    enable(m_pMenuItemServe, false);
}

// Describes what the crest in use currently gives. The level's description is always part of the
// text, while the skills depend on the samurai flags.
void MFamilyMarkList::showEffectText()
{
    const std::string key = inUse();
    if (key.empty()) {
        setLabel(m_pLabelEffect, "");
        return;
    }
    const JsonValue& record = player()["family"][key];
    const std::string kind = record["family_mark_id"].stringOrEmpty();
    bool has1 = false, has2 = false, has3 = false;
    checkFamilyMarkSamurai(kind, has1, has2, has3);
    std::string description, skill1Name, skill1Desc, skill2Name, skill2Desc;
    getFamilyMarkLevelInfo(
        kind, record["level"].intOrZero(), description, skill1Name, skill1Desc, skill2Name, skill2Desc);
    std::string text = description;
    // The first samurai alone unlocks skill 1, but skill 2 needs the second and the third
    // together. With the first and second present and the third missing, the text is the
    // description plus skill 1.
    if (has1)
        text += "\n" + skill1Desc;
    if (has2 && has3)
        text += "\n" + skill2Desc;
    if (!m_pLabelEffect)
        return;
    // The label is made transparent before the new text is set, so the text appears only through
    // the fade of 0.2 seconds.
    m_pLabelEffect->setOpacity(0);
    m_pLabelEffect->setString(text.c_str());
    m_pLabelEffect->runAction(CCFadeIn::create(0.2f));
}

// A row that already contains the crest in use is not offered for worship.
void MFamilyMarkList::offerServeFor(const JsonValue& row)
{
    enable(m_pMenuItemServe, !holdsCrestInUse(row));
}

void MFamilyMarkList::buildRow(CCNode* placeholder)
{
    if (!placeholder)
        return;
    // The old cell is removed first, so building the same placeholder again replaces its content
    // and does not stack a second cell on top.
    placeholder->removeAllChildrenWithCleanup(true);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
    const JsonValue row = rowAt(placeholder->getTag());
    CCNode* cell = loadCCBPanel(kMarkRowFile, m_pFamilyList, library(), nullptr);
    if (!cell)
        return;
    // Tag 0 matters: selectedRow() and onRowTapped() look the cell up under it.
    placeholder->addChild(cell, 0, 0);
    // With no highlight visible, the row being built becomes the selection, so the first one built
    // is preselected. The same happens when the highlighted row is rebuilt, because its highlight
    // went away with the old cell.
    if (!selectedRow()) {
        showNode(cell->getChildByTag(1), true);
        enable(m_pMenuItemInfo, true);
        offerServeFor(row);
    }
    const std::string kind = row["family_mark_id"].stringOrEmpty();
    const int level = row["level"].intOrZero();
    const JsonValue& kindOfRow = kindRow(kind);
    std::string description, skill1Name, skill1Desc, skill2Name, skill2Desc;
    getFamilyMarkLevelInfo(kind, level, description, skill1Name, skill1Desc, skill2Name, skill2Desc);
    setLabel(cell->getChildByTag(4), localized(kindOfRow, "name"));
    setLabel(cell->getChildByTag(5), localized(kindOfRow, "name1"));
    setLabel(cell->getChildByTag(10), skill2Name);
    setLabel(cell->getChildByTag(11), skill2Desc);
    for (int tag : {4, 5, 10, 11})
        showNode(cell->getChildByTag(tag), true);
    // The number of keys in sid is the number of crests this row stands for, so a row with three
    // keys shows 3.
    setLabel(cell->getChildByTag(21), std::to_string(row["sid"].arrayOrEmpty().size()));
    setLabel(cell->getChildByTag(9), std::to_string(level));
    ProgressBar::putInto(cell->getChildByTag(8), cell->getChildByTag(6),
        familyMarkProgressPercent(level, row["exp"].intOrZero()));
    showPicture(cell->getChildByTag(2), getFamilyMarkImage(kind, level));
    // The second test is needed because a row without a key and a player without a crest in use
    // both read as empty strings and would match.
    showNode(cell->getChildByTag(20), row["sid"][0].stringOrEmpty() == inUse() && !inUse().empty());
    CCNode* menu = cell->getChildByTag(0);
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(0) : nullptr))
        button->setHandler(this, CC_MENU_HANDLER(MFamilyMarkList::onRowTapped));
}

// Returns the first placeholder whose highlight is visible, or null. Placeholders without a cell
// are passed over, so a row that has not been built cannot be the selection.
CCNode* MFamilyMarkList::selectedRow() const
{
    CCArray* placeholders = m_pFamilyList ? m_pFamilyList->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; placeholders && i < placeholders->count(); ++i) {
        CCNode* placeholder = static_cast<CCNode*>(placeholders->objectAtIndex(i));
        CCNode* cell = placeholder->getChildByTag(0);
        CCNode* highlight = cell ? cell->getChildByTag(1) : nullptr;
        if (highlight && highlight->isVisible())
            return placeholder;
    }
    return nullptr;
}

void MFamilyMarkList::onRowTapped(CCObject* sender)
{
    CCArray* placeholders = m_pFamilyList ? m_pFamilyList->getContainer()->getChildren() : nullptr;
    // Clearing every highlight first keeps at most one row selected, which selectedRow() relies
    // on, as it stops at the first match.
    for (unsigned int i = 0; placeholders && i < placeholders->count(); ++i) {
        CCNode* cell = static_cast<CCNode*>(placeholders->objectAtIndex(i))->getChildByTag(0);
        showNode(cell ? cell->getChildByTag(1) : nullptr, false);
    }
    CCNode* button = dynamic_cast<CCNode*>(sender);
    // The climb mirrors the layout used in buildRow(): the button sits in the menu, the menu in
    // the cell and the cell in the placeholder, whose tag gives the row.
    CCNode* cell = button && button->getParent() ? button->getParent()->getParent() : nullptr;
    CCNode* placeholder = cell ? cell->getParent() : nullptr;
    if (!placeholder)
        return;
    showNode(cell->getChildByTag(1), true);
    offerServeFor(rowAt(placeholder->getTag()));
    enable(m_pMenuItemInfo, true);
}

void MFamilyMarkList::onButtonCloseForm(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

// Opens the detail beside the list and not inside it, because MFamilyMarkInfo looks for the list
// under its own parent.
void MFamilyMarkList::onButtonMarkInfo(CCObject*)
{
    playClickSound();
    CCNode* placeholder = selectedRow();
    CCNode* parent = getParent();
    if (!placeholder || !parent)
        return;
    registerPanelLoader(library(), "MFamilyMarkInfo");
    MFamilyMarkInfo* info = dynamic_cast<MFamilyMarkInfo*>(
        loadCCBPanel("menu_family_mark_info.ccbi", parent, library(), nullptr));
    if (!info)
        return;
    centerPanel(info);
    parent->addChild(info, 1001, 1001);
    // The placeholder's tag is the index into the same m_rows, so the detail starts at the
    // selected row and can step through the others.
    info->setRows(m_rows, placeholder->getTag());
    // The list is only hidden, not removed. MFamilyMarkInfo makes it visible again when it closes.
    setVisible(false);
}

void MFamilyMarkList::onButtonServe(CCObject*)
{
    playClickSound();
    CCNode* placeholder = selectedRow();
    if (!placeholder)
        return;
    // A row may group several crests; the first key is the one sent to be worshipped.
    const std::string key = rowAt(placeholder->getTag())["sid"][0].stringOrEmpty();
    NetModule* net = NetModule::create(this, 0);
    net->addRequest(this, NET_REPLY_HANDLER(MFamilyMarkList::onWorshipReply), "family.family_mark_worship",
        key.c_str(), nullptr);
    net->send();
    // The overlay stays until onWorshipReply() removes it by this tag, on success as well as on
    // failure.
    showLoadingOverlay(this, this, 1, false, kMarkListOverlayTag);
}

void MFamilyMarkList::onWorshipReply(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    retain();  // a worship closes the list before the reply's tail
    if (step.succeeded()) {
        // The reply's data is merged before the list is removed, because the removal runs
        // onSceneExit(), which may already reopen the compose panel.
        step.mergeBaseData();
        removeChildByTag(kMarkListOverlayTag, true);
        removeFromParentAndCleanup(true);
    } else {
        // After a failure the list stays open with its selection, and only the overlay goes.
        step.showError(this, ReplyStep::kDefaultErrorKey, 1, 1, this);
        removeChildByTag(kMarkListOverlayTag, true);
    }
    step.takeNews();
    // This may drop the last reference and destroy the list, so nothing may touch a member after
    // it.
    release();
}

void MFamilyMarkList::onButtonSmelt(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    // The alert appears only if the player has neither pieces nor crests; having either one skips
    // it.
    if (player()["family_piece"].objectOrEmpty().empty() && player()["family"].objectOrEmpty().empty()) {
        showAcceptAlert(parent, this, getLocalizedString("family_title002"), 1001, 1001);
        return;
    }
    CCNode* placeholder = selectedRow();
    if (!placeholder)
        return;
    const std::string key = rowAt(placeholder->getTag())["sid"][0].stringOrEmpty();
    registerPanelLoader(library(), "MFamilyMarkSmelt");
    MFamilyMarkSmelt* smelt = dynamic_cast<MFamilyMarkSmelt*>(
        loadCCBPanel("menu_familymark_smelting.ccbi", parent, library(), nullptr));
    if (!smelt)
        return;
    // The key is set before addChild(), so the smelting panel already knows its crest when it
    // enters the scene.
    smelt->setMarkKey(key);
    centerPanel(smelt);
    parent->addChild(smelt, 1001, 1001);
    // The user object is cleared before the removal, since the removal runs onSceneExit() and with
    // it the openedByCompose() test.
    setUserObject(nullptr);
    // The extra reference keeps the list alive through its own removal, as the parent's reference
    // may be the last one.
    retain();
    removeFromParentAndCleanup(true);
    release();
}

void MFamilyMarkList::onButtonAscending(CCObject*)
{
    // Choosing the direction already active changes nothing. Going on would call
    // refreshOrderIndicators(), which switches off the info and serve buttons even though a row is
    // still selected.
    if (m_ascending)
        return;
    m_ascending = true;
    refreshOrderIndicators();
}

void MFamilyMarkList::onButtonDescending(CCObject*)
{
    if (!m_ascending)
        return;
    m_ascending = false;
    refreshOrderIndicators();
}

void MFamilyMarkList::onButtonOrderLevel(CCObject*)
{
    // The same early return as for the direction: a repeated choice leaves the buttons of the
    // selected row enabled.
    if (m_order == 0)
        return;
    m_order = 0;
    refreshOrderIndicators();
}

void MFamilyMarkList::onButtonOrderDefault(CCObject*)
{
    if (m_order == 1)
        return;
    m_order = 1;
    refreshOrderIndicators();
}
