/*
 * Runs a panel with one slider for the music volume and one for the effects volume. The layout
 * reader hands over its nodes by name, and once the layout has loaded, two of them become the
 * sprites the sliders are built on. From then on a moved slider changes the audio engine at once,
 * while the values are saved only when the close button is pressed.
 */
#include "game/flow/VolumnLayer.h"

#include <string>

#include "engine/platform/SimpleAudioEngine.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/ui/CCControlSlider.h"
#include "game/flow/FormFields.h"
#include "game/flow/VolumeSlider.h"
#include "game/foundation/device/SndModule.h"

using namespace engine;
using namespace engine::extension;
using formfields::takeMember;

VolumnLayer* VolumnLayer::create()
{
    return createPanelWithLayerInit<VolumnLayer>();
}

VolumnLayer::~VolumnLayer()
{
    // Only the three layout nodes are released here; the two slider pointers are not.
    CC_SAFE_RELEASE(m_pNodeVolumn);
    CC_SAFE_RELEASE(m_pSpriteSliderMusic);
    CC_SAFE_RELEASE(m_pSpriteSliderSound);
}

CCMenuHandler VolumnLayer::resolveMenuItemSelector(CCObject* target, const char* selectorName)
{
    // The null test must come first, because a std::string may not be built from a null pointer.
    if (target != this || !selectorName)
        return nullptr;
    if (std::string(selectorName) == "onButtonCloseForm")
        return CC_MENU_HANDLER(VolumnLayer::onButtonCloseForm);
    return nullptr;
}

ControlHandler VolumnLayer::resolveControlSelector(CCObject*, const char*)
{
    return nullptr;
}

// True means the name is one of this panel's three nodes; false reports a name it does not keep.
bool VolumnLayer::assignMemberVariable(CCObject*, const char* memberName, CCNode* node)
{
    if (!memberName)
        return false;
    const std::string name = memberName;
    if (name == "m_pNodeVolumn")
        takeMember(m_pNodeVolumn, node);
    else if (name == "m_pSpriteSliderMusic")
        takeMember(m_pSpriteSliderMusic, node);
    else if (name == "m_pSpriteSliderSound")
        takeMember(m_pSpriteSliderSound, node);
    else
        return false;
    return true;
}

void VolumnLayer::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(volumeslider::kSheet);
    m_pSliderMusic = volumeslider::create(
        m_pSpriteSliderMusic, this, CC_CONTROL_HANDLER(VolumnLayer::onMusicSliderChanged));
    m_pSliderSound = volumeslider::create(
        m_pSpriteSliderSound, this, CC_CONTROL_HANDLER(VolumnLayer::onEffectSliderChanged));
    // Setting a value tells the handlers, so the audio takes the saved
    // volumes now.
    if (m_pSliderMusic)
        m_pSliderMusic->setSliderValue(volumeslider::savedMusicVolume());
    // Each slider is tested by itself, so one that could not be made does not cost the other its
    // saved value.
    if (m_pSliderSound)
        m_pSliderSound->setSliderValue(volumeslider::savedEffectVolume());
}

void VolumnLayer::onMusicSliderChanged(CCObject* sender, unsigned int)
{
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
    SndModule::sharedSndModule()->playEffect("sfx_click");
    // Saving reads the sliders, so it comes before the removal, which may drop the last reference
    // to the panel.
    volumeslider::saveVolumes(m_pSliderMusic, m_pSliderSound);
    removeFromParentAndCleanup(true);
}
