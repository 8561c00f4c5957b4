#ifndef ENGINE_BASE_CCAUTORELEASEPOOL_H
#define ENGINE_BASE_CCAUTORELEASEPOOL_H

#include "engine/base/CCArray.h"

namespace engine {

// Holds one reference for every autorelease() made while it was current.
class CCAutoreleasePool : public CCObject {
public:
    CCAutoreleasePool();
    ~CCAutoreleasePool() override;

    // Takes over one reference of the object (the array retains it; the caller
    // gives its own reference up afterwards).
    void addObject(CCObject* object);
    // Takes the first entry of the object out without releasing it.
    void removeObject(CCObject* object);
    // Releases every held reference, newest first.
    void drain();

    unsigned int objectCount() const { return m_pManagedObjectArray->count(); }

private:
    CCArray* m_pManagedObjectArray;
};

// The stack of pools; the top one is current and receives autoreleased objects.
class CCAutoreleasePoolStack {
public:
    static CCAutoreleasePoolStack* sharedPoolStack();
    static void purgeSharedPoolStack();

    void pushPool();
    // Drains the current pool; with two or more pools, also removes it and the
    // one below becomes current. A single pool stays, drained.
    void popPool();
    void addObject(CCObject* object);
    void removeObject(CCObject* object);
    void drainAllPools();

    CCAutoreleasePool* getCurrentPool() const { return m_pCurReleasePool; }
    unsigned int poolCount() const { return m_pReleasePoolStack->count(); }

private:
    CCAutoreleasePoolStack();
    ~CCAutoreleasePoolStack();
    CCAutoreleasePoolStack(const CCAutoreleasePoolStack&) = delete;
    CCAutoreleasePoolStack& operator=(const CCAutoreleasePoolStack&) = delete;

    CCArray* m_pReleasePoolStack;
    CCAutoreleasePool* m_pCurReleasePool;
};

}  // namespace engine

#endif
