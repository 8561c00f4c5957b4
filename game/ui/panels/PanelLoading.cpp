#include "game/ui/panels/PanelLoading.h"

#include <cstdio>
#include <sstream>

#include "engine/layout/CCBReader.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCApplicationProtocol.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/ui/panels/PanelTexts.h"

using namespace engine;
using namespace engine::extension;

CCSize panelDesignSize()
{
    if (CCApplication::sharedApplication()->getTargetPlatform() == kTargetIphone &&
        CCDirector::sharedDirector()->getContentScaleFactor() > 1.0f)
        return CCSize(480.0f, 320.0f);
    return CCSize(960.0f, 640.0f);
}

CCNode* loadCCBPanel(const char* fileName, CCObject* owner, CCNodeLoaderLibrary* library,
    CCBAnimationManager** animationManager)
{
    std::ostringstream path;
    path << "ccb" << DatModule::sharedDatModule()->getLanguageSuffix() << "/";
    if (fileName)
        path << fileName;
    const std::string text = path.str();
    std::printf("%s\n", text.c_str());

    // That device runs short of memory while a panel is read: start it with an
    // empty texture cache.
    if (DeviceHelper::sharedDeviceHelper()->getMachineName() == "iPod3,1") {
        CCTextureCache::sharedTextureCache();
        CCTextureCache::purgeSharedTextureCache();
    }

    CCBReader* reader = new CCBReader(library);
    reader->autorelease();
    const CCSize designSize = panelDesignSize();
    CCNode* root = animationManager ? reader->loadCcbiFile(text.c_str(), owner, designSize, animationManager)
                                    : reader->loadCcbiFile(text.c_str(), owner, designSize);
    resolvePanelTexts(root);
    return root;
}

void centerPanel(CCNode* node)
{
    if (!node)
        return;
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    const CCSize design = panelDesignSize();
    node->setPosition(CCPoint((window.width - design.width) * 0.5f, (window.height - design.height) * 0.5f));
}

CCNode* openPanel(CCNode* owner, const char* fileName)
{
    if (!owner)
        return nullptr;
    CCNode* panel = loadCCBPanel(fileName, owner, CCNodeLoaderLibrary::sharedLoaderLibrary(), nullptr);
    if (!panel)
        return nullptr;
    centerPanel(panel);
    owner->addChild(panel, kOpenedPanelZOrder, kOpenedPanelTag);
    return panel;
}
