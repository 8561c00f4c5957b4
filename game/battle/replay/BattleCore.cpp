/*
 * Plays a recorded battle back on the screen, driven by a timer that calls update. update acts on
 * _state: it starts the record, steps the playback or shows the result. A round of the record goes
 * through numbered phases; _busy holds back the next one while animations run, and completion
 * reports, counted in _pendingCount and _step, let it go on. Units are addressed by their index in
 * _units, so createCorps and registerUnits must have run before a round is played. Effects are
 * child sprites whose tag is a slot from _effectTags, given back when they end.
 */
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

float timeScale()
{
    return CCDirector::sharedDirector()->getScheduler()->getTimeScale();
}

}  // namespace

// A value that is not a list counts as empty, so missing parts of a record give 0.
int BattleCore::listSize(const JsonValue& list)
{
    return static_cast<int>(list.arrayOrEmpty().size());
}

// The scale belongs to the director's shared scheduler and so reaches beyond the battle;
// finishBattle puts it back to 1.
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
    // createWithCapacity and create return autoreleased arrays, so each is retained here and
    // released in the destructor. The arrays in turn retain the corps and units, which keeps those
    // pointers valid for the life of the core.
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
        // Changed before the record is started, so the next tick cannot start it a second time.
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

// Creates both sides and returns their total number of units. The player must be added first:
// registerUnits takes a corps' place in _corps as its side, 0 for the player and 1 for the
// opponent. The opponent is also drawn above the player's side.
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

// Flattens both sides into _units, the player's members first. With five of those, the opponent's
// first member gets index 5, and the record refers to units by that index. Run it once after
// createCorps: a second call would append the same units again.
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
                // The unit was appended just above, so the last index is its own.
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

// Jumps to the result from any state before kStateFinishing; later calls do nothing, so the result
// is not shown twice. The next tick then runs finishBattle.
void BattleCore::skipToEnd()
{
    if (_state < kStateFinishing) {
        // Has to come first, while _roundIndex still names the round that was reached.
        settleSkippedRounds();
        _roundIndex = _roundCount;
        _state = kStateFinishing;
    }
}

void BattleCore::startShake()
{
    // A second call during a shake sets the time back to the full half second.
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
        // The shake ends at the origin, not at an earlier position, so the core is expected to sit
        // at (0, 0).
        setPosition(CCPoint(0.0f, 0.0f));
        return;
    }
    const float amplitude = kShakeAmplitude / contentScale();
    // Dividing by 2 to the power of 31 brings the random number to between 0 and 1, which 2r - 1
    // below spreads over -1 to 1. The offset shrinks with the time left: at a content scale of 1
    // it is at most 20 with 0.5 seconds to go and 4 with 0.1.
    const float r1 = static_cast<float>(std::rand() / 2147483648.0);
    const float r2 = static_cast<float>(std::rand() / 2147483648.0);
    setPosition(
        CCPoint(_shakeTime * amplitude * (2.0f * r1 - 1.0f), _shakeTime * amplitude * (2.0f * r2 - 1.0f)));
}

// --- Playback -------------------------------------------------------------

void BattleCore::startRecord()
{
    // Both flags have to be true for stepPlayback to start a round, so setting them here lets
    // round 0 begin.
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
    // Must follow the check above, because the number of portraits depends on the final
    // _roundCount.
    buildRoundPortraits();
}

// Gives the listener one picture name per round. Rounds without a usable unit get an empty name
// instead of being left out, so that entry r always belongs to round r.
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
        // A round with entries in either "c" list is a cast and gets no unit portrait.
        if (listSize(c[0]) > 0 || listSize(c[1]) > 0) {
            names.push_back("");
            continue;
        }
        const JsonValue& first = round["u"][0][0];
        // Without the type check a missing index would read as 0 and show the first unit.
        SamuriUnit* unit = first.holdsInt() ? unitAt(first.intOrZero()) : nullptr;
        names.push_back(unit ? tableRow(samurai, unit->_samuraiId)["Samurai_Ani2"].stringOrEmpty() : "");
    }
    if (_events)
        _events->setRoundPortraits(names);
}

