/*
 * Builds a static scene from a coloured background, a gradient panel and two labels, stacked at
 * z-orders 0, 1 and 2. A piece that cannot be created is left out, while a failed scene gives
 * null.
 */
#include "game/flow/SplashScene.h"

#include "engine/scene/CCDirector.h"
#include "engine/scene/CCLayer.h"
#include "engine/text/CCLabelTTF.h"

using namespace engine;

const unsigned char SplashScene::kBackground[4] = {24, 96, 120, 255};

CCScene* SplashScene::createScene()
{
    CCScene* scene = CCScene::create();
    if (!scene)
        return nullptr;
    const ccColor4B background = ccc4(kBackground[0], kBackground[1], kBackground[2], kBackground[3]);
    if (CCLayerColor* layer = CCLayerColor::create(background))
        scene->addChild(layer, 0);

    const CCSize& size = CCDirector::sharedDirector()->getWinSize();
    if (CCLayerGradient* panel = CCLayerGradient::create(ccc4(250, 200, 80, 255), ccc4(200, 60, 40, 255))) {
        // Half the width set a quarter in, and a third of the height set a third up, centre the
        // panel: in a 960x640 window it spans x 240 to 720 and y 213 to 427.
        panel->setContentSize(CCSize(size.width / 2, size.height / 3));
        panel->setPosition(CCPoint(size.width / 4, size.height / 3));
        scene->addChild(panel, 1);
    }
    // The title, in Latin and Japanese script, over the panel.
    if (CCLabelTTF* title = CCLabelTTF::create("Vastmerel", "DejaVu Sans", 64)) {
        // Labels are placed by their centre, so a height of 640 puts this one at 350 and the
        // subtitle at 280.
        title->setPosition(CCPoint(size.width / 2, size.height / 2 + 30));
        scene->addChild(title, 2);
    }
    if (CCLabelTTF* subtitle = CCLabelTTF::create("戦国の城下町", "Noto Sans CJK JP", 32)) {
        subtitle->setPosition(CCPoint(size.width / 2, size.height / 2 - 40));
        scene->addChild(subtitle, 2);
    }
    return scene;
}
