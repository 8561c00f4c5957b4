#include "game/flow/boot/TitleScene.h"

#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/desktop/CCAllocatorTuning.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/transitions/CCTransition.h"
#include "game/flow/account/LoginReply.h"
#include "game/flow/boot/TitleLayer.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/data/TableLookups.h"
#include "game/foundation/plugins/PluginManager.h"
#include "game/foundation/plugins/ProtocolDynamic.h"
#include "game/ui/panels/PanelHelpers.h"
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

TitleLayer* TitleScene::getTitleLayer()
{
    return dynamic_cast<TitleLayer*>(getChildByTag(kTitleLayerTag));
}

CCNode* TitleScene::panelShown()
{
    return getChildByTag(TitleLayer::kPanelTag);
}

CCNode* TitleScene::serverListShown()
{
    return getChildByTag(LoginReplyPlaces::kServerListTag);
}

CCNode* TitleScene::alertShown()
{
    return getChildByTag(TitleLayer::kAlertTag);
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

void TitleScene::restartGame(float fadeSeconds)
{
    if (ReloadScene* reload = ReloadScene::create()) {
        if (CCTransitionFade* fade = CCTransitionFade::create(fadeSeconds, reload, ccBLACK))
            CCDirector::sharedDirector()->replaceScene(fade);
    }
}

void TitleScene::purgeCaches(float)
{
    dropUnusedPictures();
    // What the session held is freed by now; the heap keeps its pages for
    // the next frames' uploads unless it is told to give them back.
    ccGiveBackFreedHeap();
}

// ------------------------------------------------------------ the restart

namespace {

const float kCheckInterval = 0.2f;
const float kWaitSeconds = 3.0f;

}  // namespace

ReloadScene* ReloadScene::create()
{
    ReloadScene* scene = new ReloadScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool ReloadScene::init()
{
    if (!CCScene::init())
        return false;
    scheduleTimer(CC_TIMER_HANDLER(ReloadScene::update), kCheckInterval);
    return true;
}

void ReloadScene::update(float delta)
{
    elapsedTime += delta;
    if (elapsedTime <= kWaitSeconds)
        return;
    unscheduleTimer(CC_TIMER_HANDLER(ReloadScene::update));
    DatModule* data = DatModule::sharedDatModule();
    data->stopPushRewardCheck();
    data->trackOnlineDuration();
    // Everything the module held belonged to the session that ended.
    DatModule::purgeSharedDatModule();
    dropUnusedPictures();
    if (TitleScene* title = TitleScene::create()) {
        if (CCTransitionFade* fade = CCTransitionFade::create(1.0f, title, ccBLACK))
            CCDirector::sharedDirector()->replaceScene(fade);
    }
}
