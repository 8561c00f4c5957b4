/*
 * Assembles the battle screen with the background at z-order 0 and the core above it at 1, then
 * has the HUD built for that core. Music starts on entering, and the caches are cleared once the
 * transition is over. A background or core that cannot be created is left out without failing
 * init.
 */
#include "game/battle/scene/BattleScene.h"

#include "engine/base/CCHandlers.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScheduler.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/battle/hud/BattleHud.h"
#include "game/battle/replay/BattleCore.h"
#include "game/battle/scene/BattleBg.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/panels/PanelHelpers.h"

using namespace engine;

BattleScene* BattleScene::create()
{
    BattleScene* scene = new BattleScene();
    if (!scene->init()) {
        scene->release();
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

bool BattleScene::init()
{
    if (!CCScene::init())
        return false;
    if (BattleBg* background = BattleBg::create())
        addChild(background, 0, 0);
    if (BattleCore* core = BattleCore::create()) {
        addChild(core, 1, 1);
        BattleHud::createFor(core);
    }
    return true;
}

void BattleScene::onSceneEnter()
{
    CCScene::onSceneEnter();
    SndModule::sharedSndModule()->playBackgroundMusic("battlebgm", true, true);
}

void BattleScene::onSceneEnterTransitionDone()
{
    CCScene::onSceneEnterTransitionDone();
    // During the transition the outgoing scene is still drawn and holds its pictures, so an
    // earlier purge would have to keep them. The zero delay moves the work to a later scheduler
    // tick.
    scheduleTimerOnce(CC_TIMER_HANDLER(BattleScene::purgeCaches), 0.0f);
}

void BattleScene::onSceneExit()
{
    CCScene::onSceneExit();
    // Double speed is process-wide: a battle left by any way (a restart
    // mid-battle too) must not leave the next screen running fast.
    CCDirector::sharedDirector()->getScheduler()->setTimeScale(1.0f);
}

void BattleScene::purgeCaches(float)
{
    dropUnusedPictures();
}
