#pragma once

// What a feature's part of the tour is handed: the queue its visits go on,
// and the look at a panel. The road (VisitingRoad) runs the queue, one visit
// after the other, and keeps the panels it looked at. A visit is a Visit
// (Visit.h), its steps written out; a panel that is only opened, looked
// at and closed with its own close button is the short form, a PanelVisit,
// whose steps the road takes itself.
#include <functional>
#include <memory>
#include <string>

namespace engine {
class CCNode;
}
class Visit;

// A panel of the tour only looked at: its tap opens it, the road (VisitingRoad)
// waits for it, looks at it and closes it with its own close button.
struct PanelVisit {
    std::string name;
    // Where the panel appears as a new child.
    std::function<engine::CCNode*()> container;
    // Taps what opens the panel (kNotYet while it prepares the tap, a drag
    // of the map first); kNoControl when nothing to tap is there.
    enum Open { kTapped, kNotYet, kNoControl };
    std::function<Open()> open;
    // Why this player cannot open the panel yet (its button waits for a
    // headquarters' level); "" when it can. Such a visit is skipped.
    std::function<std::string()> unreachable;
    // The panel stays open for the visits after it (a menu whose panels
    // they are), until a visit with `closesKept` closes it.
    bool keepsOpen = false;
    bool closesKept = false;
    // The panel is a page of the kept panel (a tab): looked at, then left
    // for the kept panel's close to take away.
    bool closedWithKept = false;
    // For a visit that closes the kept panel: the panel that has taken its
    // place since (a panel that replaced it and reopened it anew).
    std::function<engine::CCNode*()> adopt;
    // The road's: a Visit's steps (queueVisit), polled each
    // frame until it returns true; no panel is waited for.
    std::function<bool()> act;
    // Whether the panel looked at is the one the visit names: "" when it
    // is, else what shows instead (the panel the last button was tapped on,
    // another class). A visit that sees another panel has not looked at its own.
    std::function<std::string(engine::CCNode* panel)> seen;
    // How long the panel plays before it is looked at, when its picture
    // comes in over time (a roll that brings its text in from below); the
    // road's own settling time when shorter.
    double showsAfterSeconds = 0;
};

class VisitQueue {
public:
    virtual ~VisitQueue() = default;
    // Queues a visit after the ones queued before: its steps, or a panel
    // only looked at.
    virtual void queueVisit(const std::shared_ptr<Visit>& visit) = 0;
    virtual void queueVisit(PanelVisit visit) = 0;
    // Gives the queued visits named `name` the reason this player cannot
    // open their panel (PanelVisit::unreachable).
    virtual void markUnreachable(const std::string& name, std::function<std::string()> why) = 0;
    // Looks at a panel on the screen: the faults the panel check finds, the
    // log since the last look, an error box; writes its screenshot.
    virtual void lookAt(const std::string& name, engine::CCNode* panel) = 0;
    // lookAt, once per name, for the panels the tour passes by.
    virtual void lookAtOnce(const std::string& name, engine::CCNode* panel) = 0;
    // The line of an action that ended (done, failed or skipped) outside
    // the queue; a failed one is a fault of the tour.
    virtual void reportAction(const Visit& action) = 0;
    // The line of an action a visit does itself ("<before> -> <after>");
    // a `failure` is a fault of the tour.
    virtual void reportAction(const std::string& what, const std::string& before, const std::string& after,
        const std::string& failure) = 0;
    // The panel a visit keeps open (PanelVisit::keepsOpen), null when none;
    // `keep` makes another panel the kept one (the one kept before is let go).
    virtual engine::CCNode* kept() const = 0;
    virtual void keep(engine::CCNode* panel) = 0;
    // A line, with its picture, for the screen as it stands, named `name`:
    // `fault` is its fault when not empty (the panel check does not run).
    virtual void noteScreen(const std::string& name, const std::string& fault) = 0;
    // The road's step for the parts of the tour that leave the city: the
    // screen it stands at (a line when the step changes; the settle starts
    // anew with another screen), and a tap on it once it has settled and
    // was not tapped just before.
    virtual void at(const char* step, engine::CCNode* screen) = 0;
    virtual void tapWhenSettled(engine::CCNode* node) = 0;
    // Moves the game's clock `seconds` on, as the server's was: what the
    // player waits for (an upgrade's hours) has passed for both.
    virtual void leapClock(double seconds) = 0;
};
