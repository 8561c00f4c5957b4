/*
 * Covers the lifetime rules of CCObject and its surroundings: ids, reference counts, autorelease
 * pools, script ids, and the registry that owns the script engine. Destruction is observed through
 * an int that a dying Probe increments, so a test can state how many objects have died at each
 * step. The pool stack and the registry are shared by the whole process, so the fixture purges
 * them, and objects left in a pool go with that purge.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCGeometry.h"
#include "engine/base/CCScriptSupport.h"
#include "engine/base/CCString.h"
#include "object_probe.h"

using namespace engine;

namespace {

class ObjectTest : public ::testing::Test {
protected:
    // Purged before a test as well, because tests outside this fixture may leave pools behind and
    // AutoreleaseWithoutPoolCreatesOne must start without one.
    void SetUp() override { CCAutoreleasePoolStack::purgeSharedPoolStack(); }
    void TearDown() override
    {
        // Pools go before the registry, so objects that die in this purge can still reach an
        // installed engine.
        CCAutoreleasePoolStack::purgeSharedPoolStack();
        CCScriptEngineRegistry::purgeSharedRegistry();
    }

    CCAutoreleasePoolStack* pools() { return CCAutoreleasePoolStack::sharedPoolStack(); }
};

TEST_F(ObjectTest, IdsAreConsecutiveAndNeverReused)
{
    CCObject* a = new CCObject();
    const unsigned int firstId = a->m_uID;
    a->release();
    CCObject* b = new CCObject();
    CCObject* c = new CCObject();
    EXPECT_GT(firstId, 0u);
    // Holds as long as no other CCObject is made in between: with firstId 10 the next two are 11
    // and 12, although 10 is free again.
    EXPECT_EQ(b->m_uID, firstId + 1);
    EXPECT_EQ(c->m_uID, firstId + 2);
    b->release();
    c->release();
}

TEST_F(ObjectTest, RetainReleaseDestroysAtZero)
{
    int deaths = 0;
    Probe* p = new Probe(0, &deaths);
    EXPECT_TRUE(p->isSingleReference());
    p->retain();
    EXPECT_EQ(p->retainCount(), 2u);
    EXPECT_FALSE(p->isSingleReference());
    p->release();
    EXPECT_EQ(deaths, 0);
    p->release();
    EXPECT_EQ(deaths, 1);
}

// The count, the pool flag and the script id's presence share one word; the
// script id itself sits in a table of its own.
TEST_F(ObjectTest, CountPoolFlagAndScriptIdKeepApart)
{
    pools()->pushPool();
    CCObject* a = new CCObject();
    CCObject* b = new CCObject();
    a->setLuaID(41);
    b->setLuaID(-7);
    for (int i = 0; i < 5; ++i)
        a->retain();
    // Autorelease only promises a later release: the count stays at 1 + 5 = 6 and the pool flag is
    // set.
    a->autorelease();
    EXPECT_EQ(a->retainCount(), 6u);
    EXPECT_TRUE(a->isManaged());
    EXPECT_EQ(a->getLuaID(), 41);
    EXPECT_EQ(b->getLuaID(), -7);
    EXPECT_FALSE(b->isManaged());

    // The pop carries out that one release, taking the count from 6 to 5, and clears the pool
    // flag. The script id must come through both changes.
    pools()->popPool();
    EXPECT_EQ(a->retainCount(), 5u);
    EXPECT_FALSE(a->isManaged());
    EXPECT_EQ(a->getLuaID(), 41);

    a->setLuaID(0);
    EXPECT_EQ(a->getLuaID(), 0);
    EXPECT_EQ(b->getLuaID(), -7);
    EXPECT_EQ(a->retainCount(), 5u);
    for (int i = 0; i < 5; ++i)
        a->release();
    // b dies with its script id still set. Its table entry has to go with it, or an object created
    // later at the same address could inherit -7.
    b->release();

    // A new object starts without one, wherever the allocator puts it.
    CCObject* c = new CCObject();
    EXPECT_EQ(c->getLuaID(), 0);
    c->release();
}

// A copy is a new object: it has no script id; assignment keeps the target's.
TEST_F(ObjectTest, ScriptIdStaysWithItsObject)
{
    CCPoint a(1, 2);
    a.setLuaID(9);
    const CCPoint copy(a);
    CCPoint target(5, 6);
    target = a;
    EXPECT_EQ(copy.getLuaID(), 0);
    EXPECT_EQ(target.getLuaID(), 0);
    EXPECT_EQ(a.getLuaID(), 9);
    CCObject* heapCopy = a.copy();
    EXPECT_EQ(heapCopy->getLuaID(), 0);
    heapCopy->release();
}

TEST_F(ObjectTest, PopPoolDestroysUnretainedAndKeepsRetained)
{
    int deaths = 0;
    pools()->pushPool();
    Probe* loose = new Probe(1, &deaths);
    Probe* kept = new Probe(2, &deaths);
    EXPECT_EQ(loose->autorelease(), loose);
    kept->autorelease();
    EXPECT_EQ(loose->retainCount(), 1u);
    EXPECT_TRUE(loose->isManaged());
    // kept now has two references, one of which the pop takes. loose has only the one that the
    // pool will release.
    kept->retain();

    pools()->popPool();

    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(kept->retainCount(), 1u);
    EXPECT_FALSE(kept->isManaged());
    kept->release();
    EXPECT_EQ(deaths, 2);
}

TEST_F(ObjectTest, ObjectAutoreleasedTwiceIsReleasedTwice)
{
    int deaths = 0;
    Probe* p = new Probe(0, &deaths);
    p->retain();
    p->autorelease();
    // The pool lists the object once per call and releases it once per entry, here from 2 to 0.
    // Without the retain above, the second release would hit a destroyed object.
    p->autorelease();
    EXPECT_EQ(pools()->getCurrentPool()->objectCount(), 2u);
    pools()->popPool();
    EXPECT_EQ(deaths, 1);
}

TEST_F(ObjectTest, AutoreleaseWithoutPoolCreatesOne)
{
    EXPECT_EQ(pools()->getCurrentPool(), nullptr);
    pools()->popPool();  // nothing to pop: no effect
    CCObject* o = (new CCObject())->autorelease();
    ASSERT_NE(pools()->getCurrentPool(), nullptr);
    EXPECT_EQ(pools()->poolCount(), 1u);
    EXPECT_TRUE(o->isManaged());
}

TEST_F(ObjectTest, PopPoolRemovesOnlyTheTopPoolAndKeepsTheLastOne)
{
    int deaths = 0;
    pools()->pushPool();
    // Remembered to show that the last pool stays the same object and is not replaced by a new
    // one.
    CCAutoreleasePool* bottom = pools()->getCurrentPool();
    (new Probe(1, &deaths))->autorelease();
    pools()->pushPool();
    (new Probe(2, &deaths))->autorelease();
    pools()->pushPool();
    (new Probe(3, &deaths))->autorelease();
    ASSERT_EQ(pools()->poolCount(), 3u);

    // Each pool holds one probe, so the death count tells how many pools have been drained.
    pools()->popPool();
    EXPECT_EQ(deaths, 1);
    EXPECT_EQ(pools()->poolCount(), 2u);

    pools()->popPool();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(pools()->getCurrentPool(), bottom);

    // With one pool left, a pop drains it but leaves it on the stack, so the depth stays at 1.
    pools()->popPool();
    EXPECT_EQ(deaths, 3);
    EXPECT_EQ(pools()->poolCount(), 1u);
    EXPECT_EQ(pools()->getCurrentPool(), bottom);

    // The last pool keeps working after its drain.
    (new Probe(4, &deaths))->autorelease();
    pools()->popPool();
    EXPECT_EQ(deaths, 4);
}

TEST_F(ObjectTest, DeletingAManagedObjectTakesItOutOfThePool)
{
    int deaths = 0;
    pools()->pushPool();
    Probe* p = new Probe(0, &deaths);
    p->autorelease();
    (new Probe(1, &deaths))->autorelease();
    // Deletes past the reference count, so the destructor itself has to take the object out of its
    // pool. Of the two entries, one remains.
    delete p;
    EXPECT_EQ(pools()->getCurrentPool()->objectCount(), 1u);
    pools()->popPool();  // must not touch the deleted object
    EXPECT_EQ(deaths, 2);
}

// Autoreleases a new probe from its destructor.
class Spawner : public CCObject {
public:
    explicit Spawner(int* deaths) : deaths(deaths) { }
    ~Spawner() override
    {
        ++*deaths;
        (new Probe(0, deaths))->autorelease();
    }
    int* deaths;
};

TEST_F(ObjectTest, ObjectAutoreleasedDuringDrainIsReleasedInTheSameDrain)
{
    int deaths = 0;
    pools()->pushPool();
    (new Spawner(&deaths))->autorelease();
    // The pool grows while it is being drained. The Spawner's death counts 1, and its destructor
    // adds a probe that must also be released before the pop returns, giving 2. A drain over a
    // fixed list of entries would leave that probe behind.
    pools()->popPool();
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(pools()->getCurrentPool()->objectCount(), 0u);
}

TEST_F(ObjectTest, PurgeDrainsEveryPool)
{
    int deaths = 0;
    pools()->pushPool();
    (new Probe(0, &deaths))->autorelease();
    pools()->pushPool();
    (new Probe(1, &deaths))->autorelease();
    CCAutoreleasePoolStack::purgeSharedPoolStack();
    EXPECT_EQ(deaths, 2);
    // Unlike a pop, which keeps the last pool, the purge leaves none, so the stack starts over
    // empty.
    EXPECT_EQ(pools()->getCurrentPool(), nullptr);
}

TEST_F(ObjectTest, CopyAndEqualityDefaults)
{
    CCObject* a = new CCObject();
    CCObject* b = new CCObject();
    // The base class cannot copy itself and returns null, so callers must check unless the type is
    // known to override copy(). Default equality is identity.
    EXPECT_EQ(a->copy(), nullptr);
    EXPECT_TRUE(a->isEqual(a));
    EXPECT_FALSE(a->isEqual(b));
    a->release();
    b->release();
}

// A script engine fake that records what the engine asks of it.
class RecordingEngine : public CCScriptEngineProtocol {
public:
    RecordingEngine(int kind, bool* destroyed = nullptr) : kind(kind), destroyed(destroyed) { }
    ~RecordingEngine() override
    {
        if (destroyed)
            *destroyed = true;
    }
    int getEngineKind() override { return kind; }
    // The object is being destroyed when this is called, so the pointer is kept for comparison
    // only and must not be followed later.
    void releaseScriptObject(CCObject* object) override { releasedObjects.push_back(object); }
    void releaseScriptHandler(int handler) override { releasedHandlers.push_back(handler); }

    int kind;
    // Optional flag owned by the test. It has to outlive the engine, whose destructor sets it.
    bool* destroyed;
    std::vector<CCObject*> releasedObjects;
    std::vector<int> releasedHandlers;
};

TEST_F(ObjectTest, DestructionNotifiesTheScriptEngineOnlyForScriptObjects)
{
    struct Case {
        int kind;
        int luaId;
        bool notified;
    } cases[] = {{1, 0, false}, {1, 5, true}, {2, 0, true}};
    for (const Case& c : cases) {
        // Each case gets its own engine, so releasedObjects holds the notifications of that case
        // alone.
        RecordingEngine* engine = new RecordingEngine(c.kind);
        CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(engine);
        CCObject* o = new CCObject();
        o->setLuaID(c.luaId);
        o->release();
        EXPECT_EQ(engine->releasedObjects.size() == 1 && engine->releasedObjects[0] == o, c.notified)
            << "kind " << c.kind << " lua id " << c.luaId;
        CCScriptEngineRegistry::purgeSharedRegistry();
    }
}

TEST_F(ObjectTest, RegistryOwnsItsEngine)
{
    EXPECT_EQ(CCScriptEngineRegistry::sharedRegistry()->getScriptEngine(), nullptr);
    // Kind 0 stands for no installed engine.
    EXPECT_EQ(CCScriptEngineRegistry::sharedRegistry()->getEngineKind(), 0);

    bool firstDestroyed = false;
    bool secondDestroyed = false;
    CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(new RecordingEngine(1, &firstDestroyed));
    EXPECT_EQ(CCScriptEngineRegistry::sharedRegistry()->getEngineKind(), 1);
    RecordingEngine* second = new RecordingEngine(2, &secondDestroyed);
    CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(second);
    // Installing a second engine destroys the first at once, without waiting for the purge.
    EXPECT_TRUE(firstDestroyed);
    EXPECT_EQ(CCScriptEngineRegistry::sharedRegistry()->getScriptEngine(), second);

    CCScriptEngineRegistry::purgeSharedRegistry();
    EXPECT_TRUE(secondDestroyed);
    // Asking again after the purge gives an empty registry, not the old one with a dangling
    // engine.
    EXPECT_EQ(CCScriptEngineRegistry::sharedRegistry()->getScriptEngine(), nullptr);
}

TEST_F(ObjectTest, HandlerEntriesTakeConsecutiveIdsAndFreeTheirHandler)
{
    RecordingEngine* engine = new RecordingEngine(1);
    CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(engine);
    pools()->pushPool();
    CCTouchScriptHandlerEntry* first = CCTouchScriptHandlerEntry::create(7, true, -128, false);
    CCTouchScriptHandlerEntry* second = CCTouchScriptHandlerEntry::create(8, false, 0, true);
    // Entry ids come from a running counter, so nothing else may create an entry between the two
    // calls.
    EXPECT_EQ(second->getEntryId(), first->getEntryId() + 1);
    EXPECT_TRUE(first->isMultiTouches());
    EXPECT_EQ(first->getPriority(), -128);
    EXPECT_TRUE(second->getSwallowsTouches());
    // The entries belong to the pool, so the pop destroys them, and each then hands its handler
    // back to the engine, which must still be installed.
    pools()->popPool();
    // 8 comes before 7 because the pool releases its newest object first.
    EXPECT_EQ(engine->releasedHandlers, (std::vector<int> {8, 7}));
}

}  // namespace
