#pragma once

#include "engine/layout/CCNodeLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCNode.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelBMFont;
class CCLabelTTF;
class CCMenuItemImage;
class CCSprite;
}  // namespace engine
class HGHList;

// A small reward message: a title, a sentence around a user name, a strip
// of three reward cells between two arrows, and OK. Its texts and cells are
// what its layouts give; the panel only shares the strip among the cells
// and holds it still.
class CMInfoReward : public engine::CCNode,
                     public PanelBinding,
                     public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMInfoReward)

    static constexpr int kCellCount = 3;

    static CMInfoReward* create();

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void onButtonClose(engine::CCObject* sender = nullptr);

    HGHList* getList() const { return _pListItem; }

private:
    engine::CCLabelBMFont* m_pLabelTitle = nullptr;
    engine::CCMenuItemImage* m_pButtonOK = nullptr;
    engine::CCLabelTTF* m_pLabelOK = nullptr;
    engine::CCLabelTTF* m_pLabelSentenceP1 = nullptr;
    engine::CCLabelTTF* m_pLabelUserName = nullptr;
    engine::CCLabelTTF* m_pLabelSentenceP2 = nullptr;
    HGHList* _pListItem = nullptr;
    engine::CCSprite* m_pArrowL = nullptr;
    engine::CCSprite* m_pArrowR = nullptr;
};

PANEL_LOADER(CMInfoReward, engine::extension::CCNodeLoader);
