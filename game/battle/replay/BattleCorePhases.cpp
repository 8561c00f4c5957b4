// The battle core's phases of a round: the skills of the team and on
// targets, the attack and its projectiles, the damage, the counter skills and
// the casts; and a skip, which settles the rounds left at once.
#include "game/battle/replay/BattleCore.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdlib>

#include "engine/actions/CCActionInstant.h"
#include "engine/actions/CCActionInterval.h"
#include "engine/base/CCArray.h"
#include "engine/base/CCCommon.h"
#include "engine/base/CCHandlers.h"
#include "engine/hierarchies/CCHierarchiesAnimate.h"
#include "engine/hierarchies/CCHierarchiesSprite.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "game/battle/replay/BattleRecordBounds.h"
#include "game/battle/replay/BattleTables.h"
#include "game/battle/replay/CorpUnit.h"
#include "game/battle/replay/ReplayShared.h"
#include "game/battle/replay/SamuriUnit.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/panels/PanelHelpers.h"

using namespace engine;
using JsonBox::JsonArray;
using JsonBox::JsonValue;

namespace {

const float kProjectileSeconds = 0.1f;
const float kSkillNameSeconds = 5.0f;
const char kNoEffect[] = "0";

const JsonValue& skillRow(int id)
{
    return tableRow(DatModule::sharedDatModule()->_skillBase, std::to_string(id));
}

std::string skillEffect(const JsonValue& skill)
{
    return tableText(skill["SkillEffect"]);
}

// |value| as text, also for the smallest int.
std::string magnitudeText(int value)
{
    const long long wide = value;
    return std::to_string(wide < 0 ? -wide : wide);
}

const int kDamageColour = packColour(229, 56, 20);
const int kHealColour = packColour(9, 249, 37);
const int kCastLossColour = packColour(249, 9, 37);

}  // namespace

// --- Phases ------------------------------------------------------------------

void BattleCore::runPhase()
{
    // A round entry that is not an object (a damaged record) plays as an
    // empty round, so that it still ends.
    _busy = true;
    switch (_phase) {
    case 0:
        phaseMark();
        break;
    case 1:
        phaseTeamSkillsCount();
        break;
    case 2:
        phaseTeamSkills();
        break;
    case 3:
        phaseTargetSkillsCount();
        break;
    case 4:
        phaseTargetSkills();
        break;
    case 5:
        phaseAttack();
        break;
    case 6:
        phaseProjectiles();
        break;
    case 7:
        phaseDamage();
        break;
    case 8:
        phaseCounterSkills();
        break;
    case 20:
    case 23:
        phaseCastCount();
        break;
    case 21:
    case 24:
        phaseCast();
        break;
    case 26:
        phaseClear();
        break;
    default:
        if ((_phase >= 9 && _phase <= 19) || _phase == 22 || _phase == 25) {
            _phase = 26;
            _busy = false;
        } else {
            phaseClear();
            endRound();
        }
        break;
    }
}

void BattleCore::phaseMark()
{
    _pendingCount = 0;
    const JsonValue& round = _currentRound;
    _actingCount = listSize(round["u"][0]);
    for (int i = 0; i < _actingCount; ++i)
        if (SamuriUnit* unit = actingUnit(i))
            unit->showStats(false);
    _targetCount = listSize(round["u"][1]);
    for (int j = 0; j < _targetCount; ++j)
        if (SamuriUnit* unit = targetUnit(j))
            unit->showStats(false);
    reportDone();
    if (_castSide == 2) {
        _phase = 23;
        _castSideIndex = 1;
    } else if (_castSide == 1) {
        _phase = 20;
        _castSideIndex = 0;
    }
}

void BattleCore::endSteps()
{
    _step = 0;
    _steps = 0;
    reportDone();
}

bool BattleCore::stepsOver()
{
    if (_step < _steps)
        return false;
    endSteps();
    return true;
}

void BattleCore::nextStep()
{
    ++_step;
    _busy = false;
}

void BattleCore::phaseTeamSkillsCount()
{
    endSteps();
    _steps = listSize(roundEntry(2));
    _busy = false;
}

void BattleCore::phaseTeamSkills()
{
    if (stepsOver())
        return;
    _pendingCount = _actingCount;
    const int skill = roundEntry(2)[_step].intOrZero();
    if (_actingCount == 0) {
        nextStep();
        return;
    }
    bool shown = false;
    for (int i = 0; i < _actingCount; ++i) {
        shown = showSkillOn(actingUnit(i), skill) || shown;
    }
    if (!shown)
        nextStep();
}

