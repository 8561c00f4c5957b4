// The samurai detail's equipment tab: the items he wears in their slots and
// the bag's items beside them, an item dragged on or off him, and the
// forge and the equipment panel it leads to.
#include "game/samurai/roster/MSamuriInfo.h"

#include <cstdlib>
#include <cstring>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/ItemIcons.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/raising/MMerge.h"
#include "game/samurai/roster/MSamuriList.h"
#include "game/samurai/shared/SamuraiPanels.h"
#include "game/samurai/vassals/MVassalList.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/links/FlowLink.h"
#include "game/ui/links/ShopLink.h"
#include "game/ui/links/TrooperLink.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGHList.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGUILayer.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

namespace {

// Kept apart from kOverlayTag because the guide and the waiting overlay can be up together:
// onEquipReply removes the waiting one by tag and must leave the guide.
constexpr int kEquipGuideTag = 129;

// Whether any of the player's samurai wears item `uuid`.
bool isWorn(const std::string& uuid)
{
    // Looks through every samurai the player has, not just the one shown, so an item worn by
    // somebody else is locked in the bag too. Slots are stored under the text keys "1" to kSlots.
    // The cost is one pass per item: 40 samurai with 5 slots make up to 200 comparisons for each
    // bag cell.
    for (const auto& samurai : player()["samuri"].objectOrEmpty())
        for (int slot = 1; slot <= kSlots; ++slot)
            if (samurai.second["arm"][std::to_string(slot)].stringOrEmpty() == uuid)
                return true;
    return false;
}

const JsonValue& itemRowOf(const std::string& uuid)
{
    // Two steps: the uuid names one item the player owns, and its iid names the base row shared by
    // items of that kind.
    return rowOf(itemRows(), player()["item"][uuid]["iid"].stringOrEmpty());
}

// The droppable of a list cell: the cell's tag-3 menu's tag-4 child.
HGDroppableMenuItemImage* cellDroppable(CCNode* cell)
{
    // A null cell, menu or child comes out as null, since a dynamic_cast of a null pointer yields
    // null. Callers need only test the result.
    CCNode* menu = cell ? cell->getChildByTag(3) : nullptr;
    return dynamic_cast<HGDroppableMenuItemImage*>(menu ? menu->getChildByTag(4) : nullptr);
}

// The droppable of a slot node: its tag-3 menu's tag-1 child.
HGDroppableMenuItemImage* slotDroppable(CCNode* slot)
{
    CCNode* menu = slot ? slot->getChildByTag(3) : nullptr;
    return dynamic_cast<HGDroppableMenuItemImage*>(menu ? menu->getChildByTag(1) : nullptr);
}

// An owned icon of `uuid` for dragging, placed at the middle of `size`.
CCSprite* draggableIcon(const std::string& uuid, const CCSize& size)
{
    CCSprite* icon = createOwnedItemIcon(uuid);
    if (!icon)
        return nullptr;
    // The uuid travels with the icon: the drop and change handlers receive only the node and read
    // the item from it through userText.
    icon->setUserObject(CCString::create(uuid));
    icon->setPosition(ccp(size.width / 2, size.height / 2));
    return icon;
}

}  // namespace

// --- The equipment tab ---

