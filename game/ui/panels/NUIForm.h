#pragma once

#include "engine/scene/CCLayer.h"

// Base of the full-screen panels. While it is on the running scene it claims
// every touch that nothing ranked ahead of it (menus, lists, pages) takes, so
// nothing underneath reacts. Forms that entered later are asked first.
class NUIForm : public engine::CCLayer {
public:
    // Subclasses call it from their own init and fail when it fails.
    bool init() override;

    virtual float getInverseScale() { return m_fInverseScale; }
    virtual void setInverseScale(float scale) { m_fInverseScale = scale; }

    void onSceneEnter() override;
    void onSceneExit() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;

private:
    float m_fInverseScale = 0.0f;  // 1 / content scale, set by init
};
