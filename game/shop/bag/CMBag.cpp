/*
 * Draws the player's bag as a scrolling grid and runs selling and slot unlocking against the
 * server. refreshItemList sorts the item keys by tab and leaves each row only its keys;
 * buildItemRow later turns those into cells when the list shows the row. The selection has no
 * field of its own: it is the cell whose highlight is visible, and the detail view, the sale and
 * the use of an item start from it. A sale or unlock goes from a confirmation to a request under a
 * loading overlay, and its reply updates the shared player record before the HUD is redrawn from
 * it.
 */
#include "game/shop/bag/CMBag.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <vector>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelBMFont.h"
#include "engine/text/CCLabelTTF.h"
#include "game/foundation/data/BagSlots.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TextTemplate.h"
#include "game/foundation/device/SndModule.h"
#include "game/foundation/net/NetModule.h"
#include "game/shop/shared/CardReveal.h"
#include "game/shop/shared/ItemCells.h"
#include "game/ui/actions/CCNodeFade.h"
#include "game/ui/dialogs/LoadingLayer.h"
#include "game/ui/dialogs/NUIAlert.h"
#include "game/ui/dialogs/NUIAlertView.h"
#include "game/ui/links/EquipmentLink.h"
#include "game/ui/lists/HGListNode.h"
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

namespace {

const char kRowFile[] = "menu_bag_item.ccbi";

// Types are compared as text, as the item table holds them. A row without a type reads as "" and
// so counts as an other item.
bool isEquipment(const JsonValue& row)
{
    const std::string type = row["type"].stringOrEmpty();
    return type == "1" || type == "20";
}

// The cells of the all-items tab: every unlocked slot, and one locked slot
// to buy while the bag is below its most. A bag an older server grew past
// the most shows every slot it holds; one past kMostStoredBagSlots is
// damage, read as none, and never a cell a slot it names.
int slotLimit()
{
    const int slots = CMBag::capacity();
    return slots < CMBag::kMostSlots ? slots + 1 : slots;
}

}  // namespace

// The quoted handler names are plain text, so renaming a method here leaves the string to be kept
// in step with the layouts by hand. The members start as null, which is why the code below checks
// those it calls directly.
PANEL_BINDINGS(CMBag, PanelBinding, PANEL_MEMBER(CMBag, m_pItemList),
    PANEL_MEMBER(CMBag, m_pSpriteDisplayAll), PANEL_MEMBER(CMBag, m_pSpriteDisplayItem),
    PANEL_MEMBER(CMBag, m_pSpriteDisplayWeapon), PANEL_MEMBER(CMBag, m_pLabelBasePropName),
    PANEL_MEMBER(CMBag, m_pLabelBasePropValue), PANEL_MEMBER(CMBag, m_pLabelBaseAddPropName),
    PANEL_MEMBER(CMBag, m_pLabelBaseAddPropValue), PANEL_MEMBER(CMBag, m_pLabelAdvancedProp),
    PANEL_MEMBER(CMBag, m_pLabelDesc), PANEL_MEMBER(CMBag, m_pMenuItemImageDiscard),
    PANEL_MEMBER(CMBag, m_pMenuItemImageUse), PANEL_MEMBER(CMBag, m_pMenuItemImageProduce),
    PANEL_MEMBER(CMBag, m_pNodePropEquip), PANEL_MEMBER(CMBag, m_pLabelPropItem),
    PANEL_MEMBER(CMBag, m_pLabelSlots), PANEL_MENU(CMBag, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(CMBag, "onButtonDiscard", onButtonDiscard),
    PANEL_MENU(CMBag, "onButtonDisplayAll", onButtonDisplayAll),
    PANEL_MENU(CMBag, "onButtonDisplayItem", onButtonDisplayItem),
    PANEL_MENU(CMBag, "onButtonDisplayWeapon", onButtonDisplayWeapon),
    PANEL_MENU(CMBag, "onButtonItemSelected", onButtonItemSelected),
    PANEL_MENU(CMBag, "onButtonUse", onButtonUse), PANEL_MENU(CMBag, "onButtonProduce", onButtonProduce))

CMBag* CMBag::create()
{
    return createPanelWithOwnInit<CMBag>();
}

// An unreadable slot record gives 0 rather than an error, so callers need no check of their own.
// The value is read from the player record on each call, so it follows a merged reply at once.
int CMBag::capacity()
{
    return storedBagSlots(playerData()["user"]["bag"]).value_or(0);
}

void CMBag::showPlayerData()
{
    refreshKeepingScroll();
}

// Runs once the layout is loaded. The list is optional here: without it the panel still opens and
// only the slot count is kept up to date.
void CMBag::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (!m_pItemList)
        return;
    m_pItemList->setClippingEnabled(true);
    m_pItemList->setKnobImage(nullptr);
}

