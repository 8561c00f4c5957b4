#pragma once

#include "game/ui/links/FeatureLink.h"

#include <string>

namespace engine {
class CCNode;
}

// The parts of the tutorial the samurai list runs, one flag each.
enum class SamuraiListTutorial {
    Samurai,  // tutorialSamuraiMode
    Samuri,  // tutorialSamuriMode
    Merge,  // tutorialMergeMode
};

// What the samurai feature offers the other features.
class SamuraiLink : public FeatureLink {
public:
    // Makes a loaded samurai list ("menu_samuri_list.ccbi") run that part of
    // the tutorial when it enters. False when `list` is no samurai list.
    virtual bool setSamuraiListTutorialMode(engine::CCNode* list, SamuraiListTutorial part)
    {
        (void)list;
        (void)part;
        return notAvailable("samurai", "setSamuraiListTutorialMode");
    }
    // Makes a loaded headquarters lineup ("menu_form.ccbi") run its part of
    // the tutorial when it enters. False when `formation` is no lineup.
    virtual bool setFormationTutorialMode(engine::CCNode* formation, bool on)
    {
        (void)formation;
        (void)on;
        return notAvailable("samurai", "setFormationTutorialMode");
    }
    // Tells the garrison panel `panel` ("menu_station.ccbi", just loaded)
    // which building it garrisons ("barrack", "house"). False when `panel`
    // is no garrison panel.
    virtual bool setStationBuildingType(engine::CCNode* panel, const std::string& type)
    {
        (void)panel;
        (void)type;
        return notAvailable("samurai", "setStationBuildingType");
    }
    // Rebuilds the rows of the samurai list `panel` from the player's
    // samurai (a panel that changed a samurai returns to it). False when
    // `panel` is no samurai list.
    virtual bool refreshSamuraiList(engine::CCNode* panel)
    {
        (void)panel;
        return notAvailable("samurai", "refreshSamuraiList");
    }
    // Sets the store's tutorial flags on a loaded samurai card
    // ("menu_illustration_info.ccbi"): its close then resumes the store's
    // tutorial page or its shadowed pointer. False when `card` is no card.
    virtual bool setSamuraiCardStoreTutorial(engine::CCNode* card, bool tutorial, bool shadow)
    {
        (void)card;
        (void)tutorial;
        (void)shadow;
        return notAvailable("samurai", "setSamuraiCardStoreTutorial");
    }
    // Fills a loaded samurai card with the kind `id` (a samuri_base id).
    // False when `card` is no card.
    virtual bool showSamuraiCard(engine::CCNode* card, const std::string& id)
    {
        (void)card;
        (void)id;
        return notAvailable("samurai", "showSamuraiCard");
    }
};

using SamuraiLinks = LinkSlot<SamuraiLink>;
