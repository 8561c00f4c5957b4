// The visits the features' parts of the tour queue through the shared
// helpers: the rows in order, the kept panel's close last, and what a visit
// answers when the panel that should offer its button is not there.
#include "app/desktop/visits/PanelVisits.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/VisitSteps.h"

namespace {

// A queue that keeps what it is handed, for the test to read.
class RecordingQueue : public VisitQueue {
public:
    std::vector<PanelVisit> visits;
    std::vector<std::string> lines;  // the visits' lines reported
    engine::CCNode* keptPanel = nullptr;

    void queueVisit(PanelVisit visit) override { visits.push_back(std::move(visit)); }
    void queueVisit(const std::shared_ptr<Visit>&) override { }
    void markUnreachable(const std::string&, std::function<std::string()>) override { }
    void lookAt(const std::string&, engine::CCNode*) override { }
    void lookAtOnce(const std::string&, engine::CCNode*) override { }
    void reportAction(const Visit& visit) override { lines.push_back(visitLine(visit)); }
    void reportAction(const std::string&, const std::string&, const std::string&, const std::string&) override
    { }
    engine::CCNode* kept() const override { return keptPanel; }
    void keep(engine::CCNode* panel) override { keptPanel = panel; }
    void noteScreen(const std::string&, const std::string&) override { }
    void at(const char*, engine::CCNode*) override { }
    void tapWhenSettled(engine::CCNode*) override { }
    void leapClock(double) override { }
};

TEST(PanelVisits, AKeptPanelsRowsComeInTheirOrderAndItsCloseComesLast)
{
    RecordingQueue tour;
    const PanelContainer container = [] { return static_cast<engine::CCNode*>(nullptr); };
    queueKeptPanelVisits(tour, container,
        {{"options: credits", "onButtonCredit"}, {"options: mail", "onButtonMail"}}, "options");
    ASSERT_EQ(tour.visits.size(), 3u);
    struct Expected {
        const char* name;
        bool closesKept;
    };
    const Expected expected[] = {{"options: credits", false}, {"options: mail", false}, {"options", true}};
    for (std::size_t i = 0; i < 3; ++i) {
        const PanelVisit& visit = tour.visits[i];
        EXPECT_EQ(visit.name, expected[i].name);
        EXPECT_EQ(visit.closesKept, expected[i].closesKept) << visit.name;
        EXPECT_FALSE(visit.keepsOpen) << visit.name;
        EXPECT_EQ(static_cast<bool>(visit.open), !expected[i].closesKept) << visit.name;
        EXPECT_TRUE(static_cast<bool>(visit.container)) << visit.name;
    }
    // No panel is kept (the one that should have opened did not): each row
    // answers that there is nothing to tap, so the runner skips it.
    EXPECT_EQ(tour.visits[0].open(), PanelVisit::kNoControl);
    EXPECT_EQ(tour.visits[1].open(), PanelVisit::kNoControl);
}

TEST(PanelVisits, PanelRowsLookForTheirButtonsOnWhatTheOpenerFindsWhenTheyRun)
{
    RecordingQueue tour;
    int asked = 0;
    const PanelContainer opener = [&asked] {
        ++asked;
        return static_cast<engine::CCNode*>(nullptr);
    };
    queuePanelRows(tour, opener, opener, {{"info: gift code", "onButtonGift"}}, true);
    ASSERT_EQ(tour.visits.size(), 1u);
    EXPECT_EQ(asked, 0) << "the opener is asked when the visit runs, not when it is queued";
    EXPECT_EQ(tour.visits[0].open(), PanelVisit::kNoControl);
    EXPECT_EQ(asked, 1);
}

TEST(PanelVisits, TheKeptPanelsCloseTakesTheContainerItIsGiven)
{
    RecordingQueue tour;
    queueKeptClose(tour, containerOf(nullptr), "blacksmith: evolution, closed");
    ASSERT_EQ(tour.visits.size(), 1u);
    EXPECT_TRUE(tour.visits[0].closesKept);
    EXPECT_FALSE(static_cast<bool>(tour.visits[0].open));
    EXPECT_EQ(tour.visits[0].container(), nullptr);
}

// A visit on a scene of its own is played a frame at a time outside the
// queue: under way while its steps are, its line reported once as it ends,
// and never polled again.
TEST(PanelVisits, AVisitPlayedOutsideTheQueueReportsItsLineOnceWhenItEnds)
{
    struct Case {
        const char* name;
        Visit::Result last;
        const char* line;
    };
    const Case cases[] = {
        {"done", Visit::next(), "tour: action ok  messages: a replay: city -> battle\n"},
        {"failed", Visit::fail("no battle"),
            "tour: action failed  messages: a replay: the battle: no battle\n"},
        {"skipped", Visit::skip("locked"), "tour: action skipped  messages: a replay: locked\n"},
    };
    for (const Case& c : cases) {
        RecordingQueue tour;
        Visit visit("messages: a replay");
        int polls = 0;
        visit
            .then(
                "the tap", [&polls](double) { return ++polls < 2 ? Visit::wait() : Visit::next(); }, 60)
            .then(
                "the battle",
                [&visit, &polls, &c](double) {
                    ++polls;
                    visit.setFigures("city -> battle");
                    return c.last;
                },
                60);
        EXPECT_TRUE(visits::playVisit(tour, visit)) << c.name;
        EXPECT_TRUE(visits::playVisit(tour, visit)) << c.name;
        EXPECT_TRUE(tour.lines.empty()) << c.name;
        EXPECT_FALSE(visits::playVisit(tour, visit)) << c.name;
        EXPECT_FALSE(visits::playVisit(tour, visit)) << c.name;
        EXPECT_EQ(polls, 3) << c.name;
        ASSERT_EQ(tour.lines.size(), 1u) << c.name;
        EXPECT_EQ(tour.lines[0], c.line) << c.name;
    }
}

}  // namespace
