#include "game/social/info/InfoLayer.h"

#include <iterator>

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/scene/CCDirector.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;

// "CMAchievement" is normally held already from the city's HUD; a name the
// library holds keeps its first loader.
const char* const InfoLayer::kPanelClasses[5] = {
    "CMInfoMain", "CMRecommend", "CMInfoReward", "CMAchievement", "CMGiftPackage"};

InfoLayer* InfoLayer::create()
{
    InfoLayer* layer = new InfoLayer();
    if (!layer->init()) {
        layer->release();
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

bool InfoLayer::init()
{
    if (!CCLayer::init())
        return false;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoaders(library, kPanelClasses, std::size(kPanelClasses));
    CCNode* hub = loadCCBPanel("info_hud.ccbi", this, library, nullptr);
    if (!hub)
        return true;

    // The groups tagged 0 to 3 are where the info panel pins its own
    // groups: bottom centre, top centre, centre and bottom right.
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const struct {
        int tag;
        CCPoint at;
    } pins[] = {{0, CCPoint(window.width * 0.5f, 0)}, {1, CCPoint(window.width * 0.5f, window.height)},
        {3, CCPoint(window.width, 0)}, {2, CCPoint(window.width * 0.5f, window.height * 0.5f)}};
    for (const auto& pin : pins)
        if (CCNode* child = hub->getChildByTag(pin.tag))
            child->setPosition(pin.at);
    addChild(hub, kHubZOrder, kHubTag);
    return true;
}
