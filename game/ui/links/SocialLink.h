#pragma once

#include "game/foundation/json/JsonBox.h"
#include "game/ui/links/FeatureLink.h"

#include <string>

namespace engine {
class CCNode;
class CCObject;
}  // namespace engine

// What the social screens offer the other features.
class SocialLink : public FeatureLink {
public:
    // Opens the announcement panel ("menu_announcement.ccbi", read for
    // `owner`), centred, on `parent` at `zOrder` with `tag`, titled `title`
    // and set to `mode` before it is added: 0 lists the rows of `source`
    // ("base" → "base"), 1 fetches the server's board. False when it could
    // not be opened.
    virtual bool openAnnouncement(engine::CCObject* owner, engine::CCNode* parent, int zOrder, int tag,
        const JsonBox::JsonValue& source, const std::string& title, int mode)
    {
        (void)owner;
        (void)parent;
        (void)zOrder;
        (void)tag;
        (void)source;
        (void)title;
        (void)mode;
        return notAvailable("social", "openAnnouncement");
    }
    // The announcement a loaded announcement panel ("menu_announcement.ccbi")
    // shows first. False when `panel` is no announcement panel.
    virtual bool setAnnouncementBoardId(engine::CCNode* panel, const std::string& id)
    {
        (void)panel;
        (void)id;
        return notAvailable("social", "setAnnouncementBoardId");
    }
    // Fills the player card `card` ("menu_friend_info.ccbi", just loaded)
    // with the challenge ranking's player `player`; `flag` 0 hides the card's
    // formation portrait. False when `card` is no player card.
    virtual bool setRevoltPlayerInfo(engine::CCNode* card, const JsonBox::JsonValue& player, int flag)
    {
        (void)card;
        (void)player;
        (void)flag;
        return notAvailable("social", "setRevoltPlayerInfo");
    }
    // Fills the player card `card` ("menu_friend_info.ccbi", just loaded)
    // with the rank and win rate of `player`. False when `card` is no player
    // card.
    virtual bool setPlayerInfo(engine::CCNode* card, const JsonBox::JsonValue& player)
    {
        (void)card;
        (void)player;
        return notAvailable("social", "setPlayerInfo");
    }
    // Shows or hides the player card's add-friend and details buttons with
    // their captions and its tip, before it is filled. False when `card` is
    // no player card.
    virtual bool setPlayerCardButtonsVisible(engine::CCNode* card, bool visible)
    {
        (void)card;
        (void)visible;
        return notAvailable("social", "setPlayerCardButtonsVisible");
    }
    // Names the player a loaded details form ("menu_form_userinfo.ccbi")
    // asks the server for when it enters; `topPlayer` asks for the top
    // player's record. False when `form` is no details form.
    virtual bool setFormationUserInfoPlayer(engine::CCNode* form, const std::string& uuid, bool topPlayer)
    {
        (void)form;
        (void)uuid;
        (void)topPlayer;
        return notAvailable("social", "setFormationUserInfoPlayer");
    }
};

using SocialLinks = LinkSlot<SocialLink>;
