/*
 * Delays the release of objects until a pool is drained. CCAutoreleasePoolStack sends each object
 * to its current pool, creating a first pool when there is none, and popping or draining gives the
 * held references back. The stack's array owns the pools, while m_pCurReleasePool is a plain
 * pointer that push and pop must keep on the top one.
 */
#include "engine/base/CCAutoreleasePool.h"

namespace engine {

namespace {
CCAutoreleasePoolStack* s_sharedPoolStack = nullptr;
}  // namespace

CCAutoreleasePool::CCAutoreleasePool() : m_pManagedObjectArray(new CCArray(1))
{ }

CCAutoreleasePool::~CCAutoreleasePool()
{
    CC_SAFE_RELEASE(m_pManagedObjectArray);
}

void CCAutoreleasePool::addObject(CCObject* object)
{
    m_pManagedObjectArray->addObject(object);
}

void CCAutoreleasePool::removeObject(CCObject* object)
{
    m_pManagedObjectArray->removeObject(object, false);
}

// Gives back the references the array took in addObject, lowering the count by hand instead of
// calling the array's own removal.
void CCAutoreleasePool::drain()
{
    ccObjArray* entries = m_pManagedObjectArray->data;
    // Clear the flags first: an object destroyed below must not go looking for
    // its entry in this pool.
    for (unsigned int i = entries->count; i > 0; --i)
        entries->items[i - 1]->m_bManaged = false;
    // The count is read at every step: an object that a destructor autoreleases
    // into this pool is appended and released within the same drain.
    while (entries->count > 0) {
        // The entry leaves the list before release() runs, so a destructor that adds to this pool
        // finds consistent contents. From 3 entries, items[2] is taken and the count drops to 2;
        // an object added meanwhile lands in slot 2 and is released next.
        CCObject* object = entries->items[--entries->count];
        entries->items[entries->count] = nullptr;
        object->m_bManaged = false;
        object->release();
    }
}

CCAutoreleasePoolStack* CCAutoreleasePoolStack::sharedPoolStack()
{
    if (!s_sharedPoolStack)
        s_sharedPoolStack = new CCAutoreleasePoolStack();
    return s_sharedPoolStack;
}

void CCAutoreleasePoolStack::purgeSharedPoolStack()
{
    CCAutoreleasePoolStack* stack = s_sharedPoolStack;
    if (!stack)
        return;
    // The shared pointer stays set during the delete, so destructors that ask for the shared stack
    // get this one instead of creating a second.
    delete stack;
    if (s_sharedPoolStack == stack)
        s_sharedPoolStack = nullptr;
}

CCAutoreleasePoolStack::CCAutoreleasePoolStack()
    : m_pReleasePoolStack(new CCArray(1)), m_pCurReleasePool(nullptr)
{ }

CCAutoreleasePoolStack::~CCAutoreleasePoolStack()
{
    // Draining comes before the current pool is cleared, so objects autoreleased by destructors
    // still have a pool to go to.
    drainAllPools();
    m_pCurReleasePool = nullptr;
    if (m_pReleasePoolStack->count() > 0)
        m_pReleasePoolStack->removeObjectAtIndex(0);
    CC_SAFE_RELEASE(m_pReleasePoolStack);
}

void CCAutoreleasePoolStack::pushPool()
{
    CCAutoreleasePool* pool = new CCAutoreleasePool();
    m_pCurReleasePool = pool;
    m_pReleasePoolStack->addObject(pool);
    // The array has retained the pool, so dropping the creation reference leaves the array as its
    // owner.
    pool->release();
}

void CCAutoreleasePoolStack::popPool()
{
    if (!m_pCurReleasePool)
        return;
    const unsigned int n = m_pReleasePoolStack->count();
    m_pCurReleasePool->drain();
    // With 3 pools, index 2 is removed and index 1 becomes current.
    if (n >= 2) {
        m_pReleasePoolStack->removeObjectAtIndex(n - 1);
        m_pCurReleasePool = static_cast<CCAutoreleasePool*>(m_pReleasePoolStack->objectAtIndex(n - 2));
    }
}

void CCAutoreleasePoolStack::addObject(CCObject* object)
{
    if (!m_pCurReleasePool)
        pushPool();
    m_pCurReleasePool->addObject(object);
    // The pool retained the object first, so this release cannot destroy it; the reference has
    // simply moved from the caller to the pool.
    object->release();
}

void CCAutoreleasePoolStack::removeObject(CCObject* object)
{
    if (m_pCurReleasePool)
        m_pCurReleasePool->removeObject(object);
}

// Runs from the bottom pool up, so whatever lower pools autorelease into the current top pool is
// still released when its turn comes.
void CCAutoreleasePoolStack::drainAllPools()
{
    for (unsigned int i = 0; i < m_pReleasePoolStack->count(); ++i)
        static_cast<CCAutoreleasePool*>(m_pReleasePoolStack->data->items[i])->drain();
}

}  // namespace engine
