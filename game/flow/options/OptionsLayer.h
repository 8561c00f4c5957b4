#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

// The title's options menu ("cm_options.ccbi"): volumes, help, about, the
// carrier's game portal in the browser, and close, which gives the title its
// buttons back. The panels it opens go above it, beside it on its parent,
// and close themselves; the menu stays underneath.
class OptionsLayer : public engine::CCLayer,
                     public PanelBinding,
                     public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(OptionsLayer)

    static constexpr int kPanelTag = 1;
    // The carrier's game portal.
    static const char* const kPortalUrl;

    static OptionsLayer* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onButtonOption(engine::CCObject* sender);
    void onButtonHelp(engine::CCObject* sender);
    void onButtonAbout(engine::CCObject* sender);
    void onButtonOtherGame(engine::CCObject* sender);
    void onButtonClose(engine::CCObject* sender);

private:
    void openAbove(const char* file);
};

PANEL_LOADER(OptionsLayer, engine::extension::CCLayerLoader);
