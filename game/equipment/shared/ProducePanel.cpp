/*
 * Drives a forging panel: a list of the player's items, a slot for the one to forge, the figures
 * for its next level, and the requests to forge or to clear the cooldown. What varies comes from
 * design(): the item type, the arms that wear it, the city entry and the limit at which the
 * cooldown blocks. The icon in the slot is the only record of the chosen item; the figures,
 * buttons, requests and forge reply all get the uuid from it. List rows are built when first
 * shown, so code that looks for a cell has to reckon with rows that have none yet.
 */
#include "game/equipment/shared/ProducePanel.h"

#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/equipment/shared/ItemRecords.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/data/ItemIcons.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/foundation/net/NetModule.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/guides/CMTutorialSingleFunc.h"
#include "game/ui/lists/HGDroppableMenuItemImage.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGMenu.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/NUIHud.h"
#include "game/ui/panels/PanelButtons.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/WindowHold.h"
#include "game/ui/replies/ReplyStep.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace itemrecords;

namespace {

// An icon of the item, centred in `holder` and made what it holds.
void putIcon(HGDroppableMenuItemImage* holder, const std::string& uuid)
{
    if (!holder)
        return;
    CCSprite* icon = createOwnedItemIcon(uuid);
    const CCSize size = holder->getContentSize();
    icon->setPosition(ccp(size.width / 2, size.height / 2));
    // slotUuid() later reads the item back from this icon, so the panel keeps no separate uuid
    // that could disagree with what is shown.
    holder->setDraggable(icon);
}

constexpr const char* kItemRowFile = "menu_produce_item.ccbi";

// A row of item cells: a placeholder until it first shows, then the cells
// of "menu_produce_item.ccbi" (tags 0 to 2) as its own children, each
// filled for its item.
class ItemRow : public HGListNode {
public:
    static ItemRow* create(CCNode* owner, const CCSize& size)
    {
        ItemRow* row = new ItemRow();
        // The qualified call is not virtual, so no override of setVisible runs while the row is
        // still being set up.
        row->CCNode::setVisible(false);
        row->autorelease();
        row->m_owner = owner;
        // The given size lets the list place the row before its layout is read. It is zero for the
        // first row, which takes the layout's size in build().
        row->setContentSize(size);
        row->setShowCallback(row, CC_CALLFUNCN_HANDLER(ItemRow::onShow));
        return row;
    }

    // Reads the row's cells now, and fills those of the items added so far;
    // false when the layout cannot be read (the row stays empty).
    bool build()
    {
        if (m_built)
            return true;
        // Set before the layout is read, so that it is read at most once per row, even when that
        // fails.
        m_built = true;
        CCNode* read = loadCCBPanel(kItemRowFile, m_owner, library(), nullptr);
        if (!read)
            return false;
        if (getContentSize().width == 0 && getContentSize().height == 0)
            setContentSize(read->getContentSize());
        // The cells are collected first, because removeChild changes the very array the first loop
        // walks.
        std::vector<CCNode*> cells;
        CCObject* each = nullptr;
        CCARRAY_FOREACH(read->getChildren(), each)
        {
            cells.push_back(static_cast<CCNode*>(each));
        }
        for (CCNode* cell : cells) {
            // Keeps the cell alive during the move: between removeChild and addChild no parent
            // holds it.
            cell->retain();
            read->removeChild(cell, false);
            // The tag has to survive the move, since fill() and builtDroppable() find the cells by
            // it.
            addChild(cell, cell->getZOrder(), cell->getTag());
            cell->release();
        }
        // Catches up on the items added while the row was a placeholder; later ones are filled by
        // add() directly.
        for (std::size_t k = 0; k < m_items.size(); ++k)
            fill(static_cast<int>(k));
        return true;
    }

    void add(const std::string& uuid, ProducePanel::ItemCells::Fill fill)
    {
        m_items.push_back({uuid, std::move(fill)});
        if (m_built)
            this->fill(static_cast<int>(m_items.size()) - 1);
    }

