#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "game/foundation/data/GameRules.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/NUIForm.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCSprite;
}  // namespace engine
class HGDroppableMenuItemImage;
class HGHList;
class HGMenu;
class HGUILayer;
class HGVList;
class NetModule;

// The headquarters lineup: the player drags samurai from a strip onto nine
// positions laid out by the chosen formation type, moves and swaps them
// between positions, drags them off onto a removal target, and picks the
// formation type from a list. Edits stay in a working copy of "corp" until
// the panel is confirmed or closed, when a changed lineup is sent to the
// server. A detail area shows one samurai: figures, experience and skill
// pages (its skills, its combination skill, the family mark in use).
class MHqFormation : public NUIForm, public PanelBinding, public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(MHqFormation)
    static constexpr int kPositions = kLineupPositions;
    static constexpr int kAlertTag = 1;
    static constexpr int kPointerTag = 129;
    // The formation shown while none is marked in the list.
    static constexpr const char* kDefaultFormation = "2001";

    enum class PositionState { Open, Locked, Outside };

    MHqFormation();
    static MHqFormation* create();
    bool init() override;

    void onSceneEnter() override;
    void onSceneExit() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // The opener sets it before the panel enters.
    void setTutorialMode(bool on) { _tutorialMode = on; }
    bool isTutorialMode() const { return _tutorialMode; }

    // How position `position` (1 to 9) stands in formation `formation` for
    // the player's count of open places; `hint` receives the unlock text of a
    // locked position ("" otherwise).
    static PositionState positionState(const std::string& formation, int position, std::string* hint);

    void loadLineupData();
    void refreshAll();
    void resetSamuraiCells();
    void refreshFormationMarks();
    std::string getSelectedFormationId() const;
    void refreshPositions();
    void buildSamuraiCell(engine::CCNode* placeholder);
    void onSlotContentChanged(HGDroppableMenuItemImage* slot, engine::CCNode* node);
    void showSamuraiDetails(const std::string& key);

    bool onDropOnPosition(
        HGDroppableMenuItemImage* source, engine::CCNode* node, HGDroppableMenuItemImage* target);
    bool onDropOnRemoveArea(
        HGDroppableMenuItemImage* source, engine::CCNode* node, HGDroppableMenuItemImage* target);
    bool onDropOnSamuraiCell(
        HGDroppableMenuItemImage* source, engine::CCNode* node, HGDroppableMenuItemImage* target);

    void onButtonClose(engine::CCObject* sender);
    void onButtonConfirm(engine::CCObject* sender);
    void onButtonFormationSelected(engine::CCObject* sender);
    void onButtonSamuriSelected(engine::CCObject* sender);
    void onButtonSpotSelected(engine::CCObject* sender);
    void onButtonSkillRight(engine::CCObject* sender);

    void onLineupSaved(NetModule* module, JsonBox::JsonValue& reply);
    void onTutorialSaved(NetModule* module, JsonBox::JsonValue& reply);

    const JsonBox::JsonValue& getCorp() const { return _corp; }
    const std::string& getCurSamuriKey() const { return _curSamuriKey; }
    int getSkillPage() const { return _skillPage; }
    HGDroppableMenuItemImage* getSpot(int position) const;

private:
    // What the panel's files share: the text a node carries as its user
    // object, the player's formation as the server holds it, and the
    // samurai table's row of the player's samurai `key`.
    static std::string userText(engine::CCNode* node);
    static const JsonBox::JsonValue& serverCorp();
    static const JsonBox::JsonValue& samuraiRowOfKey(const std::string& key);

    // Reads of the working copy never insert a member: an inserted null
    // would make an untouched lineup compare as changed.
    std::string corpAt(const std::string& member) const;
    std::string corpAt(int position) const { return corpAt(std::to_string(position)); }
    void scheduleRefresh();
    void onRefreshTimer(float elapsed);
    void showPointer(const char* file);
    void sendTutorialProgress();
    void showLoading();
    void closePanel();
    void showSkillsPage();
    void showCombinationPage();
    void showFamilyPage(int page);
    void paintSkillLabel(engine::CCLabelTTF* label, const JsonBox::JsonValue& row, int column);
    int samuraiPlaceholderCount() const;

    HGHList* m_pHListSamuri = nullptr;
    HGVList* m_pVListFormation = nullptr;
    engine::CCNode* m_pNodeFamily = nullptr;
    engine::CCLabelTTF* m_pLabelName = nullptr;
    engine::CCLabelTTF* m_pLabelLevel = nullptr;
    engine::CCLabelTTF* m_pLabelExp = nullptr;
    engine::CCLabelTTF* m_pLabelTrooper = nullptr;
    engine::CCLabelTTF* m_pLabelLeaderShip = nullptr;
    engine::CCLabelTTF* m_pLabelAtk = nullptr;
    engine::CCLabelTTF* m_pLabelDef = nullptr;
    engine::CCLabelTTF* m_pLabelSkillTitle = nullptr;
    engine::CCNode* m_pNodeSkills = nullptr;
    engine::CCLabelTTF* m_pLabelSkill1 = nullptr;
    engine::CCLabelTTF* m_pLabelSkill2 = nullptr;
    engine::CCLabelTTF* m_pLabelSkill3 = nullptr;
    engine::CCNode* m_pNodeSamuris = nullptr;
    engine::CCLabelTTF* m_pLabelSamuri1 = nullptr;
    engine::CCLabelTTF* m_pLabelSamuri2 = nullptr;
    engine::CCLabelTTF* m_pLabelSamuri3 = nullptr;
    engine::CCSprite* m_pSpriteAchieved = nullptr;
    JsonBox::JsonValue _samuri;
    JsonBox::JsonValue _corp;
    engine::CCLabelTTF* m_pLabelDefAdd = nullptr;
    engine::CCLabelTTF* m_pLabelAtkAdd = nullptr;
    engine::CCLabelTTF* m_pLabelDefence = nullptr;
    engine::CCLabelTTF* m_pLabelPower = nullptr;
    engine::CCLabelTTF* m_pLabelIntelligent = nullptr;
    HGUILayer* m_pLayerExp = nullptr;
    HGMenu* m_pMenuSpots = nullptr;
    HGDroppableMenuItemImage* m_pDroppable = nullptr;
    engine::CCMenuItemImage* m_pButtonSkillRight = nullptr;
    engine::CCSprite* m_pSpriteUp = nullptr;
    engine::CCSprite* m_pSpriteDown = nullptr;
    engine::CCNode* m_pLevelText = nullptr;
    bool _tutorialMode = false;
    std::string _curSamuriKey;
    int _skillPage = 0;

    // The replies still due from the lineup batch, and the text of its first
    // failure: the panel acts once the whole batch has answered.
    int m_pendingSaves = 0;
    bool m_saveFailed = false;
    std::string m_saveError;
    bool m_refreshScheduled = false;
    // The samurai of the last drop onto a position: the details show it
    // through the rebuild that follows, until the player touches another.
    std::string m_droppedKey;
    bool m_rebuilding = false;
};

PANEL_LOADER(MHqFormation, engine::extension::CCLayerLoader);
