/*
 * Keeps a list's sort direction and order number, and builds and marks the cells of its rows. The
 * sort state is read from the user settings at construction, changed through chooseOrder, applied
 * by refreshList and written back only by saveOrder. Rows start as empty placeholders whose
 * callback is to fill them, and buildRowCell puts a cell under kCellTag. The selection is not
 * stored anywhere: it is whichever cell has its mark nodes visible, so markedRow and selectCellOf
 * search the rows for it.
 */
#include "game/ui/panels/SortedListForm.h"

#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"
#include "game/ui/lists/ListOrder.h"
#include "game/ui/panels/PanelHelpers.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;

PANEL_BINDINGS(SortedListForm, PanelBinding, PANEL_MEMBER(SortedListForm, m_pSpriteAscending),
    PANEL_MEMBER(SortedListForm, m_pSpriteDescending), PANEL_MEMBER(SortedListForm, m_pSpriteOrderLevel),
    PANEL_MEMBER(SortedListForm, m_pSpriteOrderRare), PANEL_MEMBER(SortedListForm, m_pSpriteOrderDefault),
    PANEL_MENU(SortedListForm, "onButtonAscending", onButtonAscending),
    PANEL_MENU(SortedListForm, "onButtonDescending", onButtonDescending),
    PANEL_MENU(SortedListForm, "onButtonOrderLevel", onButtonOrderLevel),
    PANEL_MENU(SortedListForm, "onButtonOrderRare", onButtonOrderRare),
    PANEL_MENU(SortedListForm, "onButtonOrderDefault", onButtonOrderDefault))

SortedListForm::SortedListForm(const char* orderKey, const char* ascendingKey)
    : m_orderKey(orderKey), m_ascendingKey(ascendingKey)
{
    // Without a settings file (a writable folder that cannot be written)
    // the list starts from its default order.
    if (CCUserDefault* defaults = CCUserDefault::sharedUserDefault()) {
        // With nothing stored, the list starts descending with order 1, the number
        // onButtonOrderRare picks; onButtonOrderDefault picks 2.
        m_ascending = defaults->getBoolForKey(m_ascendingKey, false);
        m_order = defaults->getIntegerForKey(m_orderKey, 1);
    }
}

// chooseOrder does not call this, so a changed order lives only in memory until saveOrder runs.
void SortedListForm::saveOrder()
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    if (!defaults)
        return;
    defaults->setBoolForKey(m_ascendingKey, m_ascending);
    defaults->setIntegerForKey(m_orderKey, m_order);
    defaults->flush();
}

void SortedListForm::refreshList()
{
    showListOrder({m_pSpriteAscending, m_pSpriteDescending, m_pSpriteOrderLevel, m_pSpriteOrderRare,
                      m_pSpriteOrderDefault},
        m_ascending, m_order);
    HGVList* list = sortedList();
    if (!list)
        return;
    // assignRowKeys is given the direction but not m_order, so the order number can affect the
    // rows only through the keys collected here.
    std::vector<std::string> keys;
    collectRowKeys(keys);
    assignRowKeys(list, keys, m_ascending);
}

void SortedListForm::chooseOrder(bool ascending, int order)
{
    // Pressing the button of the current order does nothing, so the keys are not collected and
    // assigned again. From descending with order 1, the level button gives descending with order
    // 0.
    if (ascending == m_ascending && order == m_order)
        return;
    m_ascending = ascending;
    m_order = order;
    refreshList();
}

void SortedListForm::onButtonAscending(CCObject*)
{
    chooseOrder(true, m_order);
}

void SortedListForm::onButtonDescending(CCObject*)
{
    chooseOrder(false, m_order);
}

void SortedListForm::onButtonOrderLevel(CCObject*)
{
    chooseOrder(m_ascending, 0);
}

void SortedListForm::onButtonOrderRare(CCObject*)
{
    chooseOrder(m_ascending, 1);
}

