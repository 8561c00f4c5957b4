#pragma once

#include <string>
#include <vector>

#include "engine/scene/CCLayer.h"
#include "game/battle/replay/BattleEffectSlots.h"
#include "game/battle/replay/BattleEvents.h"
#include "game/foundation/json/JsonBox.h"

namespace engine {
class CCArray;
class CCHierarchiesSprite;
}  // namespace engine

class BattleHud;
class CorpUnit;
class SamuriUnit;

// The layer that replays a battle the server has already fought. The record
// (a copy of the data module's battle record taken at init) holds both
// sides and the rounds; every HP change, skill and the result come from it,
// the client decides nothing. A 1/60 s timer drives the playback states, and
// each round runs as a sequence of phases (0 … 27) that wait for the
// animations they start: every animation reports its end once
// (reportDone), and a phase ends when the reports it waits for are in. A
// phase whose animations never report is moved on by a watchdog after
// about two seconds of unscaled time.
//
// A unit index outside the unit list is an absent unit: it plays nothing,
// shows nothing, and whatever report it owes counts as done. An animation
// or effect that cannot be shown ends at once, at the next action step, as
// one of no length would.
//
// The members carry the names the rest of the battle (and the tests'
// replay trace) reads them by; only the HUD and the control panel write
// `_state` and `_speed` from outside.
class BattleCore : public engine::CCLayer, public BattleField {
public:
    // Playback states.
    static constexpr int kStateWaiting = 0;  // for the HUD's opening transition
    static constexpr int kStateReady = 3;  // corps built: start the record at the next tick
    static constexpr int kStateStarting = 4;  // the start effect plays
    static constexpr int kStatePlaying = 6;  // rounds play
    static constexpr int kStateFinishing = 9;  // finish at the next tick
    static constexpr int kStateFinished = 10;  // the result panel is up

    static constexpr int kMaxEffects = BattleEffectSlots::kMaxEffects;
    static constexpr int kFirstEffectTag = BattleEffectSlots::kFirstEffectTag;
    // Ticks without a phase change after which the watchdog moves on, at
    // time scale 1.0.
    static constexpr double kStallTicks = 120.0;
    static constexpr int kLastPhase = 27;

    static BattleCore* create();
    BattleCore();
    ~BattleCore() override;
    bool init() override;

    void onSceneEnter() override;
    void onSceneExit() override;
    void onSceneEnterTransitionDone() override;
    void onSceneExitTransitionStart() override;

    // The state machine, every 1/60 s.
    void update(float dt) override;

    // Both corps from the record's sides; returns the sum of their members.
    int createCorps(const JsonBox::JsonValue& playerCorp, const JsonBox::JsonValue& playerSamuri,
        const JsonBox::JsonValue& oppCorp, const JsonBox::JsonValue& oppSamuri);
    // Lists every unit by index, player's corps first; returns the count.
    int registerUnits();
    // Ends the playback at the next tick (from below state 9 only).
    void skipToEnd();
    virtual float getSpeed() { return _speed; }
    virtual void setSpeed(float speed) { _speed = speed; }
    void startShake();
    void updateShake(float dt);
    // One completion report of an animation.
    void reportDone() override;

    // --- Playback ---
    void startRecord();
    void buildRoundPortraits();
    void stepPlayback();
    void startRound();
    void endRound();
    void nextRound();
    void finishBattle();

    // --- Phases of a round ---
    void runPhase();
    void phaseMark();
    void phaseTeamSkillsCount();
    void phaseTeamSkills();
    void phaseTargetSkillsCount();
    void phaseTargetSkills();
    // The steps of a phase: the count cleared and the phase's own report
    // given; whether the steps are over (then ended so); the next step,
    // free to start.
    void endSteps();
    bool stepsOver();
    void nextStep();
    // Plays a skill's effect and name on a unit; false (its report counted
    // as done) when there is no unit, skill or effect.
    bool showSkillOn(SamuriUnit* unit, int skill);
    void phaseAttack();
    void phaseProjectiles();
    void phaseDamage();
    void phaseCounterSkills();
    void phaseCastCount();
    void phaseCast();
    void phaseClear();
    // A unit's hit points changed by `amount`, kept within 0 and its
    // maximum (the core shakes when they would fall below 0), its figures
    // shown.
    void changeHp(SamuriUnit* unit, int amount);
    // The fight effect a unit's soldiers launch: its name in the effects
    // table, "0" for none.
    std::string fightEffectName(SamuriUnit* unit) const;

