/*
 * Replaces the samurai detail panel with the troop tree through an installed link, which finds the
 * panel's loader under the name registered below, so registerTrooperNavigation has to run before
 * the first openTrooper.
 */
#include "game/city/TrooperNavigation.h"

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "game/city/hud/HudAssist.h"
#include "game/city/hud/HudNameEntry.h"
#include "game/city/troops/CMTrooper.h"
#include "game/ui/links/TrooperLink.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;

namespace {

class TrooperLinkImpl : public TrooperLink {
public:
    // Each false return comes before a node is added or removed, so after a failure the opener is
    // still in place.
    bool openTrooper(CCNode* opener, const std::string& samuraiKey, bool tutorial, int returnTarget) override
    {
        CCNode* parent = opener ? opener->getParent() : nullptr;
        if (!parent)
            return false;
        CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
        registerPanelLoader(library, "CMTrooper");
        CMTrooper* trooper =
            dynamic_cast<CMTrooper*>(loadCCBPanel("menu_trooper.ccbi", opener, library, nullptr));
        // Null covers both a layout that did not load and one whose root is another class.
        if (!trooper)
            return false;
        trooper->setSamuraiKey(samuraiKey);
        centerPanel(trooper);
        trooper->tutorialMode = tutorial;
        trooper->returnTarget = returnTarget;
        parent->addChild(trooper, CMTrooper::kOverPanelZOrder, CMTrooper::kOverPanelTag);
        // The opener may be the last holder of itself and of the panel below.
        opener->retain();
        parent->removeChildByTag(CMTrooper::kPanelTag, true);
        opener->removeFromParentAndCleanup(true);
        opener->release();
        return true;
    }
};

}  // namespace

void registerTrooperNavigation()
{
    // Static because the link is handed over by address and has to outlive this call.
    static TrooperLinkImpl link;
    TrooperLinks::install(&link);
    providePanelLoader<HudNameEntryLoader>("HudNameEntry");
    providePanelLoader<HudAssistLoader>("HudAssist");
    providePanelLoader<CMTrooperLoader>("CMTrooper");
}
