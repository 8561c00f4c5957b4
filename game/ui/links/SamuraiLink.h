#pragma once

#include "game/foundation/json/JsonBox.h"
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
    // Fills a loaded samurai card detail ("menu_illustration_info.ccbi")
    // with the samurai of base id `samuraiId`. False when `panel` is no
    // card detail.
    virtual bool showIllustrationSamurai(engine::CCNode* panel, const std::string& samuraiId)
    {
        (void)panel;
        (void)samuraiId;
        return notAvailable("samurai", "showIllustrationSamurai");
    }
    // Shows another player's samurai `key` on the samurai detail panel
    // `panel` ("menu_info_userinfo.ccbi", just loaded and added) from that
    // player's samurai, items, family marks and formation; closing the panel
    // shows `returnForm` again. False when `panel` is no samurai detail panel.
    virtual bool showOtherPlayerSamurai(engine::CCNode* panel, const JsonBox::JsonValue& samurai,
        const JsonBox::JsonValue& items, const JsonBox::JsonValue& family, const JsonBox::JsonValue& corp,
        const std::string& key, engine::CCNode* returnForm)
    {
        (void)panel;
        (void)samurai;
        (void)items;
        (void)family;
        (void)corp;
        (void)key;
        (void)returnForm;
        return notAvailable("samurai", "showOtherPlayerSamurai");
    }
};

using SamuraiLinks = LinkSlot<SamuraiLink>;
