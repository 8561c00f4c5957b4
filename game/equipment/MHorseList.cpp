/*
 * Lists the player's horses in rows that are created empty and filled when the list shows them.
 * Loading the layout makes one row per horse; entering the scene, or changing the sort, collects
 * the uuids in order and assigns them to the rows as their user objects. The show callback then
 * builds a cell from the uuid its row carries. Selection is held nowhere but in the visible
 * highlight of a cell, and the detail and feeding buttons read the horse back from that row. Order
 * and direction live in two members that are loaded on construction and saved on destruction.
 */
#include "game/equipment/MHorseList.h"

#include "game/equipment/MHorseProduce.h"

#include <algorithm>

#include "engine/base/CCArray.h"
#include "engine/base/CCPointExtension.h"
#include "engine/base/CCString.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrame.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "game/equipment/ItemRecords.h"
#include "game/equipment/MHorseInfo.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/lists/ListOrder.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;
using JsonBox::JsonValue;
using namespace itemrecords;

namespace {

// Both keys are read in the constructor and written in the destructor; renaming one makes players
// lose their stored sort.
const char kOrderKey[] = "horselist.order";
const char kAscendingKey[] = "horselist.ascending";
const char kCellFile[] = "menu_horse_list_item.ccbi";
constexpr int kCellTag = 0;
// Whether this child of a cell is visible is the selection itself, so code that shows or hides it
// changes which horse the buttons act on.
constexpr int kHighlightTag = 11;

CCNodeLoaderLibrary* library()
{
    return CCNodeLoaderLibrary::sharedLoaderLibrary();
}

// Empty when the row is null, has no user object or carries one that is not text.
std::string uuidOf(CCNode* row)
{
    CCString* text = row ? dynamic_cast<CCString*>(row->getUserObject()) : nullptr;
    return text ? std::string(text->getCString()) : std::string();
}

// Highest first: levels 5, 30 and 12 come out as 30, 12, 5. The comparison must stay strict, since
// std::sort requires that equal items compare false both ways.
bool byLevel(const std::string& a, const std::string& b)
{
    return item(a)["lv"].intOrZero() > item(b)["lv"].intOrZero();
}

bool byRarity(const std::string& a, const std::string& b)
{
    return intColumn(rowOfItem(a)["Rare"]) > intColumn(rowOfItem(b)["Rare"]);
}

}  // namespace

// Without stored values the list starts by rarity, not ascending. The order is 0 for level, 1 for
// rarity and 2 for the records' own order.
MHorseList::MHorseList()
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    m_ascending = defaults->getBoolForKey(kAscendingKey, false);
    m_order = defaults->getIntegerForKey(kOrderKey, 1);
}

MHorseList::~MHorseList()
{
    // The sort is saved when the list goes, not when a button is pressed.
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    defaults->setBoolForKey(kAscendingKey, m_ascending);
    defaults->setIntegerForKey(kOrderKey, m_order);
    defaults->flush();
}

PANEL_BINDINGS(MHorseList, PanelBinding, PANEL_MEMBER(MHorseList, m_pSamuriList),
    PANEL_MEMBER(MHorseList, m_pSpriteAscending), PANEL_MEMBER(MHorseList, m_pSpriteDescending),
    PANEL_MEMBER(MHorseList, m_pSpriteOrderLevel), PANEL_MEMBER(MHorseList, m_pSpriteOrderRare),
    PANEL_MEMBER(MHorseList, m_pSpriteOrderDefault), PANEL_MEMBER(MHorseList, m_pNodeBottom),
    PANEL_MEMBER(MHorseList, m_pLabelAdvanced), PANEL_MEMBER(MHorseList, m_pMenuItemAdvanced),
    PANEL_MENU(MHorseList, "onButtonCloseForm", onButtonCloseForm),
    PANEL_MENU(MHorseList, "onButtonSamuriInfo", onButtonSamuriInfo),
    PANEL_MENU(MHorseList, "onButtonMerge", onButtonMerge),
    PANEL_MENU(MHorseList, "onButtonAdvanced", onButtonAdvanced),
    PANEL_MENU(MHorseList, "onButtonAscending", onButtonAscending),
    PANEL_MENU(MHorseList, "onButtonDescending", onButtonDescending),
    PANEL_MENU(MHorseList, "onButtonOrderLevel", onButtonOrderLevel),
    PANEL_MENU(MHorseList, "onButtonOrderRare", onButtonOrderRare),
    PANEL_MENU(MHorseList, "onButtonOrderDefault", onButtonOrderDefault))

MHorseList* MHorseList::create()
{
    return createPanelWithOwnInit<MHorseList>();
}

// The rows already exist by now, made in nodeDidLoad; this gives them their horses, again on each
// entry.
void MHorseList::onSceneEnter()
{
    NUIForm::onSceneEnter();
    refreshList();
}

