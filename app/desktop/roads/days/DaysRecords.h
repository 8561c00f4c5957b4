#pragma once

// What the days' steps read and do alike: the server's record of the
// player and its clock, the figures a label shows, a building's panel
// opened and closed, the prices the taxes are collected for.
#include <functional>
#include <memory>
#include <string>

#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/VisitSteps.h"
#include "game/foundation/json/JsonBox.h"

namespace engine {
class CCLabelTTF;
class CCNode;
}  // namespace engine
class BuildingPanel;
class BuildingUnit;
class CityCore;

namespace days {

using Result = Visit::Result;

// The building `key` the city shows, null when none.
BuildingUnit* unitOf(CityCore* core, const std::string& key);
std::string textOf(engine::CCLabelTTF* label);
// The number `text` shows, `otherwise` when it shows none.
long long numberIn(const std::string& text, long long otherwise = -1);
// The server's record once a reply came; null, with `ended` the step's end,
// when a box shows a refusal or the record cannot be read.
std::shared_ptr<JsonBox::JsonValue> recordAfterReply(Result& ended);
// The figure at `path` of `record`, -1 when it holds none.
long long recordFigure(const JsonBox::JsonValue& record, const std::string& path);
// The coins the server keeps for the player now; -1 when it cannot be read.
long long serverCoins();
// The server's clock brought to the time the game takes for the server's:
// "" when they agree, else why they cannot.
std::string syncServerClock();

// The building panel shown on the HUD, null while none is.
BuildingPanel* buildingPanel(engine::CCNode* hud);
// Taps the building `key` until its panel shows; closes the building
// panel, the step done once none shows.
visits::StepPoll openBuilding(CityCore* core, engine::CCNode* hud, const std::string& key);
visits::StepPoll closeBuilding(engine::CCNode* hud);

// Closes the panels `open` finds (null once none shows) one after the
// other with their own close buttons, a tap a second at most; done once
// none has shown for `clear` seconds. `looked` is handed each panel before
// its close.
visits::StepPoll closeEachStep(std::function<engine::CCNode*()> open, double clear = 0,
    std::function<void(engine::CCNode*)> looked = nullptr);

// The coins the next `levels` levels of `key` cost together (a level past
// the top costs nothing), one draw of the store's coin slot, the cheapest
// item to wear of the arms page.
long long nextLevelPrice(const std::string& key, int levels = 1);
long long coinDrawPrice();
long long cheapestWearablePrice();

}  // namespace days
