#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
}  // namespace engine
class HGVList;

// The reply to one mail of the mail box: the mail is the mail box's list
// entry at the panel's tag.
class CMMailInfo : public engine::CCLayer,
                   public PanelBinding,
                   public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMMailInfo)
    static CMMailInfo* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;
    void onButtonOK(engine::CCObject* sender);

    HGVList* list() const { return m_pVListMailInfo; }

private:
    engine::CCNode* _labelTitle = nullptr;
    engine::CCLabelTTF* _labelOK = nullptr;
    HGVList* m_pVListMailInfo = nullptr;
};

PANEL_LOADER(CMMailInfo, engine::extension::CCLayerLoader);
