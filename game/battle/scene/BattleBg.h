#pragma once

#include "engine/scene/CCLayer.h"

// The picture behind the battlefield, the bottom layer of the battle scene:
// the one the battle record names under the download folder's "battle/", or
// else a random row of the battle-background table there. It stands centred
// on the bottom edge of the window.
class BattleBg : public engine::CCLayer {
public:
    static BattleBg* create();
    bool init() override;

    // Claims a touch that reaches it and does nothing with it; the layer
    // registers no handler of its own.
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchEnded(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchCancelled(engine::CCTouch* touch, engine::CCEvent* event) override;

private:
    // Adds the picture; with none to show (no usable record picture, an
    // empty table, a picture that does not load) the layer stays empty.
    void loadBackground();
};
