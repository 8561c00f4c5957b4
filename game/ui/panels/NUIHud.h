#pragma once

#include <string>

#include "engine/render/ccTypes.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/PlayerDataView.h"

// Base of the scene HUDs: floating notices in the middle of the screen, and
// the refresh of the player's figures that panels ask for (they find their
// HUD by walking up their parents) after a successful server reply.
class NUIHud : public engine::CCLayer, public PlayerDataView {
public:
    // A HUD shows the player's figures again whenever the player's data was
    // read again whole: after a reply that could not be read, the figures
    // are the server's.
    void showPlayerData() override { refreshUserInfo(); }

    // The newest notice sits centred; earlier ones stand a line above each
    // other. Each shows for 4 s and fades out over the next second. Where
    // the centre would cover what the player reads or taps on the panel in
    // front (its buttons, texts, rows and icons), the column moves up or
    // down to the nearest height where it covers none of them (or least).
    virtual void showMessage(const std::string& text);
    virtual void refreshUserInfo() = 0;
    // A notice that something was refused or cannot be done: shown as
    // showMessage shows it, in the refusal colour instead of the green that
    // tells a success.
    void showRefusal(const std::string& text);

    static constexpr engine::ccColor3B kRefusalColour = {255, 96, 64};

    // The height of the newest notice's middle for a column `width` wide of
    // lines `line` high with `earlier` notices above the newest.
    float noticeHeight(float width, float line, unsigned int earlier);

    // The child that holds the notice labels.
    static const int kMessageStackTag = 1002;
    static const int kMessageStackZOrder = 10000;
};
