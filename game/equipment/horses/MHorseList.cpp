/*
 * Shows the player's horses as rows and opens further panels from them. Loading adds one
 * placeholder row per horse, entering the scene refreshes the list, collectHorses supplies the
 * uuids in sorted order, and buildHorseCell fills a row from the uuid it carries. The selection
 * has no member of its own: it is the cell whose highlight shows, and handlers that need a horse
 * look it up from the rows. The detail panel leaves the list hidden beneath it, while feeding and
 * evolution take its place.
 */
#include "game/equipment/horses/MHorseList.h"

#include "game/equipment/horses/MHorseProduce.h"

#include <algorithm>

#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/equipment/horses/MHorseInfo.h"
#include "game/equipment/shared/ItemRecords.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace itemrecords;

namespace {

const char kHorseOrderKey[] = "horselist.order";
const char kHorseAscendingKey[] = "horselist.ascending";
const char kHorseCellFile[] = "menu_horse_list_item.ccbi";
constexpr int kHighlightTag = 11;

// Puts the higher level first and counts a missing level as 0. The comparison is strict, as
// std::sort requires, so two horses of level 10 compare equal and their relative order is not
// fixed.
bool byLevel(const std::string& a, const std::string& b)
{
    return item(a)["lv"].intOrZero() > item(b)["lv"].intOrZero();
}

bool byRarity(const std::string& a, const std::string& b)
{
    // Rarity is a column of the item's table row, whereas the level compared above belongs to the
    // owned horse.
    return intColumn(rowOfItem(a)["Rare"]) > intColumn(rowOfItem(b)["Rare"]);
}

}  // namespace

MHorseList::MHorseList() : SortedListForm(kHorseOrderKey, kHorseAscendingKey)
{ }

MHorseList::~MHorseList()
{
    // The sort is saved when the list goes, not when a button is pressed.
    saveOrder();
}

PANEL_BINDINGS(MHorseList, SortedListForm, PANEL_MEMBER(MHorseList, m_pSamuriList),
    PANEL_MEMBER(MHorseList, m_pNodeBottom), PANEL_MEMBER(MHorseList, m_pLabelAdvanced),
    PANEL_MEMBER(MHorseList, m_pMenuItemAdvanced),
    PANEL_MENU(MHorseList, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MHorseList, "onButtonSamuriInfo", onButtonSamuriInfo),
    PANEL_MENU(MHorseList, "onButtonMerge", onButtonMerge),
    PANEL_MENU(MHorseList, "onButtonAdvanced", onButtonAdvanced))

MHorseList* MHorseList::create()
{
    return createPanelWithOwnInit<MHorseList>();
}

void MHorseList::onSceneEnter()
{
    // NUIForm's version is named directly, so an override in SortedListForm would be passed over.
    NUIForm::onSceneEnter();
    refreshList();
}

void MHorseList::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // The rows are counted once: the horses do not change while the list is open.
    size_t count = 0;
    // This test has to stay the same as the one in collectHorses: the count here fixes how many
    // rows exist, and that method supplies the keys for them.
    for (const auto& member : items().objectOrEmpty())
        if (isHorseRow(itemRow(member.second["iid"].stringOrEmpty())))
            ++count;
    addPlaceholderRows(kHorseCellFile, count, CC_CALLFUNCN_HANDLER(MHorseList::buildHorseCell));
    showListEmptyNote(sortedList(), count == 0, "ui_horse_list_empty");
}

void MHorseList::collectHorses(std::vector<std::string>& uuids) const
{
    uuids.clear();
    for (const auto& member : items().objectOrEmpty())
        if (isHorseRow(itemRow(member.second["iid"].stringOrEmpty())))
            uuids.push_back(member.first);
    // 0 sorts by level and 1 by rarity; with another value the uuids stay in the order the items
    // object yields them. The ascending or descending choice is not read here, so both sorts come
    // out highest first.
    if (m_order == 0)
        std::sort(uuids.begin(), uuids.end(), byLevel);
    else if (m_order == 1)
        std::sort(uuids.begin(), uuids.end(), byRarity);
}

