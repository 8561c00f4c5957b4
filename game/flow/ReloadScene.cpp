/*
 * Waits on a repeating timer, then ends the session's data, trims the graphics caches and fades to
 * a new title scene. init starts the timer, and update does the rest once the summed deltas pass
 * the limit.
 */
#include "game/flow/ReloadScene.h"

#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/transitions/CCTransition.h"
#include "game/flow/TitleScene.h"
#include "game/foundation/data/DatModule.h"

using namespace engine;

namespace {

const float kCheckInterval = 0.2f;
const float kWaitSeconds = 3.0f;

}  // namespace

ReloadScene* ReloadScene::create()
{
    ReloadScene* scene = new ReloadScene();
    if (!scene->init()) {
        // The scene is not autoreleased yet, so a failed one is deleted directly.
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
    // Reaching the limit is not enough: twelve deltas of 0.25 sum to 3.0 and return, the
    // thirteenth gives 3.25 and goes on.
    if (elapsedTime <= kWaitSeconds)
        return;
    // Stopped first because this scene lives on during the fade, and later ticks would repeat the
    // restart.
    unscheduleTimer(CC_TIMER_HANDLER(ReloadScene::update));
    DatModule* data = DatModule::sharedDatModule();
    data->stopPushRewardCheck();
    data->trackOnlineDuration();
    // Everything the module held belonged to the session that ended.
    DatModule::purgeSharedDatModule();
    // Frames go before textures because a cached frame holds a reference that keeps its texture in
    // use.
    CCSpriteFrameCache::sharedSpriteFrameCache()->removeUnusedSpriteFrames();
    CCTextureCache::sharedTextureCache()->removeUnusedTextures();
    if (TitleScene* title = TitleScene::create()) {
        if (CCTransitionFade* fade = CCTransitionFade::create(1.0f, title, ccBLACK))
            CCDirector::sharedDirector()->replaceScene(fade);
    }
}