void MSamuriInfo::buildEquipment()
{
    // Builds the bag's cells and the slot strip from nothing, then leaves filling the slots to
    // refreshEquipment. Items that reach the bag later get a cell only when this runs again.
    if (!m_pVListEquiments || !m_pHListEquip)
        return;
    m_pVListEquiments->removeAllItems();
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
    CCNode* row = nullptr;
    int n = 0;
    for (const auto& item : player()["item"].objectOrEmpty()) {
        const std::string& uuid = item.first;
        const JsonValue& base = rowOf(itemRows(), item.second["iid"].stringOrEmpty());
        const std::string type = base["type"].stringOrEmpty();
        // Other types take no cell and do not advance n, so the grid has no gaps.
        if (type != "1" && type != "20")
            continue;
        // Three cells make a row, and n counts the items placed so far. The fourth item has n = 3,
        // so it opens a second row and takes its cell 0. After four items in total, n % 3 is 1,
        // and the loop below hides cells 1 and 2 of that row.
        if (n % 3 == 0) {
            row = loadCCBPanel("menu_info_item.ccbi", this, library(), nullptr);
            if (!row)
                return;
            m_pVListEquiments->addItem(row);
        }
        CCNode* cell = row->getChildByTag(n % 3);
        ++n;
        HGDroppableMenuItemImage* droppable = cellDroppable(cell);
        if (!droppable)
            continue;
        setLabel(cell->getChildByTag(1), localized(base, "name"));
        setLabel(cell->getChildByTag(2), "Lv." + std::to_string(item.second["lv"].intOrZero()));
        if (CCSprite* icon = createOwnedItemIcon(uuid))
            droppable->setNormalImage(icon);
        // A second sprite is made for dragging because a node can have only one parent, and the
        // first one already serves as the cell's picture.
        droppable->setDraggable(draggableIcon(uuid, droppable->getContentSize()));
        // Bag cells accept drops as the unload target does, so dragging a worn item from its slot
        // onto the list takes it off.
        droppable->setAcceptCallback(this, HG_DROP_ACCEPT_HANDLER(MSamuriInfo::onUnloadDrop));
        // refreshEquipment and onItemTapped later learn from this which item the cell holds.
        droppable->setUserObject(CCString::create(uuid));
        droppable->setHandler(this, CC_MENU_HANDLER(MSamuriInfo::onItemTapped));
        // A worn item cannot be dragged and shows the cell's tag-5 mark.
        if (isWorn(uuid)) {
            droppable->setDraggable(nullptr);
            showNode(cell->getChildByTag(5), true);
        }
        // Set last, so that the setDraggable calls above find no callback and open no item box
        // while the list is being built.
        droppable->setChangeCallback(this, HG_DROP_CHANGE_HANDLER(MSamuriInfo::onDraggableChanged));
    }
    // Cells past the last item stay empty.
    for (int rest = n % 3; row && rest != 0 && rest < 3; ++rest)
        showNode(row->getChildByTag(rest), false);

    // The slot frames are fetched by name below, so their sheet has to be in the cache first.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/samuri.plist");
    m_pHListEquip->removeAllItems();
    for (int i = 0; i < kSlots; ++i) {
        CCNode* slot = loadCCBPanel("menu_info_equip_item.ccbi", this, library(), nullptr);
        if (!slot)
            return;
        // Tags count from 0 while the player's data counts slots from 1: tag 2 is arm "3".
        // slotDroppableAt finds the slots by this tag.
        slot->setTag(i);
        if (HGDroppableMenuItemImage* droppable = slotDroppable(slot)) {
            droppable->setHandler(this, CC_MENU_HANDLER(MSamuriInfo::onItemTapped));
            droppable->setAcceptCallback(this, HG_DROP_ACCEPT_HANDLER(MSamuriInfo::onEquipDrop));
            droppable->setChangeCallback(this, HG_DROP_CHANGE_HANDLER(MSamuriInfo::onDraggableChanged));
        }
        setFrame(slot->getChildByTag(1), frameNamed(kSlotFrames[i]));
        m_pHListEquip->addItem(slot);
    }
    scheduleTimerOnce(CC_TIMER_HANDLER(MSamuriInfo::refreshEquipmentLater), 0);
}

void MSamuriInfo::showPlayerData()
{
    // An empty key means that no samurai has been shown yet, so there is nothing to redraw.
    if (m_strSamuraiKey.empty())
        return;
    refreshEquipment();
    showSamurai(m_strSamuraiKey);
}

void MSamuriInfo::refreshEquipmentLater(float)
{
    // Adapter for the timer's signature; the elapsed time is of no use here.
    refreshEquipment();
}

