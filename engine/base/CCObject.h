#ifndef ENGINE_BASE_CCOBJECT_H
#define ENGINE_BASE_CCOBJECT_H

#include "engine/base/CCPlatformMacros.h"

namespace engine {

class CCObject;
class CCAutoreleasePool;

// Carries the object that a copyWithZone implementation fills in. A subclass
// that has already made the copy passes it down so every level of the
// hierarchy copies its own fields into the same target. Does not own it.
class CCZone {
public:
    explicit CCZone(CCObject* copyObject = nullptr) : m_pCopyObject(copyObject) { }

    CCObject* m_pCopyObject;
};

class CCCopying {
public:
    // Null: the class cannot be copied unless it overrides this.
    virtual CCObject* copyWithZone(CCZone* zone);
    virtual ~CCCopying() = default;
};

// Base of every engine object: manual reference counting with autorelease pools.
// Born with one reference; release() at zero destroys the object.
class CCObject : public CCCopying {
public:
    CCObject();
    virtual ~CCObject();

    CCObject(const CCObject&) = delete;
    CCObject& operator=(const CCObject&) = delete;

    void retain() { ++m_uReference; }
    void release();
    // Hands one reference to the current autorelease pool; returns this.
    CCObject* autorelease();
    // A new object owned by the caller, or null when the class cannot be copied.
    CCObject* copy() { return copyWithZone(nullptr); }

    unsigned int retainCount() const { return m_uReference; }
    bool isSingleReference() const { return m_uReference == 1; }
    // True while an autorelease pool holds a reference handed over by autorelease().
    bool isManaged() const { return m_bManaged; }

    virtual bool isEqual(const CCObject* object);
    virtual void update(float delta);

    // Process-wide id, 1 for the first object made; never reused.
    unsigned int m_uID;
    // Reference id on the script side; 0 until the script host records the object.
    int m_nLuaID;

protected:
    unsigned int m_uReference;
    bool m_bManaged;

private:
    friend class CCAutoreleasePool;
};

}  // namespace engine

#endif
