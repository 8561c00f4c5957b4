#pragma once

// The panels and forms the faults road plays under a fault: which class and
// layout each opens, what makes it ask the server, and the gateway requests
// it sends. The road sets a panel's gateway faults for those requests only:
// the city asks the server beside the panel (the push-reward poller, an
// upgrade's end), and such a request must neither fire the panel's fault nor
// use it up. A test opens each panel, makes it ask, and fails on a request
// its row does not list, so a request a panel starts sending later is not
// left unfaulted without a word.
#include <string>
#include <vector>

namespace engine {
class CCNode;
}

// What makes an opened panel ask the server; true once it has asked (it is
// called again each frame until then). `hud`: the city's HUD the panel sits
// on, or the running scene for a form of the title.
using FaultPanelAsk = bool (*)(engine::CCNode* panel, engine::CCNode* hud);

struct FaultPanel {
    // What can keep a case from being played on some players' cities.
    enum class Needs {
        kNothing,
        kMarket,  // a market in the city (a new player's has none)
        kChannelLogin,  // a channel login the route configuration names
    };
    const char* action;  // as the faults road's cases name it ("mail panel")
    const char* className;  // null: on the title, nothing to open
    const char* file;
    FaultPanelAsk ask;
    // Every gateway request the panel sends, one name each, the one its
    // `ask` makes it send first (the one the fault meets) at the head;
    // empty: the panel's requests go to another server than the gateway.
    std::vector<std::string> requests;
    Needs needs = Needs::kNothing;
};

// Every row, in the order the road plays them: the mail panel first, then
// the city's other panels that ask the gateway, then the account server's
// forms.
const std::vector<FaultPanel>& faultPanels();
// The row of `action`; null for an action that opens no such panel.
const FaultPanel* faultPanelOf(const std::string& action);
