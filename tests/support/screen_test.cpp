/*
 * Moves a test's director between scenes and finds the black fade a screen asked for. show steps
 * no frame itself, so the new scene takes over in the frames the test steps afterwards.
 */
#include "support/screen_test.h"

#include "engine/scene/CCDirector.h"
#include "engine/scene/CCScene.h"
#include "engine/transitions/CCTransition.h"

namespace vmtest {

void ScreenTest::endTransition()
{
    for (int i = 0; i < 10 && director->getRunningScene() && director->getRunningScene()->isTransitionScene();
         ++i)
        frame();
}

void ScreenTest::show(engine::CCScene* scene)
{
    if (director->getRunningScene())
        director->replaceScene(scene);
    else
        director->runWithScene(scene);
}

engine::CCScene* ScreenTest::fadingTo(float duration)
{
    auto* fade = dynamic_cast<engine::CCTransitionFade*>(director->getNextScene());
    // The running scene counts only when nothing is pending: a pending scene of another kind gives
    // null.
    if (!fade && !director->getNextScene())
        fade = dynamic_cast<engine::CCTransitionFade*>(director->getRunningScene());
    if (!fade)
        return nullptr;
    EXPECT_FLOAT_EQ(fade->getDuration(), duration);
    EXPECT_EQ(fade->getFadeColor().r + fade->getFadeColor().g + fade->getFadeColor().b, 0);
    return fade->getIncomingScene();
}

}  // namespace vmtest