    // --- A skip ---
    // The rounds a skip leaves unplayed still happened: their hit points
    // land at once, without their animations, so that the bars and the
    // soldiers left on the field show the end the result reports.
    void settleSkippedRounds();
    // One round's hit points, as its phases would change them: a cast
    // round's casts from step `fromStep`, or the hits of the fight effect
    // its acting units launch (`fightRow`, the last round's when none
    // launches). Every unit changed joins `changed`; true when a boss fell
    // below 0, which ends the battle.
    bool settleRound(
        const JsonBox::JsonValue& round, int& fightRow, int fromStep, std::vector<SamuriUnit*>& changed);

    // --- Effects ---
    void playEffectAt(const std::string& effectName, const engine::CCPoint& position);
    void playEffectMove(const std::string& effectName, float duration, const engine::CCPoint& from,
        const engine::CCPoint& to);
    // The effect `effectName` made in a free slot; null (its completion
    // reported at once) when it cannot be made.
    engine::CCHierarchiesSprite* newEffect(const std::string& effectName, bool projectile);
    bool createEffect(int row, int tag);
    void removeEffect(int tag);
    void onEffectDone(engine::CCNode* node);
    void onProjectileDone(engine::CCNode* node);
    // An effect's slot freed and the step it played counted; the phase's
    // steps end with the last (`freeCore`: the next step may start).
    void effectDone(engine::CCNode* node, bool freeCore);

    // The record, read without inserting.
    const JsonBox::JsonValue& record() const override { return _record; }
    BattleEvents* battleEvents() const override { return _events; }
    // The unit of an index, null for an absent one.
    SamuriUnit* unitAt(int index) const;
    // Acting unit i (u[0][i]) and target j (u[1][j]) of the current round.
    SamuriUnit* actingUnit(int i) const;
    SamuriUnit* targetUnit(int j) const;
    // Where a unit stands in the core.
    engine::CCPoint positionOf(SamuriUnit* unit) const;

    int _castSideIndex = 0;
    int _fightEffectRow = -1;
    BattleEffectSlots _effectTags;
    float _shakeTime = 0.0f;
    bool _roundFinished = false;
    bool _nextRoundAllowed = false;
    bool _busy = false;
    int _roundIndex = 0;
    int _phase = 0;
    int _highestPhase = 0;
    int _framesAtPhase = 0;
    int _roundCount = 0;
    JsonBox::JsonValue _record;
    int _step = 0;
    int _steps = 0;
    JsonBox::JsonValue _currentRound;
    int _actingCount = 0;
    int _targetCount = 0;
    int _pendingCount = 0;
    int _state = kStateWaiting;
    float _speed = 2.0f;
    engine::CCArray* _corps = nullptr;  // retained; the two CorpUnits, player first
    engine::CCArray* _units = nullptr;  // retained; every SamuriUnit by unit index
    int _castSide = 0;  // 0 none, 1 the player's side casts, 2 the opponent's
    bool _hasFriendHelp = false;
    int _friendUnitIndex = -1;
    std::string _friendName;
    BattleHud* _hud = nullptr;  // a child, attached by the HUD (BattleHud::createFor)
    BattleEvents* _events = nullptr;  // the HUD: what the core tells the views
    std::string _skillNameKey;

private:
    // An entry of the current round: u[list][i] as a unit index (-1 for
    // one that is not a number), c[entry] as a list.
    int unitIndex(int list, int i) const;
    const JsonBox::JsonValue& roundEntry(int entry) const;
    int takeEffectSlot();
    void freeEffectSlot(int tag);
    // The completion of an effect that cannot be shown, at the next action step.
    void endEffectAtOnce(bool projectile);
    // A report owed by an absent unit, at the next action step.
    void reportAtOnce();
    // The entries of a record's list; 0 for what is no list.
    static int listSize(const JsonBox::JsonValue& list);
};
