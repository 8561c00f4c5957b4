/*
 * Lists the player's items whose table type is "2", keeps one of them highlighted, and sends that
 * one with a samurai key as a "backpack.use_item" request. No field stores the choice: the visible
 * child with tag 1 in a cell is the selection, so building, tapping and taking all work on the
 * cells themselves. Entering the scene builds the list, a tap moves the highlight and the
 * description, and the take button reads the highlight back. A reply with result 1 drops the item
 * from the local data and closes the panel.
 */
#include "game/shop/bag/MBagScroll.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/shop/shared/ItemCells.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace {

// Every cell of the list, row by row.
template <class Visit> void eachCell(HGVList* list, Visit visit)
{
    CCArray* rows = list ? list->getContainer()->getChildren() : nullptr;
    for (unsigned int r = 0; rows && r < rows->count(); ++r) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(r));
        // Cells carry the tags 0 to kCellsPerRow - 1 inside their row. Hidden cells at the end of
        // the last row are visited too, so a visitor must cope with a cell that holds no key.
        for (int i = 0; i < kCellsPerRow; ++i)
            if (CCNode* cell = row->getChildByTag(i))
                visit(cell);
    }
}

}  // namespace

PANEL_BINDINGS(MBagScroll, PanelBinding, PANEL_MEMBER(MBagScroll, m_pSpriteDisplayAll),
    PANEL_MEMBER(MBagScroll, m_pItemList), PANEL_MEMBER(MBagScroll, m_pLabelDesc),
    PANEL_MENU(MBagScroll, "onDoNothing", onDoNothing), PANEL_MENU(MBagScroll, "onButtonTake", onButtonTake),
    PANEL_MENU(MBagScroll, "onButtonCloseForm", onButtonCloseForm))

MBagScroll* MBagScroll::create()
{
    return createPanelWithOwnInit<MBagScroll>();
}

bool MBagScroll::init()
{
    return CCLayer::init();
}

void MBagScroll::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (!m_pItemList)
        return;
    m_pItemList->setKnobImage(nullptr);
    m_pItemList->setClippingEnabled(true);
}

void MBagScroll::onSceneEnter()
{
    CCLayer::onSceneEnter();
    buildItemList();
}

void MBagScroll::onDoNothing(CCObject*)
{ }

void MBagScroll::onButtonCloseForm(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

void MBagScroll::showDescription(const std::string& key)
{
    // The key names an entry of the player's own "item" object; only that entry's "iid" leads to
    // the table row with the text.
    const JsonValue& item = itemTableRow(playerData()["item"][key]["iid"].stringOrEmpty());
    if (m_pLabelDesc)
        m_pLabelDesc->setString(
            item["itemdesc" + DatModule::sharedDatModule()->getLanguageSuffix()].stringOrEmpty().c_str());
}

void MBagScroll::buildItemList()
{
    if (!m_pItemList)
        return;
    m_pItemList->removeAllItems();
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
    CCNode* row = nullptr;
    int n = 0;
    for (const auto& entry : playerData()["item"].objectOrEmpty()) {
        // Skipped entries do not advance n, so the shown cells stay without gaps.
        if (itemTableRow(entry.second["iid"].stringOrEmpty())["type"].stringOrEmpty() != "2")
            continue;
        if (n % kCellsPerRow == 0) {
            row =
                loadCCBPanel("menu_bag_item.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
            if (row)
                m_pItemList->addItem(row);
        }
        // If kCellsPerRow were 4, n = 5 would land in the second row at tag 1. A row that failed
        // to load gives no cell, yet its entries still count.
        CCNode* cell = row ? row->getChildByTag(n % kCellsPerRow) : nullptr;
        if (n == 0) {
            showNode(cell ? cell->getChildByTag(1) : nullptr, true);
            showDescription(entry.first);
        }
        ++n;
        fillItemCell(cell, entry.first, entry.second, this, CC_MENU_HANDLER(MBagScroll::onItemSelected));
    }
    // Blanks the rest of a part-filled last row: with 4 cells a row and 5 items, columns 1 to 3
    // are hidden. A full last row has remainder 0 and is left alone.
    if (row && n % kCellsPerRow != 0)
        for (int column = n % kCellsPerRow; column < kCellsPerRow; ++column)
            showNode(row->getChildByTag(column), false);
}

void MBagScroll::onItemSelected(CCObject* sender)
{
    playClickSound();
    // All highlights go out before one is lit, which keeps the selection single.
    eachCell(m_pItemList, [](CCNode* cell) { showNode(cell->getChildByTag(1), false); });
    CCNode* button = dynamic_cast<CCNode*>(sender);
    // The button sits two levels below its cell, hence the parent of the parent.
    CCNode* cell = button && button->getParent() ? button->getParent()->getParent() : nullptr;
    showNode(cell ? cell->getChildByTag(1) : nullptr, true);
    if (CCString* key = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr)
        showDescription(key->getCString());
}

void MBagScroll::onButtonTake(CCObject*)
{
    playClickSound();
    std::string picked;
    eachCell(m_pItemList, [&picked](CCNode* cell) {
        CCNode* highlight = cell->getChildByTag(1);
        CCNode* button = itemCellButton(cell);
        CCString* key = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr;
        // The first lit cell with a key wins; the empty test stops later cells from replacing it.
        if (picked.empty() && highlight && highlight->isVisible() && key)
            picked = key->getCString();
    });
    if (picked.empty())
        return;
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    const JsonValue name("backpack.use_item");
    const JsonValue key(picked);
    JsonValue target;
    target["samurai_uuid"] = m_samuraiKey;
    // The values go out in this order, and onUseItemResponse reads the item key back as
    // request()[1], so moving the key breaks the erase there.
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(MBagScroll::onUseItemResponse), &name, &key, &target, nullptr);
    net->send();
    showLoadingOverlay(this, this, 1, false);
}

void MBagScroll::onUseItemResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.response()["result"].holdsInt() && step.response()["result"].intOrZero() == 1) {
        JsonValue& player = DatModule::sharedDatModule()->_userDataServer;
        JsonBox::JsonObject items = static_cast<const JsonValue&>(player)["item"].objectOrEmpty();
        items.erase(step.request()[1].stringOrEmpty());
        // The edited copy is written back before the merge; the other way round it would overwrite
        // anything the merge had put under "item".
        player["item"] = JsonValue(items);
        step.mergeBaseData();
        // The alert hangs on the parent because this panel is removed a few lines below.
        if (CCNode* parent = getParent())
            showAcceptAlert(parent, this, getLocalizedString("item_hint_069"), 1, 1);
        step.takeNews();
        removeFromParentAndCleanup(true);
        return;
    }
    step.showError(this, "item_hint_068", 1, 1);
    removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    step.takeNews();
}
