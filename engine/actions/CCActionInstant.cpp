/*
 * Implements actions that take no time: a tick ignores the delta and calls update(1), and the
 * overridden update does the whole job on the target. Visibility, flip and place actions change
 * the node directly, while the call-back actions go from update to the virtual invokeCallback,
 * where each class decides which arguments its handler gets. Copying climbs the class levels with
 * one zone, so that all levels fill the same object, and each level then adds its own fields.
 * Actions from the create methods are autoreleased.
 */
#include "engine/actions/CCActionInstant.h"

#include <memory>

#include "engine/actions/ActionCopying.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCSprite.h"

namespace engine {

using actions_detail::autoreleasedCopy;
using actions_detail::copyTarget;

namespace {

template <class T> T* makeInstant()
{
    // The default constructor is enough for actions without settings; those with settings have a
    // create method of their own.
    T* action = new T();
    action->autorelease();
    return action;
}

}  // namespace

// ---------------------------------------------------------------------------
// CCActionInstant

CCActionInstant::CCActionInstant()
{
    // The field belongs to a base class, so it is assigned here and not in an initialiser list.
    m_duration = 0.0f;
}

CCObject* CCActionInstant::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    // An override names its own class here, and only the outermost one should create the object;
    // the levels below it fill that object through the zone.
    CCActionInstant* copy = copyTarget<CCActionInstant>(zone, own);
    CCFiniteTimeAction::copyWithZone(zone);
    return copy;
}

void CCActionInstant::update(float t)
{
    (void)t;
}

// True even before the first tick, so the work depends on a runner that ticks the action before it
// asks.
bool CCActionInstant::isDone()
{
    return true;
}

void CCActionInstant::tick(float dt)
{
    (void)dt;
    // A virtual call: this is where a subclass's work happens when the action runs on its own.
    update(1.0f);
}

CCFiniteTimeAction* CCActionInstant::reverse()
{
    // The default for actions without an opposite. A toggle undoes itself this way, but a CCPlace
    // or call-back reversed does the same thing again. The cast sets the return type.
    return autoreleasedCopy(static_cast<CCFiniteTimeAction*>(this));
}

// ---------------------------------------------------------------------------
// Visibility

CCShow* CCShow::create()
{
    return makeInstant<CCShow>();
}

CCObject* CCShow::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCShow* copy = copyTarget<CCShow>(zone, own);
    CCActionInstant::copyWithZone(zone);
    return copy;
}

void CCShow::update(float t)
{
    (void)t;
    // The target is null while the action is not attached to a node, and the update then does
    // nothing.
    if (m_target)
        m_target->setVisible(true);
}

CCFiniteTimeAction* CCShow::reverse()
{
    // A fresh action, not a copy, so nothing set on this one carries over. It hides the node
    // whatever its state was before the show.
    return CCHide::create();
}

CCHide* CCHide::create()
{
    return makeInstant<CCHide>();
}

CCObject* CCHide::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCHide* copy = copyTarget<CCHide>(zone, own);
    CCActionInstant::copyWithZone(zone);
    return copy;
}

void CCHide::update(float t)
{
    (void)t;
    if (m_target)
        m_target->setVisible(false);
}

CCFiniteTimeAction* CCHide::reverse()
{
    // As with CCShow, the opposite is fixed and does not restore an earlier state.
    return CCShow::create();
}

CCToggleVisibility* CCToggleVisibility::create()
{
    return makeInstant<CCToggleVisibility>();
}

CCObject* CCToggleVisibility::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCToggleVisibility* copy = copyTarget<CCToggleVisibility>(zone, own);
    CCActionInstant::copyWithZone(zone);
    return copy;
}

void CCToggleVisibility::update(float t)
{
    (void)t;
    // Reads the state at the moment of the call. Unlike show and hide, a second update undoes the
    // first, so the number of updates matters.
    if (m_target)
        m_target->setVisible(!m_target->isVisible());
}

// ---------------------------------------------------------------------------
// Flips

CCFlipX* CCFlipX::create(bool flip)
{
    CCFlipX* action = new CCFlipX();
    action->initWithFlipX(flip);
    action->autorelease();
    return action;
}

bool CCFlipX::initWithFlipX(bool flip)
{
    m_flip = flip;
    return true;
}

CCObject* CCFlipX::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCFlipX* copy = copyTarget<CCFlipX>(zone, own);
    CCActionInstant::copyWithZone(zone);
    // The base levels know nothing of the flag, so it is set after they have run.
    copy->initWithFlipX(m_flip);
    return copy;
}

void CCFlipX::update(float t)
{
    (void)t;
    if (m_target)
        static_cast<CCSprite*>(m_target)->setFlipX(m_flip);
}

CCFiniteTimeAction* CCFlipX::reverse()
{
    // Sets the opposite flag and does not restore what the sprite had: the reverse of create(true)
    // is create(false), even for a sprite that was flipped beforehand.
    return create(!m_flip);
}

