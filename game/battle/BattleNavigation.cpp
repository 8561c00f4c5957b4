/*
 * Makes the battle's panels and campaign actions reachable from features that do not know their
 * classes. registerBattleNavigation installs one link object and a loader per panel name; the
 * link's methods take a plain node, cast it to CMLevelMain and answer false when it is something
 * else.
 */
#include "game/battle/BattleNavigation.h"

#include "game/battle/hud/BMMain.h"
#include "game/battle/hud/BMResult.h"
#include "game/battle/levels/CMLevelList.h"
#include "game/battle/levels/CMLevelSweep.h"
#include "game/battle/map/CMLevelMain.h"
#include "game/battle/map/CMResult.h"
#include "game/battle/map/CMStart.h"
#include "game/battle/map/CMSweepAttack.h"
#include "game/ui/links/BattleLink.h"
#include "game/ui/panels/PanelLoaders.h"

namespace {

class CampaignLink : public BattleLink {
public:
    bool setResumeTutorialOnLevelMap(bool on) override
    {
        // The flag is reached through the class, so it can be set while no level map exists.
        CMLevelMain::resumeTutorial() = on;
        return true;
    }
    bool showLevelResult(engine::CCNode* hud) override
    {
        CMLevelMain* main = dynamic_cast<CMLevelMain*>(hud);
        if (!main)
            return false;
        main->showResult();
        return true;
    }
    bool openLevelScrollMenu(engine::CCNode* hud) override
    {
        CMLevelMain* main = dynamic_cast<CMLevelMain*>(hud);
        if (!main)
            return false;
        // The menu only offers a toggle, so an open one is left alone; toggling it would close it.
        // Either way the answer is true.
        if (!main->isScrollMenuOpen())
            main->toggleScrollMenu();
        return true;
    }
};

}  // namespace

void registerBattleNavigation()
{
    // Static because its address is handed out and has to stay valid after this function returns.
    static CampaignLink link;
    BattleLinks::install(&link);
    providePanelLoader<BMMainLoader>("BMMain");
    providePanelLoader<BMResultLoader>("BMResult");
    providePanelLoader<CMLevelListLoader>("CMLevelList");
    providePanelLoader<CMLevelSweepLoader>("CMLevelSweep");
    providePanelLoader<CMResultLoader>("CMResult");
    providePanelLoader<CMLevelMainLoader>("CMLevelMain");
    providePanelLoader<CMStartLoader>("CMStart");
    providePanelLoader<CMSweepAttackLoader>("CMSweepAttack");
}
