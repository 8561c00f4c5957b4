#pragma once

#include <string>

#include "engine/layout/CCBAnimationManager.h"
#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
namespace extension {
class CCControlButton;
}
}  // namespace engine
class NetModule;
class NUIEffectsView;

// Composes a family crest from its four pieces. The panel pages through the
// crest table one crest at a time: its name, picture, level-one text, two
// skills, the samurai it asks for (black when the player has them, grey when
// not) and the pieces the player owns. With one of each piece, the compose
// button sends the merge and the reply plays the finishing timeline.
class MFamilyMarkCompose : public engine::CCLayer,
                           public PanelBinding,
                           public engine::extension::CCNodeLoaderListener,
                           public engine::extension::CCBAnimationManagerDelegate {
public:
    PANEL_BINDINGS_DECLARE(MFamilyMarkCompose)
    static MFamilyMarkCompose* create();
    ~MFamilyMarkCompose() override;

    void onSceneEnter() override;
    void onSceneExit() override;
    void sequenceDidComplete(const char* name) override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // The timelines of the panel's file, kept (null allowed).
    void setAnimationManager(engine::extension::CCBAnimationManager* manager);
    engine::extension::CCBAnimationManager* getAnimationManager() const { return m_pAnimationManager; }

    void showMark(const std::string& id);
    void showCurrentMark();
    int getMarkIndex() const { return m_nMarkIndex; }

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonSmelt(engine::CCObject* sender);
    void onButtonFamilyMarkIllustration(engine::CCObject* sender);
    void onButtonGotoLevel(engine::CCObject* sender);
    void onButtonCompose(engine::CCObject* sender, unsigned int event);
    void onButtonPrevious(engine::CCObject* sender, unsigned int event);
    void onButtonNext(engine::CCObject* sender, unsigned int event);
    void onMergeResponse(NetModule* net, JsonBox::JsonValue& reply);

private:
    const JsonBox::JsonValue& currentRow() const;
    void handOver(const char* file, const char* className);

    int m_nMarkIndex = 0;
    NUIEffectsView* m_pEffectsView = nullptr;
    engine::extension::CCBAnimationManager* m_pAnimationManager = nullptr;
    engine::extension::CCControlButton* m_pButtonCompose = nullptr;
    engine::extension::CCControlButton* m_pButtonPrevious = nullptr;
    engine::extension::CCControlButton* m_pButtonNext = nullptr;
    engine::CCNode* m_pApartNode = nullptr;
    engine::CCNode* m_pSamuriListNode = nullptr;
    engine::CCNode* m_pFamilyIconNode = nullptr;
    engine::CCLabelTTF* m_pLabelName = nullptr;
    engine::CCLabelTTF* m_pLabelDesc = nullptr;
    engine::CCLabelTTF* m_pLabelBase = nullptr;
    engine::CCLabelTTF* m_pLabelSamuriSkillName = nullptr;
    engine::CCLabelTTF* m_pLabelSamuriSkillDes = nullptr;
    engine::CCLabelTTF* m_pLabelFamilySkillName = nullptr;
    engine::CCLabelTTF* m_pLabelFamilySkillDes = nullptr;
    engine::CCSprite* m_pCompletedSprite = nullptr;
};

PANEL_LOADER(MFamilyMarkCompose, engine::extension::CCLayerLoader);
