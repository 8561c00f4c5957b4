#pragma once

#include <string>
#include <vector>

#include "engine/layout/CCLayerLoader.h"
#include "game/equipment/shared/ListViews.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/SortedListForm.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCSprite;
}  // namespace engine
class HGVList;

// Every horse the player owns, one row each, sorted by level, rarity or key
// order in either direction; the sort is kept in the user defaults. The
// selected row opens the horse's detail, the feeding panel or evolution.
class MHorseList : public SortedListForm, public HorseListView {
public:
    PANEL_BINDINGS_DECLARE(MHorseList)
    MHorseList();
    ~MHorseList() override;
    static MHorseList* create();

    void onSceneEnter() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Marks the sort in force and gives each row its horse in that order.
    void refreshList() override { SortedListForm::refreshList(); }
    // The uuids of the player's horses in the list's order.
    void collectHorses(std::vector<std::string>& uuids) const;
    void buildHorseCell(engine::CCNode* row);
    void onHorseSelected(engine::CCObject* sender);
    // The first built row whose highlight shows; null when none does.
    engine::CCNode* getSelectedRow() const;
    std::string getSelectedUuid() const;

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonSamuriInfo(engine::CCObject* sender);
    void onButtonMerge(engine::CCObject* sender);
    void onButtonAdvanced(engine::CCObject* sender);

    HGVList* getList() const override { return m_pSamuriList; }

protected:
    HGVList* sortedList() const override { return m_pSamuriList; }
    void collectRowKeys(std::vector<std::string>& keys) const override { collectHorses(keys); }

private:
    HGVList* m_pSamuriList = nullptr;
    engine::CCNode* m_pNodeBottom = nullptr;
    engine::CCLabelTTF* m_pLabelAdvanced = nullptr;
    engine::CCMenuItemImage* m_pMenuItemAdvanced = nullptr;
};

PANEL_LOADER(MHorseList, engine::extension::CCLayerLoader);
