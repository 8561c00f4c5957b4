#ifndef ENGINE_SCENE_CCKEYPADHANDLER_H
#define ENGINE_SCENE_CCKEYPADHANDLER_H

#include "engine/base/CCObject.h"

namespace engine {

class CCKeypadDelegate;

// One registration with the keypad dispatcher; retains its delegate (through
// the delegate's CCObject side).
class CCKeypadHandler : public CCObject {
public:
    ~CCKeypadHandler() override;

    static CCKeypadHandler* create(CCKeypadDelegate* delegate);
    virtual bool bindDelegate(CCKeypadDelegate* delegate);

    CCKeypadDelegate* getDelegate() const { return m_delegate; }

protected:
    CCKeypadHandler() = default;

    CCKeypadDelegate* m_delegate = nullptr;
};

}  // namespace engine

#endif
