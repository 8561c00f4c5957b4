#pragma once

#include <string>

#include "engine/base/CCHandlers.h"

namespace engine {
class CCLabelTTF;
class CCNode;
}  // namespace engine
class HGNativeTextField;
class HGNativeTextFieldDelegate;
class NUIAlert;

// What the panels that take a typed code (the recommendation code, the gift
// code) share: the text field laid over a placeholder label, the alerts
// over the panel, and the slide out of the keyboard's way.

constexpr int kCodeAlertTag = 127;
constexpr float kCodeSlideSeconds = 0.1f;

// An empty text field with the placeholder's size, font, place, anchor and
// colour, added to the placeholder's parent at `zOrder` under `tag`, telling
// `delegate`. Null when the placeholder has no parent.
HGNativeTextField* placeCodeField(
    engine::CCLabelTTF* placeholder, int zOrder, int tag, HGNativeTextFieldDelegate* delegate);

// A one-button alert of `text` on `panel` at (0, 0), z and tag kCodeAlertTag,
// whose OK calls `onClosed` on `panel`. Null when "alert.ccbi" cannot be read.
NUIAlert* showCodeAlert(engine::CCNode* panel, const std::string& text, engine::CCMenuHandler onClosed);

// After an alert: the placeholder shows again, and the field, unless it
// was hidden for good (its x scale at 0), comes back at full size.
void restoreCodeEntry(engine::CCLabelTTF* placeholder, HGNativeTextField* field);

// Moves the panel a fifth of the window's height up (1) or back down (-1)
// while the keyboard covers the lower part of the window.
void slideForKeyboard(engine::CCNode* panel, float direction);
