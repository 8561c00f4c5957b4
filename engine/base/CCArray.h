#ifndef ENGINE_BASE_CCARRAY_H
#define ENGINE_BASE_CCARRAY_H

#include "engine/base/CCObject.h"
#include "engine/base/ccCArray.h"

namespace engine {

// Reference-counted ordered container of retained objects. Engine loops may walk
// data->items[0 .. data->count-1] directly.
class CCArray : public CCObject {
public:
    CCArray();
    explicit CCArray(unsigned int capacity);
    ~CCArray() override;

    static CCArray* create();
    static CCArray* createWithObject(CCObject* object);
    // Objects up to a terminating null, in order; null when the first one is null.
    static CCArray* createWithObjects(CCObject* object, ...);
    static CCArray* createWithCapacity(unsigned int capacity);
    // A deep copy: every element is copied with copy() (an element whose class
    // cannot be copied is shared).
    static CCArray* createWithArray(CCArray* other);
    // Property-list array read from a file, autoreleased; empty when the file
    // is missing or is no property-list array.
    static CCArray* createWithContentsOfFile(const char* fileName);

    bool init();
    bool initWithCapacity(unsigned int capacity);
    bool initWithObject(CCObject* object);

    unsigned int count() const { return data->count; }
    unsigned int capacity() const { return data->capacity; }
    // CC_INVALID_INDEX when absent.
    unsigned int indexOfObject(const CCObject* object) const;
    // Null for an index at or beyond count().
    CCObject* objectAtIndex(unsigned int index) const;
    CCObject* lastObject() const;
    CCObject* randomObject() const;
    bool containsObject(const CCObject* object) const;
    // Element-wise isEqual over this array's length; false when other is null or
    // shorter. A longer other array that starts with equal objects is equal.
    bool isEqualToArray(const CCArray* other) const;

    void addObject(CCObject* object);
    void addObjectsFromArray(const CCArray* other);
    void insertObject(CCObject* object, unsigned int index);

    void removeLastObject(bool releaseObject = true);
    void removeObject(CCObject* object, bool releaseObject = true);
    void removeObjectAtIndex(unsigned int index, bool releaseObject = true);
    void removeObjectsInArray(const CCArray* other);
    void removeAllObjects();
    void fastRemoveObject(CCObject* object);
    void fastRemoveObjectAtIndex(unsigned int index);

    void exchangeObject(CCObject* object1, CCObject* object2);
    void exchangeObjectAtIndex(unsigned int index1, unsigned int index2);
    // The replaced object is always released.
    void replaceObjectAtIndex(unsigned int index, CCObject* object, bool releaseObject = true);
    void reverseObjects();
    void reduceMemoryFootprint();

    CCObject* copyWithZone(CCZone* zone) override;

    ccObjArray* data;
};

}  // namespace engine

// Walks the objects of a CCArray (null-safe) in order; object is a CCObject*.
// The array must not be changed inside the loop.
#define CCARRAY_FOREACH(array, object)                                                                       \
    for (unsigned int ccArrIdx_ = 0, ccArrN_ = (array) ? (array)->data->count : 0;                           \
         ccArrIdx_ < ccArrN_ && (((object) = (array)->data->items[ccArrIdx_]) != nullptr || true);           \
         ++ccArrIdx_)

#define CCARRAY_FOREACH_REVERSE(array, object)                                                               \
    for (unsigned int ccArrIdx_ = (array) ? (array)->data->count : 0;                                        \
         ccArrIdx_ > 0 && (((object) = (array)->data->items[ccArrIdx_ - 1]) != nullptr || true);             \
         --ccArrIdx_)

#endif
