#pragma once

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/desktop/roadkit/PanelReport.h"
#include "app/desktop/roadkit/SecondPresses.h"
#include "app/desktop/roads/level/LevelRoad.h"
#include "app/desktop/visits/VisitQueue.h"

namespace engine {
class CCNode;
class CCScene;
}  // namespace engine
class Visit;

// What the tour and the days share: the roads that open panels one at a
// time and look at each. They run the queue the features' parts of the tour
// fill (VisitQueue), one visit after the other: a visit's control tapped,
// its panel waited for and looked at (the panel checks, the log, a
// picture), its panel closed with its own close button; an action polled
// until it ends. A road that goes kStillSeconds without moving on ends as
// stuck. The arena, which both play, is opened from the main form and its
// visits run on its own screen.
class VisitingRoad : public LevelRoad, protected VisitQueue {
public:
    explicit VisitingRoad(bool chapter);
    ~VisitingRoad() override;

    // Seconds the road may go without looking at a panel or moving on to
    // its next visit (a battle's replay included) before it counts as stuck.
    static constexpr double kStillSeconds = 240;

    // The road writes a picture of each panel it looks at into `folder`
    // through `takeScreenshot` (the picture of the frame just drawn).
    using ScreenshotTaker = std::function<bool(const std::string& path)>;
    void setTourOutput(const std::string& folder, ScreenshotTaker takeScreenshot);
    // What the road found so far, in the order it looked.
    const std::vector<LookedPanel>& tourPanels() const { return m_tourPanels; }
    // Every tap of the road that sends a request is pressed again at once
    // and during the action's reveal (SecondPresses); a request sent twice
    // is a fault of the visit under way.
    const roadkit::SecondPresses& secondPresses() const { return m_presses; }
    void afterFrame() override;

    // Ends the road as stuck once it has gone kStillSeconds without moving
    // on (RoadProgress: a step it had not reached before, a panel looked
    // at, an action ended, a visit done, a battle won, the player's record
    // changed). Replies the game keeps asking for that change nothing are
    // no progress.
    void checkStill(double now) override;

    // The driver's steps, as the queue's parts reach them too.
    void at(const char* step, engine::CCNode* screen) override { ScreenDriver::at(step, screen); }
    void tapWhenSettled(engine::CCNode* node) override { ScreenDriver::tapWhenSettled(node); }
    void leapClock(double seconds) override { ScreenDriver::leapClock(seconds); }
    // lookAt, once per name, for the panels the road passes by.
    void lookAtOnce(const std::string& name, engine::CCNode* panel) override;
    bool looksAtPanels() const override { return true; }

protected:
    double settleSeconds() const override { return kPanelSettleSeconds; }
    // The queue (VisitQueue).
    void queueVisit(PanelVisit visit) override { m_visits.push_back(std::move(visit)); }
    void queueVisit(const std::shared_ptr<Visit>& action) override;
    void markUnreachable(const std::string& name, std::function<std::string()> why) override;
    void lookAt(const std::string& name, engine::CCNode* panel) override { lookAt(name, panel, m_passLog); }
    engine::CCNode* kept() const override { return m_kept; }
    void keep(engine::CCNode* panel) override;
    void noteScreen(const std::string& name, const std::string& fault) override;
    // An action's line; a failed one is a fault of the road.
    void reportAction(const Visit& action) override;
    void reportAction(const std::string& what, const std::string& before, const std::string& after,
        const std::string& failure) override;

    // Runs the next visit one frame on; false once none is left.
    bool runVisits();
    bool visitsLeft() const { return !m_visits.empty(); }
    // A line for a panel the road does not open, and why.
    void noteSkipped(const std::string& name, const std::string& why);
    // A record with a fault, for a panel the road could not reach.
    void noteFault(const std::string& name, const std::string& fault);

