#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PlayerDataView.h"

namespace engine {
class CCLabelTTF;
}  // namespace engine
class HGVList;
class NetModule;
class NUIEffectsView;

// Technique research of the laboratory (type 1), the temple (2) or the
// church (3): the building's techniques four to a row, the selected one's
// current and next level with costs, the research request, the building's
// cooldown second by second and its early end for gold.
class MTempleTech : public engine::CCLayer,
                    public PanelBinding,
                    public engine::extension::CCNodeLoaderListener,
                    public PlayerDataView {
public:
    PANEL_BINDINGS_DECLARE(MTempleTech)
    static MTempleTech* create();

    bool init() override;
    void onSceneEnter() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch*, engine::CCEvent*) override { }
    void touchEnded(engine::CCTouch*, engine::CCEvent*) override { }
    void touchCancelled(engine::CCTouch*, engine::CCEvent*) override { }
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void setBuildingType(int type) { m_nBuildingType = type; }
    int getBuildingType() const { return m_nBuildingType; }
    const std::string& getSelectedTechId() const { return m_strSelectedTechId; }
    HGVList* getListTechs() const { return m_pListTechs; }

    void fillTechList();
    void showTechDetail(const std::string& id);
    void updateCooldown(float elapsed = 0);
    // The techniques' levels, the selected one's costs and the cool-down as
    // the player's data holds them.
    void showPlayerData() override;
    void onTechCellTapped(engine::CCObject* sender);

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonUpgrade(engine::CCObject* sender);
    void onClearCooldownConfirmed(engine::CCObject* sender);
    void onResearchReply(NetModule* net, JsonBox::JsonValue& reply);
    void onClearCooldownReply(NetModule* net, JsonBox::JsonValue& reply);

    // "lab", "temple" or "church".
    std::string buildingKey() const;

private:
    void showOverlay();
    // The failed reply's alert; true when the reply succeeded.
    bool checkReply(const JsonBox::JsonValue& reply);

    int m_nBuildingType = 1;
    std::string m_strSelectedTechId;
    NUIEffectsView* m_pEffectsView = nullptr;
    engine::CCLabelTTF* m_pLabelName = nullptr;
    engine::CCLabelTTF* m_pLabelDesc = nullptr;
    engine::CCLabelTTF* m_pLabelLevelCurr = nullptr;
    engine::CCLabelTTF* m_pLabelEffectCurr = nullptr;
    engine::CCLabelTTF* m_pLabelLevelNext = nullptr;
    engine::CCLabelTTF* m_pLabelEffectNext = nullptr;
    engine::CCLabelTTF* m_pLabelTempleLevelRequirement = nullptr;
    engine::CCLabelTTF* m_pLabelCostCoin = nullptr;
    engine::CCLabelTTF* m_pLabelCostKizuna = nullptr;
    engine::CCLabelTTF* m_pLabelCostTime = nullptr;
    engine::CCLabelTTF* m_pLabelCooldown = nullptr;
    engine::CCLabelTTF* m_pLabelUpgrade = nullptr;
    engine::CCLabelTTF* m_pLabelType = nullptr;
    HGVList* m_pListTechs = nullptr;
};

PANEL_LOADER(MTempleTech, engine::extension::CCLayerLoader);
