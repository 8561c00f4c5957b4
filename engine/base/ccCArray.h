#ifndef ENGINE_BASE_CCCARRAY_H
#define ENGINE_BASE_CCCARRAY_H

#include <climits>

namespace engine {

class CCObject;

// Index returned when an object is not found.
const unsigned int CC_INVALID_INDEX = UINT_MAX;

// Growable array of retained objects. Plain C-allocated record so per-frame
// loops can walk items[0 .. count-1] directly. Capacity doubles on growth and is
// never below 1. Stored objects are never null and hold one reference owned by
// the array.
struct ccObjArray {
    unsigned int count;
    unsigned int capacity;
    CCObject** items;
};

ccObjArray* ccObjArrayCreate(unsigned int capacity);
// Releases every object, frees the record and sets *array to null. Null-safe.
void ccObjArrayDestroy(ccObjArray** array);
// Releases and removes every object, last first; capacity stays.
void ccObjArrayReleaseAll(ccObjArray* array);
void ccObjArrayGrow(ccObjArray* array);
void ccObjArrayReserveExtra(ccObjArray* array, unsigned int extra);
void ccObjArrayShrink(ccObjArray* array);
unsigned int ccObjArrayIndexOf(const ccObjArray* array, const CCObject* object);
bool ccObjArrayContains(const ccObjArray* array, const CCObject* object);
// Retains and appends; the caller has reserved the slot.
void ccObjArrayPush(ccObjArray* array, CCObject* object);
void ccObjArrayPushGrowing(ccObjArray* array, CCObject* object);
// Retains and appends every object of other; the caller has reserved the slots.
void ccObjArrayAppendArray(ccObjArray* array, const ccObjArray* other);
void ccObjArrayAppendArrayGrowing(ccObjArray* array, const ccObjArray* other);
// index may equal count (append). Out-of-range indexes are refused.
void ccObjArrayInsertAt(ccObjArray* array, CCObject* object, unsigned int index);
void ccObjArraySwap(ccObjArray* array, unsigned int index1, unsigned int index2);
// Ordered removal; the object is released when release is true.
void ccObjArrayRemoveAt(ccObjArray* array, unsigned int index, bool release = true);
// Releases the object and moves the last object into its slot.
void ccObjArrayFastRemoveAt(ccObjArray* array, unsigned int index);
void ccObjArrayFastRemove(ccObjArray* array, const CCObject* object);
// Removes the first occurrence.
void ccObjArrayRemove(ccObjArray* array, const CCObject* object, bool release = true);
void ccObjArrayRemoveArray(ccObjArray* array, const ccObjArray* other);

// Growable array of raw pointer-sized values (pointers, or integers stored as
// pointers), neither retained nor released. Keeps one spare slot after every
// insertion.
struct ccPtrArray {
    unsigned int count;
    unsigned int capacity;
    void** items;
};

ccPtrArray* ccPtrArrayCreate(unsigned int capacity);
// Null-safe; the caller's pointer is left as it is.
void ccPtrArrayDestroy(ccPtrArray* array);
void ccPtrArrayClear(ccPtrArray* array);
bool ccPtrArrayContains(const ccPtrArray* array, const void* value);
unsigned int ccPtrArrayIndexOf(const ccPtrArray* array, const void* value);
void ccPtrArrayInsertAt(ccPtrArray* array, void* value, unsigned int index);
void ccPtrArrayPush(ccPtrArray* array, void* value);
void ccPtrArrayRemoveAt(ccPtrArray* array, unsigned int index);
void ccPtrArrayRemove(ccPtrArray* array, const void* value);

}  // namespace engine

#endif
