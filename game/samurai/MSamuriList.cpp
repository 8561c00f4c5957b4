/*
 * Shows the player's samurai as a sortable list and starts the actions on the selected one.
 * nodeDidLoad makes empty rows, refreshList hands each row a samurai key, and buildSamuraiCell
 * fills a row when the list shows it. The selection is not stored anywhere: it is the row whose
 * cell shows its mark, and the actions look it up when they need it. Lock and commander go to the
 * server and are finished in reply handlers, while merging, sacrificing and advancing replace this
 * panel in its parent.
 */
#include "game/samurai/MSamuriList.h"

#include <cstdlib>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/SamuraiFigures.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/samurai/MMerge.h"
#include "game/samurai/MSamuriAdvanced.h"
#include "game/samurai/SamuraiDetailHandOver.h"
#include "game/samurai/SamuraiPanels.h"
#include "game/ui/actions/CCRemove.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/lists/ListOrder.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace samuraipanels;

namespace {

// The names under which the sort choice is saved; renaming one loses the player's saved choice.
const char kOrderKey[] = "samurilist.order";
const char kAscendingKey[] = "samurilist.ascending";
constexpr int kCellTag = 0;
// The list's own overlays (waiting, guide) and the panels that take turns
// with it in its parent share this tag.
constexpr int kListTag = 1000;
// Used both as tag and as depth, so the detail panel and alerts lie above panels added with
// kListTag.
constexpr int kDetailTag = 1001;

CCNodeLoaderLibrary* library()
{
    return CCNodeLoaderLibrary::sharedLoaderLibrary();
}

void showNode(CCNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

bool isShown(CCNode* node)
{
    return node && node->isVisible();
}

// The samurai key a row carries as its user object; "" for no row or a row without a key.
std::string keyOf(CCNode* row)
{
    CCString* text = row ? dynamic_cast<CCString*>(row->getUserObject()) : nullptr;
    return text ? std::string(text->getCString()) : std::string();
}

// A cell's buttons sit inside menus, so the tag names the menu and the button is its child 1.
CCMenuItem* buttonIn(CCNode* cell, int menuTag)
{
    CCNode* menu = cell ? cell->getChildByTag(menuTag) : nullptr;
    return dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(1) : nullptr);
}

// "loading.ccbi" with the list as owner, under the list's own tag.
void addWaitingOverlay(CCNode* list, int zOrder)
{
    // The loader has to be registered before the layout that uses its class is read.
    registerPanelLoader(library(), "LoadingLayer");
    if (CCNode* overlay = loadCCBPanel("loading.ccbi", list, library(), nullptr))
        list->addChild(overlay, zOrder, kListTag);
}

}  // namespace

// On a first start the list is descending and ordered by rarity. Order 0 is by level, 1 by rarity
// and 2 the default order.
MSamuriList::MSamuriList()
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    m_ascending = defaults->getBoolForKey(kAscendingKey, false);
    m_order = defaults->getIntegerForKey(kOrderKey, 1);
}

// Saves the choice as it stands at the end, which includes the order that onSceneEnter sets for
// the troop guide.
MSamuriList::~MSamuriList()
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    defaults->setBoolForKey(kAscendingKey, m_ascending);
    defaults->setIntegerForKey(kOrderKey, m_order);
    defaults->flush();
}