bool BattleCore::showSkillOn(SamuriUnit* unit, int skill)
{
    // Nothing to show means nothing to wait for: the unit's report is done.
    if (!unit || skill < 1) {
        --_pendingCount;
        return false;
    }
    const JsonValue& row = skillRow(skill);
    const std::string effect = skillEffect(row);
    if (effect == kNoEffect) {
        --_pendingCount;
        return false;
    }
    const CCPoint at = positionOf(unit);
    playEffectAt(effect, at);
    if (_events)
        _events->showSkillName(unit->_displayName, row[_skillNameKey].stringOrEmpty(), at, kSkillNameSeconds);
    return true;
}

void BattleCore::phaseTargetSkillsCount()
{
    endSteps();
    const JsonValue& lists = roundEntry(3);
    int longest = 0;
    for (int j = 0; j < _targetCount; ++j)
        longest = std::max(longest, listSize(lists[j]));
    _steps = longest;
    _busy = false;
}

void BattleCore::phaseTargetSkills()
{
    if (stepsOver())
        return;
    _pendingCount = _targetCount;
    if (_targetCount == 0) {
        nextStep();
        return;
    }
    const JsonValue& lists = roundEntry(3);
    bool shown = false;
    for (int j = 0; j < _targetCount; ++j) {
        shown = showSkillOn(targetUnit(j), lists[j][_step].intOrZero()) || shown;
    }
    if (!shown)
        nextStep();
}

void BattleCore::phaseAttack()
{
    _pendingCount = _actingCount;
    for (int i = 0; i < _actingCount; ++i) {
        if (SamuriUnit* unit = actingUnit(i))
            unit->playAction(SamuriUnit::kAttack);
        else
            reportAtOnce();
    }
}

void BattleCore::phaseProjectiles()
{
    const DatModule* data = DatModule::sharedDatModule();
    _pendingCount = _actingCount;
    bool launched = false;
    for (int i = 0; i < _actingCount; ++i) {
        SamuriUnit* unit = actingUnit(i);
        if (!unit) {
            --_pendingCount;
            continue;
        }
        const std::string name = fightEffectName(unit);
        const int row = tableRowIndex(data->_effects, name);
        if (name == kNoEffect) {
            --_pendingCount;
            _fightEffectRow = -1;
            continue;
        }
        const CCPoint from = positionOf(unit);
        for (int j = 0; j < _targetCount; ++j) {
            if (SamuriUnit* target = targetUnit(j))
                playEffectMove(name, kProjectileSeconds, from, positionOf(target));
            else
                endEffectAtOnce(true);
        }
        _fightEffectRow = row;
        _step = 0;
        _steps = _targetCount;
        launched = true;
    }
    if (!launched)
        reportDone();
}

void BattleCore::phaseDamage()
{
    _pendingCount = _targetCount;
    _step = 0;
    _steps = 0;
    bool hit = false;
    const JsonValue& damage = roundEntry(6);
    const JsonValue& recoil = roundEntry(8);
    for (int j = 0; j < _targetCount; ++j) {
        SamuriUnit* target = targetUnit(j);
        if (!target) {
            --_pendingCount;
            continue;
        }
        target->playAction(SamuriUnit::kHit);
        if (_fightEffectRow < 1) {
            --_pendingCount;
            continue;
        }
        target->playHitEffect(_fightEffectRow);
        hit = true;
        const int change = damage[j].intOrZero();
        target->_hp = addClamped(target->_hp, change);
        if (target->_hp < 0) {
            target->_hp = 0;
            if (target->_boss) {
                setTimeScale(1.0f);
                if (_state <= 8) {
                    _roundIndex = _roundCount;
                    _state = kStateFinishing;
                }
            }
            startShake();
        }
        target->showStats(false);
        if (_events)
            _events->showHpChange(std::to_string(change), positionOf(target), 1.5f, kDamageColour);

        if (j != 0 || target->_hp <= 0)
            continue;
        for (int i = 0; i < _actingCount; ++i) {
            SamuriUnit* unit = actingUnit(i);
            const int amount = recoil[i].intOrZero();
            if (!unit || amount == 0)
                continue;
            changeHp(unit, amount);
            if (_events) {
                if (amount < 1)
                    _events->showHpChange(std::to_string(amount), positionOf(unit), 1.5f, kDamageColour);
                else
                    _events->showHpChange("+" + std::to_string(amount), positionOf(unit), 2.0f, kHealColour);
            }
        }
    }
    if (_pendingCount <= 0 || !hit)
        reportDone();
}

