#include "game/social/SocialNavigation.h"

#include "game/social/CMFriendList.h"
#include "game/social/CMInfoMain.h"
#include "game/social/CMLeaderboard.h"
#include "game/social/CMLeaderboardSub.h"
#include "game/social/CMRecommend.h"
#include "game/social/MFormationUserInfo.h"
#include "game/social/MFriendInfo.h"
#include "game/social/MFriendResult.h"
#include "game/social/MOtherGame.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/panels/PanelLoaders.h"

using engine::CCNode;

namespace {

// The social operations the other features call; each panel that answers one
// overrides it here.
class SocialLinkImpl : public SocialLink {
public:
    bool setRevoltPlayerInfo(CCNode* card, const JsonBox::JsonValue& player, int flag) override
    {
        MFriendInfo* info = dynamic_cast<MFriendInfo*>(card);
        if (!info)
            return false;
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
        details->m_playerUuid = uuid;
        details->m_bTopPlayer = topPlayer;
        return true;
    }
};

}  // namespace

void registerSocialNavigation()
{
    providePanelLoader<CMFriendListLoader>("CMFriendList");
    providePanelLoader<MFriendResultLoader>("MFriendResult");
    providePanelLoader<MFriendInfoLoader>("MFriendInfo");
    providePanelLoader<MFormationUserInfoLoader>("MFormationUserInfo");
    providePanelLoader<CMLeaderboardLoader>("CMLeaderboard");
    providePanelLoader<CMLeaderboardSubLoader>("CMLeaderboardSub");
    static SocialLinkImpl link;
    SocialLinks::install(&link);
    providePanelLoader<CMInfoMainLoader>("CMInfoMain");
    providePanelLoader<CMRecommendLoader>("CMRecommend");
    providePanelLoader<MOtherGameLoader>("MOtherGame");
}