PANEL_BINDINGS(MSamuriList, PanelBinding, PANEL_MEMBER(MSamuriList, m_pSamuriList),
    PANEL_MEMBER(MSamuriList, m_pSpriteAscending), PANEL_MEMBER(MSamuriList, m_pSpriteDescending),
    PANEL_MEMBER(MSamuriList, m_pSpriteOrderLevel), PANEL_MEMBER(MSamuriList, m_pSpriteOrderRare),
    PANEL_MEMBER(MSamuriList, m_pSpriteOrderDefault), PANEL_MEMBER(MSamuriList, m_pButtonSetLeader),
    PANEL_MEMBER(MSamuriList, m_pNodeBottom), PANEL_MEMBER(MSamuriList, m_pNodeTutorial0),
    PANEL_MEMBER(MSamuriList, m_pNodeTutorial1), PANEL_MEMBER(MSamuriList, m_pLabelLock),
    PANEL_MEMBER(MSamuriList, m_pLabelSacrifice), PANEL_MEMBER(MSamuriList, m_pMenuItemSacrifice),
    PANEL_MEMBER(MSamuriList, m_pLabelAdvanced), PANEL_MEMBER(MSamuriList, m_pMenuItemAdvanced),
    PANEL_MENU(MSamuriList, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MSamuriList, "onButtonSamuriInfo", onButtonSamuriInfo),
    PANEL_MENU(MSamuriList, "onButtonSetLeader", onButtonSetLeader),
    PANEL_MENU(MSamuriList, "onButtonMerge", onButtonMerge),
    PANEL_MENU(MSamuriList, "onButtonSacrifice", onButtonSacrifice),
    PANEL_MENU(MSamuriList, "onButtonAdvanced", onButtonAdvanced),
    PANEL_MENU(MSamuriList, "onButtonAscending", onButtonAscending),
    PANEL_MENU(MSamuriList, "onButtonDescending", onButtonDescending),
    PANEL_MENU(MSamuriList, "onButtonOrderLevel", onButtonOrderLevel),
    PANEL_MENU(MSamuriList, "onButtonOrderRare", onButtonOrderRare),
    PANEL_MENU(MSamuriList, "onButtonOrderDefault", onButtonOrderDefault))

MSamuriList* MSamuriList::create()
{
    return createPanelWithOwnInit<MSamuriList>();
}

// Makes one empty row per samurai the player owns at this moment. No rows are added later, so a
// new samurai appears only when the panel is loaded again.
void MSamuriList::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (!m_pSamuriList)
        return;
    m_pSamuriList->setClippingEnabled(true);
    m_pSamuriList->setKnobImage(nullptr);
    CCNode* sample = loadCCBPanel("menu_samuri_list_item.ccbi", m_pSamuriList, library(), nullptr);
    if (!sample)
        return;
    // The sample cell is loaded only for its size and is never added. Empty rows need that size so
    // that the list can lay them out before any cell exists.
    const CCSize cellSize = sample->getContentSize();
    sample->cleanup();
    const size_t count = player()["samuri"].objectOrEmpty().size();
    for (size_t i = 0; i < count; ++i) {
        HGListNode* row = HGListNode::create();
        row->setContentSize(cellSize);
        // The cell itself is built when the list calls back for the row, which spares loading a
        // layout for each samurai at once.
        row->setShowCallback(this, CC_CALLFUNCN_HANDLER(MSamuriList::buildSamuraiCell));
        row->setTag(static_cast<int>(i));
        m_pSamuriList->addItem(row);
    }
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
    // The troop guide needs the default order, descending. This has to precede refreshList, or the
    // rows would still follow the saved choice. An overlay from the equipment guide is removed
    // first, so that two never lie on each other.
    if (m_bGuideTroop) {
        m_ascending = false;
        m_order = 2;
        removeChildByTag(kListTag, true);
        showGuideOverlay();
    }
    refreshList();
    if (m_pLabelLock) {
        m_pLabelLock->setString(getLocalizedString("item_hint_142").c_str());
        m_pLabelLock->setOpacity(0);
        // The hint fades in over 0.5 seconds, stays for 10 and fades out over 1, so it is gone
        // after 11.5 seconds.
        m_pLabelLock->runAction(CCSequence::create(CCFadeIn::create(0.5f), CCDelayTime::create(10.0f),
            CCFadeOut::create(1.0f), CCRemove::create(), nullptr));
    }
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

void MSamuriList::collectSamurai(std::vector<std::string>& keys) const
{
    // Any order other than 0 and 1 passes no comparison at all. The direction is not applied here;
    // refreshList hands it on when it assigns the keys.
    keys = playerSamuraiKeys(m_order == 0 ? compareByLevel : m_order == 1 ? compareByRarity : nullptr);
}

bool MSamuriList::compareByLevel(const std::string& a, const std::string& b)
{
    return higherLevelFirst(a, b);
}

bool MSamuriList::compareByRarity(const std::string& a, const std::string& b)
{
    return rarerFirst(a, b);
}

// The order marks are updated even when the layout has no list. Rows stay where they are; only the
// keys they carry change places.
void MSamuriList::refreshList()
{
    showListOrder({m_pSpriteAscending, m_pSpriteDescending, m_pSpriteOrderLevel, m_pSpriteOrderRare,
                      m_pSpriteOrderDefault},
        m_ascending, m_order);
    if (!m_pSamuriList)
        return;
    std::vector<std::string> keys;
    collectSamurai(keys);
    assignRowKeys(m_pSamuriList, keys, m_ascending);
}