void BattleCore::phaseCounterSkills()
{
    _pendingCount = _targetCount;
    int shown = 0;
    const JsonValue& counters = roundEntry(5);
    const JsonValue& onHit = roundEntry(4);
    for (int j = 0; j < _targetCount; ++j) {
        SamuriUnit* target = targetUnit(j);
        if (!target) {
            --_pendingCount;
            continue;
        }
        const int counter = counters[j].intOrZero();
        const CCPoint at = positionOf(target);
        if (target->_hp < 1 || counter < 1) {
            --_pendingCount;
        } else {
            const JsonValue& row = skillRow(counter);
            const std::string effect = skillEffect(row);
            if (effect == kNoEffect) {
                --_pendingCount;
            } else {
                playEffectAt(effect, at);
                if (_events)
                    _events->showSkillName(
                        target->_displayName, row["SkillName"].stringOrEmpty(), at, kSkillNameSeconds);
                ++shown;
            }
        }

        for (int i = 0; i < _actingCount; ++i) {
            SamuriUnit* unit = actingUnit(i);
            if (!unit)
                continue;
            for (const JsonValue& entry : onHit.arrayOrEmpty()) {
                const int skill = entry.intOrZero();
                if (skill <= 0)
                    continue;
                const JsonValue& row = skillRow(skill);
                const std::string effect = skillEffect(row);
                if (effect == kNoEffect)
                    continue;
                ++_pendingCount;
                playEffectAt(effect, at);
                if (_events)
                    _events->showSkillName(unit->_displayName, row[_skillNameKey].stringOrEmpty(),
                        positionOf(unit), kSkillNameSeconds);
            }
        }

        if (target->_hp < 1)
            target->updateSoldiers(false);
    }
    if (!(_pendingCount > 0 && shown > 0))
        reportDone();
}

void BattleCore::phaseCastCount()
{
    endSteps();
    _steps = listSize(roundEntry(_castSideIndex));
    _busy = false;
}

void BattleCore::phaseCast()
{
    if (stepsOver())
        return;
    _pendingCount = _actingCount;
    const int skill = roundEntry(_castSideIndex)[_step].intOrZero();
    if (_actingCount == 0) {
        nextStep();
        return;
    }
    const JsonValue& changes = roundEntry(7);
    const JsonValue& row = tableRow(DatModule::sharedDatModule()->_skillBase, magnitudeText(skill));
    const std::string effect = skillEffect(row);
    bool shown = false;
    for (int i = 0; i < _actingCount; ++i) {
        SamuriUnit* unit = actingUnit(i);
        if (!unit || effect == kNoEffect) {
            --_pendingCount;
            continue;
        }
        if (skill <= 0)
            continue;
        const CCPoint at = positionOf(unit);
        playEffectAt(effect, at);
        if (_events)
            _events->showSkillName(
                unit->_displayName, row[_skillNameKey].stringOrEmpty(), at, kSkillNameSeconds);
        shown = true;
        const int change = changes[i].intOrZero();
        if (change == 0)
            continue;
        changeHp(unit, change);
        if (_events) {
            if (change < 1)
                _events->showHpChange("-" + magnitudeText(change), at, 2.0f, kCastLossColour);
            else
                _events->showHpChange("+" + std::to_string(change), at, 2.0f, kHealColour);
        }
    }
    if (!shown)
        nextStep();
}

std::string BattleCore::fightEffectName(SamuriUnit* unit) const
{
    const DatModule* data = DatModule::sharedDatModule();
    const std::string mainType = tableText(tableRow(data->_soldierBase, unit->_soldierTypeId)["MainType"]);
    return tableText(data->_effects["base"]["fight"][mainType]);
}

void BattleCore::changeHp(SamuriUnit* unit, int amount)
{
    unit->_hp = addClamped(unit->_hp, amount);
    if (unit->_hp < 0) {
        unit->_hp = 0;
        startShake();
    } else {
        unit->_hp = std::min(unit->_hp, unit->_maxHp);
    }
    unit->showStats(true);
}

