#pragma once

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "game/equipment/shared/ListViews.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCSprite;
}  // namespace engine
class HGVList;
class NetModule;

// The player's family crests in rows of identical crests, the effect of the
// crest in use, worship of the selected crest, and the hand-overs to the
// crest detail and to smelting.
class MFamilyMarkList : public NUIForm,
                        public PanelBinding,
                        public engine::extension::CCNodeLoaderListener,
                        public FamilyMarkListView {
public:
    PANEL_BINDINGS_DECLARE(MFamilyMarkList)
    MFamilyMarkList();
    ~MFamilyMarkList() override;
    static MFamilyMarkList* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void refreshOrderIndicators() override;
    void showEffectText();
    void buildRow(engine::CCNode* placeholder);
    // The placeholder of the first built row whose highlight shows; null when none.
    engine::CCNode* selectedRow() const;
    void onRowTapped(engine::CCObject* sender);

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonMarkInfo(engine::CCObject* sender);
    void onButtonServe(engine::CCObject* sender);
    void onButtonSmelt(engine::CCObject* sender);
    void onButtonAscending(engine::CCObject* sender);
    void onButtonDescending(engine::CCObject* sender);
    void onButtonOrderLevel(engine::CCObject* sender);
    void onButtonOrderDefault(engine::CCObject* sender);
    void onWorshipReply(NetModule* net, JsonBox::JsonValue& reply);

    const JsonBox::JsonValue& getRows() const { return m_rows; }
    HGVList* getList() const { return m_pFamilyList; }

private:
    const JsonBox::JsonValue& rowAt(int index) const
    {
        return static_cast<const JsonBox::JsonValue&>(m_rows)[static_cast<size_t>(index)];
    }
    // Serve is offered for any row but the one of the crest in use.
    void offerServeFor(const JsonBox::JsonValue& row);

    JsonBox::JsonValue m_rows;
    bool m_ascending = false;
    int m_order = 1;
    HGVList* m_pFamilyList = nullptr;
    engine::CCSprite* m_pSpriteAscending = nullptr;
    engine::CCSprite* m_pSpriteDescending = nullptr;
    engine::CCSprite* m_pSpriteOrderLevel = nullptr;
    engine::CCSprite* m_pSpriteOrderRare = nullptr;
    engine::CCSprite* m_pSpriteOrderDefault = nullptr;
    engine::CCMenuItemImage* m_pMenuItemInfo = nullptr;
    engine::CCMenuItemImage* m_pMenuItemSmelt = nullptr;
    engine::CCMenuItemImage* m_pMenuItemServe = nullptr;
    engine::CCLabelTTF* m_pLabelEffect = nullptr;
};

PANEL_LOADER(MFamilyMarkList, engine::extension::CCLayerLoader);
