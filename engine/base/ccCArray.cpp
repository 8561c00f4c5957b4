/*
 * Implements growable pointer arrays in two kinds: ccObjArray retains the objects it stores, while
 * ccPtrArray holds bare pointers and leaves ownership alone. Both keep count at or below capacity
 * and share the resizing helpers, which leave an array unchanged when memory runs out. Growth
 * failures are logged rather than returned to the caller, so code that must know whether an
 * element went in has to compare count. Lookups compare addresses, and removal by value goes
 * through the index lookup first.
 */
#include "engine/base/ccCArray.h"

#include <cstdlib>
#include <cstring>

#include "engine/base/CCObject.h"

namespace engine {

namespace {

// Reallocates the slots of either array kind; keeps the old block on failure.
template <typename T> bool resizeSlots(T*& items, unsigned int& capacity, unsigned int newCapacity)
{
    // A capacity of 0 would stay 0 when doubled, and realloc with size 0 may free the block and
    // return null.
    if (newCapacity == 0)
        newCapacity = 1;
    void* block = std::realloc(items, sizeof(T) * newCapacity);
    if (!block) {
        CCConsoleLog("out of memory growing an array to %u slots", newCapacity);
        return false;
    }
    // Pointer and capacity change together and only after success, so a failed resize leaves a
    // usable array.
    items = static_cast<T*>(block);
    capacity = newCapacity;
    return true;
}

template <typename T> bool doubleSlots(T*& items, unsigned int& capacity)
{
    // Beyond this limit the doubled capacity would wrap around to a smaller number.
    if (capacity > UINT_MAX / 2) {
        CCConsoleLog("array capacity limit reached");
        return false;
    }
    return resizeSlots(items, capacity, capacity * 2);
}

}  // namespace

// ---- ccObjArray ------------------------------------------------------------

ccObjArray* ccObjArrayCreate(unsigned int capacity)
{
    if (capacity == 0)
        capacity = 1;
    ccObjArray* array = static_cast<ccObjArray*>(std::malloc(sizeof(ccObjArray)));
    if (!array)
        return nullptr;
    array->count = 0;
    array->capacity = capacity;
    // Zeroed memory makes the unused slots null, which the removal functions keep up by clearing
    // each slot they vacate.
    array->items = static_cast<CCObject**>(std::calloc(capacity, sizeof(CCObject*)));
    if (!array->items) {
        std::free(array);
        return nullptr;
    }
    return array;
}

void ccObjArrayDestroy(ccObjArray** array)
{
    if (!array || !*array)
        return;
    // Must run before the slots are freed, since a destructor triggered here may still use the
    // array.
    ccObjArrayReleaseAll(*array);
    std::free((*array)->items);
    std::free(*array);
    *array = nullptr;
}

void ccObjArrayReleaseAll(ccObjArray* array)
{
    // Each slot is taken out before its release so a destructor that touches
    // this array sees it consistent.
    while (array->count > 0) {
        CCObject* object = array->items[--array->count];
        array->items[array->count] = nullptr;
        if (object)
            object->release();
    }
}

void ccObjArrayGrow(ccObjArray* array)
{
    doubleSlots(array->items, array->capacity);
}

void ccObjArrayReserveExtra(ccObjArray* array, unsigned int extra)
{
    // The subtraction cannot wrap because count never exceeds capacity. With capacity 4, count 3
    // and extra 6, the free slots go 1, 5, 13 as the capacity grows to 8 and then 16.
    while (array->capacity - array->count < extra) {
        if (!doubleSlots(array->items, array->capacity))
            return;
    }
}

void ccObjArrayShrink(ccObjArray* array)
{
    // An empty array shrinks to one slot, not zero; one already at that size is left alone.
    if (array->count < array->capacity && !(array->count == 0 && array->capacity == 1))
        resizeSlots(array->items, array->capacity, array->count == 0 ? 1 : array->count);
}

unsigned int ccObjArrayIndexOf(const ccObjArray* array, const CCObject* object)
{
    for (unsigned int i = 0; i < array->count; ++i) {
        if (array->items[i] == object)
            return i;
    }
    return CC_INVALID_INDEX;
}

bool ccObjArrayContains(const ccObjArray* array, const CCObject* object)
{
    return ccObjArrayIndexOf(array, object) != CC_INVALID_INDEX;
}

void ccObjArrayPush(ccObjArray* array, CCObject* object)
{
    if (!object) {
        CCConsoleLog("a null object cannot be stored in an array");
        return;
    }
    // Callers reserve first; a missing reservation grows instead of writing past the slots.
    if (array->count == array->capacity && !doubleSlots(array->items, array->capacity))
        return;
    // Retained only once a slot is certain, so a refused push leaves the reference count as it
    // was.
    object->retain();
    array->items[array->count++] = object;
}

void ccObjArrayPushGrowing(ccObjArray* array, CCObject* object)
{
    ccObjArrayReserveExtra(array, 1);
    ccObjArrayPush(array, object);
}

void ccObjArrayAppendArray(ccObjArray* array, const ccObjArray* other)
{
    // Read the count first: appending an array to itself copies its old content once.
    const unsigned int n = other->count;
    // The slots are read through other on each pass, so appending an array to itself still works
    // after a push has moved the block.
    for (unsigned int i = 0; i < n; ++i)
        ccObjArrayPush(array, other->items[i]);
}

void ccObjArrayAppendArrayGrowing(ccObjArray* array, const ccObjArray* other)
{
    ccObjArrayReserveExtra(array, other->count);
    ccObjArrayAppendArray(array, other);
}

void ccObjArrayInsertAt(ccObjArray* array, CCObject* object, unsigned int index)
{
    if (!object || index > array->count) {
        CCConsoleLog("array insertion refused (null object or index %u beyond %u)", index, array->count);
        return;
    }
    ccObjArrayReserveExtra(array, 1);
    // The reservation reports no result; a still full array means growing failed, and nothing has
    // been moved or retained yet.
    if (array->count == array->capacity)
        return;
    // The ranges overlap, hence memmove. Inserting X at 1 into A, B, C moves two pointers and
    // gives A, X, B, C; at the end there is nothing to move.
    if (index != array->count)
        std::memmove(
            &array->items[index + 1], &array->items[index], sizeof(CCObject*) * (array->count - index));
    object->retain();
    array->items[index] = object;
    ++array->count;
}

void ccObjArraySwap(ccObjArray* array, unsigned int index1, unsigned int index2)
{
    if (index1 >= array->count || index2 >= array->count)
        return;
    // Both objects stay in the array, so no reference counts change.
    CCObject* object = array->items[index1];
    array->items[index1] = array->items[index2];
    array->items[index2] = object;
}

void ccObjArrayRemoveAt(ccObjArray* array, unsigned int index, bool release)
{
    if (index >= array->count)
        return;
    // The object is held aside and released last, when the gap is closed and count is right,
    // because its destructor may use this array.
    CCObject* object = array->items[index];
    --array->count;
    if (index != array->count)
        std::memmove(
            &array->items[index], &array->items[index + 1], sizeof(CCObject*) * (array->count - index));
    array->items[array->count] = nullptr;
    // With release false the array's reference is not dropped and becomes the caller's to balance.
    if (release && object)
        object->release();
}

void ccObjArrayFastRemoveAt(ccObjArray* array, unsigned int index)
{
    if (index >= array->count)
        return;
    CCObject* object = array->items[index];
    const unsigned int last = --array->count;
    // The last object fills the gap, which avoids shifting but changes the order: removing index 1
    // from A, B, C, D gives A, D, C. When index is the last slot, this copies it onto itself and
    // the next line clears it.
    array->items[index] = array->items[last];
    array->items[last] = nullptr;
    if (object)
        object->release();
}

void ccObjArrayFastRemove(ccObjArray* array, const CCObject* object)
{
    unsigned int index = ccObjArrayIndexOf(array, object);
    if (index != CC_INVALID_INDEX)
        ccObjArrayFastRemoveAt(array, index);
}

void ccObjArrayRemove(ccObjArray* array, const CCObject* object, bool release)
{
    unsigned int index = ccObjArrayIndexOf(array, object);
    if (index != CC_INVALID_INDEX)
        ccObjArrayRemoveAt(array, index, release);
}

void ccObjArrayRemoveArray(ccObjArray* array, const ccObjArray* other)
{
    // Looping over an array while removing from it would skip elements, so removing an array from
    // itself empties it instead.
    if (array == other) {
        ccObjArrayReleaseAll(array);
        return;
    }
    // Each entry of other removes at most one match: taking A from A, A, B leaves A, B.
    for (unsigned int i = 0; i < other->count; ++i)
        ccObjArrayRemove(array, other->items[i], true);
}

// ---- ccPtrArray ------------------------------------------------------------

ccPtrArray* ccPtrArrayCreate(unsigned int capacity)
{
    if (capacity == 0)
        capacity = 1;
    ccPtrArray* array = static_cast<ccPtrArray*>(std::malloc(sizeof(ccPtrArray)));
    if (!array)
        return nullptr;
    array->count = 0;
    array->capacity = capacity;
    // Slots are not zeroed here, so those at or past count hold no meaningful value.
    array->items = static_cast<void**>(std::malloc(sizeof(void*) * capacity));
    if (!array->items) {
        std::free(array);
        return nullptr;
    }
    return array;
}

void ccPtrArrayDestroy(ccPtrArray* array)
{
    if (!array)
        return;
    array->count = 0;
    std::free(array->items);
    std::free(array);
}

void ccPtrArrayClear(ccPtrArray* array)
{
    // The slots stay allocated for reuse, and the stored pointers are simply forgotten.
    array->count = 0;
}

unsigned int ccPtrArrayIndexOf(const ccPtrArray* array, const void* value)
{
    for (unsigned int i = 0; i < array->count; ++i) {
        if (array->items[i] == value)
            return i;
    }
    return CC_INVALID_INDEX;
}

bool ccPtrArrayContains(const ccPtrArray* array, const void* value)
{
    return ccPtrArrayIndexOf(array, value) != CC_INVALID_INDEX;
}

void ccPtrArrayInsertAt(ccPtrArray* array, void* value, unsigned int index)
{
    if (index > array->count)
        return;
    // Grows early so that a slot is still spare after the insertion: with count 3 and capacity 4,
    // it resizes to 8 first.
    if (array->count + 1 >= array->capacity) {
        if (array->count + 1 > UINT_MAX / 2 ||
            !resizeSlots(array->items, array->capacity, 2 * (array->count + 1)))
            return;
    }
    if (index != array->count)
        std::memmove(&array->items[index + 1], &array->items[index], sizeof(void*) * (array->count - index));
    array->items[index] = value;
    ++array->count;
}

void ccPtrArrayPush(ccPtrArray* array, void* value)
{
    // The spare slot is normally there; make sure of it before writing.
    if (array->count >= array->capacity && !doubleSlots(array->items, array->capacity))
        return;
    array->items[array->count++] = value;
    // Restores the spare slot after the push. If growing fails here the value is already stored,
    // and the next push tries again.
    if (array->count == array->capacity)
        doubleSlots(array->items, array->capacity);
}

void ccPtrArrayRemoveAt(ccPtrArray* array, unsigned int index)
{
    if (index >= array->count)
        return;
    --array->count;
    // Closes the gap and keeps the order; the pointer itself is neither freed nor released.
    if (index != array->count)
        std::memmove(&array->items[index], &array->items[index + 1], sizeof(void*) * (array->count - index));
}

void ccPtrArrayRemove(ccPtrArray* array, const void* value)
{
    unsigned int index = ccPtrArrayIndexOf(array, value);
    if (index != CC_INVALID_INDEX)
        ccPtrArrayRemoveAt(array, index);
}

}  // namespace engine