// The grid is filled on entering the scene, not on loading, so it is rebuilt from the current
// player record each time the bag enters.
void CMBag::onSceneEnter()
{
    NUIForm::onSceneEnter();
    refreshItemList();
}

bool CMBag::touchBegan(CCTouch*, CCEvent*)
{
    return true;
}

void CMBag::onButtonCloseForm(CCObject*)
{
    playClickSound();
    removeFromParentAndCleanup(true);
}

// Rebuilds only the rows' outlines: each row gets its size, its index as tag and its keys as text,
// while the cells wait for buildItemRow. Call it after the player record has changed, since the
// keys and the slot count are read from there.
void CMBag::refreshItemList()
{
    // The count is set before the list is checked, so it stays right even when there is no grid to
    // fill. It counts stacks, not single items: a stack of 20 takes one slot.
    setLabel(m_pLabelSlots,
        fillTextTemplate(getLocalizedString("bag_slots"),
            {std::to_string(playerData()["item"].objectOrEmpty().size()), std::to_string(capacity())}));
    if (!m_pItemList)
        return;
    m_pItemList->removeAllItems();
    // This copy of the row layout serves only to learn the row's size and never joins the tree. If
    // it cannot be loaded the grid stays empty, as the old rows are already gone.
    CCNode* sample = loadCCBPanel(kRowFile, this, library(), nullptr);
    if (!sample)
        return;
    sample->cleanup();
    const CCSize rowSize = sample->getContentSize();

    std::vector<std::string> all;
    std::vector<std::string> equipment;
    std::vector<std::string> others;
    for (const auto& item : playerData()["item"].objectOrEmpty()) {
        all.push_back(item.first);
        (isEquipment(itemTableRow(item.second["iid"].stringOrEmpty())) ? equipment : others)
            .push_back(item.first);
    }
    // Mode 0 is all, 1 is equipment and any other value the rest. The reference points into the
    // three local lists, so the keys must be copied out before the method returns, as the row text
    // does.
    const std::vector<std::string>& keys = m_nDisplayMode == 1 ? equipment
        : m_nDisplayMode == 0                                  ? all
                                                               : others;
    // No tab builds more cells than a bag can hold, whatever the record
    // lists: the rows are made at once, each a node.
    const int count =
        std::min(m_nDisplayMode == 0 ? slotLimit() : static_cast<int>(keys.size()), kMostStoredBagSlots);
    // Steps by whole rows, so a part row is still made. With 30 slots unlocked and one more for
    // sale the count is 31, i runs from 0 to 28 and 8 rows are made, the last holding slots 28 to
    // 31.
    for (int i = 0; i < count; i += kCellsPerRow) {
        HGListNode* row = HGListNode::create();
        row->setContentSize(rowSize);
        row->setShowCallback(this, CC_CALLFUNCN_HANDLER(CMBag::buildItemRow));
        // The keys are joined without a separator, which works only while each is exactly
        // kKeyLength characters long: two items give 48 characters. Slots past the last key add
        // nothing, so an empty row carries "".
        std::string text;
        for (int k = i; k < i + kCellsPerRow && k < static_cast<int>(keys.size()); ++k)
            text += keys[static_cast<std::size_t>(k)];
        row->setUserObject(CCString::create(text));
        // buildItemRow works out slot numbers from this index, so it must count rows from 0 in
        // grid order.
        row->setTag(i / kCellsPerRow);
        m_pItemList->addItem(row);
    }
}