// Brings the existing cells and slots in line with the player's data without rebuilding them. It
// can be repeated freely, as each pass resets a cell or slot before setting it.
void MSamuriInfo::refreshEquipment()
{
    if (!m_pVListEquiments || !m_pHListEquip)
        return;
    // setDraggable can report back through onDraggableChanged, which would open the item box for
    // icon after icon. The flag silences it, so a new early return below must clear the flag as
    // well.
    m_bRefreshingEquip = true;
    CCArray* rows = m_pVListEquiments->getContainer()->getChildren();
    for (unsigned int r = 0; rows && r < rows->count(); ++r) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(r));
        for (int c = 0; c < 3; ++c) {
            CCNode* cell = row->getChildByTag(c);
            HGDroppableMenuItemImage* droppable = cellDroppable(cell);
            const std::string uuid = userText(droppable);
            // Cells left over in the last row carry no uuid and are passed over.
            if (uuid.empty())
                continue;
            // Each item is first made free and then locked again if worn, so one that was just
            // taken off becomes draggable once more.
            droppable->setDraggable(draggableIcon(uuid, droppable->getContentSize()));
            droppable->setEnabled(true);
            showNode(cell->getChildByTag(5), false);
            if (isWorn(uuid)) {
                droppable->setDraggable(nullptr);
                showNode(cell->getChildByTag(5), true);
            }
        }
    }
    // Emptied before filling, or a slot whose item was taken off would go on showing it.
    for (int i = 0; i < kSlots; ++i)
        if (HGDroppableMenuItemImage* droppable = slotDroppableAt(i))
            droppable->setDraggable(nullptr);
    const JsonValue& arm = player()["samuri"][m_strSamuraiKey]["arm"];
    for (int i = 1; i <= kSlots; ++i) {
        const std::string uuid = arm[std::to_string(i)].stringOrEmpty();
        // Both a missing entry and the text "0" stand for an empty slot.
        if (uuid.empty() || uuid == "0")
            continue;
        // The data's slot number is one above the strip's index: arm "3" fills slot 2.
        if (HGDroppableMenuItemImage* droppable = slotDroppableAt(i - 1))
            droppable->setDraggable(draggableIcon(uuid, droppable->getContentSize()));
    }
    m_bRefreshingEquip = false;
}

HGDroppableMenuItemImage* MSamuriInfo::slotDroppableAt(int index) const
{
    // The strip's container holds the slots under their 0-based tags; an unbuilt strip or an
    // unknown index gives null.
    CCNode* slots = m_pHListEquip ? m_pHListEquip->getContainer() : nullptr;
    return slotDroppable(slots ? slots->getChildByTag(index) : nullptr);
}

std::vector<HGDroppableMenuItemImage*> MSamuriInfo::itemDroppables() const
{
    std::vector<HGDroppableMenuItemImage*> found;
    CCArray* rows = m_pVListEquiments ? m_pVListEquiments->getContainer()->getChildren() : nullptr;
    for (unsigned int r = 0; rows && r < rows->count(); ++r)
        for (int c = 0; c < 3; ++c)
            if (HGDroppableMenuItemImage* droppable =
                    cellDroppable(static_cast<CCNode*>(rows->objectAtIndex(r))->getChildByTag(c)))
                found.push_back(droppable);
    return found;
}

// Finds out by pointer comparison whether a droppable is one of the strip's slots. The index is
// written only on a match, and callers that do not need it pass null.
bool MSamuriInfo::isSlot(CCNode* droppable, int* slot) const
{
    for (int i = 0; m_pHListEquip && i < kSlots; ++i)
        if (droppable && slotDroppableAt(i) == droppable) {
            if (slot)
                *slot = i;
            return true;
        }
    return false;
}

void MSamuriInfo::onItemTapped(CCObject* sender)
{
    int slot = -1;
    if (isSlot(dynamic_cast<CCNode*>(sender), &slot)) {
        // Slot droppables carry no uuid, so the item is read from the player's data: a tap on slot
        // 2 looks up arm "3". An empty slot does nothing.
        const std::string uuid =
            player()["samuri"][m_strSamuraiKey]["arm"][std::to_string(slot + 1)].stringOrEmpty();
        if (!uuid.empty() && uuid != "0")
            showItemInfo(uuid);
        return;
    }
    const std::string uuid = userText(sender);
    if (!uuid.empty())
        showItemInfo(uuid);
}

void MSamuriInfo::onDraggableChanged(HGDroppableMenuItemImage*, CCNode* node)
{
    // Changes made by refreshEquipment itself are not the player's doing and must not open the
    // item box.
    if (m_bRefreshingEquip)
        return;
    const std::string uuid = userText(node);
    if (!uuid.empty())
        showItemInfo(uuid);
}

void MSamuriInfo::addWaitingOverlay()
{
    showLoadingOverlay(this, this, 1, false, kOverlayTag);
}

