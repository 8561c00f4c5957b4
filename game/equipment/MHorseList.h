#pragma once

#include <string>
#include <vector>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "game/equipment/ListViews.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCSprite;
}  // namespace engine
class HGVList;

// Every horse the player owns, one row each, sorted by level, rarity or key
// order in either direction; the sort is kept in the user defaults. The
// selected row opens the horse's detail, the feeding panel or evolution.
class MHorseList : public NUIForm,
                   public PanelBinding,
                   public engine::extension::CCNodeLoaderListener,
                   public HorseListView {
public:
    PANEL_BINDINGS_DECLARE(MHorseList)
    MHorseList();
    ~MHorseList() override;
    static MHorseList* create();

    void onSceneEnter() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Marks the sort in force and gives each row its horse in that order.
    void refreshList() override;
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
    void onButtonAscending(engine::CCObject* sender);
    void onButtonDescending(engine::CCObject* sender);
    void onButtonOrderLevel(engine::CCObject* sender);
    void onButtonOrderRare(engine::CCObject* sender);
    void onButtonOrderDefault(engine::CCObject* sender);

    HGVList* getList() const override { return m_pSamuriList; }
    bool isAscending() const { return m_ascending; }
    int getOrder() const { return m_order; }

private:
    HGVList* m_pSamuriList = nullptr;
    engine::CCSprite* m_pSpriteAscending = nullptr;
    engine::CCSprite* m_pSpriteDescending = nullptr;
    engine::CCSprite* m_pSpriteOrderLevel = nullptr;
    engine::CCSprite* m_pSpriteOrderRare = nullptr;
    engine::CCSprite* m_pSpriteOrderDefault = nullptr;
    engine::CCNode* m_pNodeBottom = nullptr;
    engine::CCLabelTTF* m_pLabelAdvanced = nullptr;
    engine::CCMenuItemImage* m_pMenuItemAdvanced = nullptr;
    bool m_ascending = false;
    int m_order = 1;
};

PANEL_LOADER(MHorseList, engine::extension::CCLayerLoader);
