/*
 * Declares a form whose content comes from a server reply and not from its opener. The opener
 * loads the layout, writes m_playerUuid and then adds the form to the scene, in that order,
 * because the identifier has to be in place when the form enters. The reply reaches
 * onDetailResponse, and the JSON members hold data between that reply and later button presses.
 */
#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
// The header uses these types through pointers alone, so a declared name is enough and their full
// headers stay out of the files that include this one.
class CCLabelTTF;
class CCMenu;
class CCMenuItemImage;
class CCSprite;
}  // namespace engine
class HGUILayer;
class HGVList;
class NetModule;

// Another player's battle setup, fetched when the form enters: the learned
// formations, the 3 × 3 grid of the active one with its samurai, and the
// selected samurai's figures with three pages of skills.
class MFormationUserInfo : public NUIForm,
                           public PanelBinding,
                           public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MFormationUserInfo)
    static MFormationUserInfo* create();
    bool init() override;

    void onSceneEnter() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void selectSamurai(const std::string& key);
    std::string getSelectedSamurai() const { return m_selectedSamurai; }
    // Stores the key and redraws nothing; selectSamurai is the separate call for choosing a
    // samurai.
    void setSelectedSamurai(const std::string& key) { m_selectedSamurai = key; }
    int skillPage() const { return m_skillPage; }

    void onButtonClose(engine::CCObject* sender);
    void onButtonSamuriSelected(engine::CCObject* sender);
    void onButtonSkillRight(engine::CCObject* sender);
    void onButtonSamuriInfo(engine::CCObject* sender);
    void onDetailResponse(NetModule* module, JsonBox::JsonValue& reply);

    // Written by the opener before the form enters.
    std::string m_playerUuid;
    // The friend card leaves this at false when it opens the form.
    bool m_bTopPlayer = false;

    // The share of the experience bar's full width a samurai's experience
    // fills: full when the next level needs no more than this one.
    static float experienceShare(int exp, float growth, int level);

    static constexpr int kSamuraiPanelTag = 1001;

private:
    void buildFormationList();
    void buildGrid();
    void showOwnSkillsPage();
    void showComboSkillPage();
    void showFamilyPage();
    bool hasFamily() const;
    bool comboActive(const JsonBox::JsonValue& row) const;
    void fillSkillLabel(engine::CCLabelTTF* label, const JsonBox::JsonValue& row, int index, int level);

    // The widget pointers start null and are bound by name when the layout loads, so they cannot
    // be used before that.
    HGVList* m_pVListFormation = nullptr;
    engine::CCNode* m_pNodeFamily = nullptr;
    engine::CCLabelTTF* m_pLabelName = nullptr;
    engine::CCLabelTTF* m_pLabelLevel = nullptr;
    engine::CCLabelTTF* m_pLabelExp = nullptr;
    engine::CCLabelTTF* m_pLabelTrooper = nullptr;
    HGUILayer* m_pLayerExp = nullptr;
    engine::CCLabelTTF* m_pLabelLeaderShip = nullptr;
    engine::CCLabelTTF* m_pLabelAtk = nullptr;
    engine::CCLabelTTF* m_pLabelDef = nullptr;
    engine::CCLabelTTF* m_pLabelAtkAdd = nullptr;
    engine::CCLabelTTF* m_pLabelDefAdd = nullptr;
    engine::CCLabelTTF* m_pLabelDefence = nullptr;
    engine::CCLabelTTF* m_pLabelPower = nullptr;
    engine::CCLabelTTF* m_pLabelIntelligent = nullptr;
    engine::CCNode* m_pNodeSkills = nullptr;
    engine::CCLabelTTF* m_pLabelSkill1 = nullptr;
    engine::CCLabelTTF* m_pLabelSkill2 = nullptr;
    engine::CCLabelTTF* m_pLabelSkill3 = nullptr;
    engine::CCLabelTTF* m_pLabelSkillTitle = nullptr;
    engine::CCMenuItemImage* m_pButtonSkillRight = nullptr;
    engine::CCNode* m_pNodeSamuris = nullptr;
    engine::CCLabelTTF* m_pLabelSamuri1 = nullptr;
    engine::CCLabelTTF* m_pLabelSamuri2 = nullptr;
    engine::CCLabelTTF* m_pLabelSamuri3 = nullptr;
    engine::CCSprite* m_pSpriteAchieved = nullptr;
    engine::CCSprite* m_pSpriteUp = nullptr;
    engine::CCSprite* m_pSpriteDown = nullptr;
    engine::CCNode* m_pLevelText = nullptr;
    engine::CCMenu* m_pMenuFormation = nullptr;

    // Empty until a key is stored, so an empty string means that no samurai has been chosen yet.
    std::string m_selectedSamurai;
    // The JSON members are held by value, so they stay with the form after onDetailResponse has
    // returned and its reply reference is gone.
    JsonBox::JsonValue m_samuraiData;
    JsonBox::JsonValue m_itemData;
    JsonBox::JsonValue m_corpData;
    JsonBox::JsonValue m_formationData;
    JsonBox::JsonValue m_familyData;
    int m_skillPage = 0;
    // Starts at -1, which no real width can have, so an unmeasured bar can be told from one whose
    // width is zero.
    float m_fullExpWidth = -1.0f;
};

// The friend card registers the loader under this class name before it loads
// menu_form_userinfo.ccbi.
PANEL_LOADER(MFormationUserInfo, engine::extension::CCLayerLoader);
