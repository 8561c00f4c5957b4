#pragma once

#include <string>
#include <vector>

#include "engine/layout/CCLayerLoader.h"
#include "game/foundation/json/JsonBox.h"
#include "game/samurai/raising/SamuraiFeedPanel.h"
#include "game/ui/panels/PanelLoader.h"

class NetModule;

// Feeds experience cards from the bag to one samurai: every card three to a
// row, the chosen ones in a strip (newest first) with a preview of the
// experience they give and the level it reaches, and the two ways to use
// them (the chosen cards, or all). Closing it brings the samurai list back in
// its experience-card mode.
class MSamuriExpCard : public SamuraiFeedPanel {
public:
    PANEL_BINDINGS_DECLARE(MSamuriExpCard)
    MSamuriExpCard();
    static MSamuriExpCard* create();

    void onSceneEnter() override;
    void onSceneExit() override;

    void setSamurai(const std::string& key);
    void buildCardList();
    void buildCardRow(engine::CCNode* placeholder);
    void onCardTapped(engine::CCObject* sender);
    void onChosenCardTapped(engine::CCObject* sender);
    void unchooseCard(const std::string& key);
    void updatePreview();

    void onButtonConfirm(engine::CCObject* sender);
    void onOneButton(engine::CCObject* sender);
    void onUseCardsResponse(NetModule* module, JsonBox::JsonValue& reply);
    void onUseAllCardsResponse(NetModule* module, JsonBox::JsonValue& reply);
    void refreshAfterMerge();

    // The keys of the chosen cards, as the strip shows them (newest first).
    std::vector<std::string> chosenKeys() const;
    HGVList* getCardList() const { return m_pVListSamuri; }
    HGHList* getChosenList() const { return m_pHListSamuri; }
    engine::CCLabelTTF* getLabelExp() const { return m_pLabelExp; }
    engine::CCLabelTTF* getLabelLevelNext() const { return m_pLabelLevelNext; }
    NUIEffectsView* getEffectsView() const { return m_pEffectsView; }
    bool isKeepingLoading() const { return m_bKeepLoading; }

private:
    void sendCards(const std::vector<std::string>& keys, bool all);
    void onCardsResponse(JsonBox::JsonValue& reply, bool all);

    std::string m_samuriKey;
    bool m_bKeepLoading = false;
};

PANEL_LOADER(MSamuriExpCard, engine::extension::CCLayerLoader);
