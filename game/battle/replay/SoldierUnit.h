#pragma once

#include <string>

#include "engine/input/CCTouchDelegateProtocol.h"
#include "engine/scene/CCNode.h"

namespace engine {
class CCFiniteTimeAction;
class CCHierarchiesSprite;
}  // namespace engine

// The samurai a soldier follows: told when the soldier's action has played.
class SoldierOwner {
public:
    virtual ~SoldierOwner() = default;
    virtual int onSoldierActionDone() = 0;
};

// One soldier figure of a samurai: a hierarchical animation that idles,
// attacks, is hit, dies, fades out or glows in, and tells its samurai when
// an attack or a hit has ended. An animation its files lack ends at once,
// at the next action step, so the samurai still hears the end.
class SoldierUnit : public engine::CCNode, public engine::CCTouchDelegate {
public:
    // Action kinds.
    static constexpr int kIdle = 0;
    static constexpr int kAttack = 1;
    static constexpr int kHit = 2;
    static constexpr int kDie = 3;
    static constexpr int kFadeOut = 4;
    static constexpr int kAppear = 6;
    static constexpr int kGlowIn = 7;
    static constexpr int kSettle = 8;

    // Null when the type's sprite files cannot be loaded.
    static SoldierUnit* create(const std::string& soldierTypeId);

    void setOwner(SoldierOwner* owner) { m_owner = owner; }
    SoldierOwner* getOwner() const { return m_owner; }

    // Asking for the kind already playing does nothing.
    void playAction(int kind);

    int getCurrentAction() const { return m_currentAction; }
    int getMainType() const { return m_mainType; }
    int getSoldierTypeRow() const { return m_soldierTypeRow; }
    float getSoldierScale() const { return m_scale; }
    engine::CCHierarchiesSprite* getSprite() const { return m_sprite; }

    // Soldiers never register with the touch dispatcher.
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;

private:
    bool initWithType(const std::string& soldierTypeId);

    // The named animation once, or null when the files lack it.
    engine::CCFiniteTimeAction* animation(const char* name);
    // The animation once, then `then`; just `then` without the animation.
    void playOnce(const char* name, engine::CCFiniteTimeAction* then);
    void loopIdle();
    void glowIn();

    void onStrikeDone();
    void onDieDone();
    void onFadeOutDone();
    void onGlowInDone();
    void onSettleDone();

    SoldierOwner* m_owner = nullptr;  // not retained: the owner is the parent
    float m_scale = 0.5f;
    int m_soldierTypeRow = 0;
    int m_mainType = 0;
    int m_currentAction = kIdle;
    engine::CCHierarchiesSprite* m_sprite = nullptr;  // a child
};
