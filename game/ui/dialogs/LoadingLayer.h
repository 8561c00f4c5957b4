#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

// The overlay a screen shows while one of its requests is in flight: the
// layout "loading.ccbi", whose root is this layer. Everything it shows comes
// from the layout; it binds no member and no handler.
//
// Every screen follows one rule: the overlay is its child (or its parent's,
// for a child panel) under the tag kLoadingOverlayTag, and the reply handler
// removes that tag in every outcome. Two requests in flight under one parent
// make two overlays, and each reply removes one. While the overlay shows,
// the window is held (WindowHold.h): a further press does nothing.
class LoadingLayer : public engine::CCLayer,
                     public PanelBinding,
                     public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(LoadingLayer)

    static constexpr int kLoadingOverlayTag = 128;

    static LoadingLayer* create();

    void onSceneEnter() override;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
};

PANEL_LOADER(LoadingLayer, engine::extension::CCLayerLoader);

// Reads "loading.ccbi" for `owner` through the shared loader library and adds
// it to `parent` at `zOrder` under `tag` (a panel may keep its own), centred
// when asked. Null when the file cannot be read: the request goes on without
// an overlay.
engine::CCNode* showLoadingOverlay(engine::CCNode* parent, engine::CCObject* owner, int zOrder,
    bool centred = false, int tag = LoadingLayer::kLoadingOverlayTag);
// Removes one overlay of `parent` (its earliest), if it has one. Only the
// overlay: a guide the panel keeps under the same tag stays, so the window
// is not held for ever by an overlay left behind it.
void removeLoadingOverlay(engine::CCNode* parent);
// What `parent` holds under kLoadingOverlayTag (its overlay, or a guide a
// panel keeps there), null when nothing.
engine::CCNode* loadingOverlayOf(engine::CCNode* parent);
