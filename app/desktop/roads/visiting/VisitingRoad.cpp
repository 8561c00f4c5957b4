// The runner of the roads that visit panels: the queued visits and actions,
// one after the other, and the look at each panel they open.
#include "app/desktop/roads/visiting/VisitingRoad.h"
#include "app/desktop/roadkit/LogKeeper.h"
#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/ScreenNames.h"
#include "app/desktop/roadkit/Visit.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "engine/network/CCHttpClient.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/city/hud/CMMain.h"
#include "game/city/hud/CityHud.h"
#include "game/ui/panels/NUIHud.h"

using namespace engine;

using roadkit::childIdsOf;
using roadkit::classOf;
using roadkit::closeButtonOf;
using roadkit::eachChild;
using roadkit::findFirst;
using roadkit::gameSeconds;
using roadkit::isLoadingOverlay;
using roadkit::logSince;
using roadkit::logSize;
using roadkit::newChild;
using roadkit::runningScene;
using roadkit::tap;

VisitingRoad::VisitingRoad(bool chapter)
    : LevelRoad(chapter),
      m_presses([this] { return m_visits.empty() ? "the " + m_step + " step" : m_visits.front().name; })
{ }

void VisitingRoad::afterFrame()
{
    // The press again during an action's reveal comes before the road's
    // own tap of the frame, which would end its check.
    m_presses.afterFrame();
    for (const roadkit::SecondPresses::Fault& fault : m_presses.takeFaults())
        noteFault("press during the reveal: " + fault.place, fault.line);
    LevelRoad::afterFrame();
}

void VisitingRoad::markUnreachable(const std::string& name, std::function<std::string()> why)
{
    for (PanelVisit& visit : m_visits) {
        if (visit.name != name)
            continue;
        // A reason the visit gives itself (a disabled button) still counts.
        std::function<std::string()> own = visit.unreachable;
        visit.unreachable = [why, own] {
            const std::string reason = why();
            return reason.empty() && own ? own() : reason;
        };
    }
}

bool VisitingRoad::runVisits()
{
    if (m_visits.empty())
        return false;
    PanelVisit& visit = m_visits.front();
    CCNode* container = visit.container ? visit.container() : nullptr;
    switch (m_phase) {
    case VisitPhase::kStart:
        m_visitLog = logSize();
        m_before = childIdsOf(container);
        m_phase = VisitPhase::kOpening;
        m_phaseSince = gameSeconds();
        return true;
    case VisitPhase::kOpening:
        openVisit(visit, container);
        return true;
    case VisitPhase::kWaiting:
        waitForVisit(visit, container);
        return true;
    case VisitPhase::kClosing:
        closeVisit();
        return true;
    }
    return true;
}

void VisitingRoad::finishVisit()
{
    if (m_visited)
        m_visited->release();
    m_visited = nullptr;
    m_closingLeftOver = false;
    m_candidate = nullptr;
    m_phase = VisitPhase::kStart;
    // A tap of this visit with no picture after it is not held against the
    // next visit's pictures.
    forgetTap();
    progress().note(RoadProgress::Event::kVisitDone, m_visits.front().name);
    m_visits.erase(m_visits.begin());
}

void VisitingRoad::addVisitFault(const std::string& fault)
{
    if (m_tourPanels.empty())
        return;
    LookedPanel& record = m_tourPanels.back();
    record.faults.push_back(fault);
    std::printf("        - %s (%s)\n", fault.c_str(), record.name.c_str());
    std::fflush(stdout);
}

void VisitingRoad::closeLeftOver(const PanelVisit& visit, CCNode* left)
{
    if (!left || !closeButtonOf(left)) {
        finishVisit();
        return;
    }
    if (m_visited)
        m_visited->release();
    left->retain();
    m_visited = left;
    m_visitedName = visit.name;
    m_closingLeftOver = true;
    m_phase = VisitPhase::kClosing;
    m_phaseSince = gameSeconds();
    m_tappedAt = 0;
}

void VisitingRoad::openVisit(PanelVisit& visit, CCNode* container)
{
    const double now = gameSeconds();
    if (now - m_phaseSince < kSettleSeconds)
        return;
    if (visit.act) {
        if (visit.act())
            finishVisit();
        return;
    }
    if (visit.closesKept) {
        closeKeptVisit(visit);
        return;
    }
    const std::string unreachable = visit.unreachable ? visit.unreachable() : "";
    const PanelVisit::Open opened = unreachable.empty() && visit.open ? visit.open() : PanelVisit::kNoControl;
    if (opened == PanelVisit::kNotYet && now - m_phaseSince < kOpenSeconds)
        return;
    if (opened != PanelVisit::kTapped) {
        noteSkipped(visit.name, unreachable.empty() ? "nothing to tap to open it" : unreachable);
        leaveVisit(visit, newChild(container, m_before));
        return;
    }
    m_visitLog = std::min(m_visitLog, logSize());
    m_phase = VisitPhase::kWaiting;
    m_phaseSince = now;
}

