#pragma once

#include "game/foundation/json/JsonBox.h"

#include <string>

// Helpers the screens share: a castle-town building's level rows, the texts
// and checks of family marks, a push reward's information and alert text,
// and checks on the player's server data.

// The level rows of building `id` in the castle-town table. An id the index
// lacks gives the first building's rows; a table without such rows gives
// sharedNullValue().
JsonBox::JsonValue* getBuildingLevelTable(const std::string& id);

// The picture of mark `mark` at `level`: the image of the first limit the
// level does not exceed, else of the last limit. "" when the mark is unknown,
// has no limits or fewer images than the limit chosen.
std::string getFamilyMarkImage(const std::string& mark, int level);
// The level's description and the names and descriptions of the mark's two
// skills. False (outputs unchanged) when the mark is unknown; a level the
// mark's level table lacks gives an empty description.
bool getFamilyMarkLevelInfo(const std::string& mark, int level, std::string& description,
    std::string& skill1Name, std::string& skill1Description, std::string& skill2Name,
    std::string& skill2Description);
// The mark's samurai as rarity prefix + name ("" for an unused slot).
bool getFamilyMarkSamuraiNames(
    const std::string& mark, std::string& first, std::string& second, std::string& third);
// Whether the player has placed each of the mark's samurai (in the formation
// or a vassal position); an unused slot counts as satisfied.
bool checkFamilyMarkSamurai(const std::string& mark, bool& has1, bool& has2, bool& has3);

// The item name and picture, count and description of push reward `pushId`.
void getNextPushRewardInfo(const std::string& pushId, std::string& itemName, std::string& itemIcon,
    std::string& count, std::string& description);
std::string formatPushRewardAlert(const std::string& itemName);

// Whether item `uuid` sits in one of the five arms slots of any samurai.
bool isItemEquipped(const std::string& uuid);
// The player's figure `key` of "user" (gold, energy, population ...); 0 when missing.
int playerFigure(const char* key);
// The player's tutorial step and headquarters level; 0 when missing.
int tutorialProgress();
int hqLevel();
// Whether the player is still in the tutorial (step 10 or less).
bool isTutorialRunning();
// Whether samurai `uuid` holds one of the five vassal positions.
bool isInVassalPositions(const std::string& uuid);