void MHorseList::buildHorseCell(CCNode* row)
{
    CCNode* cell = buildRowCell(row, kHorseCellFile, {kHighlightTag});
    if (!cell)
        return;

    // The row carries only a uuid, so the horse and its table row are looked up afresh each time a
    // cell is built.
    const std::string uuid = rowKey(row);
    const JsonValue& horse = item(uuid);
    const JsonValue& itemRowOfHorse = itemRow(horse["iid"].stringOrEmpty());
    logJsonValue("horse " + uuid, horse);
    logJsonValue("horse row", itemRowOfHorse);

    showNode(cell->getChildByTag(25), isItemEquipped(uuid));
    setLabel(cell->getChildByTag(1), localized(itemRowOfHorse, "name"));
    setLabel(cell->getChildByTag(2), "Lv." + std::to_string(horse["lv"].intOrZero()));
    setLabel(cell->getChildByTag(4), "速度+" + std::to_string(horseSpeed(horse, itemRowOfHorse)));
    setLabel(cell->getChildByTag(3), "兵力+" + std::to_string(horseTroops(horse, itemRowOfHorse)));

    // An empty name and "0" both mean no picture. The evolution badge sits inside the same block,
    // so a horse without a picture gets no badge either.
    const std::string picture = itemRowOfHorse["image"]["imageicon"].stringOrEmpty();
    CCSprite* icon = dynamic_cast<CCSprite*>(cell->getChildByTag(16));
    if (icon && !picture.empty() && picture != "0") {
        CCSprite* image = CCSprite::create(getDownloadPath("item/" + picture).c_str());
        CCSpriteFrame* frame = rarityFrame(itemRowOfHorse);
        if (image && frame) {
            // With its anchor at the lower left corner, the picture lines up with the icon's own
            // origin.
            image->setAnchorPoint(ccp(0, 0));
            icon->setVisible(true);
            icon->setDisplayFrame(frame);
            icon->addChild(image);
        }
        const int evolution = evolutionLevel(horse);
        if (evolution > 0 && frame) {
            if (CCSpriteFrame* badgeFrame =
                    frameNamed("ui_evolution_level_" + std::to_string(evolution) + ".png")) {
                CCSprite* badge = CCSprite::createWithSpriteFrame(badgeFrame);
                // The badge is centred on the rarity frame: a frame of 100 by 80 puts it at (50,
                // 40). It is added after the picture, so it draws on top.
                const CCSize size = frame->getRect().size;
                badge->setPosition(ccp(size.width / 2, size.height / 2));
                icon->addChild(badge);
            }
        }
    }

    // The button is child 1 of the menu tagged 10. The null check and the cast leave a cell
    // without that button unselectable instead of crashing.
    CCNode* menu = cell->getChildByTag(10);
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(1) : nullptr))
        button->setHandler(this, CC_MENU_HANDLER(MHorseList::onHorseSelected));
}

CCNode* MHorseList::getSelectedRow() const
{
    return markedRow(kHighlightTag);
}

std::string MHorseList::getSelectedUuid() const
{
    return rowKey(getSelectedRow());
}

void MHorseList::onHorseSelected(CCObject* sender)
{
    selectCellOf(sender, {kHighlightTag});
}

void MHorseList::onButtonCloseForm(CCObject*)
{
    playClickSound();
    // Kept as the last step, since leaving the parent may release the last reference to the list.
    removeFromParentAndCleanup(true);
}

void MHorseList::onButtonSamuriInfo(CCObject*)
{
    // Without a selected row the press passes silently, because the check comes before the click
    // sound.
    CCNode* row = getSelectedRow();
    if (!row)
        return;
    playClickSound();
    CCNode* parent = getParent();
    if (!parent)
        return;
    registerPanelLoader(library(), "MHorseInfo");
    MHorseInfo* info =
        dynamic_cast<MHorseInfo*>(loadCCBPanel("menu_horse_info.ccbi", parent, library(), nullptr));
    if (!info)
        return;
    centerPanel(info);
    // The detail becomes a sibling of the list, not a child; as a child it would vanish with the
    // setVisible(false) below.
    parent->addChild(info, 1001, 1001);
    info->showHorse(rowKey(row));
    setVisible(false);
}

void MHorseList::onButtonMerge(CCObject*)
{
    playClickSound();
    CCNode* row = getSelectedRow();
    CCNode* parent = getParent();
    if (!row || !parent)
        return;
    registerPanelLoader(library(), "MHorseProduce");
    if (CCNode* feeding = loadCCBPanel("menu_horse_produce.ccbi", parent, library(), nullptr)) {
        // The uuid is taken from the row while the list still stands, as its rows go with it
        // further down.
        if (MHorseProduce* horse = dynamic_cast<MHorseProduce*>(feeding))
            horse->setItem(rowKey(row));
        centerPanel(feeding);
        parent->addChild(feeding, 1000, 1000);
    }
    retain();  // the handler runs on after the list leaves its parent
    removeFromParentAndCleanup(true);
    release();
}

void MHorseList::onButtonAdvanced(CCObject*)
{
    playClickSound();
    if (CCNode* parent = getParent()) {
        registerPanelLoader(library(), "MProduceEvolution");
        openPanel(parent, "menu_produce_evolution.ccbi");
    }
    retain();  // the handler runs on after the list leaves its parent
    removeFromParentAndCleanup(true);
    release();
}
