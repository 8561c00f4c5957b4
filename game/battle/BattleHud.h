#pragma once

#include <string>

#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"

class BattleCore;

// The battle core's overlay: the environment layout and the control panel
// (child tag 1, "hud_b.ccbi"), the two corps HP bars and unit stat panels,
// the opening transition and start effects that drive the core's first
// states, the floating texts of the battle and, at the end, the result
// panel (child tag 2). An opening or start effect that cannot be shown ends
// at once, so the battle never waits for it.
class BattleHud : public engine::CCLayer {
public:
    static constexpr int kMaxEffects = 32;
    static constexpr int kFirstEffectTag = 20000;
    static constexpr int kPanelTag = 1;
    static constexpr int kResultTag = 2;
    static constexpr int kHpShadowTag = 9999;
    static constexpr int kTextShadowTag = 10000;
    static constexpr int kTextTag = 10001;
    static constexpr int kSkillBannerTag = 11001;

    static BattleHud* create();
    bool init() override;

    // Not retained: the core is the HUD's parent.
    void setBattleCore(BattleCore* core);
    BattleCore* getBattleCore() const { return _core; }

    // {"side", "leader", "hp", "hpmax"}.
    void showCorpsHp(const JsonBox::JsonValue& totals);
    // {"side", "hp", "hpmax", "atk", "def", "atkBase", "defBase", "sid", "tid", "img"}.
    void showUnitStats(const JsonBox::JsonValue& stats);
    // Colours pack red in the lowest byte.
    void showSkillName(const std::string& unitName, const std::string& skillName,
        const engine::CCPoint& position, float fadeTime);
    void showHpChange(const std::string& text, const engine::CCPoint& position, float timeFactor, int colour);
    void showFloatingText(const std::string& text, const engine::CCPoint& position, float fadeTime,
        float fontSize, int colour, int shadowColour);

    void playStartEffect();
    void showResult();

    // Half-way through the opening: the corps and units, and the hint when
    // the player has no skip item.
    void setupBattle();

    bool createEffect(int row, int tag);
    void removeEffect(int tag);

    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;

    int _effectTags[kMaxEffects];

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
