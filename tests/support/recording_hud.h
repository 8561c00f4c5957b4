#pragma once
// A HUD that keeps the notices it is asked to show, instead of showing them,
// and counts the times it is asked to refresh the player's figures.

#include <string>
#include <vector>

#include "game/ui/panels/NUIHud.h"

namespace vmtest {

class RecordingHud : public NUIHud {
public:
    static RecordingHud* create()
    {
        RecordingHud* hud = new RecordingHud();
        hud->init();
        hud->autorelease();
        return hud;
    }
    void showMessage(const std::string& text) override { messages.push_back(text); }
    void refreshUserInfo() override { ++refreshes; }
    std::vector<std::string> messages;
    int refreshes = 0;
};

}  // namespace vmtest
