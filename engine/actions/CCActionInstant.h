#ifndef ENGINE_ACTIONS_CCACTIONINSTANT_H
#define ENGINE_ACTIONS_CCACTIONINSTANT_H

#include <cstdint>

#include "engine/base/CCGeometry.h"
#include "engine/base/CCHandlers.h"
#include "engine/base/TypeInfo.h"
#include "engine/scene/CCAction.h"

namespace engine {

// An action that does its work at once, whatever progress it is given: at
// the first frame step after it is run, or when a composite updates it.
// Its duration is 0.
class CCActionInstant : public CCFiniteTimeAction {
public:
    CCActionInstant();

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    bool isDone() override;
    // update(1), whatever the delta.
    void tick(float dt) override;
    // A copy, autoreleased.
    CCFiniteTimeAction* reverse() override;
};

class CCShow : public CCActionInstant {
public:
    static CCShow* create();

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

class CCHide : public CCActionInstant {
public:
    static CCHide* create();

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;
};

class CCToggleVisibility : public CCActionInstant {
public:
    static CCToggleVisibility* create();

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
};

// The target must be a sprite.
class CCFlipX : public CCActionInstant {
public:
    static CCFlipX* create(bool flip);
    bool initWithFlipX(bool flip);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;

protected:
    bool m_flip = false;
};

// The target must be a sprite.
class CCFlipY : public CCActionInstant {
public:
    static CCFlipY* create(bool flip);
    bool initWithFlipY(bool flip);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;
    CCFiniteTimeAction* reverse() override;

protected:
    bool m_flip = false;
};

class CCPlace : public CCActionInstant {
public:
    static CCPlace* create(const CCPoint& position);
    bool initWithPosition(const CCPoint& position);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;

protected:
    CCPoint m_position;
};

// Calls a member function of a selector target (retained), a script
// function, or both. The member function is called only when both it and
// the selector target are set: calling it on null would be undefined.
class CCCallFunc : public CCActionInstant {
public:
    ~CCCallFunc() override;

    static CCCallFunc* create(CCObject* selectorTarget, CCCallFuncHandler handler);
    // The script function reference is not released by the action.
    static CCCallFunc* create(int scriptHandler);
    bool initWithTarget(CCObject* selectorTarget);

    CCObject* copyWithZone(CCZone* zone) override;
    void update(float t) override;

    // Retains the new target and releases the old one.
    virtual bool bindTarget(CCObject* selectorTarget);
    virtual void invokeCallback();

    CCObject* getTargetCallback() const { return m_selectorTarget; }
    int getScriptHandler() const { return m_scriptHandler; }

protected:
    CCObject* m_selectorTarget = nullptr;  // retained
    int m_scriptHandler = 0;
    CCCallFuncHandler m_callFunc = nullptr;
};

// Calls its handler with the target node.
class CCCallFuncN : public CCCallFunc, public TypeInfo {
public:
    static CCCallFuncN* create(CCObject* selectorTarget, CCCallFuncNHandler handler);
    static CCCallFuncN* create(int scriptHandler);

    CCObject* copyWithZone(CCZone* zone) override;
    void invokeCallback() override;
    uint32_t typeHash() const override;

    using CCCallFunc::bindTarget;
    virtual bool bindTarget(CCObject* selectorTarget, CCCallFuncNHandler handler);

protected:
    CCCallFuncNHandler m_callFuncN = nullptr;
};

// Calls its handler with the target node and an untyped data pointer, which
// the action neither owns nor frees.
class CCCallFuncND : public CCCallFuncN {
public:
    static CCCallFuncND* create(CCObject* selectorTarget, CCCallFuncNDHandler handler, void* data);

    CCObject* copyWithZone(CCZone* zone) override;
    void invokeCallback() override;
    uint32_t typeHash() const override;

    using CCCallFuncN::bindTarget;
    virtual bool bindTarget(CCObject* selectorTarget, CCCallFuncNDHandler handler, void* data);

protected:
    CCCallFuncNDHandler m_callFuncND = nullptr;
    void* m_data = nullptr;
};

// Calls its handler with an object, which the action retains.
class CCCallFuncO : public CCCallFunc, public TypeInfo {
public:
    ~CCCallFuncO() override;

    static CCCallFuncO* create(CCObject* selectorTarget, CCCallFuncOHandler handler, CCObject* object);

    CCObject* copyWithZone(CCZone* zone) override;
    void invokeCallback() override;
    uint32_t typeHash() const override;

    using CCCallFunc::bindTarget;
    virtual bool bindTarget(CCObject* selectorTarget, CCCallFuncOHandler handler, CCObject* object);

    CCObject* getObject() const { return m_object; }

protected:
    CCCallFuncOHandler m_callFuncO = nullptr;
    CCObject* m_object = nullptr;  // retained
};

}  // namespace engine

#endif