// Asks the server to dress the samurai with the dropped item. It returns false even then: the
// icons are moved by refreshEquipment once the reply has been merged, so a refused request leaves
// nothing to undo.
bool MSamuriInfo::onEquipDrop(HGDroppableMenuItemImage* source, CCNode* node, HGDroppableMenuItemImage*)
{
    const std::string uuid = userText(node);
    // An item dragged from one slot to another is turned away; only an icon from the bag that
    // carries a uuid goes on.
    if (isSlot(source, nullptr) || uuid.empty())
        return false;
    const JsonValue& base = itemRowOf(uuid);
    // The item's own subtype goes into the request, not the slot it was dropped on, so dropping it
    // on another slot makes no difference.
    const std::string subtype = base["equip"]["subtype"].stringOrEmpty();
    NetModule* net = NetModule::create(this, 0);
    // The texts are a variable argument list that ends at the nullptr, which must stay last.
    net->addRequest(this, NET_REPLY_HANDLER(MSamuriInfo::onEquipReply), "samurai.samurai_equip",
        m_strSamuraiKey.c_str(), subtype.c_str(), uuid.c_str(), nullptr);
    // The guide's progress is queued on the same NetModule, so both requests have to be added
    // before the single send below.
    if (m_bGuideEquip) {
        const JsonValue name("tutorial.save_progress");
        JsonValue progress;
        progress["tutorial"] = JsonValue(5);
        net->addRequestWithValues(
            this, NET_REPLY_HANDLER(MSamuriInfo::onTutorialSaveReply), &name, &progress, nullptr);
        removeChildByTag(kEquipGuideTag, true);
        if (CCNode* guide = loadCCBPanel("menu_equipment_shadow2.ccbi", this, library(), nullptr)) {
            addChild(guide, 1, kEquipGuideTag);
            // The next guide picture stays hidden for one second before it appears.
            guide->setVisible(false);
            guide->runAction(CCSequence::createWithTwoActions(CCDelayTime::create(1.0f), CCShow::create()));
            nudgeForever(guide->getChildByTag(0));
        }
    }
    net->send();
    addWaitingOverlay();
    return false;
}

bool MSamuriInfo::onUnloadDrop(HGDroppableMenuItemImage* source, CCNode*, HGDroppableMenuItemImage*)
{
    int slot = -1;
    // Only a drag that began at a slot counts, so moving one bag item onto another sends nothing.
    // The tab must also be the visible one.
    if (!m_pNodeEquiments || !m_pNodeEquiments->isVisible() || !isSlot(source, &slot))
        return false;
    // The request takes the 1-based number: the strip's first slot, index 0, is sent as "1".
    const std::string number = std::to_string(slot + 1);
    NetModule* net = NetModule::create(this, 0);
    net->addRequest(this, NET_REPLY_HANDLER(MSamuriInfo::onEquipReply), "samurai.samurai_unload",
        m_strSamuraiKey.c_str(), number.c_str(), nullptr);
    net->send();
    addWaitingOverlay();
    return false;
}

void MSamuriInfo::onButtonUnload(CCObject*)
{
    playClickSound();
    if (!m_pNodeEquiments || !m_pNodeEquiments->isVisible())
        return;
    const JsonValue& arm = player()["samuri"][m_strSamuraiKey]["arm"];
    // Searches only the shown samurai for the item last shown. If none has been picked, or it lies
    // in the bag or is worn by another, the loop finds nothing and the alert below asks for a
    // choice.
    for (int slot = 1; !m_strItemKey.empty() && slot <= kSlots; ++slot) {
        if (arm[std::to_string(slot)].stringOrEmpty() != m_strItemKey)
            continue;
        const std::string number = std::to_string(slot);
        NetModule* net = NetModule::create(this, 0);
        net->addRequest(this, NET_REPLY_HANDLER(MSamuriInfo::onEquipReply), "samurai.samurai_unload",
            m_strSamuraiKey.c_str(), number.c_str(), nullptr);
        net->send();
        addWaitingOverlay();
        return;
    }
    showAcceptAlert(this, this, getLocalizedString("equip_unload_pick"), 1, 1);
}

void MSamuriInfo::onEquipReply(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    if (step.succeeded()) {
        // The merge must come first, because refreshEquipment and showSamurai both read the
        // player's data and would otherwise redraw the old equipment.
        step.mergeBaseData();
        refreshEquipment();
        removeChildByTag(kOverlayTag, true);
        showSamurai(m_strSamuraiKey);
    } else {
        step.showError(this);
        // The waiting overlay goes on failure as well as on success, or it would stay over the
        // panel.
        removeChildByTag(kOverlayTag, true);
    }
    step.takeNews();
}

