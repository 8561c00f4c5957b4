#include "game/ui/dialogs/LoadingLayer.h"

#include "engine/base/CCArray.h"
#include "engine/layout/CCNodeLoaderLibrary.h"
#include "game/ui/panels/PanelLoaders.h"
#include "game/ui/panels/PanelLoading.h"
#include "game/ui/panels/WindowHold.h"

using namespace engine;
using namespace engine::extension;

// Binds nothing: a name its layout gives it is a fault the strict reader reports.
PANEL_BINDINGS(LoadingLayer, PanelBinding)

LoadingLayer* LoadingLayer::create()
{
    return createPanelWithLayerInit<LoadingLayer>();
}

void LoadingLayer::onSceneEnter()
{
    CCLayer::onSceneEnter();
}

void LoadingLayer::nodeDidLoad(CCNode*, CCNodeLoader*)
{
    // While a request is awaited nothing on the screen acts: the press that
    // sent it is the one action until its reply has been shown.
    holdWindowWhile(this);
}

CCNode* showLoadingOverlay(CCNode* parent, CCObject* owner, int zOrder, bool centred, int tag)
{
    if (!parent)
        return nullptr;
    CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::sharedLoaderLibrary();
    registerPanelLoader(library, "LoadingLayer");
    CCNode* overlay = loadCCBPanel("loading.ccbi", owner, library, nullptr);
    if (!overlay)
        return nullptr;
    if (centred)
        centerPanel(overlay);
    parent->addChild(overlay, zOrder, tag);
    return overlay;
}

void removeLoadingOverlay(CCNode* parent)
{
    CCArray* children = parent ? parent->getChildren() : nullptr;
    for (unsigned i = 0; children && i < children->count(); ++i) {
        auto* overlay = dynamic_cast<LoadingLayer*>(children->objectAtIndex(i));
        if (overlay && overlay->getTag() == LoadingLayer::kLoadingOverlayTag) {
            overlay->removeFromParentAndCleanup(true);
            return;
        }
    }
}

CCNode* loadingOverlayOf(CCNode* parent)
{
    return parent ? parent->getChildByTag(LoadingLayer::kLoadingOverlayTag) : nullptr;
}
