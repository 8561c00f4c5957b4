#pragma once

#include "engine/ui/CCInvocation.h"

namespace engine {
class CCObject;
class CCSprite;
namespace extension {
class CCControlSlider;
}  // namespace extension
}  // namespace engine

// The volume sliders of the options panels share one look and one way of
// being placed: a slider from 0 to 1 standing where the layout's placeholder
// sprite stands, beside it under the same parent, heard by `target` on every
// value change. Its touches come before the menus' (-128), so a drag that
// starts on the thumb never reaches a button under it. The frames come from
// "ui/programmable.plist", which the caller has loaded.
namespace volumeslider {

constexpr int kTouchPriority = -129;
extern const char* const kSheet;  // "ui/programmable.plist"

// Null (one log line) without a placeholder on a parent or without the frames.
engine::extension::CCControlSlider* create(
    engine::CCSprite* placeholder, engine::CCObject* target, engine::extension::ControlHandler handler);

// The saved volumes ("background_music_volumn", "effect_volumn"), 1.0 when
// none was saved.
float savedMusicVolume();
float savedEffectVolume();
// Stores both (a null slider leaves its key alone) and writes the file.
void saveVolumes(engine::extension::CCControlSlider* music, engine::extension::CCControlSlider* effects);

}  // namespace volumeslider