CCFlipY* CCFlipY::create(bool flip)
{
    CCFlipY* action = new CCFlipY();
    action->initWithFlipY(flip);
    action->autorelease();
    return action;
}

bool CCFlipY::initWithFlipY(bool flip)
{
    m_flip = flip;
    return true;
}

CCObject* CCFlipY::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCFlipY* copy = copyTarget<CCFlipY>(zone, own);
    CCActionInstant::copyWithZone(zone);
    // Set last, on the object that the base levels have just filled.
    copy->initWithFlipY(m_flip);
    return copy;
}

void CCFlipY::update(float t)
{
    (void)t;
    if (m_target)
        static_cast<CCSprite*>(m_target)->setFlipY(m_flip);
}

CCFiniteTimeAction* CCFlipY::reverse()
{
    // Same rule as CCFlipX: the opposite value, not the earlier one.
    return create(!m_flip);
}

// ---------------------------------------------------------------------------
// CCPlace

CCPlace* CCPlace::create(const CCPoint& position)
{
    CCPlace* action = new CCPlace();
    action->initWithPosition(position);
    action->autorelease();
    return action;
}

bool CCPlace::initWithPosition(const CCPoint& position)
{
    // Kept by value, so the caller's point need not outlive the call.
    m_position = position;
    return true;
}

CCObject* CCPlace::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCPlace* copy = copyTarget<CCPlace>(zone, own);
    CCActionInstant::copyWithZone(zone);
    copy->initWithPosition(m_position);
    return copy;
}

void CCPlace::update(float t)
{
    (void)t;
    // Jumps straight to the point. The old position is not recorded, which is why there is no
    // reverse that would go back to it.
    if (m_target)
        m_target->setPosition(m_position);
}

// ---------------------------------------------------------------------------
// CCCallFunc

CCCallFunc::~CCCallFunc()
{
    // Balances the retain in bindTarget.
    if (m_selectorTarget)
        m_selectorTarget->release();
}

CCCallFunc* CCCallFunc::create(CCObject* selectorTarget, CCCallFuncHandler handler)
{
    CCCallFunc* action = new CCCallFunc();
    action->initWithTarget(selectorTarget);
    // initWithTarget takes only the object, so the handler is stored separately. If either one is
    // null, no member function is called.
    action->m_callFunc = handler;
    action->autorelease();
    return action;
}

CCCallFunc* CCCallFunc::create(int scriptHandler)
{
    CCCallFunc* action = new CCCallFunc();
    // No selector target is bound, so only the script branch of invokeCallback can run. A handler
    // of 0 means none.
    action->m_scriptHandler = scriptHandler;
    action->autorelease();
    return action;
}

bool CCCallFunc::initWithTarget(CCObject* selectorTarget)
{
    return bindTarget(selectorTarget);
}

bool CCCallFunc::bindTarget(CCObject* selectorTarget)
{
    // Retained before the old target is released, so binding the same object again is harmless.
    // The copy methods of the subclasses rely on this, since they bind the same target twice.
    if (selectorTarget)
        selectorTarget->retain();
    if (m_selectorTarget)
        m_selectorTarget->release();
    m_selectorTarget = selectorTarget;
    return true;
}

CCObject* CCCallFunc::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCCallFunc* copy = copyTarget<CCCallFunc>(zone, own);
    CCActionInstant::copyWithZone(zone);
    // The copy takes its own reference to the same target; the target itself is not duplicated.
    copy->bindTarget(m_selectorTarget);
    copy->m_callFunc = m_callFunc;
    // The action never releases the script function reference, so a copy can
    // share it; without it a copied script call-back would do nothing.
    copy->m_scriptHandler = m_scriptHandler;
    return copy;
}

void CCCallFunc::update(float t)
{
    (void)t;
    // Virtual, so the subclasses change what is passed by overriding invokeCallback and leave
    // update alone.
    invokeCallback();
}

void CCCallFunc::invokeCallback()
{
    // The two call-backs are independent: with both set, the member function runs first and the
    // script function after it.
    if (m_callFunc && m_selectorTarget)
        (m_selectorTarget->*m_callFunc)();
    if (m_scriptHandler != 0) {
        // Without an installed script engine the script call is skipped. The null argument means
        // that no node is passed.
        if (CCScriptEngineProtocol* engine = installedScriptEngine())
            engine->dispatchCallFuncEvent(this, nullptr);
    }
}

// ---------------------------------------------------------------------------
// CCCallFuncN

namespace {

// One value for the whole node/data/object family.
uint32_t callFuncFamilyHash()
{
    // Computed at the first call and kept. Since the classes using it return equal values, the
    // hash cannot tell them apart.
    static const uint32_t hash = typeNameHash("N6engine10CCCallFuncE");
    return hash;
}

}  // namespace

