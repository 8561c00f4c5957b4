#pragma once

#include <string>
#include <vector>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PlayerDataView.h"

namespace engine {
class CCLabelTTF;
class CCLayerColor;
class CCSprite;
}  // namespace engine
class HGVList;
class NetModule;

// The market building's panel: its description, and the way to the
// exchange that replaces it.
class CMMarket : public NUIForm, public PanelBinding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMMarket)
    static CMMarket* create();
    bool init() override;
    void nodeDidLoad(engine::CCNode*, engine::extension::CCNodeLoader*) override { }
    // The plain layer's entry: the form's touch claim is not registered.
    void onSceneEnter() override;
    void onSceneExit() override;

    void onButtonCloseForm(engine::CCObject* sender = nullptr);
    void onButtonExchange(engine::CCObject* sender = nullptr);
    void onDoNothing(engine::CCObject* sender = nullptr);

    engine::CCLabelTTF* pDesc = nullptr;
};

PANEL_LOADER(CMMarket, engine::extension::CCLayerLoader);

// The market's exchange: three pages of offers (general goods, equipment,
// samurai) priced in market currencies, all read from the player's data;
// one picked offer is exchanged through the server.
class CMMarketInfo : public NUIForm,
                     public PanelBinding,
                     public engine::extension::CCNodeLoaderListener,
                     public PlayerDataView {
public:
    PANEL_BINDINGS_DECLARE(CMMarketInfo)
    static CMMarketInfo* create();
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;

    void onDoNothing(engine::CCObject* sender = nullptr);
    void onButtonClose(engine::CCObject* sender = nullptr);
    void onButtonNormal(engine::CCObject* sender = nullptr);
    void onButtonWeapon(engine::CCObject* sender = nullptr);
    void onButtonSamuri(engine::CCObject* sender = nullptr);
    void onButtonExchange(engine::CCObject* sender = nullptr);
    void onButtonItemSelected(engine::CCObject* sender);
    void onSamuraiSelected(engine::CCObject* sender);
    void onRowShown(engine::CCNode* row);
    void onExchangeResponse(NetModule* module, JsonBox::JsonValue& reply);

    void showPage(int page);
    // The page shown again: the holdings and the offers the player can pay.
    void showPlayerData() override;
    int getPage() const { return m_nPage; }
    engine::CCNode* getSelected() const { return m_pSelected; }

    engine::CCSprite* m_PageSelected0 = nullptr;
    engine::CCSprite* m_PageSelected1 = nullptr;
    engine::CCSprite* m_PageSelected2 = nullptr;
    engine::CCLayerColor* m_LayDescItem = nullptr;
    engine::CCLayerColor* m_LayDescEquip = nullptr;
    engine::CCLayerColor* m_LayDescSamuri = nullptr;
    engine::CCLayerColor* m_LayDesc = nullptr;
    HGVList* m_pItemList = nullptr;

private:
    const JsonBox::JsonValue& pageData() const;
    const JsonBox::JsonValue& goods() const { return pageData()["goods"]; }
    const JsonBox::JsonValue& holdings() const { return pageData()["user"]; }
    const JsonBox::JsonValue* offerById(const std::string& id) const;
    // How many of the offer's costs the player's holdings meet.
    int metCosts(const JsonBox::JsonValue& offer) const;
    void buildItemRow(engine::CCNode* row);
    void buildSamuraiRow(engine::CCNode* row);
    // What the player holds of every currency the page deals in, from the
    // page's first showing: an offer picked changes nothing there.
    void showHoldings(engine::CCNode* area);
    void showDescription(const std::string& name, const std::string& text);
    // The exchange button enabled exactly while an offer is picked.
    void refreshExchangeButton();

    int m_nPage = 0;
    std::vector<engine::CCNode*> m_vCells;  // not retained: rows of the list hold them
    engine::CCNode* m_pSelected = nullptr;  // not retained
    std::string m_strSelectedId;
};

PANEL_LOADER(CMMarketInfo, engine::extension::CCLayerLoader);
