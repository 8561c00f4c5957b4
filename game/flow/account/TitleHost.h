#pragma once

namespace engine {
class CCNode;
class CCObject;
}  // namespace engine

class NUIAlert;
class NUIAlertView;

// What the title layer does for the panels of its login road. The panels sit
// on the title scene beside the layer (the scene's child with tag 0) and
// reach it through this interface, so that the title, which opens them, is
// the only one of the two that knows the other.
class TitleHost {
public:
    // Both start buttons enabled and faded in (the sender is not read, so
    // the host can be an alert's OK handler).
    virtual void showStartButtons(engine::CCObject* sender = nullptr) = 0;
    // "HideMenuLogin", then the start buttons come back.
    virtual void hideMenuLogin() = 0;
    // "menu_login.ccbi", centred, on the title scene.
    virtual void openLoginMenu() = 0;
    // The title's node that rises with an account panel while the keyboard
    // shows; null when the layout has none.
    virtual engine::CCNode* getNodeTitle() const = 0;
    // Makes the OK of `alert` / `prompt` open the upgrade page.
    virtual void confirmUpgradeWith(NUIAlert* alert) = 0;
    virtual void confirmUpgradeWith(NUIAlertView* prompt) = 0;

protected:
    ~TitleHost() = default;
};

// What the title scene does for what it shows.
class TitleStage {
public:
    // Fades, through black over `fadeSeconds`, to the restart that brings
    // a new title.
    virtual void restartGame(float fadeSeconds) = 0;

protected:
    ~TitleStage() = default;
};

// The title layer among the children of `container` (tag 0); null when
// there is none.
TitleHost* titleHostIn(engine::CCNode* container);
// The title layer's title node under an account panel's container (the title
// scene), or null.
engine::CCNode* titleNodeUnder(engine::CCNode* container);

// Restarts the game through a fade of `fadeSeconds`: through the title stage
// `stage` when it is one, otherwise through the restart the game installed.
// False when neither is there.
bool restartFromTitle(engine::CCNode* stage, float fadeSeconds);
