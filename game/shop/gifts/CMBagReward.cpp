/*
 * Lists the entries of the player's "tmp_backpack", lets several be picked at once and requests
 * them from the server with "tmpbackpack.get". The selection lives in two places, the visible
 * highlight of a cell and the keys in m_vSelectedKeys, and both the list build and a tap update
 * the two together. A successful reply erases the selected keys from the local data and rebuilds
 * the list, which picks the first remaining entry again. In the tutorial, scene entry, a tap and
 * the reply each move the hints on by one step.
 */
#include "game/shop/gifts/CMBagReward.h"

#include <algorithm>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/net/NetModule.h"
#include "game/shop/shared/ItemCells.h"
#include "game/shop/store/CMStore.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"
#include "game/ui/text/LabelText.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;

namespace { }  // namespace

PANEL_BINDINGS(CMBagReward, PanelBinding, PANEL_MEMBER(CMBagReward, m_pLabelBasePropName),
    PANEL_MEMBER(CMBagReward, m_pSpriteDisplayAll), PANEL_MEMBER(CMBagReward, m_pLabelAdvancedProp),
    PANEL_MEMBER(CMBagReward, m_pItemList), PANEL_MEMBER(CMBagReward, m_pNodePropEquip),
    PANEL_MEMBER(CMBagReward, m_pLabelDesc), PANEL_MEMBER(CMBagReward, m_pLabelBasePropValue),
    PANEL_MEMBER(CMBagReward, m_pLabelPropItem), PANEL_MEMBER(CMBagReward, m_pNodeTutorial0),
    PANEL_MEMBER(CMBagReward, m_pNodeTutorial1), PANEL_MEMBER(CMBagReward, m_pNodeTutorial2),
    PANEL_MENU(CMBagReward, "onDoNothing", onDoNothing),
    PANEL_MENU(CMBagReward, "onButtonTake", onButtonTake),
    PANEL_MENU(CMBagReward, "onButtonCloseForm", onButtonCloseForm))

CMBagReward* CMBagReward::create()
{
    return createPanelWithOwnInit<CMBagReward>();
}

bool CMBagReward::init()
{
    return CCLayer::init();
}

void CMBagReward::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (m_pItemList) {
        m_pItemList->setClippingEnabled(true);
        m_pItemList->setKnobImage(nullptr);
    }
    // The zero-delay timer puts the build after the load callback, so a setTutorial call made
    // right after loading is still seen by it.
    scheduleTimerOnce(CC_TIMER_HANDLER(CMBagReward::buildItemList), 0);
}

void CMBagReward::onSceneEnter()
{
    CCLayer::onSceneEnter();
    // -1 matches none of the three hints and so hides them all.
    showHint(m_bTutorial ? 0 : -1);
    for (CCNode* hint : {m_pNodeTutorial0, m_pNodeTutorial1, m_pNodeTutorial2})
        if (CCNode* pointer = hint ? hint->getChildByTag(0) : nullptr)
            nudgePointer(pointer);
}

void CMBagReward::showHint(int hint)
{
    showNode(m_pNodeTutorial0, hint == 0);
    showNode(m_pNodeTutorial1, hint == 1);
    showNode(m_pNodeTutorial2, hint == 2);
}

void CMBagReward::onDoNothing(CCObject*)
{ }

void CMBagReward::onButtonCloseForm(CCObject*)
{
    removeFromParentAndCleanup(true);
}