void SortedListForm::onButtonOrderDefault(CCObject*)
{
    chooseOrder(m_ascending, 2);
}

void SortedListForm::addPlaceholderRows(const char* cellFile, size_t count, CCCallFuncNHandler build)
{
    HGVList* list = sortedList();
    if (!list)
        return;
    list->setClippingEnabled(true);
    list->setKnobImage(nullptr);
    // One cell is loaded only to measure it; each row takes its size, so the list can be laid out
    // before any cell is built. If it cannot be loaded, no rows are added.
    CCNode* sample = loadCCBPanel(cellFile, list, library(), nullptr);
    if (!sample)
        return;
    const CCSize cellSize = sample->getContentSize();
    sample->cleanup();
    for (size_t i = 0; i < count; ++i) {
        HGListNode* row = HGListNode::create();
        row->setContentSize(cellSize);
        row->setShowCallback(this, build);
        // The tag is the row's index, 0 to count - 1, in the order the rows were added.
        row->setTag(static_cast<int>(i));
        list->addItem(row);
    }
}

CCNode* SortedListForm::buildRowCell(CCNode* row, const char* cellFile, std::initializer_list<int> marks)
{
    if (!row)
        return nullptr;
    // Emptying the row first lets it be built again without stacking a second cell; if the load
    // below fails, the row stays empty.
    row->removeAllChildrenWithCleanup(true);
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile("ui/programmable.plist");
    CCNode* cell = loadCCBPanel(cellFile, sortedList(), library(), nullptr);
    if (!cell)
        return nullptr;
    row->addChild(cell, 0, kCellTag);
    // The first mark stands for the whole set, so marks must not be empty. When no row in the list
    // shows it, this cell becomes the selected one: the first cell built is selected by default,
    // and a selected row that is rebuilt gets its marks back.
    if (!markedRow(*marks.begin()))
        for (int mark : marks)
            showNode(cell->getChildByTag(mark), true);
    return cell;
}

CCNode* SortedListForm::markedRow(int mark) const
{
    HGVList* list = sortedList();
    CCArray* rows = list ? list->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; rows && i < rows->count(); ++i) {
        CCNode* row = static_cast<CCNode*>(rows->objectAtIndex(i));
        CCNode* cell = row->getChildByTag(kCellTag);
        // Rows whose cell is not built yet are passed over, so null can also mean that the list is
        // still all placeholders.
        CCNode* shown = cell ? cell->getChildByTag(mark) : nullptr;
        if (shown && shown->isVisible())
            return row;
    }
    return nullptr;
}

CCNode* SortedListForm::selectCellOf(CCObject* sender, std::initializer_list<int> marks)
{
    HGVList* list = sortedList();
    CCArray* rows = list ? list->getContainer()->getChildren() : nullptr;
    for (unsigned int i = 0; rows && i < rows->count(); ++i) {
        // Marks are cleared on all the rows before the sender is looked at, so a sender that leads
        // to no cell leaves nothing selected and returns null.
        if (CCNode* cell = static_cast<CCNode*>(rows->objectAtIndex(i))->getChildByTag(kCellTag))
            for (int mark : marks)
                showNode(cell->getChildByTag(mark), false);
    }
    CCNode* button = dynamic_cast<CCNode*>(sender);
    CCNode* menu = button ? button->getParent() : nullptr;
    // The cell is taken to be exactly two levels above the button, with its menu between them; a
    // layout that nests the button deeper would mark the wrong node.
    CCNode* cell = menu ? menu->getParent() : nullptr;
    if (cell)
        for (int mark : marks)
            showNode(cell->getChildByTag(mark), true);
    return cell;
}

std::string SortedListForm::rowKey(CCNode* row)
{
    // The key is a CCString kept as the row's user object. A null row, a row without one and an
    // object of another class all give an empty string, the same as an empty key.
    CCString* text = row ? dynamic_cast<CCString*>(row->getUserObject()) : nullptr;
    return text ? std::string(text->getCString()) : std::string();
}
