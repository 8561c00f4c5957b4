#pragma once

#include <string>
#include <vector>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
}  // namespace engine
class HGHList;
class HGUILayer;
class HGVList;
class NetModule;
class NUIEffectsView;

// Feeds experience cards from the bag to one samurai: every card three to a
// row, the chosen ones in a strip (newest first) with a preview of the
// experience they give and the level it reaches, and the two ways to use
// them (the chosen cards, or all). Closing it brings the samurai list back in
// its experience-card mode.
class MSamuriExpCard : public engine::CCLayer,
                       public PanelBinding,
                       public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MSamuriExpCard)
    MSamuriExpCard();
    static MSamuriExpCard* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void setSamurai(const std::string& key);
    void buildCardList();
    void buildCardRow(engine::CCNode* placeholder);
    void onCardTapped(engine::CCObject* sender);
    void onChosenCardTapped(engine::CCObject* sender);
    void unchooseCard(const std::string& key);
    void updatePreview();

    void onDoNothing(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);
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

    HGVList* m_pVListSamuri = nullptr;
    HGUILayer* m_pLayerPicClipping = nullptr;
    engine::CCLabelTTF* m_pLabelDefence = nullptr;
    engine::CCLabelTTF* m_pLabelName = nullptr;
    engine::CCLabelTTF* m_pLabelExp = nullptr;
    engine::CCLabelTTF* m_pLabelLevelNext = nullptr;
    engine::CCSprite* m_pSpriteRare = nullptr;
    engine::CCLabelTTF* m_pLabelPower = nullptr;
    engine::CCSprite* m_pSpriteHeadIconCurr = nullptr;
    HGHList* m_pHListSamuri = nullptr;
    engine::CCSprite* m_pSpritePic = nullptr;
    engine::CCLabelTTF* m_pLabelNameCurr = nullptr;
    engine::CCLabelTTF* m_pLabelLevelCurr = nullptr;
    engine::CCLabelTTF* m_pLabelName2 = nullptr;
    engine::CCSprite* m_pSpriteRareBg = nullptr;
    engine::CCLabelTTF* m_pLabelIntelligent = nullptr;
    NUIEffectsView* m_pEffectsView = nullptr;  // child of the panel, not retained
    std::string m_samuriKey;
    bool m_bKeepLoading = false;
};

PANEL_LOADER(MSamuriExpCard, engine::extension::CCLayerLoader);
