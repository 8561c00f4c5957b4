/*
 * Connects the social panels to the rest of the game without making callers include their classes.
 * registerSocialNavigation provides a loader for each panel by class name and installs one
 * SocialLinkImpl, through which other features reach the panels as plain nodes. The link's methods
 * cast the node to the panel they expect and return false, changing nothing, when it is something
 * else.
 */
#include "game/social/SocialNavigation.h"

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "game/social/friends/CMFriendList.h"
#include "game/social/friends/MFormationUserInfo.h"
#include "game/social/friends/MFriendInfo.h"
#include "game/social/friends/MFriendResult.h"
#include "game/social/info/CMInfoMain.h"
#include "game/social/info/CMRecommend.h"
#include "game/social/info/MOtherGame.h"
#include "game/social/mail/Announcement.h"
#include "game/social/mail/CMMailInfo.h"
#include "game/social/mail/CMMessage.h"
#include "game/social/mail/MMail.h"
#include "game/social/rankings/CMLeaderboard.h"
#include "game/social/rankings/CMLeaderboardSub.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using engine::CCNode;

namespace {

// The social operations the other features call; each panel that answers one
// overrides it here.
class SocialLinkImpl : public SocialLink {
public:
    // Loads the announcement board, sets it up and adds it to parent. A pointer to source is
    // handed to the board, so the table must outlive it; a temporary will not do.
    bool openAnnouncement(engine::CCObject* owner, CCNode* parent, int zOrder, int tag,
        const JsonBox::JsonValue& source, const std::string& title, int mode) override
    {
        if (!parent)
            return false;
        engine::extension::CCNodeLoaderLibrary* library =
            engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary();
        registerPanelLoader(library, "Announcement");
        // The cast also covers a failed load: a null panel and one of another type both end in
        // false, before anything is added to the parent.
        Announcement* board =
            dynamic_cast<Announcement*>(loadCCBPanel("menu_announcement.ccbi", owner, library, nullptr));
        if (!board)
            return false;
        centerPanel(board);
        // The table is the caller's (the data module's FAQ): the board marks
        // the posts it opens in it, as the server's board is marked.
        board->setBoardSource(const_cast<JsonBox::JsonValue*>(&source));
        board->setTitle(title);
        board->setBoardMode(mode);
        // Added last, so the board already has its source, title and mode when it joins the
        // parent.
        parent->addChild(board, zOrder, tag);
        return true;
    }
    bool setAnnouncementBoardId(CCNode* panel, const std::string& id) override
    {
        // A dynamic_cast of a null pointer gives null, so callers may pass a panel that was not
        // loaded and get false.
        Announcement* board = dynamic_cast<Announcement*>(panel);
        if (!board)
            return false;
        board->setBoardId(id);
        return true;
    }
    bool setRevoltPlayerInfo(CCNode* card, const JsonBox::JsonValue& player, int flag) override
    {
        MFriendInfo* info = dynamic_cast<MFriendInfo*>(card);
        if (!info)
            return false;
        // Any flag but 0 counts as true: 1 and 2 have the same effect.
        info->setRevoltPlayerInfo(player, flag != 0);
        return true;
    }
    bool setPlayerInfo(CCNode* card, const JsonBox::JsonValue& player) override
    {
        MFriendInfo* info = dynamic_cast<MFriendInfo*>(card);
        if (!info)
            return false;
        info->setPlayerInfo(player);
        return true;
    }
    bool setPlayerCardButtonsVisible(CCNode* card, bool visible) override
    {
        MFriendInfo* info = dynamic_cast<MFriendInfo*>(card);
        if (!info)
            return false;
        info->setButtonsVisible(visible);
        return true;
    }
    bool setFormationUserInfoPlayer(CCNode* form, const std::string& uuid, bool topPlayer) override
    {
        MFormationUserInfo* details = dynamic_cast<MFormationUserInfo*>(form);
        if (!details)
            return false;
        // Stores the two values in the form's fields and asks for no redraw.
        details->m_playerUuid = uuid;
        details->m_bTopPlayer = topPlayer;
        return true;
    }
};

}  // namespace

// Has to run before other features use these panels or the link, as both are found through what is
// registered here.
void registerSocialNavigation()
{
    providePanelLoader<CMFriendListLoader>("CMFriendList");
    providePanelLoader<MFriendResultLoader>("MFriendResult");
    providePanelLoader<MFriendInfoLoader>("MFriendInfo");
    providePanelLoader<MFormationUserInfoLoader>("MFormationUserInfo");
    providePanelLoader<CMLeaderboardLoader>("CMLeaderboard");
    providePanelLoader<CMLeaderboardSubLoader>("CMLeaderboardSub");
    providePanelLoader<MMailLoader>("MMail");
    providePanelLoader<CMMailInfoLoader>("CMMailInfo");
    providePanelLoader<CMMessageLoader>("CMMessage");
    providePanelLoader<AnnouncementLoader>("Announcement");
    // Static because install gets its address: the link must live on after this function returns.
    // A second call installs the same object again.
    static SocialLinkImpl link;
    SocialLinks::install(&link);
    providePanelLoader<CMInfoMainLoader>("CMInfoMain");
    providePanelLoader<CMRecommendLoader>("CMRecommend");
    providePanelLoader<MOtherGameLoader>("MOtherGame");
}