    bool built() const { return m_built; }
    // Answers from the stored uuids, so it also works on a row not built yet. That lets
    // droppableHolding build only the row it needs.
    bool holds(const std::string& uuid) const
    {
        for (const auto& item : m_items)
            if (item.first == uuid)
                return true;
        return false;
    }

private:
    void onShow(CCNode*) { build(); }
    // An item's index in m_items is also the tag of its cell, so the order of adding decides the
    // place. A tag without a cell is passed over.
    void fill(int k)
    {
        if (CCNode* cell = getChildByTag(k))
            m_items[static_cast<std::size_t>(k)].second(cell);
    }

    // A plain pointer that is used again when the row is built, so the owner has to live at least
    // until then.
    CCNode* m_owner = nullptr;
    bool m_built = false;
    std::vector<std::pair<std::string, ProducePanel::ItemCells::Fill>> m_items;
};

}  // namespace

PANEL_BINDINGS(ProducePanel, PanelBinding, PANEL_MEMBER(ProducePanel, m_pLabelBasePropName),
    PANEL_MEMBER(ProducePanel, m_pLabelItemLevelCurr), PANEL_MEMBER(ProducePanel, m_pLabelItemLevelNext),
    PANEL_MEMBER(ProducePanel, m_pLabelBasePropCurr), PANEL_MEMBER(ProducePanel, m_pLabelBasePropNext),
    PANEL_MEMBER(ProducePanel, m_pLabelSuccessRate), PANEL_MEMBER(ProducePanel, m_pLabelProduceCost),
    PANEL_MEMBER(ProducePanel, m_pLabelProduceCooldown), PANEL_MEMBER(ProducePanel, m_pLabelUpgrade),
    PANEL_MEMBER(ProducePanel, m_pMenu), PANEL_MEMBER(ProducePanel, m_pItemList),
    PANEL_MEMBER(ProducePanel, m_pLayerEffect), PANEL_MEMBER(ProducePanel, m_pSpriteEffect),
    PANEL_MEMBER(ProducePanel, m_pDroppable),
    PANEL_MENU(ProducePanel, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(ProducePanel, "onButtonProduce", onButtonProduce),
    PANEL_MENU(ProducePanel, "onButtonProduceGold", onButtonProduceGold))

bool ProducePanel::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void ProducePanel::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    readyItemList(m_pItemList);
    if (m_pDroppable)
        m_pDroppable->setAcceptCallback(this, HG_DROP_ACCEPT_HANDLER(ProducePanel::onItemDropped));
    m_pEffectsView = NUIEffectsView::create(this);
    if (m_pEffectsView && m_pLayerEffect)
        m_pLayerEffect->addChild(m_pEffectsView, kEffectsViewTag, kEffectsViewTag);
    // Running every second, this also frees the produce button's caption when the cooldown passes
    // zero, without any reply from the server.
    scheduleTimer(CC_TIMER_HANDLER(ProducePanel::refreshCooldown), 1.0f);
}

void ProducePanel::onSceneEnter()
{
    CCLayer::onSceneEnter();
    fillItemList();
    CCNode* parent = getParent();
    // holdsInt() keeps the introduction away when the entry is missing, which intOrZero() alone
    // would take for 0.
    if (design().blacksmithIntroduction && parent && player()["tutorial"]["blacksmith"].holdsInt() &&
        player()["tutorial"]["blacksmith"].intOrZero() == 0) {
        registerPanelLoader(library(), "CMTutorialSingleFunc");
        if (CCNode* page = loadCCBPanel("tutorial_single_func.ccbi", this, library(), nullptr)) {
            centerPanel(page);
            if (CMTutorialSingleFunc* introduction = dynamic_cast<CMTutorialSingleFunc*>(page))
                introduction->setFeatureKey("blacksmith");
            // Added beside this panel, not under it, so the page is not removed along with the
            // panel.
            parent->addChild(page, 1001, 1001);
        }
    }
    refreshCooldown();
}

