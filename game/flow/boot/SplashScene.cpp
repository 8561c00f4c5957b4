/*
 * Runs the start-up splash as a state machine over splashState and tickCount, which both update
 * and touchEnded move. init picks the picture, the enter callbacks register for touches and start
 * the 1/60 s timer, and update then walks from show through fade-out to leave. A tap diverts to
 * the wait state, and a tap there calls leave directly. leave reads and writes the per-version
 * story flag and replaces the scene; kStateGone is set before each call to it, so the two paths
 * cannot both run it.
 */
#include "game/flow/boot/SplashScene.h"

#include "engine/base/CCCommon.h"
#include "engine/input/CCTouchDispatcher.h"
#include "engine/network/CCHttpClient.h"
#include "engine/platform/CCImage.h"
#include "engine/platform/CCUserDefault.h"
#include "engine/platform/SimpleAudioEngine.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/sprites/CCSprite.h"
#include "engine/transitions/CCTransition.h"
#include "game/flow/boot/StoryScene.h"
#include "game/flow/boot/TitleScene.h"
#include "game/foundation/crypto/RequestCodec.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/foundation/device/SndModule.h"
#include "game/ui/panels/NUIEffectsView.h"
#include "game/ui/panels/PanelLoading.h"

#include <cmath>
#include <string>

using namespace engine;

namespace {

// Ticks each step lasts: a step moves on on the tick after its limit.
const int kStepTicks = 45;

}  // namespace

CCScene* SplashScene::createScene()
{
    CCScene* scene = CCScene::create();
    SplashScene* layer = SplashScene::create();
    if (!scene || !layer)
        return nullptr;
    // The scene now holds the layer, which create returned with only an autoreleased reference.
    scene->addChild(layer);
    return scene;
}

SplashScene* SplashScene::create()
{
    SplashScene* layer = new SplashScene();
    if (!layer->init()) {
        // autorelease has not been called yet, so the reference from new is still held here and
        // the layer is deleted directly.
        delete layer;
        return nullptr;
    }
    layer->autorelease();
    return layer;
}

const char* SplashScene::launchPictureFor(int targetPlatform)
{
    return targetPlatform == kTargetIphone || targetPlatform == kTargetIpad ? "Default-Landscape_official.png"
                                                                            : "Default-Landscape.png";
}

std::string SplashScene::storyShownKey(const std::string& version)
{
    // Version "1.2.0" gives "showstory_1.2.0". Each version has its own flag, so an update shows
    // the story again.
    return "showstory_" + version;
}

bool SplashScene::init()
{
    if (!CCLayer::init())
        return false;
    CCApplication* application = CCApplication::sharedApplication();
    // Without an application object the platform counts as iPhone, and launchPictureFor gives the
    // official picture.
    const int platform = application ? application->getTargetPlatform() : kTargetIphone;
    launchSprite = CCSprite::create(launchPictureFor(platform));
    if (launchSprite) {
        const CCSize size = CCDirector::sharedDirector()->getWinSize();
        launchSprite->setPosition(CCPoint(size.width * 0.5f, size.height * 0.5f));
        addChild(launchSprite, 0);
    } else {
        CCConsoleLog("SplashScene: no launch picture %s", launchPictureFor(platform));
    }
    splashState = kStateShow;
    tickCount = 0;
    return true;
}

void SplashScene::onSceneEnter()
{
    CCLayer::onSceneEnter();
    CCDirector::sharedDirector()->getTouchDispatcher()->addTargetedHandler(this, 0, true);
    SndModule::sharedSndModule()->loadSoundTable();
}

void SplashScene::onSceneEnterTransitionDone()
{
    CCLayer::onSceneEnterTransitionDone();
    // The ticks start only when the incoming transition is over, so the transition takes nothing
    // from the picture's time.
    scheduleTimer(CC_TIMER_HANDLER(SplashScene::update), 1.0f / 60);
}

void SplashScene::onSceneExit()
{
    // Undoes what the two enter callbacks registered, so no tick or touch reaches a layer that has
    // left the stage.
    unscheduleTimer(CC_TIMER_HANDLER(SplashScene::update));
    CCDirector::sharedDirector()->getTouchDispatcher()->removeHandler(this);
    CCLayer::onSceneExit();
}