    // The arena: opened from the main form once the city's panels were
    // seen, its introduction read, its main panel looked at, its visits
    // run, then back to the city; a battle it starts plays in the battle
    // scene, its queued action following it there.
    void openArena(engine::CCScene* city);
    void tourArena(engine::CCScene* arena);
    bool playArenaBattle(engine::CCScene* running);
    // The days' newcomer may lose his league battle.
    virtual bool arenaNewcomer() const = 0;
    bool playOtherScreen(engine::CCScene* running) override;
    // Taps the main form's button `selector` (swiping its pages to it
    // first) to open another screen; a record with a fault when it is missing
    // or nothing opened in time.
    void openScreen(engine::CCScene* city, const char* selector, const char* name, const char* missing,
        double& tappedAt, double& swipedAt, bool& toured);

    // The city's visits were queued.
    bool m_cityQueued = false;
    bool m_arenaToured = false;

private:
    // A visit's phases: its control tapped, its panel waited for and looked
    // at, its panel closed; then the next visit.
    void openVisit(PanelVisit& visit, engine::CCNode* container);
    void closeKeptVisit(PanelVisit& visit);
    void waitForVisit(PanelVisit& visit, engine::CCNode* container);
    void lookAtVisit(PanelVisit& visit, engine::CCNode* container, engine::CCNode* panel);
    void nothingOpened(PanelVisit& visit, engine::CCNode* container);
    // A visit that looked at no panel of its own: the actions in the panel
    // it was to keep are skipped, and what it left open is closed.
    void leaveVisit(const PanelVisit& visit, engine::CCNode* left);
    void closeVisit();
    void finishVisit();
    // A fault of the panel looked at last.
    void addVisitFault(const std::string& fault);
    // What a visit that was not looked at left open (a building's panel
    // whose button never showed) is closed with its own close button before
    // the next visit, whose taps it would otherwise cover.
    void closeLeftOver(const PanelVisit& visit, engine::CCNode* left);
    // Looks at a panel on the screen: the faults the panel check finds, the
    // log since `logFrom`, an error box; writes its picture.
    void lookAt(const std::string& name, engine::CCNode* panel, std::size_t logFrom);
    // Writes the picture of the scene as it stands for `record`; unless it
    // is the picture of a fault already told (`judged` false), one that
    // equals the picture before the tap that came since the last one is a
    // fault of the visit (holdPicture).
    void takePicture(LookedPanel& record, bool judged = true);
    // A shot of the level's way or the run's last picture that equals the
    // picture before its tap: a record with the fault, as a panel's.
    void pictureFault(const std::string& name, const std::string& fault) override;
    // Prints and keeps `record`.
    void keepRecord(const LookedPanel& record);
    // Keeps `record`, which moves the road on.
    void addRecord(const LookedPanel& record);

    enum class VisitPhase { kStart, kOpening, kWaiting, kClosing };
    std::vector<PanelVisit> m_visits;  // the ones to come, next first
    VisitPhase m_phase = VisitPhase::kStart;
    double m_phaseSince = 0;
    std::size_t m_visitLog = 0;
    std::vector<unsigned int> m_before;  // the ids of the container's children before the tap
    engine::CCNode* m_candidate = nullptr;  // compared only
    double m_candidateSince = 0;
    int m_candidateFrames = 0;
    engine::CCNode* m_visited = nullptr;  // retained while it is closed
    // m_visited is what a visit not looked at left open: closed without a fault.
    bool m_closingLeftOver = false;
    engine::CCNode* m_kept = nullptr;  // retained while kept open
    // The visit that was to keep a panel open and opened none: the actions
    // in that panel are skipped until the visit that closes it.
    std::string m_keptMissing;
    std::string m_visitedName;
    int m_screenSwipes = 0;
    static constexpr int kMostPageSwipes = 8;
    bool m_arenaLooked = false;
    double m_arenaTappedAt = -1;
    double m_arenaSwipedAt = -1;
    std::set<std::string> m_seen;
    std::size_t m_passLog = 0;
    std::string m_tourFolder;
    ScreenshotTaker m_screenshot;
    std::vector<LookedPanel> m_tourPanels;
    roadkit::SecondPresses m_presses;
};
