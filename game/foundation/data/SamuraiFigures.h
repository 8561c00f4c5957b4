#pragma once

#include "game/foundation/json/JsonBox.h"

#include <string>

// A samurai's figures derived from the player's server data and the static
// tables: hit points, levels and experience, attack and defence without the
// troop's share, the animation name, and the garrison effects a samurai gives
// the castle town's house and barrack. A uuid the player does not have gives
// 0; an id the tables lack reads its columns as 0 or "".

int getSamuraiMaxHp(const std::string& uuid);
int getSamuraiMaxHp(const JsonBox::JsonValue& samurai);

// Experience that level `level` needs: 0 below level 2.
int getSamuraiNeedExp(int level);
// The level samurai `id` has reached with `exp` experience.
int getSamuraiLevelForExp(const std::string& id, int exp);
std::string getSamuraiAnimName(const std::string& id);

int getTroopBaseAtk(const std::string& uuid);
int getTroopBaseAtk(const JsonBox::JsonValue& samurai);
int getTroopBaseDef(const std::string& uuid);
int getTroopBaseDef(const JsonBox::JsonValue& samurai);
int getAtkWithoutTroop(const std::string& uuid);
int getAtkWithoutTroop(const JsonBox::JsonValue& samurai);
int getDefWithoutTroop(const std::string& uuid);
int getDefWithoutTroop(const JsonBox::JsonValue& samurai);

// The skill line of troop `troopId`: "技能：" (the string table's
// "item_hint_095") and the skill's description in the game's language, or
// "无" ("ui_skill_none") for a troop without a skill.
std::string getTroopSkillLine(const std::string& troopId);

// Text literals name a uuid.
inline int getSamuraiMaxHp(const char* uuid)
{
    return getSamuraiMaxHp(std::string(uuid));
}
inline int getTroopBaseAtk(const char* uuid)
{
    return getTroopBaseAtk(std::string(uuid));
}
inline int getTroopBaseDef(const char* uuid)
{
    return getTroopBaseDef(std::string(uuid));
}
inline int getAtkWithoutTroop(const char* uuid)
{
    return getAtkWithoutTroop(std::string(uuid));
}
inline int getDefWithoutTroop(const char* uuid)
{
    return getDefWithoutTroop(std::string(uuid));
}

// The garrison effects of samurai `uuid`: the house's production rate and the
// barrack's rate `d` as percentages, and the sums of the unlocked garrison
// skills' type-2 and type-3 effects. An empty uuid leaves the starting values
// rate 1, sums 0, d 1.
void computeGarrisonEffects(const std::string& uuid, float& rate, float& sum2, float& sum3, float& d);
float getHouseGarrisonRate(const std::string& uuid);
float getBarrackGarrisonRate(const std::string& uuid);
float getHouseGarrisonReduction(const std::string& uuid);
float getBarrackGarrisonReduction(const std::string& uuid);
// The same for the first samurai garrisoned in the house or the barrack; 0
// when nobody is.
float getHouseGarrisonRate();
float getBarrackGarrisonRate();
float getBarrackGarrisonReduction();
