/*
 * Implements a reference-counting set on top of a heap-allocated std::set of pointers. Membership
 * goes by address, and references change only when membership does: a successful insert retains, a
 * successful erase releases, and destruction releases whatever is left.
 */
#include "engine/base/CCSet.h"

namespace engine {

CCSet::CCSet() : CCObject(), m_pSet(new std::set<CCObject*>())
{ }

CCSet::CCSet(const CCSet& other) : CCObject(), m_pSet(new std::set<CCObject*>(*other.m_pSet))
{
    // Copying the std::set copies bare pointers, so the new set must take its own references.
    for (CCObject* member : *m_pSet)
        member->retain();
}

CCSet::~CCSet()
{
    // Take the members out first so a member's destructor never sees a half-emptied set.
    std::set<CCObject*>* members = m_pSet;
    m_pSet = new std::set<CCObject*>();
    for (CCObject* member : *members)
        member->release();
    delete members;
    delete m_pSet;
    m_pSet = nullptr;
}

CCSet* CCSet::copySet()
{
    return new CCSet(*this);
}

CCSet* CCSet::mutableCopySet()
{
    return copySet();
}

void CCSet::addObject(CCObject* object)
{
    if (!object)
        return;
    // A duplicate insert reports false and is not retained, so adding an object twice still needs
    // one removal.
    if (m_pSet->insert(object).second)
        object->retain();
}

void CCSet::removeObject(CCObject* object)
{
    if (m_pSet->erase(object) > 0)
        object->release();
}

bool CCSet::containsObject(CCObject* object) const
{
    return m_pSet->count(object) > 0;
}

CCObject* CCSet::anyObject() const
{
    return m_pSet->empty() ? nullptr : *m_pSet->begin();
}

}  // namespace engine
