#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/ScreenRef.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCSprite;
}  // namespace engine
namespace samuraipanels {
struct SkillPage;
}  // namespace samuraipanels
class HGHList;
class HGUILayer;

// Another player's samurai, read only: figures and bars, portrait and
// rarity, skills or the combo skill, the troop and the five equipped items,
// each of which opens the equipment box. Everything comes from the data its
// opener passes in (that player's samurai, items, crest and formation);
// closing shows the opener again.
class MSamuriUserInfo : public NUIForm, public PanelBinding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MSamuriUserInfo)
    static MSamuriUserInfo* create();

    void onSceneEnter() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Each setter keeps a copy of its own; each getter hands one out.
    JsonBox::JsonValue getSamuraiData() const { return m_samuraiData; }
    void setSamuraiData(const JsonBox::JsonValue& samurai) { m_samuraiData = samurai; }
    JsonBox::JsonValue getItemData() const { return m_itemData; }
    void setItemData(const JsonBox::JsonValue& items) { m_itemData = items; }
    JsonBox::JsonValue getFamilyData() const { return m_familyData; }
    void setFamilyData(const JsonBox::JsonValue& family) { m_familyData = family; }
    JsonBox::JsonValue getCorpData() const { return m_corpData; }
    void setCorpData(const JsonBox::JsonValue& corp) { m_corpData = corp; }
    // The opener, shown again on close while it is on the screen (null once
    // it has left it).
    engine::CCNode* getParentForm() const { return m_pParentForm.get(); }
    void setParentForm(engine::CCNode* form) { m_pParentForm = form; }

    // Fills the panel for samurai `key` of the passed samurai. The panel
    // has entered the scene (its equipment strip is built).
    void showSamurai(const std::string& key);
    void showEquipments();
    void showEquipDetail(const std::string& uuid);

    void onEquipSlotTapped(engine::CCObject* sender);
    void onButtonKillLeft(engine::CCObject* sender);
    void onButtonKillRight(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);

    const std::string& getSamuraiKey() const { return m_samuraiKey; }
    const std::string& getEquipUuid() const { return m_equipUuid; }
    HGHList* getSlotList() const { return m_pHListEquip; }

private:
    const JsonBox::JsonValue& record() const;
    samuraipanels::SkillPage skillPage() const;

    JsonBox::JsonValue m_samuraiData;
    JsonBox::JsonValue m_itemData;
    JsonBox::JsonValue m_familyData;
    JsonBox::JsonValue m_corpData;
    ScreenRef<engine::CCNode> m_pParentForm;

    engine::CCLabelTTF* m_pLabelLevel = nullptr;
    engine::CCLabelTTF* m_pLabelExp = nullptr;
    engine::CCLabelTTF* m_pLabelDefence = nullptr;
    engine::CCLabelTTF* m_pLabelAtk = nullptr;
    engine::CCLabelTTF* m_pLabelDef = nullptr;
    engine::CCLabelTTF* m_pLabelHP = nullptr;
    engine::CCLabelTTF* m_pLabelTrooper = nullptr;
    engine::CCLabelTTF* m_pLabelSkill1 = nullptr;
    engine::CCLabelTTF* m_pLabelSkillDesc1 = nullptr;
    engine::CCLabelTTF* m_pLabelSkill2 = nullptr;
    engine::CCLabelTTF* m_pLabelSkillDesc2 = nullptr;
    engine::CCLabelTTF* m_pLabelSkill3 = nullptr;
    engine::CCLabelTTF* m_pLabelSkillDesc3 = nullptr;
    engine::CCLabelTTF* m_pLabelSkillTitle = nullptr;
    engine::CCLabelTTF* m_pLabelName = nullptr;
    engine::CCSprite* m_pSpritePic = nullptr;
    engine::CCNode* m_pNodeInfo = nullptr;
    engine::CCSprite* m_pSpriteRare = nullptr;
    engine::CCSprite* m_pSpriteRareBg = nullptr;
    engine::CCLabelTTF* m_pLabelIntelligent = nullptr;
    engine::CCLabelTTF* m_pLabelPower = nullptr;
    engine::CCLabelTTF* m_pLabelAtkAdd = nullptr;
    engine::CCLabelTTF* m_pLabelDefAdd = nullptr;
    HGUILayer* m_pLayerExp = nullptr;
    HGUILayer* m_pLayerHp = nullptr;
    HGUILayer* m_pLayerPicClipping = nullptr;
    engine::CCSprite* m_pSpriteCurrEquipIcon = nullptr;
    engine::CCLabelTTF* m_pLabelCurrEquipName = nullptr;
    engine::CCLabelTTF* m_pLabelCurrEquipLv = nullptr;
    engine::CCLabelTTF* m_pLabelCurrEquipProp = nullptr;
    engine::CCLabelTTF* m_pLabelCurrEquipDesc = nullptr;
    engine::CCNode* m_pNodeCurrEquipProp = nullptr;
    engine::CCLabelTTF* m_pLabelCurrEvolutionProp = nullptr;
    engine::CCMenuItemImage* m_pButtonKillRight = nullptr;
    engine::CCMenuItemImage* m_pButtonKillLeft = nullptr;
    HGHList* m_pHListEquip = nullptr;

    std::string m_samuraiKey;
    std::string m_equipUuid;
};

PANEL_LOADER(MSamuriUserInfo, engine::extension::CCLayerLoader);