// Fills a row from the samurai key it carries, and may run again for the same row. The numbers are
// the tags of the cell's parts in the layout, and other methods read some of these parts back: 11
// marks the selection, 23 the formation, 24 the commander and 27 the lock.
void MSamuriList::buildSamuraiCell(CCNode* row)
{
    if (!row)
        return;
    // Without this a row built twice would hold two cells under the same tag.
    row->removeAllChildrenWithCleanup(true);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
    CCNode* cell = loadCCBPanel("menu_samuri_list_item.ccbi", m_pSamuriList, library(), nullptr);
    if (!cell)
        return;
    row->addChild(cell, 0, kCellTag);
    // With no selection yet, this row becomes the selected one, so the first cell built starts out
    // selected. The old cell is already gone here, so the selected row finds no selection when it
    // is rebuilt and takes its mark back.
    if (!getSelectedRow()) {
        showNode(cell->getChildByTag(11), true);
        showNode(cell->getChildByTag(18), true);
    }
    const std::string key = keyOf(row);
    const JsonValue& samurai = samuraiOf(key);
    const std::string sid = samurai["sid"].stringOrEmpty();
    const JsonValue& base = rowOf(samuraiRows(), sid);

    const std::string duty = samurai["duty"].stringOrEmpty();
    showNode(cell->getChildByTag(25), !duty.empty() && duty != "vassal");
    showNode(cell->getChildByTag(23), false);
    showNode(cell->getChildByTag(24), false);
    // A commander shows only the commander's mark, even when it stands in the formation. The test
    // for an empty key keeps a row without a samurai from matching a player without a commander.
    // markLeaders follows the same rule and must be kept in step.
    if (!key.empty() && player()["corp"]["leader"].stringOrEmpty() == key)
        showNode(cell->getChildByTag(24), true);
    else if (isInFormation(key))
        showNode(cell->getChildByTag(23), true);
    showNode(cell->getChildByTag(29), isInVassalPositions(key));
    showNode(cell->getChildByTag(27), samurai["is_locked"].intOrZero() == 1);

    setLabel(cell->getChildByTag(1), localized(base, "Name"));
    setLabel(cell->getChildByTag(5), std::to_string(samurai["led"].intOrZero()));
    setLabel(cell->getChildByTag(6), std::to_string(samurai["pow"].intOrZero()));
    setLabel(cell->getChildByTag(7), std::to_string(samurai["int"].intOrZero()));
    setLabel(cell->getChildByTag(2), std::to_string(samurai["lv"].intOrZero()));
    const JsonValue& soldiers = DatModule::sharedDatModule()->_soldierBase;
    setLabel(cell->getChildByTag(8),
        localized(rowOf(soldiers["base"]["base"], samurai["tid"].stringOrEmpty()), "Name"));

    putProgressBar(cell->getChildByTag(19), cell->getChildByTag(21),
        experiencePercentage(experienceFactor(base), samurai["lv"].intOrZero(), samurai["exp"].intOrZero()));
    // The crest bonus counts towards the maximum in both the text and the bar: 900 of its own plus
    // 100 from crests, with 500 left, reads "500/1000".
    const int maxHp = getSamuraiMaxHp(key) + crestBonus().hp;
    const int hp = samurai["hp"].intOrZero();
    setLabel(cell->getChildByTag(4), std::to_string(hp) + "/" + std::to_string(maxHp));
    putProgressBar(cell->getChildByTag(20), cell->getChildByTag(22), hitPointPercentage(hp, maxHp));

    CCNode* portrait = cell->getChildByTag(16);
    // The portrait is used without a test inside, so setFrame must answer false when there is
    // none.
    if (setFrame(portrait, frameOfFile(smallPicturePath(sid)))) {
        const int promotion = samurai["promotion"].intOrZero();
        if (promotion > 0) {
            CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(
                "ui/programmable_info.plist");
            // Promotion 3 looks for "ui__samuri_star_small_3.png"; when the sheet has no such
            // frame the portrait stays without stars.
            if (CCSpriteFrame* star =
                    frameNamed("ui__samuri_star_small_" + std::to_string(promotion) + ".png")) {
                CCSprite* stars = CCSprite::createWithSpriteFrame(star);
                const CCSize size = portrait->getContentSize();
                stars->setPosition(ccp(size.width / 2, size.height / 2));
                portrait->addChild(stars);
            }
        }
    }

    CCNode* frame = cell->getChildByTag(26);
    setFrame(frame, frameNamed(smallRarityFrame(base["Rare"].stringOrEmpty())));
    showNode(frame, true);

    // The cell was loaded for the list node and not for this panel, so its buttons are connected
    // by hand.
    if (CCMenuItem* button = buttonIn(cell, 10))
        button->setHandler(this, CC_MENU_HANDLER(MSamuriList::onSamuraiSelected));
    if (CCMenuItem* lock = buttonIn(cell, 28))
        lock->setHandler(this, CC_MENU_HANDLER(MSamuriList::onLockPressed));
    // Only the selected cell decides about the commander button, and only after its marks are set
    // above. Cells built for other rows leave the button alone.
    if (isShown(cell->getChildByTag(11)) && m_pButtonSetLeader)
        m_pButtonSetLeader->setEnabled(isShown(cell->getChildByTag(23)));
}