void ProducePanel::fillItemList()
{
    const Design& kind = design();
    // Gathered once as a set, so that each item needs one lookup instead of a walk over all the
    // samurai.
    const std::set<std::string> equipped = wornItems(kind.firstArm, kind.lastArm);
    if (!m_pItemList)
        return;
    ItemCells cells(m_pItemList, this);
    int listed = 0;
    for (const auto& member : items().objectOrEmpty()) {
        const std::string& uuid = member.first;
        const JsonValue& row = itemRow(member.second["iid"].stringOrEmpty());
        if (row["type"].stringOrEmpty() != kind.itemType)
            continue;
        ++listed;
        // Captured by value and therefore fixed when the list is filled, while the name and level
        // are looked up again when the row is built.
        const bool worn = equipped.count(uuid) > 0;
        // Filled when the row is read: the figures are the item's then.
        const bool read = cells.add(uuid, [this, uuid, worn](CCNode* cell) {
            const JsonValue& owned = item(uuid);
            setLabel(cell->getChildByTag(1), localized(itemRow(owned["iid"].stringOrEmpty()), "name"));
            if (HGDroppableMenuItemImage* button = cellDroppable(cell)) {
                // List cells accept no drops; only the panel's slot does.
                button->setAcceptCallback(this, HG_DROP_ACCEPT_HANDLER(ProducePanel::refuseDrop));
                button->setHandler(this, CC_MENU_HANDLER(ProducePanel::onListItemTapped));
                showItemOnCell(button, uuid);
            }
            setLabel(cell->getChildByTag(2), "Lv." + std::to_string(owned["lv"].intOrZero()));
            if (worn)
                showNode(cell->getChildByTag(5), true);
        });
        // add() fails only when the first row cannot be read. Returning here skips the empty note,
        // which would be untrue, since an item was found.
        if (!read)
            return;
    }
    showListEmptyNote(m_pItemList, listed == 0, kind.emptyNote);
}

std::set<std::string> ProducePanel::wornItems(int firstArm, int lastArm)
{
    std::set<std::string> worn;
    for (const auto& samurai : player()["samuri"].objectOrEmpty())
        for (int arm = firstArm; arm <= lastArm; ++arm) {
            // The arms are keyed by their number as text and both ends count: 1 to 3 reads "1",
            // "2" and "3". An empty arm reads as "" and is left out.
            const std::string uuid = samurai.second["arm"][std::to_string(arm)].stringOrEmpty();
            if (!uuid.empty())
                worn.insert(uuid);
        }
    return worn;
}

void ProducePanel::readyItemList(HGVList* list)
{
    if (!list)
        return;
    list->dragOutsideEnabled = false;
    list->setKnobImage(nullptr);
    list->setClippingEnabled(true);
}

ProducePanel::ItemCells::ItemCells(HGVList* list, CCNode* owner) : m_list(list), m_owner(owner)
{
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
}

bool ProducePanel::ItemCells::add(const std::string& uuid, Fill fill)
{
    // A new row begins at counts 0, 3, 6 and so on, so no row gets more items than it has cells.
    if (m_count % kCellsPerRow == 0) {
        ItemRow* row = ItemRow::create(m_owner, m_rowSize);
        // The first row is read at once: the others take its size.
        if (m_count == 0) {
            // Checked before the row joins the list, so a layout that cannot be read leaves the
            // list unchanged.
            if (!row->build())
                return false;
            m_rowSize = row->getContentSize();
        }
        m_row = row;
        m_list->addItem(m_row);
    }
    // m_row is only ever set to an ItemRow above, and count 0 always sets it, so the static cast
    // holds and the pointer is not null here.
    static_cast<ItemRow*>(m_row)->add(uuid, std::move(fill));
    ++m_count;
    return true;
}

