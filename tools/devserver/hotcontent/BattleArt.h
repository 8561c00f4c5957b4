#pragma once

// The battle's pictures in the hot update, drawn from the content's SVG
// templates: every troop's animated sheet (a soldier of his kind in his
// side's colour, one picture for each pose of every animation the units
// play), the effects' sheets and the battlefields' backgrounds.

#include <map>
#include <string>
#include <vector>

#include "tools/content/Art.h"
#include "tools/content/EffectMotion.h"

namespace hotcontent {

// Path in the download folder -> the file's bytes.
using HotFiles = std::map<std::string, std::string>;

// How a troop's soldier looks: the soldier template's "kind" and the side's
// "colour" (RRGGBB).
struct TroopLook {
    std::string kind = "foot";
    std::string colour = "3a5ab0";
};

// Frames of a soldier picture in a troop's sheet, in pixels.
const int kSoldierFrameSize = 64;

// "anim/<stem>.png", ".sprites" and ".hanims": a sheet of one picture a pose
// and the animations idle, atk, hit, die and the three walks (run, run2,
// run3), each frame of them showing its pose. The soldier faces left, as
// the battle flips every soldier's sprite.
bool addTroopSheet(const content::ArtLibrary& art, const std::string& stem, const TroopLook& look,
    HotFiles& files, std::string* error);

// The same three files for an effect: one picture of the effect template
// (`kind`, `colour` RRGGBBAA) that swells in and fades out over each of the
// animations a sheet holds.
bool addEffectSheet(const content::ArtLibrary& art, const std::string& stem, const std::string& kind,
    const std::string& colour, int size, HotFiles& files, std::string* error);

// How an effect of the city map looks when its description shows its
// picture in places: the picture's size, the frames and animations, and
// the copies' motion.
struct MapEffectLook {
    int width = 0, height = 0, frameRate = 24, frames = 0;
    std::vector<fixtures::HierarchyAnimationRange> animations;
    content::EffectMotion motion;
};

// The same three files for such an effect: one picture of the effect
// template at its own size, shown in its places in turn, as the game's own
// copy of the description shows it.
bool addMapEffectSheet(const content::ArtLibrary& art, const std::string& stem, const std::string& kind,
    const std::string& colour, const MapEffectLook& look, HotFiles& files, std::string* error);

// "battle/<picture>": a battlefield of 960 × 640 seen from the side, the
// ground of the terrain template under a strip of the landscape template;
// `variant` picks the ground, the colours and the scene. A JPEG when the
// name ends in ".jpg" or ".jpeg", else a PNG.
bool addBattleBackground(const content::ArtLibrary& art, const std::string& picture, int variant,
    HotFiles& files, std::string* error);

// The campaign's pictures among `files`, drawn over the level writer's
// stand-ins: each level's map ("level/<id>/background.png", ground seen
// from above) and its list icon ("icon.png", a landscape), and the
// positions' and the dialogue's heads ("char/head_*.png", portraits).
bool drawCampaignPictures(const content::ArtLibrary& art, HotFiles& files, std::string* error);

// An item's picture ("item/<picture>", 80 × 80) from the item template:
// the item drawn as `kind` (empty: told by the words of the picture's name)
// on a plate of colour `plate` ("rrggbb").
bool addItemPicture(const content::ArtLibrary& art, const std::string& picture, const std::string& kind,
    const std::string& plate, HotFiles& files, std::string* error);

}  // namespace hotcontent
