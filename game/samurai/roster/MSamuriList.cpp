/*
 * Shows the player's samurai as rows of a sortable list and starts what can be done with a picked
 * one. nodeDidLoad lays out placeholder rows, onSceneEnter applies the guide flags and refreshes
 * them, and buildSamuraiCell fills a single row. The selection is not stored: it is the row whose
 * tag-11 highlight shows, and the button handlers read it back from there. Lock and commander
 * requests cover the list with a waiting overlay, which their reply handlers take off before they
 * bring data and marks up to date or show an error. Merge, sacrifice and advance replace the list
 * in its parent, while the detail hides it.
 */
#include "game/samurai/roster/MSamuriList.h"

#include <cstdlib>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/raising/MMerge.h"
#include "game/samurai/raising/MSamuriAdvanced.h"
#include "game/samurai/shared/SamuraiDetailHandOver.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/ui/actions/CCRemove.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

namespace {

// The list's own overlays (waiting, guide) and the panels that take turns
// with it in its parent share kListTag.

CCMenuItem* buttonIn(CCNode* cell, int menuTag)
{
    // The cell holds a menu under menuTag, and the menu holds its button under tag 1. A null cell,
    // a missing menu or a child of another type gives null, so callers have one result to test.
    CCNode* menu = cell ? cell->getChildByTag(menuTag) : nullptr;
    return dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(1) : nullptr);
}

// "loading.ccbi" with the list as owner, under the list's own tag.
void addWaitingOverlay(CCNode* list, int zOrder)
{
    registerPanelLoader(library(), "LoadingLayer");
    if (CCNode* overlay = loadCCBPanel("loading.ccbi", list, library(), nullptr))
        list->addChild(overlay, zOrder, MSamuriList::kListTag);
}

}  // namespace

MSamuriList::MSamuriList() : SortedListForm(kOrderKey, kAscendingKey)
{ }

// Saving here covers closing as well as being replaced by another panel, so no exit has to store
// the sort itself.
MSamuriList::~MSamuriList()
{
    saveOrder();
}

// Ties names in the layout to members and handlers, so a name changed on one side must change on
// the other. A member the layout does not fill keeps its null from the header, which is why the
// code tests these pointers before use.
PANEL_BINDINGS(MSamuriList, SortedListForm, PANEL_MEMBER(MSamuriList, m_pSamuriList),
    PANEL_MEMBER(MSamuriList, m_pButtonSetLeader), PANEL_MEMBER(MSamuriList, m_pNodeBottom),
    PANEL_MEMBER(MSamuriList, m_pNodeTutorial0), PANEL_MEMBER(MSamuriList, m_pNodeTutorial1),
    PANEL_MEMBER(MSamuriList, m_pLabelLock), PANEL_MEMBER(MSamuriList, m_pLabelSacrifice),
    PANEL_MEMBER(MSamuriList, m_pMenuItemSacrifice), PANEL_MEMBER(MSamuriList, m_pLabelAdvanced),
    PANEL_MEMBER(MSamuriList, m_pMenuItemAdvanced),
    PANEL_MENU(MSamuriList, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MSamuriList, "onButtonSamuriInfo", onButtonSamuriInfo),
    PANEL_MENU(MSamuriList, "onButtonSetLeader", onButtonSetLeader),
    PANEL_MENU(MSamuriList, "onButtonMerge", onButtonMerge),
    PANEL_MENU(MSamuriList, "onButtonSacrifice", onButtonSacrifice),
    PANEL_MENU(MSamuriList, "onButtonAdvanced", onButtonAdvanced),
    PANEL_MENU(MSamuriList, "onButtonOrderRare", onButtonOrderRare))

CCNode* MSamuriList::listPlace(CCNode* parent)
{
    return parent ? parent->getChildByTag(kListTag) : nullptr;
}

CCNode* MSamuriList::detailPlace(CCNode* parent)
{
    return parent ? parent->getChildByTag(kDetailTag) : nullptr;
}

// Looks among the list's own children, while listPlace and detailPlace look among the parent's.
// The same kListTag can therefore name an overlay here and a whole panel there.
CCNode* MSamuriList::overlay()
{
    return getChildByTag(kListTag);
}

MSamuriList* MSamuriList::create()
{
    return createPanelWithOwnInit<MSamuriList>();
}

// Lays out one row per entry of the player's "samuri" object; missing data counts as zero rows.
// The rows start as placeholders, with buildSamuraiCell handed over as the callback that fills
// them.
void MSamuriList::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    addPlaceholderRows("menu_samuri_list_item.ccbi", player()["samuri"].objectOrEmpty().size(),
        CC_CALLFUNCN_HANDLER(MSamuriList::buildSamuraiCell));
}