void MSamuriInfo::onTutorialSaveReply(NetModule*, JsonValue& reply)
{
    ReplyStep step(reply);
    if (step.succeeded()) {
        JsonValue progress;
        // The progress kept locally is taken from the request that was sent, not from the reply.
        // The waiting overlay is left to onEquipReply.
        progress["tutorial"] = step.request()[1];
        DatModule::mergeJson(DatModule::sharedDatModule()->_userDataServer, progress);
        step.mergeBaseData();
    } else {
        JsonValue refusal = step.response();
        const std::string text = NetModule::getErrorText(refusal, "操作失敗");
        if (NUIAlert* alert = NUIAlert::createWithText(this, text.c_str(), "OK"))
            addChild(alert, 1, 1);
    }
    step.takeNews();
}

void MSamuriInfo::showItemInfo(const std::string& uuid)
{
    // Remembered beyond the box itself: onButtonUnload and onButtonProduce act on the item last
    // shown here.
    m_strItemKey = uuid;
    // The icon is created only when there is a sprite to receive it; otherwise null is passed.
    showEquipmentBox({m_pNodeCurrEquipProp, m_pLabelCurrEquipName, m_pLabelCurrEquipLv, m_pLabelCurrEquipProp,
                         m_pLabelCurrEvolutionProp, m_pLabelCurrEquipDesc, m_pSpriteCurrEquipIcon},
        itemLook(player()["item"][uuid]), m_pSpriteCurrEquipIcon ? createOwnedItemIcon(uuid) : nullptr);
}

void MSamuriInfo::onButtonEquipments(CCObject*)
{
    playClickSound();
    showNode(m_pNodeEquiments, true);
    showNode(m_pNodeTrooper, false);
    showNode(m_pNodeInfo, false);
    enable(m_pButtonTrooper, true);
    enable(m_pButtonInfo, true);
    enable(m_pButtonEquipments, false);
    // Merge gives way to produce on this tab; onButtonInfo and onButtonTrooper turn it round
    // again.
    showNode(m_pButtonMerge, false);
    enable(m_pButtonMerge, false);
    showNode(m_pLabelMerge, false);
    showNode(m_pButtonProduce, true);
    enable(m_pButtonProduce, true);
    showNode(m_pLabelProduce, true);
    if (m_bGuideEquip) {
        // The guide moves on from the info tab's picture to one with its own tag, which
        // onEquipDrop removes after the first item is dropped.
        removeChildByTag(kOverlayTag, true);
        showOverlay("menu_equipment_shadow.ccbi", kEquipGuideTag, true);
    }
}

void MSamuriInfo::onButtonProduce(CCObject*)
{
    playClickSound();
    CCNode* parent = getParent();
    // The remembered key can outlive its item, so the player's data is asked whether it still
    // exists.
    if (!parent || m_strItemKey.empty() || player()["item"][m_strItemKey].holdsNull())
        return;
    const std::string type = itemRowOf(m_strItemKey)["type"].stringOrEmpty();
    // Type "1" opens the forge and type "20" the horse list; for other types the button does
    // nothing more.
    if (type == "1") {
        registerPanelLoader(library(), "MProduce");
        CCNode* forging = loadCCBPanel("menu_produce.ccbi", parent, library(), nullptr);
        if (!forging)
            return;
        centerPanel(forging);
        EquipmentLinks::get().setProduceItem(forging, m_strItemKey);
        // The forge takes over kListTag, so the list under that tag is removed before the forge is
        // added.
        parent->removeChildByTag(kListTag, true);
        parent->addChild(forging, kListTag, kListTag);
        removeFromParentAndCleanup(true);
    } else if (type == "20") {
        // The extra reference keeps this object alive until the release, whatever opening the
        // panel does to the parent's children. No member may be used after the release.
        retain();
        parent->removeChildByTag(kListTag, true);
        registerPanelLoader(library(), "MHorseList");
        openPanel(parent, "menu_horse_list.ccbi");
        removeFromParentAndCleanup(true);
        release();
    }
}
