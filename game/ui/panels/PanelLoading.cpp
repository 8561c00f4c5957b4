#include "game/ui/panels/PanelLoading.h"

#include <algorithm>

#include <cstdio>
#include <sstream>

#include "engine/layout/CCBReader.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "engine/platform/CCApplicationProtocol.h"
#include "engine/platform/CCFileUtils.h"
#include "engine/platform/desktop/CCApplication.h"
#include "engine/render/CCTextureCache.h"
#include "engine/scene/CCDirector.h"
#include "engine/scene/CCNode.h"
#include "engine/sprites/CCSpriteFrameCache.h"
#include "game/foundation/data/DatModule.h"
#include "game/foundation/device/DeviceHelper.h"
#include "game/ui/panels/ModalGuard.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoaders.h"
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

namespace {

// Where the panel's layout is read from.
std::string panelPath(const char* fileName)
{
    std::ostringstream path;
    path << "ccb" << DatModule::sharedDatModule()->getLanguageSuffix() << "/";
    if (fileName)
        path << fileName;
    return path.str();
}

}  // namespace

void prefetchPanelPictures(const char* fileName)
{
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    CCSpriteFrameCache* sheets = CCSpriteFrameCache::sharedSpriteFrameCache();
    const std::vector<std::string> names =
        CCBReader::namesEndingIn(panelPath(fileName).c_str(), {".png", ".jpg", ".jpeg", ".plist"});
    for (const std::string& name : names) {
        if (name.size() > 6 && name.compare(name.size() - 6, 6, ".plist") == 0)
            sheets->prefetchSheetPicture(name.c_str());
        else
            CCTextureCache::prefetchImage(files->fullPathFromRelativePath(name.c_str()));
    }
}

CCNode* loadCCBPanel(const char* fileName, CCObject* owner, CCNodeLoaderLibrary* library,
    CCBAnimationManager** animationManager)
{
    const std::string text = panelPath(fileName);
    std::printf("%s\n", text.c_str());

    // That device runs short of memory while a panel is read: start it with an
    // empty texture cache.
    if (DeviceHelper::sharedDeviceHelper()->getMachineName() == "iPod3,1") {
        CCTextureCache::sharedTextureCache();
        CCTextureCache::purgeSharedTextureCache();
    }

    // Its pictures not decoded yet are decoded side by side on threads while
    // the reader builds the nodes that come before them.
    prefetchPanelPictures(fileName);

    // A row's menu is the toolkit's list-sharing menu, whichever panel reads
    // the row: the widgets are known to every library a layout is read with.
    registerToolkitWidgets(library);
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
    // A panel of its own class opened in the middle of the window is modal:
    // what lies behind it does not react to touches on it. Plain layouts
    // placed the same way (a guide's shadow) let them through.
    if (dynamic_cast<PanelBinding*>(node))
        ModalGuard::guard(node);
}

CCPoint placeBubbleAt(CCNode* panel, const CCPoint& point)
{
    CCNode* bubble = panel ? panel->getChildByTag(0) : nullptr;
    if (!bubble)
        return point;
    const CCSize& size = bubble->getContentSize();
    const CCSize window = CCDirector::sharedDirector()->getWinSize();
    CCPoint at = point;
    at.x = std::min(std::max(at.x, size.width * 0.5f), window.width - size.width * 0.5f);
    at.y = std::min(std::max(at.y, size.height * 0.5f), window.height - size.height * 0.5f);
    // The position is the bubble's anchor: with the anchor in the middle it
    // is the centre itself.
    const CCPoint& anchor = bubble->getAnchorPoint();
    const CCAffineTransform world = panel->nodeToWorldTransform();
    bubble->setPosition(CCPoint(
        at.x - world.tx + (anchor.x - 0.5f) * size.width, at.y - world.ty + (anchor.y - 0.5f) * size.height));
    return at;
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