void MSamuriList::showGuideOverlay()
{
    CCNode* overlay = loadCCBPanel("menu_samuri_list_shadow1.ccbi", this, library(), nullptr);
    if (!overlay)
        return;
    addChild(overlay, 1, kListTag);
    nudgeForever(overlay->getChildByTag(0));
}

void MSamuriList::onSceneEnter()
{
    NUIForm::onSceneEnter();
    if (m_bGuideEquip)
        showGuideOverlay();
    // The troop guide forces its own order, which has to be set before refreshList below for the
    // rows to follow it. An overlay just added for the equip guide is removed first, so with both
    // flags set a single overlay remains.
    if (m_bGuideTroop) {
        m_ascending = false;
        m_order = 2;
        removeChildByTag(kListTag, true);
        showGuideOverlay();
    }
    refreshList();
    if (m_pLabelLock) {
        // The hint starts transparent, fades in for 0.5 seconds, holds for 10 and fades out for 1,
        // so CCRemove is reached after 11.5 seconds. The closing nullptr ends the action list.
        m_pLabelLock->setString(getLocalizedString("item_hint_142").c_str());
        m_pLabelLock->setOpacity(0);
        m_pLabelLock->runAction(CCSequence::create(CCFadeIn::create(0.5f), CCDelayTime::create(10.0f),
            CCFadeOut::create(1.0f), CCRemove::create(), nullptr));
    }
    // The second node shows during the merge guide, the first stays hidden. Both are nudged
    // regardless of visibility, so a node shown later needs no further setup.
    showNode(m_pNodeTutorial0, false);
    showNode(m_pNodeTutorial1, m_bGuideMerge);
    for (CCNode* node : {m_pNodeTutorial0, m_pNodeTutorial1})
        if (node)
            nudgeForever(node->getChildByTag(0));
    showNode(m_pMenuItemSacrifice, false);
    showNode(m_pLabelSacrifice, false);
    showNode(m_pLabelAdvanced, true);
    showNode(m_pMenuItemAdvanced, true);
}

// Replaces the contents of keys with the samurai in m_order; m_ascending plays no part in this
// step.
void MSamuriList::collectSamurai(std::vector<std::string>& keys) const
{
    keys = samuraiKeysInOrder(m_order);
}

void MSamuriList::buildSamuraiCell(CCNode* row)
{
    // Tags 11 and 18 are the pair that onSamuraiSelected also passes, and getSelectedRow looks for
    // 11. The three places must agree, or the selection can no longer be read back.
    CCNode* cell = buildRowCell(row, "menu_samuri_list_item.ccbi", {11, 18});
    if (!cell)
        return;
    const std::string key = rowKey(row);
    const JsonValue& samurai = samuraiOf(key);

    showNode(cell->getChildByTag(29), isInVassalPositions(key));
    // The lock mark needs exactly 1; a missing "is_locked" reads as 0 and hides it.
    showNode(cell->getChildByTag(27), samurai["is_locked"].intOrZero() == 1);
    showSamuraiCellFigures(cell, key);

    if (CCMenuItem* button = buttonIn(cell, 10))
        button->setHandler(this, CC_MENU_HANDLER(MSamuriList::onSamuraiSelected));
    if (CCMenuItem* lock = buttonIn(cell, 28))
        lock->setHandler(this, CC_MENU_HANDLER(MSamuriList::onLockPressed));
    // The cell being built may be the selected one, so the commander button is set again by the
    // same rule as in onSamuraiSelected. Mark 23 is what markLeaders gives to a formation member
    // who is not the leader.
    if (isShown(cell->getChildByTag(11)) && m_pButtonSetLeader)
        m_pButtonSetLeader->setEnabled(isShown(cell->getChildByTag(23)));
}

CCNode* MSamuriList::getSelectedRow() const
{
    return markedRow(11);
}

// Callers that need a selection test getSelectedRow as well and do not rely on the key to tell
// them.
std::string MSamuriList::getSelectedKey() const
{
    return rowKey(getSelectedRow());
}

// The climb has a fixed depth, so an extra node between button and cell in the layout would make
// it return the wrong one. A sender that is not a node, or a missing parent, gives null.
CCNode* MSamuriList::rowOfButton(CCObject* sender)
{
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCNode* menu = button ? button->getParent() : nullptr;
    CCNode* cell = menu ? menu->getParent() : nullptr;
    return cell ? cell->getParent() : nullptr;
}

void MSamuriList::onSamuraiSelected(CCObject* sender)
{
    CCNode* cell = selectCellOf(sender, {11, 18});
    if (!cell)
        return;
    // The commander comes from the formation, and is not the commander.
    if (m_pButtonSetLeader)
        m_pButtonSetLeader->setEnabled(isShown(cell->getChildByTag(23)));
}

