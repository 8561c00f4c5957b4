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

    // Reference id on the script side; 0 until the script host records the
    // object. Few objects ever reach the script side, so the id is kept in a
    // table of its own and an object carries only the bit that says it has one.
    int getLuaID() const { return m_bHasLuaID ? recordedLuaID() : 0; }
    void setLuaID(int id);

    // Process-wide id, 1 for the first object made; never reused.
    unsigned int m_uID;

protected:
    // The count and the two flags share one word, so that an object is its
    // table pointer and two words: every point and size is an object.
    unsigned int m_uReference : 30;
    unsigned int m_bManaged : 1;
    unsigned int m_bHasLuaID : 1;

private:
    friend class CCAutoreleasePool;
    int recordedLuaID() const;
};

}  // namespace engine

#endif
