/*
 * Holds a layer of menu items, tracks one touch over them and arranges them in lines or grids.
 * touchBegan picks an item and moves the state from waiting to tracking, touchMoved shifts the
 * selection, and touchEnded or touchCancelled returns to waiting. The selected item is a borrowed
 * pointer, so removing children or leaving the scene has to clear it. The layouts place children
 * around the menu's origin, which init puts at the middle of the window, and the grids first check
 * their counts against the number of children.
 */
#include "engine/menus/CCMenu.h"

#include <algorithm>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCInteger.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/platform/CCTouch.h"
#include "engine/scene/CCDirector.h"

namespace engine {

namespace {

// Distances of the grid layouts.
const int kColumnGap = 5;
const int kRowsColumnGap = 10;

// The list must end with 0: the arguments 3, 2, 0 give {3, 2}. A first value of 0 gives an empty
// vector and args is not read; without the closing 0 the loop would run past the caller's
// arguments.
std::vector<unsigned int> countsFromList(unsigned int first, va_list args)
{
    std::vector<unsigned int> counts;
    for (unsigned int n = first; n != 0; n = va_arg(args, unsigned int))
        counts.push_back(n);
    return counts;
}

std::vector<unsigned int> countsFromArray(CCArray* array)
{
    std::vector<unsigned int> counts;
    CCObject* each = nullptr;
    CCARRAY_FOREACH(array, each)
    {
        CCInteger* value = dynamic_cast<CCInteger*>(each);
        // An entry that is not a CCInteger, or not positive, becomes 0 instead of being dropped,
        // so countsCoverChildren rejects the whole list and no layout runs on a shortened one.
        counts.push_back(value && value->getValue() > 0 ? static_cast<unsigned int>(value->getValue()) : 0u);
    }
    return counts;
}

// The layouts read one count per started row or column: they are only safe
// when every count is positive and the counts add up to the children.
bool countsCoverChildren(const std::vector<unsigned int>& counts, unsigned int children)
{
    // Wider than the counts so the sum cannot wrap to a match: 2147483647, 2147483647 and 5 add up
    // to 4294967299, which in 32 bits would be 3 and pass for a menu of three children.
    unsigned long long sum = 0;
    for (unsigned int n : counts) {
        if (n == 0)
            return false;
        sum += n;
    }
    return sum == children;
}

// Without a director the size is zero, and the grids then work with a window of no width or
// height.
CCSize windowSize()
{
    return CCDirector::hasSharedDirector() ? CCDirector::sharedDirector()->getWinSize() : CCSize(0.0f, 0.0f);
}

}  // namespace

CCMenu::CCMenu() = default;

CCMenu::~CCMenu() = default;

CCMenu* CCMenu::create()
{
    return createWithArray(nullptr);
}

CCMenu* CCMenu::create(CCMenuItem* item, ...)
{
    va_list args;
    va_start(args, item);
    CCMenu* menu = createWithItems(item, args);
    va_end(args);
    return menu;
}

CCMenu* CCMenu::createWithItem(CCMenuItem* item)
{
    // The nullptr ends the argument list that initWithItemList walks.
    return create(item, nullptr);
}

CCMenu* CCMenu::createWithItems(CCMenuItem* first, va_list rest)
{
    CCMenu* menu = new CCMenu();
    if (!menu->initWithItemList(first, rest)) {
        // The menu is not in the autorelease pool yet, so it is deleted directly; had
        // autorelease() come first, the pool would release a deleted object.
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

CCMenu* CCMenu::createWithArray(CCArray* items)
{
    CCMenu* menu = new CCMenu();
    if (!menu->initWithItemArray(items)) {
        delete menu;
        return nullptr;
    }
    menu->autorelease();
    return menu;
}

bool CCMenu::init()
{
    return initWithItemArray(nullptr);
}

bool CCMenu::initWithItemList(CCMenuItem* first, va_list rest)
{
    CCArray* items = nullptr;
    // A null first item means an empty menu and rest is left unread. Otherwise rest must end with
    // a null pointer, which stops the loop.
    if (first) {
        items = CCArray::createWithObjects(first, nullptr);
        for (CCMenuItem* item = va_arg(rest, CCMenuItem*); item; item = va_arg(rest, CCMenuItem*))
            items->addObject(item);
    }
    return initWithItemArray(items);
}

bool CCMenu::initWithItemArray(CCArray* items)
{
    if (!CCLayer::init())
        return false;
    setTouchEnabled(true);
    m_bEnabled = true;

    // With the anchor ignored, the position places the menu's origin and not its middle. In a 480
    // by 320 window the origin lands at (240, 160), so a child at (0, 0) appears at the centre,
    // which the layouts below count on.
    ignoreAnchorPointForPosition(true);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    const CCSize size = CCDirector::sharedDirector()->getWinSize();
    setContentSize(size);
    setPosition(CCPoint(size.width / 2, size.height / 2));

    // Items get rising z orders in list order, so where two overlap the later one is drawn on top.
    int z = 0;
    CCObject* each = nullptr;
    CCARRAY_FOREACH(items, each)
    {
        addChild(dynamic_cast<CCNode*>(each), z);
        ++z;
    }
    m_pSelectedItem = nullptr;
    m_eState = kCCMenuStateWaiting;
    return true;
}

void CCMenu::addChild(CCNode* child)
{
    CCLayer::addChild(child);
}

void CCMenu::addChild(CCNode* child, int zOrder)
{
    CCLayer::addChild(child, zOrder);
}

void CCMenu::addChild(CCNode* child, int zOrder, int tag)
{
    CCLayer::addChild(child, zOrder, tag);
}

void CCMenu::removeChild(CCNode* child, bool cleanup)
{
    // The selected item is not retained: forget it when it leaves.
    if (child && child == m_pSelectedItem) {
        m_pSelectedItem = nullptr;
        // Back to waiting, so that touchBegan can accept a new touch; the one in progress
        // activates nothing unless touchMoved finds another item.
        m_eState = kCCMenuStateWaiting;
    }
    CCLayer::removeChild(child, cleanup);
}

void CCMenu::removeAllChildrenWithCleanup(bool cleanup)
{
    // Every child is leaving, so the selection is dropped without a comparison.
    m_pSelectedItem = nullptr;
    m_eState = kCCMenuStateWaiting;
    CCLayer::removeAllChildrenWithCleanup(cleanup);
}

void CCMenu::onSceneExit()
{
    // A touch still being tracked may never report its end once the scene is gone. Left in the
    // tracking state, the menu would refuse every later touchBegan.
    if (m_eState == kCCMenuStateTrackingTouch) {
        if (m_pSelectedItem)
            m_pSelectedItem->unselected();
        m_eState = kCCMenuStateWaiting;
        m_pSelectedItem = nullptr;
    }
    CCLayer::onSceneExit();
}

void CCMenu::registerTouchHandler()
{
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->addTargetedHandler(this, kCCMenuHandlerPriority, true);
}

// The priority goes to the dispatcher only and is not stored in the menu, so a later
// registerTouchHandler starts from kCCMenuHandlerPriority again.
void CCMenu::setHandlerPriority(int priority)
{
    if (CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher())
        dispatcher->setHandlerPriority(priority, this);
}

// Returns the first visible, enabled item under the touch in child order, or null. A hidden or
// disabled item does not block the search: one further on at the same spot can still be hit.
CCMenuItem* CCMenu::findItemForTouch(CCTouch* touch)
{
    if (!touch || !m_pChildren)
        return nullptr;
    const CCPoint location = touch->getLocation();
    CCObject* each = nullptr;
    CCARRAY_FOREACH(m_pChildren, each)
    {
        if (!each)
            break;
        CCMenuItem* item = dynamic_cast<CCMenuItem*>(each);
        if (!item || !item->isVisible() || !item->isEnabled())
            continue;
        const CCPoint local = item->convertToNodeSpace(location);
        // rect() is placed in the menu's space but local is measured from the item's own corner,
        // so the origin is zeroed. An item at (100, 50) sized 80 by 30 is tested as (0, 0, 80,
        // 30), which contains a local point of (10, 10).
        CCRect area = item->rect();
        area.origin = CCPoint(0.0f, 0.0f);
        if (area.containsPoint(local))
            return item;
    }
    return nullptr;
}

bool CCMenu::touchBegan(CCTouch* touch, CCEvent* event)
{
    (void)event;
    // Requiring the waiting state keeps a second finger from taking over while one touch is
    // tracked.
    if (m_eState != kCCMenuStateWaiting || !m_bVisible || !m_bEnabled)
        return false;
    // A node's visible flag covers only itself, so a menu under a hidden ancestor would otherwise
    // still take touches.
    for (CCNode* ancestor = getParent(); ancestor; ancestor = ancestor->getParent()) {
        if (!ancestor->isVisible())
            return false;
    }
    m_pSelectedItem = findItemForTouch(touch);
    if (!m_pSelectedItem)
        return false;
    m_eState = kCCMenuStateTrackingTouch;
    m_pSelectedItem->selected();
    return true;
}

void CCMenu::touchMoved(CCTouch* touch, CCEvent* event)
{
    (void)event;
    // The result may be null when the finger slides off all items; the old one is then unselected,
    // and sliding back onto an item selects it again.
    CCMenuItem* item = findItemForTouch(touch);
    if (item == m_pSelectedItem)
        return;
    if (m_pSelectedItem)
        m_pSelectedItem->unselected();
    m_pSelectedItem = item;
    if (m_pSelectedItem)
        m_pSelectedItem->selected();
}

void CCMenu::touchEnded(CCTouch* touch, CCEvent* event)
{
    (void)touch;
    (void)event;
    // The handler may remove the menu or replace the scene: the state is
    // settled first and the menu stays alive until the call returns.
    CCMenuItem* item = m_pSelectedItem;
    // Set before the early return, so that a touch ending off every item still frees the menu for
    // the next one.
    m_eState = kCCMenuStateWaiting;
    if (!item)
        return;
    retain();
    item->unselected();
    item->activate();
    release();
}

void CCMenu::touchCancelled(CCTouch* touch, CCEvent* event)
{
    (void)touch;
    (void)event;
    // The highlight is removed as in touchEnded, but activate() is not called: a cancelled touch
    // chooses nothing.
    if (m_pSelectedItem)
        m_pSelectedItem->unselected();
    m_eState = kCCMenuStateWaiting;
}

// --- colour ------------------------------------------------------------------------

void CCMenu::setColor(const ccColor3B& color)
{
    m_tColor = color;
    CCObject* each = nullptr;
    CCARRAY_FOREACH(m_pChildren, each)
    {
        // Children need not support colour, so those without CCRGBAProtocol are skipped.
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(each))
            rgba->setColor(color);
    }
}

void CCMenu::setOpacity(uint8_t opacity)
{
    // Only present children receive the value; the addChild methods here do not pass it to items
    // added later.
    m_cOpacity = opacity;
    CCObject* each = nullptr;
    CCARRAY_FOREACH(m_pChildren, each)
    {
        if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(each))
            rgba->setOpacity(opacity);
    }
}

// --- layouts -------------------------------------------------------------------------

void CCMenu::alignItemsVertically()
{
    alignItemsVerticallyWithPadding(5.0f);
}

void CCMenu::alignItemsVerticallyWithPadding(float padding)
{
    // Starting at minus one padding cancels the extra one the loop adds, so n items have n - 1
    // gaps: heights 40 and 60 with padding 5 give -5 + 45 + 65 = 105.
    float height = -padding;
    CCObject* each = nullptr;
    CCARRAY_FOREACH(m_pChildren, each)
    {
        CCNode* child = static_cast<CCNode*>(each);
        height += child->getContentSize().height * child->getScaleY() + padding;
    }
    // y is the top edge of the next item, going down from half the height. For the heights 40 and
    // 60, y starts at 52.5, so the items sit at 32.5 and -22.5 and the stack runs from 52.5 to
    // -52.5.
    float y = height / 2.0f;
    CCARRAY_FOREACH(m_pChildren, each)
    {
        CCNode* child = static_cast<CCNode*>(each);
        const float h = child->getContentSize().height * child->getScaleY();
        child->setPosition(CCPoint(0.0f, y - h / 2.0f));
        y -= h + padding;
    }
}

void CCMenu::alignItemsHorizontally()
{
    alignItemsHorizontallyWithPadding(5.0f);
}

void CCMenu::alignItemsHorizontallyWithPadding(float padding)
{
    float width = -padding;
    CCObject* each = nullptr;
    CCARRAY_FOREACH(m_pChildren, each)
    {
        CCNode* child = static_cast<CCNode*>(each);
        width += child->getContentSize().width * child->getScaleX() + padding;
    }
    // x is the left edge of the next item. Widths 40 and 60 with padding 5 total 105, so x starts
    // at -52.5 and the items are placed at -32.5 and 22.5.
    float x = -width / 2.0f;
    CCARRAY_FOREACH(m_pChildren, each)
    {
        CCNode* child = static_cast<CCNode*>(each);
        const float w = child->getContentSize().width * child->getScaleX();
        child->setPosition(CCPoint(x + w / 2.0f, 0.0f));
        x += w + padding;
    }
}

// Each argument is the number of items in one row, from the top, and a 0 ends the list: 2, 1, 0
// puts two items above one.
void CCMenu::alignItemsInColumns(unsigned int columns, ...)
{
    va_list args;
    va_start(args, columns);
    alignItemsInColumnsWithList(columns, args);
    va_end(args);
}

void CCMenu::alignItemsInColumnsWithList(unsigned int columns, va_list args)
{
    const std::vector<unsigned int> rows = countsFromList(columns, args);
    CCArray* counts = CCArray::createWithCapacity(static_cast<unsigned int>(rows.size()));
    // Going through an array lets both forms share one check. A count too large for int turns
    // negative here, is read back as 0 and so cancels the layout.
    for (unsigned int n : rows)
        counts->addObject(CCInteger::create(static_cast<int>(n)));
    alignItemsInColumnsWithArray(counts);
}

// Works in two passes: the first adds up the height of the rows, the second places the children
// from the top down. Counts that do not fit the children leave all positions unchanged.
void CCMenu::alignItemsInColumnsWithArray(CCArray* rowArray)
{
    const std::vector<unsigned int> rows = countsFromArray(rowArray);
    if (!countsCoverChildren(rows, getChildrenCount()))
        return;

    int height = -kColumnGap;
    unsigned int row = 0;
    unsigned int rowHeight = 0;
    unsigned int occupied = 0;
    CCObject* each = nullptr;
    CCARRAY_FOREACH(m_pChildren, each)
    {
        CCNode* child = static_cast<CCNode*>(each);
        rowHeight = std::max(rowHeight, static_cast<unsigned int>(child->getContentSize().height));
        ++occupied;
        // rows[row] stays in range because the checked counts add up to the children: the last row
        // closes on the last child, which also leaves occupied at 0 for the second pass.
        if (occupied >= rows[row]) {
            height += static_cast<int>(rowHeight) + kColumnGap;
            occupied = 0;
            rowHeight = 0;
            ++row;
        }
    }

    const CCSize win = windowSize();
    float y = static_cast<float>(height / 2);
    row = 0;
    rowHeight = 0;
    unsigned int rowColumns = 0;
    float x = 0.0f;
    float w = 0.0f;
    CCARRAY_FOREACH(m_pChildren, each)
    {
        CCNode* child = static_cast<CCNode*>(each);
        if (rowColumns == 0) {
            rowColumns = rows[row];
            // A row of n items splits the window into n + 1 equal parts. With a width of 480, two
            // items stand at 160 and 320, which become -80 and 80 once half the width is taken
            // off; a single item stands at 0.
            w = win.width / static_cast<float>(rowColumns + 1);
            x = w;
        }
        const float childHeight = child->getContentSize().height;
        rowHeight = std::max(rowHeight, static_cast<unsigned int>(childHeight));
        // y is the top of the row, so items of different heights line up along their upper edges.
        child->setPosition(CCPoint(x - win.width / 2.0f, y - childHeight / 2.0f));
        x += w;
        ++occupied;
        if (occupied >= rowColumns) {
            y -= static_cast<float>(rowHeight + kColumnGap);
            occupied = 0;
            rowColumns = 0;
            rowHeight = 0;
            ++row;
        }
    }
}

// Here each argument is the number of items in one column, from left to right, again closed by a
// 0.
void CCMenu::alignItemsInRows(unsigned int rows, ...)
{
    va_list args;
    va_start(args, rows);
    alignItemsInRowsWithList(rows, args);
    va_end(args);
}

void CCMenu::alignItemsInRowsWithList(unsigned int rows, va_list args)
{
    const std::vector<unsigned int> columns = countsFromList(rows, args);
    CCArray* counts = CCArray::createWithCapacity(static_cast<unsigned int>(columns.size()));
    for (unsigned int n : columns)
        counts->addObject(CCInteger::create(static_cast<int>(n)));
    alignItemsInRowsWithArray(counts);
}

// The first pass records the width and height of each column, which the second needs before it
// places the column's first child. As in the column layout, counts that do not fit the children
// change nothing.
void CCMenu::alignItemsInRowsWithArray(CCArray* columnArray)
{
    const std::vector<unsigned int> columns = countsFromArray(columnArray);
    if (!countsCoverChildren(columns, getChildrenCount()))
        return;

    std::vector<unsigned int> columnWidths;
    std::vector<int> columnHeights;
    int width = -kRowsColumnGap;
    int columnHeight = -kColumnGap;
    unsigned int column = 0;
    unsigned int columnWidth = 0;
    unsigned int occupied = 0;
    CCObject* each = nullptr;
    CCARRAY_FOREACH(m_pChildren, each)
    {
        CCNode* child = static_cast<CCNode*>(each);
        const CCSize& size = child->getContentSize();
        columnWidth = std::max(columnWidth, static_cast<unsigned int>(size.width));
        columnHeight += static_cast<int>(size.height + static_cast<float>(kColumnGap));
        ++occupied;
        // The checked counts fill every column exactly, so the recorded sizes have one entry per
        // count and the index stays valid in both passes.
        if (occupied >= columns[column]) {
            columnWidths.push_back(columnWidth);
            columnHeights.push_back(columnHeight);
            width += static_cast<int>(columnWidth) + kRowsColumnGap;
            occupied = 0;
            columnWidth = 0;
            columnHeight = -kColumnGap;
            ++column;
        }
    }

    const CCSize win = windowSize();
    float x = static_cast<float>(-(width / 2));
    float y = 0.0f;
    column = 0;
    columnWidth = 0;
    unsigned int columnRows = 0;
    CCARRAY_FOREACH(m_pChildren, each)
    {
        CCNode* child = static_cast<CCNode*>(each);
        if (columnRows == 0) {
            columnRows = columns[column];
            y = static_cast<float>(columnHeights[column]);
        }
        const CCSize& size = child->getContentSize();
        columnWidth = std::max(columnWidth, static_cast<unsigned int>(size.width));
        // Half the column's widest width, known from the first pass, gives all its children the
        // same x. The running columnWidth would not do, as a wider child may still follow.
        child->setPosition(CCPoint(x + static_cast<float>(columnWidths[column] / 2), y - win.height / 2.0f));
        y -= size.height + static_cast<float>(kRowsColumnGap);
        ++occupied;
        if (occupied >= columnRows) {
            x += static_cast<float>(columnWidth + kColumnGap);
            occupied = 0;
            columnRows = 0;
            columnWidth = 0;
            ++column;
        }
    }
}

}  // namespace engine
