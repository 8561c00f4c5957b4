// The tour's actions: steps taken in turn, each polled until done, failed
// or out of time, and the line each action prints.
#include "app/desktop/roadkit/Visit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The timestamps show when a step's clock starts. "open" is polled at 100, 101 and 102 and sees 0,
// 1 and 2. It finishes at 102, but "buy" is first polled at 105 and still sees 0, not 3, so
// elapsed time counts from a step's own first poll.
TEST(Visit, StepsRunInTurnEachPolledWithItsOwnElapsedTime)
{
    std::vector<std::string> calls;
    int ticks = 0;
    Visit action("store: a samurai bought");
    action
        .then(
            "open",
            [&](double elapsed) {
                calls.push_back("open " + std::to_string(static_cast<int>(elapsed)));
                return ++ticks < 3 ? Visit::wait() : Visit::next();
            },
            10)
        .then(
            "buy",
            [&](double elapsed) {
                calls.push_back("buy " + std::to_string(static_cast<int>(elapsed)));
                return Visit::next();
            },
            10);
    EXPECT_FALSE(action.poll(100));
    EXPECT_FALSE(action.poll(101));
    // This poll ends "open" on its third tick yet returns false. Moving on to the next step takes
    // another poll, and one call does not run two steps.
    EXPECT_FALSE(action.poll(102));
    EXPECT_TRUE(action.poll(105));
    EXPECT_EQ(calls, (std::vector<std::string> {"open 0", "open 1", "open 2", "buy 0"}));
    EXPECT_TRUE(action.over());
    EXPECT_FALSE(action.failed());
    // The figures are set after the action is over, and the line is built when asked for, so it
    // still picks them up. Several changes are joined by the caller with a comma.
    action.setFigures(figureChange("samurai", 12, 13) + ", " + figureChange("coins", 900, 400));
    EXPECT_EQ(
        visitLine(action), "tour: action ok  store: a samurai bought: samurai 12 -> 13, coins 900 -> 400\n");
    // Over is over: no step is polled again.
    EXPECT_TRUE(action.poll(200));
    EXPECT_EQ(calls.size(), 4u);
}

TEST(Visit, AFailedOrLateStepEndsTheActionWithItsReason)
{
    struct Case {
        Visit::Result result;
        double at;
        std::string line;
    };
    // Each row gives what the "sell" step answers, the time of the second poll and the line
    // expected. The step's name stands between the title and the reason, so a log reader can tell
    // which step broke.
    const std::vector<Case> cases = {
        {Visit::fail("the server refused: error 1100"), 1,
            "tour: action failed  bag: a sale: sell: the server refused: error 1100\n"},
        {Visit::fail(""), 1, "tour: action failed  bag: a sale: sell: failed\n"},
        // Still waiting past its seconds.
        {Visit::wait(), 2.5, "tour: action failed  bag: a sale: sell: not within 2 s\n"},
    };
    for (const Case& c : cases) {
        bool laterPolled = false;
        Visit action("bag: a sale");
        action
            .then(
                "sell", [&](double) { return c.result; }, 2)
            .then(
                "after",
                [&](double) {
                    laterPolled = true;
                    return Visit::next();
                },
                2);
        // The first poll starts the clock of "sell" at 0. The waiting row needs it: at 2.5 the
        // step has used more than its 2 seconds. The failing rows are already over here, and the
        // second poll must still report them as over.
        action.poll(0);
        const bool over = action.poll(c.at);
        EXPECT_TRUE(over) << c.line;
        EXPECT_TRUE(action.failed()) << c.line;
        EXPECT_FALSE(laterPolled) << c.line;
        EXPECT_EQ(visitLine(action), c.line);
    }
    // A player without what the action needs skips it: over, no failure.
    bool laterPolled = false;
    Visit skipped("bag: a sale");
    skipped
        .then(
            "the stack", [](double) { return Visit::skip("the player holds no stack to sell"); }, 2)
        .then(
            "sell",
            [&](double) {
                laterPolled = true;
                return Visit::next();
            },
            2);
    // One poll is enough, since a skip ends the action at once and leaves "sell" unpolled. The
    // printed line gives the reason without the step's name, unlike a failure.
    EXPECT_TRUE(skipped.poll(0));
    EXPECT_TRUE(skipped.skipped());
    EXPECT_FALSE(skipped.failed());
    EXPECT_FALSE(laterPolled);
    EXPECT_EQ(visitLine(skipped), "tour: action skipped  bag: a sale: the player holds no stack to sell\n");
    // What it needs is asked once, before the first step.
    struct Need {
        std::string lacking;
        bool stepPolled;
        std::string line;
    };
    for (const Need& need : std::vector<Need> {{"", true, "tour: action ok  blacksmith: a forge: \n"},
             {"the player holds no i10", false,
                 "tour: action skipped  blacksmith: a forge: the player holds no i10\n"}}) {
        int asked = 0;
        bool stepPolled = false;
        Visit forge("blacksmith: a forge");
        forge
            .then(
                "forge",
                [&](double) {
                    stepPolled = true;
                    return Visit::next();
                },
                2)
            .needs([&] {
                ++asked;
                return need.lacking;
            });
        // The first poll ends the action in both rows, either because its single step is done or
        // because the need is lacking. The second poll is there to show that the question is not
        // asked again and the outcome stays.
        EXPECT_TRUE(forge.poll(0));
        EXPECT_TRUE(forge.poll(1));
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(stepPolled, need.stepPolled);
        EXPECT_EQ(visitLine(forge), need.line);
    }
    // Waiting within its seconds is no failure.
    Visit patient("bag: a sale");
    patient.then(
        "sell", [](double) { return Visit::wait(); }, 2);
    // The limit is 2 seconds, so 1.9 is still inside it and the action stays open.
    EXPECT_FALSE(patient.poll(0));
    EXPECT_FALSE(patient.poll(1.9));
    EXPECT_FALSE(patient.failed());
}

}  // namespace
