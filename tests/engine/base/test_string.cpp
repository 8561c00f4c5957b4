/*
 * Checks the engine's string, integer and set objects by their values and their reference counts.
 * Every test runs between a pool pushed by the fixture and a purge of the whole pool stack, so
 * objects from the create functions are not released by hand. Objects from new, copy and copySet
 * belong to the test, which must release them itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCInteger.h"
#include "engine/base/CCSet.h"
#include "engine/base/CCString.h"
#include "object_probe.h"

using namespace engine;

namespace {

class StringTest : public ::testing::Test {
protected:
    void SetUp() override { CCAutoreleasePoolStack::sharedPoolStack()->pushPool(); }
    void TearDown() override { CCAutoreleasePoolStack::purgeSharedPoolStack(); }
};

TEST_F(StringTest, NumericConversions)
{
    struct Case {
        const char* text;
        int i;
        unsigned int u;
        double d;
    } cases[] = {
        {"", 0, 0u, 0.0},
        {"12abc", 12, 12u, 12.0},
        {"1.5", 1, 1u, 1.5},
        {"  -7", -7, static_cast<unsigned int>(-7), -7.0},
        {"abc", 0, 0u, 0.0},
        {"2e3", 2, 2u, 2000.0},
    };
    // Conversion reads as much of the text as forms a number: "2e3" is 2 as an integer, which
    // stops at the e, but 2000 as a double. A negative number read as unsigned wraps round, so -7
    // becomes the largest unsigned value less 6.
    for (const Case& c : cases) {
        CCString* s = CCString::create(c.text);
        EXPECT_EQ(s->intValue(), c.i) << c.text;
        EXPECT_EQ(s->uintValue(), c.u) << c.text;
        EXPECT_DOUBLE_EQ(s->doubleValue(), c.d) << c.text;
        EXPECT_FLOAT_EQ(s->floatValue(), static_cast<float>(c.d)) << c.text;
    }
}

TEST_F(StringTest, BoolValue)
{
    // The comparison is with exact text, not by number or by meaning: "0" is false but "00" is
    // true, and "False" with a capital is true.
    struct Case {
        const char* text;
        bool value;
    } cases[] = {{"", false}, {"0", false}, {"false", false}, {"False", true}, {"no", true}, {"00", true},
        {"1", true}, {"true", true}};
    for (const Case& c : cases)
        EXPECT_EQ(CCString::create(c.text)->boolValue(), c.value) << '"' << c.text << '"';
}

TEST_F(StringTest, Formatting)
{
    CCString* s = CCString::createFormatted("%s=%d (%.2f) %%", "gold", -42, 2.5);
    EXPECT_EQ(s->getString(), "gold=-42 (2.50) %");
    EXPECT_TRUE(s->isManaged());

    // Output longer than the 100 KB buffer is cut to fit with its terminating zero.
    std::string big(200000, 'x');
    CCString* cut = CCString::createFormatted("%s", big.c_str());
    // 100 * 1024 bytes less one for the terminating zero gives 102399.
    EXPECT_EQ(cut->length(), 102399u);

    CCString* reused = CCString::create("old");
    EXPECT_TRUE(reused->initWithFormat("%03d", 7));
    EXPECT_EQ(reused->getString(), "007");
}

TEST_F(StringTest, CreateWithDataStopsAtTheFirstZero)
{
    const unsigned char bytes[] = {'a', 'b', 0, 'c'};
    CCString* s = CCString::createWithData(bytes, sizeof(bytes));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getString(), "ab");
    // Four bytes went in, but the length counts only those before the zero.
    EXPECT_EQ(s->length(), 2u);

    // No terminating zero in the data: exactly `length` bytes are read.
    const unsigned char unterminated[] = {'x', 'y', 'z'};
    EXPECT_EQ(CCString::createWithData(unterminated, 2)->getString(), "xy");
    EXPECT_EQ(CCString::createWithData(nullptr, 3), nullptr);
}

TEST_F(StringTest, EqualityCompareAndCopy)
{
    CCString* a = CCString::create("same");
    CCString* b = CCString::create("same");
    EXPECT_TRUE(a->isEqual(b));
    EXPECT_FALSE(a->isEqual(CCString::create("other")));
    EXPECT_FALSE(a->isEqual(CCInteger::create(1)));
    EXPECT_FALSE(a->isEqual(nullptr));

    EXPECT_EQ(a->compare("same"), 0);
    EXPECT_LT(a->compare("samf"), 0);
    EXPECT_GT(a->compare("sam"), 0);

    CCString* copy = static_cast<CCString*>(a->copy());
    EXPECT_NE(copy, a);
    EXPECT_EQ(copy->getString(), "same");
    // A copy starts with one reference, owned by the caller, and is in no pool, hence the release
    // below.
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_FALSE(copy->isManaged());
    copy->release();
}

TEST_F(StringTest, IntegerBoxesItsValue)
{
    CCInteger* i = CCInteger::create(-5);
    EXPECT_EQ(i->getValue(), -5);
    EXPECT_TRUE(i->isManaged());
    EXPECT_EQ(i->copy(), nullptr);
}

TEST_F(StringTest, SetHoldsOneReferencePerMember)
{
    Probe* a = new Probe(1);
    Probe* b = new Probe(2);
    CCSet* set = new CCSet();
    set->addObject(a);
    set->addObject(a);
    EXPECT_EQ(set->count(), 1);
    // One reference from new and one from the set; the second add took none.
    EXPECT_EQ(a->retainCount(), 2u);

    set->removeObject(b);  // not a member: nothing changes
    EXPECT_EQ(set->count(), 1);
    EXPECT_EQ(b->retainCount(), 1u);

    set->removeObject(a);
    EXPECT_EQ(set->count(), 0);
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(set->anyObject(), nullptr);

    set->addObject(a);
    set->addObject(b);
    CCSet* copy = set->copySet();
    // One reference each from new, the set and its copy.
    EXPECT_EQ(a->retainCount(), 3u);
    EXPECT_TRUE(copy->containsObject(b));
    copy->release();
    set->release();
    EXPECT_EQ(a->retainCount(), 1u);
    EXPECT_EQ(b->retainCount(), 1u);
    a->release();
    b->release();
}

TEST_F(StringTest, SetIteratesInIncreasingPointerOrder)
{
    CCSet* set = new CCSet();
    std::vector<Probe*> members;
    for (int i = 0; i < 8; ++i) {
        members.push_back(new Probe(i));
        set->addObject(members.back());
        // Leaves the set as sole owner, so the pointers in members and walked stay valid only
        // until the set is released at the end.
        members.back()->release();
    }
    std::vector<CCObject*> walked(set->begin(), set->end());
    ASSERT_EQ(walked.size(), members.size());
    for (size_t i = 1; i < walked.size(); ++i)
        EXPECT_LT(walked[i - 1], walked[i]);
    EXPECT_EQ(set->anyObject(), walked.front());
    set->release();
}

}  // namespace
