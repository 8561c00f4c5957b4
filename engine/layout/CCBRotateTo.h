#ifndef ENGINE_LAYOUT_CCBROTATETO_H
#define ENGINE_LAYOUT_CCBROTATETO_H

#include "engine/actions/CCActionInterval.h"

namespace engine {
namespace extension {

// Turns its target from the rotation it has at the start to an angle, the
// way the keyframes say: the angle is not brought into one turn, so from 350
// to 10 degrees the target turns back through 180.
class CCBRotateTo : public CCActionInterval {
public:
    static CCBRotateTo* create(float duration, float angle);
    bool initWithDuration(float duration, float angle);

    CCObject* copyWithZone(CCZone* zone) override;
    void startWithTarget(CCNode* target) override;
    void update(float t) override;

    float destinationAngle() const { return m_fDstAngle; }

private:
    float m_fDstAngle = 0;
    float m_fStartAngle = 0;
    float m_fDiffAngle = 0;
};

}  // namespace extension
}  // namespace engine

#endif
