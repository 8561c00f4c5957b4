#pragma once

#include <string>

#include "engine/layout/CCNodeLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCNode.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

namespace engine {
class CCLabelTTF;
class CCMenuItemImage;
class CCSprite;
}  // namespace engine
class HGVList;
class NetModule;

// A feature's introduction: a few illustrated pages explaining one feature
// (the dojo, the laboratory, the arena, ...) the first time the player opens
// it, or what to do after a lost battle. On entering it tells the server the
// player has seen it; the reply records that in the player's data, where the
// openers look before showing it again, even when the player has closed the
// introduction meanwhile. It pages only within its feature's chapter; its
// jump buttons (in the pages) open another screen's panel in its place.
class CMTutorialSingleFunc : public engine::CCNode,
                             public PanelBinding,
                             public engine::extension::CCNodeLoaderListener {
public:
    PANEL_BINDINGS_DECLARE(CMTutorialSingleFunc)

    static CMTutorialSingleFunc* create();

    // Which feature is introduced: "dojo", "lab", "defeated", ... Set before
    // the panel enters the scene.
    void setFeatureKey(const std::string& key) { m_sFeatureKey = key; }
    const std::string& getFeatureKey() const { return m_sFeatureKey; }

    void onSceneEnter() override;
    void onSceneExit() override;

    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;

    // Shows page `id`: its text and its picture ("tutorial_item<id>.ccbi"),
    // and the arrows and the close button as the chapter allows.
    void showPage(int id);
    // Whether the chapter has a page after the one shown (it has a text).
    bool hasNextPage() const;
    int getPageId() const { return m_nPageId; }

    void onDoNothing(engine::CCObject* sender);
    void onButtonCloseForm(engine::CCObject* sender);
    void onButtonNext(engine::CCObject* sender);
    void onButtonPrevious(engine::CCObject* sender);
    void onButtonUpgradeSoldier(engine::CCObject* sender);
    void onButtonUpgradeArms(engine::CCObject* sender);
    void onButtonSamuriSysthesis(engine::CCObject* sender);
    void onButtonSamuriLottery(engine::CCObject* sender);
    void onButtonReaserchTech(engine::CCObject* sender);
    void onSaveProgressResponse(NetModule* module, JsonBox::JsonValue& reply);

    HGVList* getVList() const { return m_pVList; }
    engine::CCLabelTTF* getTitle() const { return m_pTitle; }
    engine::CCSprite* getContentPanel() const { return m_pContentPanel; }
    engine::CCMenuItemImage* getMenuItemPrevious() const { return m_pMenuItemPrevious; }
    engine::CCMenuItemImage* getMenuItemNext() const { return m_pMenuItemNext; }
    engine::CCMenuItemImage* getMenuItemCloseForm() const { return m_pMenuItemCloseForm; }
    engine::CCLabelTTF* getLabelDesc() const { return m_pLabelDesc; }

    // The first page of a feature's chapter; 0 for a key without one.
    static int firstPageOf(const std::string& key);

    static constexpr const char* kLayoutFile = "tutorial_single_func.ccbi";
    // The page after a lost battle, whose picture holds jump buttons.
    static constexpr int kDefeatPage = 5001000;
    // The shown page's picture, in its frame.
    static constexpr int kPageTag = 129;
    // The jumps of the defeat page that need the blacksmith and the laboratory.
    static constexpr int kBlacksmithJumpTag = 40;
    static constexpr int kLabJumpTag = 50;
    // Where a jump puts the panel it opens on the introduction's parent.
    static constexpr int kJumpTag = 1001;

private:
    // Opens `file` (root class `className`) on the parent in the
    // introduction's place; `techType` > 0 tells a research panel its
    // building.
    void jumpTo(const char* file, const char* className, int techType = 0);

    HGVList* m_pVList = nullptr;
    engine::CCLabelTTF* m_pTitle = nullptr;
    engine::CCSprite* m_pContentPanel = nullptr;
    engine::CCMenuItemImage* m_pMenuItemPrevious = nullptr;
    engine::CCMenuItemImage* m_pMenuItemNext = nullptr;
    engine::CCMenuItemImage* m_pMenuItemCloseForm = nullptr;
    engine::CCLabelTTF* m_pLabelDesc = nullptr;
    engine::CCSprite* m_pSpriteIllustration = nullptr;
    std::string m_sFeatureKey;
    int m_nPageId = 0;
};

PANEL_LOADER(CMTutorialSingleFunc, engine::extension::CCNodeLoader);
