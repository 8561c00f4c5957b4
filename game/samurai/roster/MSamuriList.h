#pragma once

#include <string>
#include <vector>

#include "engine/layout/CCLayerLoader.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/SortedListForm.h"

namespace engine {
class CCLabelTTF;
class CCMenuItem;
class CCMenuItemImage;
class CCSprite;
}  // namespace engine
class HGVList;
class NetModule;

// Every samurai the player owns, one row each, sorted by level, rarity or
// key order, either way round. The player picks a row, then opens its detail,
// makes it the commander, merges or advances it; a row's lock button locks
// it on the server. The sort survives a restart in the user defaults.
class MSamuriList : public SortedListForm {
public:
    PANEL_BINDINGS_DECLARE(MSamuriList)
    MSamuriList();
    ~MSamuriList() override;
    static MSamuriList* create();

    void onSceneEnter() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Sets the marks, sorts the samurai and hands them to the rows, which
    // are built again when next shown.
    void collectSamurai(std::vector<std::string>& keys) const;
    void buildSamuraiCell(engine::CCNode* row);
    // The first row whose cell shows its highlight; null when none does.
    engine::CCNode* getSelectedRow() const;
    std::string getSelectedKey() const;

    void onSamuraiSelected(engine::CCObject* sender);
    void onLockPressed(engine::CCObject* sender);
    void onSetCommanderReply(NetModule* net, JsonBox::JsonValue& reply);
    void onLockReply(NetModule* net, JsonBox::JsonValue& reply);

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonSamuriInfo(engine::CCObject* sender);
    void onButtonSetLeader(engine::CCObject* sender);
    void onButtonMerge(engine::CCObject* sender);
    void onButtonSacrifice(engine::CCObject* sender);
    void onButtonAdvanced(engine::CCObject* sender);
    // The order by rarity, and the merge guide's next step.
    void onButtonOrderRare(engine::CCObject* sender);

    HGVList* getList() const { return m_pSamuriList; }
    // A built row's cell; the cell's select and lock buttons and its lock
    // mark. Null where the row or cell is not built.
    static engine::CCNode* cellOfRow(engine::CCNode* row);
    static engine::CCMenuItem* selectButton(engine::CCNode* cell);
    static engine::CCMenuItem* lockButton(engine::CCNode* cell);
    static engine::CCNode* lockMark(engine::CCNode* cell);

    // The list's own overlays (waiting, guide) and the panels that take
    // turns with it in its parent (the HUD) share kListTag; the detail
    // stands beside them under kDetailTag.
    static constexpr int kListTag = 1000;
    static constexpr int kDetailTag = 1001;
    // The panel standing in the list's place on `parent` (the list or one
    // that took its turn), and the detail beside it; null when none does.
    static engine::CCNode* listPlace(engine::CCNode* parent);
    static engine::CCNode* detailPlace(engine::CCNode* parent);
    // The list's own overlay, null while none shows.
    engine::CCNode* overlay();

    // Set by the forced tutorial between loading and adding the list.
    bool m_bGuideEquip = false;
    bool m_bGuideMerge = false;
    bool m_bGuideTroop = false;

protected:
    HGVList* sortedList() const override { return m_pSamuriList; }
    void collectRowKeys(std::vector<std::string>& keys) const override { collectSamurai(keys); }

private:
    // The row of the button `sender`: button, menu, cell, row.
    static engine::CCNode* rowOfButton(engine::CCObject* sender);
    void markLeaders();
    void showGuideOverlay();

    HGVList* m_pSamuriList = nullptr;
    engine::CCMenuItemImage* m_pButtonSetLeader = nullptr;
    engine::CCNode* m_pNodeBottom = nullptr;
    engine::CCNode* m_pNodeTutorial0 = nullptr;
    engine::CCNode* m_pNodeTutorial1 = nullptr;
    engine::CCLabelTTF* m_pLabelLock = nullptr;
    engine::CCLabelTTF* m_pLabelSacrifice = nullptr;
    engine::CCMenuItemImage* m_pMenuItemSacrifice = nullptr;
    engine::CCLabelTTF* m_pLabelAdvanced = nullptr;
    engine::CCMenuItemImage* m_pMenuItemAdvanced = nullptr;
};

PANEL_LOADER(MSamuriList, engine::extension::CCLayerLoader);
