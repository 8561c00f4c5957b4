#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCSprite;
namespace extension {
class CCControlButton;
}
}  // namespace engine

// One row of the crest list in full: picture, names, level and experience,
// the texts of its level and the samurai its kind calls for, greyed out when
// not placed. Previous and next step through the list's rows; the content
// follows at the next of its once-a-second refreshes.
class MFamilyMarkInfo : public NUIForm, public PanelBinding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MFamilyMarkInfo)
    static MFamilyMarkInfo* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // The list's rows (a copy) and the index of the row to show.
    void setRows(const JsonBox::JsonValue& rows, int index);
    int getIndex() const { return m_index; }
    void refresh(float elapsed = 0);

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonNext(engine::CCObject* sender = nullptr, unsigned int event = 0);
    void onButtonPrevious(engine::CCObject* sender = nullptr, unsigned int event = 0);

private:
    bool underList() const;

    JsonBox::JsonValue m_rows;
    int m_index = -1;
    engine::CCNode* m_pMarkIconNode = nullptr;
    engine::CCLabelTTF* m_pLabelName = nullptr;
    engine::CCLabelTTF* m_pLabelDesc = nullptr;
    engine::CCLabelTTF* m_pLabelName1 = nullptr;
    engine::CCLabelTTF* m_pLabelLevel = nullptr;
    engine::CCSprite* m_pSpriteExpBg = nullptr;
    engine::CCSprite* m_pSpriteExp = nullptr;
    engine::CCLabelTTF* m_pLabelProgress = nullptr;
    engine::CCLabelTTF* m_pLabelBase = nullptr;
    engine::CCLabelTTF* m_pLabelSkill1Name = nullptr;
    engine::CCLabelTTF* m_pLabelSkill1Desc = nullptr;
    engine::CCLabelTTF* m_pLabelSkill2Name = nullptr;
    engine::CCLabelTTF* m_pLabelSkill2Desc = nullptr;
    engine::CCNode* m_pSamuriListNode = nullptr;
    engine::extension::CCControlButton* m_pButtonNext = nullptr;
    engine::extension::CCControlButton* m_pButtonPrevious = nullptr;
};

PANEL_LOADER(MFamilyMarkInfo, engine::extension::CCLayerLoader);
