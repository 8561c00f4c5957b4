#pragma once

#include "engine/actions/CCActionInterval.h"

// Fades a whole subtree out: the opposite of CCNodeFadeIn.
class CCNodeFadeOut : public engine::CCActionInterval {
public:
    static CCNodeFadeOut* create(float duration);

    engine::CCObject* copyWithZone(engine::CCZone* zone) override;
    void update(float t) override;
    engine::CCActionInterval* reverse() override;
};
