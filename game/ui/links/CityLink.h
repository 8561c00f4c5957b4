#pragma once

#include "game/ui/links/FeatureLink.h"

#include <string>
#include <vector>

namespace engine {
class CCNode;
class CCRect;
}  // namespace engine

// What the city offers the other features.
class CityLink : public FeatureLink {
public:
    // Opens the panel of layout file `file` on the city's screen, above what
    // is shown. False when it could not be opened.
    virtual bool openPanel(const std::string& file)
    {
        (void)file;
        return notAvailable("city", "openPanel");
    }
    // Whether `node` is the city's HUD (a panel returns there on close).
    virtual bool isCityHud(engine::CCNode* node)
    {
        (void)node;
        return notAvailable("city", "isCityHud");
    }
    // Lets the city's tutorial go on after a panel it sent the player to has
    // closed: `hud` is the city HUD the panel was on. False when there was
    // nothing to resume.
    virtual bool resumeTutorial(engine::CCNode* hud)
    {
        (void)hud;
        return notAvailable("city", "resumeTutorial");
    }
    // Moves the city HUD's entry dialogs on: a dialog the chain opened calls
    // it on its parent when it is done. False when `hud` is no city HUD.
    virtual bool showNextEntryDialog(engine::CCNode* hud)
    {
        (void)hud;
        return notAvailable("city", "showNextEntryDialog");
    }
    // Shows the player's current figures on the main form of the city HUD
    // `hud`; `initial` sets them at once instead of counting up.
    virtual bool refreshMainForm(engine::CCNode* hud, bool initial)
    {
        (void)hud;
        (void)initial;
        return notAvailable("city", "refreshMainForm");
    }
    // Fits the player's (new) name on the main form of the city HUD `hud`.
    virtual bool layoutUsername(engine::CCNode* hud)
    {
        (void)hud;
        return notAvailable("city", "layoutUsername");
    }
    // Hides the main form's unread-messages badge once the messages are read.
    virtual bool hideNewBadge(engine::CCNode* hud)
    {
        (void)hud;
        return notAvailable("city", "hideNewBadge");
    }
    // The building units of the city core `core`, in the city table's order
    // (a null entry is an empty slot); none when `core` is no city core.
    virtual std::vector<engine::CCNode*> buildingUnits(engine::CCNode* core)
    {
        (void)core;
        notAvailable("city", "buildingUnits");
        return {};
    }
    // The key of the building unit `unit` ("barrack", "house", ...); "" when
    // it is no building unit.
    virtual std::string buildingKeyOf(engine::CCNode* unit)
    {
        (void)unit;
        notAvailable("city", "buildingKeyOf");
        return std::string();
    }
    // Plays the level-up effect on the building unit `unit`.
    virtual bool playLevelUpEffect(engine::CCNode* unit)
    {
        (void)unit;
        return notAvailable("city", "playLevelUpEffect");
    }
    // Fades the building unit `unit` in and makes it clickable (a research
    // building that has just been chosen).
    virtual bool playRevealAnimation(engine::CCNode* unit)
    {
        (void)unit;
        return notAvailable("city", "playRevealAnimation");
    }
    // The picture's rectangle of the building unit `unit`, in the unit's own
    // space, for pointing at the building from another screen. False (and
    // `rect` untouched) when `unit` is no building unit.
    virtual bool getSpriteRect(engine::CCNode* unit, engine::CCRect* rect)
    {
        (void)unit;
        (void)rect;
        return notAvailable("city", "getSpriteRect");
    }
    // Asks the main form `form` (the city HUD's child with tag 100) to show,
    // `delay` seconds from now, the unlock of the menu button that the
    // headquarters' level `level` opens (3 the leaderboard, 4 the arena, 6
    // the social menu). False when nothing is unlocked.
    virtual bool unlockMainFormButton(engine::CCNode* form, int level, float delay)
    {
        (void)form;
        (void)level;
        (void)delay;
        return notAvailable("city", "unlockMainFormButton");
    }
    // Opens (`open`) or closes the scroll menu of the main form on the city
    // HUD `hud`, unless it is so already. False when `hud` has no main form.
    virtual bool setMainScrollMenuOpen(engine::CCNode* hud, bool open)
    {
        (void)hud;
        (void)open;
        return notAvailable("city", "setMainScrollMenuOpen");
    }
    // Shows the main form's menu buttons that the player's progress opens,
    // on the city HUD `hud`.
    virtual bool updateMainFormButtons(engine::CCNode* hud)
    {
        (void)hud;
        return notAvailable("city", "updateMainFormButtons");
    }
    // Offers the feedback reward from the main form on the city HUD `hud`.
    virtual bool openFeedbackReward(engine::CCNode* hud)
    {
        (void)hud;
        return notAvailable("city", "openFeedbackReward");
    }
    // Shows the countdowns of the building panel `panel` as they stand now
    // (the speed-up panel calls it on the HUD's building panel after an item
    // shortened the upgrade). False when `panel` is no building panel.
    virtual bool refreshBuildingTimers(engine::CCNode* panel)
    {
        (void)panel;
        return notAvailable("city", "refreshBuildingTimers");
    }
};

using CityLinks = LinkSlot<CityLink>;