// Finds the selection by looking for a visible mark. Rows whose cell has not been built are passed
// over, so they cannot be selected.
CCNode* MSamuriList::getSelectedRow() const
{
    CCArray* rows = m_pSamuriList ? m_pSamuriList->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; rows && i < rows->count(); ++i) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(i));
        CCNode* cell = row->getChildByTag(kCellTag);
        if (cell && isShown(cell->getChildByTag(11)))
            return row;
    }
    return nullptr;
}

// An empty key may mean no selection or a row without a samurai, so callers that need a selection
// also test getSelectedRow.
std::string MSamuriList::getSelectedKey() const
{
    return keyOf(getSelectedRow());
}

// Climbs from button to menu to cell to row, the reverse of buttonIn. A layout with another level
// between them would give the wrong node.
CCNode* MSamuriList::rowOfButton(CCObject* sender)
{
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCNode* menu = button ? button->getParent() : nullptr;
    CCNode* cell = menu ? menu->getParent() : nullptr;
    return cell ? cell->getParent() : nullptr;
}

// Clears the marks in all cells before setting the new one, because getSelectedRow stops at the
// first mark it finds.
void MSamuriList::onSamuraiSelected(CCObject* sender)
{
    CCArray* rows = m_pSamuriList ? m_pSamuriList->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; rows && i < rows->count(); ++i) {
        CCNode* cell = static_cast<CCNode*>(rows->objectAtIndex(i))->getChildByTag(kCellTag);
        if (cell) {
            showNode(cell->getChildByTag(11), false);
            showNode(cell->getChildByTag(18), false);
        }
    }
    CCNode* row = rowOfButton(sender);
    CCNode* cell = row ? row->getChildByTag(kCellTag) : nullptr;
    if (!cell)
        return;
    showNode(cell->getChildByTag(11), true);
    showNode(cell->getChildByTag(18), true);
    // The commander comes from the formation, and is not the commander.
    if (m_pButtonSetLeader)
        m_pButtonSetLeader->setEnabled(isShown(cell->getChildByTag(23)));
}

void MSamuriList::onLockPressed(CCObject* sender)
{
    const std::string key = keyOf(rowOfButton(sender));
    const JsonValue name("samurai.samurai_locked");
    const JsonValue uuid(key);
    // The value sent is the wanted state, not the present one: a locked samurai sends 0, an
    // unlocked one 1.
    const JsonValue state(samuraiOf(key)["is_locked"].intOrZero() != 0 ? 0 : 1);
    NetModule* net = NetModule::create(this, 0);
    net->addRequestWithValues(
        this, NET_REPLY_HANDLER(MSamuriList::onLockReply), &name, &uuid, &state, nullptr);
    net->send();
    // Covers the list until onLockReply takes the overlay away by its tag.
    addWaitingOverlay(this, 1000);
}