// Does one tick of playback: starts the next round, moves on to the result, or runs the current
// phase if nothing is busy. The second half watches for a standstill. If the phase has not risen
// for too many ticks, it is ended by force, so an animation that never reports cannot hang the
// battle.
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
        // The limit shrinks as playback speeds up: at a time scale of 2 it is half of kStallTicks.
        // A scale of 0 counts as 1, which avoids dividing by zero.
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
    // Reports still awaited from the round before must not hold up this one.
    _pendingCount = 0;
    _currentRound = record()["base"]["run"][_roundIndex];
    const JsonValue& c = static_cast<const JsonValue&>(_currentRound)["c"];
    // 1 when the first "c" list has entries, 2 when only the second has, 0 when neither does. If
    // both have entries the first wins.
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
    // _nextRoundAllowed stays false until nextRound runs, so stepPlayback cannot start a round
    // during the half-second pause.
    runAction(CCSequence::create(CCDelayTime::create(kRoundPause),
        CCCallFunc::create(this, CC_CALLFUNC_HANDLER(BattleCore::nextRound)), nullptr));
}

// Moves to the next round and clears the phase counters together. If _highestPhase kept an old
// value such as 5, phases 1 to 5 of the new round would count as no progress in stepPlayback.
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
    // Set before the cleanup, so a report that still arrives finds the battle over and endRound
    // ignores it.
    _state = kStateFinished;
    // Also cancels a waiting round pause and the deferred reports, which run as actions on the
    // core.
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
    // Anything but an integer gives -1, which unitAt turns into null; intOrZero alone would pick
    // unit 0 instead.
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

// Gives the unit's place in the core's coordinates by adding the offset of its direct parent: (30,
// 40) inside a corps at (200, 100) becomes (230, 140). The parent's scale is not taken into
// account, and the unit must not be null.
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
    // With three reports awaited, the first two only count down and return; the third finds 1 and
    // goes on. A report that comes when none is awaited also goes on.
    const int awaited = _pendingCount;
    if (awaited >= 1)
        _pendingCount = awaited - 1;
    if (awaited > 1)
        return;
    bool phaseEnds = true;
    // With _steps = 2 the first completed round of reports moves to step 1 and keeps the phase
    // open, the second ends it. With _steps = 0 the phase ends straight away.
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

// Sends the report through an action, so it arrives after the caller has returned and can finish
// setting its counters.
void BattleCore::reportAtOnce()
{
    runAction(
        CCSequence::create(CCCallFunc::create(this, CC_CALLFUNC_HANDLER(BattleCore::reportDone)), nullptr));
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

// Loads the effect in table row `row` as a child under the slot `tag`. A negative row or tag is
// refused, and so are files that do not load; in these cases no child is added and no sound is
// played, and the caller still has to free the slot.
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
    // The slot serves as both drawing order and tag, so effects in higher slots lie on top.
    addChild(sprite, tag, tag);
    const std::string sound = effect["se"].stringOrEmpty();
    if (!sound.empty())
        SndModule::sharedSndModule()->playEffect(sound);
    return true;
}

// Stands in for an effect that could not be shown by calling the same end callback it would have
// reached. Without it the step count would not advance and the phase would wait for the stall
// limit.
void BattleCore::endEffectAtOnce(bool projectile)
{
    // The core itself stands in for the effect node: its tag is no slot's.
    CCCallFuncN* done = projectile
        ? CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(BattleCore::onProjectileDone))
        : CCCallFuncN::create(this, CC_CALLFUNCN_HANDLER(BattleCore::onEffectDone));
    runAction(CCSequence::create(done, nullptr));
}

// Takes a slot and creates the sprite in it. On failure the slot is given back and the end is
// already reported, so callers just return on null and must not report again.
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
    // An effect without a "run" animation goes directly to its end callback, so it is removed and
    // counted all the same.
    node->runAction(play ? CCSequence::create(play, done, nullptr) : CCSequence::create(done, nullptr));
}

void BattleCore::playEffectMove(
    const std::string& effectName, float duration, const CCPoint& from, const CCPoint& to)
{
    CCHierarchiesSprite* node = newEffect(effectName, true);
    if (!node)
        return;
    node->setPosition(from);
    // A projectile travelling to the left is mirrored.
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

// Removes the ended effect and counts a step. With freeCore set, _busy is cleared after each step,
// so stepPlayback can run the phase again for the next one; a projectile leaves _busy as it is.
// When the last step is done, or no steps were set, endSteps takes over.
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