void ProducePanel::showItemOnCell(HGDroppableMenuItemImage* button, const std::string& uuid)
{
    // Two separate icons are made, because a node has one parent at a time: this one is for
    // dragging, the second serves as the button's normal image.
    CCSprite* icon = createOwnedItemIcon(uuid);
    const CCSize size = icon->getContentSize();
    icon->setPosition(ccp(size.width / 2, size.height / 2));
    button->setDraggable(icon);
    button->setNormalImage(createOwnedItemIcon(uuid));
    button->setVisible(true);
}

void ProducePanel::playLevelUp(NUIEffectsView* effects, CCNode* at, CCNode* flash)
{
    if (effects && at)
        effects->playResultEffect("fx_lvup_eqi", at->getPosition(), 0, "run", 1.0f, 0, 0.0f);
    if (flash) {
        // Stops a flash still running, so that two level-ups in quick succession do not run two
        // fades on the same node.
        flash->stopAllActions();
        CCFiniteTimeAction* blink = CCSequence::create(
            CCDelayTime::create(0.5f), CCFadeIn::create(0.25f), CCFadeOut::create(0.25f), nullptr);
        flash->runAction(blink);
        // The window is held for the length of the whole sequence: 0.5 + 0.25 + 0.25 = 1 second.
        holdWindowFor(flash, blink->getDuration());
    }
}

void ProducePanel::setItem(const std::string& uuid)
{
    putIcon(m_pDroppable, uuid);
    // A delay of zero leaves the refresh to the scheduler, so it runs after this call has returned
    // and finds the new icon in the slot.
    scheduleTimerOnce(CC_TIMER_HANDLER(ProducePanel::refreshInfo), 0);
}

std::string ProducePanel::slotUuid() const
{
    return m_pDroppable ? uuidOfNode(m_pDroppable->getDraggable()) : std::string();
}

bool ProducePanel::onItemDropped(HGDroppableMenuItemImage*, CCNode* node, HGDroppableMenuItemImage* target)
{
    putIcon(target, uuidOfNode(node));
    scheduleTimerOnce(CC_TIMER_HANDLER(ProducePanel::refreshInfo), 0);
    // The dragged icon goes home; the slot shows its own copy.
    return false;
}

bool ProducePanel::refuseDrop(HGDroppableMenuItemImage*, CCNode*, HGDroppableMenuItemImage*)
{
    return false;
}

// Takes the number of growth steps, not the level. The fraction is cut before the bonus is added:
// base 10, growth 1.5, 3 steps and bonus 2 give 14.5, cut to 14, then 16.
int ProducePanel::grownValue(int base, float growth, int steps, int bonus)
{
    const float value = static_cast<float>(base) + growth * static_cast<float>(steps);
    return bonus + static_cast<int>(value);
}

// The cost rises in line with the current level, and the fraction is dropped at the end: level 5,
// "bcost" 100 and "updatecost" 1.5 give 750. A missing column counts as 0 and makes the cost 0.
int ProducePanel::forgeCost(int level, const JsonValue& row)
{
    const float bcost = static_cast<float>(intColumn(row["equip"]["bcost"]));
    const float factor = fractionColumn(row["equip"]["updatecost"]);
    return static_cast<int>(static_cast<float>(level) * (bcost * factor));
}

// The chance falls faster with each step of rarity: 1 gives 100 - 1 × 2 = 98, 4 gives 100 - 4 ×
// 9.5 = 62, and 6 gives 100 - 6 × 14.5 = 13.
int ProducePanel::successRate(int rarity)
{
    const double r = rarity;
    return static_cast<int>(100.0 - r * ((r - 1) * 2.5 + 2.0));
}

// Expects the seconds left as a positive number and charges 5 for each 300 seconds begun or
// completed: 299 costs 5, 300 costs 10, 700 costs 15.
int ProducePanel::clearPrice(int remaining)
{
    return 5 * (1 + remaining / 300);
}