bool SplashScene::touchBegan(CCTouch*, CCEvent*)
{
    // Claims the touch, so that its end arrives in touchEnded, where taps are handled.
    return true;
}

void SplashScene::touchMoved(CCTouch*, CCEvent*)
{ }

void SplashScene::touchCancelled(CCTouch*, CCEvent*)
{ }

void SplashScene::touchEnded(CCTouch*, CCEvent*)
{
    // kStateLeave and kStateGone fall to the default: the change of scene is then due or under
    // way, and a tap must not start another.
    switch (splashState) {
    case kStateShow:
    case kStateFadeOut:
        if (launchSprite)
            launchSprite->setVisible(false);
        splashState = kStateWait;
        // The count restarts, so the empty screen gets its own full step however late in the fade
        // the tap came.
        tickCount = 0;
        break;
    case kStateWait:
        splashState = kStateGone;
        tickCount = 0;
        leave();
        break;
    default:
        break;
    }
}

void SplashScene::update(float)
{
    // Once the first frame is out, what the title needs first is readied on
    // threads of their own while the splash shows: its pictures, its fonts
    // (the kept ones' files, then their fallbacks), the sound
    // library for its music, the network library for its requests and the
    // crypto library that encodes the gateway's. The
    // pictures' threads start first: while a library loads, starting a
    // thread waits for it.
    if (!titlePrepared && CCDirector::sharedDirector()->getTotalFrames() > 0) {
        // Set before the calls, so the preparations start once per layer.
        titlePrepared = true;
        prefetchPanelPictures("title.ccbi");
        // The title's layer makes an effects view as it loads.
        NUIEffectsView::prefetchPictures();
        CCImage::prepareKeptFonts();
        CCImage::prepareKeptFontFallbacks();
        SimpleAudioEngine::prepareLibrary();
        extension::CCHttpClient::prepareLibrary();
        RequestCodec::prepare();
    }
    // Without a tap, leave runs on tick 93: 46 ticks of show, 46 of fade-out and one in
    // kStateLeave.
    const int n = ++tickCount;
    switch (splashState) {
    case kStateShow:
        if (n > kStepTicks) {
            splashState = kStateFadeOut;
            tickCount = 0;
        }
        break;
    case kStateFadeOut:
        if (n > kStepTicks) {
            tickCount = 0;
            if (launchSprite)
                launchSprite->setVisible(false);
            splashState = kStateLeave;
        } else if (launchSprite) {
            // A quarter sine falling from 1 to 0, computed in double, so the division by an
            // integer loses nothing. n = 1 gives 246, n = 15 gives 127 and n = 45 gives 0, all
            // within uint8_t.
            const double opacity = (std::sin(M_PI_2 * n / -kStepTicks) + 1.0) * 255.0;
            launchSprite->setOpacity(static_cast<uint8_t>(opacity));
        }
        break;
    case kStateWait:
        if (n > kStepTicks) {
            tickCount = 0;
            splashState = kStateLeave;
        }
        break;
    case kStateLeave:
        splashState = kStateGone;
        leave();
        break;
    default:
        break;
    }
}

void SplashScene::leave()
{
    const std::string key = storyShownKey(DeviceHelper::sharedDeviceHelper()->getAppVersion());
    CCUserDefault* defaults = CCUserDefault::sharedUserDefault();
    // Without a settings store the story counts as not seen yet.
    const bool storyShown = defaults && defaults->getBoolForKey(key.c_str(), false);
    CCScene* target = nullptr;
    if (storyShown) {
        target = TitleScene::create();
    } else {
        if (defaults) {
            // The flag is written and flushed before the story is made, so a story that is skipped
            // or cut short by closing the program still counts as shown.
            defaults->setBoolForKey(key.c_str(), true);
            defaults->flush();
        }
        target = StoryScene::createScene();
    }
    if (!target) {
        CCConsoleLog("SplashScene: the next scene could not be made");
        return;
    }
    if (CCTransitionFade* fade = CCTransitionFade::create(0.01f, target, ccBLACK))
        CCDirector::sharedDirector()->replaceScene(fade);
}