void CMBagReward::buildItemList(float)
{
    if (!m_pItemList)
        return;
    m_pItemList->removeAllItems();
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    frames->addSpriteFramesWithFile("ui/programmable.plist");
    const JsonBox::JsonObject& entries = playerData()["tmp_backpack"].objectOrEmpty();
    CCNode* row = nullptr;
    int n = 0;
    for (const auto& entry : entries) {
        if (n % kCellsPerRow == 0) {
            row =
                loadCCBPanel("menu_bag_item.ccbi", this, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
            if (row)
                m_pItemList->addItem(row);
        }
        CCNode* cell = row ? row->getChildByTag(n % kCellsPerRow) : nullptr;
        const std::string& key = entry.first;
        // The first entry starts out picked. assign replaces the whole selection, so a rebuild
        // also forgets whatever was picked before.
        if (n == 0) {
            showNode(cell ? cell->getChildByTag(1) : nullptr, true);
            showItemDescription(key);
            m_vSelectedKeys.assign(1, key);
        }
        // Counted before the missing-cell skip, so the columns stay in step even when a row could
        // not be loaded.
        ++n;
        if (!cell)
            continue;
        fillItemCell(cell, key, entry.second, this, CC_MENU_HANDLER(CMBagReward::onItemSelected));
    }
    // With 4 cells a row and 6 entries, 6 % 4 = 2, so columns 2 and 3 of the last row are hidden.
    if (row && n % kCellsPerRow != 0)
        for (int column = n % kCellsPerRow; column < kCellsPerRow; ++column)
            showNode(row->getChildByTag(column), false);
    // An empty backpack says so, and describes no entry it no longer holds.
    showListEmptyNote(m_pItemList, n == 0, "ui_bag_reward_empty");
    if (n == 0) {
        m_vSelectedKeys.clear();
        setLabel(m_pLabelPropItem, "");
    }
    if (!m_bTutorial)
        return;
    // The hints go above everything their parent shows.
    CCNode* parent = m_pNodeTutorial0 ? m_pNodeTutorial0->getParent() : nullptr;
    for (CCNode* hint : {m_pNodeTutorial0, m_pNodeTutorial1, m_pNodeTutorial2}) {
        if (!hint || !parent)
            continue;
        // Taking a node off its parent drops the parent's reference, so this one keeps the hint
        // alive until it is added again.
        hint->retain();
        // Passing false keeps the hint's running actions, such as the pointer's nudge; a cleanup
        // would stop them.
        hint->removeFromParentAndCleanup(false);
        parent->addChild(hint);
        hint->release();
    }
    // A single entry is already picked by the loop above, leaving no second one to tap, so the
    // first hint loses its content. The node itself stays, and showHint can go on using it.
    if (n < 2 && m_pNodeTutorial0)
        m_pNodeTutorial0->removeAllChildrenWithCleanup(true);
}

void CMBagReward::onItemSelected(CCObject* sender)
{
    playClickSound();
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCNode* cell = button && button->getParent() ? button->getParent()->getParent() : nullptr;
    CCString* key = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr;
    CCNode* highlight = cell ? cell->getChildByTag(1) : nullptr;
    const std::string picked = key ? key->getCString() : "";
    // The highlight decides which way the tap toggles. It must therefore agree with
    // m_vSelectedKeys, or a key would be added twice or stay behind.
    if (highlight && highlight->isVisible()) {
        m_vSelectedKeys.erase(
            std::remove(m_vSelectedKeys.begin(), m_vSelectedKeys.end(), picked), m_vSelectedKeys.end());
        highlight->setVisible(false);
    } else {
        m_vSelectedKeys.push_back(picked);
        showNode(highlight, true);
    }
    // The description follows the last tap, even one that un-picks its entry.
    if (key)
        showItemDescription(picked);
    if (m_bTutorial)
        showHint(1);
}

void CMBagReward::showItemDescription(const std::string& key)
{
    const JsonValue& entry = playerData()["tmp_backpack"][key];
    const JsonValue& item = itemTableRow(entry["iid"].stringOrEmpty());
    showNode(m_pLabelPropItem, true);
    setLabel(m_pLabelPropItem,
        item["itemdesc" + DatModule::sharedDatModule()->getLanguageSuffix()].stringOrEmpty());
}

void CMBagReward::onButtonTake(CCObject*)
{
    playClickSound();
    // A tap on the only picked entry un-picks it: the take then says why it
    // sends nothing, rather than nothing at all.
    if (m_vSelectedKeys.empty()) {
        const bool empty = playerData()["tmp_backpack"].objectOrEmpty().empty();
        showAcceptAlert(
            this, this, getLocalizedString(empty ? "ui_bag_reward_empty" : "ui_bag_reward_pick_first"), 1, 1);
        return;
    }
    // Builds an object keyed by position: the picks "a" and "b" become {"0": "a", "1": "b"}, in
    // the order they were tapped.
    JsonValue picks;
    for (std::size_t i = 0; i < m_vSelectedKeys.size(); ++i)
        picks[std::to_string(i)] = m_vSelectedKeys[i];
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    const JsonValue name("tmpbackpack.get");
    net->addRequestWithValues(this, NET_REPLY_HANDLER(CMBagReward::onTakeResponse), &name, &picks, nullptr);
    net->send();
    // Both branches of onTakeResponse take this overlay off again, since the panel stays open
    // after a reply.
    showLoadingOverlay(this, this, 1, false);
}

void CMBagReward::onTakeResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        JsonValue& player = DatModule::sharedDatModule()->_userDataServer;
        JsonBox::JsonObject left = static_cast<const JsonValue&>(player)["tmp_backpack"].objectOrEmpty();
        // The keys come from the selection as it stands now, not from the request, so it must not
        // change between sending and the reply.
        for (const std::string& key : m_vSelectedKeys)
            left.erase(key);
        m_vSelectedKeys.clear();
        // Written before the merge, so that this older copy cannot replace what the merge brings.
        player["tmp_backpack"] = JsonValue(left);
        step.mergeBaseData();
        removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
            hud->refreshUserInfo();
        // Runs after the merge, so the new rows show the merged data and the selection starts
        // afresh.
        buildItemList();
    } else {
        step.showError(this, ReplyStep::kDefaultErrorKey, 1, 1);
        removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    }
    // The last hint appears after a failed take as well.
    if (m_bTutorial)
        showHint(2);
    step.takeNews();
}
