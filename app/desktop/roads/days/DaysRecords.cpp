// What the days' steps read and do alike: the server's record and its
// clock, a building's panel opened and closed, the prices they wait for.
#include "app/desktop/roads/days/DaysRecords.h"

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/LedgerWatch.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/ServerControl.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/FeatureVisits.h"
#include "app/desktop/visits/SamuraiNodes.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCString.h"
#include "engine/menus/CCMenu.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
#include "game/city/buildings/BuildingPanel.h"
#include "game/city/map/BuildingUnit.h"
#include "game/city/scene/CityCore.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/GoodsPrices.h"
#include "game/foundation/data/PlayerChecks.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/data/TimeFormats.h"
#include "game/shop/shared/ItemCells.h"
#include "game/ui/guides/CMTutorialSingleFunc.h"

using namespace engine;
using JsonBox::JsonValue;
using namespace roadkit;
using namespace visits;

namespace days {

BuildingUnit* unitOf(CityCore* core, const std::string& key)
{
    CCArray* units = core ? core->getBuildingUnits() : nullptr;
    for (unsigned int i = 0; units && i < units->count(); ++i) {
        BuildingUnit* unit = dynamic_cast<BuildingUnit*>(units->objectAtIndex(i));
        if (unit && unit->isVisible() && unit->getImage() && unit->getBuildingKey() == key)
            return unit;
    }
    return nullptr;
}

std::string textOf(CCLabelTTF* label)
{
    return label && label->getString() ? label->getString() : "";
}

long long numberIn(const std::string& text, long long otherwise)
{
    long long value = 0;
    return ledgerNumberShown(text, value) ? value : otherwise;
}

std::shared_ptr<JsonValue> recordAfterReply(Result& ended)
{
    if (refusedByBox(ended))
        return nullptr;
    std::shared_ptr<JsonValue> record = serverRecord();
    if (!record)
        ended = Visit::fail("the server's record cannot be read");
    return record;
}

long long recordFigure(const JsonValue& record, const std::string& path)
{
    long long value = 0;
    return ledgerFigureAt(record, path, value) ? value : -1;
}

// The building panel shown on the HUD, null while none is.
BuildingPanel* buildingPanel(CCNode* hud)
{
    BuildingPanel* panel = findFirst<BuildingPanel>(hud);
    return panel && shown(panel) ? panel : nullptr;
}

// The server's clock brought to the time the game takes for the server's:
// the road's leaps over what the game only waits for move the game's clock
// alone, and a timer the server started would end earlier for the game
// than for the server. "" when they agree, else why they cannot.
std::string syncServerClock()
{
    const ServerControl server = ServerControl::fromEnvironment();
    const long long serverNow = server.serverNow();
    if (serverNow < 0)
        return "the server's clock cannot be read (/_control/clock)";
    // The game's idea of the server's time now: the seconds since 0.
    const long long gameNow = getSecondsSinceServerTime(0);
    if (gameNow > serverNow && !server.advanceClock(gameNow - serverNow))
        return "the server's clock cannot be moved on (/_control/clock)";
    return "";
}

// Taps the building `key` until its panel shows.
StepPoll openBuilding(CityCore* core, CCNode* hud, const std::string& key)
{
    struct Tapping {
        int drags = 0;
        double draggedAt = 0;
        double tappedAt = -1;
    };
    auto tapping = std::make_shared<Tapping>();
    return [core, hud, key, tapping](double) {
        if (buildingPanel(hud)) {
            // A building opened the first time may bring its introduction
            // over the panel: it is read through to its close, as a player
            // pages through it, before the panel is used.
            auto* intro = findFirst<CMTutorialSingleFunc>(hud);
            if (intro && shown(intro)) {
                if (busy(intro) || (tapping->tappedAt >= 0 && gameSeconds() - tapping->tappedAt < 0.6))
                    return Visit::wait();
                CCMenuItemImage* close = intro->getMenuItemCloseForm();
                CCMenuItemImage* next = intro->getMenuItemNext();
                CCMenuItemImage* tapped = close && shown(close) && close->isEnabled() ? close
                    : next && shown(next) && next->isEnabled()                        ? next
                                                                                      : nullptr;
                if (!tapped)
                    return Visit::fail("the " + key + "'s introduction shows no way on or out");
                roadkit::tap(tapped);
                tapping->tappedAt = gameSeconds();
                return Visit::wait();
            }
            *tapping = Tapping();
            return Visit::next();
        }
        // A tap that opened nothing is tried again after a while.
        if (tapping->tappedAt >= 0 && gameSeconds() - tapping->tappedAt < 3.0)
            return Visit::wait();
        BuildingUnit* unit = unitOf(core, key);
        if (!unit)
            return Visit::fail("the city shows no " + key);
        if (tapBuilding(unit, tapping->drags, tapping->draggedAt) == PanelVisit::kTapped)
            tapping->tappedAt = gameSeconds();
        return Visit::wait();
    };
}

// Closes the building panel; the step is done once none shows.
StepPoll closeBuilding(CCNode* hud)
{
    auto tappedAt = std::make_shared<double>(-1);
    return [hud, tappedAt](double) {
        BuildingPanel* panel = buildingPanel(hud);
        if (!panel)
            return Visit::next();
        if (*tappedAt >= 0 && gameSeconds() - *tappedAt < 1.0)
            return Visit::wait();
        *tappedAt = gameSeconds();
        const Result tapped = tapClose(panel, "onButtonCloseForm");
        // Done once the panel has gone, not when its close was tapped.
        return tapped.kind == Result::kFail ? tapped : Visit::wait();
    };
}

StepPoll closeEachStep(std::function<CCNode*()> open, double clear, std::function<void(CCNode*)> looked)
{
    auto tappedAt = std::make_shared<double>(-1);
    auto clearSince = std::make_shared<double>(-1);
    return [open, clear, looked, tappedAt, clearSince](double) {
        const double now = gameSeconds();
        if (*tappedAt >= 0 && now - *tappedAt < 1.0)
            return Visit::wait();
        CCNode* panel = open();
        if (!panel) {
            if (clear <= 0)
                return Visit::next();
            if (*clearSince < 0)
                *clearSince = now;
            return now - *clearSince > clear ? Visit::next() : Visit::wait();
        }
        *clearSince = -1;
        if (busy(panel))
            return Visit::wait();
        if (looked)
            looked(panel);
        CCNode* close = closeButtonOf(panel);
        if (!close)
            return Visit::fail(classOf(panel) + " shows no close button");
        *tappedAt = now;
        roadkit::tap(close);
        return Visit::wait();
    };
}

// The coins the server keeps for the player now; -1 when it cannot be read.
long long serverCoins()
{
    std::shared_ptr<JsonValue> record = serverRecord();
    return record ? recordFigure(*record, "user.coin") : -1;
}

// The coins the next `levels` levels of `key` cost; 0 past its top level.
long long nextLevelPrice(const std::string& key, int levels)
{
    const JsonValue* rows = getBuildingLevelTable(key);
    const int level = playerData()["city"][key]["lv"].intOrZero();
    long long price = 0;
    for (int next = level + 1; rows && next <= level + levels; ++next) {
        const JsonValue* row = getRowById(static_cast<const JsonValue&>(*rows), next);
        price += row ? numberIn((*row)["Cost"].stringOrEmpty(), 0) : 0;
    }
    return price;
}

// The coins one draw of the store's coin slot costs.
long long coinDrawPrice()
{
    const JsonValue& slots = static_cast<const JsonValue&>(DatModule::sharedDatModule()->_slotsBase);
    for (const JsonValue& row : slots["slotsbase"]["slot"].arrayOrEmpty())
        if (row["costtype"].stringOrEmpty() == "1")
            return numberIn(row["cost"].stringOrEmpty(), 0);
    return 0;
}

// The coins the cheapest item to wear the store's arms page sells costs.
long long cheapestWearablePrice()
{
    const JsonValue& goods = static_cast<const JsonValue&>(DatModule::sharedDatModule()->_shopPage1);
    // The page prices its goods on the server's clock.
    const std::time_t now = static_cast<std::time_t>(getSecondsSinceServerTime(0));
    long long cheapest = 0;
    for (const JsonValue& row : goods["shop"]["base"].arrayOrEmpty()) {
        const std::string type = itemTableRow(row["uuid"].stringOrEmpty())["type"].stringOrEmpty();
        const GoodsPrice shown = goodsPriceAt(row, now);
        const long long price = shown.currency == GoodsCurrency::Coin ? shown.charged() : 0;
        if ((type == "1" || type == "20") && price > 0 && (cheapest == 0 || price < cheapest))
            cheapest = price;
    }
    return cheapest;
}

}  // namespace days