// Called back by the list to fill a row made by refreshItemList. It depends on the row's tag and
// text and on the tab mode, and it finds the parts of a cell by their tags in the layout: 1
// highlight, 2 name, 3 level, 6 frame, 7 lock, 8 number held, 9 equipped mark.
void CMBag::buildItemRow(CCNode* row)
{
    if (!row)
        return;
    // Collects the keys of everything worn by any samurai first, so that each cell needs only a
    // lookup. Unfilled arm slots read as "" and are left out.
    std::set<std::string> equipped;
    for (const auto& samurai : playerData()["samuri"].objectOrEmpty()) {
        for (int slot = 1; slot <= kArmSlots; ++slot) {
            const std::string key = samurai.second["arm"][std::to_string(slot)].stringOrEmpty();
            if (!key.empty())
                equipped.insert(key);
        }
    }
    CCSpriteFrameCache* frames = CCSpriteFrameCache::sharedSpriteFrameCache();
    frames->addSpriteFramesWithFile("ui/programmable.plist");
    const int limit = slotLimit();
    CCNode* content = loadCCBPanel(kRowFile, this, library(), nullptr);
    if (!content)
        return;
    row->addChild(content, 0, 0);
    CCString* keysText = dynamic_cast<CCString*>(row->getUserObject());
    const std::string keys = keysText ? keysText->getCString() : "";

    for (int i = 0; i < kCellsPerRow; ++i) {
        CCNode* cell = content->getChildByTag(i);
        if (!cell)
            continue;
        // Locks belong to the all-items tab alone, where a cell stands for a slot. With 30 slots
        // open and a limit of 31, row 7 has slot 30 shown with a lock and slot 31 hidden, since it
        // only fills up the row.
        if (m_nDisplayMode == 0) {
            const int slot = i + kCellsPerRow * row->getTag();
            if (slot >= capacity())
                showNode(cell->getChildByTag(7), true);
            if (slot >= limit)
                cell->setVisible(false);
        }
        // Cuts the cell's key back out of the joined text: cell 2 starts at 48 and takes
        // characters 48 to 71. The size is checked first because substr throws when the start lies
        // past the end.
        const std::size_t offset = static_cast<std::size_t>(kKeyLength * i);
        const std::string key = keys.size() > offset ? keys.substr(offset, kKeyLength) : std::string();
        // An empty or locked cell stops here and gets no key on its button, which is how
        // getSelectedKey comes to return "" for it.
        if (key.empty())
            continue;
        const JsonValue& entry = playerData()["item"][key];
        const JsonValue& item = itemTableRow(entry["iid"].stringOrEmpty());
        // The first item is selected as its row is built, so a rebuilt grid has a selection and a
        // matching description without a tap. This stands after the key check, so an empty bag
        // selects nothing.
        if (i == 0 && row->getTag() == 0) {
            showNode(cell->getChildByTag(1), true);
            showItemDetail(key);
        }
        if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(itemCellButton(cell))) {
            button->setHandler(this, CC_MENU_HANDLER(CMBag::onButtonItemSelected));
            // The key travels with the button, so a tap or a later sale finds the item without
            // working out its place in the grid.
            button->setUserObject(CCString::create(key));
        }
        CCSprite* frame = dynamic_cast<CCSprite*>(cell->getChildByTag(6));
        showNode(frame, true);
        setLabel(cell->getChildByTag(2), item["name" + suffix()].stringOrEmpty());
        setLabel(cell->getChildByTag(3), "Lv." + std::to_string(entry["lv"].intOrZero()));
        setLabel(cell->getChildByTag(8), std::to_string(entry["num"].intOrZero()));

        const std::string picture = item["image"]["imageicon"].stringOrEmpty();
        // A picture of "0" in the table means none, just like an empty one. The cell then keeps
        // its texts and plain frame.
        if (!picture.empty() && picture != "0" && frame) {
            CCSprite* icon = CCSprite::create(getDownloadPath("item/" + picture).c_str());
            std::string rarityName = "item___rare" + item["equip"]["rare"].stringOrEmpty() + ".png";
            // A rarity whose frame is not in the sheet falls back to the one for 0, so the item
            // still gets a border and its icon.
            if (!frames->spriteFrameByName(rarityName.c_str()))
                rarityName = "item___rare0.png";
            CCSprite* rarity = CCSprite::createWithSpriteFrameName(rarityName.c_str());
            if (icon && rarity) {
                frame->setDisplayFrame(rarity->displayFrame());
                // The icon becomes a child of the frame with its lower left corner on the frame's,
                // while the badge below is placed at the middle of the border picture.
                icon->setAnchorPoint(CCPoint(0, 0));
                icon->setPosition(CCPoint(0, 0));
                frame->addChild(icon);
                const int evolution = entry["evolution"]["lv"].intOrZero();
                const std::string badgeName = "ui_evolution_level_" + std::to_string(evolution) + ".png";
                // Level 0 means not evolved and has no badge, so no frame is looked up for it.
                CCSprite* badge =
                    evolution > 0 ? CCSprite::createWithSpriteFrameName(badgeName.c_str()) : nullptr;
                if (badge) {
                    const CCSize size = rarity->getContentSize();
                    badge->setPosition(CCPoint(size.width / 2, size.height / 2));
                    frame->addChild(badge);
                }
            }
        }
        if (equipped.count(key))
            showNode(cell->getChildByTag(9), true);
    }
}

