/*
 * Wraps one level map in a scene, remembers the level's id once the scene has been made, and drops
 * unused pictures after the transition.
 */
#include "game/battle/map/LevelScene.h"

#include "engine/platform/CCUserDefault.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/battle/map/LevelLayer.h"
#include "game/ui/panels/PanelHelpers.h"

using namespace engine;

LevelScene* LevelScene::create()
{
    return create(CCUserDefault::sharedUserDefault()->getIntegerForKey("default_level_id", 0));
}

LevelScene* LevelScene::create(int levelId)
{
    LevelScene* scene = new LevelScene();
    if (!scene->initWithLevel(levelId)) {
        scene->release();
        return nullptr;
    }
    scene->autorelease();
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    defaults->setIntegerForKey("default_level_id", levelId);
    defaults->flush();
    return scene;
}

bool LevelScene::initWithLevel(int levelId)
{
    if (!CCScene::init())
        return false;
    // A map that cannot be built leaves the scene empty but still valid, so its id is remembered
    // all the same.
    if (LevelLayer* layer = LevelLayer::create(levelId))
        addChild(layer);
    return true;
}

void LevelScene::onSceneEnterTransitionDone()
{
    CCScene::onSceneEnterTransitionDone();
    // A delay of 0 puts the purge on the scheduler's next pass, outside this callback.
    scheduleTimerOnce(CC_TIMER_HANDLER(LevelScene::purgeCaches), 0);
}

void LevelScene::purgeCaches(float)
{
    dropUnusedPictures();
}
