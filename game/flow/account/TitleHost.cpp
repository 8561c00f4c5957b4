/*
 * Finds the title layer by tag and type, and restarts the game from a given stage. The lookups
 * pass null through, so a caller need only test the final result.
 */
#include "game/flow/account/TitleHost.h"

#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "engine/scene/CCScene.h"
#include "engine/transitions/CCTransition.h"
#include "game/foundation/navigation/SceneFactories.h"

using namespace engine;

namespace {

const int kTitleLayerTag = 0;

}  // namespace

TitleHost* titleHostIn(CCNode* container)
{
    return container ? dynamic_cast<TitleHost*>(container->getChildByTag(kTitleLayerTag)) : nullptr;
}

CCNode* titleNodeUnder(CCNode* container)
{
    TitleHost* title = titleHostIn(container);
    return title ? title->getNodeTitle() : nullptr;
}

bool restartFromTitle(CCNode* stage, float fadeSeconds)
{
    if (TitleStage* title = dynamic_cast<TitleStage*>(stage)) {
        title->restartGame(fadeSeconds);
        return true;
    }
    // A stage that is not the title's gets its own fade; if the scene or fade can't be made, the
    // running scene stays.
    CCScene* restart = createSceneOfKind(SceneKind::Reload);
    CCTransitionFade* fade = restart ? CCTransitionFade::create(fadeSeconds, restart, ccBLACK) : nullptr;
    if (!fade)
        return false;
    CCDirector::sharedDirector()->replaceScene(fade);
    return true;
}
