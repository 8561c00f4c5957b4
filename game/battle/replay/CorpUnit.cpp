/*
 * Builds one corps from its record entry and keeps its HP totals. initWithData creates the members
 * from the slots and places the corps node; the side placement afterwards arranges each member and
 * gives it the side key under which it later finds itself in the record. From then on the units'
 * _hp values are the source of truth, and refreshHp derives the totals and the visible soldiers
 * from them.
 */
#include "game/battle/replay/CorpUnit.h"

#include <cstdlib>
#include <string>

#include "engine/base/CCArray.h"
#include "engine/scene/CCDirector.h"
#include "game/battle/replay/BattleTables.h"
#include "game/battle/replay/SamuriUnit.h"
#include "game/foundation/data/DatModule.h"

using namespace engine;
using JsonBox::JsonObject;
using JsonBox::JsonValue;

namespace {

const int kSlots = 9;

// Towards zero, and 0 for what no int holds.
double truncated(double value)
{
    return value > -1e9 && value < 1e9 ? static_cast<double>(static_cast<long long>(value)) : 0.0;
}

}  // namespace

CorpUnit* CorpUnit::create(BattleField* core)
{
    CorpUnit* corps = new CorpUnit();
    // The reference from new belongs to the corps until the destructor releases it.
    corps->_members = new CCArray();
    corps->_core = core;
    corps->autorelease();
    return corps;
}

CorpUnit::~CorpUnit()
{
    CC_SAFE_RELEASE(_members);
}

int CorpUnit::initWithData(const JsonValue& corpsObject, const JsonValue& samuriObject)
{
    _sideIndex = 0;
    _hpTotal = 0;
    _memberCount = 0;
    _maxHpTotal = 0;
    if (!corpsObject["ID"].holdsNull())
        _id = tableText(corpsObject["ID"]);
    _leaderKey = corpsObject["leader"].stringOrEmpty();

    for (int slot = 1; slot <= kSlots; ++slot) {
        const std::string key = corpsObject[std::to_string(slot)].stringOrEmpty();
        const long long value = std::strtoll(key.c_str(), nullptr, 10);
        // An empty or missing slot text parses as 0 and is skipped.
        if (value <= 0)
            continue;
        // A copy, so the position and side written below do not end up in the shared record. Slot
        // 6 gets x = 5 / 3 = 1 and y = 5 % 3 = 2.
        JsonValue entry = samuriObject[key];
        entry["x"] = JsonValue((slot - 1) / 3);
        entry["y"] = JsonValue((slot - 1) % 3);
        entry["side"] = JsonValue(0);
        SamuriUnit* unit = SamuriUnit::create(entry, this);
        if (!unit)
            continue;
        unit->setUnitKey(key);
        if (key == _leaderKey)
            _displayName = unit->_displayName;
        _hpTotal = addClamped(_hpTotal, unit->_hp);
        // A corps whose members so far have no HP starts this one whole.
        if (_hpTotal == 0) {
            // If the first member has 0 of 500 HP, it starts with 500 and the total becomes 500; a
            // second member with 0 HP then keeps its 0.
            unit->_hp = unit->_maxHp;
            _hpTotal = unit->_maxHp;
        }
        _members->addObject(unit);
        addChild(unit, 1, static_cast<int>(static_cast<unsigned long long>(value) & 0xffffffffu));
        ++_memberCount;
    }
    // Starts as the sum of current HP; refreshHp later replaces it with the sum of the members'
    // maxima.
    _maxHpTotal = _hpTotal;
    if (!corpsObject["username"].holdsNull())
        _displayName = corpsObject["username"].stringOrEmpty();

    setAnchorPoint(CCPoint(0.5f, 0.5f));
    const JsonValue& offset = tableRowAt(DatModule::sharedDatModule()->_unitFormation, 0)["offset"];
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    // The offset counts quarter window widths and half window heights: x = 1 in a window 960 wide
    // gives 240.
    setPosition(CCPoint(static_cast<float>(truncated(tableReal(offset["x"])) * window.width * 0.25),
        static_cast<float>(truncated(tableReal(offset["y"])) * window.height * 0.5)));
    return _memberCount;
}

void CorpUnit::placePlayerSide()
{
    for (unsigned int i = 0; i < _members->count(); ++i) {
        SamuriUnit* unit = static_cast<SamuriUnit*>(_members->objectAtIndex(i));
        // -1 keeps the row and column the unit took from its slot.
        unit->placePlayerSide(-1, -1);
        unit->setSideKey("player");
    }
}

void CorpUnit::placeOpponentSide()
{
    for (unsigned int i = 0; i < _members->count(); ++i) {
        SamuriUnit* unit = static_cast<SamuriUnit*>(_members->objectAtIndex(i));
        unit->placeOpponentSide(-1, -1);
        unit->setSideKey("opp");
    }
}

void CorpUnit::refreshHp(bool dying)
{
    _hpTotal = 0;
    _maxHpTotal = 0;
    for (unsigned int i = 0; i < _members->count(); ++i) {
        SamuriUnit* unit = static_cast<SamuriUnit*>(_members->objectAtIndex(i));
        _hpTotal = addClamped(_hpTotal, unit->_hp);
        _maxHpTotal = addClamped(_maxHpTotal, unit->_maxHp);
        unit->updateSoldiers(dying);
    }
    BattleEvents* events = _core ? _core->battleEvents() : nullptr;
    // Without a view the totals and soldiers above are still brought up to date.
    if (!events)
        return;
    JsonValue totals = JsonValue(JsonObject());
    totals["side"] = JsonValue(_sideIndex);
    totals["leader"] = JsonValue(_displayName);
    totals["hp"] = JsonValue(_hpTotal);
    totals["hpmax"] = JsonValue(_maxHpTotal);
    events->showCorpsHp(totals);
}