// Negative while the cooldown runs, which ends at the last forge plus the accumulated time. A last
// forge at 1000 with 600 accumulated gives -200 at time 1400, so 200 seconds are left.
long long ProducePanel::cooldownSeconds() const
{
    const JsonValue& building = player()["city"][design().cityEntry];
    return getSecondsSinceServerTime(
        building["last_forge_time"].wholeOrZero() + building["cumulative_time"].wholeOrZero());
}

// A running cooldown does not block by itself; the accumulated time must also have reached
// blockAt. With a limit of 1800, for example, 1200 accumulated seconds still allow another forge.
bool ProducePanel::isBlocked() const
{
    const long long cumulative = player()["city"][design().cityEntry]["cumulative_time"].wholeOrZero();
    return cumulative >= design().blockAt && cooldownSeconds() < 0;
}

void ProducePanel::refreshInfo(float)
{
    // Only the slot's item changes its level here; a row not read yet shows
    // the level it has when it is read.
    const std::string slotItem = slotUuid();
    if (HGDroppableMenuItemImage* button =
            slotItem.empty() ? nullptr : builtDroppable(m_pItemList, slotItem)) {
        // Climbs from the button to its cell, the way back from cellDroppable, to reach the level
        // label beside it.
        CCNode* holder = button->getParent();
        if (CCNode* cell = holder ? holder->getParent() : nullptr)
            setLabel(cell->getChildByTag(2), "Lv." + std::to_string(item(slotItem)["lv"].intOrZero()));
    }
    const std::string uuid = slotUuid();
    // With an empty slot the figures are left as they are; only the cooldown and the buttons are
    // brought up to date.
    if (!uuid.empty()) {
        const JsonValue& owned = item(uuid);
        const JsonValue& row = itemRow(owned["iid"].stringOrEmpty());
        const int level = owned["lv"].intOrZero();
        showFigures(owned, row);
        setLabel(m_pLabelItemLevelCurr, std::to_string(level) + ">");
        setLabel(m_pLabelItemLevelNext, std::to_string(level + 1));
        setLabel(m_pLabelProduceCost, std::to_string(forgeCost(level, row)));
        setLabel(m_pLabelSuccessRate, std::to_string(successRate(intColumn(row["equip"]["rare"]))) + "%");
    }
    const long long since = cooldownSeconds();
    if (since < 0)
        setLabel(m_pLabelProduceCooldown, formatTimeHMS(static_cast<double>(-since)));
    refreshButtons();
}

void ProducePanel::refreshCooldown(float)
{
    const long long since = cooldownSeconds();
    // The label shows during any cooldown, while the caption below changes only when that cooldown
    // blocks forging.
    showNode(m_pLabelProduceCooldown, since < 0);
    if (since < 0)
        setLabel(m_pLabelProduceCooldown, formatTimeHMS(static_cast<double>(-since)));
    setLabel(m_pLabelUpgrade, upgradeCaption(isBlocked()));
    refreshButtons();
}

void ProducePanel::showPlayerData()
{
    refreshInfo();
    refreshCooldown();
}

void ProducePanel::refreshButtons()
{
    // With the slot empty a forge button has nothing to act on, so it shows
    // itself disabled; the produce button stays enabled while the cool-down
    // blocks, since it then offers to clear it.
    const bool held = !slotUuid().empty();
    showButtonEnabled(menuItemBoundTo(this, "onButtonProduce"), held || isBlocked());
    showButtonEnabled(menuItemBoundTo(this, "onButtonProduceGold"), held);
}

