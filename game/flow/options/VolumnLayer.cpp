/*
 * Lets the player set music and effect volumes by two sliders that replace the layout's
 * placeholder sprites. Each value change goes straight to the audio engine, while the user
 * defaults are written on closing.
 */
#include "game/flow/options/VolumnLayer.h"

#include <string>

#include "engine/platform/SimpleAudioEngine.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/ui/CCControlSlider.h"
#include "game/flow/account/FormFields.h"
#include "game/flow/options/VolumeSlider.h"
#include "game/ui/panels/PanelHelpers.h"

using namespace engine;
using namespace engine::extension;

VolumnLayer* VolumnLayer::create()
{
    return createPanelWithLayerInit<VolumnLayer>();
}

PANEL_BINDINGS(VolumnLayer, PanelBinding, PANEL_MEMBER(VolumnLayer, m_pNodeVolumn),
    PANEL_MEMBER(VolumnLayer, m_pSpriteSliderMusic), PANEL_MEMBER(VolumnLayer, m_pSpriteSliderSound),
    PANEL_MENU(VolumnLayer, "onButtonCloseForm", onButtonCloseForm))

void VolumnLayer::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // The sheet has to be in the frame cache first, since the sliders look their frames up there
    // by name.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(volumeslider::kSheet);
    m_pSliderMusic = volumeslider::create(
        m_pSpriteSliderMusic, this, CC_CONTROL_HANDLER(VolumnLayer::onMusicSliderChanged));
    m_pSliderSound = volumeslider::create(
        m_pSpriteSliderSound, this, CC_CONTROL_HANDLER(VolumnLayer::onEffectSliderChanged));
    // Setting a value tells the handlers, so the audio takes the saved
    // volumes now.
    if (m_pSliderMusic)
        m_pSliderMusic->setSliderValue(volumeslider::savedMusicVolume());
    // A slider that couldn't be made leaves its volume untouched, here and when the panel saves.
    if (m_pSliderSound)
        m_pSliderSound->setSliderValue(volumeslider::savedEffectVolume());
}

void VolumnLayer::onMusicSliderChanged(CCObject* sender, unsigned int)
{
    // The volume is read from the sender, so the handler also works while m_pSliderMusic is still
    // unset.
    if (CCControlSlider* slider = dynamic_cast<CCControlSlider*>(sender))
        SimpleAudioEngine::sharedEngine()->setBackgroundMusicVolume(slider->sliderValue());
}

void VolumnLayer::onEffectSliderChanged(CCObject* sender, unsigned int)
{
    if (CCControlSlider* slider = dynamic_cast<CCControlSlider*>(sender))
        SimpleAudioEngine::sharedEngine()->setEffectsVolume(slider->sliderValue());
}

void VolumnLayer::onButtonCloseForm(CCObject*)
{
    playClickSound();
    // Saving comes before the removal because the values are read from the sliders, which sit in
    // this panel's tree.
    volumeslider::saveVolumes(m_pSliderMusic, m_pSliderSound);
    removeFromParentAndCleanup(true);
}
