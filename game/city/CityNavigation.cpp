#include "game/city/CityNavigation.h"

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "game/ui/PanelLoading.h"
#include "game/ui/links/CityLink.h"

namespace {

class CityLinkImpl : public CityLink {
public:
    bool openPanel(const std::string& file) override
    {
        // Panels open above whatever the running screen shows; the loaders of
        // their classes are in the shared library.
        engine::CCScene* scene = engine::CCDirector::sharedDirector()->getRunningScene();
        if (!scene)
            return false;
        engine::CCNode* panel = loadCCBPanel(
            file.c_str(), nullptr, engine::extension::CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
        if (!panel)
            return false;
        centerPanel(panel);
        scene->addChild(panel);
        return true;
    }

    bool isCityHud(engine::CCNode*) override { return false; }
};

}  // namespace

void registerCityNavigation()
{
    static CityLinkImpl link;
    CityLinks::install(&link);
}