CCCallFuncN* CCCallFuncN::create(CCObject* selectorTarget, CCCallFuncNHandler handler)
{
    CCCallFuncN* action = new CCCallFuncN();
    action->bindTarget(selectorTarget, handler);
    action->autorelease();
    return action;
}

CCCallFuncN* CCCallFuncN::create(int scriptHandler)
{
    CCCallFuncN* action = new CCCallFuncN();
    action->m_scriptHandler = scriptHandler;
    action->autorelease();
    return action;
}

bool CCCallFuncN::bindTarget(CCObject* selectorTarget, CCCallFuncNHandler handler)
{
    // Named explicitly to reach the one-argument version, which swaps the retained target.
    CCCallFunc::bindTarget(selectorTarget);
    m_callFuncN = handler;
    return true;
}

CCObject* CCCallFuncN::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCCallFuncN* copy = copyTarget<CCCallFuncN>(zone, own);
    CCCallFunc::copyWithZone(zone);
    // The levels below have already copied the target and the script handler. This adds the node
    // handler; binding the target again leaves its reference count balanced.
    copy->bindTarget(m_selectorTarget, m_callFuncN);
    return copy;
}

void CCCallFuncN::invokeCallback()
{
    // Replaces the base version and does not call it, so a plain handler in m_callFunc is not used
    // here.
    if (m_callFuncN && m_selectorTarget)
        (m_selectorTarget->*m_callFuncN)(m_target);
    if (m_scriptHandler != 0) {
        // Unlike the plain call-back, this one passes the node on to the script.
        if (CCScriptEngineProtocol* engine = installedScriptEngine())
            engine->dispatchCallFuncEvent(this, m_target);
    }
}

uint32_t CCCallFuncN::typeHash() const
{
    return callFuncFamilyHash();
}

// ---------------------------------------------------------------------------
// CCCallFuncND

CCCallFuncND* CCCallFuncND::create(CCObject* selectorTarget, CCCallFuncNDHandler handler, void* data)
{
    CCCallFuncND* action = new CCCallFuncND();
    action->bindTarget(selectorTarget, handler, data);
    action->autorelease();
    return action;
}

bool CCCallFuncND::bindTarget(CCObject* selectorTarget, CCCallFuncNDHandler handler, void* data)
{
    // Skips the CCCallFuncN level, so m_callFuncN keeps its value and only the handler with data
    // is set.
    CCCallFunc::bindTarget(selectorTarget);
    // Only the pointer is stored, so the data must stay valid for as long as this action or a copy
    // of it may run.
    m_data = data;
    m_callFuncND = handler;
    return true;
}

CCObject* CCCallFuncND::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCCallFuncND* copy = copyTarget<CCCallFuncND>(zone, own);
    CCCallFuncN::copyWithZone(zone);
    // The copy shares the data pointer with the original; the data behind it is not duplicated.
    copy->bindTarget(m_selectorTarget, m_callFuncND, m_data);
    return copy;
}

void CCCallFuncND::invokeCallback()
{
    // Only the handler with data is called; handlers held by the base levels, the script one
    // included, are not used.
    if (m_callFuncND && m_selectorTarget)
        (m_selectorTarget->*m_callFuncND)(m_target, m_data);
}

uint32_t CCCallFuncND::typeHash() const
{
    return callFuncFamilyHash();
}

// ---------------------------------------------------------------------------
// CCCallFuncO

CCCallFuncO::~CCCallFuncO()
{
    // The object's reference is dropped here, the selector target's afterwards in the base
    // destructor.
    if (m_object)
        m_object->release();
}

CCCallFuncO* CCCallFuncO::create(CCObject* selectorTarget, CCCallFuncOHandler handler, CCObject* object)
{
    CCCallFuncO* action = new CCCallFuncO();
    action->bindTarget(selectorTarget, handler, object);
    action->autorelease();
    return action;
}

bool CCCallFuncO::bindTarget(CCObject* selectorTarget, CCCallFuncOHandler handler, CCObject* object)
{
    CCCallFunc::bindTarget(selectorTarget);
    // Same order as for the target: retain first, so passing the current object again cannot
    // destroy it.
    if (object)
        object->retain();
    if (m_object)
        m_object->release();
    m_object = object;
    m_callFuncO = handler;
    return true;
}

CCObject* CCCallFuncO::copyWithZone(CCZone* zone)
{
    std::unique_ptr<CCZone> own;
    CCCallFuncO* copy = copyTarget<CCCallFuncO>(zone, own);
    CCCallFunc::copyWithZone(zone);
    // Original and copy hold the same object, each with its own reference.
    copy->bindTarget(m_selectorTarget, m_callFuncO, m_object);
    return copy;
}

void CCCallFuncO::invokeCallback()
{
    // The handler gets the stored object in place of the node; it may be null if none was given.
    if (m_callFuncO && m_selectorTarget)
        (m_selectorTarget->*m_callFuncO)(m_object);
}

uint32_t CCCallFuncO::typeHash() const
{
    return callFuncFamilyHash();
}

}  // namespace engine
