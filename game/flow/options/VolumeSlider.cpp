/*
 * Builds the volume sliders and keeps their values in the user defaults. A panel creates its
 * sliders first, then sets them to the saved volumes, and hands them back to saveVolumes to store.
 */
#include "game/flow/options/VolumeSlider.h"

#include "engine/base/CCCommon.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/sprites/CCSprite.h"
#include "engine/ui/CCControlSlider.h"

using namespace engine;
using namespace engine::extension;

namespace volumeslider {

const char* const kSheet = "ui/programmable.plist";

namespace {

const char kTrackFrame[] = "ui__options__main_1.png";
const char kThumbFrame[] = "ui__options__main_2.png";
const char kMusicKey[] = "background_music_volumn";
const char kEffectKey[] = "effect_volumn";

}  // namespace

CCControlSlider* create(CCSprite* placeholder, CCObject* target, ControlHandler handler)
{
    // The placeholder supplies both the position and the parent, so without either there is
    // nowhere to put the slider.
    if (!placeholder || !placeholder->getParent()) {
        CCConsoleLog("volume slider: no placeholder to stand at");
        return nullptr;
    }
    CCSprite* track = CCSprite::createWithSpriteFrameName(kTrackFrame);
    // Track and fill use the same frame but need a sprite apiece, because a node can have only one
    // parent.
    CCSprite* fill = CCSprite::createWithSpriteFrameName(kTrackFrame);
    CCSprite* thumb = CCSprite::createWithSpriteFrameName(kThumbFrame);
    if (!track || !fill || !thumb) {
        CCConsoleLog("volume slider: the frames of %s are missing", kSheet);
        return nullptr;
    }
    CCControlSlider* slider = CCControlSlider::create(track, fill, thumb);
    if (!slider)
        return nullptr;
    slider->setPosition(placeholder->getPosition());
    slider->setAnchorPoint(placeholder->getAnchorPoint());
    slider->setUpperBound(1.0f);
    slider->setLowerBound(0.0f);
    slider->setSliderValue(1.0f);
    slider->setHandlerPriority(kTouchPriority);
    // The handler is added after the starting value is set, so the target doesn't hear that 1.0 as
    // a change.
    slider->addHandlerForControlEvents(target, handler, CCControl::ValueChanged);
    placeholder->getParent()->addChild(slider);
    return slider;
}

float savedMusicVolume()
{
    return CCUserDefault::sharedUserDefault()->getFloatForKey(kMusicKey, 1.0f);
}

float savedEffectVolume()
{
    return CCUserDefault::sharedUserDefault()->getFloatForKey(kEffectKey, 1.0f);
}

void saveVolumes(CCControlSlider* music, CCControlSlider* effects)
{
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    if (music)
        defaults->setFloatForKey(kMusicKey, music->sliderValue());
    if (effects)
        defaults->setFloatForKey(kEffectKey, effects->sliderValue());
    // One flush after both keys writes them together; it runs even when both sliders are null.
    defaults->flush();
}

}  // namespace volumeslider
