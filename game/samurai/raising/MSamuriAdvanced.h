#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PlayerDataView.h"

class HGHList;
class NetModule;
class NUIEffectsView;

// Raises a samurai's advancement ("promotion", shown as stars): the left
// card shows it now, the right one a level higher. The player picks what is
// used up, an advancement card or a free samurai of the same kind no more
// advanced, and the advance button sends it.
class MSamuriAdvanced : public engine::CCLayer,
                        public PanelBinding,
                        public engine::extension::CCNodeLoaderListener,
                        public PlayerDataView {
public:
    PANEL_BINDINGS_DECLARE(MSamuriAdvanced)
    static MSamuriAdvanced* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    virtual std::string getSamurai() const { return m_strSamuraiKey; }
    virtual void setSamurai(const std::string& key) { m_strSamuraiKey = key; }

    struct Stats {
        std::string power;
        std::string leadership;
        std::string intelligence;
    };
    // Kind `sid`'s figures with `stars` advancement levels: the table's own
    // texts without stars or without a promotion row for its rarity.
    static Stats getAdvancedStats(const std::string& sid, int stars);
    // The first promotion row of rarity `rare`, or null.
    static const JsonBox::JsonValue* findPromotionRow(const std::string& rare);
    // Whether item row `iid` is an advancement card.
    static bool isAdvancementCard(const std::string& iid);

    void refreshPanel();
    // The player's data read again (an advance may have gone through): the
    // cards and the materials as the server keeps them.
    void showPlayerData() override { refreshPanel(); }
    void showCard(engine::CCNode* card, const std::string& sid, int level);
    void fillMaterials(const std::string& sid);
    void selectMaterial(engine::CCObject* sender);
    void onAdvanceReply(NetModule* net, JsonBox::JsonValue& reply);
    void onEffectsDone();

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonAdvanced(engine::CCObject* sender);

    HGHList* getMaterialList() const { return m_pHListSamuri; }
    const std::string& getCardItemKey() const { return m_strCardItemKey; }

private:
    HGHList* m_pHListSamuri = nullptr;
    engine::CCNode* m_pNodeLeft = nullptr;
    engine::CCNode* m_pNodeRight = nullptr;
    std::string m_strSamuraiKey;
    std::string m_strCardItemKey;
    NUIEffectsView* m_pEffectsView = nullptr;
};

PANEL_LOADER(MSamuriAdvanced, engine::extension::CCLayerLoader);
