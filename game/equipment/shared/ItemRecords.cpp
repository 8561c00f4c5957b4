/*
 * Reads the player's items and the item and skill tables in place, handing out const references
 * into DatModule's shared data. Lookups chain: a uuid leads to the player's item, its "iid" to the
 * table row, and the row's text columns to numbers, names or frames. The references follow the
 * live data, so they should not be kept across a change to it.
 */
#include "game/equipment/shared/ItemRecords.h"

#include <cmath>
#include <cstdlib>

#include "engine/base/CCString.h"
#include "engine/sprites/CCSprite.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/ui/panels/PanelHelpers.h"

using namespace engine;
using JsonBox::JsonValue;

namespace itemrecords {

const JsonValue& player()
{
    return static_cast<const JsonValue&>(DatModule::sharedDatModule()->_userDataServer);
}

const JsonValue& items()
{
    return player()["item"];
}

const JsonValue& item(const std::string& uuid)
{
    return items()[uuid];
}

namespace {

// getRowById answers with a null pointer for an unknown id. The shared null value stands in for
// it, so callers can go on subscripting the result without a check.
const JsonValue& rowIn(const JsonValue& table, const std::string& id)
{
    const JsonValue* row = getRowById(table["base"]["base"], id);
    return row ? *row : sharedNullValue();
}

}  // namespace

const JsonValue& itemRow(const std::string& iid)
{
    return rowIn(static_cast<const JsonValue&>(DatModule::sharedDatModule()->_itemBase), iid);
}

const JsonValue& skillRow(const std::string& skillId)
{
    return rowIn(static_cast<const JsonValue&>(DatModule::sharedDatModule()->_skillBase), skillId);
}

// For a uuid the player does not hold, the "iid" reads as "" and is looked up like any other id.
const JsonValue& rowOfItem(const std::string& uuid)
{
    return itemRow(item(uuid)["iid"].stringOrEmpty());
}

std::string localized(const JsonValue& row, const std::string& key)
{
    return row[key + DatModule::sharedDatModule()->getLanguageSuffix()].stringOrEmpty();
}

int intColumn(const JsonValue& value)
{
    return std::atoi(value.stringOrEmpty().c_str());
}

float fractionColumn(const JsonValue& value)
{
    return std::strtof(value.stringOrEmpty().c_str(), nullptr);
}

int evolutionBonus(const JsonValue& item)
{
    const JsonValue& evolution = item["evolution"];
    return evolution.holdsNull() ? 0 : evolution["base"].intOrZero();
}

int evolutionLevel(const JsonValue& item)
{
    const JsonValue& evolution = item["evolution"];
    return evolution.holdsNull() ? 0 : evolution["lv"].intOrZero();
}

namespace {

// Level 1 gives the bare base, and the bonus is added after truncation: base 100, growth 2.5,
// level 4 and bonus 10 give 107.5, cut to 107, then 117. A level read as 0 takes one growth step
// off the base.
int grown(int base, float growth, int level, int bonus)
{
    const float value = static_cast<float>(base) + growth * static_cast<float>(level - 1);
    return static_cast<int>(std::trunc(value)) + bonus;
}

}  // namespace

int horseSpeed(const JsonValue& item, const JsonValue& row)
{
    // Speed pairs "bspd" with "Ub2", while horseTroops pairs "bhp" with "Ub1"; the same evolution
    // bonus goes on both.
    const JsonValue& equip = row["equip"];
    return grown(
        intColumn(equip["bspd"]), fractionColumn(equip["Ub2"]), item["lv"].intOrZero(), evolutionBonus(item));
}

int horseTroops(const JsonValue& item, const JsonValue& row)
{
    const JsonValue& equip = row["equip"];
    return grown(
        intColumn(equip["bhp"]), fractionColumn(equip["Ub1"]), item["lv"].intOrZero(), evolutionBonus(item));
}

bool isHorseRow(const JsonValue& row)
{
    return row["type"].stringOrEmpty() == "20";
}

bool isEquipmentRow(const JsonValue& row)
{
    return row["type"].stringOrEmpty() == "1";
}

bool isEvolutionMaterialRow(const JsonValue& row)
{
    return row["type"].stringOrEmpty() == "8" && row["equip"]["subtype"].stringOrEmpty() == "15";
}

CCSpriteFrame* frameNamed(const std::string& name)
{
    return CCSpriteFrameCache::sharedSpriteFrameCache()->spriteFrameByName(name.c_str());
}

CCSpriteFrame* rarityFrame(const JsonValue& row)
{
    CCSpriteFrame* frame = frameNamed("item___rare" + row["equip"]["rare"].stringOrEmpty() + ".png");
    return frame ? frame : frameNamed("item___rare0.png");
}

std::string uuidOfNode(CCNode* node)
{
    CCString* text = node ? dynamic_cast<CCString*>(node->getUserObject()) : nullptr;
    return text ? std::string(text->getCString()) : std::string();
}

bool setFrame(CCNode* sprite, CCSpriteFrame* frame)
{
    // The cast of a null node is null as well, so callers may pass the result of a child lookup
    // unchecked.
    CCSprite* picture = dynamic_cast<CCSprite*>(sprite);
    if (!picture || !frame)
        return false;
    picture->setDisplayFrame(frame);
    return true;
}

}  // namespace itemrecords
