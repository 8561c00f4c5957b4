#include "app/desktop/AppDelegate.h"

#include "engine/platform/desktop/CCEGLView.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/scene/CCScene.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/text/CCStatsDisplay.h"
#include "game/flow/ReloadScene.h"

using namespace engine;

const unsigned char AppDelegate::kBackground[4] = {24, 96, 120, 255};

namespace {

// The first scene: a coloured background, a gradient panel in the middle and
// the title over it.
CCScene* makeFirstScene()
{
    CCScene* scene = CCScene::create();
    if (!scene)
        return nullptr;
    const ccColor4B background = ccc4(AppDelegate::kBackground[0], AppDelegate::kBackground[1],
        AppDelegate::kBackground[2], AppDelegate::kBackground[3]);
    if (CCLayerColor* layer = CCLayerColor::create(background))
        scene->addChild(layer, 0);

    const CCSize& size = CCDirector::sharedDirector()->getWinSize();
    if (CCLayerGradient* panel = CCLayerGradient::create(ccc4(250, 200, 80, 255), ccc4(200, 60, 40, 255))) {
        panel->setContentSize(CCSize(size.width / 2, size.height / 3));
        panel->setPosition(CCPoint(size.width / 4, size.height / 3));
        scene->addChild(panel, 1);
    }
    // The title, in Latin and Japanese script, over the panel.
    if (CCLabelTTF* title = CCLabelTTF::create("Vastmerel", "DejaVu Sans", 64)) {
        title->setPosition(CCPoint(size.width / 2, size.height / 2 + 30));
        scene->addChild(title, 2);
    }
    if (CCLabelTTF* subtitle = CCLabelTTF::create("戦国の城下町", "Noto Sans CJK JP", 32)) {
        subtitle->setPosition(CCPoint(size.width / 2, size.height / 2 - 40));
        scene->addChild(subtitle, 2);
    }
    return scene;
}

}  // namespace

bool AppDelegate::didFinishLaunching()
{
    installFlowScenes();
    CCDirector* director = CCDirector::sharedDirector();
    CCEGLView* view = CCEGLView::sharedGLView();
    director->setOpenGLView(view);
    view->setDesignResolutionSize(960, 640, kResolutionShowAll);
    director->setStatsDisplay(CCStatsDisplay::create());
    director->setDisplayStats(false);
    director->setAnimationInterval(1.0 / 60);

    CCScene* scene = makeFirstScene();
    if (!scene)
        return false;
    director->runWithScene(scene);
    return true;
}

void AppDelegate::didEnterBackground()
{
    CCDirector* director = CCDirector::sharedDirector();
    director->pause();
    director->stopFrameLoop();
}

void AppDelegate::willEnterForeground()
{
    CCDirector* director = CCDirector::sharedDirector();
    director->resume();
    director->startFrameLoop();
}
