#pragma once
// Text colours that several panels share.

#include "engine/render/ccTypes.h"

namespace engine {
class CCLabelTTF;
class CCNode;
}  // namespace engine

// Dark ink for texts on the light paper boxes (descriptions, list rows).
extern const engine::ccColor3B kPaperInk;

// The tag of the plate a layout lays under a won item's name.
constexpr int kNamePlateTag = 51;

// Colours a won item's name by its rarity ("equip" "rare"): 1 black, 2 green,
// 3 blue, 4 red; any other rarity leaves the colour the layout gave. The
// name's plate (may be null) is paper-light under the dark colours and
// darkened under the green, which no light ground sets off.
void paintByRarity(engine::CCLabelTTF* label, int rare, engine::CCNode* plate);
