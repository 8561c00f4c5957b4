#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
}  // namespace engine
class HGUILayer;

// One samurai kind as the collection book presents it: figures, portrait,
// rarity, history, its three skills, how often it was collected and how many
// the player owns. It describes the kind, not an owned samurai.
class MIllustrationInfo : public engine::CCLayer,
                          public PanelBinding,
                          public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MIllustrationInfo)
    static MIllustrationInfo* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void showSamurai(const std::string& id);
    void onDoNothing(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);

    // Set by the store during its tutorial, before the card enters.
    bool m_bStoreTutorial = false;
    bool m_bStoreTutorialShadow = false;

private:
    engine::CCLabelTTF* m_pLabelSkill1 = nullptr;
    HGUILayer* m_pLayerPicClipping = nullptr;
    engine::CCLabelTTF* m_pLabelDefence = nullptr;
    engine::CCLabelTTF* m_pLabelName = nullptr;
    engine::CCSprite* m_pSpriteRare = nullptr;
    engine::CCLabelTTF* m_pLabelPower = nullptr;
    engine::CCLabelTTF* m_plabelCntGot = nullptr;
    engine::CCSprite* m_pSpritePic = nullptr;
    engine::CCLabelTTF* m_pLabelSkillDesc3 = nullptr;
    engine::CCLabelTTF* m_pLabelHistory = nullptr;
    engine::CCLabelTTF* m_pLabelSkillDesc2 = nullptr;
    engine::CCLabelTTF* m_plabelCntOwn = nullptr;
    engine::CCLabelTTF* m_pLabelSkillDesc1 = nullptr;
    engine::CCSprite* m_pSpriteRareBg = nullptr;
    engine::CCLabelTTF* m_pLabelSkill3 = nullptr;
    engine::CCLabelTTF* m_pLabelIntelligent = nullptr;
    engine::CCLabelTTF* m_pLabelSkill2 = nullptr;
};

PANEL_LOADER(MIllustrationInfo, engine::extension::CCLayerLoader);
