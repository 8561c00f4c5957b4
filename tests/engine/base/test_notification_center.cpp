/*
 * Tests how the notification center registers observers, filters them by name and sender, and
 * calls them in registration order, including when a handler changes the center in the middle of a
 * post. Listeners append a Call to a shared log, and post() returns that log for a single
 * notification, so an expectation is the complete ordered list of calls. Script observers are
 * covered by a fake engine that writes down each dispatch and each handler release as text.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/base/CCAutoreleasePool.h"
#include "engine/base/CCNotificationCenter.h"
#include "engine/base/CCScriptSupport.h"

using namespace engine;

namespace {

struct Call {
    std::string who;
    CCObject* argument;
    // Arguments are compared by address, which tells the posted sender, an observer's filter
    // object and null apart.
    bool operator==(const Call& o) const { return who == o.who && argument == o.argument; }
};

// Lets gtest print a Call when an expectation fails; without it the output would be raw bytes.
std::ostream& operator<<(std::ostream& os, const Call& c)
{
    return os << c.who << "(" << static_cast<const void*>(c.argument) << ")";
}

class Listener : public CCObject {
public:
    // Only the pointer to the log is kept, so the log has to outlive the listener.
    Listener(std::vector<Call>* log, std::string name) : m_log(log), m_name(std::move(name)) { }
    void onEvent(CCObject* argument) { m_log->push_back({m_name, argument}); }
    void onOther(CCObject* argument) { m_log->push_back({m_name + ".other", argument}); }

protected:
    std::vector<Call>* m_log;
    std::string m_name;
};

const CCNotificationHandler kOnEvent = CC_NOTIFICATION_HANDLER(Listener::onEvent);
const CCNotificationHandler kOnOther = CC_NOTIFICATION_HANDLER(Listener::onOther);

class NotificationCenterTest : public testing::Test {
protected:
    void SetUp() override { center = new CCNotificationCenter(); }
    void TearDown() override
    {
        center->release();
        CCAutoreleasePoolStack::sharedPoolStack()->popPool();
        CCAutoreleasePoolStack::purgeSharedPoolStack();
    }

    std::vector<Call> post(const char* name, CCObject* sender)
    {
        // Cleared first, so the returned copy holds the calls of this post alone.
        log.clear();
        center->postNotification(name, sender);
        return log;
    }

    CCNotificationCenter* center = nullptr;
    std::vector<Call> log;
};

}  // namespace

TEST_F(NotificationCenterTest, OrderAndSenderFilter)
{
    CCObject a, b, c;
    Listener any(&log, "any"), onlyA(&log, "onlyA"), onlyB(&log, "onlyB"), elsewhere(&log, "elsewhere");
    // The expected lists below rely on this order. "elsewhere" is registered between the others to
    // show that an observer of a different name is skipped without ending the walk.
    center->registerObserver(&any, kOnEvent, "ev", nullptr);
    center->registerObserver(&onlyA, kOnEvent, "ev", &a);
    center->registerObserver(&elsewhere, kOnEvent, "other", nullptr);
    center->registerObserver(&onlyB, kOnEvent, "ev", &b);

    const struct {
        const char* name;
        CCObject* sender;
        std::vector<Call> want;
    } cases[] = {
        {"ev", &a, {{"any", &a}, {"onlyA", &a}}},
        // No sender: filtered observers receive their own filter object.
        {"ev", nullptr, {{"any", nullptr}, {"onlyA", &a}, {"onlyB", &b}}},
        {"ev", &c, {{"any", &c}}},
        {"other", &b, {{"elsewhere", &b}}},
        {"nobody", nullptr, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(post(k.name, k.sender), k.want);
    }
    log.clear();
    // Leaving out the sender acts like passing null, so all three observers of "ev" are called.
    center->postNotification("ev");
    EXPECT_EQ(log.size(), 3u);
}

TEST_F(NotificationCenterTest, RegistrationIsPerTargetAndName)
{
    CCObject a;
    Listener one(&log, "one"), two(&log, "two");
    center->registerObserver(&one, kOnEvent, "ev", nullptr);
    // A second registration of the same target and name is ignored, whatever
    // its handler or filter.
    center->registerObserver(&one, kOnOther, "ev", &a);
    // The same target under another name is a separate registration, so this one does take effect,
    // with its own handler.
    center->registerObserver(&one, kOnOther, "second", nullptr);
    center->registerObserver(&two, kOnEvent, "ev", nullptr);
    EXPECT_TRUE(center->isObserverRegistered(&one, "ev"));
    EXPECT_TRUE(center->isObserverRegistered(&one, "second"));
    EXPECT_FALSE(center->isObserverRegistered(&two, "second"));
    EXPECT_FALSE(center->isObserverRegistered(&one, nullptr));

    // Had the second registration replaced the first, the first entry would read "one.other".
    EXPECT_EQ(post("ev", &a), (std::vector<Call> {{"one", &a}, {"two", &a}}));

    center->unregisterObserver(&two, "second");  // not registered: no change
    center->unregisterObserver(&one, "missing");
    EXPECT_EQ(post("ev", nullptr), (std::vector<Call> {{"one", nullptr}, {"two", nullptr}}));

    center->unregisterObserver(&one, "ev");
    EXPECT_FALSE(center->isObserverRegistered(&one, "ev"));
    EXPECT_EQ(post("ev", nullptr), (std::vector<Call> {{"two", nullptr}}));
    EXPECT_EQ(post("second", nullptr), (std::vector<Call> {{"one.other", nullptr}}));

    // Unregistered, it can register again, now last in order.
    center->registerObserver(&one, kOnEvent, "ev", nullptr);
    EXPECT_EQ(post("ev", nullptr), (std::vector<Call> {{"two", nullptr}, {"one", nullptr}}));
}

namespace {

// A listener whose handler changes the center while a post is running.
class Meddler : public Listener {
public:
    using Listener::Listener;

    void onEvent(CCObject* argument)
    {
        // Logs before acting, so the call is on record even if the action removes this listener or
        // purges the center.
        Listener::onEvent(argument);
        // Calling an empty std::function throws, so a Meddler without an action simply behaves as
        // a Listener.
        if (action) {
            action();
        }
    }

    std::function<void()> action;
};

// Meddler::onEvent hides the one in Listener, which is not declared virtual. Registering with
// kOnEvent would therefore call the base handler and skip the action.
const CCNotificationHandler kMeddle = CC_NOTIFICATION_HANDLER(Meddler::onEvent);

// Leaves the center when destroyed, as well-behaved observers do.
class SelfRemoving : public Listener {
public:
    SelfRemoving(std::vector<Call>* log, std::string name, CCNotificationCenter* center)
        : Listener(log, std::move(name)), m_center(center)
    {
        m_center->registerObserver(this, kOnEvent, "ev", nullptr);
    }
    // Uses the stored center pointer, so the center has to outlive this object.
    ~SelfRemoving() override { m_center->unregisterObserver(this, "ev"); }

private:
    CCNotificationCenter* m_center;
};

}  // namespace

TEST_F(NotificationCenterTest, HandlersMayChangeObserversDuringAPost)
{
    Meddler first(&log, "first");
    Listener late(&log, "late");
    center->registerObserver(&first, kMeddle, "ev", nullptr);
    auto* doomed = new SelfRemoving(&log, "doomed", center);
    Listener last(&log, "last");
    center->registerObserver(&last, kOnEvent, "ev", nullptr);

    // The first handler destroys a later observer's target and adds a new
    // observer: the destroyed one is not called, the new one waits for the
    // next post, and the walk goes on to the end.
    first.action = [&] {
        delete doomed;
        doomed = nullptr;
        center->registerObserver(&late, kOnEvent, "ev", nullptr);
    };
    EXPECT_EQ(post("ev", nullptr), (std::vector<Call> {{"first", nullptr}, {"last", nullptr}}));

    // Removing itself and everyone else mid-post.
    first.action = [&] {
        // The order is now first, last, late. The first handler removes its own entry while it is
        // still running and then the two behind it, so the walk finds nobody left to call. The
        // empty post after that shows that the removals lasted.
        center->unregisterObserver(&first, "ev");
        center->unregisterObserver(&last, "ev");
        center->unregisterObserver(&late, "ev");
    };
    EXPECT_EQ(post("ev", nullptr), (std::vector<Call> {{"first", nullptr}}));
    EXPECT_EQ(post("ev", nullptr), (std::vector<Call> {}));
}

// Uses the shared center instead of the fixture's, and therefore does its own cleanup at the end.
TEST(NotificationCenterShared, PurgeDuringAPostIsSafe)
{
    std::vector<Call> log;
    Meddler purger(&log, "purger");
    Listener after(&log, "after");
    CCNotificationCenter* shared = CCNotificationCenter::sharedNotificationCenter();
    EXPECT_EQ(shared, CCNotificationCenter::sharedNotificationCenter());
    shared->registerObserver(&purger, kMeddle, "ev", nullptr);
    shared->registerObserver(&after, kOnEvent, "ev", nullptr);
    // Drops the shared center while its postNotification is still on the stack. That "after" is
    // called all the same shows that the center stays alive until the walk is done.
    purger.action = [] { CCNotificationCenter::purgeSharedNotificationCenter(); };

    shared->postNotification("ev");
    EXPECT_EQ(log, (std::vector<Call> {{"purger", nullptr}, {"after", nullptr}}));

    // The next shared center starts empty.
    log.clear();
    CCNotificationCenter::sharedNotificationCenter()->postNotification("ev");
    EXPECT_TRUE(log.empty());
    // The post just before created a new shared center, which would otherwise be left for later
    // tests.
    CCNotificationCenter::purgeSharedNotificationCenter();
    CCAutoreleasePoolStack::purgeSharedPoolStack();
}

namespace {

// Turns what the center asks of a script engine into lines of text. The handler number is read
// from the center at dispatch time, so a line shows which handler was current then.
class CenterRecordingEngine : public CCScriptEngineProtocol {
public:
    explicit CenterRecordingEngine(std::vector<std::string>* log) : m_log(log) { }
    int getEngineKind() override { return kScriptEngineLua; }
    void releaseScriptHandler(int handler) override
    {
        m_log->push_back("release " + std::to_string(handler));
    }
    int dispatchNotificationEvent(CCNotificationCenter* center, const char* name) override
    {
        m_log->push_back("dispatch " + std::to_string(center->getScriptHandler()) + " " + name);
        return 0;
    }

private:
    std::vector<std::string>* m_log;
};

}  // namespace

TEST_F(NotificationCenterTest, ScriptObserverGoesThroughTheInstalledEngine)
{
    // Without an engine a script handler is kept but nothing is dispatched.
    center->registerScriptObserver(3);
    center->postNotification("quiet");

    std::vector<std::string> calls;
    // The registry takes ownership of the engine, so the test keeps no pointer to it and does not
    // delete it.
    CCScriptEngineRegistry::sharedRegistry()->installScriptEngine(new CenterRecordingEngine(&calls));
    Listener native(&log, "native");
    center->registerObserver(&native, kOnEvent, "ev", nullptr);

    // Replaces handler 3, which was registered before the engine existed; its release still goes
    // to the engine installed now.
    center->registerScriptObserver(5);
    center->postNotification("ev");
    // The script handler is not tied to a name, so it is told of this post although no native
    // observer listens.
    center->postNotification("unobserved");
    center->registerScriptObserver(6);
    // Registering 6 has released 5, and this releases 6. The next post then has no handler to
    // dispatch to, which is why "after" is absent from the expected calls.
    center->unregisterScriptObserver();
    center->postNotification("after");
    center->registerScriptObserver(7);
    center->release();  // the destructor releases the remaining handler
    // TearDown releases center, so the pointer must be valid again by then.
    center = new CCNotificationCenter();

    EXPECT_EQ(log, (std::vector<Call> {{"native", nullptr}}));
    EXPECT_EQ(calls,
        (std::vector<std::string> {
            "release 3", "dispatch 5 ev", "dispatch 5 unobserved", "release 5", "release 6", "release 7"}));
    // The engine writes through a pointer to the local calls vector, so it has to go before this
    // function returns.
    CCScriptEngineRegistry::purgeSharedRegistry();
}
