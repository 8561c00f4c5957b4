#pragma once

// Steps many of the tour's visits take alike: the main form's button
// tapped, a confirmation box answered, the server's reply waited for before
// the figures are compared, a panel closed with its own button.
#include <functional>
#include <memory>
#include <string>

#include "app/desktop/roadkit/SceneNodes.h"
#include "app/desktop/roadkit/Visit.h"
#include "app/desktop/visits/VisitQueue.h"

class CityCore;
namespace engine {
class CCMenuItem;
}
class CMBag;
class CMMain;
class MProduce;
class MVassalList;

namespace visits {

// The steps are written in the toolkit's words (tap, findFirst, kSettle).
using namespace roadkit;

using StepPoll = std::function<Visit::Result(double elapsed)>;

// Taps the main form's button bound to `selector`, its pages swiped to it
// first.
StepPoll tapFormStep(CMMain* form, const char* selector);

// Taps the city's building `key`, the map dragged first when the HUD
// covers it; fails when the town shows no such building.
StepPoll tapBuildingStep(CityCore* core, std::string key);

// The OK button of the confirmation box shown, null while none is.
engine::CCNode* confirmationOk();
// Taps the confirmation box's OK once the box has settled.
StepPoll confirmStep();

// A step failing on the box shown (a message box or an alert view): the
// refusal the server or the panel gave.
bool refusedByBox(Visit::Result& result);

// The server's reply to what the step before sent: once the panel P shows,
// with no reply pending and no loading overlay, and `settle` seconds into
// the step, a refusal's box ends the action; else `compare` reads the
// figures the reply brought.
template <class P> StepPoll replyStep(std::function<Visit::Result(P* panel)> compare, double settle = 0.3)
{
    return [compare, settle](double elapsed) {
        P* panel = findFirst<P>(runningScene());
        if (!panel || busy(panel) || elapsed < settle)
            return Visit::wait();
        Visit::Result result;
        if (refusedByBox(result))
            return result;
        return compare(panel);
    };
}

// Where a step finds its panel: the panel of class P, null while none shows.
template <class P> using PanelFinder = std::function<P*()>;
// The first P on the running scene.
template <class P> PanelFinder<P> onScreen()
{
    return [] { return findFirst<P>(runningScene()); };
}
// The panel `find` finds, while no reply is under way for it.
template <class P> PanelFinder<P> idle(PanelFinder<P> find)
{
    return [find] {
        P* panel = find();
        return busy(panel) ? nullptr : panel;
    };
}

// Taps the button bound to `selector` on the panel `find` finds, once it
// shows and `settle` seconds into the step. `ready`, when given, first says
// why the panel is not as the tap needs it ("" when it is: it may note
// what the action reads before the tap); that fails the action, and so
// does a panel without the button (`missing`).
template <class P>
StepPoll tapButtonStep(PanelFinder<P> find, const char* selector, std::string missing,
    double settle = kSettle, std::function<std::string(P* panel)> ready = nullptr)
{
    return [find, selector, missing, settle, ready](double elapsed) {
        P* panel = find();
        if (!panel || elapsed < settle)
            return Visit::wait();
        if (ready) {
            const std::string why = ready(panel);
            if (!why.empty())
                return Visit::fail(why);
        }
        engine::CCNode* button = boundButton(panel, selector);
        if (!button)
            return Visit::fail(missing);
        roadkit::tap(button);
        return Visit::next();
    };
}

// The `ready` of a tap on a list's button: the row or cell `key()` names
// is the one the panel P has selected.
template <class P> std::function<std::string(P* panel)> pickedIsSelected(std::function<std::string()> key)
{
    return [key](P* panel) {
        const std::string picked = key();
        return panel->getSelectedKey() == picked ? std::string()
                                                 : "the tapped " + picked + " is not selected";
    };
}

// The bag's built cell whose button is the stack `key`'s, or null.
engine::CCNode* cellOfStack(CMBag* bag, const std::string& key);
// Taps the bag's cell of the stack `key()` names, once the bag has settled,
// its list stroked until the cell shows whole (`strokes` must live as long
// as the step); fails when no cell holds the stack or it never shows.
StepPoll tapBagStackStep(std::function<std::string()> key, ListStrokes& strokes);

// What dropping an item into the forge's slot keeps between the step's polls.
struct ForgeDrop {
    double droppedAt = -1;  // the game's seconds at the drop; -1 before it
    ListStrokes strokes;
};
// Drags the forge's list cell of item `key` onto the forge's slot, the
// list stroked first until the cell shows whole: next once the slot holds
// the item half a second after the drop; fails with `missing` when the
// list shows no cell of it, or when the slot holds another item.
Visit::Result dropIntoForge(
    MProduce* panel, const std::string& key, ForgeDrop& drop, const std::string& missing);

// Taps the temporary backpack's take button, `before` first handed the
// server's record to read what the take is held against, and the backpack
// looked at under `look`; fails when no take button shows or the record
// cannot be read.
StepPoll tapTakeStep(
    VisitQueue& tour, std::string look, std::function<void(const JsonBox::JsonValue& record)> before);

// Waits for the panel `find` finds to show, with no reply under way for it
// and `settle` seconds into the step, and looks at it under `name`.
template <class P>
StepPoll lookStep(VisitQueue& tour, std::string name, PanelFinder<P> find, double settle = kSettle)
{
    return [&tour, name, find, settle](double elapsed) {
        P* panel = find();
        if (!panel || busy(panel) || elapsed < settle)
            return Visit::wait();
        tour.lookAt(name, panel);
        return Visit::next();
    };
}

// Plays a visit that leaves the city for a scene of its own, outside the
// queue, a frame on: true while it is under way; its line once it is over.
bool playVisit(VisitQueue& tour, Visit& visit);
// The vassal list's row of samurai `key`, its select button; null until
// built and shown whole.
engine::CCMenuItem* vassalRowButton(MVassalList* list, const std::string& key);
// A samurai picked in the vassal list (MVassalList), once it has settled:
// of the rows whose select button shows, the first `eligible` takes, or
// the first of them `preferred` takes when it takes one; his key goes to
// `picked` and his row is tapped. With none shown, `strokes` (when given;
// it must live as long as the step) strokes the list towards the first
// eligible row built; else, or with none built, the step fails with `none`.
StepPoll pickSamuraiStep(std::function<bool(const std::string& key)> eligible,
    std::function<bool(const std::string& key)> preferred, std::function<void(const std::string& key)> picked,
    ListStrokes* strokes, const std::string& none, const std::string& neverInView = "");

// Taps the close button of `panel` bound to `selector`: the step is done;
// it fails when the panel shows none. A message box over the panel is
// answered first (roadkit::alertAnswer), and the step waits for the next
// frame's tap of the close.
Visit::Result tapClose(engine::CCNode* panel, const char* selector = "onButtonCloseForm");

// Closes the panel P with its button bound to `selector`; done at once when
// no P shows.
template <class P> StepPoll closeStep(const char* selector = "onButtonCloseForm")
{
    return [selector](double) {
        P* panel = findFirst<P>(runningScene());
        return panel ? tapClose(panel, selector) : Visit::next();
    };
}

}  // namespace visits
