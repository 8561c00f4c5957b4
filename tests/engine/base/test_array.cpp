/*
 * Checks the raw C-style arrays and the CCArray class above them, mostly by comparing element
 * order, capacity and retain counts. The fixture holds one reference to each probe, so a count of
 * 1 means that no array holds it any more, and each slot that contains it adds one. Arrays from
 * the create functions belong to the autorelease pool opened in SetUp and live until TearDown, so
 * within a test they keep their elements retained. Arrays made with the raw functions or with new
 * must be given up by the test itself.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "object_probe.h"

using namespace engine;

namespace {

// The pool has to exist before a test creates its first array. TearDown drops the fixture's
// references and then purges the pool, which lets go of the arrays; this happens while the deaths
// counter, a fixture member, is still alive for the probes' destructors.
class ArrayTest : public ::testing::Test {
protected:
    void SetUp() override { CCAutoreleasePoolStack::sharedPoolStack()->pushPool(); }
    void TearDown() override
    {
        for (Probe* p : probes)
            p->release();
        CCAutoreleasePoolStack::purgeSharedPoolStack();
    }

    // Probes owned by the test (one reference each), valued 0, 1, 2 …
    Probe* probe()
    {
        // The size is read before the push, so a probe's value equals its index in the list.
        probes.push_back(new Probe(static_cast<int>(probes.size()), &deaths));
        return probes.back();
    }

    // The array takes its own reference to each item; the fixture's reference stays where it was.
    CCArray* arrayOf(std::initializer_list<Probe*> items)
    {
        CCArray* array = CCArray::create();
        for (Probe* p : items)
            array->addObject(p);
        return array;
    }

    static std::vector<CCObject*> contents(const CCArray* array)
    {
        // The slots are copied as plain pointers without a retain, so the result is valid only
        // while something else keeps the objects alive.
        return std::vector<CCObject*>(array->data->items, array->data->items + array->count());
    }

    std::vector<Probe*> probes;
    int deaths = 0;
};

TEST_F(ArrayTest, RawObjectArrayCapacityRules)
{
    // A requested capacity of 0 is raised to 1, which gives doubling something to start from.
    ccObjArray* array = ccObjArrayCreate(0);
    EXPECT_EQ(array->capacity, 1u);
    Probe* p = probe();
    // Pushing one object three times takes three references, 1 + 3 = 4, and grows the capacity 1,
    // 2, 4.
    for (int i = 0; i < 3; ++i)
        ccObjArrayPushGrowing(array, p);
    EXPECT_EQ(array->count, 3u);
    EXPECT_EQ(array->capacity, 4u);
    EXPECT_EQ(p->retainCount(), 4u);
    // Three items plus 6 extra need 9 slots, and doubling goes 4, 8, 16.
    ccObjArrayReserveExtra(array, 6);
    EXPECT_EQ(array->capacity, 16u);
    ccObjArrayShrink(array);
    EXPECT_EQ(array->capacity, 3u);
    // Destroying takes the address of the pointer so that it can also set it to null.
    ccObjArrayDestroy(&array);
    EXPECT_EQ(array, nullptr);
    EXPECT_EQ(p->retainCount(), 1u);
}

TEST_F(ArrayTest, RawObjectArrayShrinkCases)
{
    // Shrinking fits the capacity to the count, but an empty array keeps one slot.
    struct Case {
        unsigned int capacity;
        unsigned int count;
        unsigned int expected;
    } cases[] = {{1, 0, 1}, {8, 0, 1}, {8, 3, 3}, {4, 4, 4}};
    for (const Case& c : cases) {
        ccObjArray* array = ccObjArrayCreate(c.capacity);
        for (unsigned int i = 0; i < c.count; ++i)
            ccObjArrayPush(array, probe());
        ccObjArrayShrink(array);
        EXPECT_EQ(array->capacity, c.expected) << c.capacity << "/" << c.count;
        EXPECT_EQ(array->count, c.count);
        ccObjArrayDestroy(&array);
    }
}

TEST_F(ArrayTest, RawObjectArrayRemovalKeepsOrUsesLastSlot)
{
    Probe *a = probe(), *b = probe(), *c = probe(), *d = probe();
    ccObjArray* array = ccObjArrayCreate(4);
    for (Probe* p : {a, b, c, d})
        ccObjArrayPush(array, p);

    ccObjArrayRemoveAt(array, 1, false);  // b kept alive by the flag
    EXPECT_EQ(b->retainCount(), 2u);
    // With the flag false, the array gives up the slot but not its reference, so the caller now
    // owns that reference and must release it.
    b->release();
    ASSERT_EQ(array->count, 3u);
    EXPECT_EQ(array->items[1], c);
    EXPECT_EQ(array->items[2], d);

    // The last item fills the hole instead of the rest moving down: a, c, d becomes d, c.
    ccObjArrayFastRemoveAt(array, 0);
    EXPECT_EQ(a->retainCount(), 1u);
    ASSERT_EQ(array->count, 2u);
    EXPECT_EQ(array->items[0], d);
    EXPECT_EQ(array->items[1], c);

    // The index equals the count here, so the insertion appends.
    ccObjArrayInsertAt(array, a, 1);
    EXPECT_EQ(array->items[1], a);
    EXPECT_EQ(ccObjArrayIndexOf(array, b), CC_INVALID_INDEX);
    ccObjArrayDestroy(&array);
    for (Probe* p : {a, c, d})
        EXPECT_EQ(p->retainCount(), 1u);
}

TEST_F(ArrayTest, RawPointerArrayKeepsWholePointers)
{
    // These addresses are made up and point to nothing, so the pointer array may store and compare
    // them but must not dereference them.
    ccPtrArray* array = ccPtrArrayCreate(1);
    void* high = reinterpret_cast<void*>(static_cast<uintptr_t>(0x7f12345678abcdefULL));
    void* low = reinterpret_cast<void*>(static_cast<uintptr_t>(0x5678abcdULL));
    ccPtrArrayPush(array, high);
    // One item already brings the capacity to 2: this array grows as soon as it is full and so
    // keeps a spare slot.
    EXPECT_EQ(array->capacity, 2u);
    EXPECT_TRUE(ccPtrArrayContains(array, high));
    EXPECT_FALSE(ccPtrArrayContains(array, low));  // same low 32 bits, different pointer

    ccPtrArrayInsertAt(array, low, 0);
    ccPtrArrayPush(array, reinterpret_cast<void*>(3));
    ASSERT_EQ(array->count, 3u);
    EXPECT_LT(array->count, array->capacity);
    EXPECT_EQ(array->items[0], low);
    EXPECT_EQ(array->items[1], high);

    ccPtrArrayRemove(array, high);
    ASSERT_EQ(array->count, 2u);
    EXPECT_EQ(array->items[1], reinterpret_cast<void*>(3));
    ccPtrArrayRemove(array, high);  // absent: no change
    EXPECT_EQ(array->count, 2u);
    ccPtrArrayDestroy(array);
}

TEST_F(ArrayTest, GrowsByDoubling)
{
    CCArray* array = CCArray::createWithCapacity(0);
    EXPECT_EQ(array->capacity(), 1u);
    std::vector<unsigned int> capacities;
    for (int i = 0; i < 5; ++i) {
        array->addObject(probe());
        capacities.push_back(array->capacity());
    }
    // Growth happens only when an add finds no room, so the fourth item still fits in 4 and the
    // fifth forces 8.
    EXPECT_EQ(capacities, (std::vector<unsigned int> {1, 2, 4, 4, 8}));
    array->reduceMemoryFootprint();
    EXPECT_EQ(array->capacity(), 5u);
}

TEST_F(ArrayTest, LookupsOnEmptyAndFilledArrays)
{
    Probe *a = probe(), *b = probe(), *absent = probe();
    CCArray* empty = CCArray::create();
    EXPECT_EQ(empty->lastObject(), nullptr);
    EXPECT_EQ(empty->randomObject(), nullptr);
    EXPECT_EQ(empty->objectAtIndex(0), nullptr);

    CCArray* array = arrayOf({a, b});
    EXPECT_EQ(array->indexOfObject(absent), UINT_MAX);
    EXPECT_EQ(array->indexOfObject(b), 1u);
    EXPECT_EQ(array->lastObject(), b);
    EXPECT_EQ(array->objectAtIndex(2), nullptr);
    EXPECT_TRUE(array->containsObject(a));
    EXPECT_FALSE(array->containsObject(absent));
    // The index is random, so repeated draws make it likelier that one outside the array is
    // caught.
    for (int i = 0; i < 20; ++i)
        EXPECT_TRUE(array->containsObject(array->randomObject()));
}

TEST_F(ArrayTest, RemovalRules)
{
    Probe *a = probe(), *b = probe(), *c = probe();

    CCArray* twice = arrayOf({a, b, a});
    // Only the first match goes; the second a stays behind b.
    twice->removeObject(a);
    EXPECT_EQ(contents(twice), (std::vector<CCObject*> {b, a}));

    CCArray* fast = arrayOf({a, b, c});
    fast->fastRemoveObjectAtIndex(0);
    EXPECT_EQ(contents(fast), (std::vector<CCObject*> {c, b}));

    CCArray* some = arrayOf({a, b, c});
    some->removeObjectsInArray(arrayOf({c, a}));
    EXPECT_EQ(contents(some), (std::vector<CCObject*> {b}));
    some->removeLastObject();
    some->removeLastObject();  // empty: nothing happens
    EXPECT_EQ(some->count(), 0u);

    CCArray* all = arrayOf({a, b, c});
    // Earlier arrays in this test are still alive in the pool and may hold a, so the check
    // compares with the count taken here instead of with 1.
    const unsigned int aHeld = a->retainCount();
    all->removeAllObjects();
    EXPECT_EQ(all->count(), 0u);
    // Clearing keeps the storage that three adds had grown to 4.
    EXPECT_EQ(all->capacity(), 4u);
    EXPECT_EQ(a->retainCount(), aHeld - 1);
}

TEST_F(ArrayTest, ReplaceReleasesTheOldObjectWhateverTheFlag)
{
    // The flag makes no difference here: b falls back to the fixture's reference, and x gains one
    // from the array.
    for (bool flag : {true, false}) {
        Probe *a = probe(), *b = probe(), *c = probe(), *x = probe();
        CCArray* array = arrayOf({a, b, c});
        array->replaceObjectAtIndex(1, x, flag);
        EXPECT_EQ(contents(array), (std::vector<CCObject*> {a, x, c}));
        EXPECT_EQ(b->retainCount(), 1u) << flag;
        EXPECT_EQ(x->retainCount(), 2u) << flag;
    }
}

TEST_F(ArrayTest, InsertExchangeAndReverse)
{
    Probe *a = probe(), *b = probe(), *c = probe(), *d = probe();
    CCArray* array = arrayOf({a, c});
    array->insertObject(b, 1);
    // An index equal to the count appends; one past that is refused.
    array->insertObject(d, 3);
    array->insertObject(d, 9);  // beyond the end: refused
    EXPECT_EQ(contents(array), (std::vector<CCObject*> {a, b, c, d}));

    array->exchangeObject(a, d);
    array->exchangeObject(b, probe());  // one absent: nothing
    EXPECT_EQ(contents(array), (std::vector<CCObject*> {d, b, c, a}));

    // An odd length leaves its middle item in place, an even one moves each item, and one or no
    // items must pass through unchanged.
    struct Case {
        std::vector<Probe*> before, after;
    } cases[] = {{{a, b, c}, {c, b, a}}, {{a, b, c, d}, {d, c, b, a}}, {{a}, {a}}, {{}, {}}};
    for (const Case& k : cases) {
        CCArray* r = CCArray::create();
        for (Probe* p : k.before)
            r->addObject(p);
        r->reverseObjects();
        EXPECT_EQ(contents(r), std::vector<CCObject*>(k.after.begin(), k.after.end()));
    }
}

TEST_F(ArrayTest, CreateWithObjectsStopsAtNull)
{
    Probe *a = probe(), *b = probe();
    // A null first argument gives no array at all, not an empty one.
    EXPECT_EQ(CCArray::createWithObjects(nullptr), nullptr);
    // The closing null is required, because a variadic function cannot tell how many arguments it
    // was given.
    CCArray* array = CCArray::createWithObjects(a, b, a, nullptr);
    ASSERT_NE(array, nullptr);
    EXPECT_EQ(contents(array), (std::vector<CCObject*> {a, b, a}));
}

TEST_F(ArrayTest, CreateWithArrayCopiesEveryElement)
{
    Probe *a = probe(), *b = probe();
    CCArray* original = arrayOf({a, b});
    CCArray* copy = CCArray::createWithArray(original);
    ASSERT_EQ(copy->count(), 2u);
    for (unsigned int i = 0; i < 2; ++i) {
        CCObject* element = copy->objectAtIndex(i);
        EXPECT_NE(element, original->objectAtIndex(i));
        EXPECT_TRUE(element->isEqual(original->objectAtIndex(i)));
        // The new array is the sole owner: the reference that copying created has been handed
        // over, not left behind.
        EXPECT_EQ(element->retainCount(), 1u);
    }
    EXPECT_TRUE(copy->isEqualToArray(original));
}

TEST_F(ArrayTest, IsEqualToArrayComparesOverThisLength)
{
    Probe *a = probe(), *b = probe();
    // The twin has the same value but is another object. It joins the list so that TearDown
    // releases it.
    Probe* aTwin = new Probe(a->value);
    probes.push_back(aTwin);
    // The comparison is not symmetric: the array it is called on sets the length, so {a} equals
    // {a, b} but not the reverse.
    struct Case {
        std::vector<Probe*> left, right;
        bool equal;
    } cases[] = {
        {{a}, {a, b}, true},  // a longer other array that starts the same
        {{a, b}, {a}, false},  // a shorter other array: never read past its end
        {{a}, {aTwin}, true},  // element equality, not identity
        {{a, b}, {b, a}, false},
        {{}, {}, true},
    };
    for (const Case& c : cases) {
        CCArray* left = CCArray::create();
        CCArray* right = CCArray::create();
        for (Probe* p : c.left)
            left->addObject(p);
        for (Probe* p : c.right)
            right->addObject(p);
        EXPECT_EQ(left->isEqualToArray(right), c.equal) << c.left.size() << " vs " << c.right.size();
    }
    EXPECT_FALSE(arrayOf({a})->isEqualToArray(nullptr));
}

TEST_F(ArrayTest, DestructionReleasesEveryElementOnce)
{
    Probe *a = probe(), *b = probe();
    // Made with new and not by a create function, the array belongs to the test, so the release
    // below destroys it at once.
    CCArray* array = new CCArray();
    array->addObject(a);
    array->addObject(b);
    array->addObject(a);
    EXPECT_EQ(a->retainCount(), 3u);
    array->release();
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(b->retainCount(), 1u);
}

TEST_F(ArrayTest, ForeachWalksInOrder)
{
    Probe *a = probe(), *b = probe(), *c = probe();
    CCArray* array = arrayOf({a, b, c});
    std::vector<CCObject*> forward, backward;
    CCObject* object = nullptr;
    CCARRAY_FOREACH(array, object)
    {
        forward.push_back(object);
    }
    CCARRAY_FOREACH_REVERSE(array, object)
    {
        backward.push_back(object);
    }
    EXPECT_EQ(forward, (std::vector<CCObject*> {a, b, c}));
    EXPECT_EQ(backward, (std::vector<CCObject*> {c, b, a}));
    CCArray* none = nullptr;
    // A null array must skip the body.
    CCARRAY_FOREACH(none, object)
    {
        ADD_FAILURE();
    }
}

}  // namespace
