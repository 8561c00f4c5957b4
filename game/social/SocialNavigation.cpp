#include "game/social/SocialNavigation.h"

#include "game/social/CMInfoMain.h"
#include "game/social/CMRecommend.h"
#include "game/social/MOtherGame.h"
#include "game/ui/links/SocialLink.h"
#include "game/ui/panels/PanelLoaders.h"

namespace {

// The social operations the other features call; each panel that answers one
// overrides it here.
class SocialLinkImpl : public SocialLink { };

}  // namespace

void registerSocialNavigation()
{
    static SocialLinkImpl link;
    SocialLinks::install(&link);
    providePanelLoader<CMInfoMainLoader>("CMInfoMain");
    providePanelLoader<CMRecommendLoader>("CMRecommend");
    providePanelLoader<MOtherGameLoader>("MOtherGame");
}
