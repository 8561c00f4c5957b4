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
    // Another player's samurai detail ("menu_info_userinfo.ccbi", just
    // loaded): that player's samurai, items, crests and formation, each kept
    // as a copy, set before the panel is added; then, once added, the
    // samurai `key` it shows and the form shown again when it closes. Each
    // is false when `panel` is no such detail.
    virtual bool setUserInfoSamuraiData(engine::CCNode* panel, const JsonBox::JsonValue& samurai)
    {
        (void)panel;
        (void)samurai;
        return notAvailable("samurai", "setUserInfoSamuraiData");
    }
    virtual bool setUserInfoItemData(engine::CCNode* panel, const JsonBox::JsonValue& items)
    {
        (void)panel;
        (void)items;
        return notAvailable("samurai", "setUserInfoItemData");
    }
    virtual bool setUserInfoFamilyData(engine::CCNode* panel, const JsonBox::JsonValue& family)
    {
        (void)panel;
        (void)family;
        return notAvailable("samurai", "setUserInfoFamilyData");
    }
    virtual bool setUserInfoCorpData(engine::CCNode* panel, const JsonBox::JsonValue& corp)
    {
        (void)panel;
        (void)corp;
        return notAvailable("samurai", "setUserInfoCorpData");
    }
    virtual bool showUserInfoSamurai(engine::CCNode* panel, const std::string& key)
    {
        (void)panel;
        (void)key;
        return notAvailable("samurai", "showUserInfoSamurai");
    }
    virtual bool setUserInfoParentForm(engine::CCNode* panel, engine::CCNode* form)
    {
        (void)panel;
        (void)form;
        return notAvailable("samurai", "setUserInfoParentForm");
    }
    // The samurai a loaded collection book ("menu_illustration.ccbi") shows:
    // an object whose members name them. A book holding such a filter
    // reopens the store when it closes. False when `book` is no book.
    virtual bool setIllustrationFilter(engine::CCNode* book, const JsonBox::JsonValue& filter)
    {
        (void)book;
        (void)filter;
        return notAvailable("samurai", "setIllustrationFilter");
    }
    // The samurai base id the store brings into view once the book reopens
    // it. False when `book` is no book.
    virtual bool setIllustrationFocus(engine::CCNode* book, const std::string& baseId)
    {
        (void)book;
        (void)baseId;
        return notAvailable("samurai", "setIllustrationFocus");
    }
    // The draw (a slot id) the store had chosen when it opened a loaded
    // collection book; the store the book reopens shows it chosen again.
    // False when `book` is no book.
    virtual bool setIllustrationStoreDraw(engine::CCNode* book, int slotId)
    {
        (void)book;
        (void)slotId;
        return notAvailable("samurai", "setIllustrationStoreDraw");
    }
    // Makes a loaded sacrifice panel ("menu_sacrifice.ccbi") reopen the
    // store when it leaves. False when `panel` is no sacrifice panel.
    virtual bool setSacrificeFromStore(engine::CCNode* panel, bool fromStore)
    {
        (void)panel;
        (void)fromStore;
        return notAvailable("samurai", "setSacrificeFromStore");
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
