#pragma once

#include <string>
#include <vector>

#include "engine/base/CCGeometry.h"
#include "game/foundation/json/JsonBox.h"

// What the battle's core and its units tell the views as a record replays.
// The HUD hears everything and hands the round portraits on to the control
// panel, which hears those. Views override what they show; the rest is
// ignored.
class BattleEvents {
public:
    virtual ~BattleEvents() = default;

    // The first round is about to play.
    virtual void playStartEffect() { }
    // The record has played to its end.
    virtual void showResult() { }
    // {"side", "leader", "hp", "hpmax"}.
    virtual void showCorpsHp(const JsonBox::JsonValue& /*totals*/) { }
    // {"side", "hp", "hpmax", "atk", "def", "atkBase", "defBase", "sid", "tid", "img"}.
    virtual void showUnitStats(const JsonBox::JsonValue& /*stats*/) { }
    virtual void showSkillName(const std::string& /*unitName*/, const std::string& /*skillName*/,
        const engine::CCPoint& /*position*/, float /*fadeTime*/)
    { }
    // Colours pack red in the lowest byte.
    virtual void showHpChange(const std::string& /*text*/, const engine::CCPoint& /*position*/,
        float /*timeFactor*/, int /*colour*/)
    { }
    // One portrait per round ("" for none).
    virtual void setRoundPortraits(const std::vector<std::string>& /*names*/) { }
    // A round has finished.
    virtual void scrollRoundPortraits() { }
};

// A text that rises and fades over the battlefield; the HUD draws it for the
// panels it holds.
class BattleFloatingText {
public:
    virtual ~BattleFloatingText() = default;
    virtual void showFloatingText(const std::string& text, const engine::CCPoint& position, float fadeTime,
        float fontSize, int colour, int shadowColour) = 0;
};

// What a corps and its samurai ask of the battle they fight in.
class BattleField {
public:
    virtual ~BattleField() = default;
    // The record being replayed.
    virtual const JsonBox::JsonValue& record() const = 0;
    // A unit has finished what the current phase asked of it.
    virtual void reportDone() = 0;
    // Where the units' news goes; null when no view listens.
    virtual BattleEvents* battleEvents() const = 0;
};

// What a samurai asks of the corps it belongs to.
class BattleCorps {
public:
    virtual ~BattleCorps() = default;
    virtual BattleField* getBattleCore() = 0;
    virtual int sideIndex() const = 0;
    virtual void refreshHp(bool initial) = 0;
};
