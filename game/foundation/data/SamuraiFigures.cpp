/*
 * Joins two sources into a samurai's figures: the player's record in DatModule's _userDataServer,
 * and static tables whose cells are read as text. The overloads taking a uuid find the record and
 * hand it to the overload taking the record, where the figure is worked out. The garrison getters
 * run computeGarrisonEffects and keep one of its four results; those without a uuid first take one
 * from the building's garrison. No result is kept between calls, so a change in the record or the
 * tables shows at the next call.
 */
#include "game/foundation/data/SamuraiFigures.h"

#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"

#include <cstdlib>

using JsonBox::JsonValue;

namespace {

const JsonValue& playerData()
{
    return DatModule::sharedDatModule()->_userDataServer;
}

// The player's samurai `uuid`, or null when the player has none by that id.
const JsonValue* ownedSamurai(const std::string& uuid)
{
    return playerData()["samuri"].findMember(uuid);
}

const JsonValue& rowsOf(const JsonValue& table)
{
    return table["base"]["base"];
}

// Column `column` of the row `id` of `rows`, null when either is missing.
const JsonValue& cell(const JsonValue& rows, const std::string& id, const char* column)
{
    // Static because the function returns a reference: a null made on the spot would be gone
    // before the caller read it.
    static const JsonValue kNull;
    const JsonValue* row = getRowById(rows, id);
    return row ? (*row)[column] : kNull;
}

// A missing cell reads as "" and atoi makes that 0, so callers need no check of their own.
int intOf(const JsonValue& text)
{
    return std::atoi(text.stringOrEmpty().c_str());
}

double decimalOf(const JsonValue& text)
{
    return std::atof(text.stringOrEmpty().c_str());
}

// The samurai's "tid" is the id of its troop's row in _soldierBase.
int troopBase(const JsonValue& samurai, const char* column)
{
    const JsonValue& soldiers = rowsOf(DatModule::sharedDatModule()->_soldierBase);
    return intOf(cell(soldiers, samurai["tid"].stringOrEmpty(), column));
}

// The "sid" of the first entry of a garrison's "props"; false when empty.
bool firstGarrisoned(const char* building, std::string& uuid)
{
    const JsonValue& props = playerData()["city"][building]["props"];
    if (props.arrayOrEmpty().empty())
        return false;
    // This "sid" is the uuid of one of the player's samurai; the "sid" inside a samurai's own
    // record is its row id in _samuriBase.
    uuid = props[0]["sid"].stringOrEmpty();
    return true;
}

}  // namespace

std::string getTroopSkillLine(const std::string& troopId)
{
    DatModule* data = DatModule::sharedDatModule();
    const std::string skill = cell(rowsOf(data->_soldierBase), troopId, "SkillID").stringOrEmpty();
    const std::string text = skill.empty()
        ? std::string()
        : cell(rowsOf(data->_skillBase), skill, ("SkillDesc" + data->getLanguageSuffix()).c_str())
              .stringOrEmpty();
    // The fallback also covers a skill id without a row and a missing language column, as both
    // leave the text empty.
    return getLocalizedString("item_hint_095") + (text.empty() ? getLocalizedString("ui_skill_none") : text);
}

int getSamuraiMaxHp(const std::string& uuid)
{
    const JsonValue* samurai = ownedSamurai(uuid);
    return samurai ? getSamuraiMaxHp(*samurai) : 0;
}

int getSamuraiMaxHp(const JsonValue& samurai)
{
    // Figures on the player's record are read as numbers, not parsed from text like the table
    // cells.
    return samurai["mhp"].intOrZero();
}

int getSamuraiNeedExp(int level)
{
    if (level < 2)
        return 0;
    // A row holds what leads to the level after it: level 5 reads row "4". A level past the
    // table's end gives 0.
    return intOf(
        cell(rowsOf(DatModule::sharedDatModule()->_samuriExp), std::to_string(level - 1), "NeedExp"));
}

// Walks up the levels and stops at the first whose scaled need is over exp; the level before it is
// the answer. With an ExpAdd of 1.5 and needs of 100 for level 2 and 300 for level 3, 200 exp
// passes 150, falls short of 450 and gives 2. When no need is over exp, the row count is the
// answer.
int getSamuraiLevelForExp(const std::string& id, int exp)
{
    DatModule* data = DatModule::sharedDatModule();
    const float factor = static_cast<float>(decimalOf(cell(rowsOf(data->_samuriBase), id, "ExpAdd")));
    const int rows = static_cast<int>(rowsOf(data->_samuriExp).arrayOrEmpty().size());
    for (int i = 0; i < rows; ++i) {
        const int scaled = static_cast<int>(factor * static_cast<float>(getSamuraiNeedExp(i + 1)));
        if (scaled > exp)
            return i;
    }
    return rows;
}

std::string getSamuraiAnimName(const std::string& id)
{
    return cell(rowsOf(DatModule::sharedDatModule()->_samuriBase), id, "Samurai_Ani2").stringOrEmpty();
}

int getTroopBaseAtk(const std::string& uuid)
{
    const JsonValue* samurai = ownedSamurai(uuid);
    return samurai ? getTroopBaseAtk(*samurai) : 0;
}

int getTroopBaseAtk(const JsonValue& samurai)
{
    return troopBase(samurai, "BAtk");
}