// One sample cell is loaded just to learn the row size, because the rows are still empty and need
// a height before their cells exist. The real cells come later through buildHorseCell.
void MHorseList::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    if (!m_pSamuriList)
        return;
    m_pSamuriList->setClippingEnabled(true);
    m_pSamuriList->setKnobImage(nullptr);
    CCNode* sample = loadCCBPanel(kCellFile, m_pSamuriList, library(), nullptr);
    if (!sample)
        return;
    const CCSize cellSize = sample->getContentSize();
    sample->cleanup();
    // The rows are counted once: the horses do not change while the list is open.
    int count = 0;
    for (const auto& member : items().objectOrEmpty()) {
        // The same test as in collectHorses, which keeps the number of rows equal to the number of
        // uuids handed out later. Change both together.
        if (!isHorseRow(itemRow(member.second["iid"].stringOrEmpty())))
            continue;
        HGListNode* row = HGListNode::create();
        row->setContentSize(cellSize);
        row->setShowCallback(this, CC_CALLFUNCN_HANDLER(MHorseList::buildHorseCell));
        row->setTag(count++);
        m_pSamuriList->addItem(row);
    }
}

// Direction plays no part here: the result is highest first for orders 0 and 1, and refreshList
// passes the direction on to assignRowKeys. For other values the uuids stay as the records list
// them. std::sort is not stable, so horses of equal level or rarity have no guaranteed order among
// themselves.
void MHorseList::collectHorses(std::vector<std::string>& uuids) const
{
    uuids.clear();
    for (const auto& member : items().objectOrEmpty())
        if (isHorseRow(itemRow(member.second["iid"].stringOrEmpty())))
            uuids.push_back(member.first);
    if (m_order == 0)
        std::sort(uuids.begin(), uuids.end(), byLevel);
    else if (m_order == 1)
        std::sort(uuids.begin(), uuids.end(), byRarity);
}

void MHorseList::refreshList()
{
    // Done before the list is checked, so the sort marks are right even if the layout has no list.
    showListOrder({m_pSpriteAscending, m_pSpriteDescending, m_pSpriteOrderLevel, m_pSpriteOrderRare,
                      m_pSpriteOrderDefault},
        m_ascending, m_order);
    if (!m_pSamuriList)
        return;
    std::vector<std::string> uuids;
    collectHorses(uuids);
    assignRowKeys(m_pSamuriList, uuids, m_ascending);
}

// May run again for a row that already has a cell, hence the clearing first; otherwise cells would
// pile up under the same tag.
void MHorseList::buildHorseCell(CCNode* row)
{
    if (!row)
        return;
    row->removeAllChildrenWithCleanup(true);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
    CCNode* cell = loadCCBPanel(kCellFile, m_pSamuriList, library(), nullptr);
    if (!cell)
        return;
    row->addChild(cell, 0, kCellTag);
    // With no highlight showing in the list, this row becomes the selected one, so the first cell
    // built is selected without a tap. The test comes after the old cell is removed: a selected
    // row that is rebuilt finds no selection and takes it back.
    if (!getSelectedRow())
        showNode(cell->getChildByTag(kHighlightTag), true);

    const std::string uuid = uuidOf(row);
    const JsonValue& horse = item(uuid);
    const JsonValue& itemRowOfHorse = itemRow(horse["iid"].stringOrEmpty());
    logJsonValue("horse " + uuid, horse);
    logJsonValue("horse row", itemRowOfHorse);

    showNode(cell->getChildByTag(25), isItemEquipped(uuid));
    setLabel(cell->getChildByTag(1), localized(itemRowOfHorse, "name"));
    setLabel(cell->getChildByTag(2), "Lv." + std::to_string(horse["lv"].intOrZero()));
    setLabel(cell->getChildByTag(4), "速度+" + std::to_string(horseSpeed(horse, itemRowOfHorse)));
    setLabel(cell->getChildByTag(3), "兵力+" + std::to_string(horseTroops(horse, itemRowOfHorse)));

    const std::string picture = itemRowOfHorse["image"]["imageicon"].stringOrEmpty();
    CCSprite* icon = dynamic_cast<CCSprite*>(cell->getChildByTag(16));
    // A picture named "0" counts as none, like an empty name.
    if (icon && !picture.empty() && picture != "0") {
        CCSprite* image = CCSprite::create(getDownloadPath("item/" + picture).c_str());
        CCSpriteFrame* frame = rarityFrame(itemRowOfHorse);
        // The rarity frame becomes the icon's own image and the picture lies on it from the lower
        // left corner. If either is lacking, the icon is left as the layout has it.
        if (image && frame) {
            image->setAnchorPoint(ccp(0, 0));
            icon->setVisible(true);
            icon->setDisplayFrame(frame);
            icon->addChild(image);
        }
        const int evolution = evolutionLevel(horse);
        // Level 2 takes "ui_evolution_level_2.png", centred on the rarity frame: on a frame of 100
        // by 80 it sits at 50, 40. Level 0 has no badge.
        if (evolution > 0 && frame) {
            if (CCSpriteFrame* badgeFrame =
                    frameNamed("ui_evolution_level_" + std::to_string(evolution) + ".png")) {
                CCSprite* badge = CCSprite::createWithSpriteFrame(badgeFrame);
                const CCSize size = frame->getRect().size;
                badge->setPosition(ccp(size.width / 2, size.height / 2));
                icon->addChild(badge);
            }
        }
    }

    // onHorseSelected climbs from the button to this menu and on to the cell, so the nesting in
    // the layout file must stay as it is.
    CCNode* menu = cell->getChildByTag(10);
    if (CCMenuItem* button = dynamic_cast<CCMenuItem*>(menu ? menu->getChildByTag(1) : nullptr))
        button->setHandler(this, CC_MENU_HANDLER(MHorseList::onHorseSelected));
}

