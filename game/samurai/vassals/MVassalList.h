#pragma once

#include <string>
#include <vector>

#include "engine/layout/CCLayerLoader.h"
#include "game/samurai/vassals/VassalHandOver.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/SortedListForm.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCSprite;
}  // namespace engine
class HGVList;

// Every samurai the player owns, one row each, sorted by level, rarity or
// the stored order. Without a user object it chooses a samurai for a vassal
// position; with the text "expcard" or "promotioncard" it hands the chosen
// samurai to the experience-card or the advancement panel.
class MVassalList : public SortedListForm, public VassalListHandOver {
public:
    PANEL_BINDINGS_DECLARE(MVassalList)
    MVassalList();
    ~MVassalList() override;
    static MVassalList* create();

    void onSceneEnter() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void setTargetPosition(int position) override { m_targetPosition = position; }
    int getTargetPosition() const { return m_targetPosition; }

    void collectSamuraiKeys(std::vector<std::string>& keys) const;
    void buildCell(engine::CCNode* row);
    engine::CCNode* getSelectedRow() const;
    void onCellSelected(engine::CCObject* sender);
    // The key of the selected row's samurai; "" when none is selected.
    std::string getSelectedKey() const;

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonSamuriInfo(engine::CCObject* sender);
    void onButtonSetVassal(engine::CCObject* sender);
    void onButtonSamuriExCard(engine::CCObject* sender);

    HGVList* getList() const { return m_pVassalList; }

protected:
    HGVList* sortedList() const override { return m_pVassalList; }
    void collectRowKeys(std::vector<std::string>& keys) const override { collectSamuraiKeys(keys); }

private:
    // The mode text: "" in vassal mode, else "expcard" or "promotioncard".
    std::string mode() const;

    HGVList* m_pVassalList = nullptr;
    // Lists opened by the backpack or a closing panel get no target; the
    // first position is the harmless default.
    int m_targetPosition = 0;
    engine::CCMenuItemImage* m_pButtonSetVassal = nullptr;
    engine::CCMenuItemImage* m_pButtonSamuriExCard = nullptr;
    engine::CCNode* m_pNodeBottom = nullptr;
    engine::CCLabelTTF* m_pLabelSetVassal = nullptr;
    engine::CCLabelTTF* m_pLabelSamuriExCard = nullptr;
};

PANEL_LOADER(MVassalList, engine::extension::CCLayerLoader);