void ProducePanel::onButtonCloseForm(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

void ProducePanel::onButtonProduce(CCObject*)
{
    if (isBlocked()) {
        // isBlocked() holds only while cooldownSeconds() is negative, so turning the sign gives
        // clearPrice the seconds left.
        const int price = clearPrice(static_cast<int>(-cooldownSeconds()));
        const std::string text = "##C(0,0,0)##" + getLocalizedString("item_hint_035") +
            std::to_string(price) + "##I(ui__city__icon_gold.png)##" + getLocalizedString("item_hint_046");
        NUIAlertView* box = NUIAlertView::createWithText(this, text.c_str(), nullptr, nullptr);
        if (!box)
            return;
        box->setOkCallback(this, CC_MENU_HANDLER(ProducePanel::requestClearForgeTime));
        addChild(box);
        // Clearing the cooldown does not forge: after the player agrees, the produce button has to
        // be pressed again.
        return;
    }
    playClickSound();
    forge("1");
}

// Does not ask isBlocked(), so this mode is sent during a blocking cooldown too. refreshButtons
// agrees: this button depends on the slot alone.
void ProducePanel::onButtonProduceGold(CCObject*)
{
    playClickSound();
    forge("2");
}

void ProducePanel::addLoadingOverlay()
{
    showLoadingOverlay(this, this, 1, false, LoadingLayer::kLoadingOverlayTag);
}

void ProducePanel::forge(const char* mode)
{
    const std::string uuid = slotUuid();
    // Leaves before anything is sent, so that no overlay goes up without a reply to take it down.
    if (uuid.empty())
        return;
    NetModule* net = NetModule::create(this, 0);
    addForgeRequest(net, uuid, mode);
    net->send();
    addLoadingOverlay();
}

void ProducePanel::requestClearForgeTime(CCObject*)
{
    NetModule* net = NetModule::create(this, 0);
    addClearRequest(net);
    net->send();
    addLoadingOverlay();
}

// Applies the result in a fixed order: raise the level locally, redraw, play the effect, then
// merge the server's data.
void ProducePanel::onForgeResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    NUIHud* hud = dynamic_cast<NUIHud*>(getParent());
    if (step.succeeded()) {
        const std::string uuid = slotUuid();
        // A reply that succeeds as a request can still report a forge that failed; only an
        // "upgrade" of 1 raises the level.
        const bool upgraded = !uuid.empty() && step.response()["data"]["upgrade"].intOrZero() == 1;
        // The check matters because the line below uses the writing subscript, which would insert
        // an entry for an item the player no longer holds.
        if (upgraded && item(uuid).holdsObject()) {
            // The level shows at once, even when "base_data" does not carry the item.
            JsonValue& owned = DatModule::sharedDatModule()->_userDataServer["item"][uuid];
            owned["lv"] = JsonValue(static_cast<const JsonValue&>(owned)["lv"].intOrZero() + 1);
        } else if (hud) {
            hud->showRefusal(getLocalizedString("item_hint_047"));
        }
        removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
        // Has to follow the local increment, since it reads the level and the next cost from the
        // player's data.
        refreshInfo();
        if (upgraded) {
            playLevelUp(m_pEffectsView, m_pMenu, m_pSpriteEffect);
        }
        // Merged after the increment, so that a level sent by the server is not raised a second
        // time.
        step.mergeBaseData();
        if (hud)
            hud->refreshUserInfo();
    } else {
        step.showError(this, ReplyStep::kDefaultErrorKey, 1, 1);
        removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    }
    step.takeNews();
}

void ProducePanel::onClearForgeTimeResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        // The merge comes first, because refreshCooldown reads the forge times from the city entry
        // it updates.
        step.mergeBaseData();
        if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
            hud->refreshUserInfo();
        removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
        refreshCooldown();
    } else {
        step.showError(this, ReplyStep::kDefaultErrorKey, 1, 1);
        removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    }
    step.takeNews();
}

