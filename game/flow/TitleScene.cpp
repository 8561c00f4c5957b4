#include "game/flow/TitleScene.h"

#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/render/CCTextureCache.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/flow/TitleLayer.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/ui/panels/PanelLoading.h"

using namespace engine;
using namespace engine::extension;

TitleScene* TitleScene::create()
{
    TitleScene* scene = new TitleScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

TitleScene::~TitleScene()
{
    // A title that never left the stage the usual way (never shown, or the
    // incoming scene of a fade that was cut short) still has its opening
    // timeline in the action manager and holds the timelines that hold it:
    // stop the one and let go of the other, so that everything can go.
    cleanup();
    if (TitleLayer* layer = dynamic_cast<TitleLayer*>(getChildByTag(kTitleLayerTag)))
        layer->setAnimationManager(nullptr);
}

bool TitleScene::init()
{
    if (!CCScene::init())
        return false;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::createDefaultLibrary();
    library->registerLoader("TitleLayer", TitleLayerLoader::create());
    CCBAnimationManager* manager = nullptr;
    TitleLayer* layer = dynamic_cast<TitleLayer*>(loadCCBPanel("title.ccbi", this, library, &manager));
    // Without its layout the title is an empty screen.
    if (!layer)
        return true;
    centerPanel(layer);
    layer->setAnimationManager(manager);
    addChild(layer, 0, kTitleLayerTag);
    return true;
}

void TitleScene::onSceneEnterTransitionDone()
{
    CCScene::onSceneEnterTransitionDone();
    scheduleTimerOnce(CC_TIMER_HANDLER(TitleScene::purgeCaches), 0.0f);
    const std::string channel = getProtocolType();
    if (channel.empty())
        return;
    if (auto* dynamic = dynamic_cast<plugin::ProtocolDynamic*>(
            plugin::PluginManager::sharedPluginManager()->getPlugin(channel.c_str())))
        dynamic->setTitleShown(true);
}

void TitleScene::onSceneExit()
{
    CCScene::onSceneExit();
    removeAllChildrenWithCleanup(true);
    purgeCaches();
}

void TitleScene::purgeCaches(float)
{
    CCSpriteFrameCache::sharedSpriteFrameCache()->removeUnusedSpriteFrames();
    CCTextureCache::sharedTextureCache()->removeUnusedTextures();
}
