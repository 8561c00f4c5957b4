#pragma once

#include <string>

#include "engine/layout/CCLayerLoader.h"
#include "engine/layout/CCNodeLoaderListener.h"
#include "engine/scene/CCLayer.h"
#include "game/arena/shared/ArenaHub.h"
#include "game/foundation/json/JsonBox.h"
#include "game/ui/panels/PanelBinding.h"
#include "game/ui/panels/PanelLoader.h"

class NetModule;
class HGVList;

namespace engine {
class CCLabelBMFont;
class CCLabelTTF;
class CCSprite;
}  // namespace engine

// The rankings of the mode the player came from, beside the rewards each
// range of places earns, with the player's own row under the ranking. An
// item of a reward opens a tip with its name, main figure and skill; a touch
// outside the tip closes it.
class CMArenaRanking : public engine::CCLayer,
                       public PanelBinding,
                       public engine::extension::CCNodeLoaderListener,
                       public ArenaRankingView {
public:
    PANEL_BINDINGS_DECLARE(CMArenaRanking)
    static constexpr int kLeagueMode = 1;
    static constexpr int kChallengeMode = 2;
    static constexpr int kTouchPriority = 100;
    static constexpr int kTipZOrder = 255;
    static constexpr float kRowSeconds = 0.1f;

    static CMArenaRanking* create();
    bool init() override;
    void nodeDidLoad(engine::CCNode* node, engine::extension::CCNodeLoader* loader) override;
    void onSceneEnter() override;
    void onSceneExit() override;
    bool touchBegan(engine::CCTouch* touch, engine::CCEvent* event) override;
    void touchMoved(engine::CCTouch*, engine::CCEvent*) override { }
    void touchEnded(engine::CCTouch*, engine::CCEvent*) override { }
    void touchCancelled(engine::CCTouch*, engine::CCEvent*) override { }

    void requestRankList() override;
    void requestChallengeRankList() override;
    void onRankListResponse(NetModule* net, JsonBox::JsonValue& reply);
    void refreshPlayerRow();
    void buildUserList(float delta = 0);
    void fillUserRow(int index);
    void buildRewardList();
    void fillRewardRow(engine::CCNode* row, const JsonBox::JsonValue& entry);
    void onRewardItem(engine::CCObject* sender);

    int rankMode() const { return m_nRankMode; }
    engine::CCNode* tipBox() const { return m_pTipBox; }

    engine::CCNode* m_pNodeBottom = nullptr;
    engine::CCNode* m_pNodeTop = nullptr;
    engine::CCNode* m_pNodeLeft = nullptr;
    engine::CCNode* m_pNodeRight = nullptr;
    engine::CCNode* m_pNodePlayer = nullptr;
    engine::CCLabelBMFont* m_pLabelTitle = nullptr;
    engine::CCLabelTTF* m_pLabelTitleItemList = nullptr;
    engine::CCLabelTTF* m_pLabelTitleUserList = nullptr;
    engine::CCLabelTTF* m_pLabelItemListTips = nullptr;
    engine::CCLabelTTF* m_pLabelUserListTips = nullptr;
    HGVList* m_pItemList = nullptr;
    HGVList* m_pUserList = nullptr;
    engine::CCSprite* m_pBgItemList = nullptr;
    engine::CCSprite* m_pBgUserList = nullptr;
    engine::CCSprite* m_pBgPlayerTag = nullptr;
    engine::CCNode* m_pNodeAlign1 = nullptr;
    engine::CCNode* m_pNodeAlign2 = nullptr;
    engine::CCSprite* m_pArrow = nullptr;

private:
    void sendRequest(const char* name);
    void showTips(const std::string& userText, const std::string& itemText);

    int m_nRankMode = 0;
    JsonBox::JsonArray m_jsonUserList;
    JsonBox::JsonArray m_jsonRewardList;
    JsonBox::JsonValue m_jsonPlayer;
    int m_nBuildIndex = -1;
    engine::CCNode* m_pTipBox = nullptr;
};

PANEL_LOADER(CMArenaRanking, engine::extension::CCLayerLoader);

// The text of a reward range's places: one place, or the first and last of
// the range on two lines. Never cut, however long the numbers.
std::string rewardRangeText(int first, int last);
// The tip of a reward item: its name, then its main figure and its skill.
std::string rewardItemTip(const JsonBox::JsonValue& itemRow);
