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

const float kTick = 1.0f / 60.0f;
const float kShakeSeconds = 0.5f;
const float kShakeAmplitude = 40.0f;
const float kRoundPause = 0.5f;
const float kProjectileSeconds = 0.1f;
const float kSkillNameSeconds = 5.0f;
const char kNoEffect[] = "0";

float timeScale()
{
    return CCDirector::sharedDirector()->getScheduler()->getTimeScale();
}

const JsonValue& skillRow(int id)
{
    return tableRow(DatModule::sharedDatModule()->_skillBase, std::to_string(id));
}

std::string skillEffect(const JsonValue& skill)
{
    return tableText(skill["SkillEffect"]);
}

int listSize(const JsonValue& list)
{
    return static_cast<int>(list.arrayOrEmpty().size());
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

void setTimeScale(float scale)
{
    CCDirector::sharedDirector()->getScheduler()->setTimeScale(scale);
}

BattleCore* BattleCore::create()
{
    BattleCore* core = new BattleCore();
    if (!core->init()) {
        core->release();
        return nullptr;
    }
    core->autorelease();
    return core;
}

BattleCore::BattleCore()
{
    _effectTags.clear();
    _skillNameKey = "SkillName" + languageSuffix();
    _corps = CCArray::createWithCapacity(2);
    _corps->retain();
    _units = CCArray::create();
    _units->retain();
}

BattleCore::~BattleCore()
{
    CC_SAFE_RELEASE(_corps);
    CC_SAFE_RELEASE(_units);
}

bool BattleCore::init()
{
    if (!CCLayer::init())
        return false;
    // The core never writes the data module: two battles in a row each
    // start from their own copy.
    _record = DatModule::sharedDatModule()->_battleData;
    _effectTags.clear();
    _step = 0;
    _steps = 0;
    return true;
}

void BattleCore::onSceneEnter()
{
    CCLayer::onSceneEnter();
}

void BattleCore::onSceneExit()
{
    CCLayer::onSceneExit();
}

void BattleCore::onSceneExitTransitionStart()
{
    CCNode::onSceneExitTransitionStart();
}

void BattleCore::onSceneEnterTransitionDone()
{
    CCLayer::onSceneEnterTransitionDone();
    scheduleTimer(CC_TIMER_HANDLER(BattleCore::update), kTick);
    // The HUD's opening may already have moved on (an opening that could
    // not be shown ends at once): that state is kept, or the battle would
    // wait for it for ever.
    if (_state < kStateReady)
        _state = kStateWaiting;
}

void BattleCore::update(float)
{
    switch (_state) {
    case kStateReady:
        _state = kStateStarting;
        startRecord();
        if (_events)
            _events->playStartEffect();
        break;
    case kStatePlaying:
        stepPlayback();
        break;
    case kStateFinishing:
        finishBattle();
        break;
    default:
        break;
    }
}

int BattleCore::createCorps(const JsonValue& playerCorp, const JsonValue& playerSamuri,
    const JsonValue& oppCorp, const JsonValue& oppSamuri)
{
    CorpUnit* player = CorpUnit::create(this);
    const int players = player->initWithData(playerCorp, playerSamuri);
    player->placePlayerSide();
    _corps->addObject(player);
    addChild(player, 0, 0);

    CorpUnit* opponent = CorpUnit::create(this);
    const int opponents = opponent->initWithData(oppCorp, oppSamuri);
    opponent->placeOpponentSide();
    _corps->addObject(opponent);
    addChild(opponent, 1, 1);
    return players + opponents;
}

int BattleCore::registerUnits()
{
    for (unsigned int side = 0; side < _corps->count(); ++side) {
        CorpUnit* corps = static_cast<CorpUnit*>(_corps->objectAtIndex(side));
        corps->_sideIndex = static_cast<int>(side);
        for (unsigned int m = 0; m < corps->_members->count(); ++m) {
            SamuriUnit* unit = static_cast<SamuriUnit*>(corps->_members->objectAtIndex(m));
            _units->addObject(unit);
            if (unit->_friendHelp) {
                _hasFriendHelp = true;
                _friendUnitIndex = static_cast<int>(_units->count()) - 1;
                _friendName = unit->_friendName;
                unit->playAction(SamuriUnit::kAppear);
                unit->playAction(SamuriUnit::kGlowIn);
            }
            if (unit->_boss) {
                unit->playAction(SamuriUnit::kAppear);
                unit->playAction(SamuriUnit::kGlowIn);
            }
        }
        corps->refreshHp(true);
    }
    return static_cast<int>(_units->count());
}

void BattleCore::skipToEnd()
{
    if (_state < kStateFinishing) {
        settleSkippedRounds();
        _roundIndex = _roundCount;
        _state = kStateFinishing;
    }
}

void BattleCore::startShake()
{
    _shakeTime = kShakeSeconds;
    scheduleTimer(CC_TIMER_HANDLER(BattleCore::updateShake), kTick);
}

void BattleCore::updateShake(float dt)
{
    if (!(_shakeTime > 0.0f))
        return;
    _shakeTime -= dt;
    if (_shakeTime <= 0.0f) {
        unscheduleTimer(CC_TIMER_HANDLER(BattleCore::updateShake));
        setPosition(CCPoint(0.0f, 0.0f));
        return;
    }
    const float amplitude = kShakeAmplitude / contentScale();
    const float r1 = static_cast<float>(std::rand() / 2147483648.0);
    const float r2 = static_cast<float>(std::rand() / 2147483648.0);
    setPosition(
        CCPoint(_shakeTime * amplitude * (2.0f * r1 - 1.0f), _shakeTime * amplitude * (2.0f * r2 - 1.0f)));
}

// --- Playback -------------------------------------------------------------

void BattleCore::startRecord()
{
    _roundFinished = true;
    _nextRoundAllowed = true;
    _roundIndex = 0;
    _phase = 0;
    _highestPhase = 0;
    _framesAtPhase = 0;
    _roundCount = listSize(record()["base"]["run"]);
    std::string why;
    if (!BattleRecordBounds::accepts(record(), &why)) {
        // Refused as a damaged record plays: no rounds, the result at once.
        CCConsoleLog("BattleCore: the battle record is refused: %s", why.c_str());
        _roundCount = 0;
    }
    buildRoundPortraits();
}

void BattleCore::buildRoundPortraits()
{
    const JsonValue& samurai = DatModule::sharedDatModule()->_samuriBase;
    const JsonArray& rounds = record()["base"]["run"].arrayOrEmpty();
    std::vector<std::string> names;
    // The rounds that will play: none of a refused record.
    const std::size_t count = std::min(rounds.size(), static_cast<std::size_t>(std::max(_roundCount, 0)));
    names.reserve(count);
    for (std::size_t r = 0; r < count; ++r) {
        const JsonValue& round = rounds[r];
        const JsonValue& c = round["c"];
        if (listSize(c[0]) > 0 || listSize(c[1]) > 0) {
            names.push_back("");
            continue;
        }
        const JsonValue& first = round["u"][0][0];
        SamuriUnit* unit = first.holdsInt() ? unitAt(first.intOrZero()) : nullptr;
        names.push_back(unit ? tableRow(samurai, unit->_samuraiId)["Samurai_Ani2"].stringOrEmpty() : "");
    }
    if (_events)
        _events->setRoundPortraits(names);
}

void BattleCore::stepPlayback()
{
    if (_roundFinished && _nextRoundAllowed && _roundIndex < _roundCount) {
        _roundFinished = false;
        _nextRoundAllowed = false;
        startRound();
    } else if (_roundIndex >= _roundCount) {
        _state = kStateFinishing;
    } else if (!_busy) {
        runPhase();
    }

    if (_phase > _highestPhase) {
        _highestPhase = _phase;
        _framesAtPhase = 0;
    } else {
        ++_framesAtPhase;
        const float scale = timeScale();
        if (_framesAtPhase > kStallTicks / (scale > 0.0f ? scale : 1.0f)) {
            _framesAtPhase = 0;
            _step = 0;
            _steps = 0;
            _busy = false;
            ++_phase;
        }
    }
}

void BattleCore::startRound()
{
    _pendingCount = 0;
    _currentRound = record()["base"]["run"][_roundIndex];
    const JsonValue& c = static_cast<const JsonValue&>(_currentRound)["c"];
    _castSide = listSize(c[0]) > 0 ? 1 : (listSize(c[1]) > 0 ? 2 : 0);
    runPhase();
}

void BattleCore::endRound()
{
    // Nothing follows the result: a report arriving after it starts no pause.
    if (_roundFinished || _phase < kLastPhase || _state >= kStateFinished)
        return;
    _roundFinished = true;
    if (_events)
        _events->scrollRoundPortraits();
    runAction(CCSequence::create(CCDelayTime::create(kRoundPause),
        CCCallFunc::create(this, CC_CALLFUNC_HANDLER(BattleCore::nextRound)), nullptr));
}

void BattleCore::nextRound()
{
    ++_roundIndex;
    _phase = 0;
    _highestPhase = 0;
    _framesAtPhase = 0;
    _nextRoundAllowed = true;
    if (_roundIndex >= _roundCount) {
        _roundIndex = _roundCount;
        if (_state < kStateFinishing)
            _state = kStateFinishing;
    }
}

void BattleCore::finishBattle()
{
    setTimeScale(1.0f);
    _state = kStateFinished;
    stopAllActions();
    phaseClear();
    if (_events)
        _events->showResult();
}

// --- Units of the round ----------------------------------------------------

SamuriUnit* BattleCore::unitAt(int index) const
{
    if (index < 0 || static_cast<unsigned int>(index) >= _units->count())
        return nullptr;
    return static_cast<SamuriUnit*>(_units->objectAtIndex(static_cast<unsigned int>(index)));
}

int BattleCore::unitIndex(int list, int i) const
{
    const JsonValue& index = static_cast<const JsonValue&>(_currentRound)["u"][list][i];
    return index.holdsInt() ? index.intOrZero() : -1;
}

const JsonValue& BattleCore::roundEntry(int entry) const
{
    return static_cast<const JsonValue&>(_currentRound)["c"][entry];
}

SamuriUnit* BattleCore::actingUnit(int i) const
{
    return unitAt(unitIndex(0, i));
}

SamuriUnit* BattleCore::targetUnit(int j) const
{
    return unitAt(unitIndex(1, j));
}

CCPoint BattleCore::positionOf(SamuriUnit* unit) const
{
    CCPoint at = unit->getPosition();
    CCNode* parent = unit->getParent();
    if (parent && parent != this)
        at = CCPoint(at.x + parent->getPositionX(), at.y + parent->getPositionY());
    return at;
}

// --- Completion accounting -------------------------------------------------

void BattleCore::reportDone()
{
    const int awaited = _pendingCount;
    if (awaited >= 1)
        _pendingCount = awaited - 1;
    if (awaited > 1)
        return;
    bool phaseEnds = true;
    if (_step < _steps) {
        ++_step;
        if (_step < _steps)
            phaseEnds = false;
    }
    if (phaseEnds) {
        _step = 0;
        _steps = 0;
        _busy = false;
        ++_phase;
    }
    if (_roundIndex >= _roundCount)
        endRound();
}

void BattleCore::reportAtOnce()
{
    runAction(
        CCSequence::create(CCCallFunc::create(this, CC_CALLFUNC_HANDLER(BattleCore::reportDone)), nullptr));
}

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

// --- Effects -------------------------------------------------------------------

int BattleCore::takeEffectSlot()
{
    return _effectTags.take();
}

void BattleCore::freeEffectSlot(int tag)
{
    _effectTags.release(tag);
}

bool BattleCore::createEffect(int row, int tag)
{
    if (row < 0 || tag < 0)
        return false;
    const JsonValue& effect = tableRowAt(DatModule::sharedDatModule()->_effects, row);
    const std::string sheet = getDownloadPath(effect["spr"].stringOrEmpty());
    const std::string animations = getDownloadPath(effect["ani"].stringOrEmpty());
    const std::string images = getDownloadPath("anim/");
    CCHierarchiesSprite* sprite = new CCHierarchiesSprite();
    if (!sprite->initWithFiles(sheet.c_str(), animations.c_str(), nullptr, images.c_str())) {
        CCConsoleLog(
            "BattleCore: cannot load effect row %d (%s, %s)", row, sheet.c_str(), animations.c_str());
        sprite->release();
        return false;
    }
    sprite->autorelease();
    sprite->setScale(1.0f / contentScale());
    addChild(sprite, tag, tag);
    const std::string sound = effect["se"].stringOrEmpty();
    if (!sound.empty())
        SndModule::sharedSndModule()->playEffect(sound);
    return true;
}

void BattleCore::endEffectAtOnce(bool projectile)
{
    // The core itself stands in for the effect node: its tag is no slot's.
    CCCallFuncN* done = projectile
        ? CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(BattleCore::onProjectileDone))
        : CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(BattleCore::onEffectDone));
    runAction(CCSequence::create(done, nullptr));
}

