#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PlayerDataView.h"

namespace engine {
class CCLabelTTF;
class CCMenuItem;
class CCMenuItemImage;
class CCSprite;
}  // namespace engine
class HGUILayer;
class HGVList;
class NetModule;
class NUIEffectsView;

// Smelting other crests into one target crest: the materials marked row by
// row with the previewed level and experience, normal smelting for coin at a
// rate falling by level bands or high smelting for gold, confirmed in an
// alert; a furnace burns meanwhile and flares on success.
class MFamilyMarkSmelt : public engine::CCLayer,
                         public PanelBinding,
                         public engine::extension::CCNodeLoaderListener,
                         public PlayerDataView {
public:
    PANEL_BINDINGS_DECLARE(MFamilyMarkSmelt)
    static MFamilyMarkSmelt* create();

    void onSceneEnter() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void setMarkKey(const std::string& key);
    void refresh();
    // The crest and the materials as the player's data holds them.
    void showPlayerData() override;
    void buildMaterialRow(engine::CCNode* placeholder);
    void onMaterialTapped(engine::CCObject* sender);
    bool hasCheckedMaterial() const;
    void showSmeltAlert(int mode);

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonSmelt(engine::CCObject* sender);
    void onButtonHighSmelting(engine::CCObject* sender);
    void onAlertCancel(engine::CCObject* sender);
    void onAlertConfirm(engine::CCObject* sender);
    void onUpgradeReply(NetModule* net, JsonBox::JsonValue& reply);

    int getPreviewTotal() const { return m_previewTotal; }
    const JsonBox::JsonValue& getRows() const { return m_rows; }
    HGVList* getList() const { return m_pVListFamily; }
    // The button of the first material row built; the confirm button of the
    // smelt alert beside the panel. Null where none shows.
    engine::CCMenuItem* firstMaterialButton() const;
    engine::CCMenuItem* alertConfirmButton() const;

private:
    const JsonBox::JsonValue& rowAt(int index) const
    {
        return static_cast<const JsonBox::JsonValue&>(m_rows)[static_cast<size_t>(index)];
    }
    // The level span around `total` for a crest at `level`: what it has and
    // needs within the level, shown as text and as the bar's width.
    void showSpan(int level, int total, bool capped);

    std::string m_key;
    int m_previewTotal = 0;
    JsonBox::JsonValue m_rows;
    NUIEffectsView* m_pEffectsView = nullptr;
    NUIEffectsView* m_pBigFireView = nullptr;
    NUIEffectsView* m_pFireView = nullptr;
    engine::CCNode* m_pBigFireHost = nullptr;
    engine::CCNode* m_pFamilyIconNode = nullptr;
    engine::CCLabelTTF* m_pLabelName = nullptr;
    engine::CCLabelTTF* m_pLabelFamilySkillName = nullptr;
    engine::CCLabelTTF* m_pLabelFamilySkillDesc = nullptr;
    engine::CCLabelTTF* m_pLabelLevel = nullptr;
    HGUILayer* m_pLayerExp = nullptr;
    engine::CCLabelTTF* m_pLabelFamilyExp = nullptr;
    engine::CCSprite* m_pFurnaceSprite = nullptr;
    HGVList* m_pVListFamily = nullptr;
    engine::CCMenuItemImage* m_pButtonSmelt = nullptr;
    engine::CCMenuItemImage* m_pButtonHighSmelting = nullptr;
};

PANEL_LOADER(MFamilyMarkSmelt, engine::extension::CCLayerLoader);
