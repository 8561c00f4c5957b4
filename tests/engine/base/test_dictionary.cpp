/*
 * Exercises CCDictionary through its public calls: insertion order, string and integer keys,
 * removal, copying, and who holds references to the values. The fixture owns the first reference
 * of each object made by probe(), so a retainCount of 1 on such an object means that no dictionary
 * holds it any more. Order checks go through stringKeys, which turns the key array into a vector
 * that gtest can compare and print.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/base/CCArray.h"
#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCDictionary.h"
#include "engine/base/CCInteger.h"
#include "engine/base/CCString.h"
#include "object_probe.h"

using namespace engine;

namespace {

class DictionaryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        CCAutoreleasePoolStack::sharedPoolStack()->pushPool();
        // Nothing here releases dict by hand; it is left to the pool stack, which TearDown purges.
        dict = CCDictionary::create();
    }
    void TearDown() override
    {
        // Only the fixture's references are given up here. A probe still stored in dict lives on
        // until the purge below takes the dictionary and its last reference.
        for (Probe* p : probes)
            p->release();
        CCAutoreleasePoolStack::purgeSharedPoolStack();
    }

    Probe* probe()
    {
        // The id is the vector's size before the push, so the first probe gets 0 and the second 1.
        // Callers must not release the result, since TearDown does.
        probes.push_back(new Probe(static_cast<int>(probes.size())));
        return probes.back();
    }

    // String keys in the order the dictionary walks them.
    std::vector<std::string> stringKeys(CCDictionary* d)
    {
        std::vector<std::string> keys;
        CCArray* all = d->allKeys();
        // allKeys() gives null for an empty dictionary; the test on all turns that into an empty
        // vector.
        for (unsigned int i = 0; all && i < all->count(); ++i)
            keys.push_back(static_cast<CCString*>(all->objectAtIndex(i))->getString());
        return keys;
    }

    CCDictionary* dict = nullptr;
    std::vector<Probe*> probes;
};

TEST_F(DictionaryTest, EmptyDictionary)
{
    EXPECT_EQ(dict->count(), 0u);
    EXPECT_EQ(dict->objectForKey("a"), nullptr);
    EXPECT_EQ(dict->objectForKey(3), nullptr);
    EXPECT_EQ(dict->allKeys(), nullptr);
    // Null here goes with the dictionary being empty. Once it has entries, an object without a
    // match gives an empty array instead, as AllKeysForObject checks.
    EXPECT_EQ(dict->allKeysForObject(probe()), nullptr);
    // A missing key gives an empty string object rather than null, so callers can chain length()
    // or intValue() without a check.
    const CCString* value = dict->valueForKey("a");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value->length(), 0u);
    dict->removeObjectForKey("a");  // never set: nothing happens
    EXPECT_EQ(dict->count(), 0u);
}

TEST_F(DictionaryTest, SettingTheSameObjectTwiceKeepsOneReference)
{
    Probe* a = probe();
    dict->setObject(a, "k");
    dict->setObject(a, "k");
    EXPECT_EQ(dict->count(), 1u);
    // One reference is the fixture's and one the dictionary's. A second set that retained without
    // releasing would leave 3.
    EXPECT_EQ(a->retainCount(), 2u);
    EXPECT_EQ(dict->objectForKey("k"), a);
}

TEST_F(DictionaryTest, ReplacingMovesTheKeyToTheEndAndReleasesTheOldObject)
{
    Probe *a = probe(), *b = probe(), *c = probe();
    dict->setObject(a, "x");
    dict->setObject(b, "y");
    dict->setObject(c, "x");
    // "x" was inserted first, but replacing its value drops the entry and appends a new one, so
    // the walk gives y, then x.
    EXPECT_EQ(stringKeys(dict), (std::vector<std::string> {"y", "x"}));
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(dict->objectForKey("x"), c);
}

TEST_F(DictionaryTest, ReplacingWithAnObjectOwnedOnlyByTheOldOneIsSafe)
{
    // The old value holds the only other reference to the new value.
    CCArray* holder = new CCArray();
    // Created directly and not with probe(), because a reference held by the fixture would keep
    // inner alive and hide a release made in the wrong order.
    Probe* inner = new Probe(1);
    holder->addObject(inner);
    inner->release();
    dict->setObject(holder, "k");
    holder->release();
    // Storing inner evicts holder, whose destruction drops its reference to inner. The dictionary
    // has to retain the new value before it releases the old one, or inner would die while being
    // stored. The final count of 1 is the dictionary's own.
    dict->setObject(inner, "k");
    EXPECT_EQ(dict->objectForKey("k"), inner);
    EXPECT_EQ(inner->retainCount(), 1u);
}

TEST_F(DictionaryTest, InsertionOrderSurvivesTableGrowth)
{
    std::vector<std::string> expected;
    for (int i = 0; i < 300; ++i) {
        // 7919 and 1000 share no factor, so the 300 keys are distinct and arrive out of numeric
        // order: key0, key919, key838 and so on. A walk in sorted or hash order would not match.
        expected.push_back("key" + std::to_string((i * 7919) % 1000));
        dict->setObject(probe(), expected.back());
    }
    EXPECT_EQ(stringKeys(dict), expected);

    std::vector<std::string> walked;
    CCDictionaryEntry* entry = nullptr;
    CCDICT_FOREACH(dict, entry)
    {
        walked.push_back(entry->getStrKey());
    }
    EXPECT_EQ(walked, expected);

    // Removes the entries at even positions; the 150 others must keep their relative order.
    for (size_t i = 0; i < expected.size(); i += 2)
        dict->removeObjectForKey(expected[i]);
    std::vector<std::string> odd;
    for (size_t i = 1; i < expected.size(); i += 2)
        odd.push_back(expected[i]);
    EXPECT_EQ(stringKeys(dict), odd);
}

TEST_F(DictionaryTest, IntegerKeysKeepOrderAndFullWidth)
{
    Probe *a = probe(), *b = probe(), *c = probe();
    dict->setObject(a, 5);
    dict->setObject(b, -1);
    // The low 32 bits of this key equal 5, so a key cut to 32 bits would collide with the first
    // entry and the count would stay at 2. The value needs a 64-bit intptr_t.
    const intptr_t wide = static_cast<intptr_t>((static_cast<uint64_t>(1) << 40) + 5);
    dict->setObject(c, wide);
    EXPECT_EQ(dict->count(), 3u);
    EXPECT_EQ(dict->objectForKey(5), a);
    EXPECT_EQ(dict->objectForKey(wide), c);

    CCArray* keys = dict->allKeys();
    ASSERT_EQ(keys->count(), 3u);
    EXPECT_EQ(static_cast<CCInteger*>(keys->objectAtIndex(0))->getValue(), 5);
    EXPECT_EQ(static_cast<CCInteger*>(keys->objectAtIndex(1))->getValue(), -1);

    // A pointer serves as a key.
    dict->setObject(a, reinterpret_cast<intptr_t>(b));
    EXPECT_EQ(dict->objectForKey(reinterpret_cast<intptr_t>(b)), a);
}

TEST_F(DictionaryTest, LongStringKeysAreStoredWhole)
{
    // Both keys are 300 characters long and differ only in the first 44. Storage that kept just
    // the last 256 characters would merge them, and the lookup of tail alone would then find
    // something.
    const std::string tail(256, 't');
    const std::string first = std::string(44, 'a') + tail;
    const std::string second = std::string(44, 'b') + tail;
    Probe *a = probe(), *b = probe();
    dict->setObject(a, first);
    dict->setObject(b, second);
    EXPECT_EQ(dict->count(), 2u);
    EXPECT_EQ(dict->objectForKey(first), a);
    EXPECT_EQ(dict->objectForKey(second), b);
    EXPECT_EQ(dict->objectForKey(tail), nullptr);
    EXPECT_EQ(stringKeys(dict), (std::vector<std::string> {first, second}));
    dict->removeObjectForKey(first);
    EXPECT_EQ(dict->objectForKey(first), nullptr);
    EXPECT_EQ(a->retainCount(), 1u);
}

TEST_F(DictionaryTest, KeysOfTheOtherKindAreRefusedAndNotFound)
{
    Probe *a = probe(), *b = probe();
    dict->setObject(a, "12345678");
    dict->setObject(b, 1);
    EXPECT_EQ(dict->count(), 1u);
    // A refused set must not retain its object either, or b would leak.
    EXPECT_EQ(b->retainCount(), 1u);
    // In little-endian memory this integer has the same eight bytes as the stored string key, so a
    // lookup that compared raw bytes without the kind of key would find a.
    EXPECT_EQ(dict->objectForKey(static_cast<intptr_t>(0x3837363534333231LL)), nullptr);

    // An emptied dictionary may take the other kind.
    dict->removeAllObjects();
    dict->setObject(b, 1);
    EXPECT_EQ(dict->objectForKey(1), b);
}

TEST_F(DictionaryTest, RemovingKeys)
{
    Probe *a = probe(), *b = probe(), *c = probe();
    dict->setObject(a, "a");
    dict->setObject(b, "b");
    dict->setObject(c, "c");
    dict->removeObjectForKey("absent");
    EXPECT_EQ(dict->count(), 3u);

    CCArray* keys = CCArray::create();
    keys->addObject(CCString::create("c"));
    // The keys are listed in another order than they were inserted, and "b" between them must
    // stay.
    keys->addObject(CCString::create("a"));
    dict->removeObjectsForKeys(keys);
    EXPECT_EQ(stringKeys(dict), (std::vector<std::string> {"b"}));
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(c->retainCount(), 1u);

    dict->removeObjectForKey("b");
    EXPECT_EQ(dict->count(), 0u);
    EXPECT_EQ(dict->allKeys(), nullptr);
    // Taking out the last key must leave a dictionary that can be filled again.
    dict->setObject(a, "again");
    EXPECT_EQ(dict->objectForKey("again"), a);
}

TEST_F(DictionaryTest, AllKeysForObject)
{
    Probe *a = probe(), *b = probe();
    dict->setObject(a, "one");
    dict->setObject(b, "two");
    dict->setObject(a, "three");
    CCArray* none = dict->allKeysForObject(probe());
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none->count(), 0u);

    CCArray* keys = dict->allKeysForObject(a);
    ASSERT_EQ(keys->count(), 2u);
    EXPECT_EQ(static_cast<CCString*>(keys->objectAtIndex(0))->getString(), "one");
    EXPECT_EQ(static_cast<CCString*>(keys->objectAtIndex(1))->getString(), "three");
}

TEST_F(DictionaryTest, ValueForKeyGivesStringsOnly)
{
    dict->setObject(CCString::create("12"), "text");
    dict->setObject(probe(), "probe");
    EXPECT_EQ(dict->valueForKey("text")->intValue(), 12);
    // A value that is not a string is treated like a missing key and gives an empty string.
    EXPECT_EQ(dict->valueForKey("probe")->length(), 0u);
    EXPECT_EQ(dict->valueForKey("missing")->length(), 0u);
}

TEST_F(DictionaryTest, CopyIsDeepAndKeepsOrder)
{
    Probe *a = probe(), *b = probe();
    dict->setObject(b, "b");
    dict->setObject(a, "a");
    CCDictionary* copy = CCDictionary::createWithDictionary(dict);
    EXPECT_EQ(stringKeys(copy), (std::vector<std::string> {"b", "a"}));
    CCObject* copiedA = copy->objectForKey("a");
    ASSERT_NE(copiedA, nullptr);
    EXPECT_NE(copiedA, a);
    EXPECT_TRUE(copiedA->isEqual(a));
    // The copied value belongs to the new dictionary alone: the reference that came with making
    // the copy has been given up.
    EXPECT_EQ(copiedA->retainCount(), 1u);

    CCDictionary* ints = CCDictionary::create();
    ints->setObject(a, 9);
    // copy() hands its reference to the caller, hence the release below, whereas the result of
    // createWithDictionary is not released here.
    CCDictionary* intCopy = static_cast<CCDictionary*>(ints->copy());
    ASSERT_NE(intCopy->objectForKey(9), nullptr);
    EXPECT_TRUE(intCopy->objectForKey(9)->isEqual(a));
    intCopy->release();

    CCDictionary* emptyCopy = static_cast<CCDictionary*>(CCDictionary::create()->copy());
    EXPECT_EQ(emptyCopy->count(), 0u);
    emptyCopy->release();
}

TEST_F(DictionaryTest, DestructionReleasesEveryValue)
{
    Probe *a = probe(), *b = probe();
    CCDictionary* owned = new CCDictionary();
    owned->setObject(a, 1);
    owned->setObject(b, 2);
    owned->setObject(a, 3);
    // One reference from the fixture and one for each of the keys 1 and 3. Destruction has to
    // release once per entry, not once per distinct object.
    EXPECT_EQ(a->retainCount(), 3u);
    owned->release();
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(b->retainCount(), 1u);
}

}  // namespace
