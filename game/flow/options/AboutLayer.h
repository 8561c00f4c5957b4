#pragma once

#include "engine/layout/CCNodeLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCNode.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

class HGVList;

// The about panel ("cm_about.ccbi"): its text and pictures are the layout's
// own, framed by a list that neither scrolls nor pages.
class AboutLayer : public engine::CCNode,
                   public PanelBinding,
                   public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(AboutLayer)

    static AboutLayer* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onDoNothing(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);

    HGVList* getList() const { return m_pVList; }

private:
    HGVList* m_pVList = nullptr;
};

PANEL_LOADER(AboutLayer, engine::extension::CCNodeLoader);