// Rows that have not been shown yet have no cell and are passed over.
CCNode* MHorseList::getSelectedRow() const
{
    CCArray* rows = m_pSamuriList ? m_pSamuriList->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; rows && i < rows->count(); ++i) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(i));
        CCNode* cell = row->getChildByTag(kCellTag);
        CCNode* mark = cell ? cell->getChildByTag(kHighlightTag) : nullptr;
        if (mark && mark->isVisible())
            return row;
    }
    return nullptr;
}

std::string MHorseList::getSelectedUuid() const
{
    return uuidOf(getSelectedRow());
}

// Hides the highlight in each built cell before showing the tapped one, which keeps a tap from
// leaving two rows selected.
void MHorseList::onHorseSelected(CCObject* sender)
{
    CCArray* rows = m_pSamuriList ? m_pSamuriList->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; rows && i < rows->count(); ++i) {
        CCNode* cell = static_cast<CCNode*>(rows->objectAtIndex(i))->getChildByTag(kCellTag);
        if (cell)
            showNode(cell->getChildByTag(kHighlightTag), false);
    }
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCNode* menu = button ? button->getParent() : nullptr;
    CCNode* cell = menu ? menu->getParent() : nullptr;
    if (cell)
        showNode(cell->getChildByTag(kHighlightTag), true);
}

void MHorseList::onButtonCloseForm(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    removeFromParentAndCleanup(true);
}

// The list is hidden rather than removed, so its rows and selection remain while the detail is
// open. Without a selected row the button does nothing, not even the click sound.
void MHorseList::onButtonSamuriInfo(CCObject*)
{
    CCNode* row = getSelectedRow();
    if (!row)
        return;
    SndModule::sharedSndModule()->playEffect("sfx_click");
    CCNode* parent = getParent();
    if (!parent)
        return;
    registerPanelLoader(library(), "MHorseInfo");
    MHorseInfo* info =
        dynamic_cast<MHorseInfo*>(loadCCBPanel("menu_horse_info.ccbi", parent, library(), nullptr));
    if (!info)
        return;
    centerPanel(info);
    parent->addChild(info, 1001, 1001);
    info->showHorse(uuidOf(row));
    setVisible(false);
}

void MHorseList::onButtonMerge(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    CCNode* row = getSelectedRow();
    CCNode* parent = getParent();
    if (!row || !parent)
        return;
    registerPanelLoader(library(), "MHorseProduce");
    if (CCNode* feeding = loadCCBPanel("menu_horse_produce.ccbi", parent, library(), nullptr)) {
        // The uuid is read and handed over while the row still exists, and before the panel joins
        // the parent.
        if (MHorseProduce* horse = dynamic_cast<MHorseProduce*>(feeding))
            horse->setItem(uuidOf(row));
        centerPanel(feeding);
        parent->addChild(feeding, 1000, 1000);
    }
    retain();  // the handler runs on after the list leaves its parent
    removeFromParentAndCleanup(true);
    release();
}

// Unlike feeding, this needs no selected row and passes no horse on.
void MHorseList::onButtonAdvanced(CCObject*)
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
    if (CCNode* parent = getParent()) {
        registerPanelLoader(library(), "MProduceEvolution");
        openPanel(parent, "menu_produce_evolution.ccbi");
    }
    retain();  // the handler runs on after the list leaves its parent
    removeFromParentAndCleanup(true);
    release();
}

// The sort buttons return early when their choice is already in force, which spares assigning the
// rows again. The new choice reaches the user defaults when the list is destroyed.
void MHorseList::onButtonAscending(CCObject*)
{
    if (m_ascending)
        return;
    m_ascending = true;
    refreshList();
}

void MHorseList::onButtonDescending(CCObject*)
{
    if (!m_ascending)
        return;
    m_ascending = false;
    refreshList();
}

void MHorseList::onButtonOrderLevel(CCObject*)
{
    if (m_order == 0)
        return;
    m_order = 0;
    refreshList();
}

void MHorseList::onButtonOrderRare(CCObject*)
{
    if (m_order == 1)
        return;
    m_order = 1;
    refreshList();
}

void MHorseList::onButtonOrderDefault(CCObject*)
{
    if (m_order == 2)
        return;
    m_order = 2;
    refreshList();
}
