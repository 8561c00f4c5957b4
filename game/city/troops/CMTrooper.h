#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCArray;
class CCLabelTTF;
}  // namespace engine
class HGVList;
class NetModule;

// The troop tree of one samurai: the kind of soldiers the samurai leads, the
// kinds it may turn to next (with how many of the needed item the player
// holds) and the details of a chosen kind. Confirming uses the needed item
// on the samurai; leaving reopens the panel the samurai was reached from, or
// goes on with the tutorial.
class CMTrooper : public engine::CCLayer,
                  public PanelBinding,
                  public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMTrooper)

    // Slot tags: a troop slot carries its troop id (1000 and above); the
    // layout marks the samurai's own troop with kCurrentSlotTag.
    static constexpr int kFirstSlotTag = 1000;
    static constexpr int kCurrentSlotTag = 100000;
    // Tags and z orders on the parent: the panel the trooper was opened over
    // (the samurai's panel), and the trooper itself.
    static constexpr int kPanelTag = 1000;
    static constexpr int kPanelZOrder = 1000;
    static constexpr int kOverPanelTag = 1001;
    static constexpr int kOverPanelZOrder = 1001;
    // Return targets.
    static constexpr int kReturnSamuraiList = -1;
    static constexpr int kReturnVassal = -2;

    CMTrooper();
    ~CMTrooper() override;
    static CMTrooper* create();

    void update(float dt) override;
    void onSceneEnter() override;
    void onSceneExit() override;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // (Re)builds the whole panel for the samurai `key`.
    void setSamuraiKey(const std::string& key);
    void showTroop(const std::string& troopId);

    void onDoNothing(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonConfirm(engine::CCObject* sender);
    void onTroopSelected(engine::CCObject* sender);
    void onUseItemReply(NetModule* module, JsonBox::JsonValue& reply);

    // Builds the next queued troop model; stops itself once the queue is empty.
    void buildNextModel(float dt);

    // The tree layout of a troop id: "menu_trooper_item" + its line digit.
    static std::string treeLayoutOf(const std::string& troopId);
    // How many of the item `itemId` the player holds, over all bag entries.
    static int heldCount(const std::string& itemId);
    // The key of the last bag entry (in key order) holding `itemId`; "" when
    // there is none.
    static std::string lastEntryOf(const std::string& itemId);

    // Set by the opener right after setSamuraiKey.
    bool tutorialMode = false;
    int returnTarget = kReturnSamuraiList;

    const std::string& getSamuraiKey() const { return m_samuraiKey; }
    const std::string& getCurrentTroopId() const { return m_currentTroopId; }
    const std::string& getSelectedTroopId() const { return m_selectedTroopId; }
    engine::CCArray* getIconQueue() const { return m_pIconQueue; }
    HGVList* getListContent() const { return m_pListContent; }
    engine::CCNode* getNodeIcon() const { return m_pNodeIcon; }

private:
    void fillSlots(engine::CCNode* node);
    void fillSlot(engine::CCNode* slot);
    void hideHighlights(engine::CCNode* node);
    void showShadow(const char* file);
    bool isLocked(const std::string& troopId) const;

    engine::CCLabelTTF* m_pLabelName = nullptr;
    engine::CCLabelTTF* m_pLabelAtk = nullptr;
    engine::CCLabelTTF* m_pLabelDef = nullptr;
    engine::CCLabelTTF* m_pLabelSpd = nullptr;
    engine::CCLabelTTF* m_pLabelDesc = nullptr;
    engine::CCLabelTTF* m_pLabelSkill = nullptr;
    engine::CCNode* m_pNodeIcon = nullptr;
    HGVList* m_pListContent = nullptr;

    std::string m_samuraiKey;
    std::string m_currentTroopId;
    std::string m_selectedTroopId;
    JsonBox::JsonValue m_currentTreeRow;
    engine::CCArray* m_pIconQueue = nullptr;  // retained
};

PANEL_LOADER(CMTrooper, engine::extension::CCLayerLoader);
