#ifndef ENGINE_SCENE_CCTOUCHHANDLER_H
#define ENGINE_SCENE_CCTOUCHHANDLER_H

#include "engine/base/CCObject.h"

namespace engine {

class CCSet;
class CCTouchDelegate;

// One registration with the touch dispatcher. The handler retains its
// delegate (through the delegate's CCObject side).
class CCTouchHandler : public CCObject {
public:
    ~CCTouchHandler() override;

    virtual bool bindDelegate(CCTouchDelegate* delegate, int priority);

    CCTouchDelegate* getDelegate() const { return m_delegate; }
    int getPriority() const { return m_priority; }
    void setPriority(int priority) { m_priority = priority; }
    int getEnabledSelectors() const { return m_enabledSelectors; }
    void setEnabledSelectors(int value) { m_enabledSelectors = value; }

protected:
    CCTouchHandler() = default;

    CCTouchDelegate* m_delegate = nullptr;
    int m_priority = 0;
    int m_enabledSelectors = 0;
};

// Receives whole touch sets.
class CCStandardTouchHandler : public CCTouchHandler {
public:
    static CCStandardTouchHandler* create(CCTouchDelegate* delegate, int priority);
};

// Receives single touches, may claim them and may swallow the claimed ones.
class CCTargetedTouchHandler : public CCTouchHandler {
public:
    ~CCTargetedTouchHandler() override;

    static CCTargetedTouchHandler* create(CCTouchDelegate* delegate, int priority, bool swallows);
    bool bindDelegate(CCTouchDelegate* delegate, int priority, bool swallows);
    // Binds without swallowing; a targeted handler always has its claimed set.
    bool bindDelegate(CCTouchDelegate* delegate, int priority) override;

    bool isSwallowsTouches() const { return m_swallowsTouches; }
    void setSwallowsTouches(bool swallows) { m_swallowsTouches = swallows; }
    CCSet* getClaimedTouches() const { return m_claimedTouches; }

private:
    bool m_swallowsTouches = false;
    CCSet* m_claimedTouches = nullptr;  // owned
};

// The CCObject side of a delegate, for retaining it; null for a delegate
// that is not an engine object.
CCObject* touchDelegateObject(CCTouchDelegate* delegate);

}  // namespace engine

#endif
