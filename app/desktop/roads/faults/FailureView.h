#pragma once

#include <string>

namespace engine {
class CCNode;
}

// What a player sees once a request has failed: the message box or alert
// view shown (its text), the loading overlay left up, the title's buttons.
struct FailureView {
    bool message = false;
    std::string text;
    bool overlay = false;
    bool titleButtons = false;
};
FailureView lookAtFailure(engine::CCNode* screen);
// The fault in what a player sees after a failure, "" when the failure is
// answered: a message with a text, and no loading overlay left holding the
// screen.
std::string faultInView(const FailureView& view);
