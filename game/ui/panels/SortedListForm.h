#pragma once

#include <initializer_list>
#include <string>
#include <vector>

#include "engine/base/CCHandlers.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"

namespace engine {
class CCSprite;
}  // namespace engine
class HGVList;

// A form listing what the player owns (samurai, vassal candidates, horses),
// one row a thing, sorted by level (order 0), rarity (1) or as held (2), up
// or down by the five order buttons. The rows are placeholders built as
// they scroll in, each keeping the key of its thing as its user object; a
// row is selected by the highlight marks of its cell. The sort is read from
// the user defaults under the form's own keys, and written back by the form
// when it chooses to.
class SortedListForm : public NUIForm, public PanelBinding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(SortedListForm)

    // Sets the marks, sorts the keys and hands them to the rows, which are
    // built again when next shown.
    virtual void refreshList();
    bool isAscending() const { return m_ascending; }
    int getOrder() const { return m_order; }

    void onButtonAscending(engine::CCObject* sender);
    void onButtonDescending(engine::CCObject* sender);
    void onButtonOrderLevel(engine::CCObject* sender);
    void onButtonOrderRare(engine::CCObject* sender);
    void onButtonOrderDefault(engine::CCObject* sender);

protected:
    SortedListForm(const char* orderKey, const char* ascendingKey);

    // The form's list (its layout names it).
    virtual HGVList* sortedList() const = 0;
    // The keys of the rows in the chosen order, before its direction.
    virtual void collectRowKeys(std::vector<std::string>& keys) const = 0;

    // Keeps the sort in the user defaults.
    void saveOrder();
    // Clips the list, drops its knob and adds `count` placeholders the size
    // of `cellFile`'s cell, tagged 0 … and built by `build` when they show.
    void addPlaceholderRows(const char* cellFile, size_t count, engine::CCCallFuncNHandler build);
    // Reads `cellFile` into `row` (emptied first) as its cell, tag 0; with
    // no row selected yet, the cell's `marks` show. Null when it does not read.
    engine::CCNode* buildRowCell(engine::CCNode* row, const char* cellFile, std::initializer_list<int> marks);
    // The first row whose cell shows `mark`; null when none does.
    engine::CCNode* markedRow(int mark) const;
    // Hides `marks` in every row's cell and shows them on the cell of the
    // button `sender` (button, menu, cell); answers that cell or null.
    engine::CCNode* selectCellOf(engine::CCObject* sender, std::initializer_list<int> marks);
    // The key a row keeps; "" for none.
    static std::string rowKey(engine::CCNode* row);

    static constexpr int kCellTag = 0;

    bool m_ascending = false;
    int m_order = 1;
    engine::CCSprite* m_pSpriteAscending = nullptr;
    engine::CCSprite* m_pSpriteDescending = nullptr;
    engine::CCSprite* m_pSpriteOrderLevel = nullptr;
    engine::CCSprite* m_pSpriteOrderRare = nullptr;
    engine::CCSprite* m_pSpriteOrderDefault = nullptr;

private:
    void chooseOrder(bool ascending, int order);

    const char* m_orderKey;
    const char* m_ascendingKey;
};
