#pragma once

#include <string>

#include "engine/scene/CCNode.h"
#include "game/ui/text/HGNativeTextField.h"

namespace engine {
class CCLabelTTF;
}
class HGVList;

// What the account, options and account-details panels share in showing
// their text fields and lists.
namespace formfields {

// A text field (holding `text`) standing in for the layout's placeholder label: its
// size, font, place and colour, beside it under the same parent, heard by
// `delegate`; the label shows only while the field holds no text. Null
// without a label on a parent.
HGNativeTextField* fieldOverLabel(engine::CCLabelTTF* label, HGNativeTextFieldDelegate* delegate, bool secure,
    const std::string& text = std::string());

// Where an alert over the title goes: the design rectangle centred in the window.
engine::CCPoint titleAlertPosition();

// The field's text; "" for no field.
std::string fieldText(HGNativeTextField* field);

// A list that only frames and clips what it holds: no knob, and the player
// can neither drag nor page it. Nothing happens without a list.
void holdListStill(HGVList* list);

}  // namespace formfields
