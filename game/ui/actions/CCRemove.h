#pragma once

#include "engine/actions/CCActionInstant.h"

// Takes its target out of the scene graph (with cleanup) the moment it
// starts: the last step of a sequence that shows something once.
class CCRemove : public engine::CCActionInstant {
public:
    static CCRemove* create();

    engine::CCObject* copyWithZone(engine::CCZone* zone) override;
    void startWithTarget(engine::CCNode* target) override;
    // A copy: removing has no opposite.
    engine::CCFiniteTimeAction* reverse() override;
};