// Either offers the next slot or moves the selection, depending on the cell tapped. The cell is
// the button's grandparent, as the button sits in a menu inside it; a change of that nesting in
// the layout breaks this lookup.
void CMBag::onButtonItemSelected(CCObject* sender)
{
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCNode* cell = button && button->getParent() ? button->getParent()->getParent() : nullptr;
    if (!cell)
        return;
    // A locked cell is never highlighted, so the selection made before stays while the player
    // decides on the purchase.
    if (isItemCellLocked(cell)) {
        showConfirmation(unlockConfirmation(capacity()), CC_MENU_HANDLER(CMBag::onConfirmUnlock));
        return;
    }
    playClickSound();
    // All highlights are cleared before one is set, because getSelectedCell returns the first
    // visible one it meets; two at once would let a sale hit the wrong item.
    for (CCNode* other : builtItemCells(m_pItemList))
        showNode(other->getChildByTag(1), false);
    showNode(cell->getChildByTag(1), true);
    if (CCString* key = dynamic_cast<CCString*>(button->getUserObject()))
        showItemDetail(key->getCString());
}

// Searches the built cells only, so null means that no built cell is highlighted, as in an empty
// tab.
CCNode* CMBag::getSelectedCell()
{
    for (CCNode* cell : builtItemCells(m_pItemList)) {
        CCNode* highlight = cell->getChildByTag(1);
        if (highlight && highlight->isVisible())
            return cell;
    }
    return nullptr;
}

std::string CMBag::getSelectedKey()
{
    CCNode* button = itemCellButton(getSelectedCell());
    CCString* key = button ? dynamic_cast<CCString*>(button->getUserObject()) : nullptr;
    return key ? key->getCString() : std::string();
}

// Tapping the open tab only clicks and keeps the scroll and selection. The mode is stored before
// the refresh because both the choice of keys and the building of rows read it.
void CMBag::switchTab(int mode)
{
    playClickSound();
    if (m_nDisplayMode == mode)
        return;
    m_nDisplayMode = mode;
    refreshItemList();
    showNode(m_pSpriteDisplayAll, mode == 0);
    showNode(m_pSpriteDisplayWeapon, mode == 1);
    showNode(m_pSpriteDisplayItem, mode == 2);
}

void CMBag::onButtonDisplayAll(CCObject*)
{
    switchTab(0);
}

void CMBag::onButtonDisplayWeapon(CCObject*)
{
    switchTab(1);
}

void CMBag::onButtonDisplayItem(CCObject*)
{
    switchTab(2);
}

// Works out the texts for the equipment view without touching any label. Names and values are two
// parallel columns with one line per property, so each name added needs its value line too.
CMBag::EquipmentLines CMBag::equipmentLines(const JsonValue& entry)
{
    EquipmentLines lines;
    const JsonValue& equip = itemTableRow(entry["iid"].stringOrEmpty())["equip"];
    const int level = entry["lv"].intOrZero();
    const float ub1 = std::strtof(equip["Ub1"].stringOrEmpty().c_str(), nullptr);
    const float ub2 = std::strtof(equip["Ub2"].stringOrEmpty().c_str(), nullptr);
    // Attack, defence and health grow by Ub1 per level and speed by Ub2.
    const struct {
        const char* column;
        std::string name;
        float growth;
    } properties[] = {{"batk", getLocalizedString("item_hint_034"), ub1},
        {"bdef", getLocalizedString("item_hint_033"), ub1}, {"bhp", getLocalizedString("item_hint_032"), ub1},
        {"bspd", "速度", ub2}};
    for (const auto& property : properties) {
        const int base = std::atoi(equip[property.column].stringOrEmpty().c_str());
        // A base of 0 means the item lacks the property, so the line is dropped from both columns
        // whatever its growth.
        if (base == 0)
            continue;
        // Level 1 shows the bare base. A base of 100 growing by 2.5 gives 107.5 at level 4, and
        // the cast below cuts it to "+107".
        const float value = static_cast<float>(base) + static_cast<float>(level - 1) * property.growth;
        lines.names += property.name + "\n";
        lines.values += "+" + std::to_string(static_cast<int>(value)) + "\n";
    }
    const JsonValue& evolution = entry["evolution"];
    if (evolution["lv"].intOrZero() >= 1) {
        // The base stands at the end of the last value line, in place of its break.
        if (!lines.values.empty())
            lines.values.pop_back();
        lines.values += "(" + std::to_string(evolution["base"].intOrZero()) + ")";
        const int type = evolution["adv_type"].intOrZero();
        lines.bonusName = getLocalizedString(type == 1 ? "item_hint_234"
                : type == 2                            ? "item_hint_233"
                                                       : "item_hint_232");
        lines.bonusValue = "+" + std::to_string(evolution["adv"].intOrZero()) + "%";
    }
    return lines;
}