int getTroopBaseDef(const std::string& uuid)
{
    const JsonValue* samurai = ownedSamurai(uuid);
    return samurai ? getTroopBaseDef(*samurai) : 0;
}

int getTroopBaseDef(const JsonValue& samurai)
{
    return troopBase(samurai, "BDef");
}

int getAtkWithoutTroop(const std::string& uuid)
{
    const JsonValue* samurai = ownedSamurai(uuid);
    return samurai ? getAtkWithoutTroop(*samurai) : 0;
}

// The record's "atk" includes the troop's base attack: 120 with a "BAtk" of 30 gives 90.
int getAtkWithoutTroop(const JsonValue& samurai)
{
    return samurai["atk"].intOrZero() - getTroopBaseAtk(samurai);
}

int getDefWithoutTroop(const std::string& uuid)
{
    const JsonValue* samurai = ownedSamurai(uuid);
    return samurai ? getDefWithoutTroop(*samurai) : 0;
}

int getDefWithoutTroop(const JsonValue& samurai)
{
    return samurai["def"].intOrZero() - getTroopBaseDef(samurai);
}

void computeGarrisonEffects(const std::string& uuid, float& rate, float& sum2, float& sum3, float& d)
{
    // Set before the early return, since the getters below pass uninitialised floats.
    rate = 1.0f;
    sum2 = 0.0f;
    sum3 = 0.0f;
    d = 1.0f;
    if (uuid.empty())
        return;

    DatModule* data = DatModule::sharedDatModule();
    // A uuid the player does not own carries on with null values: level 0, no skills, and all four
    // results end at 0.
    const JsonValue& samurai = playerData()["samuri"][uuid];
    static const JsonValue kNoRow;
    const JsonValue* found = getRowById(rowsOf(data->_samuriBase), samurai["sid"].stringOrEmpty());
    const JsonValue& row = found ? *found : kNoRow;
    const int level = samurai["lv"].intOrZero();

    for (int k = 1; k <= 3; ++k) {
        const std::string skillId = row["Skill" + std::to_string(k)].stringOrEmpty();
        // "0" marks a slot without a skill. A missing id gets past this test but finds no _gskill
        // row, so it adds nothing.
        if (skillId == "0")
            continue;
        if (level < intOf(row["Skill" + std::to_string(k) + "UnlockLevel"]))
            continue;
        const JsonValue* skillRow = getRowById(rowsOf(data->_gskill), skillId);
        const JsonValue& skill = skillRow ? *skillRow : kNoRow;
        for (int pair = 1; pair <= 2; ++pair) {
            const std::string type = skill["effecttype" + std::to_string(pair)].stringOrEmpty();
            const double effect = decimalOf(skill["effect" + std::to_string(pair)]);
            // Type 1 compounds while types 2 and 3 add up: two effects of 10 bring rate to 1.21,
            // but a sum to 20.
            if (type == "1")
                rate = static_cast<float>(static_cast<double>(rate) * (effect / 100.0 + 1.0));
            else if (type == "2")
                sum2 = static_cast<float>(static_cast<double>(sum2) + effect);
            else if (type == "3")
                sum3 = static_cast<float>(static_cast<double>(sum3) + effect);
        }
    }

    const int intelligence = intOf(row["Int"]);
    // Multiplies the skills' factor before the result becomes a percentage: level 20, Int 50 and
    // one type-1 effect of 10 give 1.1 * 1.06 = 1.166, about 16.6.
    const float houseFactor =
        static_cast<float>(level) * 0.0005f + static_cast<float>(intelligence) * 0.001f + 1.0f;
    rate = (rate * houseFactor - 1.0f) * 100.0f;
    // No skill touches d, so it is still 1 here; level 20 and Int 50 give 1.12, about 12.
    const float barrack =
        static_cast<float>(static_cast<double>(d) * (level * 0.001 + intelligence * 0.002 + 1.0));
    d = (barrack - 1.0f) * 100.0f;
}

float getHouseGarrisonRate(const std::string& uuid)
{
    float rate, sum2, sum3, d;
    computeGarrisonEffects(uuid, rate, sum2, sum3, d);
    return rate;
}

float getBarrackGarrisonRate(const std::string& uuid)
{
    float rate, sum2, sum3, d;
    computeGarrisonEffects(uuid, rate, sum2, sum3, d);
    return d;
}

// The house reads the type-3 sum and the barrack the type-2 sum, so the two must not be swapped.
float getHouseGarrisonReduction(const std::string& uuid)
{
    float rate, sum2, sum3, d;
    computeGarrisonEffects(uuid, rate, sum2, sum3, d);
    return sum3;
}

float getBarrackGarrisonReduction(const std::string& uuid)
{
    float rate, sum2, sum3, d;
    computeGarrisonEffects(uuid, rate, sum2, sum3, d);
    return sum2;
}

float getHouseGarrisonRate()
{
    std::string uuid;
    return firstGarrisoned("house", uuid) ? getHouseGarrisonRate(uuid) : 0.0f;
}

float getBarrackGarrisonRate()
{
    std::string uuid;
    return firstGarrisoned("barrack", uuid) ? getBarrackGarrisonRate(uuid) : 0.0f;
}

float getBarrackGarrisonReduction()
{
    std::string uuid;
    return firstGarrisoned("barrack", uuid) ? getBarrackGarrisonReduction(uuid) : 0.0f;
}
