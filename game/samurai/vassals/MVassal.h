#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/json/JsonBox.h"
#include "game/samurai/vassals/VassalHandOver.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PlayerDataView.h"

namespace engine {
class CCMenuItemImage;
}
class NetModule;
class NUIEffectsView;

// The player's five vassal positions: which headquarters level opens each,
// the attribute the server rolled for it and the samurai it holds, the arcs
// lit between neighbours that both carry a bond attribute, the achieved
// vassal skill and the bonus totals. From here the player picks a samurai
// for a position (through the vassal list) and re-rolls a position's
// attribute. Like the full-screen forms, it keeps the touches that none of
// its buttons takes, so nothing of the city behind it reacts; a position the
// headquarters has not opened yet says which level opens it.
class MVassal : public NUIForm,
                public PanelBinding,
                public engine::extension::CCNodeLoaderListener,
                public VassalPositionsHandOver,
                public PlayerDataView {
public:
    PANEL_BINDINGS_DECLARE(MVassal)
    // The seats, the level that opens each and their prices: GameRules.h.
    static constexpr int kPositions = kVassalSeats;

    MVassal();
    static MVassal* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // The samurai `sid` goes to position index `position` (0 to 4) once the
    // panel is on screen; any other index is ignored.
    void setPendingVassal(const std::string& sid, unsigned int position) override;

    void refresh();
    void refreshBonds();
    // The positions and their bonds as the player's data holds them.
    void showPlayerData() override;
    void computeBonds(bool bonds[kPositions]) const;
    void selectPosition(unsigned int position);

    void onButtonItemSelected(engine::CCObject* sender);
    void onButtonSoul(engine::CCObject* sender);
    void onButtonInfo(engine::CCObject* sender);
    void onButtonSamuri(engine::CCObject* sender);
    void onButtonCloseView(engine::CCObject* sender);
    void requestRandomAttribute(engine::CCObject* sender);

    void onChangeResponse(NetModule* module, JsonBox::JsonValue& reply);
    void onRandAttrResponse(NetModule* module, JsonBox::JsonValue& reply);

    void playBondEffect(int arc, float delay);
    void playAllBondsEffect(float delay);
    void playSkillEffect(float delay);
    void startSkillLoop(float elapsed = 0);
    void enableSoulButton(float elapsed = 0);

    int getSelectedPosition() const { return m_position; }
    bool isBondLit(int arc) const { return arc >= 0 && arc < kPositions && m_bonds[arc]; }
    int getSkillEffectTag() const { return m_skillEffectTag; }
    engine::CCNode* getPositionNode(int index) const;
    engine::CCNode* getArc(int index) const;
    engine::CCNode* getNodeEffects() const { return m_pNodeEffects; }
    engine::CCNode* getNodeAchieved() const { return m_pNodeAchieved; }
    engine::CCNode* getNodeSamuriCost() const { return m_pNodeSamuriCost; }
    engine::CCNode* getNodeSoulCost() const { return m_pNodeSoulCost; }
    engine::CCMenuItemImage* getMenuItemSoul() const { return m_pMenuItemSoul; }
    engine::CCMenuItemImage* getMenuItemInfo() const { return m_pMenuItemInfo; }
    engine::CCMenuItemImage* getMenuItemSamuri() const { return m_pMenuItemSamuri; }
    NUIEffectsView* getEffectsTop() const { return m_pEffectsTop; }
    NUIEffectsView* getEffectsBottom() const { return m_pEffectsBottom; }

private:
    // The alert naming the headquarters level that opens position `index`.
    void showLevelLimit(int index);
    // The entry of position index `index` ("vassal" → "pos" → number), null
    // when the position has never been filled.
    static const JsonBox::JsonValue& entry(int index);
    static int headquartersLevel();
    void showConfirmation(const std::string& key);
    engine::CCNode* selectedFrameOf(int index) const;

    engine::CCNode* m_pNodeVassals = nullptr;
    engine::CCNode* m_pNodeArcs = nullptr;
    engine::CCNode* m_pNodeEffects = nullptr;
    engine::CCNode* m_pNodeAchieved = nullptr;
    engine::CCNode* m_pNodeSamuriCost = nullptr;
    engine::CCNode* m_pNodeSoulCost = nullptr;
    engine::CCNode* m_pNodeBottom = nullptr;
    engine::CCNode* m_pNodeTop = nullptr;
    engine::CCMenuItemImage* m_pMenuItemSoul = nullptr;
    engine::CCMenuItemImage* m_pMenuItemInfo = nullptr;
    engine::CCMenuItemImage* m_pMenuItemSamuri = nullptr;
    NUIEffectsView* m_pEffectsTop = nullptr;  // owned by m_pNodeTop
    NUIEffectsView* m_pEffectsBottom = nullptr;  // owned by m_pNodeBottom
    bool m_bonds[kPositions] = {false, false, false, false, false};
    int m_skillEffectTag = -1;
    int m_position = -1;
    std::string m_pendingSid;
};

PANEL_LOADER(MVassal, engine::extension::CCLayerLoader);