// Fills one of two views, the property columns for equipment or a single text for other items, and
// hides the other. It changes no selection: callers set the highlight themselves.
void CMBag::showItemDetail(const std::string& key)
{
    const JsonValue& entry = playerData()["item"][key];
    const JsonValue& item = itemTableRow(entry["iid"].stringOrEmpty());
    const std::string description = item["itemdesc" + suffix()].stringOrEmpty();
    // The table writes "0" for no description, which must not appear as text. The skill column
    // below follows the same rule.
    const std::string shown = description == "0" ? std::string() : description;
    if (isEquipment(item)) {
        showNode(m_pLabelPropItem, false);
        showNode(m_pNodePropEquip, true);
        const EquipmentLines lines = equipmentLines(entry);
        const std::string skill = item["equip"]["Skill"].stringOrEmpty();
        std::string skillText;
        if (!skill.empty() && skill != "0") {
            const JsonValue row = findRowById(
                static_cast<const JsonValue&>(DatModule::sharedDatModule()->_skillBase)["base"]["base"],
                skill);
            skillText = row["SkillDesc" + suffix()].stringOrEmpty();
        }
        setLabel(m_pLabelAdvancedProp, skillText);
        setLabel(m_pLabelDesc, shown);
        setLabel(m_pLabelBaseAddPropName, lines.bonusName);
        setLabel(m_pLabelBaseAddPropValue, lines.bonusValue);
        setLabel(m_pLabelBasePropName, lines.names);
        setLabel(m_pLabelBasePropValue, lines.values);
    } else {
        showNode(m_pLabelPropItem, true);
        showNode(m_pNodePropEquip, false);
        setLabel(m_pLabelPropItem, shown);
    }
    // A blacksmith level of 0, also read when the city has none, turns the forge button off.
    if (playerData()["city"]["blacksmith"]["lv"].intOrZero() == 0 && m_pMenuItemImageProduce)
        m_pMenuItemImageProduce->setEnabled(false);
}

// The price rises with the level and is rounded up for each single item. A price of 25 with a rise
// of 0.25 at level 3 gives 25 * 1.75 = 43.75, so 44. Missing columns read as 0.
long long CMBag::unitPrice(const JsonValue& entry)
{
    const JsonValue& sale = itemTableRow(entry["iid"].stringOrEmpty())["sale"];
    const double price = std::atoi(sale["price"].stringOrEmpty().c_str());
    const double rise = std::atof(sale["override"].stringOrEmpty().c_str());
    const double level = entry["lv"].intOrZero();
    return static_cast<long long>(std::ceil(price * (level * rise + 1)));
}

// Takes the slots held now and prices the one after them. Up to 30 held it costs coins, 64000 at
// 30; from 31 on it costs gold, starting at 10 and rising by 10 a slot.
CMBag::UnlockPrice CMBag::unlockPrice(int capacity)
{
    if (capacity > 30)
        return {10 * capacity - 300, true};
    return {4000 * capacity - 56000, false};
}

std::string CMBag::saleConfirmation(const JsonValue& entry)
{
    const int count = entry["num"].intOrZero();
    // Multiplies the rounded unit price: four items at 43.75 come to 4 * 44 = 176, not 175. The
    // whole stack is counted, as the sale removes it whole.
    const long long total = count * unitPrice(entry);
    return "##C(0,0,0)##" + getLocalizedString("item_hint_042") + "##C(0,127,0)##" +
        itemTableRow(entry["iid"].stringOrEmpty())["name" + suffix()].stringOrEmpty() + "x" +
        std::to_string(count) + "##C(0,0,0)##" + getLocalizedString("item_hint_043") + "\n" +
        getLocalizedString("item_hint_044") + std::to_string(total) + "##I(ui__city__icon_coin.png)##";
}

