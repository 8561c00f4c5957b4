#ifndef ENGINE_BASE_CCSET_H
#define ENGINE_BASE_CCSET_H

#include <set>

#include "engine/base/CCObject.h"

namespace engine {

typedef std::set<CCObject*>::iterator CCSetIterator;

// Set of retained objects, iterated in increasing pointer order. Holds exactly
// one reference to each member.
class CCSet : public CCObject {
public:
    CCSet();
    // Copies the members and retains each of them once more.
    CCSet(const CCSet& other);
    ~CCSet() override;

    // New set owned by the caller (not autoreleased).
    CCSet* copySet();
    CCSet* mutableCopySet();

    int count() const { return static_cast<int>(m_pSet->size()); }
    void addObject(CCObject* object);
    void removeObject(CCObject* object);
    bool containsObject(CCObject* object) const;
    // The first member in iteration order, or null when empty.
    CCObject* anyObject() const;

    CCSetIterator begin() { return m_pSet->begin(); }
    CCSetIterator end() { return m_pSet->end(); }

private:
    std::set<CCObject*>* m_pSet;
};

}  // namespace engine

#endif
