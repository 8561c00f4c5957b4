#pragma once

#include <string>
#include <vector>

#include "engine/scene/CCLayer.h"
#include "game/battle/replay/BattleEffectSlots.h"
#include "game/battle/replay/BattleEvents.h"
#include "game/foundation/json/JsonBox.h"

class BattleCore;

// The battle core's overlay: the environment layout and the control panel
// (child tag 1, "hud_b.ccbi"), the two corps HP bars and unit stat panels,
// the opening transition and start effects that drive the core's first
// states, the floating texts of the battle and, at the end, the result
// panel (child tag 2). An opening or start effect that cannot be shown ends
// at once, so the battle never waits for it.
class BattleHud : public engine::CCLayer, public BattleEvents, public BattleFloatingText {
public:
    static constexpr int kMaxEffects = BattleEffectSlots::kMaxEffects;
    static constexpr int kFirstEffectTag = BattleEffectSlots::kFirstEffectTag;
    static constexpr int kPanelTag = 1;
    static constexpr int kResultTag = 2;
    static constexpr int kHpShadowTag = 9999;
    static constexpr int kTextShadowTag = 10000;
    static constexpr int kTextTag = 10001;
    static constexpr int kSkillBannerTag = 11001;

    static BattleHud* create();
    // A new HUD on `core`: the core's child (z 2, tag 2), its `_hud` and the
    // listener of what it tells.
    static BattleHud* createFor(BattleCore* core);
    bool init() override;

    // Not retained: the core is the HUD's parent.
    void setBattleCore(BattleCore* core);
    BattleCore* getBattleCore() const { return _core; }

    // {"side", "leader", "hp", "hpmax"}.
    void showCorpsHp(const JsonBox::JsonValue& totals) override;
    // {"side", "hp", "hpmax", "atk", "def", "atkBase", "defBase", "sid", "tid", "img"}.
    void showUnitStats(const JsonBox::JsonValue& stats) override;
    // Colours pack red in the lowest byte.
    void showSkillName(const std::string& unitName, const std::string& skillName,
        const engine::CCPoint& position, float fadeTime) override;
    void showHpChange(
        const std::string& text, const engine::CCPoint& position, float timeFactor, int colour) override;
    void showFloatingText(const std::string& text, const engine::CCPoint& position, float fadeTime,
        float fontSize, int colour, int shadowColour) override;
    // The round portraits go on to the control panel.
    void setRoundPortraits(const std::vector<std::string>& names) override;
    void scrollRoundPortraits() override;

    void playStartEffect() override;
    void showResult() override;

    // Half-way through the opening: the corps and units, and the hint when
    // the player has no skip item.
    void setupBattle();

    bool createEffect(int row, int tag);
    void removeEffect(int tag);

    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;

    BattleEffectSlots _effectTags;

private:
    void createCorpsBars();
    void createUnitBars();
    void addBar(engine::CCNode* container);
    void playTransition();
    int takeEffectSlot();
    void freeEffectSlot(int tag);

    void onBlendGlow(engine::CCNode* node);
    void onBlendAlpha(engine::CCNode* node);
    void onSetupBattle(engine::CCNode* node);
    void onTransitionDone(engine::CCNode* node);
    void onStartEffectDone(engine::CCNode* node);

    BattleCore* _core = nullptr;
};