std::string CMBag::unlockConfirmation(int capacity)
{
    const UnlockPrice price = unlockPrice(capacity);
    return "##C(0,0,0)##" + getLocalizedString("item_hint_035") + std::to_string(price.amount) +
        (price.inGold ? "##I(ui__city__icon_gold.png)##" : "##I(ui__city__icon_coin.png)##") +
        getLocalizedString("item_hint_036");
}

// The handler runs only if the player accepts. The box is a child of the bag and so goes away with
// it.
void CMBag::showConfirmation(const std::string& text, CCMenuHandler handler)
{
    NUIAlertView* box = NUIAlertView::createWithText(this, text.c_str(), nullptr, nullptr);
    if (!box)
        return;
    box->setOkCallback(this, handler);
    addChild(box, kConfirmTag, kConfirmTag);
}

void CMBag::onButtonDiscard(CCObject*)
{
    playClickSound();
    const std::string key = getSelectedKey();
    if (key.empty())
        return;
    showConfirmation(saleConfirmation(playerData()["item"][key]), CC_MENU_HANDLER(CMBag::onConfirmDiscard));
}

// Reads the selection again instead of keeping the key from onButtonDiscard, and sends nothing if
// there is none by now.
void CMBag::onConfirmDiscard(CCObject*)
{
    playClickSound();
    const std::string key = getSelectedKey();
    if (key.empty())
        return;
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    // The null ends the argument list. The key is the first argument after the method name, which
    // is where onDeleteResponse finds it again, at index 1 of the request.
    net->addRequest(
        this, NET_REPLY_HANDLER(CMBag::onDeleteResponse), "backpack.delete", key.c_str(), nullptr);
    net->send();
    showLoadingOverlay(this, this, 1, false);
}

void CMBag::onConfirmUnlock(CCObject*)
{
    NetModule* net = NetModule::create(this, 0);
    if (!net)
        return;
    net->addRequest(this, NET_REPLY_HANDLER(CMBag::onUnlockResponse), "backpack.unlock", nullptr);
    net->send();
    showLoadingOverlay(this, this, 1, false);
}

// The offset is taken before the rebuild, which starts the grid from its top, and put back after
// it. The fraction is dropped, so -120.7 becomes -120.
void CMBag::refreshKeepingScroll()
{
    CCNode* container = m_pItemList ? m_pItemList->getContainer() : nullptr;
    const float y = container ? container->getPositionY() : 0;
    refreshItemList();
    if (container)
        container->setPositionY(std::trunc(y));
}

// Does nothing when the bag stands on some other parent than the HUD.
void CMBag::refreshHud()
{
    if (NUIHud* hud = dynamic_cast<NUIHud*>(getParent()))
        hud->refreshUserInfo();
}

void CMBag::onDeleteResponse(NetModule*, JsonValue& reply)
{
    removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    const ReplyStep step(reply);
    if (step.succeeded()) {
        // The sold key is taken from the request that was answered, not from the selection, which
        // may have changed since it was sent.
        const std::string key = step.request()[1].stringOrEmpty();
        JsonValue& player = DatModule::sharedDatModule()->_userDataServer;
        // The items are copied, changed and written back whole; erasing from the copy alone would
        // leave the record as it was.
        JsonBox::JsonObject items = static_cast<const JsonValue&>(player)["item"].objectOrEmpty();
        items.erase(key);
        player["item"] = JsonValue(items);
        refreshKeepingScroll();
        // The merge must come before the HUD is refreshed, or it would go on showing the amounts
        // from before the sale.
        step.mergeBaseData();
        refreshHud();
    } else if (NUIAlert* alert = step.showError(this, ReplyStep::kDefaultErrorKey, 1, kAlertTag)) {
        (void)alert;
    }
    step.takeNews();
}

void CMBag::onUnlockResponse(NetModule*, JsonValue& reply)
{
    const ReplyStep step(reply);
    if (step.succeeded()) {
        // Merged first, because refreshItemList asks capacity() for the slots and would otherwise
        // draw the lock where it was.
        step.mergeBaseData();
        refreshHud();
        // The lock was tapped at the grid's end, among empty slots: the bag
        // goes back to the player's items, and the count under the grid
        // names the slots it has now.
        refreshItemList();
    } else if (NUIAlert* alert = step.showError(this, ReplyStep::kDefaultErrorKey, 1, kAlertTag)) {
        alert->setPosition(CCPoint(0, 0));
    }
    removeChildByTag(LoadingLayer::kLoadingOverlayTag, true);
    step.takeNews();
}