void VisitingRoad::closeKeptVisit(PanelVisit& visit)
{
    m_keptMissing.clear();
    CCNode* successor = visit.adopt && (!m_kept || !m_kept->getParent()) ? visit.adopt() : nullptr;
    if (successor) {
        successor->retain();
        if (m_kept)
            m_kept->release();
        m_kept = successor;
    }
    m_visited = m_kept;
    m_kept = nullptr;
    if (!m_visited) {
        finishVisit();
        return;
    }
    m_visitedName = visit.name;
    m_phase = VisitPhase::kClosing;
    m_phaseSince = gameSeconds();
    m_tappedAt = 0;
}

namespace {

// The text of the passing notice the HUD `container` shows, "" when none.
std::string passingNotice(CCNode* container)
{
    if (!dynamic_cast<NUIHud*>(container))
        return "";
    CCNode* notices = container->getChildByTag(NUIHud::kMessageStackTag);
    return notices && roadkit::shown(notices) ? roadkit::longestText(notices) : "";
}

}  // namespace

void VisitingRoad::waitForVisit(PanelVisit& visit, CCNode* container)
{
    const double now = gameSeconds();
    CCNode* panel = newChild(container, m_before);
    const bool busy = extension::CCHttpClient::pendingCount() > 0 ||
        isLoadingOverlay(CCDirector::sharedDirector()->getRunningScene());
    // A panel settles from when it last waited for the server, for a time
    // and for some frames: what the reply brings may fill it a step a
    // frame (rows on a timer), however far the clock leaps.
    if (panel != m_candidate || busy) {
        m_candidate = panel;
        m_candidateSince = now;
        m_candidateFrames = 0;
    }
    ++m_candidateFrames;
    if (panel && !busy && now - m_candidateSince >= std::max(kPanelSettleSeconds, visit.showsAfterSeconds) &&
        m_candidateFrames > kPanelSettleFrames) {
        lookAtVisit(visit, container, panel);
        return;
    }
    if (now - m_phaseSince < kOpenSeconds + visit.showsAfterSeconds)
        return;
    nothingOpened(visit, container);
}

void VisitingRoad::leaveVisit(const PanelVisit& visit, CCNode* left)
{
    if (visit.keepsOpen)
        m_keptMissing = visit.name;
    closeLeftOver(visit, left);
}

void VisitingRoad::lookAtVisit(PanelVisit& visit, CCNode* container, CCNode* panel)
{
    const std::string className = classOf(panel);
    const std::string name = visit.name + (className.empty() ? "" : " (" + className + ")");
    const std::string other = visit.seen ? visit.seen(panel) : std::string();
    // No panel of its own, and the game said why in a passing notice:
    // the player cannot reach it now, which is no fault.
    const std::string notice = other.empty() ? std::string() : passingNotice(container);
    if (!notice.empty()) {
        noteSkipped(visit.name, "the game says: " + notice);
        leaveVisit(visit, panel);
        return;
    }
    lookAt(name, panel, m_visitLog);
    if (!other.empty())
        addVisitFault(kNotSeenFault + other);
    if (visit.closedWithKept) {
        finishVisit();
        return;
    }
    panel->retain();
    if (visit.keepsOpen) {
        if (m_kept)
            m_kept->release();
        m_kept = panel;
        finishVisit();
        return;
    }
    m_visited = panel;
    m_visitedName = name;
    m_phase = VisitPhase::kClosing;
    m_phaseSince = gameSeconds();
    m_tappedAt = 0;
}