CCHierarchiesSprite* BattleCore::newEffect(const std::string& effectName, bool projectile)
{
    const int row = tableRowIndex(DatModule::sharedDatModule()->_effects, effectName);
    const int tag = takeEffectSlot();
    CCHierarchiesSprite* node =
        createEffect(row, tag) ? dynamic_cast<CCHierarchiesSprite*>(getChildByTag(tag)) : nullptr;
    if (!node) {
        freeEffectSlot(tag);
        endEffectAtOnce(projectile);
    }
    return node;
}

void BattleCore::playEffectAt(const std::string& effectName, const CCPoint& position)
{
    CCHierarchiesSprite* node = newEffect(effectName, false);
    if (!node)
        return;
    node->setPosition(position);
    node->setBlendFunc(kGlowBlend);
    CCCallFuncN* done = CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(BattleCore::onEffectDone));
    CCFiniteTimeAction* play = CCHierarchiesAnimate::create("run", node->animation());
    node->runAction(play ? CCSequence::create(play, done, nullptr) : CCSequence::create(done, nullptr));
}

void BattleCore::playEffectMove(
    const std::string& effectName, float duration, const CCPoint& from, const CCPoint& to)
{
    CCHierarchiesSprite* node = newEffect(effectName, true);
    if (!node)
        return;
    node->setPosition(from);
    if (from.x > to.x)
        node->setFlipX(true);
    CCCallFuncN* done = CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(BattleCore::onProjectileDone));
    CCFiniteTimeAction* play = CCHierarchiesAnimate::create("run", node->animation());
    node->runAction(play ? CCSequence::create(play, CCMoveTo::create(duration, to), done, nullptr)
                         : CCSequence::create(done, nullptr));
}

void BattleCore::removeEffect(int tag)
{
    _effectTags.remove(this, tag);
}

void BattleCore::onEffectDone(CCNode* node)
{
    effectDone(node, true);
}

void BattleCore::onProjectileDone(CCNode* node)
{
    effectDone(node, false);
}

void BattleCore::effectDone(CCNode* node, bool freeCore)
{
    if (node)
        removeEffect(node->getTag());
    if (_step < _steps) {
        ++_step;
        if (freeCore)
            _busy = false;
        if (_step < _steps)
            return;
    }
    endSteps();
}