// Acts on the row whose lock was tapped, which need not be the selected one.
void MSamuriList::onLockPressed(CCObject* sender)
{
    const std::string key = rowKey(rowOfButton(sender));
    const JsonValue name("samurai.samurai_locked");
    const JsonValue uuid(key);
    // Asks for the opposite of the stored state: 1 sends 0, while 0 or a missing value sends 1.
    // The local record stays as it is until onLockReply merges the answer.
    const JsonValue state(samuraiOf(key)["is_locked"].intOrZero() != 0 ? 0 : 1);
    NetModule* net = NetModule::create(this, 0);
    // The values go in by address and nullptr closes the list. Being locals of this method, they
    // still exist when send() is called.
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(MSamuriList::onLockReply), &name, &uuid, &state, nullptr);
    net->send();
    addWaitingOverlay(this, 1000);
}

void MSamuriList::onLockReply(NetModule*, JsonValue& reply)
{
    // Comes before the result is looked at, so the overlay goes on success and failure alike.
    removeChildByTag(kListTag, true);
    ReplyStep step(reply);
    if (step.succeeded()) {
        const JsonValue& changed = step.response()["base_data"]["samuri"];
        const JsonBox::JsonObject& members = changed.objectOrEmpty();
        // The reply is expected to name the changed samurai as the first member, and just that
        // row's mark is updated instead of rebuilding the list. A row without a cell is left
        // alone, since buildSamuraiCell sets the mark from the merged record when it is built. An
        // empty object skips the search but is still merged.
        if (!members.empty()) {
            const std::string first = members.begin()->first;
            CCArray* rows = m_pSamuriList ? m_pSamuriList->getContainer()->getChildren() : nullptr;
            for (unsigned int i = 0; rows && i < rows->count(); ++i) {
                CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(i));
                if (rowKey(row) != first)
                    continue;
                if (CCNode* cell = row->getChildByTag(kCellTag))
                    showNode(cell->getChildByTag(27), changed[first]["is_locked"].intOrZero() == 1);
                break;
            }
        }
        step.mergeBaseData();
    } else {
        const std::string text = step.errorText("item_hint_068");
        if (NUIAlert* alert = NUIAlert::createWithText(this, text.c_str(), "OK"))
            addChild(alert, 1, 1);
    }
    step.takeNews();
}

void MSamuriList::onButtonSetLeader(CCObject*)
{
    playClickSound();
    const std::string key = getSelectedKey();
    if (!getSelectedRow())
        return;
    NetModule* net = NetModule::create(this, 0);
    net->addRequest(this, NET_REPLY_HANDLER(MSamuriList::onSetCommanderReply), "samuraibase.set_commander",
        key.c_str(), nullptr);
    net->send();
    addWaitingOverlay(this, 1);
}

// Reads the leader from the player data, so that data must be current before this runs. Both marks
// are cleared first and at most one is set again: the leader gets 24 even when in the formation,
// other formation members get 23. The empty-key test keeps a row without a key from matching a
// missing leader.
void MSamuriList::markLeaders()
{
    const std::string leader = player()["corp"]["leader"].stringOrEmpty();
    CCArray* rows = m_pSamuriList ? m_pSamuriList->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; rows && i < rows->count(); ++i) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(i));
        CCNode* cell = row->getChildByTag(kCellTag);
        if (!cell)
            continue;
        const std::string key = rowKey(row);
        showNode(cell->getChildByTag(23), false);
        showNode(cell->getChildByTag(24), false);
        if (!key.empty() && key == leader)
            showNode(cell->getChildByTag(24), true);
        else if (isInFormation(key))
            showNode(cell->getChildByTag(23), true);
    }
}

void MSamuriList::onSetCommanderReply(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    if (step.succeeded()) {
        step.mergeBaseData();
        if (CCNode* row = getSelectedRow()) {
            // A commander from outside the formation takes the slot of the
            // one it replaces; the reply says nothing of the slots.
            const std::string key = rowKey(row);
            JsonValue& corp = DatModule::sharedDatModule()->_userDataServer["corp"];
            // Has to be read before "leader" is overwritten below, because the slot search looks
            // for the old commander. The cast selects the const lookup, so reading does not go
            // through the writable one.
            const std::string old = static_cast<const JsonValue&>(corp)["leader"].stringOrEmpty();
            // With "a" leading from slot "3", choosing "b" from outside the formation writes "b"
            // to slot "3" and then to "leader". If "b" already holds slot "5", the slots stay as
            // they are and just "leader" changes.
            if (!isInFormation(key)) {
                for (int slot = 1; slot <= kLineupPositions; ++slot) {
                    const std::string number = std::to_string(slot);
                    if (static_cast<const JsonValue&>(corp)[number].stringOrEmpty() == old) {
                        corp[number] = JsonValue(key);
                        break;
                    }
                }
            }
            corp["leader"] = JsonValue(key);
        }
        // Runs after the merge and the slot changes, since it draws the marks from that data.
        markLeaders();
    } else {
        const std::string text = step.errorText("item_hint_008");
        if (NUIAlert* alert =
                NUIAlert::createWithText(this, text.c_str(), getLocalizedString("globe_accpect").c_str()))
            addChild(alert, 1, 1);
    }
    // The alert above was added under tag 1, so this removal takes the waiting overlay and leaves
    // the alert standing.
    removeChildByTag(kListTag, true);
    step.takeNews();
}

