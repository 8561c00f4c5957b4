#include "game/ui/panels/PanelHelpers.h"

#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/menus/CCMenuItem.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "engine/text/CCLabelTTF.h"
#include "engine/ui/CCControlButton.h"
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

void enable(CCMenuItem* item, bool enabled)
{
    if (item)
        item->setEnabled(enabled);
}

void setText(CCLabelTTF* label, const std::string& text)
{
    if (label)
        label->setString(text.c_str());
}

float contentScale()
{
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    return scale > 0.0f ? scale : 1.0f;
}

void playClickSound()
{
    SndModule::sharedSndModule()->playEffect("sfx_click");
}

void dropUnusedPictures()
{
    CCSpriteFrameCache::sharedSpriteFrameCache()->removeUnusedSpriteFrames();
    CCTextureCache::sharedTextureCache()->removeUnusedTextures();
}

void askFirst(CCControlButton* button)
{
    CCNode* parent = button ? button->getParent() : nullptr;
    if (!parent)
        return;
    button->setHandlerPriority(-128);
    button->retain();
    button->removeFromParentAndCleanup(true);
    parent->addChild(button);
    button->release();
}
