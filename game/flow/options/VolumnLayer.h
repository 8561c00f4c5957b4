#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCSprite;
namespace extension {
class CCControlSlider;
}  // namespace extension
}  // namespace engine

// The title's volume panel ("cm_volumn.ccbi"): the music and effect
// sliders act on the audio at once, but only its close button saves them;
// left any other way (the title replaced), the volumes hold until the game
// ends and the saved ones come back at the next start.
class VolumnLayer : public engine::CCLayer,
                    public PanelBinding,
                    public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(VolumnLayer)

    static VolumnLayer* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onButtonCloseForm(engine::CCObject* sender);
    void onMusicSliderChanged(engine::CCObject* sender, unsigned int controlEvent);
    void onEffectSliderChanged(engine::CCObject* sender, unsigned int controlEvent);

    engine::extension::CCControlSlider* getSliderMusic() const { return m_pSliderMusic; }
    engine::extension::CCControlSlider* getSliderSound() const { return m_pSliderSound; }

private:
    engine::CCNode* m_pNodeVolumn = nullptr;
    engine::CCSprite* m_pSpriteSliderMusic = nullptr;
    engine::CCSprite* m_pSpriteSliderSound = nullptr;
    // Children of the placeholders' parents, not retained here.
    engine::extension::CCControlSlider* m_pSliderMusic = nullptr;
    engine::extension::CCControlSlider* m_pSliderSound = nullptr;
};

PANEL_LOADER(VolumnLayer, engine::extension::CCLayerLoader);