void MSamuriList::onButtonCloseForm(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

// The list is hidden, not removed, so its rows and selection are still there when it is shown
// again. Without a selected row the detail opens with no samurai handed to it.
void MSamuriList::onButtonSamuriInfo(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    registerPanelLoader(library(), "MSamuriInfo");
    CCNode* panel = loadCCBPanel("menu_info.ccbi", parent, library(), nullptr);
    SamuraiDetailHandOver* detail = dynamic_cast<SamuraiDetailHandOver*>(panel);
    if (!detail)
        return;
    centerPanel(panel);
    // The guide moves on to the detail, which receives the flags next, so the list drops its own
    // overlay.
    if (m_bGuideEquip || m_bGuideTroop)
        removeChildByTag(kListTag, true);
    detail->setGuides(m_bGuideEquip, m_bGuideTroop);
    parent->addChild(panel, kDetailTag, kDetailTag);
    if (getSelectedRow())
        detail->showSamurai(getSelectedKey());
    setVisible(false);
}

// The key and the tutorial mode are handed over before the merge panel joins the parent. Removing
// the list comes last, because it can destroy this object and nothing may touch a member
// afterwards.
void MSamuriList::onButtonMerge(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent || !getSelectedRow())
        return;
    registerPanelLoader(library(), "MMerge");
    MMerge* merge = dynamic_cast<MMerge*>(loadCCBPanel("menu_merge.ccbi", parent, library(), nullptr));
    if (!merge)
        return;
    merge->setSamurai(getSelectedKey());
    if (m_bGuideMerge)
        merge->setTutorialMode(true);
    centerPanel(merge);
    parent->addChild(merge, kListTag, kListTag);
    removeFromParentAndCleanup(true);
}

// Unlike merge and advance, this opens without a selected row.
void MSamuriList::onButtonSacrifice(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    registerPanelLoader(library(), "MSacrifice");
    CCNode* sacrifice = loadCCBPanel("menu_sacrifice.ccbi", parent, library(), nullptr);
    if (!sacrifice)
        return;
    centerPanel(sacrifice);
    parent->addChild(sacrifice, kListTag, kListTag);
    removeFromParentAndCleanup(true);
}

void MSamuriList::onButtonAdvanced(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    const std::string key = getSelectedKey();
    if (!parent || !getSelectedRow())
        return;
    // Rarity 4 stops here with an alert, while 5 goes on. The alert hangs on the parent under
    // kDetailTag, so detailPlace finds it there while it shows.
    if (rarityOf(key) < 5) {
        if (NUIAlert* alert = NUIAlert::createWithText(this, getLocalizedString("sys_error500101").c_str(),
                getLocalizedString("globe_accpect").c_str()))
            parent->addChild(alert, kDetailTag, kDetailTag);
        return;
    }
    registerPanelLoader(library(), "MSamuriAdvanced");
    MSamuriAdvanced* advanced =
        dynamic_cast<MSamuriAdvanced*>(loadCCBPanel("menu_samuri_advanced.ccbi", parent, library(), nullptr));
    if (!advanced)
        return;
    centerPanel(advanced);
    advanced->setSamurai(key);
    parent->addChild(advanced, kListTag, kListTag);
    removeFromParentAndCleanup(true);
}

// The base class handles the order first; the merge guide then moves its pointer to the second
// node.
void MSamuriList::onButtonOrderRare(CCObject* sender)
{
    SortedListForm::onButtonOrderRare(sender);
    if (m_bGuideMerge) {
        showNode(m_pNodeTutorial0, false);
        showNode(m_pNodeTutorial1, true);
    }
}

CCNode* MSamuriList::cellOfRow(CCNode* row)
{
    return row ? row->getChildByTag(kCellTag) : nullptr;
}

// The accessors from here on use the same tags as buildSamuraiCell: 10 to select, 28 for the lock
// button and 27 for its mark. A tag changed in the layout must change in both places.
CCMenuItem* MSamuriList::selectButton(CCNode* cell)
{
    return buttonIn(cell, 10);
}

CCMenuItem* MSamuriList::lockButton(CCNode* cell)
{
    return buttonIn(cell, 28);
}

CCNode* MSamuriList::lockMark(CCNode* cell)
{
    return cell ? cell->getChildByTag(27) : nullptr;
}
