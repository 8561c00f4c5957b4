#pragma once

#include <string>

#include "engine/scene/CCNode.h"
#include "game/battle/replay/BattleEvents.h"
#include "game/foundation/json/JsonBox.h"

namespace engine {
class CCArray;
}

// One side's corps: the node that holds that side's samurai in a 3 × 3
// formation (slot k in row (k − 1) / 3, column (k − 1) % 3), sums their HP
// for the HUD's corps bar and places them for the side they fight on.
class CorpUnit : public engine::CCNode, public BattleCorps {
public:
    // An empty corps of the core.
    static CorpUnit* create(BattleField* core);
    ~CorpUnit() override;

    // Builds a member for every slot "1" … "9" whose instance id has a
    // positive decimal value; returns the member count.
    int initWithData(const JsonBox::JsonValue& corpsObject, const JsonBox::JsonValue& samuriObject);
    void placePlayerSide();
    void placeOpponentSide();
    // Sums the members' HP, matches their soldiers to it and shows the
    // totals in the HUD.
    void refreshHp(bool dying) override;
    int sideIndex() const override { return _sideIndex; }

    BattleField* getBattleCore() override { return _core; }
    virtual void setBattleCore(BattleField* core) { _core = core; }

    std::string _id;
    std::string _leaderKey;
    std::string _displayName;
    int _sideIndex = 0;
    int _hpTotal = 0;
    int _maxHpTotal = 0;
    engine::CCArray* _members = nullptr;  // SamuriUnits in slot order, retained
    int _memberCount = 0;

private:
    BattleField* _core = nullptr;  // not retained: the core holds the corps
};
