#pragma once

// A road the game plays by itself, headless (`--road ...`): after each
// frame it looks at the screen and may tap one control, as a player would.
// The frame loop (playRoad of roads/FrameLoop.h) asks it what it needs: whether
// it is done or failed, the step it stands at, the pictures it wants, and
// tells it of the clock's leaps.
#include <string>

class Road {
public:
    virtual ~Road() = default;

    // Looks at the running scene after a frame; may tap one control.
    virtual void afterFrame() = 0;
    // A road that may stand still ends itself as stuck (the tour's and the
    // days'); asked also while the frames wait for a reply. `now`: seconds
    // since the road started.
    virtual void checkStill(double now) = 0;
    virtual bool done() const = 0;
    virtual bool failed() const = 0;
    // The step the road is at ("title", "city", "level map", ...) and why
    // it failed, if it did.
    virtual const std::string& step() const = 0;
    virtual const std::string& failure() const = 0;
    // The name of a picture the road wants now, once each, else "".
    virtual std::string takeShot() = 0;
    // The run is over: its last picture is taken of the screen as it
    // stands (a road may hold it against its last tap, and fail).
    virtual void lastPicture() { }

    // The game's clock was moved `seconds` ahead of the real time over a
    // stretch in which the game only waited; `drawing` is what finishing
    // the frame drawn at that leap took.
    virtual void leapt(double seconds, double drawing) = 0;
    // `drawing` is what finishing a frame took that the game drew to take
    // a finished reply.
    virtual void drewForReply(double drawing) = 0;
    virtual double secondsLeapt() const = 0;
    virtual double secondsSinceStart() const = 0;
    // "(t s)" with the waits leapt: the moment a line of the road ends with.
    virtual std::string moment() const = 0;
    // The line a road that is done ends with, "" when it has none.
    virtual std::string doneLine() const { return ""; }
};
