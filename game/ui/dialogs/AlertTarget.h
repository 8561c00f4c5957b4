#pragma once

#include "engine/base/CCHandlers.h"
#include "engine/base/CCObject.h"

// What an alert's button calls. The target is retained from the time it is
// set until the alert leaves the screen or goes, so a button tapped after
// the panel that showed the alert has closed (a refusal that came late)
// still calls a live object; an alert shown on its own target lets go of it
// when the two leave the screen together, so they never keep each other.
class AlertTarget {
public:
    AlertTarget() = default;
    ~AlertTarget() { reset(); }
    AlertTarget(const AlertTarget&) = delete;
    AlertTarget& operator=(const AlertTarget&) = delete;

    void set(engine::CCObject* target, engine::CCMenuHandler handler);
    // Lets go of the target; the button then calls nothing.
    void reset();
    // Calls the handler on the target with `sender`, when both are set.
    void call(engine::CCObject* sender) const;

private:
    engine::CCObject* m_target = nullptr;  // retained
    engine::CCMenuHandler m_handler = nullptr;
};
