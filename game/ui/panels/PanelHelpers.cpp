#include "game/ui/panels/PanelHelpers.h"

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/scene/CCNode.h"
#include "game/foundation/device/SndModule.h"

using namespace engine;
using namespace engine::extension;

CCNodeLoaderLibrary* library()
{
    return CCNodeLoaderLibrary::sharedLoaderLibrary();
}

void showNode(CCNode* node, bool visible)
{
    if (node)
        node->setVisible(visible);
}

void playClickSound()
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
}