void VisitingRoad::nothingOpened(PanelVisit& visit, CCNode* container)
{
    // Nothing opened. A panel whose class, or the feature whose link
    // opens it, the game does not hold yet is not looked at; anything
    // else is a fault of the control tapped.
    const std::vector<std::string> lines = logSince(m_visitLog);
    for (const std::string& line : lines) {
        static const std::string kLoaders = "panel loaders: ";
        static const std::string kUnavailable = " is not available";
        const std::size_t end = line.rfind(kUnavailable);
        if (end == std::string::npos || end + kUnavailable.size() != line.size())
            continue;
        const std::size_t loaders = line.find(kLoaders);
        const std::string what = loaders != std::string::npos
            ? line.substr(loaders + kLoaders.size(), end - loaders - kLoaders.size())
            : "the link " + line.substr(0, end);
        noteSkipped(visit.name, what + " is not in the game yet");
        leaveVisit(visit, newChild(container, m_before));
        return;
    }
    LookedPanel record;
    record.name = visit.name;
    record.faults = faultsInLog(lines);
    record.faults.push_back("nothing opened on the tap");
    keepRecord(record);
    m_passLog = logSize();
    leaveVisit(visit, newChild(container, m_before));
}

void VisitingRoad::closeVisit()
{
    const double now = gameSeconds();
    if (!m_visited->getParent() || !m_visited->isRunning()) {
        finishVisit();
        return;
    }
    if (now - m_phaseSince > kCloseSeconds) {
        if (!m_closingLeftOver)
            addVisitFault("stays open after its close button was tapped");
        m_visited->removeFromParentAndCleanup(true);
        finishVisit();
        return;
    }
    // A message box over the panel is answered first, as a player must.
    CCNode* alert = nullptr;
    CCNode* button = roadkit::alertAnswer(CCDirector::sharedDirector()->getRunningScene(), &alert);
    if (!alert)
        button = closeButtonOf(m_visited);
    if (!button) {
        if (!alert && !m_closingLeftOver)
            addVisitFault("no close button");
        // Taken away as the game's own close would, for the tour to go on.
        if (alert)
            alert->removeFromParentAndCleanup(true);
        else
            m_visited->removeFromParentAndCleanup(true);
        if (!alert)
            finishVisit();
        return;
    }
    if (m_tappedAt == 0 || now - m_tappedAt >= kRetapSeconds) {
        roadkit::UnwatchedTaps unwatched("a visit's close: it takes no picture after it");
        tap(button);
        m_tappedAt = now;
    }
}

void VisitingRoad::queueVisit(const std::shared_ptr<Visit>& action)
{
    PanelVisit visit;
    visit.name = action->what();
    // The city's panels before the action: what a failed or skipped one
    // leaves open would cover the next action's taps.
    auto before = std::make_shared<std::vector<CCNode*>>();
    auto started = std::make_shared<bool>(false);
    visit.act = [this, action, before, started] {
        CityHud* hud = findFirst<CityHud>(runningScene());
        if (!*started) {
            *started = true;
            eachChild(hud, [&](CCNode* child) { before->push_back(child); });
            if (!m_keptMissing.empty())
                action->skipWith("its panel did not open (" + m_keptMissing + ")");
        }
        if (!action->poll(gameSeconds()))
            return false;
        reportAction(*action);
        if (action->failed() || action->skipped()) {
            std::vector<CCNode*> left;
            eachChild(hud, [&](CCNode* child) {
                if (child->isVisible() && !dynamic_cast<CMMain*>(child) &&
                    std::find(before->begin(), before->end(), child) == before->end())
                    left.push_back(child);
            });
            for (CCNode* panel : left)
                panel->removeFromParentAndCleanup(true);
        }
        return true;
    };
    m_visits.push_back(visit);
}

void VisitingRoad::keep(CCNode* panel)
{
    if (panel == m_kept)
        return;
    if (panel)
        panel->retain();
    if (m_kept)
        m_kept->release();
    m_kept = panel;
}

VisitingRoad::~VisitingRoad()
{
    if (m_visited)
        m_visited->release();
    if (m_kept)
        m_kept->release();
    roadkit::dropLog();
}

void VisitingRoad::setTourOutput(const std::string& folder, ScreenshotTaker takeScreenshot)
{
    m_tourFolder = folder;
    m_screenshot = std::move(takeScreenshot);
    // The faults a panel shows in the log are read from the lines written
    // while it opened.
    roadkit::keepLog();
}

void VisitingRoad::checkStill(double now)
{
    if (m_done)
        return;
    const double still = progress().stillSeconds(now);
    if (still <= kStillSeconds)
        return;
    CCScene* running = CCDirector::sharedDirector()->getRunningScene();
    const std::string visit = m_visits.empty() ? "no visit left" : "the visit " + m_visits.front().name;
    const std::string last = progress().last();
    fail("the tour stood still for " + std::to_string(static_cast<int>(kStillSeconds)) + " s at the " +
        m_step + " step, " + visit + ", on " + roadkit::screenName(running) + "; it last moved on with " +
        (last.empty() ? "nothing since it started" : last));
}
