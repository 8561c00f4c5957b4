#pragma once

#include <string>
#include <vector>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "game/foundation/json/JsonBox.h"
#include "game/samurai/shared/SamuraiDetailHandOver.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"
#include "game/ui/panels/PlayerDataView.h"

namespace engine {
class CCArray;
class CCLabelTTF;
class CCMenuItemImage;
class CCSprite;
namespace extension {
class CCControlButton;
}
}  // namespace engine
namespace samuraipanels {
struct SkillPage;
}  // namespace samuraipanels
class HGDroppableMenuItemImage;
class HGHList;
class HGUILayer;
class HGVList;
class NetModule;

// One of the player's samurai in full: figures and bars, portrait, rarity,
// skills or the combo skill, the troop and its model; arrows browse the rows
// of the list under it. The equipment tab dresses the samurai by dragging
// items onto its five slots; the troop tab hands over to the troop tree.
class MSamuriInfo : public NUIForm,
                    public PanelBinding,
                    public engine::extension::CCNodeLoaderListener,
                    public SamuraiDetailHandOver,
                    public PlayerDataView {
public:
    PANEL_BINDINGS_DECLARE(MSamuriInfo)
    MSamuriInfo();
    static MSamuriInfo* create();

    void onSceneEnter() override;
    void onSceneExit() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    void setReturnPanel(int code) override { m_nReturnPanel = code; }
    void setGuides(bool equip, bool trooper) override
    {
        m_bGuideEquip = equip;
        m_bGuideTrooper = trooper;
    }
    void showSamurai(const std::string& key) override;
    // The samurai shown and its equipment as the player's data holds them.
    void showPlayerData() override;

    const std::string& getSamuraiKey() const { return m_strSamuraiKey; }
    int getReturnPanel() const { return m_nReturnPanel; }
    const std::string& getItemKey() const { return m_strItemKey; }
    // The model the troop panel shows; null without one.
    engine::CCNode* getTroopModel() const { return m_pTroopModel; }
    engine::CCNode* getStars() const { return m_pStars; }
    HGVList* getItemList() const { return m_pVListEquiments; }
    HGHList* getSlotList() const { return m_pHListEquip; }
    // The droppable of equipment slot `index` (0 to 4) on the strip; null
    // while the strip is not built.
    HGDroppableMenuItemImage* slotDroppableAt(int index) const;
    // The droppables of the item list's built cells, row by row.
    std::vector<HGDroppableMenuItemImage*> itemDroppables() const;
    HGDroppableMenuItemImage* getUnloadTarget() const { return m_pDroppableUnload; }
    engine::CCNode* getNextArrow() const;
    engine::CCNode* getPreviousArrow() const;

    // The equipment tab.
    void refreshEquipment();
    void refreshEquipmentLater(float);
    void showItemInfo(const std::string& uuid);
    void onItemTapped(engine::CCObject* sender);
    void onDraggableChanged(HGDroppableMenuItemImage* slot, engine::CCNode* node);
    bool onEquipDrop(
        HGDroppableMenuItemImage* source, engine::CCNode* node, HGDroppableMenuItemImage* target);
    bool onUnloadDrop(
        HGDroppableMenuItemImage* source, engine::CCNode* node, HGDroppableMenuItemImage* target);
    void onEquipReply(NetModule* net, JsonBox::JsonValue& reply);
    void onTutorialSaveReply(NetModule* net, JsonBox::JsonValue& reply);

    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonMerge(engine::CCObject* sender);
    void onButtonEquipments(engine::CCObject* sender);
    void onButtonInfo(engine::CCObject* sender);
    void onButtonTrooper(engine::CCObject* sender);
    void onButtonGotoTrooper(engine::CCObject* sender);
    void onButtonKillLeft(engine::CCObject* sender);
    void onButtonKillRight(engine::CCObject* sender);
    void onButtonProduce(engine::CCObject* sender);
    // The unload target tapped: the worn item shown comes off its slot.
    void onButtonUnload(engine::CCObject* sender);
    void onButtonNext(engine::CCObject* sender, unsigned int controlEvent);
    void onButtonPrevious(engine::CCObject* sender, unsigned int controlEvent);

    bool m_bGuideEquip = false;
    bool m_bGuideTrooper = false;

private:
    // The rows of the list under the detail (its parent's tag-1000 child, a
    // samurai list or a vassal list); null when there is none.
    engine::CCArray* browsedRows() const;
    samuraipanels::SkillPage skillPage() const;
    void buildEquipment();
    void showOverlay(const char* file, int tag, bool leftFirst);
    void addWaitingOverlay();
    bool isSlot(engine::CCNode* droppable, int* slot) const;

    std::string m_strSamuraiKey;
    std::string m_strItemKey;
    int m_nReturnPanel = -1;
    bool m_bRefreshingEquip = false;
    engine::CCNode* m_pTroopModel = nullptr;  // a child of the troop panel
    engine::CCNode* m_pStars = nullptr;  // a child of the portrait

    engine::CCLabelTTF* m_pLabelName = nullptr;
    engine::CCLabelTTF* m_pLabelLevel = nullptr;
    engine::CCLabelTTF* m_pLabelDefence = nullptr;
    engine::CCLabelTTF* m_pLabelPower = nullptr;
    engine::CCLabelTTF* m_pLabelIntelligent = nullptr;
    engine::CCLabelTTF* m_pLabelHP = nullptr;
    engine::CCLabelTTF* m_pLabelAtk = nullptr;
    engine::CCLabelTTF* m_pLabelDef = nullptr;
    engine::CCLabelTTF* m_pLabelAtkAdd = nullptr;
    engine::CCLabelTTF* m_pLabelDefAdd = nullptr;
    engine::CCLabelTTF* m_pLabelExp = nullptr;
    HGUILayer* m_pLayerHp = nullptr;
    HGUILayer* m_pLayerExp = nullptr;
    HGUILayer* m_pLayerPicClipping = nullptr;
    engine::CCSprite* m_pSpritePic = nullptr;
    engine::CCSprite* m_pSpriteRare = nullptr;
    engine::CCSprite* m_pSpriteRareBg = nullptr;
    engine::CCSprite* m_pLock = nullptr;
    engine::CCLabelTTF* m_pLabelSkill1 = nullptr;
    engine::CCLabelTTF* m_pLabelSkill2 = nullptr;
    engine::CCLabelTTF* m_pLabelSkill3 = nullptr;
    engine::CCLabelTTF* m_pLabelSkillDesc1 = nullptr;
    engine::CCLabelTTF* m_pLabelSkillDesc2 = nullptr;
    engine::CCLabelTTF* m_pLabelSkillDesc3 = nullptr;
    engine::CCLabelTTF* m_pLabelSkillTitle = nullptr;
    engine::CCMenuItemImage* m_pButtonKillLeft = nullptr;
    engine::CCMenuItemImage* m_pButtonKillRight = nullptr;
    engine::CCLabelTTF* m_pLabelTrooper = nullptr;
    engine::CCLabelTTF* m_pLabelTrooperName = nullptr;
    engine::CCLabelTTF* m_pLabelTrooperAtk = nullptr;
    engine::CCLabelTTF* m_pLabelTrooperDef = nullptr;
    engine::CCLabelTTF* m_pLabelTrooperSpd = nullptr;
    engine::CCLabelTTF* m_pLabelTrooperDesc = nullptr;
    engine::CCLabelTTF* m_pLabelTrooperSkill = nullptr;
    engine::CCSprite* m_pSpriteTrooperPanel = nullptr;
    engine::CCNode* m_pNodeInfo = nullptr;
    engine::CCNode* m_pNodeEquiments = nullptr;
    engine::CCNode* m_pNodeTrooper = nullptr;
    engine::CCMenuItemImage* m_pButtonInfo = nullptr;
    engine::CCMenuItemImage* m_pButtonEquipments = nullptr;
    engine::CCMenuItemImage* m_pButtonTrooper = nullptr;
    engine::CCMenuItemImage* m_pButtonMerge = nullptr;
    engine::CCLabelTTF* m_pLabelMerge = nullptr;
    engine::CCMenuItemImage* m_pButtonProduce = nullptr;
    engine::CCLabelTTF* m_pLabelProduce = nullptr;
    engine::extension::CCControlButton* m_pButtonNext = nullptr;
    engine::extension::CCControlButton* m_pButtonPrevious = nullptr;
    HGVList* m_pVListEquiments = nullptr;
    HGHList* m_pHListEquip = nullptr;
    HGDroppableMenuItemImage* m_pDroppableUnload = nullptr;
    engine::CCNode* m_pNodeCurrEquipProp = nullptr;
    engine::CCSprite* m_pSpriteCurrEquipIcon = nullptr;
    engine::CCLabelTTF* m_pLabelCurrEquipName = nullptr;
    engine::CCLabelTTF* m_pLabelCurrEquipLv = nullptr;
    engine::CCLabelTTF* m_pLabelCurrEquipProp = nullptr;
    engine::CCLabelTTF* m_pLabelCurrEquipDesc = nullptr;
    engine::CCLabelTTF* m_pLabelCurrEvolutionProp = nullptr;
    engine::CCSprite* m_pWeaponSprite = nullptr;
    engine::CCSprite* m_pArmSprite = nullptr;
    engine::CCSprite* m_pAccessorySprite = nullptr;
};

PANEL_LOADER(MSamuriInfo, engine::extension::CCLayerLoader);
