#pragma once

#include <string>

#include "engine/input/CCTouchDelegateProtocol.h"
#include "engine/scene/CCNode.h"
#include "game/battle/replay/BattleEvents.h"
#include "game/battle/replay/SoldierUnit.h"
#include "game/foundation/json/JsonBox.h"

// One samurai of a corps on the battlefield, drawn by up to five soldiers
// around its origin, fewer as it loses HP. It holds the samurai's battle
// figures, places itself from the formation table, turns the core's action
// requests into soldier actions, plays hit effects on itself, reports the
// ends of those animations to the core and feeds the HUD's stat panel.
//
// A soldier that cannot be built leaves a gap among the soldier tags
// 0 … soldier count − 1; every walk over them skips it.
class SamuriUnit : public engine::CCNode, public engine::CCTouchDelegate, public SoldierOwner {
public:
    // Action kinds the core asks for.
    static constexpr int kIdle = 0;
    static constexpr int kAttack = 1;
    static constexpr int kHit = 2;
    static constexpr int kDie = 3;
    static constexpr int kFadeOut = 4;
    static constexpr int kHitEffect = 5;
    static constexpr int kAppear = 7;
    static constexpr int kGlowIn = 8;

    static constexpr int kHitEffectTag = 100000;
    static constexpr int kMaxSoldiers = 5;

    static SamuriUnit* create(const JsonBox::JsonValue& entry, BattleCorps* corps);
    bool initWithData(const JsonBox::JsonValue& entry, BattleCorps* corps);

    // -1 keeps the stored row or column.
    void placePlayerSide(int row, int column);
    void placeOpponentSide(int row, int column);

    void playAction(int kind);
    // A hit effect of "json/effects.json" on the unit; dropped while one plays.
    void playHitEffect(int effectRow);
    void onHitEffectDone();
    // Reports the current action's end to the core once; returns the action.
    int onSoldierActionDone() override;
    // Matches the standing soldiers to the HP: the ones it no longer pays for
    // fade out (dying) or die.
    void updateSoldiers(bool dying);
    // The unit's stat panel and its corps' HP; with revive the standing
    // soldiers return to idle and show.
    void showStats(bool revive);

    virtual const std::string& getUnitKey() { return _unitKey; }
    virtual void setUnitKey(const std::string& key) { _unitKey = key; }
    virtual const std::string& getSideKey() { return _sideKey; }
    virtual void setSideKey(const std::string& key) { _sideKey = key; }

    // The soldier with that tag, null for a gap.
    SoldierUnit* soldierAt(int tag);

    void onSceneEnter() override;
    void onSceneExit() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;
    // Inside the 120 × 100 point rectangle centred on the unit's origin.
    bool hitTest(engine::CCTouch* touch);

    // The figures the core, the corps and the HUD read and change.
    int _hitEffectTag = 0;
    int _currentAction = 0;
    bool _actionReportPending = false;
    std::string _unitKey;
    std::string _sideKey;
    std::string _samuraiId;
    std::string _soldierTypeId;
    std::string _displayName;
    int _soldierMainType = 0;
    int _hp = -1;
    int _maxHp = -1;
    int _attack = 0;
    int _defence = 0;
    int _baseAttack = 0;
    int _baseDefence = 0;
    int _row = 0;
    int _column = 0;
    int _screenX = 0;
    int _screenY = 0;
    bool _friendHelp = false;
    std::string _friendName;
    bool _boss = false;
    int _aliveSoldiers = 0;
    int _shownSoldiers = 0;
    int _soldierCount = 0;
    float _scale = 1.0f;
    BattleCorps* _corps = nullptr;  // not retained: the corps is the parent

private:
    void placeSide(int row, int column, bool opponent);
    // Soldiers the HP pays for.
    int soldiersForHp() const;
    // Every standing soldier (tags 0 … shown − 1) plays the soldier action.
    void playSoldiers(int soldierKind);
    void reportToCore();
};
