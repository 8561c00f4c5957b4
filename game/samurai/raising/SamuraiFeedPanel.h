#pragma once

#include <string>

#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/PanelBinding.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
}  // namespace engine
class HGHList;
class HGUILayer;
class HGVList;
class NUIEffectsView;

// What the panels that feed experience to one samurai (other samurai, or
// cards from the bag) share: the samurai's name, figures, rarity and
// portrait; what may be fed, three to a row, and the strip of what is
// chosen; the preview of the experience the strip gives and the level it
// reaches; and the effects view the used cards play on.
class SamuraiFeedPanel : public engine::CCLayer,
                         public PanelBinding,
                         public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(SamuraiFeedPanel)

    // The portrait clipped, the list and the strip readied, the effects view added.
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onDoNothing(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);

protected:
    // The player's samurai `uuid` in the figures, the rarity frames and the portrait.
    void showSamurai(const std::string& uuid);
    // The preview for samurai `uuid` fed `gain` experience: the gain, its
    // level now and the level it reaches, and its name.
    void showPreview(const std::string& uuid, int gain);
    // In the preview's place, what a feed did to samurai `uuid`: the
    // experience the server gave it, the level it stood at before and the
    // level it stands at now, and its name.
    void showFedResult(const std::string& uuid, int gained, int levelBefore);

    NUIEffectsView* m_pEffectsView = nullptr;  // child of the panel, not retained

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

private:
    // The gain and "Lv.<from>>Lv.<to>" under the samurai's name.
    void showGain(const std::string& uuid, int gain, int levelFrom, int levelTo);
};
