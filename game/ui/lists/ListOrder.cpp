/*
 * Switches the marks to match the chosen direction and order, and deals sort keys out to rows a
 * list has already built. The two functions share no state.
 */
#include "game/ui/lists/ListOrder.h"

#include "engine/base/CCString.h"
#include "game/ui/lists/HGListNode.h"
#include "game/ui/lists/HGVList.h"

using namespace engine;

namespace {

void show(CCNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

}  // namespace

void showListOrder(const ListOrderMarks& marks, bool ascending, int order)
{
    show(marks.ascending, ascending);
    show(marks.descending, !ascending);
    show(marks.byLevel, order == 0);
    show(marks.byRarity, order == 1);
    show(marks.asHeld, order == 2);
}

void assignRowKeys(HGVList* list, const std::vector<std::string>& keys, bool ascending)
{
    if (!list)
        return;
    const size_t n = keys.size();
    CCNode* container = list->getContainer();
    for (size_t i = 0; i < n; ++i) {
        HGListNode* row = dynamic_cast<HGListNode*>(container->getChildByTag(static_cast<int>(i)));
        if (!row)
            continue;
        // With three keys and ascending set, row 0 takes keys[2]. The key must be in place before
        // resetShown has the row shown again.
        row->setUserObject(CCString::create(ascending ? keys[n - 1 - i] : keys[i]));
        row->resetShown();
    }
}