// --- A skip ------------------------------------------------------------------

namespace {

void noteSettledUnit(std::vector<SamuriUnit*>& changed, SamuriUnit* unit)
{
    if (std::find(changed.begin(), changed.end(), unit) == changed.end())
        changed.push_back(unit);
}

}  // namespace

bool BattleCore::settleRound(
    const JsonValue& round, int& fightRow, int fromStep, std::vector<SamuriUnit*>& changed)
{
    const auto unitOf = [this, &round](int list, int i) -> SamuriUnit* {
        const JsonValue& index = round["u"][list][i];
        return index.holdsInt() ? unitAt(index.intOrZero()) : nullptr;
    };
    const auto change = [&changed](SamuriUnit* unit, int amount) {
        unit->_hp = addClamped(unit->_hp, amount);
        unit->_hp = unit->_hp < 0 ? 0 : std::min(unit->_hp, unit->_maxHp);
        noteSettledUnit(changed, unit);
    };
    const int acting = listSize(round["u"][0]);
    const JsonValue& c = round["c"];
    const int castIndex = listSize(c[0]) > 0 ? 0 : (listSize(c[1]) > 0 ? 1 : -1);
    if (castIndex >= 0) {
        // Each cast with an effect changes every acting unit by c[7][i].
        const JsonValue& casts = c[castIndex];
        for (int step = fromStep; step < listSize(casts); ++step) {
            const int skill = casts[step].intOrZero();
            if (skill <= 0 || skillEffect(skillRow(skill)) == kNoEffect)
                continue;
            for (int i = 0; i < acting; ++i) {
                SamuriUnit* unit = unitOf(0, i);
                const int amount = c[7][i].intOrZero();
                if (unit && amount != 0)
                    change(unit, amount);
            }
        }
        return false;
    }
    // The projectiles: the last acting unit's fight effect stands, and a
    // round without one keeps the last round's.
    const DatModule* data = DatModule::sharedDatModule();
    for (int i = 0; i < acting; ++i)
        if (SamuriUnit* unit = unitOf(0, i)) {
            const std::string name = fightEffectName(unit);
            fightRow = name == kNoEffect ? -1 : tableRowIndex(data->_effects, name);
        }
    if (fightRow < 1)
        return false;
    bool bossFell = false;
    const int targets = listSize(round["u"][1]);
    for (int j = 0; j < targets; ++j) {
        SamuriUnit* target = unitOf(1, j);
        if (!target)
            continue;
        target->_hp = addClamped(target->_hp, c[6][j].intOrZero());
        if (target->_hp < 0) {
            target->_hp = 0;
            bossFell = bossFell || target->_boss;
        }
        target->_hp = std::min(target->_hp, target->_maxHp);
        noteSettledUnit(changed, target);
        if (j != 0 || target->_hp <= 0)
            continue;
        for (int i = 0; i < acting; ++i) {
            SamuriUnit* unit = unitOf(0, i);
            const int amount = c[8][i].intOrZero();
            if (unit && amount != 0)
                change(unit, amount);
        }
    }
    return bossFell;
}

void BattleCore::settleSkippedRounds()
{
    const JsonValue& rounds = record()["base"]["run"];
    const int count = listSize(rounds);
    std::vector<SamuriUnit*> changed;
    int fightRow = _fightEffectRow;
    int next = 0;
    bool ended = false;
    if (_state >= kStateStarting) {
        next = _roundIndex;
        if (_roundFinished && !_nextRoundAllowed) {
            ++next;  // played; its pause runs
        } else if (!_roundFinished && next < count) {
            // The round on the field: what its phases have not changed yet.
            const JsonValue& round = _currentRound;
            if (_castSide != 0) {
                const int castPhase = _castSide == 1 ? 21 : 24;
                if (_phase <= castPhase)
                    ended = settleRound(
                        round, fightRow, _phase < castPhase ? 0 : _step + (_busy ? 1 : 0), changed);
            } else if (_phase < 7 || (_phase == 7 && !_busy)) {
                ended = settleRound(round, fightRow, 0, changed);
            }
            ++next;
        }
    }
    for (int r = next; r < count && !ended; ++r)
        ended = settleRound(rounds[r], fightRow, 0, changed);
    for (SamuriUnit* unit : changed)
        unit->showStats(true);
}

void BattleCore::phaseClear()
{
    _pendingCount = 0;
    reportDone();
}