void MSamuriList::onLockReply(NetModule*, JsonValue& reply)
{
    // Comes before the reply is judged, so the list is usable again after a failure too.
    removeChildByTag(kListTag, true);
    ReplyStep step(reply);
    if (step.succeeded()) {
        const JsonValue& changed = step.response()["base_data"]["samuri"];
        const JsonBox::JsonObject& members = changed.objectOrEmpty();
        if (!members.empty()) {
            // The request concerns one samurai, so only the first entry of the reply is looked at.
            const std::string first = members.begin()->first;
            CCArray* rows = m_pSamuriList ? m_pSamuriList->getContainer()->getChildren() : nullptr;
            for (unsigned int i = 0; rows && i < rows->count(); ++i) {
                CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(i));
                if (keyOf(row) != first)
                    continue;
                // The mark is drawn from the reply itself and the cell is not rebuilt. A row
                // without a cell needs nothing, as buildSamuraiCell reads the lock when it runs.
                if (CCNode* cell = row->getChildByTag(kCellTag))
                    showNode(cell->getChildByTag(27), changed[first]["is_locked"].intOrZero() == 1);
                break;
            }
        }
        // Brings the new lock state into the player's data, from which the next press works out
        // the opposite value.
        step.mergeBaseData();
    } else {
        const std::string text = step.errorText("item_hint_068");
        if (NUIAlert* alert = NUIAlert::createWithText(this, text.c_str(), "OK"))
            addChild(alert, 1, 1);
    }
    step.takeNews();
}

// The key is sent, but onSetCommanderReply looks up the selection again, so the selection must
// stay the same until the reply arrives.
void MSamuriList::onButtonSetLeader(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    const std::string key = getSelectedKey();
    if (!getSelectedRow())
        return;
    NetModule* net = NetModule::create(this, 0);
    net->addRequest(this, NET_REPLY_HANDLER(MSamuriList::onSetCommanderReply), "samuraibase.set_commander",
        key.c_str(), nullptr);
    net->send();
    addWaitingOverlay(this, 1);
}

// Redraws the marks in cells that exist, without rebuilding them. It reads the commander from the
// player's data, which must be up to date before the call.
void MSamuriList::markLeaders()
{
    const std::string leader = player()["corp"]["leader"].stringOrEmpty();
    CCArray* rows = m_pSamuriList ? m_pSamuriList->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; rows && i < rows->count(); ++i) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(i));
        CCNode* cell = row->getChildByTag(kCellTag);
        if (!cell)
            continue;
        const std::string key = keyOf(row);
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
            const std::string key = keyOf(row);
            JsonValue& corp = DatModule::sharedDatModule()->_userDataServer["corp"];
            // Taken as a copy before the commander is overwritten below. The const view is for
            // reading, so a missing member is not inserted.
            const std::string old = static_cast<const JsonValue&>(corp)["leader"].stringOrEmpty();
            // If "7" commands from slot 3 and "12" is in no slot, slot 3 becomes "12". A samurai
            // already in the formation keeps its slot and only the commander changes. Without a
            // former commander the text is empty and the first empty slot matches.
            if (!isInFormation(key)) {
                for (int slot = 1; slot <= 9; ++slot) {
                    const std::string number = std::to_string(slot);
                    if (static_cast<const JsonValue&>(corp)[number].stringOrEmpty() == old) {
                        corp[number] = JsonValue(key);
                        break;
                    }
                }
            }
            corp["leader"] = JsonValue(key);
        }
        // Follows the changes above, because the marks are worked out from the commander and the
        // slots.
        markLeaders();
    } else {
        const std::string text = step.errorText("item_hint_008");
        if (NUIAlert* alert =
                NUIAlert::createWithText(this, text.c_str(), getLocalizedString("globe_accpect").c_str()))
            addChild(alert, 1, 1);
    }
    removeChildByTag(kListTag, true);
    step.takeNews();
}

void MSamuriList::onButtonCloseForm(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    removeFromParentAndCleanup(true);
}

// Opens the detail panel over the list. The list is hidden and not removed, so its rows and
// selection remain.
void MSamuriList::onButtonSamuriInfo(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    CCNode* parent = getParent();
    if (!parent)
        return;
    for (const char* name :
        {"MSamuriInfo", "HGVList", "HGHList", "HGUILayer", "HGMenu", "HGDroppableMenuItemImage"})
        registerPanelLoader(library(), name);
    CCNode* panel = loadCCBPanel("menu_info.ccbi", parent, library(), nullptr);
    SamuraiDetailHandOver* detail = dynamic_cast<SamuraiDetailHandOver*>(panel);
    if (!detail)
        return;
    centerPanel(panel);
    // The guide goes on in the detail panel, which is told of it next, so the overlay here is
    // taken away.
    if (m_bGuideEquip || m_bGuideTroop)
        removeChildByTag(kListTag, true);
    detail->setGuides(m_bGuideEquip, m_bGuideTroop);
    parent->addChild(panel, kDetailTag, kDetailTag);
    // Without a selection the panel still opens, but no samurai is handed to it.
    if (getSelectedRow())
        detail->showSamurai(getSelectedKey());
    setVisible(false);
}

