/*
 * Wraps a ccObjArray in a reference-counted object and forwards most work to the ccObjArray
 * functions. The constructors allocate data, and the other methods dereference it without a check,
 * so it must stay non-null for the object's lifetime. The static creators return autoreleased
 * arrays, whereas copyWithZone hands its caller a reference to give up. Elements are retained by
 * the array, which is why code that adds a freshly made object releases its own reference
 * afterwards.
 */
#include "engine/base/CCArray.h"

#include <cstdarg>
#include <cstdlib>

namespace engine {

CCArray::CCArray() : data(ccObjArrayCreate(1))
{ }

CCArray::CCArray(unsigned int capacity) : data(ccObjArrayCreate(capacity))
{ }

CCArray::~CCArray()
{
    ccObjArrayDestroy(&data);
}

CCArray* CCArray::create()
{
    CCArray* array = new CCArray();
    array->autorelease();
    return array;
}

CCArray* CCArray::createWithObject(CCObject* object)
{
    CCArray* array = create();
    array->addObject(object);
    return array;
}

// The list must end in a null pointer: va_arg has no count to go by and would read past the
// arguments. Passing a, b, null gives an array of a and b.
CCArray* CCArray::createWithObjects(CCObject* object, ...)
{
    if (!object)
        return nullptr;
    CCArray* array = create();
    array->addObject(object);
    va_list args;
    va_start(args, object);
    for (CCObject* next = va_arg(args, CCObject*); next; next = va_arg(args, CCObject*))
        array->addObject(next);
    va_end(args);
    return array;
}

CCArray* CCArray::createWithCapacity(unsigned int capacity)
{
    CCArray* array = new CCArray(capacity);
    array->autorelease();
    return array;
}

CCArray* CCArray::createWithArray(CCArray* other)
{
    if (!other)
        return nullptr;
    // copy() hands over a reference, which autorelease() passes on to the current pool.
    CCArray* array = static_cast<CCArray*>(other->copy());
    array->autorelease();
    return array;
}

bool CCArray::init()
{
    return initWithCapacity(1);
}

bool CCArray::initWithCapacity(unsigned int capacity)
{
    // The constructor has already allocated a block, so it is destroyed before data is
    // overwritten; otherwise it would leak. Calling this on a filled array therefore also discards
    // its contents.
    ccObjArrayDestroy(&data);
    data = ccObjArrayCreate(capacity);
    return data != nullptr;
}

bool CCArray::initWithObject(CCObject* object)
{
    if (!initWithCapacity(1))
        return false;
    addObject(object);
    return true;
}

unsigned int CCArray::indexOfObject(const CCObject* object) const
{
    return ccObjArrayIndexOf(data, object);
}

// An index out of range is logged as well as answered with null; on an empty array that includes
// index 0.
CCObject* CCArray::objectAtIndex(unsigned int index) const
{
    if (index >= data->count) {
        CCConsoleLog("array index %u out of range (count %u)", index, data->count);
        return nullptr;
    }
    return data->items[index];
}

CCObject* CCArray::lastObject() const
{
    return data->count > 0 ? data->items[data->count - 1] : nullptr;
}

CCObject* CCArray::randomObject() const
{
    if (data->count == 0)
        return nullptr;
    // Scales rand() to a fraction of 2^31. Where RAND_MAX is 2147483647, the largest value rounds
    // up to 2147483648 as a float and r becomes exactly 1, which the next check turns into 0.
    float r = static_cast<float>(std::rand()) * (1.0f / 2147483648.0f);
    if (r == 1.0f)
        r = 0.0f;
    // Truncation picks the slot: with 3 objects and r = 0.5, 1.5 becomes index 1. The clamp below
    // covers a product that float rounding lifts to count itself.
    unsigned int index = static_cast<unsigned int>(static_cast<float>(data->count) * r);
    if (index >= data->count)
        index = data->count - 1;
    return data->items[index];
}

bool CCArray::containsObject(const CCObject* object) const
{
    return ccObjArrayContains(data, object);
}

bool CCArray::isEqualToArray(const CCArray* other) const
{
    // Refusing a shorter array keeps the loop's reads of other within its count. The test is
    // one-sided: [a, b] equals [a, b, c], but not the other way round, and an empty array equals
    // any non-null one.
    if (!other || other->data->count < data->count)
        return false;
    for (unsigned int i = 0; i < data->count; ++i) {
        if (!data->items[i]->isEqual(other->data->items[i]))
            return false;
    }
    return true;
}

void CCArray::addObject(CCObject* object)
{
    ccObjArrayPushGrowing(data, object);
}

void CCArray::addObjectsFromArray(const CCArray* other)
{
    if (other)
        ccObjArrayAppendArrayGrowing(data, other->data);
}

void CCArray::insertObject(CCObject* object, unsigned int index)
{
    ccObjArrayInsertAt(data, object, index);
}

void CCArray::removeLastObject(bool releaseObject)
{
    // The count is unsigned, so without this check an empty array would ask for the index that 0 -
    // 1 wraps to.
    if (data->count > 0)
        ccObjArrayRemoveAt(data, data->count - 1, releaseObject);
}

void CCArray::removeObject(CCObject* object, bool releaseObject)
{
    ccObjArrayRemove(data, object, releaseObject);
}

void CCArray::removeObjectAtIndex(unsigned int index, bool releaseObject)
{
    ccObjArrayRemoveAt(data, index, releaseObject);
}

void CCArray::removeObjectsInArray(const CCArray* other)
{
    if (other)
        ccObjArrayRemoveArray(data, other->data);
}

void CCArray::removeAllObjects()
{
    ccObjArrayReleaseAll(data);
}

void CCArray::fastRemoveObject(CCObject* object)
{
    ccObjArrayFastRemove(data, object);
}

void CCArray::fastRemoveObjectAtIndex(unsigned int index)
{
    ccObjArrayFastRemoveAt(data, index);
}

// Both positions are looked up before anything moves, so if either object is absent the order
// stays as it was.
void CCArray::exchangeObject(CCObject* object1, CCObject* object2)
{
    unsigned int index1 = ccObjArrayIndexOf(data, object1);
    if (index1 == CC_INVALID_INDEX)
        return;
    unsigned int index2 = ccObjArrayIndexOf(data, object2);
    if (index2 == CC_INVALID_INDEX)
        return;
    ccObjArraySwap(data, index1, index2);
}

void CCArray::exchangeObjectAtIndex(unsigned int index1, unsigned int index2)
{
    ccObjArraySwap(data, index1, index2);
}

void CCArray::replaceObjectAtIndex(unsigned int index, CCObject* object, bool releaseObject)
{
    // The replaced object is released whatever the flag says: the array owns its reference.
    CC_UNUSED_PARAM(releaseObject);
    if (!object || index >= data->count)
        return;
    // Inserting first pushes the old object to index + 1, where it is then removed. The new object
    // is thus already held when the old one is released, which matters if both are the same object
    // or the old one owns the new.
    ccObjArrayInsertAt(data, object, index);
    ccObjArrayRemoveAt(data, index + 1, true);
}

void CCArray::reverseObjects()
{
    if (data->count < 2)
        return;
    // Swaps pairs from the ends inwards. With 5 objects half is 2, so 0 and 4, then 1 and 3 trade
    // places and the middle one stays put.
    const unsigned int half = data->count / 2;
    for (unsigned int i = 0; i < half; ++i)
        ccObjArraySwap(data, i, data->count - 1 - i);
}

void CCArray::reduceMemoryFootprint()
{
    ccObjArrayShrink(data);
}

CCObject* CCArray::copyWithZone(CCZone* zone)
{
    CC_UNUSED_PARAM(zone);
    // The capacity is never below 1, even for an empty source.
    CCArray* array = new CCArray(data->count > 0 ? data->count : 1);
    for (unsigned int i = 0; i < data->count; ++i) {
        CCObject* copied = data->items[i]->copy();
        if (!copied) {
            // An element that cannot be copied is shared rather than dropped,
            // so the copy keeps the length and order of the original.
            array->addObject(data->items[i]);
            continue;
        }
        array->addObject(copied);
        // The new array holds its own reference by now, so the one that came with the copy is
        // given up; keeping it would leak the element.
        copied->release();
    }
    return array;
}

}  // namespace engine