// Tells the player who wears the tapped item. The wearer is searched in the arms that design()
// names, and for an item nobody wears there is no message.
void ProducePanel::onListItemTapped(CCObject* sender)
{
    HGDroppableMenuItemImage* button = dynamic_cast<HGDroppableMenuItemImage*>(sender);
    const std::string uuid = button ? uuidOfNode(button->getDraggable()) : std::string();
    if (uuid.empty())
        return;
    const Design& kind = design();
    std::string key;
    const JsonValue* rider = nullptr;
    for (const auto& samurai : player()["samuri"].objectOrEmpty()) {
        // The test on rider ends the walk at the first match, so key and rider belong to the same
        // samurai.
        for (int arm = kind.firstArm; arm <= kind.lastArm && !rider; ++arm)
            if (samurai.second["arm"][std::to_string(arm)].stringOrEmpty() == uuid) {
                key = samurai.first;
                rider = &samurai.second;
            }
        if (rider)
            break;
    }
    if (!rider)
        return;
    bool inCorps = false;
    // The line-up positions hold samurai keys, so the wearer's key is compared, not its "sid".
    for (int slot = 1; slot <= kLineupPositions && !inCorps; ++slot)
        inCorps = player()["corp"][std::to_string(slot)].stringOrEmpty() == key;
    const JsonValue& table = static_cast<const JsonValue&>(DatModule::sharedDatModule()->_samuriBase);
    const JsonValue* found = getRowById(table["base"]["base"], (*rider)["sid"].stringOrEmpty());
    const JsonValue& row = found ? *found : sharedNullValue();
    const int rarity = intColumn(row["Rare"]);
    // 9 reads as "SR", other figures above 5 as "SS", and the rest as "R" with the number, so 4
    // gives "R4".
    std::string text = rarity == 9 ? "SR" : rarity > 5 ? "SS" : "R" + row["Rare"].stringOrEmpty();
    text += localized(row, "Name");
    if (inCorps) {
        text += getLocalizedString("item_hint_145");
    } else {
        // Asked only for a samurai outside the line-up: no duty, "vassal" and any other duty have
        // a text each.
        const std::string duty = (*rider)["duty"].stringOrEmpty();
        text += "(" +
            getLocalizedString(duty.empty() ? "item_hint_148"
                    : duty == "vassal"      ? "item_hint_147"
                                            : "item_hint_146") +
            ")";
    }
    if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
        hud->showMessage(text);
}

// Goes down from the cell to tag 3 and then tag 6. A missing step ends in null, so the cell may be
// null too.
HGDroppableMenuItemImage* ProducePanel::cellDroppable(CCNode* cell)
{
    CCNode* holder = cell ? cell->getChildByTag(3) : nullptr;
    return dynamic_cast<HGDroppableMenuItemImage*>(holder ? holder->getChildByTag(6) : nullptr);
}

// Builds the row that holds the item if it is still a placeholder, then searches as builtDroppable
// does. refreshInfo uses builtDroppable directly, so that updating a level does not build a row.
HGDroppableMenuItemImage* ProducePanel::droppableHolding(HGVList* list, const std::string& uuid)
{
    CCArray* rows = list ? list->getContainer()->getChildren() : nullptr;
    for (unsigned int r = 0; rows && r < rows->count(); ++r) {
        ItemRow* row = dynamic_cast<ItemRow*>(rows->objectAtIndex(r));
        if (row && !row->built() && row->holds(uuid))
            row->build();
    }
    return builtDroppable(list, uuid);
}

HGDroppableMenuItemImage* ProducePanel::builtDroppable(HGVList* list, const std::string& uuid)
{
    CCArray* rows = list ? list->getContainer()->getChildren() : nullptr;
    for (unsigned int r = 0; rows && r < rows->count(); ++r) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(r));
        ItemRow* lazy = dynamic_cast<ItemRow*>(row);
        // Skips placeholders and rows without the item, sparing the walk over their cells. A row
        // of another class fails the cast and has its cells checked.
        if (lazy && (!lazy->built() || !lazy->holds(uuid)))
            continue;
        for (int tag = 0; tag < kCellsPerRow; ++tag) {
            HGDroppableMenuItemImage* slot = cellDroppable(row->getChildByTag(tag));
            // showItemOnCell makes a button visible when it gives it an item, so a hidden one is
            // treated as empty.
            CCNode* icon = slot && slot->isVisible() ? slot->getDraggable() : nullptr;
            if (icon && uuidOfNode(icon) == uuid)
                return slot;
        }
    }
    return nullptr;
}