// Replaces the list with the merge panel for the selected samurai. The key is read before the list
// goes, and nothing is removed unless the new panel has loaded.
void MSamuriList::onButtonMerge(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    CCNode* parent = getParent();
    if (!parent || !getSelectedRow())
        return;
    for (const char* name : {"MMerge", "HGVList", "HGHList", "HGUILayer"})
        registerPanelLoader(library(), name);
    MMerge* merge = dynamic_cast<MMerge*>(loadCCBPanel("menu_merge.ccbi", parent, library(), nullptr));
    if (!merge)
        return;
    merge->setSamurai(getSelectedKey());
    if (m_bGuideMerge)
        merge->setTutorialMode(true);
    centerPanel(merge);
    parent->addChild(merge, kListTag, kListTag);
    // Last, because the removal may destroy this list.
    removeFromParentAndCleanup(true);
}

// Unlike merging and advancing, this needs no selected samurai.
void MSamuriList::onButtonSacrifice(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    CCNode* parent = getParent();
    if (!parent)
        return;
    for (const char* name : {"MSacrifice", "HGVList", "HGHList", "HGUILayer"})
        registerPanelLoader(library(), name);
    CCNode* sacrifice = loadCCBPanel("menu_sacrifice.ccbi", parent, library(), nullptr);
    if (!sacrifice)
        return;
    centerPanel(sacrifice);
    parent->addChild(sacrifice, kListTag, kListTag);
    removeFromParentAndCleanup(true);
}

void MSamuriList::onButtonAdvanced(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    CCNode* parent = getParent();
    const std::string key = getSelectedKey();
    if (!parent || !getSelectedRow())
        return;
    // Rarity 4 gets the alert and rarity 5 goes on. The alert hangs on the parent and the list
    // stays open beneath it.
    if (rarityOf(key) < 5) {
        if (NUIAlert* alert = NUIAlert::createWithText(this, getLocalizedString("sys_error500101").c_str(),
                getLocalizedString("globe_accpect").c_str()))
            parent->addChild(alert, kDetailTag, kDetailTag);
        return;
    }
    for (const char* name : {"MSamuriAdvanced", "HGHList", "HGUILayer"})
        registerPanelLoader(library(), name);
    MSamuriAdvanced* advanced =
        dynamic_cast<MSamuriAdvanced*>(loadCCBPanel("menu_samuri_advanced.ccbi", parent, library(), nullptr));
    if (!advanced)
        return;
    centerPanel(advanced);
    advanced->setSamurai(key);
    parent->addChild(advanced, kListTag, kListTag);
    removeFromParentAndCleanup(true);
}

// Pressing the direction already in use returns early, which spares handing out the keys again.
void MSamuriList::onButtonAscending(CCObject*)
{
    if (m_ascending)
        return;
    m_ascending = true;
    refreshList();
}

void MSamuriList::onButtonDescending(CCObject*)
{
    if (!m_ascending)
        return;
    m_ascending = false;
    refreshList();
}

void MSamuriList::onButtonOrderLevel(CCObject*)
{
    if (m_order == 0)
        return;
    m_order = 0;
    refreshList();
}

// There is no early return here as in the other order buttons. Rarity is the order on a first
// start, so the merge guide must move on to its next hint even when the order does not change.
void MSamuriList::onButtonOrderRare(CCObject*)
{
    if (m_order != 1) {
        m_order = 1;
        refreshList();
    }
    if (m_bGuideMerge) {
        showNode(m_pNodeTutorial0, false);
        showNode(m_pNodeTutorial1, true);
    }
}

void MSamuriList::onButtonOrderDefault(CCObject*)
{
    if (m_order == 2)
        return;
    m_order = 2;
    refreshList();
}

// This and the three lookups below give access to a row's parts and pass null through. They use
// the same tags as buildSamuraiCell and have to change with it.
CCNode* MSamuriList::cellOfRow(CCNode* row)
{
    return row ? row->getChildByTag(kCellTag) : nullptr;
}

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
